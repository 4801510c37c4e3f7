// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The platform layer under TVokComPort: one open serial device, its settings record, its receive
// queue and the wait for its events. Windows builds use the Win32 communications API, every other
// build termios. Nothing above this interface knows which one it runs on.

// The least a layer's own receive queue holds before it stops taking bytes from the driver.
inline constexpr std::uint32_t VOK_MIN_RX_QUEUE = 65536;

// Event bits of a port wait, with the Win32 values.
inline constexpr std::uint32_t VOK_EV_RXCHAR = 0x0001;
inline constexpr std::uint32_t VOK_EV_TXEMPTY = 0x0004;

// Fields of the driver's flags word, as the Win32 DCB lays out its bit fields.
namespace vokdcb {
inline constexpr std::int32_t fBinary = 0x0001;
inline constexpr std::int32_t fParity = 0x0002;
inline constexpr std::int32_t fOutxCtsFlow = 0x0004;
inline constexpr std::int32_t fOutxDsrFlow = 0x0008;
inline constexpr std::int32_t fDtrControl = 0x0030;
inline constexpr std::int32_t fDsrSensitivity = 0x0040;
inline constexpr std::int32_t fTXContinueOnXoff = 0x0080;
inline constexpr std::int32_t fOutX = 0x0100;
inline constexpr std::int32_t fInX = 0x0200;
inline constexpr std::int32_t fRtsControl = 0x3000;
inline constexpr std::int32_t fRtsHandshake = 0x2000;
} // namespace vokdcb

// The settings record of the driver: the fields the component writes, in the driver's codes
// (Parity and StopBits are the ordinals of TParity and TStopBits, Flags the DCB flags word).
struct TCommState {
    std::int32_t BaudRate = 9600;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 0;
    std::uint32_t Flags = 0x1011;
    std::uint16_t XoffLim = 0;
    std::uint16_t XonLim = 0;
};

// Why an open failed: the system's error number and its reason in words.
struct TSysError {
    int Code = 0;
    std::string Reason;
};

class TSerialDevice {
public:
    enum class TWaitResult {
        Close,  // the close signal is set
        Events, // Mask holds the port events
        Lost,   // the device is gone or cannot be waited on any more
    };

    virtual ~TSerialDevice() = default;

    // The platform's device.
    static std::unique_ptr<TSerialDevice> Create();
    // The device path of port n on this platform.
    static std::string PortPath(std::int32_t Port);
    // The reason text for a system error number, with a hint where the user can act on it.
    static std::string DescribeError(int Code);

    // Before Open: true leaves arrivals to the owner, who moves them into the queue with Fetch on its
    // own schedule. The event thread then watches only for the close and the loss of the device (and
    // reports no sent data either), so it does not wake per arrival.
    virtual void SetPolled(bool Value) = 0;

    // Opens Path for exclusive use with the given settings and queue sizes. On failure the device
    // stays closed and Error says why.
    virtual bool Open(const std::string& Path, const TCommState& State, std::uint32_t RxQueue,
                      std::uint32_t TxQueue, TSysError& Error) = 0;
    // Closes the device. The close signal stays usable until the object is destroyed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // The record as the driver holds it, and a replacement of it.
    virtual bool GetState(TCommState& State) = 0;
    virtual bool SetState(const TCommState& State) = 0;

    // Writes Len bytes and returns how many were written once the write has completed, or once
    // TimeoutMs have passed without the device taking them all (a negative TimeoutMs waits for as
    // long as it takes). After such a time-out the close discards what the driver still holds.
    virtual std::uint32_t Write(const void* Data, std::uint32_t Len, std::int32_t TimeoutMs) = 0;
    // Takes up to Len bytes that have already arrived; returns how many.
    virtual std::uint32_t Read(void* Data, std::uint32_t Len) = 0;
    // Polled only, on the owner's thread: moves what the driver holds into the queue, up to its limit;
    // returns how many bytes came. A device found gone here is reported by the event thread's wait.
    virtual std::uint32_t Fetch() = 0;
    // Bytes in the queue, not yet taken.
    virtual std::uint32_t RxQueued() = 0;
    virtual void PurgeRx() = 0;
    virtual void PurgeTx() = 0;

    // Event thread only: blocks until a port event, the close signal or the loss of the device.
    virtual TWaitResult WaitEvent(std::uint32_t& Mask) = 0;
    // Event thread only: blocks until the close signal, whatever the device does.
    virtual void WaitClose() = 0;
    // Any thread: sets the close signal; it stays set until the next Open.
    virtual void SignalClose() = 0;
};
