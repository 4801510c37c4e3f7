// SPDX-License-Identifier: GPL-3.0-or-later
#include "clisweep.h"

#include "comthread.h"
#include "core/conversion.h"
#include "core/preferences.h"
#include "core/replycheck.h"
#include "core/request.h"
#include "core/sweepexport.h"
#include "core/sweepstatus.h"
#include "filewrite.h"
#include "settingsstore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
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

struct TSweepOption {
    const char* Name;
    const char* Value;
    const char* Help;
    orvi::TPrefField Field;
};
constexpr TSweepOption kOverrides[] = {
    {"start", "MHz", "With --export: start frequency instead of the remembered one.",
     orvi::TPrefField::Start},
    {"end", "MHz", "With --export: end frequency instead of the remembered one.", orvi::TPrefField::End},
    {"steps", "N", "With --export: number of steps instead of the remembered one.", orvi::TPrefField::Steps},
    {"clock", "HZ", "With --export: DDS clock instead of the remembered one.", orvi::TPrefField::DDSClock},
    {"cal", "DB", "With --export: R.L. calibration instead of the remembered one.", orvi::TPrefField::CalRL},
};

QCommandLineOption Option(const char* Name, const char* Value, const char* Help) {
    return QCommandLineOption(QString::fromLatin1(Name), QString::fromLatin1(Help),
                              QString::fromLatin1(Value));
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

// The owner of the sweep thread: the settings of the one request, and the first whole reply.
class TOneSweep : public TSweepOwner {
public:
    explicit TOneSweep(TScanParameters Settings) : FSettings(Settings) {}

    TScanParameters CheckingNewScanParameters() override { return FSettings; }
    void ProcessData(const TScanParameters& Request, const uint8_t* Buf) override {
        std::lock_guard lock(FMutex);
        if (FReply) return;
        FReply.emplace(Buf, Buf + static_cast<size_t>(Request.Steps) * kBytesPerSample);
        FChanged.notify_all();
    }
    void SweepEnded(TComThread*) override {
        std::lock_guard lock(FMutex);
        FEnded = true;
        FChanged.notify_all();
    }

    // Waits until a reply came, the run ended, or Slice passed; true when one of the first two.
    bool WaitSlice(std::chrono::milliseconds Slice) {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, Slice, [this] { return FReply || FEnded; });
    }
    std::optional<std::vector<uint8_t>> Reply() {
        std::lock_guard lock(FMutex);
        return FReply;
    }

private:
    const TScanParameters FSettings;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::optional<std::vector<uint8_t>> FReply;
    bool FEnded = false;
};

} // namespace

void AddCommandLineSweepOptions(QCommandLineParser& Parser) {
    Parser.addOption(
        Option("export", "FILE",
               "Sweep once on the port given with --port (or the simulated instrument with --demo) without a "
               "window, write FILE "
               "(.s1p Touchstone or .csv) and exit."));
    for (const TSweepOption& o : kOverrides)
        Parser.addOption(Option(o.Name, o.Value, o.Help));
}

const char* SetSweepOption(const QCommandLineParser& Parser) {
    for (const TSweepOption& o : kOverrides)
        if (Parser.isSet(QString::fromLatin1(o.Name))) return o.Name;
    return nullptr;
}

bool IsCommandLineSweep(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--export") == 0 || std::strncmp(argv[i], "--export=", 9) == 0) return true;
    return false;
}

int RunCommandLineSweep(int argc, char* argv[], const std::function<std::string()>& StartDemo) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption port = Option("port", "PATH", "The instrument's serial device.");
    parser.addOption(port);
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Sweep the simulated instrument."));
    parser.addOption(demo);
    AddCommandLineSweepOptions(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(clisweep::kExitUsage, parser.errorText().toStdString());
    const QString file = parser.value(QStringLiteral("export"));
    QString device = parser.value(port);
    if (parser.isSet(demo)) {
        if (!device.isEmpty())
            return Fail(clisweep::kExitUsage, "--demo and --port name two instruments: give one");
        if (!StartDemo) return Fail(clisweep::kExitUsage, "this build has no simulated instrument");
        try {
            device = QString::fromStdString(StartDemo());
        } catch (const std::exception& e) {
            return Fail(clisweep::kExitPort,
                        std::string("The simulated instrument cannot be started: ") + e.what());
        }
    }
    if (device.isEmpty())
        return Fail(clisweep::kExitUsage, "--export needs the instrument's port: --port PATH, or --demo");
    const std::optional<orvi::TExportKind> kind = orvi::ExportKindOf(file.toStdString());
    if (!kind)
        return Fail(clisweep::kExitUsage, "Cannot export to '" + file.toStdString() +
                                              "': the name's ending chooses the format, .s1p for Touchstone "
                                              "or .csv for CSV.");

    // The remembered settings, each option checked as its edit checks it.
    TSettingsStore store(TSettingsStore::UserFile());
    orvi::TPreferences prefs = store.Load();
    for (const QString& problem : {store.FileProblem(), store.IgnoredText()})
        for (const QString& line : problem.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            Say(line.toStdString());
    for (const TSweepOption& o : kOverrides) {
        if (!parser.isSet(QString::fromLatin1(o.Name))) continue;
        const std::string text = parser.value(QString::fromLatin1(o.Name)).toStdString();
        const std::string message = orvi::ReadPreference(o.Field, text, prefs);
        if (!message.empty())
            return Fail(clisweep::kExitUsage, "--" + std::string(o.Name) + " " + text + ": " + message);
    }

    const std::string words = orvi::CheckFrequencyWords(prefs.StartKHz, prefs.EndKHz, prefs.DDSClockHz);
    if (!words.empty()) return Fail(clisweep::kExitUsage, words);

    const TScanParameters settings{prefs.StartKHz, prefs.EndKHz, prefs.Steps,
                                   orvi::DDSStepPerKHz(prefs.DDSClockHz)};
    TOneSweep owner(settings);
    TComThread thread;
    thread.Owner = &owner;
    const std::string path = device.toStdString();
    thread.FDevicePath = path;
    thread.Start();
    // The reply's own time on the line, allowed three times over.
    const auto replyTime = std::chrono::milliseconds(
        3 * orvi::TransferMs(static_cast<uint32_t>(settings.Steps) * kBytesPerSample));
    const auto deadline = std::chrono::steady_clock::now() + kStartAllowance + replyTime;
    bool done = false;
    bool silent = false;
    bool rejected = false;
    TComThread::TProgress p;
    while (!done && !silent && !rejected) {
        done = owner.WaitSlice(100ms);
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

    const std::optional<std::vector<uint8_t>> reply = owner.Reply();
    if (!reply) {
        if (thread.Failure() == TComThread::TFailure::OpenFailed)
            return Fail(clisweep::kExitPort, thread.FailureMessage());
        // The device went away or takes no request.
        if (thread.Failure() != TComThread::TFailure::None)
            return Fail(clisweep::kExitRejected, thread.FailureMessage());
        if (rejected) return Fail(clisweep::kExitRejected, orvi::SweepStatusText(p, path));
        return Fail(clisweep::kExitNoAnswer,
                    p.Received == 0 ? "No answer from the instrument on '" + path + "'."
                                    : "Reply incomplete: " + std::to_string(p.Received) + " of " +
                                          std::to_string(p.Expected) + " bytes from '" + path + "'.");
    }

    // Converted as the window converts a sweep.
    orvi::TConversionTables conversion;
    conversion.Prepare(prefs.CalRL, orvi::kDegPerCount);
    std::vector<TVNAEntry> points(static_cast<size_t>(settings.Steps));
    for (int32_t i = 0; i < settings.Steps; ++i)
        conversion.ConvertSample(points[static_cast<size_t>(i)],
                                 reply->data() + static_cast<size_t>(i) * kBytesPerSample,
                                 orvi::PointFrequencyMHz(settings.Start, settings.End, settings.Steps, i));
    orvi::TSweepInfo info;
    info.Version = ORVI_VERSION;
    info.Time = std::chrono::system_clock::now();
    info.Port = path;
    info.StartKHz = settings.Start;
    info.EndKHz = settings.End;
    info.Steps = settings.Steps;
    info.ClockHz = prefs.DDSClockHz;
    info.CalRL = prefs.CalRL;
    // Within the tolerance, but not to be passed off as good.
    const int32_t outOfRange = orvi::CountOutOfRange(reply->data(), settings.Steps);
    if (outOfRange > 0)
        info.Warning = std::to_string(outOfRange) + " of " + std::to_string(settings.Steps) +
                       " samples out of range: their points are not to be trusted";
    const orvi::TExportText text = orvi::WriteSweep(*kind, info, points);
    if (!text.Ok()) return Fail(clisweep::kExitWrite, text.Message);
    const QString failure = WriteWholeFile(file, QByteArray::fromStdString(text.Text));
    if (!failure.isEmpty()) return Fail(clisweep::kExitWrite, failure.toStdString());
    if (!info.Warning.empty()) Say(info.Warning);
    return clisweep::kExitOk;
}
