// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cables.h"

#include "core/dtf.h"
#include "core/numtext.h"
#include "core/settings.h"

#include <cmath>
#include <set>

namespace orvi {

namespace {

constexpr double kMaxCableOhms = 1000.0;
constexpr double kMaxLossMHz = 100000.0;
constexpr double kMaxLossDb = 10000.0;

// The parts of Text between the separators, each trimmed.
std::vector<std::string_view> Fields(std::string_view Text) {
    std::vector<std::string_view> fields;
    while (true) {
        const size_t bar = Text.find('|');
        fields.push_back(Trim(Text.substr(0, bar)));
        if (bar == std::string_view::npos) return fields;
        Text.remove_prefix(bar + 1);
    }
}

// A decimal number into Out; false when Text is none.
bool ReadInto(std::string_view Text, double& Out) {
    const std::optional<double> value = ReadDecimal(Text);
    if (!value) return false;
    Out = *value;
    return true;
}

// Loss as a power of the frequency through two figures.
double Between(const TCableLoss& A, const TCableLoss& B, double MHz) {
    if (A.DbPer100m > 0.0 && B.DbPer100m > 0.0) {
        const double power = std::log(B.DbPer100m / A.DbPer100m) / std::log(B.MHz / A.MHz);
        return A.DbPer100m * std::pow(MHz / A.MHz, power);
    }
    return A.DbPer100m + (B.DbPer100m - A.DbPer100m) * (MHz - A.MHz) / (B.MHz - A.MHz);
}

// Characters of UTF-8 text: the bytes that start one.
size_t Utf8Chars(std::string_view Text) {
    size_t n = 0;
    for (const char c : Text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

TCableList ReadCableList(std::string_view Text) {
    TCableList list;
    std::set<std::string> named;
    const std::vector<std::string_view> lines = SplitLines(Text);
    for (int line = 1; line <= static_cast<int>(lines.size()); ++line) {
        std::string_view rest = lines[static_cast<size_t>(line - 1)];
        rest = Trim(rest.substr(0, rest.find('#')));
        if (rest.empty()) continue;
        auto issue = [&](const std::string& Why) { list.Issues.push_back({line, LineMessage(line, Why)}); };
        const std::vector<std::string_view> fields = Fields(rest);
        if (fields.size() != 4 || fields[0].empty()) {
            issue("a cable needs four fields between \"|\": the name, the velocity factor, the impedance in "
                  "ohms and the losses.");
            continue;
        }
        TCable cable;
        cable.Name = std::string(fields[0]);
        if (Utf8Chars(cable.Name) > kMaxCableNameChars) {
            issue("name too long: at most " + std::to_string(kMaxCableNameChars) + " characters.");
            continue;
        }
        const std::optional<double> vf = ReadDecimal(fields[1]);
        if (!vf || !CheckVelocityFactor(*vf).empty()) {
            issue("velocity factor " + QuotedExcerpt(fields[1]) + ": " + VelocityFactorBounds());
            continue;
        }
        cable.VelocityFactor = *vf;
        const std::optional<double> ohms = ReadDecimal(fields[2]);
        if (!ohms || !(*ohms > 0.0 && *ohms <= kMaxCableOhms)) {
            issue("impedance " + QuotedExcerpt(fields[2]) + ": the impedance must lie above 0 and at most " +
                  FormatShortest(kMaxCableOhms) + " ohms.");
            continue;
        }
        cable.Ohms = *ohms;
        std::string refusal;
        for (std::string_view pair : Words(fields[3])) {
            const size_t colon = pair.find(':');
            double mhz = 0.0;
            double db = 0.0;
            if (colon == std::string_view::npos || !ReadInto(pair.substr(0, colon), mhz) ||
                !ReadInto(pair.substr(colon + 1), db)) {
                refusal = "loss " + QuotedExcerpt(pair) + ": a loss is MHz:dB, e.g. 10:4.6.";
            } else if (!(mhz > 0.0 && mhz <= kMaxLossMHz) || !(db >= 0.0 && db < kMaxLossDb)) {
                refusal = "loss " + QuotedExcerpt(pair) + ": the frequency must lie above 0 and at most " +
                          FormatShortest(kMaxLossMHz) + " MHz, the loss from 0 to below " +
                          FormatShortest(kMaxLossDb) + " dB per 100 m.";
            } else if (!cable.Losses.empty() && !(mhz > cable.Losses.back().MHz)) {
                refusal = "loss " + QuotedExcerpt(pair) + ": the frequencies must rise.";
            } else if (cable.Losses.size() == kMaxCableLosses) {
                refusal = "at most " + std::to_string(kMaxCableLosses) + " losses a cable.";
            }
            if (!refusal.empty()) break;
            cable.Losses.push_back({mhz, db});
        }
        if (refusal.empty() && cable.Losses.empty()) refusal = "a cable needs at least one loss, MHz:dB.";
        // Each stretch is monotone: the loss is at its largest at one end of the range asked.
        for (const double mhz : {kLowestLossMHz, kHighestLossMHz})
            if (refusal.empty() && !(CableLossDbPer100m(cable, mhz) < kMaxLossDb))
                refusal = "the losses given reach " + FormatShortest(kMaxLossDb) +
                          " dB per 100 m or more at " + FormatShortest(mhz) +
                          " MHz: give figures nearer that frequency.";
        if (!refusal.empty()) {
            issue(refusal);
            continue;
        }
        if (!named.insert(cable.Name).second) {
            issue(QuotedExcerpt(cable.Name) + " is listed twice.");
            continue;
        }
        list.Cables.push_back(std::move(cable));
    }
    return list;
}

std::string CableIssuesText(const std::vector<TBandIssue>& Issues, std::string_view ListName) {
    return ListIssuesText(Issues, "cable list", ListName);
}

std::optional<TCable> FindCable(const TCableList& List, std::string_view Name) {
    for (const TCable& c : List.Cables)
        if (c.Name == Name) return c;
    return std::nullopt;
}

double CableLossDbPer100m(const TCable& Cable, double MHz) {
    const std::vector<TCableLoss>& l = Cable.Losses;
    if (l.size() == 1) return l[0].DbPer100m * std::sqrt(MHz / l[0].MHz);
    size_t i = 1; // the stretch from l[i - 1] to l[i], the nearest one outside the figures
    while (i + 1 < l.size() && MHz > l[i].MHz)
        ++i;
    return std::max(0.0, Between(l[i - 1], l[i], MHz));
}

} // namespace orvi
