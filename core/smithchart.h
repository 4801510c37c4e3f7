// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reactancesign.h"
#include "core/vnalist.h"

#include <array>
#include <complex>
#include <string>

// The Smith chart's geometry (a reflection's pixel, the chart's circles) and the text of a point on
// it. Widget-free.
namespace orvi {

using TGamma = std::complex<double>;

// The chart's unit circle in a drawing area, in device-independent pixels.
struct TSmithFrame {
    double CentreX = 0.0;
    double CentreY = 0.0;
    double Radius = 0.0;
    bool operator==(const TSmithFrame&) const = default;
};

// The largest unit circle of a whole radius that fits a drawing area of Width x Height with Margin
// pixels free round it, centred on the middle of the pixel at its centre; a radius of 0 where
// nothing fits.
TSmithFrame SmithFrameFor(double Width, double Height, double Margin);

// A place on the drawing area: x to the right, y downwards.
struct TChartPoint {
    double X = 0.0;
    double Y = 0.0;
};

// The place of a reflection: 0 at the centre, -1 (a short) at the left edge, +1 (an open) at the
// right, inductive reactance (positive imaginary part) above the real axis.
TChartPoint ChartPoint(TGamma Gamma, const TSmithFrame& Frame);

// A circle of the chart, in the reflection's plane.
struct TChartCircle {
    TGamma Centre;
    double Radius = 0.0;
};

// The circle of constant resistance R ohms: centre r/(1+r), radius 1/(1+r), r = R/50.
TChartCircle ResistanceCircle(double Ohms);
// The circle of constant reactance X ohms (X != 0), of which the chart shows the part inside the
// unit circle: centre 1 + j/x, radius 1/|x|, x = X/50.
TChartCircle ReactanceCircle(double Ohms);
// The circle of constant SWR: centre 0, radius (SWR-1)/(SWR+1).
TChartCircle SwrCircle(double Swr);

// The circle of constant Q (|X| / R, above 0) on the side of Sign (positive: inductive, above the axis):
// through both ends of the real axis, centre -+j/Q, radius sqrt(1 + 1/Q^2).
TChartCircle QCircle(double Q, TSign Sign);
// The admittance grid: the circle of constant conductance G siemens, the mirror through the centre of
// the resistance circle of the same normalised value (G times 50 ohms); and of constant susceptance B
// (B != 0), the mirror of the reactance circle of B times 50 ohms. A capacitive (positive) susceptance
// lies below the axis.
TChartCircle ConductanceCircle(double Siemens);
TChartCircle SusceptanceCircle(double Siemens);
// The admittance grid's lines, at the impedance grid's normalised values: 0.2 .. 5 times 1/50 S.
inline constexpr std::array<double, 5> kChartSiemens = {0.004, 0.01, 0.02, 0.04, 0.1};

// The Q arcs the chart draws on request.
inline constexpr std::array<double, 4> kChartQs = {0.5, 1.0, 2.0, 5.0};

// A zoomed chart: how many times the whole chart's radius, and the reflection in the middle of the
// drawing area.
struct TSmithZoom {
    double Factor = 1.0;
    TGamma Middle = 0.0;
    bool operator==(const TSmithZoom&) const = default;
};
inline constexpr double kSmithMaxZoom = 16.0;
// The frame of Whole zoomed so.
TSmithFrame ZoomedFrame(const TSmithFrame& Whole, const TSmithZoom& Zoom);
// The reflection at a place of the drawing area: ChartPoint undone.
TGamma GammaAt(double X, double Y, const TSmithFrame& Frame);
// Zoom by By (above 1: in) about the place (X, Y), which keeps its reflection: the factor within 1 ..
// kSmithMaxZoom, the middle within the unit circle; at a factor of 1, the whole chart.
TSmithZoom ZoomAbout(const TSmithFrame& Whole, const TSmithZoom& Zoom, double X, double Y, double By);

// The chart's lines: resistances, reactances (each drawn with both signs) and SWR circles.
inline constexpr std::array<double, 6> kChartResistances = {0.0, 10.0, 25.0, 50.0, 100.0, 250.0};
inline constexpr std::array<double, 5> kChartReactances = {10.0, 25.0, 50.0, 100.0, 250.0};
inline constexpr std::array<double, 3> kChartSwrs = {1.5, 2.0, 3.0};

// The reflection a point stands for with a sign of X: the reading itself for a positive sign (the
// instrument's angle is 0 .. 180), its mirror in the real axis for a negative one. With no sign,
// the reading as it is (the upper one of the mirror pair).
TGamma SignedGamma(double Magnitude, double AngleDeg, TSign Sign);

// A point for people: frequency, R and X with its sign ("±" when unknown), the L or C the sign
// means (both when unknown), and the grade, e.g.
// "14.200 MHz   55.00 + j12.30 Ω   L 0.138 µH   sure". A point that measured no load says what it is
// instead: "14.200 MHz   |Γ| 3.00, above full reflection: not a load", "0.000 MHz   no signal at 0 Hz:
// nothing measured".
std::string PointText(const TVNAEntry& E, const TToldSign& Told);

} // namespace orvi
