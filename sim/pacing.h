// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvi::sim {

// How a reply reaches the host: at the line rate, handed over by a USB serial chip in packets of a few
// dozen bytes, or whatever has come when its latency timer runs out.
struct TPacing {
    bool Enabled = true;
    uint32_t BitsPerSecond = 115200;
    uint32_t BitsPerByte = 10; // start bit, 8 data bits, stop bit
    std::size_t PacketBytes = 62;
    std::chrono::microseconds LatencyTimer{16000};
};

struct TChunk {
    std::size_t Offset = 0;
    std::size_t Size = 0;
    std::chrono::nanoseconds Due{0}; // after the reply's first bit
    bool operator==(const TChunk&) const = default;
};

// When each packet of a Bytes-long reply is handed over. Times are from the start of the reply, so a
// late write never shifts the packets after it. Unpaced: one chunk, due at once.
std::vector<TChunk> ChunkSchedule(std::size_t Bytes, const TPacing& Pacing);

} // namespace orvi::sim
