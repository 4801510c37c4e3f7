// SPDX-License-Identifier: GPL-3.0-or-later
#include "clisweep.h"

#include "comthread.h"
#include "core/bandedges.h"
#include "core/calibrationfile.h"
#include "core/conversion.h"
#include "core/preferences.h"
#include "core/reactancesign.h"
#include "core/readfile.h"
#include "core/replycheck.h"
#include "core/request.h"
#include "core/sweepexport.h"
#include "core/sweepstatus.h"
#include "filewrite.h"
#include "settingsstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Silence after the request (or after the last byte) that counts as no answer.
constexpr auto kSilence = 3s;
// Opening the port and the settling before the request, on top of the reply's own time.
constexpr auto kStartAllowance = 5s;

constexpr const char* kExportOption = "export";
constexpr const char* kCalibrateOption = "calibrate";
constexpr const char* kCalibrationOption = "calibration";
constexpr const char* kToldSignOption = "told-sign";

struct TSweepOption {
    const char* Name;
    const char* Value;
    const char* Help;
    orvi::TPrefField Field;
};
constexpr TSweepOption kOverrides[] = {
    {"start", "MHz", "With --export or --calibrate: start frequency instead of the remembered one.",
     orvi::TPrefField::Start},
    {"end", "MHz", "With --export or --calibrate: end frequency instead of the remembered one.",
     orvi::TPrefField::End},
    {"steps", "N", "With --export or --calibrate: number of steps instead of the remembered one.",
     orvi::TPrefField::Steps},
    {"clock", "HZ", "With --export or --calibrate: DDS clock instead of the remembered one.",
     orvi::TPrefField::DDSClock},
    {"cal", "DB", "With --export: R.L. calibration instead of the remembered one.", orvi::TPrefField::CalRL},
};

QCommandLineOption Option(const char* Name, const char* Value, const char* Help) {
    return QCommandLineOption(QString::fromLatin1(Name), QString::fromLatin1(Help),
                              QString::fromLatin1(Value));
}

bool IsOption(const char* Arg, const char* Name) {
    const size_t n = std::strlen(Name);
    return std::strncmp(Arg, "--", 2) == 0 && std::strncmp(Arg + 2, Name, n) == 0 &&
           (Arg[2 + n] == '\0' || Arg[2 + n] == '=');
}

void Say(const std::string& Message) {
    // One line: a message with the system's reason on a line of its own is joined.
    std::string line;
    for (char c : Message)
        line += c == '\n' ? std::string(": ") : std::string(1, c);
    std::fprintf(stderr, "orvivna: %s\n", line.c_str());
}

int Fail(int Code, const std::string& Message) {
    Say(Message);
    return Code;
}

std::optional<orvi::TStandard> ParseStandard(const std::string& Name) {
    for (orvi::TStandard s : orvi::kAllStandards)
        if (orvi::StandardName(s) == Name) return s;
    return std::nullopt;
}

// The owner of the sweep thread: the settings of every request, and the first Wanted whole replies.
class TSweeps : public TSweepOwner {
public:
    TSweeps(TScanParameters Settings, size_t Wanted) : FSettings(Settings), FWanted(Wanted) {}

    TScanParameters CheckingNewScanParameters() override { return FSettings; }
    void ProcessData(const TScanParameters& Request, const uint8_t* Buf) override {
        std::lock_guard lock(FMutex);
        if (FReplies.size() >= FWanted) return;
        FReplies.emplace_back(Buf, Buf + static_cast<size_t>(Request.Steps) * kBytesPerSample);
        FChanged.notify_all();
    }
    void SweepEnded(TComThread*) override {
        std::lock_guard lock(FMutex);
        FEnded = true;
        FChanged.notify_all();
    }

    // Waits until there are more than Seen replies, the run ended, or Slice passed.
    void WaitSlice(std::chrono::milliseconds Slice, size_t Seen) {
        std::unique_lock lock(FMutex);
        FChanged.wait_for(lock, Slice, [&] { return FReplies.size() > Seen || FEnded; });
    }
    size_t Count() {
        std::lock_guard lock(FMutex);
        return FReplies.size();
    }
    bool Ended() {
        std::lock_guard lock(FMutex);
        return FEnded;
    }
    std::vector<std::vector<uint8_t>> Replies() {
        std::lock_guard lock(FMutex);
        return FReplies;
    }

private:
    const TScanParameters FSettings;
    const size_t FWanted;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<std::vector<uint8_t>> FReplies;
    bool FEnded = false;
};

// Sweeps Settings on the port at Path until Wanted whole replies came, into Replies; otherwise says why
// and gives the exit code.
std::optional<int> Sweep(const std::string& Path, const TScanParameters& Settings, size_t Wanted,
                         std::vector<std::vector<uint8_t>>& Replies) {
    TSweeps owner(Settings, Wanted);
    TComThread thread;
    thread.Owner = &owner;
    thread.FDevicePath = Path;
    thread.Start();
    // Each reply's own time on the line, allowed three times over, from the start or the reply before.
    const auto replyTime = std::chrono::milliseconds(
        3 * orvi::TransferMs(static_cast<uint32_t>(Settings.Steps) * kBytesPerSample));
    auto deadline = std::chrono::steady_clock::now() + kStartAllowance + replyTime;
    size_t have = 0;
    bool silent = false;
    bool rejected = false;
    TComThread::TProgress p;
    while (have < Wanted && !owner.Ended() && !silent && !rejected) {
        owner.WaitSlice(100ms, have);
        if (const size_t n = owner.Count(); n > have) {
            have = n;
            deadline = std::chrono::steady_clock::now() + kStartAllowance + replyTime;
        }
        p = thread.Progress();
        silent = (p.Requesting && p.SilentMs >= std::chrono::milliseconds(kSilence).count()) ||
                 std::chrono::steady_clock::now() > deadline;
        // The thread would ask again; for a script one reply that is no sweep is the answer, and so is
        // a line that never goes quiet for the request.
        rejected = p.Problem == orvi::TLineProblem::Foreign || p.Problem == orvi::TLineProblem::Surplus ||
                   p.UnquietMs >= orvi::kQuietLimitMs;
    }
    thread.Terminate();
    thread.WaitFor();

    Replies = owner.Replies();
    if (Replies.size() >= Wanted) return std::nullopt;
    if (thread.Failure() == TComThread::TFailure::OpenFailed)
        return Fail(clisweep::kExitPort, thread.FailureMessage());
    // The device went away or takes no request.
    if (thread.Failure() != TComThread::TFailure::None)
        return Fail(clisweep::kExitRejected, thread.FailureMessage());
    if (rejected) return Fail(clisweep::kExitRejected, orvi::SweepStatusText(p, Path));
    // Of several sweeps, how far it got.
    const std::string after = Replies.empty() ? std::string()
                                              : " after " + std::to_string(Replies.size()) + " of " +
                                                    std::to_string(Wanted) + " sweeps";
    return Fail(clisweep::kExitNoAnswer, p.Received == 0
                                             ? "No answer from the instrument on '" + Path + "'" + after + "."
                                             : "Reply incomplete: " + std::to_string(p.Received) + " of " +
                                                   std::to_string(p.Expected) + " bytes from '" + Path + "'" +
                                                   after + ".");
}

// The calibration in the file at Path, or the refusal said (exit 2).
std::optional<int> ReadCalibration(const std::string& Path, orvi::TCalibration& Out) {
    const orvi::TFileRead file = orvi::ReadRegularFile(Path, orvi::kMaxCalibrationFileBytes);
    if (!file.Ok()) return Fail(clisweep::kExitUsage, file.Message);
    orvi::TCalibrationRead read = orvi::ReadCalibrationText(file.Bytes);
    if (!read.Calibration)
        return Fail(clisweep::kExitUsage,
                    "The calibration file '" + Path + "' can't be used: " + read.Message);
    Out = std::move(*read.Calibration);
    return std::nullopt;
}

// What the command line asks for, its options checked.
struct TRun {
    std::string Instrument; // the port's path
    orvi::TPreferences Prefs;
    orvi::TSweepSettings Sweep;
    TScanParameters Request;
    std::string CalibrationPath; // --calibration, empty when not given
    bool ToldSign = false;       // --told-sign: a Touchstone file's sure points get a signed angle
};

int Calibrate(const TRun& Run, orvi::TStandard Standard) {
    const std::string& path = Run.CalibrationPath;
    const std::string name(orvi::StandardName(Standard));
    // A file there is replaced only by a calibration of its own settings; checked before any sweep.
    const QFileInfo at(QString::fromStdString(path));
    std::optional<orvi::TCalibration> into;
    if (at.exists() || at.isSymLink()) {
        into.emplace();
        if (const std::optional<int> code = ReadCalibration(path, *into)) return *code;
        if (const std::string refusal = orvi::ReplaceRefusal(*into, Run.Sweep, Standard); !refusal.empty())
            return Fail(clisweep::kExitUsage, "Cannot take the " + name + " into '" + path + "': " + refusal);
    }
    std::vector<std::vector<uint8_t>> replies;
    if (const std::optional<int> code =
            Sweep(Run.Instrument, Run.Request, static_cast<size_t>(orvi::kSweepsPerStandard), replies))
        return *code;
    orvi::TStandardSweeps sweeps(Run.Sweep, orvi::kSweepsPerStandard);
    for (size_t k = 0; k < replies.size(); ++k) {
        // The sweeps are of their own settings: only a damaged sample refuses one.
        if (const std::string refused = sweeps.Add(Run.Sweep, replies[k].data()); !refused.empty())
            return Fail(clisweep::kExitRejected, "Sweep " + std::to_string(k + 1) + " of the " + name + ": " +
                                                     refused + "; the standard is not taken, '" + path +
                                                     "' is left as it was.");
    }
    orvi::TCalibration cal =
        sweeps.Calibration(Standard, ORVI_VERSION, orvi::IsoDateTimeUtc(std::chrono::system_clock::now()));
    if (into) {
        if (const std::string refusal = orvi::ReplaceStandard(*into, cal, Standard); !refusal.empty())
            return Fail(clisweep::kExitUsage, "Cannot take the " + name + " into '" + path + "': " + refusal);
        cal = std::move(*into);
    }
    const QString failure = WriteWholeFile(QString::fromStdString(path),
                                           QByteArray::fromStdString(orvi::CalibrationFileText(cal)));
    if (!failure.isEmpty()) return Fail(clisweep::kExitWrite, failure.toStdString());
    std::printf("Took the %s, the average of %d sweeps, into '%s': %s\n", name.c_str(),
                orvi::kSweepsPerStandard, path.c_str(), orvi::CalibrationSummary(cal).c_str());
    return clisweep::kExitOk;
}

int Export(const TRun& Run, const std::string& File, orvi::TExportKind Kind) {
    // The calibration is checked before the sweep: a sweep it can't correct is not made.
    orvi::TSweepCorrection correction;
    std::string note;
    if (!Run.CalibrationPath.empty()) {
        orvi::TCalibration cal;
        if (const std::optional<int> code = ReadCalibration(Run.CalibrationPath, cal)) return *code;
        if (const std::string reason = correction.Prepare(cal, Run.Sweep); !reason.empty())
            return Fail(clisweep::kExitUsage, "The calibration '" + Run.CalibrationPath +
                                                  "' does not correct this sweep: " + reason);
        note = orvi::CalibratedNote(
            cal, QFileInfo(QString::fromStdString(Run.CalibrationPath)).absoluteFilePath().toStdString());
    }
    std::vector<std::vector<uint8_t>> replies;
    if (const std::optional<int> code = Sweep(Run.Instrument, Run.Request, 1, replies)) return *code;
    const std::vector<uint8_t>& reply = replies.front();

    const TScanParameters& settings = Run.Request;
    std::vector<TVNAEntry> points;
    if (correction.Ready()) {
        TVNAList list;
        correction.Correct(reply.data(), list);
        points = orvi::CopyPoints(list);
    } else {
        // Converted as the window converts a sweep.
        orvi::TConversionTables conversion;
        conversion.Prepare(Run.Prefs.CalRL, orvi::kDegPerCount);
        points.resize(static_cast<size_t>(settings.Steps));
        for (int32_t i = 0; i < settings.Steps; ++i)
            conversion.ConvertSample(
                points[static_cast<size_t>(i)], reply.data() + static_cast<size_t>(i) * kBytesPerSample,
                orvi::PointFrequencyMHz(settings.Start, settings.End, settings.Steps, i));
    }
    orvi::TSweepInfo info;
    info.Version = ORVI_VERSION;
    info.Time = std::chrono::system_clock::now();
    info.Port = Run.Instrument;
    info.StartKHz = settings.Start;
    info.EndKHz = settings.End;
    info.Steps = settings.Steps;
    info.ClockHz = Run.Prefs.DDSClockHz;
    info.CalRL = Run.Prefs.CalRL;
    info.Calibration = note;
    info.BandEdges = orvi::BandEdgeLines(points);
    // Within the tolerance, but not to be passed off as good.
    const int32_t outOfRange = orvi::CountOutOfRange(reply.data(), settings.Steps);
    if (outOfRange > 0)
        info.Warning = std::to_string(outOfRange) + " of " + std::to_string(settings.Steps) +
                       " samples out of range: their points are not to be trusted";
    if (Run.ToldSign) info.SignedAngles = orvi::TSignOrigin::Sweep;
    const std::vector<orvi::TToldSign> signs = orvi::TellSigns(orvi::SignReadings(points));
    const orvi::TExportText text = orvi::WriteSweep(Kind, info, points, signs);
    if (!text.Ok()) return Fail(clisweep::kExitWrite, text.Message);
    const QString failure =
        WriteWholeFile(QString::fromStdString(File), QByteArray::fromStdString(text.Text));
    if (!failure.isEmpty()) return Fail(clisweep::kExitWrite, failure.toStdString());
    if (!info.Warning.empty()) Say(info.Warning);
    return clisweep::kExitOk;
}

} // namespace

void AddCommandLineSweepOptions(QCommandLineParser& Parser) {
    Parser.addOption(
        Option(kExportOption, "FILE",
               "Sweep once on the port given with --port (or the simulated instrument with --demo) without a "
               "window, write FILE (.s1p Touchstone or .csv) and exit; with --calibration, its values "
               "corrected."));
    Parser.addOption(Option(kCalibrateOption, "STANDARD",
                            "Sweep the standard on the port (open, short or load) without a window, take the "
                            "average of its sweeps into the file given with --calibration and exit."));
    Parser.addOption(Option(kCalibrationOption, "FILE",
                            "With --export: the calibration to correct the sweep with. With --calibrate: the "
                            "calibration to take the standard into, made when there is none."));
    Parser.addOption(QCommandLineOption(
        QString::fromLatin1(kToldSignOption),
        QStringLiteral("With --export to a .s1p file: the angle of each point whose sign of X the sweep's "
                       "turning tells surely is negative where X is; the others stay unsigned. A .csv "
                       "file always holds the told signs.")));
    for (const TSweepOption& o : kOverrides)
        Parser.addOption(Option(o.Name, o.Value, o.Help));
}

const char* SetSweepOption(const QCommandLineParser& Parser) {
    if (Parser.isSet(QString::fromLatin1(kCalibrationOption))) return kCalibrationOption;
    if (Parser.isSet(QString::fromLatin1(kToldSignOption))) return kToldSignOption;
    for (const TSweepOption& o : kOverrides)
        if (Parser.isSet(QString::fromLatin1(o.Name))) return o.Name;
    return nullptr;
}

bool IsCommandLineSweep(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (IsOption(argv[i], kExportOption) || IsOption(argv[i], kCalibrateOption)) return true;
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
    const bool calibrate = parser.isSet(calibrateOption);
    if (calibrate && parser.isSet(exportOption))
        return Fail(clisweep::kExitUsage, "--export and --calibrate ask for two runs: give one");
    const std::string task = calibrate ? "--calibrate" : "--export";

    TRun run;
    run.ToldSign = parser.isSet(QString::fromLatin1(kToldSignOption));
    if (calibrate && run.ToldSign)
        return Fail(clisweep::kExitUsage, "--told-sign has no part in a calibration: it is for --export");
    run.CalibrationPath = parser.value(calibrationOption).toStdString();
    if (parser.isSet(calibrationOption) && run.CalibrationPath.empty())
        return Fail(clisweep::kExitUsage, "--calibration needs the path of a calibration file");
    std::optional<orvi::TStandard> standard;
    const std::string file = parser.value(exportOption).toStdString();
    std::optional<orvi::TExportKind> kind;
    if (calibrate) {
        const std::string name = parser.value(calibrateOption).toStdString();
        standard = ParseStandard(name);
        if (!standard)
            return Fail(clisweep::kExitUsage,
                        "--calibrate " + name + ": the standard on the port is open, short or load");
        if (run.CalibrationPath.empty())
            return Fail(clisweep::kExitUsage,
                        "--calibrate needs the file to take the standard into: --calibration FILE");
    } else {
        kind = orvi::ExportKindOf(file);
        if (!kind)
            return Fail(clisweep::kExitUsage, "Cannot export to '" + file +
                                                  "': the name's ending chooses the format, .s1p for "
                                                  "Touchstone or .csv for CSV.");
    }
    const bool useDemo = parser.isSet(demo);
    if (useDemo && !parser.value(port).isEmpty())
        return Fail(clisweep::kExitUsage, "--demo and --port name two instruments: give one");
    if (useDemo && !StartDemo) return Fail(clisweep::kExitUsage, "this build has no simulated instrument");
    if (!useDemo && parser.value(port).isEmpty())
        return Fail(clisweep::kExitUsage, task + " needs the instrument's port: --port PATH, or --demo");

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
    const orvi::TPreferences& prefs = run.Prefs;
    const std::string words = orvi::CheckFrequencyWords(prefs.StartKHz, prefs.EndKHz, prefs.DDSClockHz);
    if (!words.empty()) return Fail(clisweep::kExitUsage, words);
    run.Sweep = {prefs.StartKHz, prefs.EndKHz, prefs.Steps, prefs.DDSClockHz};
    run.Request = {prefs.StartKHz, prefs.EndKHz, prefs.Steps, orvi::DDSStepPerKHz(prefs.DDSClockHz)};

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
    return calibrate ? Calibrate(run, *standard) : Export(run, file, *kind);
}
