// Win32 serial device: an overlapped handle, the driver's own queues and WaitCommEvent.

#include "serial/serialdevice.h"

#include <cstddef>
#include <cstring>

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

// Waits for an overlapped read or write to complete and returns its count.
DWORD Complete(HANDLE Handle, OVERLAPPED& Overlap, BOOL Started) {
    DWORD count = 0;
    if (!Started && GetLastError() != ERROR_IO_PENDING)
        return 0;
    if (!GetOverlappedResult(Handle, &Overlap, &count, TRUE))
        return 0;
    return count;
}

class TWin32SerialDevice final : public TSerialDevice {
public:
    ~TWin32SerialDevice() override {
        Close();
        if (FCloseEvent)
            CloseHandle(FCloseEvent);
    }

    bool Open(const std::string& Path, const TCommState& State, std::uint32_t RxQueue, std::uint32_t TxQueue,
              TSysError& Error) override {
        Close();
        if (!FCloseEvent)
            FCloseEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        FWaitEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        if (!FCloseEvent || !FWaitEvent)
            return Fail(Error);
        ResetEvent(FCloseEvent);

        FHandle = CreateFileA(Path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
        if (FHandle == INVALID_HANDLE_VALUE) {
            Fail(Error);
            Close();
            return false;
        }
        SetupComm(FHandle, RxQueue, TxQueue);
        SetState(State);
        SetCommMask(FHandle, EV_RXCHAR | EV_TXEMPTY);
        FWaitPending = false;
        return true;
    }

    void Close() override {
        if (FHandle != INVALID_HANDLE_VALUE) {
            if (FWaitPending) {
                // The pending wait writes into FOverlap: settle it before the handle goes.
                CancelIoEx(FHandle, &FOverlap);
                DWORD unused = 0;
                GetOverlappedResult(FHandle, &FOverlap, &unused, TRUE);
                FWaitPending = false;
            }
            CloseHandle(FHandle);
            FHandle = INVALID_HANDLE_VALUE;
        }
        if (FWaitEvent) {
            CloseHandle(FWaitEvent);
            FWaitEvent = nullptr;
        }
    }

    bool IsOpen() const override { return FHandle != INVALID_HANDLE_VALUE; }

    bool GetState(TCommState& State) override {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (FHandle == INVALID_HANDLE_VALUE || !GetCommState(FHandle, &dcb))
            return false;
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
        if (FHandle == INVALID_HANDLE_VALUE)
            return false;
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
        OVERLAPPED overlap{};
        overlap.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        DWORD count = 0;
        if (!WriteFile(FHandle, Data, Len, &count, &overlap)) {
            count = 0;
            if (GetLastError() == ERROR_IO_PENDING) {
                if (TimeoutMs >= 0 && overlap.hEvent &&
                    WaitForSingleObject(overlap.hEvent, static_cast<DWORD>(TimeoutMs)) == WAIT_TIMEOUT) {
                    // The device takes nothing: abort, so that neither this write nor the close waits.
                    PurgeComm(FHandle, PURGE_TXABORT | PURGE_TXCLEAR);
                }
                // An aborted write still reports the bytes it had written.
                GetOverlappedResult(FHandle, &overlap, &count, TRUE);
            }
        }
        if (overlap.hEvent)
            CloseHandle(overlap.hEvent);
        return count;
    }

    std::uint32_t Read(void* Data, std::uint32_t Len) override {
        if (Len == 0)
            return 0;
        OVERLAPPED overlap{};
        overlap.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        DWORD count = 0;
        const BOOL done = ReadFile(FHandle, Data, Len, &count, &overlap);
        if (!done)
            count = Complete(FHandle, overlap, done);
        if (overlap.hEvent)
            CloseHandle(overlap.hEvent);
        return count;
    }

    std::uint32_t RxQueued() override {
        DWORD errors = 0;
        COMSTAT stat{};
        if (!ClearCommError(FHandle, &errors, &stat))
            return 0;
        return stat.cbInQue;
    }

    std::uint32_t RxWaiting() override {
        // The driver's queue is the only one here.
        COMSTAT stat{};
        DWORD errors = 0;
        return ClearCommError(FHandle, &errors, &stat) ? stat.cbInQue : 0;
    }

    void PurgeRx() override { PurgeComm(FHandle, PURGE_RXABORT | PURGE_RXCLEAR); }
    void PurgeTx() override { PurgeComm(FHandle, PURGE_TXABORT | PURGE_TXCLEAR); }

    TWaitResult WaitEvent(std::uint32_t& Mask) override {
        Mask = 0;
        if (!FWaitPending) {
            FOverlap = OVERLAPPED{};
            FOverlap.hEvent = FWaitEvent;
            FEventMask = 0;
            if (WaitCommEvent(FHandle, &FEventMask, &FOverlap)) {
                Mask = FEventMask;
                return WaitForSingleObject(FCloseEvent, 0) == WAIT_OBJECT_0 ? TWaitResult::Close
                                                                           : TWaitResult::Events;
            }
            // A wait that fails at once (the device was removed) would fail again at once, for ever.
            if (GetLastError() != ERROR_IO_PENDING)
                return TWaitResult::Lost;
            FWaitPending = true;
        }
        HANDLE handles[2] = {FCloseEvent, FWaitEvent};
        const DWORD r = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0)
            return TWaitResult::Close;
        if (r != WAIT_OBJECT_0 + 1)
            return TWaitResult::Lost;
        FWaitPending = false;
        DWORD unused = 0;
        if (!GetOverlappedResult(FHandle, &FOverlap, &unused, FALSE))
            return TWaitResult::Lost;
        Mask = FEventMask;
        return TWaitResult::Events;
    }

    void WaitClose() override { WaitForSingleObject(FCloseEvent, INFINITE); }

    void SignalClose() override {
        if (FCloseEvent)
            SetEvent(FCloseEvent);
    }

private:
    static bool Fail(TSysError& Error) {
        Error.Code = static_cast<int>(GetLastError());
        Error.Reason = DescribeError(Error.Code);
        return false;
    }

    HANDLE FHandle = INVALID_HANDLE_VALUE;
    HANDLE FCloseEvent = nullptr; // manual reset: stays set until the next open
    HANDLE FWaitEvent = nullptr;  // the event of the pending WaitCommEvent
    OVERLAPPED FOverlap{};
    DWORD FEventMask = 0; // written by the system when the pending wait completes
    bool FWaitPending = false;
};

} // namespace

std::unique_ptr<TSerialDevice> TSerialDevice::Create() { return std::make_unique<TWin32SerialDevice>(); }

std::string TSerialDevice::PortPath(std::int32_t Port) { return "\\\\.\\COM" + std::to_string(Port); }

std::string TSerialDevice::DescribeError(int Code) {
    char* text = nullptr;
    const DWORD len = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, static_cast<DWORD>(Code), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string reason = len ? std::string(text, len) : "Error " + std::to_string(Code);
    if (text)
        LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                               reason.back() == '.'))
        reason.pop_back();
    if (Code == ERROR_ACCESS_DENIED)
        reason += "; the port is in use by another program";
    return reason;
}
