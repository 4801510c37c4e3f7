// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reactancesign.h"
#include "core/settings.h"
#include "core/vnalist.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading a saved sweep back as a reference trace: this program's CSV export, and any one-port
// Touchstone 1.1 or 2.0 file. Widget-free: the window reads the file and shows the message.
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
    // The file's own signs of X, one per point: graded FromFile, or Unknown where the file tells none
    // (this program's told-sign export marks such points). Empty when the file carries no sign: this
    // program's CSV and unsigned export, and polar S data whose angles all lie between 0 and 180
    // degrees; the sign is then told from the sweep's shape.
    std::vector<TToldSign> Signs;
    // Said once when a value had to be changed to be shown (a negative angle of an unsigned file taken
    // as its magnitude), the points were thinned, or the comments give a port impedance other than the
    // reference the values were read at; empty otherwise.
    std::string Warning;
    // Not a fault: where the signs come from. Empty for this program's unsigned files.
    std::string Note;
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
