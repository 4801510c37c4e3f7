// SPDX-License-Identifier: GPL-3.0-or-later
// The line-mode receive buffer of the serial port, fed arbitrary arrivals and reads through the real
// component on a pseudo-terminal: the far end writes what the input says, the port's event thread
// takes it in, and the handler and the owner take lines out. After every step the buffer's indices
// must be in order, no byte may be lost, duplicated or reordered, every offer must end exactly at
// the next line end of the stream, and the count must reach to the last line end offered or be 0.
//
// Input: a sequence of operations, each an opcode byte and its operands:
//   0, 1  arrival of 1..128 bytes (the following ones)
//   2     the handler's policy: 0 takes nothing, 255 all offered, else at most that many bytes
//   3     the owner takes up to N bytes outside the handler
//   4     a new line end of 1..3 bytes
//   5     line mode off and on again (held lines are offered once, the rest is dropped)
// Line ends are never empty here: an empty one is not a line end at all.
#include "serial/dispatcher.h"
#include "serial/vokcommthread.h"
#include "serial/vokcomport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

[[noreturn]] void Fail(const char* What, long A = 0, long B = 0) {
    std::fprintf(stderr, "fuzz_linebuffer: %s (%ld, %ld)\n", What, A, B);
    std::abort();
}

void Check(bool Ok, const char* What, long A = 0, long B = 0) {
    if (!Ok) Fail(What, A, B);
}

// The far end: the master of a pseudo-terminal whose slave the port opens. The test keeps a
// descriptor of the slave too, so that the master stays usable while the port is closed.
struct TFarEnd {
    int Master = -1;
    int Slave = -1;
    std::string SlavePath;

    TFarEnd() {
        Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0 ||
            ptsname_r(Master, name, sizeof name) != 0)
            Fail("no pseudo-terminal");
        termios tio{};
        tcgetattr(Master, &tio);
        cfmakeraw(&tio);
        tcsetattr(Master, TCSANOW, &tio);
        SlavePath = name;
        Slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }

    void Write(const uint8_t* Data, size_t Len) {
        while (Len > 0) {
            const ssize_t n = write(Master, Data, Len);
            // libFuzzer's time-out alarm interrupts a write that waits for room in the terminal.
            if (n < 0 && errno == EINTR) continue;
            Check(n > 0, "write to the far end failed", static_cast<long>(n), n < 0 ? errno : 0);
            Data += n;
            Len -= static_cast<size_t>(n);
        }
    }
};

// One input's run: the port, the byte stream and a reference scan of it for line ends.
class TRun {
public:
    TRun(TFarEnd& Far, TQueueDispatcher& Gui) : FFar(Far), FGui(Gui) {
        FPort.SetDevicePath(Far.SlavePath);
        FPort.SetDispatcher(&Gui);
        FPort.SetBaudRate(115200);
        FPort.SetLineMode(true);
        FPort.SetOnDataAvailable([this](TVokComPort* Sender) { Offered(*Sender); });
        FPort.SetOpen(true);
    }

    ~TRun() {
        FReoffer = true;
        FPort.SetOpen(false);
    }

    void Arrive(const uint8_t* Data, size_t Len) {
        FStream.insert(FStream.end(), Data, Data + Len);
        // The component scans what has arrived with the line end set now.
        while (FStream.size() - FScanPos >= FLineEnd.size()) {
            const auto at = FStream.begin() + static_cast<std::ptrdiff_t>(FScanPos);
            if (std::equal(FLineEnd.begin(), FLineEnd.end(), at,
                           [](char A, uint8_t B) { return static_cast<uint8_t>(A) == B; })) {
                FScanPos += FLineEnd.size();
                FExpectedEnds.push_back(FScanPos);
            } else {
                ++FScanPos;
            }
        }
        FFar.Write(Data, Len);
        const bool in = FGui.ServeUntil([this] { return FTaken + Stored() == FStream.size(); }, 10s);
        Check(in, "arrival not taken in", static_cast<long>(FTaken + Stored()),
              static_cast<long>(FStream.size()));
        Check(FExpectedEnds.empty(), "line end not offered", static_cast<long>(FExpectedEnds.size()));
        const TVokCommBuffer& b = Buffer();
        Check(b.WritePtr() - b.LineEndPtr() < static_cast<int32_t>(FLineEnd.size()), "scan stopped short",
              b.LineEndPtr(), b.WritePtr());
        Invariants();
    }

    void SetPolicy(uint8_t Value) { FPolicy = Value; }

    void OwnerTakes(uint32_t Len) {
        const uint32_t before = FPort.GetRxCount();
        const uint32_t got = Take(Len);
        Check(got == std::min(Len, before), "owner's take short", got, before);
        Invariants();
    }

    void SetLineEnd(std::string Value) {
        FLineEnd = std::move(Value);
        FPort.SetLineEnd(FLineEnd);
        Invariants();
    }

    void LineModeOffOn() {
        FReoffer = true;
        FPort.SetLineMode(false);
        FReoffer = false;
        // What was held and not taken is gone; counting and scanning start again after it.
        FTaken = FScanPos = FStream.size();
        FPort.SetLineMode(true);
        Check(Buffer().WritePtr() == 0 && FPort.GetRxCount() == 0, "line mode off left bytes",
              Buffer().WritePtr(), FPort.GetRxCount());
        Invariants();
    }

private:
    const TVokCommBuffer& Buffer() const { return FPort.CommThread()->RcvBuffer(); }
    size_t Stored() const { return static_cast<size_t>(Buffer().WritePtr() - Buffer().ReadPtr()); }

    // The handler, on the dispatcher's thread: for a new line end, or once more for the held lines
    // when the port closes or line mode goes off.
    void Offered(TVokComPort& Port) {
        const uint32_t count = Port.GetRxCount();
        Check(count > 0, "offer of nothing");
        if (FReoffer) {
            Check(FTaken + count == FLastOfferedEnd, "re-offer does not end at the last line end",
                  static_cast<long>(FTaken + count), static_cast<long>(FLastOfferedEnd));
        } else {
            Check(!FExpectedEnds.empty(), "offer without a line end", static_cast<long>(FTaken + count));
            Check(FTaken + count == FExpectedEnds.front(), "offer does not end at the next line end",
                  static_cast<long>(FTaken + count), static_cast<long>(FExpectedEnds.front()));
            FLastOfferedEnd = FExpectedEnds.front();
            FExpectedEnds.pop_front();
        }
        Invariants();
        const uint32_t want = FPolicy == 255 ? count : std::min<uint32_t>(FPolicy, count);
        Check(Take(want) == want, "handler's take short", want);
        Invariants();
    }

    uint32_t Take(uint32_t Len) {
        std::vector<uint8_t> got(Len);
        const uint32_t n = FPort.Receive(got.data(), static_cast<int32_t>(Len));
        Check(n <= Len && FTaken + n <= FStream.size(), "took more than there is", n, Len);
        Check(std::equal(got.begin(), got.begin() + n, FStream.begin() + static_cast<std::ptrdiff_t>(FTaken)),
              "bytes taken differ from the bytes sent", static_cast<long>(FTaken), n);
        FTaken += n;
        return n;
    }

    void Invariants() const {
        const TVokCommBuffer& b = Buffer();
        Check(0 <= b.ReadPtr() && b.ReadPtr() <= b.LineEndPtr() && b.LineEndPtr() <= b.WritePtr() &&
                  static_cast<uint32_t>(b.WritePtr()) <= b.Size(),
              "buffer indices out of order", b.ReadPtr(), b.WritePtr());
        Check(b.ReadPtr() != b.WritePtr() || b.WritePtr() == 0, "emptied buffer not back at 0", b.WritePtr());
        Check(FTaken + Stored() <= FStream.size(), "more stored than sent",
              static_cast<long>(FTaken + Stored()), static_cast<long>(FStream.size()));
        const uint32_t count = FPort.GetRxCount();
        Check(count <= Stored(), "count beyond the stored bytes", count, static_cast<long>(Stored()));
        Check(count == 0 || FTaken + count == FLastOfferedEnd,
              "count does not reach the last line end offered", static_cast<long>(FTaken + count),
              static_cast<long>(FLastOfferedEnd));
    }

    TFarEnd& FFar;
    TQueueDispatcher& FGui;
    TVokComPort FPort;
    std::string FLineEnd = "\r\n";
    std::vector<uint8_t> FStream;     // every byte sent, in order
    size_t FTaken = 0;                // stream position of the next byte the port hands out
    size_t FScanPos = 0;              // reference scan: next position to test for a line end
    std::deque<size_t> FExpectedEnds; // line ends found and not yet offered
    size_t FLastOfferedEnd = 0;
    uint8_t FPolicy = 255;
    bool FReoffer = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TQueueDispatcher gui; // the fuzzer's thread serves the port's events
    static TFarEnd farEnd;
    TRun run(farEnd, gui);
    size_t i = 0;
    const auto next = [&]() -> uint8_t { return i < Size ? Data[i++] : 0; };
    while (i < Size) {
        switch (next() % 6) {
        case 0:
        case 1: {
            const size_t len = std::min<size_t>(1 + next() % 128, Size - i);
            if (len > 0) run.Arrive(Data + i, len);
            i += len;
            break;
        }
        case 2:
            run.SetPolicy(next());
            break;
        case 3:
            run.OwnerTakes(next());
            break;
        case 4: {
            const size_t len = 1 + next() % 3;
            std::string end;
            for (size_t k = 0; k < len; ++k)
                end.push_back(static_cast<char>(next()));
            run.SetLineEnd(end);
            break;
        }
        case 5:
            run.LineModeOffOn();
            break;
        }
    }
    return 0;
}
