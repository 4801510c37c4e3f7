// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reactancesign.h"
#include "core/smithchart.h"
#include "core/storedsweeps.h"
#include "devicebitmap.h"
#include "sessionview.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class TMatchOverlay;
class TPanelPlus;

// The Smith chart of the sweep on screen, a tool window of its own beside the main window. It reads
// the session's points and the signs of X it told for them (the sign probe's decisions over the
// sweep's turning) and draws the trace at its told sign: sure solid, probable dashed, unknown as
// both mirror points in grey; the reference trace under it in lighter tones, told the same way; the
// plot's markers; the chart's resistance and reactance lines and SWR circles. The picture is drawn in
// the screen's device pixels. Hovering over a point shows its frequency, R +- jX, the L or C its sign
// means, and the grade, below the chart and as a tooltip; the markers' points are read out the same
// way in rows of their own. On request it draws the arcs of constant Q and the admittance grid, and
// the matching network shown (Trace > Match at marker): the sweep as the line sees it through the
// network, and the network's path from the load at its frequency to the centre. The
// wheel zooms in and out about the place under the mouse; Whole chart goes back.
//
// Its surface is the child named "SmithChart"; the marker rows below it "lblSmithMarker1",
// "lblSmithMarker2" and "lblSmithLowSWR", the point line "lblSmithPoint"; the boxes "cbSmithQ" and
// "cbSmithAdmittance" and the button "btnSmithWhole".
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
    static constexpr TGraphicsColor kQColor = 0xB0A0E8;          // the arcs of constant Q
    static constexpr TGraphicsColor kAdmittanceColor = 0x90C890; // the admittance grid
    static constexpr TGraphicsColor kMatchColor = TPlotRenderer::kMatchedColor;
    // How much one notch of the wheel zooms.
    static constexpr double kZoomPerNotch = 1.25;
    // The plot's marker colours, so that the same marker looks the same in both.
    static constexpr TGraphicsColor kMarkerColor = TPlotRenderer::kMarkerColor;
    static constexpr TGraphicsColor kLowSWRColor = TPlotRenderer::kLowSWRColor;
    // Free pixels round the unit circle, for the reactance labels.
    static constexpr double kMargin = 28.0;
    // How near the mouse must come to a point to show it, in device-independent pixels.
    static constexpr double kHoverPixels = 8.0;

    // Overlay: the matching network whose path it draws when one is shown.
    TSmithView(TSession& Session, const TMatchOverlay& Overlay, QWidget* Parent = nullptr);

    // ---- what the view shows ----
    // The chart as its surface shows it: the surface's size in device pixels, their ratio set.
    const QImage& Picture() const { return FPicture; }
    // The unit circle on the surface, in device-independent pixels, as zoomed.
    const orvi::TSmithFrame& Frame() const { return FFrame; }
    const orvi::TSmithZoom& Zoom() const { return FZoom; }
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
    void Wheel(double Notches, int X, int Y);
    // The line about the point at X, Y, or the legend where there is none; its tooltip shown where the
    // mouse Moved, else only kept up to date.
    void ShowPointAt(int X, int Y, bool Moved);
    // The line about point Index: at the port, or its antennas with a feed line.
    std::string TextOf(int32_t Index) const;
    // The line shown when the mouse is over no point.
    QString Legend() const;

    const TMatchOverlay& FOverlay;
    TPanelPlus* FChart;
    QCheckBox* cbSmithQ;
    QCheckBox* cbSmithAdmittance;
    QPushButton* btnSmithWhole;
    QLabel* lblSmithMarker1;
    QLabel* lblSmithMarker2;
    QLabel* lblSmithLowSWR;
    QLabel* lblSmithPoint;
    TMarkerLines FMarkers;    // as last drawn
    orvi::TSmithFrame FWhole; // the whole chart's frame
    orvi::TSmithZoom FZoom;
    orvi::TSmithFrame FFrame; // ... zoomed
    QImage FPicture;
    // The grid with the aids ticked, drawn again only when what it is drawn for changes; each picture
    // starts as a copy of it.
    struct TGridKey {
        QSize Size;
        qreal Ratio = 0.0;
        orvi::TSmithZoom Zoom;
        bool Admittance = false;
        bool QArcs = false;
        bool operator==(const TGridKey&) const = default;
    };
    QImage FGrid;
    std::optional<TGridKey> FGridFor;
    QString FPointText;
    std::optional<QPoint> FHoverAt; // where the mouse last moved over the chart
};
