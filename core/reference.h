// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/settings.h"
#include "core/vnalist.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading a saved sweep back as a reference trace: this program's CSV export, and any one-port
// Touchstone 1.1 file. Widget-free: the window reads the file and shows the message.
namespace orvi {

// The most points a reference keeps: as many as the largest sweep has, all the plot can use. A file
// with more is thinned evenly on reading, and its warning says so.
inline constexpr size_t kMaxReferencePoints = static_cast<size_t>(kStepsMax);

enum class TReferenceKind { Touchstone, Csv };

// The kind a file name suggests: ".csv" (any case) is CSV, anything else is read as Touchstone.
TReferenceKind ReferenceKindOf(std::string_view FileName);

// A sweep read from a file, ascending in frequency, every point converted to 50 ohms and derived with
// the program's own conversion. The raw words are those of the CSV export; a Touchstone file has none
// (0).
struct TReferenceTrace {
    std::vector<TVNAEntry> Points;
    // Said once when a value had to be changed to be shown (a negative angle taken as its magnitude)
    // or the points were thinned; empty otherwise.
    std::string Warning;
};

// The trace, or the refusal: Line is the 1-based line that is wrong (0 when the file as a whole is,
// as an empty one), Message says so and names the line, quoting at most a short excerpt of the file.
// A refused file gives no trace at all.
struct TReferenceRead {
    std::optional<TReferenceTrace> Trace;
    int Line = 0;
    std::string Message;
};

TReferenceRead ReadReference(std::string_view Text, TReferenceKind Kind);
// The saved sweep in the file at Path, read as its name's ending says: a regular file within the cap
// only (a FIFO, a device or an endless file must not hang the program), else the refusal.
TReferenceRead ReadSweepFile(const std::string& Path);

} // namespace orvi
