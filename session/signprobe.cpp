// SPDX-License-Identifier: GPL-3.0-or-later
#include "signprobe.h"

#include "measurement.h"

#include <algorithm>

TSignProbe::TSignProbe(const TMeasurement& Measure, QObject* Parent) : QObject(Parent), FMeasure(Measure) {
    connect(&FMeasure, &TMeasurement::Changed, this, [this] { MeasurementChanged(); });
}

QString TSignProbe::Arm(const orvi::TProbe& Probe) {
    if (!FMeasure.DataAvailable() || FMeasure.Points().Count() == 0)
        return QStringLiteral("There is no sweep on screen to compare with: sweep the load first.");
    FArmed = Probe;
    FArmedAt = FMeasure.SweepsTaken();
    FWithout = orvi::SignReadings(FMeasure.Points());
    FRequest = FMeasure.Request();
    FSigns.clear();
    return {};
}

const std::vector<orvi::TToldSign>& TSignProbe::SignsFor(const orvi::TSweepRequest& Request) const {
    static const std::vector<orvi::TToldSign> none;
    return !FArmed && Request == FRequest ? FSigns : none;
}

TScreenSigns TSignProbe::ScreenSigns(std::span<const orvi::TSignReading> Readings) const {
    TScreenSigns out{orvi::TellSigns(Readings), false};
    const std::vector<orvi::TToldSign>& probed = SignsFor(FMeasure.Request());
    for (size_t i = 0; i < std::min(probed.size(), out.Signs.size()); ++i)
        if (probed[i].Grade == orvi::TSignGrade::Sure) {
            out.Signs[i] = probed[i];
            out.Probed = true;
        }
    return out;
}

void TSignProbe::MeasurementChanged() {
    // A new calibration converts the same sweep again: only a sweep taken since counts.
    if (!FArmed || FMeasure.SweepsTaken() == FArmedAt) return;
    if (FMeasure.Request() != FRequest) {
        FArmed.reset();
        emit Decided(QStringLiteral("The sweep with the part is of another range or steps: the sign was not "
                                    "told. Keep them as they are while you try again."));
        return;
    }
    const std::vector<orvi::TSignReading> with = orvi::SignReadings(FMeasure.Points());
    FSigns = orvi::ProbeSigns(FWithout, with, *FArmed);
    FArmed.reset();
    const auto told = std::count_if(FSigns.begin(), FSigns.end(), [](const orvi::TToldSign& S) {
        return S.Grade == orvi::TSignGrade::Sure;
    });
    emit Decided(QStringLiteral("The part told the sign of X at %1 of %2 points. Take it off the port: the "
                                "signs hold while the range and steps stay.")
                     .arg(told)
                     .arg(FSigns.size()));
}
