// Start and Stop against the simulated instrument on a pseudo-terminal: every byte through the real
// serial component and the kernel's tty.
#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <thread>

#include "comthread.h"
#include "core/conversion.h"
#include "mainform.h"
#include "sim/model.h"
#include "sim/simulator.h"

using namespace std::chrono_literals;
using orvi::sim::TFaults;
using orvi::sim::TLoadModel;
using orvi::sim::TSimOptions;
using orvi::sim::TSimulator;

namespace {
TSimOptions Fast(TLoadModel model = TLoadModel::Load50) {
    TSimOptions o;
    o.Model = model;
    o.Pacing.Enabled = false;
    return o;
}

// The window as it is between sweeps: no thread, "Start", the port list enabled, Zoom disabled.
bool Idle(const TMainForm& form) {
    return !form.ComThread && form.btnStart->text() == "Start" && form.cbComPort->isEnabled() &&
           !form.btnZoom->isEnabled();
}

uint64_t Delivered(const TMainForm& form) { return form.ComThread ? form.ComThread->SweepsDelivered() : 0; }
} // namespace

class TestSweep : public QObject {
    Q_OBJECT

    QStringList errors;

    std::unique_ptr<TMainForm> MakeForm(const std::string& port) {
        TStartOptions options;
        options.ExtraPorts = {port};
        auto form = std::make_unique<TMainForm>(options);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }

    // A window on the simulator's port, sweeping, with at least one sweep delivered.
    std::unique_ptr<TMainForm> StartSweeping(TSimulator& sim) {
        auto form = MakeForm(sim.SlavePath());
        if (!form)
            return nullptr;
        form->btnStart->click();
        if (!QTest::qWaitFor([&] { return Delivered(*form) >= 1; }, 10000))
            return nullptr;
        return form;
    }

    // Every point of a 50-ohm load reads the same pair of words; a reply read from the wrong byte
    // does not.
    static bool AllPointsMatch(const TMainForm& form, int steps) {
        if (form.FVNAList->Count() != steps)
            return false;
        const TVNAEntry* first = form.FVNAList->Get(0);
        for (int i = 0; i < steps; ++i) {
            const TVNAEntry* e = form.FVNAList->Get(i);
            if (e->FADCMagnitude != first->FADCMagnitude || e->FADCAngle != first->FADCAngle || e->FSWR > 1.05)
                return false;
        }
        return true;
    }

private slots:
    void init() {
        errors.clear();
        TMainForm::ErrorBoxHook = [this](const QString& m) { errors << m; };
    }
    void cleanup() { TMainForm::ErrorBoxHook = nullptr; }

    void defaultRequestAndDelivery() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        QCOMPARE(form->cbComPort->currentText(), QString::fromStdString(sim.SlavePath()));

        form->btnStart->click();
        QCOMPARE(form->btnStart->text(), QString("Stop"));
        QVERIFY(!form->cbComPort->isEnabled());
        QVERIFY(form->btnZoom->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return Delivered(*form) >= 2 && form->FVNAList->Count() == 500; }, 10000));

        const std::vector<uint8_t> wire = sim.Received();
        const QByteArray first21(reinterpret_cast<const char*>(wire.data()), 21);
        QCOMPARE(first21.toHex(' ').toUpper(),
                 QByteArray("30 0D 31 30 37 33 37 34 32 0D 35 30 30 0D 36 34 32 30 39 38 0D"));
        QCOMPARE(form->FStart, 100);
        QCOMPARE(form->FEnd, 30000);
        QCOMPARE(form->FSteps, 500);
        QVERIFY(AllPointsMatch(*form, 500));
        QVERIFY(errors.isEmpty());

        QElapsedTimer stop;
        stop.start();
        form->btnStart->click();
        // Generous: about 300 ms plus the close is what a stop takes; a hang would take forever.
        QVERIFY2(stop.elapsed() < 2000, qPrintable(QString::number(stop.elapsed())));
        QVERIFY(Idle(*form));
        QCOMPARE(form->FVNAList->Count(), 500); // the last sweep stays

        // Start again: the port is opened anew and a fresh request goes out.
        const size_t before = sim.RequestCount();
        form->btnStart->click();
        QVERIFY(sim.WaitForRequests(before + 1, 5000ms));
        QVERIFY(QTest::qWaitFor([&] { return Delivered(*form) >= 1; }, 10000));
        form->btnStart->click();
        QVERIFY(!form->ComThread);
    }

    void settingsReachTheNextRequest() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = StartSweeping(sim);
        QVERIFY(form);

        // A change of steps through the edit, while sweeping.
        form->eSteps->setText("200");
        form->eStepsExit();
        QCOMPARE(form->FUISteps, 200);
        const uint64_t seen = Delivered(*form);
        QVERIFY(QTest::qWaitFor([&] { return form->FVNAList->Count() == 200; }, 10000));
        QCOMPARE(form->FSteps, 200);
        QVERIFY(Delivered(*form) > seen);
        QVERIFY(AllPointsMatch(*form, 200));
        const auto requests = sim.Requests();
        QVERIFY(requests.size() >= 2);
        QCOMPARE(requests.front().Steps, 500);
        QCOMPARE(requests.back().Steps, 200);
        form->btnStart->click();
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
            [&] { return form->lblStatus->toolTip() == "The instrument sent 7 bytes more than asked for"; },
            10000));
        sim.SetFaults({});
        const uint64_t seen = Delivered(*form);
        QVERIFY(QTest::qWaitFor([&] { return Delivered(*form) >= seen + 3; }, 10000));
        QVERIFY(AllPointsMatch(*form, 500));
        form->btnStart->click();
    }

    void shortReplyKeepsTheLastSweepAndSaysSo() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = StartSweeping(sim);
        QVERIFY(form);
        TFaults faults;
        faults.ShortBy = 10;
        sim.SetFaults(faults);
        QVERIFY(QTest::qWaitFor([&] { return form->lblStatus->text().contains("1990 of 2000"); }, 10000));
        const uint64_t delivered = Delivered(*form);
        QCOMPARE(form->FVNAList->Count(), 500);
        // The short reply is dropped and the request sent again; nothing short is shown.
        const size_t requests = sim.RequestCount();
        QVERIFY(sim.WaitForRequests(requests + 1, 5000ms));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return form->lblStatus->toolTip().startsWith(
                    "Reply incomplete: 1990 of 2000 bytes; asked again (");
            },
            5000));
        QCOMPARE(Delivered(*form), delivered);
        QCOMPARE(form->FVNAList->Count(), 500);
        form->btnStart->click();
        QVERIFY(!form->ComThread);
        QVERIFY(errors.isEmpty());
    }

    void silentInstrumentIsReported() {
        TSimOptions o = Fast();
        o.Faults.Silent = true;
        TSimulator sim(o);
        sim.Start();
        auto form = MakeForm(sim.SlavePath());
        QVERIFY(form);
        form->btnStart->click();
        QVERIFY(QTest::qWaitFor([&] { return form->lblStatus->text().startsWith("No answer from the instrument"); },
                                10000));
        QCOMPARE(sim.RequestCount(), size_t(1));
        form->btnStart->click();
        QVERIFY(!form->FDataAvailable);
    }

    void openFailureReturnsToIdle() {
        auto form = MakeForm("/dev/orvi-no-such-port");
        QVERIFY(form);
        form->btnStart->click();
        QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 5000));
        QVERIFY2(errors.front().startsWith("Cannot open port '/dev/orvi-no-such-port'"), qPrintable(errors.front()));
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
        form->btnStart->click();
        QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 10000));
        QVERIFY2(errors.front().contains("went away"), qPrintable(errors.front()));
        QVERIFY(Idle(*form));
        QVERIFY(form->FDataAvailable);
        QCOMPARE(form->FVNAList->Count(), 500);
        // Still markable after the stop.
        form->PanelMouseDown(Qt::LeftButton, Qt::NoModifier, 584, 100);
        QCOMPARE(form->Marker1X, 250);
    }

    void stopWhileTheSweepEndsByItself() {
        // The sweep thread has seen the hang-up and announced its end, but the window has not served
        // that announcement yet when the user presses Stop. Whether the thread is still closing the
        // port at that moment depends on timing, so a few attempts are made.
        int raced = 0;
        for (int attempt = 0; attempt < 5 && raced == 0; ++attempt) {
            TSimOptions o = Fast();
            o.Faults.HangUpAfter = 1;
            TSimulator sim(o);
            sim.Start();
            auto form = MakeForm(sim.SlavePath());
            QVERIFY(form);
            form->btnStart->click();
            QVERIFY(QTest::qWaitFor([&] { return sim.HungUp(); }, 10000));
            for (int i = 0; i < 40 && form->ComThread->Failure() == TComThread::TFailure::None; ++i)
                std::this_thread::sleep_for(25ms); // no events served meanwhile
            if (form->ComThread->Failure() != TComThread::TFailure::None && !form->ComThread->Finished())
                ++raced;
            form->btnStart->click();
            QVERIFY(Idle(*form));
            QTest::qWait(100); // a late announcement finds nothing to act on
            QVERIFY(!form->ComThread);
            QVERIFY(errors.isEmpty()); // the user stopped it: no error box
        }
        if (raced == 0)
            QSKIP("the thread had always ended before Stop; the race was not reached");
    }

    void startWithoutAPort() {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.cbComPort->setCurrentIndex(-1);
        form.btnStart->click();
        QCOMPARE(errors.size(), 1);
        QVERIFY(Idle(form));
        QVERIFY(form.close());
    }

    void closingWhileSweepingStopsFirst() {
        TSimulator sim(Fast());
        sim.Start();
        auto form = StartSweeping(sim);
        QVERIFY(form);
        QVERIFY(form->close());
        QVERIFY(!form->ComThread);
        form.reset();
        QVERIFY(errors.isEmpty());
    }
};

QTEST_MAIN(TestSweep)
#include "test_sweep.moc"
