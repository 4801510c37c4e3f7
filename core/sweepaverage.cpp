// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweepaverage.h"

#include "core/conversion.h"

#include <algorithm>
#include <cstdlib>

namespace orvi {

void TSweepAverage::SetDepth(int32_t Sweeps) {
    FDepth = std::max(Sweeps, 1);
    FSweep = {};
    FCount = 0;
}

bool TSweepAverage::NewLoad(const TSweepRequest& Sweep, const uint8_t* Reply) const {
    if (FCount == 0 || !(Sweep == FSweep)) return false;
    const auto words = static_cast<size_t>(std::max(Sweep.Steps, 0)) * 2;
    // Against the sum rather than the rounded average: |word * count - sum| > noise * count.
    const auto beyond = [&](int32_t Word, size_t w) {
        return std::abs(Word * FCount - FSum[w]) > kAverageNoiseWords * FCount;
    };
    int32_t changed = 0;
    for (size_t w = 0; w < words; w += 2) {
        const TRawSample s = DecodeSample(Reply + 2 * w);
        if (beyond(s.Phase, w) || beyond(s.Magnitude, w + 1)) ++changed;
    }
    return changed * kAverageChangedShareDivisor > Sweep.Steps;
}

int32_t TSweepAverage::Add(const TSweepRequest& Sweep, const uint8_t* Reply, uint8_t* Out) {
    const auto words = static_cast<size_t>(std::max(Sweep.Steps, 0)) * 2;
    if (!(Sweep == FSweep) || FCount == 0) {
        FSweep = Sweep;
        FHeld.assign(words * static_cast<size_t>(FDepth), 0);
        FSum.assign(words, 0);
        FCount = 0;
        FNext = 0;
    }
    uint16_t* slot = FHeld.data() + words * static_cast<size_t>(FNext);
    for (size_t w = 0; w < words; w += 2) {
        const TRawSample s = DecodeSample(Reply + 2 * w);
        // The slot's old sweep leaves the sum as the new one enters; an empty slot holds zeros.
        FSum[w] += s.Phase - slot[w];
        FSum[w + 1] += s.Magnitude - slot[w + 1];
        slot[w] = static_cast<uint16_t>(s.Phase);
        slot[w + 1] = static_cast<uint16_t>(s.Magnitude);
    }
    FNext = (FNext + 1) % FDepth;
    FCount = std::min(FCount + 1, FDepth);
    for (size_t w = 0; w < words; ++w) {
        const int32_t word = (FSum[w] + FCount / 2) / FCount;
        Out[2 * w] = static_cast<uint8_t>(word & 0xFF);
        Out[2 * w + 1] = static_cast<uint8_t>(word >> 8);
    }
    return FCount;
}

} // namespace orvi
