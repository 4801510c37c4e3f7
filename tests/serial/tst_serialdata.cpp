// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes through TVokComPort and a real tty: both directions, direct mode, dropping, purging, line
// mode, the sent event, and the sweep thread's sequence against an answering far end.

#include "portcheck.h"
#include "ptypair.h"
#include "serial/dispatcher.h"
#include "serial/vokcommthread.h"
#include "serial/vokcomport.h"

#include <QtTest>
#include <atomic>
#include <mutex>
#include <numeric>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace tst_serialdata {

namespace {

// A port on the slave of a fresh pseudo-terminal, served by the test thread as its GUI thread.
struct TFixture {
    TPtyPair Pty;
    TQueueDispatcher Gui;
    TVokComPort Port;

    TFixture() {
        Port.SetDevicePath(Pty.SlavePath());
        Port.SetDispatcher(&Gui);
        Port.SetBaudRate(115200);
        Port.SetByteSize(8);
        Port.SetStopBits(sbOne);
        Port.SetParity(ptNone);
        Port.FlowCtrl().SetXonOff(false);
    }
    bool Serve(const std::function<bool()>& Done, std::chrono::milliseconds Timeout = 10s) {
        return Gui.ServeUntil(Done, Timeout);
    }
};

std::string AllBytes(int Repeat, bool Descending) {
    std::string s;
    for (int r = 0; r < Repeat; ++r)
        for (int i = 0; i < 256; ++i)
            s.push_back(static_cast<char>(Descending ? 255 - i : i));
    return s;
}

// The far end of the sweep test: answers each four-line request with steps x 4 bytes, in packets
// as a USB serial chip hands them over.
class TResponder {
public:
    explicit TResponder(int Master) : FMaster(Master), FThread([this] { Run(); }) {}
    ~TResponder() {
        FStop.store(true);
        FThread.join();
    }
    static std::string Reply(int Steps) {
        std::string r;
        for (int i = 0; i < Steps * 4; ++i)
            r.push_back(static_cast<char>((i * 7 + Steps) & 0xFF));
        return r;
    }
    std::vector<std::string> Requests() {
        std::lock_guard lock(FMutex);
        return FRequests;
    }

private:
    void Run() {
        std::string pending;
        while (!FStop.load()) {
            pollfd fd{FMaster, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0 || (fd.revents & POLLIN) == 0) continue;
            char buf[256];
            const ssize_t n = read(FMaster, buf, sizeof buf);
            if (n <= 0) continue;
            pending.append(buf, static_cast<std::size_t>(n));
            std::vector<std::string> lines;
            std::size_t start = 0;
            for (std::size_t cr; lines.size() < 4 && (cr = pending.find('\r', start)) != std::string::npos;
                 start = cr + 1)
                lines.push_back(pending.substr(start, cr - start));
            if (lines.size() < 4) continue;
            {
                std::lock_guard lock(FMutex);
                FRequests.push_back(pending.substr(0, start));
            }
            pending.erase(0, start);
            const std::string reply = Reply(std::stoi(lines[2]));
            for (std::size_t at = 0; at < reply.size(); at += 62) {
                const std::string packet = reply.substr(at, 62);
                if (write(FMaster, packet.data(), packet.size()) != static_cast<ssize_t>(packet.size()))
                    return;
                std::this_thread::sleep_for(1ms);
            }
        }
    }

    int FMaster;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::vector<std::string> FRequests;
    std::thread FThread;
};

} // namespace

class TestSerialData : public QObject {
    Q_OBJECT

private slots:
    void bytesCrossUnchanged_data();
    void bytesCrossUnchanged();
    void directModeCountFollowsArrivals();
    void noHandlerDropsEverything();
    void purgeRxDiscardsWhatWaits();
    void lineMode_data();
    void lineMode();
    void lineModeOffOffersHeldLines();
    void dataSentAfterWrite();
    void polledCountsWhatIsFetched();
    void sweepSequence();
};

void TestSerialData::bytesCrossUnchanged_data() {
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("descending");
    QTest::newRow("0 to 255") << 1 << false;
    QTest::newRow("255 to 0") << 1 << true;
    QTest::newRow("every value 16 times") << 16 << false;
}

void TestSerialData::bytesCrossUnchanged() {
    QFETCH(int, repeat);
    QFETCH(bool, descending);
    const std::string all = AllBytes(repeat, descending);
    const auto len = static_cast<std::uint32_t>(all.size());
    TFixture f;
    QVERIFY(f.Pty.Valid());
    f.Port.SetOnDataAvailable([](TVokComPort*) {});
    f.Port.SetOpen(true);

    QCOMPARE(f.Port.Send(all.data(), static_cast<std::int32_t>(len)), len);
    QCOMPARE(f.Pty.Read(all.size(), 10s), all);

    QVERIFY(f.Pty.Write(all));
    QVERIFY(f.Serve([&] { return f.Port.GetRxCount() >= len; }));
    QCOMPARE(f.Port.GetRxCount(), len);
    QCOMPARE(Take(f.Port, len), all);
    QCOMPARE(f.Port.GetRxCount(), 0u);
}

void TestSerialData::directModeCountFollowsArrivals() {
    // Declared first: the port, going first, may still raise its handlers as it closes.
    std::vector<std::uint32_t> counts;
    int offGui = 0;
    TFixture f;
    QVERIFY(f.Pty.Valid());
    f.Port.SetOnDataAvailable([&](TVokComPort* Sender) {
        QCOMPARE(Sender, &f.Port);
        if (!f.Gui.IsGuiThread()) ++offGui;
        counts.push_back(Sender->GetRxCount());
    });
    f.Port.SetOpen(true);

    QVERIFY(f.Pty.Write("hello"));
    QVERIFY(f.Serve([&] { return f.Port.GetRxCount() == 5; }));
    QVERIFY(!counts.empty());
    QCOMPARE(counts.back(), 5u);
    // The bytes stay queued until Receive takes them; the next arrival adds to the count.
    QVERIFY(f.Pty.Write("world!"));
    QVERIFY(f.Serve([&] { return f.Port.GetRxCount() == 11; }));
    QCOMPARE(counts.back(), 11u);
    QCOMPARE(offGui, 0);

    char buf[4];
    QCOMPARE(f.Port.Receive(buf, 0), 0u);
    QCOMPARE(f.Port.Receive(buf, -1), 0u);
    QCOMPARE(f.Port.GetRxCount(), 11u);
    QCOMPARE(Take(f.Port, 4), std::string("hell"));
    QCOMPARE(f.Port.GetRxCount(), 7u);
    QCOMPARE(Take(f.Port, 100), std::string("oworld!"));
    QCOMPARE(f.Port.GetRxCount(), 0u);
}

void TestSerialData::noHandlerDropsEverything() {
    int calls = 0;
    TFixture f;
    QVERIFY(f.Pty.Valid());
    f.Port.SetOpen(true);
    const std::string junk = AllBytes(4, false);
    QVERIFY(f.Pty.Write(junk));
    QVERIFY(f.Serve([&] { return f.Port.CommThread()->DroppedCount() == junk.size(); }));
    QCOMPARE(f.Port.GetRxCount(), 0u);
    QCOMPARE(f.Port.CommThread()->Device().RxQueued(), 0u);

    // With a handler the next arrival counts alone: nothing of the dropped bytes is left.
    f.Port.SetOnDataAvailable([&](TVokComPort*) { ++calls; });
    QVERIFY(f.Pty.Write("xyz"));
    QVERIFY(f.Serve([&] { return calls > 0 && f.Port.GetRxCount() == 3; }));
    QCOMPARE(Take(f.Port, 10), std::string("xyz"));
    QCOMPARE(f.Port.CommThread()->DroppedCount(), std::uint64_t{junk.size()});
}

void TestSerialData::purgeRxDiscardsWhatWaits() {
    TFixture f;
    QVERIFY(f.Pty.Valid());
    f.Port.SetOnDataAvailable([](TVokComPort*) {});
    f.Port.SetOpen(true);
    QVERIFY(f.Pty.Write("garbage"));
    QVERIFY(f.Serve([&] { return f.Port.GetRxCount() == 7; }));

    f.Port.PurgeRx();
    // The count is the one of the last arrival until the next one; nothing is there to take.
    QCOMPARE(f.Port.GetRxCount(), 7u);
    QCOMPARE(Take(f.Port, 7), std::string());
    QVERIFY(f.Pty.Write("new"));
    QVERIFY(f.Serve([&] { return f.Port.GetRxCount() == 3; }));
    QCOMPARE(Take(f.Port, 3), std::string("new"));
}

void TestSerialData::lineMode_data() {
    QTest::addColumn<QList<QByteArray>>("arrivals");
    QTest::addColumn<bool>("take");
    QTest::addColumn<QStringList>("events"); // counts seen by the handler, per arrival
    QTest::addColumn<QByteArray>("taken");
    QTest::addColumn<int>("left"); // bytes still in the buffer at the end

    QTest::newRow("AB, then CR LF") << QList<QByteArray>{"AB", "\r\n"} << true << QStringList{"", "4"}
                                    << QByteArray("AB\r\n") << 0;
    QTest::newRow("terminator split")
        << QList<QByteArray>{"AB\r", "\n"} << true << QStringList{"", "4"} << QByteArray("AB\r\n") << 0;
    QTest::newRow("two lines, taken")
        << QList<QByteArray>{"A\r\nB\r\n"} << true << QStringList{"3,3"} << QByteArray("A\r\nB\r\n") << 0;
    QTest::newRow("two lines, not taken")
        << QList<QByteArray>{"A\r\nB\r\n"} << false << QStringList{"3,6"} << QByteArray() << 6;
    QTest::newRow("empty line found alone")
        << QList<QByteArray>{"\r\nA\r\n"} << true << QStringList{"2,3"} << QByteArray("\r\nA\r\n") << 0;
    QTest::newRow("partial line kept")
        << QList<QByteArray>{"A\r\nBC"} << true << QStringList{"3"} << QByteArray("A\r\n") << 2;
}

void TestSerialData::lineMode() {
    QFETCH(QList<QByteArray>, arrivals);
    QFETCH(bool, take);
    QFETCH(QStringList, events);
    QFETCH(QByteArray, taken);
    QFETCH(int, left);
    QStringList seen;
    std::string got;
    TFixture f;
    QVERIFY(f.Pty.Valid());
    f.Port.SetLineMode(true);
    f.Port.SetOnDataAvailable([&](TVokComPort* Sender) {
        const std::uint32_t count = Sender->GetRxCount();
        seen.back() += (seen.back().isEmpty() ? "" : ",") + QString::number(count);
        if (take) got += Take(f.Port, count);
    });
    f.Port.SetOpen(true);

    std::uint32_t written = 0;
    for (const QByteArray& a : arrivals) {
        seen.append(QString());
        QVERIFY(f.Pty.Write(a.toStdString()));
        written += static_cast<std::uint32_t>(a.size());
        QVERIFY(f.Serve([&] { return got.size() + Stored(f.Port) == written; }));
    }
    QCOMPARE(seen, events);
    QCOMPARE(QByteArray::fromStdString(got), taken);
    QCOMPARE(Stored(f.Port), static_cast<std::uint32_t>(left));
    if (left == 0)
        QCOMPARE(f.Port.CommThread()->RcvBuffer().WritePtr(), 0); // emptied buffers start again at 0
}

void TestSerialData::lineModeOffOffersHeldLines() {
    bool take = false;
    std::string got;
    std::vector<bool> onGui;
    TFixture f;
    QVERIFY(f.Pty.Valid());
    f.Port.SetLineMode(true);
    f.Port.SetOnDataAvailable([&](TVokComPort* Sender) {
        onGui.push_back(f.Gui.IsGuiThread());
        if (take) got += Take(f.Port, Sender->GetRxCount());
    });
    f.Port.SetOpen(true);
    QVERIFY(f.Pty.Write("A\r\nB"));
    QVERIFY(f.Serve([&] { return Stored(f.Port) == 4; }));
    QCOMPARE(onGui.size(), std::size_t{1});
    QCOMPARE(f.Port.GetRxCount(), 3u);

    // Switched off on another thread: the held line is offered there, once, and can still be taken.
    take = true;
    std::thread owner([&] { f.Port.SetLineMode(false); });
    owner.join();
    QCOMPARE(onGui, (std::vector<bool>{true, false}));
    QCOMPARE(got, std::string("A\r\n"));
    QCOMPARE(f.Port.GetRxCount(), 0u);

    // Direct mode from here: the incomplete line went with the buffer.
    take = false;
    QVERIFY(f.Pty.Write("xy"));
    QVERIFY(f.Serve([&] { return f.Port.GetRxCount() == 2; }));
    QCOMPARE(Take(f.Port, 2), std::string("xy"));
}

void TestSerialData::dataSentAfterWrite() {
    int sent = 0;
    bool offGui = false;
    TFixture f;
    QVERIFY(f.Pty.Valid());
    f.Port.SetOnDataSent([&](TVokComPort* Sender) {
        QCOMPARE(Sender, &f.Port);
        offGui = offGui || !f.Gui.IsGuiThread();
        ++sent;
    });
    f.Port.SetOpen(true);
    f.Port.SendStr("");
    f.Port.SendStr("ping\r");
    QCOMPARE(f.Pty.Read(5, 5s), std::string("ping\r"));
    QVERIFY(f.Serve([&] { return sent > 0; }));
    QVERIFY(!offGui);
}

void TestSerialData::polledCountsWhatIsFetched() {
    int handled = 0;
    TFixture f;
    QVERIFY(f.Pty.Valid());
    f.Port.SetOnDataAvailable([&](TVokComPort*) { ++handled; });
    f.Port.SetOnDataSent([&](TVokComPort*) { ++handled; });
    f.Port.SetRxPolled(true);
    f.Port.SetOpen(true);
    QCOMPARE(f.Port.FetchRx(), 0u);

    // The far end's bytes wait with the driver: the event thread neither reads nor counts them.
    QVERIFY(f.Pty.Write("hello"));
    f.Serve([] { return false; }, 300ms);
    QCOMPARE(f.Port.GetRxCount(), 0u);
    std::uint32_t fetched = 0;
    QVERIFY(f.Serve([&] { return (fetched += f.Port.FetchRx()) >= 5; }, 5s));
    QCOMPARE(fetched, 5u);
    QCOMPARE(f.Port.GetRxCount(), 5u);
    QCOMPARE(Take(f.Port, 3), std::string("hel"));
    QCOMPARE(f.Port.GetRxCount(), 2u);

    // A purge empties the queue; the next fetch counts afresh.
    f.Port.PurgeRx();
    QVERIFY(f.Pty.Write(AllBytes(1, true)));
    fetched = 0;
    QVERIFY(f.Serve([&] { return (fetched += f.Port.FetchRx()) >= 256; }, 5s));
    QCOMPARE(f.Port.GetRxCount(), 256u);
    QCOMPARE(Take(f.Port, 256), AllBytes(1, true));

    f.Port.SendStr("ping\r");
    QCOMPARE(f.Pty.Read(5, 5s), std::string("ping\r"));
    f.Serve([] { return false; }, 200ms);
    QCOMPARE(handled, 0);
    f.Port.SetOpen(false);
    QCOMPARE(f.Port.FetchRx(), 0u);
}

void TestSerialData::sweepSequence() {
    TPtyPair pty;
    QVERIFY(pty.Valid());
    TQueueDispatcher gui;
    TWatchdog dog("sweepSequence", 120s);
    // Left over from before the open: the purge after the pause must remove it.
    QVERIFY(pty.Write("JUNK\r\n"));
    TResponder responder(pty.Master());

    const std::vector<int> steps{100, 400, 4000};
    std::atomic<bool> done{false};
    std::string error;
    std::vector<std::string> replies;
    std::thread sweep([&] {
        try {
            TVokComPort port;
            port.SetDevicePath(pty.SlavePath());
            port.SetDispatcher(&gui);
            port.SetBaudRate(115200);
            port.SetByteSize(8);
            port.SetStopBits(sbOne);
            port.SetParity(ptNone);
            port.FlowCtrl().SetXonOff(false);
            port.SetOnDataAvailable([](TVokComPort*) {});
            port.SetRxBuffer(16384);
            port.SetOpen(true);
            port.PurgeTx();
            std::this_thread::sleep_for(100ms);
            port.PurgeRx();
            for (const int n : steps) {
                port.SendStr("0\r");
                port.SendStr("1000\r");
                port.SendStr(std::to_string(n) + "\r");
                port.SendStr("12345\r");
                const auto want = static_cast<std::uint32_t>(n * 4);
                const auto deadline = std::chrono::steady_clock::now() + 30s;
                while (port.GetRxCount() != want) {
                    if (port.GetRxCount() > want || std::chrono::steady_clock::now() > deadline)
                        throw std::runtime_error("count " + std::to_string(port.GetRxCount()) + " for " +
                                                 std::to_string(want));
                    std::this_thread::sleep_for(50ms);
                }
                std::string reply(want, '\0');
                if (port.Receive(reply.data(), static_cast<std::int32_t>(want)) != want)
                    throw std::runtime_error("short read");
                replies.push_back(reply);
            }
            port.SetOpen(false);
        } catch (const std::exception& e) {
            error = e.what();
        }
        done.store(true);
        gui.Wake();
    });
    const bool finished = gui.ServeUntil([&] { return done.load(); }, 100s);
    sweep.join();
    QVERIFY(finished);
    QCOMPARE(QString::fromStdString(error), QString());
    QCOMPARE(replies.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        QVERIFY2(replies[i] == TResponder::Reply(steps[i]), qPrintable(QString("sweep %1").arg(i)));
    const std::vector<std::string> requests = responder.Requests();
    QCOMPARE(requests.size(), steps.size());
    QCOMPARE(requests[0], std::string("0\r1000\r100\r12345\r"));
}

QTEST_GUILESS_MAIN(TestSerialData)
} // namespace tst_serialdata
#include "tst_serialdata.moc"
