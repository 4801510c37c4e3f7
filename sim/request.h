// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/bridge.h"
#include "sim/load.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvi::sim {

// One sweep request as the instrument understood it.
struct TSweepRequest {
    int64_t StartWord = 0;
    int32_t Steps = 0;
    int64_t StepWord = 0;
    bool operator==(const TSweepRequest&) const = default;
};

// More steps than this is taken as a garbled line, not as a request.
inline constexpr int32_t kMaxSteps = 100000;

// Frequency of point I of a request, in Hz.
double PointHz(const TSweepRequest& Request, int32_t I, double ClockHz);

// The Steps x 4 bytes the instrument answers a request with: point I is BridgeWords of the load at
// PointHz, its noise keyed by (Seed, Sweep, I). Sweep counts the requests the simulator understood
// since Start, from 0.
std::vector<uint8_t> BuildReply(const TSweepRequest& Request, const TLoad& Load, double ClockHz,
                                double CalRL = kDefaultCalRL, TBridge Bridge = TBridge::Ideal,
                                uint64_t Seed = kDefaultSeed, uint64_t Sweep = 0);

// Splits received bytes into carriage-return-terminated lines and finds requests in them: the line "0"
// followed by the start word, the steps and the step word. Line feeds and empty lines are ignored; a
// line that does not fit where it stands drops the request being read, and counts again as a possible
// "0". Bytes may come in any split.
class TRequestParser {
public:
    // Appends the requests completed by Bytes to Out.
    void Feed(std::span<const uint8_t> Bytes, std::vector<TSweepRequest>& Out);
    void Reset();

private:
    enum class TState { Idle, StartWord, Steps, StepWord };
    void Line(std::vector<TSweepRequest>& Out);

    static constexpr std::size_t kMaxLine = 24;
    TState FState = TState::Idle;
    TSweepRequest FRequest;
    std::string FLine;
    bool FOverlong = false;
};

} // namespace orvi::sim
