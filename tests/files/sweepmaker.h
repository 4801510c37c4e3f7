#pragma once

#include "core/conversion.h"
#include "core/vnalist.h"

#include <cstdint>
#include <vector>

// A sweep as the processing pass converts it, from words that visit every corner of the conversion:
// phase word 0 (no reactance, C unbounded), 512 (90 degrees), 1023, and magnitude words over the whole
// range.
inline std::vector<TVNAEntry> MakeSweep(int32_t StartKHz, int32_t EndKHz, int32_t Steps,
                                        double CalRL = -0.7) {
    std::vector<TVNAEntry> points(static_cast<size_t>(Steps));
    for (int32_t i = 0; i < Steps; ++i) {
        const int32_t phase = i == 0 ? 0 : i == 1 ? 512 : i == 2 ? 1023 : (i * 37) % 1024;
        const int32_t magnitude = (i * 53 + 11) % 1024;
        orvi::ConvertPoint(points[static_cast<size_t>(i)], phase, magnitude,
                           orvi::PointFrequencyMHz(StartKHz, EndKHz, Steps, i), CalRL, orvi::kDegPerCount);
    }
    return points;
}

// With this calibration a magnitude word of 340 is exactly 0 dB: |reflection| 1, SWR unbounded.
inline constexpr double kCalZeroDb = 0.078125;
