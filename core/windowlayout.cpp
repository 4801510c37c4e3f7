// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/windowlayout.h"

#include <algorithm>

namespace orvi {

namespace {

constexpr int32_t kMargin = 8; // from the area's edges
constexpr int32_t kGap = 6;    // between neighbours
constexpr int32_t kTopRowRight = kZoomPlace.Right();
// The plot panel keeps room for its four scales and a plot area that can still be read.
constexpr TSize kPanelMinimum{300, 150};
constexpr int32_t kStatusLine = 22; // height of the status line of a narrow area

// The bottom row of group boxes as designed needs this width.
constexpr int32_t WideWidth() {
    return kDesignLayout[mvCalc].Right() + kMargin;
}

TWindowLayout LayOutWide(int32_t Width, int32_t Height) {
    TWindowLayout l = kDesignLayout;
    for (int m : {mvSettings, mvValues, mvPlot, mvCalc})
        l[m].Top = Height - (kDesignSize.Height - kDesignLayout[m].Top);
    const TRect& panel = kDesignLayout[mvPanel];
    l[mvPanel].Width = Width - (kDesignSize.Width - panel.Width);
    l[mvPanel].Height = Height - (kDesignSize.Height - panel.Height);
    // The status text ends where the window does.
    l[mvStatus].Width = Width - kDesignLayout[mvStatus].Left - kMargin;
    return l;
}

TWindowLayout LayOutNarrow(int32_t Width, int32_t Height) {
    TWindowLayout l = kDesignLayout;
    const int32_t top = kDesignLayout[mvPanel].Top;
    // The plot and calculator frames in a column at the right, below the top row.
    const int32_t column = Width - kMargin - kDesignLayout[mvCalc].Width;
    l[mvPlot].Left = column;
    l[mvPlot].Top = top;
    l[mvCalc].Left = column;
    l[mvCalc].Top = l[mvPlot].Bottom() + kGap;
    // Settings and values stay at the bottom.
    for (int m : {mvSettings, mvValues})
        l[m].Top = Height - (kDesignSize.Height - kDesignLayout[m].Top);
    // The sweep status on a line of its own left of the column, the plot below it.
    l[mvProgress].Left = kMargin;
    l[mvProgress].Top = top + 1;
    l[mvStatus].Left = l[mvProgress].Right() + kMargin;
    l[mvStatus].Top = top;
    l[mvStatus].Width = column - kGap - l[mvStatus].Left;
    l[mvPanel].Top = top + kStatusLine;
    l[mvPanel].Width = column - kGap - kMargin;
    l[mvPanel].Height = l[mvValues].Top - kGap - l[mvPanel].Top;
    return l;
}

} // namespace

TWindowLayout LayOutWindow(int32_t Width, int32_t Height) {
    const TSize least = MinimumContentSize();
    Width = std::max(Width, least.Width);
    Height = std::max(Height, least.Height);
    return Width >= WideWidth() ? LayOutWide(Width, Height) : LayOutNarrow(Width, Height);
}

TRect BandEdgesPlace(const TWindowLayout& Layout) {
    const TRect& values = Layout[mvValues];
    const TRect& panel = Layout[mvPanel];
    const TRect& calc = Layout[mvCalc];
    constexpr int32_t kLeast = 2 * kTextLine;
    if (panel.Bottom() <= values.Top - kGap - kLeast)
        return {values.Left, values.Top - kLeast - 2, values.Width, kLeast};
    const int32_t top = calc.Bottom() + kGap;
    const int32_t room = values.Top - kGap - top;
    if (room < kLeast) return {calc.Left, top, calc.Width, 0};
    return {calc.Left, top, calc.Width, std::min(room, kBandEdgeLines * kTextLine)};
}

TSize MinimumContentSize() {
    // Narrow: the top row; the column above the bottom row; the plot between status line and
    // bottom row.
    const int32_t width =
        std::max(kTopRowRight, kPanelMinimum.Width + kGap + kDesignLayout[mvCalc].Width) + kMargin;
    const TRect& values = kDesignLayout[mvValues];
    const int32_t bottomRow = kDesignSize.Height - values.Top;
    const int32_t top = kDesignLayout[mvPanel].Top;
    const int32_t column = top + kDesignLayout[mvPlot].Height + kGap + kDesignLayout[mvCalc].Height;
    const int32_t height =
        std::max(column + kGap, top + kStatusLine + kPanelMinimum.Height + kGap) + bottomRow;
    return {width, height};
}

TSize MinimumSizeFor(TSize Available) {
    const TSize least = MinimumContentSize();
    return {std::min(std::max(kDesignMinimumSize.Width, least.Width), Available.Width),
            std::min(std::max(kDesignMinimumSize.Height, least.Height), Available.Height)};
}

} // namespace orvi
