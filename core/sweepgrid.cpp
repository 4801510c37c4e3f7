// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweepgrid.h"

#include "core/conversion.h"
#include "core/numtext.h"
#include "core/settings.h"

#include <cmath>
#include <limits>

namespace orvi {

namespace {

TGridFit Refuse(std::string Message) {
    return {std::nullopt, std::move(Message)};
}

std::string MHzText(double MHz) {
    return FormatFixed(MHz, 6);
}

} // namespace

TGridFit FitSweepGrid(std::span<const double> FrequenciesMHz) {
    const size_t n = FrequenciesMHz.size();
    if (n < static_cast<size_t>(kStepsMin))
        return Refuse("A sweep has at least " + std::to_string(kStepsMin) + " points; this one has " +
                      std::to_string(n) + ".");
    if (n > static_cast<size_t>(kStepsMax))
        return Refuse("A sweep has at most " + std::to_string(kStepsMax) + " points; this one has " +
                      std::to_string(n) + ".");
    const double first = FrequenciesMHz.front();
    const double step = (FrequenciesMHz.back() - first) / static_cast<double>(n - 1);
    const double startKHz = std::round(first * 1000.0);
    const double endKHz = std::round((FrequenciesMHz.back() + step) * 1000.0);
    constexpr double kLimit = std::numeric_limits<int32_t>::max();
    if (!(startKHz >= 0.0 && endKHz <= kLimit))
        return Refuse("Its frequencies lie outside 0 to " + FormatMHz(std::numeric_limits<int32_t>::max()) +
                      " MHz, the range a sweep can have.");
    if (!(endKHz > startKHz))
        return Refuse("Its points span less than 1 kHz: a sweep on screen needs a range in whole kHz.");
    const TSweepGrid grid{static_cast<int32_t>(startKHz), static_cast<int32_t>(endKHz),
                          static_cast<int32_t>(n)};
    const double gridStep = (endKHz - startKHz) / 1000.0 / static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) {
        const double at = PointFrequencyMHz(grid.StartKHz, grid.EndKHz, grid.Steps, static_cast<int32_t>(i));
        if (!(std::fabs(FrequenciesMHz[i] - at) <= kGridTolerance * gridStep))
            return Refuse(
                "Its points are not evenly spaced between ends in whole kHz, as a sweep's are: point " +
                std::to_string(i + 1) + " lies at " + MHzText(FrequenciesMHz[i]) +
                " MHz, where the sweep would have it at " + MHzText(at) +
                " MHz. Trace > Open reference shows it at its own frequencies.");
    }
    return {grid, {}};
}

} // namespace orvi
