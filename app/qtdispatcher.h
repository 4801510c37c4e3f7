#pragma once

#include "serial/dispatcher.h"

#include <QObject>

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
};
