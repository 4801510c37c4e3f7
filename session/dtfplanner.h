// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/dtf.h"
#include "core/settings.h"
#include "core/tuning.h"
#include "core/vnalist.h"
#include "sweepowner.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the distance-to-fault view decides and computes, without a widget: the harmonic sweep planned
// for the user's choices and handed to the window in place of its range and steps, the transform of
// each sweep on screen that lies on a harmonic grid, its peaks and far end, the loss of a line open at
// its far end, and the cable length measured from it.
class TDtfPlanner {
public:
    // The share of the largest peak a peak needs to count.
    static constexpr double kPeakShare = 0.05;
    // The frequency the electrical length is told at, until another is set.
    static constexpr double kDefaultDegreesMHz = 10.0;

    // ClockHz: the DDS clock planned with. TakeSweep: has the window sweep a band in place of its range
    // and steps, giving the refusal or empty. ReleaseSweep: gives the window's range and steps back.
    TDtfPlanner(std::function<int32_t()> ClockHz,
                std::function<std::string(const orvi::TNarrowBand&)> TakeSweep,
                std::function<void()> ReleaseSweep);

    // ---- the user's choices in use ----
    double DistanceMetres() const { return FDistanceMetres; }
    double VelocityFactor() const { return FVelocityFactor; }
    int32_t TopKHz() const { return FTopKHz; }
    double Beta() const { return FBeta; }
    double DegreesMHz() const { return FDegreesMHz; }
    // Taken as they are, without planning: a velocity factor before there is a plan to change, the
    // window's beta (0 .. kMaxKaiserBeta) for the next Take, the frequency of the electrical length
    // (above 0).
    void SetVelocityFactor(double VelocityFactor) { FVelocityFactor = VelocityFactor; }
    void SetBeta(double Beta) { FBeta = Beta; }
    void SetDegreesMHz(double MHz) { FDegreesMHz = MHz; }

    // ---- the plan ----
    // Plans for these and has the window sweep the plan; the values are kept only then. The refusal
    // (the plan's, else the window's), or empty.
    std::string Replan(double DistanceMetres, double VelocityFactor, int32_t TopKHz);
    const orvi::THarmonicPlan& Plan() const { return FPlan; }
    // True while the plan is what the window sweeps.
    bool Sweeping() const { return FSweeping; }
    // Another view's sweep took the plan's place: the window's range is no longer the plan's to give back.
    void TakenOver() { FSweeping = false; }
    // Gives the window's range and steps back while the plan has it.
    void GiveBack();

    // ---- the sweep on screen ----
    // Its open-line losses, and its transform when it lies on a harmonic grid, with the choices in use.
    void Take(const TVNAList& Points, const orvi::TSweepRequest& Request);
    // No sweep: nothing transformed, no losses.
    void Clear();
    // True when the sweep taken lies on a harmonic grid and was transformed.
    bool Transformed() const { return FTransformed; }
    // Of the sweep last transformed: its resolution, step, steps and the distance the line repeats at.
    double ResolutionMetres() const { return FResolution; }
    double StepHz() const { return FTransform.Settings().StepHz; }
    int32_t Steps() const { return FTransform.Settings().Points; }
    double RangeMetres() const { return orvi::RangeMetres(StepHz(), FVelocityFactor); }
    // Its samples over distance: |h| and the step response, and where they stand.
    const std::vector<double>& Impulse() const { return FImpulse; }
    const std::vector<double>& Step() const { return FStep; }
    double SampleMetres() const { return FTransform.SampleMetres(); }
    double Distance(int32_t Sample) const { return FTransform.Distance(Sample); }
    // The sample nearest Metres, held to the samples there are; only while Transformed().
    size_t SampleNear(double Metres) const;
    // The peaks of |h| of at least kPeakShare of the largest, largest first.
    const std::vector<orvi::TDistancePeak>& Peaks() const { return FPeaks; }
    // The far end of an open or shorted cable in the sweep taken; none when none was found.
    const std::optional<orvi::TDistancePeak>& FarEnd() const { return FFarEnd; }
    // Half the return loss at each point of the sweep taken.
    const std::vector<double>& Losses() const { return FLosses; }

    // ---- the cable length ----
    // The far end of the sweep transformed becomes the cable length; none when nothing is transformed.
    // From then on each sweep taken measures it again, so that it never tells of a line gone.
    void MeasureCableLength() {
        FLengthAsked = true;
        FCableLength = FTransformed ? FFarEnd : std::nullopt;
    }
    // True once the length was asked for: it follows every sweep taken.
    bool CableLengthAsked() const { return FLengthAsked; }
    // The length of the sweep last taken; none before it was asked for or when no far end was found.
    const std::optional<orvi::TDistancePeak>& CableLength() const { return FCableLength; }
    // The cable length's electrical length at DegreesMHz(), in degrees; only with a length measured.
    double ElectricalDegrees() const;

private:
    std::function<int32_t()> FClockHz;
    std::function<std::string(const orvi::TNarrowBand&)> FTakeSweep;
    std::function<void()> FReleaseSweep;

    double FDistanceMetres = orvi::kDefaultMaxDistanceMetres;
    double FVelocityFactor = orvi::kDefaultVelocityFactor;
    int32_t FTopKHz = orvi::kEndMaxKHz;
    double FBeta = orvi::kDefaultKaiserBeta;
    double FDegreesMHz = kDefaultDegreesMHz;

    orvi::THarmonicPlan FPlan;
    bool FSweeping = false;

    bool FTransformed = false;
    double FResolution = 0.0;
    orvi::TDistanceTransform FTransform;
    std::vector<double> FRe;
    std::vector<double> FImpulse;
    std::vector<double> FStep;
    std::vector<orvi::TDistancePeak> FPeaks;
    std::vector<double> FLosses;
    std::optional<orvi::TDistancePeak> FFarEnd;
    std::optional<orvi::TDistancePeak> FCableLength;
    bool FLengthAsked = false;
};
