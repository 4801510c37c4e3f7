// SPDX-License-Identifier: GPL-3.0-or-later
// The processing pass: the sweep on screen converted into points, its curves and read-outs, and the
// L/C calculator.
#include "bandedgeslabel.h"
#include "core/numtext.h"
#include "core/readouts.h"
#include "core/settings.h"
#include "mainform.h"
#include "remembered.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "valuerows.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>

void TMainForm::EventProcessData() {
    FMeasure->MarkDataAvailable();
    InternalProcessData();
}

void TMainForm::cbPlotClick() {
    InternalProcessData();
}

const TVNAList& TMainForm::Points() const {
    return FMeasure->Points();
}

orvi::TSweepRequest TMainForm::ShownSweep() const {
    return FMeasure->Request();
}

void TMainForm::InternalProcessData() {
    // What the session's pass changes is shown once, below.
    FInPass = true;
    FSession->Process();
    FInPass = false;
    ShowSession();
}

void TMainForm::SessionChanged(TSession::TChanges What) {
    if (What & (TSession::chPoints | TSession::chCalibration)) {
        ShowTitle();
    }
    if (What & TSession::chRequest) RequestChanged();
    if (What & (TSession::chRun | TSession::chCalibration | TSession::chRequest)) FStatus->Update();
    // The request and the run show in the status line; the plot waits for the sweep they bring.
    if (!FInPass && (What & ~(TSession::chRequest | TSession::chRun))) ShowSession();
}

void TMainForm::ShowSession() {
    FPlotView->SetChoices(
        {TickedCurves(), actFrequencyAxis->isChecked(), FRemembered->Values().MarkerHintSeen});
    FPlotView->Refresh();
    if (!FMeasure->DataAvailable()) return;
    FValueRows->Show(*FSession);
    lblBandEdges->Show(FSession->BandEdgeLines());
    const double marker1MHz = FSession->Markers().Marker(1).FreqMHz;
    lblCalcCorLfreq->setText(QString::fromStdString(orvi::FormatFixed(marker1MHz, 3)));
    const orvi::TCalcMode mode = rbCalcL->isChecked() ? orvi::TCalcMode::L : orvi::TCalcMode::C;
    lblResultCalcLorC->setText(QString::fromStdString(orvi::CalcResultText(mode, FCalcCorL, marker1MHz)));
}

void TMainForm::rbCalcLClick() {
    const bool calcL = rbCalcL->isChecked();
    Label20->setText(calcL ? QStringLiteral("C") : QStringLiteral("L"));
    Label21->setText(calcL ? QStringLiteral("pF") : QStringLiteral("uH"));
    Label25->setText(calcL ? QStringLiteral("L") : QStringLiteral("C"));
    Label27->setText(calcL ? QStringLiteral("uH") : QStringLiteral("pF"));
    for (QLabel* label : {Label20, Label21, Label25, Label27})
        label->adjustSize();
}
