// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/vokcomport.h"

#include "serial/dispatcher.h"
#include "serial/vokcommthread.h"

#include <algorithm>
#include <cstdint>

EVokComPort::EVokComPort(const std::string& Message, int ErrorCode, const std::string& Reason)
    : std::runtime_error(Message), FErrorCode(ErrorCode),
      FReason(std::make_shared<const std::string>(Reason)) {}

// TFlowCtrl

using namespace vokdcb;

TFlowCtrl::TFlowCtrl(TVokComPort* Port) : FComPort(Port) {}

void TFlowCtrl::SetBit(std::int32_t Mask, bool On) {
    FFlags = On ? (FFlags | Mask) : (FFlags & ~Mask);
    ChangeCommState();
}

void TFlowCtrl::SetField(std::int32_t Mask, std::int32_t Bits) {
    FFlags = (FFlags & ~Mask) | Bits;
    ChangeCommState();
}

void TFlowCtrl::SetRxDsrSensivity(bool Value) {
    if (Value == FRxDsrSensivity) return;
    FRxDsrSensivity = Value;
    SetBit(fDsrSensitivity, Value);
}

void TFlowCtrl::SetRxDtrControl(TDtrControl Value) {
    if (Value == FRxDtrControl) return;
    FRxDtrControl = Value;
    SetField(fDtrControl, static_cast<std::int32_t>(Value) << 4);
}

void TFlowCtrl::SetRxRtsControl(TRtsControl Value) {
    if (Value == FRxRtsControl) return;
    FRxRtsControl = Value;
    SetField(fRtsControl, static_cast<std::int32_t>(Value) << 12);
}

void TFlowCtrl::SetTxContinueXoff(bool Value) {
    if (Value == FTxContinueXoff) return;
    FTxContinueXoff = Value;
    SetBit(fTXContinueOnXoff, Value);
}

void TFlowCtrl::SetTxCtsFlow(bool Value) {
    if (Value == FTxCtsFlow) return;
    FTxCtsFlow = Value;
    SetBit(fOutxCtsFlow, Value);
}

void TFlowCtrl::SetTxDsrFlow(bool Value) {
    if (Value == FTxDsrFlow) return;
    FTxDsrFlow = Value;
    SetBit(fOutxDsrFlow, Value);
}

void TFlowCtrl::SetXonOff(bool Value) {
    if (Value == FXonOff) return;
    FXonOff = Value;
    SetBit(fOutX | fInX, Value);
}

void TFlowCtrl::ChangeCommState() {
    if (FComPort && FComPort->Open())
        FComPort->ChangeState([this](TCommState& s) { s.Flags = static_cast<std::uint32_t>(FFlags); });
}

// TVokComPort

TVokComPort::TVokComPort()
    : FFlowCtrl(std::make_unique<TFlowCtrl>(this)),
      // The fractions are the other way round from SetRxBuffer's; so it has always been.
      FXoffLimit(8192 / 2), FXonLimit((8192 / 4) * 3) {}

TVokComPort::~TVokComPort() {
    try {
        if (FOpen.load()) ClosePort();
    } catch (...) {
        // A throwing handler must not escape a destructor; the port is closed by ~TVokCommThread.
        ReportUnhandledException("closing the serial port");
    }
}

void TVokComPort::SetOpen(bool Value) {
    if (Value == FOpen.load()) return;
    if (Value)
        OpenPort(); // sets FOpen once the port is open
    else
        ClosePort();
}

std::string TVokComPort::PortPath() const {
    return FDevicePath.empty() ? TSerialDevice::PortPath(FPort) : FDevicePath;
}

void TVokComPort::OpenPort() {
    const std::string path = PortPath();
    std::unique_ptr<TSerialDevice> device = TSerialDevice::Create();
    TCommState state;
    state.BaudRate = FBaudRate;
    state.XoffLim = static_cast<std::uint16_t>(FXoffLimit);
    state.XonLim = static_cast<std::uint16_t>(FXonLimit);
    state.ByteSize = FByteSize;
    state.Parity = FParity;
    state.StopBits = FStopBits;
    state.Flags = static_cast<std::uint32_t>(FFlowCtrl->Flags());
    TSysError error;
    device->SetPolled(FRxPolled);
    FOpenPolled.store(FRxPolled);
    if (!device->Open(path, state, FRxBuffer, FTxBuffer, error))
        throw EVokComPort("Cannot open port '" + path + "'", error.Code, error.Reason);

    FDeviceLost.store(false);
    FCommThread = std::make_unique<TVokCommThread>(this, std::move(device), FDispatcher);
    // Open before the first event, so that a handler may already write.
    FOpen.store(true);
    try {
        FCommThread->Start();
    } catch (...) {
        FCommThread.reset(); // never started: the device closes with it
        FOpen.store(false);
        throw;
    }
}

void TVokComPort::ClosePort() {
    if (!FCommThread) return;
    // Complete lines still held are offered to the owner before they go.
    if (FLineMode.load() && FCommThread->RxCount() > 0)
        if (const TNotifyEvent onData = OnDataAvailable()) onData(this);
    FCommThread->SignalClose();
    // On the GUI thread this keeps serving the event thread's pending calls.
    FCommThread->WaitFor();
    FCommThread.reset();
    FOpen.store(false);
}

std::uint32_t TVokComPort::Send(const void* Buffer, std::int32_t Len) {
    return Send(Buffer, Len, std::chrono::milliseconds(-1));
}

std::uint32_t TVokComPort::Send(const void* Buffer, std::int32_t Len, std::chrono::milliseconds Timeout) {
    if (!FOpen.load() || !FCommThread) throw EVokComPort("Port not open");
    if (Len <= 0) return 0;
    const auto ms =
        static_cast<std::int32_t>(std::clamp<std::chrono::milliseconds::rep>(Timeout.count(), -1, INT32_MAX));
    return FCommThread->ComHandle->Write(Buffer, static_cast<std::uint32_t>(Len), ms);
}

void TVokComPort::SendStr(const std::string& Tx) {
    Send(Tx.data(), static_cast<std::int32_t>(Tx.size()));
}

std::uint32_t TVokComPort::Receive(void* Buffer, std::int32_t Len) {
    if (Len <= 0 || !FCommThread) return 0;
    TVokCommThread& t = *FCommThread;
    std::lock_guard lock(t.FRxLock);
    const std::uint32_t n = std::min(static_cast<std::uint32_t>(Len), t.FRxCount.load());
    const bool lines = FLineMode.load() && !FOpenPolled.load();
    const std::uint32_t got = lines ? t.FRcvBuffer.Take(Buffer, n) : t.ComHandle->Read(Buffer, n);
    t.FRxCount.store(t.FRxCount.load() - got);
    return got;
}

std::uint32_t TVokComPort::FetchRx() {
    if (!FOpenPolled.load() || !FCommThread) return 0;
    TVokCommThread& t = *FCommThread;
    std::lock_guard lock(t.FRxLock);
    const std::uint32_t got = t.ComHandle->Fetch();
    t.FRxCount.store(t.ComHandle->RxQueued());
    return got;
}

std::uint32_t TVokComPort::GetRxCount() const {
    return FCommThread ? FCommThread->RxCount() : 0;
}

void TVokComPort::PurgeRx() {
    if (FCommThread) FCommThread->ComHandle->PurgeRx();
}

void TVokComPort::PurgeTx() {
    if (FCommThread) FCommThread->ComHandle->PurgeTx();
}

bool TVokComPort::GetCommState(TCommState& State) const {
    return FCommThread && FCommThread->ComHandle->GetState(State);
}

bool TVokComPort::SetCommState(const TCommState& State) {
    return FCommThread && FCommThread->ComHandle->SetState(State);
}

void TVokComPort::ChangeState(const std::function<void(TCommState&)>& Change) {
    TCommState state;
    if (!GetCommState(state)) return;
    Change(state);
    SetCommState(state);
}

void TVokComPort::SetBaudRate(std::int32_t Value) {
    if (Value == FBaudRate) return;
    FBaudRate = Value;
    if (FOpen.load()) ChangeState([Value](TCommState& s) { s.BaudRate = Value; });
}

void TVokComPort::SetParity(TParity Value) {
    if (Value == FParity) return;
    FParity = Value;
    if (FOpen.load()) ChangeState([Value](TCommState& s) { s.Parity = Value; });
}

void TVokComPort::SetStopBits(TStopBits Value) {
    if (Value == FStopBits) return;
    FStopBits = Value;
    if (FOpen.load()) ChangeState([Value](TCommState& s) { s.StopBits = Value; });
}

void TVokComPort::SetRxBuffer(std::uint32_t Value) {
    if (Value == FRxBuffer) return;
    FRxBuffer = Value;
    FXoffLimit = (Value / 4) * 3;
    FXonLimit = Value / 2;
    if (FOpen.load())
        ChangeState([this](TCommState& s) {
            // The driver's fields are 16 bits wide.
            s.XoffLim = static_cast<std::uint16_t>(FXoffLimit);
            s.XonLim = static_cast<std::uint16_t>(FXonLimit);
        });
}

void TVokComPort::SetVersion(const std::string&) {
    // The version is the component's own; a written value is dropped.
}

void TVokComPort::SetLineMode(bool Value) {
    if (Value == FLineMode.load()) return;
    if (Value || !FCommThread) {
        FLineMode.store(Value);
        return;
    }
    // Switching off: the complete lines held are offered while Receive still takes from the line
    // buffer; what is left there then is dropped, and counting starts again with the next arrival.
    if (FCommThread->RxCount() > 0)
        if (const TNotifyEvent onData = OnDataAvailable()) onData(this);
    TVokCommThread& t = *FCommThread;
    std::lock_guard lock(t.FRxLock);
    FLineMode.store(false);
    t.FRcvBuffer.FReadPtr = t.FRcvBuffer.FWritePtr = t.FRcvBuffer.FLineEndPtr = 0;
    t.FRxCount.store(0);
}

std::string TVokComPort::LineEnd() const {
    std::lock_guard lock(FEventLock);
    return FLineEnd;
}

void TVokComPort::SetLineEnd(const std::string& Value) {
    std::lock_guard lock(FEventLock);
    FLineEnd = Value;
}

TNotifyEvent TVokComPort::OnDataAvailable() const {
    std::lock_guard lock(FEventLock);
    return FOnDataAvailable;
}

void TVokComPort::SetOnDataAvailable(TNotifyEvent Value) {
    std::lock_guard lock(FEventLock);
    FOnDataAvailable = std::move(Value);
}

TNotifyEvent TVokComPort::OnDataSent() const {
    std::lock_guard lock(FEventLock);
    return FOnDataSent;
}

void TVokComPort::SetOnDataSent(TNotifyEvent Value) {
    std::lock_guard lock(FEventLock);
    FOnDataSent = std::move(Value);
}

TNotifyEvent TVokComPort::OnDeviceLost() const {
    std::lock_guard lock(FEventLock);
    return FOnDeviceLost;
}

void TVokComPort::SetOnDeviceLost(TNotifyEvent Value) {
    std::lock_guard lock(FEventLock);
    FOnDeviceLost = std::move(Value);
}
