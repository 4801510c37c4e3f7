// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/reactancesign.h"

#include "core/conversion.h"

#include <algorithm>
#include <array>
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

// The uncalibrated bridge's errors as terms that turn with frequency (BridgeTurnBound).
constexpr double kDirectivity = 0.0115;
constexpr double kDirectivitySeconds = 40e-9;
constexpr double kSourceMatch = 0.11;
constexpr double kSourceMatchSeconds = 18e-9;
constexpr double kTrackingSize = 0.18;   // of its mean, along the reading
constexpr double kTrackingPhase = 0.044; // radians, across it
constexpr double kTrackingHigh = 1.3;    // the largest tracking, +2.3 dB
constexpr double kTrackingRippleDecades = 0.62;

// The source match's term Es G^2 / (1 - Es G) of the reading, through the largest tracking.
double SourceMatchSize(double G) {
    return kTrackingHigh * kSourceMatch * G * G / (1.0 - kSourceMatch * G);
}

// How far a term of size Size turning at Rate radians per Hz moves the reading over H Hz, and how far
// it bends it from a straight line over spans Ha and Hb.
double Moved(double Size, double Rate, double H) {
    return std::min(Size * Rate * H, 2.0 * Size);
}
double Bent(double Size, double Rate, double Ha, double Hb) {
    return std::min(Size * (Rate * std::fabs(Hb - Ha) + Rate * Rate * (Ha * Ha + Hb * Hb) / 2.0), 4.0 * Size);
}

// A run of points cut from the stretches: the reflection may cross the real axis there.
struct TCut {
    size_t First;
    size_t Last;
    TSignWhy Why = TSignWhy::None;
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

// Points where the reading turns from one step to the next by more than kMaxStepTurnDeg, beyond what
// one count at each of the three points can turn the two chords, and turns so at a neighbour too:
// each with its neighbours. A fold (Folds) turns sharply as the mirror meets the path, and one kink is
// a turn that disagrees, not a turning too fast to follow.
std::vector<TCut> CoarseCuts(std::span<const TPoint> P, std::span<const TSignReading> Points,
                             const std::vector<bool>& Folds) {
    const size_t n = P.size();
    const double limit = kMaxStepTurnDeg / kDegPerRad;
    // The turn at each point beyond the limit and the slack, signed; zero where it is not.
    std::vector<double> beyond(n, 0.0);
    for (size_t k = 1; k + 1 < n; ++k) {
        if (Folds[k]) continue;
        const TPoint u = P[k] - P[k - 1];
        const TPoint v = P[k + 1] - P[k];
        const double ru = PointResolution(Points[k - 1]) + PointResolution(Points[k]);
        const double rv = PointResolution(Points[k]) + PointResolution(Points[k + 1]);
        if (std::abs(u) <= ru || std::abs(v) <= rv) continue;
        const double slack = std::asin(ru / std::abs(u)) + std::asin(rv / std::abs(v));
        const double turn = std::arg(v / u);
        if (std::fabs(turn) - slack > limit) beyond[k] = turn;
    }
    std::vector<TCut> cuts;
    for (size_t k = 1; k + 1 < n; ++k)
        if (beyond[k] != 0.0 && (beyond[k - 1] * beyond[k] > 0.0 || beyond[k + 1] * beyond[k] > 0.0))
            cuts.push_back({k - 1, k + 1, TSignWhy::CoarseSteps});
    return cuts;
}

// Where the reflection may cross the real axis:
// - a local minimum of Im P no further from the axis than Im P rises next to it, plus the resolution:
//   a crossing between two points leaves the nearer one that close, as the signed Im P runs through
//   zero; a dip that stays clear of the axis by more than its neighbours rise is no crossing;
// - a local minimum of the angle's distance from 0 or 180 degrees within kAxisDeg of them: a
//   detector that reads a few degrees off near the ends of its range, or a bridge that turns the
//   reflection a little, moves the fold off the axis, where Im P alone would miss it.
std::vector<TCut> FindCuts(const std::vector<double>& Im, std::span<const TPoint> P,
                           std::span<const TSignReading> Points) {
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
    std::vector<bool> folds(Points.size(), false);
    for (const TCut& c : cuts)
        for (size_t k = c.First; k <= c.Last; ++k)
            folds[k] = true;
    const std::vector<TCut> coarse = CoarseCuts(P, Points, folds);
    cuts.insert(cuts.end(), coarse.begin(), coarse.end());
    // In order, runs that overlap or touch joined.
    std::sort(cuts.begin(), cuts.end(), [](const TCut& A, const TCut& B) { return A.First < B.First; });
    std::vector<TCut> joined;
    for (const TCut& c : cuts)
        if (!joined.empty() && c.First <= joined.back().Last + 1) {
            joined.back().Last = std::max(joined.back().Last, c.Last);
            if (c.Why != TSignWhy::None) joined.back().Why = c.Why;
        } else {
            joined.push_back(c);
        }
    return joined;
}

// The sign and confidence of the stretch First .. Last (inclusive), from the turns at its points.
TToldSign StretchSign(std::span<const TPoint> P, std::span<const TSignReading> Points, size_t First,
                      size_t Last, TSignBasis Basis) {
    if (Last < First || Last - First + 1 < static_cast<size_t>(kMinStretchPoints)) return {};
    // The turns found: their sum in the order found, and how many turn each way.
    double sum = 0.0;
    size_t right = 0;
    size_t left = 0;
    // Turns that stand out of the resolution but not out of the bridge's errors.
    size_t withinBridge = 0;
    for (size_t k = First + 1; k < Last; ++k) {
        // Chords from k to the nearest points before and after it at least this far away, doubled
        // until the turn between them stands out of what the readings' resolution can make.
        double chord = kChordResolutions * PointResolution(Points[k]);
        size_t a = k;
        size_t b = k;
        bool outOfNoise = false;
        for (;;) {
            // Squared lengths against the squared chord: the same test without a square root a step.
            const double reach = chord * chord;
            while (a > First && k - a < kTurnReach && std::norm(P[a] - P[k]) < reach)
                --a;
            while (b < Last && b - k < kTurnReach && std::norm(P[b] - P[k]) < reach)
                ++b;
            if (a == k || b == k) {
                withinBridge += outOfNoise;
                break;
            }
            const TPoint u = P[k] - P[a];
            const TPoint v = P[b] - P[k];
            const double c = std::imag(std::conj(u) * v);
            // Each end of each chord may be off by its resolution.
            const double noise =
                2.0 * (std::abs(u) * (PointResolution(Points[b]) + PointResolution(Points[k])) +
                       std::abs(v) * (PointResolution(Points[a]) + PointResolution(Points[k])));
            if (std::fabs(c) > noise) {
                if (Basis == TSignBasis::Calibrated ||
                    std::fabs(c) > noise + BridgeTurnBound(Points[a], Points[k], Points[b])) {
                    sum += c;
                    ++(c < 0 ? left : right);
                    break;
                }
                // Longer chords may yet turn more than the bridge's errors can.
                outOfNoise = true;
            }
            const bool reachedA = a == First || k - a >= kTurnReach;
            const bool reachedB = b == Last || b - k >= kTurnReach;
            if (reachedA && reachedB) {
                withinBridge += outOfNoise;
                break;
            }
            chord *= 2.0;
        }
    }
    const size_t turns = left + right;
    if (turns == 0 || sum == 0.0) {
        TToldSign none;
        if (withinBridge > 0) none.Why = TSignWhy::BridgeErrors;
        return none;
    }
    const size_t agree = sum < 0 ? left : right;
    TToldSign told;
    told.Sign = sum < 0 ? TSign::Positive : TSign::Negative;
    told.Confidence = static_cast<double>(agree) / static_cast<double>(turns);
    return told;
}

// The grade of a point of a stretch told Stretch.
TToldSign Graded(TToldSign Stretch, const TSignReading& R) {
    const bool clear =
        Readable(R) && ReactanceOhms(R.Magnitude, R.AngleDeg) > ReactanceResolution(R.Magnitude, R.AngleDeg);
    if (!clear || Stretch.Sign == TSign::None || Stretch.Confidence < kProbableConfidence)
        return {TSign::None, TSignGrade::Unknown, Stretch.Confidence, clear ? Stretch.Why : TSignWhy::None};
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

const char* SignWhyText(TSignWhy Why) {
    switch (Why) {
    case TSignWhy::CoarseSteps:
        return "steps too coarse to tell the sign here: sweep more steps";
    case TSignWhy::BridgeErrors:
        return "without a calibration the bridge's own errors could turn the reading so: calibrate";
    case TSignWhy::None:
        break;
    }
    return "";
}

double BridgeAcrossAxis(const TSignReading& R) {
    // The size of the tracking scales the reading: it never takes it across the axis.
    const double g = std::min(R.Magnitude, 1.0);
    return kDirectivity + SourceMatchSize(g) + kTrackingPhase * g;
}

double BridgeTurnBound(const TSignReading& A, const TSignReading& K, const TSignReading& B) {
    const double ha = std::fabs(K.FrequencyMHz - A.FrequencyMHz) * 1e6;
    const double hb = std::fabs(B.FrequencyMHz - K.FrequencyMHz) * 1e6;
    const double h = std::max(ha, hb);
    const double g = std::min(K.Magnitude, 1.0);
    const double source = SourceMatchSize(g);
    const double sourceRate = kTwoPi * kSourceMatchSeconds;
    const double directivityRate = kTwoPi * kDirectivitySeconds;
    const double trackingRate =
        kTwoPi / (kTrackingRippleDecades * std::log(10.0) * std::max(K.FrequencyMHz, 1e-3) * 1e6);
    const TPoint pa = PointOf(A);
    const TPoint pk = PointOf(K);
    const TPoint pb = PointOf(B);
    // The size of the tracking moves the reading along itself; the directions of A and B from the
    // origin differ from K's by at most spread, which leaks across.
    const double spread = std::min(1.0, std::max(std::fabs(std::arg(pa / pk)), std::fabs(std::arg(pb / pk))));
    const double along = Moved(kTrackingSize * g, trackingRate, h);
    const double alongBend = Bent(kTrackingSize * g, trackingRate, ha, hb);
    const double any = Moved(kDirectivity, directivityRate, h) + Moved(source, sourceRate, h) +
                       Moved(kTrackingPhase * g, trackingRate, h) + along * spread;
    const double anyBend = Bent(kDirectivity, directivityRate, ha, hb) + Bent(source, sourceRate, ha, hb) +
                           Bent(kTrackingPhase * g, trackingRate, ha, hb) + alongBend * spread;
    const TPoint u = pk - pa;
    const TPoint v = pb - pk;
    const TPoint radial = std::abs(pk) > 0.0 ? pk / std::abs(pk) : TPoint(1.0, 0.0);
    const auto across = [&](TPoint W) { return std::fabs(std::imag(std::conj(W) * radial)); };
    const double moved = any + along;
    return std::abs(u - v) * any + across(u - v) * along + (std::abs(u) + moved) * anyBend +
           (across(u) + moved) * alongBend;
}

std::vector<TToldSign> TellSigns(std::span<const TSignReading> Points, TSignBasis Basis) {
    const size_t n = Points.size();
    std::vector<TToldSign> told(n);
    std::vector<TPoint> p(n);
    std::vector<double> im(n);
    for (size_t k = 0; k < n; ++k) {
        p[k] = Readable(Points[k]) ? PointOf(Points[k]) : TPoint(0.0, 0.0);
        im[k] = std::fabs(p[k].imag());
    }
    const std::vector<TCut> cuts = FindCuts(im, p, Points);
    size_t first = 0;
    TSignWhy before = TSignWhy::None; // the cut before the stretch
    const auto tell = [&](size_t Last, TSignWhy After) {
        if (Last + 1 <= first) return;
        TToldSign stretch = StretchSign(p, Points, first, Last, Basis);
        // Too short to turn, for lack of steps between the cuts either side.
        if (Last - first + 1 < static_cast<size_t>(kMinStretchPoints))
            stretch.Why = before == TSignWhy::CoarseSteps ? before : After;
        for (size_t k = first; k <= Last; ++k)
            told[k] = Graded(stretch, Points[k]);
    };
    for (const TCut& cut : cuts) {
        // The points of a cut stay Unknown.
        if (cut.First > 0) tell(cut.First - 1, cut.Why);
        for (size_t k = cut.First; k <= cut.Last; ++k)
            told[k].Why = cut.Why;
        first = cut.Last + 1;
        before = cut.Why;
    }
    if (n > 0) tell(n - 1, TSignWhy::None);
    if (Basis == TSignBasis::Uncalibrated)
        for (size_t k = 0; k < n; ++k)
            if (told[k].Grade != TSignGrade::Unknown && std::fabs(p[k].imag()) <= BridgeAcrossAxis(Points[k]))
                told[k] = {TSign::None, TSignGrade::Unknown, told[k].Confidence, TSignWhy::BridgeErrors};
    return told;
}

std::string_view SignGradeWord(TSignGrade Grade) {
    switch (Grade) {
    case TSignGrade::Sure:
        return "sure";
    case TSignGrade::Probable:
        return "probable";
    case TSignGrade::FromFile:
        return "from the file";
    case TSignGrade::Unknown:
        break;
    }
    return "unknown";
}

double ProbeReactance(const TProbe& Probe, double FrequencyMHz) {
    const double omega = kTwoPi * FrequencyMHz * 1.0e6;
    return Probe.Kind == TProbe::TKind::Capacitor ? -1.0 / (omega * Probe.Value) : omega * Probe.Value;
}

namespace {

// One point's probe: whether the margin holds, and the prediction the second reading agrees with.
struct TProbePoint {
    bool Decidable = false;
    TSign Agrees = TSign::None;
};

TProbePoint ProbePoint(const TSignReading& A, const TSignReading& B, const TProbe& Probe) {
    if (!Readable(A) || !Readable(B)) return {};
    const double x = ReactanceOhms(A.Magnitude, A.AngleDeg);
    const double measured = ReactanceOhms(B.Magnitude, B.AngleDeg);
    const double probe = ProbeReactance(Probe, A.FrequencyMHz);
    const double ifPositive = std::fabs(x + probe);
    const double ifNegative = std::fabs(-x + probe);
    const double margin = 2.0 * std::min(x, std::fabs(probe));
    const double resolution =
        ReactanceResolution(A.Magnitude, A.AngleDeg) + ReactanceResolution(B.Magnitude, B.AngleDeg);
    if (!(margin > 2.0 * resolution)) return {};
    const double offPositive = std::fabs(measured - ifPositive);
    const double offNegative = std::fabs(measured - ifNegative);
    const double nearest = std::min(offPositive, offNegative);
    if (nearest > 2.0 * resolution) return {true, TSign::None};
    return {true, offPositive < offNegative ? TSign::Positive : TSign::Negative};
}

} // namespace

std::vector<TToldSign> ProbeSigns(std::span<const TSignReading> Without, std::span<const TSignReading> With,
                                  const TProbe& Probe) {
    const size_t n = std::min(Without.size(), With.size());
    std::vector<TToldSign> told(n);
    for (size_t k = 0; k < n; ++k)
        if (const TProbePoint p = ProbePoint(Without[k], With[k], Probe); p.Agrees != TSign::None)
            told[k] = {p.Agrees, TSignGrade::Sure, 1.0};
    return told;
}

bool TProbeAgreement::Holds() const {
    return Decidable > 0 && Agreeing >= kProbeAgreement * Decidable;
}

TProbeAgreement ProbeAgreement(std::span<const TSignReading> Without, std::span<const TSignReading> With,
                               const TProbe& Probe) {
    TProbeAgreement out;
    for (size_t k = 0; k < std::min(Without.size(), With.size()); ++k) {
        const TProbePoint p = ProbePoint(Without[k], With[k], Probe);
        out.Decidable += p.Decidable;
        out.Agreeing += p.Agrees != TSign::None;
    }
    return out;
}

bool SameReadings(std::span<const TSignReading> A, std::span<const TSignReading> B) {
    if (A.size() != B.size()) return false;
    const double magnitudeFactor = std::pow(kMagnitudeStep, kSameCounts);
    size_t same = 0;
    for (size_t k = 0; k < A.size(); ++k) {
        if (A[k].FrequencyMHz != B[k].FrequencyMHz) return false;
        const double low = std::min(A[k].Magnitude, B[k].Magnitude);
        const double high = std::max(A[k].Magnitude, B[k].Magnitude);
        const bool magnitude = high <= low * magnitudeFactor || high == low;
        const bool angle = std::fabs(A[k].AngleDeg - B[k].AngleDeg) <= kSameCounts * kDegPerCount + 1e-9;
        same += magnitude && angle;
    }
    return static_cast<double>(same) >= kSameShare * static_cast<double>(A.size());
}

} // namespace orvi
