// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conversion.h"
#include "core/reactancesign.h"
#include "core/vnalist.h"

#include <array>
#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Two-element L-networks that bring a load to the system impedance, and what such a network does over
// a sweep. The instrument reads |X| only: a network is designed for a sign of X, and one designed for
// the wrong sign makes the match worse, so every design names the sign it assumed. Widget-free.
namespace orvi {

using TImpedance = std::complex<double>;

// The system impedance a network matches to unless told otherwise: the one the reflection is
// measured against; and the highest one taken.
inline constexpr double kDefaultSystemOhms = kReferenceOhms;
inline constexpr double kMaxSystemOhms = 1000.0;
// The inductor's Q the lossy figures assume, the same at every frequency; capacitors are taken as
// lossless (their Q is usually far higher than an inductor's at these frequencies).
inline constexpr double kInductorQ = 100.0;

enum class TElementKind : uint8_t { SeriesL, SeriesC, ShuntL, ShuntC };

// "series_L", "series_C", "shunt_L", "shunt_C".
std::string_view ElementKindName(TElementKind Kind);
bool IsSeries(TElementKind Kind);
bool IsInductor(TElementKind Kind);

// One part: henry for an inductor, farad for a capacitor.
struct TPart {
    TElementKind Kind = TElementKind::SeriesL;
    double Value = 0.0;
    bool operator==(const TPart&) const = default;
};

// First lies next to the load, Second next to the line.
struct TLNetwork {
    TPart First;
    TPart Second;
    bool operator==(const TLNetwork&) const = default;
};

// The E12 and E24 series of preferred values, one decade.
inline constexpr std::array<double, 12> kE12 = {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2};
inline constexpr std::array<double, 24> kE24 = {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0,
                                                3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1};

// The value of the series nearest Value (above 0) by ratio, in whatever decade it lies.
double NearestPreferred(double Value, std::span<const double> Series);
TLNetwork NearestPreferred(const TLNetwork& Network, std::span<const double> Series);

// The networks that bring Load (ohms, with its sign of X) to SystemOhms at FrequencyMHz: with the
// series part next to the load (where R <= SystemOhms) and with the shunt part next to it (where
// Re(1/Load) <= 1/SystemOhms), two solutions each, one where the two coincide. A network one of whose
// parts would be nothing (a reactance or susceptance of 0) is left out: one part alone matches there.
// Empty for a load without a positive R.
std::vector<TLNetwork> DesignLNetworks(TImpedance Load, double SystemOhms, double FrequencyMHz);

// The impedance the line sees: Load through the network at FrequencyMHz; with an InductorQ, each
// inductor has the series resistance of that Q.
TImpedance NetworkInput(const TLNetwork& Network, TImpedance Load, double FrequencyMHz,
                        std::optional<double> InductorQ = std::nullopt);
// The SWR against SystemOhms of an impedance; +infinity for a reflection of 1 or more.
double SwrOf(TImpedance Z, double SystemOhms);
// The power lost in the network's inductors of InductorQ, in dB of what the line puts in.
double NetworkLossDb(const TLNetwork& Network, TImpedance Load, double FrequencyMHz, double InductorQ);

// The impedances along the network's path on a chart, from the load to what the line sees: the first
// part's value grown from nothing to its own, then the second's, Steps places each.
std::vector<TImpedance> NetworkPath(const TLNetwork& Network, TImpedance Load, double FrequencyMHz,
                                    int32_t Steps);

// One design at a point: the sign of X it assumed, the network, and what it gives.
struct TMatchDesign {
    TSign Assumed = TSign::Positive;
    TLNetwork Exact;
    TLNetwork E12;
    TLNetwork E24;
    double SwrExact = 0.0;
    double SwrE12 = 0.0;
    double SwrE24 = 0.0;
    double SwrLossy = 0.0; // the exact values with inductors of kInductorQ
    double LossDb = 0.0;   // ... and the power they lose
};

// What matching a point takes: the load there with each sign that has to be considered, and the
// designs for each. Where the sign is told (sure or probable) only its designs; where it is not, the
// designs for both signs, the positive first.
struct TMatchAt {
    double FrequencyMHz = 0.0;
    double Rs = 0.0;
    double AbsXs = 0.0;
    TToldSign Told;
    double SystemOhms = kDefaultSystemOhms;
    std::vector<TMatchDesign> Designs;
};
TMatchAt DesignMatches(double FrequencyMHz, double Rs, double AbsXs, const TToldSign& Told,
                       double SystemOhms);

// One point of a sweep as a network sees it.
struct TSweepLoad {
    double FrequencyMHz = 0.0;
    double Rs = 0.0;
    double AbsXs = 0.0;
    TToldSign Told;
    bool Load = true; // false where the point measured no load (core/conversion's PointKind)
};
// The points of a converted sweep with their told signs (as many as both have).
std::vector<TSweepLoad> SweepLoads(const TVNAList& Points, std::span<const TToldSign> Signs);

// The point nearest MHz, none when MHz lies more than half a step beyond either end (or there is no
// point); "1.000-30.000 MHz", the span for a message.
std::optional<size_t> PointNearest(std::span<const TSweepLoad> Points, double MHz);
std::string SweepSpanText(std::span<const TSweepLoad> Points);

// The SWR over the sweep with the network in place: each point taken with its told sign, and where
// its sign is not told with the sign the network assumed (Assumed is true there), and the impedance the
// line sees; at a point that is no load, an SWR of +infinity and no impedance.
struct TMatchedPoint {
    double FrequencyMHz = 0.0;
    double Swr = 0.0;
    bool Assumed = false;
    bool Load = true;
    TImpedance Input;
};
std::vector<TMatchedPoint> MatchedSweep(const TLNetwork& Network, TSign Assumed,
                                        std::span<const TSweepLoad> Points, double SystemOhms);

// The stretch about Index where the matched sweep's SWR stays at most Limit, as the first and last
// point's frequency; none when the point itself is above it.
struct TMatchBand {
    double LowMHz = 0.0;
    double HighMHz = 0.0;
};
std::optional<TMatchBand> MatchedBand(std::span<const TMatchedPoint> Points, size_t Index, double Limit);
// The highest SWR within the band of the command line's columns and the match view's column.
inline constexpr double kMatchBandSwr = 2.0;

// "+" or "-".
std::string_view SignAssumedText(TSign Sign);
// A part for people: "series L 1.234 µH", "shunt C 56.0 pF".
std::string PartText(const TPart& Part);

// Why no network is listed at a point: its R is not above 0.
std::string NoMatchText(const TMatchAt& Match);
// Where the sign was not told, what the user should know before building one: empty where it was.
std::string SignAdvice(const TMatchAt& Match);

// The command line's CSV of a point's designs: a header and one row a design.
std::string MatchCsv(const TMatchAt& Match, std::span<const TSweepLoad> Sweep);

} // namespace orvi
