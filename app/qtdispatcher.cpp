#include "qtdispatcher.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

TQtDispatcher::TQtDispatcher() = default;

bool TQtDispatcher::IsGuiThread() const { return QThread::currentThread() == thread(); }

// One handed-over call and its completion, signalled with standard primitives rather than Qt's
// blocking connection, so that the hand-over is visible to the thread sanitizer and an exception
// reaches the caller.
struct TQtDispatcher::TCall {
    const std::function<void()>* Fn = nullptr;
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    std::exception_ptr Error;
};

void TQtDispatcher::Synchronize(const std::function<void()>& Fn) {
    if (IsGuiThread()) {
        Fn();
        return;
    }
    auto call = std::make_shared<TCall>();
    call->Fn = &Fn;
    {
        std::lock_guard lock(FMutex);
        FPending.push_back(call);
    }
    QMetaObject::invokeMethod(this, "RunPending", Qt::QueuedConnection);
    std::unique_lock lock(call->Mutex);
    call->Done.wait(lock, [&] { return call->Finished; });
    if (call->Error)
        std::rethrow_exception(call->Error);
}

void TQtDispatcher::RunPending() {
    for (;;) {
        std::shared_ptr<TCall> call;
        {
            std::lock_guard lock(FMutex);
            if (FPending.empty()) return;
            call = std::move(FPending.front());
            FPending.pop_front();
        }
        try {
            (*call->Fn)();
        } catch (...) {
            call->Error = std::current_exception();
        }
        {
            std::lock_guard lock(call->Mutex);
            call->Finished = true;
        }
        call->Done.notify_all();
    }
}

void TQtDispatcher::WaitServing(const std::function<bool()>& Finished) {
    while (!Finished())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

void TQtDispatcher::Wake() {
    // A queued call, with nothing handed over, is enough to end a WaitForMoreEvents wait.
    QMetaObject::invokeMethod(this, "RunPending", Qt::QueuedConnection);
}
