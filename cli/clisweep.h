// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration.h"

#include <functional>
#include <optional>
#include <string>

class QCommandLineParser;

// Sweeps from the command line, without a window or a display:
//   orvivna (--port PATH | --demo) --export FILE [--calibration CAL] [--told-sign | --feedline LINE]
//           [--start MHz] [--end MHz] [--steps N] [--clock HZ] [--cal DB]
//   orvivna (--port PATH | --demo) --calibrate open|short|load --calibration CAL [--start MHz]
//           [--end MHz] [--steps N] [--clock HZ]
//   orvivna (--port PATH | --demo) --dtf FILE.csv [--vf V] [--max-distance METRES] [--calibration CAL]
//           [--end MHz] [--clock HZ] [--cal DB]
//   orvivna SAVED --export FILE [--told-sign | --feedline LINE]
//   orvivna (--port PATH | --demo | SAVED) --match MHZ [--z0 OHMS] [sweep options]
//   orvivna (--port PATH | --demo | SAVED) --trim TARGET_MHZ [--length M] [sweep options]
//   orvivna (--port PATH | --demo) --log NAME [--note TEXT] [--calibration CAL] [--start MHz] [--end MHz]
//           [--steps N] [--clock HZ] [--cal DB]
// Both sweep with the remembered settings, overridden by the options. --export sweeps once and writes
// FILE in the format of its extension (.s1p or .csv), corrected with CAL when given; with --told-sign
// a Touchstone file's sure points get the told sign of their angle; with --feedline M[,VF[,DB]] the
// line is taken off and the file holds the antenna at its far end. --calibrate sweeps
// the standard on the port kSweepsPerStandard times and takes their average into CAL: a new file, or
// in place of that standard in a calibration of the same range, steps and clock. --dtf sweeps once on
// the harmonic grid planned for the distance (--end caps its top) and writes the distance-to-fault
// response. With a saved sweep SAVED (.s1p or .csv), --export sweeps nothing: it writes SAVED, read as
// File > Open sweep reads it, to FILE; a SAVED that can't be read or is refused ends with kExitUsage,
// as a calibration file does. --match prints the L-networks at a point as CSV on stdout, --trim the
// resonance and the trim to the target, each of one sweep or of SAVED. --log sweeps once as --export
// does and adds the sweep to the log of the antenna NAME in the logbook beside the settings
// (session/logbook.h). Failures end with one line on stderr and these exit codes; no file is then
// written or changed.
namespace clisweep {
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;    // an option is missing or its value is refused
inline constexpr int kExitPort = 3;     // the port can't be opened
inline constexpr int kExitNoAnswer = 4; // no whole reply within the time allowed
inline constexpr int kExitRejected = 5; // the reply is not a sweep, or the device went away
inline constexpr int kExitWrite = 6;    // the file can't be written
inline constexpr int kExitNotFound = 7; // the sweep does not hold what was asked: the point, the resonance
} // namespace clisweep

// Starts the simulated instrument for --demo and gives its port; with a standard, that standard hangs
// on its port instead of its antenna.
using TDemoStarter = std::function<std::string(std::optional<orvi::TStandard> Standard)>;

// True when Arg is the option --Name, alone or as --Name=VALUE.
bool IsLongOption(const char* Arg, const char* Name);

// The sweep's options, for the help text of the program as a whole.
void AddCommandLineSweepOptions(QCommandLineParser& Parser);
// The refusal of an option that Parser found set and that only a sweep from the command line takes
// ("--vf goes with --dtf"), or empty; without a sweep from the command line each is an error.
std::string LoneSweepOptionText(const QCommandLineParser& Parser);
// True when the arguments ask for a sweep from the command line (--export, --calibrate, --dtf, --match,
// --trim or --log is among them); then no GUI application may be made.
bool IsCommandLineSweep(int argc, char* argv[]);
// Runs it on an application object without a display; returns the exit code. StartDemo is empty in a
// build without the simulated instrument.
int RunCommandLineSweep(int argc, char* argv[], const TDemoStarter& StartDemo);
