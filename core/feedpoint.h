// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/cables.h"
#include "core/reactancesign.h"
#include "core/vnalist.h"

#include <array>
#include <complex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The antenna at its feed point: the sweep at the port taken through the feed line to its far end.
//
// The line is modelled by its primary constants: L = Z/v and C = 1/(Z v) with v = VF c, no leakage,
// and a series resistance R = 2 α Z that gives the matched loss α the cable's figures give at each
// frequency (all of it put in the conductors). Its characteristic impedance sqrt((R + jωL)/(jωC)) and
// propagation constant sqrt((R + jωL) jωC) follow exactly, so a lossy line is a little complex. The
// reflection at the port, turned against that impedance, is undone by e^(2γl) and turned back against
// 50 ohms.
//
// The instrument does not read the sign of X at the port. Where it is told, one antenna follows; where
// it is not, the two signs give two antennas that are not mirror images of each other, and both are
// kept.
namespace orvi {

using TFeedGamma = std::complex<double>;

inline constexpr double kDbPerNeper = 8.685889638065035; // 20 / ln 10
// Where a loss of a line given by its figures alone is stated, and from which it grows with the
// square root of the frequency.
inline constexpr double kFeedLossReferenceMHz = 10.0;
// The longest line that can be taken off.
inline constexpr double kMaxFeedLineMetres = 10000.0;
// Stated tolerances, as shares of the figure: a cable of the same name differs by a few percent in
// velocity factor and by more in loss (see the cable list).
inline constexpr double kDefaultVelocityTolerance = 0.02;
inline constexpr double kDefaultLossTolerance = 0.2;
inline constexpr double kMaxFeedTolerance = 0.5;

struct TFeedLine {
    // The cable's name (empty for a line given by its figures), velocity factor, impedance and loss.
    TCable Cable;
    double Metres = 0.0;
    double VelocityTolerance = kDefaultVelocityTolerance; // share of the velocity factor, either way
    double LossTolerance = kDefaultLossTolerance;         // share of the loss, either way
    bool operator==(const TFeedLine&) const = default;
};

// A line of 50 ohms given by its figures: the loss in dB per 100 m at kFeedLossReferenceMHz, growing
// with the square root of the frequency.
TFeedLine FigureFeedLine(double Metres, double VelocityFactor, double DbPer100mAt10MHz);
// Metres of a cable of the list.
TFeedLine CableFeedLine(const TCable& Cable, double Metres);

// Why the line can't be taken off (length above 0 up to kMaxFeedLineMetres, a velocity factor that
// passes CheckVelocityFactor, an impedance above 0, loss figures, tolerances from 0 below
// kMaxFeedTolerance), or empty.
std::string CheckFeedLine(const TFeedLine& Line);

// The value of --feedline: "M[,VF[,DB]]", metres, velocity factor (kDefaultVelocityFactor when left
// out) and dB per 100 m at 10 MHz (0 when left out: lossless). Refusal says why when none.
std::optional<TFeedLine> ReadFeedLineOption(std::string_view Text, std::string& Refusal);

// "15 m of RG-58 (VF 0.66 +/- 2 %; 4.6 dB/100 m at 10 MHz +/- 20 %; 50 ohms)"; a line given by its
// figures is "15 m of line (...)". No commas: it stands in a CSV column.
std::string FeedLineText(const TFeedLine& Line);

// The reflection against 50 ohms at the far end of the line, from Port, the reflection against 50
// ohms at the port (signed), at MHz. VelocityScale and LossScale multiply the line's figures.
TFeedGamma AntennaReflection(const TFeedLine& Line, TFeedGamma Port, double MHz, double VelocityScale = 1.0,
                             double LossScale = 1.0);

// One antenna a point allows: its reflection and impedance, and the most the tolerances of the
// velocity factor and the loss move Rs and Xs (each at its four corners).
struct TFeedCandidate {
    TSign PortSign = TSign::None; // the sign at the port it was worked out for
    TFeedGamma Gamma;             // against 50 ohms, signed
    double Rs = 0.0;
    double Xs = 0.0; // signed
    double RsSpread = 0.0;
    double XsSpread = 0.0;
};

struct TFeedPoint {
    double FrequencyMHz = 0.0;
    TSignGrade Grade = TSignGrade::Unknown; // of the sign at the port
    // One where the sign at the port is told, two (port sign +, then -) where it is not; none for a
    // point that measured no load.
    std::array<TFeedCandidate, 2> Candidates{};
    int Count = 0;
    std::span<const TFeedCandidate> Antennas() const {
        return std::span<const TFeedCandidate>(Candidates.data(), static_cast<size_t>(Count));
    }
};

// The antennas of every point of a sweep, from its readings and the told signs at the port.
std::vector<TFeedPoint> FeedPoints(const TFeedLine& Line, std::span<const TSignReading> Readings,
                                   std::span<const TToldSign> Signs);

// The point as the read-outs and the plot show it: with one antenna, its values derived from its
// reflection as for a sweep at the port (|X| in Xs), Port's words kept; with two, only the frequency
// and the words, every other value NaN (no value: the two antennas differ); with none, Port.
TVNAEntry FeedEntry(const TFeedPoint& Point, const TVNAEntry& Port);
// Its sign of X: that of the one antenna, with the port's grade; unknown with two or none.
TToldSign FeedSign(const TFeedPoint& Point);

// "52.10 ± 0.80 + j12.30 ± 4.10 Ω" of one antenna.
std::string FeedCandidateText(const TFeedCandidate& Candidate);
// The point for people: "14.200 MHz at the antenna: 52.10 ± 0.80 + j12.30 ± 4.10 Ω, sure"; with
// two antennas both, each with the sign at the port it needs.
std::string FeedPointText(const TFeedPoint& Point);

} // namespace orvi
