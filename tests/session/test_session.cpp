// SPDX-License-Identifier: GPL-3.0-or-later
// The measuring session with no window at all: what follows from the simulator's sweeps, each change
// told once, the request checked before it is stored, the band swept in its place changing hands,
// and an export equal to the command line's. Against the simulated instrument on a pseudo-terminal.
#include "../idealcalibration.h"
#include "core/bandedges.h"
#include "core/calibration.h"
#include "core/calibrationfile.h"
#include "core/reactancesign.h"
#include "core/reference.h"
#include "core/sweepexport.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "session/session.h"
#include "sim/feedline.h"
#include "sim/load.h"
#include "sim/model.h"
#include "sim/simulator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace test_session {

using orvi::sim::TLoadModel;
using orvi::sim::TSimOptions;
using orvi::sim::TSimulator;

namespace {

constexpr int32_t kStartKHz = 10000;
constexpr int32_t kEndKHz = 20000;
constexpr int32_t kSteps = 200;
constexpr int32_t kClock = orvi::kDefaultDDSClockHz;

std::unique_ptr<TSimulator> StartedSim(const orvi::sim::TLoad& Load) {
    TSimOptions o;
    o.Load = Load;
    o.Pacing.Enabled = false; // what the session makes of a sweep, not how fast the line brings it
    auto sim = std::make_unique<TSimulator>(o);
    sim->Start();
    return sim;
}

orvi::TPreferences Prefs(int32_t StartKHz = kStartKHz, int32_t EndKHz = kEndKHz, int32_t Steps = kSteps) {
    orvi::TPreferences p;
    p.StartKHz = StartKHz;
    p.EndKHz = EndKHz;
    p.Steps = Steps;
    p.DDSClockHz = kClock;
    return p;
}

orvi::PortEntry PortOf(const TSimulator& Sim) {
    return {Sim.SlavePath(), -1, Sim.SlavePath()};
}

// Every Changed the session emits, in order.
struct TChangeLog {
    explicit TChangeLog(TSession& Session) {
        QObject::connect(&Session, &TSession::Changed, &Session,
                         [this](TSession::TChanges What) { All.push_back(What); });
    }
    int Carrying(TSession::TChanges Flag) const {
        return int(std::count_if(All.begin(), All.end(), [Flag](auto C) { return (C & Flag) != 0; }));
    }
    QString Text() const {
        QStringList s;
        for (TSession::TChanges c : All)
            s << QString::number(c, 2);
        return s.join(' ');
    }
    std::vector<TSession::TChanges> All;
};

// Runs until Count more sweeps have been taken, then stops: nothing more arrives after.
bool TakeSweeps(TSession& Session, const TSimulator& Sim, uint64_t Count = 1) {
    const uint64_t wanted = Session.Measurement().SweepsTaken() + Count;
    if (!Session.Start(PortOf(Sim))) return false;
    const bool taken = QTest::qWaitFor([&] { return Session.Measurement().SweepsTaken() >= wanted; }, 20000);
    Session.Stop();
    return taken;
}

std::vector<TVNAEntry> Points(const TSession& Session) {
    return orvi::CopyPoints(Session.Measurement().Points());
}

// The resonant antenna with a part in series, point by point.
orvi::sim::TLoadTable ResonantWith(const orvi::TProbe& Part) {
    std::vector<orvi::sim::TLoadPoint> table;
    for (int i = 0; i <= 2400; ++i) {
        const double hz = 9e6 + i * 5e3;
        const orvi::sim::TComplex g = orvi::sim::Reflection(TLoadModel::Resonant, hz);
        const orvi::sim::TComplex z = orvi::sim::kReferenceOhms * (1.0 + g) / (1.0 - g);
        const orvi::sim::TComplex with = z + orvi::sim::TComplex(0.0, orvi::ProbeReactance(Part, hz / 1e6));
        table.push_back({hz, orvi::sim::ReflectionFromImpedance(with)});
    }
    return orvi::sim::TLoadTable(std::move(table));
}

// The text with its head's date line made neutral; the text unchanged when that line is not there.
QStringList WithoutDate(const QString& Text) {
    QStringList lines = Text.split('\n');
    const QString date = QStringLiteral("! Date: ");
    if (lines.size() > 1 && lines[1].startsWith(date) &&
        orvi::IsIsoDateTimeUtc(lines[1].mid(date.size()).toStdString()))
        lines[1] = date + "TIME";
    return lines;
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT

private slots:
    // A standard counts only sweeps taken after its measurement began: the sweep on screen then (of
    // the open, on the port before), which the line bears out only later, does not count.
    void standardCountsOnlySweepsTakenAfterItBegan() {
        const auto sim = StartedSim(TLoadModel::Open);
        TSession session(Prefs(), {});
        TCalibrationState& cal = session.Calibration();
        const orvi::TSweepRequest sweep{kStartKHz, kEndKHz, kSteps, kClock};
        bool begun = false;
        QObject::connect(&session, &TSession::Changed, &session, [&](TSession::TChanges What) {
            if (begun || !(What & TSession::chPoints)) return;
            begun = true;
            QCOMPARE(session.Measurement().SweepsConfirmed(), uint64_t(0));
            sim->SetLoad(TLoadModel::Short);
            cal.BeginMeasure(orvi::TStandard::Short, sweep, 1);
        });
        bool taken = false;
        QObject::connect(&cal, &TCalibrationState::StandardTaken, &session, [&] { taken = true; });
        QVERIFY(session.Start(PortOf(*sim)));
        QVERIFY(QTest::qWaitFor([&] { return taken; }, 20000));
        session.Stop();
        QVERIFY(begun);
        const double hz = orvi::PointFrequencyMHz(kStartKHz, kEndKHz, kSteps, 0) * 1e6;
        const orvi::sim::TWords shorted =
            orvi::sim::ReflectionToWords(orvi::sim::Reflection(TLoadModel::Short, hz));
        const orvi::sim::TWords open =
            orvi::sim::ReflectionToWords(orvi::sim::Reflection(TLoadModel::Open, hz));
        QVERIFY(std::abs(double(open.Phase) - double(shorted.Phase)) > 100.0);
        QVERIFY2(std::fabs(cal.Calibration()->Of(orvi::TStandard::Short).Phase[0] - shorted.Phase) <= 1.0,
                 qPrintable(QString::number(cal.Calibration()->Of(orvi::TStandard::Short).Phase[0])));
    }

    // The derived results of a sweep are those of its points: the lowest SWR where the points have
    // it (the last of equal minima), the band edges as worked out from the points, a sign per point.
    void derivedResultsOfTheSweep_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("edges");
        QTest::newRow("resonant antenna") << int(TLoadModel::Resonant) << true;
        QTest::newRow("50-ohm load") << int(TLoadModel::Load50) << true;
        QTest::newRow("open") << int(TLoadModel::Open) << false;
    }
    void derivedResultsOfTheSweep() {
        QFETCH(int, model);
        QFETCH(bool, edges);
        const auto sim = StartedSim(TLoadModel(model));
        TSession session(Prefs(), {});
        QCOMPARE(session.LowSWRIndex(), -1); // nothing before the first sweep
        QVERIFY(session.BandEdgeLines().empty());
        QVERIFY(TakeSweeps(session, *sim));

        const std::vector<TVNAEntry> points = Points(session);
        QCOMPARE(int(points.size()), kSteps);
        int32_t low = -1;
        double lowSWR = orvi::kLowSWRStart;
        for (int32_t i = 0; i < kSteps; ++i)
            if (points[size_t(i)].FSWR <= lowSWR) {
                lowSWR = points[size_t(i)].FSWR;
                low = i;
            }
        QCOMPARE(session.LowSWRIndex(), low);
        if (TLoadModel(model) == TLoadModel::Resonant) {
            const double stepMHz = (kEndKHz - kStartKHz) / 1000.0 / kSteps;
            QVERIFY2(std::abs(points[size_t(low)].FFrequency - orvi::sim::kResonantHz / 1e6) <= stepMHz,
                     qPrintable(QString::number(points[size_t(low)].FFrequency)));
        }
        QCOMPARE(session.BandEdgeLines(), orvi::BandEdgeLines(points));
        QCOMPARE(!session.BandEdgeLines().empty(), edges);
        QCOMPARE(session.Signs().Signs.size(), size_t(kSteps));
        QCOMPARE(session.SignReadings().size(), size_t(kSteps));
        QCOMPARE(session.Signs().Signs,
                 orvi::TellSigns(orvi::SignReadings(points), orvi::TSignBasis::Uncalibrated));
    }

    // A load that reflects more than it is sent (a negative resistance; -60 ohms gives the all-zero
    // reply, every word clamped to 0) has no finite SWR: no point is the lowest SWR, there is no band,
    // the count and what to do are said, and the export writes "inf" and says it in its head. The CSV
    // reads back as the same points.
    void aboveFullReflectionIsNoLoad_data() {
        QTest::addColumn<double>("ohms");
        QTest::addColumn<bool>("allZero");
        QTest::newRow("-25 ohms, |S11| = 3") << -25.0 << false;
        QTest::newRow("-60 ohms: the all-zero reply") << -60.0 << true;
    }
    void aboveFullReflectionIsNoLoad() {
        QFETCH(double, ohms);
        QFETCH(bool, allZero);
        const auto sim = StartedSim(orvi::sim::TImpedance{orvi::sim::TComplex(ohms, 0.0)});
        TSession session(Prefs(), {});
        QVERIFY(TakeSweeps(session, *sim));
        const uint8_t* raw = session.Measurement().Raw();
        QCOMPARE(
            std::all_of(raw, raw + size_t(kSteps) * orvi::kBytesPerSample, [](uint8_t B) { return B == 0; }),
            allZero);
        for (const TVNAEntry& e : Points(session)) {
            QVERIFY2(std::isinf(e.FSWR), qPrintable(QString::number(e.FSWR)));
            QVERIFY(orvi::PointKind(e) == orvi::TPointKind::AboveFullReflection);
        }
        QCOMPARE(session.LowSWRIndex(), -1);
        QCOMPARE(session.BandEdgeLines(), std::vector<std::string>{});
        QCOMPARE(session.AboveFullReflectionCount(), kSteps);
        const std::string warning =
            "200 points read above full reflection: calibrate, check the bridge and the cable";
        QCOMPARE(session.ReflectionWarning(), warning);

        const auto fixed = std::chrono::sys_days{std::chrono::year{2026} / 12 / 17};
        const orvi::TExportText touchstone = session.ExportSweep(orvi::TExportKind::Touchstone, false, fixed);
        QVERIFY2(touchstone.Ok(), touchstone.Message.c_str());
        QVERIFY(QString::fromStdString(touchstone.Text)
                    .contains("\n! Warning: " + QString::fromStdString(warning) + "\n"));
        QVERIFY(!QString::fromStdString(touchstone.Text).contains("! SWR <"));

        const orvi::TExportText csv = session.ExportSweep(orvi::TExportKind::Csv, false, fixed);
        QVERIFY2(csv.Ok(), csv.Message.c_str());
        const QStringList rows = QString::fromStdString(csv.Text).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), kSteps + 1);
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const QStringList fields = rows[i].split(',');
            // SWR "inf"; |Z|, Rs and Q, no load's, "nan".
            QVERIFY2(fields[1] == "inf" && fields[4] == "nan" && fields[5] == "nan" && fields[9] == "nan",
                     qPrintable(rows[i]));
        }
        const orvi::TReferenceRead back = orvi::ReadReference(csv.Text, orvi::TReferenceKind::Csv);
        QVERIFY2(back.Trace, back.Message.c_str());
        QCOMPARE(int(back.Trace->Points.size()), kSteps);
        for (const TVNAEntry& e : back.Trace->Points) {
            QVERIFY(std::isinf(e.FSWR));
            QVERIFY(orvi::PointKind(e) == orvi::TPointKind::AboveFullReflection);
        }
    }

    // A saved sweep is counted as a measured one: its |S11| = 3 points read above full reflection, and
    // the one that is a load is the lowest SWR.
    void savedPointsAboveFullReflectionCounted() {
        const orvi::TReferenceRead read = orvi::ReadReference(
            "# MHz S MA R 50\n10 3 0\n11 0.5 90\n12 3 180\n", orvi::TReferenceKind::Touchstone);
        QVERIFY2(read.Trace, read.Message.c_str());
        TSession session(Prefs(), {});
        session.Measurement().ShowSaved(read.Trace->Points, {10000, 13000, 3, kClock}, "saved.s1p");
        QCOMPARE(session.AboveFullReflectionCount(), 2);
        QCOMPARE(
            session.ReflectionWarning(),
            std::string("2 points read above full reflection: calibrate, check the bridge and the cable"));
        QCOMPARE(session.LowSWRIndex(), 1);
        QVERIFY(std::isinf(session.Measurement().Points().Get(0)->FSWR));
    }

    // A saved sweep whose file carries its signs shows them until a sweep is taken; that sweep's signs
    // are told from its own turning again.
    void fileSignsGiveWayToASweep() {
        QTemporaryDir dir;
        const QString path = dir.filePath("analyser.s1p");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# MHz S MA R 50\n10 0.2371 -30\n11 0.2371 30\n12 0.2371 -30\n");
        file.close();
        TSession session(Prefs(), {});
        const TSession::TFileOutcome opened = session.OpenSweepFile(path);
        QCOMPARE(opened.Refusal, std::string());
        QCOMPARE(opened.Warning, std::string());
        QVERIFY(session.SignsFromFile());
        const orvi::TToldSign minus{orvi::TSign::Negative, orvi::TSignGrade::FromFile, 1.0};
        const orvi::TToldSign plus{orvi::TSign::Positive, orvi::TSignGrade::FromFile, 1.0};
        QVERIFY(session.Signs().Signs == (std::vector<orvi::TToldSign>{minus, plus, minus}));

        const auto sim = StartedSim(TLoadModel::Resonant);
        QVERIFY(TakeSweeps(session, *sim));
        QVERIFY(!session.SignsFromFile());
        QCOMPARE(session.Signs().Signs,
                 orvi::TellSigns(session.SignReadings(), orvi::TSignBasis::Uncalibrated));
    }

    // Each sweep taken is told once, as new points and nothing else; the run's start and end once each.
    void eachSweepTakenToldOnce() {
        const auto sim = StartedSim(TLoadModel::Resonant);
        TSession session(Prefs(), {});
        TChangeLog log(session);
        QVERIFY(TakeSweeps(session, *sim, 3));
        const uint64_t taken = session.Measurement().SweepsTaken();
        QVERIFY(taken >= 3);
        QCOMPARE(log.All.size(), size_t(taken + 2));
        QCOMPARE(log.All.front(), TSession::TChanges(TSession::chRun));
        QCOMPARE(log.All.back(), TSession::TChanges(TSession::chRun));
        for (size_t i = 1; i + 1 < log.All.size(); ++i)
            QCOMPARE(log.All[i], TSession::TChanges(TSession::chPoints));
        QCOMPARE(session.Revision(), taken);
    }

    // The running average starts afresh at Start and on a load changed beyond noise: the sweeps of
    // one load are averaged and counted, and the points after either show the load on the port alone
    // (the ideal bridge's words do not vary, so its average is the sweep as it came).
    void averageStartsAfresh() {
        const auto sim = StartedSim(orvi::sim::TImpedance{{50.0, 0.0}});
        TSession session(Prefs(), {});
        TMeasurement& measure = session.Measurement();
        measure.SetAveraging(8);
        const auto alone = [&] {
            const TVNAList& points = measure.Points();
            for (int32_t i = 0; i < points.Count(); ++i) {
                const orvi::TRawSample raw = orvi::DecodeSample(measure.Raw() + i * kBytesPerSample);
                if (points.Get(i)->FADCAngle != raw.Phase || points.Get(i)->FADCMagnitude != raw.Magnitude)
                    return false;
            }
            return points.Count() == kSteps;
        };
        QVERIFY(TakeSweeps(session, *sim, 2));
        QVERIFY(measure.SweepsAveraged() >= 2);
        // Start again on the same load: the average begins with the run.
        QVERIFY(TakeSweeps(session, *sim, 1));
        QCOMPARE(measure.SweepsAveraged(), 1);
        // Loads changed while sweeping; a load within noise of the one before goes on averaging.
        const struct {
            orvi::sim::TLoad Load;
            bool New;
        } loads[] = {{orvi::sim::TImpedance{{25.0, 25.0}}, true},
                     {orvi::sim::TImpedance{{25.0, 25.01}}, false}};
        QVERIFY(session.Start(PortOf(*sim)));
        for (const auto& load : loads) {
            const int32_t before = measure.SweepsAveraged();
            const uint64_t taken = measure.SweepsTaken();
            sim->SetLoad(load.Load);
            // Two sweeps on: the first may have been asked of the load before.
            QVERIFY(QTest::qWaitFor([&] { return measure.SweepsTaken() >= taken + 2; }, 20000));
            QVERIFY(alone());
            if (load.New)
                QVERIFY(measure.SweepsAveraged() <= int32_t(measure.SweepsTaken() - taken));
            else
                QVERIFY(measure.SweepsAveraged() > before || measure.SweepsAveraged() == 8);
        }
        session.Stop();
    }

    // Opening a calibration and switching it off each convert the sweep on screen again, told once
    // as both; switching it off twice tells nothing the second time.
    void calibrationChangesToldOnce() {
        QTemporaryDir dir;
        const QString file = dir.filePath("ideal.cal");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(IdealCalibrationText({kStartKHz, kEndKHz, kSteps, kClock})) > 0);
        }
        const auto sim = StartedSim(orvi::sim::TImpedance{{100.0, 0.0}});
        TSession session(Prefs(), {});
        QVERIFY(TakeSweeps(session, *sim));
        const std::vector<TVNAEntry> uncorrected = Points(session);
        const TSession::TChanges both = TSession::chCalibration | TSession::chPoints;

        TChangeLog log(session);
        QCOMPARE(session.Calibration().Open(file), QString());
        QVERIFY2(log.All == std::vector<TSession::TChanges>{both}, qPrintable(log.Text()));
        QVERIFY(session.Measurement().Corrected());
        // 100 ohms, corrected by the ideal standards: SWR 2 at every point.
        for (const TVNAEntry& e : Points(session))
            QVERIFY2(std::abs(e.FSWR - 2.0) < 0.05, qPrintable(QString::number(e.FSWR)));

        log.All.clear();
        session.Calibration().SetUse(false);
        QVERIFY2(log.All == std::vector<TSession::TChanges>{both}, qPrintable(log.Text()));
        QVERIFY(!session.Measurement().Corrected());
        const std::vector<TVNAEntry> again = Points(session);
        QCOMPARE(again.size(), uncorrected.size());
        for (size_t i = 0; i < again.size(); ++i)
            QCOMPARE(again[i].FSWR, uncorrected[i].FSWR);

        log.All.clear();
        session.Calibration().SetUse(false);
        QVERIFY2(log.All.empty(), qPrintable(log.Text()));
    }

    // A part in series decides the signs with the next sweep begun after it was fitted, once the line
    // has borne it out: told once; the signs it was sure of are the model's, shown on the load alone.
    void probeDecidesWithTheNextSweep() {
        const auto sim = StartedSim(TLoadModel::Resonant);
        TSession session(Prefs(), {});
        QVERIFY(TakeSweeps(session, *sim));
        const orvi::TProbe part{orvi::TProbe::TKind::Capacitor, 100e-12};
        TChangeLog log(session);
        QCOMPARE(session.Probe().Arm(part), QString());
        QVERIFY(log.All.empty());
        QVERIFY(!session.Signs().Probed);

        sim->SetLoad(ResonantWith(part));
        session.Probe().PartFitted();
        QVERIFY(TakeSweeps(session, *sim, 2));
        QCOMPARE(log.Carrying(TSession::chSigns), 1);
        // The decision comes when the line has borne the sweep out, after its points.
        const auto shown = std::find_if(log.All.begin(), log.All.end(),
                                        [](auto C) { return (C & TSession::chPoints) != 0; });
        const auto decided =
            std::find_if(log.All.begin(), log.All.end(), [](auto C) { return (C & TSession::chSigns) != 0; });
        QVERIFY(shown != log.All.end() && decided != log.All.end() && shown < decided);
        QCOMPARE(*decided, TSession::TChanges(TSession::chSigns));
        // The decisions are of the load alone: shown once the part is off again.
        QVERIFY(!session.Signs().Probed);
        sim->SetLoad(TLoadModel::Resonant);
        QVERIFY(TakeSweeps(session, *sim));

        const TScreenSigns& signs = session.Signs();
        QVERIFY(signs.Probed);
        const std::vector<TVNAEntry> points = Points(session);
        QCOMPARE(signs.Signs.size(), points.size());
        int sure = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const std::vector<orvi::TToldSign>& probed =
                session.Probe().SignsFor(session.Measurement().Request());
            if (i >= probed.size() || probed[i].Grade != orvi::TSignGrade::Sure) continue;
            ++sure;
            QCOMPARE(signs.Signs[i], probed[i]);
            // The series RLC is capacitive below its resonance, inductive above.
            QCOMPARE(probed[i].Sign, points[i].FFrequency < orvi::sim::kResonantHz / 1e6
                                         ? orvi::TSign::Negative
                                         : orvi::TSign::Positive);
        }
        QVERIFY2(sure > kSteps / 2, qPrintable(QString::number(sure)));
    }

    // The probe is a measurement: a sweep begun before the user said the part was fitted is not the
    // one with it; a sweep that reads as neither sign with the part is refused and tells nothing; the
    // decisions hold while the sweep on screen reads as the load they were made for (the part on or
    // off), and are dropped, and said so, once the load is another.
    void probeTakesOnlyTheSweepWithThePart_data() {
        QTest::addColumn<bool>("fitted"); // the user said the part was fitted before the sweep
        QTest::addColumn<int>(
            "withPart"); // the load swept as the one with the part: 0 none, 1 the part, 2 half of it
        QTest::addColumn<QString>("told"); // how the message begins; empty: none
        QTest::addColumn<bool>("probed");
        QTest::newRow("not said fitted") << false << 1 << QString() << false;
        QTest::newRow("said fitted, not fitted")
            << true << 0
            << "The sweep with the part matches neither sign: is it in series, and of the value given?"
            << false;
        QTest::newRow("another value")
            << true << 2 << "The sweep with the part matches neither sign" << false;
        QTest::newRow("fitted") << true << 1 << "The part told the sign of X at " << true;
    }
    void probeTakesOnlyTheSweepWithThePart() {
        QFETCH(bool, fitted);
        QFETCH(int, withPart);
        QFETCH(QString, told);
        QFETCH(bool, probed);
        const orvi::TProbe part{orvi::TProbe::TKind::Capacitor, 100e-12};
        const orvi::TProbe half{orvi::TProbe::TKind::Capacitor, 50e-12};
        const auto sim = StartedSim(TLoadModel::Resonant);
        TSession session(Prefs(), {});
        QVERIFY(TakeSweeps(session, *sim));
        QStringList messages;
        connect(&session, &TSession::Told, this, [&](const QString& M) { messages << M; });
        QCOMPARE(session.Probe().Arm(part), QString());
        if (withPart == 1) sim->SetLoad(ResonantWith(part));
        if (withPart == 2) sim->SetLoad(ResonantWith(half));
        if (fitted) session.Probe().PartFitted();
        QVERIFY(TakeSweeps(session, *sim, 2));
        QCOMPARE(messages.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty()) QVERIFY2(messages[0].startsWith(told), qPrintable(messages[0]));
        QCOMPARE(session.Probe().Armed(), !fitted);
        const std::vector<orvi::TToldSign>& decided =
            session.Probe().SignsFor(session.Measurement().Request());
        QCOMPARE(!decided.empty(), probed);
        if (!probed) {
            QVERIFY(!session.Signs().Probed);
            return;
        }
        // The part taken off: the load alone reads as before, and the decisions show on it.
        sim->SetLoad(TLoadModel::Resonant);
        QVERIFY(TakeSweeps(session, *sim));
        QVERIFY(session.Signs().Probed);
        QCOMPARE(messages.size(), 1);
        // Another load in its place: dropped at once, in the chart's signs and the export alike.
        sim->SetLoad(orvi::sim::TImpedance{{50.0, 50.0}});
        QVERIFY(TakeSweeps(session, *sim));
        QCOMPARE(messages.size(), 2);
        QVERIFY2(
            messages[1].startsWith("The sweep on screen no longer reads as the load the part told the sign "
                                   "of: its signs are dropped."),
            qPrintable(messages[1]));
        QVERIFY(!session.Signs().Probed);
        QVERIFY(session.Probe().SignsFor(session.Measurement().Request()).empty());
        // Nor do they come back with the load they were made for.
        sim->SetLoad(TLoadModel::Resonant);
        QVERIFY(TakeSweeps(session, *sim));
        QVERIFY(!session.Signs().Probed);
    }

    // Without a calibration a fixed load through the typical bridge reads as turning (its own errors
    // turn with frequency): no sign is told, and why is said at every point.
    void uncalibratedBridgeTellsNoSign_data() {
        QTest::addColumn<double>("x");
        QTest::newRow("50-j50") << -50.0;
        QTest::newRow("50+j50") << 50.0;
    }
    void uncalibratedBridgeTellsNoSign() {
        QFETCH(double, x);
        TSimOptions o;
        o.Load = orvi::sim::TImpedance{{50.0, x}};
        o.Bridge = orvi::sim::TBridge::Typical;
        o.Pacing.Enabled = false;
        TSimulator sim(o);
        sim.Start();
        TSession session(Prefs(1000, 30000, 300), {});
        QVERIFY(TakeSweeps(session, sim));
        const std::vector<orvi::TToldSign>& signs = session.Signs().Signs;
        QCOMPARE(signs.size(), size_t(300));
        for (const orvi::TToldSign& s : signs) {
            QCOMPARE(s.Grade, orvi::TSignGrade::Unknown);
            QCOMPARE(s.Why, orvi::TSignWhy::BridgeErrors);
        }
    }

    // Storing the reference and moving a marker are told once each; a marker put where it is tells
    // nothing. Neither moves what follows from the points: it is not worked out again.
    // Zoom takes the band between the markers as the range, both ends at once, told once; the
    // markers keep their frequencies, which are its ends.
    void zoomTakesBothEndsOnce() {
        const auto sim = StartedSim(TLoadModel::Resonant);
        TSession session(Prefs(), {});
        QVERIFY(TakeSweeps(session, *sim));
        session.PlaceMarker(1, 150);
        session.PlaceMarker(2, 50);
        const double low = session.Markers().Marker(2).FreqMHz;
        const double high = session.Markers().Marker(1).FreqMHz;
        TChangeLog log(session);
        std::string refusal;
        QVERIFY(session.ZoomToMarkers(refusal));
        QVERIFY(refusal.empty());
        QVERIFY2(log.All == std::vector<TSession::TChanges>{TSession::chRequest}, qPrintable(log.Text()));
        QVERIFY(std::abs(session.Setting(TRequestField::Start) - low * 1000) <= 0.5);
        QVERIFY(std::abs(session.Setting(TRequestField::End) - high * 1000) <= 0.5);
        QCOMPARE(session.Markers().Marker(2).FreqMHz, low);
        QCOMPARE(session.Markers().Marker(1).FreqMHz, high);
    }

    // The marker searches on the simulator's multi-band antenna, 1-30 MHz: the next minimum of the SWR
    // steps through its five dips in turn, each within a point of where the model's SWR is lowest,
    // then finds none; going down it takes them the other way; X = 0 lies by each dip; and SWR 2 is
    // crossed first just below the lowest dip.
    void markerSearchFindsTheMultiBandDips() {
        const auto sim = StartedSim(TLoadModel::MultiBand);
        TSession session(Prefs(1000, 30000, 500), {});
        QVERIFY(TakeSweeps(session, *sim));
        const double step = 29.0 / 500;
        const auto swrAt = [](double MHz) {
            const double g = std::abs(orvi::sim::Reflection(TLoadModel::MultiBand, MHz * 1e6));
            return (1 + g) / (1 - g);
        };
        // The model's lowest SWR near each design dip, by golden section.
        std::vector<double> lowest;
        for (const double hz : orvi::sim::MultiBandDipsHz()) {
            double a = hz / 1e6 - 0.8, b = hz / 1e6 + 0.8;
            for (int i = 0; i < 100; ++i) {
                const double m1 = b - (b - a) / 1.618034, m2 = a + (b - a) / 1.618034;
                (swrAt(m1) < swrAt(m2) ? b : a) = swrAt(m1) < swrAt(m2) ? m2 : m1;
            }
            lowest.push_back((a + b) / 2);
        }
        const auto freq = [&] { return session.Markers().Marker(1).FreqMHz; };
        for (const double want : lowest) {
            QVERIFY(session.SearchMarker(1, orvi::TMarkerSearch::Minimum, cvSWR, true));
            QVERIFY2(std::abs(freq() - want) <= 1.01 * step,
                     qPrintable(QString("%1 for %2").arg(freq()).arg(want)));
            QCOMPARE(session.Markers().Active(), 1);
        }
        const int32_t last = session.Markers().Index(1);
        QVERIFY(!session.SearchMarker(1, orvi::TMarkerSearch::Minimum, cvSWR, true));
        QCOMPARE(session.Markers().Index(1), last);
        for (auto want = lowest.rbegin() + 1; want != lowest.rend(); ++want) {
            QVERIFY(session.SearchMarker(1, orvi::TMarkerSearch::Minimum, cvSWR, false));
            QVERIFY2(std::abs(freq() - *want) <= 1.01 * step, qPrintable(QString::number(freq())));
        }
        // Marker 2 on its own, from the end down.
        QVERIFY(session.SearchMarker(2, orvi::TMarkerSearch::Minimum, cvSWR, false));
        QVERIFY(std::abs(session.Markers().Marker(2).FreqMHz - lowest.back()) <= 1.01 * step);
        QCOMPARE(session.Markers().Active(), 2);

        // X = 0 where the sign is told: each one found lies where the model's reactance changes its
        // sign (the dips, and the high-impedance turns between the fan's branches), and the dips are
        // among them.
        const auto reactance = [](double MHz) {
            const orvi::sim::TComplex g = orvi::sim::Reflection(TLoadModel::MultiBand, MHz * 1e6);
            return (50.0 * (1.0 + g) / (1.0 - g)).imag();
        };
        session.PlaceMarker(1, -1);
        std::vector<double> resonances;
        while (session.SearchMarker(1, orvi::TMarkerSearch::Resonance, cvSWR, true)) {
            const double at = freq();
            QVERIFY2((reactance(at - 3 * step) < 0) != (reactance(at + 3 * step) < 0),
                     qPrintable(QString::number(at)));
            resonances.push_back(at);
            QVERIFY(resonances.size() <= 10);
        }
        int dipsFound = 0;
        for (const double dip : lowest)
            dipsFound += std::any_of(resonances.begin(), resonances.end(),
                                     [&](double R) { return std::abs(R - dip) < 0.3; });
        QVERIFY2(dipsFound == 5, qPrintable(QString::number(dipsFound)));

        // SWR 2: first crossed falling into the lowest dip.
        session.PlaceMarker(1, -1);
        QVERIFY(session.SearchMarker(1, orvi::TMarkerSearch::SwrLevel, cvSWR, true, 2.0));
        QVERIFY(freq() < lowest[0]);
        QVERIFY2(std::abs(swrAt(freq()) - 2.0) < 0.3, qPrintable(QString::number(swrAt(freq()))));

        // A typed frequency: the nearest point; one outside the sweep moves nothing.
        QVERIFY(session.PlaceMarkerAt(2, 14.2));
        QVERIFY(std::abs(session.Markers().Marker(2).FreqMHz - 14.2) <= step / 2 + 1e-9);
        QVERIFY(!session.PlaceMarkerAt(2, 45.0));
        QVERIFY(std::abs(session.Markers().Marker(2).FreqMHz - 14.2) <= step / 2 + 1e-9);
    }

    void referenceAndMarkersToldOnce() {
        const auto sim = StartedSim(TLoadModel::Resonant);
        TSession session(Prefs(), {});
        QVERIFY(TakeSweeps(session, *sim));
        const std::vector<std::string> edges = session.BandEdgeLines();
        QVERIFY(!edges.empty());
        // Worked out once: asked again, the very same buffers.
        const std::string* edgesAt = session.BandEdgeLines().data();
        const orvi::TToldSign* signsAt = session.Signs().Signs.data();
        const orvi::TSignReading* readingsAt = session.SignReadings().data();
        QCOMPARE(session.BandEdgeLines().data(), edgesAt);
        QCOMPARE(session.Signs().Signs.data(), signsAt);

        TChangeLog log(session);
        const uint64_t revision = session.Revision();
        struct TStep {
            const char* What;
            std::function<void()> Do;
            std::vector<TSession::TChanges> Told;
        };
        const std::vector<TStep> steps{
            {"marker 1 placed", [&] { session.PlaceMarker(1, 40); }, {TSession::chMarkers}},
            {"marker 1 on the same point", [&] { session.PlaceMarker(1, 40); }, {}},
            {"marker 2 placed", [&] { session.PlaceMarker(2, 120); }, {TSession::chMarkers}},
            {"marker 2 on the same point", [&] { session.PlaceMarker(2, 120); }, {}},
            {"marker 1 moved", [&] { session.PlaceMarker(1, 41); }, {TSession::chMarkers}},
        };
        for (const TStep& step : steps) {
            log.All.clear();
            step.Do();
            QVERIFY2(log.All == step.Told, qPrintable(QString("%1: %2").arg(step.What, log.Text())));
            QCOMPARE(session.Revision(), revision);
            QCOMPARE(session.BandEdgeLines().data(), edgesAt);
            QCOMPARE(session.Signs().Signs.data(), signsAt);
            QCOMPARE(session.SignReadings().data(), readingsAt);
        }
        QCOMPARE(session.Markers().Index(1), 41);
        QCOMPARE(session.Markers().Index(2), 120);
        QCOMPARE(session.Markers().Active(), 1);

        log.All.clear();
        QVERIFY(session.Reference().Store(session.Measurement().Points()).Error.isEmpty());
        QVERIFY2(log.All == std::vector<TSession::TChanges>{TSession::chReference}, qPrintable(log.Text()));
        QCOMPARE(session.Revision(), revision + 1);
        QCOMPARE(session.Reference().Points().size(), size_t(kSteps));
        // The reference changes the picture, not the points: what follows from them is not worked out
        // again.
        QCOMPARE(session.BandEdgeLines(), edges);
        QCOMPARE(session.BandEdgeLines().data(), edgesAt);
        QCOMPARE(session.Signs().Signs.data(), signsAt);
        // A new sweep is new points: new results.
        QVERIFY(TakeSweeps(session, *sim));
        QVERIFY(session.Signs().Signs.data() != signsAt);
    }

    // A setting is checked, then stored: a refusal says why, stores nothing and tells nothing.
    void settingCheckedThenStored_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("tuning"); // a band of 20 to 21 MHz swept in place of the range
        QTest::addColumn<QString>("refusal");
        const int clock = int(TRequestField::DDSClock);
        QTest::newRow("clock below the end") << clock << 15000000 << false << "the end frequency 20";
        QTest::newRow("clock below the band")
            << clock << 20500000 << true << "Narrowed for tuning (View > Tune): ";
        QTest::newRow("end above the clock")
            << int(TRequestField::End) << 400001 << false << "end frequency 400.001";
        QTest::newRow("a good clock") << clock << 300000000 << true << "";
        QTest::newRow("a good end") << int(TRequestField::End) << 25000 << false << "";
    }
    void settingCheckedThenStored() {
        QFETCH(int, field);
        QFETCH(int, value);
        QFETCH(bool, tuning);
        QFETCH(QString, refusal);
        TSession session(Prefs(), {});
        if (tuning) QCOMPARE(session.RequestBand(TBandOwner::Tune, {20000, 21000, 100}), std::string());
        const TRequestField f = TRequestField(field);
        const int32_t before = session.Setting(f);
        const orvi::TSweepRequest requestBefore = session.Link().CheckingNewScanParameters();
        TChangeLog log(session);
        const QString said = QString::fromStdString(session.SetSetting(f, value));
        if (refusal.isEmpty()) {
            QCOMPARE(said, QString());
            QCOMPARE(session.Setting(f), value);
            QVERIFY2(log.All == std::vector<TSession::TChanges>{TSession::chRequest}, qPrintable(log.Text()));
            return;
        }
        QVERIFY2(said.contains(refusal), qPrintable(said));
        QCOMPARE(session.Setting(f), before);
        QVERIFY2(log.All.empty(), qPrintable(log.Text()));
        const orvi::TSweepRequest request = session.Link().CheckingNewScanParameters();
        QCOMPARE(request.EndKHz, requestBefore.EndKHz);
        QCOMPARE(request.ClockHz, requestBefore.ClockHz);
    }

    // The band swept in place of the range changes hands: the one that loses it is told once, with
    // why; the next request is the band while it has the place, then the range as set.
    void bandChangesHands() {
        TSession session(Prefs(), {});
        std::vector<std::pair<TBandOwner, QString>> lost;
        connect(&session, &TSession::BandTakenOver, this,
                [&](TBandOwner Owner, const QString& Why) { lost.emplace_back(Owner, Why); });
        const auto request = [&] {
            const orvi::TSweepRequest r = session.Link().CheckingNewScanParameters();
            return orvi::TNarrowBand{r.StartKHz, r.EndKHz, r.Steps};
        };
        const orvi::TNarrowBand range{kStartKHz, kEndKHz, kSteps};
        const orvi::TNarrowBand tune{14000, 14400, 100};
        const orvi::TNarrowBand dtf{100, 30000, 1000};

        QCOMPARE(session.RequestBand(TBandOwner::Tune, tune), std::string());
        QVERIFY(lost.empty());
        QCOMPARE(request(), tune);
        QCOMPARE(session.BandOwner(), std::optional(TBandOwner::Tune));

        QCOMPARE(session.RequestBand(TBandOwner::Dtf, dtf), std::string());
        QCOMPARE(lost.size(), size_t(1));
        QCOMPARE(lost[0].first, TBandOwner::Tune);
        QVERIFY2(lost[0].second.contains("distance to fault"), qPrintable(lost[0].second));
        QCOMPARE(request(), dtf);

        // A band beyond the clock is refused: the one that has the place keeps it.
        QVERIFY(!session.RequestBand(TBandOwner::Tune, {390000, 410000, 100}).empty());
        QCOMPARE(lost.size(), size_t(1));
        QCOMPARE(request(), dtf);

        session.SweepRangeAsSet("why");
        QCOMPARE(lost.size(), size_t(2));
        QCOMPARE(lost[1].first, TBandOwner::Dtf);
        QCOMPARE(lost[1].second, QStringLiteral("why"));
        QCOMPARE(request(), range);
        QCOMPARE(session.BandOwner(), std::nullopt);
        // Nothing has the place: nobody to tell.
        session.SweepRangeAsSet("again");
        QCOMPARE(lost.size(), size_t(2));
        // The settings as set were never touched by the bands.
        QCOMPARE(session.Setting(TRequestField::Start), kStartKHz);
        QCOMPARE(session.Setting(TRequestField::Steps), kSteps);
    }

    // The session's Touchstone export of a sweep is the file the command line writes for the same
    // sweep of the same load, byte for byte but for the moment it was written.
    // A series-RLC antenna behind 15 m of lossy coax: with the line taken off, at every point whose
    // sign at the port is told the antenna's Rs and signed Xs are its own within 5 % + 2 ohms; where
    // it is not told both antennas are kept, and the true one is among them within the same.
    void antennaAtItsFeedPoint_data() {
        QTest::addColumn<int>("startKHz");
        QTest::addColumn<int>("endKHz");
        QTest::newRow("13.5 to 15 MHz") << 13500 << 15000;
        QTest::newRow("13 to 15.5 MHz") << 13000 << 15500;
        QTest::newRow("14 to 14.35 MHz") << 14000 << 14350;
    }
    void antennaAtItsFeedPoint() {
        QFETCH(int, startKHz);
        QFETCH(int, endKHz);
        constexpr int32_t steps = 300;
        orvi::sim::TFeedLine coax;
        coax.Pieces = {{15.0, orvi::sim::kReferenceOhms}};
        coax.End = orvi::sim::TLineEnd::Model;
        coax.EndModel = TLoadModel::Resonant;
        const auto sim = StartedSim(coax);
        TSession session(Prefs(startKHz, endKHz, steps), {});
        TChangeLog log(session);
        QCOMPARE(session.SetFeedLine(orvi::FigureFeedLine(15.0, coax.VelocityFactor, coax.DbPer100mAt10MHz)),
                 std::string());
        QCOMPARE(log.Carrying(TSession::chFeedLine), 1);
        QVERIFY(TakeSweeps(session, *sim));

        const std::vector<orvi::TFeedPoint>& points = session.FeedPoints();
        QCOMPARE(int(points.size()), steps);
        QCOMPARE(session.ShownPoints().Count(), steps);
        int told = 0;
        int sure = 0;
        QStringList wrong;
        for (const orvi::TFeedPoint& p : points) {
            const orvi::sim::TComplex g = orvi::sim::Reflection(TLoadModel::Resonant, p.FrequencyMHz * 1e6);
            const orvi::sim::TComplex truth = orvi::sim::kReferenceOhms * (1.0 + g) / (1.0 - g);
            const auto near = [&](const orvi::TFeedCandidate& C) {
                return std::fabs(C.Rs - truth.real()) <= 0.05 * std::fabs(truth.real()) + 2.0 &&
                       std::fabs(C.Xs - truth.imag()) <= 0.05 * std::fabs(truth.imag()) + 2.0;
            };
            QVERIFY(p.Count == 1 || p.Count == 2);
            told += p.Count == 1;
            sure += p.Grade == orvi::TSignGrade::Sure;
            const auto antennas = p.Antennas();
            if (p.Count == 1 ? !near(antennas[0]) : !(near(antennas[0]) || near(antennas[1])))
                wrong << QString::fromStdString(orvi::FeedPointText(p)) +
                             QString(" (truth %1%2j%3)")
                                 .arg(truth.real())
                                 .arg(truth.imag() < 0 ? "" : "+")
                                 .arg(truth.imag());
        }
        qInfo("%d of %d points told, %d sure", told, steps, sure);
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QString::number(wrong.size()) + " wrong:\n" + wrong.mid(0, 8).join('\n')));
        QVERIFY2(2 * told > steps, qPrintable(QString("told at %1 of %2 points").arg(told).arg(steps)));
        QVERIFY(session.FeedLineStatus().startsWith("Feed line taken off: 15 m of line (VF 0.66"));
    }

    // The calibration's stated uncertainty is of the R.L. at the port: with the feed line taken off
    // the export says so rather than give it as the antenna's.
    void feedLineExportSaysWhereTheUncertaintyIs() {
        QTemporaryDir dir;
        const QString file = dir.filePath("ideal.cal");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(IdealCalibrationText({kStartKHz, kEndKHz, kSteps, kClock})) > 0);
        }
        orvi::sim::TFeedLine coax;
        coax.Pieces = {{15.0, orvi::sim::kReferenceOhms}};
        coax.End = orvi::sim::TLineEnd::Model;
        coax.EndModel = TLoadModel::Resonant;
        const auto sim = StartedSim(coax);
        TSession session(Prefs(), {});
        QVERIFY(TakeSweeps(session, *sim));
        QCOMPARE(session.Calibration().Open(file), QString());
        QVERIFY(!session.Measurement().Uncertainty().empty());
        const auto head = [&] {
            return QString::fromStdString(session
                                              .ExportSweep(orvi::TExportKind::Touchstone, false,
                                                           std::chrono::system_clock::time_point{})
                                              .Text);
        };
        QVERIFY(head().contains("\n! Stated uncertainty over the sweep: R.L. "));
        QVERIFY(session.SetFeedLine(orvi::FigureFeedLine(15.0, 0.66, 2.0)).empty());
        QVERIFY2(head().contains("\n! Stated uncertainty over the sweep: at the port, R.L. "),
                 qPrintable(head()));
    }

    void exportEqualsTheCommandLine() {
        QTemporaryDir dir;
        const auto fixed = std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + std::chrono::hours{10};
        // An ideal bridge adds no noise: every reply of the load is the same, whoever asks.
        const auto sim = StartedSim(TLoadModel::Resonant);
        TSession session(Prefs(), {});
        QVERIFY(TakeSweeps(session, *sim));
        const orvi::TExportText text = session.ExportSweep(orvi::TExportKind::Touchstone, false, fixed);
        QVERIFY2(text.Ok(), text.Message.c_str());
        const QString exported = QString::fromStdString(text.Text);
        QVERIFY(exported.contains("\n! Date: 2026-12-17T10:00:00Z\n"));

        // The command line on the same port, the session's run over.
        const QString file = dir.filePath("sweep.s1p");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        const QString port = QString::fromStdString(sim->SlavePath());
        p.start(ORVIVNA_BINARY, {"--port", port, "--export", file, "--start", "10", "--end", "20", "--steps",
                                 QString::number(kSteps)});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(f.readAll());

        const QStringList mine = WithoutDate(exported);
        const QStringList theirs = WithoutDate(written);
        QStringList differ;
        for (qsizetype i = 0; i < std::max(mine.size(), theirs.size()); ++i) {
            const QString a = i < mine.size() ? mine[i] : QStringLiteral("(none)");
            const QString b = i < theirs.size() ? theirs[i] : QStringLiteral("(none)");
            if (a != b)
                differ << QString("line %1: session \"%2\", command line \"%3\"").arg(i + 1).arg(a, b);
        }
        QVERIFY2(mine[1] == "! Date: TIME" && theirs[1] == "! Date: TIME",
                 qPrintable(mine[1] + " / " + theirs[1]));
        QVERIFY2(differ.isEmpty(), qPrintable(differ.mid(0, 12).join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestSession)
} // namespace test_session
#include "test_session.moc"
