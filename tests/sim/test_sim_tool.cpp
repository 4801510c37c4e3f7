// SPDX-License-Identifier: GPL-3.0-or-later
// The orvivna-sim tool, run as a separate process.
#include "sim/request.h"
#include "sim/simulator.h"
#include "slaveport.h"

#include <QtTest>

using namespace orvi::sim;
using namespace std::chrono_literals;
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

} // namespace

class TestSimTool : public QObject {
    Q_OBJECT

private slots:
    void help() {
        QProcess tool;
        tool.start(ORVI_SIM_TOOL, {"--help"});
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        const QString text = QString::fromUtf8(tool.readAllStandardOutput());
        for (const char* option :
             {"--model",       "load50",         "open",     "short",       "resonant",       "multiband",
              "--clock",       "--no-pacing",    "--silent", "--short",     "--long",         "--garbage",
              "--delay",       "--hangup-after", "--echo",   "--lose-once", "--foreign-text", "--foreign-gap",
              "--never-reads", "--link",         "--help",   "--drop",      "--late-last",    "--spoil"})
            QVERIFY2(text.contains(option), option);
    }

    void refusesBadArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown option") << QStringList{"--bogus"};
        QTest::newRow("unknown model") << QStringList{"--model", "dummy"};
        QTest::newRow("missing value") << QStringList{"--short"};
        QTest::newRow("not a count") << QStringList{"--long", "x"};
        QTest::newRow("negative count") << QStringList{"--garbage=-3"};
        QTest::newRow("zero clock") << QStringList{"--clock", "0"};
        QTest::newRow("flag with value") << QStringList{"--silent=1"};
        QTest::newRow("device flag with value") << QStringList{"--never-reads=yes"};
        QTest::newRow("gap not a count") << QStringList{"--foreign-gap", "soon"};
    }
    void refusesBadArguments() {
        QFETCH(QStringList, args);
        QProcess tool;
        tool.start(ORVI_SIM_TOOL, args);
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 2);
        QVERIFY(tool.readAllStandardOutput().isEmpty()); // no port path for a script to pick up
        QVERIFY(!tool.readAllStandardError().isEmpty());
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
#include "test_sim_tool.moc"
