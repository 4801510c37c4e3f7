// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

// The open/short/load calibration the program corrects with: the one at hand (measured here or read
// from a file), whether it is switched on, and a standard being measured. Every change of the
// calibration or of its use is told once; a standard measured here is kept at once in the working
// file, so that it is there in the next run.
class TCalibrationState : public QObject {
    Q_OBJECT

public:
    // WorkingFile: where standards measured here are kept (empty: nowhere).
    explicit TCalibrationState(const QString& WorkingFile, QObject* Parent = nullptr);

    const std::optional<orvi::TCalibration>& Calibration() const { return FCal; }
    // The file the calibration at hand was read from or last written to; empty for none.
    const QString& FileName() const { return FFileName; }
    bool Use() const { return FUse; }
    void SetUse(bool Use);
    // Switched on and complete: sweeps are corrected where it covers them.
    bool InUse() const { return FUse && FCal && FCal->Complete(); }

    // Reads the file as the calibration at hand; the message when it is refused (nothing changes).
    QString Open(const QString& Path);
    // Cal, read from the file FileName by the caller, is the calibration at hand.
    void Hold(orvi::TCalibration Cal, const QString& FileName);
    // Writes the calibration at hand whole to Path, which then is its file; the message when it can't.
    QString Save(const QString& Path);

    // Starts taking Which at Sweep from the sweeps that arrive from now on, Wanted of them averaged;
    // every one must have been asked for after the standard was connected.
    void BeginMeasure(orvi::TStandard Which, const orvi::TSweepRequest& Sweep, int32_t Wanted);
    bool Measuring() const { return FMeasuring.has_value(); }
    // Ends the taking of a standard: its sweeps must all come from one run after it was connected.
    // What to tell the user, or empty when nothing was being measured.
    QString CancelMeasure();
    // A sweep arrived: while a standard is being taken, it counts. When the standard is complete it
    // goes into the calibration at hand (a calibration of another range or steps is started afresh),
    // which is kept in the working file, and StandardTaken says what was done; unless it reads as
    // another standard, which StandardRefused tells.
    // Only a sweep taken while the standard was being measured (SweepTaken) is offered once the line
    // has borne it out: one on screen before the measurement began does not count.
    void OfferSweep(const orvi::TSweepRequest& Sweep, const uint8_t* Reply);
    void SweepTaken();
    // "Measuring the open: 2 of 4 sweeps"; empty while nothing is measured.
    QString MeasureText() const;

signals:
    void Changed();
    // A standard was taken: what the user should know (what is still missing, a failed write).
    void StandardTaken(const QString& Message);
    // A sweep offered while a standard is taken was not counted: why (other settings, a damaged sample).
    void SweepRefused(const QString& Why);
    // The sweeps of a standard read as another standard (StandardRefusal): why; the standard is not
    // taken and nothing changed.
    void StandardRefused(const QString& Why);

private:
    struct TMeasuring {
        orvi::TStandard Which;
        orvi::TStandardSweeps Sweeps;
        int32_t Wanted;
        bool Taken = false; // a sweep was taken since it began, and awaits the line's word
    };
    void Take(const TMeasuring& Done);
    // Save without telling: the file the calibration at hand is written to becomes its file.
    QString Write(const QString& Path);

    QString FWorkingFile;
    std::optional<orvi::TCalibration> FCal;
    QString FFileName;
    bool FUse = true;
    std::optional<TMeasuring> FMeasuring;
};
