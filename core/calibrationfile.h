// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration.h"

#include <optional>
#include <string>
#include <string_view>

// The calibration file: plain text a person can read. A header of comment lines with the program's
// version, the date, the DDS clock, the range, the steps and the standards taken, then one row per
// frequency: the frequency in MHz, and the averaged magnitude and phase words of the open, the short
// and the load, "none" for a standard not taken:
//
//   # Orvi VNA calibration
//   # version: 0.1.0
//   # date: 2026-12-17T10:00:00Z
//   # clock: 400000000 Hz
//   # start: 1000 kHz
//   # end: 30000 kHz
//   # steps: 100
//   # standards: open short
//   1 612.25 3.5 610 1020.75 none none
//
// Every number is written as the shortest text that reads back as the same double. Widget-free: the
// caller writes the text to the file.
namespace orvi {

// The file's text. Every standard Cal holds has a reading per frequency.
std::string CalibrationFileText(const TCalibration& Cal);

// The calibration, or the refusal: Line is the 1-based line that is wrong (0 when the file as a whole
// is, as one that ends early), Message says so and names the line, quoting at most a short excerpt of
// the file. A refused file gives no calibration at all.
struct TCalibrationRead {
    std::optional<TCalibration> Calibration;
    int Line = 0;
    std::string Message;
};

TCalibrationRead ReadCalibrationText(std::string_view Text);

// The file at Path, a regular file of at most kMaxCalibrationFileBytes, read; the message of a file
// that can't be read names its path.
TCalibrationRead ReadCalibrationFile(const std::string& Path);

} // namespace orvi
