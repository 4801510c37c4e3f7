#pragma once

#include <cstdint>

namespace orvi {

// The DDS frequency words of one sweep request.
struct TRequestWords {
    int64_t Start = 0; // start frequency word
    int64_t Step = 0;  // word per step; negative when the sweep runs downward
};

// Start word = Start x DDSStep, step word = (End - Start) x DDSStep / Steps, both rounded half to
// even; the difference is formed exactly as an integer before it becomes a double.
TRequestWords RequestWords(int32_t Start, int32_t End, int32_t Steps, double DDSStep);

} // namespace orvi
