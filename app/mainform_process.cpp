// The processing pass: the sweep on screen converted into points, its curves and read-outs, and the
// L/C calculator.
#include "core/conversion.h"
#include "core/numtext.h"
#include "core/readouts.h"
#include "mainform.h"
#include "panelplus.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>
#include <cstring>
#include <utility>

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

void TMainForm::InternalProcessData() {
    FPlot.SetPanelSize(Panel->size(), Panel->devicePixelRatio());
    PaintScale();

    if (!FDataAvailable) {
        PaintReference();
        InternalPaint();
        return;
    }

    {
        // Take the newest delivered sweep, if one came since the last pass; the sweep thread's buffer
        // and ours swap places, so nothing is copied under the lock.
        std::lock_guard lock(CS);
        if (FDeliveredFresh) {
            std::swap(FDeliveredBuf, WorkBuf);
            FShown = FDelivered;
            FDeliveredFresh = false;
        }
    }

    orvi::TLowSWRSearch lowSWR;
    FVNAList.ClearAndFree();

    const orvi::TMarkerPos m1 =
        orvi::LookUpMarker({FMarker1X, FMarker1XFreq}, FShown.Start, FShown.End, FShown.Steps);
    const orvi::TMarkerPos m2 =
        orvi::LookUpMarker({FMarker2X, FMarker2XFreq}, FShown.Start, FShown.End, FShown.Steps);
    FMarker1X = m1.Index;
    FMarker1XFreq = m1.FreqMHz;
    FMarker2X = m2.Index;
    FMarker2XFreq = m2.FreqMHz;

    // WorkBuf holds the largest sweep; never read past it whatever the steps say.
    const int32_t count = std::clamp<int32_t>(FShown.Steps, 0, kWorkBufSize / kBytesPerSample);
    const uint8_t* raw = WorkBuf.get();
    FConversion.Prepare(FCalRL, orvi::kDegPerCount);
    FPointsCalRL = FCalRL;
    for (int32_t i = 0; i < count; ++i) {
        TVNAEntry* entry = FVNAList.CreateAndAdd();
        FConversion.ConvertSample(*entry, raw + kBytesPerSample * i,
                                  orvi::PointFrequencyMHz(FShown.Start, FShown.End, FShown.Steps, i));
        lowSWR.Offer(i, entry->FSWR);
    }
    // No qualifying point means no lowest-SWR point: an index left over from an earlier sweep would
    // read and mark a point that means nothing now.
    FMarkerLowSWRX = lowSWR.Index();

    PaintReference();
    PaintCurves();
    FillValueRows();
    InternalPaint();
}

void TMainForm::FillValueRows() {
    ShowRow(lowswr_, FVNAList, FMarkerLowSWRX);

    lblCalcCorLfreq->setText(QString::fromStdString(orvi::FormatFixed(FMarker1XFreq, 3)));
    const orvi::TCalcMode mode = rbCalcL->isChecked() ? orvi::TCalcMode::L : orvi::TCalcMode::C;
    lblResultCalcLorC->setText(QString::fromStdString(orvi::CalcResultText(mode, FCalcCorL, FMarker1XFreq)));

    ShowRow(marker1_, FVNAList, FMarker1X);
    ShowRow(marker2_, FVNAList, FMarker2X);
    ShowReferenceAtMarkers();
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
