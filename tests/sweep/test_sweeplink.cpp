// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep link alone, with no window: the hand-over of each sweep, the end of a run, and a Stop that
// serves no events while it joins. Then the window's Start, Stop and close racing a sweep thread that
// is slow to end. Against the simulated instrument on a pseudo-terminal.
#include "../formdriver.h"
#include "gui/mainform.h"
#include "serial/vokcomport.h"
#include "session/comthread.h"
#include "session/sweeplink.h"
#include "sim/model.h"
#include "sim/request.h"
#include "sim/simulator.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace test_sweeplink {
using orvi::sim::TSimOptions;
using orvi::sim::TSimulator;

namespace {

TSimOptions Fast(size_t HangUpAfter = 0) {
    TSimOptions o;
    o.Pacing.Enabled = false;
    o.Faults.HangUpAfter = HangUpAfter;
    return o;
}

orvi::PortEntry PortOf(const std::string& Path) {
    return {Path, -1, Path};
}

// Another program could open the port now: nothing of ours holds it.
bool PortIsFree(const std::string& Path) {
    TVokComPort port;
    port.SetDevicePath(Path);
    try {
        port.SetOpen(true);
    } catch (const EVokComPort&) {
        return false;
    }
    port.SetOpen(false);
    return true;
}

// Counts the events of one type that reach an object.
class TEventCounter : public QObject {
public:
    explicit TEventCounter(QEvent::Type Type) : FType(Type) {}
    int Count = 0;

protected:
    bool event(QEvent* Event) override {
        if (Event->type() == FType) {
            ++Count;
            return true;
        }
        return QObject::event(Event);
    }

private:
    QEvent::Type FType;
};

const auto kProbe = static_cast<QEvent::Type>(QEvent::User + 100);

// Makes every sweep thread's end slow, and has something posted to Target while it ends (a close of
// the window, as the window system would send it, or a probe).
class TSlowEnd {
public:
    TSlowEnd(QObject* Target, std::function<QEvent*()> Make, std::chrono::milliseconds Delay = 300ms) {
        TComThread::EndHook = [this, Target, Make, Delay] {
            QCoreApplication::postEvent(Target, Make());
            Ending.store(true);
            std::this_thread::sleep_for(Delay);
        };
    }
    ~TSlowEnd() { TComThread::EndHook = nullptr; }
    // Waits, serving no events, until a thread has reached its end.
    bool WaitUntilEnding() const {
        for (int i = 0; i < 400 && !Ending.load(); ++i)
            std::this_thread::sleep_for(25ms);
        return Ending.load();
    }
    std::atomic<bool> Ending{false};
};

// Threads of this process that the system shows under that name.
int ThreadsNamed(const QByteArray& Name) {
    int count = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == Name) ++count;
    }
    return count;
}

QPushButton* StartButton(const TMainForm& Form) {
    return Control<QPushButton>(Form, "btnStart");
}

bool Idle(const TMainForm& Form) {
    return !Form.Session().Running() && StartButton(Form)->text() == "Start" &&
           Control<QComboBox>(Form, "cbComPort")->isEnabled();
}

} // namespace

class TestSweepLink : public QObject {
    Q_OBJECT

    QStringList errors;

private slots:
    void init() {
        errors.clear();
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
    }
    void cleanup() {
        TDialogs::ErrorBoxHook = nullptr;
        TComThread::EndHook = nullptr;
    }

    // Each delivered sweep is announced and taken whole, with the request it answers; the request
    // is the one set last.
    void handsOverEachSweepWithItsRequest() {
        TSimulator sim(Fast());
        sim.Start();
        QObject window;
        TSweepLink link(&window);
        link.SetRequest(TRequestField::Start, 14000);
        link.SetRequest(TRequestField::End, 14500);
        link.SetRequest(TRequestField::Steps, 100);
        QCOMPARE(link.Request(TRequestField::Steps), 100);
        QSignalSpy arrived(&link, &TSweepLink::SweepArrived);
        QVERIFY(link.Start(PortOf(sim.SlavePath())));
        QVERIFY(!link.Start(PortOf(sim.SlavePath()))); // one run at a time
        QVERIFY(arrived.wait(10000));

        orvi::TSweepRequest request;
        auto buf = std::make_unique<uint8_t[]>(kWorkBufSize);
        QVERIFY(link.TakeSweep(request, buf));
        QVERIFY(!link.TakeSweep(request, buf)); // taken once
        QCOMPARE(request.StartKHz, 14000);
        QCOMPARE(request.EndKHz, 14500);
        QCOMPARE(request.Steps, 100);
        const std::vector<orvi::sim::TSweepRequest> sent = sim.Requests();
        QVERIFY(!sent.empty());
        const std::vector<uint8_t> reply =
            orvi::sim::BuildReply(sent.front(), orvi::sim::TLoadModel::Load50, orvi::sim::kDefaultClockHz);
        QVERIFY(std::equal(reply.begin(), reply.end(), buf.get()));
        QVERIFY(link.SweepsDelivered() >= 1);
        link.Stop();
        QVERIFY(!link.Running());
        QCOMPARE(link.SweepsDelivered(), uint64_t(0));
        link.Stop(); // a second Stop does nothing
        QVERIFY(PortIsFree(sim.SlavePath()));
    }

    // While a run goes, its thread is there under its own name, and only then.
    void sweepThreadCarriesItsName() {
        TSimulator sim(Fast());
        sim.Start();
        QObject window;
        TSweepLink link(&window);
        QSignalSpy arrived(&link, &TSweepLink::SweepArrived);
        QCOMPARE(ThreadsNamed(TComThread::kThreadName), 0);
        QVERIFY(link.Start(PortOf(sim.SlavePath())));
        QVERIFY(arrived.wait(10000));
        QCOMPARE(ThreadsNamed(TComThread::kThreadName), 1);
        link.Stop();
        QCOMPARE(ThreadsNamed(TComThread::kThreadName), 0);
    }

    // A run that ends on its own is joined, and its message told once.
    void runThatCannotOpenEndsWithItsMessage() {
        QObject window;
        TSweepLink link(&window);
        QSignalSpy ended(&link, &TSweepLink::RunEnded);
        QVERIFY(link.Start(PortOf("/dev/orvi-no-such-port")));
        QVERIFY(ended.wait(5000));
        QVERIFY(!link.Running());
        QVERIFY2(ended.front().front().toString().startsWith("Cannot open port '/dev/orvi-no-such-port'"),
                 qPrintable(ended.front().front().toString()));
        QTest::qWait(100);
        QCOMPARE(ended.size(), 1);
    }

    // Stop joins the thread without serving any event: what is posted while the thread ends is served
    // only after Stop has returned. (A wait that served events let a close re-enter the stop.)
    void stopServesNoEventsWhileItJoins() {
        TSimulator sim(Fast());
        sim.Start();
        QObject window;
        TEventCounter probe(kProbe);
        TSweepLink link(&window);
        QSignalSpy arrived(&link, &TSweepLink::SweepArrived);
        QVERIFY(link.Start(PortOf(sim.SlavePath())));
        QVERIFY(arrived.wait(10000));
        TSlowEnd slow(&probe, [] { return new QEvent(kProbe); });
        link.Stop();
        QVERIFY(slow.Ending.load()); // the thread had reached its end when the join returned
        QCOMPARE(probe.Count, 0);
        QCoreApplication::sendPostedEvents(&probe, kProbe);
        QCOMPARE(probe.Count, 1);
    }

    // The run's end was announced, but Stop came first: the late announcement finds nothing to act
    // on, and no error is told for a run the user stopped.
    void stopBeforeTheEndAnnouncementIsServed() {
        TSimulator sim(Fast(1));
        sim.Start();
        QObject window;
        TEventCounter probe(kProbe);
        TSweepLink link(&window);
        QSignalSpy ended(&link, &TSweepLink::RunEnded);
        TSlowEnd slow(&probe, [] { return new QEvent(kProbe); });
        QVERIFY(link.Start(PortOf(sim.SlavePath())));
        // The thread sees the hang-up, announces its end and then ends slowly; no event is served
        // meanwhile, so the announcement waits in the queue.
        QVERIFY(slow.WaitUntilEnding());
        link.Stop();
        QTest::qWait(100);
        QCOMPARE(ended.size(), 0);
        QVERIFY(!link.Running());
    }

    // The same at the window: the user's Stop wins, and no error box follows.
    void windowStopBeforeTheEndAnnouncementIsServed() {
        TSimulator sim(Fast(1));
        sim.Start();
        auto form = ShowWithPort(sim.SlavePath());
        QVERIFY(form);
        TEventCounter probe(kProbe);
        TSlowEnd slow(&probe, [] { return new QEvent(kProbe); });
        StartButton(*form)->click();
        QVERIFY(slow.WaitUntilEnding());
        StartButton(*form)->click();
        QVERIFY(Idle(*form));
        QTest::qWait(100);
        QVERIFY(Idle(*form));
        QVERIFY(errors.isEmpty());
        QCOMPARE(form->StatusText(), QString("Stopped."));
    }

    // The window closed while Stop joins a thread that is slow to end: the close is served after the
    // join, finds nothing running, and the port is free.
    void closeWhileStopJoinsASlowThread() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = ShowWithPort(sim.SlavePath());
        QVERIFY(form);
        StartButton(*form)->click();
        QVERIFY(QTest::qWaitFor([&] { return form->Session().Link().SweepsDelivered() >= 1; }, 10000));
        TSlowEnd slow(form->windowHandle(), [] { return new QCloseEvent; });
        StartButton(*form)->click();
        QVERIFY(Idle(*form));
        QVERIFY(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000));
        QVERIFY(PortIsFree(sim.SlavePath()));
        form.reset();
        QVERIFY(errors.isEmpty());
    }

    // The instrument goes away and the thread ends slowly; a close arrives while the window deals
    // with that end. This crashed when the end's join served events: the close destroyed the thread
    // the join still waited for.
    void closeWhileARunEndsOnItsOwn() {
        TSimulator sim(Fast(1));
        sim.Start();
        auto form = ShowWithPort(sim.SlavePath());
        QVERIFY(form);
        TSlowEnd slow(form->windowHandle(), [] { return new QCloseEvent; });
        StartButton(*form)->click();
        QVERIFY(QTest::qWaitFor([&] { return !form->isVisible(); }, 10000));
        QVERIFY(Idle(*form));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.front().contains("went away"), qPrintable(errors.front()));
        form.reset();
    }

    // Start, Stop, Start, Stop as fast as the clicks come, each end slow; then close during a Start.
    void quickStopsAndACloseDuringStart() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = ShowWithPort(sim.SlavePath());
        QVERIFY(form);
        TEventCounter probe(kProbe);
        {
            TSlowEnd slow(
                &probe, [] { return new QEvent(kProbe); }, 100ms);
            for (int i = 0; i < 2; ++i) {
                StartButton(*form)->click();
                QVERIFY(form->Session().Running());
                StartButton(*form)->click();
                QVERIFY(Idle(*form));
            }
        }
        QCoreApplication::sendPostedEvents(&probe, kProbe);
        QCOMPARE(probe.Count, 2); // both runs ended through their own end
        QVERIFY(PortIsFree(sim.SlavePath()));

        StartButton(*form)->click();
        QVERIFY(form->close());
        QVERIFY(!form->Session().Running());
        QVERIFY(PortIsFree(sim.SlavePath()));
        form.reset();
        QVERIFY(errors.isEmpty());
    }
};

QTEST_MAIN(TestSweepLink)
} // namespace test_sweeplink
#include "test_sweeplink.moc"
