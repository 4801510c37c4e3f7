// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as it starts: controls, start values, port list, anchoring, closing.
#include "../formdriver.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "gui/mainform.h"
#include "gui/plotrenderer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <cmath>

namespace test_mainwindow {

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void windowFrame() {
        TMainForm form;
        QCOMPARE(form.windowTitle(), QString("Orvi VNA"));
        // The design area keeps the design size below the menu bar; the window grows by the menu.
        const auto* design = Control<QWidget>(form, "DesignArea");
        const auto* bar = Control<QMenuBar>(form, "MenuBar");
        QVERIFY(design && bar);
        QVERIFY(bar->height() > 0);
        QCOMPARE(design->geometry(), QRect(0, bar->height(), 1217, 782));
        QCOMPARE(form.size(), QSize(1217, 782 + bar->height()));
        QCOMPARE(form.minimumSize(), QSize(900, 600 + bar->height()));
        const auto* panel = Control<QWidget>(form, "Panel");
        QVERIFY(panel);
        QCOMPARE(panel->geometry(), QRect(8, 39, 1168, 550));
        QCOMPARE(panel->cursor().shape(), Qt::CrossCursor);
    }

    void controlsInPlace_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("btnStart") << "btnStart" << QRect(8, 8, 75, 25) << "Start";
        QTest::newRow("cbComPort") << "cbComPort" << QRect(152, 8, 89, 21) << "";
        QTest::newRow("eSteps") << "eSteps" << QRect(311, 8, 61, 21) << "500";
        QTest::newRow("eCalRL") << "eCalRL" << QRect(444, 8, 51, 21) << "-0.7";
        QTest::newRow("eDDSFreq") << "eDDSFreq" << QRect(579, 8, 82, 21) << "400000000";
        QTest::newRow("btnZoom") << "btnZoom" << QRect(709, 8, 75, 25) << "Zoom";
        QTest::newRow("eFstart") << "eFstart" << QRect(48, 36, 90, 21) << "";
        QTest::newRow("eFend") << "eFend" << QRect(48, 63, 90, 21) << "";
        QTest::newRow("eCorL") << "eCorL" << QRect(31, 35, 58, 21) << "100";
        QTest::newRow("lowswr_F") << "lowswr_F" << QRect(72, 32, 62, 13) << "";
        QTest::newRow("marker1_Q") << "marker1_Q" << QRect(482, 51, 38, 13) << "";
        QTest::newRow("marker2_L") << "marker2_L" << QRect(394, 70, 43, 13) << "";
        QTest::newRow("lblCalcCorLfreq") << "lblCalcCorLfreq" << QRect(31, 57, 62, 13) << "";
        QTest::newRow("lblResultCalcLorC") << "lblResultCalcLorC" << QRect(31, 76, 62, 13) << "";
    }

    void controlsInPlace() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        TMainForm form; // not shown: the edits keep their design-time texts
        QWidget* w = Control<QWidget>(form, name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->geometry(), geometry);
        if (auto* b = qobject_cast<QPushButton*>(w))
            QCOMPARE(b->text(), text);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            QCOMPARE(e->text(), text);
        else if (auto* l = qobject_cast<QLabel*>(w))
            QCOMPARE(l->text(), text);
    }

    void captionsAndStates() {
        TMainForm form;
        const QStringList expected = {
            "Comport", "Steps", "R.L. Cal",   "dB",       "DDS freq.", "Hz.",       "Frequency range",
            "Start",   "End",   "Lowest SWR", "Marker 1", "Marker 2",  "Frequency", "SWR",
            "R.L.",    "Phase", "|Z|",        "Rs",       "|Xs|",      "L(uH)",     "C(pF)",
            "Q",       "C",     "pF",         "f",        "MHz.",      "L",         "uH"};
        QStringList present;
        for (QLabel* l : form.findChildren<QLabel*>())
            present << l->text();
        for (const QString& caption : expected)
            QVERIFY2(present.contains(caption), qPrintable(caption));
        QCOMPARE(Control<QLineEdit>(form, "eSteps")->toolTip(), QString("Steps between 2 and 4000"));
        QVERIFY(!Control<QPushButton>(form, "btnZoom")->isEnabled());
        QVERIFY(Control<QPushButton>(form, "btnStart")->isEnabled());
        const std::tuple<const char*, const char*, QRect> groups[] = {
            {"GroupBox2", " Settings ", QRect(8, 676, 145, 98)},
            {"GroupBox1", " Values ", QRect(159, 676, 534, 98)},
            {"GroupBox3", " Plot ", QRect(699, 644, 181, 134)},
            {"GroupBox4", "Calculate L or C", QRect(882, 676, 185, 98)}};
        for (const auto& [name, title, geometry] : groups) {
            const auto* box = Control<QGroupBox>(form, name);
            QVERIFY2(box, name);
            QCOMPARE(box->title(), QString(title));
            QCOMPARE(box->geometry(), geometry);
        }
        const std::tuple<const char*, const char*, bool> boxes[] = {
            {"cbSWR", "SWR", true}, {"cbRL", "Return loss", false}, {"cbPhase", "Phase", true},
            {"cbZ", "Z", true},     {"cbXs", "Xs", false},          {"cbRs", "Rs", false}};
        for (const auto& [name, text, checked] : boxes) {
            const auto* box = Control<QCheckBox>(form, name);
            QVERIFY2(box, name);
            QCOMPARE(box->text(), QString(text));
            QCOMPARE(box->isChecked(), checked);
        }
        QCOMPARE(Control<QCheckBox>(form, "cbSWR")->pos(), QPoint(12, 16));
        QCOMPARE(Control<QCheckBox>(form, "cbXs")->pos(), QPoint(108, 13));
        QVERIFY(Control<QRadioButton>(form, "rbCalcL")->isChecked());
        QVERIFY(!Control<QRadioButton>(form, "rbCalcC")->isChecked());
        QCOMPARE(Control<QRadioButton>(form, "rbCalcC")->pos(), QPoint(91, 16));
    }

    // The start values as the window shows and uses them.
    void startValues() {
        TMainForm form;
        const orvi::TSweepRequest shown = form.Session().Measurement().Request();
        QCOMPARE(shown.StartKHz, 100);
        QCOMPARE(shown.EndKHz, 30000);
        QCOMPARE(shown.Steps, 500);
        QCOMPARE(shown.ClockHz, 400000000);
        const orvi::TSweepRequest next = NextRequest(form);
        QCOMPARE(next.StartKHz, 100);
        QCOMPARE(next.EndKHz, 30000);
        QCOMPARE(next.Steps, 500);
        QCOMPARE(next.ClockHz, 400000000);
        QCOMPARE(next.ClockHz, shown.ClockHz);
        QCOMPARE(form.Marker1Column(), -1);
        QCOMPARE(form.Marker2Column(), -1);
        QCOMPARE(form.MarkerLowSWRColumn(), -1);
        QVERIFY(!form.Session().Running());
        QCOMPARE(form.Session().Link().SweepsDelivered(), uint64_t{0});
        QCOMPARE(form.Points().Count(), 0);
        QCOMPARE(TPlotRenderer::kBackgroundColor, 0xDCDCDCu);
        const std::array<TGraphicsColor, cvCount> curves = {0x3030E0, 0xFF6060, 0xCB00E1,
                                                            0x00CACA, 0xC0C0C0, 0x0080FF};
        QCOMPARE(TPlotRenderer::kCurveColors, curves);

        // Shown, the plot fills the panel; the first sweep is converted with the start calibration
        // of -0.7 dB and 180 degrees over 1024 counts.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.ComposedPicture().size(), QSize(1168, 550));
        DeliverSweep(form, {100, 30000, 2, shown.ClockHz}, SweepBytes(2, [](int32_t) {
                         return std::pair{512, 600};
                     }));
        QCOMPARE(form.Points().Count(), 2);
        // Word 600 at 60 dB per 1024 counts, less 20 dB, plus -0.7: 14.45625 dB; then
        // |g| = 10^(-14.45625 / 20) = 0.18931607854457502 and SWR = (1 + |g|) / (1 - |g|).
        const TVNAEntry& first = *form.Points().Get(0);
        QVERIFY2(std::fabs(first.FReturnLoss - 14.45625) < 1e-12,
                 qPrintable(QString::number(first.FReturnLoss, 'g', 17)));
        QCOMPARE(first.FAngle, 90.0);
        QVERIFY2(std::fabs(first.FSWR - 1.4670527527046420) < 1e-12,
                 qPrintable(QString::number(first.FSWR, 'g', 17)));
    }

    void showFillsEditsAndPortList() {
        // Under a comma locale the edits still use the point.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TStartOptions options;
        options.ExtraPorts = {"/dev/orvi-no-such-port-98", "/dev/orvi-no-such-port-99"};
        TMainForm form(options);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(Control<QLineEdit>(form, "eFstart")->text(), QString("0.1"));
        QCOMPARE(Control<QLineEdit>(form, "eFend")->text(), QString("30"));
        QCOMPARE(QLocale().decimalPoint(), QString("."));
        auto* ports = Control<QComboBox>(form, "cbComPort");
        QVERIFY(ports->count() >= 2);
        QCOMPARE(ports->currentText(), QString("/dev/orvi-no-such-port-99")); // the last one named
        QVERIFY(ports->findText("/dev/orvi-no-such-port-98") >= 0);
        QCOMPARE(QString::fromStdString(orvi::FormatFixed(1.25, 1)), QString("1.2"));
        // Before any sweep the read-outs stay empty.
        QCOMPARE(Control<QLabel>(form, "lowswr_F")->text(), QString());
        // The selected entry carries its device: Start opens exactly that path.
        QStringList errors;
        TDialogs::ErrorBoxHook = [&](const QString& m) { errors << m; };
        Control<QPushButton>(form, "btnStart")->click();
        QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 5000));
        TDialogs::ErrorBoxHook = nullptr;
        QVERIFY2(errors.front().startsWith("Cannot open port '/dev/orvi-no-such-port-99'"),
                 qPrintable(errors.front()));
    }

    void groupBoxesAndPanelFollowTheWindow() {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(
            1100,
            700 + Control<QWidget>(form, "DesignArea")->y()); // wide enough for the bottom row as designed
        QCOMPARE(Control<QWidget>(form, "Panel")->geometry(), QRect(8, 39, 1100 - 8 - 41, 700 - 39 - 193));
        QCOMPARE(Control<QGroupBox>(form, "GroupBox1")->geometry(), QRect(159, 676 - 82, 534, 98));
        QCOMPARE(Control<QGroupBox>(form, "GroupBox3")->geometry(), QRect(699, 644 - 82, 181, 134));
        QCOMPARE(Control<QPushButton>(form, "btnZoom")->geometry(), QRect(709, 8, 75, 25)); // top-anchored
        QCOMPARE(form.ComposedPicture().size(), QSize(1100 - 8 - 41, 700 - 39 - 193));
    }

    // The File menu: its items, their standard keys, and nothing to export before the first sweep.
    void fileMenu() {
        TMainForm form;
        const std::tuple<const char*, QKeySequence, bool> items[] = {
            {"actExportSweep", QKeySequence(QKeySequence::Save), true},
            {"actSavePlotImage", QKeySequence(), true},
            {"actCopyPlot", QKeySequence(QKeySequence::Copy), true},
            {"actQuit", QKeySequence(QKeySequence::Quit), false}};
        for (const auto& [name, key, needsSweep] : items) {
            const auto* action = Control<QAction>(form, name);
            QVERIFY2(action, name);
            QCOMPARE(action->shortcut(), key);
            QCOMPARE(action->isEnabled(), !needsSweep);
        }
        const auto* file = Control<QMenu>(form, "menuFile");
        QVERIFY(file);
        QCOMPARE(file->title(), QString("&File"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        DeliverSweep(form, {100, 30000, 2, form.Session().Measurement().Request().ClockHz},
                     SweepBytes(2, [](int32_t) {
                         return std::pair{512, 600};
                     }));
        for (const auto& [name, key, needsSweep] : items)
            QVERIFY2(Control<QAction>(form, name)->isEnabled(), name);
        Control<QAction>(form, "actQuit")->trigger();
        QVERIFY(!form.isVisible());
    }

    // Help > About names the version and the licence.
    void aboutNamesVersionAndLicence() {
        TMainForm form;
        QStringList shown;
        TDialogs::AboutBoxHook = [&](const QString& Text) { shown << Text; };
        Control<QAction>(form, "actAbout")->trigger();
        TDialogs::AboutBoxHook = nullptr;
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.front().startsWith("Orvi VNA " ORVI_VERSION "\n"));
        QVERIFY(shown.front().contains("GNU General Public License"));
        QVERIFY(shown.front().contains("GPL-3.0-or-later"));
    }

    void closingWhileIdle() {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--port <PATH>";
        QTest::newRow("help names the reference") << QStringList{"--help"} << 0 << "--reference <FILE>";
        QTest::newRow("reference without its file") << QStringList{"--reference"} << 2 << "";
        QTest::newRow("help names a file to open") << QStringList{"--help"} << 0 << "[FILE]";
        QTest::newRow("two files to open") << QStringList{"a.s1p", "b.s1p"} << 2 << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "orvivna " ORVI_VERSION;
        QTest::newRow("unknown") << QStringList{"--bogus"} << 2 << "";
        QTest::newRow("help names the export") << QStringList{"--help"} << 0 << "--export <FILE>";
        QTest::newRow("sweep option without export") << QStringList{"--steps", "100"} << 2 << "";
    }

    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcess p;
        p.start(ORVIVNA_BINARY, args);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        QVERIFY2(QString::fromUtf8(p.readAllStandardOutput()).contains(output), qPrintable(output));
    }
};

QTEST_MAIN(TestMainWindow)
} // namespace test_mainwindow
#include "test_mainwindow.moc"
