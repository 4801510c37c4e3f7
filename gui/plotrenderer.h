// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/curves.h"
#include "core/matching.h"
#include "core/plotgeometry.h"
#include "core/vnalist.h"
#include "devicebitmap.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

class QPainter;

// The ticked curves, in the order of orvi::TCurve.
using TCurveSelection = orvi::TCurveSet;

// The point indexes that get a marker line; -1 for none.
struct TMarkerLines {
    int32_t Marker1 = -1;
    int32_t Marker2 = -1;
    int32_t LowSWR = -1;
    bool operator==(const TMarkerLines&) const = default;
};

// What the plot shows around the plot area besides its scales: the frequency axis in the band under
// the bottom line, and above the plot a legend that tells the live curves from the reference's.
struct TPlotAnnotations {
    bool Axis = false; // the frequency axis, from AxisStartMHz at the left edge to AxisEndMHz
    double AxisStartMHz = 0.0;
    double AxisEndMHz = 0.0;
    QString Reference;        // the legend names the reference so; empty: no legend
    QString Live;             // the legend names the sweep on screen so too; empty: not named
    int32_t SampleCurve = -1; // the curve whose tones the legend's line samples show; -1: no samples
    double SwrTop = orvi::kDefaultSwrTop; // the scales' tops, which the curves follow too
    double ImpedanceTop = orvi::kDefaultImpedanceTop;
    // The frequency axis logarithmic from LogStartMHz to LogEndMHz (PlotFrame::LogAxis), the curves,
    // the reference and the markers on it.
    bool LogFrequency = false;
    double LogStartMHz = 0.0;
    double LogEndMHz = 0.0;
    bool operator==(const TPlotAnnotations&) const = default;
};

// Turns a sweep into the plot's picture in two stages. The plot: background, frame, scales and grid
// (drawn once per panel size and then copied), and the ticked curves. The picture: the plot with the
// marker lines and their labels, which is what the panel shows.
class TPlotRenderer {
public:
    static constexpr TGraphicsColor kBackgroundColor = 0xDCDCDC;
    static constexpr TGraphicsColor kSWRColor = orvi::kCurves[cvSWR].Color;
    static constexpr TGraphicsColor kRLColor = orvi::kCurves[cvRL].Color;
    static constexpr TGraphicsColor kPhaseColor = orvi::kCurves[cvPhase].Color;
    static constexpr TGraphicsColor kZColor = orvi::kCurves[cvZ].Color;
    static constexpr TGraphicsColor kXsColor = orvi::kCurves[cvXs].Color;
    static constexpr TGraphicsColor kRsColor = orvi::kCurves[cvRs].Color;
    static constexpr TGraphicsColor kFrameColor = 0x008000;
    static constexpr TGraphicsColor kMarkerColor = 0xFF0000;
    static constexpr TGraphicsColor kLowSWRColor = 0x00FF00;
    // The SWR with a matching network in place (Trace > Match at marker).
    static constexpr TGraphicsColor kMatchedColor = 0x10509A;
    static constexpr std::array<TGraphicsColor, cvCount> kCurveColors = {kSWRColor, kRLColor, kPhaseColor,
                                                                         kZColor,   kXsColor, kRsColor};
    static constexpr std::array<TGraphicsColor, cvCount> kReferenceColors = {
        orvi::kCurves[cvSWR].ReferenceColor,   orvi::kCurves[cvRL].ReferenceColor,
        orvi::kCurves[cvPhase].ReferenceColor, orvi::kCurves[cvZ].ReferenceColor,
        orvi::kCurves[cvXs].ReferenceColor,    orvi::kCurves[cvRs].ReferenceColor};

    // Lays the plot out for a panel of this size in device-independent pixels, drawn on a screen
    // with Ratio device pixels to each of them; the bitmaps follow at the next PaintScale. The
    // geometry stays in device-independent pixels; only the bitmaps carry the screen's resolution.
    void SetPanelSize(QSize Size, qreal Ratio = 1.0);
    const orvi::PlotFrame& Frame() const { return FFrame; }

    // What the next PaintScale draws around the plot area; none by default, which leaves the plot as
    // it was without them.
    void SetAnnotations(const TPlotAnnotations& Annotations);

    // The plot cleared to background, frame, scales and grid, and the annotations. They are drawn only
    // when the panel size or the annotations have changed; otherwise they are copied from the last
    // drawing.
    void PaintScale();
    // The ticked curves of a reference trace (points ascending in frequency) onto the plot in their
    // lighter tones, each point at its own frequency on the axis from StartMHz to EndMHz. Drawn
    // between the scales and the live curves, clipped to the plot area. A memory's curves are drawn so
    // in its one Color.
    void PaintReference(std::span<const TVNAEntry> Points, double StartMHz, double EndMHz,
                        const TCurveSelection& Curves, std::optional<TGraphicsColor> Color = std::nullopt);
    // The ticked curves of the first Count points of a sweep of Steps points onto the plot.
    void PaintCurves(const TVNAList& Points, int32_t Steps, const TCurveSelection& Curves);
    // The SWR over a sweep of Steps points with a matching network in place, on the SWR curve's scale:
    // solid where the point's sign of X was told, dashed where the network's assumed sign stood in.
    void PaintMatchedSwr(std::span<const orvi::TMatchedPoint> Points, int32_t Steps);
    // The picture: the plot with the marker lines of a sweep of Steps points (none without data).
    void Compose(const TMarkerLines& Markers, int32_t Steps, bool DataAvailable);

    // Bitmaps of the panel's size in device pixels, their device pixel ratio set to the screen's.
    const QImage& Plot() const { return FPlot; }
    const QImage& Picture() const { return FPicture; }

private:
    // The frame takes the scales' tops and the axis from the annotations.
    void FrameFromAnnotations();
    void DrawScales(QImage& Image) const;
    void DrawAxis(QImage& Image, QPainter& Painter) const;
    void DrawLegend(QImage& Image, QPainter& Painter) const;

    orvi::PlotFrame FFrame = orvi::FrameForPanel(0, 0);
    qreal FRatio = 1.0;
    QImage FScales;   // the static part for the current size
    QSize FScalesFor; // ... in device-independent pixels
    TPlotAnnotations FAnnotations;
    TPlotAnnotations FAnnotationsDrawn; // what the static part shows
    QImage FPlot;
    QImage FPicture;
};
