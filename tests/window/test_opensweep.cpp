// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open sweep and a file on the command line: a saved sweep shown as if it had just been
// measured (read-outs, lowest SWR, markers by click, Smith chart, export) with its name in the title,
// until Start measures again; a refused file leaves everything as it was and says why.
#include "../formdriver.h"
#include "../simwindow.h"
#include "core/numtext.h"
#include "core/plotgeometry.h"
#include "core/readouts.h"
#include "core/reference.h"
#include "gui/mainform.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <complex>
#include <numbers>

namespace test_opensweep {

namespace {

// The saved sweep: five points 1 MHz apart, the best match at 12 MHz.
struct TSavedPoint {
    double MHz;
    double Magnitude;
    double Degrees;
};
constexpr TSavedPoint kSaved[] = {
    {10.0, 0.5, 30.0}, {11.0, 0.2, 90.0}, {12.0, 0.1, 0.0}, {13.0, 0.3, 120.0}, {14.0, 0.6, 170.0}};
constexpr int kLowest = 2;
const QByteArray kSavedText = "! a trap measured earlier\n# MHz S MA R 50\n10 0.5 30\n11 0.2 90\n12 0.1 0\n"
                              "13 0.3 120\n14 0.6 170\n";

// A row's frequency, SWR, R.L., phase, |Z|, Rs and |Xs| texts, worked out from the point's reflection.
QStringList Expected(const TSavedPoint& P) {
    const std::complex<double> gamma = std::polar(P.Magnitude, P.Degrees * std::numbers::pi / 180.0);
    const std::complex<double> z = 50.0 * (1.0 + gamma) / (1.0 - gamma);
    const auto text = [](double V, int Decimals) {
        return QString::fromStdString(orvi::FormatReadout(V, Decimals));
    };
    return {text(P.MHz, 3),
            text((1 + P.Magnitude) / (1 - P.Magnitude), 2),
            text(-20.0 * std::log10(P.Magnitude), 1),
            text(P.Degrees, 1),
            text(std::abs(z), 2),
            text(z.real(), 2),
            text(std::fabs(z.imag()), 2)};
}

// What a row of the Values frame shows, in the order of Expected.
QStringList Row(const TMainForm& Form, const QString& Row) {
    QStringList texts;
    for (const char* key : {"F", "SWR", "RL", "Phase", "Z", "Rs", "Xs"})
        texts << Control<QLabel>(Form, Row + QString::fromLatin1(key))->text();
    return texts;
}

// The plot column of point Index of the sweep on screen.
int Column(const TMainForm& Form, int32_t Index) {
    const QWidget* panel = Control<QWidget>(Form, QStringLiteral("Panel"));
    return orvi::MarkerLineX(Index, Form.Session().Measurement().Request().Steps,
                             orvi::FrameForPanel(panel->width(), panel->height()));
}

QString WriteFile(const QTemporaryDir& Dir, const QString& Name, const QByteArray& Text) {
    const QString path = Dir.filePath(Name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Text) != Text.size())
        qFatal("can't write %s", qPrintable(path));
    return path;
}

QByteArray ReadAll(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QList<double>> Values(const TVNAList& Points) {
    QList<QList<double>> values;
    for (int32_t i = 0; i < Points.Count(); ++i) {
        const TVNAEntry& e = *Points.Get(i);
        values.append({e.FFrequency, e.FSWR, e.FZ, e.FReturnLoss, e.FAngle});
    }
    return values;
}

const QString kTitle = QStringLiteral("Orvi VNA");

} // namespace

class TestOpenSweep : public QObject {
    Q_OBJECT

    QTemporaryDir files;
    QStringList errors;
    QStringList warnings;
    QString nextFile; // what the open dialog answers
    QString saveAs;   // what the save dialog answers

private slots:
    void initTestCase() { QVERIFY(files.isValid()); }
    void init() {
        errors.clear();
        warnings.clear();
        nextFile.clear();
        saveAs.clear();
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
        TDialogs::WarningBoxHook = [this](const QString& m) { warnings << m; };
        TDialogs::OpenFileNameHook = [this](const QString&) { return nextFile; };
        TDialogs::SaveFileNameHook = [this](const QString&, const QString&, const QString&) {
            return saveAs;
        };
    }
    void cleanup() {
        TDialogs::ErrorBoxHook = nullptr;
        TDialogs::WarningBoxHook = nullptr;
        TDialogs::OpenFileNameHook = nullptr;
        TDialogs::SaveFileNameHook = nullptr;
    }

    // A saved point of |S11| = 3 reflects more than it was sent: it reads SWR "∞" with no load's |Z| or
    // Rs (not SWR 2.00 and 25 ohms), is never the lowest SWR, and the status line and the Smith chart
    // say what it is.
    void aboveFullReflectionIsNoLoad() {
        nextFile = WriteFile(files, QStringLiteral("glitch.s1p"),
                             "# MHz S MA R 50\n10 0.5 30\n11 3 180\n12 0.4 0\n13 0.6 120\n");
        TMainForm form;
        QVERIFY(ShowActive(form));
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(errors, QStringList());
        QCOMPARE(form.Points().Count(), 4);
        QVERIFY2(form.StatusText().endsWith("; 1 point reads above full reflection: calibrate, check the "
                                            "bridge and the cable"),
                 qPrintable(form.StatusText()));
        QCOMPARE(Row(form, "lowswr_"), Expected({12.0, 0.4, 0.0}));
        ClickPlot(form, Qt::LeftButton, Column(form, 1));
        const QString dash = QString::fromUtf8(orvi::kNoReadingText);
        QCOMPARE(Row(form, "marker1_"), QStringList({"11.000", QString::fromUtf8(orvi::kInfinityText), "-9.5",
                                                     "180.0", dash, dash, "0.00"}));
        QCOMPARE(Control<QLabel>(form, "marker1_Q")->text(), dash);
        QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        const auto* smith = Control<QLabel>(form, "lblSmithMarker1");
        QVERIFY(smith);
        QCOMPARE(smith->text(),
                 QString::fromUtf8("Marker 1:   11.000 MHz   |\u0393| 3.00, above full reflection: "
                                   "not a load"));
    }

    // A value too wide for its cell at the usual decimals reads whole there (fewer decimals, or a
    // prefix with its unit), an L or C other than zero never as zero, and a value that fits keeps its
    // usual text. Whole: drawn in a far wider cell, the text has no ink beyond the cell's width.
    void digitsFitTheirCells() {
        // 1161.54 ohms at 1 MHz; 50 + j0.1 ohms at 1.5 MHz, an L of 0.0106 µH and a C of 1061032.9 pF.
        nextFile = WriteFile(files, QStringLiteral("wide.s1p"),
                             "# MHz S MA R 50\n1 0.995180381 4.922038225\n1.5 0.001 89.942704240\n"
                             "2 0.342997170 120.963756532\n");
        TMainForm form;
        QVERIFY(ShowActive(form));
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(errors, QStringList());
        ClickPlot(form, Qt::LeftButton, Column(form, 0));
        const struct {
            const char* Cell;
            const char* Text;
        } cells[] = {{"lowswr_C", "1.06\u00B5F"}, {"lowswr_L", "10.6nH"},   {"lowswr_Rs", "50.00"},
                     {"marker1_Z", "1161.5"},     {"marker1_Xs", "1159.7"}, {"marker1_Rs", "65.30"},
                     {"marker1_L", "184.6"},      {"marker1_SWR", "413.97"}};
        for (const auto& cell : cells) {
            const auto* label = Control<QLabel>(form, QString::fromLatin1(cell.Cell));
            QLabel wide(label->text());
            wide.setFont(label->font());
            wide.setAlignment(label->alignment());
            wide.resize(label->width() + 200, label->height());
            const QImage drawn = wide.grab().toImage();
            const int beyond = drawn.width() - qRound(label->width() * drawn.devicePixelRatio());
            int inked = 0;
            for (int x = 0; x < beyond; ++x)
                for (int y = 0; y < drawn.height(); ++y)
                    inked += drawn.pixel(x, y) != drawn.pixel(0, 0);
            QVERIFY2(inked == 0, qPrintable(QString::fromLatin1(cell.Cell) + ": " + label->text()));
            QCOMPARE(label->text(), QString::fromUtf8(cell.Text));
        }
    }

    // Ctrl+O: the file's points on screen with the request they answer, the lowest SWR and the markers
    // placed by clicks read out from the file's values, the Smith chart and the export of them.
    void openedSweepReadsOut() {
        nextFile = WriteFile(files, QStringLiteral("trap.s1p"), kSavedText);
        TMainForm form;
        QVERIFY(ShowActive(form));
        QVERIFY(!Control<QAction>(form, "actExportSweep")->isEnabled());
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(errors, QStringList());
        QCOMPARE(warnings, QStringList());
        QCOMPARE(form.windowTitle(), QStringLiteral("trap.s1p \u2014 Orvi VNA"));
        QCOMPARE(form.Points().Count(), 5);
        QCOMPARE(form.Session().Measurement().Request().StartKHz, 10000);
        QCOMPARE(form.Session().Measurement().Request().EndKHz, 15000);
        QCOMPARE(form.Session().Measurement().Request().Steps, 5);
        QVERIFY2(form.StatusText().contains("no calibration applied"), qPrintable(form.StatusText()));
        QCOMPARE(Row(form, "lowswr_"), Expected(kSaved[kLowest]));
        QCOMPARE(form.MarkerLowSWRColumn(), Column(form, kLowest));
        QVERIFY(Control<QAction>(form, "actExportSweep")->isEnabled());

        ClickPlot(form, Qt::LeftButton, Column(form, 3));
        ClickPlot(form, Qt::RightButton, Column(form, 1));
        QCOMPARE(Row(form, "marker1_"), Expected(kSaved[3]));
        QCOMPARE(Row(form, "marker2_"), Expected(kSaved[1]));

        // The Smith chart reads out the same points.
        QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        const auto* smith = Control<QLabel>(form, "lblSmithMarker1");
        QVERIFY(smith);
        QVERIFY2(smith->text().contains("13.000 MHz"), qPrintable(smith->text()));

        // The export holds the file's points, says where they came from and that nothing corrected them.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        saveAs = files.filePath(QStringLiteral("again.s1p"));
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        const QByteArray written = ReadAll(saveAs);
        QVERIFY(written.contains("! Port: saved sweep trap.s1p\n"));
        QVERIFY(written.contains("! Not corrected: a saved sweep, shown as its file holds it\n"));
        const orvi::TReferenceRead back =
            orvi::ReadReference(written.toStdString(), orvi::TReferenceKind::Touchstone);
        QVERIFY2(back.Trace, back.Message.c_str());
        QCOMPARE(back.Trace->Points.size(), size_t{5});
        for (size_t i = 0; i < 5; ++i) {
            QCOMPARE(back.Trace->Points[i].FFrequency, kSaved[i].MHz);
            QCOMPARE(back.Trace->Points[i].FMagnitude, kSaved[i].Magnitude);
            QCOMPARE(back.Trace->Points[i].FAngle, kSaved[i].Degrees);
        }
        QCOMPARE(errors, QStringList());
    }

    // A full analyser's file with negative angles: no box, the status line says its signs are used, the
    // Smith chart reads its point with the file's sign and grade, and the export keeps them.
    void fileSignsKept() {
        nextFile = WriteFile(files, QStringLiteral("analyser.s1p"),
                             "# MHz S MA R 50\n10 0.2371 -30\n11 0.2371 -30\n12 0.2371 30\n13 0.2371 -30\n");
        TMainForm form;
        QVERIFY(ShowActive(form));
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(errors, QStringList());
        QCOMPARE(warnings, QStringList());
        QVERIFY2(form.StatusText().contains(
                     "The file's own signs of X are used (graded \"from the file\") at 4 of 4 points."),
                 qPrintable(form.StatusText()));
        QVERIFY(form.Session().SignsFromFile());
        ClickPlot(form, Qt::LeftButton, Column(form, 0));
        QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        const QString point = Control<QLabel>(form, "lblSmithMarker1")->text();
        QVERIFY2(point.contains(QString::fromUtf8("73.10 \u2212 j18.36 \u03A9")) &&
                     point.endsWith("from the file"),
                 qPrintable(point));

        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        saveAs = files.filePath(QStringLiteral("analyser-again.s1p"));
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        const QStringList lines = QString::fromLatin1(ReadAll(saveAs)).split('\n', Qt::SkipEmptyParts);
        const QStringList data = lines.mid(lines.indexOf("# Hz S MA R 50") + 1);
        QCOMPARE(data, (QStringList{"10000000 0.2371 -30 ! sign told", "11000000 0.2371 -30 ! sign told",
                                    "12000000 0.2371 30 ! sign told", "13000000 0.2371 -30 ! sign told"}));
        QCOMPARE(errors, QStringList());
    }

    // A file of frequencies a little off whole kHz, as an instrument's synthesiser makes them, some below
    // their place on the grid (its first just below its start): a marker is worked on every point of
    // it, the first one too, by click, key and drag, and stays there.
    void markersOnPointsOffTheGrid() {
        QByteArray text = "# Hz S MA R 50\n";
        for (int i = 0; i < 11; ++i)
            text += QByteArray::number(13999998 + 100000 * i + (i % 2) * 3) + " 0.3 45\n";
        nextFile = WriteFile(files, QStringLiteral("synthesised.s1p"), text);
        TMainForm form;
        QVERIFY(ShowActive(form));
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(errors, QStringList());
        QCOMPARE(form.Session().Measurement().Request().StartKHz, 14000);
        const auto marker1Reads = [&](int I) {
            return form.Marker1Column() == Column(form, I) &&
                   Control<QLabel>(form, "marker1_F")->text() ==
                       QString::fromStdString(orvi::FormatFixed(form.Points().Get(I)->FFrequency, 3));
        };
        for (int i = 0; i < 11; ++i) {
            ClickPlot(form, Qt::LeftButton, Column(form, i) + 1);
            QVERIFY2(marker1Reads(i), qPrintable(QString::number(i)));
        }
        QTest::keyClick(form.windowHandle(), Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(marker1Reads(0));
        QTest::keyClick(form.windowHandle(), Qt::Key_Right);
        QVERIFY(marker1Reads(1));
        QWidget* panel = Control<QWidget>(form, "Panel");
        QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(Column(form, 5), 100));
        QTest::mouseMove(panel, QPoint(10, 100));
        QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(10, 100));
        QVERIFY(marker1Reads(0));
        // Through the next pass of the window (a tick of a curve) it stays.
        QTest::mouseClick(Control<QWidget>(form, "cbRL"), Qt::LeftButton, {}, QPoint(4, 6));
        QVERIFY(marker1Reads(0));
    }

    // A file that is refused leaves the sweep on screen, its title and its read-outs as they were,
    // and says why.
    void refusedLeavesAsItWas_data() {
        QTest::addColumn<QByteArray>("text"); // empty: no such file
        QTest::addColumn<QString>("why");
        QTest::newRow("unevenly spaced")
            << QByteArray("# MHz S MA R 50\n1 0.5 10\n2 0.5 20\n4 0.5 30\n8 0.5 40\n")
            << "point 2 lies at 2.000000 MHz";
        QTest::newRow("one point") << QByteArray("# MHz S MA R 50\n14 0.5 10\n") << "at least 2 points";
        QTest::newRow("a bad line") << QByteArray("# MHz S MA R 50\n1 0.5 10\n2 0.5\n")
                                    << "Line 3: too few values";
        QTest::newRow("no such file") << QByteArray() << "not opened";
    }
    void refusedLeavesAsItWas() {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        TMainForm form;
        QVERIFY(ShowActive(form));
        nextFile = WriteFile(files, QStringLiteral("good.s1p"), kSavedText);
        Control<QAction>(form, "actOpenSweep")->trigger();
        QCOMPARE(errors, QStringList());
        ClickPlot(form, Qt::LeftButton, Column(form, 4));
        const QList<QList<double>> before = Values(form.Points());
        const QStringList lowest = Row(form, "lowswr_");
        const QStringList marker = Row(form, "marker1_");

        nextFile = text.isEmpty() ? files.filePath(QStringLiteral("missing.s1p"))
                                  : WriteFile(files, QStringLiteral("bad.s1p"), text);
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QDir::toNativeSeparators(nextFile)), qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(why), qPrintable(errors[0]));
        QCOMPARE(form.windowTitle(), QStringLiteral("good.s1p \u2014 Orvi VNA"));
        QCOMPARE(Values(form.Points()), before);
        QCOMPARE(Row(form, "lowswr_"), lowest);
        QCOMPARE(Row(form, "marker1_"), marker);
    }

    // Opening a file stops the sweeping and shows the file; Start measures again and the title
    // returns, the range and steps being those set in the window.
    void startMeasuresAgain() {
        TSimWindow form;
        QVERIFY(ShowActive(form));
        auto* start = Control<QPushButton>(form, "btnStart");
        start->click();
        QVERIFY(QTest::qWaitFor([&] { return form.Session().Link().SweepsDelivered() >= 1; }, 10000));

        nextFile = WriteFile(files, QStringLiteral("trap.s1p"), kSavedText);
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(!form.Session().Running());
        QCOMPARE(start->text(), QStringLiteral("Start"));
        QCOMPARE(form.Points().Count(), 5);
        QCOMPARE(form.windowTitle(), QStringLiteral("trap.s1p \u2014 Orvi VNA"));
        // A sweep delivered before the stop never replaces the file's.
        QTest::qWait(200);
        QCOMPARE(form.Points().Count(), 5);
        QCOMPARE(Row(form, "lowswr_"), Expected(kSaved[kLowest]));

        const orvi::TSweepRequest set = NextRequest(form);
        start->click();
        QVERIFY(QTest::qWaitFor([&] { return form.windowTitle() == kTitle; }, 10000));
        QCOMPARE(form.Points().Count(), set.Steps);
        QCOMPARE(form.Session().Measurement().Request().StartKHz, set.StartKHz);
        QCOMPARE(form.Session().Measurement().Request().EndKHz, set.EndKHz);
        QVERIFY(!form.StatusText().contains("saved sweep"));
        start->click();
        QCOMPARE(errors, QStringList());
    }

    // A sweep the sweep thread handed over just before the file was opened, its message still
    // queued, is taken before the file's sweep is shown, never over it.
    void aSweepDeliveredBeforeNeverReplacesIt() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        HandOverSweep(form, {1000, 30000, 100, form.Session().Measurement().Request().ClockHz},
                      SweepBytes(100, [](int32_t) {
                          return std::pair{512, 700};
                      }));
        nextFile = WriteFile(files, QStringLiteral("trap.s1p"), kSavedText);
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(&form.Session(), TMainForm::VNA_PROCESSDATA);
        QCOMPARE(form.Points().Count(), 5);
        QCOMPARE(form.windowTitle(), QStringLiteral("trap.s1p \u2014 Orvi VNA"));
        QCOMPARE(Row(form, "lowswr_"), Expected(kSaved[kLowest]));
    }

    // The file the desktop hands over on the command line is shown as the sweep on screen at start;
    // one that is refused says why, and the window starts as it would without it.
    void fileOnTheCommandLine() {
        TStartOptions options;
        options.SweepPath = WriteFile(files, QStringLiteral("handed.s1p"), kSavedText).toStdString();
        {
            TMainForm form(options);
            QVERIFY(ShowActive(form));
            QCOMPARE(errors, QStringList());
            QCOMPARE(form.windowTitle(), QStringLiteral("handed.s1p \u2014 Orvi VNA"));
            QCOMPARE(form.Points().Count(), 5);
            QCOMPARE(Row(form, "lowswr_"), Expected(kSaved[kLowest]));
        }
        options.SweepPath =
            WriteFile(files, QStringLiteral("text.csv"), "not a header\n1,2,3\n").toStdString();
        TMainForm form(options);
        QVERIFY(ShowActive(form));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("Line 1: this is not a CSV export"), qPrintable(errors[0]));
        QCOMPARE(form.windowTitle(), kTitle);
        QCOMPARE(form.Points().Count(), 0);
        QVERIFY(!Control<QAction>(form, "actExportSweep")->isEnabled());
    }
};

QTEST_MAIN(TestOpenSweep)
} // namespace test_opensweep
#include "test_opensweep.moc"
