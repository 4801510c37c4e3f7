// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/preferences.h"

#include <QObject>

class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;
class TRemembered;

// The L/C calculator in its frame: the L or C that resonates at marker 1's frequency with the C or L
// given; the mode and the value given are remembered.
class TCalculator : public QObject {
    Q_OBJECT

public:
    // The controls at their places in Frame.
    TCalculator(QWidget& Frame, TRemembered& Remembered);

    QLineEdit* Edit() const { return eCorL; }
    // The remembered mode and value into the controls.
    void Apply(const orvi::TPreferences& Prefs);
    // The frequency and the result for marker 1 at FreqMHz (0: off).
    void Show(double FreqMHz);
    // The captions follow the mode at once; the result follows at the next pass.
    void ModeClicked();
    // The value given, taken when the focus leaves its edit.
    void ValueEntered();

private:
    orvi::TCalcMode Mode() const;

    TRemembered& FRemembered;
    double FValue = orvi::kDefaultCalcValue;
    QRadioButton* rbCalcL;
    QRadioButton* rbCalcC;
    QLabel* Label20;
    QLineEdit* eCorL;
    QLabel* Label21;
    QLabel* lblCalcCorLfreq;
    QLabel* Label25;
    QLabel* lblResultCalcLorC;
    QLabel* Label27;
};
