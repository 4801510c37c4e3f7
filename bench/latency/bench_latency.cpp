// SPDX-License-Identifier: GPL-3.0-or-later
// How long a sweep takes to reach the screen once the instrument has sent it: the main window sweeps
// the simulator (in this process, on a pseudo-terminal, paced at 115200 bit/s in USB packets, resonant
// antenna, all six curves ticked) through the real sweep thread and serial component.
//
// The simulator's thread notes when it has written a reply's last byte; the session's Changed
// (chPoints) and the plot panel's paint event are noted on the GUI thread. Each sweep's latency runs
// from the last reply written before the session was told of it.
#include "../benchwindow.h"
#include "gui/mainform.h"
#include "sim/simulator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Set (scripts/bench-smoke.sh does) to run each benchmark once and briefly: to show that it still
// works, not what it measures.
const bool kOnce = std::getenv("ORVI_BENCH_ONCE") != nullptr;

int Count(int Full) {
    return kOnce ? 1 : Full;
}

orvi::sim::TSimulator* Sim = nullptr;

double Ms(TClock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

double Median(std::vector<double> V) {
    if (V.empty()) return 0.0;
    std::sort(V.begin(), V.end());
    const size_t n = V.size();
    return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

// The CPU time of the program's own threads, in ms: the GUI thread and those it names orvi-... (the
// sweep thread, the port's), not the simulator's. Each thread's clock is Linux's per-thread CPU clock,
// reached by its id: a thread ended meanwhile no longer counts, so take differences over a time in
// which the same threads run.
double ProgramCpuMs() {
    double ms = 0.0;
    const std::string gui = std::to_string(getpid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        const std::string tid = task.path().filename().string();
        if (tid != gui && name.rfind("orvi-", 0) != 0) continue;
        // The kernel's per-thread scheduler clock: (~tid << 3) | 6, as pthread_getcpuclockid makes it.
        const auto clock = static_cast<clockid_t>((~static_cast<clockid_t>(std::stoi(tid)) << 3) | 6);
        timespec t{};
        if (clock_gettime(clock, &t) == 0)
            ms += static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    return ms;
}

// The moments the simulator wrote the last byte of each reply, noted on a thread of its own.
class TReplyClock {
public:
    TReplyClock() : FThread([this] { Run(); }) {}
    ~TReplyClock() {
        FStop.store(true);
        FThread.join();
    }
    // The last reply completed at or before At.
    std::optional<TClock::time_point> LastBefore(TClock::time_point At) const {
        std::lock_guard lock(FLock);
        const auto after = std::upper_bound(FTimes.begin(), FTimes.end(), At);
        if (after == FTimes.begin()) return std::nullopt;
        return *std::prev(after);
    }

private:
    void Run() {
        for (size_t next = Sim->ReplyCount() + 1; !FStop.load();) {
            if (!Sim->WaitForReplies(next, 50ms)) continue;
            const TClock::time_point now = TClock::now();
            std::lock_guard lock(FLock);
            FTimes.push_back(now);
            ++next;
        }
    }

    mutable std::mutex FLock;
    std::vector<TClock::time_point> FTimes;
    std::atomic<bool> FStop{false};
    std::thread FThread; // last: starts once the rest is made
};

// Notes when the plot panel begins to paint.
class TPaintClock : public QObject {
public:
    std::vector<TClock::time_point> Times;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) Times.push_back(TClock::now());
        return false;
    }
};

// Counts the events of one type an object receives.
class TEventCount : public QObject {
public:
    explicit TEventCount(QEvent::Type Type) : FType(Type) {}
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == FType) ++Count;
        return false;
    }

private:
    QEvent::Type FType;
};

// The main window on the simulator's port at its design size, Steps points, all six curves ticked
// unless told otherwise.
class TLatencyWindow {
public:
    explicit TLatencyWindow(int Steps, bool Curves = true) {
        TStartOptions options;
        options.ExtraPorts = {Sim->SlavePath()};
        FForm = std::make_unique<TMainForm>(options);
        Ready = ShowAtDesignSize(*FForm);
        auto* steps = FForm->findChild<QLineEdit*>(QStringLiteral("eSteps"));
        steps->setText(QString::number(Steps));
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(steps, &leave);
        if (Curves) TickAllCurves(*FForm);
        PlotPanel(*FForm)->installEventFilter(&Paints);
        QObject::connect(&FForm->Session(), &TSession::Changed, [this](TSession::TChanges What) {
            if (What & TSession::chPoints) Told.push_back(TClock::now());
        });
        TDialogs::ErrorBoxHook = [this](const QString& Message) { Error = Message.toStdString(); };
    }
    ~TLatencyWindow() {
        if (FForm->Session().Running()) StartButton()->click();
        TDialogs::ErrorBoxHook = nullptr;
    }
    void Click() { StartButton()->click(); }
    TMainForm& Form() { return *FForm; }
    bool Sweeping() const { return FForm->Session().Running(); }
    // Waits until the session has been told of Count sweeps in all.
    bool WaitForTold(size_t Count, int TimeoutMs) {
        return Serve([&] { return Told.size() >= Count || !Error.empty(); }, TimeoutMs) && Error.empty();
    }
    // The first paint of the panel after At, served for up to a second.
    std::optional<TClock::time_point> PaintAfter(TClock::time_point At) {
        const auto after = [&] { return std::upper_bound(Paints.Times.begin(), Paints.Times.end(), At); };
        if (!Serve([&] { return after() != Paints.Times.end(); }, 1000)) return std::nullopt;
        return *after();
    }

    bool Ready = false;
    std::vector<TClock::time_point> Told; // the session's chPoints
    TPaintClock Paints;
    std::string Error;

private:
    QPushButton* StartButton() const { return FForm->findChild<QPushButton*>(QStringLiteral("btnStart")); }

    std::unique_ptr<TMainForm> FForm;
};

// Waits until the simulator has answered every request it took, then leaves the line quiet for longer
// than the sweep thread looks: what an earlier run left on the line does not delay the next one.
bool LineAtRest() {
    if (!Sim->WaitForReplies(Sim->RequestCount(), 5s)) return false;
    Serve([] { return false; }, 200);
    return true;
}

// The time a reply takes on the line, with room for scheduling, as a wait's limit.
int TimeoutFor(int Steps) {
    return 3000 + Steps;
}

// Last byte of a reply -> the session told of its sweep; the counter paint_median_ms runs on to the
// plot panel's paint. The run's first sweep is not counted.
void BM_LastByteToSession(benchmark::State& State) {
    const int steps = static_cast<int>(State.range(0));
    TReplyClock replies;
    TLatencyWindow window(steps);
    if (!window.Ready || !LineAtRest()) {
        State.SkipWithError("the panel is not at its design size, or the line never went quiet");
        return;
    }
    window.Click();
    if (!window.WaitForTold(1, TimeoutFor(steps))) {
        State.SkipWithError(("no sweep arrived: " + window.Error).c_str());
        return;
    }
    std::vector<double> told;
    std::vector<double> painted;
    for (auto _ : State) {
        const size_t next = window.Told.size() + 1;
        if (!window.WaitForTold(next, TimeoutFor(steps))) {
            State.SkipWithError(("sweep did not arrive: " + window.Error).c_str());
            return;
        }
        const TClock::time_point at = window.Told[next - 1];
        const std::optional<TClock::time_point> sent = replies.LastBefore(at);
        const std::optional<TClock::time_point> paint = window.PaintAfter(at);
        if (!sent || !paint) {
            State.SkipWithError("no reply before the sweep, or no paint after it");
            return;
        }
        told.push_back(Ms(at - *sent));
        painted.push_back(Ms(*paint - *sent));
        State.SetIterationTime(told.back() / 1e3);
    }
    State.counters["median_ms"] = Median(told);
    State.counters["paint_median_ms"] = Median(painted);
}
BENCHMARK(BM_LastByteToSession)
    ->Arg(500)
    ->Iterations(Count(10))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastByteToSession)
    ->Arg(4000)
    ->Iterations(Count(6))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Start clicked -> the session told of the run's first sweep, 500 steps; then Stop, and the line
// left at rest before the next Start.
void BM_StartToFirstSweep(benchmark::State& State) {
    const int steps = static_cast<int>(State.range(0));
    TLatencyWindow window(steps);
    if (!window.Ready || !LineAtRest()) {
        State.SkipWithError("the panel is not at its design size, or the line never went quiet");
        return;
    }
    std::vector<double> first;
    for (auto _ : State) {
        const size_t next = window.Told.size() + 1;
        const TClock::time_point clicked = TClock::now();
        window.Click();
        if (!window.WaitForTold(next, TimeoutFor(steps))) {
            State.SkipWithError(("no sweep arrived: " + window.Error).c_str());
            return;
        }
        first.push_back(Ms(window.Told[next - 1] - clicked));
        State.SetIterationTime(first.back() / 1e3);
        window.Click();
        if (window.Sweeping() || !LineAtRest()) {
            State.SkipWithError("the run did not stop, or its last reply never ended");
            return;
        }
    }
    State.counters["median_ms"] = Median(first);
}
BENCHMARK(BM_StartToFirstSweep)
    ->Arg(500)
    ->Iterations(Count(8))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The status line while sweeping 500 steps with no curve ticked, where it is most of the GUI
// thread's work: its label's and progress bar's paints per second beside the changes of their text
// and value; then, with the run stopped, the timer events the whole program serves per second.
void BM_StatusLine(benchmark::State& State) {
    TLatencyWindow window(500, false);
    auto* label = window.Form().findChild<QLabel*>(QStringLiteral("lblStatus"));
    auto* bar = window.Form().findChild<QProgressBar*>(QStringLiteral("pbSweep"));
    if (!window.Ready || !label || !bar || !LineAtRest()) {
        State.SkipWithError("the window or its status line is not there");
        return;
    }
    TEventCount labelPaints(QEvent::Paint);
    TEventCount barPaints(QEvent::Paint);
    label->installEventFilter(&labelPaints);
    bar->installEventFilter(&barPaints);
    int ticks = 0;
    QObject::connect(&window.Form().Session(), &TSession::Tick, [&] { ++ticks; });
    int texts = 0;
    QString lastText;
    QObject::connect(&window.Form().Session(), &TSession::Tick, [&] {
        if (label->text() != lastText) ++texts;
        lastText = label->text();
    });
    int values = 0;
    QObject::connect(bar, &QProgressBar::valueChanged, [&] { ++values; });
    window.Click();
    if (!window.WaitForTold(1, TimeoutFor(500))) {
        State.SkipWithError(("no sweep arrived: " + window.Error).c_str());
        return;
    }
    const int kSweepingMs = kOnce ? 1000 : 8000;
    const int kIdleMs = kOnce ? 500 : 3000;
    for (auto _ : State) {
        labelPaints.Count = barPaints.Count = ticks = texts = values = 0;
        const double sweepingFrom = ProgramCpuMs();
        Serve([] { return false; }, kSweepingMs);
        State.counters["cpu_pct_sweeping"] = 100.0 * (ProgramCpuMs() - sweepingFrom) / kSweepingMs;
        State.counters["ticks_per_s"] = ticks * 1000.0 / kSweepingMs;
        State.counters["label_changes_per_s"] = texts * 1000.0 / kSweepingMs;
        State.counters["label_paints_per_s"] = labelPaints.Count * 1000.0 / kSweepingMs;
        State.counters["bar_values_per_s"] = values * 1000.0 / kSweepingMs;
        State.counters["bar_paints_per_s"] = barPaints.Count * 1000.0 / kSweepingMs;
        window.Click();
        Serve([] { return false; }, 500);
        TEventCount timers(QEvent::Timer);
        QCoreApplication::instance()->installEventFilter(&timers);
        const double idleFrom = ProgramCpuMs();
        // The idle wait's own deadline is a QTimer too, but a single-shot one fires once.
        Serve([] { return false; }, kIdleMs);
        State.counters["cpu_pct_idle"] = 100.0 * (ProgramCpuMs() - idleFrom) / kIdleMs;
        QCoreApplication::instance()->removeEventFilter(&timers);
        State.counters["idle_timer_events_per_s"] = timers.Count * 1000.0 / kIdleMs;
        State.SetIterationTime(kSweepingMs / 1e3);
    }
}
BENCHMARK(BM_StatusLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithSimulator(argc, argv, Sim);
}
