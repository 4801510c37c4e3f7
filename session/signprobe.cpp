// SPDX-License-Identifier: GPL-3.0-or-later
#include "signprobe.h"

#include "measurement.h"
#include "sweeplink.h"

#include <algorithm>

TSignProbe::TSignProbe(const TMeasurement& Measure, const TSweepLink& Link, QObject* Parent)
    : QObject(Parent), FMeasure(Measure), FLink(Link) {
    connect(&FMeasure, &TMeasurement::Changed, this, [this] { MeasurementChanged(); });
}

QString TSignProbe::Arm(const orvi::TProbe& Probe) {
    if (!FMeasure.DataAvailable() || FMeasure.Points().Count() == 0)
        return QStringLiteral("There is no sweep on screen to compare with: sweep the load first.");
    FState = TState::Waiting;
    FProbe = Probe;
    FWithout = orvi::SignReadings(FMeasure.Points());
    FWith.clear();
    FRequest = FMeasure.Request();
    FSigns.clear();
    return {};
}

void TSignProbe::PartFitted() {
    if (FState != TState::Waiting) return;
    FState = TState::Measuring;
    FFittedAfter = FLink.SweepsBegun();
}

void TSignProbe::Cancel() {
    if (!Armed()) return;
    FState = TState::Idle;
    FWithout.clear();
}

const std::vector<orvi::TToldSign>& TSignProbe::SignsFor(const orvi::TSweepRequest& Request) const {
    static const std::vector<orvi::TToldSign> none;
    return FState == TState::Decided && Request == FRequest ? FSigns : none;
}

TScreenSigns TSignProbe::ScreenSigns(std::span<const orvi::TSignReading> Readings) const {
    const orvi::TSignBasis basis =
        FMeasure.Corrected() ? orvi::TSignBasis::Calibrated : orvi::TSignBasis::Uncalibrated;
    TScreenSigns out{orvi::TellSigns(Readings, basis), false};
    // The decisions are of the load without the part: not of the sweep with it, nor of another load.
    if (FState != TState::Decided || FMeasure.Request() != FRequest ||
        !orvi::SameReadings(Readings, FWithout))
        return out;
    for (size_t i = 0; i < std::min(FSigns.size(), out.Signs.size()); ++i)
        if (FSigns[i].Grade == orvi::TSignGrade::Sure) {
            out.Signs[i] = FSigns[i];
            out.Probed = true;
        }
    return out;
}

void TSignProbe::MeasurementChanged() {
    const bool newPoints = FMeasure.SweepsShown() != FShownAt;
    FShownAt = FMeasure.SweepsShown();
    if (FState != TState::Decided || !newPoints) return;
    const std::vector<orvi::TSignReading> shown = orvi::SignReadings(FMeasure.Points());
    if (FMeasure.Request() == FRequest &&
        (orvi::SameReadings(shown, FWithout) || orvi::SameReadings(shown, FWith)))
        return;
    Drop(QStringLiteral("The sweep on screen no longer reads as the load the part told the sign of: its "
                        "signs are dropped. Tell the sign again for this load."));
}

void TSignProbe::SweepConfirmed() {
    // Only a sweep begun after the part was fitted is the one with it.
    if (FState == TState::Measuring && FMeasure.SweepBegun() > FFittedAfter) Measure();
}

void TSignProbe::Measure() {
    if (FMeasure.Request() != FRequest) {
        Drop(QStringLiteral("The sweep with the part is of another range or steps: the sign was not "
                            "told. Keep them as they are while you try again."));
        return;
    }
    std::vector<orvi::TSignReading> with = orvi::SignReadings(FMeasure.Points());
    if (!orvi::ProbeAgreement(FWithout, with, *FProbe).Holds()) {
        // Uncalibrated, the bridge's own errors move |X| by more than the readings' resolution.
        Drop(QStringLiteral("The sweep with the part matches neither sign: is it in series, and of the value "
                            "given? The sign was not told. Take the part off, sweep the load alone and try "
                            "again%1.")
                 .arg(FMeasure.Corrected() ? QString()
                                           : QStringLiteral(" (without a calibration the bridge's own errors "
                                                            "can keep the sweeps from matching: calibrate "
                                                            "first)")));
        return;
    }
    FSigns = orvi::ProbeSigns(FWithout, with, *FProbe);
    FWith = std::move(with);
    FState = TState::Decided;
    const auto told = std::count_if(FSigns.begin(), FSigns.end(), [](const orvi::TToldSign& S) {
        return S.Grade == orvi::TSignGrade::Sure;
    });
    emit Decided(QStringLiteral("The part told the sign of X at %1 of %2 points. Stop, take it off the port "
                                "and sweep again: the signs hold while the sweep on screen reads as this "
                                "load, and the range and steps stay.")
                     .arg(told)
                     .arg(FSigns.size()));
}

void TSignProbe::Drop(const QString& Message) {
    FState = TState::Idle;
    FSigns.clear();
    FWithout.clear();
    FWith.clear();
    emit Decided(Message);
}
