#include "qtdispatcher.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

TQtDispatcher::TQtDispatcher() = default;

bool TQtDispatcher::IsGuiThread() const { return QThread::currentThread() == thread(); }

void TQtDispatcher::Synchronize(const std::function<void()>& Fn) {
    if (IsGuiThread()) {
        Fn();
        return;
    }
    QMetaObject::invokeMethod(this, [&Fn] { Fn(); }, Qt::BlockingQueuedConnection);
}

void TQtDispatcher::WaitServing(const std::function<bool()>& Finished) {
    while (!Finished())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

void TQtDispatcher::Wake() {
    // An empty queued call is enough to end a WaitForMoreEvents wait.
    QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);
}
