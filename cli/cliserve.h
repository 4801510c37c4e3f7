// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "clisweep.h"

#include <QString>
#include <string>

class QCommandLineParser;

// Remote control from the command line:
//   orvivna (--port PATH | --demo) --serve [ADDRESS:]PORT [--serve-folder DIR] [--no-window]
// --serve listens for SCPI clients at PORT on ADDRESS (127.0.0.1 unless given); with --no-window it
// runs as a service without any display until SIGTERM or SIGINT, on a session of its own that starts
// from the remembered settings and remembers nothing. :MMEMory reads and writes in DIR alone (the
// window gives its export folder when DIR is not given).
void AddServeOptions(QCommandLineParser& Parser);
// The refusal of --no-window or --serve-folder without --serve, or empty.
std::string LoneServeOptionText(const QCommandLineParser& Parser);
// The arguments ask for the server without a window: no GUI application may be made.
bool IsServeWithoutWindow(int argc, char* argv[]);
// --serve-folder made absolute, checked to be a folder; the refusal in Refusal.
QString ServeFolder(const QCommandLineParser& Parser, std::string& Refusal);
// Serves until SIGTERM or SIGINT; returns the exit code.
int RunServerWithoutWindow(int argc, char* argv[], const TDemoStarter& StartDemo);
