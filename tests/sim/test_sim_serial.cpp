// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated instrument through the program's own serial port component in its event mode: the
// port's event thread reads what arrives and hands each arrival to the test thread, which plays the
// GUI thread that runs the port's events. (The sweep thread opens the port polled instead, and is
// tested against the simulator in the sweep suites.)
#include "readback.h"
#include "serial/dispatcher.h"
#include "serial/vokcomport.h"
#include "sim/simulator.h"
#include "slaveport.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <string>

using namespace orvi::sim;
using namespace std::chrono_literals;

namespace test_sim_serial {

namespace {

const TSweepRequest kDefault{1073742, 500, 642098};

// Opened with the sweep thread's line settings and purges, in event mode.
void OpenLikeTheProgram(TVokComPort& Port, TQueueDispatcher& Gui, const std::string& Path) {
    Port.SetDevicePath(Path);
    Port.SetDispatcher(&Gui);
    Port.SetBaudRate(115200);
    Port.SetByteSize(8);
    Port.SetStopBits(sbOne);
    Port.SetParity(ptNone);
    Port.FlowCtrl().SetXonOff(false);
    Port.SetOnDataAvailable([](TVokComPort*) {}); // without a handler the component drops what comes
    Port.SetRxBuffer(16384);
    Port.SetOpen(true);
    Port.PurgeTx();
    Port.PurgeRx();
}

// The four lines of the default request, one SendStr each.
void SendDefaultRequest(TVokComPort& Port) {
    for (const char* line : {"0\r", "1073742\r", "500\r", "642098\r"})
        Port.SendStr(line);
}

} // namespace

class TestSimSerial : public QObject {
    Q_OBJECT

private slots:
    void defaultSweep_data() {
        QTest::addColumn<TLoadModel>("model");
        for (TLoadModel m : AllModels())
            QTest::newRow(ModelName(m).data()) << m;
    }
    void defaultSweep() {
        QFETCH(TLoadModel, model);
        TSimOptions o;
        o.Load = model; // paced, as the real instrument
        TSimulator sim(o);
        sim.Start();
        TQueueDispatcher gui;
        TVokComPort port;
        OpenLikeTheProgram(port, gui, sim.SlavePath());
        SendDefaultRequest(port);

        QVERIFY(gui.ServeUntil([&] { return port.GetRxCount() >= 2000; }, 5s));
        // Exactly 2000: once the simulator has written its whole reply, nothing more comes.
        QVERIFY(sim.WaitForReplies(1, 5s));
        gui.ServeUntil([] { return false; }, 100ms);
        QCOMPARE(port.GetRxCount(), 2000u);
        std::vector<uint8_t> reply(2000);
        QCOMPARE(port.Receive(reply.data(), 2000), 2000u);
        QCOMPARE(port.GetRxCount(), 0u);
        QVERIFY(sim.Received() ==
                std::vector<uint8_t>(simtest::kDefaultRequest.begin(), simtest::kDefaultRequest.end()));

        const std::string problem =
            simtest::ReadBackProblem(model, simtest::Convert(reply, 100, 30000, 500), kDefault);
        QVERIFY2(problem.empty(), problem.c_str());
        port.SetOpen(false);
    }

    void reopenThenHangUp() {
        // Stop and Start in the program close and reopen the port; the simulator keeps serving. When
        // it hangs up, the component reports the device lost.
        TSimOptions o;
        o.Pacing.Enabled = false;
        o.Faults.HangUpAfter = 2;
        TSimulator sim(o);
        sim.Start();
        TQueueDispatcher gui;
        for (int run = 0; run < 2; ++run) {
            TVokComPort port;
            bool lost = false;
            port.SetOnDeviceLost([&](TVokComPort*) { lost = true; });
            OpenLikeTheProgram(port, gui, sim.SlavePath());
            SendDefaultRequest(port);
            QVERIFY(gui.ServeUntil([&] { return port.GetRxCount() >= 2000; }, 5s));
            if (run == 0) {
                port.SetOpen(false);
                continue;
            }
            QVERIFY(sim.WaitForHangUp(5s));
            QVERIFY(gui.ServeUntil([&] { return lost; }, 5s));
            QVERIFY(port.DeviceLost());
            port.SetOpen(false);
        }
        QCOMPARE(sim.RequestCount(), std::size_t(2));
    }
};

QTEST_APPLESS_MAIN(TestSimSerial)
} // namespace test_sim_serial
#include "test_sim_serial.moc"
