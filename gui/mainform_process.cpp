// SPDX-License-Identifier: GPL-3.0-or-later
// The processing pass: the sweep on screen converted into points, its curves and read-outs, and the
// L/C calculator.
#include "bandedgeslabel.h"
#include "calculator.h"
#include "controls.h"
#include "core/numtext.h"
#include "core/readouts.h"
#include "core/settings.h"
#include "mainform.h"
#include "plaintext.h"
#include "remembered.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "valuerows.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>

void TMainForm::cbPlotClick() {
    InternalProcessData();
}

const TVNAList& TMainForm::Points() const {
    return FSession->Measurement().Points();
}

void TMainForm::InternalProcessData() {
    // What the session's pass changes is shown once, below.
    FInPass = true;
    FSession->Process();
    FInPass = false;
    ShowSession();
}

void TMainForm::SessionChanged(TSession::TChanges What) {
    // With the saved sweep's name while one is on screen.
    if (What & TSession::chPoints) {
        const QString& saved = FSession->Measurement().SavedName();
        setWindowTitle(saved.isEmpty() ? QStringLiteral("Orvi VNA")
                                       : PlainWindowTitle(saved) + QStringLiteral(" \u2014 Orvi VNA"));
    }
    if (What & TSession::chRequest) RequestChanged();
    // A run a remote client started or ended shows as the button's does.
    if (What & TSession::chRun) ShowSweepState();
    // The calibration's stated uncertainty follows the points: told with each sweep, not a tick later.
    if (What & (TSession::chRun | TSession::chCalibration | TSession::chRequest | TSession::chPoints))
        FStatus->Update();
    // The request and the run show in the status line; the plot waits for the sweep they bring.
    if (!FInPass && (What & ~(TSession::chRequest | TSession::chRun))) ShowSession();
}

void TMainForm::ShowSession() {
    const orvi::TPreferences& remembered = FRemembered->Values();
    FPlotView->SetChoices({TickedCurves(FCurveBoxes), actFrequencyAxis->isChecked(),
                           remembered.MarkerHintSeen, remembered.SwrTop, remembered.ImpedanceTop,
                           remembered.LogFrequency});
    FPlotView->Refresh();
    if (!FSession->Measurement().DataAvailable()) return;
    FValueRows->Show(*FSession);
    lblBandEdges->Show(FSession->BandEdgeLines());
    FCalculator->Show(FSession->Markers().Marker(1).FreqMHz);
}

void TMainForm::rbCalcLClick() {
    FCalculator->ModeClicked();
}
