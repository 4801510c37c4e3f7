// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// Runs calls on the program's GUI thread. Worker threads hand calls over with Synchronize and block
// until they have run; the GUI thread, when it must wait for a worker, waits with WaitServing so that
// those calls keep being served meanwhile. Tests and tools use TQueueDispatcher; a thread whose calls
// need no particular thread uses TInlineDispatcher.
class TGuiDispatcher {
public:
    virtual ~TGuiDispatcher() = default;

    // True on the thread that serves the calls.
    virtual bool IsGuiThread() const = 0;
    // Runs Fn on the GUI thread and returns after it has run; on the GUI thread it runs at once. An
    // exception thrown by Fn reaches the caller of Synchronize.
    virtual void Synchronize(const std::function<void()>& Fn) = 0;
    // On the GUI thread: serves handed-over calls until Finished() returns true. Finished is tested
    // again after every served call and after every Wake.
    virtual void WaitServing(const std::function<bool()>& Finished) = 0;
    // Any thread: makes a waiting WaitServing test its condition again.
    virtual void Wake() = 0;
};

// A queue of calls served by the thread that waits in WaitServing or calls ProcessPending.
class TQueueDispatcher final : public TGuiDispatcher {
public:
    // The constructing thread is the GUI thread.
    TQueueDispatcher();

    bool IsGuiThread() const override;
    void Synchronize(const std::function<void()>& Fn) override;
    void WaitServing(const std::function<bool()>& Finished) override;
    void Wake() override;

    // GUI thread: runs the calls queued now; returns how many ran.
    int ProcessPending();
    // GUI thread: serves calls until Finished() is true or the timeout passes; true if Finished.
    bool ServeUntil(const std::function<bool()>& Finished, std::chrono::milliseconds Timeout);
    // Any thread: waits, serving nothing, until a call is queued or the timeout passes; true if one is.
    bool WaitForPending(std::chrono::milliseconds Timeout);

private:
    struct TCall {
        const std::function<void()>* Fn;
        bool Done = false;
        std::exception_ptr Error;
    };
    unsigned WakeCount();

    std::thread::id FGuiThread;
    std::mutex FMutex;
    std::condition_variable FWake;     // the GUI thread waits here
    std::condition_variable FCallDone; // callers of Synchronize wait here
    std::deque<TCall*> FQueue;
    unsigned FWakeCount = 0;
};

// Runs every handed-over call at once on the thread that hands it over. For a port whose events need
// no particular thread: a polled port, whose event thread only reports the loss of the device, which
// its owner looks at on its own.
class TInlineDispatcher final : public TGuiDispatcher {
public:
    bool IsGuiThread() const override { return false; }
    void Synchronize(const std::function<void()>& Fn) override { Fn(); }
    void WaitServing(const std::function<bool()>& Finished) override;
    void Wake() override;

private:
    std::mutex FMutex;
    std::condition_variable FWake;
    unsigned FWakeCount = 0;
};
