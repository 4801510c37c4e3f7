// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conversion.h"
#include "core/request.h"
#include "core/settings.h"

#include <cstdint>

class TComThread;

using orvi::kBytesPerSample;
// The reply of the largest sweep the steps edit accepts.
inline constexpr int kWorkBufSize = orvi::kStepsMax * kBytesPerSample;

// What a sweep thread needs of whoever runs it. Called on the sweep thread.
class TSweepOwner {
public:
    virtual ~TSweepOwner() = default;
    // The settings for the next request.
    virtual orvi::TSweepRequest CheckingNewScanParameters() = 0;
    // One whole reply with the request it answers. Must return at once (never waits for the GUI).
    virtual void ProcessData(const orvi::TSweepRequest& Request, const uint8_t* Buf) = 0;
    // The reply handed over last is borne out: the line stayed quiet until the next request was due.
    virtual void SweepConfirmed() = 0;
    // The reply handed over last was out of step after all: bytes followed it before the next request.
    virtual void SweepWithdrawn() = 0;
    // The run ended on its own (open failed, device lost); the owner joins the thread later,
    // on its own thread.
    virtual void SweepEnded(TComThread* Thread) = 0;
};
