// SPDX-License-Identifier: GPL-3.0-or-later
// The window's parts that are not widgets, each on its own: real files in temporary folders, settings
// in a temporary settings file.
#include "../formdriver.h"
#include "core/conversion.h"
#include "core/reference.h"
#include "gui/bandmenu.h"
#include "gui/fileactions.h"
#include "gui/remembered.h"
#include "session/measurement.h"
#include "session/referencetrace.h"
#include "session/settingsstore.h"
#include "session/sweeplink.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <cmath>

namespace test_parts {

namespace {

// A sweep of varied words: every point differs in both readings.
std::vector<uint8_t> Varied(int32_t Steps) {
    return SweepBytes(Steps, [](int32_t i) { return std::pair{(i * 37 + 5) % 1024, (i * 53 + 11) % 1024}; });
}

bool WriteFile(const QString& Path, const QByteArray& Bytes) {
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

QByteArray ReadAll(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QAction* ActionNamed(const QMenu* Menu, const QString& Start) {
    for (QAction* action : Menu->actions())
        if (action->text().startsWith(Start)) return action;
    for (QAction* action : Menu->actions())
        if (action->menu())
            if (QAction* inner = ActionNamed(action->menu(), Start)) return inner;
    return nullptr;
}

} // namespace

class TestParts : public QObject {
    Q_OBJECT

private slots:
    // A sweep is converted when it is taken and when the calibration changes; a pass over the same
    // sweep with the same calibration converts nothing and keeps the points as they are.
    void measurementConvertsOncePerSweepOrCalibration() {
        QObject window;
        TSweepLink link(&window);
        TMeasurement measure({100, 30000, 500, 400000000});
        QSignalSpy changed(&measure, &TMeasurement::Changed);
        QVERIFY(!measure.Take(link)); // nothing delivered yet

        const orvi::TSweepRequest request{14000, 14400, 8, 400000000};
        const std::vector<uint8_t> bytes = Varied(8);
        link.ProcessData(request, bytes.data());
        QVERIFY(measure.Take(link));
        QCOMPARE(measure.Request().StartKHz, 14000);
        measure.Convert(-0.7);
        measure.Convert(-0.7);
        QCOMPARE(changed.size(), 1);
        const TVNAEntry* first = measure.Points().Get(0);
        measure.Convert(-0.7);
        QCOMPARE(measure.Points().Get(0), first); // not rebuilt

        measure.Convert(-1.5);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(measure.PointsCalRL(), -1.5);
        QCOMPARE(measure.Points().Count(), 8);
        for (int32_t i = 0; i < 8; ++i) {
            const orvi::TRawSample raw = orvi::DecodeSample(bytes.data() + 4 * i);
            TVNAEntry expected;
            orvi::ConvertPoint(expected, raw.Phase, raw.Magnitude,
                               orvi::PointFrequencyMHz(14000, 14400, 8, i), -1.5, orvi::kDegPerCount);
            QCOMPARE(measure.Points().Get(i)->FSWR, expected.FSWR);
            QCOMPARE(measure.Points().Get(i)->FAngle, expected.FAngle);
        }
        // The lowest SWR point is the one the conversion found lowest.
        int32_t lowest = 0;
        for (int32_t i = 1; i < 8; ++i)
            if (measure.Points().Get(i)->FSWR <= measure.Points().Get(lowest)->FSWR) lowest = i;
        QCOMPARE(measure.LowSWRIndex(), lowest);

        // A new sweep with the same calibration is converted anew.
        link.ProcessData(request, Varied(8).data());
        QVERIFY(measure.Take(link));
        measure.Convert(-1.5);
        QCOMPARE(changed.size(), 3);
    }

    // A saved sweep is shown as read, told once, never converted again (another calibration leaves it
    // as it is), and the next sweep taken replaces it.
    void measurementShowsASavedSweep() {
        QObject window;
        TSweepLink link(&window);
        TMeasurement measure({100, 30000, 500, 400000000});
        QSignalSpy changed(&measure, &TMeasurement::Changed);
        std::vector<TVNAEntry> saved(3);
        const double swr[] = {2.5, 1.2, 1.8};
        for (size_t i = 0; i < saved.size(); ++i) {
            orvi::DeriveFromReflection(saved[i], (swr[i] - 1) / (swr[i] + 1), 40.0, 10.0 + double(i));
            QVERIFY(std::fabs(saved[i].FSWR - swr[i]) < 1e-9);
        }
        const orvi::TSweepRequest request{10000, 13000, 3, 400000000};
        measure.ShowSaved(saved, request, QStringLiteral("trap.s1p"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(measure.DataAvailable());
        // New points on screen, but no sweep taken: a probe waiting for one keeps waiting.
        QCOMPARE(measure.SweepsShown(), uint64_t{1});
        QCOMPARE(measure.SweepsTaken(), uint64_t{0});
        QCOMPARE(measure.SavedName(), QStringLiteral("trap.s1p"));
        QCOMPARE(measure.Request().EndKHz, 13000);
        QCOMPARE(measure.LowSWRIndex(), 1);
        QCOMPARE(measure.Points().Count(), 3);
        measure.Convert(-3.0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(measure.Points().Get(2)->FSWR, saved[2].FSWR);
        QCOMPARE(measure.NotCorrectedReason(), std::string(TMeasurement::kSavedNotCorrected));

        link.ProcessData({14000, 14400, 8, request.ClockHz}, Varied(8).data());
        QVERIFY(measure.Take(link));
        QCOMPARE(measure.SweepsShown(), uint64_t{2});
        QCOMPARE(measure.SweepsTaken(), uint64_t{1});
        QVERIFY(measure.SavedName().isEmpty());
        measure.Convert(-0.7);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(measure.Points().Count(), 8);
        QCOMPARE(measure.Request().StartKHz, 14000);
    }

    // Stored from the screen (kept ascending), read from a file, refused with the file's name, cleared;
    // every change told once.
    void referenceStoreOpenRefuseAndClear() {
        TReferenceTrace reference;
        QSignalSpy changed(&reference, &TReferenceTrace::Changed);
        TVNAList empty;
        QVERIFY(reference.Store(empty).Error.startsWith("There is no sweep on screen"));
        QCOMPARE(changed.size(), 0);

        TVNAList downward;
        for (int i = 0; i < 3; ++i) {
            TVNAEntry e;
            e.FFrequency = 15.0 - i;
            e.FSWR = 1.0 + i;
            e.FZ = 50.0 + i;
            downward.Add(e);
        }
        QVERIFY(reference.Store(downward).Error.isEmpty());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(reference.Points().front().FFrequency, 13.0);
        QCOMPARE(reference.Points().back().FFrequency, 15.0);
        QCOMPARE(reference.TextAt(14.5), QString("Reference at 14.500 MHz: SWR 1.50, |Z| 50.50 ohms"));
        QCOMPARE(reference.TextAt(16.0), QString("The reference does not reach 16.000 MHz."));

        QTemporaryDir dir;
        const QString bad = dir.filePath("bad.s1p");
        QVERIFY(WriteFile(bad, "# Hz S MA R 50\n14000000 0.5\n"));
        const TReferenceTrace::TOutcome refused = reference.Open(bad);
        QVERIFY2(refused.Error.startsWith("The reference \"" + QDir::toNativeSeparators(bad) +
                                          "\" was not opened."),
                 qPrintable(refused.Error));
        QCOMPARE(reference.Points().size(), size_t(3)); // as it was
        QCOMPARE(changed.size(), 1);
        QVERIFY(reference.Open(dir.filePath("missing.s1p")).Error.contains("Cannot read"));

        const QString good = dir.filePath("good.s1p");
        QVERIFY(WriteFile(good, "# MHz S MA R 50\n7.0 0.2 90\n7.1 0.1 45\n7.2 0.3 10\n"));
        const TReferenceTrace::TOutcome opened = reference.Open(good);
        QVERIFY2(opened.Error.isEmpty(), qPrintable(opened.Error));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(reference.Points().size(), size_t(3));
        QCOMPARE(reference.Points().front().FFrequency, 7.0);

        reference.Clear();
        QVERIFY(reference.Empty());
        QCOMPARE(changed.size(), 3);
        QVERIFY(reference.TextAt(7.0).isEmpty());
    }

    // The band menu offers the chosen region's presets and the full range; a choice only says which
    // range; a bad line of the user's list is told with its number and the rest still counts.
    void bandMenuChoicesAndIssues() {
        QTemporaryDir dir;
        const QString list = dir.filePath("bands.txt");
        QVERIFY(WriteFile(list, "1  3.5  3.8  80 m\n2  3.5  4.0  80 m\n1  14.0  abc  20 m\n"));
        QWidget bar;
        TBandMenu menu(&bar, list, 1);
        QCOMPARE(menu.Menu()->parent(), &bar);
        QVERIFY2(menu.Issues().contains("Line 3"), qPrintable(menu.Issues()));
        QVERIFY(menu.Issues().contains(QDir::toNativeSeparators(list)));
        QSignalSpy range(&menu, &TBandMenu::RangeChosen);
        QSignalSpy region(&menu, &TBandMenu::RegionChosen);

        ActionNamed(menu.Menu(), "80 m")->trigger();
        QCOMPARE(range.size(), 1);
        QCOMPARE(range.front(), (QList<QVariant>{3500, 3800}));
        ActionNamed(menu.Menu(), "Full range")->trigger();
        QCOMPARE(range.back(), (QList<QVariant>{0, 200000}));

        ActionNamed(menu.Menu(), "Region 2")->trigger();
        QCOMPARE(region.size(), 1);
        QCOMPARE(region.front().front().toInt(), 2);
        QCOMPARE(menu.Region(), 2);
        ActionNamed(menu.Menu(), "80 m")->trigger();
        QCOMPARE(range.back(), (QList<QVariant>{3500, 4000}));

        // No list of the user's: the built-in one, without a word.
        TBandMenu builtIn(&bar, dir.filePath("none.txt"), 1);
        QVERIFY(builtIn.Issues().isEmpty());
        QVERIFY(ActionNamed(builtIn.Menu(), "20 m"));
    }

    // Each accepted value is in the file at once; a second store reads them back; the window's place
    // is written once it has settled, and not while the window is not in its normal state.
    void rememberedValuesAreWrittenAtOnce() {
        QTemporaryDir dir;
        const std::string file = dir.filePath("orvivna.conf").toStdString();
        {
            TRemembered remembered(file);
            QCOMPARE(remembered.Values(), orvi::TPreferences{});
            remembered.Set([](orvi::TPreferences& P) { P.Steps = 1234; }, {orvi::TPrefField::Steps});
            remembered.SetExportFolder(dir.filePath("sweep.s1p"));
            QCOMPARE(
                QSettings(QString::fromStdString(file), QSettings::IniFormat).value("sweep/steps").toInt(),
                1234);

            std::optional<orvi::TWindowGeometry> geometry;
            remembered.SetGeometrySource([&] { return geometry; });
            remembered.GeometryMoved();
            QTest::qWait(700); // longer than the settling time: nothing to keep yet
            geometry = orvi::TWindowGeometry{10, 20, 900, 700};
            remembered.GeometryMoved();
            QVERIFY(!remembered.Values().Geometry);
            QTRY_VERIFY(remembered.Values().Geometry);
        }
        TRemembered again(file);
        QCOMPARE(again.Values().Steps, 1234);
        QCOMPARE(QString::fromStdString(again.Values().ExportFolder), dir.path());
        QCOMPARE(*again.Values().Geometry, (orvi::TWindowGeometry{10, 20, 900, 700}));

        // Nothing kept: values change for this run only.
        TRemembered none("");
        none.Set([](orvi::TPreferences& P) { P.Steps = 99; }, {orvi::TPrefField::Steps});
        QCOMPARE(none.Values().Steps, 99);
        QVERIFY(none.FileName().isEmpty());
    }

    // The File menu's actions on a snapshot of the screen: the sweep in the format of the name's
    // ending, its folder remembered; a refused name and a failed write told, nothing remembered.
    void fileActionsWriteWhatTheScreenShows() {
        QTemporaryDir dir;
        TRemembered remembered(dir.filePath("orvivna.conf").toStdString());
        QStringList errors;
        QStringList proposed;
        QString answer;
        TFileActions files(
            remembered,
            [&](const QString&, const QString& Proposed, const QString&) {
                proposed << Proposed;
                return answer;
            },
            [&](const QString& Message) { errors << Message; });

        TVNAList points;
        for (int i = 0; i < 4; ++i) {
            TVNAEntry e;
            orvi::ConvertPoint(e, 100 + i, 300 + i, 14.0 + 0.1 * i, -0.7, orvi::kDegPerCount);
            points.Add(e);
        }
        const std::vector<orvi::TToldSign> signs{{orvi::TSign::Negative, orvi::TSignGrade::Sure, 1.0},
                                                 {orvi::TSign::Negative, orvi::TSignGrade::Probable, 0.7},
                                                 {},
                                                 {orvi::TSign::Positive, orvi::TSignGrade::Sure, 1.0}};
        // The sweep's head as the session gives it; the told signs partly the probe's.
        orvi::TSweepInfo info;
        info.Version = ORVI_VERSION;
        info.Port = "Demo (sim)";
        info.StartKHz = 14000;
        info.EndKHz = 14400;
        info.Steps = 4;
        info.ClockHz = 400000000;
        info.CalRL = -0.7;
        info.Calibration = "Not corrected: the test's reason";
        const auto exportAs = [&](bool SignedAngles) {
            return [&, SignedAngles](orvi::TExportKind Kind) {
                orvi::TSweepInfo head = info;
                if (SignedAngles) head.SignedAngles = orvi::TSignOrigin::SweepAndProbe;
                return orvi::WriteSweep(Kind, head, orvi::CopyPoints(points), signs);
            };
        };
        TScreenSnapshot screen{exportAs(false), {}};

        files.ExportSweep({}); // no sweep on screen: no dialog
        QVERIFY(proposed.isEmpty());

        answer = dir.filePath("a.s1p");
        files.ExportSweep(screen);
        QVERIFY(errors.isEmpty());
        const QByteArray text = ReadAll(answer);
        QVERIFY(text.contains("# Hz S MA R 50"));
        QVERIFY(text.contains("\n! Not corrected: the test's reason\n"));
        const orvi::TReferenceRead back =
            orvi::ReadReference(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                                orvi::TReferenceKind::Touchstone);
        QVERIFY(back.Trace);
        QCOMPARE(back.Trace->Points.size(), size_t(4));
        QCOMPARE(QString::fromStdString(remembered.Values().ExportFolder), dir.path());
        QVERIFY(proposed.back().endsWith("sweep.s1p"));
        QVERIFY(!text.contains("Sign of the angle"));
        for (const TVNAEntry& e : back.Trace->Points)
            QVERIFY(e.FAngle > 0.0);
        QVERIFY(back.Trace->Warning.empty()); // no negative angle read

        // The told sign asked for: the sure negative point's angle signed, the head naming the probe.
        screen.Export = exportAs(true);
        answer = dir.filePath("signed.s1p");
        files.ExportSweep(screen);
        QVERIFY(errors.isEmpty());
        const QStringList signedLines = QString::fromLatin1(ReadAll(answer)).split('\n', Qt::SkipEmptyParts);
        QVERIFY(
            signedLines.contains("! Sign of the angle: told from the sweep's turning and the series-part "
                                 "probe (sure points only; the others unsigned, between 0 and 180 degrees)"));
        const QStringList rows = signedLines.mid(signedLines.indexOf("# Hz S MA R 50") + 1);
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rows[i].section(' ', 2).startsWith('-'), i == 0);
        screen.Export = exportAs(false);

        answer = dir.filePath("a.txt");
        files.ExportSweep(screen);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.back().contains("the name's ending chooses the format"));

        answer = dir.filePath("gone/b.csv");
        files.ExportSweep(screen);
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors.back().contains(answer), qPrintable(errors.back()));
        QVERIFY(!QFile::exists(answer));
        QCOMPARE(QString::fromStdString(remembered.Values().ExportFolder), dir.path());

        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        screen.Picture = picture;
        answer = dir.filePath("plot.png");
        files.SavePlotImage(screen);
        QCOMPARE(errors.size(), 2);
        QCOMPARE(QImage(answer).pixel(5, 5), QColor(Qt::red).rgb());
    }
};

QTEST_MAIN(TestParts)
} // namespace test_parts
#include "test_parts.moc"
