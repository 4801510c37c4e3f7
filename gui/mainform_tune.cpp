// SPDX-License-Identifier: GPL-3.0-or-later
// View > Tune: the tuning view's window, and the narrowed sweep it asks for.
#include "core/tuning.h"
#include "mainform.h"
#include "tuneview.h"

void TMainForm::ShowTuneView() {
    if (!FTune) {
        FTune = new TTuneView(*FMeasure, FSession->Probe(), this);
        FTune->setWindowFlag(Qt::Tool);
        FTune->SetMarkers(FPlotView->MarkerLines());
        connect(FTune, &TTuneView::NarrowAsked, this, [this](double FreqMHz) { NarrowSweep(FreqMHz); });
        connect(FTune, &TTuneView::NarrowEnded, this, [this] {
            FSession->ReleaseBand(TBandOwner::Tune);
            FTune->ShowNarrowed(std::nullopt);
        });
        connect(FSession, &TSession::BandTakenOver, FTune, [this](TBandOwner Owner) {
            if (Owner == TBandOwner::Tune) FTune->ShowNarrowed(std::nullopt);
        });
    }
    FTune->show();
    FTune->raise();
    FTune->activateWindow();
}

void TMainForm::NarrowSweep(double FreqMHz) {
    const orvi::TNarrowBand band = orvi::NarrowAround(FreqMHz);
    // The range and steps as set stay in the edits and the settings; the next requests take the band.
    const std::string refusal = FSession->RequestBand(TBandOwner::Tune, band);
    if (!refusal.empty()) {
        FTune->ShowNarrowed(std::nullopt);
        ShowErrorBox(QString::fromStdString(refusal));
        return;
    }
    FTune->ShowNarrowed(band);
}
