// SPDX-License-Identifier: GPL-3.0-or-later
#include "plotview.h"

#include "core/curves.h"
#include "core/markers.h"
#include "core/plotgeometry.h"
#include "deltaline.h"
#include "matchoverlay.h"
#include "plothover.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "session/session.h"
#include "sessionview.h"

#include <QMenu>
#include <algorithm>

namespace {

// The note under the mouse: the point there (none: -1), and how markers are worked until one was
// placed.
QString HoverText(const TSession& Session, int32_t Index, bool HintSeen) {
    QString text;
    const TVNAList& points = Session.ShownPoints();
    const std::vector<orvi::TFeedPoint>& feed = Session.FeedPoints();
    // With a feed line, its antennas with the tolerances' spread.
    if (Index >= 0 && static_cast<size_t>(Index) < feed.size())
        text = QString::fromStdString(orvi::FeedPointText(feed[static_cast<size_t>(Index)]));
    else if (Index >= 0 && Index < points.Count())
        text = QString::fromStdString(orvi::HoverText(*points.Get(Index)));
    if (!HintSeen)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromUtf8(orvi::kMarkerHint);
    return text;
}

} // namespace

TPlotView::TPlotView(TSession& Session, QWidget* Parent)
    : TPanelPlus(Parent), FSession(Session), FHover(new TPlotHover(this)) {
    setObjectName("Panel");
    // Focus from a click only: the keys reach the plot once it was clicked, the tab order stays.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    SetPicture(&FPlot.Picture());
    OnResize = [this] { emit PassWanted(); };
    OnMouseDown = [this](Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        MouseDown(Button, X, Y);
    };
    OnMouseMove = [this](Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) { ShowHover(X, Y, false); };
    OnMouseDrag = [this](Qt::MouseButtons Held, int X, int Y) { MouseDrag(Held, X, Y); };
    OnMouseLeave = [this] { FHover->hide(); };
    OnKeyPress = [this](int Key, Qt::KeyboardModifiers Modifiers) { return KeyPress(Key, Modifiers); };
    OnMouseWheel = [this](double Notches, int X, int Y) { return Wheel(Notches, X, Y); };
}

void TPlotView::SetMatchOverlay(const TMatchOverlay& Overlay) {
    FMatch = &Overlay;
    connect(FMatch, &TMatchOverlay::Changed, this, [this] { emit PassWanted(); });
}

void TPlotView::CreateDeltaLine(QWidget* Values, QWidget* Calc, QWidget* Edges) {
    FDeltaLine = new TDeltaLine(this, Values, Calc, Edges);
}

void TPlotView::Refresh() {
    const TMeasurement& measure = FSession.Measurement();
    FPlot.SetPanelSize(size(), devicePixelRatio());
    if (LayerStale()) {
        FPlot.SetAnnotations(Annotations());
        FPlot.PaintScale();
        PaintReference();
        if (measure.DataAvailable()) {
            FPlot.PaintCurves(FSession.ShownPoints(), measure.Request().Steps, FChoices.Curves);
            if (FMatch) FPlot.PaintMatchedSwr(FMatch->MatchedSweep(FSession), measure.Request().Steps);
        }
    }
    FPlot.Compose(MarkerLinesOf(FSession), measure.Request().Steps, measure.DataAvailable());
    // Shown with the next paint of the panel; nothing here needs it on screen sooner.
    update();
    ShowMarkerDelta();
    // A resting mouse is over another point, or the same with other values, once a sweep came.
    if (FHover->isVisible()) ShowHover(FHoverAt.x(), FHoverAt.y(), FHoverDrag);
}

bool TPlotView::LayerStale() {
    const TLayerKey key{FChoices.Curves,        size(),
                        devicePixelRatio(),     FSession.Measurement().DataAvailable(),
                        FChoices.FrequencyAxis, FChoices.SwrTop,
                        FChoices.ImpedanceTop,  FChoices.LogFrequency,
                        FSession.Revision(),    FMatch ? FMatch->Revision() : 0};
    if (FLayer == key) return false;
    FLayer = key;
    return true;
}

TPlotAnnotations TPlotView::Annotations() const {
    TPlotAnnotations annotations;
    annotations.SwrTop = FChoices.SwrTop;
    annotations.ImpedanceTop = FChoices.ImpedanceTop;
    const TMeasurement& measure = FSession.Measurement();
    const TReferenceTrace& reference = FSession.Reference();
    const std::vector<TVNAEntry>& points = reference.Points();
    const bool live = measure.DataAvailable();
    // The range the curves are drawn over, for a logarithmic axis: the sweep on screen's, or a
    // reference's alone.
    annotations.LogFrequency = FChoices.LogFrequency;
    if (live) {
        annotations.LogStartMHz = measure.Request().StartKHz / 1000.0;
        annotations.LogEndMHz = measure.Request().EndKHz / 1000.0;
    } else if (points.size() >= 2) {
        annotations.LogStartMHz = points.front().FFrequency;
        annotations.LogEndMHz = points.back().FFrequency;
    }
    // The axis of what the curves are drawn on: the sweep on screen, or a reference alone over its own
    // range.
    if (FChoices.FrequencyAxis) {
        if (live) {
            annotations.Axis = true;
            annotations.AxisStartMHz = measure.Request().StartKHz / 1000.0;
            annotations.AxisEndMHz = measure.Request().EndKHz / 1000.0;
        } else if (points.size() >= 2) {
            annotations.Axis = true;
            annotations.AxisStartMHz = points.front().FFrequency;
            annotations.AxisEndMHz = points.back().FFrequency;
        }
    }
    // The legend goes with a reference shown only: without one the live curves need no naming.
    if (points.size() >= 2 && ReferenceShown(FSession)) {
        annotations.Reference = reference.Name();
        // A saved sweep on screen is named by its file, as the reference is.
        if (live)
            annotations.Live = measure.SavedName().isEmpty()
                                   ? QStringLiteral("live sweep")
                                   : QStringLiteral("sweep: ") + measure.SavedName();
        for (int c = 0; c < cvCount && annotations.SampleCurve < 0; ++c)
            if (FChoices.Curves[static_cast<size_t>(c)]) annotations.SampleCurve = c;
    }
    return annotations;
}

void TPlotView::PaintReference() {
    const TMeasurement& measure = FSession.Measurement();
    const std::vector<TVNAEntry>& points = FSession.Reference().Points();
    const TMemories& memories = FSession.Memories();
    // On the axis of the sweep on screen; with none yet, over the reference's own range (or the first
    // memory's), so that a saved sweep can be looked at without the instrument.
    const bool live = measure.DataAvailable();
    const std::vector<TVNAEntry>* own = points.empty() ? nullptr : &points;
    for (int s = 1; s < orvi::kMaxMemories && !own; ++s)
        if (const auto& m = memories.At(s); m && m->Shown) own = &m->Points;
    if (!own) return;
    const double start = live ? measure.Request().StartKHz / 1000.0 : own->front().FFrequency;
    const double end = live ? measure.Request().EndKHz / 1000.0 : own->back().FFrequency;
    // The memories under the reference, the reference under the live curves.
    for (int s = orvi::kMaxMemories - 1; s >= 1; --s)
        if (const auto& m = memories.At(s); m && m->Shown)
            FPlot.PaintReference(m->Points, start, end, FChoices.Curves, m->Rgb);
    if (!points.empty() && ReferenceShown(FSession))
        FPlot.PaintReference(points, start, end, FChoices.Curves);
}

int TPlotView::MarkerColumn(int32_t Index) const {
    return Index < 0 ? -1 : orvi::MarkerLineX(Index, FSession.Measurement().Request().Steps, FPlot.Frame());
}

void TPlotView::ShowMarkerDelta() {
    const TVNAList& points = FSession.ShownPoints();
    const auto on = [&](int32_t Index) { return Index >= 0 && Index < points.Count(); };
    const int32_t m1 = FSession.Markers().Index(1);
    const int32_t m2 = FSession.Markers().Index(2);
    if (!on(m1) || !on(m2)) {
        FDeltaLine->SetDelta({});
        return;
    }
    FDeltaLine->SetDelta(
        QString::fromStdString(orvi::DeltaText(orvi::MarkerDelta(*points.Get(m1), *points.Get(m2)))));
}

void TPlotView::MouseDown(Qt::MouseButton Button, int X, int Y) {
    // A right click on a settable scale's title, above the plot area, opens the scales' menu; below
    // the title it clears marker 2 as a click beside the plot does.
    if (Button == Qt::RightButton && Y < FPlot.Frame().Top && orvi::SettableScaleAt(X, FPlot.Frame())) {
        PopUpScaleMenu(QPoint(X, Y));
        return;
    }
    const TMeasurement& measure = FSession.Measurement();
    if (!measure.DataAvailable()) return;
    // A move with this button held drags the marker it placed.
    FDragButton = Button;
    const int32_t index =
        orvi::ClickIndex(X, measure.Request().Steps, measure.Points().Count(), FPlot.Frame());
    if (Button == Qt::LeftButton)
        PlaceMarker(1, index);
    else if (Button == Qt::RightButton)
        PlaceMarker(2, index);
    else
        emit PassWanted();
    // A note under the mouse reads the point just marked (and no longer how to mark one).
    if (FHover->isVisible()) ShowHover(X, Y, false);
}

void TPlotView::MouseDrag(Qt::MouseButtons Held, int X, int Y) {
    const TMeasurement& measure = FSession.Measurement();
    const int which = FDragButton == Qt::LeftButton ? 1 : FDragButton == Qt::RightButton ? 2 : 0;
    if (!measure.DataAvailable() || which == 0 || !(Held & FDragButton)) return;
    const int32_t index =
        orvi::DragIndex(X, measure.Request().Steps, measure.Points().Count(), FPlot.Frame());
    // Moves within one point's columns change nothing.
    if (index != FSession.Markers().Index(which)) PlaceMarker(which, index);
    ShowHover(X, Y, true);
}

void TPlotView::ShowHover(int X, int Y, bool Drag) {
    const TMeasurement& measure = FSession.Measurement();
    FHoverAt = QPoint(X, Y);
    FHoverDrag = Drag;
    const auto pointAt = Drag ? orvi::DragIndex : orvi::ClickIndex;
    const int32_t index = measure.DataAvailable()
                              ? pointAt(X, measure.Request().Steps, measure.Points().Count(), FPlot.Frame())
                              : -1;
    FHover->ShowAt(HoverText(FSession, index, FChoices.MarkerHintSeen), X, Y);
}

bool TPlotView::Wheel(double Notches, int X, int Y) {
    // Whole notches only: a touchpad's fine steps would otherwise change the scale at every touch.
    const auto Steps = static_cast<int32_t>(std::lround(Notches));
    const orvi::PlotFrame& frame = FPlot.Frame();
    const std::optional<orvi::PlotScale> scale = orvi::SettableScaleAt(X, frame);
    if (!scale || Y < frame.Top - 25 || Y > frame.BottomLine()) return false;
    if (Steps == 0) return true;
    // Turned away from the user the scale zooms in: a smaller top.
    if (*scale == orvi::PlotScale::SWR)
        emit ScaleTopsWanted(orvi::StepTop(*scale, FChoices.SwrTop, -Steps), FChoices.ImpedanceTop);
    else
        emit ScaleTopsWanted(FChoices.SwrTop, orvi::StepTop(*scale, FChoices.ImpedanceTop, -Steps));
    return true;
}

TScaleChoice TPlotView::FittingTops() const {
    const TMeasurement& measure = FSession.Measurement();
    if (!measure.DataAvailable()) return {FChoices.SwrTop, FChoices.ImpedanceTop};
    const TCurveSelection& ticked = FChoices.Curves;
    return {orvi::TopHolding(orvi::PlotScale::SWR,
                             orvi::HighestOn(orvi::PlotScale::SWR, FSession.ShownPoints(), ticked)),
            orvi::TopHolding(orvi::PlotScale::Impedance,
                             orvi::HighestOn(orvi::PlotScale::Impedance, FSession.ShownPoints(), ticked))};
}

void TPlotView::PopUpScaleMenu(QPoint At) {
    if (!FScaleMenu) {
        FScaleMenu = new QMenu(this);
        FScaleMenu->setObjectName(QStringLiteral("mnuScale"));
    }
    FillScaleMenu(
        *FScaleMenu, {FChoices.SwrTop, FChoices.ImpedanceTop}, [this] { return FittingTops(); },
        [this](TScaleChoice Choice) { emit ScaleTopsWanted(Choice.SwrTop, Choice.ImpedanceTop); });
    FScaleMenu->popup(mapToGlobal(At));
}

bool TPlotView::KeyPress(int Key, Qt::KeyboardModifiers Modifiers) {
    if (Key == Qt::Key_Menu) {
        PopUpScaleMenu(QPoint(FPlot.Frame().Left - 30, FPlot.Frame().Top - 20));
        return true;
    }
    const TMeasurement& measure = FSession.Measurement();
    const Qt::KeyboardModifiers held = Modifiers & ~Qt::KeypadModifier;
    const bool step = (Key == Qt::Key_Left || Key == Qt::Key_Right) &&
                      (held == Qt::NoModifier || held == Qt::ShiftModifier);
    const bool clear = Key == Qt::Key_Escape && held == Qt::NoModifier;
    if (!step && !clear) return false;
    if (!measure.DataAvailable()) return true;
    const int active = FSession.Markers().Active();
    const int32_t current = FSession.Markers().Index(active);
    if (clear) {
        if (current >= 0) PlaceMarker(active, -1);
        return true;
    }
    const int32_t by =
        (Key == Qt::Key_Left ? -1 : 1) * (held == Qt::ShiftModifier ? orvi::kMarkerBigStep : 1);
    const int32_t last = std::min(measure.Request().Steps, measure.Points().Count()) - 1;
    const int32_t next = orvi::StepIndex(current, by, last);
    if (next != current) PlaceMarker(active, next);
    return true;
}

void TPlotView::PlaceMarker(int Which, int32_t Index) {
    FSession.PlaceMarker(Which, Index);
    emit MarkerPlaced(Index);
    emit PassWanted();
}
