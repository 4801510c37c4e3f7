// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace orvi {

// One sweep request, and the sweep that answers it: a calibration or a measurement is of one too.
struct TSweepRequest {
    int32_t StartKHz = 0;
    int32_t EndKHz = 0;
    int32_t Steps = 0;
    int32_t ClockHz = 0; // the DDS clock
    bool operator==(const TSweepRequest&) const = default;
};

// The DDS frequency words of one sweep request.
struct TRequestWords {
    int64_t Start = 0; // start frequency word
    int64_t Step = 0;  // word per step; negative when the sweep runs downward
};

// Start word = Start x DDSStep, step word = (End - Start) x DDSStep / Steps, both rounded half to
// even; the difference is formed exactly as an integer before it becomes a double.
TRequestWords RequestWords(int32_t Start, int32_t End, int32_t Steps, double DDSStep);
// The words of a request at its own clock.
TRequestWords RequestWords(const TSweepRequest& Request);

// The largest frequency word the instrument's DDS takes: 32 bits.
inline constexpr int64_t kMaxFrequencyWord = 0xFFFFFFFF;

// Empty when every frequency word of a sweep from StartKHz to EndKHz fits 32 bits at the DDS clock
// ClockHz (every frequency below the clock); otherwise the refusal, naming the higher frequency, the
// clock and the word it would need.
std::string CheckFrequencyWords(int32_t StartKHz, int32_t EndKHz, int32_t ClockHz);

} // namespace orvi
