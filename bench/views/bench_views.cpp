// SPDX-License-Identifier: GPL-3.0-or-later
// What the tool windows cost beside the plot: the CPU of the whole process for each sweep handed over
// and drawn, first with no view open and then with the Smith chart, Tune and distance to fault open,
// in one run, so the ratio between the two holds on a machine whose speed drifts; and what each view
// alone adds to a sweep of 4000 points. The samples are what the simulator answers for the resonant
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
#include <string_view>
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

// What each view alone adds to a sweep of 4000 points: the process's CPU per sweep with only that
// view open, and without any, in one run.
void BM_ViewAlone(benchmark::State& State, const char* Action, const char* ClassName) {
    const orvi::TSweepRequest request = Harmonic(4000);
    const std::vector<uint8_t> bytes = Reply(request);
    const int sweeps = kOnce ? 1 : 20;
    double none = 0.0;
    double alone = 0.0;
    for (auto _ : State) {
        ShowViews(false);
        none += CpuPerSweep(request, bytes, false, sweeps);
        Form->findChild<QAction*>(QString::fromLatin1(Action))->trigger();
        QCoreApplication::processEvents();
        const QWidget* view = nullptr;
        for (const QWidget* w : Form->findChildren<QWidget*>())
            if (std::string_view(w->metaObject()->className()) == ClassName) view = w;
        if (!view || !view->isVisible()) {
            State.SkipWithError("the view is not shown");
            return;
        }
        DeliverAndDraw(request, bytes);
        const double start = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        for (int i = 0; i < sweeps; ++i)
            DeliverAndDraw(request, bytes);
        alone += (CpuMs(CLOCK_PROCESS_CPUTIME_ID) - start) / sweeps;
    }
    ShowViews(false);
    const auto n = static_cast<double>(State.iterations());
    State.counters["no_views_cpu_ms"] = none / n;
    State.counters["with_view_cpu_ms"] = alone / n;
    State.counters["view_ms"] = (alone - none) / n;
}
BENCHMARK_CAPTURE(BM_ViewAlone, Smith, "actSmithChart", "TSmithView")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kOnce ? 1 : 3);
BENCHMARK_CAPTURE(BM_ViewAlone, Tune, "actTune", "TTuneView")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kOnce ? 1 : 3);
BENCHMARK_CAPTURE(BM_ViewAlone, Dtf, "actDistanceToFault", "TDtfView")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kOnce ? 1 : 3);

} // namespace

int main(int argc, char** argv) {
    return RunOnWindow(argc, argv, "bench_views", [](TMainForm& F) {
        Form = &F;
        TickAllCurves(F);
    });
}
