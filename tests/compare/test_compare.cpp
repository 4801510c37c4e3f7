// SPDX-License-Identifier: GPL-3.0-or-later
// Comparing with a reference trace and going to a band: the Trace and Band menus of the window, the
// reference's pixels under the live curves, saved sweeps opened again, band presets on the wire.
#include "../formdriver.h"
#include "../simwindow.h"
#include "core/plotgeometry.h"
#include "core/readfile.h"
#include "core/request.h"
#include "core/settings.h"
#include "gui/mainform.h"
#include "gui/plotrenderer.h"
#include "session/settingsstore.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace test_compare {

namespace {

constexpr double kDDSStep = 10737.41824; // 400 MHz clock
constexpr int32_t kClockHz = 400000000;
const orvi::PlotFrame kFrame = orvi::FrameForPanel(1168, 550);
// Where the reference may draw: inside the frame's side lines, from the top line to the bottom line.
const QRect kReferenceArea(QPoint(kFrame.Left + 1, kFrame.Top),
                           QPoint(kFrame.RightEdge() - 1, kFrame.BottomLine()));
// Above the frame's sides the legend names the reference, with a sample of its tone.
bool InLegend(int Y) {
    return Y < kFrame.Top - 5;
}

QRgb Rgb(uint32_t C) {
    return qRgb(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}
QRgb At(const QImage& Image, int X, int Y) {
    return Image.pixel(X, Y) | 0xFF000000u;
}
QRgb Tone(TCurve C) {
    return Rgb(TPlotRenderer::kReferenceColors[C]);
}
int CountInRow(const QImage& Image, int Y, QRgb C) {
    int n = 0;
    for (int x = 0; x < Image.width(); ++x)
        n += At(Image, x, Y) == C ? 1 : 0;
    return n;
}

// A sweep of the same two words at every point: each curve is a horizontal line.
void DeliverFlat(TMainForm& Form, orvi::TSweepRequest Request, int Phase, int Magnitude) {
    DeliverSweep(Form, Request, SweepBytes(Request.Steps, [=](int32_t) {
                     return std::pair{Phase, Magnitude};
                 }));
}

QAction* MenuAction(const TMainForm& Form, const char* Menu, const QString& TextStart) {
    const auto* menu = Control<QMenu>(Form, QString::fromLatin1(Menu));
    if (!menu) return nullptr;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(TextStart)) return action;
    return nullptr;
}
QAction* Act(const TMainForm& Form, const char* Name) {
    return Control<QAction>(Form, QString::fromLatin1(Name));
}

QStringList MenuTexts(const TMainForm& Form, const char* Menu) {
    QStringList texts;
    for (QAction* action : Control<QMenu>(Form, QString::fromLatin1(Menu))->actions())
        if (!action->isSeparator() && !action->menu()) texts << action->text();
    return texts;
}

QString WriteFile(const QTemporaryDir& Dir, const QString& Name, const QByteArray& Text) {
    const QString path = Dir.filePath(Name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Text) != Text.size())
        qFatal("can't write %s", qPrintable(path));
    return path;
}

// Frequency, SWR and |Z| of each point, to see a reference stay as it was.
QList<QList<double>> Values(const std::vector<TVNAEntry>& Points) {
    QList<QList<double>> values;
    for (const TVNAEntry& e : Points)
        values.append({e.FFrequency, e.FSWR, e.FZ, e.FReturnLoss, e.FAngle});
    return values;
}

} // namespace

class TestCompare : public QObject {
    Q_OBJECT

    QTemporaryDir config;
    QTemporaryDir files;
    QStringList errors;
    QStringList warnings;
    QString nextFile; // what the open dialog answers

    QString SettingsFolder() const { return config.filePath(QStringLiteral("Orvi")); }

private slots:
    void initTestCase() {
        QVERIFY(config.isValid() && files.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QVERIFY(QSettings(QStringLiteral("Orvi"), QStringLiteral("orvivna"))
                    .fileName()
                    .startsWith(config.path()));
    }
    void init() {
        errors.clear();
        warnings.clear();
        nextFile.clear();
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
        TDialogs::WarningBoxHook = [this](const QString& m) { warnings << m; };
        TDialogs::OpenFileNameHook = [this](const QString&) { return nextFile; };
    }
    void cleanup() {
        TDialogs::ErrorBoxHook = nullptr;
        TDialogs::WarningBoxHook = nullptr;
        TDialogs::OpenFileNameHook = nullptr;
        QDir(SettingsFolder()).removeRecursively();
    }

    // ---------------------------------------------------------------- the stored reference

    void storedReferenceStaysWhileTheLiveSweepChanges() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        DeliverSweep(form, {100, 30000, 500, kClockHz}, SweepBytes(500, [](int32_t i) {
                         return std::pair{512, 900 - std::abs(i - 300)};
                     }));
        // The shortcut, as the user stores it.
        QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(form.Session().Reference().Points().size(), size_t{500});
        const QList<QList<double>> stored = Values(form.Session().Reference().Points());
        for (int i = 0; i < 500; ++i) {
            QCOMPARE(stored[i][0], form.Points().Get(i)->FFrequency);
            QCOMPARE(stored[i][1], form.Points().Get(i)->FSWR);
        }

        // Other range, other steps, other calibration: the live sweep changes, the reference not.
        DeliverFlat(form, {1000, 10000, 200, kClockHz}, 300, 400);
        QVERIFY(EnterSetting(form, "eCalRL", "-3"));
        DeliverFlat(form, {1000, 10000, 200, kClockHz}, 300, 400);
        QCOMPARE(form.Points().Count(), 200);
        QCOMPARE(Values(form.Session().Reference().Points()), stored);

        Act(form, "actClearReference")->trigger();
        QVERIFY(form.Session().Reference().Points().empty());
        QVERIFY(errors.isEmpty() && warnings.isEmpty());
    }

    void storingWithoutASweepIsRefused() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        Act(form, "actStoreReference")->trigger();
        QVERIFY(form.Session().Reference().Points().empty());
        QCOMPARE(errors, QStringList{"There is no sweep on screen to store as the reference."});
    }

    // ---------------------------------------------------------------- the reference's pixels

    void tonesAreLighter() {
        for (int c = 0; c < cvCount; ++c) {
            const QColor curve(Rgb(TPlotRenderer::kCurveColors[c]));
            const QColor tone(Tone(TCurve(c)));
            QVERIFY(tone.red() >= curve.red() && tone.green() >= curve.green() &&
                    tone.blue() >= curve.blue());
            QVERIFY(tone.lightness() > curve.lightness());
            QVERIFY(tone != QColor(Rgb(TPlotRenderer::kBackgroundColor)));
        }
    }

    // A reference over 0.1 - 30 MHz on a live axis of 10 - 20 MHz: it runs past both sides and is cut
    // at the frame's side lines, under the live curves, in the lighter tones of the ticked curves.
    void referenceUnderTheLiveCurvesClippedAtTheSides() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        DeliverFlat(form, {100, 30000, 500, kClockHz}, 200, 600);
        Act(form, "actStoreReference")->trigger();
        const TVNAEntry ref = form.Session().Reference().Points().front();
        DeliverFlat(form, {10000, 20000, 500, kClockHz}, 700, 300);
        const TVNAEntry live = *form.Points().Get(0);
        const QImage with = form.ComposedPicture().copy();
        Act(form, "actClearReference")->trigger();
        const QImage without = form.ComposedPicture().copy();

        const struct {
            TCurve Curve;
            orvi::PlotScale Scale;
            double TVNAEntry::*Value;
        } ticked[] = {{cvSWR, orvi::PlotScale::SWR, &TVNAEntry::FSWR},
                      {cvPhase, orvi::PlotScale::Phase, &TVNAEntry::FAngle},
                      {cvZ, orvi::PlotScale::Impedance, &TVNAEntry::FZ}};
        QList<int> rows;
        int drawnInRows = 0;
        for (const auto& t : ticked) {
            const int y = orvi::CurveY(t.Scale, ref.*t.Value, kFrame);
            QVERIFY(y != orvi::CurveY(t.Scale, live.*t.Value, kFrame));
            rows << y;
            // The whole width inside the side lines but where the lowest-SWR marker's dash covers it,
            // and not one pixel beyond.
            for (int x = kReferenceArea.left(); x <= kReferenceArea.right(); ++x)
                QVERIFY2(At(with, x, y) == Tone(t.Curve) || x == form.MarkerLowSWRColumn(),
                         qPrintable(QString::number(x)));
            QVERIFY(At(with, kReferenceArea.left() - 1, y) != Tone(t.Curve));
            QVERIFY(At(with, kReferenceArea.right() + 1, y) != Tone(t.Curve));
            drawnInRows += CountInRow(with, y, Tone(t.Curve));
        }
        QCOMPARE(QSet<int>(rows.begin(), rows.end()).size(), 3);

        const QList<QRgb> tones{Tone(cvSWR), Tone(cvPhase), Tone(cvZ)};
        const QList<QRgb> liveColours{Rgb(TPlotRenderer::kSWRColor), Rgb(TPlotRenderer::kPhaseColor),
                                      Rgb(TPlotRenderer::kZColor)};
        int drawn = 0;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (At(with, x, y) == At(without, x, y) || InLegend(y)) continue;
                ++drawn;
                QVERIFY2(kReferenceArea.contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                QVERIFY(tones.contains(At(with, x, y)));
                // Under the live curves: none of their pixels is covered.
                QVERIFY(!liveColours.contains(At(without, x, y)));
            }
        }
        QCOMPARE(drawn, drawnInRows);
    }

    // A reference opened at start with no instrument: over its own range, and a return loss below 0 dB
    // (above the top line) cut at the top line.
    void referenceAtStartClippedAtTheTop() {
        const QString path = WriteFile(files, QStringLiteral("over.s1p"),
                                       "! |S11| 1.2 at 2 MHz reads below 0 dB\n# MHz S MA R 50\n"
                                       "1 0.5 90\n2 1.2 90\n3 0.5 90\n");
        TStartOptions options;
        options.ReferencePath = path.toStdString();
        TMainForm form(options);
        QVERIFY(ShowActive(form));
        QVERIFY(errors.isEmpty());
        QCOMPARE(form.Session().Reference().Points().size(), size_t{3});
        // SWR 3 at 1 MHz, the first column of the reference's own range.
        QCOMPARE(At(form.ComposedPicture(), kFrame.Left + 1, orvi::CurveY(orvi::PlotScale::SWR, 3.0, kFrame)),
                 Tone(cvSWR));

        Control<QCheckBox>(form, "cbRL")->click();
        // Without the frequency axis, which goes with the reference's range.
        Act(form, "actFrequencyAxis")->trigger();
        const QImage with = form.ComposedPicture().copy();
        QVERIFY(CountInRow(with, kFrame.Top, Tone(cvRL)) > 0);
        for (int y = 0; y < kFrame.Top; ++y)
            QCOMPARE(CountInRow(with, y, Tone(cvRL)), 0);
        Act(form, "actClearReference")->trigger();
        const QImage without = form.ComposedPicture().copy();
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (At(with, x, y) != At(without, x, y) && !InLegend(y))
                    QVERIFY(kReferenceArea.contains(x, y));
    }

    // ---------------------------------------------------------------- opening saved sweeps

    void openReference() {
        const QString good = WriteFile(files, QStringLiteral("good.s1p"),
                                       "# Hz S RI R 75\n! three points\n1000000 0.2 -0.1\n2000000 0.1 0.1\n"
                                       "3000000 0 -0.2\n");
        const QString bad = WriteFile(files, QStringLiteral("bad.s1p"),
                                      "# MHz S MA R 50\n1 0.5 10\n2 0.5 20\n\n3 0.5\n4 0.5 40\n");
        TMainForm form;
        QVERIFY(ShowActive(form));

        nextFile = good;
        Act(form, "actOpenReference")->trigger();
        QVERIFY(errors.isEmpty());
        QCOMPARE(form.Session().Reference().Points().size(), size_t{3});
        QCOMPARE(form.Session().Reference().Points()[2].FFrequency, 3.0);
        // The file's signs are used: no box, a note on the status line, the reference told by them.
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        QVERIFY2(form.StatusText().contains(
                     "The file's own signs of X are used (graded \"from the file\") at 3 of "
                     "3 points"),
                 qPrintable(form.StatusText()));
        QVERIFY(form.Session().ReferenceSigns() ==
                (std::vector<orvi::TToldSign>{{orvi::TSign::Negative, orvi::TSignGrade::FromFile, 1.0},
                                              {orvi::TSign::Positive, orvi::TSignGrade::FromFile, 1.0},
                                              {orvi::TSign::Negative, orvi::TSignGrade::FromFile, 1.0}}));
        const QList<QList<double>> opened = Values(form.Session().Reference().Points());

        // A refused file names itself and its line; nothing of it is shown, the reference stays.
        nextFile = bad;
        Act(form, "actOpenReference")->trigger();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QDir::toNativeSeparators(bad)));
        QVERIFY2(errors[0].contains("Line 5: too few values"), qPrintable(errors[0]));
        QCOMPARE(Values(form.Session().Reference().Points()), opened);

        // A file that is not there; and the dialog cancelled.
        nextFile = files.filePath(QStringLiteral("missing.csv"));
        Act(form, "actOpenReference")->trigger();
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors[1].contains(QDir::toNativeSeparators(nextFile)));
        nextFile.clear();
        Act(form, "actOpenReference")->trigger();
        QCOMPARE(errors.size(), 2);
        QCOMPARE(warnings.size(), 0);
        QCOMPARE(Values(form.Session().Reference().Points()), opened);
    }

    // A file that is no sweep, or no regular file, or one that never ends: refused with its name and
    // why, and the window still comes up at once.
    void refusedAtStart_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("not a sweep") << "text"
                                     << "Line 1: this is not a CSV export";
        QTest::newRow("a FIFO without a writer") << "fifo"
                                                 << "it is a FIFO, not a regular file";
        QTest::newRow("a link to the zero device") << "zero"
                                                   << "it is a character device, not a regular file";
        QTest::newRow("a folder") << "dir"
                                  << "it is a directory, not a regular file";
        QTest::newRow("larger than a sweep can be") << "huge"
                                                    << "it is larger than the 4 MiB allowed for it";
    }
    void refusedAtStart() {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const QString bad = files.filePath(kind + ".csv");
        const QByteArray path = QFile::encodeName(bad);
        if (kind == "text") WriteFile(files, kind + ".csv", "not a header\n1,2,3\n");
        if (kind == "fifo") QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        if (kind == "zero") QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        if (kind == "dir") QVERIFY(QDir().mkdir(bad));
        if (kind == "huge")
            WriteFile(files, kind + ".csv", QByteArray(qsizetype(orvi::kMaxSweepFileBytes) + 1, ' '));
        TStartOptions options;
        options.ReferencePath = bad.toStdString();
        TMainForm form(options);
        QVERIFY(ShowActive(form));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QDir::toNativeSeparators(bad)));
        QVERIFY2(errors[0].contains(why), qPrintable(errors[0]));
        QVERIFY(form.Session().Reference().Points().empty());
    }

    // A band list that is no regular file or is far too long is not read: said once, and the list
    // built into the program stands in for it.
    void bandListThatIsNotRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("a FIFO without a writer") << "fifo"
                                                 << "it is a FIFO, not a regular file";
        QTest::newRow("a link to the zero device") << "zero"
                                                   << "it is a character device, not a regular file";
        QTest::newRow("longer than any band list") << "huge"
                                                   << "it is larger than the 64 KiB allowed for it";
    }
    void bandListThatIsNotRead() {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QVERIFY(QDir().mkpath(SettingsFolder()));
        const QString list = SettingsFolder() + "/bands.txt";
        const QByteArray path = QFile::encodeName(list);
        if (kind == "fifo") QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        if (kind == "zero") QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        if (kind == "huge") {
            QFile file(list);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < 4000; ++i)
                file.write("1  3.5  3.8  80 m\n");
        }
        TMainForm form;
        QVERIFY(ShowActive(form));
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0], "Cannot read '" + list + "': " + why + ". The built-in band list is used.");
        QVERIFY(MenuAction(form, "mnuBand", "20 m"));
        QVERIFY(MenuAction(form, "mnuBand", "40 m"));
    }

    // Thousands of bad lines: the warning lists a few and counts the rest, so that the box fits.
    void manyBadBandLinesCounted() {
        QVERIFY(QDir().mkpath(SettingsFolder()));
        QFile file(SettingsFolder() + "/bands.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1  7.0  7.2  40 m\n");
        for (int i = 0; i < 2000; ++i)
            file.write("1  14.0  abc  20 m\n");
        file.close();
        TMainForm form;
        QVERIFY(ShowActive(form));
        QCOMPARE(warnings.size(), 1);
        const QStringList lines = warnings[0].split('\n');
        QVERIFY2(lines.size() <= 12, qPrintable(warnings[0]));
        QCOMPARE(lines.last(), QString("and %1 more lines.").arg(2000 - (lines.size() - 2)));
        QCOMPARE(MenuTexts(form, "mnuBand"), QStringList({"Full range   0 - 200 MHz", "40 m   7 - 7.2 MHz"}));
    }

    // ---------------------------------------------------------------- values at the markers

    void referenceValuesAtTheMarkers() {
        // SWR 1 and 50 ohms at 10 MHz, SWR 3 and 150 ohms at 20 MHz.
        nextFile = WriteFile(files, QStringLiteral("two.s1p"), "# MHz S RI R 50\n10 0 0\n20 0.5 0\n");
        TMainForm form;
        QVERIFY(ShowActive(form));
        Act(form, "actOpenReference")->trigger();
        DeliverFlat(form, {100, 30000, 500, kClockHz}, 512, 500);
        ClickPlot(form, Qt::LeftButton, 582);  // point 249, 14.9902 MHz
        ClickPlot(form, Qt::RightButton, 110); // point 10, 0.698 MHz
        QCOMPARE(Control<QLabel>(form, "marker1_F")->text(), QString("14.990"));
        const QString hint = "Reference at 14.990 MHz: SWR 2.00, |Z| 99.90 ohms";
        for (const char* name : {"marker1_F", "marker1_SWR", "marker1_Z", "marker1_Q"})
            QCOMPARE(Control<QLabel>(form, name)->toolTip(), hint);
        QCOMPARE(Control<QLabel>(form, "marker2_SWR")->toolTip(),
                 QString("The reference does not reach 0.698 MHz."));
        QCOMPARE(Control<QLabel>(form, "lowswr_SWR")->toolTip(), QString());

        Act(form, "actClearReference")->trigger();
        QCOMPARE(Control<QLabel>(form, "marker1_SWR")->toolTip(), QString());
        QVERIFY(errors.isEmpty());
    }

    // ---------------------------------------------------------------- band presets

    void bandPresetsOfTheRegion() {
        TStartOptions options;
        options.SettingsFile = TSettingsStore::UserFile().toStdString(); // below the test's own folder
        TMainForm form(options);
        QVERIFY(ShowActive(form));
        const QStringList region1 = MenuTexts(form, "mnuBand");
        QCOMPARE(region1.size(), 16); // full range and 15 bands
        QVERIFY(region1.contains("2200 m   0.136 - 0.137 MHz"));
        QVERIFY(region1.contains("630 m   0.472 - 0.479 MHz"));
        QCOMPARE(region1.front(), QString("Full range   0 - 200 MHz"));
        QVERIFY(region1.contains("80 m   3.5 - 3.8 MHz"));
        QVERIFY(region1.contains("4 m   70 - 70.5 MHz"));

        MenuAction(form, "mnuBand", "20 m")->trigger();
        QCOMPARE(Control<QLineEdit>(form, "eFstart")->text(), QString("14"));
        QCOMPARE(Control<QLineEdit>(form, "eFend")->text(), QString("14.35"));
        QCOMPARE(NextRequest(form).StartKHz, 14000);
        QCOMPARE(NextRequest(form).EndKHz, 14350);
        MenuAction(form, "mnuBand", "Full range")->trigger();
        QCOMPARE(NextRequest(form).StartKHz, orvi::kStartMinKHz);
        QCOMPARE(NextRequest(form).EndKHz, orvi::kEndMaxKHz);

        // Region 2, remembered for the next run.
        MenuAction(form, "mnuRegion", "Region 2")->trigger();
        QCOMPARE(QSettings(TSettingsStore::UserFile(), QSettings::IniFormat).value("bands/region").toString(),
                 QString("2"));
        const QStringList region2 = MenuTexts(form, "mnuBand");
        QVERIFY(region2.contains("80 m   3.5 - 4 MHz"));
        QVERIFY(!region2.contains("4 m   70 - 70.5 MHz"));
        TMainForm next(options);
        QVERIFY(ShowActive(next));
        QCOMPARE(MenuTexts(next, "mnuBand"), region2);
        QVERIFY(MenuAction(next, "mnuRegion", "Region 2")->isChecked());
        QVERIFY(errors.isEmpty() && warnings.isEmpty());
    }

    // A window that keeps nothing keeps no region either, and starts in region 1.
    void regionNotKeptWithoutSettings() {
        {
            TMainForm form;
            QVERIFY(ShowActive(form));
            MenuAction(form, "mnuRegion", "Region 3")->trigger();
            QVERIFY(MenuAction(form, "mnuRegion", "Region 3")->isChecked());
        }
        QVERIFY(!QFileInfo::exists(TSettingsStore::UserFile()));
        TMainForm next;
        QVERIFY(ShowActive(next));
        QVERIFY(MenuAction(next, "mnuRegion", "Region 1")->isChecked());
    }

    // The user's own list in the settings folder: a bad line is reported once, with its number, and
    // the rest of the list works.
    void badLineInTheUsersBandList() {
        QVERIFY(QDir().mkpath(SettingsFolder()));
        const QString path = SettingsFolder() + "/bands.txt";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1  3.5  3.8  80 m\n# my own bands\n1  14.0  abc  20 m\n1  7.0  7.2  40 m\n");
        file.close();
        TMainForm form;
        QVERIFY(ShowActive(form));
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings[0].contains(QDir::toNativeSeparators(path)));
        QVERIFY2(warnings[0].contains("Line 3: start and end must be numbers in MHz."),
                 qPrintable(warnings[0]));
        QCOMPARE(MenuTexts(form, "mnuBand"),
                 QStringList({"Full range   0 - 200 MHz", "80 m   3.5 - 3.8 MHz", "40 m   7 - 7.2 MHz"}));
        MenuAction(form, "mnuBand", "40 m")->trigger();
        QCOMPARE(NextRequest(form).StartKHz, 7000);
        QCOMPARE(NextRequest(form).EndKHz, 7200);
        // Said when the window first shows, not again.
        form.hide();
        QVERIFY(ShowActive(form));
        QCOMPARE(warnings.size(), 1);
    }

    // While sweeping, a band reaches the instrument with the next request; the reference stays
    // through it and through Stop and Start.
    void bandPresetReachesTheWire() {
        TSimWindow form;
        QVERIFY(ShowActive(form));
        QVERIFY(StartSweeping(form, 500));
        auto* start = Control<QPushButton>(form, "btnStart");
        Act(form, "actStoreReference")->trigger();
        const QList<QList<double>> stored = Values(form.Session().Reference().Points());
        QCOMPARE(stored.size(), 500);

        MenuAction(form, "mnuBand", "20 m")->trigger();
        const orvi::TRequestWords words = orvi::RequestWords(14000, 14350, 500, kDDSStep);
        const auto sent = [&] {
            for (const orvi::sim::TSweepRequest& r : form.Sim().Requests())
                if (r.StartWord == words.Start && r.StepWord == words.Step && r.Steps == 500) return true;
            return false;
        };
        QVERIFY(QTest::qWaitFor(sent, 10000));
        QVERIFY(
            QTest::qWaitFor([&] { return form.Session().Measurement().Request().StartKHz == 14000; }, 10000));
        QCOMPARE(form.Session().Measurement().Request().EndKHz, 14350);
        QCOMPARE(Values(form.Session().Reference().Points()), stored);

        start->click();
        QVERIFY(!form.Session().Running());
        start->click();
        QVERIFY(QTest::qWaitFor([&] { return form.Session().Link().SweepsDelivered() >= 1; }, 10000));
        start->click();
        QCOMPARE(Values(form.Session().Reference().Points()), stored);
        QVERIFY(errors.isEmpty());
    }
};

QTEST_MAIN(TestCompare)
} // namespace test_compare
#include "test_compare.moc"
