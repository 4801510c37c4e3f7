// SPDX-License-Identifier: GPL-3.0-or-later
// Remembered values: written when accepted, read again by the next window on the same settings file;
// a corrupt file gives the start values without a crash.
#include "../formdriver.h"
#include "../simwindow.h"
#include "core/portlist.h"
#include "gui/mainform.h"
#include "session/settingsstore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace test_remembered {

namespace {

bool Checked(const TMainForm& Form, const char* Name) {
    return Control<QCheckBox>(Form, Name)->isChecked();
}

QString Text(const TMainForm& Form, const char* Name) {
    return Control<QLineEdit>(Form, Name)->text();
}

// Everything a new window shows and would request at the start values.
void VerifyStartValues(TMainForm& Form) {
    const orvi::TSweepRequest next = NextRequest(Form);
    QCOMPARE(next.StartKHz, 100);
    QCOMPARE(next.EndKHz, 30000);
    QCOMPARE(next.Steps, 500);
    QCOMPARE(next.ClockHz, 400000000);
    QCOMPARE(Form.Session().Measurement().Request().Steps, 500);
    QCOMPARE(Text(Form, "eSteps"), QString("500"));
    QCOMPARE(Text(Form, "eDDSFreq"), QString("400000000"));
    QCOMPARE(Text(Form, "eCalRL"), QString("-0.7"));
    QCOMPARE(Text(Form, "eCorL"), QString("100"));
    const std::pair<const char*, bool> boxes[] = {{"cbSWR", true}, {"cbRL", false}, {"cbPhase", true},
                                                  {"cbZ", true},   {"cbXs", false}, {"cbRs", false}};
    for (const auto& [name, on] : boxes)
        QCOMPARE(Checked(Form, name), on);
    QVERIFY(Control<QRadioButton>(Form, "rbCalcL")->isChecked());
    QVERIFY(!Control<QRadioButton>(Form, "rbCalcC")->isChecked());
}

} // namespace

class TestRemembered : public QObject {
    Q_OBJECT

    QStringList errors;
    QStringList warnings;

private slots:
    void init() {
        errors.clear();
        warnings.clear();
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
        TDialogs::WarningBoxHook = [this](const QString& m) { warnings << m; };
    }
    void cleanup() {
        TDialogs::ErrorBoxHook = nullptr;
        TDialogs::WarningBoxHook = nullptr;
    }

    // The user's file lives in the configuration folder the environment names.
    void userFile() {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
        QCOMPARE(TSettingsStore::UserFile(), dir.filePath("Orvi/orvivna.conf"));
    }

    // A first run, an empty folder: exactly the start values, and starting alone writes nothing.
    void firstRun() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Orvi/orvivna.conf");
        TMainForm form(WithSettings(file));
        VerifyStartValues(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(Text(form, "eFstart"), QString("0.1"));
        QCOMPARE(Text(form, "eFend"), QString("30"));
        QVERIFY(!QFile::exists(file));
    }

    // Change every remembered value, close, start again on the same file: the same values. Each one
    // is in the file as soon as it was accepted, before the window closes.
    void roundTrip() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Orvi/orvivna.conf");
        QRect closedAt;
        {
            TMainForm form(WithSettings(file));
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            const std::pair<const char*, const char*> edits[] = {
                {"eFstart", "1.5"},        {"eFend", "29.25"},  {"eSteps", "250"},
                {"eDDSFreq", "399999000"}, {"eCalRL", "-1.25"}, {"eCorL", "47"}};
            for (const auto& [name, text] : edits)
                QVERIFY2(EnterSetting(form, name, text), name);
            QTest::mouseClick(Control<QRadioButton>(form, "rbCalcC"), Qt::LeftButton);
            for (const char* name : {"cbSWR", "cbRL", "cbXs"})
                QTest::mouseClick(Control<QCheckBox>(form, name), Qt::LeftButton);
            QVERIFY(errors.isEmpty());

            QSettings stored(file, QSettings::IniFormat);
            QCOMPARE(stored.value("sweep/start").toString(), QString("1.5"));
            QCOMPARE(stored.value("sweep/end").toString(), QString("29.25"));
            QCOMPARE(stored.value("sweep/steps").toString(), QString("250"));
            QCOMPARE(stored.value("sweep/ddsClock").toString(), QString("399999000"));
            QCOMPARE(stored.value("sweep/calibration").toString(), QString("-1.25"));
            QCOMPARE(stored.value("calculator/value").toString(), QString("47"));
            QCOMPARE(stored.value("calculator/mode").toString(), QString("C"));
            QCOMPARE(stored.value("plot/curves").toString(), QString("RL Phase Z Xs"));
            QVERIFY(form.close());
            closedAt = form.geometry();
        }
        QSettings stored(file, QSettings::IniFormat);
        QCOMPARE(stored.value("window/geometry").toString(), QString("%1 %2 %3 %4")
                                                                 .arg(closedAt.x())
                                                                 .arg(closedAt.y())
                                                                 .arg(closedAt.width())
                                                                 .arg(closedAt.height()));

        TMainForm again(WithSettings(file));
        const orvi::TSweepRequest next = NextRequest(again);
        QCOMPARE(next.StartKHz, 1500);
        QCOMPARE(next.EndKHz, 29250);
        QCOMPARE(next.Steps, 250);
        QCOMPARE(next.ClockHz, 399999000);
        QCOMPARE(again.Session().Measurement().Request().Steps, 250);
        QCOMPARE(Text(again, "eSteps"), QString("250"));
        QCOMPARE(Text(again, "eDDSFreq"), QString("399999000"));
        QCOMPARE(Text(again, "eCalRL"), QString("-1.25"));
        QCOMPARE(Text(again, "eCorL"), QString("47"));
        QVERIFY(Control<QRadioButton>(again, "rbCalcC")->isChecked());
        QCOMPARE(Control<QLabel>(again, "Label20")->text(), QString("L")); // the calculator's captions follow
        const std::pair<const char*, bool> boxes[] = {{"cbSWR", false}, {"cbRL", true}, {"cbPhase", true},
                                                      {"cbZ", true},    {"cbXs", true}, {"cbRs", false}};
        for (const auto& [name, on] : boxes)
            QCOMPARE(Checked(again, name), on);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(Text(again, "eFstart"), QString("1.5"));
        QCOMPARE(Text(again, "eFend"), QString("29.25"));
        // The stored place and size, kept inside the screen with the window's frame (the off-screen
        // one may be smaller).
        const QRect screen = again.screen()->availableGeometry();
        const QSize frame = again.frameGeometry().size() - again.size();
        QVERIFY(screen.contains(again.geometry().topLeft()));
        QCOMPARE(again.size(),
                 QSize(std::max(900, std::min(closedAt.width(), screen.width() - frame.width())),
                       std::max(600, std::min(closedAt.height(), screen.height() - frame.height()))));
    }

    // Hand-edited or broken files: every value that fails its check is the start value; none is sent,
    // and the window says once which values were set back, naming the file.
    void corruptFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("values out of range")
            << QByteArray("[sweep]\nstart=181\nend=0.05\nsteps=1\nddsClock=-5\n"
                          "calibration=nan\n[calculator]\nmode=X\nvalue=inf\n"
                          "[plot]\ncurves=SWR Smith\n[window]\ngeometry=1 2 3\n")
            << QStringList{"sweep/start \"181\"", "calculator/mode \"X\"", "window/geometry \"1 2 3\""};
        QTest::newRow("no numbers") << QByteArray("[sweep]\nstart=abc\nend=\nsteps=5e\nddsClock=4e8x\n"
                                                  "calibration=,\n[calculator]\nvalue=1,2\n")
                                    << QStringList{"sweep/start \"abc\"", "sweep/steps \"5e\""};
        QTest::newRow("lists and variants")
            << QByteArray("[sweep]\nstart=1, 2\nsteps=@Variant(\\0\\0\\0\\x7f)\n"
                          "[window]\ngeometry=@Rect(1 2 3 4)\n")
            << QStringList{"sweep/start \"1, 2\""};
        QByteArray binary(4096, '\0');
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
        QTest::newRow("binary") << binary << QStringList();
    }

    void corruptFile() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, told);
        QTemporaryDir dir;
        const QString file = dir.filePath("orvivna.conf");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        TMainForm form(WithSettings(file));
        VerifyStartValues(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(Text(form, "eFstart"), QString("0.1"));
        QVERIFY(form.close());
        QVERIFY(errors.isEmpty());
        if (told.isEmpty()) return; // whether random bytes parse as a key is not the point here
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith("These remembered values in '" + file +
                                        "' were set back to their defaults:"),
                 qPrintable(warnings[0]));
        for (const QString& t : told)
            QVERIFY2(warnings[0].contains("\n" + t + ": "), qPrintable(warnings[0]));
    }

    // Values checked one by one in a hand-edited file may together make a frequency word beyond 32
    // bits: Start says so and sends nothing.
    void storedClockBelowTheRange() {
        QTemporaryDir dir;
        const QString file = dir.filePath("orvivna.conf");
        {
            QSettings stored(file, QSettings::IniFormat);
            stored.setValue("sweep/ddsClock", "1000000");
        }
        const auto sim = StartedSim();
        TMainForm form(PortOf(*sim, WithSettings(file)));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(warnings.isEmpty());
        Control<QPushButton>(form, "btnStart")->click();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("At a DDS clock of 1000000 Hz the end frequency 30 MHz needs the "
                                      "frequency word "),
                 qPrintable(errors[0]));
        QCOMPARE(Control<QPushButton>(form, "btnStart")->text(), QString("Start"));
        QCOMPARE(sim->Requests().size(), size_t(0));
    }

    // A settings file that can't be used, or a folder where nothing can be written: said once, with
    // the path and the reason, and not again for every change. Tests run as root, whom no permission
    // stops: the folder, missing when the window started, becomes a regular file.
    void settingsThatCannotBeKept_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a FIFO") << "fifo"
                                << "' is not used: it is a FIFO, not a regular file.";
        QTest::newRow("a directory") << "dir"
                                     << "' is not used: it is a directory, not a regular file.";
        QTest::newRow("binary junk") << "junk"
                                     << "' is not used: it is not a settings file (lines of name=value under "
                                        "[section] headings).";
        QTest::newRow("a folder that can't be made") << "blocked"
                                                     << "': Not a directory. The change is not "
                                                        "remembered.";
    }
    void settingsThatCannotBeKept() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString file = dir.filePath("Orvi/orvivna.conf");
        QVERIFY(QDir().mkpath(dir.filePath("Orvi")));
        if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        if (kind == "dir") QVERIFY(QDir().mkdir(file));
        if (kind == "junk") {
            QFile junk(file);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            for (int i = 0; i < 4096; ++i)
                junk.putChar(static_cast<char>((i * 7919 + 13) & 0xFF));
        }
        TMainForm form(WithSettings(file));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (kind == "blocked") {
            QVERIFY(warnings.isEmpty());
            QVERIFY(QDir(dir.filePath("Orvi")).removeRecursively());
            QFile blocker(dir.filePath("Orvi"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QVERIFY(EnterSetting(form, "eSteps", "64"));
        QVERIFY(EnterSetting(form, "eSteps", "128"));
        Control<QCheckBox>(form, "cbRL")->click();
        QCOMPARE(NextRequest(form).Steps, 128); // the change holds for this run
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains("'" + file + said), qPrintable(warnings[0]));
        QVERIFY(errors.isEmpty());
    }

    // A place far off any screen comes back inside the visible one.
    void placeInsideTheScreen() {
        QTemporaryDir dir;
        const QString file = dir.filePath("orvivna.conf");
        {
            QSettings stored(file, QSettings::IniFormat);
            stored.setValue("window/geometry", "-30000 25000 950 640");
        }
        TMainForm form(WithSettings(file));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect screen = form.screen()->availableGeometry();
        QVERIFY(screen.contains(form.geometry().topLeft()));
        QCOMPARE(form.width(), std::max(900, std::min(950, screen.width())));
    }

    // The port chosen in the list is stored by its device path.
    void portChoiceStored() {
        QTemporaryDir dir;
        const QString file = dir.filePath("orvivna.conf");
        TStartOptions options = WithSettings(file);
        options.ExtraPorts = {"/dev/orvi-no-such-port-a", "/dev/orvi-no-such-port-b"};
        TMainForm form(options);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* ports = Control<QComboBox>(form, "cbComPort");
        QCOMPARE(ports->currentText(), QString("/dev/orvi-no-such-port-b"));
        ports->setFocus();
        QTest::keyClick(ports, Qt::Key_Up);
        QCOMPARE(ports->currentText(), QString("/dev/orvi-no-such-port-a"));
        QSettings stored(file, QSettings::IniFormat);
        QCOMPARE(stored.value("port/path").toString(), QString("/dev/orvi-no-such-port-a"));
        QCOMPARE(stored.value("port/serial").toString(), QString()); // no USB device
    }

    // The simulated instrument is offered last in the list, started when it is first swept, and its
    // pseudo-terminal is never remembered as the port; without a USB serial device the status line
    // says what to do.
    void demoOfferedLastAndNotRemembered() {
        QTemporaryDir dir;
        const QString file = dir.filePath("orvivna.conf");
        TStartOptions options = WithSettings(file);
        options.ExtraPorts = {"/dev/orvi-no-such-port-a"};
        std::unique_ptr<orvi::sim::TSimulator> sim;
        int starts = 0;
        options.StartDemo = [&] {
            ++starts;
            if (!sim) sim = StartedSim();
            return sim->SlavePath();
        };
        TMainForm form(options);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* ports = Control<QComboBox>(form, "cbComPort");
        QCOMPARE(ports->itemText(ports->count() - 1), QString("Demo (sim)"));
        QCOMPARE(ports->currentText(), QString("/dev/orvi-no-such-port-a")); // --port still preselects
        QCOMPARE(starts, 0);
        ports->setFocus();
        QTest::keyClick(ports, Qt::Key_End);
        QCOMPARE(ports->currentText(), QString("Demo (sim)"));
        Control<QPushButton>(form, "btnStart")->click();
        QCOMPARE(starts, 1);
        QVERIFY(QTest::qWaitFor([&] { return form.Session().Link().SweepsDelivered() >= 1; }, 10000));
        Control<QPushButton>(form, "btnStart")->click();
        QVERIFY(errors.isEmpty());
        QSettings stored(file, QSettings::IniFormat);
        QVERIFY(!stored.contains("port/path"));

        // --demo preselects it; the hint names it when the system lists no USB serial device.
        TStartOptions demoFirst;
        demoFirst.StartDemo = options.StartDemo;
        demoFirst.PreferDemo = true;
        TMainForm second(demoFirst);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QCOMPARE(Control<QComboBox>(second, "cbComPort")->currentText(), QString("Demo (sim)"));
        const QList<QSerialPortInfo> listed = QSerialPortInfo::availablePorts();
        const bool usb = std::any_of(listed.cbegin(), listed.cend(),
                                     [](const QSerialPortInfo& I) { return I.hasVendorIdentifier(); });
        if (usb) QSKIP("a USB serial device is attached here: no hint to check");
        QCOMPARE(second.StatusText(), QString("No USB serial device found: attach the instrument, or choose "
                                              "\"Demo (sim)\" to try the program."));
    }

    // A size a small screen forced on the window is not kept over the user's own size; a size the
    // user then chooses is.
    void sizeForcedByTheScreenIsNotKept() {
        QTemporaryDir dir;
        const QString file = dir.filePath("orvivna.conf");
        {
            QSettings stored(file, QSettings::IniFormat);
            stored.setValue("window/geometry", "10 10 5000 4000");
        }
        {
            TMainForm form(WithSettings(file));
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QVERIFY(form.width() < 5000);
            QVERIFY(form.close());
        }
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("window/geometry").toString(),
                 QString("10 10 5000 4000"));
        {
            TMainForm form(WithSettings(file));
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.resize(950, 650);
            QVERIFY(form.close());
        }
        QVERIFY(
            QSettings(file, QSettings::IniFormat).value("window/geometry").toString().endsWith(" 950 650"));
    }

    // The remembered port is found by its path, else by its USB serial number under another name.
    void rememberedPortName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("expected");
        QTest::newRow("by path") << "/dev/ttyUSB1"
                                 << "A12"
                                 << "ttyUSB1";
        QTest::newRow("by serial under a new name") << "/dev/ttyUSB0"
                                                    << "B34"
                                                    << "ttyUSB2";
        QTest::newRow("opened by number") << "COM7"
                                          << ""
                                          << "COM7";
        QTest::newRow("gone") << "/dev/ttyUSB9"
                              << "ZZZ"
                              << "";
        QTest::newRow("nothing stored") << ""
                                        << ""
                                        << "";
    }

    void rememberedPortName() {
        QFETCH(QString, path);
        QFETCH(QString, serial);
        QFETCH(QString, expected);
        const std::vector<orvi::PortRecord> records = {{"USB VCP /dev/ttyUSB1", "ttyUSB1", "/dev/ttyUSB1"},
                                                       {"USB VCP /dev/ttyUSB2", "ttyUSB2", "/dev/ttyUSB2"},
                                                       {"\\Device\\Serial0", "COM7", ""}};
        const std::vector<std::string> serials = {"A12", "B34", ""};
        QCOMPARE(QString::fromStdString(
                     orvi::RememberedPortName(records, serials, path.toStdString(), serial.toStdString())),
                 expected);
    }
};

QTEST_MAIN(TestRemembered)
} // namespace test_remembered
#include "test_remembered.moc"
