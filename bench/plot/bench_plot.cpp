// SPDX-License-Identifier: GPL-3.0-or-later
// The plot's cost at the design size: the pass a new sweep of 4000 points starts with all six curves
// ticked, the same with a reference trace of 4000 points under them, the pass a marker click starts,
// the composition with the marker lines, and the panel's repaint.
#include "../benchwindow.h"
#include "gui/mainform.h"
#include "gui/plotrenderer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

TMainForm* Form = nullptr;
const orvi::TSweepRequest kRequest{100, 30000, 4000, 400000000};
std::vector<uint8_t> Bytes;

// The sweep handed over again, and what it sets off run, the repaint included.
void DeliverAgain() {
    Deliver(*Form, kRequest, Bytes.data());
    QCoreApplication::processEvents();
}

// A resonance near the middle of a 0.1 - 30 MHz sweep of 4000 points: every curve moves over the
// plot, so the lines are of every slope and length.
void DeliverSweep(TMainForm& F) {
    std::vector<uint8_t>& bytes = Bytes;
    bytes.assign(4000 * 4, 0);
    for (int i = 0; i < 4000; ++i) {
        const double t = (i - 2000) / 300.0;
        const int magnitude = static_cast<int>(300 + 600 / (1 + t * t));
        const int phase = static_cast<int>(512 + 480 * std::tanh(t)) % 1024;
        uint8_t* p = bytes.data() + 4 * i;
        p[0] = static_cast<uint8_t>(phase & 0xFF);
        p[1] = static_cast<uint8_t>(phase >> 8);
        p[2] = static_cast<uint8_t>(magnitude & 0xFF);
        p[3] = static_cast<uint8_t>(magnitude >> 8);
    }
    TickAllCurves(F);
    Deliver(F, kRequest, bytes.data());
    PressOnPlot(F, Qt::LeftButton, 300);
    PressOnPlot(F, Qt::RightButton, 800);
}

// The processing pass (InternalProcessData) a new sweep starts: scales, conversion, curves,
// read-outs, composition and the panel's repaint.
void BM_Rebuild(benchmark::State& State) {
    for (auto _ : State)
        DeliverAgain();
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

void TriggerAction(const char* Name) {
    Form->findChild<QAction*>(QString::fromLatin1(Name))->trigger();
}

// The same pass with the sweep on screen stored as a reference of 4000 points: six reference curves
// more under the six live ones.
void BM_RebuildWithReference(benchmark::State& State) {
    TriggerAction("actStoreReference");
    for (auto _ : State)
        DeliverAgain();
    TriggerAction("actClearReference");
}
BENCHMARK(BM_RebuildWithReference)->Unit(benchmark::kMillisecond);

// The six reference curves of 4000 points alone, on the axis of a band a tenth as wide as the
// reference, so that most of their lines fall outside the plot area and are cut.
void BM_ReferenceCurves(benchmark::State& State) {
    std::vector<TVNAEntry> reference;
    for (int32_t i = 0; i < Form->Points().Count(); ++i)
        reference.push_back(*Form->Points().Get(i));
    TPlotRenderer renderer;
    renderer.SetPanelSize(QSize(1168, 550));
    renderer.PaintScale();
    const bool zoomed = State.range(0) != 0;
    for (auto _ : State)
        renderer.PaintReference(reference, zoomed ? 14.0 : 0.1, zoomed ? 17.0 : 30.0,
                                {true, true, true, true, true, true});
}
BENCHMARK(BM_ReferenceCurves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A left click that moves marker 1 back and forth: the pass it starts and the paint that shows it, as
// the user waits for them.
void BM_MarkerClick(benchmark::State& State) {
    int k = 0;
    for (auto _ : State) {
        PressOnPlot(*Form, Qt::LeftButton, ++k % 2 ? 300 : 310);
    }
}
BENCHMARK(BM_MarkerClick)->Unit(benchmark::kMillisecond);

// The composition with the marker lines alone (what a plot's refresh adds to a pass), marker 1 moving.
void BM_Paint(benchmark::State& State) {
    TPlotRenderer renderer;
    renderer.SetPanelSize(QSize(1168, 550));
    renderer.PaintScale();
    renderer.PaintCurves(Form->Points(), 4000, {true, true, true, true, true, true});
    int k = 0;
    for (auto _ : State)
        renderer.Compose({++k % 2 ? 1000 : 1010, 2700, 2000}, 4000, true);
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);

// A repaint of the window (uncovering): the paint only copies the composed picture.
void BM_PanelRepaint(benchmark::State& State) {
    QWidget* panel = PlotPanel(*Form);
    for (auto _ : State)
        panel->repaint();
}
BENCHMARK(BM_PanelRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunOnWindow(argc, argv, "bench_plot", [](TMainForm& Window) {
        DeliverSweep(Window);
        Form = &Window;
    });
}
