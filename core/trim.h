// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/matching.h"

#include <optional>
#include <span>
#include <string>

// How much to trim a resonant element: the resonance found in a sweep and the change of length that
// moves it to a target. Widget-free.
namespace orvi {

// How the resonance was found.
enum class TResonanceWay : uint8_t {
    Crossing,       // X goes from capacitive to inductive between points of told sign
    LeastReactance, // the sign is not told about it: where |X| is least
};

struct TResonance {
    double FrequencyMHz = 0.0;
    TResonanceWay Way = TResonanceWay::LeastReactance;
};

// The series resonance of a sweep (rising frequency). Where a point of told negative sign is followed,
// with only points of unknown sign between, by one of told positive sign, X crosses zero there; of
// several such, the one of least |X|. Otherwise the point of least |X|. Either way the frequency is
// where the two straight lines of |X| through the least point and its lower neighbour meet zero, as
// X runs straight through it: between the least point and the neighbour of smaller |X|. None when the
// least |X| lies on an end of the sweep (the resonance may lie beyond it) or no point is a load.
std::optional<TResonance> FindResonance(std::span<const TSweepLoad> Points);

// "where X crosses zero" or "where |X| is least: the sign of X is not told about it".
std::string ResonanceWayText(TResonanceWay Way);

// A dipole's or a quarter-wave element's length goes as 1/f: the share its length changes by to move
// its resonance from ResonanceMHz to TargetMHz, negative to shorten.
double TrimShare(double ResonanceMHz, double TargetMHz);

// "shorten by 1.06 %" or "lengthen by 2.86 %".
std::string TrimChangeText(double ResonanceMHz, double TargetMHz);
// "resonance: 14.050 MHz; shorten by 1.06 %", with "; 10.000 m becomes 9.894 m" when today's length is
// given ("lengthen by" for a lower target).
std::string TrimText(double ResonanceMHz, double TargetMHz, std::optional<double> LengthMetres);

// The length of a quarter-wave stub of a line of VelocityFactor resonant at MHz.
double QuarterWaveMetres(double MHz, double VelocityFactor);

} // namespace orvi
