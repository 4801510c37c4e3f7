// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement.h"

#include "core/numtext.h"
#include "core/readouts.h"
#include "sweeplink.h"

#include <algorithm>

TMeasurement::TMeasurement(const orvi::TSweepRequest& Initial, QObject* Parent)
    : QObject(Parent), FRequest(Initial) {}

bool TMeasurement::Take(TSweepLink& Link) {
    // The sweep on screen is set aside by swapping buffers, the one set aside before going to the link
    // for its next delivery: nothing is copied or allocated.
    std::swap(FRaw, FPrevRaw);
    const orvi::TSweepRequest previous = FRequest;
    if (!Link.TakeSweep(FRequest, FRaw)) {
        std::swap(FRaw, FPrevRaw);
        return false;
    }
    FPrevRequest = previous;
    FPrevMeasured = FDataAvailable && FSweepsTaken > 0 && FSavedName.isEmpty();
    FPrevShowAveraged = FShowAveraged;
    FPrevSweepBegun = FSweepBegun;
    std::swap(FAveraged, FPrevAveraged);
    FConfirmPending = true;
    ++FSweepsTaken;
    ++FSweepsShown;
    FSweepBegun = Link.TakenBegun();
    FConverted = false;
    FSavedName.clear();
    const int32_t steps = std::clamp<int32_t>(FRequest.Steps, 0, kWorkBufSize / kBytesPerSample);
    FShowAveraged = FAverage.Depth() > 1;
    if (FShowAveraged) {
        const orvi::TSweepRequest sweep{FRequest.StartKHz, FRequest.EndKHz, steps, FRequest.ClockHz};
        // Averaged with the load before, a new one would read as neither.
        if (FAverage.NewLoad(sweep, FRaw.get())) FAverage.Restart();
        FAverage.Add(sweep, FRaw.get(), FAveraged.get());
    }
    return true;
}

void TMeasurement::RestartAveraging() {
    FAverage.Restart();
}

int32_t TMeasurement::SweepsAveraged() const {
    return FShowAveraged && FSavedName.isEmpty() ? FAverage.Count() : 0;
}

bool TMeasurement::Confirm() {
    if (!FConfirmPending) return false;
    FConfirmPending = false;
    ++FSweepsConfirmed;
    return true;
}

bool TMeasurement::Withdraw() {
    if (!FConfirmPending) return false;
    FConfirmPending = false;
    // Of the same depth: the average holds the withdrawn sweep, so it starts afresh.
    FAverage.SetDepth(FAverage.Depth());
    ++FSweepsShown;
    FConverted = false;
    FSweepBegun = FPrevMeasured ? FPrevSweepBegun : 0;
    if (!FPrevMeasured) {
        FDataAvailable = false;
        FPoints.ClearAndFree();
        FLowSWR = -1;
        emit Changed();
        return true;
    }
    std::swap(FRaw, FPrevRaw);
    std::swap(FAveraged, FPrevAveraged);
    FRequest = FPrevRequest;
    FShowAveraged = FPrevShowAveraged;
    FPrevMeasured = false;
    return true;
}

void TMeasurement::ShowSaved(const std::vector<TVNAEntry>& Points, const orvi::TSweepRequest& Request,
                             const QString& Name) {
    FConfirmPending = false;
    FRequest = Request;
    FSavedName = Name;
    ++FSweepsShown;
    FSweepBegun = 0;
    FPoints.ClearAndFree();
    orvi::TLowSWRSearch lowSWR;
    for (const TVNAEntry& e : Points)
        lowSWR.Offer(FPoints.Add(e), e);
    FLowSWR = lowSWR.Index();
    FPointsCalRL = 0.0; // nothing added here
    FCorrected = false;
    FUncertainty.clear();
    FConverted = true;
    FDataAvailable = true;
    emit Changed();
}

void TMeasurement::SetAveraging(int32_t Sweeps) {
    FAverage.SetDepth(Sweeps);
}

void TMeasurement::SetCalibration(const std::optional<orvi::TCalibration>& Cal) {
    if (Cal == FCalibration) return;
    FCalibration = Cal;
    FSummary = Cal ? orvi::CalibrationSummary(*Cal) : std::string();
    FJudgedFor.reset();
    FConverted = false;
}

std::string TMeasurement::CorrectionText() const {
    if (!FCalibration) return {};
    if (!FCorrected) return "not corrected: " + NotCorrectedReason();
    return FSummary;
}

std::string TMeasurement::CorrectionQuality() const {
    if (!FCorrected) return {};
    // The directivity floor: no SWR below this is told apart from a perfect match.
    return orvi::CalibrationQuality(FFloorSWR, orvi::SpreadOf(FUncertainty));
}

std::string TMeasurement::CorrectionWarning() const {
    return FCorrected ? orvi::PoorFloorWarning(FFloorSWR) : std::string();
}

const std::string& TMeasurement::NotCorrectedReason() const {
    static const std::string saved = kSavedNotCorrected;
    return FSavedName.isEmpty() ? FNotCorrected : saved;
}

void TMeasurement::Convert(double CalRL) {
    // A saved sweep was converted when it was measured.
    if (!FSavedName.isEmpty()) return;
    if (FConverted && CalRL == FPointsCalRL) return;
    // The flat return-loss calibration cancels in the correction: corrected points stay as they are.
    if (FConverted && FCorrected) {
        FPointsCalRL = CalRL;
        return;
    }
    orvi::TLowSWRSearch lowSWR;
    // The buffer holds the largest sweep; never read past it whatever the steps say.
    const int32_t count = std::clamp<int32_t>(FRequest.Steps, 0, kWorkBufSize / kBytesPerSample);
    const uint8_t* raw = FShowAveraged ? FAveraged.get() : FRaw.get();
    FCorrected = false;
    if (FCalibration) {
        const orvi::TSweepRequest sweep{FRequest.StartKHz, FRequest.EndKHz, count, FRequest.ClockHz};
        // Judged once per request: the terms prepared, or why the calibration does not cover it.
        if (FJudgedFor != sweep) {
            FJudgedFor = sweep;
            FNotCorrected = FCorrection.Prepare(*FCalibration, sweep);
            FFloorSWR = 1.0;
            if (FNotCorrected.empty())
                for (int32_t i = 0; i < count; ++i)
                    FFloorSWR = std::max(FFloorSWR, orvi::BestSWR(FCorrection.Terms(i)));
        }
        FCorrected = FNotCorrected.empty();
    }
    FUncertainty.clear();
    if (FCorrected) {
        FCorrection.Correct(raw, FPoints);
        FUncertainty.resize(static_cast<size_t>(FPoints.Count()));
        for (int32_t i = 0; i < FPoints.Count(); ++i) {
            lowSWR.Offer(i, *FPoints.Get(i));
            FUncertainty[static_cast<size_t>(i)] =
                orvi::ReturnLossUncertainty(FCorrection.Terms(i), FPoints.Get(i)->FMagnitude);
        }
    } else {
        FPoints.ClearAndFree();
        FConversion.Prepare(CalRL, orvi::kDegPerCount);
        for (int32_t i = 0; i < count; ++i) {
            TVNAEntry* entry = FPoints.CreateAndAdd();
            FConversion.ConvertSample(
                *entry, raw + kBytesPerSample * i,
                orvi::PointFrequencyMHz(FRequest.StartKHz, FRequest.EndKHz, FRequest.Steps, i));
            lowSWR.Offer(i, *entry);
        }
    }
    // No qualifying point means no lowest-SWR point.
    FLowSWR = lowSWR.Index();
    FPointsCalRL = CalRL;
    FConverted = true;
    emit Changed();
}
