// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/vnalist.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The sign of the reactance, which the instrument does not read: it gives |reflection| and the angle
// of the reflection without its sign, so an inductive load and a capacitive one read alike. The sign
// is told from the way the sweep turns, or decided by a second sweep with a known part in series.
namespace orvi {

// The sign of X: positive is inductive, negative capacitive.
enum class TSign : int8_t { Negative = -1, None = 0, Positive = 1 };

// How far a told sign can be trusted.
enum class TSignGrade : uint8_t {
    Sure,     // a probe decided it, or nearly every turn of its stretch of the sweep agrees
    Probable, // most turns of its stretch agree
    Unknown,  // too few or too mixed turns, or |X| too small to read its sign: both signs shown
    FromFile, // the saved sweep's file gave it: its angles carry the sign
};

// A grade that the Touchstone export signs an angle with and the chart draws as sure.
inline bool FirmGrade(TSignGrade Grade) {
    return Grade == TSignGrade::Sure || Grade == TSignGrade::FromFile;
}

// One point as the instrument read it.
struct TSignReading {
    double FrequencyMHz = 0.0;
    double Magnitude = 0.0; // |reflection coefficient|
    double AngleDeg = 0.0;  // 0 .. 180, without sign
};

// Why a point's sign is Unknown, where the user can do something about it.
enum class TSignWhy : uint8_t {
    None,
    CoarseSteps,  // the reading turns between neighbouring points more than the turns can be followed
    BridgeErrors, // without a calibration, the bridge's own errors could turn the reading as it turns
};

// What is told about one point. Sign is None for Unknown; Confidence is that of the point's stretch.
struct TToldSign {
    TSign Sign = TSign::None;
    TSignGrade Grade = TSignGrade::Unknown;
    double Confidence = 0.0;
    TSignWhy Why = TSignWhy::None;
    bool operator==(const TToldSign&) const = default;
};

// What the user is told of a point's Why; empty for None.
const char* SignWhyText(TSignWhy Why);

// "sure", "probable", "from the file", "unknown".
std::string_view SignGradeWord(TSignGrade Grade);

// Whether the readings are corrected by a calibration. Without one they are the bridge's reading
// D + T G / (1 - Es G) of the load's G, whose terms turn with frequency on their own.
enum class TSignBasis : uint8_t { Calibrated, Uncalibrated };

// The most a reading may turn from one step to the next, in degrees (the angle between the chords to
// its neighbours), for the turns to be followed: beyond it the reflection may have gone round, or
// crossed the real axis, between two points unseen.
inline constexpr double kMaxStepTurnDeg = 45.0;

// Shares of agreeing turns that make a stretch's sign sure or probable.
inline constexpr double kSureConfidence = 0.8;
inline constexpr double kProbableConfidence = 0.6;
// A stretch needs this many points to turn at all.
inline constexpr int32_t kMinStretchPoints = 3;

// |X| in ohms of a reading, as the conversion computes it.
double ReactanceOhms(double Magnitude, double AngleDeg);

// The resolution of X at a reading: the most that one count of the phase word (up or down, within
// 0 .. 180 degrees) changes |X|, plus the most that one count of the magnitude word does. A reading
// whose |X| is not above this cannot tell X from zero, so its sign means nothing.
double ReactanceResolution(double Magnitude, double AngleDeg);

// The readings of a converted sweep.
std::vector<TSignReading> SignReadings(const TVNAList& Points);
std::vector<TSignReading> SignReadings(std::span<const TVNAEntry> Points);

// Tells the sign of X at every point of a sweep, in sweep order (rising frequency).
//
// The points are P = |reflection| e^(+j angle): the reflection, or its mirror in the real axis where X
// is negative. X can only change sign where the reflection crosses the real axis, so the sweep is
// cut into stretches where the readings may cross it: at each local minimum of Im P that lies within
// a step (or the resolution) of the axis, and at each local minimum of the angle within a few degrees
// of 0 or 180 (where a detector that reads a little off near the ends of its range puts the fold).
// A point at a cut could lie on either side and is Unknown. Within a stretch X keeps its sign.
// A passive load's reactance rises with frequency (Foster), so its reflection turns clockwise on the
// Smith chart as the frequency rises: where P is the reflection itself it turns clockwise, where it is
// the mirror, anticlockwise. At each point k the turn c = Im[conj(P_k - P_a) (P_b - P_k)] is taken
// between the nearest points a before and b after it that lie a few resolutions away, the chords
// doubled until the turn is larger than what one count at each end of them can make; a turn that
// never gets that large is not counted. The turns of a stretch are summed: a negative sum says X > 0,
// a positive one X < 0. The share of the counted turns that agree with the sum is the stretch's
// confidence. Sure from kSureConfidence, Probable from kProbableConfidence, and a point whose |X| is
// not above its resolution is Unknown whatever its stretch says.
// Where the reading turns from one step to the next by more than kMaxStepTurnDeg beyond what the
// resolution can make, the same way at a neighbour too, and not at a fold, the point and its
// neighbours are cut too (Why CoarseSteps). Uncalibrated, a turn counts only where it also exceeds what
// the bridge's own errors could make of it (the model in BridgeTurnBound); a stretch whose turns all
// lie within it is Unknown (Why BridgeErrors), and so is a point read within BridgeAcrossAxis of the
// real axis.
std::vector<TToldSign> TellSigns(std::span<const TSignReading> Points, TSignBasis Basis);

// The most the turn Im[conj(u) v] at reading K, with u = K - A and v = B - K, can be changed by the
// errors of an uncalibrated bridge. The model, from the simulator's typical bridge and the terms its
// calibrations show: directivity up to 0.0115 (39 dB) whose phase runs round once per 25 MHz (a path
// of 40 ns); source match up to 0.11, once per 55 MHz (18 ns), a term Es G^2 of the reading; tracking
// within 0.18 of its mean in size (along the reading) and 0.044 rad in phase (across it), rippling once
// per 0.62 decade of frequency. Each moves the reading by e(h) = min(r w h, 2 r) over h Hz, and bends
// it by at most min(r (w |hb - ha| + w^2 (ha^2 + hb^2) / 2), 4 r) over the chords' spans ha and hb,
// with r its size and w its rate in radians per Hz; the turn changes by at most |u - v| e + (|u| + e)
// times the bend, where for the tracking's size only the parts of u - v and u across the reading count.
double BridgeTurnBound(const TSignReading& A, const TSignReading& K, const TSignReading& B);

// How far, across the real axis, the same errors can move a reading from the load's reflection:
// uncalibrated, a point read no further from the axis could lie on either side (Why BridgeErrors).
double BridgeAcrossAxis(const TSignReading& R);

// A part put in series with the load for a second sweep.
struct TProbe {
    enum class TKind : uint8_t { Capacitor, Inductor };
    TKind Kind = TKind::Capacitor;
    double Value = 0.0; // farad or henry, positive
};

// The probe's reactance in ohms at a frequency: -1/(2 pi f C) or 2 pi f L.
double ProbeReactance(const TProbe& Probe, double FrequencyMHz);

// Decides the sign of X at every point from two sweeps of the same points, the second with Probe in
// series. Of X = +|X| and X = -|X|, the one whose |X + X_probe| lies nearer the second sweep's |X| is
// taken. The two predictions differ by 2 min(|X|, |X_probe|); the decision is Sure where that margin
// exceeds twice the sum of both sweeps' resolutions (each reading can be off by its resolution, so
// neither can move the reading past the middle) and the second sweep's |X| lies within that sum,
// twice, of the prediction taken; Unknown elsewhere. Points beyond the shorter sweep are left out.
std::vector<TToldSign> ProbeSigns(std::span<const TSignReading> Without, std::span<const TSignReading> With,
                                  const TProbe& Probe);

// How the sweep with the part agrees with the predictions: of the points where the margin holds,
// how many read as one of the two within the resolutions. A part not fitted, not in series or of
// another value leaves most of them agreeing with neither.
struct TProbeAgreement {
    int32_t Decidable = 0;
    int32_t Agreeing = 0;
    // At least kProbeAgreement of the decidable points agree, and there are some.
    bool Holds() const;
};
inline constexpr double kProbeAgreement = 0.9;
TProbeAgreement ProbeAgreement(std::span<const TSignReading> Without, std::span<const TSignReading> With,
                               const TProbe& Probe);

// Whether two sweeps read the same load: of the same frequencies, and at kSameShare of the points
// both words within kSameCounts counts of each other (noise moves them by less; a glitch may move one).
inline constexpr double kSameCounts = 2.0;
inline constexpr double kSameShare = 0.95;
bool SameReadings(std::span<const TSignReading> A, std::span<const TSignReading> B);

} // namespace orvi
