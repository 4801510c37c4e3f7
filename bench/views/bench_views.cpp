// SPDX-License-Identifier: GPL-3.0-or-later
// What the tool windows cost beside the plot: the CPU of the whole process for each sweep handed over
// and drawn, first with no view open and then with the Smith chart, Tune and distance to fault open,
// in one run, so the ratio between the two holds on a machine whose speed drifts; and each view's own
// paint of a sweep of 4000 points. The samples are what the simulator answers for the resonant
// antenna, on a harmonic grid to about 30 MHz (the start a step from DC), so that distance to fault
// transforms every sweep as it does for the sweeps it asks for.
#include "../benchwindow.h"
#include "gui/dtfview.h"
#include "gui/mainform.h"
#include "gui/smithview.h"
#include "gui/tuneview.h"
#include "sim/request.h"

#include <QAction>
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int32_t kClockHz = 400000000;

// Steps steps of Step kHz from Step kHz: a harmonic grid.
orvi::TSweepRequest Harmonic(int32_t Steps) {
    const int32_t stepKHz = Steps == 500 ? 60 : 7;
    return {stepKHz, stepKHz * (Steps + 1), Steps, kClockHz};
}

TMainForm* Form = nullptr;

// Set (scripts/bench-smoke.sh does) to run each benchmark once and briefly.
const bool kOnce = std::getenv("ORVI_BENCH_ONCE") != nullptr;

double CpuMs(clockid_t Clock) {
    timespec t{};
    clock_gettime(Clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::vector<uint8_t> Reply(const orvi::TSweepRequest& Request) {
    const orvi::TRequestWords words = orvi::RequestWords(Request);
    return orvi::sim::BuildReply({words.Start, Request.Steps, words.Step}, orvi::sim::TLoadModel::Resonant,
                                 Request.ClockHz);
}

// One sweep handed over, and everything it sets off run, the repaints of every shown window included.
void DeliverAndDraw(const orvi::TSweepRequest& Request, const std::vector<uint8_t>& Bytes) {
    Deliver(*Form, Request, Bytes.data());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void ShowViews(bool Shown) {
    for (const char* name : {"actSmithChart", "actTune", "actDistanceToFault"})
        if (Shown) Form->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    if (!Shown) {
        for (QWidget* view : {static_cast<QWidget*>(Form->findChild<TSmithView*>()),
                              static_cast<QWidget*>(Form->findChild<TTuneView*>()),
                              static_cast<QWidget*>(Form->findChild<TDtfView*>())})
            if (view) view->hide();
    }
    QCoreApplication::processEvents();
}

// The process's CPU per sweep over Sweeps sweeps, with the views shown or not.
double CpuPerSweep(const orvi::TSweepRequest& Request, const std::vector<uint8_t>& Bytes, bool Views,
                   int Sweeps) {
    ShowViews(Views);
    DeliverAndDraw(Request, Bytes); // the first after a change draws what a show missed
    const double start = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < Sweeps; ++i)
        DeliverAndDraw(Request, Bytes);
    return (CpuMs(CLOCK_PROCESS_CPUTIME_ID) - start) / Sweeps;
}

// Both figures in each iteration: without views, then with the three open.
void BM_ViewsCost(benchmark::State& State) {
    const orvi::TSweepRequest request = Harmonic(static_cast<int32_t>(State.range(0)));
    const std::vector<uint8_t> bytes = Reply(request);
    const int sweeps = kOnce ? 1 : 20;
    double none = 0.0;
    double views = 0.0;
    for (auto _ : State) {
        none += CpuPerSweep(request, bytes, false, sweeps);
        views += CpuPerSweep(request, bytes, true, sweeps);
    }
    ShowViews(false);
    const auto n = static_cast<double>(State.iterations());
    State.counters["no_views_cpu_ms"] = none / n;
    State.counters["views_cpu_ms"] = views / n;
    State.counters["ratio"] = none > 0 ? views / none : 0.0;
}
BENCHMARK(BM_ViewsCost)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(kOnce ? 1 : 3);

// One view's paint of the sweep on screen (4000 points), on the GUI thread alone.
template <typename TView> void BM_ViewPaint(benchmark::State& State) {
    const orvi::TSweepRequest request = Harmonic(4000);
    const std::vector<uint8_t> bytes = Reply(request);
    ShowViews(true);
    DeliverAndDraw(request, bytes);
    auto* view = Form->findChild<TView*>();
    if (!view) {
        State.SkipWithError("the view was not made");
        return;
    }
    for (auto _ : State) {
        const double start = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        view->repaint();
        State.SetIterationTime((CpuMs(CLOCK_THREAD_CPUTIME_ID) - start) / 1e3);
    }
    ShowViews(false);
}
BENCHMARK(BM_ViewPaint<TSmithView>)
    ->Name("BM_ViewPaint/Smith")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewPaint<TTuneView>)->Name("BM_ViewPaint/Tune")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewPaint<TDtfView>)->Name("BM_ViewPaint/Dtf")->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunOnWindow(argc, argv, "bench_views", [](TMainForm& F) {
        Form = &F;
        TickAllCurves(F);
    });
}
