// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panelplus.h"
#include "plotrenderer.h"
#include "scalemenu.h"

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <optional>

class QMenu;
class TDeltaLine;
class TMatchOverlay;
class TPlotHover;
class TSession;

// What the plot shows that its owner chooses: the ticked curves, the frequency axis, and whether the
// note under the mouse still tells how markers are worked.
struct TPlotChoices {
    TCurveSelection Curves{};
    bool FrequencyAxis = false;
    bool MarkerHintSeen = false;
    double SwrTop = orvi::kDefaultSwrTop;
    double ImpedanceTop = orvi::kDefaultImpedanceTop;
    bool LogFrequency = false; // a logarithmic frequency axis, where the sweep starts above 0 Hz
    bool operator==(const TPlotChoices&) const = default;
};

// The plot of the session's sweep on screen (its object name "Panel"): scales, the reference, the
// curves and the marker lines drawn by TPlotRenderer, the note under the mouse and the delta line.
// A click places a marker (left: 1, right: 2) and a move with that button held drags it; while it
// has the focus the arrow keys step the active marker (Shift: by more) and Escape clears it. The
// wheel over the SWR or impedance scale's labels steps its top, and a right click on its title (or
// the menu key) opens the scales' menu. It reads the session and moves markers through it; it draws
// only when told to.
class TPlotView : public TPanelPlus {
    Q_OBJECT

public:
    TPlotView(TSession& Session, QWidget* Parent);

    // Makes the delta line, a sibling of the plot, keeping clear of the values frame, the calculator's
    // frame and the band edges' read-out.
    void CreateDeltaLine(QWidget* Values, QWidget* Calc, QWidget* Edges);
    void SetChoices(const TPlotChoices& Choices) { FChoices = Choices; }
    // The matching network whose SWR over the sweep is drawn over the curves when one is shown; a
    // change asks for a pass.
    void SetMatchOverlay(const TMatchOverlay& Overlay);
    // Draws the session as it is: the plot layer when what it shows changed, then the marker lines, the
    // delta line and the note under the mouse.
    void Refresh();

    // The pixel column of the marker line on point Index; -1 for none.
    int MarkerColumn(int32_t Index) const;
    // The plot with the marker lines, as shown.
    const QImage& Picture() const { return FPlot.Picture(); }

signals:
    // A marker was put on point Index (-1: cleared) by hand.
    void MarkerPlaced(int32_t Index);
    // The plot wants a pass over the newest sweep (a click, a new size); Refresh follows it.
    void PassWanted();
    // The user asked for these scale tops (the wheel, the scales' menu).
    void ScaleTopsWanted(double SwrTop, double ImpedanceTop);

public:
    // The scales' menu at (X, Y) of the plot, not waiting for a choice (object name "mnuScale").
    void PopUpScaleMenu(QPoint At);
    // The tops that hold the sweep on screen's ticked curves.
    TScaleChoice FittingTops() const;

private:
    // Everything the plot layer (scales, reference, curves) is drawn from. A pass that changes none of
    // it (a marker click, a tick) only composes the markers over the layer as it is.
    struct TLayerKey {
        TCurveSelection Curves{};
        QSize Size;
        qreal Ratio = 0;
        bool Data = false;
        bool Axis = false;
        double SwrTop = 0;
        double ImpedanceTop = 0;
        bool LogFrequency = false;
        uint64_t Revision = 0; // the session's
        uint64_t Match = 0;    // the match overlay's
        bool operator==(const TLayerKey&) const = default;
    };
    // True when the plot layer must be drawn again, which is then noted.
    bool LayerStale();
    TPlotAnnotations Annotations() const;
    void PaintReference();
    void ShowMarkerDelta();
    void MouseDown(Qt::MouseButton Button, int X, int Y);
    void MouseDrag(Qt::MouseButtons Held, int X, int Y);
    // The note under the mouse at (X, Y); Drag: a marker is held, on the end point past the sides.
    void ShowHover(int X, int Y, bool Drag);
    bool KeyPress(int Key, Qt::KeyboardModifiers Modifiers);
    bool Wheel(double Notches, int X, int Y);
    void PlaceMarker(int Which, int32_t Index);

    TSession& FSession;
    TPlotChoices FChoices;
    TPlotRenderer FPlot;
    std::optional<TLayerKey> FLayer;
    Qt::MouseButton FDragButton = Qt::NoButton; // the button whose marker a move with it held drags
    TPlotHover* FHover;
    QPoint FHoverAt;         // where the note was last shown for, to read the next sweep there
    bool FHoverDrag = false; // ... and whether a marker was held then
    TDeltaLine* FDeltaLine = nullptr;
    QMenu* FScaleMenu = nullptr;
    const TMatchOverlay* FMatch = nullptr;
};
