// SPDX-License-Identifier: GPL-3.0-or-later
// View > Distance to fault against the simulator's feed lines: the harmonic sweep it has the window
// sweep in place of the range set, shared with the tuning view's narrowed sweep; the peaks at the
// line's edges, the cable length, and the loss of an open line read over frequency and at the markers.
#include "../formdriver.h"
#include "../simwindow.h"
#include "core/cables.h"
#include "core/dtf.h"
#include "core/numtext.h"
#include "gui/dtfview.h"
#include "gui/mainform.h"
#include "tests/metatypes.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace test_windowdtf {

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

bool SameRequest(const orvi::TSweepRequest& A, const orvi::TSweepRequest& B) {
    return A.StartKHz == B.StartKHz && A.EndKHz == B.EndKHz && A.Steps == B.Steps;
}

} // namespace

class TestWindowDtf : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QStringList errors;

    QString Conf() const { return dir.filePath("orvivna.conf"); }

    std::unique_ptr<TMainForm> Window(const orvi::sim::TSimulator& Sim) {
        return ShowWithPort(Sim.SlavePath(), WithSettings(Conf()));
    }

    // View > Distance to fault, shown.
    static TDtfView* Open(TMainForm& Form) {
        Control<QAction>(Form, "actDistanceToFault")->trigger();
        auto* view = Form.findChild<TDtfView*>(QStringLiteral("DtfView"));
        return view && QTest::qWaitForWindowExposed(view) ? view : nullptr;
    }

    // The simulated line, the window on it and the view opened there; View is null when either never
    // came up. The window goes before the simulator it sweeps.
    struct TOpened {
        std::unique_ptr<orvi::sim::TSimulator> Sim;
        std::unique_ptr<TMainForm> Form;
        TDtfView* View = nullptr;
    };
    TOpened Opened(const TFeedLine& Line) {
        TOpened opened{StartedSim(Line), nullptr, nullptr};
        opened.Form = Window(*opened.Sim);
        if (opened.Form) opened.View = Open(*opened.Form);
        return opened;
    }

    // Start pressed; true once the view has transformed a sweep of the plan's request.
    static bool Transformed(TMainForm& Form, const TDtfView& View) {
        if (!Form.Session().Running()) Control<QPushButton>(Form, "btnStart")->click();
        const orvi::THarmonicPlan& plan = View.Plan();
        return QTest::qWaitFor(
            [&] {
                return View.Transformed() && SameRequest(Form.Session().Measurement().Request(),
                                                         {plan.StartKHz, plan.EndKHz, plan.Steps, 0});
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
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
    }
    void cleanup() {
        TDialogs::ErrorBoxHook = nullptr;
        TDialogs::WarningBoxHook = nullptr;
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    // Opening sweeps the harmonic plan of the distance and the highest frequency given in place of the
    // range and steps set, which stay in the edits and the settings file throughout; each change plans
    // anew, a refused one changes nothing; closing sweeps the range and steps set again, those the user
    // set meanwhile too.
    void harmonicSweepInPlaceOfTheRange() {
        auto [sim, form, view] = Opened(Line({{10, 50}}, 0.66, TLineEnd::Open));
        QVERIFY(view);
        const auto planned = [&](double Metres, double Vf, int32_t Top) {
            const orvi::THarmonicPlan plan = orvi::PlanHarmonicSweep(Metres, Vf, kClockHz, Top);
            return orvi::TSweepRequest{plan.StartKHz, plan.EndKHz, plan.Steps, 0};
        };
        // The user's range in the edits and the settings file.
        const auto usersRange = [&](const QString& Steps) {
            QSettings stored(Conf(), QSettings::IniFormat);
            return Control<QLineEdit>(*form, "eFstart")->text() == "1" &&
                   Control<QLineEdit>(*form, "eFend")->text() == "30" &&
                   Control<QLineEdit>(*form, "eSteps")->text() == Steps &&
                   stored.value("sweep/start").toString() == "1" &&
                   stored.value("sweep/end").toString() == "30" &&
                   stored.value("sweep/steps").toString() == Steps;
        };
        QVERIFY(SameRequest(NextRequest(*form),
                            planned(orvi::kDefaultMaxDistanceMetres, 0.66, orvi::kEndMaxKHz)));
        QVERIFY(view->Sweeping());
        QVERIFY(usersRange("100"));

        QVERIFY(EnterSetting(*view, "eDtfTop", "40.1"));
        QVERIFY(EnterSetting(*view, "eDtfDistance", "122.5"));
        const orvi::TSweepRequest grid = NextRequest(*form);
        QVERIFY(SameRequest(grid, {100, 40100, 400, 0}));
        QVERIFY(orvi::HarmonicStepHz(grid.StartKHz, grid.EndKHz, grid.Steps, kClockHz));
        QVERIFY(usersRange("100"));
        // In feet: the same distance, the same sweep.
        QVERIFY(Pick(*view, "cbDtfUnit", Qt::Key_End));
        QCOMPARE(In<QLineEdit>(*view, "eDtfDistance")->text(), QString("401.9"));
        QVERIFY(SameRequest(NextRequest(*form), grid));
        // Refused values and refused plans are said below the plot; the edit shows the value in use, and
        // the sweep stays as it is.
        const struct {
            const char* Edit;
            const char* Typed;
            QString Message;
            QString Kept;
        } refusals[] = {{"eDtfDistance", "0", "The longest distance must be a length above 0.", "401.9"},
                        {"eDtfDistance", "0.1",
                         "A step of 40.1 MHz leaves fewer than 2 steps below 40.1 MHz: give a longer "
                         "distance.",
                         "401.9"},
                        {"eDtfTop", "250", "Frequency can not be higher than 200 MHz.", "40.1"},
                        {"eDtfTop", "0.2",
                         "A step of 0.1 MHz leaves fewer than 2 steps below 0.2 MHz: give a longer distance.",
                         "40.1"},
                        {"eDtfBeta", "25", "The window's beta must lie between 0 and 20.", "6"}};
        for (const auto& r : refusals) {
            QVERIFY(EnterSetting(*view, r.Edit, QString::fromLatin1(r.Typed)));
            QCOMPARE(Text(*view, "lblDtfSweep"), r.Message);
            QCOMPARE(In<QLineEdit>(*view, r.Edit)->text(), r.Kept);
            QVERIFY(SameRequest(NextRequest(*form), grid));
            QCOMPARE(view->Plan().EndKHz, 40100);
        }
        // A typed velocity factor plans for it, with the top in use.
        QVERIFY(Pick(*view, "cbDtfCable", Qt::Key_End));
        QVERIFY(EnterSetting(*view, "eDtfVF", "1.5"));
        QCOMPARE(Text(*view, "lblDtfSweep"), QString::fromStdString(orvi::VelocityFactorBounds()));
        QCOMPARE(In<QLineEdit>(*view, "eDtfVF")->text(), QString("0.66"));
        QVERIFY(EnterSetting(*view, "eDtfVF", "0.78"));
        QVERIFY(SameRequest(NextRequest(*form), planned(122.5, 0.78, 40100)));
        QVERIFY(usersRange("100"));

        view->close();
        QVERIFY(!view->Sweeping());
        QVERIFY(SameRequest(NextRequest(*form), {1000, 30000, 100, 0}));
        QVERIFY(usersRange("100"));

        // Open again; steps the user sets meanwhile are kept and swept when it closes.
        QVERIFY(Open(*form));
        QVERIFY(SameRequest(NextRequest(*form), planned(122.5, 0.78, 40100)));
        QVERIFY(EnterSetting(*form, "eSteps", "200"));
        QVERIFY(SameRequest(NextRequest(*form), planned(122.5, 0.78, 40100)));
        QVERIFY(usersRange("200"));
        view->close();
        QVERIFY(SameRequest(NextRequest(*form), {1000, 30000, 200, 0}));
    }

    // Closing the main window with the view open leaves the user's range remembered.
    void closingTheWindowKeepsTheRange() {
        auto sim = StartedSim(Line({{10, 50}}, 0.66, TLineEnd::Open));
        auto form = Window(*sim);
        QVERIFY(form);
        QVERIFY(Open(*form));
        QVERIFY(form->close());
        QSettings stored(Conf(), QSettings::IniFormat);
        QCOMPARE(stored.value("sweep/start").toString(), QString("1"));
        QCOMPARE(stored.value("sweep/end").toString(), QString("30"));
        QCOMPARE(stored.value("sweep/steps").toString(), QString("100"));
    }

    // The tuning view's narrowed sweep and the plan take the same place: the one asked for last is
    // swept, the other view is told, and the main status line names the one swept. Closing a view that
    // lost the place leaves the other's sweep.
    void tuningAndPlanTakeThePlaceFromEachOther() {
        auto [sim, form, view] = Opened(Line({{10, 50}}, 0.66, TLineEnd::Open));
        QVERIFY(view);
        const orvi::THarmonicPlan plan = view->Plan();
        const orvi::TSweepRequest grid{plan.StartKHz, plan.EndKHz, plan.Steps, 0};
        QVERIFY(SameRequest(NextRequest(*form), grid));
        Control<QPushButton>(*form, "btnStart")->click();
        QVERIFY(QTest::qWaitFor(
            [&] { return form->StatusText().startsWith("Planned for distance to fault"); }, 5000));

        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
        auto* tune = form->findChild<QWidget*>(QStringLiteral("TuneView"));
        QVERIFY(tune && QTest::qWaitForWindowExposed(tune));
        // A typed frequency to narrow about, entered with Return.
        auto* freq = In<QLineEdit>(*tune, "eTuneFreq");
        QApplication::setActiveWindow(tune);
        QVERIFY(QTest::qWaitForWindowActive(tune));
        freq->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(freq, "14.2");
        QTest::keyClick(freq, Qt::Key_Return);
        auto* narrow = In<QCheckBox>(*tune, "cbTuneNarrow");
        const auto tick = [&] {
            QTest::mouseClick(narrow, Qt::LeftButton, Qt::NoModifier,
                              QPoint(narrow->height() / 2, narrow->height() / 2));
        };
        const orvi::TNarrowBand band = orvi::NarrowAround(14.2);
        const orvi::TSweepRequest narrowed{band.StartKHz, band.EndKHz, band.Steps, 0};

        for (const bool closeView : {false, true}) {
            tick();
            QVERIFY(narrow->isChecked());
            QVERIFY(SameRequest(NextRequest(*form), narrowed));
            QVERIFY(!view->Sweeping());
            QVERIFY2(
                Text(*view, "lblDtfSweep")
                    .startsWith("The sweep is narrowed for tuning (View > Tune): press Sweep for distance"),
                qPrintable(Text(*view, "lblDtfSweep")));
            QVERIFY(In<QPushButton>(*view, "btnDtfSweep")->isEnabled());
            QVERIFY(
                QTest::qWaitFor([&] { return form->StatusText().startsWith("Narrowed for tuning"); }, 5000));
            if (closeView) {
                // The view that lost the place leaves the tuning view's sweep when it closes.
                view->close();
                QVERIFY(SameRequest(NextRequest(*form), narrowed));
                QVERIFY(narrow->isChecked());
                tick();
                QVERIFY(SameRequest(NextRequest(*form), {1000, 30000, 100, 0}));
                break;
            }
            QTest::mouseClick(In<QPushButton>(*view, "btnDtfSweep"), Qt::LeftButton);
            QVERIFY(view->Sweeping());
            QVERIFY(SameRequest(NextRequest(*form), grid));
            QVERIFY(!narrow->isChecked());
            QVERIFY(!In<QPushButton>(*view, "btnDtfSweep")->isEnabled());
            QVERIFY(QTest::qWaitFor(
                [&] { return form->StatusText().startsWith("Planned for distance to fault"); }, 5000));
            // The tuning view, closed without its narrowed sweep, leaves the plan.
            tune->close();
            QVERIFY(SameRequest(NextRequest(*form), grid));
            QApplication::setActiveWindow(form.get());
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
            QVERIFY(QTest::qWaitForWindowExposed(tune));
        }
        QCOMPARE(Control<QLineEdit>(*form, "eSteps")->text(), QString("100"));
    }

    // Every control of the view says what it does.
    void everyControlHasATooltip() {
        auto [sim, form, view] = Opened(Line({{10, 50}}, 0.66, TLineEnd::Open));
        QVERIFY(view);
        int controls = 0;
        for (QWidget* w : view->findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
                !qobject_cast<QComboBox*>(w))
                continue;
            if (qobject_cast<QComboBox*>(w->parentWidget())) continue;
            ++controls;
            QVERIFY2(!w->toolTip().isEmpty(), qPrintable(w->objectName()));
        }
        QCOMPARE(controls, 11);
    }

    // A calibration standard is measured over the range as set: the plan gives way, and the view says
    // why and offers to sweep it again.
    void standardTakesThePlace() {
        auto [sim, form, view] = Opened(Line({{10, 50}}, 0.66, TLineEnd::Open));
        QVERIFY(view && view->Sweeping());
        Control<QPushButton>(*form, "btnStart")->click();
        TDialogs::StandardPromptHook = [](const QString&) { return true; };
        form->findChild<QAction*>(QStringLiteral("actMeasureOpen"))->trigger();
        TDialogs::StandardPromptHook = nullptr;
        QVERIFY(!view->Sweeping());
        QVERIFY2(Text(*view, "lblDtfSweep")
                     .startsWith("A calibration standard is measured over the range as set: press Sweep for "
                                 "distance"),
                 qPrintable(Text(*view, "lblDtfSweep")));
        QVERIFY(SameRequest(NextRequest(*form), {1000, 30000, 100, 0}));
        QVERIFY(!form->StatusText().startsWith("Planned for distance to fault"));
        Control<QPushButton>(*form, "btnStart")->click();
        // Stopped before it was taken: the status line says the standard is cancelled.
        QVERIFY2(form->StatusText().contains("The measurement of the open is cancelled"),
                 qPrintable(form->StatusText()));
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
        QTest::newRow("read at VF 0.78, planned for it: every distance 0.78/0.66 times")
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
        auto [sim, form, view] = Opened(line);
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
        auto* useAsFeedLine = In<QPushButton>(*view, "btnDtfFeedLine");
        QVERIFY(!useAsFeedLine->isEnabled());
        QTest::mouseClick(In<QPushButton>(*view, "btnDtfCableLength"), Qt::LeftButton);
        QVERIFY(view->CableLength());
        const double metres = view->CableLength()->Metres;
        // The line measured, handed over as the feed line: its length, and the cable chosen.
        QVERIFY(useAsFeedLine->isEnabled());
        QTest::mouseClick(useAsFeedLine, Qt::LeftButton);
        const std::optional<orvi::TFeedLine>& feed = form->Session().FeedLine();
        QVERIFY(feed);
        QCOMPARE(feed->Metres, metres);
        QCOMPARE(feed->Cable.VelocityFactor, view->VelocityFactor());
        QCOMPARE(QString::fromStdString(feed->Cable.Name), vf.isEmpty() ? QString("RG-58") : QString());
        QVERIFY2(
            Text(*view, "lblDtfCable")
                .endsWith("Taken off as the feed line: " + QString::fromStdString(orvi::FeedLineText(*feed))),
            qPrintable(Text(*view, "lblDtfCable")));
        QVERIFY(form->Session().SetFeedLine(std::nullopt).empty());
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
        // In feet the length is told in feet, as every other distance.
        QVERIFY(Pick(*view, "cbDtfUnit", Qt::Key_End));
        QVERIFY2(Text(*view, "lblDtfCable")
                     .startsWith(QString("Cable length: %1 ft (")
                                     .arg(QString::fromStdString(
                                         orvi::FormatFixed(view->CableLength()->Metres / 0.3048, 2)))),
                 qPrintable(Text(*view, "lblDtfCable")));
        // Another velocity factor: the length is measured again with it, and told so.
        if (!vf.isEmpty()) return;
        QVERIFY(Pick(*view, "cbDtfCable", Qt::Key_End));
        QVERIFY(EnterSetting(*view, "eDtfVF", "0.78"));
        QVERIFY(view->CableLength());
        const double scaled = view->CableLength()->Metres;
        QVERIFY2(std::fabs(scaled - edges[0] * 0.78 / 0.66) <= std::min(resolution, within) * 0.78 / 0.66,
                 qPrintable(QString::number(scaled)));
        QVERIFY2(Text(*view, "lblDtfCable")
                     .startsWith(QString("Cable length: %1 ft (")
                                     .arg(QString::fromStdString(orvi::FormatFixed(scaled / 0.3048, 2)))),
                 qPrintable(Text(*view, "lblDtfCable")));
    }

    // Return loss over distance: 0 dB at the top, the far end's reflection reaching up towards it and
    // the matched line in between lying low; the marker reads the return loss of its reflection.
    void returnLossOverDistance() {
        auto [sim, form, view] = Opened(Line({{12.3, 50}}, 0.66, TLineEnd::Impedance, 200));
        QVERIFY(view);
        QVERIFY(EnterSetting(*view, "eDtfDistance", "20"));
        QVERIFY(Transformed(*form, *view));
        QVERIFY(Pick(*view, "cbDtfShow", Qt::Key_Down));
        QVERIFY(Pick(*view, "cbDtfShow", Qt::Key_Down));
        QCOMPARE(In<QComboBox>(*view, "cbDtfShow")->currentText(), QString("Return loss over distance, dB"));
        const QRectF area = view->CurveArea();
        const QImage& picture = view->Picture();
        const qreal ratio = picture.devicePixelRatio();
        // The highest pixel of the trace's red in a column.
        const auto topOfTrace = [&](double Metres) {
            const int x = qRound(view->ColumnOfMetres(Metres) * ratio);
            for (int y = qRound((area.top() + 1.0) * ratio); y < qRound(area.bottom() * ratio); ++y) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 110 && c.blue() < 110) return y / ratio;
            }
            return -1.0;
        };
        const double atEnd = topOfTrace(12.3);
        const double between = topOfTrace(6.0);
        QVERIFY2(atEnd > 0 && atEnd < area.top() + 0.4 * area.height(), qPrintable(QString::number(atEnd)));
        QVERIFY2(between > area.top() + 0.5 * area.height(), qPrintable(QString::number(between)));
        QTest::mouseClick(In<QWidget>(*view, "DtfPlot"), Qt::LeftButton, Qt::NoModifier,
                          QPoint(qRound(view->ColumnOfMetres(12.3)), qRound(area.center().y())));
        const QRegularExpressionMatch told =
            QRegularExpression("reflection ([-+][0-9.]+) \\(return loss ([0-9.]+) dB\\)")
                .match(Text(*view, "lblDtfMarker"));
        QVERIFY2(told.hasMatch(), qPrintable(Text(*view, "lblDtfMarker")));
        QVERIFY(told.captured(1).toDouble() > 0.3);
        QVERIFY(std::fabs(told.captured(2).toDouble() -
                          orvi::DistanceReturnLossDb(told.captured(1).toDouble())) < 0.2);
    }

    // The cable length, once measured, is measured again from each sweep after: a line changed on the
    // port is told at once, never the length of the line before.
    void cableLengthFollowsTheLine() {
        auto [sim, form, view] = Opened(Line({{12.3, 50}}, 0.66, TLineEnd::Open));
        QVERIFY(view);
        QVERIFY(Transformed(*form, *view));
        QTest::mouseClick(In<QPushButton>(*view, "btnDtfCableLength"), Qt::LeftButton);
        QVERIFY2(Text(*view, "lblDtfCable").startsWith("Cable length: 12.3"),
                 qPrintable(Text(*view, "lblDtfCable")));
        const struct {
            TFeedLine Line;
            const char* Told;
        } lines[] = {{Line({{20.0, 50}}, 0.66, TLineEnd::Short), "Cable length: 20.0"},
                     {Line({{7.0, 50}}, 0.66, TLineEnd::Open), "Cable length: 7.0"}};
        for (const auto& line : lines) {
            const uint64_t before = form->Session().Measurement().SweepsTaken();
            sim->SetLoad(line.Line);
            // Two sweeps on: the first may have been asked of the line before.
            QVERIFY(QTest::qWaitFor([&] { return form->Session().Measurement().SweepsTaken() >= before + 2; },
                                    20000));
            QVERIFY2(Text(*view, "lblDtfCable").startsWith(QString::fromLatin1(line.Told)),
                     qPrintable(Text(*view, "lblDtfCable")));
        }
    }

    // A marker within a shorter longest distance stays where it is; one beyond it is cleared, as the
    // main window's markers are by a range they fall outside.
    void markerBeyondTheDistanceIsCleared() {
        auto [sim, form, view] = Opened(Line({{12.3, 50}}, 0.66, TLineEnd::Open));
        QVERIFY(view);
        QVERIFY(EnterSetting(*view, "eDtfDistance", "20"));
        QVERIFY(Transformed(*form, *view));
        const QRectF area = view->CurveArea();
        QTest::mouseClick(In<QWidget>(*view, "DtfPlot"), Qt::LeftButton, Qt::NoModifier,
                          QPoint(qRound(view->ColumnOfMetres(12.3)), qRound(area.center().y())));
        const double at = view->MarkerMetres();
        QVERIFY2(std::fabs(at - 12.3) < 0.1, qPrintable(QString::number(at)));
        QVERIFY(EnterSetting(*view, "eDtfDistance", "15"));
        QCOMPARE(view->MarkerMetres(), at);
        QVERIFY(Text(*view, "lblDtfMarker").startsWith("Marker: 12."));
        QVERIFY(EnterSetting(*view, "eDtfDistance", "10"));
        QCOMPARE(view->MarkerMetres(), -1.0);
        QCOMPARE(Text(*view, "lblDtfMarker"), QString("Marker: click the plot"));
    }

    // Each axis line's label is its value: the step response's grid stands on whole steps of its scale,
    // zero among them, whatever its ends; and the last distance's label stays whole inside the picture.
    void axesLabelTheirLines() {
        auto [sim, form, view] = Opened(Line({{12.3, 50}}, 0.66, TLineEnd::Impedance, 200));
        QVERIFY(view);
        QVERIFY(EnterSetting(*view, "eDtfTop", "40.1"));
        QVERIFY(EnterSetting(*view, "eDtfDistance", "122.5"));
        QVERIFY(Transformed(*form, *view));
        QVERIFY(Pick(*view, "cbDtfShow", Qt::Key_Down));
        const QRectF area = view->CurveArea();
        const auto inked = [](const QImage& Image, int X, int Y) { return qGray(Image.pixel(X, Y)) < 250; };
        {
            // Beyond the far end the step response stands near +0.57, far from zero: the pixels of the
            // row at zero there are the grid line's.
            const QImage& picture = view->Picture();
            const qreal ratio = picture.devicePixelRatio();
            const int zero = qRound(area.center().y() * ratio);
            const int from = qRound(view->ColumnOfMetres(30.0) * ratio);
            const int to = qRound((area.right() - 2.0) * ratio);
            int lined = 0;
            for (int x = from; x < to; ++x)
                lined +=
                    inked(picture, x, zero - 1) || inked(picture, x, zero) || inked(picture, x, zero + 1);
            QVERIFY2(lined > 0.9 * (to - from), qPrintable(QString("%1 of %2").arg(lined).arg(to - from)));
        }
        // 10000 m: its label stands at the right end of the axis, and nothing of it is cut off there.
        QVERIFY(Pick(*view, "cbDtfShow", Qt::Key_Home));
        QVERIFY(EnterSetting(*view, "eDtfDistance", "10000"));
        const QImage& picture = view->Picture();
        const qreal ratio = picture.devicePixelRatio();
        for (int x = picture.width() - 2; x < picture.width(); ++x)
            for (int y = qRound((area.bottom() + 1.0) * ratio); y < qRound((area.bottom() + 18.0) * ratio);
                 ++y)
                QVERIFY2(!inked(picture, x, y), qPrintable(QString("ink at %1, %2").arg(x).arg(y)));
    }

    // A clock typed while the plan is swept is checked against the plan's frequencies as well: a clock
    // the plan does not fit below is refused and the plan is swept as before. Without the plan it is
    // taken, and the view plans below it.
    void clockBelowThePlanIsRefused() {
        auto [sim, form, view] = Opened(Line({{10, 50}}, 0.66, TLineEnd::Open));
        QVERIFY(view);
        const orvi::TSweepRequest planned = NextRequest(*form);
        QVERIFY(planned.EndKHz > 150000);
        QVERIFY(EnterSetting(*form, "eDDSFreq", "150000000"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("Planned for distance to fault (View > Distance to fault): At a DDS "
                                      "clock of 150000000 Hz the end frequency "),
                 qPrintable(errors[0]));
        errors.clear();
        QCOMPARE(Control<QLineEdit>(*form, "eDDSFreq")->text(), QString("400000000"));
        QVERIFY(SameRequest(NextRequest(*form), planned));
        QCOMPARE(NextRequest(*form).ClockHz, kClockHz);

        view->close();
        QVERIFY(EnterSetting(*form, "eDDSFreq", "150000000"));
        QVERIFY(errors.isEmpty());
        QCOMPARE(NextRequest(*form).ClockHz, 150000000);
        QVERIFY(Open(*form));
        const orvi::TSweepRequest below = NextRequest(*form);
        QVERIFY(below.EndKHz <= 150000);
        QVERIFY(orvi::HarmonicStepHz(below.StartKHz, below.EndKHz, below.Steps, 150000000));
    }

    // The user's cable list in the settings folder takes the built-in one's place; a bad line is told
    // once, with its number, and the good ones are offered.
    void usersCableList() {
        QFile file(dir.filePath("cables.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# mine\nShack coax | 0.8 | 50 | 10:3 100:10\nBroken | 1.5 | 50 | 10:3\n");
        file.close();
        QStringList told;
        TDialogs::WarningBoxHook = [&](const QString& m) { told << m; };
        auto [sim, form, view] = Opened(Line({{10, 50}}, 0.66, TLineEnd::Open));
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
        TDialogs::WarningBoxHook = nullptr;
    }

    // A name as long as the list takes is elided in the choice, in full in its tip, and widens the
    // view no more than the built-in list, none of whose names is elided.
    void longCableNameIsElided() {
        int builtInWidth = 0;
        {
            auto [sim, form, view] = Opened(Line({{10, 50}}, 0.66, TLineEnd::Open));
            QVERIFY(view);
            auto* cables = In<QComboBox>(*view, "cbDtfCable");
            for (int i = 0; i < cables->count(); ++i)
                QVERIFY2(!cables->itemText(i).contains(QChar(0x2026)), qPrintable(cables->itemText(i)));
            builtInWidth = view->sizeHint().width();
        }
        const QString name(int(orvi::kMaxCableNameChars), 'W');
        QFile file(dir.filePath("cables.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((name + " | 0.66 | 50 | 10:3\n").toUtf8());
        file.close();
        auto [sim, form, view] = Opened(Line({{10, 50}}, 0.66, TLineEnd::Open));
        QFile::remove(dir.filePath("cables.txt"));
        QVERIFY(view);
        auto* cables = In<QComboBox>(*view, "cbDtfCable");
        QVERIFY2(cables->itemText(0).startsWith("WW") && cables->itemText(0).contains(QChar(0x2026)) &&
                     cables->itemText(0).endsWith("  (VF 0.66)"),
                 qPrintable(cables->itemText(0)));
        QCOMPARE(cables->itemData(0, Qt::ToolTipRole).toString(), name);
        QVERIFY2(view->sizeHint().width() <= builtInWidth,
                 qPrintable(QString("%1 against %2").arg(view->sizeHint().width()).arg(builtInWidth)));
    }

    // An open 30 m line: half the return loss at every point within 0.3 dB of the model's loss, read
    // at the view's marker and at the plot's marker 1, beside the cable list's figure.
    void lossOfAnOpenLine() {
        const TFeedLine line = Line({{30, 50}}, 0.66, TLineEnd::Open);
        auto [sim, form, view] = Opened(line);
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
} // namespace test_windowdtf
#include "test_windowdtf.moc"
