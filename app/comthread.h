#pragma once

#include "serial/dispatcher.h"
#include "serial/vokthread.h"
#include "sweepowner.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class TVokComPort;

// Drives the instrument while sweeping: sends one request, waits for its whole reply, hands it to
// its owner and starts the next, until it is told to stop.
class TComThread : public TThread {
public:
    // Why a run ended before it was told to stop.
    enum class TFailure { None, OpenFailed, DeviceLost };

    explicit TComThread(TGuiDispatcher* Dispatcher = nullptr);
    ~TComThread() override;

    // The port's empty data handler: with a handler set, arriving bytes stay queued for Receive.
    void ComportDataAvailable(TVokComPort* Sender);

    TSweepOwner* Owner = nullptr; // set before Start; not owned
    int32_t FStart = 0;
    int32_t FEnd = 0;
    int32_t FSteps = 0;
    int32_t FCom = 0;        // port number COMn
    std::string FDevicePath; // device to open where ports are named by path
    double FDDSStep = 0.0;

    // Progress of the reply in flight, for the status line; readable from any thread.
    struct TProgress {
        uint32_t Received = 0;
        uint32_t Expected = 0;
        int64_t SilentMs = 0;    // time since the request went out or the last byte came
        bool Requesting = false; // the port is open and requests are being sent
    };
    TProgress Progress() const;
    uint64_t SweepsDelivered() const { return FSweeps.load(std::memory_order_relaxed); }

    // Set before the thread announces that it ends on its own; the message is read after it ended.
    TFailure Failure() const { return FFailure.load(); }
    const std::string& FailureMessage() const { return FFailureMessage; }

protected:
    void Execute() override;

private:
    // The request/reply cycle on an open port, until told to stop or the device goes.
    void Sweep(TVokComPort& ComPort, uint8_t* Buf);
    void Fail(TFailure Kind, std::string Message);
    void DiscardInput(TVokComPort& Port, uint8_t* Scratch);
    static int64_t NowMs();

    // The port's events are counted on its own event thread: this thread polls the count, so no
    // arrival needs the GUI thread.
    TInlineDispatcher FPortDispatcher;
    std::atomic<uint32_t> FReceived{0};
    std::atomic<uint32_t> FExpected{0};
    std::atomic<int64_t> FLastProgressMs{0};
    std::atomic<bool> FRequesting{false};
    std::atomic<uint64_t> FSweeps{0};
    std::atomic<TFailure> FFailure{TFailure::None};
    std::string FFailureMessage;
};
