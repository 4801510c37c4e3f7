// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration.h"
#include "core/dtf.h"
#include "core/feedpoint.h"
#include "core/matching.h"
#include "core/preferences.h"
#include "core/sweepexport.h"

#include <QString>
#include <chrono>
#include <optional>
#include <string>

// The runs of a sweep from the command line, each on a session of its own without a display; the
// options are checked before (clisweep.cpp).
namespace clisweep {

// Silence after the request (or after the last byte) that counts as no answer.
inline constexpr std::chrono::seconds kSilence{3};

// Says Message on stderr as one line.
void Say(const std::string& Message);
// Says Message and gives Code.
int Fail(int Code, const std::string& Message);

// What the command line asks for, its options checked.
struct TRun {
    std::string Instrument; // the port's path
    orvi::TPreferences Prefs;
    orvi::TSweepRequest Sweep;   // what is swept: the settings, or the harmonic grid of --dtf
    std::string CalibrationPath; // --calibration, empty when not given
    bool ToldSign = false;       // --told-sign: a Touchstone file's sure points get a signed angle
    std::optional<orvi::TFeedLine> FeedLine; // --feedline: the line taken off before the export
};

// What --dtf asks for besides the sweep, and what --log does.
struct TDtfAsk {
    double VelocityFactor = orvi::kDefaultVelocityFactor;
    double MaxMetres = orvi::kDefaultMaxDistanceMetres;
    orvi::THarmonicPlan Plan;
    std::string LogName; // checked with CheckUserName
    std::string LogNote;
};

// What --match asks for.
struct TMatchAsk {
    double MHz = 0.0;
    double SystemOhms = orvi::kDefaultSystemOhms;
};
// What --trim asks for.
struct TTrimAsk {
    double TargetMHz = 0.0;
    std::optional<double> LengthMetres;
};

// Each gives the exit code.
int Export(const TRun& Run, const std::string& File, orvi::TExportKind Kind);
int Calibrate(const TRun& Run, orvi::TStandard Standard);
int Dtf(const TRun& Run, const std::string& File, const TDtfAsk& Ask);
// Sweeps once and adds the sweep to the log of the antenna Name in the logbook at Root.
int Log(const TRun& Run, const QString& Root, const std::string& Name, const std::string& Note);
// Writes the saved sweep at SweepFile to File in Kind, read as the window's File > Open sweep reads it;
// no instrument is swept. A file that can't be read or is refused ends with kExitUsage, as a refused
// --calibration file does.
int Convert(const TRun& Run, const std::string& SweepFile, const std::string& File, orvi::TExportKind Kind);
// Print the networks that match the point nearest Ask.MHz as CSV, and the resonance with the trim to
// the target: of one sweep, or of the saved sweep at SweepFile where it is not empty (read as Convert
// reads it). A frequency outside the sweep, or a resonance it does not hold, ends with kExitNotFound.
int Match(const TRun& Run, const std::string& SweepFile, const TMatchAsk& Ask);
int Trim(const TRun& Run, const std::string& SweepFile, const TTrimAsk& Ask);

} // namespace clisweep
