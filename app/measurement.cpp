// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement.h"

#include "core/readouts.h"
#include "core/settings.h"
#include "sweeplink.h"

#include <algorithm>

TMeasurement::TMeasurement(const TScanParameters& Initial, QObject* Parent)
    : QObject(Parent), FRequest(Initial) {}

bool TMeasurement::Take(TSweepLink& Link) {
    if (!Link.TakeSweep(FRequest, FRaw)) return false;
    ++FSweepsTaken;
    FConverted = false;
    const int32_t steps = std::clamp<int32_t>(FRequest.Steps, 0, kWorkBufSize / kBytesPerSample);
    FShowAveraged = FAverage.Depth() > 1;
    if (FShowAveraged)
        FAverage.Add({FRequest.Start, FRequest.End, steps, orvi::ClockHzOfDDSStep(FRequest.DDSStep)},
                     FRaw.get(), FAveraged.get());
    return true;
}

void TMeasurement::SetAveraging(int32_t Sweeps) {
    FAverage.SetDepth(Sweeps);
}

void TMeasurement::SetCalibration(const std::optional<orvi::TCalibration>& Cal) {
    FCalibration = Cal;
    FCorrection = orvi::TSweepCorrection();
    FConverted = false;
}

void TMeasurement::Convert(double CalRL) {
    if (FConverted && CalRL == FPointsCalRL) return;
    orvi::TLowSWRSearch lowSWR;
    // The buffer holds the largest sweep; never read past it whatever the steps say.
    const int32_t count = std::clamp<int32_t>(FRequest.Steps, 0, kWorkBufSize / kBytesPerSample);
    const uint8_t* raw = FShowAveraged ? FAveraged.get() : FRaw.get();
    FCorrected = false;
    FCorrectionText.clear();
    FNotCorrected.clear();
    if (FCalibration) {
        const orvi::TSweepSettings sweep{FRequest.Start, FRequest.End, count,
                                         orvi::ClockHzOfDDSStep(FRequest.DDSStep)};
        std::string refused;
        if (!FCorrection.Ready() || !(FCorrection.Sweep() == sweep))
            refused = FCorrection.Prepare(*FCalibration, sweep);
        FCorrected = refused.empty();
        FNotCorrected = refused;
        FCorrectionText = FCorrected ? orvi::CalibrationSummary(*FCalibration) : "not corrected: " + refused;
    }
    if (FCorrected) {
        FCorrection.Correct(raw, FPoints);
        for (int32_t i = 0; i < FPoints.Count(); ++i)
            lowSWR.Offer(i, FPoints.Get(i)->FSWR);
    } else {
        FPoints.ClearAndFree();
        FConversion.Prepare(CalRL, orvi::kDegPerCount);
        for (int32_t i = 0; i < count; ++i) {
            TVNAEntry* entry = FPoints.CreateAndAdd();
            FConversion.ConvertSample(
                *entry, raw + kBytesPerSample * i,
                orvi::PointFrequencyMHz(FRequest.Start, FRequest.End, FRequest.Steps, i));
            lowSWR.Offer(i, entry->FSWR);
        }
    }
    // No qualifying point means no lowest-SWR point.
    FLowSWR = lowSWR.Index();
    FPointsCalRL = CalRL;
    FConverted = true;
    emit Changed();
}
