// SPDX-License-Identifier: GPL-3.0-or-later
// View > Distance to fault against the simulator's feed lines: the harmonic sweep it asks the window
// for and the range it gives back, the peaks at the line's edges, the cable length, and the loss of an
// open line read over frequency and at the markers.
#include "../formdriver.h"
#include "core/dtf.h"
#include "core/numtext.h"
#include "dtfview.h"
#include "mainform.h"
#include "sim/simulator.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

Q_DECLARE_METATYPE(orvi::sim::TFeedLine)

namespace {

using orvi::sim::TFeedLine;
using orvi::sim::TLineEnd;

constexpr int32_t kClockHz = 400000000;

TFeedLine Line(std::vector<orvi::sim::TLinePiece> Pieces, double Vf, TLineEnd End, double EndOhms = 0) {
    TFeedLine line;
    line.Pieces = std::move(Pieces);
    line.VelocityFactor = Vf;
    line.End = End;
    line.EndOhms = EndOhms;
    return line;
}

template <typename T> T* In(const QWidget& Window, const char* Name) {
    return Window.findChild<T*>(QString::fromLatin1(Name));
}

QString Text(const QWidget& Window, const char* Label) {
    return In<QLabel>(Window, Label)->text();
}

// Picks the first or last entry of a combo box with its key.
bool Pick(QWidget& Window, const char* Name, Qt::Key Key) {
    auto* box = In<QComboBox>(Window, Name);
    if (!box) return false;
    QApplication::setActiveWindow(&Window);
    if (!QTest::qWaitForWindowActive(&Window)) return false;
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Key);
    return true;
}

bool SameRequest(const TScanParameters& A, const TScanParameters& B) {
    return A.Start == B.Start && A.End == B.End && A.Steps == B.Steps;
}

} // namespace

class TestWindowDtf : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QStringList errors;

    QString Conf() const { return dir.filePath("orvivna.conf"); }

    static std::unique_ptr<orvi::sim::TSimulator> Simulator(const TFeedLine& Line) {
        orvi::sim::TSimOptions o;
        o.Load = Line;
        o.Pacing.Enabled = false;
        auto sim = std::make_unique<orvi::sim::TSimulator>(o);
        sim->Start();
        return sim;
    }

    std::unique_ptr<TMainForm> Window(const orvi::sim::TSimulator& Sim) {
        TStartOptions options;
        options.SettingsFile = Conf().toStdString();
        options.ExtraPorts = {Sim.SlavePath()};
        auto form = std::make_unique<TMainForm>(options);
        form->show();
        return QTest::qWaitForWindowExposed(form.get()) ? std::move(form) : nullptr;
    }

    // View > Distance to fault, shown.
    static TDtfView* Open(TMainForm& Form) {
        Control<QAction>(Form, "actDistanceToFault")->trigger();
        auto* view = Form.findChild<TDtfView*>(QStringLiteral("DtfView"));
        return view && QTest::qWaitForWindowExposed(view) ? view : nullptr;
    }

    // Start pressed; true once the view has transformed a sweep of the plan's request.
    static bool Transformed(TMainForm& Form, const TDtfView& View) {
        if (!Form.IsSweeping()) Control<QPushButton>(Form, "btnStart")->click();
        const orvi::THarmonicPlan& plan = View.Plan();
        return QTest::qWaitFor(
            [&] {
                return View.Transformed() &&
                       SameRequest(Form.ShownSweep(), {plan.StartKHz, plan.EndKHz, plan.Steps, 0.0});
            },
            20000);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init() {
        errors.clear();
        QFile::remove(Conf());
        QSettings stored(Conf(), QSettings::IniFormat);
        stored.setValue("sweep/start", "1");
        stored.setValue("sweep/end", "30");
        stored.setValue("sweep/steps", "100");
        stored.sync();
        TMainForm::ErrorBoxHook = [this](const QString& m) { errors << m; };
    }
    void cleanup() {
        TMainForm::ErrorBoxHook = nullptr;
        TMainForm::WarningBoxHook = nullptr;
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    // Opening asks for the harmonic sweep of the distance and the highest frequency given; each
    // change asks anew; closing gives the window's range back, remembered as well. A range the user
    // sets while the view is open stays when it closes.
    void harmonicSweepAndGiveBack() {
        auto sim = Simulator(Line({{10, 50}}, 0.66, TLineEnd::Open));
        auto form = Window(*sim);
        QVERIFY(form);
        TDtfView* view = Open(*form);
        QVERIFY(view);
        const auto planned = [&](double Metres, double Vf, int32_t Top) {
            const orvi::THarmonicPlan plan = orvi::PlanHarmonicSweep(Metres, Vf, kClockHz, Top);
            return TScanParameters{plan.StartKHz, plan.EndKHz, plan.Steps, 0.0};
        };
        QVERIFY(SameRequest(NextRequest(*form),
                            planned(orvi::kDefaultMaxDistanceMetres, 0.66, orvi::kEndMaxKHz)));
        QCOMPARE(Control<QLineEdit>(*form, "eFstart")->text(),
                 QString::fromStdString(orvi::FormatMHz(view->Plan().StartKHz)));

        QVERIFY(EnterSetting(*view, "eDtfTop", "40.1"));
        QVERIFY(EnterSetting(*view, "eDtfDistance", "122.5"));
        const TScanParameters grid = NextRequest(*form);
        QVERIFY(SameRequest(grid, {100, 40100, 400, 0.0}));
        QCOMPARE(Control<QLineEdit>(*form, "eSteps")->text(), QString("400"));
        QVERIFY(orvi::HarmonicStepHz(grid.Start, grid.End, grid.Steps, kClockHz));
        // In feet: the same distance, the same sweep.
        QVERIFY(Pick(*view, "cbDtfUnit", Qt::Key_End));
        QCOMPARE(In<QLineEdit>(*view, "eDtfDistance")->text(), QString("401.9"));
        QVERIFY(SameRequest(NextRequest(*form), grid));
        // Refused values are said below the plot and leave the sweep as it is.
        const struct {
            const char* Edit;
            const char* Typed;
            QString Message;
            QString Kept;
        } refusals[] = {{"eDtfDistance", "0", "The longest distance must be a length above 0.", "401.9"},
                        {"eDtfTop", "250", "Frequency can not be higher than 200 MHz.", "40.1"},
                        {"eDtfBeta", "25", "The window's beta must lie between 0 and 20.", "6"}};
        for (const auto& r : refusals) {
            QVERIFY(EnterSetting(*view, r.Edit, QString::fromLatin1(r.Typed)));
            QCOMPARE(Text(*view, "lblDtfSweep"), r.Message);
            QCOMPARE(In<QLineEdit>(*view, r.Edit)->text(), r.Kept);
            QVERIFY(SameRequest(NextRequest(*form), grid));
        }
        // A typed velocity factor plans for it.
        QVERIFY(Pick(*view, "cbDtfCable", Qt::Key_End));
        QVERIFY(EnterSetting(*view, "eDtfVF", "1.5"));
        QCOMPARE(Text(*view, "lblDtfSweep"), QString::fromStdString(orvi::VelocityFactorBounds()));
        QCOMPARE(In<QLineEdit>(*view, "eDtfVF")->text(), QString("0.66"));
        QVERIFY(EnterSetting(*view, "eDtfVF", "0.78"));
        QVERIFY(SameRequest(NextRequest(*form), planned(122.5, 0.78, 40100)));

        view->close();
        QVERIFY(SameRequest(NextRequest(*form), {1000, 30000, 100, 0.0}));
        QCOMPARE(Control<QLineEdit>(*form, "eFend")->text(), QString("30"));
        QSettings stored(Conf(), QSettings::IniFormat);
        QCOMPARE(stored.value("sweep/start").toString(), QString("1"));
        QCOMPARE(stored.value("sweep/steps").toString(), QString("100"));

        // Open again; the user's own steps stay when it closes.
        QVERIFY(Open(*form));
        QVERIFY(SameRequest(NextRequest(*form), planned(122.5, 0.78, 40100)));
        QVERIFY(EnterSetting(*form, "eSteps", "200"));
        view->close();
        QCOMPARE(NextRequest(*form).Steps, 200);
        QCOMPARE(NextRequest(*form).Start, planned(122.5, 0.78, 40100).Start);
    }

    // Closing the main window with the view open remembers the range the view gave back.
    void closingTheWindowGivesTheRangeBack() {
        auto sim = Simulator(Line({{10, 50}}, 0.66, TLineEnd::Open));
        auto form = Window(*sim);
        QVERIFY(form);
        QVERIFY(Open(*form));
        QSettings planned(Conf(), QSettings::IniFormat);
        QVERIFY(planned.value("sweep/steps").toString() != "100");
        QVERIFY(form->close());
        QSettings stored(Conf(), QSettings::IniFormat);
        QCOMPARE(stored.value("sweep/start").toString(), QString("1"));
        QCOMPARE(stored.value("sweep/end").toString(), QString("30"));
        QCOMPARE(stored.value("sweep/steps").toString(), QString("100"));
    }

    // The simulated lines swept and transformed in the view: the largest peaks stand at the line's
    // edges with their signs, within one resolution and the tolerance; the peak list and the marker
    // read them; a single far end is the cable's length, with its electrical length.
    void peaksAtTheEdges_data() {
        QTest::addColumn<TFeedLine>("line");
        QTest::addColumn<QString>("distance"); // the longest distance typed
        QTest::addColumn<QString>("top");      // the highest frequency typed
        QTest::addColumn<QString>("vf");       // typed; empty: the cable list's first line (VF 0.66)
        QTest::addColumn<std::vector<double>>("edges");
        QTest::addColumn<std::vector<int>>("signs");
        QTest::addColumn<double>("within"); // metres, besides one resolution
        QTest::newRow("12.3 m into 200 ohms, 100 kHz to 40 MHz")
            << Line({{12.3, 50}}, 0.66, TLineEnd::Impedance, 200) << "122.5"
            << "40.1"
            << "" << std::vector<double>{12.3} << std::vector<int>{+1} << 0.02 * 12.3;
        QTest::newRow("the same read at VF 0.78: every distance 0.78/0.66 times")
            << Line({{12.3, 50}}, 0.66, TLineEnd::Impedance, 200) << "122.5"
            << "40.1"
            << "0.78" << std::vector<double>{12.3 * 0.78 / 0.66} << std::vector<int>{+1}
            << 0.02 * 12.3 * 0.78 / 0.66;
        QTest::newRow("30 m shorted, to 200 MHz")
            << Line({{30, 50}}, 0.66, TLineEnd::Short) << "40"
            << "200"
            << "" << std::vector<double>{30.0} << std::vector<int>{-1} << 0.02 * 30.0;
        QTest::newRow("a 75-ohm piece from 5 to 6 m")
            << Line({{5, 50}, {1, 75}, {6.3, 50}}, 0.66, TLineEnd::Impedance, 50) << "20"
            << "200"
            << "" << std::vector<double>{5.0, 6.0} << std::vector<int>{+1, -1} << 0.1;
    }
    void peaksAtTheEdges() {
        QFETCH(TFeedLine, line);
        QFETCH(QString, distance);
        QFETCH(QString, top);
        QFETCH(QString, vf);
        QFETCH(std::vector<double>, edges);
        QFETCH(std::vector<int>, signs);
        QFETCH(double, within);
        auto sim = Simulator(line);
        auto form = Window(*sim);
        QVERIFY(form);
        TDtfView* view = Open(*form);
        QVERIFY(view);
        QVERIFY(EnterSetting(*view, "eDtfTop", top));
        QVERIFY(EnterSetting(*view, "eDtfDistance", distance));
        if (!vf.isEmpty()) {
            QVERIFY(Pick(*view, "cbDtfCable", Qt::Key_End));
            QVERIFY(EnterSetting(*view, "eDtfVF", vf));
        }
        QVERIFY(Transformed(*form, *view));
        const double resolution = view->ResolutionMetres();
        const std::vector<orvi::TDistancePeak>& peaks = view->Peaks();
        QVERIFY(peaks.size() >= edges.size());
        std::vector<orvi::TDistancePeak> largest(peaks.begin(),
                                                 peaks.begin() + static_cast<long>(edges.size()));
        std::sort(largest.begin(), largest.end(),
                  [](const auto& A, const auto& B) { return A.Metres < B.Metres; });
        for (size_t i = 0; i < edges.size(); ++i) {
            const QString what = QString("peak %1 at %2 m (%3), resolution %4 m")
                                     .arg(i)
                                     .arg(largest[i].Metres)
                                     .arg(largest[i].Reflection)
                                     .arg(resolution);
            qInfo("%s", qPrintable(what));
            QVERIFY2(std::fabs(largest[i].Metres - edges[i]) <= std::min(resolution, within),
                     qPrintable(what));
            QVERIFY2((largest[i].Reflection > 0) == (signs[i] > 0), qPrintable(what));
            QVERIFY2(Text(*view, "lblDtfPeaks")
                         .contains(QString::fromStdString(orvi::FormatFixed(largest[i].Metres, 2)) + " m "),
                     qPrintable(Text(*view, "lblDtfPeaks")));
        }

        // A click on the first edge reads it.
        auto* plot = In<QWidget>(*view, "DtfPlot");
        const QRectF area = view->CurveArea();
        const double column = view->ColumnOfMetres(edges[0]);
        QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier,
                          QPoint(qRound(column), qRound(area.center().y())));
        QVERIFY2(std::fabs(view->ColumnOfMetres(view->MarkerMetres()) - column) <= 1.0,
                 qPrintable(QString::number(view->MarkerMetres())));
        const QString marker = Text(*view, "lblDtfMarker");
        QVERIFY2(marker.startsWith("Marker: ") &&
                     marker.contains(signs[0] > 0 ? ", reflection +" : ", reflection \u2212"),
                 qPrintable(marker));

        if (edges.size() != 1) return;
        QTest::mouseClick(In<QPushButton>(*view, "btnDtfCableLength"), Qt::LeftButton);
        QVERIFY(view->CableLength());
        const double metres = view->CableLength()->Metres;
        QVERIFY2(std::fabs(metres - edges[0]) <= std::min(resolution, within),
                 qPrintable(QString::number(metres)));
        QVERIFY(EnterSetting(*view, "eDtfDegreesMHz", "7.1"));
        const double degrees = orvi::ElectricalDegrees(metres, view->VelocityFactor(), 7.1e6);
        const QString told = Text(*view, "lblDtfCable");
        QVERIFY2(told.startsWith(QString("Cable length: %1 m (far end %2")
                                     .arg(QString::fromStdString(orvi::FormatFixed(metres, 2)),
                                          signs[0] > 0 ? "open or higher" : "shorted or lower")),
                 qPrintable(told));
        QVERIFY2(told.endsWith(QString("electrical length %1\u00b0 at 7.1 MHz")
                                   .arg(QString::fromStdString(orvi::FormatFixed(degrees, 1)))),
                 qPrintable(told));
    }

    // The user's cable list in the settings folder takes the built-in one's place; a bad line is told
    // once, with its number, and the good ones are offered.
    void usersCableList() {
        QFile file(dir.filePath("cables.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# mine\nShack coax | 0.8 | 50 | 10:3 100:10\nBroken | 1.5 | 50 | 10:3\n");
        file.close();
        QStringList told;
        TMainForm::WarningBoxHook = [&](const QString& m) { told << m; };
        auto sim = Simulator(Line({{10, 50}}, 0.66, TLineEnd::Open));
        auto form = Window(*sim);
        QVERIFY(form);
        TDtfView* view = Open(*form);
        QFile::remove(dir.filePath("cables.txt"));
        QVERIFY(view);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("These lines of the cable list \"" +
                                    QDir::toNativeSeparators(dir.filePath("cables.txt")) +
                                    "\" were left out:\nLine 3: "),
                 qPrintable(told[0]));
        auto* cables = In<QComboBox>(*view, "cbDtfCable");
        QCOMPARE(cables->count(), 2);
        QCOMPARE(cables->itemText(0), QString("Shack coax  (VF 0.8)"));
        // No cable of the default velocity factor: the typed one is in use.
        QCOMPARE(cables->currentIndex(), 1);
        QCOMPARE(view->VelocityFactor(), orvi::kDefaultVelocityFactor);
        QVERIFY(Pick(*view, "cbDtfCable", Qt::Key_Home));
        QCOMPARE(view->VelocityFactor(), 0.8);
        QCOMPARE(In<QLineEdit>(*view, "eDtfVF")->text(), QString("0.8"));
        QVERIFY(In<QLineEdit>(*view, "eDtfVF")->isReadOnly());
        QVERIFY(Open(*form));
        QCOMPARE(told.size(), 1);
        TMainForm::WarningBoxHook = nullptr;
    }

    // An open 30 m line: half the return loss at every point within 0.3 dB of the model's loss, read
    // at the view's marker and at the plot's marker 1, beside the cable list's figure.
    void lossOfAnOpenLine() {
        const TFeedLine line = Line({{30, 50}}, 0.66, TLineEnd::Open);
        auto sim = Simulator(line);
        auto form = Window(*sim);
        QVERIFY(form);
        TDtfView* view = Open(*form);
        QVERIFY(view);
        QVERIFY(Transformed(*form, *view));
        QCOMPARE(view->Losses().size(), size_t(form->Points().Count()));
        double worst = 0.0;
        for (int32_t i = 0; i < form->Points().Count(); ++i) {
            const double truth = orvi::sim::FeedLineLossDb(line, form->Points().Get(i)->FFrequency * 1e6);
            worst = std::max(worst, std::fabs(view->Losses()[static_cast<size_t>(i)] - truth));
        }
        qInfo("loss of the open 30 m line: worst %.3f dB off the model's over %d points", worst,
              form->Points().Count());
        QVERIFY2(worst <= 0.3, qPrintable(QString("worst %1 dB").arg(worst)));

        QVERIFY(Pick(*view, "cbDtfShow", Qt::Key_End));
        const int32_t k = form->Points().Count() / 10;
        const QRectF area = view->CurveArea();
        QTest::mouseClick(In<QWidget>(*view, "DtfPlot"), Qt::LeftButton, Qt::NoModifier,
                          QPoint(qRound(view->ColumnOfPoint(k)), qRound(area.center().y())));
        QVERIFY2(std::abs(view->MarkerIndex() - k) <= 1, qPrintable(QString::number(view->MarkerIndex())));
        const int32_t m = view->MarkerIndex();
        const QString marker = Text(*view, "lblDtfMarker");
        const QString loss =
            QString::fromStdString(orvi::FormatFixed(view->Losses()[static_cast<size_t>(m)], 2));
        QVERIFY2(marker.startsWith(
                     QString("Marker: %1 MHz, loss %2 dB (far end open); RG-58 of ")
                         .arg(QString::fromStdString(orvi::FormatFixed(form->Points().Get(m)->FFrequency, 3)),
                              loss)),
                 qPrintable(marker));
        QVERIFY2(marker.contains(" by the cable list: "), qPrintable(marker));

        ClickPlot(*form, Qt::LeftButton, 300);
        const QString at = Control<QLabel>(*form, "marker1_F")->text();
        QVERIFY2(Text(*view, "lblDtfLoss").startsWith(QString("Marker 1: %1 MHz, loss ").arg(at)),
                 qPrintable(Text(*view, "lblDtfLoss")));
    }
};

QTEST_MAIN(TestWindowDtf)
#include "test_windowdtf.moc"
