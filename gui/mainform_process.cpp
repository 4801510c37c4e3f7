// SPDX-License-Identifier: GPL-3.0-or-later
// The processing pass: the sweep on screen converted into points, its curves and read-outs, and the
// L/C calculator.
#include "core/numtext.h"
#include "core/readouts.h"
#include "mainform.h"
#include "panelplus.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"
#include "session/referencetrace.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>

namespace {

void ShowRow(const std::array<QLabel*, orvi::vcCount>& Labels, const TVNAList& List, int32_t Index) {
    if (Index < 0 || Index >= List.Count()) {
        for (QLabel* label : Labels)
            label->clear();
        return;
    }
    const orvi::TRowTexts texts = orvi::FormatValueRow(*List.Get(Index));
    for (size_t c = 0; c < Labels.size(); ++c)
        Labels[c]->setText(QString::fromUtf8(texts[c].data(), static_cast<qsizetype>(texts[c].size())));
}

} // namespace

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
    FPlot.SetPanelSize(Panel->size(), Panel->devicePixelRatio());

    if (!FMeasure->DataAvailable()) {
        if (PlotLayerStale()) {
            PaintScale();
            PaintReference();
        }
        InternalPaint();
        return;
    }

    // The newest delivered sweep, if one came since the last pass; a calibration standard being taken
    // counts it.
    FInPass = true;
    const orvi::TSweepRequest& shown = FMeasure->Request();
    if (FMeasure->Take(*FLink)) FCalibration->OfferSweep(shown, FMeasure->Raw());
    FInPass = false;

    const orvi::TMarkerPos m1 =
        orvi::LookUpMarker({FMarker1X, FMarker1XFreq}, shown.StartKHz, shown.EndKHz, shown.Steps);
    const orvi::TMarkerPos m2 =
        orvi::LookUpMarker({FMarker2X, FMarker2XFreq}, shown.StartKHz, shown.EndKHz, shown.Steps);
    FMarker1X = m1.Index;
    FMarker1XFreq = m1.FreqMHz;
    FMarker2X = m2.Index;
    FMarker2XFreq = m2.FreqMHz;

    // Converted only when the sweep or the calibration is new; a redraw reads the points as they are.
    FMeasure->Convert(FCalRL);
    // No qualifying point means no lowest-SWR point: an index left over from an earlier sweep would
    // read and mark a point that means nothing now.
    FMarkerLowSWRX = FMeasure->LowSWRIndex();

    if (PlotLayerStale()) {
        PaintScale();
        PaintReference();
        PaintCurves();
    }
    FillValueRows();
    InternalPaint();
}

bool TMainForm::PlotLayerStale() {
    const TPlotLayerKey key{TickedCurves(), Panel->size(), Panel->devicePixelRatio(),
                            FMeasure->DataAvailable(), FPlotRevision};
    if (FPlotLayer == key) return false;
    FPlotLayer = key;
    return true;
}

void TMainForm::FillValueRows() {
    const TVNAList& points = FMeasure->Points();
    ShowRow(lowswr_, points, FMarkerLowSWRX);
    FillBandEdges();

    lblCalcCorLfreq->setText(QString::fromStdString(orvi::FormatFixed(FMarker1XFreq, 3)));
    const orvi::TCalcMode mode = rbCalcL->isChecked() ? orvi::TCalcMode::L : orvi::TCalcMode::C;
    lblResultCalcLorC->setText(QString::fromStdString(orvi::CalcResultText(mode, FCalcCorL, FMarker1XFreq)));

    ShowRow(marker1_, points, FMarker1X);
    ShowRow(marker2_, points, FMarker2X);
    ShowReferenceAtMarkers();
}

void TMainForm::ShowReferenceAtMarkers() {
    const auto hint = [this](int32_t Index, double FreqMHz) {
        return Index < 0 ? QString() : FReference->TextAt(FreqMHz);
    };
    const QString first = hint(FMarker1X, FMarker1XFreq);
    const QString second = hint(FMarker2X, FMarker2XFreq);
    for (QLabel* label : marker1_)
        label->setToolTip(first);
    for (QLabel* label : marker2_)
        label->setToolTip(second);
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
