// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep from the command line: the program run without a display against the simulated instrument
// on a pseudo-terminal, its file read back, and every way it can fail with its exit code. Taking a
// calibration's standards is in test_clicalibrate.
#include "cli/clisweep.h"
#include "clirunner.h"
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
#include <complex>
#include <limits>
#include <numbers>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace test_clisweep {

using namespace clirunner;

class TestCliSweep : public clirunner::TCliSuite {
    Q_OBJECT

private slots:
    void init() { CleanOut(); }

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
            CompareReadBack(got, want);
            if (QTest::currentTestFailed()) return;
        }
        // The last two columns: the signs told from the sweep's turning, as the writer puts them.
        const std::vector<orvi::TToldSign> signs =
            orvi::TellSigns(orvi::SignReadings(wanted), orvi::TSignBasis::Uncalibrated);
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
        const std::vector<orvi::TToldSign> signs =
            orvi::TellSigns(orvi::SignReadings(read.Trace->Points), orvi::TSignBasis::Uncalibrated);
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

    // --feedline: a series-RLC antenna behind 15 m of lossy coax, the line taken off. The Touchstone
    // file holds the antenna at the points where the sign at the port is told, each within 5 % + 2 ohms
    // of the antenna's own, and says which line was taken off and how many points it left out; the CSV
    // holds every antenna, two where the sign is not told, each row naming the line.
    void feedLineTakenOff() {
        orvi::sim::TFeedLine coax;
        coax.Pieces = {{15.0, orvi::sim::kReferenceOhms}};
        coax.End = orvi::sim::TLineEnd::Model;
        coax.EndModel = TLoadModel::Resonant;
        const QString line = "15 m of line (VF 0.66 +/- 2 %; 2 dB/100 m at 10 MHz +/- 20 %; 50 ohms)";
        QMap<QString, QStringList> files;
        for (const QString name : {"antenna.s1p", "antenna.csv"}) {
            TSimulator sim(Fast(coax));
            sim.Start();
            const QString file = out.filePath(name);
            const TRun run =
                Run({"--port", QString::fromStdString(sim.SlavePath()), "--export", file, "--start", "13.5",
                     "--end", "15", "--steps", "300", "--feedline", "15,0.66,2"});
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
            QVERIFY2(run.Stderr.startsWith("orvivna: Feed line taken off: " + line), qPrintable(run.Stderr));
            files[name] = QString::fromLatin1(FileBytes(file)).split('\n', Qt::SkipEmptyParts);
        }
        const auto truth = [](double Hz) {
            const orvi::sim::TComplex g = orvi::sim::Reflection(TLoadModel::Resonant, Hz);
            return orvi::sim::kReferenceOhms * (1.0 + g) / (1.0 - g);
        };
        const auto near = [](double Value, double True) {
            return std::fabs(Value - True) <= 0.05 * std::fabs(True) + 2.0;
        };

        const QStringList& s1p = files["antenna.s1p"];
        QVERIFY(s1p.contains("! Feed line taken off: " + line));
        const qsizetype data = s1p.indexOf("# Hz S MA R 50") + 1;
        QVERIFY(data > 0);
        const qsizetype given = s1p.size() - data;
        QVERIFY2(2 * given > 300, qPrintable(QString::number(given)));
        if (given < 300)
            QVERIFY(s1p.contains(QString("! Left out: %1 %2 where the sign at the port is not told: the two "
                                         "antennas it allows differ.")
                                     .arg(300 - given)
                                     .arg(300 - given == 1 ? "point" : "points")));
        for (qsizetype i = data; i < s1p.size(); ++i) {
            const QStringList f = s1p[i].split(' ');
            const orvi::sim::TComplex g =
                std::polar(f[1].toDouble(), f[2].toDouble() * std::numbers::pi / 180.0);
            const orvi::sim::TComplex z = orvi::sim::kReferenceOhms * (1.0 + g) / (1.0 - g);
            const orvi::sim::TComplex t = truth(f[0].toDouble());
            QVERIFY2(near(z.real(), t.real()) && near(z.imag(), t.imag()), qPrintable(s1p[i]));
        }

        const QStringList& csv = files["antenna.csv"];
        QCOMPARE(csv[0],
                 QString::fromLatin1(orvi::kFeedCsvHeader.data(), qsizetype(orvi::kFeedCsvHeader.size())));
        QCOMPARE(csv.size() - 1, given + 2 * (300 - given));
        for (qsizetype i = 1; i < csv.size(); ++i) {
            const QStringList f = csv[i].split(',');
            QCOMPARE(f.size(), 9);
            QCOMPARE(f[8], line);
            QVERIFY(f[6] == "+" || f[6] == "-");
            QVERIFY(f[3].toDouble() >= 0.0 && f[4].toDouble() >= 0.0);
            if (f[7] != "unknown") {
                const orvi::sim::TComplex t = truth(f[0].toDouble() * 1e6);
                QVERIFY2(near(f[1].toDouble(), t.real()) && near(f[2].toDouble(), t.imag()),
                         qPrintable(csv[i]));
            }
        }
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
        const double dip = DipMHz(*read.Trace);
        QVERIFY2(std::abs(dip - 14.2) <= 2.5 / 50 + 1e-9, qPrintable(QString::number(dip)));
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
        QTest::newRow("feed line refused")
            << QStringList{"--port", "PORT", "--export", file, "--feedline", "0"} << ""
            << clisweep::kExitUsage
            << "--feedline: The feed line's length must lie above 0 and at most 10000 m.";
        QTest::newRow("feed line and told sign")
            << QStringList{"--port", "PORT", "--export", file, "--feedline", "15", "--told-sign"} << ""
            << clisweep::kExitUsage << "--told-sign has no part with --feedline";
        QTest::newRow("feed line with a calibration run")
            << QStringList{"--port",        "PORT",    "--calibrate", "open",
                           "--calibration", "cal.txt", "--feedline",  "15"}
            << "" << clisweep::kExitUsage << "--feedline goes with --export";
        QTest::newRow("no port given")
            << QStringList{"--export", file} << "" << clisweep::kExitUsage << "--port PATH";
        QTest::newRow("--z0 without --match") << QStringList{"--port", "PORT", "--export", file, "--z0", "75"}
                                              << "" << clisweep::kExitUsage << "--z0 goes with --match";
        QTest::newRow("--length without --trim")
            << QStringList{"--port", "PORT", "--match", "14", "--length", "5"} << "" << clisweep::kExitUsage
            << "--length goes with --trim";
        QTest::newRow("match at 0") << QStringList{"--port", "PORT", "--match", "0"} << ""
                                    << clisweep::kExitUsage
                                    << "--match 0: the frequency to match at, in MHz, above 0";
        QTest::newRow("z0 too high") << QStringList{"--port", "PORT", "--match", "14", "--z0", "2000"} << ""
                                     << clisweep::kExitUsage << "--z0 2000: the impedance to match to";
        QTest::newRow("trim not a number") << QStringList{"--port", "PORT", "--trim", "x"} << ""
                                           << clisweep::kExitUsage << "--trim x: the frequency to move";
        QTest::newRow("match and export") << QStringList{"--port", "PORT", "--export", file, "--match", "14"}
                                          << "" << clisweep::kExitUsage << "ask for two runs: give one";
        QTest::newRow("told sign with match")
            << QStringList{"--port", "PORT", "--match", "14", "--told-sign"} << "" << clisweep::kExitUsage
            << "--told-sign has no part in --match";
        QTest::newRow("match outside the sweep")
            << QStringList{"--port", "PORT", "--match", "50", "--start", "1", "--end", "30", "--steps", "100"}
            << "" << clisweep::kExitNotFound << "--match 50 MHz lies outside the sweep, 1.000";
        QTest::newRow("no resonance in the sweep")
            << QStringList{"--port", "PORT", "--trim", "14", "--start", "1", "--end", "30", "--steps", "100"}
            << "" << clisweep::kExitNotFound << "--trim: no resonance within the sweep";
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
        QCOMPARE(rows[0], "distance_m,impulse_abs,step,reflection,return_loss_db");
        const double resolution = orvi::ResolutionMetres(stepHz, 400, vf);
        double best = -1, at = 0;
        for (int i = 1; i < rows.size(); ++i) {
            const QStringList f = rows[i].split(',');
            QCOMPARE(f.size(), 5);
            // h with its sign, its size and its return loss agree.
            QCOMPARE(QString::number(std::fabs(f[3].toDouble()), 'f', 6), f[1]);
            QVERIFY2(std::fabs(orvi::DistanceReturnLossDb(f[3].toDouble()) - f[4].toDouble()) <= 0.02,
                     qPrintable(rows[i]));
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

    // The L-networks of a saved antenna sweep at a point, as CSV: where the sweep tells the sign (below
    // resonance, capacitive) only its networks, each of which takes the true antenna to SWR 1 and with
    // its E12 parts to the SWR the row gives; where it does not (at resonance) both signs' networks,
    // and the advice to tell it. To 75 ohms as well.
    void matchSavedSweep_data() {
        QTest::addColumn<double>("mhz");
        QTest::addColumn<double>("z0");
        QTest::addColumn<QString>("signs");  // the signs assumed, in the rows' order, one a network
        QTest::addColumn<bool>("fileSigns"); // the file's angles carry the sign
        QTest::addColumn<QString>("told");   // sign_told
        QTest::newRow("told, capacitive") << 13.9 << 50.0 << "--" << false << "sure";
        QTest::newRow("told, to 75 ohms") << 13.9 << 75.0 << "--" << false << "sure";
        QTest::newRow("told, inductive") << 14.4 << 50.0 << "++" << false << "sure";
        QTest::newRow("at resonance: not told") << 14.05 << 50.0 << "++--" << false << "unknown";
        QTest::newRow("at resonance, the file's sign") << 14.048 << 50.0 << "--" << true << "file";
    }
    void matchSavedSweep() {
        QFETCH(double, mhz);
        QFETCH(double, z0);
        QFETCH(QString, signs);
        QFETCH(bool, fileSigns);
        QFETCH(QString, told);
        const QString s1p = out.filePath("antenna.s1p");
        QFile file(s1p);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(AntennaSweep(14.05, fileSigns));
        file.close();
        QStringList args{s1p, "--match", QString::number(mhz)};
        if (z0 != 50.0) args << "--z0" << QString::number(z0);
        const TRun run = Run(args);
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        QStringList lines = run.Stdout.split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const QStringList head = lines.takeFirst().split(',');
        for (const char* column : {"sign_assumed", "first", "first_value", "second", "second_value",
                                   "swr_exact", "e12_first", "e12_second", "swr_e12"})
            QVERIFY2(head.contains(column), column);
        QString assumed;
        for (const QString& line : lines) {
            const QStringList cells = line.split(',');
            QCOMPARE(cells.size(), head.size());
            const auto cell = [&](const char* Name) { return cells[head.indexOf(Name)]; };
            assumed += cell("sign_assumed");
            QCOMPARE(cell("sign_told"), told);
            const double hz = cell("frequency_mhz").toDouble() * 1e6;
            QVERIFY(std::fabs(hz / 1e6 - mhz) <= kAntennaStep / 2.0);
            const std::complex<double> truth = Antenna(14.05, hz / 1e6);
            const auto swr = [&](const char* First, const char* Second) {
                const std::complex<double> in =
                    ThroughPart(ThroughPart(truth, cell("first"), cell(First).toDouble(), hz), cell("second"),
                                cell(Second).toDouble(), hz);
                const double g = std::abs((in - z0) / (in + z0));
                return (1.0 + g) / (1.0 - g);
            };
            // Only a network for the true sign has to match; at resonance either does nearly.
            if (cell("sign_assumed") == (truth.imag() < 0.0 ? "-" : "+") || std::fabs(truth.imag()) < 2.0) {
                QVERIFY2(swr("first_value", "second_value") <= 1.1, qPrintable(line));
                QVERIFY2(std::fabs(swr("e12_first", "e12_second") - cell("swr_e12").toDouble()) < 0.01,
                         qPrintable(line));
            }
        }
        QCOMPARE(assumed, signs);
        QCOMPARE(run.Stderr.contains("is not told: the networks for both signs are listed"),
                 signs.size() == 4);
    }

    // --trim on the antenna resonant at 14.05 MHz: the resonance within half a step, and shorten by
    // 1 - 14.05/14.2 = 1.06 %; with today's length, the length to cut to.
    void trimSavedSweep() {
        const QString s1p = out.filePath("antenna.s1p");
        QFile file(s1p);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(AntennaSweep(14.05));
        file.close();
        const TRun run = Run({s1p, "--trim", "14.2", "--length", "10.1"});
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        const QRegularExpressionMatch m =
            QRegularExpression(
                "^resonance: ([0-9.]+) MHz; shorten by ([0-9.]+) %; 10.100 m becomes ([0-9.]+) m\n")
                .match(run.Stdout);
        QVERIFY2(m.hasMatch(), qPrintable(run.Stdout));
        QVERIFY(std::fabs(m.captured(1).toDouble() - 14.05) <= kAntennaStep / 2.0);
        QVERIFY(std::fabs(m.captured(2).toDouble() - 1.06) <= 0.05);
        QVERIFY(std::fabs(m.captured(3).toDouble() - 10.1 * 14.05 / 14.2) <= 0.01);
        QVERIFY2(run.Stdout.contains("(found where X crosses zero)"), qPrintable(run.Stdout));
        QCOMPARE(run.Stderr, QString());
        // A target below: lengthen.
        const TRun lower = Run({s1p, "--trim", "13.9"});
        QCOMPARE(lower.ExitCode, clisweep::kExitOk);
        QVERIFY2(lower.Stdout.startsWith("resonance: 14.05") && lower.Stdout.contains("; lengthen by 1.0"),
                 qPrintable(lower.Stdout));
    }

    // The simulated antenna, swept: the networks at a point of its band come as CSV.
    void matchFromTheDemo() {
        const TRun run =
            Run({"--demo", "--match", "13.5", "--start", "13", "--end", "15.4", "--steps", "120"});
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        const QStringList lines = run.Stdout.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 2 && lines.front().startsWith("frequency_mhz,"), qPrintable(run.Stdout));
        QVERIFY2(lines[1].startsWith("13.5,"), qPrintable(lines[1]));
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
};

QTEST_MAIN(TestCliSweep)
} // namespace test_clisweep
#include "test_clisweep.moc"
