// SPDX-License-Identifier: GPL-3.0-or-later
// The plot: the window's side of the paint cycle (the drawing itself is TPlotRenderer's), clicks and
// zoom.
#include "core/markers.h"
#include "core/numtext.h"
#include "core/plotgeometry.h"
#include "mainform.h"
#include "panelplus.h"
#include "plothover.h"
#include "remembered.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "sessionview.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

void TMainForm::PanelResize() {
    InternalProcessData();
}

void TMainForm::InternalPaint() {
    FPlot.Compose(MarkerLinesOf(*FSession), FMeasure->Request().Steps, FMeasure->DataAvailable());
    // Shown with the next paint of the panel; nothing here needs it on screen sooner.
    Panel->update();
    ShowMarkerDelta();
    // A resting mouse is over another point, or the same with other values, once a sweep came.
    if (FHover->isVisible()) ShowHover(FHoverAt.x(), FHoverAt.y(), FHoverDrag);
}

void TMainForm::PaintScale() {
    FPlot.SetAnnotations(PlotAnnotations());
    FPlot.PaintScale();
}

TCurveSelection TMainForm::TickedCurves() const {
    TCurveSelection ticked{};
    for (size_t c = 0; c < ticked.size(); ++c)
        ticked[c] = FCurveBoxes[c]->isChecked();
    return ticked;
}

void TMainForm::PaintReference() {
    const std::vector<TVNAEntry>& points = FReference->Points();
    if (points.empty()) return;
    // On the axis of the sweep on screen; with none yet, over the reference's own range, so that a
    // saved sweep can be looked at without the instrument.
    const bool live = FMeasure->DataAvailable();
    const double start = live ? FMeasure->Request().StartKHz / 1000.0 : points.front().FFrequency;
    const double end = live ? FMeasure->Request().EndKHz / 1000.0 : points.back().FFrequency;
    FPlot.PaintReference(points, start, end, TickedCurves());
}

void TMainForm::PaintCurves() {
    FPlot.PaintCurves(FMeasure->Points(), FMeasure->Request().Steps, TickedCurves());
}

int TMainForm::MarkerColumn(int32_t Index) const {
    return Index < 0 ? -1 : orvi::MarkerLineX(Index, FMeasure->Request().Steps, FPlot.Frame());
}

void TMainForm::PanelMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (!FMeasure->DataAvailable()) return;
    // A move with this button held drags the marker it placed.
    FDragButton = Button;
    const int32_t index =
        orvi::ClickIndex(X, FMeasure->Request().Steps, FMeasure->Points().Count(), FPlot.Frame());
    if (Button == Qt::LeftButton)
        PlaceMarker(1, index);
    else if (Button == Qt::RightButton)
        PlaceMarker(2, index);
    else
        InternalProcessData();
    // A note under the mouse reads the point just marked (and no longer how to mark one).
    if (FHover->isVisible()) PanelMouseMove(X, Y);
}

void TMainForm::btnZoomClick() {
    const std::pair<int32_t, int32_t> from{FSession->Setting(TRequestField::Start),
                                           FSession->Setting(TRequestField::End)};
    std::string refusal;
    if (!FSession->ZoomToMarkers(refusal)) {
        if (!refusal.empty()) ShowErrorBox(QString::fromStdString(refusal));
        return;
    }
    FZoomedFrom.push_back(from);
    actZoomBack->setEnabled(true);
    const int32_t start = FSession->Setting(TRequestField::Start);
    const int32_t end = FSession->Setting(TRequestField::End);
    FRemembered->Set(
        [&](orvi::TPreferences& P) {
            P.StartKHz = start;
            P.EndKHz = end;
        },
        {orvi::TPrefField::Start, orvi::TPrefField::End});
    eFstart->setText(QString::fromStdString(orvi::FormatMHz(start)));
    eFend->setText(QString::fromStdString(orvi::FormatMHz(end)));
}

void TMainForm::ZoomBack() {
    if (FZoomedFrom.empty()) return;
    const auto [start, end] = FZoomedFrom.back();
    // A range refused (the clock changed since) stays on the list, to be tried again.
    if (!ApplyBand(start, end)) return;
    FZoomedFrom.pop_back();
    actZoomBack->setEnabled(!FZoomedFrom.empty());
}

const std::vector<TVNAEntry>& TMainForm::ReferencePoints() const {
    return FReference->Points();
}
