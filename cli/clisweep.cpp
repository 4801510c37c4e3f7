// SPDX-License-Identifier: GPL-3.0-or-later
#include "clisweep.h"

#include "core/bandedges.h"
#include "core/calibrationfile.h"
#include "core/conversion.h"
#include "core/dtf.h"
#include "core/numtext.h"
#include "core/preferences.h"
#include "core/reactancesign.h"
#include "core/readfile.h"
#include "core/replycheck.h"
#include "core/request.h"
#include "core/sweepexport.h"
#include "core/sweepstatus.h"
#include "session/comthread.h"
#include "session/filewrite.h"
#include "session/settingsstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <chrono>
#include <cmath>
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
constexpr const char* kDtfOption = "dtf";
constexpr const char* kVfOption = "vf";
constexpr const char* kMaxDistanceOption = "max-distance";

// The help states these.
static_assert(orvi::kDefaultVelocityFactor == 0.66 && orvi::kDefaultMaxDistanceMetres == 100.0 &&
              orvi::kEndMaxKHz == 200000);

struct TSweepOption {
    const char* Name;
    const char* Value;
    const char* Help;
    orvi::TPrefField Field;
};
constexpr TSweepOption kOverrides[] = {
    {"start", "MHz", "With --export or --calibrate: start frequency instead of the remembered one.",
     orvi::TPrefField::Start},
    {"end", "MHz",
     "With --export or --calibrate: end frequency instead of the remembered one. With --dtf: the highest "
     "end of the harmonic sweep (default 200).",
     orvi::TPrefField::End},
    {"steps", "N", "With --export or --calibrate: number of steps instead of the remembered one.",
     orvi::TPrefField::Steps},
    {"clock", "HZ", "With --export, --calibrate or --dtf: DDS clock instead of the remembered one.",
     orvi::TPrefField::DDSClock},
    {"cal", "DB", "With --export or --dtf: R.L. calibration instead of the remembered one.",
     orvi::TPrefField::CalRL},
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
    TSweeps(orvi::TSweepRequest Settings, size_t Wanted) : FSettings(Settings), FWanted(Wanted) {}

    orvi::TSweepRequest CheckingNewScanParameters() override { return FSettings; }
    void ProcessData(const orvi::TSweepRequest& Request, const uint8_t* Buf) override {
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
    const orvi::TSweepRequest FSettings;
    const size_t FWanted;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<std::vector<uint8_t>> FReplies;
    bool FEnded = false;
};

// Sweeps Settings on the port at Path until Wanted whole replies came, into Replies; otherwise says why
// and gives the exit code.
std::optional<int> Sweep(const std::string& Path, const orvi::TSweepRequest& Settings, size_t Wanted,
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
    orvi::TSweepRequest Request;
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
        if (const std::string refusal = orvi::ReplaceRefusal(*into, Run.Request, Standard); !refusal.empty())
            return Fail(clisweep::kExitUsage, "Cannot take the " + name + " into '" + path + "': " + refusal);
    }
    std::vector<std::vector<uint8_t>> replies;
    if (const std::optional<int> code =
            Sweep(Run.Instrument, Run.Request, static_cast<size_t>(orvi::kSweepsPerStandard), replies))
        return *code;
    orvi::TStandardSweeps sweeps(Run.Request, orvi::kSweepsPerStandard);
    for (size_t k = 0; k < replies.size(); ++k) {
        // The sweeps are of their own settings: only a damaged sample refuses one.
        if (const std::string refused = sweeps.Add(Run.Request, replies[k].data()); !refused.empty())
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

// The calibration of Run prepared for its sweep, and the note that names it; nothing without one. The
// calibration is checked before the sweep: a sweep it can't correct is not made.
std::optional<int> PrepareCorrection(const TRun& Run, orvi::TSweepCorrection& Correction, std::string& Note) {
    if (Run.CalibrationPath.empty()) return std::nullopt;
    orvi::TCalibration cal;
    if (const std::optional<int> code = ReadCalibration(Run.CalibrationPath, cal)) return *code;
    if (const std::string reason = Correction.Prepare(cal, Run.Request); !reason.empty())
        return Fail(clisweep::kExitUsage,
                    "The calibration '" + Run.CalibrationPath + "' does not correct this sweep: " + reason);
    Note = orvi::CalibratedNote(
        cal, QFileInfo(QString::fromStdString(Run.CalibrationPath)).absoluteFilePath().toStdString());
    return std::nullopt;
}

// The points of Reply: corrected when Correction is ready, else converted as the window converts a
// sweep.
std::vector<TVNAEntry> SweepPoints(const TRun& Run, const std::vector<uint8_t>& Reply,
                                   orvi::TSweepCorrection& Correction) {
    if (Correction.Ready()) {
        TVNAList list;
        Correction.Correct(Reply.data(), list);
        return orvi::CopyPoints(list);
    }
    const orvi::TSweepRequest& settings = Run.Request;
    orvi::TConversionTables conversion;
    conversion.Prepare(Run.Prefs.CalRL, orvi::kDegPerCount);
    std::vector<TVNAEntry> points(static_cast<size_t>(settings.Steps));
    for (int32_t i = 0; i < settings.Steps; ++i)
        conversion.ConvertSample(
            points[static_cast<size_t>(i)], Reply.data() + static_cast<size_t>(i) * kBytesPerSample,
            orvi::PointFrequencyMHz(settings.StartKHz, settings.EndKHz, settings.Steps, i));
    return points;
}

// The warning for a reply with samples out of range, or empty.
std::string OutOfRangeWarning(const std::vector<uint8_t>& Reply, int32_t Steps) {
    // Within the tolerance, but not to be passed off as good.
    const int32_t outOfRange = orvi::CountOutOfRange(Reply.data(), Steps);
    if (outOfRange == 0) return {};
    return std::to_string(outOfRange) + " of " + std::to_string(Steps) +
           " samples out of range: their points are not to be trusted";
}

// One sweep of the run's request and its points, corrected where the run's calibration covers it
// (Note says how); the exit code instead when it failed.
std::optional<int> SweepOnce(const TRun& Run, std::vector<uint8_t>& Reply, std::vector<TVNAEntry>& Points,
                             std::string& Note) {
    orvi::TSweepCorrection correction;
    if (const std::optional<int> code = PrepareCorrection(Run, correction, Note)) return code;
    std::vector<std::vector<uint8_t>> replies;
    if (const std::optional<int> code = Sweep(Run.Instrument, Run.Request, 1, replies)) return code;
    Reply = std::move(replies.front());
    Points = SweepPoints(Run, Reply, correction);
    return std::nullopt;
}

int Export(const TRun& Run, const std::string& File, orvi::TExportKind Kind) {
    std::vector<uint8_t> reply;
    std::vector<TVNAEntry> points;
    std::string note;
    if (const std::optional<int> code = SweepOnce(Run, reply, points, note)) return *code;
    const orvi::TSweepRequest& settings = Run.Request;
    orvi::TSweepInfo info;
    info.Version = ORVI_VERSION;
    info.Time = std::chrono::system_clock::now();
    info.Port = Run.Instrument;
    info.StartKHz = settings.StartKHz;
    info.EndKHz = settings.EndKHz;
    info.Steps = settings.Steps;
    info.ClockHz = settings.ClockHz;
    info.CalRL = Run.Prefs.CalRL;
    info.Calibration = note;
    info.Warning = OutOfRangeWarning(reply, settings.Steps);
    info.BandEdges = orvi::BandEdgeLines(points);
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

// What --dtf asks for besides the sweep.
struct TDtfAsk {
    double VelocityFactor = orvi::kDefaultVelocityFactor;
    double MaxMetres = orvi::kDefaultMaxDistanceMetres;
    orvi::THarmonicPlan Plan;
};

int Dtf(const TRun& Run, const std::string& File, const TDtfAsk& Ask) {
    std::vector<uint8_t> reply;
    std::vector<TVNAEntry> points;
    std::string note;
    if (const std::optional<int> code = SweepOnce(Run, reply, points, note)) return *code;

    const orvi::THarmonicPlan& plan = Ask.Plan;
    const double resolution = orvi::ResolutionMetres(plan.StepHz, plan.Steps, Ask.VelocityFactor);
    orvi::TDistanceSettings settings;
    settings.StepHz = plan.StepHz;
    settings.Points = plan.Steps;
    settings.VelocityFactor = Ask.VelocityFactor;
    settings.MaxMetres = Ask.MaxMetres;
    settings.Samples = orvi::DistanceSamples(Ask.MaxMetres, resolution);
    orvi::TDistanceTransform transform;
    transform.Prepare(settings);
    std::vector<double> re(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        re[i] = orvi::RealPart(points[i]);
    std::vector<double> impulse(static_cast<size_t>(settings.Samples));
    std::vector<double> step(impulse.size());
    transform.Run(re, impulse, step);

    const QString failure = WriteWholeFile(
        QString::fromStdString(File), QByteArray::fromStdString(orvi::DistanceCsv(transform, impulse, step)));
    if (!failure.isEmpty()) return Fail(clisweep::kExitWrite, failure.toStdString());
    if (const std::string warning = OutOfRangeWarning(reply, plan.Steps); !warning.empty()) Say(warning);
    std::vector<orvi::TDistancePeak> peaks;
    orvi::FindPeaks(impulse, transform.SampleMetres(), 0.0, impulse.size(), peaks);
    // The port's own reflection is no reflection along the line.
    const std::optional<orvi::TDistancePeak> largest = orvi::LargestPeak(peaks, resolution);
    std::string line = "Swept " + std::to_string(plan.Steps) + " steps of " +
                       orvi::FormatDecimal(plan.StepHz / 1000.0, 3) + " kHz to " +
                       orvi::FormatDecimal(plan.StepHz * plan.Steps / 1e6, 3) + " MHz: range " +
                       orvi::FormatFixed(orvi::RangeMetres(plan.StepHz, Ask.VelocityFactor), 1) +
                       " m, resolution " + orvi::FormatFixed(resolution, 2) + " m at velocity factor " +
                       orvi::FormatShortest(Ask.VelocityFactor);
    if (largest)
        line += "; the largest reflection " + orvi::FormatFixed(largest->Reflection, 3) + " at " +
                orvi::FormatFixed(largest->Metres, 2) + " m";
    if (!note.empty()) line += " (" + note + ")";
    std::printf("%s\n", line.c_str());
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
    Parser.addOption(Option(kDtfOption, "FILE",
                            "Sweep once on a harmonic grid without a window, write the distance-to-fault "
                            "response (.csv: distance in metres, |impulse|, step) to FILE and exit; with "
                            "--calibration, from the corrected values."));
    Parser.addOption(Option(kVfOption, "V", "With --dtf: the line's velocity factor (default 0.66)."));
    Parser.addOption(
        Option(kMaxDistanceOption, "METRES", "With --dtf: the longest distance of interest (default 100)."));
    Parser.addOption(Option(kCalibrationOption, "FILE",
                            "With --export or --dtf: the calibration to correct the sweep with. With "
                            "--calibrate: the calibration to take the standard into, made when there is "
                            "none."));
    Parser.addOption(QCommandLineOption(
        QString::fromLatin1(kToldSignOption),
        QStringLiteral("With --export to a .s1p file: the angle of each point whose sign of X the sweep's "
                       "turning tells surely is negative where X is; the others stay unsigned. A .csv "
                       "file always holds the told signs.")));
    for (const TSweepOption& o : kOverrides)
        Parser.addOption(Option(o.Name, o.Value, o.Help));
}

std::string LoneSweepOptionText(const QCommandLineParser& Parser) {
    const auto set = [&](const char* Name) { return Parser.isSet(QString::fromLatin1(Name)); };
    for (const char* name : {kVfOption, kMaxDistanceOption})
        if (set(name)) return "--" + std::string(name) + " goes with --dtf";
    // The options that --dtf takes too.
    const auto withDtf = [](const char* Name) {
        return std::strcmp(Name, kCalibrationOption) == 0 || std::strcmp(Name, "end") == 0 ||
               std::strcmp(Name, "clock") == 0 || std::strcmp(Name, "cal") == 0;
    };
    const auto lone = [&](const char* Name) {
        return "--" + std::string(Name) +
               (withDtf(Name) ? " goes with --export, --calibrate or --dtf"
                              : " goes with --export or --calibrate");
    };
    if (set(kCalibrationOption)) return lone(kCalibrationOption);
    if (set(kToldSignOption)) return lone(kToldSignOption);
    for (const TSweepOption& o : kOverrides)
        if (set(o.Name)) return lone(o.Name);
    return {};
}

bool IsCommandLineSweep(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (IsOption(argv[i], kExportOption) || IsOption(argv[i], kCalibrateOption) ||
            IsOption(argv[i], kDtfOption))
            return true;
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
    std::vector<std::string> tasks;
    for (const char* name : {kExportOption, kCalibrateOption, kDtfOption})
        if (parser.isSet(QString::fromLatin1(name))) tasks.push_back("--" + std::string(name));
    if (tasks.size() > 1)
        return Fail(clisweep::kExitUsage, tasks[0] + " and " + tasks[1] + " ask for two runs: give one");
    const std::string task = calibrate ? "--calibrate" : dtf ? "--dtf" : "--export";
    if (!dtf)
        for (const char* name : {kVfOption, kMaxDistanceOption})
            if (parser.isSet(QString::fromLatin1(name)))
                return Fail(clisweep::kExitUsage, "--" + std::string(name) + " goes with --dtf");

    TRun run;
    run.ToldSign = parser.isSet(QString::fromLatin1(kToldSignOption));
    if (calibrate && run.ToldSign)
        return Fail(clisweep::kExitUsage, "--told-sign has no part in a calibration: it is for --export");
    if (dtf && run.ToldSign)
        return Fail(clisweep::kExitUsage, "--told-sign has no part in --dtf: it is for --export");
    run.CalibrationPath = parser.value(calibrationOption).toStdString();
    if (parser.isSet(calibrationOption) && run.CalibrationPath.empty())
        return Fail(clisweep::kExitUsage, "--calibration needs the path of a calibration file");
    std::optional<orvi::TStandard> standard;
    const std::string file = parser.value(dtf ? dtfOption : exportOption).toStdString();
    std::optional<orvi::TExportKind> kind;
    TDtfAsk ask;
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
    orvi::TPreferences& prefs = run.Prefs;
    if (dtf) {
        // The harmonic grid in place of the remembered range; --end only caps it.
        const int32_t top = parser.isSet(QStringLiteral("end")) ? prefs.EndKHz : orvi::kEndMaxKHz;
        ask.Plan = orvi::PlanHarmonicSweep(ask.MaxMetres, ask.VelocityFactor, prefs.DDSClockHz, top);
        if (!ask.Plan.Ok()) return Fail(clisweep::kExitUsage, "--dtf: " + ask.Plan.Message);
        prefs.StartKHz = ask.Plan.StartKHz;
        prefs.EndKHz = ask.Plan.EndKHz;
        prefs.Steps = ask.Plan.Steps;
    }
    const std::string words = orvi::CheckFrequencyWords(prefs.StartKHz, prefs.EndKHz, prefs.DDSClockHz);
    if (!words.empty()) return Fail(clisweep::kExitUsage, words);
    run.Request = {prefs.StartKHz, prefs.EndKHz, prefs.Steps, prefs.DDSClockHz};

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
    if (calibrate) return Calibrate(run, *standard);
    return dtf ? Dtf(run, file, ask) : Export(run, file, *kind);
}
