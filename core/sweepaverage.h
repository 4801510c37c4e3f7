// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration.h"

#include <cstdint>
#include <vector>

namespace orvi {

// A word further than this from the average is more than the instrument's noise.
inline constexpr int32_t kAverageNoiseWords = 3;
// A sweep with more than this share of its samples beyond noise is of another load than the average;
// fewer are glitches, which the average is there to smooth.
inline constexpr int32_t kAverageChangedShareDivisor = 4;

// The running average of the last sweeps of one request, for noisy loads: each sample's phase and
// magnitude word averaged over the sweeps and rounded to the nearest word. Its memory is taken when the
// depth or the request changes, never for a sweep.
class TSweepAverage {
public:
    // Sweeps averaged; 1 shows each sweep as it came. A change starts the average afresh.
    void SetDepth(int32_t Sweeps);
    int32_t Depth() const { return FDepth; }
    // The next sweep added starts the average afresh.
    void Restart() { FCount = 0; }
    // Sweeps in the average now.
    int32_t Count() const { return FCount; }
    // True when a reply of the request averaged is of another load than the average: more than a
    // quarter of its samples have a word more than kAverageNoiseWords from it. False with nothing held
    // or for another request, which starts afresh anyway.
    bool NewLoad(const TSweepRequest& Sweep, const uint8_t* Reply) const;

    // Adds a sweep's reply (Sweep.Steps samples) and writes the average of the sweeps now held to Out,
    // in the reply's layout. A sweep of other settings than the last starts the average afresh. The
    // result is the number of sweeps in the average.
    int32_t Add(const TSweepRequest& Sweep, const uint8_t* Reply, uint8_t* Out);

private:
    int32_t FDepth = 1;
    TSweepRequest FSweep;
    std::vector<uint16_t> FHeld; // Depth sweeps of 2 words per sample, oldest overwritten first
    std::vector<int32_t> FSum;   // per word, over the sweeps held
    int32_t FCount = 0;          // sweeps held
    int32_t FNext = 0;           // the slot the next sweep goes into
};

} // namespace orvi
