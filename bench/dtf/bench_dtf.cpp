// SPDX-License-Identifier: GPL-3.0-or-later
// The distance-to-fault transform of a sweep of 4000 points (the most a sweep has) to 1000 distance
// samples (the fewest the program takes), to the most it takes for a plan of 4000 points (its distance
// of interest an eighth of the range, five samples to a resolution: about 2500) and to twice that: one
// run, its tables made once before, as a view makes them once per setting. And the making of those
// tables. The points are the real parts of two reflections on a 19 kHz grid.
#include "core/dtf.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int32_t kPoints = 4000;
constexpr double kStepHz = 19000.0;
constexpr double kVf = 0.66;
// The samples of the longest distance a plan of kPoints steps has.
const int32_t kPlanSamples = orvi::DistanceSamples(orvi::RangeMetres(kStepHz, kVf) / orvi::kRangeMargin,
                                                   orvi::ResolutionMetres(kStepHz, kPoints, kVf));

orvi::TDistanceSettings Settings(int32_t Samples) {
    orvi::TDistanceSettings s;
    s.StepHz = kStepHz;
    s.Points = kPoints;
    s.VelocityFactor = kVf;
    s.MaxMetres = 600.0;
    s.Samples = Samples;
    return s;
}

std::vector<double> RealParts() {
    std::vector<double> re(kPoints);
    for (int32_t k = 1; k <= kPoints; ++k) {
        const double turn = 4.0 * std::numbers::pi * k * kStepHz / (kVf * orvi::kSpeedOfLight);
        re[static_cast<size_t>(k - 1)] = 0.2 * std::cos(turn * 120.0) - 0.5 * std::cos(turn * 410.0);
    }
    return re;
}

void BM_Transform(benchmark::State& State) {
    const auto samples = static_cast<int32_t>(State.range(0));
    const std::vector<double> re = RealParts();
    orvi::TDistanceTransform transform;
    transform.Prepare(Settings(samples));
    std::vector<double> impulse(static_cast<size_t>(samples));
    std::vector<double> step(impulse.size());
    for (auto _ : State) {
        transform.Run(re, impulse, step);
        benchmark::DoNotOptimize(impulse.data());
        benchmark::ClobberMemory();
    }
    State.counters["points"] = kPoints;
    State.counters["samples"] = samples;
}
BENCHMARK(BM_Transform)
    ->Arg(orvi::kDefaultDistanceSamples)
    ->Arg(kPlanSamples)
    ->Arg(2 * kPlanSamples - 1)
    ->Unit(benchmark::kMillisecond);

void BM_Prepare(benchmark::State& State) {
    const auto samples = static_cast<int32_t>(State.range(0));
    for (auto _ : State) {
        orvi::TDistanceTransform transform;
        transform.Prepare(Settings(samples));
        benchmark::DoNotOptimize(transform.SampleMetres());
    }
}
BENCHMARK(BM_Prepare)->Arg(orvi::kDefaultDistanceSamples)->Arg(kPlanSamples)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
