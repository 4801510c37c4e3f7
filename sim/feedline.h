// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/model.h"

#include <string>
#include <vector>

namespace orvi::sim {

// A feed line of one or more pieces in series into a load, with a known truth for distance-to-fault
// readings. Every piece shares the velocity factor and the loss; each has its own impedance.
//
// The line's primary constants: L = Z/v and C = 1/(Z v) with v = VF c, no leakage, and a series
// resistance R = 2 α Z that makes the matched loss α grow with the square root of the frequency (the
// skin effect). The characteristic impedance sqrt((R + jωL)/(jωC)) and the propagation constant
// sqrt((R + jωL) jωC) are worked out exactly from them, so a lossy 50-ohm line is a little complex, as a
// real one is.

// One piece of line: its length and its impedance at high frequency.
struct TLinePiece {
    double Metres = 0.0;
    double Ohms = kReferenceOhms;
    bool operator==(const TLinePiece&) const = default;
};

// Model: one of the named models at the far end, such as the series-RLC antenna "resonant".
enum class TLineEnd { Open, Short, Impedance, Model };

// A line unless told otherwise: the coax of the coax model.
inline constexpr double kDefaultLineVelocity = kCoaxVelocity;
inline constexpr double kDefaultLineDbPer100m = kCoaxDbPer100mAt10MHz;

struct TFeedLine {
    std::vector<TLinePiece> Pieces; // from the port outward
    double VelocityFactor = kDefaultLineVelocity;
    double DbPer100mAt10MHz = kDefaultLineDbPer100m; // the matched loss at 10 MHz
    TLineEnd End = TLineEnd::Open;
    TComplex EndOhms;                           // the far end's load when End is Impedance
    TLoadModel EndModel = TLoadModel::Resonant; // when End is Model
    bool operator==(const TFeedLine&) const = default;
};

// The line of "--model cable" without options: 10 m of 50-ohm line, open at the far end.
inline constexpr double kDefaultLineMetres = 10.0;
TFeedLine DefaultFeedLine();

// Reflection against 50 ohms at the port, exact for the model. At DC (and below) the line is lossless
// and the far end's load is seen as it is.
TComplex FeedLineReflection(const TFeedLine& Line, double Hz);

// The line's matched loss at Hz in dB, one way over all its pieces: the real part of the propagation
// constant times the length. Half the return loss of the line open at its far end, but for the small
// mismatch between the line's complex impedance and the port's 50 ohms.
double FeedLineLossDb(const TFeedLine& Line, double Hz);

// "12.3 m of 50 ohms, VF 0.66, 2 dB/100 m at 10 MHz, into 200+j0 ohms" (or "into resonant").
std::string FeedLineText(const TFeedLine& Line);

} // namespace orvi::sim
