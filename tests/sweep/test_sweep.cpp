// SPDX-License-Identifier: GPL-3.0-or-later
// Start and Stop against the simulated instrument on a pseudo-terminal: every byte through the real
// serial component and the kernel's tty.
#include "../formdriver.h"
#include "core/conversion.h"
#include "core/settings.h"
#include "gui/mainform.h"
#include "session/comthread.h"
#include "session/measurement.h"
#include "sim/model.h"
#include "sim/request.h"
#include "sim/simulator.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace test_sweep {
using orvi::sim::TFaults;
using orvi::sim::TLoadModel;
using orvi::sim::TSimOptions;
using orvi::sim::TSimulator;

namespace {
TSimOptions Fast(TLoadModel model = TLoadModel::Load50) {
    TSimOptions o;
    o.Load = model;
    o.Pacing.Enabled = false;
    return o;
}

// The window as it is between sweeps: no thread, "Start", the port list enabled, Zoom disabled.
bool Idle(const TMainForm& form) {
    return !form.Session().Running() && Control<QPushButton>(form, "btnStart")->text() == "Start" &&
           Control<QComboBox>(form, "cbComPort")->isEnabled() &&
           !Control<QPushButton>(form, "btnZoom")->isEnabled();
}

uint64_t Delivered(const TMainForm& form) {
    return form.Session().Link().SweepsDelivered();
}

QPushButton* StartButton(const TMainForm& form) {
    return Control<QPushButton>(form, "btnStart");
}

// An owner without any window: fixed settings, the sweeps it is handed kept as they came.
class TCollector : public TSweepOwner {
public:
    explicit TCollector(orvi::TSweepRequest Settings) : FSettings(Settings) {}
    orvi::TSweepRequest CheckingNewScanParameters() override { return FSettings; }
    void ProcessData(const orvi::TSweepRequest& Request, const uint8_t* Buf) override {
        std::lock_guard lock(FMutex);
        FRequests.push_back(Request);
        FSweeps.emplace_back(Buf, Buf + Request.Steps * kBytesPerSample);
        FChanged.notify_all();
    }
    void SweepConfirmed() override {}
    void SweepWithdrawn() override {}
    void SweepEnded(TComThread* Thread) override {
        std::lock_guard lock(FMutex);
        FEnded = Thread;
        FChanged.notify_all();
    }
    // Waits until Done() holds under the lock, or the timeout passes.
    bool WaitFor(const std::function<bool()>& Done) {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, 10s, Done);
    }

    std::mutex FMutex;
    std::condition_variable FChanged;
    orvi::TSweepRequest FSettings;
    std::vector<orvi::TSweepRequest> FRequests;
    std::vector<std::vector<uint8_t>> FSweeps;
    TComThread* FEnded = nullptr;
};

} // namespace

class TestSweep : public QObject {
    Q_OBJECT

    QStringList errors;

    static std::unique_ptr<TMainForm> MakeForm(const std::string& Port) { return ShowWithPort(Port); }

    // A window on the simulator's port, sweeping, with at least one sweep delivered.
    std::unique_ptr<TMainForm> StartSweeping(TSimulator& sim) {
        auto form = MakeForm(sim.SlavePath());
        if (!form) return nullptr;
        StartButton(*form)->click();
        if (!QTest::qWaitFor([&] { return Delivered(*form) >= 1; }, 10000)) return nullptr;
        return form;
    }

    // Every point of a 50-ohm load reads the same pair of words; a reply read from the wrong byte
    // does not.
    static bool AllPointsMatch(const TMainForm& form, int steps) {
        if (form.Points().Count() != steps) return false;
        const TVNAEntry* first = form.Points().Get(0);
        for (int i = 0; i < steps; ++i) {
            const TVNAEntry* e = form.Points().Get(i);
            if (e->FADCMagnitude != first->FADCMagnitude || e->FADCAngle != first->FADCAngle ||
                e->FSWR > 1.05)
                return false;
        }
        return true;
    }

private slots:
    void init() {
        errors.clear();
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
    }
    void cleanup() { TDialogs::ErrorBoxHook = nullptr; }

    void defaultRequestAndDelivery() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        QCOMPARE(Control<QComboBox>(*form, "cbComPort")->currentText(),
                 QString::fromStdString(sim.SlavePath()));

        StartButton(*form)->click();
        QCOMPARE(StartButton(*form)->text(), QString("Stop"));
        QVERIFY(!Control<QComboBox>(*form, "cbComPort")->isEnabled());
        QVERIFY(Control<QPushButton>(*form, "btnZoom")->isEnabled());
        QVERIFY(
            QTest::qWaitFor([&] { return Delivered(*form) >= 2 && form->Points().Count() == 500; }, 10000));

        const std::vector<uint8_t> wire = sim.Received();
        const QByteArray first21(reinterpret_cast<const char*>(wire.data()), 21);
        QCOMPARE(first21.toHex(' ').toUpper(),
                 QByteArray("30 0D 31 30 37 33 37 34 32 0D 35 30 30 0D 36 34 32 30 39 38 0D"));
        QCOMPARE(form->Session().Measurement().Request().StartKHz, 100);
        QCOMPARE(form->Session().Measurement().Request().EndKHz, 30000);
        QCOMPARE(form->Session().Measurement().Request().Steps, 500);
        QVERIFY(AllPointsMatch(*form, 500));
        QVERIFY(errors.isEmpty());

        QElapsedTimer stop;
        stop.start();
        StartButton(*form)->click();
        // Generous: about 300 ms plus the close is what a stop takes; a hang would take forever.
        QVERIFY2(stop.elapsed() < 2000, qPrintable(QString::number(stop.elapsed())));
        QVERIFY(Idle(*form));
        QCOMPARE(form->Points().Count(), 500); // the last sweep stays

        // Start again: the port is opened anew and a fresh request goes out.
        const size_t before = sim.RequestCount();
        StartButton(*form)->click();
        QVERIFY(sim.WaitForRequests(before + 1, 5000ms));
        QVERIFY(QTest::qWaitFor([&] { return Delivered(*form) >= 1; }, 10000));
        StartButton(*form)->click();
        QVERIFY(!form->Session().Running());
    }

    void settingsReachTheNextRequest() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = StartSweeping(sim);
        QVERIFY(form);

        // A change of steps through the edit, while sweeping.
        QVERIFY(EnterSetting(*form, "eSteps", "200"));
        QCOMPARE(NextRequest(*form).Steps, 200);
        const uint64_t seen = Delivered(*form);
        QVERIFY(QTest::qWaitFor([&] { return form->Points().Count() == 200; }, 10000));
        QCOMPARE(form->Session().Measurement().Request().Steps, 200);
        QVERIFY(Delivered(*form) > seen);
        QVERIFY(AllPointsMatch(*form, 200));
        const auto requests = sim.Requests();
        QVERIFY(requests.size() >= 2);
        QCOMPARE(requests.front().Steps, 500);
        QCOMPARE(requests.back().Steps, 200);
        StartButton(*form)->click();
        QVERIFY(errors.isEmpty());
    }

    void surplusBytesDoNotMisalignLaterSweeps() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = StartSweeping(sim);
        QVERIFY(form);
        TFaults faults;
        faults.LongBy = 7;
        sim.SetFaults(faults);
        // A reply with a surplus is not shown, and the surplus is not taken for the next reply.
        QVERIFY(QTest::qWaitFor(
            [&] { return form->StatusText() == "The instrument sent 7 bytes more than asked for"; }, 10000));
        sim.SetFaults({});
        const uint64_t seen = Delivered(*form);
        QVERIFY(QTest::qWaitFor([&] { return Delivered(*form) >= seen + 3; }, 10000));
        QVERIFY(AllPointsMatch(*form, 500));
        StartButton(*form)->click();
    }

    // With Trace > Running average chosen the status line says the sweep shown is an average, and of
    // how many sweeps, sweeping and after Stop; Off says nothing of it.
    void averageSaidInTheStatusLine() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        const auto choose = [&](const QString& Text) {
            for (QAction* a : Control<QMenu>(*form, "mnuAverage")->actions())
                if (a->text() == Text) a->trigger();
        };
        choose("2 sweeps");
        StartButton(*form)->click();
        QVERIFY(QTest::qWaitFor([&] { return form->StatusText().contains("; average of 2 sweeps"); }, 10000));
        StartButton(*form)->click();
        const int32_t averaged = form->Session().Measurement().SweepsAveraged();
        QCOMPARE(form->StatusText(),
                 QString("Stopped.; average of %1 sweep%2").arg(averaged).arg(averaged == 1 ? "" : "s"));
        choose("Off");
        StartButton(*form)->click();
        QVERIFY(QTest::qWaitFor([&] { return Delivered(*form) >= 1; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return form->StatusText().startsWith("Sweeping"); }, 10000));
        QVERIFY2(!form->StatusText().contains("average"), qPrintable(form->StatusText()));
        StartButton(*form)->click();
    }

    void shortReplyKeepsTheLastSweepAndSaysSo() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = StartSweeping(sim);
        QVERIFY(form);
        TFaults faults;
        faults.ShortBy = 10;
        sim.SetFaults(faults);
        QVERIFY(QTest::qWaitFor([&] { return form->StatusText().contains("1990 of 2000"); }, 10000));
        const uint64_t delivered = Delivered(*form);
        QCOMPARE(form->Points().Count(), 500);
        // The short reply is dropped and the request sent again; nothing short is shown.
        const size_t requests = sim.RequestCount();
        QVERIFY(sim.WaitForRequests(requests + 1, 5000ms));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return form->StatusText().startsWith("Reply incomplete: 1990 of 2000 bytes; asked again (");
            },
            5000));
        QCOMPARE(Delivered(*form), delivered);
        QCOMPARE(form->Points().Count(), 500);
        StartButton(*form)->click();
        QVERIFY(!form->Session().Running());
        QVERIFY(errors.isEmpty());
    }

    void silentInstrumentIsReported() {
        TSimOptions o = Fast();
        o.Faults.Silent = true;
        TSimulator sim(o);
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        StartButton(*form)->click();
        // Asked again after the reply's time and a margin; the next time after twice as long.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return form->StatusText().startsWith("No answer from the instrument for ") &&
                                form->StatusText().endsWith(" s; asked again once");
                     },
                     10000),
                 qPrintable(form->StatusText()));
        QVERIFY(sim.WaitForRequests(2, 2000ms));
        QCOMPARE(sim.RequestCount(), size_t(2));
        StartButton(*form)->click();
        QCOMPARE(form->Points().Count(), 0); // nothing was ever delivered
    }

    void openFailureReturnsToIdle() {
        auto form = MakeForm("/dev/orvi-no-such-port");
        QVERIFY(form);
        StartButton(*form)->click();
        QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 5000));
        QVERIFY2(errors.front().startsWith("Cannot open port '/dev/orvi-no-such-port'"),
                 qPrintable(errors.front()));
        QVERIFY(errors.front().contains('\n')); // the system's reason follows
        QVERIFY(Idle(*form));
    }

    void hangUpEndsTheSweepAndKeepsTheLastOne() {
        TSimOptions o = Fast();
        o.Faults.HangUpAfter = 2;
        TSimulator sim(o);
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        StartButton(*form)->click();
        QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 10000));
        QVERIFY2(errors.front().contains("went away"), qPrintable(errors.front()));
        QVERIFY(Idle(*form));
        QCOMPARE(form->Points().Count(), 500);
        // Still markable after the stop.
        ClickPlot(*form, Qt::LeftButton, 584, 100);
        QCOMPARE(form->Marker1Column(), 584); // point 250
    }

    void startWithoutAPort() {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Control<QComboBox>(form, "cbComPort")->setCurrentIndex(-1);
        StartButton(form)->click();
        QCOMPARE(errors.size(), 1);
        QVERIFY(Idle(form));
        QVERIFY(form.close());
    }

    // The sweep thread needs no window: an owner of its own takes the sweeps.
    void ownerWithoutAWindow() {
        TSimulator sim(Fast());
        sim.Start();
        TCollector owner({100, 30000, 50, 400000000});
        TComThread thread;
        thread.Owner = &owner;
        thread.FDevicePath = sim.SlavePath();
        thread.Start();
        QVERIFY(owner.WaitFor([&] { return owner.FSweeps.size() >= 2 || owner.FEnded; }));
        thread.Terminate();
        thread.WaitFor();
        QVERIFY(!owner.FEnded);
        const std::vector<orvi::sim::TSweepRequest> requests = sim.Requests();
        QVERIFY(!requests.empty());
        QCOMPARE(requests.front(), (orvi::sim::TSweepRequest{1073742, 50, 6420976}));
        for (size_t i = 0; i < owner.FSweeps.size(); ++i) {
            QCOMPARE(owner.FRequests[i].Steps, 50);
            QCOMPARE(owner.FRequests[i].StartKHz, 100);
            QVERIFY(owner.FSweeps[i] == orvi::sim::BuildReply(requests.front(), orvi::sim::TLoadModel::Load50,
                                                              orvi::sim::kDefaultClockHz));
        }
    }

    // A run that cannot open its port tells its owner, which joins it later.
    void ownerWithoutAWindowHearsOfAFailedOpen() {
        TCollector owner({100, 30000, 50, 400000000});
        TComThread thread;
        thread.Owner = &owner;
        thread.FDevicePath = "/dev/orvi-no-such-port";
        thread.Start();
        QVERIFY(owner.WaitFor([&] { return owner.FEnded != nullptr; }));
        QCOMPARE(owner.FEnded, &thread);
        thread.WaitFor();
        QCOMPARE(thread.Failure(), TComThread::TFailure::OpenFailed);
        QVERIFY(owner.FSweeps.empty());
    }

    void closingWhileSweepingStopsFirst() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = StartSweeping(sim);
        QVERIFY(form);
        QVERIFY(form->close());
        QVERIFY(!form->Session().Running());
        form.reset();
        QVERIFY(errors.isEmpty());
    }
};

QTEST_MAIN(TestSweep)
} // namespace test_sweep
#include "test_sweep.moc"
