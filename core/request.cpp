// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/request.h"

#include "core/numtext.h"
#include "core/settings.h"

#include <algorithm>

namespace orvi {

TRequestWords RequestWords(int32_t Start, int32_t End, int32_t Steps, double DDSStep) {
    const auto span = static_cast<double>(static_cast<int64_t>(End) - Start);
    return {Round(Start * DDSStep), Round(span * DDSStep / Steps)};
}

TRequestWords RequestWords(const TSweepRequest& Request) {
    return RequestWords(Request.StartKHz, Request.EndKHz, Request.Steps, DDSStepPerKHz(Request.ClockHz));
}

std::string CheckFrequencyWords(int32_t StartKHz, int32_t EndKHz, int32_t ClockHz) {
    // The step word lies between the start and end words, so the higher of the two is the one to check.
    const int32_t highest = std::max(StartKHz, EndKHz);
    const int64_t word = Round(highest * DDSStepPerKHz(ClockHz));
    if (word <= kMaxFrequencyWord) return {};
    return "At a DDS clock of " + std::to_string(ClockHz) + " Hz the " +
           (highest == EndKHz ? "end" : "start") + " frequency " + FormatMHz(highest) +
           " MHz needs the frequency word " + std::to_string(word) +
           ", beyond the instrument's 32 bits: every frequency must lie below the clock.";
}

} // namespace orvi
