// SPDX-License-Identifier: GPL-3.0-or-later
// The plot on screens with more device pixels than device-independent ones: bitmaps at the screen's
// resolution with the geometry of a ratio of 1, the same markers for the same clicks, and a new
// drawing and a minimum size for the room there when the window moves to another screen; the scales'
// tops a user chooses, drawn at each ratio. Runs on two
// simulated screens side by side: 1600 x 1000 at a ratio of 1, and 960 x 600 at 2.
#include "../formdriver.h"
#include "core/conversion.h"
#include "core/frequencyaxis.h"
#include "gui/mainform.h"
#include "gui/plotrenderer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace test_plotratio {

namespace {

constexpr QRgb kFrameGreen = qRgb(0, 128, 0);

QRgb At(const QImage& Image, int X, int Y) {
    return Image.pixel(X, Y) | 0xFF000000u;
}

// A colour word (0x00BBGGRR) as Qt's.
QRgb Rgb(TGraphicsColor C) {
    return qRgb(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF),
                static_cast<int>((C >> 16) & 0xFF));
}

// The first device pixel of device-independent pixel V at ratio R.
int Device(int V, qreal R) {
    return static_cast<int>(std::floor(V * R + 0.5));
}

// Rows of the rectangle (device pixels) that hold anything but the background.
std::pair<int, int> InkRows(const QImage& Image, const QRect& R) {
    const QRgb background = qRgb(220, 220, 220);
    int top = R.bottom() + 1, bottom = R.top() - 1;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            if (At(Image, x, y) != background) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {top, bottom};
}

// A sweep with the marker lines at points 1 and 250 and no curve ticked: everything on the picture
// then runs along the axes.
void MarkWithoutCurves(TMainForm& Form) {
    DeliverSweep(Form, {100, 30000, 500, 400000000}, SweepBytes(500, [](int32_t i) {
                     return std::pair{512, 900 - std::abs(i - 300)};
                 }));
    for (const char* name : {"cbSWR", "cbPhase", "cbZ"})
        QTest::mouseClick(Control<QCheckBox>(Form, name), Qt::LeftButton, {}, QPoint(4, 6));
    ClickPlot(Form, Qt::LeftButton, 92, 300);
    ClickPlot(Form, Qt::RightButton, 584, 5);
}

} // namespace

class TestPlotRatio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(ScreenOfRatio(1) && ScreenOfRatio(2), "needs the two-screen configuration");
    }

    void rendererAtRatio_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1.25") << 1.25;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }

    // The bitmaps have the panel's size in device pixels; lines are as thick as one pixel's block
    // and sit at the scaled places; text keeps its size against the plot.
    void rendererAtRatio() {
        QFETCH(qreal, ratio);
        TPlotRenderer one;
        one.SetPanelSize(QSize(1168, 550));
        one.PaintScale();
        TPlotRenderer scaled;
        scaled.SetPanelSize(QSize(1168, 550), ratio);
        scaled.PaintScale();
        const QImage& img = scaled.Plot();
        QCOMPARE(img.devicePixelRatio(), ratio);
        QCOMPARE(img.size(),
                 QSize(static_cast<int>(std::ceil(1168 * ratio)), static_cast<int>(std::ceil(550 * ratio))));
        QCOMPARE(scaled.Frame().ClientWidth, one.Frame().ClientWidth);
        QCOMPARE(scaled.Frame().ClientHeight, one.Frame().ClientHeight);

        // The bottom line of the frame from the left to the right edge, end included as at ratio 1.
        const int thick = Device(1, ratio);
        const int y = Device(510, ratio);
        for (int x = Device(90, ratio); x < Device(1079, ratio); ++x)
            QVERIFY2(At(img, x, y) == kFrameGreen, qPrintable(QString::number(x)));
        QVERIFY(At(img, Device(90, ratio) - 1, y) != kFrameGreen);
        QVERIFY(At(img, Device(1079, ratio), y) != kFrameGreen);
        for (int k = 0; k < thick; ++k)
            QCOMPARE(At(img, Device(500, ratio), y + k), kFrameGreen);
        QVERIFY(At(img, Device(500, ratio), y - 1) != kFrameGreen);
        QVERIFY(At(img, Device(500, ratio), y + thick) != kFrameGreen);

        // The title "SWR": its ink is as tall as at ratio 1 times the ratio, give or take a pixel
        // of hinting each way.
        const auto [top1, bottom1] = InkRows(one.Plot(), QRect(60, 10, 30, 20));
        const QRect titleBox(Device(60, ratio), Device(10, ratio), Device(30, ratio), Device(20, ratio));
        const auto [top, bottom] = InkRows(img, titleBox);
        QVERIFY(bottom1 >= top1 && bottom >= top);
        const qreal expected = (bottom1 - top1 + 1) * ratio;
        QVERIFY2(std::abs((bottom - top + 1) - expected) <= ratio + 1,
                 qPrintable(QString("%1 rows, %2 expected").arg(bottom - top + 1).arg(expected)));
    }

    // The same window state on both screens: the same markers for the same clicks, and at a ratio
    // of 2 every line pixel of the ratio-1 picture is a 2 x 2 block of the same colour.
    void ratioTwoIsRatioOneDoubled() {
        TMainForm one;
        TMainForm two;
        QVERIFY(ShowOn(one, ScreenOfRatio(1)));
        QVERIFY(ShowOn(two, ScreenOfRatio(2)));
        MarkWithoutCurves(one);
        MarkWithoutCurves(two);
        QCOMPARE(two.Marker1Column(), one.Marker1Column());
        QCOMPARE(two.Marker2Column(), one.Marker2Column());
        QCOMPARE(two.Marker2Column(), 584);
        for (const char* label : {"marker1_F", "marker2_F", "marker2_SWR"})
            QCOMPARE(Control<QLabel>(two, label)->text(), Control<QLabel>(one, label)->text());

        const QImage a = one.ComposedPicture();
        const QImage b = two.ComposedPicture();
        QCOMPARE(a.devicePixelRatio(), 1.0);
        QCOMPARE(b.devicePixelRatio(), 2.0);
        QCOMPARE(b.size(), a.size() * 2);
        // The panel shows the picture one bitmap pixel to one device pixel.
        const QImage shown =
            Control<QWidget>(two, "Panel")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.devicePixelRatio(), 2.0);
        QCOMPARE(shown, b);
        const auto doubled = [&](int X, int Y) {
            const QRgb c = At(a, X, Y);
            return At(b, 2 * X, 2 * Y) == c && At(b, 2 * X + 1, 2 * Y) == c && At(b, 2 * X, 2 * Y + 1) == c &&
                   At(b, 2 * X + 1, 2 * Y + 1) == c;
        };
        // The frame (bottom line clear of the marker labels, both sides), the SWR 2 and phase 45
        // grid lines, the marker lines and the lowest-SWR line, and the rows just beside them.
        QList<QPoint> pixels;
        for (int x = 88; x <= 1080; ++x) {
            if ((x >= 80 && x < 115) || (x >= 570 && x < 605)) continue;
            for (int y : {509, 510, 511})
                pixels << QPoint(x, y);
        }
        for (int y = 34; y <= 511; ++y)
            for (int x : {89, 90, 91, 92, 93, 583, 584, 585, one.MarkerLowSWRColumn(), 1077, 1078, 1079})
                pixels << QPoint(x, y);
        for (int x = 91; x <= 1079; ++x)
            for (int y : {368, 369, 370, 157})
                pixels << QPoint(x, y);
        int lineInk = 0;
        for (const QPoint& p : pixels) {
            QVERIFY2(doubled(p.x(), p.y()), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
            lineInk += At(a, p.x(), p.y()) != qRgb(220, 220, 220) ? 1 : 0;
        }
        QVERIFY2(lineInk > 3000, qPrintable(QString::number(lineInk)));
    }

    // The scales' tops chosen on each screen by the wheel over a scale's labels and by the menu on its
    // title: the scale's ticks and the curve are drawn where the geometry of that top puts them, in
    // the screen's device pixels, and Autoscale takes the smallest tops holding the sweep.
    void scaleTopsDrawnAtTheRatio_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("how"); // wheel away or back over a scale, or a menu entry
        QTest::addColumn<double>("swrTop");
        QTest::addColumn<double>("zTop"); // negative: the sweep's own fit
        for (const qreal ratio : {1.0, 2.0}) {
            const QByteArray r = ratio == 1.0 ? " at 1" : " at 2";
            QTest::newRow("wheel away over SWR" + r) << ratio << "wheel SWR 1" << 5.0 << 400.0;
            QTest::newRow("wheel back over Z, twice" + r) << ratio << "wheel Z -2" << 10.0 << 1000.0;
            QTest::newRow("menu SWR 2" + r) << ratio << "menu SWR actSwrTop2" << 2.0 << 400.0;
            QTest::newRow("menu Z 100" + r) << ratio << "menu Z actImpedanceTop100" << 10.0 << 100.0;
            QTest::newRow("autoscale" + r) << ratio << "menu SWR actAutoscale" << -1.0 << -1.0;
        }
    }
    void scaleTopsDrawnAtTheRatio() {
        QFETCH(qreal, ratio);
        QFETCH(QString, how);
        QFETCH(double, swrTop);
        QFETCH(double, zTop);
        QTemporaryDir dir;
        TMainForm form(WithSettings(dir.filePath("orvivna.conf")));
        QVERIFY(ShowOn(form, ScreenOfRatio(ratio)));
        // SWR from 1.1 to about 2.9 and |Z| up to about 140 ohms: the curve stays inside every top.
        DeliverSweep(form, {100, 30000, 500, 400000000}, SweepBytes(500, [](int32_t i) {
                         return std::pair{40 + std::abs(i - 250), 512};
                     }));
        for (const char* name : {"cbPhase"})
            QTest::mouseClick(Control<QCheckBox>(form, name), Qt::LeftButton, {}, QPoint(4, 6));
        auto* panel = Control<QWidget>(form, "Panel");
        orvi::PlotFrame frame = orvi::FrameForPanel(panel->width(), panel->height());
        const QStringList words = how.split(' ');
        const bool swrScale = words[1] == "SWR";
        const int scaleX = swrScale ? frame.Left - 20 : frame.RightEdge() + 70;
        if (words[0] == "wheel") {
            const QPoint at(scaleX, 300);
            QWheelEvent wheel(at, panel->mapToGlobal(at), QPoint(), QPoint(0, 120 * words[2].toInt()),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(panel, &wheel);
        } else {
            ClickPlot(form, Qt::RightButton, scaleX, 20);
            auto* menu = panel->findChild<QMenu*>("mnuScale");
            QVERIFY(menu && menu->isVisible());
            auto* entry = menu->findChild<QAction*>(words[2]);
            QVERIFY(entry);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        }
        // Marker 2 was not touched by the right click on the title.
        QCOMPARE(form.Marker2Column(), -1);
        const TVNAList& points = form.Session().Measurement().Points();
        if (swrTop < 0) {
            double highestSwr = 0, highestZ = 0;
            for (int32_t i = 0; i < points.Count(); ++i) {
                highestSwr = std::max(highestSwr, points.Get(i)->FSWR);
                highestZ = std::max(highestZ, points.Get(i)->FZ);
            }
            swrTop = *std::find_if(orvi::kSwrTops.begin(), orvi::kSwrTops.end(),
                                   [&](double T) { return T >= highestSwr; });
            zTop = *std::find_if(orvi::kImpedanceTops.begin(), orvi::kImpedanceTops.end(),
                                 [&](double T) { return T >= highestZ; });
            QVERIFY2(swrTop < 10 && zTop < 400, qPrintable(QString("%1 %2").arg(swrTop).arg(zTop)));
        }
        frame.SwrTop = swrTop;
        frame.ImpedanceTop = zTop;

        const QImage picture = form.ComposedPicture();
        QCOMPARE(picture.devicePixelRatio(), ratio);
        // Every tick of both scales: its mark in the scale's colour, a block of the ratio's rows.
        for (const auto& [scale, colour] : {std::pair{orvi::PlotScale::SWR, TPlotRenderer::kSWRColor},
                                            std::pair{orvi::PlotScale::Impedance, TPlotRenderer::kZColor}}) {
            const orvi::ScaleLayout layout = orvi::LayoutOf(scale, frame);
            for (const orvi::ScaleTick& tick : orvi::TicksOf(scale, frame))
                QVERIFY2(At(picture, Device(layout.TickFromX + 1, ratio), Device(tick.Y, ratio)) ==
                             Rgb(colour),
                         qPrintable(QString("%1 tick %2").arg(int(scale)).arg(tick.Text)));
        }
        // The SWR and |Z| curves at their vertices.
        for (const int32_t i : {60, 200, 250, 420}) {
            for (const auto& [scale, value, colour] :
                 {std::tuple{orvi::PlotScale::SWR, points.Get(i)->FSWR, TPlotRenderer::kSWRColor},
                  std::tuple{orvi::PlotScale::Impedance, points.Get(i)->FZ, TPlotRenderer::kZColor}}) {
                const int x = orvi::CurveX(i, 500, frame);
                const int y = orvi::CurveY(scale, value, frame);
                // Anti-aliasing is off: the vertex pixel itself, or the one the next segment starts on.
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    found = At(picture, Device(x, ratio), Device(y + dy, ratio)) == Rgb(colour);
                QVERIFY2(found,
                         qPrintable(
                             QString("%1 at point %2: %3 at y %4").arg(int(scale)).arg(i).arg(value).arg(y)));
            }
        }
        // Remembered.
        QVERIFY(form.close());
        QSettings stored(dir.filePath("orvivna.conf"), QSettings::IniFormat);
        QCOMPARE(stored.value("plot/swrTop").toString().toDouble(), swrTop);
        QCOMPARE(stored.value("plot/impedanceTop").toString().toDouble(), zTop);
    }

    // The frequency axis at a ratio of 2: each tick mark a block of two device columns at the doubled
    // column, each label as wide as at 1 times two, at the doubled place, give or take hinting.
    void axisAtRatioTwo() {
        TMainForm one;
        TMainForm two;
        QVERIFY(ShowOn(one, ScreenOfRatio(1)));
        QVERIFY(ShowOn(two, ScreenOfRatio(2)));
        // No marker labels over the marks.
        for (TMainForm* form : {&one, &two})
            DeliverSweep(*form, {100, 30000, 500, 400000000}, SweepBytes(500, [](int32_t i) {
                return std::pair{512, 900 - std::abs(i - 300)};
            }));
        const QImage a = one.ComposedPicture();
        const QImage b = two.ComposedPicture();
        QCOMPARE(b.size(), a.size() * 2);
        const orvi::TAxisPlace place = orvi::AxisPlace(orvi::FrameForPanel(a.width(), a.height()));
        const int row = (place.TickFromY + place.TickToY) / 2;
        QList<int> columns;
        QList<int> doubled;
        for (int x = 0; x < a.width(); ++x)
            if (At(a, x, row) == kFrameGreen) columns << x;
        for (int x = 0; x < b.width(); ++x)
            if (At(b, x, 2 * row) == kFrameGreen && At(b, x, 2 * row + 1) == kFrameGreen) doubled << x;
        QCOMPARE(columns.size(), 30); // 1 to 30 MHz
        QList<int> expected;
        for (int x : columns)
            expected << 2 * x << 2 * x + 1;
        QCOMPARE(doubled, expected);
        // The ink of the label at 10 MHz, between its neighbours.
        const int x10 = columns[9];
        const auto ink = [](const QImage& Image, int From, int To, int Top, int Rows) {
            const QRgb background = qRgb(220, 220, 220);
            int left = To, right = From;
            for (int y = Top; y < Top + Rows; ++y)
                for (int x = From; x < To; ++x)
                    if (At(Image, x, y) != background) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return std::pair{left, right};
        };
        const auto [l1, r1] = ink(a, x10 - 15, x10 + 16, place.LabelTop, 16);
        const auto [l2, r2] = ink(b, 2 * x10 - 30, 2 * x10 + 32, 2 * place.LabelTop, 32);
        QVERIFY(r1 > l1);
        QVERIFY2(std::abs(l2 - 2 * l1) <= 3 && std::abs(r2 - 2 * r1 - 1) <= 3,
                 qPrintable(QString("%1..%2, %3..%4").arg(l1).arg(r1).arg(l2).arg(r2)));
    }

    // Every layer at a ratio of 2 (frame, grid, reference, curves, markers): each pixel drawn inside
    // the frame has its colour in the ratio-1 picture at the same place, within one pixel there
    // (sloped lines run between the device pixels of their ends, not along the doubled pixels).
    void everyLayerAtRatioTwoLiesWhereRatioOneHasIt() {
        const QSize panel(1168, 550);
        TVNAList points;
        std::vector<TVNAEntry> reference;
        for (int32_t i = 0; i < 400; ++i) {
            TVNAEntry e;
            orvi::ConvertPoint(e, (i * 7) % 1024, 200 + std::abs(i - 200) * 3, 1.0 + 0.05 * i, -0.7,
                               orvi::kDegPerCount);
            points.Add(e);
            TVNAEntry r;
            orvi::ConvertPoint(r, (i * 5 + 100) % 1024, 300 + std::abs(i - 150) * 2, 0.5 + 0.06 * i, -0.7,
                               orvi::kDegPerCount);
            reference.push_back(r);
        }
        // The colours lines are drawn in; text (the impedance scale's labels lie inside the frame) is
        // drawn at each ratio's own resolution and left out.
        QList<QRgb> palette{Rgb(TPlotRenderer::kFrameColor), Rgb(TPlotRenderer::kMarkerColor),
                            Rgb(TPlotRenderer::kLowSWRColor)};
        for (size_t c = 0; c < cvCount; ++c)
            palette << Rgb(TPlotRenderer::kCurveColors[c]) << Rgb(TPlotRenderer::kReferenceColors[c]);
        TPlotRenderer probe;
        probe.SetPanelSize(panel);
        for (orvi::PlotScale scale : {orvi::PlotScale::SWR, orvi::PlotScale::ReturnLoss,
                                      orvi::PlotScale::Phase, orvi::PlotScale::Impedance})
            palette << Rgb(orvi::LayoutOf(scale, probe.Frame()).GridColor);
        // One curve at a time, live or reference: where two lines cross, the later one covers the
        // other on slightly different pixels at each ratio.
        int referenceInk = 0;
        // Draw 2 x cvCount: the scales and markers alone, every colour checked.
        for (int layer = 0; layer <= 2 * cvCount; ++layer) {
            TCurveSelection one{};
            const bool scalesOnly = layer == 2 * cvCount;
            if (!scalesOnly) one[static_cast<size_t>(layer % cvCount)] = true;
            const bool isReference = layer < cvCount;
            const auto draw = [&](TPlotRenderer& R, qreal Ratio) {
                R.SetPanelSize(panel, Ratio);
                R.PaintScale();
                if (isReference)
                    R.PaintReference(reference, 1.0, 21.0, one);
                else
                    R.PaintCurves(points, 400, one);
                R.Compose({40, 300, 120}, 400, true);
            };
            TPlotRenderer rOne;
            TPlotRenderer rTwo;
            draw(rOne, 1.0);
            draw(rTwo, 2.0);
            const QImage& a = rOne.Picture();
            const QImage& b = rTwo.Picture();
            const orvi::PlotFrame& f = rOne.Frame();
            const auto nearby = [&](int X, int Y, QRgb C) {
                for (int y = std::max(0, Y - 1); y <= std::min(a.height() - 1, Y + 1); ++y)
                    for (int x = std::max(0, X - 1); x <= std::min(a.width() - 1, X + 1); ++x)
                        if (At(a, x, y) == C) return true;
                return false;
            };
            const size_t curve = static_cast<size_t>(layer % cvCount);
            const QRgb tone = Rgb(TPlotRenderer::kReferenceColors[curve]);
            // The curve's own colour and the marker lines over it; under a sloped line the pixels it
            // covers differ between the ratios, so what lies under it is checked in the last draw.
            const QList<QRgb> checked =
                scalesOnly ? palette
                           : QList<QRgb>{isReference ? tone : Rgb(TPlotRenderer::kCurveColors[curve]),
                                         Rgb(TPlotRenderer::kMarkerColor), Rgb(TPlotRenderer::kLowSWRColor)};
            for (int y = 2 * f.Top; y < 2 * (f.BottomLine() + 1); ++y)
                for (int x = 2 * f.Left; x < 2 * (f.RightEdge() + 1); ++x) {
                    const QRgb c = At(b, x, y);
                    if (!checked.contains(c)) continue;
                    if (isReference && c == tone) ++referenceInk;
                    QVERIFY2(
                        nearby(x / 2, y / 2, c),
                        qPrintable(QString("layer %1: %2,%3 #%4").arg(layer).arg(x).arg(y).arg(c, 0, 16)));
                }
        }
        QVERIFY2(referenceInk > 1000, qPrintable(QString::number(referenceInk)));
    }

    // Moving the window to the other screen draws the plot anew at that screen's pixels: the same
    // picture as a window that opened there, and back again the picture it had. The minimum size
    // follows the room of the screen.
    void movingToAnotherRatioRedraws() {
        TMainForm mover;
        TMainForm stayer;
        QVERIFY(ShowOn(mover, ScreenOfRatio(1)));
        QVERIFY(ShowOn(stayer, ScreenOfRatio(2)));
        MarkWithoutCurves(mover);
        MarkWithoutCurves(stayer);
        const QImage before = mover.ComposedPicture();
        const QSize least(900, 600 + Control<QWidget>(mover, "DesignArea")->y()); // with the menu bar
        QCOMPARE(mover.minimumSize(), least);

        mover.move(ScreenOfRatio(2)->geometry().topLeft() + QPoint(20, 20));
        QVERIFY(QTest::qWaitFor([&] { return mover.ComposedPicture().devicePixelRatio() == 2.0; }));
        QCOMPARE(mover.ComposedPicture(), stayer.ComposedPicture());
        // That screen is 960 x 600: the minimum height shrinks to the room inside the frame.
        const QSize frame = mover.frameGeometry().size() - mover.size();
        QCOMPARE(mover.minimumSize(), QSize(900, 600 - frame.height()));

        mover.move(ScreenOfRatio(1)->geometry().topLeft() + QPoint(20, 20));
        QVERIFY(QTest::qWaitFor([&] { return mover.ComposedPicture().devicePixelRatio() == 1.0; }));
        QCOMPARE(mover.ComposedPicture(), before);
        QCOMPARE(mover.minimumSize(), least);
    }
};

QTEST_MAIN(TestPlotRatio)
} // namespace test_plotratio
#include "test_plotratio.moc"
