// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibrationstate.h"

#include "core/calibrationfile.h"
#include "core/sweepexport.h"
#include "filewrite.h"

#include <QDir>
#include <QStringList>
#include <chrono>

namespace {

QString Str(std::string_view S) {
    return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size()));
}

} // namespace

TCalibrationState::TCalibrationState(const QString& WorkingFile, QObject* Parent)
    : QObject(Parent), FWorkingFile(WorkingFile) {}

void TCalibrationState::SetUse(bool Use) {
    if (Use == FUse) return;
    FUse = Use;
    emit Changed();
}

QString TCalibrationState::Open(const QString& Path) {
    orvi::TCalibrationRead read = orvi::ReadCalibrationFile(Path.toStdString());
    if (!read.Calibration)
        return QStringLiteral("The calibration \"%1\" was not opened.\n%2")
            .arg(QDir::toNativeSeparators(Path), Str(read.Message));
    Hold(std::move(*read.Calibration), Path);
    return {};
}

void TCalibrationState::Hold(orvi::TCalibration Cal, const QString& FileName) {
    FCal = std::move(Cal);
    FFileName = FileName;
    emit Changed();
}

QString TCalibrationState::Save(const QString& Path) {
    const QString failure = Write(Path);
    if (failure.isEmpty()) emit Changed();
    return failure;
}

QString TCalibrationState::Write(const QString& Path) {
    if (!FCal)
        return QStringLiteral(
            "There is no calibration to save: take the open, the short and the load first.");
    const std::string text = orvi::CalibrationFileText(*FCal);
    const QString failure =
        WriteWholeFile(Path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    if (failure.isEmpty()) FFileName = Path;
    return failure;
}

void TCalibrationState::BeginMeasure(orvi::TStandard Which, const orvi::TSweepRequest& Sweep,
                                     int32_t Wanted) {
    FMeasuring.emplace(TMeasuring{Which, orvi::TStandardSweeps(Sweep, Wanted), Wanted});
}

QString TCalibrationState::CancelMeasure() {
    if (!FMeasuring) return {};
    const QString name = Str(orvi::StandardName(FMeasuring->Which));
    FMeasuring.reset();
    return QStringLiteral("The measurement of the %1 is cancelled: its sweeps must come from one run. "
                          "Measure the %1 again.")
        .arg(name);
}

void TCalibrationState::SweepTaken() {
    if (FMeasuring) FMeasuring->Taken = true;
}

void TCalibrationState::OfferSweep(const orvi::TSweepRequest& Sweep, const uint8_t* Reply) {
    if (!FMeasuring || !FMeasuring->Taken) return;
    FMeasuring->Taken = false;
    // A sweep of other settings (the range changed meanwhile) is not of this standard's sweep, and a
    // damaged sample would spoil every sweep it corrects.
    if (const std::string refused = FMeasuring->Sweeps.Add(Sweep, Reply); !refused.empty()) {
        emit SweepRefused(Str(refused));
        return;
    }
    if (!FMeasuring->Sweeps.Done()) return;
    const TMeasuring done = std::move(*FMeasuring);
    FMeasuring.reset();
    Take(done);
}

QString TCalibrationState::MeasureText() const {
    if (!FMeasuring) return {};
    return QStringLiteral("Measuring the %1: %2 of %3 sweeps")
        .arg(Str(orvi::StandardName(FMeasuring->Which)))
        .arg(FMeasuring->Sweeps.Count())
        .arg(FMeasuring->Wanted);
}

void TCalibrationState::Take(const TMeasuring& Done) {
    const orvi::TCalibration taken = Done.Sweeps.Calibration(
        Done.Which, ORVI_VERSION, orvi::IsoDateTimeUtc(std::chrono::system_clock::now()));
    const QString name = Str(orvi::StandardName(Done.Which));
    QString message = QStringLiteral("The %1 is taken (%2 sweeps averaged).").arg(name).arg(Done.Wanted);
    // Standards of another range, steps or clock can't be mixed with this one.
    orvi::TCalibration next = FCal.value_or(taken);
    const bool dropped = FCal && !orvi::ReplaceStandard(next, taken, Done.Which).empty();
    if (dropped) next = taken;
    // A standard that reads as another would spoil every sweep it corrects: nothing changes.
    if (const std::string refusal = orvi::StandardRefusal(next, Done.Which); !refusal.empty()) {
        emit StandardRefused(
            QStringLiteral("%1\nThe %2 is not taken; the calibration is as it was.").arg(Str(refusal), name));
        emit Changed(); // no longer measuring
        return;
    }
    if (dropped) message += QStringLiteral(" The standards taken at another range or steps were dropped.");
    FCal = std::move(next);
    QStringList missing;
    for (const orvi::TStandard s : orvi::kAllStandards)
        if (!FCal->Of(s).Present()) missing << Str(orvi::StandardName(s));
    if (const std::string swapped = orvi::SwapNote(*FCal); !swapped.empty())
        message += QLatin1Char(' ') + Str(swapped);
    if (!missing.isEmpty())
        message += QStringLiteral(" Still to take: %1.").arg(missing.join(QStringLiteral(", ")));
    else if (FUse)
        message += QStringLiteral(" The calibration is complete and in use.");
    else
        message +=
            QStringLiteral(" The calibration is complete; Calibration > Use calibration switches it on.");
    FFileName.clear();
    if (!FWorkingFile.isEmpty()) {
        const QString failure = Write(FWorkingFile);
        if (!failure.isEmpty()) message += QLatin1Char('\n') + failure;
    }
    emit Changed();
    emit StandardTaken(message);
}
