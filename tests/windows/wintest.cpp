// SPDX-License-Identifier: GPL-3.0-or-later
// TVokComPort through its Win32 layer, on COM ports that a Wine prefix maps to pseudo-terminals whose
// far end the project's simulator plays natively (orvi-winsim, reached over a local TCP connection),
// and the port list read from the registry. The same cases as the POSIX serial suites where they
// apply to Windows.
//
// Usage: orvi-wintest --control TCPPORT --port N --vanishing-port N --missing-port N [--only TEXT]

#include "../serial/portcheck.h"
#include "check.h"
#include "core/portlist.h"
#include "core/request.h"
#include "core/settings.h"
#include "serial/dispatcher.h"
#include "serial/vokcommthread.h"
#include "serial/vokcomport.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <pthread.h>
#include <winsock2.h> // brings windows.h after itself, as it must
#include <ws2tcpip.h>

using namespace std::chrono_literals;

namespace {

struct TConfig {
    int Control = 0;       // TCP port of orvi-winsim
    int Port = 0;          // a COM port the simulator answers on
    int VanishingPort = 0; // a COM port whose simulator the test hangs up
    int MissingPort = 0;   // a COM port the prefix does not map
    std::string Only;
};
TConfig Config;
TQueueDispatcher* Gui = nullptr; // served by the main thread, which runs the cases

// The connection to orvi-winsim.
class TControl {
public:
    ~TControl() {
        if (FSocket != INVALID_SOCKET) closesocket(FSocket);
    }
    void Connect(int TcpPort) {
        FSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<u_short>(TcpPort));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (FSocket == INVALID_SOCKET ||
            connect(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("cannot reach orvi-winsim on port " + std::to_string(TcpPort));
    }
    // Sends one command; returns what follows "ok", or fails the case with the simulator's error.
    std::string Ask(const std::string& Command) {
        const std::string line = Command + "\n";
        if (send(FSocket, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size()))
            throw wintest::TFailure("orvi-winsim: send failed");
        std::size_t nl;
        while ((nl = FPending.find('\n')) == std::string::npos) {
            char buf[4096];
            const int n = recv(FSocket, buf, sizeof buf, 0);
            if (n <= 0) throw wintest::TFailure("orvi-winsim: connection lost");
            FPending.append(buf, static_cast<std::size_t>(n));
        }
        std::string reply = FPending.substr(0, nl);
        FPending.erase(0, nl + 1);
        if (reply.rfind("ok", 0) != 0) throw wintest::TFailure("orvi-winsim: " + Command + ": " + reply);
        return reply.size() > 3 ? reply.substr(3) : std::string();
    }
    // A command whose answer is bytes in hex.
    std::string Bytes(const std::string& Command) {
        const std::string hex = Ask(Command);
        std::string out;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    }

private:
    SOCKET FSocket = INVALID_SOCKET;
    std::string FPending;
};
TControl Sim;

std::string Com(int N) {
    return std::to_string(N);
}

// Wine's ntdll has this export; Windows' has not. Where Wine's serial emulation differs from what
// Windows documents, the cases check Windows' behaviour on Windows and name Wine's here.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A sweep request as the sweep thread sends it: 1 to 30 MHz with a 400 MHz DDS clock.
std::string RequestText(int32_t Steps) {
    const orvi::TRequestWords words = orvi::RequestWords(1000, 30000, Steps, orvi::DDSStepPerKHz(400000000));
    return "0\r" + std::to_string(words.Start) + "\r" + std::to_string(Steps) + "\r" +
           std::to_string(words.Step) + "\r";
}

// Sends the request line by line, as the sweep thread does.
void SendRequest(TVokComPort& Port, int32_t Steps) {
    const std::string text = RequestText(Steps);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t cr = text.find('\r', start);
        Port.SendStr(text.substr(start, cr + 1 - start));
        start = cr + 1;
    }
}

// A component set up as the sweep thread sets it up, on COM N, its events served by this thread.
struct TFixture {
    TVokComPort Port;

    explicit TFixture(int N) {
        Port.SetPort(N);
        Port.SetDispatcher(Gui);
        Port.SetBaudRate(115200);
        Port.SetByteSize(8);
        Port.SetStopBits(sbOne);
        Port.SetParity(ptNone);
        Port.FlowCtrl().SetXonOff(false);
        Port.SetRxBuffer(16384);
    }
    static bool Serve(const std::function<bool()>& Done, std::chrono::milliseconds Timeout = 10s) {
        return Gui->ServeUntil(Done, Timeout);
    }
};

// Serves the port's events until Done, which asks the simulator, holds; Done is asked every 20 ms as
// well, since the simulator's state changes without a port event.
bool ServeUntilAsked(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Gui->ServeUntil([] { return false; }, 20ms);
    }
    return true;
}

// Runs Body on a thread of its own, the owner's, while this thread serves the port's events;
// returns the text of anything Body threw.
std::string OnOwnerThread(const std::function<void()>& Body, std::chrono::seconds Limit = 60s) {
    std::atomic<bool> done{false};
    std::string error;
    std::thread owner([&] {
        try {
            Body();
        } catch (const std::exception& e) {
            error = e.what();
        }
        done.store(true);
        Gui->Wake();
    });
    const bool finished = Gui->ServeUntil([&] { return done.load(); }, Limit);
    owner.join();
    return finished ? error : "the owner's thread did not finish";
}

// CPU time a thread has used, in 100 ns units.
long long ThreadCpu(TThread& Thread) {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(pthread_gethandle(Thread.NativeHandle()), &created, &exited, &kernel, &user))
        return -1;
    const auto ticks = [](const FILETIME& t) {
        return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                      t.dwLowDateTime);
    };
    return ticks(kernel) + ticks(user);
}

// ---- the port list

void RegistryListsMappedPorts() {
    const std::vector<orvi::PortRecord> records = orvi::RegistryPortRecords();
    std::string seen;
    for (const orvi::PortRecord& r : records)
        seen += " [" + r.DeviceName + " = " + r.PortName + "]";
    const orvi::PortList list = orvi::BuildPortList(records);
    const auto find = [&](int N) {
        for (const orvi::PortEntry& e : list.Entries)
            if (e.Text == "COM" + Com(N)) return &e;
        return static_cast<const orvi::PortEntry*>(nullptr);
    };
    for (const int n : {Config.Port, Config.VanishingPort}) {
        const orvi::PortEntry* e = find(n);
        CHECK_MSG(e != nullptr, "COM" + Com(n) + " not in the registry's list:" + seen);
        CHECK_EQ(e->ComNumber, n);
        CHECK(e->DevicePath.empty()); // opened by number, as \\.\COMn
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&](const orvi::PortRecord& r) { return r.PortName == e->Text; });
        // Wine names the device of COM n \Device\Serial(n-1); Windows names it after its driver.
        if (UnderWine())
            CHECK_EQ(record->DeviceName, "\\Device\\Serial" + Com(n - 1));
        else
            CHECK(!record->DeviceName.empty());
    }
    CHECK_MSG(find(Config.MissingPort) == nullptr, seen);
    CHECK(list.Selected >= 0 && list.Selected < static_cast<int>(list.Entries.size()));
    if (UnderWine()) CHECK_EQ(list.Selected, 0); // no "VCP" among Wine's device names: the first entry
    CHECK(std::is_sorted(list.Entries.begin(), list.Entries.end(),
                         [](const orvi::PortEntry& a, const orvi::PortEntry& b) { return a.Text < b.Text; }));
}

// ---- opening and settings

void OpenAndConfigure() {
    TFixture f(Config.Port);
    f.Port.SetOpen(true);
    CHECK(f.Port.Open());
    CHECK(f.Port.CommThread() != nullptr);
    TCommState s;
    CHECK(f.Port.GetCommState(s));
    CHECK_EQ(s.BaudRate, 115200);
    CHECK_EQ(s.ByteSize, 8);
    CHECK_EQ(s.Parity, ptNone);
    CHECK_EQ(s.StopBits, sbOne);
    CHECK_EQ(s.Flags, 0x1011u);
    if (UnderWine()) {
        // Wine keeps no XON/XOFF limits: GetCommState reports 10 for both, whatever SetCommState had.
        CHECK_EQ(s.XoffLim, 10);
        CHECK_EQ(s.XonLim, 10);
    } else {
        // RxBuffer 16384 gives the limits three quarters and half.
        CHECK_EQ(s.XoffLim, 12288);
        CHECK_EQ(s.XonLim, 8192);
    }
}

struct TSettingCase {
    const char* Name;
    std::function<void(TVokComPort&)> Change;
    std::function<void(TCommState&)> Expect;
    bool AtOnce; // else at the next open only
};

void SettingReachesThePort(const TSettingCase& C) {
    TFixture f(Config.Port);
    f.Port.SetOpen(true);
    TCommState before;
    CHECK(f.Port.GetCommState(before));
    TCommState want = before;
    C.Expect(want);
    const TCommState asked = want;
    if (UnderWine()) {
        // Wine reads the line settings back from the tty, and a pseudo-terminal keeps neither parity
        // nor a 7-bit size: the kernel forces 8 bits without parity. A Windows driver keeps the record.
        want.Parity = ptNone;
        want.ByteSize = 8;
    }
    // The rest of the line state must still hold, but the change itself is then out of sight.
    const bool unseen = want.Parity != asked.Parity || want.ByteSize != asked.ByteSize;
    C.Change(f.Port);
    TCommState now;
    CHECK(f.Port.GetCommState(now));
    const TCommState& expected = C.AtOnce ? want : before;
    CHECK_EQ(now.BaudRate, expected.BaudRate);
    CHECK_EQ(now.ByteSize, expected.ByteSize);
    CHECK_EQ(now.Parity, expected.Parity);
    CHECK_EQ(now.StopBits, expected.StopBits);
    CHECK_EQ(now.Flags, expected.Flags);
    f.Port.SetOpen(false);
    f.Port.SetOpen(true);
    CHECK(f.Port.GetCommState(now));
    CHECK_EQ(now.BaudRate, want.BaudRate);
    CHECK_EQ(now.ByteSize, want.ByteSize);
    CHECK_EQ(now.Parity, want.Parity);
    CHECK_EQ(now.StopBits, want.StopBits);
    CHECK_EQ(now.Flags, want.Flags);
    if (unseen) wintest::Skip("Wine on a pseudo-terminal reads back 8 bits without parity, whatever was set");
}

void ExclusiveUse() {
    TFixture first(Config.Port);
    first.Port.SetOpen(true);
    TVokCommThread* thread = first.Port.CommThread();
    first.Port.SetOpen(true); // opens once
    CHECK_EQ(first.Port.CommThread(), thread);

    TFixture second(Config.Port);
    int code = 0;
    std::string reason;
    const bool underWine = UnderWine();
    if (underWine) {
        // Wine does not apply share mode 0 to a COM port: a second handle opens.
        CHECK_EQ(OpenError(second.Port), std::string());
        second.Port.SetOpen(false);
    } else {
        // Windows documents ERROR_ACCESS_DENIED for a communications port another handle holds.
        CHECK_EQ(OpenError(second.Port, &code, &reason),
                 "Cannot open port '\\\\.\\COM" + Com(Config.Port) + "'");
        CHECK_EQ(code, ERROR_ACCESS_DENIED);
        CHECK_MSG(reason.find("in use") != std::string::npos, reason);
        CHECK(!second.Port.Open());
    }

    first.Port.SetOpen(false);
    first.Port.SetOpen(false); // closes once
    CHECK(!first.Port.Open());
    CHECK_EQ(OpenError(second.Port), std::string());
    CHECK(second.Port.Open());
    if (underWine)
        wintest::Skip("Wine opens a second handle to a COM port held by another: no refusal to see");
}

void PortThatDoesNotExist() {
    for (const int n : {Config.MissingPort, 0}) {
        TFixture f(n);
        int code = 0;
        std::string reason;
        for (int attempt = 0; attempt < 2; ++attempt) { // a later open tries again
            CHECK_EQ(OpenError(f.Port, &code, &reason), "Cannot open port '\\\\.\\COM" + Com(n) + "'");
            CHECK_EQ(code, ERROR_FILE_NOT_FOUND);
            CHECK(!reason.empty());
            CHECK(!f.Port.Open());
            CHECK(f.Port.CommThread() == nullptr);
        }
    }
}

// ---- bytes through the port

// Signals the device's close after a time limit, unless gone before: a wait that would block for
// ever ends.
class TCloseGuard {
public:
    TCloseGuard(TSerialDevice& Device, std::chrono::seconds Limit)
        : FThread([this, &Device, Limit] {
              std::unique_lock lock(FMutex);
              if (!FCv.wait_for(lock, Limit, [this] { return FDone; })) Device.SignalClose();
          }) {}
    ~TCloseGuard() {
        {
            std::lock_guard lock(FMutex);
            FDone = true;
        }
        FCv.notify_all();
        FThread.join();
    }

private:
    std::mutex FMutex;
    std::condition_variable FCv;
    bool FDone = false;
    std::thread FThread;
};

// The layer's own wait, without the component: each wake-up it reports is an event that happened,
// each "received" one with new bytes. Windows documents EV_RXCHAR as "a character was received";
// Wine on a pseudo-terminal ends every pending wait as cancelled (ERROR_OPERATION_ABORTED, mask 0)
// every few milliseconds, since a pty has no modem lines to read, and ends a wait started while
// bytes are queued at once with EV_RXCHAR: a level, not an edge. The layer therefore reads the
// driver's queue count at every wake-up and reports only what it took in.
void LayerReportsRealArrivals() {
    Sim.Ask("restart " + Com(Config.Port));
    const std::unique_ptr<TSerialDevice> device = TSerialDevice::Create();
    TCommState state;
    state.BaudRate = 115200;
    TSysError error;
    CHECK_MSG(device->Open(TSerialDevice::PortPath(Config.Port), state, 16384, 16384, error), error.Reason);
    const std::string request = RequestText(500);
    const auto len = static_cast<std::uint32_t>(request.size());
    CHECK_EQ(device->Write(request.data(), len, -1), len);
    int arrivals = 0;
    int sent = 0;
    std::uint32_t last = 0;
    {
        TCloseGuard guard(*device, 10s);
        while (device->RxQueued() < 2000) {
            std::uint32_t mask = 0;
            if (device->WaitEvent(mask) != TSerialDevice::TWaitResult::Events) break;
            CHECK(mask != 0);
            if ((mask & VOK_EV_RXCHAR) != 0) {
                ++arrivals;
                CHECK_MSG(device->RxQueued() > last, "an arrival without new bytes");
                last = device->RxQueued();
            }
            sent += (mask & VOK_EV_TXEMPTY) != 0 ? 1 : 0;
        }
    }
    CHECK_EQ(device->RxQueued(), 2000u);
    CHECK_MSG(arrivals >= 2, std::to_string(arrivals) + " arrivals");
    CHECK(sent <= 1);
    std::string reply(2000, '\0');
    CHECK_EQ(device->Read(reply.data(), 2000), 2000u);
    CHECK(reply == Sim.Bytes("expected " + Com(Config.Port)));
    char more[16];
    CHECK_EQ(device->Read(more, sizeof more), 0u); // at once: nothing is there
    device->Close();
}

// The sweep thread's cycle: request, poll the count every 50 ms until the reply is all there,
// read it in one go. Each of Steps is one sweep on the same open port.
void Sweeps(const std::vector<int32_t>& Steps) {
    Sim.Ask("restart " + Com(Config.Port));
    TFixture f(Config.Port);
    std::mutex countsLock; // the handler and the owner's thread both write the counts
    std::vector<std::uint32_t> counts;
    int offGui = 0;
    f.Port.SetOnDataAvailable([&](TVokComPort* Sender) {
        std::lock_guard lock(countsLock);
        offGui += Gui->IsGuiThread() ? 0 : 1;
        counts.push_back(Sender->GetRxCount());
    });
    std::vector<std::string> replies;
    std::vector<std::string> expected;
    std::string requests;
    const std::string error = OnOwnerThread([&] {
        f.Port.SetOpen(true);
        f.Port.PurgeTx();
        std::this_thread::sleep_for(100ms);
        f.Port.PurgeRx();
        for (const int32_t n : Steps) {
            SendRequest(f.Port, n);
            requests += RequestText(n);
            const auto want = static_cast<std::uint32_t>(n * 4);
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (f.Port.GetRxCount() != want) {
                if (f.Port.GetRxCount() > want || std::chrono::steady_clock::now() > deadline)
                    throw std::runtime_error("count " + std::to_string(f.Port.GetRxCount()) + " for " +
                                             std::to_string(want));
                std::this_thread::sleep_for(50ms);
            }
            std::string reply(want, '\0');
            reply.resize(f.Port.Receive(reply.data(), static_cast<std::int32_t>(want)));
            replies.push_back(reply);
            expected.push_back(Sim.Bytes("expected " + Com(Config.Port)));
            std::lock_guard lock(countsLock);
            counts.push_back(0); // marks the end of a sweep's events
        }
        f.Port.SetOpen(false);
    });
    CHECK_EQ(error, std::string());
    CHECK_EQ(Sim.Bytes("received " + Com(Config.Port)), requests);
    CHECK_EQ(replies.size(), Steps.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < Steps.size(); ++i) {
        CHECK_EQ(replies[i].size(), static_cast<std::size_t>(Steps[i]) * 4);
        CHECK(replies[i] == expected[i]);
        // Each arrival raised the event once with the driver's count, which only grows while the
        // bytes stay queued. A reply paced in USB packets comes as many arrivals.
        int events = 0;
        std::uint32_t last = 0;
        for (; counts[at] != 0; ++at, ++events) {
            CHECK_MSG(counts[at] > last, "counts " + wintest::Show(counts));
            last = counts[at];
        }
        ++at;
        CHECK_EQ(last, static_cast<std::uint32_t>(Steps[i]) * 4);
        CHECK_MSG(events >= 2,
                  "only " + std::to_string(events) + " events for " + std::to_string(last) + " bytes");
    }
    CHECK_EQ(offGui, 0);
}

// The sweep thread's cycle on a polled port: the owner fetches every 50 ms; the event thread raises
// nothing.
void PolledSweep() {
    Sim.Ask("restart " + Com(Config.Port));
    TFixture f(Config.Port);
    std::atomic<int> handled{0};
    f.Port.SetOnDataAvailable([&](TVokComPort*) { ++handled; });
    f.Port.SetOnDataSent([&](TVokComPort*) { ++handled; });
    f.Port.SetRxPolled(true);
    std::string reply;
    int looks = 0;
    const std::string error = OnOwnerThread([&] {
        f.Port.SetOpen(true);
        f.Port.PurgeRx();
        SendRequest(f.Port, 500);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::uint32_t fetched = 0;
        while (fetched < 2000 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            fetched += f.Port.FetchRx();
            ++looks;
        }
        reply = Take(f.Port, f.Port.GetRxCount());
        f.Port.SetOpen(false);
    });
    CHECK_EQ(error, std::string());
    CHECK_EQ(Sim.Bytes("received " + Com(Config.Port)), RequestText(500));
    CHECK(reply == Sim.Bytes("expected " + Com(Config.Port)));
    CHECK_MSG(looks >= 2, std::to_string(looks) + " looks"); // the reply is paced: it came in parts
    CHECK_EQ(handled.load(), 0);
}

void NoHandlerDropsEverything() {
    Sim.Ask("restart " + Com(Config.Port));
    TFixture f(Config.Port);
    f.Port.SetOpen(true);
    SendRequest(f.Port, 500);
    CHECK(f.Serve([&] { return f.Port.CommThread()->DroppedCount() == 2000; }));
    CHECK_EQ(f.Port.GetRxCount(), 0u);
    CHECK_EQ(f.Port.CommThread()->Device().RxQueued(), 0u);

    // With a handler the next reply counts alone: nothing of the dropped bytes is left.
    int calls = 0;
    f.Port.SetOnDataAvailable([&](TVokComPort*) { ++calls; });
    SendRequest(f.Port, 100);
    CHECK(f.Serve([&] { return f.Port.GetRxCount() == 400; }));
    CHECK(calls > 0);
    CHECK(Take(f.Port, 400) == Sim.Bytes("expected " + Com(Config.Port)));
    CHECK_EQ(f.Port.CommThread()->DroppedCount(), 2000u);
}

void PurgeRxDiscardsWhatWaits() {
    Sim.Ask("restart " + Com(Config.Port));
    TFixture f(Config.Port);
    f.Port.SetOnDataAvailable([](TVokComPort*) {});
    f.Port.SetOpen(true);
    SendRequest(f.Port, 100);
    CHECK(f.Serve([&] { return f.Port.GetRxCount() == 400; }));
    f.Port.PurgeRx();
    // The count is the one of the last arrival until the next; nothing is there to take, and the
    // read must not wait for bytes that are not coming.
    CHECK_EQ(f.Port.GetRxCount(), 400u);
    CHECK_EQ(Take(f.Port, 400), std::string());
    SendRequest(f.Port, 50);
    CHECK(f.Serve([&] { return f.Port.GetRxCount() == 200; }));
    CHECK(Take(f.Port, 200) == Sim.Bytes("expected " + Com(Config.Port)));
}

// Bytes the owner leaves waiting are no new arrival: under Wine a wait started while the driver holds
// bytes ends at once, so a layer that left them in the driver would wake the event thread and the GUI
// thread without end.
void WaitingBytesRaiseNoMoreEvents() {
    Sim.Ask("restart " + Com(Config.Port));
    TFixture f(Config.Port);
    int calls = 0;
    f.Port.SetOnDataAvailable([&](TVokComPort*) { ++calls; });
    f.Port.SetOpen(true);
    SendRequest(f.Port, 100);
    CHECK(f.Serve([&] { return f.Port.GetRxCount() == 400; }));
    const int before = calls;
    TVokCommThread* thread = f.Port.CommThread();
    const long long cpu = ThreadCpu(*thread);
    CHECK(cpu >= 0);
    f.Serve([] { return false; }, 1s);
    CHECK_EQ(calls, before);
    const long long used = ThreadCpu(*thread) - cpu;
    // A thread spinning on the level takes the whole second; Wine's own cancelled waits (one every few
    // ms) cost it up to about a tenth of one here, more on a busy machine.
    CHECK_MSG(used < 3000000, "event thread used " + std::to_string(used / 10000) + " ms of CPU in a second");
    CHECK(Take(f.Port, 400) == Sim.Bytes("expected " + Com(Config.Port)));
}

// Purges from the owner's thread while a reply streams in race the event thread's reads from the
// driver: a read that a purge aborts or empties must cost neither the device nor the event thread.
void PurgeRxWhileDataArrives() {
    Sim.Ask("restart " + Com(Config.Port));
    TFixture f(Config.Port);
    f.Port.SetOnDataAvailable([](TVokComPort*) {});
    f.Port.SetOpen(true);
    const std::string error = OnOwnerThread([&] {
        SendRequest(f.Port, 4000);
        while (Sim.Ask("replies " + Com(Config.Port)) == "0") {
            f.Port.PurgeRx();
            std::this_thread::sleep_for(1ms);
        }
        // As the sweep thread does: a pause for what is still on its way, then the purge.
        std::this_thread::sleep_for(100ms);
        f.Port.PurgeRx();
    });
    CHECK_EQ(error, std::string());
    CHECK(!f.Port.DeviceLost());
    SendRequest(f.Port, 100);
    CHECK_MSG(f.Serve([&] { return f.Port.GetRxCount() == 400; }),
              "count " + std::to_string(f.Port.GetRxCount()) + ", queued " +
                  std::to_string(f.Port.CommThread()->Device().RxQueued()));
    CHECK(Take(f.Port, 400) == Sim.Bytes("expected " + Com(Config.Port)));
}

// Where line mode finds the ends of lines in Bytes: the length of each complete line, the scan going
// on right after each terminator.
std::vector<std::uint32_t> LineLengths(const std::string& Bytes, const std::string& LineEnd) {
    std::vector<std::uint32_t> out;
    std::size_t from = 0;
    for (std::size_t at; (at = Bytes.find(LineEnd, from)) != std::string::npos; from = at + LineEnd.size())
        out.push_back(static_cast<std::uint32_t>(at + LineEnd.size() - from));
    return out;
}

void LineMode(bool TakeLines) {
    Sim.Ask("restart " + Com(Config.Port));
    // A first sweep in direct mode shows the reply; two of its bytes become the terminator.
    std::string reply;
    {
        TFixture f(Config.Port);
        f.Port.SetOnDataAvailable([](TVokComPort*) {});
        f.Port.SetOpen(true);
        SendRequest(f.Port, 500);
        CHECK(f.Serve([&] { return f.Port.GetRxCount() == 2000; }));
        reply = Take(f.Port, 2000);
        CHECK(reply == Sim.Bytes("expected " + Com(Config.Port)));
    }
    const std::string lineEnd = reply.substr(4, 2);
    const std::vector<std::uint32_t> lines = LineLengths(reply, lineEnd);
    CHECK(lines.size() >= 1);
    std::uint32_t inLines = 0;
    std::vector<std::uint32_t> want;
    for (const std::uint32_t len : lines) {
        inLines += len;
        want.push_back(TakeLines ? len : inLines); // what is not taken is offered again with the next line
    }

    TFixture f(Config.Port);
    std::vector<std::uint32_t> seen;
    std::string got;
    f.Port.SetLineMode(true);
    f.Port.SetLineEnd(lineEnd);
    f.Port.SetOnDataAvailable([&](TVokComPort* Sender) {
        seen.push_back(Sender->GetRxCount());
        if (TakeLines) got += Take(f.Port, Sender->GetRxCount());
    });
    f.Port.SetOpen(true);
    SendRequest(f.Port, 500);
    CHECK(f.Serve([&] { return got.size() + Stored(f.Port) == 2000; }));
    CHECK_EQ(seen, want);
    CHECK(got == (TakeLines ? reply.substr(0, inLines) : std::string()));
    CHECK_EQ(Stored(f.Port), 2000 - (TakeLines ? inLines : 0));
    if (TakeLines) CHECK_EQ(f.Port.GetRxCount(), 0u);
}

void DataSentAfterWrite() {
    TFixture f(Config.Port);
    int sent = 0;
    int offGui = 0;
    f.Port.SetOnDataSent([&](TVokComPort* Sender) {
        offGui += Gui->IsGuiThread() && Sender == &f.Port ? 0 : 1;
        ++sent;
    });
    f.Port.SetOpen(true);
    f.Port.SendStr("");
    f.Port.SendStr("ping\r");
    CHECK(f.Serve([&] { return sent > 0; }));
    CHECK_EQ(offGui, 0);
}

// ---- ends of life

enum class TCloseBy { GuiThread, OwnerThread, Destroy };

void CloseWhileDataArrives(TCloseBy By) {
    Sim.Ask("restart " + Com(Config.Port));
    auto f = std::make_unique<TFixture>(Config.Port);
    int calls = 0;
    f->Port.SetOnDataAvailable([&](TVokComPort*) { ++calls; });
    f->Port.SetOpen(true);
    SendRequest(f->Port, 4000); // 16000 bytes, well over a second at the line rate
    CHECK(f->Serve([&] { return f->Port.GetRxCount() > 0; }));
    CHECK(f->Port.GetRxCount() < 16000u);
    // Wine holds the open handle as a descriptor of the tty, beside the simulator's own one.
    const int openWhileOpen = std::stoi(Sim.Ask("opens " + Com(Config.Port)));
    CHECK_MSG(openWhileOpen >= 2, std::to_string(openWhileOpen));
    switch (By) {
    case TCloseBy::GuiThread:
        f->Port.SetOpen(false);
        break;
    case TCloseBy::OwnerThread:
        CHECK_EQ(OnOwnerThread([&] { f->Port.SetOpen(false); }, 10s), std::string());
        break;
    case TCloseBy::Destroy:
        f.reset();
        break;
    }
    if (f) {
        CHECK(!f->Port.Open());
        CHECK(f->Port.CommThread() == nullptr);
        CHECK_EQ(f->Port.GetRxCount(), 0u);
    }
    CHECK_EQ(Gui->ProcessPending(), 0);
    // The thread closed the handle before the close returned: only the simulator's descriptor is
    // left. (Under Wine a second open would not show it: share mode 0 is not enforced.)
    CHECK_EQ(Sim.Ask("opens " + Com(Config.Port)), "1");
    // The handle went with the thread: the port opens again at once, and works.
    TFixture again(Config.Port);
    again.Port.SetOnDataAvailable([](TVokComPort*) {});
    CHECK_EQ(OpenError(again.Port), std::string());
    // What was left of the reply comes in on the new handle; purged, the next reply counts alone. The
    // pause, as the sweep thread makes it, lets the tty hand over the last bytes the simulator wrote.
    CHECK(ServeUntilAsked([&] { return Sim.Ask("replies " + Com(Config.Port)) == "1"; }, 5s));
    again.Serve([] { return false; }, 100ms);
    again.Port.PurgeRx();
    SendRequest(again.Port, 25);
    CHECK(again.Serve([&] { return again.Port.GetRxCount() == 100; }));
    CHECK(Take(again.Port, 100) == Sim.Bytes("expected " + Com(Config.Port)));
}

// Polled, the loss is found by the owner's fetches: no comm event is waited for.
void PortVanishesMidReply(bool Polled) {
    Sim.Ask("restart " + Com(Config.VanishingPort));
    TFixture f(Config.VanishingPort);
    f.Port.SetRxPolled(Polled);
    const auto arrived = [&] { return f.Port.FetchRx() + f.Port.GetRxCount() > 0; };
    int lost = 0;
    int offGui = 0;
    f.Port.SetOnDataAvailable([](TVokComPort*) {});
    bool lostSeenInHandler = false;
    f.Port.SetOnDeviceLost([&](TVokComPort* Sender) {
        lostSeenInHandler = Sender->DeviceLost();
        offGui += Gui->IsGuiThread() ? 0 : 1;
        ++lost;
    });
    f.Port.SetOpen(true);
    SendRequest(f.Port, 4000);
    CHECK(f.Serve(arrived));
    Sim.Ask("hangup " + Com(Config.VanishingPort));
    const auto lostReported = [&] {
        f.Port.FetchRx(); // polled, a look is what finds the loss
        return lost > 0;
    };
    CHECK_MSG(f.Serve(lostReported, 5s), "the loss of the device was not reported");
    CHECK(f.Port.DeviceLost());
    CHECK(lostSeenInHandler);
    CHECK_EQ(offGui, 0);

    // Now the event thread only waits for the close: over a second it uses next to no CPU.
    TVokCommThread* thread = f.Port.CommThread();
    CHECK(thread != nullptr);
    const long long before = ThreadCpu(*thread);
    CHECK(before >= 0);
    f.Serve([] { return false; }, 1s);
    const long long used = ThreadCpu(*thread) - before;
    CHECK_MSG(used < 500000, "event thread used " + std::to_string(used / 10000) + " ms of CPU");
    CHECK_EQ(lost, 1);

    // Writing to the lost device neither hangs nor raises.
    CHECK(f.Port.Send("abc", 3) < 3u);
    f.Port.SetOpen(false);
    CHECK(!f.Port.Open());
    CHECK(f.Port.DeviceLost()); // readable after the close, until the next open

    Sim.Ask("restart " + Com(Config.VanishingPort));
    f.Port.SetOpen(true);
    CHECK(!f.Port.DeviceLost());
}

bool ParseArgs(int Argc, char** Argv) {
    for (int i = 1; i + 1 < Argc; i += 2) {
        const std::string key = Argv[i];
        const std::string value = Argv[i + 1];
        if (key == "--control")
            Config.Control = std::stoi(value);
        else if (key == "--port")
            Config.Port = std::stoi(value);
        else if (key == "--vanishing-port")
            Config.VanishingPort = std::stoi(value);
        else if (key == "--missing-port")
            Config.MissingPort = std::stoi(value);
        else if (key == "--only")
            Config.Only = value;
        else
            return false;
    }
    return Argc % 2 == 1 && Config.Control > 0 && Config.Port > 0 && Config.VanishingPort > 0 &&
           Config.MissingPort > 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!ParseArgs(argc, argv)) {
        std::fprintf(stderr,
                     "usage: orvi-wintest --control TCPPORT --port N --vanishing-port N --missing-port N "
                     "[--only TEXT]\n");
        return 2;
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        std::fprintf(stderr, "orvi-wintest: no Winsock\n");
        return 2;
    }
    TQueueDispatcher gui;
    Gui = &gui;
    try {
        Sim.Connect(Config.Control);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvi-wintest: %s\n", e.what());
        return 2;
    }

    const TSettingCase settings[] = {
        {"Baudrate", [](TVokComPort& P) { P.SetBaudRate(57600); }, [](TCommState& S) { S.BaudRate = 57600; },
         true},
        {"Parity", [](TVokComPort& P) { P.SetParity(ptEven); }, [](TCommState& S) { S.Parity = ptEven; },
         true},
        {"StopBits", [](TVokComPort& P) { P.SetStopBits(sbTwo); }, [](TCommState& S) { S.StopBits = sbTwo; },
         true},
        {"XonXoff", [](TVokComPort& P) { P.FlowCtrl().SetXonOff(true); },
         [](TCommState& S) { S.Flags |= vokdcb::fOutX | vokdcb::fInX; }, true},
        {"ByteSize", [](TVokComPort& P) { P.SetByteSize(7); }, [](TCommState& S) { S.ByteSize = 7; }, false},
    };
    std::vector<wintest::TCase> cases = {
        {"registry lists the mapped ports", RegistryListsMappedPorts},
        {"open and configure", OpenAndConfigure},
    };
    for (const TSettingCase& c : settings)
        cases.push_back({std::string("setting while open: ") + c.Name, [&c] { SettingReachesThePort(c); }});
    const std::vector<wintest::TCase> more = {
        {"exclusive use; open and close once", ExclusiveUse},
        {"a port that does not exist", PortThatDoesNotExist},
        {"the layer's wait reports real arrivals only", LayerReportsRealArrivals},
        {"request bytes and a 2000-byte paced reply", [] { Sweeps({500}); }},
        {"request bytes and a 16000-byte paced reply", [] { Sweeps({4000}); }},
        {"sweeps in a row on one open port",
         [] {
             Sweeps({100, 500, 4000});
         }},
        {"a polled 2000-byte paced reply", PolledSweep},
        {"no handler drops everything", NoHandlerDropsEverything},
        {"bytes left waiting raise no more events", WaitingBytesRaiseNoMoreEvents},
        {"PurgeRx discards what waits", PurgeRxDiscardsWhatWaits},
        {"PurgeRx while data arrives", PurgeRxWhileDataArrives},
        {"line mode, lines taken", [] { LineMode(true); }},
        {"line mode, lines left", [] { LineMode(false); }},
        {"data sent after a write", DataSentAfterWrite},
        {"closed on the GUI thread while data arrives", [] { CloseWhileDataArrives(TCloseBy::GuiThread); }},
        {"closed on the owner's thread while data arrives",
         [] { CloseWhileDataArrives(TCloseBy::OwnerThread); }},
        {"destroyed while data arrives", [] { CloseWhileDataArrives(TCloseBy::Destroy); }},
        {"a port that vanishes mid-reply", [] { PortVanishesMidReply(false); }},
        {"a polled port that vanishes mid-reply", [] { PortVanishesMidReply(true); }},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    const int failed = wintest::RunAll(cases, Config.Only);
    WSACleanup();
    return failed == 0 ? 0 : 1;
}
