// SPDX-License-Identifier: GPL-3.0-or-later
// Remote control over a real socket on 127.0.0.1: the server on the window's session against the
// simulator on a pseudo-terminal, as the program wires them. The example session of the manual, *OPC?
// against the simulator's last byte, trace data against the window's export, every error path with
// its code, clients that send or read nothing, the window's File > Remote control…, the program as a
// service without a display, and the session through PyVISA.
#include "../formdriver.h"
#include "../idealcalibration.h"
#include "app/remoteadapter.h"
#include "cli/scpiserver.h"
#include "core/scpi.h"
#include "core/settings.h"
#include "core/sweepexport.h"
#include "gui/dialogs.h"
#include "gui/mainform.h"
#include "session/calibrationstate.h"
#include "session/measurement.h"
#include "session/session.h"
#include "sim/simulator.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <bit>
#include <chrono>
#include <cmath>
#include <csignal>
#include <memory>

using orvi::sim::TLoadModel;
using orvi::sim::TSimOptions;
using orvi::sim::TSimulator;

namespace {

constexpr int kWaitMs = 20000;

// Serves the program's events until Done or Ms have passed; each event is looked at as it comes, not
// at a poll's pace (the server and the client share this thread).
template <typename TDone> bool WaitFor(TDone Done, int Ms = kWaitMs) {
    QDeadlineTimer deadline(Ms);
    QTimer wake; // the latest a look comes
    wake.start(1);
    while (!Done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A client on its own socket; each wait serves the program's events meanwhile.
class TClient {
public:
    explicit TClient(quint16 Port) { FSocket.connectToHost(QHostAddress::LocalHost, Port); }
    // Once the attempt has ended: connected, or refused.
    bool Connected() {
        return WaitFor(
                   [&] {
                       return FSocket.state() == QAbstractSocket::ConnectedState ||
                              FSocket.state() == QAbstractSocket::UnconnectedState;
                   },
                   kWaitMs) &&
               FSocket.state() == QAbstractSocket::ConnectedState;
    }
    void Send(const QByteArray& Line) { FSocket.write(Line + "\n"); }
    // The next answer; "<none>" when none came within Ms.
    QByteArray Line(int Ms = kWaitMs) {
        if (!WaitFor([&] { return FSocket.canReadLine(); }, Ms)) return "<none>";
        QByteArray line = FSocket.readLine();
        line.chop(1);
        return line;
    }
    QByteArray Query(const QByteArray& Line) {
        Send(Line);
        return this->Line();
    }
    // Exactly N bytes, or fewer when they never came.
    QByteArray Bytes(qint64 N) {
        if (!WaitFor([&] { return FSocket.bytesAvailable() >= N; }, kWaitMs)) return {};
        return FSocket.read(N);
    }
    QTcpSocket& Socket() { return FSocket; }

private:
    QTcpSocket FSocket;
};

QList<QByteArray> Values(const QByteArray& Answer) {
    return Answer.split(',');
}

// The simulator, the window on its port with its settings in a folder of their own, and the server on
// the window's session as the program makes it.
struct TRig {
    explicit TRig(TSimOptions Options = {}, bool Listen = true) {
        Options.Pacing.Enabled = false; // what is served of a sweep, not how fast the line brings it
        Sim = std::make_unique<TSimulator>(Options);
        Sim->Start();
        Window = ShowWithPort(Sim->SlavePath(), WithSettings(Settings.filePath("orvivna.conf")));
        MakeServer();
        if (Listen && Server->Listen("0").empty()) Port = Server->Port();
    }
    void MakeServer() {
        TServeHooks hooks;
        hooks.StartRun = [this] { return Window->StartRun(); };
        hooks.Folder = [this] { return Folder.path(); };
        Server = std::make_unique<TScpiServer>(Window->Session(), hooks);
        Remote = std::make_unique<TRemoteAdapter>(*Server);
        Window->SetRemoteControl(Remote.get());
    }
    // The window first: it holds the remote control.
    ~TRig() {
        Window.reset();
        Remote.reset();
        Server.reset();
    }
    TSession& Session() { return Window->Session(); }

    QTemporaryDir Settings;
    QTemporaryDir Folder;
    std::unique_ptr<TSimulator> Sim;
    std::unique_ptr<TMainForm> Window;
    std::unique_ptr<TScpiServer> Server;
    std::unique_ptr<TRemoteAdapter> Remote;
    quint16 Port = 0;
};

// The rows of the window's CSV export, each split into its columns, the head left out.
std::vector<QList<QByteArray>> CsvRows(const QString& Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::vector<QList<QByteArray>> rows;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith("Frequency")) rows.push_back(line.split(','));
    return rows;
}

bool WriteFile(const QString& Path, const QByteArray& Bytes) {
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

QProcessEnvironment NoDisplay(const QString& Config) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", Config);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    return env;
}

} // namespace

class TestServe : public QObject {
    Q_OBJECT

    QStringList FBoxes;
    // One window for the rows that never sweep: each row has a client of its own.
    std::unique_ptr<TRig> FUnswept;

private slots:
    // A box the window shows (a standard taken) is kept, not waited on.
    void init() {
        FBoxes.clear();
        TDialogs::WarningBoxHook = [this](const QString& Text) { FBoxes << Text; };
        TDialogs::ErrorBoxHook = [this](const QString& Text) { FBoxes << Text; };
    }
    void cleanupTestCase() { FUnswept.reset(); }
    void cleanup() {
        TDialogs::ListenPromptHook = nullptr;
        TDialogs::WarningBoxHook = nullptr;
        TDialogs::ErrorBoxHook = nullptr;
    }

    // The manual's session: identity, the range and points set, one sweep waited for, its SWR read;
    // the window's edits follow, and its status line says it is served and to how many.
    void exampleSession() {
        TRig rig;
        QVERIFY(rig.Port != 0);
        TClient c(rig.Port);
        QVERIFY(c.Connected());
        QCOMPARE(c.Query("*IDN?"), QByteArray("Orvi,Orvi VNA,0," ORVI_VERSION));
        c.Send(":FREQ:STAR 10 MHz;:FREQ:STOP 20MHZ;:SWE:POIN 100");
        QCOMPARE(c.Query(":FREQ:STAR?;STOP?;:SWE:POIN?"), QByteArray("10000000;20000000;100"));
        QCOMPARE(Control<QLineEdit>(*rig.Window, "eFstart")->text(), QString("10"));
        QCOMPARE(Control<QLineEdit>(*rig.Window, "eFend")->text(), QString("20"));
        QCOMPARE(Control<QLineEdit>(*rig.Window, "eSteps")->text(), QString("100"));
        QVERIFY2(rig.Window->StatusText().contains(
                     QStringLiteral("Served at 127.0.0.1:%1 to 1 client").arg(rig.Port)),
                 qPrintable(rig.Window->StatusText()));
        QCOMPARE(c.Query(":INIT;*OPC?"), QByteArray("1"));
        QVERIFY(!rig.Session().Running()); // one sweep, and the run ended
        const QList<QByteArray> swr = Values(c.Query(":TRAC:DATA? SWR"));
        QCOMPARE(swr.size(), 100);
        const QList<QByteArray> freq = Values(c.Query(":TRACE:DATA? FREQUENCY"));
        QCOMPARE(freq.front(), QByteArray("10000000"));
        QCOMPARE(freq.back(),
                 QByteArray("19900000")); // the points start each step: the end is the next one's
        QCOMPARE(c.Query(":SYST:ERR?"), QByteArray("0,\"No error\""));
        TClient second(rig.Port);
        QVERIFY(second.Connected());
        QVERIFY(WaitFor([&] { return rig.Window->StatusText().contains("to 2 clients"); }, kWaitMs));
    }

    // Forms the standards allow, each with the value it sets, read back.
    void formsAndSuffixes_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("long form, lower case") << QByteArray("sense:frequency:start 14.2mhz")
                                               << QByteArray(":FREQ:STAR?") << QByteArray("14200000");
        QTest::newRow("optional node left off") << QByteArray(":FREQuency:STARt 1.5E7")
                                                << QByteArray(":SENS:FREQ:STAR?") << QByteArray("15000000");
        QTest::newRow("kHz with a blank")
            << QByteArray(":FREQ:STAR 100 kHz") << QByteArray(":FREQ:STAR?") << QByteArray("100000");
        QTest::newRow("MA is mega") << QByteArray(":FREQ:STOP 25MAHZ") << QByteArray(":FREQ:STOP?")
                                    << QByteArray("25000000");
        QTest::newRow("GHz") << QByteArray(":FREQ:STOP 0.15GHZ") << QByteArray(":FREQ:STOP?")
                             << QByteArray("150000000");
        QTest::newRow("relative to the last node")
            << QByteArray(":FREQ:STAR 11MHZ;STOP 21MHZ") << QByteArray(":FREQ:STAR?;STOP?")
            << QByteArray("11000000;21000000");
        QTest::newRow("centre and span")
            << QByteArray(":FREQ:STAR 10MHZ;STOP 20MHZ;:FREQ:CENT 16MHZ;SPAN 4MHZ")
            << QByteArray(":FREQ:STAR?;STOP?;CENT?;SPAN?")
            << QByteArray("14000000;18000000;16000000;4000000");
        QTest::newRow("a centre refused changes neither end")
            << QByteArray(":FREQ:STAR 5MHZ;STOP 195MHZ;CENT 110MHZ")
            << QByteArray(":FREQ:STAR?;STOP?;:SYST:ERR?")
            << QByteArray(
                   "5000000;195000000;-222,\"Data out of range; Frequency can not be higher than 200 MHz.\"");
        QTest::newRow("points") << QByteArray(":SWEEP:POINTS 250") << QByteArray(":SWE:POIN?")
                                << QByteArray("250");
        QTest::newRow("clock") << QByteArray(":SYST:CLOC 300000000") << QByteArray(":SYSTEM:CLOCK?")
                               << QByteArray("300000000");
        QTest::newRow("format") << QByteArray(":FORM:DATA real,64") << QByteArray(":FORM?")
                                << QByteArray("REAL,64");
        QTest::newRow("status enables")
            << QByteArray("*ESE 60;*SRE 32") << QByteArray("*ESE?;*SRE?") << QByteArray("60;32");
        QTest::newRow("no error") << QByteArray("*CLS") << QByteArray(":SYSTEM:ERROR:NEXT?")
                                  << QByteArray("0,\"No error\"");
    }
    void formsAndSuffixes() {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, answer);
        TRig rig;
        TClient c(rig.Port);
        QVERIFY(c.Connected());
        c.Send(command);
        QCOMPARE(c.Query(query), answer);
        QCOMPARE(c.Query(":SYST:ERR:COUN?"), QByteArray("0"));
    }

    // *OPC? after :INIT answers once the sweep's last byte came and was converted: the simulator sends
    // it late, and the answer comes after it and after the sweep was taken. A settings query from
    // another client is answered meanwhile.
    void opcAfterTheLastByte() {
        TSimOptions options;
        options.Faults.LateLastByte = std::chrono::milliseconds(400);
        TRig rig(options);
        TClient c(rig.Port);
        TClient other(rig.Port);
        QVERIFY(c.Connected() && other.Connected());
        c.Send(":SWE:POIN 50;:INIT;*OPC?");
        QVERIFY(WaitFor([&] { return rig.Sim->RequestCount() > 0; }, kWaitMs));
        QCOMPARE(other.Query(":SWE:POIN?"), QByteArray("50"));
        QCOMPARE(rig.Sim->ReplyCount(), size_t(0)); // the answer above came while the sweep went
        QVERIFY(!c.Socket().canReadLine());
        const QByteArray answer = c.Line();
        const auto answered = std::chrono::steady_clock::now();
        QCOMPARE(answer, QByteArray("1"));
        QCOMPARE(rig.Sim->ReplyCount(), size_t(1));
        QVERIFY(rig.Sim->LastReplyEnd() < answered);
        QCOMPARE(rig.Session().Measurement().SweepsTaken(), uint64_t(1));
        QCOMPARE(rig.Session().Measurement().Points().Count(), 50);
    }

    // Every column of :TRACe:DATA? is the window's export of the same sweep, as ASCII and as 64-bit
    // numbers; corrected when a calibration is in use.
    void traceEqualsTheExport_data() {
        QTest::addColumn<bool>("corrected");
        QTest::newRow("uncorrected") << false;
        QTest::newRow("calibrated") << true;
    }
    void traceEqualsTheExport() {
        QFETCH(bool, corrected);
        TSimOptions options;
        options.Load = TLoadModel::Resonant;
        TRig rig(options);
        TClient c(rig.Port);
        QVERIFY(c.Connected());
        c.Send(":FREQ:STAR 13MHZ;STOP 15.5MHZ;:SWE:POIN 120");
        if (corrected) {
            QVERIFY(WriteFile(rig.Folder.filePath("ideal.cal"),
                              IdealCalibrationText({13000, 15500, 120, orvi::kDefaultDDSClockHz})));
            c.Send(":MMEM:LOAD:CORR \"ideal.cal\";:CORR ON");
        }
        QCOMPARE(c.Query(":INIT;*OPC?;:CORR?"), QByteArray(corrected ? "1;1" : "1;0"));
        QCOMPARE(rig.Session().Measurement().Corrected(), corrected);
        const QString csv = rig.Folder.filePath("export.csv");
        TDialogs::SaveFileNameHook = [&](const QString&, const QString&, const QString&) { return csv; };
        Control<QAction>(*rig.Window, "actExportSweep")->trigger();
        TDialogs::SaveFileNameHook = nullptr;
        const std::vector<QList<QByteArray>> rows = CsvRows(csv);
        QCOMPARE(int(rows.size()), 120);

        // The export's columns in its order, then the signed reactance and the sign.
        const char* names[] = {"FREQ", "SWR", "RL", "PHAS", "Z",         "RS",  "XS",
                               "L",    "C",   "Q",  "MAGW", "PHASEWORD", "XSS", "SIGN"};
        for (int k = 0; k < int(std::size(names)); ++k) {
            const QList<QByteArray> ascii = Values(c.Query(QByteArray(":TRAC:DATA? ") + names[k]));
            QCOMPARE(ascii.size(), 120);
            for (int i = 0; i < 120; ++i) {
                const QByteArray& in = rows[size_t(i)][k];
                if (k == 0)
                    QCOMPARE(std::llround(in.toDouble() * 1e9), std::llround(ascii[i].toDouble() * 1e3));
                else if (k == 13)
                    QCOMPARE(ascii[i], QByteArray(in == "+" ? "1" : in == "-" ? "-1" : "0"));
                else
                    QCOMPARE(ascii[i], in == orvi::kCsvNoValue.data() ? QByteArray("9.91E37") : in);
            }
            c.Send(":FORM REAL,64");
            c.Send(QByteArray(":TRAC:DATA? ") + names[k]);
            QCOMPARE(c.Bytes(2), QByteArray("#3"));
            QCOMPARE(c.Bytes(3), QByteArray("960"));
            const QByteArray block = c.Bytes(960);
            QCOMPARE(c.Bytes(1), QByteArray("\n"));
            for (int i = 0; i < 120; ++i) {
                uint64_t bits = 0;
                for (int b = 0; b < 8; ++b)
                    bits = bits << 8 | uint8_t(block[i * 8 + b]);
                const double v = std::bit_cast<double>(bits);
                if (std::isnan(v))
                    QCOMPARE(ascii[i], QByteArray("9.91E37"));
                else
                    QCOMPARE(v, ascii[i].toDouble());
            }
            c.Send(":FORM ASC");
        }
        QCOMPARE(c.Query(":SYST:ERR?"), QByteArray("0,\"No error\""));
    }

    // Each wrong command leaves its code in the queue, sets its event bit and changes nothing.
    void errorPaths_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("code");
        const auto row = [](const char* Name, const QByteArray& Command, int Code) {
            QTest::newRow(Name) << Command << Code;
        };
        row("undefined header", ":FREQ:STRT 5MHZ", -113);
        row("no such query", "*RST?", -113);
        row("a query only", ":SYST:ERR", -113);
        row("start below the lowest", ":FREQ:STAR -1MHZ", -222);
        row("stop above the highest", ":FREQ:STOP 201MHZ", -222);
        row("NaN", ":FREQ:STAR NaN", -104);
        row("inf", ":FREQ:STAR inf", -104);
        row("1e308", ":FREQ:STAR 1e308", -222);
        row("beyond any number", ":FREQ:STAR 1e999", -123);
        row("malformed number", ":FREQ:STAR 1.2.3", -121);
        row("empty argument", ":FREQ:STAR ", -109);
        row("empty argument among two", ":FORM REAL,,64", -109);
        row("too many arguments", ":FREQ:STAR 1MHZ,2MHZ", -108);
        row("argument to a query", ":FREQ:STAR? 5", -108);
        row("no frequency's suffix", ":FREQ:STAR 5 PHZ", -131);
        row("binary junk", QByteArray(":FREQ:STAR \x01\xfe\xff", 14), -101);
        row("junk instead of a header", QByteArray("\x80\x81", 2), -101);
        row("line breaks in what is shown", ":FREQ:STAR .1 \r\rN01", -131);
        row("syntax", ":FREQ:STAR(5)", -102);
        row("block", ":FREQ:STAR #H10", -104);
        row("unterminated string", ":MMEM:STOR \"a.csv", -151);
        row("points not whole", ":SWE:POIN 2.5", -222);
        row("points out of range", ":SWE:POIN 4001", -222);
        row("points with a unit", ":SWE:POIN 50HZ", -138);
        row("clock against the range", ":SYST:CLOC 1000", -221);
        row("no such choice", ":INIT:CONT MAYBE", -224);
        row("no such format", ":FORM REAL,32", -222);
        row("status enable out of range", "*ESE 256", -222);
        row("no such trace", ":TRAC:DATA? FOO", -224);
        row("trace before any sweep", ":TRAC:DATA? SWR", -230);
        row("marker 3", ":CALC:MARK3:FREQ 1MHZ", -114);
        row("marker without a sweep", ":CALC:MARK1:FREQ 1MHZ", -230);
        row("marker that is off", ":CALC:MARK2:Y?", -221);
        row("lowest without a sweep", ":CALC:LOW?", -230);
        row("correction without a calibration", ":CORR ON", -221);
        row("a path out of the folder", ":MMEM:STOR \"../a.csv\"", -257);
        row("an absolute path", ":MMEM:LOAD \"/etc/passwd\"", -257);
        row("a hidden name", ":MMEM:STOR \".a.csv\"", -257);
        row("an unknown ending", ":MMEM:STOR \"a.exe\"", -257);
        row("not in the folder", ":MMEM:LOAD \"none.csv\"", -256);
        row("a name unquoted", ":MMEM:STOR a", -104);
        row("no calibration to store", ":MMEM:STOR:CORR \"c.cal\"", -221);
        row("store without a sweep", ":MMEM:STOR \"a.csv\"", -230);
        row("line too long", QByteArray(":FREQ:STAR ") + QByteArray(int(orvi::scpi::kMaxLineBytes), '1'),
            -363);
    }
    void errorPaths() {
        QFETCH(QByteArray, command);
        QFETCH(int, code);
        if (!FUnswept) FUnswept = std::make_unique<TRig>();
        TRig& rig = *FUnswept;
        TClient c(rig.Port);
        QVERIFY(c.Connected());
        const QByteArray settings =
            ":FREQ:STAR?;STOP?;:SWE:POIN?;:SYST:CLOC?;:FORM?;*ESE?;:INIT:CONT?;:CORR?";
        const QByteArray before = c.Query(settings);
        c.Send(command);
        // A failed query still answers, SCPI's "no number", so that no reader waits.
        if (command.contains('?')) QCOMPARE(c.Line(), QByteArray("9.91E37"));
        const QByteArray error = c.Query(":SYST:ERR?");
        QVERIFY2(error.startsWith(QByteArray::number(code) + ",\""), error.constData());
        QVERIFY2(!error.contains("; \"") && error.endsWith('"'), error.constData());
        for (char ch : error)
            QVERIFY2(uchar(ch) >= 0x20 && uchar(ch) < 0x7F, error.toPercentEncoding().constData());
        QCOMPARE(c.Query(":SYST:ERR?"), QByteArray("0,\"No error\""));
        QCOMPARE(c.Query(settings), before);
        const uint8_t bit = orvi::scpi::EventBitOf(code);
        QCOMPARE(c.Query("*ESR?").toInt() & bit, int(bit));
        QVERIFY(QDir(rig.Folder.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(!rig.Session().Running());
    }

    // The queue keeps its oldest errors; the newest place of a full one says it overflowed.
    void errorQueueOverflows() {
        TRig rig;
        TClient c(rig.Port);
        QVERIFY(c.Connected());
        for (size_t i = 0; i < orvi::scpi::kErrorQueueLength + 4; ++i)
            c.Send(":NO:SUCH");
        QCOMPARE(c.Query(":SYST:ERR:COUN?"), QByteArray::number(qulonglong(orvi::scpi::kErrorQueueLength)));
        for (size_t i = 0; i + 1 < orvi::scpi::kErrorQueueLength; ++i)
            QVERIFY(c.Query(":SYST:ERR?").startsWith("-113,"));
        QCOMPARE(c.Query(":SYST:ERR?"), QByteArray("-350,\"Queue overflow\""));
        QCOMPARE(c.Query(":SYST:ERR?"), QByteArray("0,\"No error\""));
    }

    // 488.2's registers: *OPC sets the operation bit, *ESR? reads and clears, *STB? sums them up.
    void statusRegisters() {
        TRig rig;
        TClient c(rig.Port);
        QVERIFY(c.Connected());
        QCOMPARE(c.Query("*OPC;*ESR?;*ESR?"), QByteArray("1;0"));
        c.Send(":NO:SUCH;*ESE 32;*SRE 32");
        QCOMPARE(c.Query("*STB?"), QByteArray::number(4 | 32 | 64)); // queue, event summary, service
        QCOMPARE(c.Query("*CLS;*STB?;*ESR?"), QByteArray("0;0"));
        c.Send(":SWE:POIN 40;:INIT;*OPC");
        QCOMPARE(c.Query("*WAI;*ESR?"), QByteArray("1"));
    }

    // One client sends a MiB without a line end, another never reads what it asked for; both stay
    // connected while a third is served within a second.
    void slowClientsBlockNothing() {
        TRig rig;
        TClient flood(rig.Port);
        TClient deaf(rig.Port);
        QVERIFY(flood.Connected() && deaf.Connected());
        QCOMPARE(deaf.Query(":SWE:POIN 500;:INIT;*OPC?"), QByteArray("1"));
        deaf.Socket().setReadBufferSize(4096); // from now on it takes next to nothing of its answers
        const QByteArray many = QByteArray(":TRAC:DATA? FREQ\n").repeated(2000);
        deaf.Socket().write(many);
        flood.Socket().write(QByteArray(1 << 20, 'A'));
        QVERIFY(WaitFor([&] { return flood.Socket().bytesToWrite() == 0; }, kWaitMs));
        TClient third(rig.Port);
        QVERIFY(third.Connected());
        third.Send("*IDN?");
        QVERIFY(third.Line(1000).startsWith("Orvi,Orvi VNA,"));
        QCOMPARE(flood.Socket().state(), QAbstractSocket::ConnectedState);
        QCOMPARE(deaf.Socket().state(), QAbstractSocket::ConnectedState);
        QCOMPARE(rig.Server->Clients(), 3);
        // The long line ended, its error is there and the client is served again.
        flood.Send("");
        QVERIFY(flood.Query(":SYST:ERR?").startsWith("-363,"));
        QCOMPARE(flood.Query("*OPC?"), QByteArray("1"));
    }

    // At most kMaxClients at once: one more is closed as it connects.
    void clientsAreBounded() {
        TRig rig;
        std::vector<std::unique_ptr<TClient>> clients;
        for (int i = 0; i < TScpiServer::kMaxClients; ++i) {
            clients.push_back(std::make_unique<TClient>(rig.Port));
            QVERIFY(clients.back()->Connected());
        }
        QVERIFY(WaitFor([&] { return rig.Server->Clients() == TScpiServer::kMaxClients; }, kWaitMs));
        TClient extra(rig.Port);
        QVERIFY(
            WaitFor([&] { return extra.Socket().state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
        QCOMPARE(clients.front()->Query("*OPC?"), QByteArray("1"));
        clients.pop_back();
        QVERIFY(WaitFor([&] { return rig.Server->Clients() == TScpiServer::kMaxClients - 1; }, kWaitMs));
    }

    // A port alone listens on loopback: no other address of this host reaches it.
    void loopbackUnlessTold() {
        TRig rig;
        QCOMPARE(rig.Server->Address(), QHostAddress(QHostAddress::LocalHost));
        for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
            if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) continue;
            QTcpSocket s;
            s.connectToHost(address, rig.Port);
            QVERIFY(WaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
            QCOMPARE(s.error(), QAbstractSocket::ConnectionRefusedError);
        }
        QVERIFY(rig.Server->Listen("0.0.0.0:0").empty());
        QCOMPARE(rig.Server->Address(), QHostAddress(QHostAddress::AnyIPv4));
        for (const char* refused : {"x:5025", "65536", "127.0.0.1:", "-1", "+5"})
            QVERIFY2(!rig.Server->Listen(refused).empty(), refused);
    }

    // :INITiate:CONTinuous ON keeps sweeping until OFF or :ABORt; :INITiate meanwhile is ignored.
    void continuousAndAbort() {
        TRig rig;
        TClient c(rig.Port);
        QVERIFY(c.Connected());
        QCOMPARE(c.Query(":SWE:POIN 30;:INIT:CONT ON;:INIT:CONT?"), QByteArray("1"));
        QVERIFY(rig.Session().Running());
        QVERIFY(WaitFor([&] { return rig.Session().Measurement().SweepsTaken() >= 3; }, kWaitMs));
        QCOMPARE(c.Query(":INIT;:SYST:ERR?"),
                 QByteArray("-213,\"Init ignored; a sweep is going: *OPC? waits for it, :ABORt ends it\""));
        QCOMPARE(c.Query("*OPC?"), QByteArray("1")); // nothing of its own to wait for
        QCOMPARE(c.Query(":ABOR;:INIT:CONT?"), QByteArray("0"));
        QVERIFY(!rig.Session().Running());
        QCOMPARE(rig.Window->findChild<QPushButton*>("btnStart")->text(), QString("Start"));
        // Stopped in the window instead, the continuous sweeping has ended too: one sweep is one sweep.
        QCOMPARE(c.Query(":INIT:CONT ON;:INIT:CONT?"), QByteArray("1"));
        QCOMPARE(rig.Window->findChild<QPushButton*>("btnStart")->text(), QString("Stop"));
        rig.Window->findChild<QPushButton*>("btnStart")->click();
        QCOMPARE(c.Query(":INIT:CONT?"), QByteArray("0"));
        QCOMPARE(c.Query(":INIT;*OPC?;:SYST:ERR?"), QByteArray("1;0,\"No error\""));
        QVERIFY(!rig.Session().Running());
    }

    // A port that is gone ends the sweep with a hardware error; *OPC? answers all the same.
    void instrumentGone() {
        TRig rig;
        TClient c(rig.Port);
        QVERIFY(c.Connected());
        rig.Sim->Stop();
        const QByteArray answers = c.Query(":INIT;*OPC?;:SYST:ERR?");
        QVERIFY2(answers.startsWith("1;-240,\"Hardware error; "), answers.constData());
        // The run's own reason, with the port's name.
        QVERIFY2(answers.contains(QByteArray::fromStdString(rig.Sim->SlavePath())), answers.constData());
        QVERIFY(!rig.Session().Running());
        QCOMPARE(FBoxes.size(), 1); // the window said so too
    }

    // Markers and the lowest SWR of the sweep on screen.
    void markersAndLowest() {
        TSimOptions options;
        options.Load = TLoadModel::Resonant;
        TRig rig(options);
        TClient c(rig.Port);
        QVERIFY(c.Connected());
        QCOMPARE(c.Query(":FREQ:STAR 13MHZ;STOP 15MHZ;:SWE:POIN 200;:INIT;*OPC?"), QByteArray("1"));
        QCOMPARE(c.Query(":CALC:MARK1:FREQ 14.1MHZ;:CALC:MARK1:FREQ?"), QByteArray("14100000"));
        QCOMPARE(rig.Session().Markers().Index(1), 110);
        const QList<QByteArray> row = Values(c.Query(":CALC:MARK:Y?"));
        QCOMPARE(row.size(), 14);
        QCOMPARE(row[1], Values(c.Query(":TRAC:DATA? SWR"))[110]);
        const int32_t low = rig.Session().LowSWRIndex();
        QVERIFY(low >= 0);
        const QList<QByteArray> lowest = Values(c.Query(":CALC:LOW?"));
        QCOMPARE(lowest[0], Values(c.Query(":TRAC:DATA? FREQ"))[low]);
        QCOMPARE(lowest[1], Values(c.Query(":TRAC:DATA? SWR"))[low]);
        QCOMPARE(c.Query(":CALC:MARK2:FREQ 16MHZ;:SYST:ERR?").left(5), QByteArray("-222,"));
    }

    // The three standards collected, used, stored and loaded again; a sweep stored and loaded.
    void calibrationAndFiles() {
        TRig rig;
        TClient c(rig.Port);
        QVERIFY(c.Connected());
        // Each standard's sweeps take their time on the line: one is collected here, into a calibration of
        // the same settings that holds all three.
        c.Send(":FREQ:STAR 5MHZ;STOP 25MHZ;:SWE:POIN 60");
        QVERIFY(WriteFile(rig.Folder.filePath("ideal.cal"),
                          IdealCalibrationText({5000, 25000, 60, orvi::kDefaultDDSClockHz})));
        QCOMPARE(c.Query(":MMEM:LOAD:CORR \"ideal.cal\";:SYST:ERR?"), QByteArray("0,\"No error\""));
        const std::string made = rig.Session().Calibration().Calibration()->Date;
        rig.Sim->SetLoad(TLoadModel::Short);
        QCOMPARE(c.Query(":CORR:COLL SHOR;*OPC?;:SYST:ERR?"), QByteArray("1;0,\"No error\""));
        QVERIFY(rig.Session().Calibration().Calibration()->Complete());
        QVERIFY(rig.Session().Calibration().Calibration()->Date != made); // the short taken now
        QCOMPARE(FBoxes.size(), 1); // the window told the standard taken
        QCOMPARE(c.Query(":CORR ON;:CORR?"), QByteArray("1"));
        c.Send(":MMEM:STOR:CORR \"taken.cal\"");
        QCOMPARE(c.Query(":SYST:ERR?"), QByteArray("0,\"No error\""));
        QVERIFY(QFile::exists(rig.Folder.filePath("taken.cal")));
        QCOMPARE(c.Query(":MMEM:LOAD:CORR \"taken.cal\";:SYST:ERR?"), QByteArray("0,\"No error\""));
        rig.Sim->SetLoad(TLoadModel::Load50);
        QCOMPARE(c.Query(":INIT;*OPC?;:CORR?"), QByteArray("1;1"));
        QVERIFY(rig.Session().Measurement().Corrected());
        QCOMPARE(c.Query(":MMEM:STOR \"sweep.s1p\";:MMEM:STOR \"sweep.csv\";:SYST:ERR?"),
                 QByteArray("0,\"No error\""));
        const QByteArray swr = c.Query(":TRAC:DATA? SWR");
        QCOMPARE(c.Query(":MMEM:LOAD \"sweep.csv\";:SYST:ERR?"), QByteArray("0,\"No error\""));
        QCOMPARE(rig.Session().Measurement().SavedName(), QString("sweep.csv"));
        QCOMPARE(c.Query(":TRAC:DATA? SWR"), swr);
        // A link in the folder is no file of it.
        QVERIFY(QFile::link("/etc/hostname", rig.Folder.filePath("link.csv")));
        QVERIFY(c.Query(":MMEM:LOAD \"link.csv\";:SYST:ERR?").startsWith("-257,"));
    }

    // File > Remote control… serves and stops, remembered for the next window.
    void windowMenuServesAndStops() {
        auto rig = std::make_unique<TRig>(TSimOptions{}, false);
        QVERIFY(!rig->Server->Listening());
        QVERIFY(!rig->Window->StatusText().contains("Served"));
        QString offered;
        TDialogs::ListenPromptHook = [&](const QString&, const QString& Current) {
            offered = Current;
            return std::optional<QString>("127.0.0.1:0");
        };
        Control<QAction>(*rig->Window, "actRemoteControl")->trigger();
        QCOMPARE(offered, QString("5025"));
        QVERIFY(rig->Server->Listening());
        QVERIFY(rig->Window->StatusText().contains(
            QStringLiteral("Served at 127.0.0.1:%1 to no client").arg(rig->Server->Port())));
        TClient c(rig->Server->Port());
        QVERIFY(c.Connected());
        QVERIFY(WaitFor([&] { return rig->Window->StatusText().contains("to 1 client"); }, kWaitMs));
        // The window started again serves the remembered place at once.
        const QString settings = rig->Settings.filePath("orvivna.conf");
        rig->Window.reset();
        rig->Remote.reset();
        rig->Server.reset();
        rig->Window = ShowWithPort(rig->Sim->SlavePath(), WithSettings(settings));
        rig->MakeServer();
        QVERIFY(rig->Server->Listening());
        TDialogs::ListenPromptHook = [&](const QString&, const QString& Current) {
            offered = Current;
            return std::optional<QString>("");
        };
        Control<QAction>(*rig->Window, "actRemoteControl")->trigger();
        QCOMPARE(offered, QString("127.0.0.1:0"));
        QVERIFY(!rig->Server->Listening());
        QVERIFY(!rig->Window->StatusText().contains("Served"));
    }

    // --serve … --no-window: no display at all, the demo served, and SIGTERM or SIGINT ends it cleanly.
    void serviceWithoutDisplay_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void serviceWithoutDisplay() {
        QFETCH(int, signal);
        QTemporaryDir config;
        QProcess p;
        p.setProcessEnvironment(NoDisplay(config.path()));
        p.start(ORVIVNA_BINARY, {"--demo", "--serve", "0", "--no-window"});
        QVERIFY(p.waitForStarted());
        QVERIFY(WaitFor([&] { return p.canReadLine(); }, kWaitMs));
        const QString first = QString::fromUtf8(p.readLine()).trimmed();
        const QRegularExpressionMatch at =
            QRegularExpression("^orvivna: Served at 127\\.0\\.0\\.1:(\\d+) to no client$").match(first);
        QVERIFY2(at.hasMatch(), qPrintable(first));
        TClient c(quint16(at.captured(1).toUInt()));
        QVERIFY(c.Connected());
        QVERIFY(c.Query("*IDN?").startsWith("Orvi,Orvi VNA,"));
        QCOMPARE(c.Query(":FREQ:STAR 10MHZ;STOP 11MHZ;:SWE:POIN 20;:INIT;*OPC?;:SYST:ERR?"),
                 QByteArray("1;0,\"No error\""));
        QCOMPARE(Values(c.Query(":TRAC:DATA? SWR")).size(), 20);
        QVERIFY(::kill(pid_t(p.processId()), signal) == 0);
        QVERIFY(WaitFor([&] { return p.state() == QProcess::NotRunning; }, kWaitMs));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("stopped serving"));
        QCOMPARE(p.readAllStandardError(), QByteArray());
    }

    // --serve with the window, as the program wires it: the demo chosen in the window is swept, and
    // :MMEMory writes into the folder File > Export sweep… proposes, the last export's.
    void windowServedFromTheCommandLine() {
        QTcpServer probe; // a port free a moment ago
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        QTemporaryDir config;
        QTemporaryDir exported;
        QVERIFY(QDir(config.path()).mkpath("Orvi"));
        QVERIFY(WriteFile(config.filePath("Orvi/orvivna.conf"),
                          "[export]\nfolder=" + exported.path().toUtf8() + "\n"));
        QProcessEnvironment env = NoDisplay(config.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(ORVIVNA_BINARY, {"--demo", "--serve", QStringLiteral("127.0.0.1:%1").arg(port)});
        QVERIFY(p.waitForStarted());
        std::unique_ptr<TClient> c;
        QVERIFY(WaitFor([&] {
            c = std::make_unique<TClient>(port);
            return c->Connected() || p.state() == QProcess::NotRunning;
        }));
        QCOMPARE(p.state(), QProcess::Running);
        QCOMPARE(c->Query(":SWE:POIN 20;:INIT;*OPC?;:SYST:ERR?"), QByteArray("1;0,\"No error\""));
        QCOMPARE(Values(c->Query(":TRAC:DATA? SWR")).size(), 20);
        QCOMPARE(c->Query(":MMEM:STOR \"served.csv\";:SYST:ERR?"), QByteArray("0,\"No error\""));
        QCOMPARE(int(CsvRows(exported.filePath("served.csv")).size()), 20);
        p.kill();
        QVERIFY(p.waitForFinished(kWaitMs));
    }

    // The options that go with --serve alone are refused without it.
    void serveOptionsAlone_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no window alone")
            << QStringList{"--demo", "--no-window"} << "--no-window goes with --serve";
        QTest::newRow("no instrument")
            << QStringList{"--serve", "0", "--no-window"} << "--serve needs the instrument's port";
        QTest::newRow("bad place") << QStringList{"--demo", "--serve", "nowhere:1", "--no-window"}
                                   << "'nowhere' is no IP address";
        QTest::newRow("no folder") << QStringList{"--demo",      "--serve",        "0",
                                                  "--no-window", "--serve-folder", "/no/such"}
                                   << "no such folder";
    }
    void serveOptionsAlone() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir config;
        QProcess p;
        p.setProcessEnvironment(NoDisplay(config.path()));
        p.start(ORVIVNA_BINARY, args);
        QVERIFY(p.waitForFinished(kWaitMs));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
    }

    // The same session through PyVISA's pure-Python backend, where it is installed.
    void pyvisaSession() {
        // The interpreter on the path, or the system's, which Debian's packages are for.
        QString python;
        for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
            QProcess probe;
            probe.start(candidate, {"-c", "import pyvisa, pyvisa_py"});
            if (probe.waitForFinished(kWaitMs) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0) {
                python = candidate;
                break;
            }
        }
        if (python.isEmpty())
            QSKIP("PyVISA with its pure-Python backend is not installed (scripts/deps.sh installs it)");
        TRig rig;
        QProcess p;
        p.start(python, {PYVISA_SESSION, QString::number(rig.Port)});
        QVERIFY(WaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000));
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("100 10000000.0 19900000.0 0,\"No error\""), out.constData());
    }
};

QTEST_MAIN(TestServe)
#include "test_serve.moc"
