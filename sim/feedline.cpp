// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/feedline.h"

#include <cmath>
#include <numbers>
#include <sstream>

namespace orvi::sim {

namespace {

constexpr double kLossReferenceHz = 10.0e6;

// The characteristic impedance and propagation constant of a piece at angular frequency Omega.
struct TPieceConstants {
    TComplex Z0;
    TComplex Gamma; // per metre
};

TPieceConstants Constants(const TFeedLine& Line, double Ohms, double Hz) {
    const double omega = 2.0 * std::numbers::pi * Hz;
    const double v = Line.VelocityFactor * kSpeedOfLight;
    const double alpha = Line.DbPer100mAt10MHz / 100.0 / kDbPerNeper * std::sqrt(Hz / kLossReferenceHz);
    const TComplex series(2.0 * alpha * Ohms, omega * Ohms / v); // R + jωL per metre
    const TComplex shunt(0.0, omega / (Ohms * v));               // jωC per metre
    return {std::sqrt(series / shunt), std::sqrt(series * shunt)};
}

// A reflection Gamma against From seen against To: Z = From (1 + Γ) / (1 - Γ), written without the
// division by 1 - Γ, which is 0 for an open.
TComplex Rereferenced(TComplex Gamma, TComplex From, TComplex To) {
    const TComplex a = From * (1.0 + Gamma);
    const TComplex b = To * (1.0 - Gamma);
    return (a - b) / (a + b);
}

} // namespace

TFeedLine DefaultFeedLine() {
    TFeedLine line;
    line.Pieces = {{kDefaultLineMetres, kReferenceOhms}};
    return line;
}

TComplex FeedLineReflection(const TFeedLine& Line, double Hz) {
    TComplex gamma;
    switch (Line.End) {
    case TLineEnd::Open:
        gamma = 1.0;
        break;
    case TLineEnd::Short:
        gamma = -1.0;
        break;
    case TLineEnd::Impedance:
        gamma = ReflectionFromImpedance(Line.EndOhms);
        break;
    case TLineEnd::Model:
        gamma = Reflection(Line.EndModel, Hz);
        break;
    }
    if (!(Hz > 0.0)) return gamma;
    // From the far end back to the port: each piece turns and shrinks the reflection against its own
    // impedance, then the next piece sees it against its own. An open or a short reflects fully against
    // any impedance.
    const TComplex port(kReferenceOhms, 0.0);
    TComplex reference = port;
    for (auto piece = Line.Pieces.rbegin(); piece != Line.Pieces.rend(); ++piece) {
        const TPieceConstants c = Constants(Line, piece->Ohms, Hz);
        gamma = Rereferenced(gamma, reference, c.Z0) * std::exp(-2.0 * c.Gamma * piece->Metres);
        reference = c.Z0;
    }
    return Rereferenced(gamma, reference, port);
}

double FeedLineLossDb(const TFeedLine& Line, double Hz) {
    double nepers = 0.0;
    for (const TLinePiece& piece : Line.Pieces)
        nepers += Constants(Line, piece.Ohms, Hz).Gamma.real() * piece.Metres;
    return nepers * kDbPerNeper;
}

std::string FeedLineText(const TFeedLine& Line) {
    std::ostringstream out;
    out.precision(15);
    for (size_t i = 0; i < Line.Pieces.size(); ++i)
        out << (i == 0 ? "" : ", then ") << Line.Pieces[i].Metres << " m of " << Line.Pieces[i].Ohms
            << " ohms";
    out << ", VF " << Line.VelocityFactor << ", " << Line.DbPer100mAt10MHz << " dB/100 m at 10 MHz, into ";
    switch (Line.End) {
    case TLineEnd::Open:
        out << "an open";
        break;
    case TLineEnd::Short:
        out << "a short";
        break;
    case TLineEnd::Impedance:
        out << Line.EndOhms.real() << (Line.EndOhms.imag() < 0 ? "-j" : "+j")
            << std::fabs(Line.EndOhms.imag()) << " ohms";
        break;
    case TLineEnd::Model:
        out << ModelName(Line.EndModel);
        break;
    }
    return out.str();
}

} // namespace orvi::sim
