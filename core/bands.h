// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Band presets: named sweep ranges per IARU region, read from a small text file.
//
// One band a line: the regions, the start and end in MHz, then the name (the rest of the line, blanks
// allowed). The regions are 1, 2 or 3, or several joined by commas ("1,2,3"). Text from "#" on is a
// comment; blank lines are skipped. Example: "1  1.810  2.000  160 m".
namespace orvi {

inline constexpr int kIaruRegions = 3;

struct TBandPreset {
    int Region = 0;
    std::string Name;
    int32_t StartKHz = 0;
    int32_t EndKHz = 0;
    bool operator==(const TBandPreset&) const = default;
};

// A line that was left out, and why; Message names the line.
struct TBandIssue {
    int Line = 0;
    std::string Message;
};

struct TBandList {
    std::vector<TBandPreset> Bands; // in the file's order, one entry per region
    std::vector<TBandIssue> Issues;
};

// Every good line of the file. A bad line is reported and left out; the rest still counts. Start and
// end pass the checks of the typed Start and End; a band beyond the instrument's range is reported,
// not clipped, so that no preset ever sweeps other limits than its line says.
TBandList ReadBandList(std::string_view Text);

// The most issues a warning lists one by one; the rest are counted.
inline constexpr size_t kShownBandIssues = 5;

// The warning about the lines left out of the list named ListName: the first kShownBandIssues of them,
// then "and N more lines."; empty when none was left out.
std::string BandIssuesText(const std::vector<TBandIssue>& Issues, std::string_view ListName);
// The same for a list of another kind ("band list", "cable list").
std::string ListIssuesText(const std::vector<TBandIssue>& Issues, std::string_view Kind,
                           std::string_view ListName);

// The bands of one region, in the file's order.
std::vector<TBandPreset> BandsOfRegion(const TBandList& List, int Region);

} // namespace orvi
