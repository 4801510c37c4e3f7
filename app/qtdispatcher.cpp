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

bool TQtDispatcher::IsGuiThread() const {
    return QThread::currentThread() == thread();
}

void TQtDispatcher::Synchronize(const std::function<void()>& Fn) {
    if (IsGuiThread()) {
        Fn();
        return;
    }
    // Completion is signalled with standard primitives rather than Qt's blocking connection, so that
    // the hand-over is visible to the thread sanitizer and an exception reaches the caller.
    struct TCall {
        std::mutex Mutex;
        std::condition_variable Done;
        bool Finished = false;
        std::exception_ptr Error;
    };
    auto call = std::make_shared<TCall>();
    QMetaObject::invokeMethod(
        this,
        [call, &Fn] {
            try {
                Fn();
            } catch (...) {
                call->Error = std::current_exception();
            }
            {
                std::lock_guard lock(call->Mutex);
                call->Finished = true;
            }
            call->Done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(call->Mutex);
    call->Done.wait(lock, [&] { return call->Finished; });
    if (call->Error) std::rethrow_exception(call->Error);
}

void TQtDispatcher::WaitServing(const std::function<bool()>& Finished) {
    while (!Finished())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

void TQtDispatcher::Wake() {
    // Ends a WaitForMoreEvents wait. Thread-safe, and nothing is made here for the GUI thread to free.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        dispatcher->wakeUp();
}
