#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "mainform.h"
#include "serial/vokthread.h"

class TVokComPort;

// Drives the instrument while sweeping: sends one request, waits for its whole reply, hands it to
// the main window and starts the next, until it is told to stop.
class TComThread : public TThread {
public:
    explicit TComThread(TGuiDispatcher* Dispatcher = nullptr);
    ~TComThread() override;

    TMainForm* OwnerForm = nullptr;
    int32_t FStart = 0;
    int32_t FEnd = 0;
    int32_t FSteps = 0;
    int32_t FCom = 0;         // port number COMn
    std::string FDevicePath;  // device to open where ports are named by path
    double FDDSStep = 0.0;

protected:
    void Execute() override;
};
