// SPDX-License-Identifier: GPL-3.0-or-later
// View > Tune: its digits are marker 1's read-out (or the point at a typed frequency) at every sweep,
// X with the sign the Smith chart tells; its bar follows the SWR from sweep to sweep; Narrow puts a
// narrowed request on the wire through the checks of typed values, and unticking it or closing the
// view gives the range and steps back.
#include "../formdriver.h"
#include "../simwindow.h"
#include "core/plotgeometry.h"
#include "core/readouts.h"
#include "core/request.h"
#include "core/tuning.h"
#include "gui/mainform.h"
#include "gui/smithview.h"
#include "gui/tuneview.h"
#include "tests/metatypes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <numbers>

namespace test_tuneview {

namespace {

constexpr double kDDSStep = 10737.41824; // 400 MHz clock
constexpr int32_t kClockHz = 400000000;
const QString kNoValue = QStringLiteral("\u2013");

// View > Tune by its key, as the user opens it.
TTuneView* OpenTune(TMainForm& Form) {
    QApplication::setActiveWindow(&Form);
    if (!QTest::qWaitForWindowActive(&Form)) return nullptr;
    QTest::keyClick(&Form, Qt::Key_T, Qt::ControlModifier);
    auto* view = Form.findChild<TTuneView*>(QStringLiteral("TuneView"));
    return view && view->isVisible() && QTest::qWaitForWindowExposed(view) ? view : nullptr;
}

QString Text(const QWidget& Parent, const char* Name) {
    const auto* label = Parent.findChild<QLabel*>(QString::fromLatin1(Name));
    return label ? label->text() : QStringLiteral("(no %1)").arg(Name);
}

// The tuning view's digits and marker 1's row, side by side: frequency, SWR, R, |X|.
QStringList TuneDigits(const TTuneView& View) {
    return {Text(View, "lblTuneFreq"), Text(View, "lblTuneSWR"), Text(View, "lblTuneR"),
            Text(View, "lblTuneX")};
}
QStringList Marker1Row(const TMainForm& Form) {
    return {Text(Form, "marker1_F"), Text(Form, "marker1_SWR"), Text(Form, "marker1_Rs"),
            Text(Form, "marker1_Xs")};
}

int Column(const TMainForm& Form, int32_t Index) {
    const QWidget* panel = Control<QWidget>(Form, QStringLiteral("Panel"));
    return orvi::MarkerLineX(Index, Form.Session().Measurement().Request().Steps,
                             orvi::FrameForPanel(panel->width(), panel->height()));
}

// A click on a check box's indicator, as the user ticks it.
void Tick(QCheckBox* Box) {
    QTest::mouseClick(Box, Qt::LeftButton, Qt::NoModifier, QPoint(Box->height() / 2, Box->height() / 2));
}

// Enter in the view's frequency edit after typing Text.
void TypeFrequency(TTuneView& View, const QString& Text) {
    auto* edit = View.findChild<QLineEdit*>(QStringLiteral("eTuneFreq"));
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, Text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// A sweep of the same impedance at every point, read through the simulator's perfect bridge.
std::vector<uint8_t> ImpedanceSweep(int32_t Steps, std::complex<double> Ohms) {
    const orvi::sim::TWords w = orvi::sim::ReflectionToWords((Ohms - 50.0) / (Ohms + 50.0));
    return SweepBytes(Steps, [&](int32_t) { return std::pair{int(w.Phase), int(w.Magnitude)}; });
}

bool Sent(const orvi::sim::TSimulator& Sim, int32_t Start, int32_t End, int32_t Steps, size_t From = 0) {
    const orvi::TRequestWords words = orvi::RequestWords(Start, End, Steps, kDDSStep);
    const std::vector<orvi::sim::TSweepRequest> requests = Sim.Requests();
    for (size_t i = From; i < requests.size(); ++i)
        if (requests[i].StartWord == words.Start && requests[i].StepWord == words.Step &&
            requests[i].Steps == Steps)
            return true;
    return false;
}

} // namespace

class TestTuneView : public QObject {
    Q_OBJECT

    QStringList errors;

private slots:
    void init() {
        errors.clear();
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
    }
    void cleanup() { TDialogs::ErrorBoxHook = nullptr; }

    // Every control of the view, and its trend bar, says what it does.
    void everyControlHasATooltip() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        TTuneView* view = OpenTune(form);
        QVERIFY(view);
        int controls = 0;
        for (QWidget* w : view->findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
                w->objectName() != QStringLiteral("TuneTrend"))
                continue;
            ++controls;
            QVERIFY2(!w->toolTip().isEmpty(), qPrintable(w->objectName()));
        }
        QCOMPARE(controls, 7);
    }

    // A trap on the simulator: at every sweep the digits are marker 1's read-out, and X carries the
    // sign the Smith chart tells for that point (inductive below the trap's resonance).
    void digitsAreMarker1s() {
        TSimWindow form(orvi::sim::TLoadModel::Parallel);
        QVERIFY(ShowActive(form));
        QVERIFY(EnterSetting(form, "eFstart", "1"));
        QVERIFY(EnterSetting(form, "eFend", "30"));
        QVERIFY(StartSweeping(form, 500));
        // Point 100: 6.8 MHz, below the resonance at 10 MHz.
        ClickPlot(form, Qt::LeftButton, Column(form, 100));
        QCOMPARE(Text(form, "marker1_F"), QStringLiteral("6.800"));

        TTuneView* view = OpenTune(form);
        QVERIFY(view);
        for (int sweeps = 0; sweeps < 3; ++sweeps) {
            const uint64_t now = form.Session().Link().SweepsDelivered();
            QVERIFY(QTest::qWaitFor([&] { return form.Session().Link().SweepsDelivered() > now; }, 10000));
            QCOMPARE(TuneDigits(*view), Marker1Row(form));
            // The dip's frequency beside the marker's: the Values frame's lowest SWR.
            QCOMPARE(Text(*view, "lblTuneDip"), Text(form, "lowswr_F"));
        }
        QVERIFY(!TuneDigits(*view).contains(kNoValue));
        QVERIFY(Text(*view, "lblTuneDip") != Text(*view, "lblTuneFreq"));

        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        auto* smith = form.findChild<TSmithView*>(QStringLiteral("SmithView"));
        QVERIFY(smith && smith->Signs().size() == 500);
        const orvi::TToldSign told = smith->Signs()[100];
        QCOMPARE(told.Sign, orvi::TSign::Positive);
        QCOMPARE(Text(*view, "lblTuneSignedX"),
                 QString::fromStdString(orvi::SignedXText(form.Points().Get(100)->FXs, told)));
        QVERIFY2(Text(*view, "lblTuneSignedX").contains("inductive"),
                 qPrintable(Text(*view, "lblTuneSignedX")));
        Control<QPushButton>(form, "btnStart")->click();
        QCOMPARE(errors, QStringList());
    }

    // An instrument that goes deaf, sends what is not its data, or hangs up: the digits stay as the
    // last sweep left them but greyed, and the view says what happened in the status line's words;
    // the next sweep shown makes them live again.
    void greyedAfterAFault_data() {
        QTest::addColumn<orvi::sim::TFaults>("faults");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("recovers");
        orvi::sim::TFaults deaf;
        deaf.Silent = true;
        orvi::sim::TFaults foreign;
        foreign.SpoilSamples = 100;
        orvi::sim::TFaults hangUp;
        hangUp.HangUpAfter = 1;
        QTest::newRow("deaf") << deaf << "No answer from the instrument for " << true;
        QTest::newRow("not its data")
            << foreign << "The reply does not look like the instrument's data" << true;
        QTest::newRow("hangs up") << hangUp << "Stopped: " << false;
    }
    void greyedAfterAFault() {
        QFETCH(orvi::sim::TFaults, faults);
        QFETCH(QString, told);
        QFETCH(bool, recovers);
        TSimWindow form(orvi::sim::TLoadModel::Resonant);
        QVERIFY(ShowActive(form));
        QVERIFY(StartSweeping(form, 500));
        // Near the dip, where the row's cells hold every digit the view shows.
        ClickPlot(form, Qt::LeftButton, Column(form, 236));
        TTuneView* view = OpenTune(form);
        QVERIFY(view);
        const auto* swr = view->findChild<QLabel*>(QStringLiteral("lblTuneSWR"));
        const auto live = [&] {
            return swr->isEnabled() && TuneDigits(*view) == Marker1Row(form) &&
                   !Text(*view, "lblTuneStatus").contains(told);
        };
        QVERIFY(QTest::qWaitFor(live, 10000));
        // A run's end comes with a box; the view says it already while the box is up.
        QString toldAtBox;
        TDialogs::ErrorBoxHook = [&](const QString& m) {
            errors << m;
            toldAtBox = swr->isEnabled() ? QString() : Text(*view, "lblTuneStatus");
        };
        form.Sim().SetFaults(faults);
        QVERIFY2(QTest::qWaitFor([&] { return Text(*view, "lblTuneStatus").startsWith(told); }, 10000),
                 qPrintable(Text(*view, "lblTuneStatus")));
        QVERIFY(!swr->isEnabled());
        QVERIFY(!view->findChild<QLabel*>(QStringLiteral("lblTuneTrend"))->isEnabled());
        QCOMPARE(TuneDigits(*view), Marker1Row(form));
        QVERIFY2(form.StatusText().contains(told), qPrintable(form.StatusText()));
        QCOMPARE(errors.isEmpty(), recovers);
        if (!recovers) {
            QVERIFY2(toldAtBox.startsWith(told), qPrintable(toldAtBox));
            return;
        }
        form.Sim().SetFaults({});
        QVERIFY2(QTest::qWaitFor(live, 20000), qPrintable(Text(*view, "lblTuneStatus")));
        Control<QPushButton>(form, "btnStart")->click();
    }

    // Sweep by sweep at marker 1: the bar shows the SWR falling, steady, rising.
    void barFollowsTheSwr() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        TTuneView* view = OpenTune(form);
        QVERIFY(view);
        QCOMPARE(Text(*view, "lblTuneSWR"), kNoValue);
        QVERIFY(Text(*view, "lblTuneStatus").contains("press Start"));
        const orvi::TSweepRequest request{1000, 30000, 100, kClockHz};
        DeliverSweep(form, request, ImpedanceSweep(100, 150.0)); // SWR 3
        QVERIFY(Text(*view, "lblTuneStatus").contains("Marker 1 is off"));
        ClickPlot(form, Qt::LeftButton, Column(form, 40));
        QCOMPARE(TuneDigits(*view), Marker1Row(form));
        QCOMPARE(Text(*view, "lblTuneTrend"), QStringLiteral("SWR steady"));

        struct TStep {
            double Ohms;
            const char* Swr;
            orvi::TTrendWay Way;
            const char* Trend;
        };
        using W = orvi::TTrendWay;
        const TStep steps[] = {{100.0, "2.00", W::Falling, "SWR falling"},
                               {100.0, "2.00", W::Steady, "SWR steady"},
                               {75.0, "1.50", W::Falling, "SWR falling"},
                               {125.0, "2.50", W::Rising, "SWR rising"}};
        for (const TStep& s : steps) {
            DeliverSweep(form, request, ImpedanceSweep(100, s.Ohms));
            QCOMPARE(Text(*view, "lblTuneSWR"), QString::fromLatin1(s.Swr));
            QCOMPARE(view->Trend().Way, s.Way);
            QCOMPARE(Text(*view, "lblTuneTrend"), QString::fromLatin1(s.Trend));
        }
        // 1.5 to 2.5: twice the excess, the bar full.
        QCOMPARE(view->Trend().Share, 1.0);
    }

    // Narrow puts 20 steps over +-1 % about marker 1 on the wire, the settings staying as they are;
    // unticking it gives them back, ticking it again narrows again, closing the view gives them back.
    void narrowAndBack() {
        TSimWindow form(orvi::sim::TLoadModel::Resonant);
        const orvi::sim::TSimulator& sim = form.Sim();
        QVERIFY(ShowActive(form));
        QVERIFY(EnterSetting(form, "eFstart", "1"));
        QVERIFY(EnterSetting(form, "eFend", "30"));
        QVERIFY(EnterSetting(form, "eSteps", "500"));
        QVERIFY(StartSweeping(form, 500));
        ClickPlot(form, Qt::LeftButton, Column(form, 227)); // 14.166 MHz
        const double at = form.Points().Get(227)->FFrequency;
        const orvi::TNarrowBand band = orvi::NarrowAround(at);
        QCOMPARE(band, (orvi::TNarrowBand{14024, 14308, 20}));

        TTuneView* view = OpenTune(form);
        QVERIFY(view);
        auto* narrow = view->findChild<QCheckBox*>(QStringLiteral("cbTuneNarrow"));
        const auto narrowed = [&](size_t From) {
            return QTest::qWaitFor(
                [&] {
                    return Sent(sim, band.StartKHz, band.EndKHz, band.Steps, From) &&
                           form.Session().Measurement().Request().Steps == band.Steps;
                },
                10000);
        };
        const auto back = [&](size_t From) {
            return QTest::qWaitFor(
                [&] {
                    return Sent(sim, 1000, 30000, 500, From) &&
                           form.Session().Measurement().Request().Steps == 500;
                },
                10000);
        };
        for (const bool close : {false, true}) {
            const size_t before = sim.RequestCount();
            Tick(narrow);
            QVERIFY(narrow->isChecked());
            QVERIFY(narrowed(before));
            QCOMPARE(form.Session().Measurement().Request().StartKHz, band.StartKHz);
            QCOMPARE(form.Session().Measurement().Request().EndKHz, band.EndKHz);
            // The settings are the user's still.
            QCOMPARE(Control<QLineEdit>(form, "eFstart")->text(), QStringLiteral("1"));
            QCOMPARE(Control<QLineEdit>(form, "eSteps")->text(), QStringLiteral("500"));
            QVERIFY(Text(*view, "lblTuneStatus").contains("Narrowed to 14.024\u201314.308 MHz, 20 steps"));
            QVERIFY(
                QTest::qWaitFor([&] { return form.StatusText().startsWith("Narrowed for tuning"); }, 2000));
            // Marker 1 stays on its frequency, now the narrowed sweep's middle point.
            QCOMPARE(Text(form, "marker1_F"), QString::fromStdString(orvi::FormatReadout(at, 3)));
            QCOMPARE(TuneDigits(*view), Marker1Row(form));

            const size_t narrowedAt = sim.RequestCount();
            if (close)
                view->close();
            else
                Tick(narrow);
            QVERIFY(!narrow->isChecked());
            QVERIFY(back(narrowedAt));
            const orvi::TSweepRequest next = NextRequest(form);
            QCOMPARE(next.StartKHz, 1000);
            QCOMPARE(next.EndKHz, 30000);
            QCOMPARE(next.Steps, 500);
            if (!close) QVERIFY(!Text(*view, "lblTuneStatus").contains("Narrowed"));
        }
        QVERIFY(!view->isVisible());

        // Zoom sweeps the band between the markers, not the narrowed one: narrowing ends.
        QCOMPARE(OpenTune(form), view);
        size_t before = sim.RequestCount();
        Tick(narrow);
        QVERIFY(narrowed(before));
        ClickPlot(form, Qt::RightButton, Column(form, 15));
        QVERIFY(Control<QLabel>(form, "marker2_F")->text().toDouble() > at);
        before = sim.RequestCount();
        Control<QPushButton>(form, "btnZoom")->click();
        QVERIFY(!narrow->isChecked());
        const orvi::TSweepRequest zoomed = NextRequest(form);
        QCOMPARE(zoomed.Steps, 500);
        QCOMPARE(zoomed.StartKHz, int32_t(std::lround(at * 1000)));
        QCOMPARE(QString::number(zoomed.EndKHz / 1000.0, 'f', 3), Control<QLabel>(form, "marker2_F")->text());
        QVERIFY(!form.StatusText().contains("Narrowed"));

        Control<QPushButton>(form, "btnStart")->click();
        QCOMPARE(errors, QStringList());
    }

    // A typed frequency (a comma taken as the point) reads out the point nearest it, on a sweep either
    // way; one outside the sweep reads out nothing, and narrowing about one the settings refuse is
    // refused as a typed value would be, the request left as it was.
    void typedFrequency_data() {
        QTest::addColumn<int32_t>("start");
        QTest::addColumn<int32_t>("end");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("point");
        QTest::addColumn<QString>("outside");
        // 14.2 MHz is 227.6 steps of 58 kHz above 1 MHz: point 228, 14.224 MHz.
        QTest::newRow("upward, a comma") << 1000 << 30000 << "14,2" << 228 << "190";
        // ... and 272.4 steps below 30 MHz: point 272, the same 14.224 MHz.
        QTest::newRow("downward") << 30000 << 1000 << "14.2" << 272 << "0.5";
    }
    void typedFrequency() {
        QFETCH(int32_t, start);
        QFETCH(int32_t, end);
        QFETCH(QString, typed);
        QFETCH(int, point);
        QFETCH(QString, outside);
        TMainForm form;
        QVERIFY(ShowActive(form));
        TTuneView* view = OpenTune(form);
        QVERIFY(view);
        const orvi::TSweepRequest request{start, end, 500, kClockHz};
        DeliverSweep(form, request, ImpedanceSweep(500, {30.0, 20.0}));
        TypeFrequency(*view, typed);
        QVERIFY(view->findChild<QRadioButton*>(QStringLiteral("rbTuneTyped"))->isChecked());
        QCOMPARE(Text(*view, "lblTuneFreq"), QStringLiteral("14.224"));
        QCOMPARE(Text(*view, "lblTuneSWR"),
                 QString::fromStdString(orvi::FormatReadout(form.Points().Get(point)->FSWR, 2)));
        QCOMPARE(Text(*view, "lblTuneStatus"), QString());

        TypeFrequency(*view, outside);
        QCOMPARE(Text(*view, "lblTuneSWR"), kNoValue);
        QVERIFY(Text(*view, "lblTuneStatus").contains(outside + " MHz lies outside the sweep on screen"));
        TypeFrequency(*view, QStringLiteral("190"));
        const orvi::TSweepRequest set = NextRequest(form);
        auto* narrow = view->findChild<QCheckBox*>(QStringLiteral("cbTuneNarrow"));
        Tick(narrow);
        QCOMPARE(errors, QStringList{"Frequency can not be higher than 180 MHz."});
        QVERIFY(!narrow->isChecked());
        QCOMPARE(NextRequest(form).StartKHz, set.StartKHz);
        QCOMPARE(NextRequest(form).Steps, set.Steps);

        // Back at marker 1, with none placed: nothing to narrow about, and the view says so.
        QTest::mouseClick(view->findChild<QRadioButton*>(QStringLiteral("rbTuneMarker1")), Qt::LeftButton);
        Tick(narrow);
        QVERIFY(!narrow->isChecked());
        QCOMPARE(errors.size(), 1);
        QVERIFY(Text(*view, "lblTuneStatus").contains("Marker 1 is off"));
        QCOMPARE(NextRequest(form).Steps, set.Steps);
    }

    // How much to trim: a series RLC resonant at 14.05 MHz, swept 13.5-14.7 MHz in 300 steps of 4 kHz;
    // the resonance within half a step, where X crosses zero, and to 14.2 MHz shorten by 1 - 14.05/14.2
    // = 1.06 %, with the quarter-wave stubs of the velocity factor typed; one out of bounds is refused.
    void trimToTarget() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        TTuneView* view = OpenTune(form);
        QVERIFY(view);
        const orvi::TSweepRequest request{13500, 14700, 300, kClockHz};
        const double w0 = 2.0 * std::numbers::pi * 14.05e6;
        const double l = 10.0 * 60.0 / w0; // R 60 ohms, Q 10
        DeliverSweep(form, request, SweepBytes(300, [&](int32_t I) {
                         const double w = 2.0 * std::numbers::pi * (13.5e6 + 4e3 * I);
                         const std::complex<double> z(60.0, w * l - w0 * w0 * l / w);
                         const orvi::sim::TWords words =
                             orvi::sim::ReflectionToWords((z - 50.0) / (z + 50.0));
                         return std::pair{int(words.Phase), int(words.Magnitude)};
                     }));
        QVERIFY2(Text(*view, "lblTuneTrim").contains("Type the frequency"),
                 qPrintable(Text(*view, "lblTuneTrim")));
        auto* target = view->findChild<QLineEdit*>(QStringLiteral("eTuneTarget"));
        auto* vf = view->findChild<QLineEdit*>(QStringLiteral("eTuneVf"));
        QVERIFY(target && vf);
        QTest::keyClicks(target, "14.2");
        QTest::keyClick(target, Qt::Key_Return);
        const QString text = Text(*view, "lblTuneTrim");
        const QRegularExpressionMatch m =
            QRegularExpression(
                "^Resonance ([0-9.]+) MHz, where X crosses zero\\.\\n.*: shorten by ([0-9.]+) %")
                .match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        QVERIFY(std::fabs(m.captured(1).toDouble() - 14.05) <= 0.002);
        QVERIFY(std::fabs(m.captured(2).toDouble() - 1.06) <= 0.05);
        // Shown whole: the window grew for the lines.
        const auto* line = view->findChild<QLabel*>(QStringLiteral("lblTuneTrim"));
        QVERIFY2(
            line->height() >= line->heightForWidth(line->width()),
            qPrintable(QString("%1 of %2").arg(line->height()).arg(line->heightForWidth(line->width()))));
        vf->selectAll();
        QTest::keyClicks(vf, "0.8");
        QTest::keyClick(vf, Qt::Key_Return);
        // 0.8 c / (4 * 14.2 MHz)
        QVERIFY2(Text(*view, "lblTuneTrim").contains("velocity factor 0.8: ") &&
                     Text(*view, "lblTuneTrim").contains(" 4.222 m for 14.2 MHz"),
                 qPrintable(Text(*view, "lblTuneTrim")));
        vf->selectAll();
        QTest::keyClicks(vf, "2");
        QTest::keyClick(vf, Qt::Key_Return);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(vf->text(), QStringLiteral("0.8"));
    }
};

QTEST_MAIN(TestTuneView)
} // namespace test_tuneview
#include "test_tuneview.moc"
