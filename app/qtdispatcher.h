#pragma once

#include <QObject>

#include <deque>
#include <memory>
#include <mutex>

#include "serial/dispatcher.h"

// Runs handed-over calls on the Qt GUI thread. While the GUI thread waits for a worker it runs a
// local event loop that serves those calls and the program's own posted events, but no user input.
class TQtDispatcher final : public QObject, public TGuiDispatcher {
    Q_OBJECT

public:
    TQtDispatcher();

    bool IsGuiThread() const override;
    void Synchronize(const std::function<void()>& Fn) override;
    void WaitServing(const std::function<bool()>& Finished) override;
    void Wake() override;

private:
    // Runs the calls handed over so far. Invoked by name, so that the posted event carries nothing of
    // ours: the thread sanitizer cannot see Qt's own queue, but sees FPending's lock.
    Q_INVOKABLE void RunPending();

    struct TCall;
    std::mutex FMutex;
    std::deque<std::shared_ptr<TCall>> FPending;
};
