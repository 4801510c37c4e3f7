// SPDX-License-Identifier: GPL-3.0-or-later
// The event thread's life: closing while an event waits for the GUI thread, a device that goes away,
// a handler that throws.

#include "ptypair.h"
#include "serial/dispatcher.h"
#include "serial/vokcommthread.h"
#include "serial/vokcomport.h"

#include <QtTest>
#include <atomic>
#include <ctime>
#include <pthread.h>
#include <thread>

using namespace std::chrono_literals;

namespace tst_seriallifecycle {

namespace {

// CPU time the thread has used, in nanoseconds; -1 if it cannot be read.
long long ThreadCpuNs(TThread& Thread) {
    clockid_t clock{};
    if (pthread_getcpuclockid(Thread.NativeHandle(), &clock) != 0) return -1;
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return -1;
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

} // namespace

class TestSerialLifecycle : public QObject {
    Q_OBJECT

private slots:
    void closeWhileEventWaitsForGui_data();
    void closeWhileEventWaitsForGui();
    void deviceLost_data();
    void deviceLost();
    void throwingHandlerKeepsCounting();
    void reopenGivesFreshState();
    void writeToADeviceThatTakesNothing();
};

void TestSerialLifecycle::closeWhileEventWaitsForGui_data() {
    QTest::addColumn<bool>("destroy");
    QTest::newRow("Open := false") << false;
    QTest::newRow("destroyed while open") << true;
}

void TestSerialLifecycle::closeWhileEventWaitsForGui() {
    QFETCH(bool, destroy);
    TWatchdog dog("closeWhileEventWaitsForGui", 30s);
    TPtyPair pty(false);
    QVERIFY(pty.Valid());
    TQueueDispatcher gui;
    int calls = 0;
    auto port = std::make_unique<TVokComPort>();
    port->SetDevicePath(pty.SlavePath());
    port->SetDispatcher(&gui);
    port->SetOnDataAvailable([&](TVokComPort*) { ++calls; });
    port->SetOpen(true);
    QCOMPARE(TPtyPair::OpenCount(pty.SlavePath()), 1);

    QVERIFY(pty.Write("x"));
    // The event thread now waits in Synchronize for this thread, which is not serving.
    QVERIFY(gui.WaitForPending(10s));
    QCOMPARE(calls, 0);
    if (destroy)
        port.reset();
    else
        port->SetOpen(false);
    // The close served the waiting event, and the thread had closed the device before it returned.
    QCOMPARE(calls, 1);
    QCOMPARE(TPtyPair::OpenCount(pty.SlavePath()), 0);
    QCOMPARE(gui.ProcessPending(), 0);
    if (!destroy) {
        QCOMPARE(port->Open(), false);
        QVERIFY(port->CommThread() == nullptr);
        QCOMPARE(port->GetRxCount(), 0u);
    }
}

void TestSerialLifecycle::deviceLost_data() {
    QTest::addColumn<bool>("guiBusy");
    QTest::addColumn<bool>("polled");
    QTest::newRow("GUI thread serving") << false << false;
    QTest::newRow("GUI thread busy") << true << false;
    // Nothing is read, so only the event thread's wait can find the hang-up.
    QTest::newRow("polled, never fetched") << false << true;
}

void TestSerialLifecycle::deviceLost() {
    QFETCH(bool, guiBusy);
    QFETCH(bool, polled);
    TWatchdog dog("deviceLost", 60s);
    TPtyPair pty(false);
    QVERIFY(pty.Valid());
    TQueueDispatcher gui;
    int lostCalls = 0;
    bool lostSeenInHandler = false;
    bool offGui = false;
    TVokComPort port;
    port.SetDevicePath(pty.SlavePath());
    port.SetDispatcher(&gui);
    port.SetOnDataAvailable([](TVokComPort*) {});
    port.SetRxPolled(polled);
    port.SetOnDeviceLost([&](TVokComPort* Sender) {
        ++lostCalls;
        lostSeenInHandler = Sender->DeviceLost();
        offGui = offGui || !gui.IsGuiThread();
    });
    port.SetOpen(true);
    QCOMPARE(port.DeviceLost(), false);

    pty.CloseMaster();
    if (guiBusy) {
        // The GUI thread does not serve: the owner polls the state from its own thread, as the
        // sweep thread does every 50 ms.
        bool seen = false;
        std::thread owner([&] {
            const auto deadline = std::chrono::steady_clock::now() + 1s;
            while (!(seen = port.DeviceLost()) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(50ms);
        });
        owner.join();
        QVERIFY(seen);
        QCOMPARE(lostCalls, 0);
    }
    QVERIFY(gui.ServeUntil([&] { return lostCalls > 0; }, 1s));
    QVERIFY(port.DeviceLost());
    QVERIFY(lostSeenInHandler);
    QVERIFY(!offGui);

    // Now the thread waits for the close only: over a second it must use next to no CPU. A thread
    // that spun on the hung-up descriptor would use most of that second.
    TVokCommThread* thread = port.CommThread();
    QVERIFY(thread != nullptr);
    const long long before = ThreadCpuNs(*thread);
    QVERIFY(before >= 0);
    gui.ServeUntil([] { return false; }, 1s);
    const long long used = ThreadCpuNs(*thread) - before;
    QVERIFY2(used < 50000000LL,
             qPrintable(QString("event thread used %1 ms of CPU").arg(static_cast<double>(used) / 1e6)));
    QCOMPARE(lostCalls, 1);

    // Writing to the lost device neither hangs nor raises.
    QVERIFY(port.Send("abc", 3) < 3u);
    port.SetOpen(false);
    QCOMPARE(port.Open(), false);
    QCOMPARE(TPtyPair::OpenCount(pty.SlavePath()), 0);
    QCOMPARE(port.DeviceLost(), true); // readable after the close, until the next open
}

void TestSerialLifecycle::throwingHandlerKeepsCounting() {
    TPtyPair pty;
    QVERIFY(pty.Valid());
    TQueueDispatcher gui;
    int calls = 0;
    TVokComPort port;
    port.SetDevicePath(pty.SlavePath());
    port.SetDispatcher(&gui);
    port.SetOnDataAvailable([&](TVokComPort*) {
        if (++calls == 1) throw std::runtime_error("handler failed");
    });
    port.SetOpen(true);
    QVERIFY(pty.Write("a"));
    QVERIFY(gui.ServeUntil([&] { return calls == 1; }, 10s));
    QVERIFY(pty.Write("b"));
    QVERIFY(gui.ServeUntil([&] { return calls == 2 && port.GetRxCount() == 2; }, 10s));
    char buf[2];
    QCOMPARE(port.Receive(buf, 2), 2u);
    QCOMPARE(std::string(buf, 2), std::string("ab"));
}

void TestSerialLifecycle::reopenGivesFreshState() {
    TPtyPair pty;
    QVERIFY(pty.Valid());
    TQueueDispatcher gui;
    TVokComPort port;
    port.SetDevicePath(pty.SlavePath());
    port.SetDispatcher(&gui);
    port.SetLineMode(true);
    port.SetOnDataAvailable([](TVokComPort*) {});
    for (int round = 0; round < 3; ++round) {
        port.SetOpen(true);
        TVokCommThread* thread = port.CommThread();
        QVERIFY(thread != nullptr);
        QCOMPARE(port.GetRxCount(), 0u);
        QCOMPARE(thread->RcvBuffer().Size(), 0u);
        QVERIFY(pty.Write("held, no line end"));
        QVERIFY(gui.ServeUntil([&] { return thread->RcvBuffer().WritePtr() == 17; }, 10s));
        port.SetOpen(false);
        QVERIFY(port.CommThread() == nullptr);
    }
}

QTEST_GUILESS_MAIN(TestSerialLifecycle)

// The far end reads nothing: a write with a time-out gives up after it with what went out, and the
// close that follows does not wait for the bytes still queued.
void TestSerialLifecycle::writeToADeviceThatTakesNothing() {
    TPtyPair pty;
    QVERIFY(pty.Valid());
    TWatchdog watchdog("writeToADeviceThatTakesNothing", std::chrono::seconds(20));
    TQueueDispatcher gui;
    TVokComPort port;
    port.SetDevicePath(pty.SlavePath());
    port.SetDispatcher(&gui);
    port.SetOpen(true);
    const std::string block(1 << 20, 'x'); // far more than the tty holds
    QElapsedTimer t;
    t.start();
    const std::uint32_t sent = port.Send(block.data(), static_cast<std::int32_t>(block.size()), 300ms);
    const qint64 took = t.elapsed();
    QVERIFY2(sent > 0 && sent < block.size(), qPrintable(QString::number(sent)));
    QVERIFY2(took >= 250 && took < 1000, qPrintable(QString::number(took)));
    // Nothing more goes: the next write times out with nothing written.
    QCOMPARE(port.Send("0\r", 2, 100ms), 0u);
    t.restart();
    port.SetOpen(false);
    QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!port.Open());
}

} // namespace tst_seriallifecycle
#include "tst_seriallifecycle.moc"
