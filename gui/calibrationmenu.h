// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration.h"

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenuBar;
class TDialogs;
class TRemembered;
class TSession;

// The Calibration menu: each standard taken from the next sweeps after the user has connected it, the
// calibration opened, saved and switched on or off, the choice remembered. The calibration itself is
// the session's.
class TCalibrationMenu : public QObject {
    Q_OBJECT

public:
    // What the menu asks of the window it sits in.
    struct TWindow {
        // Stops a run and starts one afresh, as Start does (its refusal said there).
        std::function<void()> StartAfresh;
        // A standard is being taken: the status line says so.
        std::function<void()> Measuring;
    };

    TCalibrationMenu(QMenuBar& Bar, TSession& Session, TRemembered& Remembered, const TDialogs& Dialogs,
                     TWindow Window, QObject* Parent = nullptr);

private:
    // Asks the user to connect the standard, then takes it from the next sweeps (starting them).
    void MeasureStandard(orvi::TStandard Which);
    void Open();
    void Save();
    // The calibration or its use changed: the menu shows it, the choice is remembered.
    void CalibrationChanged();

    TSession& FSession;
    TRemembered& FRemembered;
    const TDialogs& FDialogs;
    TWindow FWindow;
    QAction* actUseCalibration;
};
