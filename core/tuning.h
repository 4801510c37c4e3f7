// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reactancesign.h"

#include <cstdint>
#include <string>

// The tuning view's arithmetic: the narrowed sweep about the frequency being tuned, and which way
// the SWR there went since the sweep before. Widget-free.
namespace orvi {

// A narrowed sweep: few steps over a small share of the frequency, so that it comes back several
// times a second.
inline constexpr int32_t kTuneSteps = 20;
inline constexpr double kTuneHalfSpan = 0.01; // either side, as a share of the frequency
// The narrowest half span, so that even a low frequency gets a range in whole kHz.
inline constexpr int32_t kTuneMinHalfKHz = 1;

struct TNarrowBand {
    int32_t StartKHz = 0;
    int32_t EndKHz = 0;
    int32_t Steps = 0;
    bool operator==(const TNarrowBand&) const = default;
};

// kTuneSteps steps over +-kTuneHalfSpan of FreqMHz: the half span rounded to whole kHz (at least
// kTuneMinHalfKHz), so that the middle point lies on the frequency rounded to the kHz. A band that
// would reach below 0 or above the highest end the settings take is moved inside, keeping its width.
TNarrowBand NarrowAround(double FreqMHz);

// The band through the checks that typed values pass (start, end, steps alone, then the frequency
// words at the DDS clock): empty when it is accepted, else the first refusal.
std::string CheckNarrowBand(const TNarrowBand& Band, int32_t ClockHz);

// The point of a sweep from StartKHz to EndKHz in Steps steps, either way, nearest FreqMHz, as a
// marker's look-up finds it on an upward sweep (core/readouts); -1 outside the range it covers.
int32_t NearestPoint(double FreqMHz, int32_t StartKHz, int32_t EndKHz, int32_t Steps);

// The reactance with its told sign, for the tuning view's line under |X|: "X = +12.30 Ω, inductive
// (sure)", "... capacitive (probable)", or that the sign is unknown.
std::string SignedXText(double XsOhms, const TToldSign& Told);

// Which way the SWR went.
enum class TTrendWay : int8_t { Falling = -1, Steady = 0, Rising = 1 };

// A change of the SWR below this is none: less than half the read-out's last digit.
inline constexpr double kTrendSteady = 0.005;
// The smallest excess over 1 that a change is measured against, so that near a match a small change
// does not fill the bar.
inline constexpr double kTrendFloor = 0.1;

struct TSwrTrend {
    TTrendWay Way = TTrendWay::Steady;
    double Share = 0.0; // the bar's length, 0 .. 1
    bool operator==(const TSwrTrend&) const = default;
};

// From Previous to Current: the change's share of the excess of Previous over 1 (at least
// kTrendFloor), at most 1. A change to or from an infinite SWR fills the bar; NaN is steady.
TSwrTrend SwrTrend(double Previous, double Current);

// Follows the SWR at the frequency shown from sweep to sweep.
class TTrendTracker {
public:
    // The SWR at FreqMHz in the sweep numbered Sweep. Against the SWR at the same frequency in an
    // earlier sweep it gives the trend; the same sweep offered again (a redraw, another calibration)
    // keeps the trend it had; another frequency starts afresh, steady.
    TSwrTrend Offer(uint64_t Sweep, double FreqMHz, double SWR);
    // Forgets the last reading: the next one starts afresh.
    void Reset() { FHave = false; }

private:
    bool FHave = false;
    uint64_t FSweep = 0;
    double FFreqMHz = 0.0;
    double FSWR = 0.0;
    TSwrTrend FTrend;
};

} // namespace orvi
