// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/trim.h"

#include "core/dtf.h"
#include "core/numtext.h"

#include <cmath>
#include <vector>

namespace orvi {

namespace {

bool Told(const TSweepLoad& P) {
    return P.Told.Grade != TSignGrade::Unknown && P.Told.Sign != TSign::None;
}

bool IsLoadPoint(const TSweepLoad& P) {
    return P.Load;
}

// The point of least |X| of [From, To], loads only; -1 for none.
int64_t Least(std::span<const TSweepLoad> Points, size_t From, size_t To) {
    int64_t best = -1;
    for (size_t k = From; k <= To && k < Points.size(); ++k)
        if (IsLoadPoint(Points[k]) && (best < 0 || Points[k].AbsXs < Points[static_cast<size_t>(best)].AbsXs))
            best = static_cast<int64_t>(k);
    return best;
}

// Where |X| meets zero beside point K, X taken straight through it: towards the neighbour of smaller
// |X| (the zero lies between the two: the other neighbour is a whole step and more from it).
double ZeroBeside(std::span<const TSweepLoad> Points, size_t K) {
    const TSweepLoad& k = Points[K];
    const TSweepLoad& n = Points[K + 1].AbsXs < Points[K - 1].AbsXs ? Points[K + 1] : Points[K - 1];
    const double sum = k.AbsXs + n.AbsXs;
    return sum > 0.0 ? k.FrequencyMHz + (n.FrequencyMHz - k.FrequencyMHz) * k.AbsXs / sum : k.FrequencyMHz;
}

} // namespace

std::optional<TResonance> FindResonance(std::span<const TSweepLoad> Points) {
    // Stretches from a told negative point to the next told point, where that one is positive.
    std::optional<size_t> bestAt;
    std::optional<size_t> lastNegative;
    for (size_t k = 0; k < Points.size(); ++k) {
        if (!Told(Points[k])) continue;
        if (Points[k].Told.Sign == TSign::Positive && lastNegative) {
            const int64_t least = Least(Points, *lastNegative, k);
            if (least >= 0 && (!bestAt || Points[static_cast<size_t>(least)].AbsXs < Points[*bestAt].AbsXs))
                bestAt = static_cast<size_t>(least);
        }
        lastNegative = Points[k].Told.Sign == TSign::Negative ? std::optional<size_t>(k) : std::nullopt;
    }
    TResonanceWay way = TResonanceWay::Crossing;
    if (!bestAt) {
        way = TResonanceWay::LeastReactance;
        const int64_t least = Points.empty() ? -1 : Least(Points, 0, Points.size() - 1);
        if (least < 0) return std::nullopt;
        bestAt = static_cast<size_t>(least);
    }
    if (*bestAt == 0 || *bestAt + 1 >= Points.size()) return std::nullopt;
    return TResonance{ZeroBeside(Points, *bestAt), way};
}

std::string ResonanceWayText(TResonanceWay Way) {
    return Way == TResonanceWay::Crossing ? "where X crosses zero"
                                          : "where |X| is least: the sign of X is not told about it";
}

double TrimShare(double ResonanceMHz, double TargetMHz) {
    return ResonanceMHz / TargetMHz - 1.0;
}

std::string TrimChangeText(double ResonanceMHz, double TargetMHz) {
    const double share = TrimShare(ResonanceMHz, TargetMHz);
    return (share < 0.0 ? "shorten by " : "lengthen by ") + FormatFixed(std::fabs(share) * 100.0, 2) + " %";
}

std::string TrimText(double ResonanceMHz, double TargetMHz, std::optional<double> LengthMetres) {
    const double share = TrimShare(ResonanceMHz, TargetMHz);
    std::string out =
        "resonance: " + FormatFixed(ResonanceMHz, 3) + " MHz; " + TrimChangeText(ResonanceMHz, TargetMHz);
    if (LengthMetres)
        out += "; " + FormatFixed(*LengthMetres, 3) + " m becomes " +
               FormatFixed(*LengthMetres * (1.0 + share), 3) + " m";
    return out;
}

double QuarterWaveMetres(double MHz, double VelocityFactor) {
    return VelocityFactor * kSpeedOfLight / (4.0 * MHz * 1e6);
}

} // namespace orvi
