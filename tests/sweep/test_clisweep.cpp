// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep from the command line: the program run without a display against the simulated instrument
// on a pseudo-terminal, its file read back, and every way it can fail with its exit code. The same for
// taking a calibration's standards and for exporting corrected values.
#include "cli/clisweep.h"
#include "core/calibration.h"
#include "core/calibrationfile.h"
#include "core/conversion.h"
#include "core/dtf.h"
#include "core/reactancesign.h"
#include "core/reference.h"
#include "core/settings.h"
#include "core/sweepexport.h"
#include "sim/bridge.h"
#include "sim/feedline.h"
#include "sim/load.h"
#include "sim/model.h"
#include "sim/request.h"
#include "sim/simulator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace test_clisweep {

using orvi::TStandard;
using orvi::sim::TLoadModel;
using orvi::sim::TSimOptions;
using orvi::sim::TSimulator;

namespace {

struct TRun {
    int ExitCode = -1;
    QString Stderr;
    QString Stdout;
};

constexpr int32_t kClock = 400000000;
constexpr orvi::TSweepRequest kCalSweep{1000, 30000, 100, kClock};

TLoadModel ModelOf(TStandard Standard) {
    switch (Standard) {
    case TStandard::Open:
        return TLoadModel::Open;
    case TStandard::Short:
        return TLoadModel::Short;
    case TStandard::Load:
        break;
    }
    return TLoadModel::Load50;
}

// The text of a calibration of kCalSweep (or of another clock) holding Held, each standard read as an
// ideal bridge reads it.
QByteArray CalibrationText(const std::vector<TStandard>& Held, int32_t Clock = kClock,
                           orvi::TSweepRequest Sweep = kCalSweep) {
    orvi::TSweepRequest sweep = Sweep;
    sweep.ClockHz = Clock;
    orvi::TCalibration cal =
        orvi::TStandardSweeps(sweep).Calibration(TStandard::Open, "0.1.0", "2026-12-17T10:00:00Z");
    for (TStandard s : Held) {
        orvi::TStandardSweeps one(sweep, 1);
        std::vector<uint8_t> reply(size_t(sweep.Steps) * orvi::kBytesPerSample);
        for (int32_t i = 0; i < sweep.Steps; ++i)
            orvi::sim::EncodeSample(
                orvi::sim::ReflectionToWords(orvi::sim::Reflection(ModelOf(s), 1e6 + i * 1e3)),
                reply.data() + size_t(i) * orvi::kBytesPerSample);
        if (!one.Add(sweep, reply.data()).empty() ||
            !orvi::ReplaceStandard(cal, one.Calibration(s, "0.1.0", "2026-12-17T10:00:00Z"), s).empty())
            qFatal("calibration not made");
    }
    return QByteArray::fromStdString(orvi::CalibrationFileText(cal));
}

QByteArray FileBytes(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCliSweep : public QObject {
    Q_OBJECT

    QTemporaryDir config; // the settings folder of every run
    QTemporaryDir out;

    TRun Run(const QStringList& Args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM"); // no display of any kind
        p.setProcessEnvironment(env);
        p.start(ORVIVNA_BINARY, Args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()),
                QString::fromUtf8(p.readAllStandardOutput())};
    }

    static TSimOptions Fast(const orvi::sim::TLoad& Load,
                            orvi::sim::TBridge Bridge = orvi::sim::TBridge::Ideal) {
        TSimOptions o;
        o.Load = Load;
        o.Bridge = Bridge;
        o.Pacing.Enabled = false;
        return o;
    }

    static orvi::TReferenceRead ReadBack(const QString& Path) {
        QFile file(Path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = file.readAll();
        return orvi::ReadReference(std::string_view(bytes.constData(), size_t(bytes.size())),
                                   orvi::ReferenceKindOf(Path.toStdString()));
    }

private slots:
    void init() {
        QFile::remove(config.filePath("Orvi/orvivna.conf"));
        for (const QString& name :
             QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
            const QFileInfo entry(out.filePath(name));
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    // The CSV holds the program's own conversion of the reply the instrument sent, value by value,
    // with the options in the request. Steps of 80 kHz: the frequencies are exact in the file.
    void csvFromTheSimulator() {
        TSimulator sim(Fast(TLoadModel::Resonant));
        sim.Start();
        const QString file = out.filePath("sweep.csv");
        const TRun run = Run({"--port", QString::fromStdString(sim.SlavePath()), "--export", file, "--start",
                              "10", "--end", "20", "--steps", "125", "--cal", "-0.5"});
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        QCOMPARE(run.Stderr, QString());
        const std::vector<orvi::sim::TSweepRequest> requests = sim.Requests();
        QVERIFY(!requests.empty());
        QCOMPARE(requests.front().Steps, 125);
        const std::vector<uint8_t> reply =
            orvi::sim::BuildReply(requests.front(), TLoadModel::Resonant, orvi::sim::kDefaultClockHz);
        const orvi::TReferenceRead read = ReadBack(file);
        QVERIFY2(read.Trace, read.Message.c_str());
        QCOMPARE(int(read.Trace->Points.size()), 125);
        std::vector<TVNAEntry> wanted(125);
        for (int32_t i = 0; i < 125; ++i) {
            const orvi::TRawSample s = orvi::DecodeSample(reply.data() + 4 * i);
            TVNAEntry& want = wanted[size_t(i)];
            orvi::ConvertPoint(want, s.Phase, s.Magnitude, orvi::PointFrequencyMHz(10000, 20000, 125, i),
                               -0.5, orvi::kDegPerCount);
            const TVNAEntry& got = read.Trace->Points[size_t(i)];
            QCOMPARE(got.FADCMagnitude, want.FADCMagnitude);
            QCOMPARE(got.FADCAngle, want.FADCAngle);
            for (auto field : {&TVNAEntry::FFrequency, &TVNAEntry::FMagnitude, &TVNAEntry::FAngle,
                               &TVNAEntry::FSWR, &TVNAEntry::FReturnLoss, &TVNAEntry::FZ, &TVNAEntry::FRs,
                               &TVNAEntry::FXs, &TVNAEntry::FL, &TVNAEntry::FC, &TVNAEntry::FQ})
                QCOMPARE(got.*field, want.*field);
        }
        // The last two columns: the signs told from the sweep's turning, as the writer puts them.
        const std::vector<orvi::TToldSign> signs = orvi::TellSigns(orvi::SignReadings(wanted));
        const QStringList rows = QString::fromLatin1(FileBytes(file)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 126);
        QCOMPARE(rows[0], QString::fromLatin1(orvi::CsvHeader().data(), int(orvi::CsvHeader().size())));
        int known = 0;
        for (int32_t i = 0; i < 125; ++i) {
            const QStringList f = rows[i + 1].split(',');
            QCOMPARE(f.size(), 14);
            const orvi::TToldSign& told = signs[size_t(i)];
            const bool isKnown = told.Grade != orvi::TSignGrade::Unknown;
            known += isKnown;
            QCOMPARE(f[13], !isKnown                             ? QStringLiteral("?")
                            : told.Sign == orvi::TSign::Positive ? QStringLiteral("+")
                                                                 : QStringLiteral("-"));
            const double x = wanted[size_t(i)].FXs;
            QVERIFY(f[12].toDouble() == (isKnown && told.Sign == orvi::TSign::Negative ? -x : x));
        }
        QVERIFY(known > 0);
    }

    // --told-sign: the trap's angles are signed at its sure points, inductive below its resonance and
    // capacitive above; the others and the rest of the file are as without it.
    void toldSignInTouchstone() {
        QMap<bool, QStringList> files;
        for (const bool told : {false, true}) {
            TSimulator sim(Fast(TLoadModel::Parallel));
            sim.Start();
            const QString file = out.filePath(told ? "told.s1p" : "plain.s1p");
            QStringList args{"--port",   QString::fromStdString(sim.SlavePath()),
                             "--export", file,
                             "--start",  "1",
                             "--end",    "30",
                             "--steps",  "500"};
            if (told) args << "--told-sign";
            const TRun run = Run(args);
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
            QCOMPARE(run.Stderr, QString());
            files[told] = QString::fromLatin1(FileBytes(file)).split('\n', Qt::SkipEmptyParts);
        }
        const QStringList& plain = files[false];
        const QStringList& told = files[true];
        QCOMPARE(plain.size(), 10 + 500);
        QCOMPARE(told.size(), plain.size() + 1);
        QCOMPARE(plain[8],
                 QStringLiteral("! The instrument measures only the magnitude of the phase: angles lie "
                                "between 0 and 180 degrees."));
        QCOMPARE(told[8], QStringLiteral("! The instrument measures only the magnitude of the phase."));
        QCOMPARE(told[9],
                 QStringLiteral("! Sign of the angle: told from the sweep's turning (sure points only; "
                                "the others unsigned, between 0 and 180 degrees)"));
        QCOMPARE(told[10], plain[9]);
        // The signs as the program tells them from the plain file's points.
        const orvi::TReferenceRead read = ReadBack(out.filePath("plain.s1p"));
        QVERIFY2(read.Trace, read.Message.c_str());
        const std::vector<orvi::TToldSign> signs = orvi::TellSigns(orvi::SignReadings(read.Trace->Points));
        int negative = 0, positive = 0;
        for (int i = 0; i < 500; ++i) {
            const QStringList p = plain[10 + i].split(' ');
            const QStringList t = told[11 + i].split(' ');
            QCOMPARE(t[0], p[0]);
            QCOMPARE(t[1], p[1]);
            const orvi::TToldSign& s = signs[size_t(i)];
            if (s.Grade != orvi::TSignGrade::Sure) {
                QCOMPARE(t[2], p[2]);
                continue;
            }
            const double mhz = read.Trace->Points[size_t(i)].FFrequency;
            QCOMPARE(s.Sign,
                     mhz < orvi::sim::kParallelHz / 1e6 ? orvi::TSign::Positive : orvi::TSign::Negative);
            if (s.Sign == orvi::TSign::Negative) {
                QCOMPARE(t[2], "-" + p[2]);
                ++negative;
            } else {
                QCOMPARE(t[2], p[2]);
                ++positive;
            }
        }
        QVERIFY2(positive > 50 && negative > 200, qPrintable(QString("%1 %2").arg(positive).arg(negative)));

        // The told-sign file converted keeps its signs, sure ones only: a signed angle is "-", a
        // marked positive one "+", every other point unknown.
        const QString csv = out.filePath("told.csv");
        const TRun run = Run({out.filePath("told.s1p"), "--export", csv});
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        QVERIFY2(
            run.Stderr.contains(
                QStringLiteral("(graded \"from the file\") at %1 of 500 points").arg(positive + negative)),
            qPrintable(run.Stderr));
        const QStringList rows = QString::fromLatin1(FileBytes(csv)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 1 + 500);
        for (int i = 0; i < 500; ++i) {
            const QString angle = told[11 + i].section(' ', 2, 2);
            const bool marked = told[11 + i].endsWith("! sign told");
            QCOMPARE(rows[1 + i].section(',', 13), angle.startsWith('-') ? QStringLiteral("-")
                                                   : marked              ? QStringLiteral("+")
                                                                         : QStringLiteral("?"));
        }
    }

    // A full analyser's file carries the sign of X in its angles: converted, the CSV holds it, and
    // a Touchstone file again holds the same signed angles, said to come from the file.
    void convertKeepsTheFileSigns() {
        const QString s1p = out.filePath("analyser.s1p");
        QFile file(s1p);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("! a full analyser\n# MHz S MA R 50\n10 0.2371 -30\n10.5 0.2371 -31\n11 0.2371 30\n"
                   "11.5 0.2371 -33\n");
        file.close();
        const QString csv = out.filePath("analyser.csv");
        const QString again = out.filePath("analyser-again.s1p");
        for (const QString& to : {csv, again}) {
            const TRun run = Run({s1p, "--export", to});
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
            QCOMPARE(run.Stderr, QStringLiteral("orvivna: The sweep '%1': The file's own signs of X are used "
                                                "(graded \"from the file\") at 4 of 4 points.\n")
                                     .arg(s1p));
        }
        const QStringList rows = QString::fromLatin1(FileBytes(csv)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 5);
        const QString signs[] = {"-", "-", "+", "-"};
        for (int i = 0; i < 4; ++i) {
            const QStringList f = rows[1 + i].split(',');
            QCOMPARE(f[13], signs[i]);
            QCOMPARE(f[12].startsWith('-'), signs[i] == "-");
            QCOMPARE(f[12].toDouble(), (signs[i] == "-" ? -1 : 1) * f[6].toDouble());
        }
        const QStringList lines = QString::fromLatin1(FileBytes(again)).split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.contains("! Sign of the angle: told from the file the sweep was read from (sure points "
                               "only; the others unsigned, between 0 and 180 degrees)"));
        const QStringList data = lines.mid(lines.indexOf("# Hz S MA R 50") + 1);
        QCOMPARE(data, (QStringList{"10000000 0.2371 -30 ! sign told", "10500000 0.2371 -31 ! sign told",
                                    "11000000 0.2371 30 ! sign told", "11500000 0.2371 -33 ! sign told"}));
    }

    // Touchstone of the 50-ohm load: |reflection| close to 0 everywhere; of the resonant antenna: the
    // dip within one step of 14.2 MHz. The head says where the SWR stays below 2 and 1.5.
    void touchstoneOfTheModels() {
        for (const TLoadModel model : {TLoadModel::Load50, TLoadModel::Resonant}) {
            TSimulator sim(Fast(model));
            sim.Start();
            const QString file = out.filePath("sweep.s1p");
            const TRun run = Run({"--port", QString::fromStdString(sim.SlavePath()), "--export", file,
                                  "--start", "10", "--end", "20", "--steps", "200"});
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
            const orvi::TReferenceRead read = ReadBack(file);
            QVERIFY2(read.Trace, read.Message.c_str());
            const std::vector<TVNAEntry>& points = read.Trace->Points;
            QCOMPARE(int(points.size()), 200);
            const auto dip = std::min_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
                return a.FMagnitude < b.FMagnitude;
            });
            const QString text = QString::fromUtf8(FileBytes(file));
            if (model == TLoadModel::Load50) {
                for (const TVNAEntry& e : points)
                    QVERIFY2(e.FMagnitude < 0.02, qPrintable(QString::number(e.FMagnitude)));
                for (const char* threshold : {"2", "1.5"})
                    QVERIFY(text.contains(
                        QString("\n! SWR < %1: from below 10.000 to above 19.950 MHz, more than "
                                "9.950 MHz\n")
                            .arg(threshold)));
            } else {
                // The model crosses SWR 2 at 13.878 and 14.530 MHz, 1.5 at 14.017 and 14.385 MHz.
                QVERIFY2(text.contains(QRegularExpression(QString::fromUtf8(
                             "\n! SWR < 2: 13\\.8[78]\\d–14\\.5[23]\\d MHz, 6[45]\\d kHz\n"
                             "! SWR < 1\\.5: 14\\.0[12]\\d–14\\.3[89]\\d MHz, 3[67]\\d kHz\n"))),
                         qPrintable(text.left(800)));
                QVERIFY2(std::abs(dip->FFrequency - 14.2) <= 10.0 / 200 + 1e-9,
                         qPrintable(QString::number(dip->FFrequency)));
                QVERIFY(dip->FMagnitude < 0.2);
            }
        }
    }

    // With SOURCE_DATE_EPOCH set the head's date is that time, and the same sweep twice is the same bytes.
    void sourceDateEpochStampsTheExport() {
        QByteArray files[2];
        qputenv("SOURCE_DATE_EPOCH", "1766000000");
        const auto unset = qScopeGuard([] { qunsetenv("SOURCE_DATE_EPOCH"); });
        for (QByteArray& bytes : files) {
            TSimulator sim(Fast(TLoadModel::Resonant));
            sim.Start();
            const QString file = out.filePath("stamped.s1p");
            const TRun run = Run({"--port", QString::fromStdString(sim.SlavePath()), "--export", file,
                                  "--start", "10", "--end", "20", "--steps", "100"});
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
            bytes = FileBytes(file);
            // Each run names its own pseudo-terminal.
            bytes.replace(QByteArray::fromStdString(sim.SlavePath()), "PORT");
            QFile::remove(file);
        }
        QVERIFY2(files[0].contains("\n! Date: 2025-12-17T19:33:20Z\n"), files[0].left(400).constData());
        QCOMPARE(files[1], files[0]);
    }

    // The built-in simulated instrument sweeps without any port: its resonant antenna's dip is there.
    void demoWithoutAPort() {
        const QString file = out.filePath("demo.s1p");
        const TRun run = Run({"--demo", "--export", file, "--start", "13", "--end", "15.5", "--steps", "50"});
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        const orvi::TReferenceRead read = ReadBack(file);
        QVERIFY2(read.Trace, read.Message.c_str());
        QCOMPARE(int(read.Trace->Points.size()), 50);
        const auto dip =
            std::min_element(read.Trace->Points.begin(), read.Trace->Points.end(),
                             [](const auto& a, const auto& b) { return a.FMagnitude < b.FMagnitude; });
        QVERIFY2(std::abs(dip->FFrequency - 14.2) <= 2.5 / 50 + 1e-9,
                 qPrintable(QString::number(dip->FFrequency)));
    }

    // --log adds a sweep to an antenna's log beside the settings, run after run: its index names each
    // entry's file, date and note, and a name holding a separator stays inside the logbook.
    void logAddsEntries() {
        const QString root = config.filePath("Orvi/logbook");
        QDir(root).removeRecursively();
        for (const QString& note : {QString("first"), QString("after the rain")}) {
            const TRun run = Run({"--demo", "--log", "../roof/dipole", "--note", note, "--start", "13",
                                  "--end", "15.5", "--steps", "50"});
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
        }
        QCOMPARE(QDir(root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"%2E%2E%2Froof%2Fdipole"});
        QVERIFY(!QFileInfo::exists(config.filePath("Orvi/roof")));
        const QString folder = root + "/%2E%2E%2Froof%2Fdipole";
        const QStringList lines =
            QString::fromUtf8(FileBytes(folder + "/index.txt")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Orvi VNA log 1"));
        QStringList notes;
        for (int i = 1; i < 3; ++i) {
            const QStringList f = lines[i].split('\t');
            QCOMPARE(f.size(), 3);
            QVERIFY(orvi::IsIsoDateTimeUtc(f[0].toStdString()));
            notes << f[2];
            const orvi::TReferenceRead read = ReadBack(folder + "/" + f[1]);
            QVERIFY2(read.Trace, read.Message.c_str());
            QCOMPARE(int(read.Trace->Points.size()), 50);
        }
        QCOMPARE(notes, (QStringList{"first", "after the rain"}));
        QDir(root).removeRecursively();
    }

    // Without options the remembered settings make the request; a value that fails its check is
    // the start value, and stderr says so.
    void rememberedSettings() {
        QVERIFY(QDir().mkpath(config.filePath("Orvi")));
        QFile conf(config.filePath("Orvi/orvivna.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[sweep]\nstart=3.5\nend=7.5\nsteps=64\nddsClock=400000000\ncalibration=abc\n");
        conf.close();
        TSimulator sim(Fast(TLoadModel::Load50));
        sim.Start();
        const QString file = out.filePath("sweep.s1p");
        const TRun run = Run({"--port", QString::fromStdString(sim.SlavePath()), "--export", file});
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        const QStringList said = run.Stderr.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(said.size(), 2);
        QCOMPARE(said[0], "orvivna: These remembered values in '" + conf.fileName() +
                              "' were set back to their defaults:");
        QVERIFY2(said[1].startsWith("orvivna: sweep/calibration \"abc\": "), qPrintable(said[1]));
        const std::vector<orvi::sim::TSweepRequest> requests = sim.Requests();
        QVERIFY(!requests.empty());
        QCOMPARE(requests.front().Steps, 64);
        const orvi::TReferenceRead read = ReadBack(file);
        QVERIFY(read.Trace);
        QCOMPARE(read.Trace->Points.front().FFrequency, 3.5);
    }

    // A settings file that is a FIFO is never opened (it would wait for a writer for ever): the start
    // values sweep, and stderr says why.
    void settingsFileNotUsed() {
        QVERIFY(QDir().mkpath(config.filePath("Orvi")));
        const QString conf = config.filePath("Orvi/orvivna.conf");
        QCOMPARE(::mkfifo(QFile::encodeName(conf).constData(), 0600), 0);
        TSimulator sim(Fast(TLoadModel::Load50));
        sim.Start();
        const TRun run =
            Run({"--port", QString::fromStdString(sim.SlavePath()), "--export", out.filePath("sweep.csv")});
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        QCOMPARE(run.Stderr, "orvivna: The settings file '" + conf +
                                 "' is not used: it is a FIFO, not a regular file. The start values are "
                                 "used, and changes are not remembered.\n");
        const std::vector<orvi::sim::TSweepRequest> requests = sim.Requests();
        QVERIFY(!requests.empty());
        QCOMPARE(requests.front().Steps, 500);
    }

    // The all-zero reply (a load of -60 ohms reads every word 0): every point above full reflection,
    // said on stderr and in the head, no band edges, SWR "inf" in the CSV.
    void allZeroReplyIsNoLoad_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Touchstone") << "sweep.s1p";
        QTest::newRow("CSV") << "sweep.csv";
    }
    void allZeroReplyIsNoLoad() {
        QFETCH(QString, name);
        TSimulator sim(Fast(orvi::sim::TImpedance{orvi::sim::TComplex(-60.0, 0.0)}));
        sim.Start();
        const QString file = out.filePath(name);
        const TRun run = Run({"--port", QString::fromStdString(sim.SlavePath()), "--export", file});
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        const QString warning =
            "500 points read above full reflection: calibrate, check the bridge and the cable";
        QCOMPARE(run.Stderr, "orvivna: " + warning + "\n");
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        if (name.endsWith(".s1p")) {
            QVERIFY2(text.contains("\n! Warning: " + warning + "\n"), qPrintable(text.left(600)));
            QVERIFY2(!text.contains("! SWR <"), qPrintable(text.left(600)));
        } else {
            const QStringList rows = text.split('\n', Qt::SkipEmptyParts);
            QCOMPARE(rows.size(), 501);
            for (qsizetype i = 1; i < rows.size(); ++i)
                QVERIFY2(rows[i].split(',').value(1) == "inf", qPrintable(rows[i]));
        }
    }

    // A sample out of range, within the tolerance: the sweep is written, and both stderr and the
    // file's head say which share of it is not to be trusted, and that its point reads above full
    // reflection.
    void toleratedSamplesAreTold() {
        TSimOptions options = Fast(TLoadModel::Load50);
        options.Faults.SpoilSamples = 1;
        TSimulator sim(options);
        sim.Start();
        const QString file = out.filePath("sweep.s1p");
        const TRun run = Run({"--port", QString::fromStdString(sim.SlavePath()), "--export", file});
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        QVERIFY2(run.Stderr.startsWith("orvivna: ") && run.Stderr.count('\n') == 2 &&
                     run.Stderr.contains("1 of 500 samples out of range") &&
                     run.Stderr.contains("\norvivna: 1 point reads above full reflection: calibrate, check "
                                         "the bridge and the cable\n"),
                 qPrintable(run.Stderr));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        const qsizetype warning = text.indexOf("\n! Warning: 1 of 500 samples out of range");
        QVERIFY2(warning > 0 && warning < text.indexOf("\n# "), qPrintable(text.left(600)));
        const orvi::TReferenceRead read = ReadBack(file);
        QVERIFY2(read.Trace, read.Message.c_str());
        QCOMPARE(int(read.Trace->Points.size()), 500);
    }

    // Every failure: its exit code, one line on stderr that says why, and no file at all.
    void failures_data() {
        QTest::addColumn<QStringList>("args"); // PORT stands for the simulator's port
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString file = "sweep.csv";
        QTest::newRow("steps refused") << QStringList{"--port", "PORT", "--export", file, "--steps", "1"}
                                       << "" << clisweep::kExitUsage << "Steps must be between 2 and 4000.";
        QTest::newRow("start refused")
            << QStringList{"--port", "PORT", "--export", file, "--start", "181"} << "" << clisweep::kExitUsage
            << "Frequency can not be higher than 180 MHz.";
        QTest::newRow("calibration beyond its range")
            << QStringList{"--port", "PORT", "--export", file, "--cal", "1e300"} << "" << clisweep::kExitUsage
            << "--cal 1e300: R.L. calibration must be between -20 and 20 dB.";
        QTest::newRow("calibration below its range")
            << QStringList{"--port", "PORT", "--export", file, "--cal", "-300"} << "" << clisweep::kExitUsage
            << "--cal -300: R.L. calibration must be between -20 and 20 dB.";
        QTest::newRow("clock not a number")
            << QStringList{"--port", "PORT", "--export", file, "--clock", "4e8x"} << ""
            << clisweep::kExitUsage << "The value is not a number.";
        QTest::newRow("frequency word beyond 32 bits")
            << QStringList{"--port", "PORT", "--export", file, "--clock", "1", "--start", "170"} << ""
            << clisweep::kExitUsage
            << "At a DDS clock of 1 Hz the start frequency 170 MHz needs the frequency word "
               "730144440320000000, beyond the instrument's 32 bits";
        QTest::newRow("unknown ending") << QStringList{"--port", "PORT", "--export", "sweep.txt"} << ""
                                        << clisweep::kExitUsage << "the name's ending chooses the format";
        QTest::newRow("no port given")
            << QStringList{"--export", file} << "" << clisweep::kExitUsage << "--port PATH";
        QTest::newRow("two instruments") << QStringList{"--demo", "--port", "PORT", "--export", file} << ""
                                         << clisweep::kExitUsage << "--demo and --port name two instruments";
        QTest::newRow("port missing")
            << QStringList{"--port", "/dev/orvi-no-such-port", "--export", file} << "" << clisweep::kExitPort
            << "Cannot open port '/dev/orvi-no-such-port': No such file or directory";
        QTest::newRow("no answer") << QStringList{"--port", "PORT", "--export", file} << "silent"
                                   << clisweep::kExitNoAnswer << "No answer from the instrument on";
        QTest::newRow("reply short") << QStringList{"--port", "PORT", "--export", file} << "short"
                                     << clisweep::kExitNoAnswer << "Reply incomplete: 1990 of 2000 bytes";
        QTest::newRow("2 steps, one sample out of range")
            << QStringList{"--port", "PORT", "--export", file, "--steps", "2"} << "spoil"
            << clisweep::kExitRejected << "(1 of 2 samples out of range)";
        QTest::newRow("chatters without pause")
            << QStringList{"--port", "PORT", "--export", file} << "chatter" << clisweep::kExitRejected
            << "The line does not go quiet";
        QTest::newRow("reply garbled")
            << QStringList{"--port", "PORT", "--export", file} << "garbage" << clisweep::kExitRejected
            << "does not look like the instrument's data";
        QTest::newRow("folder is missing") << QStringList{"--port", "PORT", "--export", "gone/sweep.csv"}
                                           << "" << clisweep::kExitWrite << "No such file or directory";
        const QStringList dtf{"--port", "PORT", "--dtf", "dtf.csv"};
        QTest::newRow("distance to fault as Touchstone")
            << QStringList{"--port", "PORT", "--dtf", "dtf.s1p"} << "" << clisweep::kExitUsage
            << "Cannot write the distance to fault to 'dtf.s1p': it is written as CSV, to a name ending in "
               ".csv.";
        QTest::newRow("distance to fault with a start")
            << dtf + QStringList{"--start", "1"} << "" << clisweep::kExitUsage
            << "--start has no part in --dtf: the harmonic sweep sets the start and the steps";
        QTest::newRow("distance to fault with a told sign")
            << dtf + QStringList{"--told-sign"} << "" << clisweep::kExitUsage
            << "--told-sign has no part in --dtf";
        QTest::newRow("export and distance to fault")
            << dtf + QStringList{"--export", file} << "" << clisweep::kExitUsage
            << "--export and --dtf ask for two runs: give one";
        QTest::newRow("velocity factor above 1")
            << dtf + QStringList{"--vf", "1.5"} << "" << clisweep::kExitUsage
            << "--vf 1.5: The velocity factor must lie between 0.1 and 1.";
        QTest::newRow("velocity factor not a number")
            << dtf + QStringList{"--vf", "0,66"} << "" << clisweep::kExitUsage
            << "--vf 0,66: The velocity factor must lie between 0.1 and 1.";
        QTest::newRow("no distance") << dtf + QStringList{"--max-distance", "0"} << "" << clisweep::kExitUsage
                                     << "--max-distance 0: The longest distance must be a length above 0.";
        QTest::newRow("a distance beyond the finest step")
            << dtf + QStringList{"--max-distance", "20000"} << "" << clisweep::kExitUsage
            << "--dtf: At a velocity factor of 0.66 the longest distance is 12366 m: the sweep's step can't "
               "be "
               "finer than 1 kHz.";
        QTest::newRow("a top below two steps")
            << dtf + QStringList{"--max-distance", "1", "--end", "20"} << "" << clisweep::kExitUsage
            << "--dtf: A step of 12.366 MHz leaves fewer than 2 steps below 20 MHz: give a longer distance.";
        QTest::newRow("a clock that makes no word")
            << dtf + QStringList{"--clock", "1000"} << "" << clisweep::kExitUsage
            << "--dtf: At a DDS clock of 1000 Hz every frequency must lie below the clock: there is no room "
               "for a sweep from DC, whose end can't be lower than 0.1 MHz.";
        QTest::newRow("a top that resolves less than the distance")
            << dtf + QStringList{"--end", "0.5"} << "" << clisweep::kExitUsage
            << "--dtf: Up to 0.492 MHz the resolution is 268 m, coarser than the longest distance of 100 m: "
               "give a higher end or a longer distance.";
        QTest::newRow("a distance of 1e-20 m")
            << dtf + QStringList{"--max-distance", "1e-20"} << "" << clisweep::kExitUsage
            << "--dtf: A step of 200 MHz leaves fewer than 2 steps below 200 MHz: give a longer distance.";
        QTest::newRow("distance to fault, no answer")
            << dtf << "silent" << clisweep::kExitNoAnswer << "No answer from the instrument on";
        QTest::newRow("log name with a line end")
            << QStringList{"--port", "PORT", "--log", "a\nb"} << "" << clisweep::kExitUsage
            << "the name holds a control character";
        QTest::newRow("log name empty") << QStringList{"--port", "PORT", "--log", ""} << ""
                                        << clisweep::kExitUsage << "the name is empty";
        QTest::newRow("note without a log") << QStringList{"--port", "PORT", "--export", file, "--note", "x"}
                                            << "" << clisweep::kExitUsage << "--note goes with --log";
        QTest::newRow("log and export")
            << QStringList{"--port", "PORT", "--log", "dipole", "--export", file} << ""
            << clisweep::kExitUsage << "--export and --log ask for two runs: give one";
        QTest::newRow("log, no answer") << QStringList{"--port", "PORT", "--log", "dipole"} << "silent"
                                        << clisweep::kExitNoAnswer << "No answer from the instrument on";
        QTest::newRow("distance to fault, folder is missing")
            << QStringList{"--port", "PORT", "--dtf", "gone/dtf.csv"} << "" << clisweep::kExitWrite
            << "No such file or directory";
    }

    // --dtf: one sweep on the harmonic grid of the simulated line, its file the core's transform of the
    // program's own conversion of that reply, and the line's far end where it is.
    void distanceToFault_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<double>("vf");
        QTest::addColumn<double>("maxMetres");
        QTest::addColumn<double>("endMetres"); // where the largest peak must stand
        QTest::addColumn<bool>("calibrated");
        QTest::addColumn<double>("lineOhms");
        const QStringList to40{"--max-distance", "122.5", "--end", "40.1"};
        QTest::newRow("12.3 m into 200 ohms, 100 kHz to 40 MHz")
            << to40 << 0.66 << 122.5 << 12.3 << false << 50.0;
        QTest::newRow("read at VF 0.78, for the longest distance scaled alike")
            << QStringList{"--vf", "0.78", "--max-distance", "145.5", "--end", "40.1"} << 0.78 << 145.5
            << 12.3 * 0.78 / 0.66 << false << 50.0;
        QTest::newRow("corrected by a calibration of the grid")
            << to40 << 0.66 << 122.5 << 12.3 << true << 50.0;
        // A 100-ohm line: the port's own step reads larger than the far end's, and is no reflection
        // along the line.
        QTest::newRow("a 100-ohm line, its port larger than its end")
            << to40 << 0.66 << 122.5 << 12.3 << false << 100.0;
    }
    void distanceToFault() {
        QFETCH(QStringList, args);
        QFETCH(double, vf);
        QFETCH(double, maxMetres);
        QFETCH(double, endMetres);
        QFETCH(bool, calibrated);
        QFETCH(double, lineOhms);
        orvi::sim::TFeedLine line;
        line.Pieces = {{12.3, lineOhms}};
        line.End = orvi::sim::TLineEnd::Impedance;
        line.EndOhms = 200;
        TSimulator sim(Fast(line));
        sim.Start();
        const QString file = out.filePath("dtf.csv");
        const orvi::TSweepRequest grid{100, 40100, 400, kClock};
        if (calibrated) {
            QFile cal(out.filePath("grid.cal"));
            QVERIFY(cal.open(QIODevice::WriteOnly));
            cal.write(CalibrationText({TStandard::Open, TStandard::Short, TStandard::Load}, kClock, grid));
            cal.close();
            args << "--calibration" << cal.fileName();
        }
        const TRun run =
            Run(QStringList{"--port", QString::fromStdString(sim.SlavePath()), "--dtf", file} + args);
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        QCOMPARE(run.Stderr, QString());
        // 100 kHz as near as the DDS makes it: start word and step word alike.
        const std::vector<orvi::sim::TSweepRequest> requests = sim.Requests();
        QVERIFY(!requests.empty());
        for (const orvi::sim::TSweepRequest& r : requests)
            QCOMPARE(r, (orvi::sim::TSweepRequest{1073742, 400, 1073742}));
        QVERIFY2(run.Stdout.startsWith("Swept 400 steps of 100 kHz to 40 MHz: range "),
                 qPrintable(run.Stdout));
        QCOMPARE(run.Stdout.contains("Calibrated: open/short/load"), calibrated);

        // The program's points of the reply, corrected or not, through the core's transform.
        const std::vector<uint8_t> reply =
            orvi::sim::BuildReply(requests.front(), line, orvi::sim::kDefaultClockHz);
        TVNAList points;
        if (calibrated) {
            const QByteArray text = FileBytes(out.filePath("grid.cal"));
            orvi::TCalibrationRead read =
                orvi::ReadCalibrationText(std::string_view(text.constData(), size_t(text.size())));
            QVERIFY(read.Calibration);
            orvi::TSweepCorrection correction;
            QCOMPARE(correction.Prepare(*read.Calibration, grid), std::string());
            correction.Correct(reply.data(), points);
        } else {
            orvi::TConversionTables tables;
            tables.Prepare(orvi::sim::kDefaultCalRL, orvi::kDegPerCount);
            for (int32_t i = 0; i < 400; ++i)
                tables.ConvertSample(*points.CreateAndAdd(), reply.data() + 4 * i,
                                     orvi::PointFrequencyMHz(100, 40100, 400, i));
        }
        const double stepHz = *orvi::HarmonicStepHz(100, 40100, 400, kClock);
        orvi::TDistanceSettings settings;
        settings.StepHz = stepHz;
        settings.Points = 400;
        settings.VelocityFactor = vf;
        settings.MaxMetres = maxMetres;
        settings.Samples = orvi::DistanceSamples(maxMetres, orvi::ResolutionMetres(stepHz, 400, vf));
        orvi::TDistanceTransform transform;
        transform.Prepare(settings);
        std::vector<double> re;
        orvi::RealParts(points, re);
        std::vector<double> impulse(size_t(settings.Samples)), step(impulse.size());
        transform.Run(re, impulse, step);
        QCOMPARE(FileBytes(file), QByteArray::fromStdString(orvi::DistanceCsv(transform, impulse, step)));

        // Read back: beyond the port, the largest |h| in the file stands at the line's end, and the
        // line told reads it.
        const QStringList rows = QString::fromLatin1(FileBytes(file)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), settings.Samples + 1);
        QCOMPARE(rows[0], "distance_m,impulse_abs,step");
        const double resolution = orvi::ResolutionMetres(stepHz, 400, vf);
        double best = -1, at = 0;
        for (int i = 1; i < rows.size(); ++i) {
            const QStringList f = rows[i].split(',');
            QCOMPARE(f.size(), 3);
            if (f[0].toDouble() > 0.5 * resolution && f[1].toDouble() > best) {
                best = f[1].toDouble();
                at = f[0].toDouble();
            }
        }
        QVERIFY2(std::fabs(at - endMetres) <= std::min(resolution, 0.02 * endMetres),
                 qPrintable(QString("largest %1 at %2 m").arg(best).arg(at)));
        // 200 ohms reflects 0.6 at the end of a 50-ohm line, 0.33 of a 100-ohm one less the port's
        // share; less the line's loss there and back.
        QVERIFY(best > (lineOhms == 50.0 ? 0.5 : 0.25));
        const QRegularExpressionMatch told =
            QRegularExpression("; the largest reflection (-?[0-9.]+) at ([0-9.]+) m").match(run.Stdout);
        QVERIFY2(told.hasMatch(), qPrintable(run.Stdout));
        QVERIFY2(std::fabs(told.captured(2).toDouble() - endMetres) <= std::min(resolution, 0.02 * endMetres),
                 qPrintable(run.Stdout));
        QVERIFY2(told.captured(1).toDouble() > 0.0, qPrintable(run.Stdout));
    }

    // A device at the end of a link named as the export stays a device; the run fails with exit 6.
    void exportOverDevice() {
        TSimulator sim(Fast(TLoadModel::Load50));
        sim.Start();
        const QString node = out.filePath("d");
        if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
            QSKIP("the system makes no device node here");
        QVERIFY(QFile::link(node, out.filePath("x.s1p")));
        const TRun run =
            Run({"--port", QString::fromStdString(sim.SlavePath()), "--export", out.filePath("x.s1p")});
        QCOMPARE(run.ExitCode, clisweep::kExitWrite);
        QCOMPARE(run.Stderr, "orvivna: Cannot write '" + out.filePath("x.s1p") +
                                 "': it is a character device, not a regular file.\n");
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(node).constData(), &st) == 0 && S_ISCHR(st.st_mode));
        QVERIFY(QFileInfo(out.filePath("x.s1p")).isSymLink());
    }

    void failures() {
        QFETCH(QStringList, args);
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        TSimOptions options = Fast(TLoadModel::Load50);
        options.Faults.Silent = fault == "silent";
        options.Faults.ShortBy = fault == "short" ? 10 : 0;
        options.Faults.GarbageBefore = fault == "garbage" ? 64 : 0;
        options.Faults.SpoilSamples = fault == "spoil" ? 1 : 0;
        if (fault == "chatter") {
            options.Device = orvi::sim::TDevice::ForeignText;
            options.ForeignGap = std::chrono::milliseconds(0);
            options.Pacing.Enabled = true;
        }
        TSimulator sim(options);
        sim.Start();
        for (QString& a : args) {
            if (a == "PORT") a = QString::fromStdString(sim.SlavePath());
            if (a.endsWith(".csv") || a.endsWith(".txt")) a = out.filePath(a);
        }
        const TRun run = Run(args);
        QCOMPARE(run.ExitCode, exitCode);
        QVERIFY2(run.Stderr.startsWith("orvivna: ") && run.Stderr.endsWith('\n') &&
                     run.Stderr.count('\n') == 1,
                 qPrintable(run.Stderr));
        QVERIFY2(run.Stderr.contains(message), qPrintable(run.Stderr));
        QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
    // A saved sweep given with --export is converted without an instrument, read as File > Open sweep
    // reads it: .s1p to .csv and back keeps every point, and the head says where it came from.
    void convertSavedSweep() {
        const QString s1p = out.filePath("trap.s1p");
        QFile file(s1p);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("! a trap measured earlier\n# MHz S MA R 50\n10 0.5 30\n10.5 0.2 90\n11 0.1 0\n"
                   "11.5 0.3 120\n12 0.6 170\n");
        file.close();
        const orvi::TReferenceRead original = ReadBack(s1p);
        QVERIFY(original.Trace);
        const QString csv = out.filePath("trap.csv");
        const QString again = out.filePath("again.s1p");
        for (const auto& [from, to] : {std::pair{s1p, csv}, std::pair{csv, again}}) {
            const TRun run = Run({from, "--export", to});
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
            QCOMPARE(run.Stderr, QString());
            const orvi::TReferenceRead read = ReadBack(to);
            QVERIFY2(read.Trace, read.Message.c_str());
            QCOMPARE(read.Trace->Points.size(), original.Trace->Points.size());
            for (size_t i = 0; i < read.Trace->Points.size(); ++i) {
                const TVNAEntry& a = original.Trace->Points[i];
                const TVNAEntry& b = read.Trace->Points[i];
                for (const auto& [want, got] :
                     {std::pair{a.FFrequency, b.FFrequency}, std::pair{a.FMagnitude, b.FMagnitude},
                      std::pair{a.FAngle, b.FAngle}, std::pair{a.FSWR, b.FSWR}, std::pair{a.FZ, b.FZ}})
                    QVERIFY2(std::fabs(want - got) <= 1e-9 * std::max(1.0, std::fabs(want)),
                             qPrintable(QString("point %1: %2 read back as %3").arg(i).arg(want).arg(got)));
            }
        }
        const QByteArray head = FileBytes(again);
        QVERIFY2(head.contains("\n! Port: saved sweep trap.csv\n"), head.constData());
        QVERIFY2(head.contains("\n! Not corrected: a saved sweep, shown as its file holds it\n"),
                 head.constData());
    }

    // A saved sweep that can't be read or is refused, or options that have no part in converting one:
    // one line on stderr, the exit code, and no file written.
    void convertFailures_data() {
        QTest::addColumn<QByteArray>("text"); // of in.s1p, the saved sweep given
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QByteArray good = "# MHz S MA R 50\n10 0.5 30\n11 0.2 90\n12 0.1 0\n";
        const QStringList convert{"in.s1p", "--export", "out.csv"};
        QTest::newRow("no such file")
            << good << QStringList{"gone.s1p", "--export", "out.csv"} << clisweep::kExitUsage
            << "The sweep 'gone.s1p' was not converted: Cannot read 'gone.s1p'";
        QTest::newRow("not a sweep") << QByteArray("# MHz S MA R 50\n10 lots 30\n") << convert
                                     << clisweep::kExitUsage << "The sweep 'in.s1p' was not converted: ";
        QTest::newRow("points off any grid")
            << QByteArray("# MHz S MA R 50\n10 0.5 30\n11 0.2 90\n15 0.1 0\n") << convert
            << clisweep::kExitUsage << "The sweep 'in.s1p' was not converted: ";
        QTest::newRow("with a port") << good << convert + QStringList{"--port", "/dev/ttyUSB0"}
                                     << clisweep::kExitUsage
                                     << "--port has no part in converting a saved sweep";
        QTest::newRow("with the demo") << good << convert + QStringList{"--demo"} << clisweep::kExitUsage
                                       << "--demo has no part in converting a saved sweep";
        QTest::newRow("with a calibration")
            << good << convert + QStringList{"--calibration", "x.cal"} << clisweep::kExitUsage
            << "--calibration has no part in converting a saved sweep";
        QTest::newRow("with steps") << good << convert + QStringList{"--steps", "100"} << clisweep::kExitUsage
                                    << "--steps has no part in converting a saved sweep";
        QTest::newRow("two saved sweeps") << good << QStringList{"in.s1p", "in.s1p", "--export", "out.csv"}
                                          << clisweep::kExitUsage << "give one saved sweep to convert";
        QTest::newRow("with --dtf") << good << QStringList{"in.s1p", "--dtf", "out.csv"}
                                    << clisweep::kExitUsage
                                    << "a saved sweep is converted with --export FILE";
        QTest::newRow("unknown ending") << good << QStringList{"in.s1p", "--export", "out.txt"}
                                        << clisweep::kExitUsage << "the name's ending chooses the format";
        QTest::newRow("folder is missing") << good << QStringList{"in.s1p", "--export", "gone/out.csv"}
                                           << clisweep::kExitWrite << "No such file or directory";
    }

    void convertFailures() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFile file(out.filePath("in.s1p"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        for (QString& a : args)
            if (!a.startsWith("--") && !a.startsWith("/")) a = out.filePath(a);
        const TRun run = Run(args);
        QCOMPARE(run.ExitCode, exitCode);
        QVERIFY2(run.Stderr.startsWith("orvivna: ") && run.Stderr.endsWith('\n') &&
                     run.Stderr.count('\n') == 1,
                 qPrintable(run.Stderr));
        QVERIFY2(run.Stderr.contains(message.replace("'gone.s1p'", "'" + out.filePath("gone.s1p") + "'")
                                         .replace("'in.s1p'", "'" + out.filePath("in.s1p") + "'")),
                 qPrintable(run.Stderr));
        QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"in.s1p"});
    }

    // The three standards taken one run each through the typical bridge, every sweep of a run in the
    // average; then a 100-ohm load exported corrected reads SWR 2 where uncorrected it is off, and the
    // corrected values are those of the program's correction of the very reply. 1-30 MHz in 290 steps
    // of 100 kHz: the frequencies are exact in the CSV.
    void calibrateThenExportCorrected() {
        const QString cal = out.filePath("hf.cal");
        const QStringList range{"--start", "1", "--end", "30", "--steps", "290"};
        const orvi::TSweepRequest sweep{1000, 30000, 290, kClock};
        orvi::TCalibration expected = orvi::TStandardSweeps(sweep).Calibration(TStandard::Open, "", "");
        // The open again at the end, with other noise: it replaces the first.
        const std::pair<TStandard, uint64_t> takes[] = {
            {TStandard::Open, 1}, {TStandard::Short, 1}, {TStandard::Load, 1}, {TStandard::Open, 7}};
        for (const auto& [standard, seed] : takes) {
            const QString name = QString::fromLatin1(orvi::StandardName(standard));
            TSimOptions options = Fast(ModelOf(standard), orvi::sim::TBridge::Typical);
            options.Seed = seed;
            TSimulator sim(options);
            sim.Start();
            const TRun run = Run(QStringList{"--port", QString::fromStdString(sim.SlavePath()), "--calibrate",
                                             name, "--calibration", cal} +
                                 range);
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
            QCOMPARE(run.Stderr, QString());
            QVERIFY2(run.Stdout.startsWith("Took the " + name + ", the average of " +
                                           QString::number(orvi::kSweepsPerStandard) + " sweeps, into '" +
                                           cal + "': "),
                     qPrintable(run.Stdout));
            // Every sweep of the run counts: the average of the replies to the first kSweepsPerStandard
            // requests.
            const std::vector<orvi::sim::TSweepRequest> requests = sim.Requests();
            QVERIFY(requests.size() >= size_t(orvi::kSweepsPerStandard));
            orvi::TStandardSweeps sweeps(sweep);
            for (uint64_t k = 0; k < uint64_t(orvi::kSweepsPerStandard); ++k) {
                QCOMPARE(requests[k].Steps, 290);
                const auto reply =
                    orvi::sim::BuildReply(requests[k], ModelOf(standard), orvi::sim::kDefaultClockHz,
                                          orvi::sim::kDefaultCalRL, orvi::sim::TBridge::Typical, seed, k);
                QVERIFY(sweeps.Add(sweep, reply.data()).empty());
            }
            QVERIFY(orvi::ReplaceStandard(expected, sweeps.Calibration(standard, "", ""), standard).empty());
            const orvi::TCalibrationRead read = orvi::ReadCalibrationFile(cal.toStdString());
            QVERIFY2(read.Calibration, read.Message.c_str());
            QCOMPARE(read.Calibration->Sweep, sweep);
            QCOMPARE(read.Calibration->Version, std::string(ORVI_VERSION));
            QVERIFY(orvi::IsIsoDateTimeUtc(read.Calibration->Date));
            for (TStandard s : orvi::kAllStandards)
                QVERIFY2(read.Calibration->Of(s) == expected.Of(s), orvi::StandardName(s).data());
            QVERIFY(run.Stdout.endsWith(QString::fromStdString(orvi::CalibrationSummary(*read.Calibration)) +
                                        "\n"));
        }
        const orvi::TCalibrationRead taken = orvi::ReadCalibrationFile(cal.toStdString());
        QVERIFY(taken.Calibration && taken.Calibration->Complete());

        // 100 ohms, Touchstone, uncorrected and corrected.
        const orvi::sim::TImpedance ohms100{{100.0, 0.0}};
        double uncorrectedOff = 0.0;
        for (const bool corrected : {false, true}) {
            TSimulator sim(Fast(ohms100, orvi::sim::TBridge::Typical));
            sim.Start();
            const QString file = out.filePath(corrected ? "corrected.s1p" : "raw.s1p");
            QStringList args{"--port", QString::fromStdString(sim.SlavePath()), "--export", file};
            if (corrected) args << "--calibration" << cal;
            const TRun run = Run(args + range);
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
            QCOMPARE(run.Stderr, QString());
            const QString head = QString::fromUtf8(FileBytes(file)).section("\n# ", 0, 0);
            const QString line =
                "\n! Calibrated: " +
                QString::fromStdString(orvi::CalibratedNote(*taken.Calibration, cal.toStdString()))
                    .section("Calibrated: ", 1) +
                "\n";
            QCOMPARE(head.contains(line), corrected);
            QVERIFY(corrected || !head.contains("Calibrated"));
            const orvi::TReferenceRead read = ReadBack(file);
            QVERIFY2(read.Trace, read.Message.c_str());
            QCOMPARE(int(read.Trace->Points.size()), 290);
            for (const TVNAEntry& e : read.Trace->Points) {
                const double swr = (1 + e.FMagnitude) / (1 - e.FMagnitude);
                if (corrected)
                    QVERIFY2(std::fabs(swr - 2.0) <= 0.1,
                             qPrintable(QString("SWR %1 at %2 MHz").arg(swr).arg(e.FFrequency)));
                else
                    uncorrectedOff = std::max(uncorrectedOff, std::fabs(swr - 2.0));
            }
        }
        QVERIFY2(uncorrectedOff > 0.1, qPrintable(QString::number(uncorrectedOff)));

        // CSV of a band inside, more steps than the calibration's: the program's own correction of the reply.
        TSimulator sim(Fast(ohms100, orvi::sim::TBridge::Typical));
        sim.Start();
        const QString file = out.filePath("band.csv");
        const TRun run = Run({"--port", QString::fromStdString(sim.SlavePath()), "--export", file,
                              "--calibration", cal, "--start", "14", "--end", "14.35", "--steps", "350"});
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        const std::vector<orvi::sim::TSweepRequest> requests = sim.Requests();
        QVERIFY(!requests.empty());
        const auto reply = orvi::sim::BuildReply(requests.front(), ohms100, orvi::sim::kDefaultClockHz,
                                                 orvi::sim::kDefaultCalRL, orvi::sim::TBridge::Typical);
        orvi::TSweepCorrection correction;
        QVERIFY(correction.Prepare(*taken.Calibration, {14000, 14350, 350, kClock}).empty());
        TVNAList want;
        correction.Correct(reply.data(), want);
        const orvi::TReferenceRead read = ReadBack(file);
        QVERIFY2(read.Trace, read.Message.c_str());
        QCOMPARE(int(read.Trace->Points.size()), 350);
        for (int32_t i = 0; i < 350; ++i) {
            const TVNAEntry& got = read.Trace->Points[size_t(i)];
            const TVNAEntry& w = *want.Get(i);
            QCOMPARE(got.FADCMagnitude, w.FADCMagnitude);
            QCOMPARE(got.FADCAngle, w.FADCAngle);
            for (auto field : {&TVNAEntry::FFrequency, &TVNAEntry::FMagnitude, &TVNAEntry::FAngle,
                               &TVNAEntry::FSWR, &TVNAEntry::FReturnLoss, &TVNAEntry::FZ, &TVNAEntry::FRs,
                               &TVNAEntry::FXs, &TVNAEntry::FL, &TVNAEntry::FC, &TVNAEntry::FQ})
                QCOMPARE(got.*field, w.*field);
        }
    }

    // The built-in simulated instrument holds each standard in turn (an ideal bridge: the open and the
    // short read 0 dB, the load nothing), then its antenna corrected: the dip where it was.
    void demoCalibratesAndCorrects() {
        const QString cal = out.filePath("demo.cal");
        const QStringList range{"--start", "13", "--end", "15.5", "--steps", "50"};
        for (TStandard s : orvi::kAllStandards) {
            const TRun run =
                Run(QStringList{"--demo", "--calibrate", QString::fromLatin1(orvi::StandardName(s)),
                                "--calibration", cal} +
                    range);
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
        }
        const orvi::TCalibrationRead taken = orvi::ReadCalibrationFile(cal.toStdString());
        QVERIFY2(taken.Calibration, taken.Message.c_str());
        QVERIFY(taken.Calibration->Complete());
        // 0 dB reads the word 353 with the R.L. calibration the simulator starts with; a perfect match 1023.
        for (const auto& [standard, word] :
             {std::pair{TStandard::Open, 353.0}, std::pair{TStandard::Short, 353.0},
              std::pair{TStandard::Load, 1023.0}})
            for (double m : taken.Calibration->Of(standard).Magnitude)
                QCOMPARE(m, word);
        const QString file = out.filePath("demo.s1p");
        const TRun run = Run(QStringList{"--demo", "--export", file, "--calibration", cal} + range);
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        QVERIFY(QString::fromUtf8(FileBytes(file)).contains("\n! Calibrated: open/short/load of "));
        const orvi::TReferenceRead read = ReadBack(file);
        QVERIFY2(read.Trace, read.Message.c_str());
        const auto dip =
            std::min_element(read.Trace->Points.begin(), read.Trace->Points.end(),
                             [](const auto& a, const auto& b) { return a.FMagnitude < b.FMagnitude; });
        QVERIFY2(std::abs(dip->FFrequency - 14.2) <= 2.5 / 50 + 1e-9,
                 qPrintable(QString::number(dip->FFrequency)));
    }

    // Every refusal and failure of a calibration run or of a corrected export: its exit code, one line on
    // stderr that says why, no export written and the calibration file as it was (or still none). A
    // refusal of the options or of the file comes before any request.
    void calibrationFailures_data() {
        QTest::addColumn<QStringList>("args"); // PORT, CAL and OUT stand for the port and the two files
        QTest::addColumn<QString>("existing"); // what CAL is beforehand
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("requests"); // whether the instrument may have been asked
        const QStringList take{"--port", "PORT", "--calibrate", "short", "--calibration", "CAL"};
        const QStringList same{"--start", "1", "--end", "30", "--steps", "100"};
        const QStringList correct{"--port", "PORT", "--export", "OUT", "--calibration", "CAL"};
        const int usage = clisweep::kExitUsage;
        QTest::newRow("unknown standard")
            << QStringList{"--port", "PORT", "--calibrate", "thru", "--calibration", "CAL"} << ""
            << "" << usage << "--calibrate thru: the standard on the port is open, short or load" << false;
        QTest::newRow("no calibration file") << QStringList{"--port", "PORT", "--calibrate", "open"} << ""
                                             << "" << usage << "--calibration FILE" << false;
        QTest::newRow("calibration file named by nothing")
            << QStringList{"--port", "PORT", "--calibrate", "open", "--calibration="} << ""
            << "" << usage << "--calibration needs the path of a calibration file" << false;
        QTest::newRow("export and calibrate")
            << take + QStringList{"--export", "OUT"} << ""
            << "" << usage << "--export and --calibrate ask for two runs" << false;
        QTest::newRow("distance to fault beyond the calibration's range")
            << QStringList{"--port", "PORT",           "--dtf", "OUT.csv", "--calibration",
                           "CAL",    "--max-distance", "122.5", "--end",   "40.1"}
            << "complete"
            << "" << usage
            << "does not correct this sweep: The sweep 0.1–40.1 MHz reaches outside the calibration's 1–30 "
               "MHz."
            << false;
        QTest::newRow("told sign in a calibration")
            << take + QStringList{"--told-sign"} << ""
            << "" << usage << "--told-sign has no part in a calibration" << false;
        QTest::newRow("R.L. calibration to take a standard")
            << take + QStringList{"--cal", "1"} << ""
            << "" << usage << "--cal has no part in a calibration" << false;
        QTest::newRow("no port to take a standard")
            << QStringList{"--calibrate", "load", "--calibration", "CAL"} << ""
            << "" << usage << "--calibrate needs the instrument's port: --port PATH, or --demo" << false;
        QTest::newRow("into a calibration of other steps")
            << take + QStringList{"--start", "1", "--end", "30", "--steps", "300"} << "complete"
            << "" << usage
            << "The short is swept over 1–30 MHz in 300 steps at a DDS clock of 400000000 Hz, the "
               "calibration "
               "is of 1–30 MHz in 100 steps"
            << false;
        QTest::newRow("into a calibration of another range")
            << take + QStringList{"--start", "1.8", "--end", "30", "--steps", "100"} << "open"
            << "" << usage << "a standard can only replace one of the same range, steps and clock" << false;
        QTest::newRow("into a calibration of another clock")
            << take + same + QStringList{"--clock", "399999000"} << "complete"
            << "" << usage << "the calibration is of 1–30 MHz in 100 steps at a DDS clock of 400000000 Hz"
            << false;
        QTest::newRow("into a file that is no calibration")
            << take + same << "garbage"
            << "" << usage << "can't be used: Line 1: this is not a calibration file of this program"
            << false;
        QTest::newRow("into a folder") << take + same << "folder"
                                       << "" << usage << "it is a directory, not a regular file" << false;
        QTest::newRow("no answer to a standard's sweeps")
            << take + same << "complete"
            << "silent" << clisweep::kExitNoAnswer << "No answer from the instrument on" << true;
        QTest::newRow("a standard's reply garbled")
            << take + same << "open"
            << "garbage" << clisweep::kExitRejected << "does not look like the instrument's data" << true;
        QTest::newRow("a standard's sample out of range")
            << take + same << "open"
            << "spoil" << clisweep::kExitRejected
            << "Sweep 1 of the short: 1 of 100 samples out of range; the standard is not taken" << true;
        QTest::newRow("a standard from a port that isn't there")
            << QStringList{"--port", "/dev/orvi-no-such-port", "--calibrate",
                           "open",   "--calibration",          "CAL"} +
                   same
            << ""
            << "" << clisweep::kExitPort << "Cannot open port '/dev/orvi-no-such-port'" << false;
        QTest::newRow("a standard into a missing folder")
            << QStringList{"--port", "PORT", "--calibrate", "open", "--calibration", "gone/x.cal"} + same
            << ""
            << "" << clisweep::kExitWrite << "No such file or directory" << true;
        QTest::newRow("corrected with no calibration file") << correct + same << ""
                                                            << "" << usage << "Cannot read '" << false;
        QTest::newRow("corrected with a file that is no calibration")
            << correct + same << "garbage"
            << "" << usage << "can't be used: Line 1:" << false;
        QTest::newRow("corrected with an incomplete calibration")
            << correct + same << "open"
            << "" << usage << "does not correct this sweep: The calibration lacks the short and the load."
            << false;
        QTest::newRow("corrected beyond the calibration's range")
            << correct + QStringList{"--start", "0.1", "--end", "50"} << "complete"
            << "" << usage
            << "does not correct this sweep: The sweep 0.1–50 MHz reaches outside the calibration's 1–30 MHz."
            << false;
        QTest::newRow("corrected at another clock")
            << correct + same + QStringList{"--clock", "399999000"} << "complete"
            << "" << usage
            << "The calibration was taken at a DDS clock of 400000000 Hz; the sweep runs at 399999000 Hz."
            << false;
        QTest::newRow("corrected, no answer")
            << correct + same << "complete"
            << "silent" << clisweep::kExitNoAnswer << "No answer from the instrument on" << true;
    }
    void calibrationFailures() {
        QFETCH(QStringList, args);
        QFETCH(QString, existing);
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(bool, requests);
        const QString cal = out.filePath("x.cal");
        const QString exported = out.filePath("sweep.s1p");
        if (existing == "folder") {
            QVERIFY(QDir().mkdir(cal));
        } else if (!existing.isEmpty()) {
            QFile file(cal);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(existing == "garbage" ? QByteArray("14.2 1.5\n")
                       : existing == "complete"
                           ? CalibrationText({TStandard::Open, TStandard::Short, TStandard::Load})
                           : CalibrationText({TStandard::Open}));
        }
        const QByteArray before = FileBytes(cal);
        TSimOptions options = Fast(TLoadModel::Short);
        options.Faults.Silent = fault == "silent";
        options.Faults.GarbageBefore = fault == "garbage" ? 64 : 0;
        options.Faults.SpoilSamples = fault == "spoil" ? 1 : 0;
        TSimulator sim(options);
        sim.Start();
        for (QString& a : args) {
            if (a == "PORT") a = QString::fromStdString(sim.SlavePath());
            if (a == "CAL") a = cal;
            if (a == "OUT") a = exported;
            if (a == "OUT.csv") a = out.filePath("dtf.csv");
            if (a.startsWith("gone/")) a = out.filePath(a);
        }
        const TRun run = Run(args);
        QCOMPARE(run.ExitCode, exitCode);
        QVERIFY2(run.Stderr.startsWith("orvivna: ") && run.Stderr.endsWith('\n') &&
                     run.Stderr.count('\n') == 1,
                 qPrintable(run.Stderr));
        QVERIFY2(run.Stderr.contains(message), qPrintable(run.Stderr));
        QCOMPARE(run.Stdout, QString());
        QVERIFY(!QFileInfo::exists(exported));
        QCOMPARE(QFileInfo(cal).isDir(), existing == "folder");
        QCOMPARE(QFileInfo::exists(cal), !existing.isEmpty());
        QCOMPARE(FileBytes(cal), before);
        if (!requests) QCOMPARE(sim.RequestCount(), size_t(0));
        // Nothing else is left behind: no half-written file.
        QStringList expected;
        if (!existing.isEmpty()) expected << "x.cal";
        QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), expected);
    }
};

QTEST_MAIN(TestCliSweep)
} // namespace test_clisweep
#include "test_clisweep.moc"
