#include "panelplus.h"

#include <QMouseEvent>
#include <QPainter>

TPanelPlus::TPanelPlus(QWidget* Owner) : QWidget(Owner) {
    setCursor(Qt::CrossCursor);
    // The picture covers the whole panel: nothing underneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanelPlus::paintEvent(QPaintEvent* Event) {
    // The panel is opaque: whatever the picture does not cover gets the window colour.
    QPainter painter(this);
    QRegion bare(Event->rect());
    if (FPicture && !FPicture->isNull()) {
        const QRect covered = Event->rect() & FPicture->rect();
        painter.drawImage(covered.topLeft(), *FPicture, covered);
        bare -= covered;
    }
    for (const QRect& r : bare)
        painter.fillRect(r, palette().window());
}

void TPanelPlus::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    if (OnResize) OnResize();
}

void TPanelPlus::mousePressEvent(QMouseEvent* Event) {
    if (OnMouseDown)
        OnMouseDown(Event->button(), Event->modifiers(), static_cast<int>(Event->position().x()),
                    static_cast<int>(Event->position().y()));
}
