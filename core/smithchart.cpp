// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/smithchart.h"

#include "core/conversion.h"
#include "core/readouts.h"

#include <algorithm>
#include <cmath>

namespace orvi {

namespace {

// Below this the calculator's digits of an L or C are few; from kPrefixFrom on, many.
constexpr double kFewestPart = 0.01;

// L and C with their unit (Own: µH or pF), as the calculator shows them where its digits read well;
// otherwise in the prefix that brings them between 1 and 1000. "∞" for a C of zero reactance.
std::string PartText(double Value, TReadoutUnit Unit, const char* Own) {
    if (!std::isfinite(Value)) return FormatReadout(Value, 1) + " " + Own;
    const double size = std::fabs(Value);
    if (Value == 0.0 || (size >= kFewestPart && size < kPrefixFrom))
        return FormatCalcResult(Value) + " " + Own;
    const TFittedReadout prefixed = PrefixedReadout(Value, Unit);
    return prefixed.Digits + " " + (prefixed.Unit.empty() ? std::string(Own) : prefixed.Unit);
}

// The grade, and for an unknown sign why, where the user can do something about it.
std::string GradeText(const TToldSign& Told) {
    if (Told.Grade != TSignGrade::Unknown) return std::string(SignGradeWord(Told.Grade));
    const std::string why = SignWhyText(Told.Why);
    return why.empty() ? "sign unknown" : "sign unknown: " + why;
}

} // namespace

TSmithFrame SmithFrameFor(double Width, double Height, double Margin) {
    // The centre in the middle of a pixel and a whole radius: the axis and the circle's ends then
    // fill whole pixels at ratios 1 and 2, sharp rather than smoothed across two.
    const double radius = std::max(0.0, std::floor(std::min(Width, Height) / 2.0 - Margin));
    return {std::floor(Width / 2.0) + 0.5, std::floor(Height / 2.0) + 0.5, radius};
}

TChartPoint ChartPoint(TGamma Gamma, const TSmithFrame& Frame) {
    return {Frame.CentreX + Gamma.real() * Frame.Radius, Frame.CentreY - Gamma.imag() * Frame.Radius};
}

TChartCircle ResistanceCircle(double Ohms) {
    const double r = Ohms / kReferenceOhms;
    return {TGamma(r / (1.0 + r), 0.0), 1.0 / (1.0 + r)};
}

TChartCircle ReactanceCircle(double Ohms) {
    const double x = Ohms / kReferenceOhms;
    return {TGamma(1.0, 1.0 / x), 1.0 / std::fabs(x)};
}

TChartCircle SwrCircle(double Swr) {
    return {TGamma(0.0, 0.0), (Swr - 1.0) / (Swr + 1.0)};
}

TChartCircle QCircle(double Q, TSign Sign) {
    const double side = Sign == TSign::Negative ? 1.0 : -1.0;
    return {TGamma(0.0, side / Q), std::sqrt(1.0 + 1.0 / (Q * Q))};
}

TChartCircle ConductanceCircle(double Siemens) {
    const TChartCircle c = ResistanceCircle(Siemens * kReferenceOhms * kReferenceOhms);
    return {-c.Centre, c.Radius};
}

TChartCircle SusceptanceCircle(double Siemens) {
    const TChartCircle c = ReactanceCircle(Siemens * kReferenceOhms * kReferenceOhms);
    return {-c.Centre, c.Radius};
}

TSmithFrame ZoomedFrame(const TSmithFrame& Whole, const TSmithZoom& Zoom) {
    const double radius = Whole.Radius * Zoom.Factor;
    return {Whole.CentreX - Zoom.Middle.real() * radius, Whole.CentreY + Zoom.Middle.imag() * radius, radius};
}

TGamma GammaAt(double X, double Y, const TSmithFrame& Frame) {
    if (!(Frame.Radius > 0.0)) return 0.0;
    return {(X - Frame.CentreX) / Frame.Radius, (Frame.CentreY - Y) / Frame.Radius};
}

TSmithZoom ZoomAbout(const TSmithFrame& Whole, const TSmithZoom& Zoom, double X, double Y, double By) {
    const double factor = std::clamp(Zoom.Factor * By, 1.0, kSmithMaxZoom);
    if (factor <= 1.0 || !(Whole.Radius > 0.0)) return {};
    const TGamma under = GammaAt(X, Y, ZoomedFrame(Whole, Zoom));
    // The middle that puts Under at (X, Y) again at the new radius.
    TGamma middle = under - TGamma(X - Whole.CentreX, Whole.CentreY - Y) / (Whole.Radius * factor);
    if (std::abs(middle) > 1.0) middle /= std::abs(middle);
    return {factor, middle};
}

TGamma SignedGamma(double Magnitude, double AngleDeg, TSign Sign) {
    const TGamma upper = std::polar(Magnitude, AngleDeg / kDegPerRad);
    return Sign == TSign::Negative ? std::conj(upper) : upper;
}

std::string PointText(const TVNAEntry& E, const TToldSign& Told) {
    const std::string frequency = FormatReadout(E.FFrequency, 3) + " MHz   ";
    switch (const TPointKind kind = PointKind(E)) {
    case TPointKind::NoSignal:
        return frequency + PointKindText(kind) + ": nothing measured";
    case TPointKind::AboveFullReflection:
        return frequency + "|\u0393| " + FormatReadout(E.FMagnitude, 2) + ", " + PointKindText(kind) +
               ": not a load";
    case TPointKind::Load:
        break;
    }
    const char* sign = Told.Sign == TSign::Positive   ? " + j"
                       : Told.Sign == TSign::Negative ? " \u2212 j"
                                                      : " \u00B1 j";
    std::string parts;
    if (Told.Sign != TSign::Negative) parts = "L " + PartText(E.FL, TReadoutUnit::MicroHenry, "\u00B5H");
    if (Told.Sign == TSign::None) parts += " or ";
    if (Told.Sign != TSign::Positive) parts += "C " + PartText(E.FC, TReadoutUnit::PicoFarad, "pF");
    return frequency + FormatReadout(E.FRs, 2) + sign + FormatReadout(E.FXs, 2) + " \u03A9   " + parts +
           "   " + GradeText(Told);
}

} // namespace orvi
