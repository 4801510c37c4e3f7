// SPDX-License-Identifier: GPL-3.0-or-later
#include "clirun.h"

#include "clisweep.h"
#include "core/calibrationfile.h"
#include "core/matching.h"
#include "core/numtext.h"
#include "core/readfile.h"
#include "core/replycheck.h"
#include "core/sweepstatus.h"
#include "core/trim.h"
#include "session/calibrationstate.h"
#include "session/filewrite.h"
#include "session/logbook.h"
#include "session/measurement.h"
#include "session/session.h"

#include <QEventLoop>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace clisweep {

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

namespace {

using namespace std::chrono_literals;

// Opening the port and the settling before the request, on top of the reply's own time.
constexpr auto kStartAllowance = 5s;

// What a run waits for.
struct TWait {
    uint64_t Wanted = 1;        // sweeps, for the message when they don't all come
    std::function<bool()> Done; // the session has what the run needs
    std::optional<int> Refusal; // set (and said) by a handler of the session's: the run ends with it
};

// Runs the session on the run's port until Wait is done; otherwise says why and gives the exit code.
// The run is stopped either way.
std::optional<int> Sweep(TSession& Session, const TRun& Run, TWait& Wait) {
    using Clock = std::chrono::steady_clock;
    // Each reply's own time on the line, allowed three times over, from the start or the reply before.
    const auto replyTime = std::chrono::milliseconds(
        3 * orvi::TransferMs(static_cast<uint32_t>(Run.Sweep.Steps) * orvi::kBytesPerSample));
    auto deadline = Clock::now() + kStartAllowance + replyTime;
    uint64_t have = 0;
    bool done = false;
    bool ended = false;
    bool silent = false;
    bool rejected = false;
    orvi::TSweepProgress p;
    QEventLoop loop;
    // Looked at after every pass, four times a second while the run goes, and when it ends.
    const auto look = [&] {
        if (const uint64_t n = Session.Measurement().SweepsConfirmed(); n > have) {
            have = n;
            deadline = Clock::now() + kStartAllowance + replyTime;
        }
        if (Session.Running()) p = Session.Link().Progress();
        done = Wait.Done();
        silent = (p.Requesting && p.SilentMs >= std::chrono::milliseconds(kSilence).count()) ||
                 Clock::now() > deadline;
        // The run would ask again; for a script one reply that is no sweep is the answer, and so is a
        // line that never goes quiet for the request.
        rejected = p.Problem == orvi::TLineProblem::Foreign || p.Problem == orvi::TLineProblem::Surplus ||
                   p.UnquietMs >= orvi::kQuietLimitMs;
        if (done || Wait.Refusal || ended || silent || rejected) loop.quit();
    };
    QObject::connect(&Session, &TSession::Changed, &loop, look);
    QObject::connect(&Session, &TSession::Tick, &loop, look);
    QObject::connect(&Session, &TSession::Confirmed, &loop, look);
    QString endMessage;
    QObject::connect(&Session, &TSession::RunEnded, &loop, [&](const QString& Message) {
        ended = true;
        endMessage = Message;
        look();
    });
    Session.Start({Run.Instrument, -1, Run.Instrument});
    loop.exec();
    const TSweepLink::TFailure failure = Session.Link().LastFailure();
    Session.Stop();

    if (Wait.Refusal) return Wait.Refusal;
    if (done) return std::nullopt;
    if (failure == TSweepLink::TFailure::OpenFailed) return Fail(kExitPort, endMessage.toStdString());
    // The device went away or takes no request.
    if (failure != TSweepLink::TFailure::None) return Fail(kExitRejected, endMessage.toStdString());
    if (rejected) return Fail(kExitRejected, orvi::SweepStatusText(p, Run.Instrument));
    // Of several sweeps, how far it got.
    const std::string after =
        have == 0 ? std::string()
                  : " after " + std::to_string(have) + " of " + std::to_string(Wait.Wanted) + " sweeps";
    return Fail(kExitNoAnswer, p.Received == 0
                                   ? "No answer from the instrument on '" + Run.Instrument + "'" + after + "."
                                   : "Reply incomplete: " + std::to_string(p.Received) + " of " +
                                         std::to_string(p.Expected) + " bytes from '" + Run.Instrument + "'" +
                                         after + ".");
}

// The calibration in the file at Path, or the refusal said (exit 2).
std::optional<int> ReadCalibration(const std::string& Path, orvi::TCalibration& Out) {
    const orvi::TFileRead file = orvi::ReadRegularFile(Path, orvi::kMaxCalibrationFileBytes);
    if (!file.Ok()) return Fail(kExitUsage, file.Message);
    orvi::TCalibrationRead read = orvi::ReadCalibrationText(file.Bytes);
    if (!read.Calibration)
        return Fail(kExitUsage, "The calibration file '" + Path + "' can't be used: " + read.Message);
    Out = std::move(*read.Calibration);
    return std::nullopt;
}

// The head names the calibration's file whole, wherever the program was started.
QString AbsolutePath(const std::string& Path) {
    return QFileInfo(QString::fromStdString(Path)).absoluteFilePath();
}

// The run's calibration, if it names one, in use in the session. It is checked before the sweep: a
// sweep it can't correct is not made.
std::optional<int> UseCalibration(const TRun& Run, TSession& Session) {
    if (Run.CalibrationPath.empty()) return std::nullopt;
    orvi::TCalibration cal;
    if (const std::optional<int> code = ReadCalibration(Run.CalibrationPath, cal)) return code;
    if (const std::string reason = orvi::Unusable(cal, Run.Sweep); !reason.empty())
        return Fail(kExitUsage,
                    "The calibration '" + Run.CalibrationPath + "' does not correct this sweep: " + reason);
    Session.Calibration().Hold(std::move(cal), AbsolutePath(Run.CalibrationPath));
    return std::nullopt;
}

// One sweep of the run through the session, converted there; the exit code instead when it failed.
std::optional<int> SweepOnce(TSession& Session, const TRun& Run) {
    TWait wait;
    wait.Done = [&] { return Session.Measurement().SweepsConfirmed() >= 1; };
    return Sweep(Session, Run, wait);
}

} // namespace

int Export(const TRun& Run, const std::string& File, orvi::TExportKind Kind) {
    TSession session(Run.Prefs, QString());
    if (const std::optional<int> code = UseCalibration(Run, session)) return *code;
    if (const std::optional<int> code = SweepOnce(session, Run)) return *code;
    session.SetFeedLine(Run.FeedLine);
    const orvi::TExportText text = session.ExportSweep(Kind, Run.ToldSign, orvi::ExportTime());
    if (!text.Ok()) return Fail(kExitWrite, text.Message);
    const QString failure =
        WriteWholeFile(QString::fromStdString(File), QByteArray::fromStdString(text.Text));
    if (!failure.isEmpty()) return Fail(kExitWrite, failure.toStdString());
    if (const std::string warning = session.SweepWarning(); !warning.empty()) Say(warning);
    if (const std::string warning = session.ReflectionWarning(); !warning.empty()) Say(warning);
    if (const std::string warning = session.CalibrationWarning(); !warning.empty()) Say(warning);
    if (Run.FeedLine) Say(session.FeedLineStatus().toStdString());
    return kExitOk;
}

int Log(const TRun& Run, const QString& Root, const std::string& Name, const std::string& Note) {
    TSession session(Run.Prefs, QString());
    if (const std::optional<int> code = UseCalibration(Run, session)) return *code;
    if (const std::optional<int> code = SweepOnce(session, Run)) return *code;
    const auto time = orvi::ExportTime();
    const orvi::TExportText text = session.ExportSweep(orvi::TExportKind::Touchstone, false, time);
    if (!text.Ok()) return Fail(kExitWrite, text.Message);
    const TLogbook::TAdded added = TLogbook(Root).Add(
        QString::fromStdString(Name), QString::fromStdString(Note), text.Text, orvi::IsoDateTimeUtc(time));
    if (!added.Error.isEmpty()) return Fail(kExitWrite, added.Error.toStdString());
    if (const std::string warning = session.SweepWarning(); !warning.empty()) Say(warning);
    if (const std::string warning = session.ReflectionWarning(); !warning.empty()) Say(warning);
    return kExitOk;
}

int Convert(const TRun& Run, const std::string& SweepFile, const std::string& File, orvi::TExportKind Kind) {
    TSession session(Run.Prefs, QString());
    const TSession::TFileOutcome opened = session.OpenSweepFile(QString::fromStdString(SweepFile));
    if (!opened.Refusal.empty())
        return Fail(kExitUsage, "The sweep '" + SweepFile + "' was not converted: " + opened.Refusal);
    session.SetFeedLine(Run.FeedLine);
    const orvi::TExportText text = session.ExportSweep(Kind, Run.ToldSign, orvi::ExportTime());
    if (!text.Ok()) return Fail(kExitWrite, text.Message);
    const QString failure =
        WriteWholeFile(QString::fromStdString(File), QByteArray::fromStdString(text.Text));
    if (!failure.isEmpty()) return Fail(kExitWrite, failure.toStdString());
    if (!opened.Warning.empty()) Say("The sweep '" + SweepFile + "': " + opened.Warning);
    if (!opened.Note.empty()) Say("The sweep '" + SweepFile + "': " + opened.Note);
    return kExitOk;
}

namespace {

// The session's sweep on screen: one sweep of the run, or the saved sweep at SweepFile where it is
// not empty; the exit code instead when there is none.
std::optional<int> SweepOrOpen(TSession& Session, const TRun& Run, const std::string& SweepFile) {
    if (SweepFile.empty()) {
        if (const std::optional<int> code = UseCalibration(Run, Session)) return code;
        return SweepOnce(Session, Run);
    }
    const TSession::TFileOutcome opened = Session.OpenSweepFile(QString::fromStdString(SweepFile));
    if (!opened.Refusal.empty())
        return Fail(kExitUsage, "The sweep '" + SweepFile + "' was not read: " + opened.Refusal);
    if (!opened.Warning.empty()) Say("The sweep '" + SweepFile + "': " + opened.Warning);
    return std::nullopt;
}

// What a sweep's own warnings say, after what was asked of it.
void SayWarnings(const TSession& Session) {
    if (const std::string warning = Session.SweepWarning(); !warning.empty()) Say(warning);
    if (const std::string warning = Session.ReflectionWarning(); !warning.empty()) Say(warning);
}

} // namespace

int Match(const TRun& Run, const std::string& SweepFile, const TMatchAsk& Ask) {
    TSession session(Run.Prefs, QString());
    if (const std::optional<int> code = SweepOrOpen(session, Run, SweepFile)) return *code;
    const std::vector<orvi::TSweepLoad> sweep =
        orvi::SweepLoads(session.Measurement().Points(), session.Signs().Signs);
    const std::optional<size_t> at = orvi::PointNearest(sweep, Ask.MHz);
    const std::string asked = orvi::FormatShortest(Ask.MHz) + " MHz";
    if (!at)
        return Fail(kExitNotFound, "--match " + asked + " lies outside the sweep, " +
                                       orvi::SweepSpanText(sweep) + ": sweep a band that holds it");
    const orvi::TSweepLoad& p = sweep[*at];
    if (!p.Load) return Fail(kExitNotFound, "--match " + asked + ": the point there measured no load");
    const orvi::TMatchAt m = orvi::DesignMatches(p.FrequencyMHz, p.Rs, p.AbsXs, p.Told, Ask.SystemOhms);
    std::fputs(orvi::MatchCsv(m, sweep).c_str(), stdout);
    if (m.Designs.empty()) Say(orvi::NoMatchText(m));
    if (const std::string advice = orvi::SignAdvice(m); !advice.empty()) Say(advice);
    SayWarnings(session);
    return kExitOk;
}

int Trim(const TRun& Run, const std::string& SweepFile, const TTrimAsk& Ask) {
    TSession session(Run.Prefs, QString());
    if (const std::optional<int> code = SweepOrOpen(session, Run, SweepFile)) return *code;
    const std::vector<orvi::TSweepLoad> sweep =
        orvi::SweepLoads(session.Measurement().Points(), session.Signs().Signs);
    const std::optional<orvi::TResonance> r = orvi::FindResonance(sweep);
    if (!r)
        return Fail(kExitNotFound, "--trim: no resonance within the sweep, " + orvi::SweepSpanText(sweep) +
                                       ": |X| is least at its end; sweep a wider band");
    const std::string line = orvi::TrimText(r->FrequencyMHz, Ask.TargetMHz, Ask.LengthMetres);
    std::printf("%s\n(found %s)\n", line.c_str(), orvi::ResonanceWayText(r->Way).c_str());
    SayWarnings(session);
    return kExitOk;
}

int Calibrate(const TRun& Run, orvi::TStandard Standard) {
    const std::string& path = Run.CalibrationPath;
    const std::string name(orvi::StandardName(Standard));
    TSession session(Run.Prefs, QString());
    TCalibrationState& state = session.Calibration();
    // A file there is replaced only by a calibration of its own settings; checked before any sweep.
    const QFileInfo at(QString::fromStdString(path));
    if (at.exists() || at.isSymLink()) {
        orvi::TCalibration into;
        if (const std::optional<int> code = ReadCalibration(path, into)) return *code;
        if (const std::string refusal = orvi::ReplaceRefusal(into, Run.Sweep, Standard); !refusal.empty())
            return Fail(kExitUsage, "Cannot take the " + name + " into '" + path + "': " + refusal);
        state.Hold(std::move(into), AbsolutePath(path));
    }
    TWait wait;
    wait.Wanted = static_cast<uint64_t>(orvi::kSweepsPerStandard);
    bool taken = false;
    wait.Done = [&] { return taken; };
    QObject::connect(&state, &TCalibrationState::StandardTaken, &session, [&] { taken = true; });
    // The sweeps are of the standard's own settings: only a damaged sample refuses one.
    QObject::connect(&state, &TCalibrationState::SweepRefused, &session, [&](const QString& Why) {
        if (!wait.Refusal)
            wait.Refusal =
                Fail(kExitRejected, "Sweep " + std::to_string(session.Measurement().SweepsConfirmed()) +
                                        " of the " + name + ": " + Why.toStdString() +
                                        "; the standard is not taken, '" + path + "' is left as it was.");
    });
    // A standard that reads as another is not taken, and the file is not written.
    QObject::connect(&state, &TCalibrationState::StandardRefused, &session, [&](const QString& Why) {
        if (!wait.Refusal)
            wait.Refusal =
                Fail(kExitRejected, QString(Why).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString() +
                                        " '" + path + "' is left as it was.");
    });
    state.BeginMeasure(Standard, Run.Sweep, orvi::kSweepsPerStandard);
    if (const std::optional<int> code = Sweep(session, Run, wait)) return *code;
    const QString failure = state.Save(QString::fromStdString(path));
    if (!failure.isEmpty()) return Fail(kExitWrite, failure.toStdString());
    if (const std::string swapped = orvi::SwapNote(*state.Calibration()); !swapped.empty()) Say(swapped);
    std::printf("Took the %s, the average of %d sweeps, into '%s': %s\n", name.c_str(),
                orvi::kSweepsPerStandard, path.c_str(),
                orvi::CalibrationSummary(*state.Calibration()).c_str());
    return kExitOk;
}

int Dtf(const TRun& Run, const std::string& File, const TDtfAsk& Ask) {
    const orvi::THarmonicPlan& plan = Ask.Plan;
    TSession session(Run.Prefs, QString());
    // The harmonic grid is swept in place of the range as set, as the window's view plans it.
    if (const std::string refusal =
            session.RequestBand(TBandOwner::Dtf, {plan.StartKHz, plan.EndKHz, plan.Steps});
        !refusal.empty())
        return Fail(kExitUsage, "--dtf: " + refusal);
    if (const std::optional<int> code = UseCalibration(Run, session)) return *code;
    if (const std::optional<int> code = SweepOnce(session, Run)) return *code;

    const double resolution = orvi::ResolutionMetres(plan.StepHz, plan.Steps, Ask.VelocityFactor);
    orvi::TDistanceSettings settings;
    settings.StepHz = plan.StepHz;
    settings.Points = plan.Steps;
    settings.VelocityFactor = Ask.VelocityFactor;
    settings.MaxMetres = Ask.MaxMetres;
    settings.Samples = orvi::DistanceSamples(Ask.MaxMetres, resolution);
    orvi::TDistanceTransform transform;
    transform.Prepare(settings);
    std::vector<double> re;
    orvi::RealParts(session.Measurement().Points(), re);
    std::vector<double> impulse(static_cast<size_t>(settings.Samples));
    std::vector<double> step(impulse.size());
    transform.Run(re, impulse, step);

    const QString failure = WriteWholeFile(
        QString::fromStdString(File), QByteArray::fromStdString(orvi::DistanceCsv(transform, impulse, step)));
    if (!failure.isEmpty()) return Fail(kExitWrite, failure.toStdString());
    if (const std::string warning = session.SweepWarning(); !warning.empty()) Say(warning);
    if (const std::string warning = session.ReflectionWarning(); !warning.empty()) Say(warning);
    if (const std::string warning = session.CalibrationWarning(); !warning.empty()) Say(warning);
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
    if (const std::string note = session.CalibrationNote(); !note.empty()) line += " (" + note + ")";
    std::printf("%s\n", line.c_str());
    return kExitOk;
}

} // namespace clisweep
