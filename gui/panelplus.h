// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

// A picture's surface (the plot's, the Smith chart's). It shows the picture its owner gives it and
// reports mouse presses, moves (with mouse tracking on) and drags, the mouse leaving it, the wheel,
// keys (when it can take the focus), and changes of its size or of its screen's pixel ratio; it draws nothing
// of its own.
class TPanelPlus : public QWidget {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void()>;
    using TMouseEvent = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)>;
    using TDragEvent = std::function<void(Qt::MouseButtons Held, int X, int Y)>;
    // True when the key was used; an unused one goes on to the parent.
    using TKeyEvent = std::function<bool(int Key, Qt::KeyboardModifiers)>;
    // The wheel turned by Notches (positive: away from the user) with the mouse at (X, Y); true when
    // it was used, else it goes on to the parent.
    using TWheelEvent = std::function<bool(double Notches, int X, int Y)>;

    explicit TPanelPlus(QWidget* Owner);

    TNotifyEvent OnResize; // the size changed, or the device pixels behind it (another screen)
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseMove; // the button is Qt::NoButton
    TDragEvent OnMouseDrag;  // a move with a button held; without it such a move goes to OnMouseMove
    TNotifyEvent OnMouseLeave;
    TKeyEvent OnKeyPress;
    TWheelEvent OnMouseWheel; // without it the wheel goes on to the parent

    // The picture every paint copies, in device pixels with its ratio set; the owner keeps it alive.
    void SetPicture(const QImage* Picture) { FPicture = Picture; }

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    const QImage* FPicture = nullptr;
};
