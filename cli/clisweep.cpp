// SPDX-License-Identifier: GPL-3.0-or-later
#include "clisweep.h"

#include "clirun.h"
#include "core/dtf.h"
#include "core/matching.h"
#include "core/numtext.h"
#include "core/preferences.h"
#include "core/request.h"
#include "core/settings.h"
#include "core/storedsweeps.h"
#include "core/sweepexport.h"
#include "session/logbook.h"
#include "session/settingsstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using clisweep::Fail;
using clisweep::Say;

constexpr const char* kExportOption = "export";
constexpr const char* kCalibrateOption = "calibrate";
constexpr const char* kCalibrationOption = "calibration";
constexpr const char* kToldSignOption = "told-sign";
constexpr const char* kDtfOption = "dtf";
constexpr const char* kVfOption = "vf";
constexpr const char* kMaxDistanceOption = "max-distance";
constexpr const char* kFeedLineOption = "feedline";
constexpr const char* kMatchOption = "match";
constexpr const char* kZ0Option = "z0";
constexpr const char* kTrimOption = "trim";
constexpr const char* kLengthOption = "length";
constexpr const char* kLogOption = "log";
constexpr const char* kNoteOption = "note";
// The tasks, one a run.
constexpr const char* kTasks[] = {kExportOption, kCalibrateOption, kDtfOption,
                                  kMatchOption,  kTrimOption,      kLogOption};
// The options each task alone takes.
constexpr std::pair<const char*, const char*> kTaskOptions[] = {
    {kVfOption, kDtfOption},      {kMaxDistanceOption, kDtfOption}, {kZ0Option, kMatchOption},
    {kLengthOption, kTrimOption}, {kFeedLineOption, kExportOption}, {kNoteOption, kLogOption}};

// A positive finite number, or none.
std::optional<double> PositiveValue(const QCommandLineParser& Parser, const char* Name) {
    const std::optional<double> v = orvi::ReadDecimal(Parser.value(QString::fromLatin1(Name)).toStdString());
    return v && *v > 0.0 && std::isfinite(*v) ? v : std::nullopt;
}

// The help states these.
static_assert(orvi::kDefaultVelocityFactor == 0.66 && orvi::kDefaultMaxDistanceMetres == 100.0 &&
              orvi::kEndMaxKHz == 200000 && orvi::kDefaultSystemOhms == 50.0 &&
              orvi::kMaxSystemOhms == 1000.0);

struct TSweepOption {
    const char* Name;
    const char* Value;
    const char* Help;
    orvi::TPrefField Field;
};
constexpr TSweepOption kOverrides[] = {
    {"start", "MHz",
     "With --export, --calibrate, --match or --trim: start frequency instead of the remembered one.",
     orvi::TPrefField::Start},
    {"end", "MHz",
     "With --export, --calibrate, --match or --trim: end frequency instead of the remembered one. With "
     "--dtf: the highest "
     "end of the harmonic sweep (default 200).",
     orvi::TPrefField::End},
    {"steps", "N",
     "With --export, --calibrate, --match or --trim: number of steps instead of the remembered one.",
     orvi::TPrefField::Steps},
    {"clock", "HZ",
     "With --export, --calibrate, --dtf, --match or --trim: DDS clock instead of the remembered one.",
     orvi::TPrefField::DDSClock},
    {"cal", "DB", "With --export, --dtf, --match or --trim: R.L. calibration instead of the remembered one.",
     orvi::TPrefField::CalRL},
};

QCommandLineOption Option(const char* Name, const char* Value, const char* Help) {
    return QCommandLineOption(QString::fromLatin1(Name), QString::fromLatin1(Help),
                              QString::fromLatin1(Value));
}

std::optional<orvi::TStandard> ParseStandard(const std::string& Name) {
    for (orvi::TStandard s : orvi::kAllStandards)
        if (orvi::StandardName(s) == Name) return s;
    return std::nullopt;
}

} // namespace

bool IsLongOption(const char* Arg, const char* Name) {
    const size_t n = std::strlen(Name);
    return std::strncmp(Arg, "--", 2) == 0 && std::strncmp(Arg + 2, Name, n) == 0 &&
           (Arg[2 + n] == '\0' || Arg[2 + n] == '=');
}

void AddCommandLineSweepOptions(QCommandLineParser& Parser) {
    Parser.addOption(
        Option(kExportOption, "FILE",
               "Sweep once on the port given with --port (or the simulated instrument with --demo) without a "
               "window, write FILE (.s1p Touchstone or .csv) and exit; with --calibration, its values "
               "corrected. With a saved sweep given, write it to FILE instead: nothing is swept."));
    Parser.addOption(Option(kCalibrateOption, "STANDARD",
                            "Sweep the standard on the port (open, short or load) without a window, take the "
                            "average of its sweeps into the file given with --calibration and exit."));
    Parser.addOption(
        Option(kDtfOption, "FILE",
               "Sweep once on a harmonic grid without a window, write the distance-to-fault "
               "response (.csv: distance in metres, |impulse|, step, signed reflection, return loss in dB) "
               "to FILE and exit; with "
               "--calibration, from the corrected values."));
    Parser.addOption(Option(kLogOption, "NAME",
                            "Sweep once without a window and add the sweep to the log of the antenna NAME in "
                            "the logbook beside the settings (File > Logbook), made when it has none; with "
                            "--calibration, its values corrected."));
    Parser.addOption(Option(kNoteOption, "TEXT", "With --log: the entry's note."));
    Parser.addOption(Option(kVfOption, "V", "With --dtf: the line's velocity factor (default 0.66)."));
    Parser.addOption(
        Option(kMaxDistanceOption, "METRES", "With --dtf: the longest distance of interest (default 100)."));
    Parser.addOption(Option(kMatchOption, "MHZ",
                            "Sweep once (or read the saved sweep given) without a window and print, as CSV, "
                            "the two-part L-networks that match the load at the point nearest MHZ: for the "
                            "told sign of X there, or for both signs, labelled, where it is not told."));
    Parser.addOption(Option(kZ0Option, "OHMS", "With --match: the impedance to match to (default 50)."));
    Parser.addOption(Option(kTrimOption, "TARGET_MHZ",
                            "Sweep once (or read the saved sweep given) without a window and print the "
                            "resonance found and how much to shorten or lengthen a dipole or quarter-wave "
                            "element to move it to TARGET_MHZ."));
    Parser.addOption(Option(kLengthOption, "M", "With --trim: the element's length today, in metres."));
    Parser.addOption(
        Option(kCalibrationOption, "FILE",
               "With --export, --dtf, --match or --trim: the calibration to correct the sweep with. With "
               "--calibrate: the calibration to take the standard into, made when there is "
               "none."));
    Parser.addOption(QCommandLineOption(
        QString::fromLatin1(kToldSignOption),
        QStringLiteral("With --export to a .s1p file: the angle of each point whose sign of X the sweep's "
                       "turning tells surely is negative where X is; the others stay unsigned. A .csv "
                       "file always holds the told signs.")));
    Parser.addOption(Option(kFeedLineOption, "M[,VF[,DB_PER_100M_AT_10MHZ]]",
                            "With --export: take the feed line off, M metres of 50-ohm line of velocity "
                            "factor VF (default 0.66) losing DB per 100 m at 10 MHz (default 0), growing "
                            "with the square root of the frequency; the file holds the antenna."));
    for (const TSweepOption& o : kOverrides)
        Parser.addOption(Option(o.Name, o.Value, o.Help));
}

std::string LoneSweepOptionText(const QCommandLineParser& Parser) {
    const auto set = [&](const char* Name) { return Parser.isSet(QString::fromLatin1(Name)); };
    for (const auto& [name, task] : kTaskOptions)
        if (set(name)) return "--" + std::string(name) + " goes with --" + task;
    // The options that --dtf takes too.
    const auto withDtf = [](const char* Name) {
        return std::strcmp(Name, kCalibrationOption) == 0 || std::strcmp(Name, "end") == 0 ||
               std::strcmp(Name, "clock") == 0 || std::strcmp(Name, "cal") == 0;
    };
    const auto lone = [&](const char* Name) {
        return "--" + std::string(Name) +
               (withDtf(Name) ? " goes with --export, --calibrate, --dtf, --match or --trim"
                              : " goes with --export, --calibrate, --match or --trim");
    };
    if (set(kCalibrationOption)) return lone(kCalibrationOption);
    if (set(kToldSignOption))
        return "--" + std::string(kToldSignOption) + " goes with --export or --calibrate";
    if (set(kFeedLineOption)) return "--" + std::string(kFeedLineOption) + " goes with --export";
    for (const TSweepOption& o : kOverrides)
        if (set(o.Name)) return lone(o.Name);
    return {};
}

bool IsCommandLineSweep(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        for (const char* task : kTasks)
            if (IsLongOption(argv[i], task)) return true;
    return false;
}

int RunCommandLineSweep(int argc, char* argv[], const TDemoStarter& StartDemo) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption port = Option("port", "PATH", "The instrument's serial device.");
    parser.addOption(port);
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Sweep the simulated instrument."));
    parser.addOption(demo);
    AddCommandLineSweepOptions(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(clisweep::kExitUsage, parser.errorText().toStdString());
    const QString exportOption = QString::fromLatin1(kExportOption);
    const QString calibrateOption = QString::fromLatin1(kCalibrateOption);
    const QString calibrationOption = QString::fromLatin1(kCalibrationOption);
    const QString dtfOption = QString::fromLatin1(kDtfOption);
    const bool calibrate = parser.isSet(calibrateOption);
    const bool dtf = parser.isSet(dtfOption);
    const bool match = parser.isSet(QString::fromLatin1(kMatchOption));
    const bool trim = parser.isSet(QString::fromLatin1(kTrimOption));
    const bool log = parser.isSet(QString::fromLatin1(kLogOption));
    std::vector<std::string> tasks;
    for (const char* name : kTasks)
        if (parser.isSet(QString::fromLatin1(name))) tasks.push_back("--" + std::string(name));
    if (tasks.size() > 1)
        return Fail(clisweep::kExitUsage, tasks[0] + " and " + tasks[1] + " ask for two runs: give one");
    const std::string task = tasks.front();
    // A saved sweep given with --export is converted to OUT's format, with --match or --trim read;
    // nothing is swept.
    const QStringList saved = parser.positionalArguments();
    if (saved.size() > 1) return Fail(clisweep::kExitUsage, "give one saved sweep to convert");
    const bool convert = !saved.isEmpty();
    if (convert && (calibrate || dtf || log))
        return Fail(clisweep::kExitUsage, "a saved sweep is converted with --export FILE; " + task +
                                              " sweeps the instrument and takes no saved sweep");
    for (const auto& [name, with] : kTaskOptions)
        if (parser.isSet(QString::fromLatin1(name)) && task != "--" + std::string(with))
            return Fail(clisweep::kExitUsage, "--" + std::string(name) + " goes with --" + with);
    clisweep::TMatchAsk matchAsk;
    clisweep::TTrimAsk trimAsk;
    if (match) {
        const std::optional<double> mhz = PositiveValue(parser, kMatchOption);
        if (!mhz)
            return Fail(clisweep::kExitUsage,
                        "--match " + parser.value(QString::fromLatin1(kMatchOption)).toStdString() +
                            ": the frequency to match at, in MHz, above 0");
        matchAsk.MHz = *mhz;
        if (parser.isSet(QString::fromLatin1(kZ0Option))) {
            const std::optional<double> ohms = PositiveValue(parser, kZ0Option);
            if (!ohms || *ohms > orvi::kMaxSystemOhms)
                return Fail(clisweep::kExitUsage,
                            "--z0 " + parser.value(QString::fromLatin1(kZ0Option)).toStdString() +
                                ": the impedance to match to, above 0 and at most 1000 ohms");
            matchAsk.SystemOhms = *ohms;
        }
    }
    if (trim) {
        const std::optional<double> mhz = PositiveValue(parser, kTrimOption);
        if (!mhz)
            return Fail(clisweep::kExitUsage,
                        "--trim " + parser.value(QString::fromLatin1(kTrimOption)).toStdString() +
                            ": the frequency to move the resonance to, in MHz, above 0");
        trimAsk.TargetMHz = *mhz;
        if (parser.isSet(QString::fromLatin1(kLengthOption))) {
            const std::optional<double> metres = PositiveValue(parser, kLengthOption);
            if (!metres)
                return Fail(clisweep::kExitUsage,
                            "--length " + parser.value(QString::fromLatin1(kLengthOption)).toStdString() +
                                ": the element's length in metres, above 0");
            trimAsk.LengthMetres = *metres;
        }
    }

    clisweep::TRun run;
    run.ToldSign = parser.isSet(QString::fromLatin1(kToldSignOption));
    if (calibrate && run.ToldSign)
        return Fail(clisweep::kExitUsage, "--told-sign has no part in a calibration: it is for --export");
    if ((dtf || match || trim || log) && run.ToldSign)
        return Fail(clisweep::kExitUsage, "--told-sign has no part in " + task + ": it is for --export");
    if (parser.isSet(QString::fromLatin1(kFeedLineOption))) {
        if (run.ToldSign)
            return Fail(clisweep::kExitUsage,
                        "--told-sign has no part with --feedline: the antenna's angles carry their sign");
        std::string refusal;
        run.FeedLine = orvi::ReadFeedLineOption(
            parser.value(QString::fromLatin1(kFeedLineOption)).toStdString(), refusal);
        if (!run.FeedLine) return Fail(clisweep::kExitUsage, refusal);
    }
    run.CalibrationPath = parser.value(calibrationOption).toStdString();
    if (parser.isSet(calibrationOption) && run.CalibrationPath.empty())
        return Fail(clisweep::kExitUsage, "--calibration needs the path of a calibration file");
    std::optional<orvi::TStandard> standard;
    const std::string file = parser.value(dtf ? dtfOption : exportOption).toStdString();
    std::optional<orvi::TExportKind> kind;
    clisweep::TDtfAsk ask;
    if (calibrate) {
        const std::string name = parser.value(calibrateOption).toStdString();
        standard = ParseStandard(name);
        if (!standard)
            return Fail(clisweep::kExitUsage,
                        "--calibrate " + name + ": the standard on the port is open, short or load");
        if (run.CalibrationPath.empty())
            return Fail(clisweep::kExitUsage,
                        "--calibrate needs the file to take the standard into: --calibration FILE");
    } else if (dtf) {
        if (orvi::ExportKindOf(file) != orvi::TExportKind::Csv)
            return Fail(clisweep::kExitUsage, "Cannot write the distance to fault to '" + file +
                                                  "': it is written as CSV, to a name ending in .csv.");
        for (const char* name : {"start", "steps"})
            if (parser.isSet(QString::fromLatin1(name)))
                return Fail(clisweep::kExitUsage, "--" + std::string(name) +
                                                      " has no part in --dtf: the harmonic sweep sets the "
                                                      "start and the steps");
        if (parser.isSet(QString::fromLatin1(kVfOption))) {
            const std::string text = parser.value(QString::fromLatin1(kVfOption)).toStdString();
            const std::optional<double> vf = orvi::ReadDecimal(text);
            const std::string refusal = vf ? orvi::CheckVelocityFactor(*vf) : orvi::VelocityFactorBounds();
            if (!refusal.empty()) return Fail(clisweep::kExitUsage, "--vf " + text + ": " + refusal);
            ask.VelocityFactor = *vf;
        }
        if (parser.isSet(QString::fromLatin1(kMaxDistanceOption))) {
            const std::string text = parser.value(QString::fromLatin1(kMaxDistanceOption)).toStdString();
            const std::optional<double> metres = orvi::ReadDecimal(text);
            if (!metres || !(*metres > 0.0) || !std::isfinite(*metres))
                return Fail(clisweep::kExitUsage, "--max-distance " + text + ": " + orvi::DistanceBounds());
            ask.MaxMetres = *metres;
        }
    } else if (log) {
        ask.LogName = parser.value(QString::fromLatin1(kLogOption)).toStdString();
        ask.LogNote = parser.value(QString::fromLatin1(kNoteOption)).toStdString();
        for (const std::string& refusal : {orvi::CheckUserName(ask.LogName), orvi::CheckNote(ask.LogNote)})
            if (!refusal.empty()) return Fail(clisweep::kExitUsage, "--log " + ask.LogName + ": " + refusal);
    } else if (!match && !trim) {
        kind = orvi::ExportKindOf(file);
        if (!kind)
            return Fail(clisweep::kExitUsage, "Cannot export to '" + file +
                                                  "': the name's ending chooses the format, .s1p for "
                                                  "Touchstone or .csv for CSV.");
    }
    const bool useDemo = parser.isSet(demo);
    if (convert) {
        // What a sweep takes would be silently unused: each is refused.
        std::vector<std::string> sweepOnly = {"port", "demo", kCalibrationOption};
        for (const TSweepOption& o : kOverrides)
            sweepOnly.emplace_back(o.Name);
        for (const std::string& name : sweepOnly)
            if (parser.isSet(QString::fromStdString(name)))
                return Fail(clisweep::kExitUsage,
                            "--" + name +
                                " has no part in converting a saved sweep: no instrument is swept, and its "
                                "points are written as its file holds them");
    } else {
        if (useDemo && !parser.value(port).isEmpty())
            return Fail(clisweep::kExitUsage, "--demo and --port name two instruments: give one");
        if (useDemo && !StartDemo)
            return Fail(clisweep::kExitUsage, "this build has no simulated instrument");
        if (!useDemo && parser.value(port).isEmpty())
            return Fail(clisweep::kExitUsage, task + " needs the instrument's port: --port PATH, or --demo");
    }

    // The remembered settings, each option checked as its edit checks it.
    TSettingsStore store(TSettingsStore::UserFile());
    run.Prefs = store.Load();
    for (const QString& problem : {store.FileProblem(), store.IgnoredText()})
        for (const QString& line : problem.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            Say(line.toStdString());
    for (const TSweepOption& o : kOverrides) {
        if (!parser.isSet(QString::fromLatin1(o.Name))) continue;
        if (calibrate && o.Field == orvi::TPrefField::CalRL)
            return Fail(clisweep::kExitUsage,
                        "--" + std::string(o.Name) +
                            " has no part in a calibration: the R.L. calibration cancels in it");
        const std::string text = parser.value(QString::fromLatin1(o.Name)).toStdString();
        const std::string message = orvi::ReadPreference(o.Field, text, run.Prefs);
        if (!message.empty())
            return Fail(clisweep::kExitUsage, "--" + std::string(o.Name) + " " + text + ": " + message);
    }
    if (convert) {
        const std::string from = saved.front().toStdString();
        if (match) return clisweep::Match(run, from, matchAsk);
        if (trim) return clisweep::Trim(run, from, trimAsk);
        return clisweep::Convert(run, from, file, *kind);
    }
    const orvi::TPreferences& prefs = run.Prefs;
    run.Sweep = {prefs.StartKHz, prefs.EndKHz, prefs.Steps, prefs.DDSClockHz};
    if (dtf) {
        // The harmonic grid in place of the remembered range; --end only caps it.
        const int32_t top = parser.isSet(QStringLiteral("end")) ? prefs.EndKHz : orvi::kEndMaxKHz;
        ask.Plan = orvi::PlanHarmonicSweep(ask.MaxMetres, ask.VelocityFactor, prefs.DDSClockHz, top);
        if (!ask.Plan.Ok()) return Fail(clisweep::kExitUsage, "--dtf: " + ask.Plan.Message);
        run.Sweep = {ask.Plan.StartKHz, ask.Plan.EndKHz, ask.Plan.Steps, prefs.DDSClockHz};
    }
    const std::string words =
        orvi::CheckFrequencyWords(run.Sweep.StartKHz, run.Sweep.EndKHz, run.Sweep.ClockHz);
    if (!words.empty()) return Fail(clisweep::kExitUsage, words);

    // The simulated instrument is started once every option is sound.
    if (useDemo) {
        try {
            run.Instrument = StartDemo(standard);
        } catch (const std::exception& e) {
            return Fail(clisweep::kExitPort,
                        std::string("The simulated instrument cannot be started: ") + e.what());
        }
    } else {
        run.Instrument = parser.value(port).toStdString();
    }
    if (calibrate) return clisweep::Calibrate(run, *standard);
    if (match) return clisweep::Match(run, {}, matchAsk);
    if (trim) return clisweep::Trim(run, {}, trimAsk);
    if (log)
        return clisweep::Log(run, TLogbook::RootBeside(TSettingsStore::UserFile()), ask.LogName, ask.LogNote);
    return dtf ? clisweep::Dtf(run, file, ask) : clisweep::Export(run, file, *kind);
}
