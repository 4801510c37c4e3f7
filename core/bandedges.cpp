// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/bandedges.h"

#include "core/numtext.h"
#include "core/readouts.h"

#include <algorithm>
#include <cmath>

namespace orvi {

namespace {

// One side of the dip: from LowIndex outward by Direction until the SWR is no longer below Threshold.
// The crossing's frequency, or the end point's with Open set.
template <typename TPointAt>
double Edge(TPointAt&& PointAt, int32_t Count, int32_t LowIndex, int32_t Direction, double Threshold,
            bool& Open) {
    int32_t inside = LowIndex;
    for (int32_t i = LowIndex + Direction; i >= 0 && i < Count; i += Direction) {
        const TVNAEntry& out = PointAt(i);
        // A point that measured no load says nothing of where the band ends: it reaches at least to
        // the last point that did. Nor does one without a value (the antenna where the sign at the
        // port leaves two).
        if (PointKind(out) != TPointKind::Load || std::isnan(out.FMagnitude)) break;
        if (!(out.FSWR < Threshold)) {
            const TVNAEntry& in = PointAt(inside);
            // Infinite or NaN SWR outside gives no slope to follow: the edge is the last point below.
            double t = (Threshold - in.FSWR) / (out.FSWR - in.FSWR);
            if (!(t >= 0.0 && t <= 1.0)) t = 0.0;
            Open = false;
            return in.FFrequency + t * (out.FFrequency - in.FFrequency);
        }
        inside = i;
    }
    Open = true;
    return PointAt(inside).FFrequency;
}

template <typename TPointAt>
std::optional<TBandEdges> EdgesOf(TPointAt&& PointAt, int32_t Count, int32_t LowIndex, double Threshold) {
    if (Count < 2 || LowIndex < 0 || LowIndex >= Count || !(PointAt(LowIndex).FSWR < Threshold) ||
        PointKind(PointAt(LowIndex)) != TPointKind::Load)
        return std::nullopt;
    // A sweep whose start equals its end measures one frequency again and again: it has no band.
    if (PointAt(0).FFrequency == PointAt(Count - 1).FFrequency) return std::nullopt;
    bool beforeOpen = false;
    bool afterOpen = false;
    const double before = Edge(PointAt, Count, LowIndex, -1, Threshold, beforeOpen);
    const double after = Edge(PointAt, Count, LowIndex, 1, Threshold, afterOpen);
    // A downward sweep meets the higher frequency first.
    if (before <= after) return TBandEdges{Threshold, before, after, beforeOpen, afterOpen};
    return TBandEdges{Threshold, after, before, afterOpen, beforeOpen};
}

template <typename TPointAt>
std::vector<std::string> LinesOf(TPointAt&& PointAt, int32_t Count, int32_t LowIndex) {
    std::vector<std::string> lines;
    if (Count < 2) return lines;
    const int decimals = FrequencyDecimals(std::abs(PointAt(1).FFrequency - PointAt(0).FFrequency));
    for (const double threshold : kBandThresholds)
        if (const std::optional<TBandEdges> band = EdgesOf(PointAt, Count, LowIndex, threshold))
            lines.push_back(BandEdgesText(*band, decimals));
    return lines;
}

std::string BandwidthText(double KHz) {
    if (KHz >= 1000.0) return FormatFixed(KHz / 1000.0, 3) + " MHz";
    return FormatFixed(KHz, KHz >= 100.0 ? 0 : KHz >= 10.0 ? 1 : 2) + " kHz";
}

} // namespace

std::optional<TBandEdges> BandEdges(std::span<const TVNAEntry> Points, int32_t LowIndex, double Threshold) {
    return EdgesOf([&](int32_t I) -> const TVNAEntry& { return Points[static_cast<size_t>(I)]; },
                   static_cast<int32_t>(Points.size()), LowIndex, Threshold);
}

std::optional<TBandEdges> BandEdges(const TVNAList& Points, int32_t Count, int32_t LowIndex,
                                    double Threshold) {
    return EdgesOf([&](int32_t I) -> const TVNAEntry& { return *Points.Get(I); },
                   std::min(Count, Points.Count()), LowIndex, Threshold);
}

std::string BandEdgesText(const TBandEdges& Band, int Decimals) {
    const std::string low = FormatFixed(Band.LowMHz, Decimals);
    const std::string high = FormatFixed(Band.HighMHz, Decimals);
    std::string text = "SWR < " + FormatShortest(Band.Threshold) + ": ";
    // One point below the threshold, its neighbours without a slope or beyond the sweep: no width.
    if (low == high) return text + "at " + low + " MHz, its width not measured";
    if (Band.LowOpen || Band.HighOpen)
        text += "from " + std::string(Band.LowOpen ? "below " : "") + low + " to " +
                (Band.HighOpen ? "above " : "") + high + " MHz, more than ";
    else
        text += low + "\u2013" + high + " MHz, ";
    return text + BandwidthText((Band.HighMHz - Band.LowMHz) * 1000.0);
}

int FrequencyDecimals(double StepMHz) {
    if (!(StepMHz > 0.0) || !std::isfinite(StepMHz)) return 3;
    return std::clamp(static_cast<int>(std::ceil(-std::log10(StepMHz) - 1e-9)), 3, 6);
}

std::vector<std::string> BandEdgeLines(std::span<const TVNAEntry> Points, int32_t LowIndex) {
    return LinesOf([&](int32_t I) -> const TVNAEntry& { return Points[static_cast<size_t>(I)]; },
                   static_cast<int32_t>(Points.size()), LowIndex);
}

std::vector<std::string> BandEdgeLines(const TVNAList& Points, int32_t Count, int32_t LowIndex) {
    return LinesOf([&](int32_t I) -> const TVNAEntry& { return *Points.Get(I); },
                   std::min(Count, Points.Count()), LowIndex);
}

std::vector<std::string> BandEdgeLines(std::span<const TVNAEntry> Points) {
    TLowSWRSearch low;
    for (size_t i = 0; i < Points.size(); ++i)
        low.Offer(static_cast<int32_t>(i), Points[i]);
    return BandEdgeLines(Points, low.Index());
}

} // namespace orvi
