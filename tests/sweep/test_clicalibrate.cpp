// SPDX-License-Identifier: GPL-3.0-or-later
// Taking a calibration's standards from the command line and exporting corrected values: the program
// run without a display against the simulated instrument on a pseudo-terminal, its files read back,
// and every way a standard can be refused, with its exit code.
#include "clirunner.h"

#include <QtTest>

namespace test_clicalibrate {

using namespace clirunner;

class TestCliCalibrate : public TCliSuite {
    Q_OBJECT

private slots:
    void init() { CleanOut(); }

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

        // Loads the calibration never saw, exported as CSV over its range: the stated uncertainty in the
        // last column holds their true R.L. at 95 % of the points or more; uncorrected, there is no
        // such column. Touchstone: the worst over the sweep in the head.
        const orvi::sim::TImpedance hidden[] = {{{12.0, -30.0}}, {{150.0, 80.0}}, {{35.0, 10.0}}};
        int inside = 0;
        int points = 0;
        for (const orvi::sim::TImpedance& load : hidden) {
            TSimulator hiddenSim(Fast(load, orvi::sim::TBridge::Typical));
            hiddenSim.Start();
            const QString csv = out.filePath("hidden.csv");
            const TRun exported = Run(QStringList{"--port", QString::fromStdString(hiddenSim.SlavePath()),
                                                  "--export", csv, "--calibration", cal} +
                                      range);
            QCOMPARE(exported.ExitCode, clisweep::kExitOk);
            const QStringList rows = QString::fromUtf8(FileBytes(csv)).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(rows.size(), 291);
            QCOMPARE(rows.front(), QString::fromLatin1(orvi::CsvHeader()) + "," +
                                       QString::fromLatin1(orvi::kCsvUncertaintyColumn));
            const std::vector<orvi::sim::TSweepRequest> requests = hiddenSim.Requests();
            QVERIFY(!requests.empty());
            for (int32_t i = 0; i < 290; ++i) {
                const QStringList fields = rows[i + 1].split(',');
                bool ok = false;
                const double read = fields[2].toDouble(&ok);
                QVERIFY(ok);
                const double stated = fields.back() == "inf" ? kInfinity : fields.back().toDouble(&ok);
                QVERIFY2(ok && stated > 0, qPrintable(rows[i + 1]));
                const double truth = -20.0 * std::log10(std::abs(orvi::sim::LoadReflection(
                                                 load, orvi::sim::PointHz(requests.front(), i, kClock))));
                ++points;
                inside += std::fabs(read - truth) <= stated;
            }
        }
        qInfo("%d of %d points of the hidden loads within the stated uncertainty", inside, points);
        QVERIFY2(inside >= 0.95 * points, qPrintable(QString("%1 of %2").arg(inside).arg(points)));
        QVERIFY2(QString::fromUtf8(FileBytes(out.filePath("corrected.s1p")))
                     .contains(QRegularExpression(
                         "\n! Stated uncertainty over the sweep: R\\.L\\. ±0\\.[0-9]{2} dB at "
                         "worst\n")),
                 qPrintable(QString::fromUtf8(FileBytes(out.filePath("corrected.s1p"))).left(800)));
        QVERIFY(!FileBytes(out.filePath("raw.s1p")).contains("uncertainty"));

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
            CompareReadBack(got, w);
            if (QTest::currentTestFailed()) return;
        }
    }

    // The open taken with the short on the port and the short with the open: both taken, and the second
    // run says where the phases show them swapped.
    void swappedOpenAndShortTold() {
        const QString cal = out.filePath("swapped.cal");
        const QStringList same{"--start", "1", "--end", "30", "--steps", "100"};
        const std::pair<const char*, TLoadModel> takes[] = {{"open", TLoadModel::Short},
                                                            {"short", TLoadModel::Open}};
        QStringList said;
        for (const auto& [standard, onPort] : takes) {
            TSimulator sim(Fast(onPort));
            sim.Start();
            const TRun run = Run(QStringList{"--port", QString::fromStdString(sim.SlavePath()), "--calibrate",
                                             QString::fromLatin1(standard), "--calibration", cal} +
                                 same);
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
            said << run.Stderr;
        }
        QCOMPARE(said,
                 QStringList({"", "orvivna: The open and the short look swapped: at 1–29.71 MHz (100 of 100 "
                                  "points) the open's phase reads near 180° and the short's near 0°. If they "
                                  "were, measure both again, each with its own standard on the port.\n"}));
    }

    // A calibration whose load is 75 ohms (14 dB, not plainly another standard) is taken, and every
    // export corrected with it says its floor is poor: on stderr and in the Touchstone head.
    void poorFloorSaidWhenUsed() {
        const QString cal = out.filePath("poor.cal");
        QFile file(cal);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(CalibrationText({TStandard::Open, TStandard::Short}));
        file.close();
        const QStringList same{"--start", "1", "--end", "30", "--steps", "100"};
        {
            TSimulator sim(Fast(orvi::sim::TImpedance{{75.0, 0.0}}));
            sim.Start();
            const TRun run = Run(QStringList{"--port", QString::fromStdString(sim.SlavePath()), "--calibrate",
                                             "load", "--calibration", cal} +
                                 same);
            QCOMPARE(run.ExitCode, clisweep::kExitOk);
        }
        TSimulator sim(Fast(TLoadModel::Load50));
        sim.Start();
        const QString exported = out.filePath("poor.s1p");
        const TRun run = Run(QStringList{"--port", QString::fromStdString(sim.SlavePath()), "--export",
                                         exported, "--calibration", cal} +
                             same);
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        const QString warning =
            "The calibration's floor is poor: an SWR below 1.50 can't be told from a perfect "
            "match. Measure the load again, with a good 50 Ω load on the port";
        QCOMPARE(run.Stderr, "orvivna: " + warning + "\n");
        QVERIFY2(QString::fromUtf8(FileBytes(exported)).contains("\n! Warning: " + warning + "\n"),
                 qPrintable(QString::fromUtf8(FileBytes(exported)).left(800)));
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
        const double dip = DipMHz(*read.Trace);
        QVERIFY2(std::abs(dip - 14.2) <= 2.5 / 50 + 1e-9, qPrintable(QString::number(dip)));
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
        // A standard that plainly reads as another: the sweeps are made, nothing is taken.
        const QStringList takeLoad{"--port", "PORT", "--calibrate", "load", "--calibration", "CAL"};
        QTest::newRow("a load standard with an open on the port")
            << takeLoad + same << ""
            << "open" << clisweep::kExitRejected
            << "The load reflects nearly as much as full reflection (within 6 dB) at 100 of 100 points: it "
               "reads as an open or a short, where a 50 Ω load reflects almost nothing. Is the load on the "
               "port? The load is not taken; the calibration is as it was. '"
            << true;
        QTest::newRow("a load standard with a short on the port, into a calibration")
            << takeLoad + same << "complete"
            << "" << clisweep::kExitRejected << "The load reflects nearly as much as the open and the short"
            << true;
        QTest::newRow("a short standard with an open on the port, the open taken")
            << take + same << "open"
            << "open" << clisweep::kExitRejected
            << "The short reads as the open: their phases lie within 10° of each other at 100 of 100 points"
            << true;
        QTest::newRow("an open standard with the load on the port")
            << QStringList{"--port", "PORT", "--calibrate", "open", "--calibration", "CAL"} + same << ""
            << "load50" << clisweep::kExitRejected
            << "The open reads a return loss above 15 dB at 100 of 100 points" << true;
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
        // The short unless the fault names the standard on the port instead.
        TSimOptions options = Fast(fault == "open"     ? TLoadModel::Open
                                   : fault == "load50" ? TLoadModel::Load50
                                                       : TLoadModel::Short);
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

QTEST_MAIN(TestCliCalibrate)
} // namespace test_clicalibrate
#include "test_clicalibrate.moc"
