// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibrationfile.h"

#include "core/conversion.h"
#include "core/numtext.h"
#include "core/readfile.h"
#include "core/settings.h"
#include "core/sweepexport.h"

#include <algorithm>
#include <array>
#include <utility>

namespace orvi {

namespace {

constexpr std::string_view kTitle = "# Orvi VNA calibration";
constexpr std::string_view kNone = "none";
constexpr double kMaxWord = 1023.0;
constexpr size_t kRowValues = 1 + 2 * kStandards;

enum class TKey { Version, Date, Clock, Start, End, Steps, Standards };
constexpr std::array<std::string_view, 7> kKeys{"version", "date",  "clock",    "start",
                                                "end",     "steps", "standards"};
static_assert(kKeys.size() == static_cast<size_t>(TKey::Standards) + 1, "a name for every key");

struct TFailure {
    int Line;
    std::string Message;
};

TCalibrationRead Refuse(const TFailure& F) {
    TCalibrationRead r;
    r.Line = F.Line;
    r.Message = LineMessage(F.Line, F.Message);
    return r;
}

std::string Lower(std::string_view Text) {
    std::string out(Text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A header value stays on its line: a control character can't start a row.
std::string OneLine(std::string_view Text) {
    std::string out(Text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// The header as read so far.
struct THeader {
    std::array<bool, kKeys.size()> Seen{};
    TCalibration Cal;
    std::array<bool, kStandards> Held{};
};

// A whole number from Min to Max followed by Unit ("" for none), or the refusal.
std::optional<TFailure> ReadWhole(std::string_view Value, std::string_view Unit, int32_t Min, int32_t Max,
                                  int Line, std::string_view What, int32_t& Out) {
    const auto words = Words(Value);
    const size_t expected = Unit.empty() ? 1 : 2;
    const auto number = words.empty() ? std::nullopt : ReadInteger(words.front());
    if (words.size() != expected || (!Unit.empty() && words.back() != Unit) || !number || *number < Min ||
        *number > Max) {
        const std::string unit = Unit.empty() ? "" : " " + std::string(Unit);
        return TFailure{Line, "the " + std::string(What) + " " + QuotedExcerpt(Value) +
                                  " is not a whole number from " + std::to_string(Min) + " to " +
                                  std::to_string(Max) + unit + "."};
    }
    Out = static_cast<int32_t>(*number);
    return std::nullopt;
}

std::optional<TFailure> ReadStandards(std::string_view Value, int Line, THeader& H) {
    const auto words = Words(Value);
    if (words.size() == 1 && words.front() == kNone) return std::nullopt;
    if (words.empty()) return TFailure{Line, "the standards are not named (\"none\" when none was taken)."};
    for (std::string_view w : words) {
        const std::string name = Lower(w);
        const auto s = std::find_if(kAllStandards.begin(), kAllStandards.end(),
                                    [&](TStandard S) { return StandardName(S) == name; });
        if (s == kAllStandards.end())
            return TFailure{Line, "unknown standard " + QuotedExcerpt(w) + " (known: open short load)."};
        if (std::exchange(H.Held[static_cast<size_t>(*s)], true))
            return TFailure{Line, "the " + name + " is named twice."};
    }
    return std::nullopt;
}

std::optional<TFailure> ReadHeaderValue(TKey Key, std::string_view Value, int Line, THeader& H) {
    TSweepRequest& sweep = H.Cal.Sweep;
    switch (Key) {
    case TKey::Version:
        // As the writer keeps it on its line, so that it reads back as it was read.
        H.Cal.Version = std::string(Trim(OneLine(Value)));
        return std::nullopt;
    case TKey::Date:
        if (!IsIsoDateTimeUtc(Value))
            return TFailure{Line,
                            "the date " + QuotedExcerpt(Value) + " is not of the form 2026-12-17T10:00:00Z."};
        H.Cal.Date = std::string(Value);
        return std::nullopt;
    case TKey::Clock:
        return ReadWhole(Value, "Hz", kClockMinHz, kClockMaxHz, Line, "clock", sweep.ClockHz);
    case TKey::Start:
        return ReadWhole(Value, "kHz", kStartMinKHz, kStartMaxKHz, Line, "start", sweep.StartKHz);
    case TKey::End:
        return ReadWhole(Value, "kHz", kEndMinKHz, kEndMaxKHz, Line, "end", sweep.EndKHz);
    case TKey::Steps:
        return ReadWhole(Value, "", kStepsMin, kStepsMax, Line, "number of steps", sweep.Steps);
    case TKey::Standards:
        break;
    }
    return ReadStandards(Value, Line, H);
}

// The first row: the header is complete, and the calibration takes its shape.
std::optional<TFailure> BeginRows(int Line, THeader& H) {
    for (size_t k = 0; k < kKeys.size(); ++k)
        if (!H.Seen[k])
            return TFailure{Line, "a row before the header has named the " + std::string(kKeys[k]) + "."};
    const auto n = static_cast<size_t>(H.Cal.Sweep.Steps);
    H.Cal.FrequencyMHz.reserve(n);
    for (size_t s = 0; s < kStandards; ++s) {
        if (!H.Held[s]) continue;
        H.Cal.Standards[s].Magnitude.reserve(n);
        H.Cal.Standards[s].Phase.reserve(n);
    }
    return std::nullopt;
}

std::optional<TFailure> ReadRow(std::string_view Text, int Line, THeader& H) {
    TCalibration& cal = H.Cal;
    const size_t row = cal.FrequencyMHz.size();
    if (row >= static_cast<size_t>(cal.Sweep.Steps))
        return TFailure{Line,
                        "a row beyond the " + std::to_string(cal.Sweep.Steps) + " the header announces."};
    const auto tokens = Words(Text);
    if (tokens.size() != kRowValues)
        return TFailure{Line,
                        std::to_string(tokens.size()) + " values instead of " + std::to_string(kRowValues) +
                            ": a frequency and the magnitude and phase of the open, the short and the load."};
    const auto frequency = ReadDecimal(tokens[0]);
    if (!frequency) return TFailure{Line, "the frequency " + QuotedExcerpt(tokens[0]) + " is not a number."};
    const double expected =
        PointFrequencyMHz(cal.Sweep.StartKHz, cal.Sweep.EndKHz, cal.Sweep.Steps, static_cast<int32_t>(row));
    if (*frequency != expected)
        return TFailure{Line, "the frequency " + QuotedExcerpt(tokens[0]) + " MHz is not that of step " +
                                  std::to_string(row + 1) + " of the header's sweep, " +
                                  FormatRoundTrip(expected) + " MHz."};
    for (size_t s = 0; s < kStandards; ++s) {
        const std::string name(StandardName(kAllStandards[s]));
        for (size_t k = 0; k < 2; ++k) {
            const std::string_view token = tokens[1 + 2 * s + k];
            const std::string what = name + (k == 0 ? " magnitude " : " phase ") + QuotedExcerpt(token);
            if (!H.Held[s]) {
                if (token != kNone)
                    return TFailure{Line, "the " + what +
                                              " should be \"none\": the header doesn't name the " + name +
                                              " among the standards taken."};
                continue;
            }
            const auto value = ReadDecimal(token);
            if (!value || !(*value >= 0.0 && *value <= kMaxWord))
                return TFailure{Line, "the " + what + " is not a reading from 0 to 1023."};
            (k == 0 ? cal.Standards[s].Magnitude : cal.Standards[s].Phase).push_back(*value);
        }
    }
    cal.FrequencyMHz.push_back(*frequency);
    return std::nullopt;
}

std::optional<TFailure> ReadLines(const std::vector<std::string_view>& Lines, THeader& H) {
    size_t n = 0;
    while (n < Lines.size() && Trim(Lines[n]).empty())
        ++n;
    if (n == Lines.size()) return TFailure{0, "The file is empty."};
    if (Trim(Lines[n]) != kTitle)
        return TFailure{static_cast<int>(n) + 1,
                        "this is not a calibration file of this program: its first line "
                        "must be \"" +
                            std::string(kTitle) + "\"."};
    bool rows = false;
    for (++n; n < Lines.size(); ++n) {
        const int line = static_cast<int>(n) + 1;
        const std::string_view text = Trim(Lines[n]);
        if (text.empty()) continue;
        if (text.front() == '#') {
            // A comment of the form "key: value" with a key of the header is header; any other is a note.
            const std::string_view body = Trim(text.substr(1));
            const size_t colon = body.find(':');
            if (colon == std::string_view::npos) continue;
            const std::string key = Lower(Trim(body.substr(0, colon)));
            const auto k = std::find(kKeys.begin(), kKeys.end(), key);
            if (k == kKeys.end()) continue;
            if (rows) return TFailure{line, "the " + key + " after the rows: the header comes before them."};
            const auto index = static_cast<size_t>(k - kKeys.begin());
            if (std::exchange(H.Seen[index], true))
                return TFailure{line, "the header names the " + key + " twice."};
            if (auto failure =
                    ReadHeaderValue(static_cast<TKey>(index), Trim(body.substr(colon + 1)), line, H))
                return failure;
            continue;
        }
        if (!std::exchange(rows, true))
            if (auto failure = BeginRows(line, H)) return failure;
        if (auto failure = ReadRow(text, line, H)) return failure;
    }
    for (size_t k = 0; k < kKeys.size(); ++k)
        if (!H.Seen[k]) return TFailure{0, "The header doesn't name the " + std::string(kKeys[k]) + "."};
    const size_t read = H.Cal.FrequencyMHz.size();
    if (read < static_cast<size_t>(H.Cal.Sweep.Steps))
        return TFailure{0, "The file ends after " + std::to_string(read) + " of the " +
                               std::to_string(H.Cal.Sweep.Steps) + " rows its header announces."};
    return std::nullopt;
}

} // namespace

std::string CalibrationFileText(const TCalibration& Cal) {
    const TSweepRequest& s = Cal.Sweep;
    std::string text;
    text.reserve(600 + Cal.FrequencyMHz.size() * 64);
    text += kTitle;
    text += "\n# version: " + OneLine(Cal.Version);
    text += "\n# date: " + OneLine(Cal.Date);
    text += "\n# clock: " + std::to_string(s.ClockHz) + " Hz";
    text += "\n# start: " + std::to_string(s.StartKHz) + " kHz";
    text += "\n# end: " + std::to_string(s.EndKHz) + " kHz";
    text += "\n# steps: " + std::to_string(s.Steps);
    std::string held;
    for (TStandard w : kAllStandards)
        if (Cal.Of(w).Present()) held += (held.empty() ? "" : " ") + std::string(StandardName(w));
    text += "\n# standards: " + (held.empty() ? std::string(kNone) : held);
    text += "\n# Each row holds the frequency in MHz, then the magnitude and the phase word of the open, the"
            "\n# short and the load, each the average of its sweeps; none for a standard not taken.\n";
    for (size_t i = 0; i < Cal.FrequencyMHz.size(); ++i) {
        text += FormatRoundTrip(Cal.FrequencyMHz[i]);
        for (const TStandardReadings& r : Cal.Standards) {
            for (const std::vector<double>* v : {&r.Magnitude, &r.Phase}) {
                text += ' ';
                text += r.Present() ? FormatRoundTrip((*v)[i]) : std::string(kNone);
            }
        }
        text += '\n';
    }
    return text;
}

TCalibrationRead ReadCalibrationText(std::string_view Text) {
    THeader header;
    if (auto failure = ReadLines(SplitLines(Text), header)) return Refuse(*failure);
    return {std::move(header.Cal), 0, {}};
}

TCalibrationRead ReadCalibrationFile(const std::string& Path) {
    const TFileRead file = ReadRegularFile(Path, kMaxCalibrationFileBytes);
    if (!file.Ok()) return {std::nullopt, 0, file.Message};
    return ReadCalibrationText(file.Bytes);
}

} // namespace orvi
