// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text through the cable list's reader. Every cable kept holds what the reader promises: a
// velocity factor in bounds, an impedance above 0 and at most 1000 ohms, one to the most loss figures
// at rising frequencies within their bounds, a name listed once and found by it; every line left out
// is reported by its number. The loss read at any frequency is a number of 0 or more.
//
// Input: the file's text.
#include "core/cables.h"
#include "core/dtf.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

void Check(bool Ok, const char* What) {
    if (!Ok) {
        std::fprintf(stderr, "fuzz_cablelist: %s\n", What);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    const orvi::TCableList list = orvi::ReadCableList(text);
    std::set<std::string> names;
    for (const orvi::TCable& cable : list.Cables) {
        Check(orvi::CheckVelocityFactor(cable.VelocityFactor).empty(), "velocity factor out of bounds");
        Check(cable.Ohms > 0 && cable.Ohms <= 1000, "impedance out of bounds");
        Check(!cable.Losses.empty() && cable.Losses.size() <= orvi::kMaxCableLosses, "loss figures");
        for (size_t i = 0; i < cable.Losses.size(); ++i) {
            const orvi::TCableLoss& l = cable.Losses[i];
            Check(l.MHz > 0 && l.MHz <= 100000, "loss frequency out of bounds");
            Check(l.DbPer100m >= 0 && l.DbPer100m < 10000, "loss out of bounds");
            if (i > 0) Check(l.MHz > cable.Losses[i - 1].MHz, "loss frequencies not rising");
        }
        Check(names.insert(cable.Name).second, "a name listed twice");
        const std::optional<orvi::TCable> found = orvi::FindCable(list, cable.Name);
        Check(found && *found == cable, "a cable not found by its name");
        for (const double mhz : {orvi::kLowestLossMHz, orvi::kHighestLossMHz})
            Check(orvi::CableLossDbPer100m(cable, mhz) < 10000, "a loss asked for beyond the list's bound");
        for (const double mhz : {0.001, 0.1, 1.0, 14.2, 146.0, 1000.0, 100000.0}) {
            const double loss = orvi::CableLossDbPer100m(cable, mhz);
            Check(!std::isnan(loss) && loss >= 0, "a loss that is no number of 0 or more");
        }
    }
    for (const orvi::TBandIssue& issue : list.Issues)
        Check(orvi::CableIssuesText({issue}, "cables.txt").find("Line ") != std::string::npos,
              "a line left out without its number");
    return 0;
}
