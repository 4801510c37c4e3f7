// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers on a TVokComPort shared by the POSIX serial suites and the Windows serial test; no Qt, since
// the Windows test is built without it.

#include "serial/vokcommthread.h"
#include "serial/vokcomport.h"

#include <cstdint>
#include <string>

// Opens Port; returns the message of the error that refused it, with its code and reason, or "".
inline std::string OpenError(TVokComPort& Port, int* Code = nullptr, std::string* Reason = nullptr) {
    try {
        Port.SetOpen(true);
    } catch (const EVokComPort& e) {
        if (Code) *Code = e.ErrorCode();
        if (Reason) *Reason = e.Reason();
        return e.what();
    }
    return {};
}

// Up to Len bytes, as Receive hands them over.
inline std::string Take(TVokComPort& Port, std::uint32_t Len) {
    std::string got(Len, '\0');
    got.resize(Port.Receive(got.data(), static_cast<std::int32_t>(Len)));
    return got;
}

// Bytes the line-mode event handling has taken in and Receive has not.
inline std::uint32_t Stored(const TVokComPort& Port) {
    const TVokCommBuffer& b = Port.CommThread()->RcvBuffer();
    return static_cast<std::uint32_t>(b.WritePtr() - b.ReadPtr());
}
