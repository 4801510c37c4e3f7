// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/serialdevice.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

class TGuiDispatcher;
class TVokComPort;
class TVokCommThread;

inline constexpr char VOK_COMMVERSION[] = "1.08";

// The ordinals are the driver's codes and go into its settings record unchanged.
enum TStopBits : std::uint8_t { sbOne = 0, sbOne_5 = 1, sbTwo = 2 };
enum TParity : std::uint8_t { ptNone = 0, ptOdd = 1, ptEven = 2, ptMark = 3, ptSpace = 4 };
enum TDtrControl : std::uint8_t { dtrDisable = 0, dtrEnable = 1, dtrHandshake = 2 };
enum TRtsControl : std::uint8_t { rtsDisable = 0, rtsEnable = 1, rtsHandshake = 2, rtsToggle = 3 };

using TNotifyEvent = std::function<void(TVokComPort* Sender)>;

// Failure to open the port, or a write to a closed one. what() is the message to show; for a failed
// open, Reason() is the system's reason (with a hint where the user can act) and ErrorCode() its number.
class EVokComPort : public std::runtime_error {
public:
    explicit EVokComPort(const std::string& Message, int ErrorCode = 0, const std::string& Reason = {});
    int ErrorCode() const noexcept { return FErrorCode; }
    const std::string& Reason() const noexcept { return *FReason; }

private:
    int FErrorCode;
    std::shared_ptr<const std::string> FReason; // shared so that copying the exception cannot throw
};

// Handshake settings as the driver's flags word. Every change goes into the open port at once.
class TFlowCtrl {
public:
    explicit TFlowCtrl(TVokComPort* Port);
    TFlowCtrl(const TFlowCtrl&) = delete;
    TFlowCtrl& operator=(const TFlowCtrl&) = delete;

    std::int32_t Flags() const { return FFlags; }
    TVokComPort* ComPort() const { return FComPort; }

    TDtrControl RxDtrControl() const { return FRxDtrControl; }
    TRtsControl RxRtsControl() const { return FRxRtsControl; }
    bool TxContinueXoff() const { return FTxContinueXoff; }
    bool TxCtsFlow() const { return FTxCtsFlow; }
    bool TxDsrFlow() const { return FTxDsrFlow; }
    bool XonXoff() const { return FXonOff; }

    void SetRxDsrSensivity(bool Value);
    void SetRxDtrControl(TDtrControl Value);
    void SetRxRtsControl(TRtsControl Value);
    void SetTxContinueXoff(bool Value);
    void SetTxCtsFlow(bool Value);
    void SetTxDsrFlow(bool Value);
    void SetXonOff(bool Value);

private:
    void SetBit(std::int32_t Mask, bool On);
    void SetField(std::int32_t Mask, std::int32_t Bits);
    void ChangeCommState();

    std::int32_t FFlags = 0x1011;
    TVokComPort* FComPort;
    TDtrControl FRxDtrControl = dtrEnable;
    TRtsControl FRxRtsControl = rtsEnable;
    bool FRxDsrSensivity = false;
    bool FTxContinueXoff = false;
    bool FTxCtsFlow = false;
    bool FTxDsrFlow = false;
    bool FXonOff = false;
};

// A serial port with its own event thread. The owner configures it, opens it, writes with Send and
// SendStr, polls GetRxCount (after FetchRx, when polled) and takes bytes with Receive, all from its
// own thread; its handlers may call Send, Receive and GetRxCount too. Port events are handled on the
// GUI thread (through the dispatcher), where OnDataAvailable, OnDataSent and OnDeviceLost are raised. A
// handler must not close the port: the close waits for the event thread, which waits for that handler.
class TVokComPort {
public:
    TVokComPort();
    TVokComPort(const TVokComPort&) = delete;
    TVokComPort& operator=(const TVokComPort&) = delete;
    // Closes the port if it is open.
    virtual ~TVokComPort();

    bool Open() const { return FOpen.load(); }
    // True opens the port (EVokComPort on failure, leaving it closed); false closes it.
    void SetOpen(bool Value);

    // Writes Len bytes; returns how many were written. EVokComPort "Port not open" when closed.
    std::uint32_t Send(const void* Buffer, std::int32_t Len);
    // The same, giving up after Timeout when the device does not take the bytes (it does not read,
    // or its queue is full); returns how many were written by then.
    std::uint32_t Send(const void* Buffer, std::int32_t Len, std::chrono::milliseconds Timeout);
    void SendStr(const std::string& Tx);
    // Takes up to Len counted bytes; returns how many.
    std::uint32_t Receive(void* Buffer, std::int32_t Len);
    // Bytes received and ready to be taken; 0 while closed.
    std::uint32_t GetRxCount() const;
    // Polled receiving: the event thread leaves arrivals alone and wakes only for the loss of the
    // device; the owner moves what arrived into the count with FetchRx when it looks. OnDataAvailable
    // and OnDataSent are not raised, and bytes are counted, not lines. For an owner that looks at the
    // line on a schedule of its own, this saves a wake-up per arrival. Used from the next open on.
    void SetRxPolled(bool Value) { FRxPolled = Value; }
    // Polled, on the owner's thread: takes what the driver holds into the count; returns how many
    // bytes came. 0 while closed.
    std::uint32_t FetchRx();
    // Discard what waits to be taken, or to be sent. The count stays as it is until the next
    // arrival (polled: the next FetchRx) sets it again.
    void PurgeRx();
    void PurgeTx();

    std::int32_t Baudrate() const { return FBaudRate; }
    void SetBaudRate(std::int32_t Value);
    std::uint8_t ByteSize() const { return FByteSize; }
    void SetByteSize(std::uint8_t Value) { FByteSize = Value; }
    TFlowCtrl& FlowCtrl() { return *FFlowCtrl; }
    std::string LineEnd() const;
    void SetLineEnd(const std::string& Value);
    bool LineMode() const { return FLineMode.load(); }
    void SetLineMode(bool Value);
    TParity Parity() const { return FParity; }
    void SetParity(TParity Value);
    std::int32_t Port() const { return FPort; }
    void SetPort(std::int32_t Value) { FPort = Value; }
    std::uint32_t RxBuffer() const { return FRxBuffer; }
    void SetRxBuffer(std::uint32_t Value);
    TStopBits StopBits() const { return FStopBits; }
    void SetStopBits(TStopBits Value);
    std::uint32_t TxBuffer() const { return FTxBuffer; }
    const std::string& Version() const { return FVersion; }
    void SetVersion(const std::string& Value);
    std::uint32_t XoffLimit() const { return FXoffLimit; }
    std::uint32_t XonLimit() const { return FXonLimit; }

    TNotifyEvent OnDataAvailable() const;
    void SetOnDataAvailable(TNotifyEvent Value);
    TNotifyEvent OnDataSent() const;
    void SetOnDataSent(TNotifyEvent Value);
    // Raised on the GUI thread when the device has gone away while open; DeviceLost() is true by then.
    TNotifyEvent OnDeviceLost() const;
    void SetOnDeviceLost(TNotifyEvent Value);

    // The device path to open; when empty, the platform's path of Port.
    void SetDevicePath(const std::string& Value) { FDevicePath = Value; }
    // The path the next open tries.
    std::string PortPath() const;
    // True from the loss of the device until the next open; readable from any thread.
    bool DeviceLost() const { return FDeviceLost.load(); }

    // The dispatcher that runs port events on the GUI thread; with none, they run on the event thread.
    // Used from the next open on.
    void SetDispatcher(TGuiDispatcher* Value) { FDispatcher = Value; }

    // The driver's settings record while open; false when closed.
    bool GetCommState(TCommState& State) const;
    // The event thread while open, else null.
    TVokCommThread* CommThread() const { return FCommThread.get(); }

protected:
    void OpenPort();
    void ClosePort();

private:
    friend class TFlowCtrl;
    friend class TVokCommThread;

    bool SetCommState(const TCommState& State);
    void ChangeState(const std::function<void(TCommState&)>& Change);

    std::unique_ptr<TFlowCtrl> FFlowCtrl;
    std::atomic<bool> FLineMode{false};
    bool FRxPolled = false;
    std::atomic<bool> FOpenPolled{false}; // the mode the open port was opened in
    std::string FLineEnd{"\r\n"};
    std::int32_t FBaudRate = 9600;
    std::uint8_t FByteSize = 8;
    TStopBits FStopBits = sbOne;
    TParity FParity = ptNone;
    std::string FVersion = VOK_COMMVERSION;
    std::atomic<bool> FOpen{false};
    std::int32_t FPort = 0;
    std::uint32_t FRxBuffer = 8192;
    std::uint32_t FXoffLimit;
    std::uint32_t FXonLimit;
    std::uint32_t FTxBuffer = 8192;
    std::unique_ptr<TVokCommThread> FCommThread;
    TNotifyEvent FOnDataAvailable;
    TNotifyEvent FOnDataSent;
    TNotifyEvent FOnDeviceLost;

    std::string FDevicePath;
    std::atomic<bool> FDeviceLost{false};
    TGuiDispatcher* FDispatcher = nullptr;
    // Guards the handlers and LineEnd, which the GUI thread reads while the owner may write them.
    mutable std::mutex FEventLock;
};
