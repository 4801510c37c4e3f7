// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frequencyaxis.h"

#include "core/numtext.h"
#include "core/referencevalues.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvi {

namespace {

// No label is narrower than this: finer steps are not tried.
constexpr int32_t kNarrowestLabel = 4;
// A frequency this close to a multiple of the step (in steps) counts as on it.
constexpr double kOnStep = 1e-6;

// The labels at every multiple of Mantissa x 10^Exponent MHz inside [Low, High].
std::vector<TFrequencyTick> TicksAt(int32_t Mantissa, int32_t Exponent, double Low, double High,
                                    double StartMHz, double EndMHz, const PlotFrame& Frame) {
    std::vector<TFrequencyTick> ticks;
    // A decimal step is exact as Mantissa / 10^-Exponent, which keeps 0.3 from reading 0.30000000000000004.
    const double scale = std::pow(10.0, std::abs(Exponent));
    const auto value = [&](int64_t K) {
        const double units = static_cast<double>(K) * Mantissa;
        return Exponent < 0 ? units / scale : units * scale;
    };
    const double step = value(1);
    const auto first = static_cast<int64_t>(std::ceil(Low / step - kOnStep));
    const auto last = static_cast<int64_t>(std::floor(High / step + kOnStep));
    const int decimals = std::max(0, -Exponent);
    for (int64_t k = first; k <= last; ++k) {
        const double mhz = value(k);
        // The caller's axis has width: every frequency has a column.
        ticks.push_back({mhz, *FrequencyX(mhz, StartMHz, EndMHz, Frame), FormatFixed(mhz, decimals)});
    }
    return ticks;
}

// Every label inside its room, none closer than kAxisLabelGap to its neighbour.
bool Fit(const std::vector<TFrequencyTick>& Ticks, const PlotFrame& Frame,
         const std::function<int32_t(std::string_view)>& TextWidth) {
    int32_t leftEdge = 0;  // of the label before, in the order of their columns
    int32_t rightEdge = 0; // first column right of it
    bool any = false;
    // Neighbours in frequency are neighbours on the panel; a downward sweep runs them right to left.
    const bool rightToLeft = Ticks.size() > 1 && Ticks.back().X < Ticks.front().X;
    for (const TFrequencyTick& tick : Ticks) {
        const int32_t width = TextWidth(tick.Text);
        const int32_t left = tick.X - width / 2;
        const int32_t right = left + width;
        if (left < AxisPlace(Frame).LabelsFrom || right > Frame.Width()) return false;
        if (any && (rightToLeft ? right + kAxisLabelGap > leftEdge : left < rightEdge + kAxisLabelGap))
            return false;
        leftEdge = left;
        rightEdge = right;
        any = true;
    }
    return true;
}

} // namespace

TAxisPlace AxisPlace(const PlotFrame& Frame) {
    const int32_t bottom = Frame.BottomLine();
    const int32_t labelsFrom = Frame.Left - 30;
    return {bottom + 1, bottom + 5, bottom + 21, labelsFrom, labelsFrom - kAxisLabelGap};
}

namespace {

// On a logarithmic axis: the frequencies of each decade with these leading digits, the densest set
// whose labels fit.
std::vector<TFrequencyTick> LogTicks(double Low, double High, double StartMHz, double EndMHz,
                                     const PlotFrame& Frame,
                                     const std::function<int32_t(std::string_view)>& TextWidth) {
    static constexpr std::array<std::array<int32_t, 9>, 3> kDigits{
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 5, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0}}};
    for (const auto& digits : kDigits) {
        std::vector<TFrequencyTick> ticks;
        for (auto exponent = static_cast<int32_t>(std::floor(std::log10(Low)));
             exponent <= static_cast<int32_t>(std::floor(std::log10(High))); ++exponent)
            for (const int32_t digit : digits) {
                if (digit == 0) continue;
                const double scale = std::pow(10.0, std::abs(exponent));
                const double mhz = exponent < 0 ? digit / scale : digit * scale;
                if (mhz < Low * (1 - kOnStep) || mhz > High * (1 + kOnStep)) continue;
                ticks.push_back({mhz, *FrequencyX(mhz, StartMHz, EndMHz, Frame),
                                 FormatFixed(mhz, std::max(0, -exponent))});
            }
        if (ticks.size() >= 2 && Fit(ticks, Frame, TextWidth)) return ticks;
    }
    return {};
}

} // namespace

std::vector<TFrequencyTick> FrequencyTicks(double StartMHz, double EndMHz, const PlotFrame& Frame,
                                           const std::function<int32_t(std::string_view)>& TextWidth) {
    const double low = std::min(StartMHz, EndMHz);
    const double high = std::max(StartMHz, EndMHz);
    const double span = high - low;
    if (!(span > 0.0) || !std::isfinite(span) || Frame.ClientWidth < 1) return {};
    // A span too narrow for two of a decade's leading digits takes the linear steps, at their columns
    // on the logarithmic axis.
    if (Frame.LogAxis() && low > 0.0)
        if (std::vector<TFrequencyTick> ticks = LogTicks(low, high, StartMHz, EndMHz, Frame, TextWidth);
            !ticks.empty())
            return ticks;
    const double finest = span * kNarrowestLabel / Frame.ClientWidth;
    // A span of a few of the least doubles (a reference's file may hold such frequencies) has no
    // power of ten to step by, and labels of hundreds of decimals would never fit anyway.
    if (!std::isnormal(finest)) return {};
    static constexpr std::array<int32_t, 3> kMantissas{1, 2, 5};
    for (auto exponent = static_cast<int32_t>(std::floor(std::log10(finest)));; ++exponent) {
        for (const int32_t mantissa : kMantissas) {
            const double step = mantissa * std::pow(10.0, exponent);
            if (step < finest) continue;
            std::vector<TFrequencyTick> ticks =
                TicksAt(mantissa, exponent, low, high, StartMHz, EndMHz, Frame);
            if (Fit(ticks, Frame, TextWidth)) return ticks;
            // A step wider than the sweep holds one label at most: when that does not fit, none does.
            if (step > span) return {};
        }
    }
}

} // namespace orvi
