// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/bands.h"
#include "core/settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The list of common feed lines: velocity factor, impedance and matched loss, read from a small text
// file.
//
// One cable a line, four fields between "|": the name, the velocity factor, the impedance in ohms, and
// the loss as blank-separated MHz:dB pairs, dB per 100 m at MHz, the frequencies rising. Text from "#"
// on is a comment; blank lines are skipped. Example: "RG-58 | 0.66 | 50 | 10:4.6 100:15.7".
namespace orvi {

// A line's loss at one frequency.
struct TCableLoss {
    double MHz = 0.0;
    double DbPer100m = 0.0;
    bool operator==(const TCableLoss&) const = default;
};

struct TCable {
    std::string Name;
    double VelocityFactor = 0.0;
    double Ohms = 0.0;
    std::vector<TCableLoss> Losses; // at least one, frequencies rising
    bool operator==(const TCable&) const = default;
};

struct TCableList {
    std::vector<TCable> Cables; // in the file's order
    std::vector<TBandIssue> Issues;
};

// The most loss figures one line may give.
inline constexpr size_t kMaxCableLosses = 32;
// The longest name of a cable, in characters: the window has room for about that many.
inline constexpr size_t kMaxCableNameChars = 40;
// Where a cable's loss is asked: the points of a distance sweep, from its finest step of 1 kHz to the
// highest end of a sweep.
inline constexpr double kLowestLossMHz = 0.001;
inline constexpr double kHighestLossMHz = kEndMaxKHz / 1000.0;

// Every good line of the file. A bad line is reported ("Line N: ...") and left out; the rest still
// counts. The name has at most kMaxCableNameChars characters; the velocity factor passes
// CheckVelocityFactor; the impedance lies above 0 and at most 1000 ohms; each loss is a frequency above
// 0 up to 100000 MHz and a loss of 0 or more below 10000 dB per 100 m, and so is the loss they give
// from kLowestLossMHz to kHighestLossMHz; a name is listed once.
TCableList ReadCableList(std::string_view Text);

// The warning about the lines left out of the list named ListName, as for the band list.
std::string CableIssuesText(const std::vector<TBandIssue>& Issues, std::string_view ListName);

// The cable of that name in the list, or none.
std::optional<TCable> FindCable(const TCableList& List, std::string_view Name);

// The cable's loss in dB per 100 m at MHz (above 0): between two figures along the straight line
// through them on logarithmic scales (the loss as a power of the frequency, as a line's loss grows);
// beyond the figures along the nearest two; with one figure, growing with the square root of the
// frequency (the conductors' skin effect). A loss of 0 at either end of a stretch is interpolated
// linearly.
double CableLossDbPer100m(const TCable& Cable, double MHz);

} // namespace orvi
