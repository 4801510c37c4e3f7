// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/vokthread.h"

#include "serial/dispatcher.h"

#include <cstdio>
#include <exception>
#ifdef __linux__
#include <pthread.h>
#endif

TThread::TThread(TGuiDispatcher* Dispatcher) : FDispatcher(Dispatcher) {}

TThread::~TThread() {
    if (FThread.joinable()) {
        Terminate();
        WaitFor();
    }
}

void TThread::Start() {
    if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        // An exception ends the thread; the owner learns of it through its own state.
        ReportUnhandledException("a thread ended");
    }
    FFinished.store(true, std::memory_order_release);
    if (FDispatcher) FDispatcher->Wake();
}

void TThread::Terminate() {
    {
        std::lock_guard lock(FSleepMutex);
        FTerminated.store(true, std::memory_order_release);
    }
    FSleepCv.notify_all();
}

void TThread::WaitFor() {
    if (!FThread.joinable()) return;
    if (FDispatcher && FDispatcher->IsGuiThread()) FDispatcher->WaitServing([this] { return Finished(); });
    FThread.join();
}

void TThread::Synchronize(const std::function<void()>& Fn) {
    if (FDispatcher)
        FDispatcher->Synchronize(Fn);
    else
        Fn();
}

bool TThread::Sleep(std::chrono::milliseconds Duration) {
    std::unique_lock lock(FSleepMutex);
    return !FSleepCv.wait_for(lock, Duration, [this] { return Terminated(); });
}

void TThread::NameThisThread([[maybe_unused]] const char* Name) {
#ifdef __linux__
    pthread_setname_np(pthread_self(), Name);
#endif
}

void ReportUnhandledException(const char* Where) {
    try {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvivna: %s: %s\n", Where, e.what());
    } catch (...) {
        std::fprintf(stderr, "orvivna: %s: an exception of unknown type\n", Where);
    }
}
