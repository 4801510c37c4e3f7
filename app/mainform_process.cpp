#include "core/conversion.h"
#include "core/numtext.h"
#include "core/readouts.h"
#include "mainform.h"
#include "panelplus.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

namespace {

void ShowRow(const TValueRow& Row, const TVNAList& List, int32_t Index) {
    const std::array<QLabel*, 10> labels = Row.All();
    if (Index < 0 || Index >= List.Count()) {
        for (QLabel* label : labels)
            label->clear();
        return;
    }
    const orvi::TRowTexts texts = orvi::FormatValueRow(*List.Get(Index));
    for (size_t c = 0; c < labels.size(); ++c)
        labels[c]->setText(QString::fromUtf8(texts[c].data(), static_cast<qsizetype>(texts[c].size())));
}

} // namespace

void TMainForm::InternalProcessData() {
    FClientWidth = Panel->width() - FLeftBorder - FRightBorder;
    FClientHeight = Panel->height() - FTopBorder - FBottomBorder;
    // One image for the life of a panel size: a pass per sweep must not allocate it again.
    if (FPaintBitmap.size() != Panel->size() || FPaintBitmap.format() != QImage::Format_RGB32)
        FPaintBitmap = QImage(Panel->size(), QImage::Format_RGB32);
    PaintScale();

    if (!FDataAvailable) {
        InternalPaint();
        return;
    }

    // One pass sees one sweep: the sweep thread writes WorkBuf and the sweep fields under CS.
    std::lock_guard<std::recursive_mutex> lock(CS);
    orvi::TLowSWRSearch lowSWR;
    FVNAList->ClearAndFree();

    const orvi::TMarkerPos m1 = orvi::LookUpMarker({Marker1X, Marker1XFreq}, FStart, FEnd, FSteps);
    const orvi::TMarkerPos m2 = orvi::LookUpMarker({Marker2X, Marker2XFreq}, FStart, FEnd, FSteps);
    Marker1X = m1.Index;
    Marker1XFreq = m1.FreqMHz;
    Marker2X = m2.Index;
    Marker2XFreq = m2.FreqMHz;

    // WorkBuf holds 4000 points; never read past it whatever FSteps says.
    const int32_t count = std::clamp<int32_t>(FSteps, 0, kWorkBufSize / 4);
    const uint8_t* raw = WorkBuf.get();
    FConversion->Prepare(FCalRL, FADCToAngle);
    for (int32_t i = 0; i < count; ++i) {
        const orvi::TRawSample sample = orvi::DecodeSample(raw + 4 * i);
        TVNAEntry* entry = FVNAList->CreateAndAdd();
        FConversion->Convert(*entry, sample.Phase, sample.Magnitude, orvi::PointFrequencyMHz(FStart, FEnd, FSteps, i));
        lowSWR.Offer(i, entry->FSWR);
    }
    // No qualifying point means no lowest-SWR point: an index left over from an earlier sweep would
    // read and mark a point that means nothing now.
    MarkerLowSWRX = lowSWR.Index();

    PaintCurves();
    FillValueRows();
    InternalPaint();
}

void TMainForm::FillValueRows() {
    ShowRow(lowswr_, *FVNAList, MarkerLowSWRX);

    lblCalcCorLfreq->setText(QString::fromStdString(orvi::FormatFixed(Marker1XFreq, 3)));
    const orvi::TCalcMode mode = rbCalcL->isChecked() ? orvi::TCalcMode::L : orvi::TCalcMode::C;
    lblResultCalcLorC->setText(QString::fromStdString(orvi::CalcResultText(mode, FCalcCorL, Marker1XFreq)));

    ShowRow(marker1_, *FVNAList, Marker1X);
    ShowRow(marker2_, *FVNAList, Marker2X);
}

void TMainForm::eCorLExit() {
    const std::optional<double> value = orvi::ParseDouble(eCorL->text().toStdString());
    // Not a number (empty, two points, pasted letters, "inf"): no given value, so no result.
    FCalcCorL = value && std::isfinite(*value) ? *value : 0.0;
}

void TMainForm::eCorLKeyPress(QLineEdit*, QChar& Key) {
    const char16_t c = Key.unicode();
    if (c == u',')
        Key = QChar(u'.');
    else if (!((c >= 1 && c <= 31) || (c >= u'0' && c <= u'9') || c == u'.'))
        Key = QChar();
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
