// The plot's cost at the design size: a full rebuild of 4000 points with all six curves ticked,
// and the paint that follows it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QWindow>

#include <cmath>
#include <mutex>

#include "../benchwindow.h"
#include "mainform.h"
#include "panelplus.h"

namespace {

TMainForm* Form = nullptr;

// A resonance near the middle of a 0.1 - 30 MHz sweep of 4000 points: every curve moves over the
// plot, so the lines are of every slope and length.
void DeliverSweep(TMainForm& F) {
    {
        std::lock_guard<std::recursive_mutex> lock(F.CS);
        F.FStart = 100;
        F.FEnd = 30000;
        F.FSteps = 4000;
        for (int i = 0; i < 4000; ++i) {
            const double t = (i - 2000) / 300.0;
            const int magnitude = static_cast<int>(300 + 600 / (1 + t * t));
            const int phase = static_cast<int>(512 + 480 * std::tanh(t)) % 1024;
            uint8_t* p = F.WorkBuf.get() + 4 * i;
            p[0] = static_cast<uint8_t>(phase & 0xFF);
            p[1] = static_cast<uint8_t>(phase >> 8);
            p[2] = static_cast<uint8_t>(magnitude & 0xFF);
            p[3] = static_cast<uint8_t>(magnitude >> 8);
        }
    }
    for (QCheckBox* box : {F.cbSWR, F.cbRL, F.cbPhase, F.cbZ, F.cbXs, F.cbRs})
        box->setChecked(true);
    F.EventProcessData();
    F.PanelMouseDown(Qt::LeftButton, {}, 300, 0);
    F.PanelMouseDown(Qt::RightButton, {}, 800, 0);
}

// The processing pass: scales, conversion, curves, read-outs, composition and the panel's repaint.
void BM_Rebuild(benchmark::State& State) {
    for (auto _ : State)
        Form->InternalProcessData();
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

// The composition with the marker lines and the synchronous repaint of the panel.
void BM_Paint(benchmark::State& State) {
    for (auto _ : State)
        Form->InternalPaint();
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);

// A repaint of the window (uncovering): the paint only copies the composed picture.
void BM_PanelRepaint(benchmark::State& State) {
    for (auto _ : State)
        Form->Panel->repaint();
}
BENCHMARK(BM_PanelRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    UseOffscreenUnlessSet();
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    TMainForm form;
    if (!ShowAtDesignSize(form)) {
        std::fprintf(stderr, "bench_plot: the panel is not at its design size\n");
        return 1;
    }
    DeliverSweep(form);
    Form = &form;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
