// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace orvi {

// The DDS frequency words of one sweep request.
struct TRequestWords {
    int64_t Start = 0; // start frequency word
    int64_t Step = 0;  // word per step; negative when the sweep runs downward
};

// Start word = Start x DDSStep, step word = (End - Start) x DDSStep / Steps, both rounded half to
// even; the difference is formed exactly as an integer before it becomes a double.
TRequestWords RequestWords(int32_t Start, int32_t End, int32_t Steps, double DDSStep);

// The largest frequency word the instrument's DDS takes: 32 bits.
inline constexpr int64_t kMaxFrequencyWord = 0xFFFFFFFF;

// Empty when every frequency word of a sweep from StartKHz to EndKHz fits 32 bits at the DDS clock
// ClockHz (every frequency below the clock); otherwise the refusal, naming the higher frequency, the
// clock and the word it would need.
std::string CheckFrequencyWords(int32_t StartKHz, int32_t EndKHz, int32_t ClockHz);

} // namespace orvi
