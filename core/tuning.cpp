// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tuning.h"

#include "core/numtext.h"
#include "core/readouts.h"
#include "core/request.h"
#include "core/settings.h"

#include <algorithm>
#include <cmath>

namespace orvi {

TNarrowBand NarrowAround(double FreqMHz) {
    const double centre = std::clamp(std::round(FreqMHz * 1000.0), double(kStartMinKHz), double(kEndMaxKHz));
    const auto half =
        static_cast<int32_t>(std::max(double(kTuneMinHalfKHz), std::round(centre * kTuneHalfSpan)));
    const int32_t width = 2 * half;
    const int32_t start = std::clamp(static_cast<int32_t>(centre) - half, kStartMinKHz, kEndMaxKHz - width);
    return {start, start + width, kTuneSteps};
}

std::string CheckNarrowBand(const TNarrowBand& Band, int32_t ClockHz) {
    for (const SettingCheck<int32_t>& check :
         {CheckStartKHz(FormatMHz(Band.StartKHz)), CheckEndKHz(FormatMHz(Band.EndKHz)),
          CheckSteps(std::to_string(Band.Steps))})
        if (!check.Accepted()) return check.Message;
    return CheckFrequencyWords(Band.StartKHz, Band.EndKHz, ClockHz);
}

int32_t NearestPoint(double FreqMHz, int32_t StartKHz, int32_t EndKHz, int32_t Steps) {
    if (StartKHz <= EndKHz) return LookUpMarker({0, FreqMHz}, StartKHz, EndKHz, Steps).Index;
    // Point I of a downward sweep lies as far below its start as point I of the upward sweep from its
    // end to its start lies above that end: the frequency mirrored about the middle finds it there.
    const double mirrored = (static_cast<double>(StartKHz) + EndKHz) / 1000.0 - FreqMHz;
    return LookUpMarker({0, mirrored}, EndKHz, StartKHz, Steps).Index;
}

std::string SignedXText(double XsOhms, const TToldSign& Told) {
    if (Told.Grade == TSignGrade::Unknown || Told.Sign == TSign::None) return "sign of X unknown";
    const bool positive = Told.Sign == TSign::Positive;
    return std::string("X = ") + (positive ? "+" : "\u2212") + FormatReadout(XsOhms, 2) + " \u03A9, " +
           (positive ? "inductive" : "capacitive") +
           (Told.Grade == TSignGrade::Sure       ? " (sure)"
            : Told.Grade == TSignGrade::FromFile ? " (from the file)"
                                                 : " (probable)");
}

TSwrTrend SwrTrend(double Previous, double Current) {
    if (std::isnan(Previous) || std::isnan(Current) || Previous == Current) return {};
    if (std::isinf(Previous) || std::isinf(Current))
        return {Current > Previous ? TTrendWay::Rising : TTrendWay::Falling, 1.0};
    const double change = Current - Previous;
    if (std::fabs(change) < kTrendSteady) return {};
    return {change > 0 ? TTrendWay::Rising : TTrendWay::Falling,
            std::min(1.0, std::fabs(change) / std::max(Previous - 1.0, kTrendFloor))};
}

TSwrTrend TTrendTracker::Offer(uint64_t Sweep, double FreqMHz, double SWR) {
    if (!FHave || FreqMHz != FFreqMHz)
        FTrend = {};
    else if (Sweep != FSweep)
        FTrend = SwrTrend(FSWR, SWR);
    FHave = true;
    FSweep = Sweep;
    FFreqMHz = FreqMHz;
    FSWR = SWR;
    return FTrend;
}

} // namespace orvi
