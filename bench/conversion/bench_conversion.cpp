// SPDX-License-Identifier: GPL-3.0-or-later
// One sweep's way through the program, without the instrument: the conversion of its samples alone,
// uncorrected and with the open/short/load calibration, and the whole processing pass that the window
// runs per sweep (conversion, scales, all six curves, read-outs, composition and the panel's repaint),
// at 500 and 4000 points on the design-size panel. The samples are what the simulator answers for the
// resonant antenna over 0.1 - 30 MHz.
#include "../benchwindow.h"
#include "core/calibration.h"
#include "core/conversion.h"
#include "core/readouts.h"
#include "core/request.h"
#include "core/settings.h"
#include "core/vnalist.h"
#include "gui/mainform.h"
#include "sim/request.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kStartKHz = 100;
constexpr int32_t kEndKHz = 30000;
constexpr double kClockHz = 400000000.0;

std::vector<uint8_t> Reply(int32_t Steps, orvi::sim::TLoadModel Model = orvi::sim::TLoadModel::Resonant) {
    const orvi::TRequestWords words =
        orvi::RequestWords(kStartKHz, kEndKHz, Steps, orvi::DDSStepPerKHz(static_cast<int32_t>(kClockHz)));
    return orvi::sim::BuildReply({words.Start, Steps, words.Step}, Model, kClockHz);
}

// The conversion as the processing pass runs it: the list refilled, every point decoded, converted
// and offered to the lowest-SWR search.
void BM_Conversion(benchmark::State& State) {
    const auto steps = static_cast<int32_t>(State.range(0));
    const std::vector<uint8_t> raw = Reply(steps);
    TVNAList list;
    orvi::TConversionTables tables;
    for (auto _ : State) {
        list.ClearAndFree();
        orvi::TLowSWRSearch lowSWR;
        tables.Prepare(-0.7, orvi::kDegPerCount); // built once; later passes only compare
        for (int32_t i = 0; i < steps; ++i) {
            const orvi::TRawSample sample = orvi::DecodeSample(raw.data() + 4 * i);
            TVNAEntry* entry = list.CreateAndAdd();
            tables.Convert(*entry, sample.Phase, sample.Magnitude,
                           orvi::PointFrequencyMHz(kStartKHz, kEndKHz, steps, i));
            lowSWR.Offer(i, *entry);
        }
        benchmark::DoNotOptimize(lowSWR.Index());
        benchmark::ClobberMemory();
    }
    State.counters["points"] = steps;
}
BENCHMARK(BM_Conversion)->Arg(500)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The simulator's open, short and load, each taken once over 200 steps of the same range; a standard
// that could not be put in leaves the calibration incomplete, which Prepare refuses.
orvi::TCalibration SimulatedCalibration() {
    constexpr int32_t kCalSteps = 200;
    const orvi::TSweepRequest sweep{kStartKHz, kEndKHz, kCalSteps, static_cast<int32_t>(kClockHz)};
    orvi::TCalibration cal;
    const std::pair<orvi::TStandard, orvi::sim::TLoadModel> standards[] = {
        {orvi::TStandard::Open, orvi::sim::TLoadModel::Open},
        {orvi::TStandard::Short, orvi::sim::TLoadModel::Short},
        {orvi::TStandard::Load, orvi::sim::TLoadModel::Load50}};
    for (const auto& [standard, model] : standards) {
        orvi::TStandardSweeps sweeps(sweep, 1);
        sweeps.Add(sweep, Reply(kCalSteps, model).data());
        const orvi::TCalibration taken = sweeps.Calibration(standard, "bench", "2026-12-17T10:00:00Z");
        if (standard == orvi::TStandard::Open)
            cal = taken;
        else
            orvi::ReplaceStandard(cal, taken, standard);
    }
    return cal;
}

// The corrected conversion as the window will run it per sweep: the terms prepared once per request,
// then every sweep's points corrected from its raw words into the refilled list.
void BM_CalibratedConversion(benchmark::State& State) {
    const auto steps = static_cast<int32_t>(State.range(0));
    const std::vector<uint8_t> raw = Reply(steps);
    orvi::TSweepCorrection correction;
    const std::string refused = correction.Prepare(
        SimulatedCalibration(), {kStartKHz, kEndKHz, steps, static_cast<int32_t>(kClockHz)});
    if (!refused.empty()) State.SkipWithError(refused.c_str());
    TVNAList list;
    for (auto _ : State) {
        correction.Correct(raw.data(), list);
        benchmark::DoNotOptimize(list.Get(steps - 1)->FSWR);
        benchmark::ClobberMemory();
    }
    State.counters["points"] = steps;
}
BENCHMARK(BM_CalibratedConversion)->Arg(500)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The terms of every point of a request worked out, once per request.
void BM_CalibrationPrepare(benchmark::State& State) {
    const auto steps = static_cast<int32_t>(State.range(0));
    const orvi::TCalibration cal = SimulatedCalibration();
    const orvi::TSweepRequest sweep{kStartKHz, kEndKHz, steps, static_cast<int32_t>(kClockHz)};
    orvi::TSweepCorrection correction;
    const std::string refused = correction.Prepare(cal, sweep);
    if (!refused.empty()) State.SkipWithError(refused.c_str());
    for (auto _ : State)
        benchmark::DoNotOptimize(correction.Prepare(cal, sweep));
    State.counters["points"] = steps;
}
BENCHMARK(BM_CalibrationPrepare)->Arg(4000)->Unit(benchmark::kMicrosecond);

TMainForm* Form = nullptr;

// A sweep handed over as the sweep thread does it, then processed once, and both markers placed.
void DeliverAndMark(TMainForm& F, int32_t Steps) {
    const std::vector<uint8_t> raw = Reply(Steps);
    Deliver(F, {kStartKHz, kEndKHz, Steps, static_cast<int32_t>(kClockHz)}, raw.data());
    PressOnPlot(F, Qt::LeftButton, 300);
    PressOnPlot(F, Qt::RightButton, 800);
}

// The window's pass per sweep (InternalProcessData, started by the sweep's hand-over): scales,
// conversion, all six curves, read-outs, composition, repaint.
void BM_ProcessingPass(benchmark::State& State) {
    const auto steps = static_cast<int32_t>(State.range(0));
    DeliverAndMark(*Form, steps);
    const std::vector<uint8_t> raw = Reply(steps);
    const orvi::TSweepRequest request{kStartKHz, kEndKHz, steps, static_cast<int32_t>(kClockHz)};
    for (auto _ : State) {
        Deliver(*Form, request, raw.data());
        QCoreApplication::processEvents();
    }
    State.counters["points"] = static_cast<double>(State.range(0));
}
BENCHMARK(BM_ProcessingPass)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

// A marker click: marker 1 moved back and forth, each click the pass it starts with the new lines
// composed and the panel repainted.
void BM_MarkerClick(benchmark::State& State) {
    DeliverAndMark(*Form, static_cast<int32_t>(State.range(0)));
    int k = 0;
    for (auto _ : State)
        PressOnPlot(*Form, Qt::LeftButton, ++k % 2 ? 300 : 310);
    State.counters["points"] = static_cast<double>(State.range(0));
}
BENCHMARK(BM_MarkerClick)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunOnWindow(argc, argv, "bench_conversion", [](TMainForm& Window) {
        TickAllCurves(Window);
        Form = &Window;
    });
}
