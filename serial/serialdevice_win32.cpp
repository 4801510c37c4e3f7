// SPDX-License-Identifier: GPL-3.0-or-later
// Win32 serial device: an overlapped handle and WaitCommEvent. As on POSIX, the event thread (or the
// owner, when polled) reads every arrival into a queue of its own: the count, the reads and the purge
// work on that queue, so a read never waits for bytes that are not there, and the reply may be larger
// than whatever queue the driver keeps (SetupComm only recommends a size). A completed wait is only a
// wake-up; what arrived is what the driver's queue holds (cbInQue), whatever event mask the wait
// reported.

#include "serial/rxqueue.h"
#include "serial/serialdevice.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// The DCB keeps its flags as bit-fields in the 32-bit word between BaudRate and wReserved.
constexpr std::size_t FlagsOffset = offsetof(DCB, wReserved) - sizeof(DWORD);

std::uint32_t GetFlags(const DCB& Dcb) {
    std::uint32_t flags = 0;
    std::memcpy(&flags, reinterpret_cast<const char*>(&Dcb) + FlagsOffset, sizeof flags);
    return flags;
}

void PutFlags(DCB& Dcb, std::uint32_t Flags) {
    std::memcpy(reinterpret_cast<char*>(&Dcb) + FlagsOffset, &Flags, sizeof Flags);
}

// One overlapped read or write, waited for until it has completed. False on failure, with the
// system's error for GetLastError.
template <typename TCall> bool Transfer(HANDLE Handle, HANDLE Event, DWORD& Count, TCall Call) {
    OVERLAPPED overlap{};
    overlap.hEvent = Event;
    Count = 0;
    if (Call(&Count, &overlap)) return true;
    return GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(Handle, &overlap, &Count, TRUE);
}

constexpr int MaxFailedReads = 3;

class TWin32SerialDevice final : public TSerialDevice {
public:
    ~TWin32SerialDevice() override {
        Close();
        for (HANDLE e : {FCloseEvent, FWaitEvent, FKickEvent, FReadEvent})
            if (e) CloseHandle(e);
    }

    void SetPolled(bool Value) override { FPolled = Value; }

    bool Open(const std::string& Path, const TCommState& State, std::uint32_t RxQueue, std::uint32_t TxQueue,
              TSysError& Error) override {
        Close();
        if (!FCloseEvent) FCloseEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!FWaitEvent) FWaitEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!FKickEvent) FKickEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!FReadEvent) FReadEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!FCloseEvent || !FWaitEvent || !FKickEvent || !FReadEvent) return Fail(Error);
        ResetEvent(FCloseEvent);
        ResetEvent(FKickEvent);

        FHandle = CreateFileA(Path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
        if (FHandle == INVALID_HANDLE_VALUE) return Fail(Error);
        SetupComm(FHandle, RxQueue, TxQueue);
        SetState(State);
        // Polled, no comm event is waited for: the owner's reads find a lost device.
        SetCommMask(FHandle, FPolled ? 0 : EV_RXCHAR | EV_TXEMPTY);
        // Reads from the driver return at once with what is there: a purge between a look at the
        // count and the read must not leave the reader waiting for bytes that are gone. The write
        // time-outs stay as the driver has them.
        COMMTIMEOUTS timeouts{};
        GetCommTimeouts(FHandle, &timeouts);
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = 0;
        timeouts.ReadTotalTimeoutConstant = 0;
        SetCommTimeouts(FHandle, &timeouts);
        FRx.SetLimit(std::max(RxQueue, VOK_MIN_RX_QUEUE));
        FWaitPending = false;
        FLost.store(false);
        return true;
    }

    void Close() override {
        if (FHandle != INVALID_HANDLE_VALUE) {
            if (FWaitPending) {
                // The pending wait writes into FOverlap and FEventMask: settle it before the handle goes.
                CancelIoEx(FHandle, &FOverlap);
                DWORD unused = 0;
                GetOverlappedResult(FHandle, &FOverlap, &unused, TRUE);
                FWaitPending = false;
            }
            CloseHandle(FHandle);
            FHandle = INVALID_HANDLE_VALUE;
        }
        FRx.Clear();
    }

    bool IsOpen() const override { return FHandle != INVALID_HANDLE_VALUE; }

    bool GetState(TCommState& State) override {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (FHandle == INVALID_HANDLE_VALUE || !GetCommState(FHandle, &dcb)) return false;
        State.BaudRate = static_cast<std::int32_t>(dcb.BaudRate);
        State.ByteSize = dcb.ByteSize;
        State.Parity = dcb.Parity;
        State.StopBits = dcb.StopBits;
        State.Flags = GetFlags(dcb);
        State.XoffLim = dcb.XoffLim;
        State.XonLim = dcb.XonLim;
        return true;
    }

    bool SetState(const TCommState& State) override {
        // Start from the driver's record so that the characters it holds are kept.
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (FHandle == INVALID_HANDLE_VALUE) return false;
        GetCommState(FHandle, &dcb);
        dcb.BaudRate = static_cast<DWORD>(State.BaudRate);
        dcb.ByteSize = State.ByteSize;
        dcb.Parity = State.Parity;
        dcb.StopBits = State.StopBits;
        PutFlags(dcb, State.Flags);
        dcb.XoffLim = State.XoffLim;
        dcb.XonLim = State.XonLim;
        return SetCommState(FHandle, &dcb) != 0;
    }

    std::uint32_t Write(const void* Data, std::uint32_t Len, std::int32_t TimeoutMs) override {
        if (FHandle == INVALID_HANDLE_VALUE || Len == 0) return 0;
        // Writes may come from the owner's thread and from a handler at once: an event for each.
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!event) return 0;
        OVERLAPPED overlap{};
        overlap.hEvent = event;
        DWORD count = 0;
        if (!WriteFile(FHandle, Data, Len, &count, &overlap)) {
            count = 0;
            if (GetLastError() == ERROR_IO_PENDING) {
                // A device that takes nothing: abort, so that neither this write nor the close waits.
                if (TimeoutMs >= 0 &&
                    WaitForSingleObject(event, static_cast<DWORD>(TimeoutMs)) == WAIT_TIMEOUT)
                    PurgeComm(FHandle, PURGE_TXABORT | PURGE_TXCLEAR);
                // An aborted write still reports the bytes it had written.
                GetOverlappedResult(FHandle, &overlap, &count, TRUE);
            }
        }
        CloseHandle(event);
        return count;
    }

    std::uint32_t Read(void* Data, std::uint32_t Len) override {
        bool wasFull = false;
        const std::size_t n = FRx.Take(Data, Len, wasFull);
        if (wasFull) SetEvent(FKickEvent); // the event thread stopped taking bytes from the driver while full
        return static_cast<std::uint32_t>(n);
    }

    std::uint32_t Fetch() override {
        if (FHandle == INVALID_HANDLE_VALUE) return 0;
        const std::size_t got = ReadArrivals();
        if (FLost.load()) SetEvent(FKickEvent); // the event thread reports it
        return static_cast<std::uint32_t>(got);
    }

    std::uint32_t RxQueued() override { return static_cast<std::uint32_t>(FRx.Queued()); }

    void PurgeRx() override {
        if (FHandle != INVALID_HANDLE_VALUE) PurgeComm(FHandle, PURGE_RXABORT | PURGE_RXCLEAR);
        if (FRx.Clear()) SetEvent(FKickEvent);
    }

    void PurgeTx() override {
        if (FHandle != INVALID_HANDLE_VALUE) PurgeComm(FHandle, PURGE_TXABORT | PURGE_TXCLEAR);
    }

    TWaitResult WaitEvent(std::uint32_t& Mask) override {
        Mask = 0;
        if (FHandle == INVALID_HANDLE_VALUE || FLost.load()) return TWaitResult::Lost;
        if (FPolled) {
            // Only the close, or a loss the owner's Fetch has found.
            HANDLE handles[2] = {FCloseEvent, FKickEvent};
            for (;;) {
                const DWORD r = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
                if (r == WAIT_OBJECT_0) return TWaitResult::Close;
                if (r != WAIT_OBJECT_0 + 1 || FLost.load()) return TWaitResult::Lost;
            }
        }
        for (;;) {
            DWORD events = 0;
            bool completed = false;
            // A full queue takes nothing more: no wait then, or a driver whose EV_RXCHAR means "bytes
            // are queued" would end every wait at once.
            if (!FWaitPending && HasRoom()) {
                FOverlap = OVERLAPPED{};
                FOverlap.hEvent = FWaitEvent;
                FEventMask = 0;
                if (WaitCommEvent(FHandle, &FEventMask, &FOverlap)) {
                    completed = true;
                    events = FEventMask;
                } else if (GetLastError() == ERROR_IO_PENDING) {
                    FWaitPending = true;
                } else {
                    return TWaitResult::Lost; // a wait that fails at once would fail again at once
                }
            }
            if (!completed) {
                HANDLE handles[3] = {FCloseEvent, FKickEvent, FWaitEvent};
                const DWORD count = FWaitPending ? 3 : 2;
                const DWORD r = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
                if (r == WAIT_OBJECT_0) return TWaitResult::Close;
                if (r == WAIT_OBJECT_0 + 2) {
                    FWaitPending = false;
                    DWORD unused = 0;
                    // Wine can set the event a moment before it writes the wait's result: a wake-up
                    // that finds the wait incomplete waits for the result, which is on its way.
                    BOOL done = GetOverlappedResult(FHandle, &FOverlap, &unused, FALSE);
                    if (!done && GetLastError() == ERROR_IO_INCOMPLETE)
                        done = GetOverlappedResult(FHandle, &FOverlap, &unused, TRUE);
                    if (done)
                        events = FEventMask;
                    else if (GetLastError() != ERROR_OPERATION_ABORTED)
                        return TWaitResult::Lost;
                    // Aborted: a wait ended without an event (SetCommMask, or Wine on a pseudo-terminal,
                    // which cancels every pending wait); whatever arrived meanwhile is read below.
                } else if (r != WAIT_OBJECT_0 + 1) {
                    return TWaitResult::Lost;
                }
            }
            const std::size_t got = ReadArrivals();
            if (got > 0) Mask |= VOK_EV_RXCHAR;
            if ((events & EV_TXEMPTY) != 0) Mask |= VOK_EV_TXEMPTY;
            if (Mask != 0) return TWaitResult::Events; // a loss found meanwhile is reported by the next wait
            if (FLost.load()) return TWaitResult::Lost;
        }
    }

    void WaitClose() override { WaitForSingleObject(FCloseEvent, INFINITE); }

    void SignalClose() override {
        if (FCloseEvent) SetEvent(FCloseEvent);
    }

private:
    static bool Fail(TSysError& Error) {
        Error.Code = static_cast<int>(GetLastError());
        Error.Reason = DescribeError(Error.Code);
        return false;
    }

    bool HasRoom() { return FRx.Room() > 0; }

    // The driver's receive queue count; clears its line errors. A driver that cannot say has lost its
    // device.
    bool DriverQueued(DWORD& Queued) {
        DWORD errors = 0;
        COMSTAT stat{};
        if (!ClearCommError(FHandle, &errors, &stat)) {
            FLost.store(true);
            return false;
        }
        Queued = stat.cbInQue;
        return true;
    }

    // Event thread, or the owner's when polled: moves what the driver holds into the queue, up to its
    // limit; returns how many bytes.
    std::size_t ReadArrivals() {
        unsigned char chunk[4096];
        std::size_t total = 0;
        int failures = 0;
        for (;;) {
            // The purge count first: a purge between the two only drops what is read next.
            const std::uint64_t purges = FRx.Purges();
            const std::size_t room = FRx.Room();
            DWORD queued = 0;
            if (!DriverQueued(queued)) return total;
            const auto want = static_cast<DWORD>(std::min<std::size_t>({queued, room, sizeof chunk}));
            if (want == 0) return total;
            DWORD n = 0;
            if (!Transfer(FHandle, FReadEvent, n, [&](DWORD* Count, OVERLAPPED* Overlap) {
                    return ReadFile(FHandle, chunk, want, Count, Overlap);
                })) {
                // A purge since the count was read aborts or empties the read: Windows reports the
                // abort, Wine an empty pseudo-terminal as a broken pipe, and new bytes may have come
                // since. A driver that keeps counting bytes it will not hand over has lost its
                // device: waiting on it would spin.
                if (!DriverQueued(queued) || queued == 0) return total;
                if (++failures == MaxFailedReads) {
                    FLost.store(true);
                    return total;
                }
                continue;
            }
            if (n == 0) return total; // purged since the count was read
            // Bytes read before a purge that has emptied the queue since are not kept.
            if (!FRx.AppendUnlessPurged(chunk, n, purges)) continue;
            total += n;
        }
    }

    HANDLE FHandle = INVALID_HANDLE_VALUE;
    HANDLE FCloseEvent = nullptr; // manual reset: stays set until the next open
    HANDLE FWaitEvent = nullptr;  // the event of the pending WaitCommEvent
    HANDLE FKickEvent = nullptr;  // auto reset: the queue has room again, or Fetch found a lost device
    HANDLE FReadEvent = nullptr;  // reads from the driver (the event thread's, or polled, Fetch's)
    OVERLAPPED FOverlap{};
    DWORD FEventMask = 0; // written by the system when the pending wait completes
    bool FWaitPending = false;
    bool FPolled = false;           // set before Open
    std::atomic<bool> FLost{false}; // set by whichever thread reads the driver

    TRxQueue FRx; // filled by the event thread (polled: by Fetch), taken by Read and PurgeRx
};

} // namespace

std::unique_ptr<TSerialDevice> TSerialDevice::Create() {
    return std::make_unique<TWin32SerialDevice>();
}

std::string TSerialDevice::PortPath(std::int32_t Port) {
    return "\\\\.\\COM" + std::to_string(Port);
}

std::string TSerialDevice::DescribeError(int Code) {
    char* text = nullptr;
    const DWORD len = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(Code), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string reason = len ? std::string(text, len) : "Error " + std::to_string(Code);
    if (text) LocalFree(text);
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    if (Code == ERROR_ACCESS_DENIED) reason += "; the port is in use by another program";
    return reason;
}
