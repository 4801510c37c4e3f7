// SPDX-License-Identifier: GPL-3.0-or-later
// The program's options as a terminal user meets them: help and version need no display, and a port
// named by an empty text, or a calibration file without a sweep from the command line, is refused before
// anything starts.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace test_commandline {

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void options_data() {
        QTest::addColumn<bool>("display"); // false: no display at all, as over ssh
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString emptyPort =
            "orvivna: --port needs the path of a serial device, e.g. --port /dev/ttyUSB0\n";
        QTest::newRow("help, no display") << false << QStringList{"--help"} << 0 << "--port <PATH>"
                                          << "";
        QTest::newRow("-h, no display") << false << QStringList{"-h"} << 0 << "--demo"
                                        << "";
        QTest::newRow("version, no display")
            << false << QStringList{"--version"} << 0 << "orvivna " ORVI_VERSION "\n"
            << "";
        QTest::newRow("help after Qt's own option")
            << false << QStringList{"-style", "fusion", "--help"} << 0 << "--version"
            << "";
        QTest::newRow("help names the calibration's options")
            << false << QStringList{"--help"} << 0 << "--calibrate <STANDARD>"
            << "";
        QTest::newRow("calibration file without a sweep")
            << true << QStringList{"--calibration", "hf.cal"} << 2 << ""
            << "orvivna: --calibration goes with --export, --calibrate, --dtf, --match or --trim\n";
        QTest::newRow("steps without a sweep")
            << true << QStringList{"--steps", "100"} << 2 << ""
            << "orvivna: --steps goes with --export, --calibrate, --match or --trim\n";
        QTest::newRow("impedance without a match") << true << QStringList{"--z0", "75"} << 2 << ""
                                                   << "orvivna: --z0 goes with --match\n";
        QTest::newRow("length without a trim") << true << QStringList{"--length", "5"} << 2 << ""
                                               << "orvivna: --length goes with --trim\n";
        QTest::newRow("help names the match and the trim")
            << false << QStringList{"--help"} << 0 << "--trim <TARGET_MHZ>"
            << "";
        QTest::newRow("help names the distance to fault")
            << false << QStringList{"--help"} << 0 << "--max-distance <METRES>"
            << "";
        QTest::newRow("velocity factor without a sweep") << true << QStringList{"--vf", "0.66"} << 2 << ""
                                                         << "orvivna: --vf goes with --dtf\n";
        QTest::newRow("help names the told sign") << false << QStringList{"--help"} << 0 << "--told-sign"
                                                  << "";
        QTest::newRow("help names remote control")
            << false << QStringList{"--help"} << 0 << "--serve <[ADDRESS:]PORT>"
            << "";
        QTest::newRow("serve folder without serving")
            << true << QStringList{"--serve-folder", "/tmp"} << 2 << ""
            << "orvivna: --serve-folder goes with --serve\n";
        QTest::newRow("told sign without a sweep")
            << true << QStringList{"--told-sign"} << 2 << ""
            << "orvivna: --told-sign goes with --export or --calibrate\n";
        QTest::newRow("help names the feed line") << false << QStringList{"--help"} << 0 << "--feedline"
                                                  << "";
        QTest::newRow("feed line without a sweep") << true << QStringList{"--feedline", "15"} << 2 << ""
                                                   << "orvivna: --feedline goes with --export\n";
        QTest::newRow("empty port, no display") << false << QStringList{"--port", ""} << 2 << "" << emptyPort;
        QTest::newRow("blank port") << true << QStringList{"--port= "} << 2 << "" << emptyPort;
        QTest::newRow("empty port among others")
            << true << QStringList{"--port", "/dev/pts/99", "--port="} << 2 << "" << emptyPort;
    }

    void options() {
        QFETCH(bool, display);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
        // A display of its own, where Qt finds the runtime folder it wants and says nothing of it.
        QTemporaryDir runtime;
        if (display) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
            env.insert("XDG_RUNTIME_DIR", runtime.path());
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(ORVIVNA_BINARY, args);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.contains(out), qPrintable(stdOut));
        if (!err.isEmpty()) QCOMPARE(QString::fromUtf8(p.readAllStandardError()), err);
    }
};

QTEST_APPLESS_MAIN(TestCommandLine)
} // namespace test_commandline
#include "test_commandline.moc"
