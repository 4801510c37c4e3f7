// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep cycle with and without remote control: the main window sweeping 500 steps of the
// simulator (on a thread of this process, paced at 115200 bit/s in USB packets, resonant antenna)
// continuously; arg 0 with no server, arg 1 with the server on the window's session and four clients
// on threads of their own, each asking for a setting and the SWR trace again as soon as it has the
// answer, and a fifth that asks for traces and never reads. Each iteration is the interval between two
// sweeps reaching the session; the first sweep after Start is not counted. Also the clients' answers
// per second, and the time of a settings query while the sweep goes.
#include "../benchwindow.h"
#include "app/remoteadapter.h"
#include "cli/scpiserver.h"
#include "session/session.h"
#include "sim/simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

const bool kOnce = std::getenv("ORVI_BENCH_ONCE") != nullptr;
constexpr int kSteps = 500;
constexpr int kBusyClients = 4;

orvi::sim::TSimulator* Sim = nullptr;

int Count(int Full) {
    return kOnce ? 1 : Full;
}

double Median(std::vector<double> V) {
    if (V.empty()) return 0.0;
    std::sort(V.begin(), V.end());
    const size_t n = V.size();
    return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

// A blocking client on a thread of its own: asks Query again as soon as its answer has come; with
// Deaf it never reads.
class TClientThread {
public:
    TClientThread(quint16 Port, std::string Query, bool Deaf) : FQuery(std::move(Query) + "\n") {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        FThread = std::thread([this, Port, Deaf] { Run(Port, Deaf); });
    }
    ~TClientThread() {
        Stop();
        if (FSocket >= 0) ::close(FSocket);
    }
    // Ends the thread; then its figures may be read.
    void Stop() {
        FStop = true;
        if (FSocket >= 0) ::shutdown(FSocket, SHUT_RDWR);
        if (FThread.joinable()) FThread.join();
    }
    uint64_t Answers() const { return FAnswers; }
    // From each query sent to its answer, ms.
    std::vector<double> Times;

private:
    void Run(quint16 Port, bool Deaf) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(Port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(FSocket, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return;
        std::string got;
        char buf[65536];
        while (!FStop) {
            const TClock::time_point sent = TClock::now();
            if (::send(FSocket, FQuery.data(), FQuery.size(), MSG_NOSIGNAL) <= 0) return;
            if (Deaf) continue; // until the system's buffers are full, then it blocks
            size_t newline;
            while ((newline = got.find('\n')) == std::string::npos) {
                const ssize_t n = ::recv(FSocket, buf, sizeof buf, 0);
                if (n <= 0) return;
                got.append(buf, size_t(n));
            }
            got.erase(0, newline + 1);
            Times.push_back(std::chrono::duration<double, std::milli>(TClock::now() - sent).count());
            ++FAnswers;
        }
    }

    std::string FQuery;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<uint64_t> FAnswers{0};
    int FSocket = -1;
};

void BM_SweepCycleServed(benchmark::State& State) {
    const bool served = State.range(0) != 0;
    TStartOptions options;
    options.ExtraPorts = {Sim->SlavePath()};
    TMainForm form(options);
    if (!ShowAtDesignSize(form)) {
        State.SkipWithError("the window did not come up");
        return;
    }
    auto* steps = form.findChild<QLineEdit*>(QStringLiteral("eSteps"));
    steps->setText(QString::number(kSteps));
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(steps, &leave);
    TServeHooks hooks;
    hooks.StartRun = [&form] { return form.StartRun(); };
    TScpiServer server(form.Session(), hooks);
    TRemoteAdapter remote(server);
    form.SetRemoteControl(&remote);
    if (served && !server.Listen("0").empty()) {
        State.SkipWithError("the server did not listen");
        return;
    }
    TDeliveryClock clock;
    form.Session().installEventFilter(&clock);
    form.findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
    std::vector<std::unique_ptr<TClientThread>> clients;
    if (served) {
        for (int i = 0; i < kBusyClients; ++i)
            clients.push_back(
                std::make_unique<TClientThread>(server.Port(), ":FREQ:STAR?;:TRAC:DATA? SWR", false));
        clients.push_back(std::make_unique<TClientThread>(server.Port(), ":TRAC:DATA? FREQ", true));
    }
    TClientThread* settings = nullptr;
    std::unique_ptr<TClientThread> settingsClient;
    if (served) {
        settingsClient = std::make_unique<TClientThread>(server.Port(), ":SWE:POIN?", false);
        settings = settingsClient.get();
    }
    if (!Serve([&] { return clock.Times.size() >= 1; }, 10000)) {
        State.SkipWithError("no sweep arrived");
        return;
    }
    std::vector<double> intervals;
    for (auto _ : State) {
        const size_t next = clock.Times.size() + 1;
        if (!Serve([&] { return clock.Times.size() >= next; }, 10000)) {
            State.SkipWithError("a sweep did not arrive");
            return;
        }
        const double s = std::chrono::duration<double>(clock.Times[next - 1] - clock.Times[next - 2]).count();
        intervals.push_back(s);
        State.SetIterationTime(s);
    }
    const double wall = std::chrono::duration<double>(clock.Times.back() - clock.Times.front()).count();
    State.counters["median_ms"] = Median(intervals) * 1e3;
    if (served) State.counters["clients"] = server.Clients();
    for (const std::unique_ptr<TClientThread>& c : clients)
        c->Stop();
    if (settingsClient) settingsClient->Stop();
    if (served) {
        uint64_t answers = 0;
        for (int i = 0; i < kBusyClients; ++i)
            answers += clients[size_t(i)]->Answers();
        State.counters["trace_answers_per_s"] = double(answers) / wall;
        State.counters["setting_query_median_ms"] = Median(settings->Times);
    }
    form.findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
    settingsClient.reset();
    clients.clear();
}
BENCHMARK(BM_SweepCycleServed)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(Count(20))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithSimulator(argc, argv, Sim);
}
