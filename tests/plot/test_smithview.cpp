// SPDX-License-Identifier: GPL-3.0-or-later
// The Smith chart's tool window: opened from the View menu, it shows the sweep on screen at its told
// sign, the plot's markers where they are, the point under the mouse; its picture is drawn at the
// screen's device pixels with loads where the chart has them. Runs on two simulated screens side by
// side: 1600 x 1000 at a ratio of 1, and 960 x 600 at 2.
#include "../formdriver.h"
#include "core/numtext.h"
#include "core/smithchart.h"
#include "gui/mainform.h"
#include "gui/smithview.h"
#include "sim/feedline.h"
#include "sim/model.h"
#include "tests/metatypes.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace test_smithview {

namespace {

using orvi::TGamma;

// View > Smith chart by its key, as the user opens it; the chart's window placed on the screen.
TSmithView* OpenChart(TMainForm& Form, const QScreen* Screen) {
    QApplication::setActiveWindow(&Form);
    if (!QTest::qWaitForWindowActive(&Form)) return nullptr;
    QTest::keyClick(&Form, Qt::Key_M, Qt::ControlModifier);
    auto* view = Form.findChild<TSmithView*>(QStringLiteral("SmithView"));
    if (!view || !view->isVisible() || !QTest::qWaitForWindowExposed(view)) return nullptr;
    view->move(Screen->geometry().topLeft() + QPoint(10, 10));
    const bool there = QTest::qWaitFor([&] {
        return view->screen() == Screen && view->Picture().devicePixelRatio() == Screen->devicePixelRatio();
    });
    return there ? view : nullptr;
}

QWidget* Surface(const TSmithView& View) {
    return View.findChild<QWidget*>(QStringLiteral("SmithChart"));
}

// Every point of a sweep of Steps points from 1 to 30 MHz read from the load's reflection at its
// frequency, through the simulator's perfect bridge.
template <typename TReflection> std::vector<uint8_t> LoadSweep(int32_t Steps, TReflection&& Reflection) {
    return SweepBytes(Steps, [&](int32_t I) {
        const double hz = orvi::PointFrequencyMHz(1000, 30000, Steps, I) * 1e6;
        const orvi::sim::TWords w = orvi::sim::ReflectionToWords(Reflection(hz));
        return std::pair{int(w.Phase), int(w.Magnitude)};
    });
}

orvi::TSweepRequest Request(const TMainForm& Form, int32_t Steps) {
    return {1000, 30000, Steps, Form.Session().Measurement().Request().ClockHz};
}

// A sweep of the simulator's model of that load.
std::vector<uint8_t> ModelSweep(int32_t Steps, orvi::sim::TLoadModel Model) {
    return LoadSweep(Steps, [=](double Hz) { return orvi::sim::Reflection(Model, Hz); });
}

// The parallel RLC swept over 500 points, then View > Smith chart opened on the ratio-1 screen: null
// when the chart never came up there.
TSmithView* ChartOfParallel(TMainForm& Form) {
    DeliverSweep(Form, Request(Form, 500), ModelSweep(500, orvi::sim::TLoadModel::Parallel));
    return OpenChart(Form, ScreenOfRatio(1));
}

// The place (device-independent pixels) a point of the sweep is drawn at with its told sign.
QPointF PlaceOf(const TMainForm& Form, const TSmithView& View, int32_t Index) {
    const TVNAEntry& e = *Form.Points().Get(Index);
    const orvi::TChartPoint p = orvi::ChartPoint(
        orvi::SignedGamma(e.FMagnitude, e.FAngle, View.Signs()[static_cast<size_t>(Index)].Sign),
        View.Frame());
    return {p.X, p.Y};
}

// A pixel of that colour, or of it smoothed into the white background at an edge: its way from white
// points the colour's way, at least a quarter of it.
bool Like(QRgb Pixel, TGraphicsColor Colour) {
    const QRgb c = ToQRgb(Colour);
    const double p[3] = {255.0 - qRed(Pixel), 255.0 - qGreen(Pixel), 255.0 - qBlue(Pixel)};
    const double t[3] = {255.0 - qRed(c), 255.0 - qGreen(c), 255.0 - qBlue(c)};
    const double pp = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const double tt = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    if (pp < 0.25 * tt) return false;
    return (p[0] * t[0] + p[1] * t[1] + p[2] * t[2]) / (pp * tt) > 0.99;
}

// Pixels of the picture like Colour within the ring from Inner to Outer device-independent pixels
// round Place.
int InkInRing(const QImage& Image, QPointF Place, double Inner, double Outer, TGraphicsColor Colour) {
    const qreal r = Image.devicePixelRatio();
    int count = 0;
    for (int y = int((Place.y() - Outer) * r); y <= int((Place.y() + Outer) * r) + 1; ++y)
        for (int x = int((Place.x() - Outer) * r); x <= int((Place.x() + Outer) * r) + 1; ++x) {
            if (x < 0 || y < 0 || x >= Image.width() || y >= Image.height()) continue;
            const double d = std::hypot((x + 0.5) / r - Place.x(), (y + 0.5) / r - Place.y());
            if (d >= Inner && d <= Outer && Like(Image.pixel(x, y), Colour)) ++count;
        }
    return count;
}

// The frequency text of marker 1 or 2 as the window's row shows it, as a point index of the sweep.
int32_t MarkerIndex(const TMainForm& Form, const char* Label) {
    const QString text = Control<QLabel>(Form, QString::fromLatin1(Label))->text();
    for (int32_t i = 0; i < Form.Points().Count(); ++i)
        if (QString::fromStdString(orvi::FormatFixed(Form.Points().Get(i)->FFrequency, 3)) == text) return i;
    return -1;
}

// Pixels of the whole picture like Colour.
int Ink(const QImage& Image, TGraphicsColor Colour) {
    int count = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Like(Image.pixel(x, y), Colour)) ++count;
    return count;
}

// The wheel turned by Notches over the chart's surface at Place.
void Wheel(QWidget* Surface, QPointF Place, int Notches) {
    QWheelEvent turn(Place, Surface->mapToGlobal(Place), QPoint(), QPoint(0, 120 * Notches), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Surface, &turn);
}

} // namespace

class TestSmithView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(ScreenOfRatio(1) && ScreenOfRatio(2), "needs the two-screen configuration");
    }

    // At either ratio the picture covers the surface in device pixels; the unit circle, its axis and
    // the SWR circles lie where the geometry puts them.
    void gridAtEitherRatio_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
    }
    void gridAtEitherRatio() {
        QFETCH(qreal, ratio);
        TMainForm form;
        QVERIFY(ShowOn(form, ScreenOfRatio(ratio)));
        TSmithView* view = OpenChart(form, ScreenOfRatio(ratio));
        QVERIFY(view);
        const QImage& picture = view->Picture();
        QCOMPARE(picture.devicePixelRatio(), ratio);
        QCOMPARE(picture.size(), Surface(*view)->size() * ratio);
        const orvi::TSmithFrame& f = view->Frame();
        QVERIFY(f.Radius > 100);
        const auto at = [&](TGamma G) {
            const orvi::TChartPoint p = orvi::ChartPoint(G, f);
            return QPointF(p.X, p.Y);
        };
        // The unit circle at the top and bottom, the axis between the short and the 10-ohm circle.
        for (TGamma g : {TGamma(0, 1), TGamma(0, -1), TGamma(-0.8, 0)})
            QVERIFY2(InkInRing(picture, at(g), 0.0, 1.0, TSmithView::kOutlineColor) > 0,
                     qPrintable(QString("%1 %2").arg(g.real()).arg(g.imag())));
        // Each SWR circle's dashes start on the axis right of the centre, where 100 ohms lies for SWR 2.
        for (double swr : orvi::kChartSwrs)
            QVERIFY2(InkInRing(picture, at(orvi::SwrCircle(swr).Radius), 0.0, 1.5, TSmithView::kSwrColor) > 0,
                     qPrintable(QString::number(swr)));
        QCOMPARE(InkInRing(picture, at(0.0), 0.0, 1.5, TSmithView::kSwrColor), 0);
    }

    // A load that reads the same at every point lies in one place: 50 ohms at the centre, a short at
    // the left edge, an open at the right, 100 ohms on the SWR-2 circle; at ratios 1 and 2.
    void loadsWhereTheChartHasThem_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<TGamma>("gamma");
        QTest::addColumn<TGamma>("where");
        for (qreal ratio : {1.0, 2.0}) {
            const QString r = QString(" at %1").arg(ratio);
            QTest::newRow(qPrintable("50 ohms" + r)) << ratio << TGamma(0.0) << TGamma(0.0);
            QTest::newRow(qPrintable("short" + r)) << ratio << TGamma(-1.0) << TGamma(-1.0);
            QTest::newRow(qPrintable("open" + r)) << ratio << TGamma(1.0) << TGamma(1.0);
            QTest::newRow(qPrintable("100 ohms" + r))
                << ratio << TGamma(1.0 / 3.0) << TGamma(orvi::SwrCircle(2.0).Radius);
        }
    }
    void loadsWhereTheChartHasThem() {
        QFETCH(qreal, ratio);
        QFETCH(TGamma, gamma);
        QFETCH(TGamma, where);
        TMainForm form;
        QVERIFY(ShowOn(form, ScreenOfRatio(ratio)));
        TSmithView* view = OpenChart(form, ScreenOfRatio(ratio));
        QVERIFY(view);
        const QImage before = view->Picture().copy();
        DeliverSweep(form, Request(form, 100), LoadSweep(100, [&](double) { return gamma; }));
        const QImage after = view->Picture().copy();
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.devicePixelRatio(), ratio);

        // What the sweep added, in device-independent pixels: its middle and its reach.
        double sx = 0, sy = 0;
        int n = 0;
        QList<QPointF> changed;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y)) {
                    changed << QPointF((x + 0.5) / ratio, (y + 0.5) / ratio);
                    sx += (x + 0.5) / ratio;
                    sy += (y + 0.5) / ratio;
                    ++n;
                }
        QVERIFY(n > 0);
        const QPointF middle(sx / n, sy / n);
        const orvi::TSmithFrame& f = view->Frame();
        const orvi::TChartPoint expected = orvi::ChartPoint(where, f);
        // Within the words' resolution (1 % of the radius) of the exact place, and no more than a pixel
        // from where the reading itself belongs.
        QVERIFY2(
            std::hypot(middle.x() - expected.X, middle.y() - expected.Y) <= 0.01 * f.Radius + 1.0,
            qPrintable(
                QString("%1,%2 for %3,%4").arg(middle.x()).arg(middle.y()).arg(expected.X).arg(expected.Y)));
        const QPointF read = PlaceOf(form, *view, 0);
        QVERIFY2(std::hypot(middle.x() - read.x(), middle.y() - read.y()) <= 1.0,
                 qPrintable(
                     QString("%1,%2 for %3,%4").arg(middle.x()).arg(middle.y()).arg(read.x()).arg(read.y())));
        // The point and the lowest-SWR ring round it, nothing elsewhere.
        for (const QPointF& p : changed)
            QVERIFY2(std::hypot(p.x() - read.x(), p.y() - read.y()) <= 8.0,
                     qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        // 100 ohms sits on the SWR-2 circle.
        if (where == TGamma(orvi::SwrCircle(2.0).Radius))
            QVERIFY(std::fabs(std::hypot(read.x() - f.CentreX, read.y() - f.CentreY) - f.Radius / 3.0) <=
                    0.01 * f.Radius);
    }

    // View > Smith chart (Ctrl+M) opens a window of its own that shows the sweep on screen, each point
    // at its told sign; the parallel RLC is inductive below 10 MHz, capacitive above.
    void viewMenuShowsTheSweep() {
        TMainForm form;
        QVERIFY(ShowOn(form, ScreenOfRatio(1)));
        auto* action = Control<QAction>(form, "actSmithChart");
        QVERIFY(action);
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
        QVERIFY(Control<QMenu>(form, "mnuView")->actions().contains(action));
        QVERIFY(!form.findChild<TSmithView*>());
        DeliverSweep(form, Request(form, 500), ModelSweep(500, orvi::sim::TLoadModel::Parallel));
        TSmithView* view = OpenChart(form, ScreenOfRatio(1));
        QVERIFY(view);
        QVERIFY(view->isWindow());
        QCOMPARE(view->Signs().size(), size_t(500));
        int sure = 0;
        for (int32_t i = 0; i < 500; ++i) {
            const orvi::TToldSign& told = view->Signs()[size_t(i)];
            if (told.Grade != orvi::TSignGrade::Sure) continue;
            ++sure;
            const double mhz = form.Points().Get(i)->FFrequency;
            QCOMPARE(told.Sign, mhz < 10.0 ? orvi::TSign::Positive : orvi::TSign::Negative);
            if (i % 10 == 0)
                QVERIFY2(InkInRing(view->Picture(), PlaceOf(form, *view, i), 0.0, 1.5,
                                   TSmithView::kTraceColor) > 0,
                         qPrintable(QString("point %1").arg(i)));
        }
        QVERIFY(sure >= 450);
        // The window's own sweep goes on: the next sweep replaces the trace.
        DeliverSweep(form, Request(form, 200), ModelSweep(200, orvi::sim::TLoadModel::Coax));
        QCOMPARE(view->Signs().size(), size_t(200));
        QVERIFY(InkInRing(view->Picture(), PlaceOf(form, *view, 100), 0.0, 1.5, TSmithView::kTraceColor) > 0);
    }

    // The arcs of constant Q and the admittance grid only on request, each box adding its own ink; the
    // wheel zooms about the place under the mouse, which keeps its reflection, and Whole chart goes
    // back.
    void aidsOnRequestAndZoom() {
        TMainForm form;
        QVERIFY(ShowOn(form, ScreenOfRatio(1)));
        TSmithView* view = ChartOfParallel(form);
        QVERIFY(view);
        for (const auto& [name, colour] : {std::pair{"cbSmithQ", TSmithView::kQColor},
                                           std::pair{"cbSmithAdmittance", TSmithView::kAdmittanceColor}}) {
            auto* box = view->findChild<QCheckBox*>(QString::fromLatin1(name));
            QVERIFY(box);
            const int before = Ink(view->Picture(), colour);
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                              QPoint(box->height() / 2, box->height() / 2));
            QVERIFY(box->isChecked());
            const int after = Ink(view->Picture(), colour);
            QVERIFY2(after > before + 300,
                     qPrintable(QString("%1: %2 then %3").arg(name).arg(before).arg(after)));
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                              QPoint(box->height() / 2, box->height() / 2));
            QCOMPARE(Ink(view->Picture(), colour), before);
        }

        auto* whole = view->findChild<QPushButton*>(QStringLiteral("btnSmithWhole"));
        QVERIFY(whole && !whole->isEnabled());
        const orvi::TSmithFrame frame = view->Frame();
        // A whole pixel, as the wheel reports it.
        const QPointF place(std::round(frame.CentreX + 0.4 * frame.Radius),
                            std::round(frame.CentreY - 0.3 * frame.Radius));
        const TGamma under = orvi::GammaAt(place.x(), place.y(), frame);
        Wheel(Surface(*view), place, 3);
        QCOMPARE(view->Zoom().Factor, std::pow(TSmithView::kZoomPerNotch, 3));
        QVERIFY(std::fabs(view->Frame().Radius - frame.Radius * view->Zoom().Factor) < 1e-9);
        QVERIFY(std::abs(orvi::GammaAt(place.x(), place.y(), view->Frame()) - under) < 1e-9);
        // The trace is drawn on the zoomed frame: the sure points that now lie well inside the surface.
        const QRectF inside = QRectF(QPointF(0, 0), Surface(*view)->size()).adjusted(5, 5, -5, -5);
        int shown = 0;
        for (int32_t i = 0; i < 500; i += 5) {
            if (view->Signs()[size_t(i)].Grade != orvi::TSignGrade::Sure ||
                !inside.contains(PlaceOf(form, *view, i)))
                continue;
            ++shown;
            QVERIFY2(InkInRing(view->Picture(), PlaceOf(form, *view, i), 0.0, 1.5, TSmithView::kTraceColor) >
                         0,
                     qPrintable(QString("point %1").arg(i)));
        }
        QVERIFY(shown > 0);
        // And so is the grid: the unit circle's outline lies where the zoomed frame puts it.
        const orvi::TSmithFrame zoomed = view->Frame();
        int onScreen = 0;
        int outlined = 0;
        for (int k = 0; k < 360; ++k) {
            const double a = k * std::numbers::pi / 180.0;
            const QPointF at(zoomed.CentreX + zoomed.Radius * std::cos(a),
                             zoomed.CentreY - zoomed.Radius * std::sin(a));
            if (!inside.contains(at)) continue;
            ++onScreen;
            outlined += InkInRing(view->Picture(), at, 0.0, 1.5, TSmithView::kOutlineColor) > 0;
        }
        QVERIFY(onScreen > 10);
        QVERIFY2(outlined * 10 >= onScreen * 9, qPrintable(QString("%1 of %2").arg(outlined).arg(onScreen)));
        QVERIFY(whole->isEnabled());
        QTest::mouseClick(whole, Qt::LeftButton);
        QCOMPARE(view->Zoom(), orvi::TSmithZoom{});
        QCOMPARE(view->Frame(), frame);
        QVERIFY(!whole->isEnabled());
        // Out beyond the whole chart stays the whole chart.
        Wheel(Surface(*view), place, -2);
        QCOMPARE(view->Zoom(), orvi::TSmithZoom{});
    }

    // The sign probe: a load whose trace does not move tells no sign by its shape; with a capacitor of
    // 220 pF in series the next sweep tells it, and the chart shows it while the range and steps stay.
    void probeTellsTheSign() {
        QStringList told;
        TDialogs::WarningBoxHook = [&](const QString& M) { told << M; };
        TDialogs::ProbePromptHook = [](const QString&) {
            return std::optional<orvi::TProbe>(orvi::TProbe{orvi::TProbe::TKind::Capacitor, 220e-12});
        };
        TDialogs::StandardPromptHook = [](const QString&) { return true; };
        TMainForm form;
        QVERIFY(ShowOn(form, ScreenOfRatio(1)));
        const std::complex<double> load(50.0, 30.0);
        const auto without = LoadSweep(500, [&](double) { return orvi::sim::ReflectionFromImpedance(load); });
        DeliverSweep(form, Request(form, 500), without);
        TSmithView* view = OpenChart(form, ScreenOfRatio(1));
        QVERIFY(view);
        const auto sure = [&](orvi::TSign Sign) {
            return std::count_if(view->Signs().begin(), view->Signs().end(), [&](const orvi::TToldSign& T) {
                return T.Grade == orvi::TSignGrade::Sure && T.Sign == Sign;
            });
        };
        QCOMPARE(sure(orvi::TSign::Positive) + sure(orvi::TSign::Negative), 0);

        Control<QAction>(form, "actProbeSign")->trigger();
        // The sweep with the part begins after the user said it was fitted.
        NextRequest(form);
        DeliverSweep(form, Request(form, 500), LoadSweep(500, [&](double Hz) {
                         const double xc = -1.0 / (2 * M_PI * Hz * 220e-12);
                         return orvi::sim::ReflectionFromImpedance(load + std::complex<double>(0.0, xc));
                     }));
        QCOMPARE(told.size(), 0); // not before the line has borne it out
        ConfirmSweep(form);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("The part told the sign of X at "), qPrintable(told[0]));
        // With the part on, the chart shows another load: not the decisions, which are the load's alone.
        QCOMPARE(sure(orvi::TSign::Positive), 0);

        // The part taken off: the signs hold for the load alone at the same request, not for another.
        DeliverSweep(form, Request(form, 500), without);
        const auto decided = sure(orvi::TSign::Positive);
        QVERIFY2(decided >= 400, qPrintable(QString::number(decided)));
        QCOMPARE(sure(orvi::TSign::Negative), 0);
        QVERIFY(told[0].contains(QString(" %1 of 500 points").arg(decided)));
        DeliverSweep(form, Request(form, 200),
                     LoadSweep(200, [&](double) { return orvi::sim::ReflectionFromImpedance(load); }));
        QCOMPARE(sure(orvi::TSign::Positive), 0);
        TDialogs::WarningBoxHook = nullptr;
        TDialogs::ProbePromptHook = nullptr;
        TDialogs::StandardPromptHook = nullptr;
    }

    // A click in the plot moves the marker on the chart too: marker 1 with the left button, marker 2
    // with the right, each a ring in the plot's marker colour round its point.
    void plotClicksMoveTheChartsMarkers() {
        TMainForm form;
        QVERIFY(ShowOn(form, ScreenOfRatio(1)));
        TSmithView* view = ChartOfParallel(form);
        QVERIFY(view);
        const auto ringAt = [&](int32_t Index) {
            return InkInRing(view->Picture(), PlaceOf(form, *view, Index), 3.5, 6.5,
                             TSmithView::kMarkerColor);
        };
        ClickPlot(form, Qt::LeftButton, 300);
        const int32_t first = MarkerIndex(form, "marker1_F");
        QVERIFY(first > 0);
        QVERIFY2(ringAt(first) >= 12, qPrintable(QString::number(ringAt(first))));

        ClickPlot(form, Qt::LeftButton, 500);
        const int32_t moved = MarkerIndex(form, "marker1_F");
        QVERIFY(moved > first);
        QVERIFY(std::hypot(PlaceOf(form, *view, moved).x() - PlaceOf(form, *view, first).x(),
                           PlaceOf(form, *view, moved).y() - PlaceOf(form, *view, first).y()) > 20);
        QVERIFY2(ringAt(moved) >= 12, qPrintable(QString::number(ringAt(moved))));
        QCOMPARE(ringAt(first), 0);

        ClickPlot(form, Qt::RightButton, 700);
        const int32_t second = MarkerIndex(form, "marker2_F");
        QVERIFY(second > moved);
        QVERIFY2(ringAt(second) >= 12, qPrintable(QString::number(ringAt(second))));
        QVERIFY(ringAt(moved) >= 12);
    }

    // The rows under the chart read the markers' points out with the sign of X told for them: the L
    // below the parallel RLC's resonance, the C above it; a marker that is off reads as a dash.
    void markerRowsAreSigned() {
        TMainForm form;
        QVERIFY(ShowOn(form, ScreenOfRatio(1)));
        TSmithView* view = ChartOfParallel(form);
        QVERIFY(view);
        const auto row = [&](const char* Name) {
            return view->findChild<QLabel*>(QString::fromLatin1(Name))->text();
        };
        const auto expected = [&](const QString& Name, int32_t Index) {
            return Name + ":   " +
                   QString::fromStdString(
                       orvi::PointText(*form.Points().Get(Index), view->Signs()[size_t(Index)]));
        };
        QCOMPARE(row("lblSmithMarker1"), QString("Marker 1:   –"));
        QCOMPARE(row("lblSmithMarker2"), QString("Marker 2:   –"));
        // The last of equal lowest SWRs, as the window marks it.
        int32_t low = 0;
        for (int32_t i = 1; i < form.Points().Count(); ++i)
            if (form.Points().Get(i)->FSWR <= form.Points().Get(low)->FSWR) low = i;
        QCOMPARE(row("lblSmithLowSWR"), expected("Lowest SWR", low));

        ClickPlot(form, Qt::LeftButton, 300);
        ClickPlot(form, Qt::RightButton, 700);
        const int32_t first = MarkerIndex(form, "marker1_F");
        const int32_t second = MarkerIndex(form, "marker2_F");
        QVERIFY(form.Points().Get(first)->FFrequency < 10.0 && form.Points().Get(second)->FFrequency > 10.0);
        QCOMPARE(row("lblSmithMarker1"), expected("Marker 1", first));
        QCOMPARE(row("lblSmithMarker2"), expected("Marker 2", second));
        QVERIFY(row("lblSmithMarker1").contains(" + j") && row("lblSmithMarker1").contains("   L ") &&
                row("lblSmithMarker1").endsWith("sure"));
        QVERIFY(row("lblSmithMarker2").contains(" − j") && row("lblSmithMarker2").contains("   C ") &&
                row("lblSmithMarker2").endsWith("sure"));
    }

    // With a feed line taken off the chart draws the antenna: a told point where its antenna lies, not
    // where the port read it; a point whose sign at the port is not told at both antennas it allows.
    // The rows read the antennas with their spread, and the legend says what is drawn.
    void feedLineShowsTheAntenna() {
        TMainForm form;
        QVERIFY(ShowOn(form, ScreenOfRatio(1)));
        orvi::sim::TFeedLine coax;
        coax.Pieces = {{15.0, orvi::sim::kReferenceOhms}};
        coax.End = orvi::sim::TLineEnd::Model;
        coax.EndModel = orvi::sim::TLoadModel::Resonant;
        DeliverSweep(form, Request(form, 500),
                     LoadSweep(500, [&](double Hz) { return orvi::sim::FeedLineReflection(coax, Hz); }));
        QVERIFY(form.Session().SetFeedLine(orvi::FigureFeedLine(15.0, 0.66, 2.0)).empty());
        TSmithView* view = OpenChart(form, ScreenOfRatio(1));
        QVERIFY(view);
        const std::vector<orvi::TFeedPoint>& feed = form.Session().FeedPoints();
        QCOMPARE(feed.size(), size_t(500));
        const auto place = [&](orvi::TGamma G) {
            const orvi::TChartPoint p = orvi::ChartPoint(G, view->Frame());
            return QPointF(p.X, p.Y);
        };
        // The told trace, drawn over the unknown one, may cover an antenna that lies on it.
        std::vector<QPointF> toldPlaces;
        for (const orvi::TFeedPoint& f : feed)
            if (f.Count == 1) toldPlaces.push_back(place(f.Candidates[0].Gamma));
        const auto onTold = [&](QPointF P) {
            return std::any_of(toldPlaces.begin(), toldPlaces.end(),
                               [&](QPointF T) { return std::hypot(T.x() - P.x(), T.y() - P.y()) < 4.0; });
        };
        int told = 0;
        int both = 0;
        for (size_t i = 0; i < feed.size(); ++i) {
            if (feed[i].Count == 1 && feed[i].Grade == orvi::TSignGrade::Sure && i % 5 == 0) {
                ++told;
                QVERIFY2(InkInRing(view->Picture(), place(feed[i].Candidates[0].Gamma), 0.0, 1.5,
                                   TSmithView::kTraceColor) > 0,
                         orvi::FeedPointText(feed[i]).c_str());
            } else if (feed[i].Count == 2) {
                for (const orvi::TFeedCandidate& c : feed[i].Antennas()) {
                    if (onTold(place(c.Gamma))) continue;
                    ++both;
                    QVERIFY2(InkInRing(view->Picture(), place(c.Gamma), 0.0, 1.5, TSmithView::kUnknownColor) >
                                 0,
                             orvi::FeedPointText(feed[i]).c_str());
                }
            }
        }
        qInfo("%d told points checked, %d antennas of unknown points", told, both);
        QVERIFY(both > 0);
        QVERIFY2(told > 50, qPrintable(QString("%1 told, %2 with both").arg(told).arg(both)));
        const int32_t low = form.Session().LowSWRIndex();
        QVERIFY(low >= 0);
        const QString row = view->findChild<QLabel*>(QStringLiteral("lblSmithLowSWR"))->text();
        QCOMPARE(row, "Lowest SWR:   " + QString::fromStdString(orvi::FeedPointText(feed[size_t(low)])));
        QVERIFY2(row.contains(" MHz at the antenna: ") && row.contains(" \u00B1 "), qPrintable(row));
        QVERIFY(view->findChild<QLabel*>(QStringLiteral("lblSmithPoint"))
                    ->text()
                    .startsWith("The antenna at the far end"));
    }

    // Hovering over a point tells its frequency, R +- jX with the sign, the L or C and the grade, below
    // the chart, and tells it again of each new sweep while the mouse rests; away from the trace the
    // legend comes back.
    void hoverTellsThePoint() {
        TMainForm form;
        QVERIFY(ShowOn(form, ScreenOfRatio(1)));
        TSmithView* view = ChartOfParallel(form);
        QVERIFY(view);
        auto* line = view->findChild<QLabel*>(QStringLiteral("lblSmithPoint"));
        QVERIFY(line);
        const QString legend = line->text();
        QVERIFY(!legend.isEmpty());
        // Near the resonance the points lie several pixels apart: one below it, one above.
        for (const double mhz : {9.7, 10.3}) {
            int32_t k = 0;
            while (form.Points().Get(k)->FFrequency < mhz)
                ++k;
            const QPointF place = PlaceOf(form, *view, k);
            QVERIFY(std::hypot(PlaceOf(form, *view, k + 1).x() - place.x(),
                               PlaceOf(form, *view, k + 1).y() - place.y()) > 3);
            // Through the window, as the platform delivers a move.
            QTest::mouseMove(view->windowHandle(), Surface(*view)->mapTo(view, place.toPoint()));
            const QString expected =
                QString::fromStdString(orvi::PointText(*form.Points().Get(k), view->Signs()[size_t(k)]));
            QCOMPARE(view->PointText(), expected);
            QCOMPARE(line->text(), expected);
            QVERIFY(expected.contains(mhz < 10 ? " + j" : " − j"));
            QVERIFY(expected.contains(mhz < 10 ? "L " : "C "));
            QVERIFY(expected.endsWith("sure"));
        }
        // The mouse resting there: each new sweep is read again under it, the 50-ohm load's point in
        // the middle far from it, the same trap's point there again.
        const QString resting = view->PointText();
        DeliverSweep(form, Request(form, 500), ModelSweep(500, orvi::sim::TLoadModel::Load50));
        QCOMPARE(view->PointText(), QString());
        QCOMPARE(line->text(), legend);
        DeliverSweep(form, Request(form, 500), ModelSweep(500, orvi::sim::TLoadModel::Parallel));
        QCOMPARE(view->PointText(), resting);
        QCOMPARE(line->text(), resting);
        QTest::mouseMove(view->windowHandle(), Surface(*view)->mapTo(view, QPoint(2, 2)));
        QCOMPARE(view->PointText(), QString());
        QCOMPARE(line->text(), legend);
    }

    // The reference trace is drawn too, in its lighter colour, and goes when it is cleared.
    void referenceInItsLighterColour() {
        TMainForm form;
        QVERIFY(ShowOn(form, ScreenOfRatio(1)));
        TSmithView* view = ChartOfParallel(form);
        QVERIFY(view);
        QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(form.Session().Reference().Points().size(), size_t(500));
        DeliverSweep(form, Request(form, 500), ModelSweep(500, orvi::sim::TLoadModel::Coax));
        // The parallel RLC at 8 MHz lies far outside the coax's circle.
        const QPointF far = [&] {
            const orvi::TChartPoint p =
                orvi::ChartPoint(orvi::sim::Reflection(orvi::sim::TLoadModel::Parallel, 8e6), view->Frame());
            return QPointF(p.X, p.Y);
        }();
        QVERIFY(InkInRing(view->Picture(), far, 0.0, 3.0, TSmithView::kReferenceColor) > 0);
        Control<QAction>(form, "actClearReference")->trigger();
        QCOMPARE(InkInRing(view->Picture(), far, 0.0, 3.0, TSmithView::kReferenceColor), 0);
    }
};

QTEST_MAIN(TestSmithView)
} // namespace test_smithview
#include "test_smithview.moc"
