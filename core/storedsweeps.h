// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/bandedges.h"
#include "core/vnalist.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Sweeps the user keeps: the memories beside the live sweep and the antenna logbook. Their index
// files, the names the user gives them, and the figures a log shows of each entry. Widget-free.
namespace orvi {

// The most memories kept beside the live sweep; memory 1 is the reference trace.
inline constexpr int kMaxMemories = 8;
// Their colours as the pictures take them, 0x00BBGGRR words (red in the lowest byte): memory 1 in the
// reference's own on the Smith chart (on the plot the reference keeps its curves' lighter tones), then
// purple, green, brown, pink, cyan, grey and olive.
inline constexpr std::array<uint32_t, kMaxMemories> kMemoryColors = {0x78AAF0, 0xBD6794, 0x2CA02C, 0x4B568C,
                                                                     0xC277E3, 0xCFBE17, 0x7F7F7F, 0x22BDBC};
// The longest name, in bytes of UTF-8.
inline constexpr size_t kMaxUserNameBytes = 64;

// Why Name can't name a memory, a log or a note: empty, longer than kMaxUserNameBytes (notes:
// kMaxNoteBytes), or holding a control character (a line end would break the index). Empty when it can.
std::string CheckUserName(std::string_view Name);
inline constexpr size_t kMaxNoteBytes = 200;
std::string CheckNote(std::string_view Note);

// Text with every control character as a blank: what an index line may hold (a calibration's note
// names its file, whose path may hold a tab or a line end).
std::string WithoutControls(std::string_view Text);
// Text from outside (a file's name) as a name CheckUserName takes: control characters as blanks, cut
// to kMaxUserNameBytes at a character's start; Fallback when nothing is left.
std::string UserNameOf(std::string_view Text, std::string_view Fallback);

// Name as a file or folder name of its own: letters, digits, '-' and '_' as they are, every other byte
// as %XX, so that no separator, dot or drive letter of the name reaches the file system ("../x" is
// "%2E%2E%2Fx"). Different names give different stems.
std::string FileStem(std::string_view Name);
// The name a stem was made from; none for a text FileStem does not make.
std::optional<std::string> NameOfStem(std::string_view Stem);

// The name of the index file in the memories' folder and in each log's.
inline constexpr std::string_view kIndexFileName = "index.txt";

// One memory as its index keeps it; its points are in its own Touchstone file, MemoryFileName(Slot).
struct TMemoryRecord {
    int Slot = 0; // 0 .. kMaxMemories - 1
    bool Shown = true;
    uint32_t Rgb = 0;        // 0x00BBGGRR, as kMemoryColors; "#RRGGBB" in the index
    std::string Date;        // ISO 8601 UTC, as IsoDateTimeUtc writes it
    std::string Calibration; // "Calibrated: ..." or "Not corrected", as the export head says it
    std::string Name;
    bool operator==(const TMemoryRecord&) const = default;
};

// "memory-3.s1p" for slot 2 (memory 3).
std::string MemoryFileName(int Slot);

// The index: its first line kMemoryIndexHead, then a line per memory, its fields between tabs:
// slot (1-based), shown (1 or 0), colour (#RRGGBB, red first), date, calibration, name.
inline constexpr std::string_view kMemoryIndexHead = "Orvi VNA memories 1";
std::string WriteMemoryIndex(std::span<const TMemoryRecord> Records);
// What an index text gives: the memories of its sound lines, and what was wrong with the others (a
// line each, empty when none); a text without the head gives none at all.
struct TMemoryIndexRead {
    std::vector<TMemoryRecord> Records;
    std::string Problems;
    bool Head = false; // the text begins with kMemoryIndexHead
};
TMemoryIndexRead ReadMemoryIndex(std::string_view Text);

// One entry of an antenna's log: its sweep is the Touchstone file File in the log's folder.
struct TLogRecord {
    std::string Date; // ISO 8601 UTC
    std::string File;
    std::string Note;
    bool operator==(const TLogRecord&) const = default;
};
// The index of a log: its first line kLogIndexHead, then a line per entry: date, file, note between
// tabs, in the order they were added.
inline constexpr std::string_view kLogIndexHead = "Orvi VNA log 1";
std::string WriteLogIndex(std::span<const TLogRecord> Records);
struct TLogIndexRead {
    std::vector<TLogRecord> Records;
    std::string Problems;
    bool Head = false; // the text begins with kLogIndexHead
};
TLogIndexRead ReadLogIndex(std::string_view Text);
// The file name of an entry made at Date: the date with ':' as '-' (no drive or stream separator),
// ".s1p". Taken stands for the names the log already has: a count is put before the ending until the
// name is free.
std::string LogFileName(std::string_view Date, std::span<const TLogRecord> Taken);

// What a log shows of an entry's sweep.
struct TLogFigures {
    // The point of least |X| that measured a load: where X = 0 lies, as near as the steps tell.
    std::optional<double> ResonanceMHz;
    // The lowest SWR and its frequency, found as the window finds it (TLowSWRSearch).
    std::optional<double> LowSWR;
    std::optional<double> LowSWRMHz;
    // The band below SWR 2 around the lowest SWR; none when the dip stays above.
    std::optional<TBandEdges> Band2;
};
TLogFigures LogFigures(std::span<const TVNAEntry> Points);
// "14.080 MHz"; "–" without one.
std::string LogFigureMHz(const std::optional<double>& MHz);
// The SWR < 2 bandwidth in kHz ("530", "> 580" for an open band), "–" without one.
std::string LogBandwidthText(const std::optional<TBandEdges>& Band);

} // namespace orvi
