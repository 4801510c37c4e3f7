// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelplus.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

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
        // Drawn at its ratio, so one bitmap pixel lands on one device pixel; clipped to the update.
        painter.drawImage(QPoint(0, 0), *FPicture);
        const QSizeF covered = FPicture->deviceIndependentSize();
        bare -= QRect(0, 0, static_cast<int>(covered.width()), static_cast<int>(covered.height()));
    }
    for (const QRect& r : bare)
        painter.fillRect(r, palette().window());
}

bool TPanelPlus::event(QEvent* Event) {
    const bool handled = QWidget::event(Event);
    // The window went to another screen, whose pixel ratio may differ: the picture is drawn anew.
    bool ratioMayChange = Event->type() == QEvent::ScreenChangeInternal;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    ratioMayChange = ratioMayChange || Event->type() == QEvent::DevicePixelRatioChange;
#endif
    if (ratioMayChange && OnResize) OnResize();
    return handled;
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

void TPanelPlus::mouseMoveEvent(QMouseEvent* Event) {
    if (OnMouseDrag && Event->buttons() != Qt::NoButton) {
        OnMouseDrag(Event->buttons(), static_cast<int>(Event->position().x()),
                    static_cast<int>(Event->position().y()));
        return;
    }
    // A surface that follows no moves leaves them to its parent, as a plain widget does.
    if (!OnMouseMove) {
        QWidget::mouseMoveEvent(Event);
        return;
    }
    OnMouseMove(Qt::NoButton, Event->modifiers(), static_cast<int>(Event->position().x()),
                static_cast<int>(Event->position().y()));
}

void TPanelPlus::leaveEvent(QEvent* Event) {
    QWidget::leaveEvent(Event);
    if (OnMouseLeave) OnMouseLeave();
}

void TPanelPlus::wheelEvent(QWheelEvent* Event) {
    if (!OnMouseWheel) {
        QWidget::wheelEvent(Event);
        return;
    }
    // One notch is 120 eighths of a degree.
    const QPoint at = Event->position().toPoint();
    if (!OnMouseWheel(Event->angleDelta().y() / 120.0, at.x(), at.y())) {
        QWidget::wheelEvent(Event);
        return;
    }
    Event->accept();
}

void TPanelPlus::keyPressEvent(QKeyEvent* Event) {
    if (OnKeyPress && OnKeyPress(Event->key(), Event->modifiers())) return;
    QWidget::keyPressEvent(Event);
}
