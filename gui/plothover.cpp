// SPDX-License-Identifier: GPL-3.0-or-later
#include "plothover.h"

#include "plaintext.h"

#include <algorithm>

namespace {

// The note's corner from the cursor: clear of the cross-hair's arms.
constexpr int kOffset = 14;

} // namespace

TPlotHover::TPlotHover(QWidget* Surface) : QLabel(Surface) {
    setObjectName("PlotHover");
    PlainLabel(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The colours of a tooltip, which is what it stands for.
    setAutoFillBackground(true);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setFrameShape(QFrame::Box);
    setMargin(3);
    hide();
}

void TPlotHover::ShowAt(const QString& Text, int X, int Y) {
    if (Text.isEmpty()) {
        hide();
        return;
    }
    if (Text != text()) {
        setText(Text);
        adjustSize();
    }
    const QWidget* surface = parentWidget();
    // Right of and below the cursor where it fits, else on the other side.
    int left = X + kOffset;
    if (left + width() > surface->width()) left = X - kOffset - width();
    int top = Y + kOffset;
    if (top + height() > surface->height()) top = Y - kOffset - height();
    // A drag goes on beyond the surface's edges; the note stays inside it.
    move(std::clamp(left, 0, std::max(0, surface->width() - width())),
         std::clamp(top, 0, std::max(0, surface->height() - height())));
    show();
    raise();
}
