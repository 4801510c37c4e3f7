// SPDX-License-Identifier: GPL-3.0-or-later
// Opening, closing and the settings of TVokComPort, against pseudo-terminals.

#include "portcheck.h"
#include "ptypair.h"
#include "serial/dispatcher.h"
#include "serial/vokcommthread.h"
#include "serial/vokcomport.h"

#include <QtTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace tst_serialport {

static_assert(sbOne == 0 && sbOne_5 == 1 && sbTwo == 2);
static_assert(ptNone == 0 && ptOdd == 1 && ptEven == 2 && ptMark == 3 && ptSpace == 4);
static_assert(dtrDisable == 0 && dtrEnable == 1 && dtrHandshake == 2);
static_assert(rtsDisable == 0 && rtsEnable == 1 && rtsHandshake == 2 && rtsToggle == 3);
static_assert(sizeof(TStopBits) == 1 && sizeof(TParity) == 1 && sizeof(TDtrControl) == 1 &&
              sizeof(TRtsControl) == 1);

namespace {

// Applies one flow-control setter by name.
void ApplyFlow(TFlowCtrl& Flow, const QString& Setter, int Value) {
    const bool on = Value != 0;
    if (Setter == "TxCtsFlow")
        Flow.SetTxCtsFlow(on);
    else if (Setter == "TxDsrFlow")
        Flow.SetTxDsrFlow(on);
    else if (Setter == "RxDsrSensivity")
        Flow.SetRxDsrSensivity(on);
    else if (Setter == "TxContinueXoff")
        Flow.SetTxContinueXoff(on);
    else if (Setter == "XonXoff")
        Flow.SetXonOff(on);
    else if (Setter == "RxDtrControl")
        Flow.SetRxDtrControl(static_cast<TDtrControl>(Value));
    else if (Setter == "RxRtsControl")
        Flow.SetRxRtsControl(static_cast<TRtsControl>(Value));
    else
        QFAIL(qPrintable("no setter " + Setter));
}

} // namespace

class TestSerialPort : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void rxBufferLimits_data();
    void rxBufferLimits();
    void versionStays();
    void flowFlags_data();
    void flowFlags();
    void xonXoffReachesTheTty();
    void settingsWhileOpen_data();
    void settingsWhileOpen();
    void portPath_data();
    void portPath();
    void openFailures_data();
    void openFailures();
    void permissionDeniedNamesTheGroup();
    void laterOpenTriesAgain();
    void secondComponentCannotOpen();
    void openAndCloseAreIdempotent();
    void closedComponentIsHarmless();
};

void TestSerialPort::defaults() {
    TVokComPort port;
    QCOMPARE(port.Open(), false);
    QCOMPARE(port.Baudrate(), 9600);
    QCOMPARE(port.ByteSize(), std::uint8_t{8});
    QCOMPARE(port.StopBits(), sbOne);
    QCOMPARE(port.Parity(), ptNone);
    QCOMPARE(port.Port(), 0);
    QCOMPARE(port.RxBuffer(), 8192u);
    QCOMPARE(port.TxBuffer(), 8192u);
    // The constructor's fractions are the other way round from SetRxBuffer's.
    QCOMPARE(port.XoffLimit(), 4096u);
    QCOMPARE(port.XonLimit(), 6144u);
    // Writing the current size changes nothing, so those limits stay.
    port.SetRxBuffer(8192);
    QCOMPARE(port.XoffLimit(), 4096u);
    QCOMPARE(port.XonLimit(), 6144u);
    QCOMPARE(port.LineMode(), false);
    QCOMPARE(port.LineEnd(), std::string("\r\n"));
    QCOMPARE(port.Version(), std::string("1.08"));
    QCOMPARE(std::string(VOK_COMMVERSION), std::string("1.08"));
    QCOMPARE(port.FlowCtrl().Flags(), 0x1011);
    QCOMPARE(port.FlowCtrl().RxDtrControl(), dtrEnable);
    QCOMPARE(port.FlowCtrl().RxRtsControl(), rtsEnable);
    QCOMPARE(port.FlowCtrl().XonXoff(), false);
    QCOMPARE(port.FlowCtrl().ComPort(), &port);
    QVERIFY(!port.OnDataAvailable());
    QVERIFY(!port.OnDataSent());
    QCOMPARE(port.DeviceLost(), false);
    QVERIFY(port.CommThread() == nullptr);
}

void TestSerialPort::rxBufferLimits_data() {
    QTest::addColumn<uint>("size");
    QTest::addColumn<uint>("xoff");
    QTest::addColumn<uint>("xon");
    QTest::addColumn<uint>("driverXoff");
    QTest::addColumn<uint>("driverXon");
    QTest::newRow("10") << 10u << 6u << 5u << 6u << 5u;
    QTest::newRow("16384") << 16384u << 12288u << 8192u << 12288u << 8192u;
    // The driver's fields are 16 bits wide: 75000 arrives as 9464.
    QTest::newRow("100000") << 100000u << 75000u << 50000u << 9464u << 50000u;
}

void TestSerialPort::rxBufferLimits() {
    QFETCH(uint, size);
    QFETCH(uint, xoff);
    QFETCH(uint, xon);
    QFETCH(uint, driverXoff);
    QFETCH(uint, driverXon);
    TPtyPair pty;
    QVERIFY(pty.Valid());

    // Written while closed: taken by the next open.
    TVokComPort port;
    port.SetDevicePath(pty.SlavePath());
    port.SetRxBuffer(size);
    QCOMPARE(port.RxBuffer(), size);
    QCOMPARE(port.XoffLimit(), xoff);
    QCOMPARE(port.XonLimit(), xon);
    port.SetOpen(true);
    TCommState state;
    QVERIFY(port.GetCommState(state));
    QCOMPARE(uint{state.XoffLim}, driverXoff);
    QCOMPARE(uint{state.XonLim}, driverXon);
    port.SetOpen(false);

    // Written while open: pushed into the driver at once.
    TVokComPort open;
    open.SetDevicePath(pty.SlavePath());
    open.SetOpen(true);
    QVERIFY(open.GetCommState(state));
    QCOMPARE(uint{state.XoffLim}, 4096u);
    QCOMPARE(uint{state.XonLim}, 6144u);
    open.SetRxBuffer(size);
    QCOMPARE(open.XoffLimit(), xoff);
    QCOMPARE(open.XonLimit(), xon);
    QVERIFY(open.GetCommState(state));
    QCOMPARE(uint{state.XoffLim}, driverXoff);
    QCOMPARE(uint{state.XonLim}, driverXon);
}

void TestSerialPort::versionStays() {
    TVokComPort port;
    port.SetVersion("2.00");
    QCOMPARE(port.Version(), std::string("1.08"));
    port.SetVersion("");
    QCOMPARE(port.Version(), std::string(VOK_COMMVERSION));
}

void TestSerialPort::flowFlags_data() {
    QTest::addColumn<QString>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("flags");
    QTest::newRow("TxCtsFlow on") << "TxCtsFlow" << 1 << 0x1015;
    QTest::newRow("TxDsrFlow on") << "TxDsrFlow" << 1 << 0x1019;
    QTest::newRow("RxDtrControl disable") << "RxDtrControl" << int{dtrDisable} << 0x1001;
    QTest::newRow("RxDtrControl handshake") << "RxDtrControl" << int{dtrHandshake} << 0x1021;
    QTest::newRow("RxDsrSensivity on") << "RxDsrSensivity" << 1 << 0x1051;
    QTest::newRow("TxContinueXoff on") << "TxContinueXoff" << 1 << 0x1091;
    QTest::newRow("XonXoff on") << "XonXoff" << 1 << 0x1311;
    QTest::newRow("RxRtsControl disable") << "RxRtsControl" << int{rtsDisable} << 0x0011;
    QTest::newRow("RxRtsControl handshake") << "RxRtsControl" << int{rtsHandshake} << 0x2011;
    QTest::newRow("RxRtsControl toggle") << "RxRtsControl" << int{rtsToggle} << 0x3011;
}

void TestSerialPort::flowFlags() {
    QFETCH(QString, setter);
    QFETCH(int, value);
    QFETCH(int, flags);
    const int defaultValue = setter == "RxDtrControl"   ? int{dtrEnable}
                             : setter == "RxRtsControl" ? int{rtsEnable}
                                                        : 0;

    // Closed: the word changes, the next open takes it.
    TPtyPair pty;
    QVERIFY(pty.Valid());
    TVokComPort port;
    port.SetDevicePath(pty.SlavePath());
    ApplyFlow(port.FlowCtrl(), setter, value);
    QCOMPARE(port.FlowCtrl().Flags(), flags);
    port.SetOpen(true);
    TCommState state;
    QVERIFY(port.GetCommState(state));
    QCOMPARE(static_cast<int>(state.Flags), flags);

    // Open: each change reaches the driver at once, and setting it back restores the default word.
    ApplyFlow(port.FlowCtrl(), setter, defaultValue);
    QCOMPARE(port.FlowCtrl().Flags(), 0x1011);
    QVERIFY(port.GetCommState(state));
    QCOMPARE(static_cast<int>(state.Flags), 0x1011);
    ApplyFlow(port.FlowCtrl(), setter, value);
    QVERIFY(port.GetCommState(state));
    QCOMPARE(static_cast<int>(state.Flags), flags);
}

void TestSerialPort::xonXoffReachesTheTty() {
    TPtyPair pty;
    QVERIFY(pty.Valid());
    TVokComPort port;
    port.SetDevicePath(pty.SlavePath());
    port.SetOpen(true);
    // The master reads the slave's settings: raw, no software handshake.
    termios tio{};
    QCOMPARE(tcgetattr(pty.Master(), &tio), 0);
    QCOMPARE(tio.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{0});
    QCOMPARE(tio.c_iflag & (IXON | IXOFF | ICRNL), tcflag_t{0});
    QCOMPARE(tio.c_oflag & OPOST, tcflag_t{0});

    port.FlowCtrl().SetXonOff(true);
    QCOMPARE(tcgetattr(pty.Master(), &tio), 0);
    QCOMPARE(tio.c_iflag & (IXON | IXOFF), IXON | IXOFF);
    port.FlowCtrl().SetXonOff(false);
    QCOMPARE(tcgetattr(pty.Master(), &tio), 0);
    QCOMPARE(tio.c_iflag & (IXON | IXOFF), tcflag_t{0});
}

void TestSerialPort::settingsWhileOpen_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("atOnce"); // else only at the next open
    QTest::newRow("Baudrate") << "Baudrate" << true;
    QTest::newRow("Parity") << "Parity" << true;
    QTest::newRow("StopBits") << "StopBits" << true;
    QTest::newRow("ByteSize") << "ByteSize" << false;
}

void TestSerialPort::settingsWhileOpen() {
    QFETCH(QString, setting);
    QFETCH(bool, atOnce);
    TPtyPair pty;
    QVERIFY(pty.Valid());
    TVokComPort port;
    port.SetDevicePath(pty.SlavePath());
    port.SetOpen(true);
    TCommState before;
    QVERIFY(port.GetCommState(before));
    TCommState want = before;
    if (setting == "Baudrate") {
        port.SetBaudRate(57600);
        want.BaudRate = 57600;
    } else if (setting == "Parity") {
        port.SetParity(ptEven);
        want.Parity = ptEven;
    } else if (setting == "StopBits") {
        port.SetStopBits(sbTwo);
        want.StopBits = sbTwo;
    } else {
        port.SetByteSize(7);
        want.ByteSize = 7;
    }
    TCommState now;
    QVERIFY(port.GetCommState(now));
    const TCommState& expected = atOnce ? want : before;
    QCOMPARE(now.BaudRate, expected.BaudRate);
    QCOMPARE(now.Parity, expected.Parity);
    QCOMPARE(now.StopBits, expected.StopBits);
    QCOMPARE(now.ByteSize, expected.ByteSize);

    // Every setting is in force after the next open.
    port.SetOpen(false);
    port.SetOpen(true);
    QVERIFY(port.GetCommState(now));
    QCOMPARE(now.BaudRate, want.BaudRate);
    QCOMPARE(now.Parity, want.Parity);
    QCOMPARE(now.StopBits, want.StopBits);
    QCOMPARE(now.ByteSize, want.ByteSize);
}

void TestSerialPort::portPath_data() {
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<QString>("devicePath");
    QTest::addColumn<QString>("path");
    QTest::newRow("COM1") << 1 << ""
                          << "/dev/ttyS0";
    QTest::newRow("COM12") << 12 << ""
                           << "/dev/ttyS11";
    QTest::newRow("port 0") << 0 << ""
                            << "/dev/COM0";
    QTest::newRow("negative") << -3 << ""
                              << "/dev/COM-3";
    QTest::newRow("path wins") << 4 << "/dev/ttyUSB0"
                               << "/dev/ttyUSB0";
}

void TestSerialPort::portPath() {
    QFETCH(int, portNumber);
    QFETCH(QString, devicePath);
    QFETCH(QString, path);
    TVokComPort port;
    port.SetPort(portNumber);
    port.SetDevicePath(devicePath.toStdString());
    QCOMPARE(QString::fromStdString(port.PortPath()), path);
}

void TestSerialPort::openFailures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("missing path") << "missing" << ENOENT;
    QTest::newRow("port 0") << "port0" << ENOENT;
    QTest::newRow("directory") << "directory" << EISDIR;
    QTest::newRow("regular file") << "file" << ENOTTY;
}

void TestSerialPort::openFailures() {
    QFETCH(QString, kind);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string base = dir.path().toStdString();
    TVokComPort port;
    std::string path;
    if (kind == "missing") {
        path = base + "/no-such-port";
        port.SetDevicePath(path);
    } else if (kind == "port0") {
        path = "/dev/COM0";
        QVERIFY(!std::filesystem::exists(path));
    } else if (kind == "directory") {
        path = base;
        port.SetDevicePath(path);
    } else {
        path = base + "/plain";
        std::ofstream(path) << "not a tty";
        port.SetDevicePath(path);
    }

    int code = 0;
    std::string reason;
    QCOMPARE(OpenError(port, &code, &reason), "Cannot open port '" + path + "'");
    QCOMPARE(code, error);
    QVERIFY2(reason.find(std::strerror(error)) != std::string::npos, reason.c_str());
    QCOMPARE(port.Open(), false);
    QVERIFY(port.CommThread() == nullptr);
    QCOMPARE(TPtyPair::OpenCount(path), 0);
}

void TestSerialPort::permissionDeniedNamesTheGroup() {
    // Root opens anything, so the refusal is shown by a child that has given up root.
    TPtyPair pty;
    QVERIFY(pty.Valid());
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        int status = 10;
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            TVokComPort port;
            port.SetDevicePath(pty.SlavePath());
            int code = 0;
            std::string reason;
            const std::string message = OpenError(port, &code, &reason);
            // The hint names the group, the exact command and the new login it needs.
            const bool hinted = reason.find("'dialout' group") != std::string::npos &&
                                reason.find("'sudo usermod -aG dialout $USER'") != std::string::npos &&
                                reason.find("log out and log in again") != std::string::npos;
            status = message != "Cannot open port '" + pty.SlavePath() + "'" ? 1
                     : code != EACCES                                        ? 2
                     : !hinted                                               ? 3
                     : port.Open()                                           ? 4
                                                                             : 0;
        }
        _exit(status);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) QSKIP("cannot drop privileges here");
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestSerialPort::laterOpenTriesAgain() {
    TPtyPair pty;
    QVERIFY(pty.Valid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string link = dir.path().toStdString() + "/port";
    TVokComPort port;
    port.SetDevicePath(link);
    QCOMPARE(OpenError(port), "Cannot open port '" + link + "'");
    QCOMPARE(port.Open(), false);

    // The device appears: the same component opens it now.
    std::filesystem::create_symlink(pty.SlavePath(), link);
    QCOMPARE(OpenError(port), std::string());
    QCOMPARE(port.Open(), true);
    QVERIFY(port.CommThread() != nullptr);
    port.SetOpen(false);
    QCOMPARE(port.Open(), false);
}

void TestSerialPort::secondComponentCannotOpen() {
    TPtyPair pty;
    QVERIFY(pty.Valid());
    TVokComPort first;
    first.SetDevicePath(pty.SlavePath());
    first.SetOpen(true);

    TVokComPort second;
    second.SetDevicePath(pty.SlavePath());
    int code = 0;
    std::string reason;
    QCOMPARE(OpenError(second, &code, &reason), "Cannot open port '" + pty.SlavePath() + "'");
    QCOMPARE(code, EBUSY);
    QVERIFY2(reason.find("in use") != std::string::npos, reason.c_str());
    QCOMPARE(second.Open(), false);

    // Closed, the port is free again for the other component.
    first.SetOpen(false);
    QCOMPARE(OpenError(second), std::string());
    QCOMPARE(second.Open(), true);
}

void TestSerialPort::openAndCloseAreIdempotent() {
    TPtyPair pty;
    QVERIFY(pty.Valid());
    TVokComPort port;
    port.SetDevicePath(pty.SlavePath());
    port.SetOpen(false);
    QCOMPARE(port.Open(), false);
    port.SetOpen(true);
    TVokCommThread* thread = port.CommThread();
    QVERIFY(thread != nullptr);
    port.SetOpen(true);
    QCOMPARE(port.CommThread(), thread);
    QCOMPARE(TPtyPair::OpenCount(pty.SlavePath()), 2); // the pair's own descriptor and the port's
    port.SetOpen(false);
    port.SetOpen(false);
    QCOMPARE(port.Open(), false);
    QCOMPARE(TPtyPair::OpenCount(pty.SlavePath()), 1);
}

void TestSerialPort::closedComponentIsHarmless() {
    TVokComPort port;
    char buf[16] = {};
    QCOMPARE(port.GetRxCount(), 0u);
    QCOMPARE(port.Receive(buf, sizeof buf), 0u);
    QCOMPARE(port.Receive(buf, 0), 0u);
    QCOMPARE(port.Receive(buf, -5), 0u);
    port.PurgeRx();
    port.PurgeTx();
    port.SetLineMode(true);
    port.SetLineMode(false);
    port.SetBaudRate(115200);
    QCOMPARE(port.Baudrate(), 115200);
    TCommState state;
    QVERIFY(!port.GetCommState(state));
    try {
        port.SendStr("x");
        QFAIL("SendStr on a closed port did not raise");
    } catch (const EVokComPort& e) {
        QCOMPARE(std::string(e.what()), std::string("Port not open"));
    }
    QVERIFY_THROWS_EXCEPTION(EVokComPort, port.Send(buf, 1));
}

QTEST_GUILESS_MAIN(TestSerialPort)
} // namespace tst_serialport
#include "tst_serialport.moc"
