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

// The four carriage-return-terminated lines the instrument expects.
std::string RequestText(int32_t Start, int32_t End, int32_t Steps, double DDSStep);

// DDS word per kHz for a clock in Hz: 2^32 x 1000 / clock.
inline double DDSStepForClock(int32_t ClockHz) { return 4294967296000.0 / ClockHz; }

} // namespace orvi
