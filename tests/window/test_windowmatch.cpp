// SPDX-License-Identifier: GPL-3.0-or-later
// Trace > Match at marker: the networks at marker 1 of an antenna swept on the window, for the sign
// the sweep tells there or for both signs where it does not; each takes the true antenna to a match
// by the test's own arithmetic. The chosen network's SWR over the sweep is drawn on the plot and its
// path on the Smith chart only while asked for.
#include "../formdriver.h"
#include "core/plotgeometry.h"
#include "core/smithchart.h"
#include "gui/dialogs.h"
#include "gui/mainform.h"
#include "gui/matchview.h"
#include "gui/plotrenderer.h"
#include "gui/smithview.h"
#include "sim/model.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <cmath>
#include <complex>
#include <numbers>

namespace test_windowmatch {

namespace {

using Z = std::complex<double>;

constexpr int32_t kSteps = 300;
// 13.5-14.7 MHz in steps of 4 kHz.
const orvi::TSweepRequest kRequest{13500, 14700, kSteps, 400000000};

double Hz(int32_t I) {
    return 13.5e6 + 4e3 * I;
}

// A series RLC antenna of 60 ohms resonant at 14.05 MHz with a Q of 10.
Z Antenna(double Hz) {
    const double w0 = 2.0 * std::numbers::pi * 14.05e6;
    const double l = 10.0 * 60.0 / w0;
    const double w = 2.0 * std::numbers::pi * Hz;
    return {60.0, w * l - w0 * w0 * l / w};
}

std::vector<uint8_t> AntennaSweep() {
    return SweepBytes(kSteps, [](int32_t I) {
        const Z z = Antenna(Hz(I));
        const orvi::sim::TWords w = orvi::sim::ReflectionToWords((z - 50.0) / (z + 50.0));
        return std::pair{int(w.Phase), int(w.Magnitude)};
    });
}

// A load through a network, part by part.
Z Through(const orvi::TLNetwork& N, Z Load, double Hz) {
    const double w = 2.0 * std::numbers::pi * Hz;
    Z z = Load;
    for (const orvi::TPart& p : {N.First, N.Second}) {
        const Z part = orvi::IsInductor(p.Kind) ? Z(0.0, w * p.Value) : Z(0.0, -1.0 / (w * p.Value));
        z = orvi::IsSeries(p.Kind) ? z + part : 1.0 / (1.0 / z + 1.0 / part);
    }
    return z;
}

double SwrThrough(const orvi::TLNetwork& N, Z Load, double Hz, double Z0) {
    const Z z = Through(N, Load, Hz);
    const double g = std::abs((z - Z0) / (z + Z0));
    return (1.0 + g) / (1.0 - g);
}

// Pixels of about that colour (smoothed at a line's edge) within Radius device-independent pixels of
// Place.
int InkNear(const QImage& Image, QPointF Place, double Radius, TGraphicsColor Colour) {
    const QColor c = ToQColor(Colour);
    const qreal r = Image.devicePixelRatio();
    int n = 0;
    for (int y = int((Place.y() - Radius) * r); y <= int((Place.y() + Radius) * r); ++y)
        for (int x = int((Place.x() - Radius) * r); x <= int((Place.x() + Radius) * r); ++x) {
            if (x < 0 || y < 0 || x >= Image.width() || y >= Image.height()) continue;
            const QColor p = Image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                    std::abs(p.blue() - c.blue()) <
                90)
                ++n;
        }
    return n;
}

int Count(const QImage& Image, TGraphicsColor Colour) {
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixel(x, y) == ToQRgb(Colour)) ++n;
    return n;
}

// Marker 1 put on point Index by a left click on its column.
void PlaceMarker1(TMainForm& Form, int32_t Index) {
    const QWidget* panel = Control<QWidget>(Form, QStringLiteral("Panel"));
    ClickPlot(Form, Qt::LeftButton,
              orvi::MarkerLineX(Index, kSteps, orvi::FrameForPanel(panel->width(), panel->height())));
}

void Tick(QCheckBox* Box) {
    QTest::mouseClick(Box, Qt::LeftButton, Qt::NoModifier, QPoint(Box->height() / 2, Box->height() / 2));
}

} // namespace

class TestWindowMatch : public QObject {
    Q_OBJECT

    QStringList errors;

private slots:
    void init() {
        errors.clear();
        TDialogs::ErrorBoxHook = [this](const QString& m) { errors << m; };
    }
    void cleanup() { TDialogs::ErrorBoxHook = nullptr; }

    // Below resonance the sweep tells X capacitive: only those networks, each a match for the true
    // antenna; at resonance it tells no sign: both signs' networks and the advice to tell it. Another
    // impedance to match to is taken, one out of bounds refused.
    void networksAtMarker_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("signs"); // of the rows, in order
        QTest::newRow("13.9 MHz, told capacitive") << 100 << "--";
        QTest::newRow("14.3 MHz, told inductive") << 200 << "++";
        QTest::newRow("14.048 MHz, not told") << 137 << "++--";
    }
    void networksAtMarker() {
        QFETCH(int, index);
        QFETCH(QString, signs);
        TMainForm form;
        QVERIFY(ShowActive(form));
        DeliverSweep(form, kRequest, AntennaSweep());
        PlaceMarker1(form, index);
        QCOMPARE(form.Session().Markers().Index(1), index);
        auto* action = Control<QAction>(form, "actMatchAtMarker");
        QVERIFY(action && Control<QMenu>(form, "mnuTrace")->actions().contains(action));
        action->trigger();
        auto* view = form.findChild<TMatchView*>(QStringLiteral("MatchView"));
        QVERIFY(view && view->isVisible() && view->Match());
        const orvi::TMatchAt& m = *view->Match();
        auto* table = view->findChild<QTableWidget*>(QStringLiteral("tblMatch"));
        QCOMPARE(table->rowCount(), int(m.Designs.size()));
        QString assumed;
        const Z truth = Antenna(Hz(index));
        for (int r = 0; r < table->rowCount(); ++r) {
            const orvi::TMatchDesign& d = m.Designs[size_t(r)];
            assumed += d.Assumed == orvi::TSign::Negative ? '-' : '+';
            QVERIFY(table->item(r, 0)->text().startsWith(
                d.Assumed == orvi::TSign::Negative ? "\u2212 capacitive" : "+ inductive"));
            QCOMPARE(table->item(r, 1)->text(),
                     QString::fromStdString(orvi::PartText(d.Exact.First) + " \u00B7 " +
                                            orvi::PartText(d.Exact.Second)));
            // A network for the true sign matches the true antenna; at resonance either sign's nearly does.
            if ((d.Assumed == orvi::TSign::Negative) == (truth.imag() < 0.0) || std::fabs(truth.imag()) < 2.0)
                QVERIFY2(SwrThrough(d.Exact, truth, Hz(index), 50.0) <= 1.1,
                         qPrintable(table->item(r, 1)->text()));
        }
        QCOMPARE(assumed, signs);
        const QString advice = view->findChild<QLabel*>(QStringLiteral("lblMatchAdvice"))->text();
        QCOMPARE(advice.contains("is not told: the networks for both signs are listed"), signs.size() == 4);

        QVERIFY(EnterSetting(*view, QStringLiteral("eMatchZ0"), QStringLiteral("75")));
        QCOMPARE(view->Match()->SystemOhms, 75.0);
        QCOMPARE(table->rowCount(), int(view->Match()->Designs.size()));
        for (const orvi::TMatchDesign& d : view->Match()->Designs)
            if ((d.Assumed == orvi::TSign::Negative) == (truth.imag() < 0.0))
                QVERIFY(SwrThrough(d.Exact, truth, Hz(index), 75.0) <= 1.1);
        QVERIFY(errors.isEmpty());
        QVERIFY(EnterSetting(*view, QStringLiteral("eMatchZ0"), QStringLiteral("0")));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(view->findChild<QLineEdit*>(QStringLiteral("eMatchZ0"))->text(), QStringLiteral("75"));
    }

    // Ticked, the chosen network's SWR is drawn over the plot, at SWR 1 on the marker's column, and its
    // path on the Smith chart; unticked, neither. Closing the view takes it away too.
    void shownOverTheSweep() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        DeliverSweep(form, kRequest, AntennaSweep());
        PlaceMarker1(form, 100);
        Control<QAction>(form, "actMatchAtMarker")->trigger();
        auto* view = form.findChild<TMatchView*>(QStringLiteral("MatchView"));
        QVERIFY(view);
        Control<QAction>(form, "actSmithChart")->trigger();
        auto* smith = form.findChild<TSmithView*>(QStringLiteral("SmithView"));
        QVERIFY(smith && QTest::qWaitForWindowExposed(smith));
        QCOMPARE(Count(form.ComposedPicture(), TPlotRenderer::kMatchedColor), 0);
        QCOMPARE(Count(smith->Picture(), TSmithView::kMatchColor), 0);
        auto* show = view->findChild<QCheckBox*>(QStringLiteral("cbMatchShow"));
        Tick(show);
        QVERIFY(show->isChecked());
        const QImage plot = form.ComposedPicture();
        QVERIFY(Count(plot, TPlotRenderer::kMatchedColor) > 100);
        const QWidget* panel = Control<QWidget>(form, QStringLiteral("Panel"));
        const orvi::PlotFrame frame = orvi::FrameForPanel(panel->width(), panel->height());
        const int column = orvi::CurveX(100, kSteps, frame);
        bool atOne = false;
        for (int y = frame.BottomLine() - 3; y <= frame.BottomLine(); ++y)
            atOne = atOne || plot.pixel(column, y) == ToQRgb(TPlotRenderer::kMatchedColor);
        QVERIFY(atOne);
        QVERIFY(Count(smith->Picture(), TSmithView::kMatchColor) > 20);
        // The sweep through the network on the chart: its first point, far from the marker, where the
        // test's own arithmetic puts it with the sign told there.
        const TVNAEntry& first = *form.Points().Get(0);
        const orvi::TToldSign told0 = form.Session().Signs().Signs.front();
        QCOMPARE(told0.Grade, orvi::TSignGrade::Sure);
        const Z in =
            Through(view->Match()->Designs.front().Exact,
                    Z(first.FRs, told0.Sign == orvi::TSign::Negative ? -first.FXs : first.FXs), Hz(0));
        const orvi::TChartPoint at = orvi::ChartPoint((in - 50.0) / (in + 50.0), smith->Frame());
        QVERIFY(InkNear(smith->Picture(), QPointF(at.X, at.Y), 2.0, TSmithView::kMatchColor) > 0);
        Tick(show);
        QCOMPARE(Count(form.ComposedPicture(), TPlotRenderer::kMatchedColor), 0);
        QCOMPARE(Count(smith->Picture(), TSmithView::kMatchColor), 0);
        Tick(show);
        QVERIFY(Count(form.ComposedPicture(), TPlotRenderer::kMatchedColor) > 100);
        view->close();
        QCOMPARE(Count(form.ComposedPicture(), TPlotRenderer::kMatchedColor), 0);
    }

    // Without marker 1 the view says where to put it and lists nothing.
    void noMarker() {
        TMainForm form;
        QVERIFY(ShowActive(form));
        DeliverSweep(form, kRequest, AntennaSweep());
        Control<QAction>(form, "actMatchAtMarker")->trigger();
        auto* view = form.findChild<TMatchView*>(QStringLiteral("MatchView"));
        QVERIFY(view && !view->Match());
        QCOMPARE(view->findChild<QTableWidget*>(QStringLiteral("tblMatch"))->rowCount(), 0);
        QVERIFY(view->findChild<QLabel*>(QStringLiteral("lblMatchPoint"))->text().startsWith("Put marker 1"));
    }
};

QTEST_MAIN(TestWindowMatch)
} // namespace test_windowmatch
#include "test_windowmatch.moc"
