#include "comthread.h"

#include "core/request.h"
#include "serial/vokcomport.h"

#include <algorithm>

TComThread::TComThread(TGuiDispatcher* Dispatcher) : TThread(Dispatcher) {}

TComThread::~TComThread() {
    // Stop before the members go: Execute still reads them.
    if (Started()) {
        Terminate();
        WaitFor();
    }
}

void TComThread::ComportDataAvailable(TVokComPort*) {}

int64_t TComThread::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TComThread::TProgress TComThread::Progress() const {
    TProgress p;
    p.Received = FReceived.load(std::memory_order_relaxed);
    p.Expected = FExpected.load(std::memory_order_relaxed);
    p.Requesting = FRequesting.load(std::memory_order_relaxed);
    const int64_t last = FLastProgressMs.load(std::memory_order_relaxed);
    p.SilentMs = last > 0 ? NowMs() - last : 0;
    return p;
}

void TComThread::Fail(TFailure Kind, std::string Message) {
    FFailureMessage = std::move(Message);
    FFailure.store(Kind);
    // The owner joins this thread later, on its own thread.
    Owner->SweepEnded(this);
}

void TComThread::DiscardInput(TVokComPort& Port, uint8_t* Scratch) {
    // Whatever waits now is not the reply to the request about to go out: a surplus, garbage or the
    // rest of a reply that never completed. Each reply must be read from its first byte.
    for (uint32_t n = Port.GetRxCount(); n > 0; n = Port.GetRxCount())
        if (Port.Receive(Scratch, static_cast<int32_t>(std::min<uint32_t>(n, kWorkBufSize))) == 0) break;
    Port.PurgeRx();
}

void TComThread::Execute() {
    auto ComPort = std::make_unique<TVokComPort>();
    auto Buf = std::make_unique<uint8_t[]>(kWorkBufSize);

    ComPort->SetDispatcher(&FPortDispatcher);
    ComPort->SetPort(FCom);
    ComPort->SetDevicePath(FDevicePath);
    ComPort->SetBaudRate(115200);
    ComPort->SetByteSize(8);
    ComPort->SetStopBits(sbOne);
    ComPort->SetParity(ptNone);
    ComPort->FlowCtrl().SetXonOff(false);
    ComPort->SetOnDataAvailable([this](TVokComPort* Sender) { ComportDataAvailable(Sender); });
    ComPort->SetRxBuffer(16384);

    try {
        ComPort->SetOpen(true);
    } catch (const EVokComPort& e) {
        std::string message = e.what();
        if (!e.Reason().empty()) message += "\n" + e.Reason();
        Fail(TFailure::OpenFailed, std::move(message));
        return;
    }

    try {
        Sweep(*ComPort, Buf.get());
    } catch (const std::exception& e) {
        // The window must not go on showing "Stop" for a thread that is gone.
        Fail(TFailure::DeviceLost, std::string("The sweep stopped: ") + e.what());
    }
    FRequesting.store(false, std::memory_order_relaxed);
    ComPort->SetOpen(false);
}

void TComThread::Sweep(TVokComPort& ComPort, uint8_t* Buf) {
    ComPort.PurgeTx();
    Sleep(std::chrono::milliseconds(100));
    ComPort.PurgeRx();
    FRequesting.store(true, std::memory_order_relaxed);

    bool Processing = false;
    uint32_t taken = 0; // bytes of the reply in flight already in Buf
    TScanParameters request;
    while (!Terminated()) {
        if (!Processing) {
            Processing = true;
            Sleep(std::chrono::milliseconds(200));
            request = Owner->CheckingNewScanParameters();
            FStart = request.Start;
            FEnd = request.End;
            FSteps = request.Steps;
            FDDSStep = request.DDSStep;
            const orvi::TRequestWords words = orvi::RequestWords(FStart, FEnd, FSteps, FDDSStep);
            DiscardInput(ComPort, Buf);
            taken = 0;
            FExpected.store(static_cast<uint32_t>(FSteps) * 4, std::memory_order_relaxed);
            FReceived.store(0, std::memory_order_relaxed);
            FLastProgressMs.store(NowMs(), std::memory_order_relaxed);
            ComPort.SendStr("0\r");
            ComPort.SendStr(std::to_string(words.Start) + "\r");
            ComPort.SendStr(std::to_string(FSteps) + "\r");
            ComPort.SendStr(std::to_string(words.Step) + "\r");
        }
        Sleep(std::chrono::milliseconds(50));
        if (ComPort.DeviceLost()) {
            Fail(TFailure::DeviceLost, "The instrument on '" + ComPort.PortPath() +
                                           "' went away (unplugged or hung up). The sweep has stopped.");
            break;
        }
        const uint32_t want = static_cast<uint32_t>(FSteps) * 4;
        const uint32_t have = ComPort.GetRxCount();
        if (taken + have != FReceived.load(std::memory_order_relaxed)) {
            FReceived.store(taken + have, std::memory_order_relaxed);
            FLastProgressMs.store(NowMs(), std::memory_order_relaxed);
        }
        if (!Terminated() && have >= want - taken) {
            // One read of the whole reply. It comes short only when the count was stale (bytes that
            // arrived around the purge before the request): keep what came and wait for the rest.
            taken += ComPort.Receive(Buf + taken, static_cast<int32_t>(want - taken));
            if (taken < want) continue;
            taken = 0;
            Owner->ProcessData(request, Buf);
            FSweeps.fetch_add(1, std::memory_order_relaxed);
            Processing = false;
        }
    }
}
