// SPDX-License-Identifier: GPL-3.0-or-later
#include "storedsweeps.h"

#include "core/conversion.h"
#include "core/numtext.h"
#include "core/readouts.h"
#include "core/sweepexport.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvi {

namespace {

bool StoredHasControl(std::string_view Text) {
    for (const char c : Text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

std::string StoredCheckText(std::string_view Text, size_t MaxBytes, const char* What) {
    if (Text.size() > MaxBytes)
        return std::string(What) + " is longer than " + std::to_string(MaxBytes) + " bytes";
    if (StoredHasControl(Text)) return std::string(What) + " holds a control character (a tab or a line end)";
    return {};
}

bool StoredStemKept(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' || C == '_';
}

int StoredHexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// The fields of a line between tabs.
std::vector<std::string_view> StoredFields(std::string_view Line) {
    std::vector<std::string_view> out;
    size_t from = 0;
    for (;;) {
        const size_t tab = Line.find('\t', from);
        out.push_back(Line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        if (tab == std::string_view::npos) return out;
        from = tab + 1;
    }
}

// The lines of Text after its head, without their ends; none when the first line is not Head.
std::optional<std::vector<std::string_view>> StoredBodyLines(std::string_view Text, std::string_view Head) {
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (from < Text.size()) {
        size_t end = Text.find('\n', from);
        if (end == std::string_view::npos) end = Text.size();
        std::string_view line = Text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        from = end + 1;
    }
    if (lines.empty() || lines.front() != Head) return std::nullopt;
    lines.erase(lines.begin());
    return lines;
}

std::string StoredLineProblem(size_t Line, const std::string& What) {
    return "line " + std::to_string(Line) + ": " + What + "\n";
}

// Red and blue change places: 0x00BBGGRR to 0xRRGGBB and back.
uint32_t StoredSwapRedBlue(uint32_t C) {
    return ((C & 0xFFu) << 16) | (C & 0xFF00u) | ((C >> 16) & 0xFFu);
}

std::optional<uint32_t> StoredReadColour(std::string_view Text) {
    if (Text.size() != 7 || Text[0] != '#') return std::nullopt;
    uint32_t rgb = 0;
    const auto [end, ec] = std::from_chars(Text.data() + 1, Text.data() + 7, rgb, 16);
    if (ec != std::errc() || end != Text.data() + 7) return std::nullopt;
    return StoredSwapRedBlue(rgb);
}

} // namespace

std::string CheckUserName(std::string_view Name) {
    if (Name.empty()) return "the name is empty";
    return StoredCheckText(Name, kMaxUserNameBytes, "the name");
}

std::string CheckNote(std::string_view Note) {
    return StoredCheckText(Note, kMaxNoteBytes, "the note");
}

std::string WithoutControls(std::string_view Text) {
    std::string out;
    for (const char c : Text)
        out += StoredHasControl(std::string_view(&c, 1)) ? ' ' : c;
    return out;
}

std::string UserNameOf(std::string_view Text, std::string_view Fallback) {
    std::string out = WithoutControls(Text);
    if (out.size() > kMaxUserNameBytes) {
        size_t cut = kMaxUserNameBytes;
        // Not within a character: back to a byte that starts one.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    return out.empty() ? std::string(Fallback) : out;
}

std::string FileStem(std::string_view Name) {
    std::string out;
    for (const char c : Name) {
        if (StoredStemKept(c)) {
            out += c;
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += hex;
    }
    return out;
}

std::optional<std::string> NameOfStem(std::string_view Stem) {
    std::string out;
    for (size_t i = 0; i < Stem.size(); ++i) {
        if (StoredStemKept(Stem[i])) {
            out += Stem[i];
            continue;
        }
        if (Stem[i] != '%' || i + 2 >= Stem.size()) return std::nullopt;
        const int hi = StoredHexValue(Stem[i + 1]);
        const int lo = StoredHexValue(Stem[i + 2]);
        const char c = static_cast<char>(hi * 16 + lo);
        // Only what FileStem writes: a kept byte written as %XX is not its stem.
        if (hi < 0 || lo < 0 || StoredStemKept(c)) return std::nullopt;
        out += c;
        i += 2;
    }
    return out;
}

std::string MemoryFileName(int Slot) {
    return "memory-" + std::to_string(Slot + 1) + ".s1p";
}

std::string WriteMemoryIndex(std::span<const TMemoryRecord> Records) {
    std::string out(kMemoryIndexHead);
    out += '\n';
    for (const TMemoryRecord& r : Records) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%06X",
                      static_cast<unsigned>(StoredSwapRedBlue(r.Rgb & 0xFFFFFFu)));
        out += std::to_string(r.Slot + 1) + '\t' + (r.Shown ? "1" : "0") + '\t' + colour + '\t' + r.Date +
               '\t' + r.Calibration + '\t' + r.Name + '\n';
    }
    return out;
}

TMemoryIndexRead ReadMemoryIndex(std::string_view Text) {
    TMemoryIndexRead read;
    const std::optional<std::vector<std::string_view>> lines = StoredBodyLines(Text, kMemoryIndexHead);
    if (!lines) {
        read.Problems = "it is no index of memories";
        return read;
    }
    read.Head = true;
    std::array<bool, kMaxMemories> taken{};
    for (size_t i = 0; i < lines->size(); ++i) {
        const std::string_view line = (*lines)[i];
        if (line.empty()) continue;
        const size_t number = i + 2;
        const std::vector<std::string_view> f = StoredFields(line);
        if (f.size() != 6) {
            read.Problems += StoredLineProblem(number, "six fields are wanted");
            continue;
        }
        TMemoryRecord r;
        int slot = 0;
        const auto [end, ec] = std::from_chars(f[0].data(), f[0].data() + f[0].size(), slot);
        if (ec != std::errc() || end != f[0].data() + f[0].size() || slot < 1 || slot > kMaxMemories ||
            taken[static_cast<size_t>(slot - 1)]) {
            read.Problems += StoredLineProblem(number, "the memory's number is not 1 to 8, or is taken");
            continue;
        }
        const std::optional<uint32_t> rgb = StoredReadColour(f[2]);
        if ((f[1] != "0" && f[1] != "1") || !rgb || !IsIsoDateTimeUtc(f[3]) || !CheckUserName(f[5]).empty()) {
            read.Problems += StoredLineProblem(number, "a field is not as the program writes it");
            continue;
        }
        taken[static_cast<size_t>(slot - 1)] = true;
        r.Slot = slot - 1;
        r.Shown = f[1] == "1";
        r.Rgb = *rgb;
        r.Date = f[3];
        r.Calibration = f[4];
        r.Name = f[5];
        read.Records.push_back(std::move(r));
    }
    return read;
}

std::string WriteLogIndex(std::span<const TLogRecord> Records) {
    std::string out(kLogIndexHead);
    out += '\n';
    for (const TLogRecord& r : Records)
        out += r.Date + '\t' + r.File + '\t' + r.Note + '\n';
    return out;
}

TLogIndexRead ReadLogIndex(std::string_view Text) {
    TLogIndexRead read;
    const std::optional<std::vector<std::string_view>> lines = StoredBodyLines(Text, kLogIndexHead);
    if (!lines) {
        read.Problems = "it is no index of a log";
        return read;
    }
    read.Head = true;
    for (size_t i = 0; i < lines->size(); ++i) {
        const std::string_view line = (*lines)[i];
        if (line.empty()) continue;
        const std::vector<std::string_view> f = StoredFields(line);
        // The file must be one of the log's own names: nothing of it may lead out of the folder.
        const bool fileSound = !f.empty() && f.size() == 3 && f[1].size() > 4 &&
                               f[1].substr(f[1].size() - 4) == ".s1p" &&
                               f[1].find_first_not_of("0123456789-TZ.s1p") == std::string_view::npos &&
                               f[1].find("..") == std::string_view::npos;
        if (f.size() != 3 || !IsIsoDateTimeUtc(f[0]) || !fileSound || !CheckNote(f[2]).empty()) {
            read.Problems += StoredLineProblem(i + 2, "it is not a date, a file of the log and a note");
            continue;
        }
        read.Records.push_back({std::string(f[0]), std::string(f[1]), std::string(f[2])});
    }
    return read;
}

std::string LogFileName(std::string_view Date, std::span<const TLogRecord> Taken) {
    std::string stem(Date);
    for (char& c : stem)
        if (c == ':') c = '-';
    const auto taken = [&](const std::string& Name) {
        for (const TLogRecord& r : Taken)
            if (r.File == Name) return true;
        return false;
    };
    std::string name = stem + ".s1p";
    for (int n = 2; taken(name); ++n)
        name = stem + "." + std::to_string(n) + ".s1p";
    return name;
}

TLogFigures LogFigures(std::span<const TVNAEntry> Points) {
    TLogFigures f;
    TLowSWRSearch low;
    double leastX = INFINITY;
    for (size_t i = 0; i < Points.size(); ++i) {
        const TVNAEntry& e = Points[i];
        low.Offer(static_cast<int32_t>(i), e);
        if (PointKind(e) == TPointKind::Load && e.FXs < leastX) {
            leastX = e.FXs;
            f.ResonanceMHz = e.FFrequency;
        }
    }
    if (low.Index() < 0) return f;
    f.LowSWR = low.LowSWR();
    f.LowSWRMHz = Points[static_cast<size_t>(low.Index())].FFrequency;
    f.Band2 = BandEdges(Points, low.Index(), kBandThresholds[0]);
    return f;
}

std::string LogFigureMHz(const std::optional<double>& MHz) {
    return MHz ? FormatFixed(*MHz, 3) + " MHz" : std::string(kNoReadingText);
}

std::string LogBandwidthText(const std::optional<TBandEdges>& Band) {
    if (!Band) return kNoReadingText;
    const std::string kHz = FormatFixed((Band->HighMHz - Band->LowMHz) * 1000.0, 0);
    return (Band->LowOpen || Band->HighOpen ? "> " : "") + kHz;
}

} // namespace orvi
