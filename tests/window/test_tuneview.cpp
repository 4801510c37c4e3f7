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
#include <QtTest>
#include <cmath>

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
        QCOMPARE(controls, 5);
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
        }
        QVERIFY(!TuneDigits(*view).contains(kNoValue));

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
};

QTEST_MAIN(TestTuneView)
} // namespace test_tuneview
#include "test_tuneview.moc"
