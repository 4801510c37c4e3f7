// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/pacing.h"

#include <algorithm>

namespace orvi::sim {

std::vector<TChunk> ChunkSchedule(std::size_t Bytes, const TPacing& Pacing) {
    std::vector<TChunk> out;
    if (Bytes == 0) return out;
    if (!Pacing.Enabled || Pacing.BitsPerSecond == 0 || Pacing.PacketBytes == 0) {
        out.push_back({0, Bytes, std::chrono::nanoseconds(0)});
        return out;
    }
    // Whole nanoseconds per byte would drift by a few µs over a long reply; compute each time exactly.
    const auto arrival = [&](std::size_t Count) {
        const long double ns =
            static_cast<long double>(Count) * Pacing.BitsPerByte * 1e9L / Pacing.BitsPerSecond;
        return std::chrono::nanoseconds(static_cast<int64_t>(ns));
    };
    const std::size_t full = Bytes / Pacing.PacketBytes;
    out.reserve(full + 1);
    for (std::size_t k = 0; k < full; ++k)
        out.push_back({k * Pacing.PacketBytes, Pacing.PacketBytes, arrival((k + 1) * Pacing.PacketBytes)});
    const std::size_t rest = Bytes - full * Pacing.PacketBytes;
    if (rest > 0) {
        // A part-filled packet waits for the latency timer, counted from the previous packet.
        const std::chrono::nanoseconds previous = full > 0 ? out.back().Due : std::chrono::nanoseconds(0);
        const std::chrono::nanoseconds due = std::max(arrival(Bytes), previous + Pacing.LatencyTimer);
        out.push_back({full * Pacing.PacketBytes, rest, due});
    }
    return out;
}

} // namespace orvi::sim
