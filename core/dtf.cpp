// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dtf.h"

#include "core/conversion.h"
#include "core/numtext.h"
#include "core/request.h"
#include "core/settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace orvi {

namespace {

constexpr double kWordsPerTurn = 4294967296.0; // the DDS's 32-bit phase accumulator

// Samples worked on together: their recurrences are independent, so the processor overlaps them
// instead of waiting on one chain of dependent steps.
constexpr int32_t kBlock = 8;

// The Clenshaw sums S_j = Σ_k A[k] cos(k θ_j) for Count (at most kBlock) samples from TwoCos
// (2 cos θ_j each).
void CosineSums(std::span<const double> A, const double* TwoCos, int32_t Count, double* Out) {
    double tc[kBlock] = {}; // a short last block runs on zeros
    double b1[kBlock] = {};
    double b2[kBlock] = {};
    for (int32_t j = 0; j < Count; ++j)
        tc[j] = TwoCos[j];
    for (size_t k = A.size() - 1; k >= 1; --k) {
        const double a = A[k];
        for (int32_t j = 0; j < kBlock; ++j) {
            // a - b2 does not wait on the step before: the chain from b1 to b1 is a product and a sum.
            const double b0 = (a - b2[j]) + tc[j] * b1[j];
            b2[j] = b1[j];
            b1[j] = b0;
        }
    }
    for (int32_t j = 0; j < Count; ++j)
        Out[j] = A[0] + 0.5 * tc[j] * b1[j] - b2[j];
}

} // namespace

std::string DistanceBounds() {
    return "The longest distance must be a length above 0.";
}

std::string KaiserBetaBounds() {
    return "The window's beta must lie between 0 and " + FormatShortest(kMaxKaiserBeta) + ".";
}

std::string CheckVelocityFactor(double VelocityFactor) {
    if (VelocityFactor >= kMinVelocityFactor && VelocityFactor <= kMaxVelocityFactor) return {};
    return VelocityFactorBounds();
}

std::string VelocityFactorBounds() {
    return "The velocity factor must lie between " + FormatShortest(kMinVelocityFactor) + " and " +
           FormatShortest(kMaxVelocityFactor) + ".";
}

double RangeMetres(double StepHz, double VelocityFactor) {
    return VelocityFactor * kSpeedOfLight / (2.0 * StepHz);
}

double ResolutionMetres(double StepHz, int32_t Steps, double VelocityFactor) {
    return RangeMetres(StepHz * Steps, VelocityFactor);
}

THarmonicPlan PlanHarmonicSweep(double MaxDistanceMetres, double VelocityFactor, int32_t ClockHz,
                                int32_t TopKHz) {
    THarmonicPlan plan;
    if (std::string refusal = CheckVelocityFactor(VelocityFactor); !refusal.empty()) {
        plan.Message = std::move(refusal);
        return plan;
    }
    if (!(MaxDistanceMetres > 0.0) || !std::isfinite(MaxDistanceMetres)) {
        plan.Message = DistanceBounds();
        return plan;
    }
    // Every frequency word must fit 32 bits: the end lies below the clock.
    const auto clockTopKHz = static_cast<int64_t>(std::floor(kMaxFrequencyWord / DDSStepPerKHz(ClockHz)));
    const int64_t top = std::min<int64_t>({TopKHz, kEndMaxKHz, clockTopKHz});
    // Steps of 1 kHz from DC: the fewest steps need an end of kStepsMin + 1 kHz, and the end is
    // kEndMinKHz at least.
    if (top < std::max<int64_t>(kStepsMin + 1, kEndMinKHz)) {
        // Which bound leaves no room: a clock that low makes no frequency of a whole kHz at all.
        plan.Message =
            (clockTopKHz < std::min<int64_t>(TopKHz, kEndMaxKHz)
                 ? "At a DDS clock of " + std::to_string(ClockHz) +
                       " Hz every frequency must lie below the clock"
                 : "Below " + FormatMHz(static_cast<int32_t>(std::max<int64_t>(top, 0))) + " MHz") +
            ": there is no room for a sweep from DC, whose end can't be lower than " + FormatMHz(kEndMinKHz) +
            " MHz.";
        return plan;
    }
    // The largest whole-kHz step whose range still reaches the distance with the margin; held to the
    // top before it becomes a whole number, so that no distance overflows it.
    const double longest = RangeMetres(1000.0, VelocityFactor) / kRangeMargin;
    const double stepKHz = std::floor(std::min(longest / MaxDistanceMetres, static_cast<double>(top)));
    if (stepKHz < 1.0) {
        plan.Message = "At a velocity factor of " + FormatShortest(VelocityFactor) +
                       " the longest distance is " + FormatFixed(longest, 0) +
                       " m: the sweep's step can't be finer than 1 kHz.";
        return plan;
    }
    const auto step = static_cast<int64_t>(stepKHz);
    const int64_t steps = std::min<int64_t>(top / step - 1, kStepsMax);
    if (steps < kStepsMin || step * (steps + 1) < kEndMinKHz) {
        plan.Message = "A step of " + FormatMHz(static_cast<int32_t>(step)) + " MHz leaves fewer than " +
                       std::to_string(kStepsMin) + " steps below " + FormatMHz(static_cast<int32_t>(top)) +
                       " MHz: give a longer distance.";
        return plan;
    }
    plan.StartKHz = static_cast<int32_t>(step);
    plan.Steps = static_cast<int32_t>(steps);
    plan.EndKHz = static_cast<int32_t>(step * (steps + 1));
    const std::optional<double> hz = HarmonicStepHz(plan.StartKHz, plan.EndKHz, plan.Steps, ClockHz);
    if (!hz) {
        // The two words are the same product rounded the same way; a difference would be a change
        // of the request's rounding.
        plan.Message = "The DDS can't make a step of " + FormatMHz(plan.StartKHz) + " MHz from DC.";
        return plan;
    }
    // Fewer steps than the margin tell nothing apart within the distance asked.
    if (const double resolution = ResolutionMetres(*hz, plan.Steps, VelocityFactor);
        resolution > MaxDistanceMetres) {
        plan.Message = "Up to " + FormatMHz(plan.EndKHz) + " MHz the resolution is " +
                       FormatFixed(resolution, 0) + " m, coarser than the longest distance of " +
                       FormatShortest(MaxDistanceMetres) + " m: give a higher end or a longer distance.";
        return plan;
    }
    plan.StepHz = *hz;
    return plan;
}

std::optional<double> HarmonicStepHz(int32_t StartKHz, int32_t EndKHz, int32_t Steps, int32_t ClockHz) {
    if (Steps < 1 || EndKHz <= StartKHz || ClockHz <= 0) return std::nullopt;
    const TRequestWords words = RequestWords(StartKHz, EndKHz, Steps, DDSStepPerKHz(ClockHz));
    if (words.Start != words.Step || words.Step <= 0) return std::nullopt;
    return static_cast<double>(words.Step) * ClockHz / kWordsPerTurn;
}

double RealPart(const TVNAEntry& Point) {
    return Point.FMagnitude * std::cos(Point.FAngle / kDegPerRad);
}

void RealParts(const TVNAList& Points, std::vector<double>& Out) {
    Out.resize(static_cast<size_t>(Points.Count()));
    for (int32_t i = 0; i < Points.Count(); ++i)
        Out[static_cast<size_t>(i)] = RealPart(*Points.Get(i));
}

double ExtrapolateToDC(std::span<const double> Re) {
    if (Re.empty()) return 0.0;
    if (Re.size() == 1) return Re[0];
    return std::clamp((4.0 * Re[0] - Re[1]) / 3.0, -1.0, 1.0);
}

double KaiserWeight(int32_t K, int32_t N, double Beta) {
    const double x = static_cast<double>(K) / N;
    return std::cyl_bessel_i(0.0, Beta * std::sqrt(std::max(0.0, 1.0 - x * x))) /
           std::cyl_bessel_i(0.0, Beta);
}

std::string TDistanceTransform::Check(const TDistanceSettings& S) {
    if (!(S.StepHz > 0.0) || !std::isfinite(S.StepHz)) return "The step must be a frequency above 0 Hz.";
    if (S.Points < 1 || S.Points > kStepsMax)
        return "The sweep must have 1 to " + std::to_string(kStepsMax) + " points.";
    if (std::string refusal = CheckVelocityFactor(S.VelocityFactor); !refusal.empty()) return refusal;
    if (!(S.MaxMetres > 0.0) || !std::isfinite(S.MaxMetres)) return DistanceBounds();
    if (S.Samples < 2 || S.Samples > kMaxDistanceSamples)
        return "The distance takes 2 to " + std::to_string(kMaxDistanceSamples) + " samples.";
    if (!(S.KaiserBeta >= 0.0 && S.KaiserBeta <= kMaxKaiserBeta)) return KaiserBetaBounds();
    return {};
}

void TDistanceTransform::Prepare(const TDistanceSettings& Settings) {
    if (!FWeights.empty() && Settings == FSettings) return;
    if (const std::string refusal = Check(Settings); !refusal.empty()) throw std::invalid_argument(refusal);
    FSettings = Settings;
    const int32_t n = Settings.Points;
    FWeights.resize(static_cast<size_t>(n) + 1);
    double total = 0.0;
    for (int32_t k = 0; k <= n; ++k) {
        FWeights[static_cast<size_t>(k)] = KaiserWeight(k, n, Settings.KaiserBeta);
        total += FWeights[static_cast<size_t>(k)];
    }
    const double w0 = FWeights[0];
    FWeights[0] = w0 / total;
    for (int32_t k = 1; k <= n; ++k)
        FWeights[static_cast<size_t>(k)] *= 2.0 / total;

    FSampleMetres = Settings.MaxMetres / (Settings.Samples - 1);
    const double radiansPerMetre =
        4.0 * std::numbers::pi * Settings.StepHz / (Settings.VelocityFactor * kSpeedOfLight);
    FTwoCos.resize(static_cast<size_t>(Settings.Samples));
    for (int32_t j = 0; j < Settings.Samples; ++j)
        FTwoCos[static_cast<size_t>(j)] = 2.0 * std::cos(radiansPerMetre * Distance(j));
    FStepScale = 2.0 * total * FSampleMetres / (w0 * RangeMetres(Settings.StepHz, Settings.VelocityFactor));
    FCoefficients.resize(static_cast<size_t>(n) + 1);
}

void TDistanceTransform::Run(std::span<const double> Re, std::span<double> Impulse, std::span<double> Step) {
    const auto n = static_cast<size_t>(FSettings.Points);
    const auto samples = static_cast<size_t>(FSettings.Samples);
    if (FWeights.empty() || Re.size() != n || Impulse.size() != samples || Step.size() != samples)
        throw std::invalid_argument("the transform's sizes differ from its settings");
    FCoefficients[0] = FWeights[0] * ExtrapolateToDC(Re);
    for (size_t k = 1; k <= n; ++k)
        FCoefficients[k] = FWeights[k] * Re[k - 1];
    for (size_t j = 0; j < samples; j += kBlock) {
        const auto count = static_cast<int32_t>(std::min<size_t>(kBlock, samples - j));
        CosineSums(FCoefficients, FTwoCos.data() + j, count, Impulse.data() + j);
    }
    Step[0] = 0.0;
    for (size_t j = 1; j < samples; ++j)
        Step[j] = Step[j - 1] + 0.5 * (Impulse[j - 1] + Impulse[j]) * FStepScale;
}

int32_t DistanceSamples(double MaxMetres, double ResolutionMetres) {
    const double wanted = std::ceil(kSamplesPerResolution * MaxMetres / ResolutionMetres) + 1.0;
    if (!(wanted > kDefaultDistanceSamples)) return kDefaultDistanceSamples; // NaN too
    return static_cast<int32_t>(std::min<double>(wanted, kMaxDistanceSamples));
}

std::string DistanceCsv(const TDistanceTransform& Transform, std::span<const double> Impulse,
                        std::span<const double> Step) {
    std::string text = "distance_m,impulse_abs,step,reflection,return_loss_db\n";
    for (size_t j = 0; j < Impulse.size() && j < Step.size(); ++j)
        text += FormatFixed(Transform.Distance(static_cast<int32_t>(j)), 4) + "," +
                FormatFixed(std::fabs(Impulse[j]), 6) + "," + FormatFixed(Step[j], 6) + "," +
                FormatFixed(Impulse[j], 6) + "," + FormatFixed(DistanceReturnLossDb(Impulse[j]), 2) + "\n";
    return text;
}

double DistanceReturnLossDb(double Reflection) {
    const double floor = std::pow(10.0, -kDistanceReturnLossFloorDb / 20.0);
    const double magnitude = std::fabs(Reflection);
    // A NaN reads as nothing reflected, not as a number.
    if (!(magnitude > floor)) return kDistanceReturnLossFloorDb;
    return -20.0 * std::log10(magnitude);
}

void FindPeaks(std::span<const double> Impulse, double SampleMetres, double Threshold, size_t MaxPeaks,
               std::vector<TDistancePeak>& Out) {
    Out.clear();
    const size_t n = Impulse.size();
    const auto at = [&](size_t I) { return std::fabs(Impulse[I]); };
    for (size_t i = 0; i < n; ++i) {
        const double here = at(i);
        if (here < Threshold) continue;
        // A flat top counts once, from its first sample; the parabola puts it between the two.
        if (i > 0 && !(here > at(i - 1))) continue;
        if (i + 1 < n && here < at(i + 1)) continue;
        double offset = 0.0;
        double height = here;
        if (i > 0 && i + 1 < n) {
            const double left = at(i - 1);
            const double right = at(i + 1);
            const double curve = left - 2.0 * here + right;
            if (curve < 0.0) {
                offset = 0.5 * (left - right) / curve;
                height = here - 0.25 * (left - right) * offset;
            }
        }
        Out.push_back({(static_cast<double>(i) + offset) * SampleMetres, std::copysign(height, Impulse[i])});
    }
    std::stable_sort(Out.begin(), Out.end(), [](const TDistancePeak& A, const TDistancePeak& B) {
        return std::fabs(A.Reflection) > std::fabs(B.Reflection);
    });
    if (Out.size() > MaxPeaks) Out.resize(MaxPeaks);
}

std::optional<TDistancePeak> LargestPeak(std::span<const TDistancePeak> Peaks, double ResolutionMetres) {
    const double near = 0.5 * ResolutionMetres;
    std::optional<TDistancePeak> largest;
    for (const TDistancePeak& p : Peaks)
        if (p.Metres > near && (!largest || std::fabs(p.Reflection) > std::fabs(largest->Reflection)))
            largest = p;
    return largest;
}

std::optional<TDistancePeak> CableEnd(std::span<const TDistancePeak> Peaks, double ResolutionMetres,
                                      double LastMetres) {
    const double near = 0.5 * ResolutionMetres;
    double largest = 0.0;
    for (const TDistancePeak& p : Peaks)
        if (p.Metres > near && p.Metres < LastMetres) largest = std::max(largest, std::fabs(p.Reflection));
    std::optional<TDistancePeak> end;
    for (const TDistancePeak& p : Peaks)
        if (p.Metres > near && p.Metres < LastMetres && largest > 0.0 &&
            std::fabs(p.Reflection) >= kStrongPeakShare * largest && (!end || p.Metres < end->Metres))
            end = p;
    return end;
}

double ElectricalDegrees(double Metres, double VelocityFactor, double Hz) {
    return 360.0 * Metres * Hz / (VelocityFactor * kSpeedOfLight);
}

double OpenLineLossDb(double ReturnLossDb) {
    return 0.5 * ReturnLossDb;
}

std::string LossText(double LossDb) {
    if (LossDb < 0.0) return "below the readings' resolution";
    return FormatFixed(LossDb, 2) + " dB";
}

void OpenLineLosses(const TVNAList& Points, std::vector<double>& Out) {
    Out.resize(static_cast<size_t>(Points.Count()));
    for (int32_t i = 0; i < Points.Count(); ++i)
        Out[static_cast<size_t>(i)] = OpenLineLossDb(Points.Get(i)->FReturnLoss);
}

} // namespace orvi
