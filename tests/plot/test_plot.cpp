// SPDX-License-Identifier: GPL-3.0-or-later
// The plot on the bitmaps themselves: frame, scales and grid, curves, marker lines, clicks, zoom,
// resizing and the paint cycle.
#include "../formdriver.h"
#include "../simwindow.h"
#include "core/numtext.h"
#include "gui/dialogs.h"
#include "gui/mainform.h"
#include "gui/plotrenderer.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

namespace test_plot {

namespace {

// 0x00BBGGRR word as the pixel value the bitmaps hold.
QRgb Rgb(uint32_t C) {
    return qRgb(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}

constexpr uint32_t kBackground = 0xDCDCDC;
constexpr uint32_t kFrame = 0x008000;
constexpr uint32_t kMarkerBlue = 0xFF0000;
constexpr uint32_t kLowSWRGreen = 0x00FF00;
constexpr uint32_t kSWRColor = 0x3030E0;
constexpr uint32_t kRLColor = 0xFF6060;
constexpr uint32_t kPhaseColor = 0xCB00E1;
constexpr uint32_t kZColor = 0x00CACA;
constexpr uint32_t kXsColor = 0xC0C0C0;
constexpr uint32_t kRsColor = 0x0080FF;
constexpr QRect kWholePanel(0, 0, 1168, 550);
// Inside the plot area, clear of the frame and the scales.
constexpr QRect kPlotInside(QPoint(91, 41), QPoint(1077, 509));

QRgb At(const QImage& Image, int X, int Y) {
    return Image.pixel(X, Y) | 0xFF000000u;
}

// Pixels of colour C in the rectangle, clipped to the image.
int Count(const QImage& Image, QRect R, std::function<bool(QRgb)> Match) {
    R = R.intersected(Image.rect());
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            n += Match(At(Image, x, y)) ? 1 : 0;
    return n;
}
int CountColour(const QImage& Image, const QRect& R, uint32_t C) {
    return Count(Image, R, [c = Rgb(C)](QRgb p) { return p == c; });
}
int CountInk(const QImage& Image, const QRect& R) {
    return Count(Image, R, [bg = Rgb(kBackground)](QRgb p) { return p != bg; });
}
// Pixels of the rectangle that differ between two images of one size.
int CountDiffering(const QImage& A, const QImage& B, QRect R) {
    R = R.intersected(A.rect());
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            n += A.pixel(x, y) != B.pixel(x, y) ? 1 : 0;
    return n;
}

int LabelHeight(const QImage& Image) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    return QFontMetrics(font, &Image).height();
}

bool Show(TMainForm& Form) {
    Form.show();
    return QTest::qWaitForWindowExposed(&Form);
}

// The window size whose panel has the given size (the panel keeps 49 px of width and 232 px of
// height of the design area to the other controls; the menu bar sits above the design area).
QSize WindowFor(const TMainForm& Form, QSize PanelSize) {
    return PanelSize + QSize(1217 - 1168, 782 - 550 + Control<QWidget>(Form, "DesignArea")->y());
}

// A sweep from 0.1 to 30 MHz of 500 points handed over as the sweep thread does it, then the
// data message's pass. Phase word 512 (90 degrees); the magnitude word peaks at point 300, which
// is the point of lowest SWR.
const orvi::TSweepRequest kSweep{100, 30000, 500, 400000000};
void DeliverSweep(TMainForm& Form) {
    ::DeliverSweep(Form, kSweep, SweepBytes(500, [](int32_t i) {
                       return std::pair{512, 900 - std::abs(i - 300)};
                   }));
}

// The pixel column of the marker line of point I at design size with 500 points.
int Column(int I) {
    return I < 0 ? -1 : 90 + static_cast<int>(orvi::Round(988.0 / 500 * I));
}

// The plot of the window's points without marker lines, drawn by a renderer of its own with the
// window's start selection of curves (SWR, phase, Z).
QImage PlotWithoutMarkers(const TMainForm& Form) {
    TPlotRenderer renderer;
    renderer.SetPanelSize(QSize(1168, 550));
    renderer.PaintScale();
    renderer.PaintCurves(Form.Points(), 500, {true, false, true, true, false, false});
    return renderer.Plot().copy();
}

QCheckBox* Box(const TMainForm& Form, const char* Name) {
    return Control<QCheckBox>(Form, Name);
}

double PointMHz(int I) {
    return 0.1 + 0.0598 * I;
}

} // namespace

class TestPlot : public QObject {
    Q_OBJECT

private slots:
    // The plot layer is kept between passes only while nothing it shows has changed: after marker
    // clicks, a tick and a new calibration, the picture is the one a window that was given the same
    // state in another order draws afresh; each step changes the picture.
    void layerRedrawnWhenWhatItShowsChanges() {
        TMainForm worked;
        QVERIFY(Show(worked));
        DeliverSweep(worked);
        ClickPlot(worked, Qt::LeftButton, Column(100));
        const QImage first = worked.ComposedPicture();
        ClickPlot(worked, Qt::LeftButton, Column(200));
        const QImage clicked = worked.ComposedPicture();
        QVERIFY(clicked != first);
        Box(worked, "cbRL")->click();
        const QImage ticked = worked.ComposedPicture();
        QVERIFY(ticked != clicked);
        // The calibration takes effect with the next pass, here the next click.
        QVERIFY(EnterSetting(worked, "eCalRL", "-6"));
        ClickPlot(worked, Qt::LeftButton, Column(200));
        const QImage calibrated = worked.ComposedPicture();
        QVERIFY(calibrated != ticked);

        TMainForm fresh;
        QVERIFY(Show(fresh));
        QVERIFY(EnterSetting(fresh, "eCalRL", "-6"));
        Box(fresh, "cbRL")->click();
        DeliverSweep(fresh);
        ClickPlot(fresh, Qt::LeftButton, Column(200));
        QCOMPARE(worked.ComposedPicture(), fresh.ComposedPicture());
    }

    // ---------------------------------------------------------------- scales and grid

    void scales_data() {
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QList<int>>("swr");
        QTest::addColumn<QList<int>>("rl");
        QTest::addColumn<QList<int>>("phase");
        QTest::addColumn<QList<int>>("z");
        QTest::newRow("design size") << QSize(1168, 550)
                                     << QList<int>{510, 427, 369, 323, 286, 227, 181, 144, 113, 86, 62, 40}
                                     << QList<int>{40, 196, 352, 510} << QList<int>{40, 157, 274, 391, 510}
                                     << QList<int>{40, 98, 156, 214, 272, 330, 388, 446, 510};
        QTest::newRow("window enlarged")
            << QSize(1268, 650) << QList<int>{610, 510, 438, 383, 338, 267, 212, 166, 128, 95, 66, 40}
            << QList<int>{40, 230, 420, 610} << QList<int>{40, 182, 324, 466, 610}
            << QList<int>{40, 111, 182, 253, 324, 395, 466, 537, 610};
    }

    // Every tick of the four scales at its y, in its scale's colour, on the bitmap of a rebuild
    // without data; enlarging the window moves the right-hand scales and every tick.
    void scales() {
        QFETCH(QSize, panel);
        QFETCH(QList<int>, swr);
        QFETCH(QList<int>, rl);
        QFETCH(QList<int>, phase);
        QFETCH(QList<int>, z);
        TMainForm form;
        QVERIFY(Show(form));
        form.resize(WindowFor(form, panel));
        QCOMPARE(Control<QWidget>(form, "Panel")->size(), panel);
        const QImage img = form.ComposedPicture();
        QCOMPARE(img.size(), panel);

        const int xr = panel.width() - 90;
        const int yb = panel.height() - 40;
        struct TScale {
            QList<int> Ys;
            uint32_t Colour;
            int From, To; // tick line, end pixel left out
        };
        const TScale scales[] = {{swr, kSWRColor, 80, 90},
                                 {rl, kRLColor, 45, 55},
                                 {phase, kPhaseColor, xr + 1, xr + 11},
                                 {z, kZColor, xr + 50, xr + 61}};
        for (const TScale& s : scales) {
            for (int y : s.Ys) {
                const QByteArray where = QByteArray::number(s.From) + "," + QByteArray::number(y);
                QVERIFY2(At(img, s.From, y) == Rgb(s.Colour), where);
                QVERIFY2(At(img, s.To - 1, y) == Rgb(s.Colour), where);
                QVERIFY2(At(img, s.From - 1, y) != Rgb(s.Colour), where);
                // exactly one row thick: the rows above and below are not the tick
                const int mid = s.From + 2;
                QVERIFY2(At(img, mid, y - 1) != Rgb(s.Colour) && At(img, mid, y + 1) != Rgb(s.Colour), where);
            }
        }
        // The tick's end pixel is left out where nothing else paints it.
        QCOMPARE(At(img, xr + 11, phase[2]), Rgb(kBackground));
        // The axis lines of return loss (x = 45) and impedance (x = xr + 60) from the top line to
        // the bottom line, that one excluded.
        QCOMPARE(At(img, 45, 40), Rgb(kRLColor));
        QCOMPARE(At(img, 45, yb - 1), Rgb(kRLColor));
        QCOMPARE(At(img, 45, 39), Rgb(kBackground));
        QCOMPARE(At(img, xr + 60, 41), Rgb(kZColor));
        QCOMPARE(At(img, xr + 60, 39), Rgb(kBackground));
    }

    void frame() {
        TMainForm form;
        QVERIFY(Show(form));
        const QImage img = form.ComposedPicture();
        const QRgb green = Rgb(kFrame);
        // bottom line from the left edge to the right edge
        QCOMPARE(CountColour(img, QRect(QPoint(90, 510), QPoint(1078, 510)), kFrame), 989);
        // sides from the bottom line to 4 px above the plot area (the line-to end is left out)
        QCOMPARE(CountColour(img, QRect(QPoint(90, 36), QPoint(90, 510)), kFrame), 475);
        QCOMPARE(CountColour(img, QRect(QPoint(1078, 36), QPoint(1078, 510)), kFrame), 475);
        QVERIFY(At(img, 90, 35) != green);
        QVERIFY(At(img, 1078, 35) != green);
        // no top line: the row above the plot area is bare, the top line holds only dotted grid
        QCOMPARE(CountInk(img, QRect(QPoint(91, 39), QPoint(1077, 39))), 0);
        QCOMPARE(CountColour(img, QRect(QPoint(91, 40), QPoint(1077, 40)), kFrame), 0);
        // background everywhere else that nothing draws on
        QCOMPARE(At(img, 500, 300), Rgb(kBackground));
        QCOMPARE(At(img, 1167, 549), Rgb(kBackground));
    }

    void grid_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<uint>("colour"); // 0: no grid line at this tick
        QTest::newRow("SWR 1.5") << 427 << 0x000080u;
        QTest::newRow("SWR 2") << 369 << 0x000080u;
        QTest::newRow("SWR 3") << 286 << 0x000080u;
        QTest::newRow("SWR 2.5, none") << 323 << 0u;
        QTest::newRow("SWR 5, none") << 181 << 0u;
        QTest::newRow("phase 0 along the top line") << 40 << 0x7A0088u;
        QTest::newRow("phase 45") << 157 << 0x7A0088u;
        QTest::newRow("phase 135") << 391 << 0x7A0088u;
        QTest::newRow("Z 50") << 98 << 0x007A7Du;
        QTest::newRow("Z 100, none") << 156 << 0u;
        QTest::newRow("return loss 10 db, none") << 196 << 0u;
    }

    // Dotted lines from 2 px right of the left edge to the right edge, end left out.
    void grid() {
        QFETCH(int, y);
        QFETCH(uint, colour);
        TMainForm form;
        QVERIFY(Show(form));
        const QImage img = form.ComposedPicture();
        const QRect row(QPoint(91, y), QPoint(1078, y));
        if (colour == 0) {
            QCOMPARE(CountInk(img, QRect(QPoint(91, y), QPoint(1077, y))), 0);
            return;
        }
        QCOMPARE(At(img, 91, y), Rgb(kBackground));
        QCOMPARE(At(img, 92, y), Rgb(colour));
        const int dots = CountColour(img, row, colour);
        const int gaps = CountColour(img, row, kBackground);
        QVERIFY2(dots > 200 && gaps > 200, qPrintable(QString("%1 dots, %2 gaps").arg(dots).arg(gaps)));
        QCOMPARE(dots + gaps, 988 - 1); // 91 .. 1077, and x = 1078 is the frame
    }

    void labels_data() {
        QTest::addColumn<int>("boxLeft");
        QTest::addColumn<int>("boxRight");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("freeRight"); // first column right of the box that must stay bare
        QTest::newRow("SWR 10") << 50 << 75 << 40 << 79;
        QTest::newRow("SWR 1.5") << 50 << 75 << 427 << 79;
        QTest::newRow("RL 30 db") << 0 << 40 << 510 << 44;
        QTest::newRow("phase 135") << 1088 << 1118 << 391 << 1127;
        QTest::newRow("Z 400") << 1138 << 1163 << 510 << 1167;
        QTest::newRow("Z 50") << 1138 << 1163 << 98 << 1167;
    }

    // Labels: right-aligned in their boxes, centred on the tick, nothing outside the box.
    void labels() {
        QFETCH(int, boxLeft);
        QFETCH(int, boxRight);
        QFETCH(int, y);
        QFETCH(int, freeRight);
        TMainForm form;
        QVERIFY(Show(form));
        const QImage img = form.ComposedPicture();
        const int h = LabelHeight(img);
        const QRect box(QPoint(boxLeft, y - h / 2), QPoint(boxRight - 1, y + h / 2 - 1));
        QVERIFY(CountInk(img, box) > 10);
        // between the box and the next ink (a tick or the panel edge)
        QCOMPARE(CountInk(img, QRect(QPoint(boxRight, y - h / 2), QPoint(freeRight, y + h / 2 - 1))), 0);
        // right-aligned: ink within the last 4 columns of the box
        QVERIFY(CountInk(img, QRect(QPoint(boxRight - 4, box.top()), box.bottomRight())) > 0);
        // vertically centred: the ink's rows have their middle within 3 px of the tick
        int top = box.bottom(), bottom = box.top();
        for (int yy = box.top(); yy <= box.bottom(); ++yy)
            if (CountInk(img, QRect(boxLeft + 1, yy, boxRight - boxLeft - 6, 1)) > 0) {
                top = std::min(top, yy);
                bottom = std::max(bottom, yy);
            }
        QVERIFY2(std::abs((top + bottom) / 2 - y) <= 3, qPrintable(QString("%1..%2").arg(top).arg(bottom)));
    }

    void titles() {
        TMainForm form;
        QVERIFY(Show(form));
        const QImage img = form.ComposedPicture();
        // Top-left corners at (60, 15), (15, 15), (1083, 15), (1128, 15); nothing above row 15.
        for (int x : {60, 15, 1083, 1128}) {
            QVERIFY2(CountInk(img, QRect(x, 15, 30, 14)) > 10, qPrintable(QString::number(x)));
            QVERIFY2(CountInk(img, QRect(x, 0, 30, 15)) == 0, qPrintable(QString::number(x)));
        }
    }

    // ---------------------------------------------------------------- curves

    void curves_data() {
        QTest::addColumn<QString>("box");      // the one check box ticked; "all" ticks all six
        QTest::addColumn<double>("first");     // value of points 0 .. 249
        QTest::addColumn<double>("second");    // value of points 250 .. 499
        QTest::addColumn<QList<int>>("drawn"); // x, y pairs painted in the curve's colour
        QTest::addColumn<QList<int>>("bare");  // x, y pairs not in the curve's colour
        QTest::newRow("SWR 1.5 then 2")
            << "cbSWR" << 1.5 << 2.0 << QList<int>{91, 427, 93, 427, 583, 427, 585, 369, 1076, 369}
            << QList<int>{90, 427, 91, 426, 91, 428, 1077, 369};
        QTest::newRow("phase 45") << "cbPhase" << 45.0 << 45.0
                                  << QList<int>{91, 158, 93, 158, 585, 158, 1076, 158}
                                  << QList<int>{1077, 158, 585, 157, 585, 159};
        QTest::newRow("Z 100 then 50")
            << "cbZ" << 100.0 << 50.0 << QList<int>{91, 158, 93, 158, 583, 158, 585, 99}
            << QList<int>{1077, 99};
        QTest::newRow("Xs 1000 held at the bottom")
            << "cbXs" << 1000.0 << 1000.0 << QList<int>{91, 510, 585, 510} << QList<int>{91, 509};
        QTest::newRow("Rs infinite at the bottom")
            << "cbRs" << std::numeric_limits<double>::infinity() << 100.0
            << QList<int>{91, 510, 583, 510, 585, 158} << QList<int>{};
        // -3 dB lies above the top row and is cut off; the steep line down to 15 dB shows below it.
        QTest::newRow("RL -3 cut off, then 15")
            << "cbRL" << -3.0 << 15.0 << QList<int>{583, 0, 584, 100, 585, 275, 1076, 275}
            << QList<int>{91, 0, 300, 0, 582, 0, 1077, 275};
    }

    // A known sweep of 500 points at design size, drawn by the renderer over a fresh scale picture.
    void curves() {
        QFETCH(QString, box);
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(QList<int>, drawn);
        QFETCH(QList<int>, bare);
        const struct {
            const char* Box;
            double TVNAEntry::*Field;
            uint32_t Colour;
        } curves[cvCount] = {
            {"cbSWR", &TVNAEntry::FSWR, kSWRColor},       {"cbRL", &TVNAEntry::FReturnLoss, kRLColor},
            {"cbPhase", &TVNAEntry::FAngle, kPhaseColor}, {"cbZ", &TVNAEntry::FZ, kZColor},
            {"cbXs", &TVNAEntry::FXs, kXsColor},          {"cbRs", &TVNAEntry::FRs, kRsColor}};
        TCurveSelection ticked{};
        double TVNAEntry::*field = nullptr;
        uint32_t colour = 0;
        for (int c = 0; c < cvCount; ++c) {
            ticked[c] = box == curves[c].Box;
            if (ticked[c]) {
                field = curves[c].Field;
                colour = curves[c].Colour;
            }
        }
        QVERIFY(field);

        TVNAList points;
        for (int i = 0; i < 500; ++i)
            points.CreateAndAdd()->*field = i < 250 ? first : second;
        TPlotRenderer renderer;
        renderer.SetPanelSize(QSize(1168, 550));
        renderer.PaintScale();
        const QImage scalesOnly = renderer.Plot().copy();
        renderer.PaintCurves(points, 500, ticked);
        const QImage& img = renderer.Plot();
        for (int k = 0; k + 1 < drawn.size(); k += 2)
            QVERIFY2(At(img, drawn[k], drawn[k + 1]) == Rgb(colour),
                     qPrintable(QString("%1,%2").arg(drawn[k]).arg(drawn[k + 1])));
        for (int k = 0; k + 1 < bare.size(); k += 2)
            QVERIFY2(At(img, bare[k], bare[k + 1]) != Rgb(colour),
                     qPrintable(QString("%1,%2").arg(bare[k]).arg(bare[k + 1])));
        // The curve stays within the columns of its vertices, 91 .. 1076.
        QCOMPARE(CountDiffering(img, scalesOnly, QRect(0, 0, 91, 550)), 0);
        QCOMPARE(CountDiffering(img, scalesOnly, QRect(1077, 0, 91, 550)), 0);
    }

    // A point without a value (the antenna where the sign at the port leaves two) is a gap in the
    // curve: nothing of it between its neighbours' columns, the curve on either side as before.
    void curveGapWithoutValue() {
        TVNAList points;
        for (int i = 0; i < 500; ++i)
            points.CreateAndAdd()->FZ =
                i >= 200 && i < 210 ? std::numeric_limits<double>::quiet_NaN() : 100.0;
        TPlotRenderer renderer;
        renderer.SetPanelSize(QSize(1168, 550));
        renderer.PaintScale();
        renderer.PaintCurves(points, 500, {false, false, false, true, false, false});
        const QImage& img = renderer.Plot();
        const int inZ = Count(img, QRect(Column(199) + 2, 0, Column(210) - Column(199) - 3, 550),
                              [](QRgb p) { return p == Rgb(kZColor); });
        QCOMPARE(inZ, 0);
        QCOMPARE(At(img, Column(100), 158), Rgb(kZColor));
        QCOMPARE(At(img, Column(300), 158), Rgb(kZColor));
    }

    // Curves go in the order SWR, return loss, phase, Z, Xs, Rs: where they meet, the later one shows.
    void curveOrder() {
        TVNAList points;
        for (int i = 0; i < 500; ++i) {
            TVNAEntry* e = points.CreateAndAdd();
            e->FSWR = 1.5;
            e->FReturnLoss = 15;
            e->FAngle = 45;              // y 158
            e->FZ = 100;                 // y 158
            e->FXs = 100;                // y 158
            e->FRs = i < 250 ? 100 : 50; // y 158, then 99
        }
        TPlotRenderer renderer;
        renderer.SetPanelSize(QSize(1168, 550));
        renderer.PaintScale();
        renderer.PaintCurves(points, 500, {true, true, true, true, true, true});
        const QImage& img = renderer.Plot();
        QCOMPARE(At(img, 300, 158), Rgb(kRsColor));
        QCOMPARE(At(img, 700, 158), Rgb(kXsColor));
        QCOMPARE(At(img, 700, 427), Rgb(kSWRColor));
        QCOMPARE(At(img, 700, 275), Rgb(kRLColor));
    }

    void curveBoxes_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<uint>("colour");
        QTest::newRow("SWR") << "cbSWR" << uint(kSWRColor);
        QTest::newRow("return loss") << "cbRL" << uint(kRLColor);
        QTest::newRow("phase") << "cbPhase" << uint(kPhaseColor);
        QTest::newRow("Z") << "cbZ" << uint(kZColor);
        QTest::newRow("Xs") << "cbXs" << uint(kXsColor);
        QTest::newRow("Rs") << "cbRs" << uint(kRsColor);
    }

    // Each check box of the window draws its own curve, and a click on it redraws at once.
    void curveBoxes() {
        QFETCH(QString, box);
        QFETCH(uint, colour);
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        for (const char* name : {"cbSWR", "cbRL", "cbPhase", "cbZ", "cbXs", "cbRs"})
            if (Box(form, name)->isChecked())
                QTest::mouseClick(Box(form, name), Qt::LeftButton, {}, QPoint(4, 6));
        QCOMPARE(CountColour(form.ComposedPicture(), kPlotInside, colour), 0);
        QTest::mouseClick(Box(form, qPrintable(box)), Qt::LeftButton, {}, QPoint(4, 6));
        QVERIFY(Box(form, qPrintable(box))->isChecked());
        QVERIFY(CountColour(form.ComposedPicture(), kPlotInside, colour) > 100);
    }

    // ---------------------------------------------------------------- markers and the paint cycle

    void markerLines() {
        TMainForm form;
        QVERIFY(Show(form));
        // The band under the plot as the plot layer leaves it: the marker labels alone.
        Control<QAction>(form, "actFrequencyAxis")->trigger();
        DeliverSweep(form);
        QCOMPARE(form.MarkerLowSWRColumn(), Column(300));
        ClickPlot(form, Qt::LeftButton, 92, 300); // index 1
        ClickPlot(form, Qt::RightButton, 584, 5); // index 250
        QCOMPARE(form.Marker1Column(), 92);
        QCOMPARE(form.Marker2Column(), 584);
        const QImage fin = form.ComposedPicture();
        const QImage plot = PlotWithoutMarkers(form);
        const int lowX = 90 + 593; // 988 / 500 * 300 = 592.8
        QCOMPARE(form.MarkerLowSWRColumn(), lowX);

        for (int x : {92, 584}) {
            // dashed from the top line to the bottom line, end left out; not on the plot bitmap
            QCOMPARE(At(fin, x, 40), Rgb(kMarkerBlue));
            QCOMPARE(At(fin, x, 509), Rgb(kMarkerBlue));
            QVERIFY(At(fin, x, 510) != Rgb(kMarkerBlue));
            QVERIFY(At(fin, x, 39) != Rgb(kMarkerBlue));
            const int dashes = CountColour(fin, QRect(x, 40, 1, 470), kMarkerBlue);
            QVERIFY2(dashes > 200 && dashes < 470, qPrintable(QString::number(dashes)));
            QCOMPARE(CountColour(plot, QRect(x, 0, 1, 550), kMarkerBlue), 0);
            // its label hangs below the bottom line, starting 5 px left of the line
            QVERIFY(CountDiffering(fin, plot, QRect(x - 5, 511, 20, 20)) > 10);
            QCOMPARE(CountDiffering(fin, plot, QRect(x - 25, 500, 20, 50)), 0);
            QCOMPARE(CountDiffering(fin, plot, QRect(x - 5, 500, 5, 11)), 0);
            QCOMPARE(CountDiffering(fin, plot, QRect(x + 1, 500, 14, 11)), 0);
        }
        // the lowest-SWR line: green, dashed, no label
        QCOMPARE(At(fin, lowX, 40), Rgb(kLowSWRGreen));
        QVERIFY(CountColour(fin, QRect(lowX, 40, 1, 470), kLowSWRGreen) > 200);
        QCOMPARE(CountDiffering(fin, plot, QRect(lowX - 10, 510, 30, 40)), 0);
        // Everything else is the plot bitmap as it was.
        QImage rest = fin.copy();
        for (int x : {92, 584, lowX})
            for (int y = 0; y < 550; ++y)
                rest.setPixel(x, y, plot.pixel(x, y));
        for (int x = 80; x < 620; ++x)
            for (int y = 511; y < 550; ++y)
                rest.setPixel(x, y, plot.pixel(x, y));
        QCOMPARE(rest, plot);
    }

    void markerAtFirstPointHasNoLine() {
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        ClickPlot(form, Qt::LeftButton, 90, 0);
        QCOMPARE(form.Marker1Column(), Column(0));
        QCOMPARE(Control<QLabel>(form, "marker1_F")->text(), QString("0.100")); // read out all the same
        QCOMPARE(CountColour(form.ComposedPicture(), QRect(85, 0, 30, 550), kMarkerBlue), 0);
    }

    // Lines that coincide: the lowest-SWR line is drawn over the marker.
    void lowestSWRLineOverMarker() {
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        ClickPlot(form, Qt::LeftButton, 683, 0); // 593 / 1.976 = 300.1: the lowest-SWR point
        QCOMPARE(form.Marker1Column(), Column(300));
        QCOMPARE(form.Marker1Column(), form.MarkerLowSWRColumn());
        const QImage fin = form.ComposedPicture();
        QCOMPARE(CountColour(fin, QRect(683, 40, 1, 470), kMarkerBlue), 0);
        QVERIFY(CountColour(fin, QRect(683, 40, 1, 470), kLowSWRGreen) > 200);
        QVERIFY(CountDiffering(fin, PlotWithoutMarkers(form), QRect(678, 511, 20, 20)) > 10); // "m1" stays
    }

    // Before any data no marker line is drawn, whatever the markers hold; clicks place none.
    void noMarkersBeforeData() {
        TPlotRenderer renderer;
        renderer.SetPanelSize(QSize(1168, 550));
        renderer.PaintScale();
        renderer.Compose({250, 100, 100}, 500, false);
        QCOMPARE(renderer.Picture(), renderer.Plot());
        renderer.Compose({251, 100, 100}, 500, false);
        QCOMPARE(renderer.Picture(), renderer.Plot());

        TMainForm form;
        QVERIFY(Show(form));
        const QImage before = form.ComposedPicture();
        ClickPlot(form, Qt::LeftButton, 584);
        ClickPlot(form, Qt::RightButton, 288);
        QCOMPARE(form.Marker1Column(), -1);
        QCOMPARE(form.Marker2Column(), -1);
        QCOMPARE(form.ComposedPicture(), before);
    }

    // A paint of the panel only shows the picture of the last rebuild: the curve selection changed
    // without a click is not drawn, and the panel shows exactly the composed picture. Marker lines
    // changed without a rebuild are composed over the plot as it was.
    void paintNeverRebuilds() {
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        auto* panel = Control<QWidget>(form, "Panel");
        const uchar* storage = form.ComposedPicture().constBits();
        Box(form, "cbRL")->setChecked(true); // no click: no rebuild, so no return-loss curve
        {
            const QImage before = form.ComposedPicture();
            panel->repaint();
            QCOMPARE(form.ComposedPicture(), before);
            QCOMPARE(CountColour(form.ComposedPicture(), kPlotInside, kRLColor), 0);
            const QImage shown = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown, form.ComposedPicture());
        }
        // a rebuild at the same size composes into the same storage: no allocation
        ClickPlot(form, Qt::LeftButton, 584);
        QCOMPARE(form.ComposedPicture().constBits(), storage);

        TPlotRenderer renderer;
        renderer.SetPanelSize(QSize(1168, 550));
        renderer.PaintScale();
        renderer.PaintCurves(form.Points(), 500, {true, false, false, false, false, false});
        renderer.Compose({-1, -1, -1}, 500, true);
        const QImage plot = renderer.Plot().copy();
        renderer.Compose({250, -1, -1}, 500, true);
        QCOMPARE(At(renderer.Picture(), 584, 40), Rgb(kMarkerBlue));
        QCOMPARE(renderer.Plot(), plot);
        QCOMPARE(CountDiffering(renderer.Picture(), plot, QRect(0, 0, 579, 550)), 0);
    }

    // ---------------------------------------------------------------- clicks

    void clicks_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("index"); // -1: the marker is cleared
        QTest::newRow("left edge") << int(Qt::LeftButton) << 90 << 0;
        QTest::newRow("91") << int(Qt::LeftButton) << 91 << 1;
        QTest::newRow("92") << int(Qt::LeftButton) << 92 << 1;
        QTest::newRow("93") << int(Qt::LeftButton) << 93 << 2;
        QTest::newRow("right edge, last point") << int(Qt::LeftButton) << 1078 << 499;
        QTest::newRow("left margin clears") << int(Qt::LeftButton) << 89 << -1;
        QTest::newRow("right margin clears") << int(Qt::LeftButton) << 1079 << -1;
        QTest::newRow("right button") << int(Qt::RightButton) << 584 << 250;
        QTest::newRow("right button, margin") << int(Qt::RightButton) << 1079 << -1;
    }

    // Left sets marker 1, right marker 2; the other marker stays.
    void clicks() {
        QFETCH(int, button);
        QFETCH(int, x);
        QFETCH(int, index);
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        ClickPlot(form, Qt::LeftButton, 300, 0);
        ClickPlot(form, Qt::RightButton, 400, 0);
        const int other1 = form.Marker1Column(), other2 = form.Marker2Column();
        QVERIFY(other1 > 0 && other2 > 0);

        ClickPlot(form, Qt::MouseButton(button), x, 123);
        const bool left = button == Qt::LeftButton;
        QCOMPARE(left ? form.Marker1Column() : form.Marker2Column(), Column(index));
        const QString freq = Control<QLabel>(form, left ? "marker1_F" : "marker2_F")->text();
        QCOMPARE(freq, index < 0 ? QString() : QString::fromStdString(orvi::FormatFixed(PointMHz(index), 3)));
        QCOMPARE(left ? form.Marker2Column() : form.Marker1Column(), left ? other2 : other1);
    }

    // The middle button changes no marker, but the plot is rebuilt.
    void middleClickOnlyRebuilds() {
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        ClickPlot(form, Qt::LeftButton, 300, 0);
        const int m1 = form.Marker1Column();
        Box(form, "cbRL")->setChecked(true); // drawn only by a rebuild
        QCOMPARE(CountColour(form.ComposedPicture(), kPlotInside, kRLColor), 0);
        ClickPlot(form, Qt::MiddleButton, 700, 0);
        QCOMPARE(form.Marker1Column(), m1);
        QCOMPARE(form.Marker2Column(), -1);
        QVERIFY(CountColour(form.ComposedPicture(), kPlotInside, kRLColor) > 100);
    }

    void clickBeforeDataDoesNothing() {
        TMainForm form;
        QVERIFY(Show(form));
        const QImage before = form.ComposedPicture();
        ClickPlot(form, Qt::LeftButton, 300, 0);
        ClickPlot(form, Qt::MiddleButton, 300, 0);
        QCOMPARE(form.Marker1Column(), -1);
        QCOMPARE(Control<QLabel>(form, "marker1_F")->text(), QString());
        QCOMPARE(form.ComposedPicture(), before);
    }

    // A newer sweep has been handed over while the list on screen still holds the older one: the
    // click takes the frequency of a point that is drawn, and the rebuild it starts shows the newer
    // sweep with the marker on that frequency.
    void clickWhileNewerSweepWaits() {
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        const std::vector<uint8_t> newer = SweepBytes(4000, [](int32_t) { return std::pair{512, 600}; });
        HandOverSweep(form, {100, 30000, 4000, 400000000}, newer);
        ClickPlot(form, Qt::LeftButton, 1078, 0);
        QCOMPARE(form.Session().Measurement().Request().Steps, 4000);
        QCOMPARE(Control<QLabel>(form, "marker1_F")->text(), QString("29.940")); // point 499 of the older
        QCoreApplication::sendPostedEvents(&form.Session(), TMainForm::VNA_PROCESSDATA);
        QCOMPARE(Control<QLabel>(form, "marker1_F")->text(), QString("29.940"));
    }

    // ---------------------------------------------------------------- zoom

    void zoom_data() {
        QTest::addColumn<int>("x1"); // click positions; -1: marker not placed
        QTest::addColumn<int>("x2");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("uiStart");
        QTest::addColumn<int>("uiEnd");
        // index 100 (6.08 MHz) and index 250 (15.05 MHz)
        QTest::newRow("in order") << 288 << 584 << "6.08"
                                  << "15.05" << 6080 << 15050;
        QTest::newRow("reversed") << 584 << 288 << "6.08"
                                  << "15.05" << 6080 << 15050;
        QTest::newRow("same point") << 584 << 584 << "15.05"
                                    << "15.05" << 15050 << 15050;
        QTest::newRow("only marker 1") << 584 << -1 << "0.1"
                                       << "30" << 100 << 30000;
        QTest::newRow("only marker 2") << -1 << 288 << "0.1"
                                       << "30" << 100 << 30000;
    }

    void zoom() {
        QFETCH(int, x1);
        QFETCH(int, x2);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, uiStart);
        QFETCH(int, uiEnd);
        // Zoom works while sweeping: an instrument that never answers keeps the window sweeping
        // while the sweeps come through the owner interface.
        TSimWindow form(NeverAnswers());
        QVERIFY(Show(form));
        Control<QPushButton>(form, "btnStart")->click();
        QVERIFY(form.Session().Running());
        DeliverSweep(form);
        if (x1 >= 0) ClickPlot(form, Qt::LeftButton, x1, 0);
        if (x2 >= 0) ClickPlot(form, Qt::RightButton, x2, 0);
        const int m1 = form.Marker1Column(), m2 = form.Marker2Column();
        Box(form, "cbRL")->setChecked(true); // drawn only by a rebuild

        QStringList errors;
        TDialogs::ErrorBoxHook = [&errors](const QString& M) { errors << M; };
        QTest::mouseClick(Control<QPushButton>(form, "btnZoom"), Qt::LeftButton);
        TDialogs::ErrorBoxHook = nullptr;
        QCOMPARE(NextRequest(form).StartKHz, uiStart);
        QCOMPARE(NextRequest(form).EndKHz, uiEnd);
        QCOMPARE(Control<QLineEdit>(form, "eFstart")->text(), start);
        QCOMPARE(Control<QLineEdit>(form, "eFend")->text(), end);
        QCOMPARE(CountColour(form.ComposedPicture(), kPlotInside, kRLColor), 0); // no rebuild
        QCOMPARE(form.Session().Measurement().Request().StartKHz, 100); // the sweep on screen is untouched
        QCOMPARE(form.Session().Measurement().Request().Steps, 500);
        QVERIFY(form.Session().Running());
        const bool zoomed = x1 >= 0 && x2 >= 0;
        // Without both markers Zoom says why it did nothing.
        QCOMPARE(errors.size(), zoomed ? 0 : 1);
        if (!zoomed) {
            QVERIFY2(errors[0].contains("place both first"), qPrintable(errors[0]));
            QCOMPARE(form.Marker1Column(), m1);
            QCOMPARE(form.Marker2Column(), m2);
            return;
        }
        // The markers stay on their frequencies, the band's ends: their lines and read-outs stay on
        // the sweep on screen, also through a rebuild (the next sweep's are tested with the markers).
        QCOMPARE(form.Marker1Column(), m1);
        QCOMPARE(form.Marker2Column(), m2);
        QVERIFY(CountColour(form.ComposedPicture(), kWholePanel, kMarkerBlue) > 100);
        const QString f1 = Control<QLabel>(form, "marker1_F")->text();
        QVERIFY(!f1.isEmpty());
        QTest::mouseClick(Box(form, "cbSWR"), Qt::LeftButton, {}, QPoint(4, 6));
        QCOMPARE(form.Marker1Column(), m1);
        QCOMPARE(Control<QLabel>(form, "marker1_F")->text(), f1);
        QVERIFY(!Control<QLabel>(form, "marker2_F")->text().isEmpty());
    }

    // View > Zoom back returns to the range before each Zoom, one step at a time, through the same
    // checks as typed values; with no Zoom left to undo it is off.
    void zoomBackStepByStep() {
        TSimWindow form(NeverAnswers());
        QVERIFY(ShowActive(form));
        auto* back = Control<QAction>(form, "actZoomBack");
        QVERIFY(back && !back->isEnabled());
        QCOMPARE(back->shortcut(), QKeySequence(QKeySequence::Back));
        Control<QPushButton>(form, "btnStart")->click();
        const auto zoom = [&](const orvi::TSweepRequest& Sweep) {
            ::DeliverSweep(form, Sweep, SweepBytes(500, [](int32_t i) {
                               return std::pair{512, 900 - std::abs(i - 300)};
                           }));
            ClickPlot(form, Qt::LeftButton, Column(100), 0);
            ClickPlot(form, Qt::RightButton, Column(200), 0);
            QTest::mouseClick(Control<QPushButton>(form, "btnZoom"), Qt::LeftButton);
            return std::pair{NextRequest(form).StartKHz, NextRequest(form).EndKHz};
        };
        const auto first = zoom(kSweep);
        QVERIFY(first != std::pair(100, 30000));
        const auto second = zoom({first.first, first.second, 500, kSweep.ClockHz});
        QVERIFY(second != first);
        QVERIFY(back->isEnabled());
        // Its key, with the focus on the plot (the arrows' own keys there are Alt-less).
        ClickPlot(form, Qt::LeftButton, Column(100), 0);
        QVERIFY(Control<QWidget>(form, "Panel")->hasFocus());
        QTest::keyClick(form.windowHandle(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(std::pair(NextRequest(form).StartKHz, NextRequest(form).EndKHz), first);
        QCOMPARE(Control<QLineEdit>(form, "eFstart")->text(),
                 QString::fromStdString(orvi::FormatMHz(first.first)));
        back->trigger();
        QCOMPARE(std::pair(NextRequest(form).StartKHz, NextRequest(form).EndKHz), std::pair(100, 30000));
        QCOMPARE(Control<QLineEdit>(form, "eFend")->text(), QString("30"));
        QVERIFY(!back->isEnabled());
    }
};

QTEST_MAIN(TestPlot)
} // namespace test_plot
#include "test_plot.moc"
