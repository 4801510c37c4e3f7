#pragma once

#include <QWidget>

#include <functional>

// The plot surface. It paints nothing of its own beyond what OnPaint puts on it, and reports mouse
// presses and size changes to its owner.
class TPanelPlus : public QWidget {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void()>;
    using TMouseEvent = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)>;

    explicit TPanelPlus(QWidget* Owner);

    TNotifyEvent OnPaint;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;

    // The picture the next paint copies; the owner keeps it alive.
    void SetPicture(const QImage* Picture) { FPicture = Picture; }
    // True while a paint event of the panel runs.
    bool Painting() const { return FPainting; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    const QImage* FPicture = nullptr;
    bool FPainting = false;
};
