#include "panelplus.h"

#include <QMouseEvent>
#include <QPainter>

TPanelPlus::TPanelPlus(QWidget* Owner) : QWidget(Owner) {
    setCursor(Qt::CrossCursor);
    // The picture covers the whole panel: nothing underneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanelPlus::paintEvent(QPaintEvent* Event) {
    FPainting = true;
    if (OnPaint)
        OnPaint();
    QPainter painter(this);
    if (FPicture && !FPicture->isNull())
        painter.drawImage(Event->rect().topLeft(), *FPicture, Event->rect());
    else
        painter.fillRect(Event->rect(), palette().window());
    FPainting = false;
}

void TPanelPlus::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    if (OnResize)
        OnResize();
}

void TPanelPlus::mousePressEvent(QMouseEvent* Event) {
    if (OnMouseDown)
        OnMouseDown(Event->button(), Event->modifiers(), static_cast<int>(Event->position().x()),
                    static_cast<int>(Event->position().y()));
}
