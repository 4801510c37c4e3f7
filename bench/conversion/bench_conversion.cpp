// SPDX-License-Identifier: GPL-3.0-or-later
// One sweep's way through the program, without the instrument: the conversion of its samples alone,
// and the whole processing pass that the window runs per sweep (conversion, scales, all six curves,
// read-outs, composition and the panel's repaint), at 500 and 4000 points on the design-size panel.
// The samples are what the simulator answers for the resonant antenna over 0.1 - 30 MHz.
#include "../benchwindow.h"
#include "core/conversion.h"
#include "core/readouts.h"
#include "core/request.h"
#include "core/settings.h"
#include "core/vnalist.h"
#include "mainform.h"
#include "sim/request.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kStartKHz = 100;
constexpr int32_t kEndKHz = 30000;
constexpr double kClockHz = 400000000.0;

std::vector<uint8_t> Reply(int32_t Steps) {
    const orvi::TRequestWords words =
        orvi::RequestWords(kStartKHz, kEndKHz, Steps, orvi::DDSStepPerKHz(static_cast<int32_t>(kClockHz)));
    return orvi::sim::BuildReply({words.Start, Steps, words.Step}, orvi::sim::TLoadModel::Resonant, kClockHz);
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
            lowSWR.Offer(i, entry->FSWR);
        }
        benchmark::DoNotOptimize(lowSWR.Index());
        benchmark::ClobberMemory();
    }
    State.counters["points"] = steps;
}
BENCHMARK(BM_Conversion)->Arg(500)->Arg(4000)->Unit(benchmark::kMicrosecond);

TMainForm* Form = nullptr;

// A sweep handed over as the sweep thread does it, then processed once, and both markers placed.
void DeliverAndMark(TMainForm& F, int32_t Steps) {
    const std::vector<uint8_t> raw = Reply(Steps);
    Deliver(F, {kStartKHz, kEndKHz, Steps, orvi::DDSStepPerKHz(static_cast<int32_t>(kClockHz))}, raw.data());
    PressOnPlot(F, Qt::LeftButton, 300);
    PressOnPlot(F, Qt::RightButton, 800);
}

// The window's pass per sweep (InternalProcessData, started by the sweep's hand-over): scales,
// conversion, all six curves, read-outs, composition, repaint.
void BM_ProcessingPass(benchmark::State& State) {
    const auto steps = static_cast<int32_t>(State.range(0));
    DeliverAndMark(*Form, steps);
    const std::vector<uint8_t> raw = Reply(steps);
    const TScanParameters request{kStartKHz, kEndKHz, steps,
                                  orvi::DDSStepPerKHz(static_cast<int32_t>(kClockHz))};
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
