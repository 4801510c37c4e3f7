// SPDX-License-Identifier: GPL-3.0-or-later
// The Calibration menu against the simulator's imperfect bridge: the three standards taken from the
// sweeps that follow, the sweep corrected with them, the status line that says so, the calibration
// switched off, saved, opened and remembered, and a sweep it does not cover shown uncorrected.
#include "../formdriver.h"
#include "../simwindow.h"
#include "core/calibrationfile.h"
#include "gui/mainform.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace test_windowcalibration {

namespace {

using orvi::sim::TBridge;
using orvi::sim::TImpedance;
using orvi::sim::TLoadModel;

QAction* Act(const TMainForm& Form, const char* Name) {
    return Control<QAction>(Form, QString::fromLatin1(Name));
}

// The largest distance of the shown SWR from Want over the sweep on screen.
double WorstSWR(const TMainForm& Form, double Want) {
    double worst = 0.0;
    for (int32_t i = 0; i < Form.Points().Count(); ++i)
        worst = std::max(worst, std::fabs(Form.Points().Get(i)->FSWR - Want));
    return worst;
}

// The file's bytes; none when it is not there.
QByteArray Bytes(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestWindowCalibration : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QStringList told;   // the boxes that tell how a step went
    QStringList errors; // the error boxes
    QString saveAs;     // what the save dialog answers
    QString openPath;   // what the open dialog answers

    QString Conf() const { return dir.filePath("orvivna.conf"); }

    // The typical bridge, whose errors a calibration corrects.
    static std::unique_ptr<orvi::sim::TSimulator> Simulator() {
        orvi::sim::TSimOptions o;
        o.Bridge = TBridge::Typical;
        return StartedSim(o);
    }

    std::unique_ptr<TMainForm> Window(const orvi::sim::TSimulator& Sim) {
        return ShowWithPort(Sim.SlavePath(), WithSettings(Conf()));
    }

    // Connects the standard, measures it and waits until it is taken.
    bool Take(TMainForm& Form, orvi::sim::TSimulator& Sim, TLoadModel Standard, const char* Action,
              const QString& Name) {
        Sim.SetLoad(Standard);
        const qsizetype before = told.size();
        Act(Form, Action)->trigger();
        return QTest::qWaitFor(
            [&] { return told.size() > before && told.last().startsWith("The " + Name + " is taken"); },
            30000);
    }

    // Waits for sweeps of the load now connected, requested after it was.
    static bool FreshSweeps(TMainForm& Form) {
        const uint64_t seen = Form.Session().Link().SweepsDelivered();
        return QTest::qWaitFor([&] { return Form.Session().Link().SweepsDelivered() >= seen + 2; }, 10000);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init() {
        told.clear();
        errors.clear();
        QFile::remove(Conf());
        QFile::remove(dir.filePath("calibration.txt"));
        QSettings stored(Conf(), QSettings::IniFormat);
        stored.setValue("sweep/start", "1");
        stored.setValue("sweep/end", "30");
        stored.setValue("sweep/steps", "100");
        stored.sync();
        TDialogs::StandardPromptHook = [](const QString&) { return true; };
        TDialogs::WarningBoxHook = [this](const QString& m) { told << m; };
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
        TDialogs::SaveFileNameHook = [this](const QString&, const QString&, const QString&) {
            return saveAs;
        };
        TDialogs::OpenFileNameHook = [this](const QString&) { return openPath; };
    }
    void cleanup() {
        TDialogs::StandardPromptHook = nullptr;
        TDialogs::WarningBoxHook = nullptr;
        TDialogs::ErrorBoxHook = nullptr;
        TDialogs::SaveFileNameHook = nullptr;
        TDialogs::OpenFileNameHook = nullptr;
    }

    // A run that ends while the open is measured (here the instrument hangs up after one of the four
    // sweeps) cancels it and says so.
    void standardCancelledWhenTheRunEnds() {
        QSettings(Conf(), QSettings::IniFormat).setValue("calibration/sweeps", "4");
        orvi::sim::TSimOptions o;
        o.Bridge = TBridge::Typical;
        o.Faults.HangUpAfter = 1;
        const auto sim = StartedSim(o);
        auto form = Window(*sim);
        QVERIFY(form);
        sim->SetLoad(TLoadModel::Open);
        Act(*form, "actMeasureOpen")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 30000));
        QVERIFY2(errors.last().contains("The measurement of the open is cancelled"),
                 qPrintable(errors.last()));
    }

    // A standard that reads as another is refused in a box that says why, and nothing is taken: the
    // load with an open on the port, then the short with the open still there after the open is taken.
    void standardReadingAsAnotherRefused() {
        QSettings(Conf(), QSettings::IniFormat).setValue("calibration/sweeps", "2");
        auto sim = Simulator();
        auto form = Window(*sim);
        QVERIFY(form);
        const QString working = dir.filePath("calibration.txt");
        const struct {
            TLoadModel OnPort;
            const char* Action;
            const char* Refusal;
        } steps[] = {
            {TLoadModel::Open, "actMeasureLoad", "The load reflects nearly as much as full reflection"},
            {TLoadModel::Open, "actMeasureShort", "The short reads as the open"}};
        for (const auto& step : steps) {
            if (QString::fromLatin1(step.Action) == "actMeasureShort")
                QVERIFY(Take(*form, *sim, TLoadModel::Open, "actMeasureOpen", "open"));
            const QByteArray before = Bytes(working);
            const std::optional<orvi::TCalibration> held = form->Session().Calibration().Calibration();
            sim->SetLoad(step.OnPort);
            errors.clear();
            const qsizetype toldBefore = told.size();
            Act(*form, step.Action)->trigger();
            QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 30000));
            QVERIFY2(errors.last().startsWith(step.Refusal) &&
                         errors.last().contains("is not taken; the calibration is as it was."),
                     qPrintable(errors.last()));
            QCOMPARE(told.size(), toldBefore);
            QVERIFY(form->Session().Calibration().Calibration() == held);
            QVERIFY(!form->Session().Calibration().Measuring());
            QCOMPARE(Bytes(working), before);
        }
        QVERIFY(!form->Session().Calibration().Calibration()->Of(orvi::TStandard::Short).Present());
    }

    // The open measured with the short on the port and the short with the open: both are taken, and the
    // box says where the phases show them swapped.
    void swappedOpenAndShortTold() {
        QSettings(Conf(), QSettings::IniFormat).setValue("calibration/sweeps", "2");
        auto sim = Simulator();
        auto form = Window(*sim);
        QVERIFY(form);
        QVERIFY(Take(*form, *sim, TLoadModel::Short, "actMeasureOpen", "open"));
        QVERIFY2(!told.last().contains("swapped"), qPrintable(told.last()));
        QVERIFY(Take(*form, *sim, TLoadModel::Open, "actMeasureShort", "short"));
        QVERIFY2(told.last().contains(
                     " The open and the short look swapped: at 1–29.71 MHz (100 of 100 points) the "
                     "open's phase reads near 180° and the short's near 0°."),
                 qPrintable(told.last()));
        QVERIFY(errors.isEmpty());
    }

    // A saved sweep opened while the open is measured stops the run: the status line says the
    // measurement is cancelled, with the saved sweep's own line.
    void standardCancelledBySavedSweep() {
        QSettings(Conf(), QSettings::IniFormat).setValue("calibration/sweeps", "4");
        const QString saved = dir.filePath("saved.s1p");
        QFile file(saved);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# MHz S MA R 50\n10 0.5 30\n11 0.2 90\n12 0.1 0\n");
        file.close();
        auto sim = Simulator();
        auto form = Window(*sim);
        QVERIFY(form);
        sim->SetLoad(TLoadModel::Open);
        Act(*form, "actMeasureOpen")->trigger();
        QVERIFY(form->Session().Running());
        openPath = saved;
        Act(*form, "actOpenSweep")->trigger();
        QVERIFY(!form->Session().Running());
        QVERIFY2(form->StatusText().startsWith("Saved sweep saved.s1p") &&
                     form->StatusText().endsWith(" The measurement of the open is cancelled: its sweeps "
                                                 "must come from one run. Measure the open again."),
                 qPrintable(form->StatusText()));
        QVERIFY(errors.isEmpty());
    }

    // Open, short and load taken one after the other; a 100-ohm load then reads SWR 2 where the bridge
    // alone reads it far off, and the status line says the sweep is corrected. Switched off, the
    // bridge's own error is back; the next window has the calibration again.
    void takeTheThreeStandardsAndCorrect() {
        auto sim = Simulator();
        auto form = Window(*sim);
        QVERIFY(form);
        QVERIFY(!Act(*form, "actUseCalibration")->isEnabled());
        QVERIFY(Take(*form, *sim, TLoadModel::Open, "actMeasureOpen", "open"));
        QCOMPARE(told.last(), QString("The open is taken (4 sweeps averaged). Still to take: short, load."));
        QVERIFY(Take(*form, *sim, TLoadModel::Short, "actMeasureShort", "short"));
        QVERIFY(Take(*form, *sim, TLoadModel::Load50, "actMeasureLoad", "load"));
        QCOMPARE(told.last(),
                 QString("The load is taken (4 sweeps averaged). The calibration is complete and "
                         "in use."));
        QVERIFY(Act(*form, "actUseCalibration")->isChecked());

        sim->SetLoad(TImpedance{100.0});
        QVERIFY(FreshSweeps(*form));
        QCOMPARE(form->Points().Count(), 100);
        QVERIFY2(WorstSWR(*form, 2.0) <= 0.1, qPrintable(QString::number(WorstSWR(*form, 2.0))));
        QVERIFY2(form->StatusText().contains("; calibrated: open/short/load of "),
                 qPrintable(form->StatusText()));
        // The directivity floor of the typical bridge (about 40 dB) lets SWR 1.02 - 1.03 be told; it and
        // the worst stated uncertainty come first, where the line is never cut short.
        QVERIFY2(
            QRegularExpression("^floor SWR 1\\.0[23], R\\.L\\. ±0\\.[5-9][0-9] dB at worst; .*, 1–30 MHz$")
                .match(form->StatusText())
                .hasMatch(),
            qPrintable(form->StatusText()));
        const auto* status = Control<QLabel>(*form, "lblStatus");
        QVERIFY2(QRegularExpression("^floor SWR 1\\.0[23], R\\.L\\. ±0\\.[5-9][0-9] dB at worst")
                     .match(status->text())
                     .hasMatch(),
                 qPrintable(status->text()));
        // Beside every R.L. in the Values rows its stated uncertainty, whole in its cell; the tuning view
        // at marker 1 says the same.
        form->Session().PlaceMarker(1, 40);
        form->Session().PlaceMarker(2, 90);
        QVERIFY(FreshSweeps(*form));
        for (const char* name : {"lowswr_RL", "marker1_RL", "marker2_RL"}) {
            const auto* cell = Control<QLabel>(*form, QString::fromLatin1(name));
            QVERIFY2(QRegularExpression("^[0-9]+\\.[0-9]±[0-9.]+$").match(cell->text()).hasMatch(),
                     qPrintable(cell->text()));
            QVERIFY2(cell->fontMetrics().horizontalAdvance(cell->text()) <= cell->contentsRect().width(),
                     qPrintable(cell->text()));
        }
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
        auto* tune = form->findChild<QWidget*>(QStringLiteral("TuneView"));
        QVERIFY(tune && tune->isVisible());
        QVERIFY(FreshSweeps(*form));
        const QString marker1 = Control<QLabel>(*form, "marker1_RL")->text();
        QCOMPARE(tune->findChild<QLabel*>(QStringLiteral("lblTuneRL"))->text(),
                 "R.L. " + marker1 + " dB, stated with the calibration");
        tune->close();
        // The export says what its values are corrected with.
        saveAs = dir.filePath("antenna.s1p");
        Act(*form, "actExportSweep")->trigger();
        QFile exported(saveAs);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QString head = QString::fromUtf8(exported.readAll());
        QVERIFY2(head.contains("\n! Calibrated: open/short/load of ") &&
                     head.contains("(file " + dir.filePath("calibration.txt") + ")"),
                 qPrintable(head.left(600)));

        Act(*form, "actUseCalibration")->trigger();
        QVERIFY(FreshSweeps(*form));
        QVERIFY2(WorstSWR(*form, 2.0) > 0.2, qPrintable(QString::number(WorstSWR(*form, 2.0))));
        QVERIFY(!form->StatusText().contains("calibrated"));
        Act(*form, "actUseCalibration")->trigger();
        form.reset();

        // Kept beside the settings and remembered.
        QVERIFY(orvi::ReadCalibrationFile(dir.filePath("calibration.txt").toStdString()).Calibration);
        auto next = Window(*sim);
        QVERIFY(next);
        QVERIFY(Act(*next, "actUseCalibration")->isChecked());
        QVERIFY(Act(*next, "actUseCalibration")->isEnabled());
        Control<QPushButton>(*next, "btnStart")->click();
        QVERIFY(FreshSweeps(*next));
        QVERIFY2(WorstSWR(*next, 2.0) <= 0.1, qPrintable(QString::number(WorstSWR(*next, 2.0))));
        QVERIFY(errors.isEmpty());
    }

    // A sweep reaching beyond the calibration's range is shown as the bridge reads it, and the status
    // line says why first; saved and opened again, the calibration is the same.
    void sweepOutsideTheRangeAndSaveOpen() {
        auto sim = Simulator();
        auto form = Window(*sim);
        QVERIFY(form);
        QVERIFY(Take(*form, *sim, TLoadModel::Open, "actMeasureOpen", "open"));
        QVERIFY(Take(*form, *sim, TLoadModel::Short, "actMeasureShort", "short"));
        QVERIFY(Take(*form, *sim, TLoadModel::Load50, "actMeasureLoad", "load"));

        saveAs = dir.filePath("bench.cal");
        Act(*form, "actSaveCalibration")->trigger();
        QVERIFY(errors.isEmpty());
        const auto saved = orvi::ReadCalibrationFile(saveAs.toStdString());
        QVERIFY2(saved.Calibration, saved.Message.c_str());
        QCOMPARE(saved.Calibration->Sweep.StartKHz, 1000);

        QVERIFY(EnterSetting(*form, "eFend", "50"));
        QVERIFY(FreshSweeps(*form));
        QVERIFY(
            QTest::qWaitFor([&] { return form->Session().Measurement().Request().EndKHz == 50000; }, 5000));
        QVERIFY(FreshSweeps(*form));
        QVERIFY2(form->StatusText().startsWith("not corrected: "), qPrintable(form->StatusText()));

        // A file that is no calibration is refused and changes nothing.
        openPath = dir.filePath("orvivna.conf");
        Act(*form, "actOpenCalibration")->trigger();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("The calibration \"" + QDir::toNativeSeparators(openPath) +
                                      "\" was not opened."),
                 qPrintable(errors[0]));
        openPath = saveAs;
        Act(*form, "actOpenCalibration")->trigger();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(QSettings(Conf(), QSettings::IniFormat).value("calibration/file").toString(), saveAs);
    }
};

QTEST_MAIN(TestWindowCalibration)
} // namespace test_windowcalibration
#include "test_windowcalibration.moc"
