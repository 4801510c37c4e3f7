// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/bridge.h"
#include "sim/load.h"
#include "sim/model.h"
#include "sim/pacing.h"
#include "sim/request.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvi::sim {

// Misbehaviour on request. Each reply takes the faults set when its request arrived.
struct TFaults {
    bool Silent = false;                // never answer (requests are still recorded)
    std::size_t ShortBy = 0;            // leave off the reply's last bytes
    std::size_t LongBy = 0;             // send filler bytes after the reply
    std::size_t GarbageBefore = 0;      // send filler bytes before the reply
    std::chrono::milliseconds Delay{0}; // wait this long after the request before answering
    std::size_t HangUpAfter = 0;        // hang up once this many sweeps are done; 0: never
    bool Echo = false;                  // send every byte received straight back, before any reply
    std::size_t LoseOnce = 0;           // the next reply loses this many bytes from its middle; then 0
    std::size_t DropNext = 0;           // ignore this many of the next requests (recorded); counts down
    std::chrono::milliseconds LateLastByte{0}; // send the reply's last byte this long after the rest
    std::size_t SpoilSamples = 0; // damage the first N samples: bit 2 of the magnitude's high byte set
};

// What sits on the port; fixed from Start.
enum class TDevice {
    Instrument,  // the simulated instrument
    ForeignText, // a device that ignores requests and sends NMEA text in bursts (a GPS receiver)
    NeverReads,  // a device that reads nothing: its input queue is full, writes to it stall
};

struct TSimOptions {
    TLoad Load = TLoadModel::Load50;
    double ClockHz = kDefaultClockHz;
    double CalRL = kDefaultCalRL;
    // The bridge between load and words, and the seed of its noise; fixed from Start. Reply K since
    // Start (every understood request counted, dropped and silent ones too, from 0) carries the noise
    // of (Seed, K, step): the same seed gives the same bytes.
    TBridge Bridge = TBridge::Ideal;
    uint64_t Seed = kDefaultSeed;
    TPacing Pacing;
    TFaults Faults;
    TDevice Device = TDevice::Instrument;
    // ForeignText: the pause after each burst; 0 sends the bursts back to back, so the line never
    // goes quiet.
    std::chrono::milliseconds ForeignGap{200};
    // Called on the simulator's thread when it has hung up (fault HangUpAfter), just before HungUp()
    // turns true. It must not call Stop or Start: those wait for that thread.
    std::function<void()> OnHangUp;
};

// A simulated instrument on the master side of a pseudo-terminal. The slave side (SlavePath) is opened
// by the program as it would open the real serial port, any number of times in a row. One thread per
// simulator serves it; all methods may be called from any thread.
class TSimulator {
public:
    explicit TSimulator(TSimOptions Options = {});
    ~TSimulator(); // stops
    TSimulator(const TSimulator&) = delete;
    TSimulator& operator=(const TSimulator&) = delete;

    // Creates a new pseudo-terminal and starts serving it; clears the recordings. Does nothing while
    // running. Throws std::system_error when no pseudo-terminal can be had.
    void Start();
    // Ends serving and closes the pseudo-terminal, also mid-reply; returns promptly. Idempotent.
    void Stop();
    bool Running() const;
    // Path of the slave side ("/dev/pts/N"); empty before the first Start.
    std::string SlavePath() const;

    // Take effect with the next request.
    void SetLoad(TLoad Load);
    void SetFaults(const TFaults& Faults);
    TSimOptions Options() const;

    // Every byte received since Start, in order.
    std::vector<uint8_t> Received() const;
    // Every request understood since Start, in order.
    std::vector<TSweepRequest> Requests() const;
    std::size_t RequestCount() const;
    // Replies written out in full (short, long and garbled ones included; silent requests not).
    std::size_t ReplyCount() const;
    // When the last reply written out in full had its last byte written; the clock's epoch before any.
    std::chrono::steady_clock::time_point LastReplyEnd() const;
    bool HungUp() const;

    // Block until the count is reached or the timeout passes; true if reached.
    bool WaitForRequests(std::size_t Count, std::chrono::milliseconds Timeout) const;
    bool WaitForReplies(std::size_t Count, std::chrono::milliseconds Timeout) const;
    bool WaitForHangUp(std::chrono::milliseconds Timeout) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace orvi::sim
