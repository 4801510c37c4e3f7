// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/plotgeometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The frequency axis under the plot: which frequencies get a label, in MHz, and where the labels and
// their tick marks go. Widget-free; the renderer measures the texts and draws them.
namespace orvi {

// One label of the axis: its frequency, the pixel column of that frequency (where the curves put a
// vertex of it) and its text.
struct TFrequencyTick {
    double MHz = 0.0;
    int32_t X = 0;
    std::string Text;
    bool operator==(const TFrequencyTick&) const = default;
};

// Where the axis goes in the band under the plot's bottom line: a tick mark from TickFromY to TickToY
// (the end pixel left out, as lines are drawn), the labels' top edge at LabelTop, no label left of
// LabelsFrom. The unit ("MHz") ends at UnitRight, left of the labels, in the same line. The band's top
// part stays for the marker labels.
struct TAxisPlace {
    int32_t TickFromY = 0;
    int32_t TickToY = 0;
    int32_t LabelTop = 0;
    int32_t LabelsFrom = 0;
    int32_t UnitRight = 0;
};
TAxisPlace AxisPlace(const PlotFrame& Frame);

// Labels of less than this many pixels between them would read as one.
inline constexpr int32_t kAxisLabelGap = 12;

// The frequencies of the 1-2-5 series (..., 0.1, 0.2, 0.5, 1, 2, 5, 10, ...) at the finest step whose
// labels, each TextWidth(text) pixels wide and centred on its column, stand at least kAxisLabelGap
// apart, right of AxisPlace's LabelsFrom and inside the panel; every multiple of that step from StartMHz to
// EndMHz (either way round), ascending in frequency. The texts have as many decimals as the step needs. Empty
// for a sweep whose start equals its end or a plot without width. On Frame's logarithmic axis: every
// frequency of each decade with the leading digits 1 to 9, else 1, 2 and 5, else 1, the first set of
// at least two whose labels fit so; when none does, the steps above at their logarithmic columns.
std::vector<TFrequencyTick> FrequencyTicks(double StartMHz, double EndMHz, const PlotFrame& Frame,
                                           const std::function<int32_t(std::string_view)>& TextWidth);

} // namespace orvi
