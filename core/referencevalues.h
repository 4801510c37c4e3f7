// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/plotgeometry.h"
#include "core/vnalist.h"

#include <cstdint>
#include <optional>
#include <span>

// A reference trace read against the live sweep: its values at a marker's frequency, and where its
// points lie on the live sweep's frequency axis.
namespace orvi {

// The reference at one frequency.
struct TReferenceValue {
    double FreqMHz = 0.0;
    double SWR = 0.0;
    double Z = 0.0; // |Z|, ohms
};

// The reference's SWR and |Z| at FreqMHz, linear between the two points around it; a point exactly at
// the frequency gives its own values. Points ascend in frequency (equal neighbours allowed). None for
// a frequency outside the reference's first and last point, or for no points at all.
std::optional<TReferenceValue> ReferenceAt(std::span<const TVNAEntry> Points, double FreqMHz);

// Pixel column of a frequency on the axis of a sweep from StartMHz to EndMHz: where the live curve
// puts a vertex of that frequency, one pixel right of the left edge at the start. Frequencies far
// off the axis are held at a distance that still lies well off the picture. None when the axis has no
// width (start equal to end). On Frame's logarithmic axis the column follows the frequency's logarithm.
std::optional<int32_t> FrequencyX(double FreqMHz, double StartMHz, double EndMHz, const PlotFrame& Frame);

} // namespace orvi
