// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/vnalist.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Distance to fault: a low-pass transform of the real part of the reflection over distance along a
// feed line. The instrument gives |Γ| and the angle without its sign; Re Γ = |Γ| cos φ needs no sign,
// and it is the spectrum of the even part of the line's impulse response. The response is causal, so
// beyond the port it is twice that even part.
//
// The sweep lies on a harmonic grid: f_k = k Δf for k = 1 .. N (the start word equal to the step
// word), so the points are the cosine series of a response that repeats every VF c / (2 Δf) metres.
// Widget-free.
namespace orvi {

inline constexpr double kSpeedOfLight = 299792458.0; // m/s
inline constexpr double kDefaultVelocityFactor = 0.66;
inline constexpr double kMinVelocityFactor = 0.1; // below any real line; keeps the range finite
inline constexpr double kMaxVelocityFactor = 1.0;
inline constexpr double kDefaultKaiserBeta = 6.0;
inline constexpr double kMaxKaiserBeta = 20.0;
inline constexpr double kDefaultMaxDistanceMetres = 100.0;
inline constexpr int32_t kDefaultDistanceSamples = 1000;
inline constexpr int32_t kMaxDistanceSamples = 8000;

// The refusal of a longest distance not above 0 (in any unit): "The longest distance must be a length
// above 0."
std::string DistanceBounds();
// The refusal of a window's beta outside 0 .. kMaxKaiserBeta: "The window's beta must lie between 0
// and 20."
std::string KaiserBetaBounds();

// The one-line refusal of a velocity factor, or empty when it lies in kMinVelocityFactor ..
// kMaxVelocityFactor (a NaN is refused).
std::string CheckVelocityFactor(double VelocityFactor);
// That refusal: "The velocity factor must lie between 0.1 and 1."
std::string VelocityFactorBounds();

// The line repeats every RangeMetres: a reflection further away shows folded back into the range.
double RangeMetres(double StepHz, double VelocityFactor);
// Two reflections closer than this are not told apart: VF c / (2 span), span = N Δf. The window
// widens each peak to about twice this (β 6) in exchange for low side lobes.
double ResolutionMetres(double StepHz, int32_t Steps, double VelocityFactor);

// The range a plan gives, in distances of interest. The DC value is estimated from the first points,
// which tell it well only for reflections within about an eighth of the range (see ExtrapolateToDC);
// a longer range costs steps, not resolution, until the steps run out.
inline constexpr double kRangeMargin = 8.0;

// A harmonic sweep request for a distance of interest.
struct THarmonicPlan {
    int32_t StartKHz = 0; // the step too: the first point is one step above DC
    int32_t EndKHz = 0;   // one step past the last point, as every request's end
    int32_t Steps = 0;
    double StepHz = 0.0; // the step the DDS makes: its whole frequency word times the clock over 2^32
    std::string Message; // why there is no plan; empty when there is one
    bool Ok() const { return Message.empty(); }
};

// The step is the largest whole kHz whose range reaches kRangeMargin times MaxDistanceMetres at
// VelocityFactor; the steps as many as fit (at most kStepsMax) with the end at most TopKHz, kEndMaxKHz
// and below the clock.
// Refused for a velocity factor out of bounds, a distance not above 0, a distance that needs a step
// below 1 kHz, a top (or clock) that leaves no room for a sweep from DC, a distance so short that
// fewer than kStepsMin steps fit or the end falls below kEndMinKHz, or a top so low that the
// resolution is coarser than the distance.
THarmonicPlan PlanHarmonicSweep(double MaxDistanceMetres, double VelocityFactor, int32_t ClockHz,
                                int32_t TopKHz);

// The DDS step in Hz of a request whose start word equals its step word (a harmonic grid, upward);
// none for any other request.
std::optional<double> HarmonicStepHz(int32_t StartKHz, int32_t EndKHz, int32_t Steps, int32_t ClockHz);

// Re Γ of a converted point (corrected or not): |Γ| cos φ.
double RealPart(const TVNAEntry& Point);
// Re Γ of each point of the list, in order, into Out (resized; its capacity is reused).
void RealParts(const TVNAList& Points, std::vector<double>& Out);

// Re Γ at DC from the first two points: Re Γ of a real network is even in frequency (Γ(-f) is the
// conjugate of Γ(f)), so the curve a + b f² through them, (4 R_1 - R_2) / 3, held to -1 .. 1. A
// reflection at distance d turns by x = 2π d / range from point to point; the estimate errs by about
// x⁴/6 of it (0.06 at an eighth of the range), against x² for a straight line, and spreads the points'
// noise less (1.4 times against 2.2). One point gives itself. The error shifts h by w_0 / W of it
// and tilts the step response by 2 d / range of it.
double ExtrapolateToDC(std::span<const double> Re);

// The Kaiser window's half for k = 0 .. N: I0(β sqrt(1 - (k/N)^2)) / I0(β), 1 at DC.
double KaiserWeight(int32_t K, int32_t N, double Beta);

struct TDistanceSettings {
    double StepHz = 0.0; // Δf of the harmonic grid
    int32_t Points = 0;  // N, the sweep's steps
    double VelocityFactor = kDefaultVelocityFactor;
    double MaxMetres = kDefaultMaxDistanceMetres; // the distance of the last sample
    int32_t Samples = kDefaultDistanceSamples;    // samples from 0 to MaxMetres, evenly spaced
    double KaiserBeta = kDefaultKaiserBeta;
    bool operator==(const TDistanceSettings&) const = default;
};

// The transform with its tables (window and per-sample cosine), made when the settings change;
// a run allocates nothing.
//
//   h(d) = [w_0 R_0 + 2 Σ_k w_k R_k cos(4π f_k d / (VF c))] / W,   W = w_0 + Σ_k w_k
//
// normalised so that a lone reflection Γ away from the port peaks at Γ (within a resolution of the
// port, where the response and its mirror image meet, it reads up to twice the reflection there). The
// step response is the running (trapezoidal) sum of h scaled by 2 W Δd / (w_0 range): a lone
// reflection Γ steps it by Γ, so it follows the reflection of the line's impedance profile.
class TDistanceTransform {
public:
    // The settings' one-line refusal, or empty: StepHz above 0, Points 1 .. kStepsMax, a velocity
    // factor in bounds, MaxMetres above 0, Samples 2 .. kMaxDistanceSamples, Beta 0 .. kMaxKaiserBeta.
    static std::string Check(const TDistanceSettings& Settings);

    // Makes the tables for Settings (checked: throws std::invalid_argument on a refusal); settings
    // equal to the last ones keep them.
    void Prepare(const TDistanceSettings& Settings);
    const TDistanceSettings& Settings() const { return FSettings; }
    // The distance between two samples, and of sample I, in metres.
    double SampleMetres() const { return FSampleMetres; }
    double Distance(int32_t I) const { return I * FSampleMetres; }

    // Re holds Re Γ of points 1 .. N in order (Settings().Points values); Impulse and Step take
    // Settings().Samples values each. Throws std::invalid_argument on other sizes.
    void Run(std::span<const double> Re, std::span<double> Impulse, std::span<double> Step);

private:
    TDistanceSettings FSettings;
    double FSampleMetres = 0.0;
    double FStepScale = 0.0;           // 2 W Δd / (w_0 range), per unit of h
    std::vector<double> FWeights;      // w_0 / W, then 2 w_k / W for k = 1 .. N
    std::vector<double> FTwoCos;       // 2 cos(4π Δf d_j / (VF c)) per sample
    std::vector<double> FCoefficients; // the weighted series of one run, k = 0 .. N
};

// Samples to a resolution: a peak is a parabola's top between them, and the window widens each peak
// to about two resolutions, so five draw it smoothly and place it well.
inline constexpr double kSamplesPerResolution = 5.0;

// Samples enough for kSamplesPerResolution to a resolution over 0 .. MaxMetres, at least
// kDefaultDistanceSamples and at most kMaxDistanceSamples. A plan's distance of interest is at most
// 1 / kRangeMargin of its range, so a sweep of N points takes about 5 N / 8 samples at most.
int32_t DistanceSamples(double MaxMetres, double ResolutionMetres);

// The return loss a reflection h reads as: -20 log10 |h| dB, held to kDistanceReturnLossFloorDb
// where |h| is smaller (a sample that reflects nothing has no finite return loss).
inline constexpr double kDistanceReturnLossFloorDb = 60.0;
double DistanceReturnLossDb(double Reflection);

// The response as CSV: the header "distance_m,impulse_abs,step,reflection,return_loss_db", then one
// row per sample with the distance in metres (4 decimals), |h|, the step response and h with its sign
// (6 decimals each), and DistanceReturnLossDb of h (2 decimals); "\n" line ends.
std::string DistanceCsv(const TDistanceTransform& Transform, std::span<const double> Impulse,
                        std::span<const double> Step);

// A local maximum of |h|.
struct TDistancePeak {
    double Metres = 0.0;     // between samples, from a parabola through the three around it
    double Reflection = 0.0; // h there, with its sign: + towards a higher impedance or an open
    bool operator==(const TDistancePeak&) const = default;
};

// The local maxima of |h| of at least Threshold, largest first, at most MaxPeaks of them, into Out
// (cleared; its capacity is reused). The first and last samples count when they rise above their
// one neighbour.
void FindPeaks(std::span<const double> Impulse, double SampleMetres, double Threshold, size_t MaxPeaks,
               std::vector<TDistancePeak>& Out);

// A peak counts as strong at this share of the largest one, or above.
inline constexpr double kStrongPeakShare = 0.5;

// Of Peaks (any order), the largest further than half a resolution from the port, where the response
// and its mirror image meet; none when no peak lies there.
std::optional<TDistancePeak> LargestPeak(std::span<const TDistancePeak> Peaks, double ResolutionMetres);

// The far end of a cable open or shorted at its end: of Peaks (any order), the nearest one further
// than half a resolution from the port whose |h| is at least kStrongPeakShare of the largest such
// peak. A peak at LastMetres (the last sample) or beyond is none: the response may still rise past it.
// None when no peak lies there.
std::optional<TDistancePeak> CableEnd(std::span<const TDistancePeak> Peaks, double ResolutionMetres,
                                      double LastMetres);

// The electrical length of Metres of line of VelocityFactor at Hz, in degrees (360 per wavelength on
// the line; not reduced to one turn).
double ElectricalDegrees(double Metres, double VelocityFactor, double Hz);

// The matched loss of a line open (or shorted) at its far end, from the return loss at its input:
// the wave goes there and back, so half the return loss, in dB.
double OpenLineLossDb(double ReturnLossDb);
// The same for every point, into Out (resized; its capacity is reused).
void OpenLineLosses(const TVNAList& Points, std::vector<double>& Out);
// A loss as read out: "0.75 dB"; below zero, which no line loses and only the readings' noise gives,
// "below the readings' resolution" rather than a number.
std::string LossText(double LossDb);

} // namespace orvi
