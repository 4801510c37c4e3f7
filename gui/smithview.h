// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reactancesign.h"
#include "core/smithchart.h"
#include "core/storedsweeps.h"
#include "devicebitmap.h"
#include "sessionview.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class TPanelPlus;

// The Smith chart of the sweep on screen, a tool window of its own beside the main window. It reads
// the session's points and the signs of X it told for them (the sign probe's decisions over the
// sweep's turning) and draws the trace at its told sign: sure solid, probable dashed, unknown as
// both mirror points in grey; the reference trace under it in lighter tones, told the same way; the
// plot's markers; the chart's resistance and reactance lines and SWR circles. The picture is drawn in
// the screen's device pixels. Hovering over a point shows its frequency, R +- jX, the L or C its sign
// means, and the grade, below the chart and as a tooltip; the markers' points are read out the same
// way in rows of their own.
//
// Its surface is the child named "SmithChart"; the marker rows below it "lblSmithMarker1",
// "lblSmithMarker2" and "lblSmithLowSWR", the point line "lblSmithPoint".
class TSmithView : public TSessionView {
    Q_OBJECT

public:
    static constexpr TGraphicsColor kBackgroundColor = 0xFFFFFF;
    static constexpr TGraphicsColor kGridColor = 0xD8C8B8;
    static constexpr TGraphicsColor kOutlineColor = 0x606060; // the unit circle and the real axis
    static constexpr TGraphicsColor kSwrColor = 0x808000;
    static constexpr TGraphicsColor kTraceColor = 0x0000C0;
    static constexpr TGraphicsColor kUnknownColor = 0x969696;
    static constexpr TGraphicsColor kAboveFullColor = 0x707070; // the cross of a point that is no load
    // Memory 1's colour: the reference is memory 1.
    static constexpr TGraphicsColor kReferenceColor = orvi::kMemoryColors[0];
    static constexpr TGraphicsColor kReferenceUnknownColor = 0xD2D2D2;
    // The plot's marker colours, so that the same marker looks the same in both.
    static constexpr TGraphicsColor kMarkerColor = TPlotRenderer::kMarkerColor;
    static constexpr TGraphicsColor kLowSWRColor = TPlotRenderer::kLowSWRColor;
    // Free pixels round the unit circle, for the reactance labels.
    static constexpr double kMargin = 28.0;
    // How near the mouse must come to a point to show it, in device-independent pixels.
    static constexpr double kHoverPixels = 8.0;

    explicit TSmithView(TSession& Session, QWidget* Parent = nullptr);

    // ---- what the view shows ----
    // The chart as its surface shows it: the surface's size in device pixels, their ratio set.
    const QImage& Picture() const { return FPicture; }
    // The unit circle on the surface, in device-independent pixels.
    const orvi::TSmithFrame& Frame() const { return FFrame; }
    // The signs told for the points of the sweep on screen, in their order.
    const std::vector<orvi::TToldSign>& Signs() const { return Session().Signs().Signs; }
    // The line about the point under the mouse; empty when the mouse is over none.
    QString PointText() const { return FPointText; }

protected:
    void SessionChanged(TSession::TChanges What) override;
    void showEvent(QShowEvent* Event) override;

private:
    void Render();
    // The markers' rows: each marker's point with the sign of X told for it.
    void ShowMarkerRows();
    void Hover(int X, int Y);

    TPanelPlus* FChart;
    QLabel* lblSmithMarker1;
    QLabel* lblSmithMarker2;
    QLabel* lblSmithLowSWR;
    QLabel* lblSmithPoint;
    TMarkerLines FMarkers; // as last drawn
    orvi::TSmithFrame FFrame;
    QImage FPicture;
    QString FPointText;
};
