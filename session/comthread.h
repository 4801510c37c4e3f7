// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/sweepstatus.h"
#include "serial/dispatcher.h"
#include "serial/vokthread.h"
#include "sweepowner.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TVokComPort;

// Drives the instrument while sweeping: sends one request, waits for its whole reply, checks it,
// hands it to its owner and starts the next, until it is told to stop. Before every request
// the line must have gone quiet; a reply that stops short is asked again; a reply that does not look
// like the instrument's is not handed over.
class TComThread : public TThread {
public:
    // Why a run ended before it was told to stop.
    enum class TFailure { None, OpenFailed, DeviceLost, WriteStalled };

    // It hands nothing to the GUI thread and waits for nobody: its join is a plain one.
    TComThread();
    ~TComThread() override;

    // What the running thread is called where the system names threads, so that its share of the
    // program's time can be told apart.
    static constexpr const char* kThreadName = "orvi-sweep";

    // For tests: runs on the thread at the very end of a run, after its port is closed, so that a
    // test can make the end slow.
    static std::function<void()> EndHook;

    TSweepOwner* Owner = nullptr; // set before Start; not owned
    int32_t FCom = 0;             // port number COMn
    std::string FDevicePath;      // device to open where ports are named by path

    // What the status line shows; readable from any thread.
    using TProgress = orvi::TSweepProgress;
    TProgress Progress() const;
    uint64_t SweepsDelivered() const { return FSweeps.load(std::memory_order_relaxed); }

    // Set before the thread announces that it ends on its own; the message is read after it ended.
    TFailure Failure() const { return FFailure.load(); }
    const std::string& FailureMessage() const { return FFailureMessage; }

protected:
    void Execute() override;

private:
    enum class TReplyEnd { Complete, Incomplete, NoAnswer, Stopped };

    // The request/reply cycle on an open port, until told to stop or the device goes.
    void Sweep(TVokComPort& ComPort, uint8_t* Buf);
    // Sleeps until Deadline, then until the line has been quiet for a while, reading what arrives
    // into Scratch (Room bytes) and adding its count to Discarded. False when told to stop or the
    // device went.
    bool AwaitQuietLine(TVokComPort& ComPort, uint8_t* Scratch, uint32_t Room, int64_t DeadlineMs,
                        uint32_t& Discarded);
    // Writes one line of the request; false when told to stop or the device takes nothing.
    bool SendLine(TVokComPort& ComPort, const std::string& Line);
    // Reads the reply of Want bytes into Buf, skipping an echo of Request; on Complete, Surplus
    // holds the bytes that came after it.
    TReplyEnd ReadReply(TVokComPort& ComPort, uint8_t* Buf, uint32_t Want, const std::string& Request,
                        uint32_t& Surplus);
    // Checks a whole reply with the bytes that came after it, hands it over if it is shown and
    // tells the status line; true when it was handed over.
    bool Judge(const orvi::TSweepRequest& Request, const uint8_t* Reply, uint32_t Surplus);
    // The line until the next request was due bears the reply handed over last out, or, with Late
    // bytes on it, shows it was out of step: it is withdrawn and the status line says why.
    void BearOut(uint32_t Late);
    // Takes what has arrived into the port's count and returns the count.
    uint32_t Look(TVokComPort& Port);
    // Reads whatever has arrived; returns how many bytes.
    uint32_t Drain(TVokComPort& Port, uint8_t* Scratch, uint32_t Room);
    bool Lost(TVokComPort& ComPort);
    bool SleepUntil(int64_t DeadlineMs);
    void Fail(TFailure Kind, std::string Message);
    template <typename F> void Update(F&& Change) {
        std::lock_guard lock(FProgressLock);
        Change(FProgress);
    }
    static int64_t NowMs();

    // The port reads nothing on its own (polled); its event thread only reports a lost device, and
    // does so there, without the GUI thread.
    TInlineDispatcher FPortDispatcher;
    mutable std::mutex FProgressLock;
    TProgress FProgress;          // SilentMs, UnwrittenMs and UnquietMs are worked out on reading
    int64_t FLastProgressMs = 0;  // under FProgressLock: first unanswered request sent, or last byte
    int64_t FUnquietSinceMs = 0;  // under FProgressLock: start of a wait for quiet, 0 if none
    int64_t FWriteHeadwayMs = 0;  // under FProgressLock: while writing, when a byte was last taken
    int64_t FLastArrivalMs = 0;   // this thread: the last look that found bytes
    int64_t FSlowestAnswerMs = 0; // this thread: the longest wait for a reply's first byte so far
    std::atomic<uint64_t> FSweeps{0};
    std::atomic<TFailure> FFailure{TFailure::None};
    std::string FFailureMessage;
};
