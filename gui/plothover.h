// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A small note that follows the mouse over a surface (the plot): what lies under the cursor. It is a
// child of the surface, drawn over it on screen only, so that the surface's picture (saved, copied)
// never holds it; it keeps inside the surface and lets the mouse through. Its object name is
// "PlotHover".
class TPlotHover : public QLabel {
    Q_OBJECT

public:
    explicit TPlotHover(QWidget* Surface);

    // Shows Text beside the cursor at (X, Y) of the surface; empty text hides the note.
    void ShowAt(const QString& Text, int X, int Y);
};
