// SPDX-License-Identifier: GPL-3.0-or-later
// The program against the simulated instrument run as a separate process (orvivna-sim, paced at
// 115200 bit/s in USB packets, resonant antenna): the time per sweep beside the floor the protocol
// sets, the CPU the program spends per second of sweeping, its peak resident memory at 4000 steps,
// and the time from launching orvivna to its first painted window.
//
// The floor of one sweep cycle: the sweep thread waits 200 ms before each request, the reply of
// steps x 4 bytes takes steps x 4 x 10 / 115200 s on the line, and the thread looks at the count
// every 50 ms, so the reply is seen at the first 50 ms mark after it is complete:
//   floor = 200 ms + 50 ms x ceil(transfer / 50 ms).
// usb_floor is the same with the transfer as the USB serial chip delivers it (see UsbFloorSeconds).
#include "../benchwindow.h"
#include "gui/mainform.h"
#include "session/comthread.h"
#include "sim/pacing.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Set (scripts/bench-smoke.sh does) to run each benchmark once and briefly: to show that it still
// works, not what it measures.
const bool kOnce = std::getenv("ORVI_BENCH_ONCE") != nullptr;

int Count(int Full) {
    return kOnce ? 1 : Full;
}

std::string SimPort; // the simulator's slave side

double Seconds(TClock::duration D) {
    return std::chrono::duration<double>(D).count();
}

double Median(std::vector<double> V) {
    if (V.empty()) return 0.0;
    std::sort(V.begin(), V.end());
    const size_t n = V.size();
    return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

double FloorSeconds(int Steps) {
    const double transfer = Steps * 4.0 * 10.0 / 115200.0;
    return 0.2 + 0.05 * std::ceil(transfer / 0.05);
}

// The same with the reply handed over as a USB serial chip does it (and the simulator plays it): a
// last, part-filled packet waits for the chip's latency timer.
double UsbFloorSeconds(int Steps) {
    const std::vector<orvi::sim::TChunk> chunks =
        orvi::sim::ChunkSchedule(static_cast<size_t>(Steps) * 4, {});
    const double transfer = chunks.empty() ? 0.0 : std::chrono::duration<double>(chunks.back().Due).count();
    return 0.2 + 0.05 * std::ceil(transfer / 0.05);
}

double CpuSeconds(clockid_t Clock) {
    timespec ts{};
    clock_gettime(Clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The CPU time of the thread of this process that the system shows under Name, as the scheduler
// counts it (the clock of CpuSeconds); negative when there is no such thread.
double NamedThreadCpuSeconds(const std::string& Name) {
    std::error_code failed;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", failed)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name != Name) continue;
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ns = 0; // its first field: time on the CPU
        if (schedstat >> ns) return static_cast<double>(ns) * 1e-9;
    }
    return -1.0;
}

// A field of /proc/<pid>/status in MB ("VmHWM", "VmRSS"); 0 when it cannot be read.
double StatusMB(const std::string& Pid, const std::string& Field) {
    std::ifstream in("/proc/" + Pid + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(Field + ":", 0) == 0) return std::stod(line.substr(Field.size() + 1)) / 1024.0; // kB
    return 0.0;
}

// The main window on the simulator's port, all six curves ticked, sweeping Steps points.
class TSweeping {
public:
    explicit TSweeping(int Steps) {
        TStartOptions options;
        options.ExtraPorts = {SimPort};
        FForm = std::make_unique<TMainForm>(options);
        FForm->show();
        Serve([&] { return FForm->windowHandle() && FForm->windowHandle()->isExposed(); }, 5000);
        // The steps typed in, then the focus leaving the edit.
        auto* steps = FForm->findChild<QLineEdit*>(QStringLiteral("eSteps"));
        steps->setText(QString::number(Steps));
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(steps, &leave);
        TickAllCurves(*FForm);
        FForm->Session().installEventFilter(&Clock);
        TDialogs::ErrorBoxHook = [this](const QString& Message) { Error = Message.toStdString(); };
        StartButton()->click();
    }
    ~TSweeping() {
        if (FForm->Session().Running()) StartButton()->click();
        TDialogs::ErrorBoxHook = nullptr;
    }
    // Waits for sweep number Count (from 1) to arrive.
    bool WaitForSweeps(size_t Count, int TimeoutMs) {
        return Serve([&] { return Clock.Times.size() >= Count || !Error.empty(); }, TimeoutMs) &&
               Error.empty();
    }

    TDeliveryClock Clock;
    std::string Error;

private:
    QPushButton* StartButton() const { return FForm->findChild<QPushButton*>(QStringLiteral("btnStart")); }

    std::unique_ptr<TMainForm> FForm;
};

// Time per sweep, end to end: each iteration is the interval between two sweeps reaching the window.
// The first sweep after Start (port opening included) is not counted.
void BM_SweepCycle(benchmark::State& State) {
    const int steps = static_cast<int>(State.range(0));
    const int timeoutMs = static_cast<int>(FloorSeconds(steps) * 3000) + 3000;
    if (steps == 4000) {
        // Peak resident memory from here on: reset the high-water mark.
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    TSweeping run(steps);
    if (!run.WaitForSweeps(1, timeoutMs + 2000)) {
        State.SkipWithError(("no sweep arrived: " + run.Error).c_str());
        return;
    }
    std::vector<double> intervals;
    for (auto _ : State) {
        const size_t next = run.Clock.Times.size() + 1;
        if (!run.WaitForSweeps(next, timeoutMs)) {
            State.SkipWithError(("sweep did not arrive: " + run.Error).c_str());
            return;
        }
        const double s = Seconds(run.Clock.Times[next - 1] - run.Clock.Times[next - 2]);
        intervals.push_back(s);
        State.SetIterationTime(s);
    }
    const double median = Median(intervals);
    State.counters["median_ms"] = median * 1e3;
    State.counters["floor_ms"] = FloorSeconds(steps) * 1e3;
    State.counters["ratio"] = median / FloorSeconds(steps);
    State.counters["usb_floor_ms"] = UsbFloorSeconds(steps) * 1e3;
    State.counters["usb_ratio"] = median / UsbFloorSeconds(steps);
    if (steps == 4000) State.counters["peak_rss_MB"] = StatusMB("self", "VmHWM");
}
BENCHMARK(BM_SweepCycle)->Arg(500)->Iterations(Count(10))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepCycle)->Arg(4000)->Iterations(Count(8))->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU time of the whole program per second of continuous 500-step sweeping, over about 10 s, and
// how it divides: the GUI thread (port events, processing pass, status line, painting), the sweep
// thread (found by its name), and the rest (the serial port's event thread). The simulator runs in
// its own process.
void BM_SweepCpu(benchmark::State& State) {
    TSweeping run(500);
    if (!run.WaitForSweeps(1, 5000)) {
        State.SkipWithError(("no sweep arrived: " + run.Error).c_str());
        return;
    }
    const std::string sweepThread = TComThread::kThreadName;
    for (auto _ : State) {
        const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double gui0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double sweep0 = NamedThreadCpuSeconds(sweepThread);
        const TClock::time_point t0 = TClock::now();
        const size_t sweeps0 = run.Clock.Times.size();
        Serve([] { return false; }, kOnce ? 1000 : 10000);
        const double wall = Seconds(TClock::now() - t0);
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        const double gui = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - gui0;
        const double sweep1 = NamedThreadCpuSeconds(sweepThread);
        if (sweep0 < 0 || sweep1 < 0) {
            State.SkipWithError(("no thread of the program is named " + sweepThread).c_str());
            return;
        }
        const double sweep = sweep1 - sweep0;
        State.SetIterationTime(wall);
        State.counters["cpu_percent"] = 100.0 * cpu / wall;
        State.counters["gui_percent"] = 100.0 * gui / wall;
        State.counters["sweep_thread_percent"] = 100.0 * sweep / wall;
        State.counters["other_percent"] = 100.0 * (cpu - gui - sweep) / wall;
        State.counters["sweeps"] = static_cast<double>(run.Clock.Times.size() - sweeps0);
    }
    if (!run.Error.empty()) State.SkipWithError(run.Error.c_str());
}
BENCHMARK(BM_SweepCpu)->Iterations(1)->Repetitions(Count(5))->UseManualTime()->Unit(benchmark::kMillisecond);

// From launching orvivna (offscreen) to the end of its first paint of the plot panel, as the
// program reports it with ORVI_REPORT_FIRST_PAINT on the same steady clock.
void BM_StartToFirstPaint(benchmark::State& State) {
    for (auto _ : State) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ORVI_REPORT_FIRST_PAINT"), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardError);
        const auto launched =
            std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch());
        program.start(QStringLiteral(ORVI_PROGRAM),
                      {QStringLiteral("--port"), QString::fromStdString(SimPort)});
        QByteArray err;
        long long paintedNs = -1;
        QElapsedTimer waited;
        waited.start();
        while (paintedNs < 0 && waited.elapsed() < 10000 && program.state() != QProcess::NotRunning) {
            program.waitForReadyRead(1000);
            err += program.readAllStandardError();
            for (const QByteArray& line : err.split('\n'))
                if (line.startsWith("first-paint ")) paintedNs = line.mid(12).toLongLong();
        }
        State.counters["startup_rss_MB"] = StatusMB(std::to_string(program.processId()), "VmHWM");
        program.terminate();
        program.waitForFinished(5000);
        if (paintedNs < 0) {
            State.SkipWithError(("no first paint reported: " + err.toStdString()).c_str());
            return;
        }
        State.SetIterationTime(static_cast<double>(paintedNs - launched.count()) * 1e-9);
    }
}
BENCHMARK(BM_StartToFirstPaint)
    ->Iterations(1)
    ->Repetitions(Count(10))
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    UseOffscreenUnlessSet();
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(ORVI_SIM_TOOL), {QStringLiteral("--model"), QStringLiteral("resonant")});
    if (!sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench_sweep: %s gave no port\n", ORVI_SIM_TOOL);
        return 1;
    }
    SimPort = sim.readLine().trimmed().toStdString();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
