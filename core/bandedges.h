// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/vnalist.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The band of the SWR dip: where the SWR crosses a threshold on either side of the lowest-SWR point,
// and the bandwidth between. Widget-free.
namespace orvi {

// The thresholds read out, widest band first.
inline constexpr std::array<double, 2> kBandThresholds{2.0, 1.5};

// The band around a dip below Threshold, in ascending frequency. An edge is where the SWR crosses the
// threshold, linear between the two points around the crossing; where the SWR stays below it up to the
// sweep's end on that side, the edge is that end's frequency and Open says the band reaches further.
struct TBandEdges {
    double Threshold = 0.0;
    double LowMHz = 0.0;
    double HighMHz = 0.0;
    bool LowOpen = false;
    bool HighOpen = false;
    bool operator==(const TBandEdges&) const = default;
};

// The band below Threshold around point LowIndex of the sweep's points (in sweep order, either
// direction). None when the point's SWR is not below the threshold, the index lies outside the points,
// there are fewer than two or they all lie at one frequency, or the point measured no load. An SWR
// that is not a number counts as above every threshold; a point that measured no load (PointKind), or
// one without a value (|reflection| not a number: FeedEntry's with two antennas), ends the band on its
// side as the sweep's end does, open.
std::optional<TBandEdges> BandEdges(std::span<const TVNAEntry> Points, int32_t LowIndex, double Threshold);
// The same over the first Count points of a list.
std::optional<TBandEdges> BandEdges(const TVNAList& Points, int32_t Count, int32_t LowIndex,
                                    double Threshold);

// "SWR < 2: 13.950–14.480 MHz, 530 kHz"; an open edge reads "from below 13.900" or "to above 14.500",
// and its bandwidth "more than 580 kHz"; edges that read alike, "SWR < 2: at 14.100 MHz, its width not
// measured". Frequencies with Decimals places (MHz).
std::string BandEdgesText(const TBandEdges& Band, int Decimals);

// Decimals that tell apart two points StepMHz apart: 3 (kHz) and more for finer steps, at most 6.
int FrequencyDecimals(double StepMHz);

// One line per threshold of kBandThresholds the dip falls below, as BandEdgesText gives them; empty
// without a lowest-SWR point or with no dip below 2. LowIndex as TLowSWRSearch finds it.
std::vector<std::string> BandEdgeLines(std::span<const TVNAEntry> Points, int32_t LowIndex);
std::vector<std::string> BandEdgeLines(const TVNAList& Points, int32_t Count, int32_t LowIndex);
// The lines around the sweep's lowest-SWR point, found as the window finds it (TLowSWRSearch).
std::vector<std::string> BandEdgeLines(std::span<const TVNAEntry> Points);

} // namespace orvi
