// SPDX-License-Identifier: GPL-3.0-or-later
// View > Tune: the tuning view's window, and the narrowed sweep it asks for.
#include "core/tuning.h"
#include "dtfview.h"
#include "mainform.h"
#include "tuneview.h"

void TMainForm::ShowTuneView() {
    if (!FTune) {
        FTune = new TTuneView(*FMeasure, *FProbe, this);
        FTune->setWindowFlag(Qt::Tool);
        FTune->SetMarkers({FMarker1X, FMarker2X, FMarkerLowSWRX});
        connect(this, &TMainForm::MarkersMoved, FTune, &TTuneView::SetMarkers);
        connect(FTune, &TTuneView::NarrowAsked, this, [this](double FreqMHz) { NarrowSweep(FreqMHz); });
        connect(FTune, &TTuneView::NarrowEnded, this, [this] { EndNarrowing(); });
    }
    FTune->show();
    FTune->raise();
    FTune->activateWindow();
}

void TMainForm::NarrowSweep(double FreqMHz) {
    const orvi::TNarrowBand band = orvi::NarrowAround(FreqMHz);
    const std::string refusal = orvi::CheckNarrowBand(band, FLink->Request(TRequestField::DDSClock));
    if (!refusal.empty()) {
        FTune->ShowNarrowed(std::nullopt);
        ShowErrorBox(QString::fromStdString(refusal));
        return;
    }
    // The range and steps as set stay in the edits and the settings; the next requests take the band.
    FLink->SetNarrowed(band);
    FTune->ShowNarrowed(band);
    if (FSweepForDtf) {
        FSweepForDtf = false;
        FDtf->SweepTakenOver(QStringLiteral("The sweep is narrowed for tuning (View > Tune)"));
    }
    UpdateSweepStatus();
}

void TMainForm::SweepTheRangeAsSet(const QString& Why) {
    if (!FLink->Narrowed()) return;
    if (!FSweepForDtf) {
        EndNarrowing();
        return;
    }
    FSweepForDtf = false;
    FLink->SetNarrowed(std::nullopt);
    FDtf->SweepTakenOver(Why);
    UpdateSweepStatus();
}

void TMainForm::EndNarrowing() {
    // The distance-to-fault view's plan, if it took the place since, stays.
    if (!FSweepForDtf) FLink->SetNarrowed(std::nullopt);
    FTune->ShowNarrowed(std::nullopt);
    UpdateSweepStatus();
}
