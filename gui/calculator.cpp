// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculator.h"

#include "controls.h"
#include "core/numtext.h"
#include "core/readouts.h"
#include "core/settings.h"
#include "gui/stdtext.h"
#include "plaintext.h"
#include "remembered.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <utility>

TCalculator::TCalculator(QWidget& Frame, TRemembered& Remembered)
    : QObject(&Frame), FRemembered(Remembered),
      rbCalcL(new QRadioButton(QStringLiteral("Calculate L"), &Frame)),
      rbCalcC(new QRadioButton(QStringLiteral("Calculate C"), &Frame)),
      Label20(MakeLabel(&Frame, QStringLiteral("C"), 12, 38)),
      eCorL(MakeEdit(&Frame, "eCorL", QRect(31, 35, 58, 21), Str(orvi::FormatShortest(FValue)))),
      Label21(MakeLabel(&Frame, QStringLiteral("pF"), 95, 38)), lblCalcCorLfreq(NewPlainLabel(&Frame)),
      Label25(MakeLabel(&Frame, QStringLiteral("L"), 12, 76)), lblResultCalcLorC(NewPlainLabel(&Frame)),
      Label27(MakeLabel(&Frame, QStringLiteral("uH"), 95, 76)) {
    rbCalcL->setObjectName("rbCalcL");
    rbCalcL->move(8, 16);
    rbCalcL->adjustSize();
    rbCalcL->setChecked(orvi::kDefaultCalcMode == orvi::TCalcMode::L);
    rbCalcC->setObjectName("rbCalcC");
    rbCalcC->move(91, 16);
    rbCalcC->adjustSize();
    rbCalcC->setChecked(orvi::kDefaultCalcMode == orvi::TCalcMode::C);
    for (QRadioButton* button : {rbCalcL, rbCalcC})
        connect(button, &QRadioButton::clicked, this, [this] {
            ModeClicked();
            const orvi::TCalcMode mode = Mode();
            FRemembered.Set([&](orvi::TPreferences& P) { P.CalcMode = mode; }, {orvi::TPrefField::CalcMode});
        });
    MakeLabel(&Frame, QStringLiteral("f"), 12, 57);
    lblCalcCorLfreq->setObjectName("lblCalcCorLfreq");
    lblCalcCorLfreq->setGeometry(31, 57, 62, 13);
    MakeLabel(&Frame, QStringLiteral("MHz."), 95, 57);
    lblResultCalcLorC->setObjectName("lblResultCalcLorC");
    lblResultCalcLorC->setGeometry(31, 76, 62, 13);
    for (const auto& [label, name] :
         {std::pair{Label20, "Label20"}, {Label21, "Label21"}, {Label25, "Label25"}, {Label27, "Label27"}})
        label->setObjectName(QString::fromLatin1(name));
}

orvi::TCalcMode TCalculator::Mode() const {
    return rbCalcL->isChecked() ? orvi::TCalcMode::L : orvi::TCalcMode::C;
}

void TCalculator::Apply(const orvi::TPreferences& Prefs) {
    FValue = Prefs.CalcValue;
    eCorL->setText(Str(orvi::FormatShortest(FValue)));
    rbCalcL->setChecked(Prefs.CalcMode == orvi::TCalcMode::L);
    rbCalcC->setChecked(Prefs.CalcMode == orvi::TCalcMode::C);
    ModeClicked();
}

void TCalculator::Show(double FreqMHz) {
    lblCalcCorLfreq->setText(Str(orvi::FormatFixed(FreqMHz, 3)));
    lblResultCalcLorC->setText(Str(orvi::CalcResultText(Mode(), FValue, FreqMHz)));
}

void TCalculator::ModeClicked() {
    const bool calcL = rbCalcL->isChecked();
    Label20->setText(calcL ? QStringLiteral("C") : QStringLiteral("L"));
    Label21->setText(calcL ? QStringLiteral("pF") : QStringLiteral("uH"));
    Label25->setText(calcL ? QStringLiteral("L") : QStringLiteral("C"));
    Label27->setText(calcL ? QStringLiteral("uH") : QStringLiteral("pF"));
    for (QLabel* label : {Label20, Label21, Label25, Label27})
        label->adjustSize();
}

void TCalculator::ValueEntered() {
    FValue = orvi::ReadGivenValue(eCorL->text().toStdString());
    const double value = FValue;
    FRemembered.Set([value](orvi::TPreferences& P) { P.CalcValue = value; }, {orvi::TPrefField::CalcValue});
}
