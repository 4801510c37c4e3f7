// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TGuiDispatcher;

// A worker thread created suspended: Start runs Execute on a new thread. Terminate only asks; Execute
// tests Terminated and ends by itself. Sleep wakes early on Terminate so that a stop is seen at once.
class TThread {
public:
    // Dispatcher: the GUI thread's dispatcher for Synchronize and WaitFor; with none, Synchronize runs
    // the call on this thread and WaitFor only joins.
    explicit TThread(TGuiDispatcher* Dispatcher = nullptr);
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    // Asks the thread to end and waits for it, if it still runs.
    virtual ~TThread();

    void Start();
    void Terminate();
    bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
    // Blocks until Execute has returned. On the GUI thread it keeps serving Synchronize calls meanwhile.
    void WaitFor();
    bool Finished() const { return FFinished.load(std::memory_order_acquire); }
    bool Started() const { return FThread.joinable(); }
    // The system's handle of the running thread, e.g. for its CPU clock; only while Started().
    std::thread::native_handle_type NativeHandle() { return FThread.native_handle(); }

protected:
    virtual void Execute() = 0;
    // Runs Fn on the GUI thread and waits until it has run.
    void Synchronize(const std::function<void()>& Fn);
    // Sleeps, waking early when Terminate is called; returns false if woken by Terminate.
    bool Sleep(std::chrono::milliseconds Duration);
    // Names the calling thread where the system shows thread names (Linux: top -H, ps -L, a debugger);
    // at most 15 characters. A thread started from it is called the same until it names itself.
    static void NameThisThread(const char* Name);

private:
    void Run();

    TGuiDispatcher* FDispatcher;
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::mutex FSleepMutex;
    std::condition_variable FSleepCv;
};

// Inside a catch block: writes the exception being handled to stderr, with where it was caught. For
// exceptions that nobody above the catch can handle, so that they are at least seen.
void ReportUnhandledException(const char* Where);
