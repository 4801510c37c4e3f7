// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/referencevalues.h"

#include "core/numtext.h"

#include <algorithm>
#include <cmath>

namespace orvi {

namespace {
// Beyond this the column is off any picture; holding it keeps the line arithmetic in range.
constexpr double kFarColumn = 1 << 28;
} // namespace

std::optional<TReferenceValue> ReferenceAt(std::span<const TVNAEntry> Points, double FreqMHz) {
    if (Points.empty() || !(FreqMHz >= Points.front().FFrequency) || !(FreqMHz <= Points.back().FFrequency))
        return std::nullopt;
    // The first point at or above the frequency; the one before it is its lower neighbour.
    const auto above = std::lower_bound(Points.begin(), Points.end(), FreqMHz,
                                        [](const TVNAEntry& E, double F) { return E.FFrequency < F; });
    const TVNAEntry& hi = *above;
    if (hi.FFrequency == FreqMHz || above == Points.begin()) return TReferenceValue{FreqMHz, hi.FSWR, hi.FZ};
    const TVNAEntry& lo = *(above - 1);
    const double t = (FreqMHz - lo.FFrequency) / (hi.FFrequency - lo.FFrequency);
    const auto between = [t](double A, double B) {
        // An unbounded end (a short or an open) stays unbounded rather than turning into NaN.
        if (std::isinf(A) || std::isinf(B)) return std::isinf(A) ? A : B;
        return A + (B - A) * t;
    };
    return TReferenceValue{FreqMHz, between(lo.FSWR, hi.FSWR), between(lo.FZ, hi.FZ)};
}

std::optional<int32_t> FrequencyX(double FreqMHz, double StartMHz, double EndMHz, const PlotFrame& Frame) {
    if (!(EndMHz != StartMHz)) return std::nullopt;
    double offset = Frame.ClientWidth * ((FreqMHz - StartMHz) / (EndMHz - StartMHz));
    // On a logarithmic axis a frequency at or below 0 lies far off to the left.
    if (Frame.LogAxis())
        offset = FreqMHz > 0.0
                     ? Frame.ClientWidth * (std::log(FreqMHz / StartMHz) / std::log(EndMHz / StartMHz))
                     : -kFarColumn;
    const double held = std::clamp(offset, -kFarColumn, kFarColumn);
    return Frame.Left + 1 + static_cast<int32_t>(Round(std::isnan(held) ? kFarColumn : held));
}

} // namespace orvi
