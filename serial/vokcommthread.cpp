// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/vokcommthread.h"

#include "serial/vokcomport.h"

#include <algorithm>

TVokCommThread::TVokCommThread(TVokComPort* Port, std::unique_ptr<TSerialDevice> Device,
                               TGuiDispatcher* Dispatcher)
    : TThread(Dispatcher), FVokComPort(Port), ComHandle(std::move(Device)) {}

TVokCommThread::~TVokCommThread() {
    // Execute must not outlive this object's members, so do not leave the wait to ~TThread.
    if (Started()) {
        ComHandle->SignalClose();
        WaitFor();
    }
}

void TVokCommThread::Execute() {
    NameThisThread(kThreadName);
    // The device is closed by this thread as it ends, whatever ends it.
    struct TCloser {
        TSerialDevice& Device;
        ~TCloser() { Device.Close(); }
    } closer{*ComHandle};

    while (!Terminated()) {
        std::uint32_t mask = 0;
        switch (ComHandle->WaitEvent(mask)) {
        case TSerialDevice::TWaitResult::Close:
            Terminate();
            break;
        case TSerialDevice::TWaitResult::Events:
            FEventMask = mask;
            try {
                Synchronize([this] { PortEvent(); });
            } catch (...) {
                // A throwing handler must not end the event thread: later arrivals would go uncounted.
                ReportUnhandledException("a serial port event handler failed");
            }
            break;
        case TSerialDevice::TWaitResult::Lost:
            ReportDeviceLost();
            ComHandle->WaitClose();
            Terminate();
            break;
        }
    }
}

void TVokCommThread::ReportDeviceLost() {
    // The state comes first: the owner may poll it while the GUI thread is busy elsewhere.
    FVokComPort->FDeviceLost.store(true);
    try {
        Synchronize([this] {
            if (const TNotifyEvent handler = FVokComPort->OnDeviceLost()) handler(FVokComPort);
        });
    } catch (...) {
        // The state above already tells the owner; the handler's failure is only reported.
        ReportUnhandledException("the serial port's device-lost handler failed");
    }
}

void TVokCommThread::PortEvent() {
    std::unique_lock lock(FRxLock);
    const std::uint32_t queued = ComHandle->RxQueued();
    if ((FEventMask & VOK_EV_RXCHAR) != 0) {
        FRxCount.store(queued);
        if (queued != 0) {
            const TNotifyEvent onData = FVokComPort->OnDataAvailable();
            if (!onData) {
                // Nobody takes the bytes: drop them in pieces, without allocating.
                unsigned char trashCan[256];
                std::uint32_t count = queued;
                while (count > 0) {
                    const std::uint32_t n = ComHandle->Read(trashCan, std::min<std::uint32_t>(count, 255));
                    if (n == 0) break; // purged meanwhile
                    count -= n;
                    FDropped.fetch_add(n);
                }
                FRxCount.store(0);
            } else if (FVokComPort->LineMode()) {
                InternalReceive(lock);
            } else {
                lock.unlock();
                onData(FVokComPort);
            }
        }
    }
    if (lock.owns_lock()) lock.unlock();
    if ((FEventMask & VOK_EV_TXEMPTY) != 0)
        if (const TNotifyEvent onSent = FVokComPort->OnDataSent()) onSent(FVokComPort);
}

void TVokCommThread::InternalReceive(std::unique_lock<std::mutex>& Lock) {
    TVokCommBuffer& b = FRcvBuffer;
    const std::uint32_t arriving = FRxCount.load();
    if (b.Room() < arriving) b.Grow(arriving);
    const std::uint32_t got = ComHandle->Read(b.FRcvd.data() + b.FWritePtr, arriving);
    b.FWritePtr += static_cast<std::int32_t>(got);
    FRxCount.store(arriving - got);

    const std::string lineEnd = FVokComPort->LineEnd();
    const auto endLen = static_cast<std::int32_t>(lineEnd.size());
    while (b.FWritePtr - b.FLineEndPtr >= endLen) {
        if (!CheckLineEnd(b.FRcvd.data() + b.FLineEndPtr, lineEnd)) {
            ++b.FLineEndPtr;
            continue;
        }
        b.FLineEndPtr += endLen;
        // The handler can be changed on another thread meanwhile; raise the current one.
        if (const TNotifyEvent onData = FVokComPort->OnDataAvailable()) {
            FRxCount.store(static_cast<std::uint32_t>(b.FLineEndPtr - b.FReadPtr));
            Lock.unlock(); // the handler takes the lines with Receive, which takes this lock
            onData(FVokComPort);
            Lock.lock();
            if (b.FReadPtr == b.FWritePtr) return;
        }
        // The scan goes on right after the terminator, so an empty line is found on its own; an empty
        // terminator matches everywhere and must still move on.
        if (endLen == 0) ++b.FLineEndPtr;
    }
}

bool TVokCommThread::CheckLineEnd(const unsigned char* P, const std::string& LineEnd) {
    for (std::size_t i = 0; i < LineEnd.size(); ++i)
        if (P[i] != static_cast<unsigned char>(LineEnd[i])) return false;
    return true;
}
