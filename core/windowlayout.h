// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// Where the window's controls go for the size of the area that holds them. At the design size and
// wider every control keeps its place in the form description: the top row and the four group boxes
// keep their distance to the top and bottom edges, the plot panel grows and shrinks with the area.
// Narrower than the bottom row of group boxes, the plot and calculator frames stand in a column
// right of the plot and the sweep status in a line of its own below the top row, so that every
// control stays inside the area; the plot gives up the room. Widget-free.
namespace orvi {

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    constexpr int32_t Right() const { return Left + Width; }  // first column right of the rectangle
    constexpr int32_t Bottom() const { return Top + Height; } // first row below it
    bool operator==(const TRect&) const = default;
};

struct TSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TSize&) const = default;
};

// The area of the form description.
inline constexpr TSize kDesignSize{1217, 782};
// The smallest size the window asks for where the screen has room for it.
inline constexpr TSize kDesignMinimumSize{900, 600};

// The controls that move; the top row's other controls stay where the form description puts them.
enum TMovable { mvPanel, mvSettings, mvValues, mvPlot, mvCalc, mvProgress, mvStatus, mvCount };
using TWindowLayout = std::array<TRect, mvCount>;

// Places in the form description (GroupBox2, GroupBox1, GroupBox3 and GroupBox4 are the settings,
// values, plot and calculator frames; pbSweep and lblStatus the sweep status right of Zoom).
inline constexpr TWindowLayout kDesignLayout = {{{8, 39, 1168, 550},
                                                 {8, 676, 145, 98},
                                                 {159, 676, 534, 98},
                                                 {699, 644, 181, 134},
                                                 {882, 676, 185, 98},
                                                 {792, 12, 110, 17},
                                                 {910, 11, 299, 15}}};

// Zoom, the last control of the top row that stays where the form description puts it.
inline constexpr TRect kZoomPlace{709, 8, 75, 25};

// The places for an area of Width x Height. Smaller than MinimumContentSize(), the places of that
// size are given, and part of them lies outside the area.
TWindowLayout LayOutWindow(int32_t Width, int32_t Height);

// Height of a line of the window's text, and the lines the band-edge read-out takes at most.
inline constexpr int32_t kTextLine = 15;
inline constexpr int32_t kBandEdgeLines = 4;

// Where the band edges of the SWR dip are read out, in space no control of the layout takes: in the
// strip between the plot and the values frame, just above that frame (two lines); in the narrow
// arrangement below the calculator frame, as many lines as there is room for. No height where there
// is no room for two lines.
TRect BandEdgesPlace(const TWindowLayout& Layout);

// The smallest area that holds every control with a plot still worth reading.
TSize MinimumContentSize();

// The minimum size to ask for on a screen whose available area (less the window's frame) is
// Available: the design minimum where it fits, never below what the controls need and never above
// the available area.
TSize MinimumSizeFor(TSize Available);

} // namespace orvi
