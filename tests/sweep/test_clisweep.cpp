// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep from the command line: the program run without a display against the simulated instrument
// on a pseudo-terminal, its file read back, and every way it can fail with its exit code.
#include "clisweep.h"
#include "core/conversion.h"
#include "core/reference.h"
#include "core/settings.h"
#include "sim/model.h"
#include "sim/request.h"
#include "sim/simulator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using orvi::sim::TLoadModel;
using orvi::sim::TSimOptions;
using orvi::sim::TSimulator;

namespace {

struct TRun {
    int ExitCode = -1;
    QString Stderr;
};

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
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }

    static TSimOptions Fast(TLoadModel Model) {
        TSimOptions o;
        o.Load = Model;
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
        for (const QString& name : QDir(out.path()).entryList(QDir::Files | QDir::System))
            QFile::remove(out.filePath(name));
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
        for (int32_t i = 0; i < 125; ++i) {
            const orvi::TRawSample s = orvi::DecodeSample(reply.data() + 4 * i);
            TVNAEntry want;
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
    }

    // Touchstone of the 50-ohm load: |reflection| close to 0 everywhere; of the resonant antenna: the
    // dip within one step of 14.2 MHz.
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
            if (model == TLoadModel::Load50) {
                for (const TVNAEntry& e : points)
                    QVERIFY2(e.FMagnitude < 0.02, qPrintable(QString::number(e.FMagnitude)));
            } else {
                QVERIFY2(std::abs(dip->FFrequency - 14.2) <= 10.0 / 200 + 1e-9,
                         qPrintable(QString::number(dip->FFrequency)));
                QVERIFY(dip->FMagnitude < 0.2);
            }
        }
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

    // A sample out of range, within the tolerance: the sweep is written, and both stderr and the
    // file's head say which share of it is not to be trusted.
    void toleratedSamplesAreTold() {
        TSimOptions options = Fast(TLoadModel::Load50);
        options.Faults.SpoilSamples = 1;
        TSimulator sim(options);
        sim.Start();
        const QString file = out.filePath("sweep.s1p");
        const TRun run = Run({"--port", QString::fromStdString(sim.SlavePath()), "--export", file});
        QCOMPARE(run.ExitCode, clisweep::kExitOk);
        QVERIFY2(run.Stderr.startsWith("orvivna: ") && run.Stderr.count('\n') == 1 &&
                     run.Stderr.contains("1 of 500 samples out of range"),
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
};

QTEST_MAIN(TestCliSweep)
#include "test_clisweep.moc"
