// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/bands.h"

#include "core/numtext.h"
#include "core/settings.h"

#include <algorithm>
#include <set>
#include <utility>

namespace orvi {

namespace {

// The next blank-separated field of Text, taken off its front.
std::string_view NextField(std::string_view& Text) {
    size_t i = 0;
    while (i < Text.size() && IsBlank(Text[i]))
        ++i;
    size_t end = i;
    while (end < Text.size() && !IsBlank(Text[end]))
        ++end;
    const std::string_view field = Text.substr(i, end - i);
    Text.remove_prefix(end);
    return field;
}

// "1", "2", "3" or a comma-separated list of them, each once.
std::vector<int> ReadRegions(std::string_view Field) {
    std::vector<int> regions;
    while (true) {
        const size_t comma = Field.find(',');
        const std::string_view one = Field.substr(0, comma);
        if (one.size() != 1 || one[0] < '1' || one[0] > '0' + kIaruRegions) return {};
        const int region = one[0] - '0';
        if (std::find(regions.begin(), regions.end(), region) != regions.end()) return {};
        regions.push_back(region);
        if (comma == std::string_view::npos) return regions;
        Field.remove_prefix(comma + 1);
    }
}

} // namespace

TBandList ReadBandList(std::string_view Text) {
    TBandList list;
    std::set<std::pair<int, std::string>> named; // region and name of every band so far
    const std::vector<std::string_view> lines = SplitLines(Text);
    for (int line = 1; line <= static_cast<int>(lines.size()); ++line) {
        std::string_view rest = lines[static_cast<size_t>(line - 1)];
        rest = Trim(rest.substr(0, rest.find('#')));
        if (rest.empty()) continue;
        auto issue = [&](const std::string& Why) { list.Issues.push_back({line, LineMessage(line, Why)}); };
        const std::string_view regionField = NextField(rest);
        const std::string_view startField = NextField(rest);
        const std::string_view endField = NextField(rest);
        const std::string name(Trim(rest));
        if (name.empty()) {
            issue("a band needs its regions, start and end in MHz, and a name.");
            continue;
        }
        const std::vector<int> regions = ReadRegions(regionField);
        if (regions.empty()) {
            issue("the regions must be 1, 2 or 3, or several of them joined by commas.");
            continue;
        }
        if (!ReadDecimal(startField) || !ReadDecimal(endField)) {
            issue("start and end must be numbers in MHz.");
            continue;
        }
        const SettingCheck<int32_t> start = CheckStartKHz(startField);
        if (!start.Accepted()) {
            issue("start " + Excerpt(startField) + ": " + start.Message);
            continue;
        }
        const SettingCheck<int32_t> stop = CheckEndKHz(endField);
        if (!stop.Accepted()) {
            issue("end " + Excerpt(endField) + ": " + stop.Message);
            continue;
        }
        if (start.Value >= stop.Value) {
            issue("the start must lie below the end.");
            continue;
        }
        for (int region : regions) {
            if (!named.emplace(region, name).second) {
                issue(QuotedExcerpt(name) + " is listed twice for region " + std::to_string(region) + ".");
                continue;
            }
            list.Bands.push_back({region, name, start.Value, stop.Value});
        }
    }
    return list;
}

std::string BandIssuesText(const std::vector<TBandIssue>& Issues, std::string_view ListName) {
    return ListIssuesText(Issues, "band list", ListName);
}

std::string ListIssuesText(const std::vector<TBandIssue>& Issues, std::string_view Kind,
                           std::string_view ListName) {
    if (Issues.empty()) return {};
    std::string text =
        "These lines of the " + std::string(Kind) + " \"" + std::string(ListName) + "\" were left out:";
    const size_t shown = std::min(Issues.size(), kShownBandIssues);
    for (size_t i = 0; i < shown; ++i)
        text += "\n" + Issues[i].Message;
    const size_t more = Issues.size() - shown;
    if (more > 0) text += "\nand " + std::to_string(more) + (more == 1 ? " more line." : " more lines.");
    return text;
}

std::vector<TBandPreset> BandsOfRegion(const TBandList& List, int Region) {
    std::vector<TBandPreset> bands;
    std::copy_if(List.Bands.begin(), List.Bands.end(), std::back_inserter(bands),
                 [Region](const TBandPreset& b) { return b.Region == Region; });
    return bands;
}

} // namespace orvi
