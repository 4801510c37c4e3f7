// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

class QCommandLineParser;

// One sweep from the command line, without a window or a display:
//   orvivna (--port PATH | --demo) --export FILE [--start MHz] [--end MHz] [--steps N] [--clock HZ] [--cal
//   DB]
// It sweeps once with the remembered settings, overridden by the options, and writes FILE in the
// format of its extension (.s1p or .csv). Failures end with one line on stderr and these exit codes.
namespace clisweep {
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;    // an option is missing or its value is refused
inline constexpr int kExitPort = 3;     // the port can't be opened
inline constexpr int kExitNoAnswer = 4; // no whole reply within the time allowed
inline constexpr int kExitRejected = 5; // the reply is not a sweep, or the device went away
inline constexpr int kExitWrite = 6;    // the file can't be written
} // namespace clisweep

// The sweep's options, for the help text of the program as a whole.
void AddCommandLineSweepOptions(QCommandLineParser& Parser);
// The name of a sweep option that Parser found set, or null; without --export each is an error.
const char* SetSweepOption(const QCommandLineParser& Parser);
// True when the arguments ask for a sweep from the command line (--export is among them); then no
// GUI application may be made.
bool IsCommandLineSweep(int argc, char* argv[]);
// Runs it on an application object without a display; returns the exit code. StartDemo starts the
// simulated instrument for --demo and gives its port (empty in a build without it).
int RunCommandLineSweep(int argc, char* argv[], const std::function<std::string()>& StartDemo);
