// SPDX-License-Identifier: GPL-3.0-or-later
#include "dtfplanner.h"

#include <algorithm>
#include <cmath>
#include <utility>

TDtfPlanner::TDtfPlanner(std::function<int32_t()> ClockHz,
                         std::function<std::string(const orvi::TNarrowBand&)> TakeSweep,
                         std::function<void()> ReleaseSweep)
    : FClockHz(std::move(ClockHz)), FTakeSweep(std::move(TakeSweep)), FReleaseSweep(std::move(ReleaseSweep)) {
}

std::string TDtfPlanner::Replan(double DistanceMetres, double VelocityFactor, int32_t TopKHz) {
    const orvi::THarmonicPlan plan =
        orvi::PlanHarmonicSweep(DistanceMetres, VelocityFactor, FClockHz(), TopKHz);
    if (!plan.Ok()) return plan.Message;
    if (std::string refusal = FTakeSweep({plan.StartKHz, plan.EndKHz, plan.Steps}); !refusal.empty())
        return refusal;
    FDistanceMetres = DistanceMetres;
    FVelocityFactor = VelocityFactor;
    FTopKHz = TopKHz;
    FPlan = plan;
    FSweeping = true;
    return {};
}

void TDtfPlanner::GiveBack() {
    if (FSweeping) FReleaseSweep();
    FSweeping = false;
}

void TDtfPlanner::Clear() {
    FTransformed = false;
    FPeaks.clear();
    FFarEnd.reset();
    FLosses.clear();
    FCableLength.reset();
}

void TDtfPlanner::Take(const TVNAList& Points, const orvi::TSweepRequest& Request) {
    Clear();
    orvi::OpenLineLosses(Points, FLosses);
    const std::optional<double> stepHz =
        orvi::HarmonicStepHz(Request.StartKHz, Request.EndKHz, Request.Steps, Request.ClockHz);
    if (!stepHz || Points.Count() != Request.Steps) return;
    FResolution = orvi::ResolutionMetres(*stepHz, Request.Steps, FVelocityFactor);
    orvi::TDistanceSettings settings;
    settings.StepHz = *stepHz;
    settings.Points = Request.Steps;
    settings.VelocityFactor = FVelocityFactor;
    settings.MaxMetres = FDistanceMetres;
    settings.Samples = orvi::DistanceSamples(FDistanceMetres, FResolution);
    settings.KaiserBeta = FBeta;
    if (!orvi::TDistanceTransform::Check(settings).empty()) return;
    FTransform.Prepare(settings);
    orvi::RealParts(Points, FRe);
    FImpulse.resize(static_cast<size_t>(settings.Samples));
    FStep.resize(FImpulse.size());
    FTransform.Run(FRe, FImpulse, FStep);
    double largest = 0.0;
    for (const double h : FImpulse)
        largest = std::max(largest, std::fabs(h));
    orvi::FindPeaks(FImpulse, FTransform.SampleMetres(), kPeakShare * largest, FImpulse.size(), FPeaks);
    FFarEnd = orvi::CableEnd(FPeaks, FResolution, FTransform.Distance(settings.Samples - 1));
    FTransformed = true;
    if (FLengthAsked) FCableLength = FFarEnd;
}

size_t TDtfPlanner::SampleNear(double Metres) const {
    return static_cast<size_t>(std::clamp(std::round(Metres / FTransform.SampleMetres()), 0.0,
                                          static_cast<double>(FImpulse.size()) - 1.0));
}

double TDtfPlanner::ElectricalDegrees() const {
    return FCableLength ? orvi::ElectricalDegrees(FCableLength->Metres, FVelocityFactor, FDegreesMHz * 1e6)
                        : 0.0;
}
