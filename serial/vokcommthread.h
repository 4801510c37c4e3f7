// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/serialdevice.h"
#include "serial/vokcommbuffer.h"
#include "serial/vokthread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class TVokComPort;

// The event thread of an open TVokComPort: waits for port events or the close signal and has each
// event handled on the GUI thread (PortEvent), waiting until it has been. A polled port has no
// events: the thread then only waits for the close or the loss of the device. It owns the open device
// and closes it when it ends. A device that goes away is reported once; then the thread only waits
// for the close signal.
class TVokCommThread final : public TThread {
public:
    TVokCommThread(TVokComPort* Port, std::unique_ptr<TSerialDevice> Device, TGuiDispatcher* Dispatcher);
    // Signals the close and waits for the thread, if it still runs.
    ~TVokCommThread() override;

    // What the running thread is called where the system names threads.
    static constexpr const char* kThreadName = "orvi-port";

    // Any thread: asks the thread to end; WaitFor then waits for it.
    void SignalClose() { ComHandle->SignalClose(); }

    std::uint32_t RxCount() const { return FRxCount.load(); }
    // Bytes read and dropped because nobody had set OnDataAvailable.
    std::uint64_t DroppedCount() const { return FDropped.load(); }
    TSerialDevice& Device() { return *ComHandle; }
    // The line-mode buffer; read it on the GUI thread or the owner's thread only.
    const TVokCommBuffer& RcvBuffer() const { return FRcvBuffer; }

protected:
    void Execute() override;

private:
    friend class TVokComPort;

    void PortEvent();
    void InternalReceive(std::unique_lock<std::mutex>& Lock);
    static bool CheckLineEnd(const unsigned char* P, const std::string& LineEnd);
    void ReportDeviceLost();

    TVokComPort* FVokComPort;
    std::uint32_t FEventMask = 0;
    std::atomic<std::uint32_t> FRxCount{0};
    std::atomic<std::uint64_t> FDropped{0};
    TVokCommBuffer FRcvBuffer;
    std::unique_ptr<TSerialDevice> ComHandle; // the open device; its close signal is the close event
    // Taken by every change of FRxCount together with the queue or FRcvBuffer, never across a handler.
    std::mutex FRxLock;
};
