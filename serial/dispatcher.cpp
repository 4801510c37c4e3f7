// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/dispatcher.h"

TQueueDispatcher::TQueueDispatcher() : FGuiThread(std::this_thread::get_id()) {}

bool TQueueDispatcher::IsGuiThread() const {
    return std::this_thread::get_id() == FGuiThread;
}

void TQueueDispatcher::Synchronize(const std::function<void()>& Fn) {
    if (IsGuiThread()) {
        Fn();
        return;
    }
    TCall call{&Fn, false, nullptr};
    std::unique_lock lock(FMutex);
    FQueue.push_back(&call);
    FWake.notify_all();
    FCallDone.wait(lock, [&] { return call.Done; });
    if (call.Error) std::rethrow_exception(call.Error);
}

int TQueueDispatcher::ProcessPending() {
    int ran = 0;
    for (;;) {
        TCall* call = nullptr;
        {
            std::lock_guard lock(FMutex);
            if (FQueue.empty()) return ran;
            call = FQueue.front();
            FQueue.pop_front();
        }
        // The caller must be released even when the call throws; it gets the exception.
        std::exception_ptr error;
        try {
            (*call->Fn)();
        } catch (...) {
            error = std::current_exception();
        }
        ++ran;
        {
            std::lock_guard lock(FMutex);
            // Moved, not copied: the caller's thread holds the last reference, and this thread lets go of
            // it before the caller is released.
            call->Error = std::move(error);
            call->Done = true;
        }
        FCallDone.notify_all();
    }
}

unsigned TQueueDispatcher::WakeCount() {
    std::lock_guard lock(FMutex);
    return FWakeCount;
}

void TQueueDispatcher::Wake() {
    {
        std::lock_guard lock(FMutex);
        ++FWakeCount;
    }
    FWake.notify_all();
}

bool TQueueDispatcher::ServeUntil(const std::function<bool()>& Finished, std::chrono::milliseconds Timeout) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
        const unsigned seen = WakeCount();
        ProcessPending();
        if (Finished()) return true;
        std::unique_lock lock(FMutex);
        if (!FWake.wait_until(lock, deadline, [&] { return !FQueue.empty() || FWakeCount != seen; })) {
            lock.unlock();
            ProcessPending();
            return Finished();
        }
    }
}

void TQueueDispatcher::WaitServing(const std::function<bool()>& Finished) {
    for (;;) {
        // Read the wake count before testing, so a Wake between the test and the wait is not lost.
        const unsigned seen = WakeCount();
        ProcessPending();
        if (Finished()) return;
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [&] { return !FQueue.empty() || FWakeCount != seen; });
    }
}

bool TQueueDispatcher::WaitForPending(std::chrono::milliseconds Timeout) {
    std::unique_lock lock(FMutex);
    return FWake.wait_for(lock, Timeout, [&] { return !FQueue.empty(); });
}

void TInlineDispatcher::WaitServing(const std::function<bool()>& Finished) {
    std::unique_lock lock(FMutex);
    while (!Finished()) {
        const unsigned seen = FWakeCount;
        FWake.wait(lock, [&] { return FWakeCount != seen; });
    }
}

void TInlineDispatcher::Wake() {
    {
        std::lock_guard lock(FMutex);
        ++FWakeCount;
    }
    FWake.notify_all();
}
