// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The one way the program reads a file (a saved sweep, a calibration, the band list) and checks a file
// it writes or keeps its settings in: a regular file only, never a device, a FIFO, a socket or a
// directory, and no more than a cap, so that no file can hang the program or fill its memory. Paths
// are UTF-8.
namespace orvi {

// A saved sweep or reference: this program's CSV of the largest sweep is under 1 MiB.
inline constexpr size_t kMaxSweepFileBytes = size_t{4} << 20;
// A calibration file: that of the largest sweep (4000 steps) is under 600 KiB.
inline constexpr size_t kMaxCalibrationFileBytes = size_t{1} << 20;
// The band list: the shipped one is under 2 KiB.
inline constexpr size_t kMaxBandFileBytes = size_t{64} << 10;
// The cable list: the shipped one is under 4 KiB.
inline constexpr size_t kMaxCableFileBytes = size_t{64} << 10;
// The settings file: a few hundred bytes in use.
inline constexpr size_t kMaxSettingsFileBytes = size_t{1} << 20;

struct TFileRead {
    std::string Bytes;
    std::string Message; // empty, or why the file was not read, naming its path
    bool Ok() const { return Message.empty(); }
};

// The whole file, opened without waiting (a FIFO without a writer is refused at once, not waited for);
// refused when it is no regular file (through symbolic links) or larger than MaxBytes.
TFileRead ReadRegularFile(const std::string& Path, size_t MaxBytes);

// Empty when Path names a regular file (through symbolic links) of at most MaxBytes, or nothing that
// can be looked at (nothing yet, a folder that is missing or can't be searched: opening it says why);
// otherwise why it is none to use, without the path: "it is a FIFO, not a regular file".
std::string FileProblem(const std::string& Path, std::optional<size_t> MaxBytes = std::nullopt);

#ifndef _WIN32
// Replaces the regular file at Path with Bytes, or makes it: a temporary file in the same folder,
// flushed to the disk and renamed over the entry that was checked. A symbolic link is read once and
// what it named then is the file replaced (the link stays); a later change of the link does not
// redirect the write. Empty, or the message naming the path: "Cannot write 'P': it is a FIFO, not a
// regular file." or "Cannot write 'P': " and the system's reason.
std::string WriteRegularFile(const std::string& Path, const std::string& Bytes);
#endif

// "4 MiB", "64 KiB", "100 bytes".
std::string ByteSizeText(size_t Bytes);

} // namespace orvi
