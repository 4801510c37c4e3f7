// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated instrument on a real pseudo-terminal, driven with plain POSIX calls from the test.
#include "readback.h"
#include "sim/simulator.h"
#include "slaveport.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace orvi::sim;
using namespace std::chrono_literals;

namespace test_simulator {
using simtest::kDefaultRequest;
using simtest::TClock;
using simtest::TSlavePort;

namespace {

const TSweepRequest kDefault{1073742, 500, 642098};

TSimOptions Unpaced(TLoadModel Model = TLoadModel::Load50) {
    TSimOptions o;
    o.Load = Model;
    o.Pacing.Enabled = false;
    return o;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> A, const std::vector<uint8_t>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

std::vector<uint8_t> Bytes(std::string_view Text) {
    return {Text.begin(), Text.end()};
}

// The replies to Sweeps default requests, one after the other; a dropped request gives an empty one.
// Surplus bytes after a reply are tested elsewhere: each read ends with the reply's last byte.
std::vector<std::vector<uint8_t>> Replies(const TSimOptions& Options, std::size_t Sweeps) {
    TSimulator sim(Options);
    sim.Start();
    TSlavePort port;
    std::vector<std::vector<uint8_t>> out;
    if (port.Open(sim.SlavePath()) != 0) return out;
    for (std::size_t i = 0; i < Sweeps; ++i) {
        if (!port.Write(kDefaultRequest) || !sim.WaitForRequests(i + 1, 3000ms)) return out;
        out.push_back(i < Options.Faults.DropNext ? port.Read(1, 200ms) : port.Read(2000, 3000ms));
    }
    return out;
}

} // namespace

class TestSimulator : public QObject {
    Q_OBJECT

private slots:
    void answersTheDefaultRequest_data() {
        QTest::addColumn<TLoadModel>("model");
        QTest::addColumn<bool>("paced");
        QTest::newRow("load50 paced") << TLoadModel::Load50 << true;
        for (TLoadModel m : AllModels())
            QTest::newRow(ModelName(m).data()) << m << false;
    }
    void answersTheDefaultRequest() {
        QFETCH(TLoadModel, model);
        QFETCH(bool, paced);
        TSimOptions o = Unpaced(model);
        o.Pacing.Enabled = paced;
        TSimulator sim(o);
        sim.Start();
        QVERIFY(sim.SlavePath().starts_with("/dev/"));
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath(), true), 0);
        QVERIFY(port.Write(kDefaultRequest));

        const std::vector<uint8_t> reply = port.Read(2000, 3000ms);
        QCOMPARE(reply.size(), std::size_t(2000));
        QVERIFY(reply == BuildReply(kDefault, model, kDefaultClockHz));
        QVERIFY(sim.WaitForReplies(1, 3000ms));
        // Exactly the reply: nothing follows it.
        QVERIFY(port.Read(1, 100ms).empty());
        QVERIFY(sim.Received() == Bytes(kDefaultRequest));
        QVERIFY(sim.Requests() == std::vector<TSweepRequest>{kDefault});
    }

    // The program's own conversion reads each model back as designed.
    void programReadsTheModels_data() {
        QTest::addColumn<TLoadModel>("model");
        for (TLoadModel m : AllModels())
            QTest::newRow(ModelName(m).data()) << m;
    }
    void programReadsTheModels() {
        QFETCH(TLoadModel, model);
        TSimulator sim(Unpaced(model));
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QVERIFY(port.Write(kDefaultRequest));
        const std::vector<uint8_t> reply = port.Read(2000, 3000ms);
        QCOMPARE(reply.size(), std::size_t(2000));
        const std::string problem =
            simtest::ReadBackProblem(model, simtest::Convert(reply, 100, 30000, 500), kDefault);
        QVERIFY2(problem.empty(), problem.c_str());
    }

    // Any load, through either bridge: the reply is BuildReply's, keyed by the request's place.
    void loadsAndBridgesOnTheLine_data() {
        QTest::addColumn<TLoad>("load");
        QTest::addColumn<TBridge>("bridge");
        const TLoadTable table({{1e6, {0.5, 0.5}}, {14e6, {-0.2, -0.7}}, {28e6, {0.1, 0.0}}});
        for (TBridge b : AllBridges()) {
            const QString name(BridgeName(b).data());
            QTest::newRow(qPrintable("25 ohms, " + name)) << TLoad(TImpedance{{25, 0}}) << b;
            QTest::newRow(qPrintable("50-j50 ohms, " + name)) << TLoad(TImpedance{{50, -50}}) << b;
            QTest::newRow(qPrintable("table, " + name)) << TLoad(table) << b;
            QTest::newRow(qPrintable("multiband, " + name)) << TLoad(TLoadModel::MultiBand) << b;
        }
    }
    void loadsAndBridgesOnTheLine() {
        QFETCH(TLoad, load);
        QFETCH(TBridge, bridge);
        TSimOptions o = Unpaced();
        o.Load = load;
        o.Bridge = bridge;
        o.Seed = 77;
        const auto replies = Replies(o, 2);
        QCOMPARE(replies.size(), std::size_t(2));
        for (uint64_t k = 0; k < 2; ++k)
            QVERIFY(replies[k] == BuildReply(kDefault, load, kDefaultClockHz, kDefaultCalRL, bridge, 77, k));
        // Only the typical bridge's noise tells one sweep from the next.
        QCOMPARE(replies[0] == replies[1], bridge == TBridge::Ideal);
    }

    // The same seed gives the same bytes, another seed others; a dropped request still counts.
    void seedRepeatsTheNoise() {
        TSimOptions o = Unpaced(TLoadModel::Resonant);
        o.Bridge = TBridge::Typical;
        o.Seed = 42;
        const auto first = Replies(o, 3);
        QCOMPARE(first.size(), std::size_t(3));
        QVERIFY(Replies(o, 3) == first);
        for (uint64_t k = 0; k < 3; ++k)
            QVERIFY(first[k] == BuildReply(kDefault, TLoadModel::Resonant, kDefaultClockHz, kDefaultCalRL,
                                           TBridge::Typical, 42, k));

        o.Seed = 43;
        const auto other = Replies(o, 3);
        QCOMPARE(other.size(), std::size_t(3));
        for (std::size_t k = 0; k < 3; ++k) {
            QCOMPARE(other[k].size(), std::size_t(2000));
            QVERIFY(other[k] != first[k]);
        }

        o.Seed = 42;
        o.Faults.DropNext = 1;
        const auto afterDrop = Replies(o, 3);
        QCOMPARE(afterDrop.size(), std::size_t(3));
        QVERIFY(afterDrop[0].empty());
        QVERIFY(afterDrop[1] == first[1]);
        QVERIFY(afterDrop[2] == first[2]);
    }

    // A new load takes effect with the next request.
    void setLoadTakesEffectNext() {
        TSimOptions o = Unpaced();
        o.Bridge = TBridge::Typical;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        const TLoad table = TLoadTable({{2e6, {0.0, -0.9}}, {20e6, {0.9, 0.0}}});
        const TLoad loads[] = {TLoadModel::Load50, TImpedance{{12.5, 30}}, table};
        for (uint64_t k = 0; k < 3; ++k) {
            sim.SetLoad(loads[k]);
            QVERIFY(port.Write(kDefaultRequest));
            QVERIFY(port.Read(2000, 3000ms) == BuildReply(kDefault, loads[k], kDefaultClockHz, kDefaultCalRL,
                                                          TBridge::Typical, kDefaultSeed, k));
        }
        QVERIFY(sim.Options().Load == table);
    }

    void recordsEveryByte() {
        TSimulator sim(Unpaced());
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        // Noise, line feeds, a broken request, then two good ones, in awkward pieces.
        std::string sent = "\n\rjunk\r0\r12x\r0\r\n1073742\r\n500\r642098\r";
        sent.append("\0\xff\r", 3);
        sent.append("0\r0\r2\r0\r");
        QVERIFY(port.Write(sent.substr(0, 7)));
        QVERIFY(port.Write(sent.substr(7, 20)));
        QVERIFY(port.Write(sent.substr(27)));
        QVERIFY(sim.WaitForRequests(2, 3000ms));
        QVERIFY(sim.WaitForReplies(2, 3000ms));
        const std::vector<uint8_t> got = port.Read(2008, 3000ms);
        QVERIFY(got == Concat(BuildReply(kDefault, TLoadModel::Load50, kDefaultClockHz),
                              BuildReply({0, 2, 0}, TLoadModel::Load50, kDefaultClockHz)));
        QVERIFY(sim.Received() == Bytes(sent));
        QVERIFY((sim.Requests() == std::vector<TSweepRequest>{kDefault, {0, 2, 0}}));
        QCOMPARE(sim.RequestCount(), std::size_t(2));
        QCOMPARE(sim.ReplyCount(), std::size_t(2));
    }

    void clockSetsTheFrequencies() {
        // At 200 MHz the program's words ask for half the frequencies: the dip moves to word 28.4 MHz.
        TSimOptions o = Unpaced(TLoadModel::Resonant);
        o.ClockHz = 200e6;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QVERIFY(port.Write(kDefaultRequest));
        const std::vector<uint8_t> reply = port.Read(2000, 3000ms);
        QVERIFY(reply == BuildReply(kDefault, TLoadModel::Resonant, 200e6));
        const std::vector<TVNAEntry> points = simtest::Convert(reply, 100, 30000, 500);
        const auto lowest =
            std::min_element(points.begin(), points.end(),
                             [](const TVNAEntry& A, const TVNAEntry& B) { return A.FSWR < B.FSWR; });
        QVERIFY2(std::fabs(lowest->FFrequency - 28.4) <= 0.0598,
                 qPrintable(QString::number(lowest->FFrequency)));
    }

    void faults_data() {
        QTest::addColumn<qulonglong>("shortBy");
        QTest::addColumn<qulonglong>("longBy");
        QTest::addColumn<qulonglong>("garbage");
        QTest::addColumn<qulonglong>("spoiled");
        QTest::newRow("short") << 7ULL << 0ULL << 0ULL << 0ULL;
        QTest::newRow("short by all") << 2000ULL << 0ULL << 0ULL << 0ULL;
        QTest::newRow("long") << 0ULL << 5ULL << 0ULL << 0ULL;
        QTest::newRow("garbage") << 0ULL << 0ULL << 9ULL << 0ULL;
        QTest::newRow("garbage and short") << 3ULL << 0ULL << 11ULL << 0ULL;
        QTest::newRow("spoiled samples") << 0ULL << 0ULL << 0ULL << 3ULL;
    }
    void faults() {
        QFETCH(qulonglong, shortBy);
        QFETCH(qulonglong, longBy);
        QFETCH(qulonglong, garbage);
        QFETCH(qulonglong, spoiled);
        TSimOptions o = Unpaced(TLoadModel::Resonant);
        o.Faults.ShortBy = shortBy;
        o.Faults.LongBy = longBy;
        o.Faults.GarbageBefore = garbage;
        o.Faults.SpoilSamples = spoiled;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QVERIFY(port.Write(kDefaultRequest));
        QVERIFY(sim.WaitForReplies(1, 3000ms));

        std::vector<uint8_t> expected = FillerBytes(garbage);
        std::vector<uint8_t> reply = BuildReply(kDefault, TLoadModel::Resonant, kDefaultClockHz);
        for (qulonglong i = 0; i < spoiled; ++i)
            reply[4 * i + 3] |= 4; // out of range: a high byte above 3
        reply.resize(reply.size() - shortBy);
        expected = Concat(Concat(expected, reply), FillerBytes(longBy));
        const std::vector<uint8_t> got = port.Read(expected.size() + 1, 200ms);
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
    }

    void echoesTheRequestBeforeTheReply() {
        TSimOptions o = Unpaced(TLoadModel::Resonant);
        o.Faults.Echo = true;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QVERIFY(port.Write(kDefaultRequest));
        const std::vector<uint8_t> got = port.Read(kDefaultRequest.size() + 2001, 300ms);
        QVERIFY(got ==
                Concat(Bytes(kDefaultRequest), BuildReply(kDefault, TLoadModel::Resonant, kDefaultClockHz)));
    }

    void losesBytesOnce() {
        TSimOptions o = Unpaced(TLoadModel::Resonant);
        o.Faults.LoseOnce = 3;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        const std::vector<uint8_t> whole = BuildReply(kDefault, TLoadModel::Resonant, kDefaultClockHz);
        std::vector<uint8_t> less = whole;
        less.erase(less.begin() + 998, less.begin() + 1001);
        QVERIFY(port.Write(kDefaultRequest));
        QVERIFY(port.Read(2001, 300ms) == less);
        QVERIFY(port.Write(kDefaultRequest));
        QVERIFY(port.Read(2001, 300ms) == whole);
        QCOMPARE(sim.Options().Faults.LoseOnce, std::size_t(0));
    }

    // Dropped requests are heard and recorded but not answered; the one after them is.
    void dropsRequests() {
        TSimOptions o = Unpaced(TLoadModel::Resonant);
        o.Faults.DropNext = 2;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        for (std::size_t dropped = 1; dropped <= 2; ++dropped) {
            QVERIFY(port.Write(kDefaultRequest));
            QVERIFY(sim.WaitForRequests(dropped, 3000ms));
            QVERIFY(port.Read(1, 200ms).empty());
        }
        QCOMPARE(sim.Options().Faults.DropNext, std::size_t(0));
        QVERIFY(port.Write(kDefaultRequest));
        QVERIFY(port.Read(2001, 300ms) == BuildReply(kDefault, TLoadModel::Resonant, kDefaultClockHz));
        QCOMPARE(sim.RequestCount(), std::size_t(3));
        QVERIFY(sim.WaitForReplies(1, 3000ms));
    }

    // The reply's last byte comes well after the rest; the bytes are the reply all the same.
    void lastByteComesLate() {
        TSimOptions o = Unpaced(TLoadModel::Resonant);
        o.Faults.LateLastByte = 500ms;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QVERIFY(port.Write(kDefaultRequest));
        std::vector<uint8_t> got = port.Read(1999, 3000ms);
        QCOMPARE(got.size(), std::size_t(1999));
        QVERIFY(port.Read(1, 50ms).empty());
        got = Concat(got, port.Read(2, 3000ms));
        QVERIFY(got == BuildReply(kDefault, TLoadModel::Resonant, kDefaultClockHz));
    }

    // More than the pseudo-terminal holds at once reaches a reader that takes its time, whole.
    void largeReplyReachesASlowReader() {
        TSimOptions o = Unpaced();
        o.Faults.LongBy = 100000;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QVERIFY(port.Write(kDefaultRequest));
        QTest::qWait(300); // the pty fills up meanwhile
        const std::vector<uint8_t> got = port.Read(102001, 500ms);
        QCOMPARE(got.size(), std::size_t(102000));
        QVERIFY(sim.WaitForReplies(1, 1000ms));
    }

    void foreignTextIgnoresRequests() {
        TSimOptions o = Unpaced();
        o.Device = TDevice::ForeignText;
        o.ForeignGap = 50ms;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QVERIFY(port.Write(kDefaultRequest));
        const std::vector<uint8_t> got = port.Read(4000, 500ms);
        QCOMPARE(got.size(), std::size_t(4000));
        const std::string text(got.begin(), got.end());
        QVERIFY(text.starts_with("$GPGGA,"));
        QVERIFY(text.find("\r\n$GPRMC,") != std::string::npos);
        QVERIFY(std::all_of(got.begin(), got.end(),
                            [](uint8_t b) { return b == '\r' || b == '\n' || (b >= 32 && b < 127); }));
        QCOMPARE(sim.RequestCount(), std::size_t(1));
        QCOMPARE(sim.ReplyCount(), std::size_t(0));
    }

    // A device that reads nothing: even after the program purges its output, no byte finds room.
    void neverReadsLeavesNoRoom() {
        TSimOptions o = Unpaced();
        o.Device = TDevice::NeverReads;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QTest::qWait(100);
        QCOMPARE(::write(port.Fd(), "0\r", 2), ssize_t(-1));
        QCOMPARE(errno, EAGAIN);
        ::tcflush(port.Fd(), TCOFLUSH);
        QTest::qWait(100);
        QCOMPARE(::write(port.Fd(), "0\r", 2), ssize_t(-1));
        QCOMPARE(errno, EAGAIN);
        QCOMPARE(sim.RequestCount(), std::size_t(0));
        QElapsedTimer t;
        t.start();
        sim.Stop();
        QVERIFY(t.elapsed() < 500);
    }

    void silentThenAnswers() {
        TSimOptions o = Unpaced();
        o.Faults.Silent = true;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QVERIFY(port.Write(kDefaultRequest));
        // Heard, recorded, not answered.
        QVERIFY(sim.WaitForRequests(1, 3000ms));
        QVERIFY(port.Read(1, 300ms).empty());
        QCOMPARE(sim.ReplyCount(), std::size_t(0));
        // Faults change between sweeps: the next request is answered in full.
        sim.SetFaults({});
        QVERIFY(port.Write(kDefaultRequest));
        QCOMPARE(port.Read(2001, 300ms).size(), std::size_t(2000));
        QCOMPARE(sim.RequestCount(), std::size_t(2));
        QVERIFY(sim.WaitForReplies(1, 3000ms));
        QCOMPARE(sim.ReplyCount(), std::size_t(1));
    }

    void delayHoldsTheReply() {
        TSimOptions o = Unpaced();
        o.Faults.Delay = 300ms;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        const TClock::time_point sent = TClock::now();
        QVERIFY(port.Write(kDefaultRequest));
        const std::vector<uint8_t> first = port.Read(1, 3000ms);
        const auto waited = TClock::now() - sent;
        QCOMPARE(first.size(), std::size_t(1));
        QVERIFY2(waited >= 300ms, qPrintable(QString::number(waited / 1ms)));
        QCOMPARE(port.Read(1999, 3000ms).size(), std::size_t(1999));
    }

    void hangsUpAfterSweeps() {
        std::atomic<int> told{0};
        TSimOptions o = Unpaced();
        o.Faults.HangUpAfter = 2;
        o.OnHangUp = [&] { ++told; };
        TSimulator sim(o);
        sim.Start();
        const std::string path = sim.SlavePath();
        TSlavePort port;
        QCOMPARE(port.Open(path), 0);
        for (int sweep = 0; sweep < 2; ++sweep) {
            QVERIFY(port.Write(kDefaultRequest));
            QCOMPARE(port.Read(2000, 3000ms).size(), std::size_t(2000));
        }
        QVERIFY(sim.WaitForHangUp(3000ms));
        QCOMPARE(told.load(), 1);
        QVERIFY(!sim.Running());
        // The program's side sees the device gone: poll reports a hang-up, reads end.
        pollfd p{port.Fd(), POLLIN, 0};
        QCOMPARE(::poll(&p, 1, 1000), 1);
        QVERIFY(p.revents & POLLHUP);
        bool hup = false;
        QVERIFY(port.Read(1, 100ms, nullptr, &hup).empty());
        QVERIFY(hup);
        QCOMPARE(sim.RequestCount(), std::size_t(2));
    }

    void silentSweepsCountTowardsHangUp() {
        TSimOptions o = Unpaced();
        o.Faults.Silent = true;
        o.Faults.HangUpAfter = 1;
        TSimulator sim(o);
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QVERIFY(port.Write(kDefaultRequest));
        QVERIFY(sim.WaitForHangUp(3000ms));
        QCOMPARE(sim.ReplyCount(), std::size_t(0));
    }

    void pacedAtTheLineRate() {
        TSimulator sim; // paced by default
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        const TClock::time_point sent = TClock::now();
        QVERIFY(port.Write(kDefaultRequest));
        int reads = 0;
        const std::vector<uint8_t> reply = port.Read(2000, 3000ms, &reads);
        const auto took = TClock::now() - sent;
        QVERIFY(reply == BuildReply(kDefault, TLoadModel::Load50, kDefaultClockHz));
        // The last packet leaves no earlier than the schedule says (2000 bytes at 115200 bit/s, the
        // tail after the latency timer), and the reply comes in pieces.
        const auto last = ChunkSchedule(2000, TPacing{}).back().Due;
        QVERIFY2(took >= last, qPrintable(QString::number(took / 1ms)));
        QVERIFY2(reads > 1, qPrintable(QString::number(reads)));
    }

    void reopensLikeTheProgram() {
        TSimulator sim(Unpaced());
        sim.Start();
        std::string expected;
        for (int run = 0; run < 3; ++run) {
            TSlavePort port;
            QCOMPARE(port.Open(sim.SlavePath(), true), 0);
            // While the program holds the port, a second user is refused, root or not.
            TSlavePort intruder;
            QVERIFY(intruder.Open(sim.SlavePath(), true) != 0);
            QVERIFY(port.Write(kDefaultRequest));
            expected += kDefaultRequest;
            QCOMPARE(port.Read(2000, 3000ms).size(), std::size_t(2000));
            port.Close();
        }
        QVERIFY(sim.Received() == Bytes(expected));
        QVERIFY(sim.WaitForReplies(3, 3000ms));
        QVERIFY(sim.Running());
    }

    void stopEndsMidReply() {
        TSimulator sim; // paced: 16000 bytes take 1.4 s
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QVERIFY(port.Write("0\r1073742\r4000\r80262\r"));
        QVERIFY(!port.Read(1, 3000ms).empty());
        const TClock::time_point before = TClock::now();
        sim.Stop();
        qInfo("Stop took %lld ms", static_cast<long long>((TClock::now() - before) / 1ms));
        QVERIFY(!sim.Running());
        QCOMPARE(sim.ReplyCount(), std::size_t(0));
        bool hup = false;
        const std::vector<uint8_t> rest = port.Read(16000, 500ms, nullptr, &hup);
        QVERIFY(rest.size() < 15999);
        QVERIFY(hup);
    }

    void lifecycle() {
        { TSimulator never; } // destroyed without Start
        TSimulator sim(Unpaced());
        QVERIFY(sim.SlavePath().empty());
        sim.Stop(); // before Start: nothing to do
        sim.Start();
        const std::string first = sim.SlavePath();
        sim.Start(); // running: nothing changes
        QCOMPARE(sim.SlavePath(), first);
        QVERIFY(sim.Running());
        sim.Stop();
        sim.Stop();
        QVERIFY(!sim.Running());
        // A new start serves a new pseudo-terminal, with fresh recordings.
        sim.Start();
        TSlavePort port;
        QCOMPARE(port.Open(sim.SlavePath()), 0);
        QVERIFY(port.Write(kDefaultRequest));
        QCOMPARE(port.Read(2000, 3000ms).size(), std::size_t(2000));
        QCOMPARE(sim.RequestCount(), std::size_t(1));
        // Destroyed while running, with the port still open on our side.
    }
};

QTEST_APPLESS_MAIN(TestSimulator)
} // namespace test_simulator
#include "test_simulator.moc"
