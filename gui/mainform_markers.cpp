// SPDX-License-Identifier: GPL-3.0-or-later
// Markers by hand: a marker dragged with the button that placed it, stepped with the arrow keys and
// cleared with Escape while the plot has the focus; the note under the mouse; the delta line.
#include "core/markers.h"
#include "core/plotgeometry.h"
#include "deltaline.h"
#include "mainform.h"
#include "panelplus.h"
#include "plothover.h"
#include "remembered.h"
#include "session/measurement.h"

#include <algorithm>

void TMainForm::CreateMarkerHandling() {
    // Focus from a click only: the keys reach the plot once it was clicked, the tab order stays.
    Panel->setFocusPolicy(Qt::ClickFocus);
    Panel->setMouseTracking(true);
    FHover = new TPlotHover(Panel);
    Panel->OnMouseMove = [this](Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
        PanelMouseMove(X, Y);
    };
    Panel->OnMouseDrag = [this](Qt::MouseButtons Held, int X, int Y) { PanelMouseDrag(Held, X, Y); };
    Panel->OnMouseLeave = [this] { FHover->hide(); };
    Panel->OnKeyPress = [this](int Key, Qt::KeyboardModifiers Modifiers) {
        return PanelKeyPress(Key, Modifiers);
    };
    FDeltaLine = new TDeltaLine(Panel, FMovable[orvi::mvValues], FMovable[orvi::mvCalc], lblBandEdges);
    connect(this, &TMainForm::MarkersMoved, this, [this] {
        ShowMarkerDelta();
        // A resting mouse is over another point, or the same with other values, once a sweep came.
        if (FHover->isVisible()) ShowHover(FHoverAt.x(), FHoverAt.y(), FHoverDrag);
    });
}

void TMainForm::PlaceMarker(int Which, int32_t Index) {
    const TVNAList& points = FMeasure->Points();
    const orvi::TSweepRequest& sweep = FMeasure->Request();
    (Which == 1 ? FMarker1X : FMarker2X) = Index;
    // A saved sweep's first point may lie up to half a kHz below the start its grid rounds to: held
    // on the start, the look-up of the next pass finds it rather than taking it for one outside.
    const double low = std::min(sweep.StartKHz, sweep.EndKHz) / 1000.0;
    (Which == 1 ? FMarker1XFreq : FMarker2XFreq) =
        Index >= 0 ? std::max(points.Get(Index)->FFrequency, low) : 0.0;
    FLastMarker = Which;
    // A marker placed: how they are worked is known, and the hover no longer says it.
    if (Index >= 0 && !FRemembered->Values().MarkerHintSeen)
        FRemembered->Set([](orvi::TPreferences& P) { P.MarkerHintSeen = true; },
                         {orvi::TPrefField::MarkerHintSeen});
    InternalProcessData();
}

namespace {

// The note under the mouse: the point there (none: -1), and how markers are worked until one was
// placed.
QString HoverText(const TVNAList& Points, int32_t Index, bool HintSeen) {
    QString text;
    if (Index >= 0 && Index < Points.Count())
        text = QString::fromStdString(orvi::HoverText(*Points.Get(Index)));
    if (!HintSeen)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromUtf8(orvi::kMarkerHint);
    return text;
}

} // namespace

void TMainForm::PanelMouseMove(int X, int Y) {
    ShowHover(X, Y, false);
}

void TMainForm::ShowHover(int X, int Y, bool Drag) {
    FHoverAt = QPoint(X, Y);
    FHoverDrag = Drag;
    const auto pointAt = Drag ? orvi::DragIndex : orvi::ClickIndex;
    const int32_t index = FMeasure->DataAvailable() ? pointAt(X, FMeasure->Request().Steps,
                                                              FMeasure->Points().Count(), FPlot.Frame())
                                                    : -1;
    FHover->ShowAt(HoverText(FMeasure->Points(), index, FRemembered->Values().MarkerHintSeen), X, Y);
}

void TMainForm::PanelMouseDrag(Qt::MouseButtons Held, int X, int Y) {
    const int which = FDragButton == Qt::LeftButton ? 1 : FDragButton == Qt::RightButton ? 2 : 0;
    if (!FMeasure->DataAvailable() || which == 0 || !(Held & FDragButton)) return;
    const int32_t index =
        orvi::DragIndex(X, FMeasure->Request().Steps, FMeasure->Points().Count(), FPlot.Frame());
    // Moves within one point's columns change nothing.
    if (index != (which == 1 ? FMarker1X : FMarker2X)) PlaceMarker(which, index);
    ShowHover(X, Y, true);
}

bool TMainForm::PanelKeyPress(int Key, Qt::KeyboardModifiers Modifiers) {
    const Qt::KeyboardModifiers held = Modifiers & ~Qt::KeypadModifier;
    const bool step = (Key == Qt::Key_Left || Key == Qt::Key_Right) &&
                      (held == Qt::NoModifier || held == Qt::ShiftModifier);
    const bool clear = Key == Qt::Key_Escape && held == Qt::NoModifier;
    if (!step && !clear) return false;
    if (!FMeasure->DataAvailable()) return true;
    const int32_t current = FLastMarker == 1 ? FMarker1X : FMarker2X;
    if (clear) {
        if (current >= 0) PlaceMarker(FLastMarker, -1);
        return true;
    }
    const int32_t by =
        (Key == Qt::Key_Left ? -1 : 1) * (held == Qt::ShiftModifier ? orvi::kMarkerBigStep : 1);
    const int32_t last = std::min(FMeasure->Request().Steps, FMeasure->Points().Count()) - 1;
    const int32_t next = orvi::StepIndex(current, by, last);
    if (next != current) PlaceMarker(FLastMarker, next);
    return true;
}

void TMainForm::ShowMarkerDelta() {
    const TVNAList& points = FMeasure->Points();
    const auto on = [&](int32_t Index) { return Index >= 0 && Index < points.Count(); };
    if (!on(FMarker1X) || !on(FMarker2X)) {
        FDeltaLine->SetDelta({});
        return;
    }
    FDeltaLine->SetDelta(QString::fromStdString(
        orvi::DeltaText(orvi::MarkerDelta(*points.Get(FMarker1X), *points.Get(FMarker2X)))));
}
