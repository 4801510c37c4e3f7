// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The request a saved sweep answers, found from its frequencies, so that it can be shown as the sweep
// on screen: the plot, the markers and the zoom place point I of a sweep at Start + I (End - Start) /
// Steps, and so must the points read from a file. Widget-free.
namespace orvi {

// Start and End in kHz, Steps the number of points.
struct TSweepGrid {
    int32_t StartKHz = 0;
    int32_t EndKHz = 0;
    int32_t Steps = 0;
    bool operator==(const TSweepGrid&) const = default;
};

// The grid, or why the frequencies make none.
struct TGridFit {
    std::optional<TSweepGrid> Grid;
    std::string Message;
};

// How far a point may lie from its place on the grid, in steps: well inside the half step at which a
// marker or a click would take its neighbour.
inline constexpr double kGridTolerance = 0.25;

// The grid of a sweep whose points lie at these frequencies (MHz, ascending, as a saved sweep is
// read): Start the first point's frequency and End one step past the last, both rounded to the kHz,
// Steps the number of points. Refused when there are fewer than two points or more than a sweep has,
// when they span no whole kHz, or when a point lies more than kGridTolerance steps from the grid's
// point (a file of unevenly spaced points, or one whose ends are not near whole kHz with steps far
// below one).
TGridFit FitSweepGrid(std::span<const double> FrequenciesMHz);

} // namespace orvi
