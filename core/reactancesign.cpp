// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/reactancesign.h"

#include "core/conversion.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace orvi {

namespace {

using TPoint = std::complex<double>;

constexpr double kRadPerCount = kDegPerCount / kDegPerRad;
// One count of the magnitude word as a factor on |reflection|.
const double kMagnitudeStep = std::pow(10.0, kDbPerCount / 20.0);

// X in ohms of a reflection given by magnitude and an angle in radians (negative angles give
// negative X), as the conversion computes |X|.
double SignedReactance(double Magnitude, double AngleRad) {
    const double rr = Magnitude * std::cos(AngleRad);
    const double ss = Magnitude * std::sin(AngleRad);
    return 2.0 * ss / ((1.0 - rr) * (1.0 - rr) + ss * ss) * kReferenceOhms;
}

// How far one count of either word moves P, to first order: along the circle and along the radius.
double PointResolution(const TSignReading& R) {
    return R.Magnitude * kRadPerCount + R.Magnitude * (kMagnitudeStep - 1.0);
}

// A turn is first tried between points this many resolutions apart, then over longer chords, but
// never over more points than this either side.
constexpr double kChordResolutions = 4.0;
constexpr size_t kTurnReach = 100;

// How far from the real axis, in degrees, a fold of the readings is looked for.
constexpr double kAxisDeg = 8.0;

// The resolution of Im P at a reading: one count of either word.
double ImaginaryResolution(const TSignReading& R) {
    const double a = R.AngleDeg / kDegPerRad;
    return std::fabs(std::sin(a)) * R.Magnitude * (kMagnitudeStep - 1.0) +
           R.Magnitude * std::fabs(std::cos(a)) * kRadPerCount;
}

TPoint PointOf(const TSignReading& R) {
    return std::polar(R.Magnitude, R.AngleDeg / kDegPerRad);
}

bool Readable(const TSignReading& R) {
    return std::isfinite(R.Magnitude) && std::isfinite(R.AngleDeg) && R.Magnitude >= 0.0;
}

// A run of points cut from the stretches: the reflection may cross the real axis there.
struct TCut {
    size_t First;
    size_t Last;
};

// Runs of equal values below both neighbours, in order.
std::vector<TCut> LocalMinima(const std::vector<double>& V) {
    std::vector<TCut> runs;
    const size_t n = V.size();
    size_t first = 0;
    while (first < n) {
        size_t last = first;
        while (last + 1 < n && V[last + 1] == V[first])
            ++last;
        if (first > 0 && last + 1 < n && V[first - 1] > V[first] && V[last + 1] > V[first])
            runs.push_back({first, last});
        first = last + 1;
    }
    return runs;
}

// Where the reflection may cross the real axis:
// - a local minimum of Im P no further from the axis than Im P rises next to it, plus the resolution:
//   a crossing between two points leaves the nearer one that close, as the signed Im P runs through
//   zero; a dip that stays clear of the axis by more than its neighbours rise is no crossing;
// - a local minimum of the angle's distance from 0 or 180 degrees within kAxisDeg of them: a
//   detector that reads a few degrees off near the ends of its range, or a bridge that turns the
//   reflection a little, moves the fold off the axis, where Im P alone would miss it.
std::vector<TCut> FindCuts(const std::vector<double>& Im, std::span<const TSignReading> Points) {
    std::vector<TCut> cuts;
    for (const TCut& run : LocalMinima(Im)) {
        const double m = Im[run.First];
        const double rise = std::max(Im[run.First - 1], Im[run.Last + 1]) - m;
        double resolution = 0.0;
        for (size_t k = run.First; k <= run.Last; ++k)
            resolution = std::max(resolution, ImaginaryResolution(Points[k]));
        if (m <= rise + resolution) cuts.push_back(run);
    }
    std::vector<double> offAxis(Points.size());
    for (size_t k = 0; k < Points.size(); ++k)
        offAxis[k] = std::min(std::fabs(Points[k].AngleDeg), std::fabs(180.0 - Points[k].AngleDeg));
    for (const TCut& run : LocalMinima(offAxis))
        if (offAxis[run.First] <= kAxisDeg) cuts.push_back(run);
    // In order, runs that overlap or touch joined.
    std::sort(cuts.begin(), cuts.end(), [](const TCut& A, const TCut& B) { return A.First < B.First; });
    std::vector<TCut> joined;
    for (const TCut& c : cuts)
        if (!joined.empty() && c.First <= joined.back().Last + 1)
            joined.back().Last = std::max(joined.back().Last, c.Last);
        else
            joined.push_back(c);
    return joined;
}

// The sign and confidence of the stretch First .. Last (inclusive), from the turns at its points.
TToldSign StretchSign(std::span<const TPoint> P, std::span<const TSignReading> Points, size_t First,
                      size_t Last) {
    if (Last < First || Last - First + 1 < static_cast<size_t>(kMinStretchPoints)) return {};
    std::vector<double> turns;
    for (size_t k = First + 1; k < Last; ++k) {
        // Chords from k to the nearest points before and after it at least this far away, doubled
        // until the turn between them stands out of what the readings' resolution can make.
        double chord = kChordResolutions * PointResolution(Points[k]);
        size_t a = k;
        size_t b = k;
        for (;;) {
            while (a > First && k - a < kTurnReach && std::abs(P[a] - P[k]) < chord)
                --a;
            while (b < Last && b - k < kTurnReach && std::abs(P[b] - P[k]) < chord)
                ++b;
            if (a == k || b == k) break;
            const TPoint u = P[k] - P[a];
            const TPoint v = P[b] - P[k];
            const double c = std::imag(std::conj(u) * v);
            // Each end of each chord may be off by its resolution.
            const double noise =
                2.0 * (std::abs(u) * (PointResolution(Points[b]) + PointResolution(Points[k])) +
                       std::abs(v) * (PointResolution(Points[a]) + PointResolution(Points[k])));
            if (std::fabs(c) > noise) {
                turns.push_back(c);
                break;
            }
            const bool reachedA = a == First || k - a >= kTurnReach;
            const bool reachedB = b == Last || b - k >= kTurnReach;
            if (reachedA && reachedB) break;
            chord *= 2.0;
        }
    }
    double sum = 0.0;
    for (double c : turns)
        sum += c;
    if (turns.empty() || sum == 0.0) return {};
    const auto agree =
        std::count_if(turns.begin(), turns.end(), [&](double c) { return (c < 0) == (sum < 0); });
    TToldSign told;
    told.Sign = sum < 0 ? TSign::Positive : TSign::Negative;
    told.Confidence = static_cast<double>(agree) / static_cast<double>(turns.size());
    return told;
}

// The grade of a point of a stretch told Stretch.
TToldSign Graded(TToldSign Stretch, const TSignReading& R) {
    const bool clear =
        Readable(R) && ReactanceOhms(R.Magnitude, R.AngleDeg) > ReactanceResolution(R.Magnitude, R.AngleDeg);
    if (!clear || Stretch.Sign == TSign::None || Stretch.Confidence < kProbableConfidence)
        return {TSign::None, TSignGrade::Unknown, Stretch.Confidence};
    Stretch.Grade = Stretch.Confidence >= kSureConfidence ? TSignGrade::Sure : TSignGrade::Probable;
    return Stretch;
}

} // namespace

double ReactanceOhms(double Magnitude, double AngleDeg) {
    return std::fabs(SignedReactance(Magnitude, AngleDeg / kDegPerRad));
}

double ReactanceResolution(double Magnitude, double AngleDeg) {
    const double a = AngleDeg / kDegPerRad;
    const double x = SignedReactance(Magnitude, a);
    const double lowest = std::max(0.0, a - kRadPerCount);
    const double highest = std::min(kTwoPi / 2.0, a + kRadPerCount);
    const double byPhase = std::max(std::fabs(SignedReactance(Magnitude, lowest) - x),
                                    std::fabs(SignedReactance(Magnitude, highest) - x));
    const double byMagnitude = std::max(std::fabs(SignedReactance(Magnitude * kMagnitudeStep, a) - x),
                                        std::fabs(SignedReactance(Magnitude / kMagnitudeStep, a) - x));
    return byPhase + byMagnitude;
}

std::vector<TSignReading> SignReadings(const TVNAList& Points) {
    std::vector<TSignReading> out;
    out.reserve(static_cast<size_t>(Points.Count()));
    for (int32_t i = 0; i < Points.Count(); ++i) {
        const TVNAEntry& e = *Points.Get(i);
        out.push_back({e.FFrequency, e.FMagnitude, e.FAngle});
    }
    return out;
}

std::vector<TSignReading> SignReadings(std::span<const TVNAEntry> Points) {
    std::vector<TSignReading> out;
    out.reserve(Points.size());
    for (const TVNAEntry& e : Points)
        out.push_back({e.FFrequency, e.FMagnitude, e.FAngle});
    return out;
}

std::vector<TToldSign> TellSigns(std::span<const TSignReading> Points) {
    const size_t n = Points.size();
    std::vector<TToldSign> told(n);
    std::vector<TPoint> p(n);
    std::vector<double> im(n);
    for (size_t k = 0; k < n; ++k) {
        p[k] = Readable(Points[k]) ? PointOf(Points[k]) : TPoint(0.0, 0.0);
        im[k] = std::fabs(p[k].imag());
    }
    const std::vector<TCut> cuts = FindCuts(im, Points);
    size_t first = 0;
    const auto tell = [&](size_t Last) {
        if (Last + 1 <= first) return;
        const TToldSign stretch = StretchSign(p, Points, first, Last);
        for (size_t k = first; k <= Last; ++k)
            told[k] = Graded(stretch, Points[k]);
    };
    for (const TCut& cut : cuts) {
        // The points of a cut stay Unknown.
        if (cut.First > 0) tell(cut.First - 1);
        first = cut.Last + 1;
    }
    if (n > 0) tell(n - 1);
    return told;
}

double ProbeReactance(const TProbe& Probe, double FrequencyMHz) {
    const double omega = kTwoPi * FrequencyMHz * 1.0e6;
    return Probe.Kind == TProbe::TKind::Capacitor ? -1.0 / (omega * Probe.Value) : omega * Probe.Value;
}

std::vector<TToldSign> ProbeSigns(std::span<const TSignReading> Without, std::span<const TSignReading> With,
                                  const TProbe& Probe) {
    const size_t n = std::min(Without.size(), With.size());
    std::vector<TToldSign> told(n);
    for (size_t k = 0; k < n; ++k) {
        const TSignReading& a = Without[k];
        const TSignReading& b = With[k];
        if (!Readable(a) || !Readable(b)) continue;
        const double x = ReactanceOhms(a.Magnitude, a.AngleDeg);
        const double measured = ReactanceOhms(b.Magnitude, b.AngleDeg);
        const double probe = ProbeReactance(Probe, a.FrequencyMHz);
        const double ifPositive = std::fabs(x + probe);
        const double ifNegative = std::fabs(-x + probe);
        const double margin = 2.0 * std::min(x, std::fabs(probe));
        const double resolution =
            ReactanceResolution(a.Magnitude, a.AngleDeg) + ReactanceResolution(b.Magnitude, b.AngleDeg);
        if (!(margin > 2.0 * resolution)) continue;
        const bool positive = std::fabs(measured - ifPositive) < std::fabs(measured - ifNegative);
        told[k] = {positive ? TSign::Positive : TSign::Negative, TSignGrade::Sure, 1.0};
    }
    return told;
}

} // namespace orvi
