// The main window as it starts: controls, start values, port list, anchoring, closing.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include "core/numtext.h"
#include "mainform.h"
#include "panelplus.h"

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void windowFrame() {
        TMainForm form;
        QCOMPARE(form.windowTitle(), QString("Orvi VNA"));
        QCOMPARE(form.size(), QSize(1217, 782));
        QCOMPARE(form.minimumSize(), QSize(900, 600));
        QCOMPARE(form.Panel->geometry(), QRect(8, 39, 1168, 550));
        QCOMPARE(form.Panel->cursor().shape(), Qt::CrossCursor);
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
        QWidget* w = form.findChild<QWidget*>(name);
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
        const QStringList expected = {"Comport", "Steps", "R.L. Cal", "dB", "DDS freq.", "Hz.",
                                      "Frequency range", "Start", "End", "Lowest SWR", "Marker 1", "Marker 2",
                                      "Frequency", "SWR", "R.L.", "Phase", "|Z|", "Rs", "|Xs|", "L(uH)",
                                      "C(pF)", "Q", "C", "pF", "f", "MHz.", "L", "uH"};
        QStringList present;
        for (QLabel* l : form.findChildren<QLabel*>())
            present << l->text();
        for (const QString& caption : expected)
            QVERIFY2(present.contains(caption), qPrintable(caption));
        QCOMPARE(form.eSteps->toolTip(), QString("Steps between 2 and 4000"));
        QVERIFY(!form.btnZoom->isEnabled());
        QVERIFY(form.btnStart->isEnabled());
        QCOMPARE(form.GroupBox2->title(), QString(" Settings "));
        QCOMPARE(form.GroupBox1->title(), QString(" Values "));
        QCOMPARE(form.GroupBox3->title(), QString(" Plot "));
        QCOMPARE(form.GroupBox4->title(), QString("Calculate L or C"));
        QCOMPARE(form.GroupBox2->geometry(), QRect(8, 676, 145, 98));
        QCOMPARE(form.GroupBox1->geometry(), QRect(159, 676, 534, 98));
        QCOMPARE(form.GroupBox3->geometry(), QRect(699, 644, 181, 134));
        QCOMPARE(form.GroupBox4->geometry(), QRect(882, 676, 185, 98));
        const std::pair<QCheckBox*, std::pair<const char*, bool>> boxes[] = {
            {form.cbSWR, {"SWR", true}}, {form.cbRL, {"Return loss", false}}, {form.cbPhase, {"Phase", true}},
            {form.cbZ, {"Z", true}},     {form.cbXs, {"Xs", false}},          {form.cbRs, {"Rs", false}}};
        for (const auto& [box, want] : boxes) {
            QCOMPARE(box->text(), QString(want.first));
            QCOMPARE(box->isChecked(), want.second);
        }
        QCOMPARE(form.cbSWR->pos(), QPoint(12, 16));
        QCOMPARE(form.cbXs->pos(), QPoint(108, 13));
        QVERIFY(form.rbCalcL->isChecked());
        QVERIFY(!form.rbCalcC->isChecked());
        QCOMPARE(form.rbCalcC->pos(), QPoint(91, 16));
    }

    void fieldsStartValues() {
        TMainForm form;
        QCOMPARE(form.FStart, 100);
        QCOMPARE(form.FEnd, 30000);
        QCOMPARE(form.FSteps, 500);
        QCOMPARE(form.FUIStart, 100);
        QCOMPARE(form.FUIEnd, 30000);
        QCOMPARE(form.FUISteps, 500);
        QCOMPARE(form.FUIDDSF, 400000000);
        QCOMPARE(form.FUIDDSStep, 10737.41824);
        QCOMPARE(form.FDDSStep, form.FUIDDSStep);
        QCOMPARE(form.FClientWidth, 988);
        QCOMPARE(form.FClientHeight, 470);
        QCOMPARE(form.Marker1X, -1);
        QCOMPARE(form.Marker2X, -1);
        QCOMPARE(form.MarkerLowSWRX, -1);
        QCOMPARE(form.Marker1XFreq, 0.0);
        QCOMPARE(form.FCalRL, -0.7);
        QCOMPARE(form.FCalcCorL, 100.0);
        QCOMPARE(form.FADCToAngle, 0.17578125);
        QVERIFY(!form.FDataAvailable);
        QVERIFY(!form.ComThread);
        QCOMPARE(form.FVNAList->Count(), 0);
        const uint8_t* buf = form.WorkBuf.get();
        QVERIFY(std::all_of(buf, buf + TMainForm::kWorkBufSize, [](uint8_t b) { return b == 0; }));
        QCOMPARE(form.FBackgroundColor, 0xDCDCDCu);
        QCOMPARE(form.FSWRColor, 0x3030E0u);
        QCOMPARE(form.FRLColor, 0xFF6060u);
        QCOMPARE(form.FPhaseColor, 0xCB00E1u);
        QCOMPARE(form.FZColor, 0x00CACAu);
        QCOMPARE(form.FXsColor, 0xC0C0C0u);
        QCOMPARE(form.FRsColor, 0x0080FFu);
    }

    void showFillsEditsAndPortList() {
        // Under a comma locale the edits still use the point.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TStartOptions options;
        options.ExtraPorts = {"/dev/pts/98", "/dev/pts/99"};
        TMainForm form(options);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.eFstart->text(), QString("0.1"));
        QCOMPARE(form.eFend->text(), QString("30"));
        QCOMPARE(QLocale().decimalPoint(), QString("."));
        QVERIFY(form.cbComPort->count() >= 2);
        QCOMPARE(form.cbComPort->currentText(), QString("/dev/pts/99")); // the last one named
        QCOMPARE(form.FPorts.Entries[form.cbComPort->currentIndex()].DevicePath, std::string("/dev/pts/99"));
        QVERIFY(form.cbComPort->findText("/dev/pts/98") >= 0);
        QCOMPARE(QString::fromStdString(orvi::FormatFixed(1.25, 1)), QString("1.2"));
        // Before any sweep the read-outs stay empty.
        QCOMPARE(form.lowswr_.F->text(), QString());
    }

    void groupBoxesAndPanelFollowTheWindow() {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(1000, 700);
        QCOMPARE(form.Panel->geometry(), QRect(8, 39, 1000 - 8 - 41, 700 - 39 - 193));
        QCOMPARE(form.GroupBox1->geometry(), QRect(159, 676 - 82, 534, 98));
        QCOMPARE(form.GroupBox3->geometry(), QRect(699, 644 - 82, 181, 134));
        QCOMPARE(form.btnZoom->geometry(), QRect(709, 8, 75, 25)); // top-anchored controls stay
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
        QTest::newRow("version") << QStringList{"--version"} << 0 << "orvivna " ORVI_VERSION;
        QTest::newRow("unknown") << QStringList{"--bogus"} << 2 << "";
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
#include "test_mainwindow.moc"
