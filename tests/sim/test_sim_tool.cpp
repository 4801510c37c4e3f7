// SPDX-License-Identifier: GPL-3.0-or-later
// The orvivna-sim tool, run as a separate process.
#include "core/conversion.h"
#include "sim/request.h"
#include "sim/simulator.h"
#include "slaveport.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <numbers>
#include <sys/stat.h>

using namespace orvi::sim;
using namespace std::chrono_literals;

namespace test_sim_tool {
using simtest::kDefaultRequest;
using simtest::TSlavePort;

namespace {

const TSweepRequest kDefault{1073742, 500, 642098};

// Starts the tool and reads the port path from its first line.
bool StartTool(QProcess& Tool, const QStringList& Args, std::string& Path) {
    Tool.start(ORVI_SIM_TOOL, Args);
    if (!Tool.waitForStarted(5000)) return false;
    while (!Tool.canReadLine())
        if (!Tool.waitForReadyRead(5000)) return false;
    Path = QString::fromUtf8(Tool.readLine()).trimmed().toStdString();
    return !Path.empty();
}

// Runs the tool with Args, unpaced, for Sweeps default requests, and ends it; Log gets its standard
// error. Empty when it would not start or a reply did not come whole.
std::vector<std::vector<uint8_t>> Sweeps(QStringList Args, std::size_t Count, QString* Log = nullptr) {
    QProcess tool;
    std::string path;
    std::vector<std::vector<uint8_t>> out;
    if (!StartTool(tool, Args << "--no-pacing", path)) return out;
    TSlavePort port;
    if (port.Open(path) == 0)
        for (std::size_t i = 0; i < Count; ++i) {
            if (!port.Write(kDefaultRequest)) break;
            out.push_back(port.Read(2000, 3000ms));
            if (out.back().size() != 2000) return {};
        }
    tool.terminate();
    if (!tool.waitForFinished(5000) || tool.exitCode() != 0) return {};
    if (Log != nullptr) *Log = QString::fromUtf8(tool.readAllStandardError());
    return out;
}

// The reflection of a table of points at Hz, interpolated here on its own: linear in the real and
// imaginary parts, the ends held.
TComplex Interpolated(const std::vector<TLoadPoint>& Points, double Hz) {
    if (Hz <= Points.front().Hz) return Points.front().Gamma;
    for (std::size_t i = 1; i < Points.size(); ++i)
        if (Hz <= Points[i].Hz) {
            const double t = (Hz - Points[i - 1].Hz) / (Points[i].Hz - Points[i - 1].Hz);
            return (1 - t) * Points[i - 1].Gamma + t * Points[i].Gamma;
        }
    return Points.back().Gamma;
}

bool WriteFile(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

} // namespace

class TestSimTool : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;

private slots:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        QVERIFY(WriteFile(FDir.filePath("bad.s1p"), "# MHz S RI\n1 0 0\n2 0 zero\n"));
        QVERIFY(WriteFile(FDir.filePath("empty.s1p"), "! nothing but a comment\n"));
        // Just over the cap, though every line is good.
        QByteArray big("# Hz S RI\n");
        for (int i = 0; big.size() <= (4 << 20); ++i)
            big += QByteArray::number(i) + " 0.1 0.2\n";
        QVERIFY(WriteFile(FDir.filePath("big.s1p"), big));
        QVERIFY(QDir(FDir.path()).mkdir("folder.s1p"));
        QCOMPARE(::mkfifo(QFile::encodeName(FDir.filePath("fifo.s1p")).constData(), 0600), 0);
    }

    void help() {
        QProcess tool;
        tool.start(ORVI_SIM_TOOL, {"--help"});
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        const QString text = QString::fromUtf8(tool.readAllStandardOutput());
        for (const char* option :
             {"--model",     "load50",         "open",          "short",          "resonant",
              "multiband",   "--clock",        "--no-pacing",   "--silent",       "--short",
              "--long",      "--garbage",      "--delay",       "--hangup-after", "--echo",
              "--lose-once", "--foreign-text", "--foreign-gap", "--never-reads",  "--link",
              "--help",      "--drop",         "--late-last",   "--spoil",        "--load",
              "R,X",         ".s1p",           "--bridge",      "ideal",          "typical",
              "--seed",      "parallel",       "coax",          "cable",          "--line",
              "--vf",        "--loss",         "--far-end"})
            QVERIFY2(text.contains(option), option);
    }

    void refusesBadArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "unknown option: --bogus";
        QTest::newRow("unknown model") << QStringList{"--model", "dummy"} << "unknown model: dummy";
        QTest::newRow("missing value") << QStringList{"--short"} << "--short needs a value";
        QTest::newRow("not a count") << QStringList{"--long", "x"} << "--long: not a count: x";
        QTest::newRow("negative count") << QStringList{"--garbage=-3"} << "--garbage: not a count: -3";
        QTest::newRow("zero clock") << QStringList{"--clock", "0"} << "--clock: not a frequency in Hz: 0";
        QTest::newRow("flag with value") << QStringList{"--silent=1"} << "unknown option: --silent=1";
        QTest::newRow("device flag with value")
            << QStringList{"--never-reads=yes"} << "unknown option: --never-reads=yes";
        QTest::newRow("gap not a count")
            << QStringList{"--foreign-gap", "soon"} << "--foreign-gap: not a count: soon";
        // --load R,X: both finite numbers, R not negative.
        const QString notRX = "--load: neither R,X in ohms (R at least 0) nor a .s1p file: ";
        QTest::newRow("load missing") << QStringList{"--load"} << "--load needs a value";
        QTest::newRow("load without X") << QStringList{"--load", "50"} << notRX + "50";
        QTest::newRow("load negative R") << QStringList{"--load", "-25,0"} << notRX + "-25,0";
        QTest::newRow("load X not a number") << QStringList{"--load", "50,x"} << notRX + "50,x";
        QTest::newRow("load three values") << QStringList{"--load", "50,1,2"} << notRX + "50,1,2";
        QTest::newRow("load not finite") << QStringList{"--load", "inf,0"} << notRX + "inf,0";
        QTest::newRow("load NaN") << QStringList{"--load=nan,0"} << notRX + "nan,0";
        QTest::newRow("load without R") << QStringList{"--load=,5"} << notRX + ",5";
        QTest::newRow("load some other file")
            << QStringList{"--load", "antenna.csv"} << notRX + "antenna.csv";
        // --load FILE.s1p: a regular file within 4 MiB, every line good.
        const auto file = [&](const char* Name) { return FDir.filePath(Name); };
        QTest::newRow("load missing file") << QStringList{"--load", file("missing.s1p")}
                                           << "Cannot read '" + file("missing.s1p") + "': No such file";
        QTest::newRow("load folder") << QStringList{"--load", file("folder.s1p")}
                                     << "it is a directory, not a regular file";
        QTest::newRow("load FIFO") << QStringList{"--load", file("fifo.s1p")}
                                   << "it is a FIFO, not a regular file";
        QTest::newRow("load too large")
            << QStringList{"--load", file("big.s1p")} << "it is larger than the 4 MiB allowed for it";
        QTest::newRow("load bad line") << QStringList{"--load", file("bad.s1p")}
                                       << "--load " + file("bad.s1p") + ": line 3: \"zero\" is not a number";
        QTest::newRow("load no points")
            << QStringList{"--load", file("empty.s1p")} << "the file holds no data points";
        const QString described = " describes the line of --model cable, which is not the load";
        QTest::newRow("line without the cable") << QStringList{"--line", "5"} << "--line" + described;
        QTest::newRow("cable, then another load")
            << QStringList{"--model", "cable", "--vf=0.8", "--load", "50,0"} << "--vf" + described;
        QTest::newRow("line of no length")
            << QStringList{"--model", "cable", "--line", "0"} << "--line: not M or M,OHMS (both above 0): 0";
        QTest::newRow("line of no impedance") << QStringList{"--model", "cable", "--line", "5,0"}
                                              << "--line: not M or M,OHMS (both above 0): 5,0";
        QTest::newRow("velocity factor above 1") << QStringList{"--model", "cable", "--vf", "1.5"}
                                                 << "--vf: not a velocity factor above 0 and at most 1: 1.5";
        QTest::newRow("negative loss")
            << QStringList{"--model", "cable", "--loss", "-1"} << "--loss: not a loss of 0 dB or more: -1";
        QTest::newRow("far end unknown")
            << QStringList{"--model", "cable", "--far-end", "shorted"}
            << "--far-end: neither open, short, R,X in ohms (R at least 0) nor a model: shorted";
        QTest::newRow("unknown bridge")
            << QStringList{"--bridge", "perfect"} << "unknown bridge: perfect (known: ideal, typical)";
        QTest::newRow("bridge in capitals") << QStringList{"--bridge=Typical"} << "unknown bridge: Typical";
        QTest::newRow("bridge missing") << QStringList{"--bridge"} << "--bridge needs a value";
        QTest::newRow("negative seed") << QStringList{"--seed", "-1"} << "--seed: not a number from 0 to";
        QTest::newRow("seed not whole") << QStringList{"--seed", "1.5"} << "--seed: not a number from 0 to";
        QTest::newRow("seed too large") << QStringList{"--seed", "18446744073709551616"}
                                        << "--seed: not a number from 0 to 18446744073709551615";
    }
    void refusesBadArguments() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QProcess tool;
        tool.start(ORVI_SIM_TOOL, args);
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 2);
        QVERIFY(tool.readAllStandardOutput().isEmpty()); // no port path for a script to pick up
        const QString error = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(error.startsWith("orvivna-sim: ") && error.contains(message), qPrintable(error));
        QVERIFY2(error.count('\n') == 2 && error.size() < 300, qPrintable(error));
    }

    // A fixed impedance reads the same at every point; X and -X alike, as the detector has no sign.
    void playsAFixedImpedance_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("phaseWord");
        QTest::addColumn<int>("magnitudeWord");
        QTest::addColumn<QString>("status");
        // The words worked out in test_sim_load.
        QTest::newRow("25 ohms") << QStringList{"--load", "25,0"} << 1023 << 516 << "load 25+j0 ohms";
        QTest::newRow("200 ohms") << QStringList{"--load=200,0"} << 0 << 429 << "load 200+j0 ohms";
        QTest::newRow("50+j50 ohms") << QStringList{"--load", "50,50"} << 361 << 473 << "load 50+j50 ohms";
        QTest::newRow("50+j50 ohms, plus sign")
            << QStringList{"--load", "50,+50"} << 361 << 473 << "load 50+j50 ohms";
        QTest::newRow("50-j50 ohms") << QStringList{"--load", "50,-50"} << 361 << 473 << "load 50-j50 ohms";
        QTest::newRow("-j50 ohms") << QStringList{"--load", "0,-50"} << 512 << 353 << "load 0-j50 ohms";
        // The last of --model and --load counts.
        QTest::newRow("load after model")
            << QStringList{"--model", "open", "--load", "100,0"} << 0 << 516 << "load 100+j0 ohms";
        QTest::newRow("model after load")
            << QStringList{"--load", "100,0", "--model", "short"} << 1023 << 353 << "load short";
    }
    void playsAFixedImpedance() {
        QFETCH(QStringList, args);
        QFETCH(int, phaseWord);
        QFETCH(int, magnitudeWord);
        QFETCH(QString, status);
        QString log;
        const auto replies = Sweeps(args, 1, &log);
        QCOMPARE(replies.size(), std::size_t(1));
        for (std::size_t i = 0; i < 2000; i += 4) {
            const orvi::TRawSample s = orvi::DecodeSample(replies[0].data() + i);
            QCOMPARE(s.Phase, phaseWord);
            QCOMPARE(s.Magnitude, magnitudeWord);
        }
        QVERIFY2(log.contains(status + ", bridge ideal,"), qPrintable(log));
    }

    // A feed line, played: its options make the line the model's reflection is worked out for, in any
    // order; without them, the default line.
    void playsAFeedLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<TFeedLine>("line");
        QTest::addColumn<QString>("status");
        TFeedLine pieces;
        pieces.Pieces = {{5, 50}, {1, 75}, {6.3, 50}};
        pieces.VelocityFactor = 0.7;
        pieces.DbPer100mAt10MHz = 3;
        pieces.End = TLineEnd::Impedance;
        pieces.EndOhms = {200, -10};
        QTest::newRow("three pieces into 200-j10 ohms")
            << QStringList{"--line", "5",    "--model", "cable", "--far-end=200,-10",
                           "--line", "1,75", "--loss",  "3",     "--line",
                           "6.3",    "--vf", "0.7"}
            << pieces
            << "load 5 m of 50 ohms, then 1 m of 75 ohms, then 6.3 m of 50 ohms, VF 0.7, 3 dB/100 m at 10 "
               "MHz, "
               "into 200-j10 ohms";
        QTest::newRow("the default line")
            << QStringList{"--model", "cable"} << DefaultFeedLine()
            << "load 10 m of 50 ohms, VF 0.66, 2 dB/100 m at 10 MHz, into an open";
        TFeedLine shorted = DefaultFeedLine();
        shorted.End = TLineEnd::Short;
        shorted.Pieces = {{30, 50}};
        QTest::newRow("30 m shorted")
            << QStringList{"--model", "cable", "--line", "30", "--far-end", "short"} << shorted
            << "load 30 m of 50 ohms, VF 0.66, 2 dB/100 m at 10 MHz, into a short";
        TFeedLine antenna = DefaultFeedLine();
        antenna.End = TLineEnd::Model;
        antenna.EndModel = TLoadModel::Resonant;
        antenna.Pieces = {{15, 50}};
        QTest::newRow("15 m into the resonant antenna")
            << QStringList{"--model", "cable", "--line", "15", "--far-end", "resonant"} << antenna
            << "load 15 m of 50 ohms, VF 0.66, 2 dB/100 m at 10 MHz, into resonant";
    }
    void playsAFeedLine() {
        QFETCH(QStringList, args);
        QFETCH(TFeedLine, line);
        QFETCH(QString, status);
        QString log;
        const auto replies = Sweeps(args, 1, &log);
        QCOMPARE(replies.size(), std::size_t(1));
        QVERIFY(replies[0] == BuildReply(kDefault, line, kDefaultClockHz));
        QVERIFY2(log.contains(status + ", bridge ideal,"), qPrintable(log));
    }

    // A Touchstone file, played: interpolated between its points, held beyond them, with the sign of
    // its phase; through either bridge.
    void playsATouchstoneFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::vector<TLoadPoint>>("points");
        QTest::addColumn<TBridge>("bridge");
        using V = std::vector<TLoadPoint>;
        // The default sweep runs from 0.1 to 30 MHz: below 5 and above 20 MHz the ends are held.
        const QByteArray ri("! measured\n# MHz S RI R 50\n5 0.5 0.5\n12 0 -0.6\n20 -0.5 -0.2\n");
        const V riPoints{{5e6, {0.5, 0.5}}, {12e6, {0, -0.6}}, {20e6, {-0.5, -0.2}}};
        QTest::newRow("RI, ideal") << ri << riPoints << TBridge::Ideal;
        QTest::newRow("RI, typical") << ri << riPoints << TBridge::Typical;
        // Negative angles keep their sign, and with it the points interpolated between them.
        const QByteArray ma("# Hz S MA\n1000000 0.8 -170\n15000000 0.3 -20\n29000000 0.9 100\n");
        const V maPoints{{1e6, std::polar(0.8, -170 * std::numbers::pi / 180)},
                         {15e6, std::polar(0.3, -20 * std::numbers::pi / 180)},
                         {29e6, std::polar(0.9, 100 * std::numbers::pi / 180)}};
        QTest::newRow("MA, ideal") << ma << maPoints << TBridge::Ideal;
        QTest::newRow("MA, typical") << ma << maPoints << TBridge::Typical;
    }
    void playsATouchstoneFile() {
        QFETCH(QByteArray, text);
        QFETCH(std::vector<TLoadPoint>, points);
        QFETCH(TBridge, bridge);
        const QString path = FDir.filePath(QString("%1.S1P").arg(QTest::currentDataTag()));
        QVERIFY(WriteFile(path, text));
        QString log;
        const auto replies =
            Sweeps({"--load", path, "--bridge", BridgeName(bridge).data(), "--seed", "5"}, 2, &log);
        QCOMPARE(replies.size(), std::size_t(2));
        for (uint64_t k = 0; k < 2; ++k)
            for (int32_t i = 0; i < 500; ++i) {
                const double hz = PointHz(kDefault, i, kDefaultClockHz);
                const TWords w = BridgeWords(Interpolated(points, hz), hz, bridge, {5, k, uint64_t(i)});
                const orvi::TRawSample s = orvi::DecodeSample(replies[k].data() + 4 * i);
                QCOMPARE(s.Phase, int(w.Phase));
                QCOMPARE(s.Magnitude, int(w.Magnitude));
            }
        QVERIFY2(log.contains("load table of 3 points"), qPrintable(log));
    }

    // The typical bridge's noise follows the seed: the bytes of BuildReply with that seed, the default
    // seed when none is given.
    void typicalBridgeFollowsTheSeed_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<quint64>("seed");
        QTest::newRow("seed 9") << QStringList{"--seed", "9"} << quint64(9);
        QTest::newRow("seed 0") << QStringList{"--seed=0"} << quint64(0);
        QTest::newRow("largest seed")
            << QStringList{"--seed", "18446744073709551615"} << quint64(18446744073709551615ULL);
        QTest::newRow("default seed") << QStringList{} << quint64(kDefaultSeed);
    }
    void typicalBridgeFollowsTheSeed() {
        QFETCH(QStringList, args);
        QFETCH(quint64, seed);
        QString log;
        const auto replies = Sweeps(args << "--bridge"
                                         << "typical"
                                         << "--load"
                                         << "25,-10",
                                    2, &log);
        QCOMPARE(replies.size(), std::size_t(2));
        for (uint64_t k = 0; k < 2; ++k)
            QVERIFY(replies[k] == BuildReply(kDefault, TImpedance{{25, -10}}, kDefaultClockHz, kDefaultCalRL,
                                             TBridge::Typical, seed, k));
        QVERIFY(replies[0] != replies[1]);
        QVERIFY2(log.contains(QString("load 25-j10 ohms, bridge typical (seed %1)").arg(seed)),
                 qPrintable(log));
    }

    void servesUntilTerminated() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath("vna");
        QProcess tool;
        std::string path;
        QVERIFY(StartTool(tool,
                          {"--model", "resonant", "--no-pacing", "--garbage", "3", "--link=" + link,
                           "--clock", "400000000"},
                          path));
        QCOMPARE(QFileInfo(link).symLinkTarget().toStdString(), path);

        // Two sweeps through the link: each is garbage first, then the resonant reply.
        std::vector<uint8_t> expected = FillerBytes(3);
        const std::vector<uint8_t> reply = BuildReply(kDefault, TLoadModel::Resonant, kDefaultClockHz);
        expected.insert(expected.end(), reply.begin(), reply.end());
        for (int sweep = 0; sweep < 2; ++sweep) {
            TSlavePort port;
            QCOMPARE(port.Open(link.toStdString(), true), 0);
            QVERIFY(port.Write(kDefaultRequest));
            QVERIFY(port.Read(expected.size() + 1, 300ms) == expected);
        }

        tool.terminate(); // SIGTERM
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
        QVERIFY(tool.readAllStandardError().contains("2 requests"));
    }

    void endsWhenItHangsUp() {
        QProcess tool;
        std::string path;
        QVERIFY(StartTool(tool, {"--no-pacing", "--hangup-after", "1", "--model", "short"}, path));
        TSlavePort port;
        QCOMPARE(port.Open(path), 0);
        QVERIFY(port.Write(kDefaultRequest));
        QVERIFY(port.Read(2000, 3000ms) == BuildReply(kDefault, TLoadModel::Short, kDefaultClockHz));
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        bool hup = false;
        QVERIFY(port.Read(1, 500ms, nullptr, &hup).empty());
        QVERIFY(hup);
    }

    void silentOption() {
        QProcess tool;
        std::string path;
        QVERIFY(StartTool(tool, {"--silent", "--no-pacing"}, path));
        TSlavePort port;
        QCOMPARE(port.Open(path), 0);
        QVERIFY(port.Write(kDefaultRequest));
        QVERIFY(port.Read(1, 300ms).empty());
        tool.terminate();
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(tool.readAllStandardError().contains("1 requests, 0 replies"));
    }
};

QTEST_GUILESS_MAIN(TestSimTool)
} // namespace test_sim_tool
#include "test_sim_tool.moc"
