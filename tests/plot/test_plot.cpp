// The plot on the bitmaps themselves: frame, scales and grid, curves, marker lines, clicks, zoom,
// resizing and the paint cycle.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

#include "mainform.h"
#include "panelplus.h"

namespace {

// 0x00BBGGRR word as the pixel value the bitmaps hold.
QRgb Rgb(uint32_t C) {
    return qRgb(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}

constexpr uint32_t kBackground = 0xDCDCDC;
constexpr uint32_t kFrame = 0x008000;
constexpr uint32_t kMarkerBlue = 0xFF0000;
constexpr uint32_t kLowSWRGreen = 0x00FF00;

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
// height of the window to the other controls).
QSize WindowFor(QSize PanelSize) {
    return PanelSize + QSize(1217 - 1168, 782 - 550);
}

// A sweep from 0.1 to 30 MHz of 500 points handed over as the sweep thread does it, then the
// data message's pass. Phase word 512 (90 degrees); the magnitude word peaks at point 300, which
// is the point of lowest SWR.
void DeliverSweep(TMainForm& Form) {
    {
        std::lock_guard<std::recursive_mutex> lock(Form.CS);
        Form.FStart = 100;
        Form.FEnd = 30000;
        Form.FSteps = 500;
        for (int i = 0; i < 500; ++i) {
            const int magnitude = 900 - std::abs(i - 300);
            uint8_t* p = Form.WorkBuf.get() + 4 * i;
            p[0] = 0;
            p[1] = 2;
            p[2] = static_cast<uint8_t>(magnitude & 0xFF);
            p[3] = static_cast<uint8_t>(magnitude >> 8);
        }
    }
    Form.EventProcessData();
}

double PointMHz(int I) {
    return 0.1 + 0.0598 * I;
}

} // namespace

class TestPlot : public QObject {
    Q_OBJECT

private slots:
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
        form.resize(WindowFor(panel));
        QCOMPARE(form.Panel->size(), panel);
        QCOMPARE(form.FClientWidth, panel.width() - 180);
        QCOMPARE(form.FClientHeight, panel.height() - 80);
        const QImage& img = form.FPaintBitmap;
        QCOMPARE(img.size(), panel);

        const int xr = panel.width() - 90;
        const int yb = panel.height() - 40;
        struct TScale {
            QList<int> Ys;
            uint32_t Colour;
            int From, To; // tick line, end pixel left out
        };
        const TScale scales[] = {{swr, form.FSWRColor, 80, 90},
                                 {rl, form.FRLColor, 45, 55},
                                 {phase, form.FPhaseColor, xr + 1, xr + 11},
                                 {z, form.FZColor, xr + 50, xr + 61}};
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
        QCOMPARE(At(img, 45, 40), Rgb(form.FRLColor));
        QCOMPARE(At(img, 45, yb - 1), Rgb(form.FRLColor));
        QCOMPARE(At(img, 45, 39), Rgb(kBackground));
        QCOMPARE(At(img, xr + 60, 41), Rgb(form.FZColor));
        QCOMPARE(At(img, xr + 60, 39), Rgb(kBackground));
    }

    void frame() {
        TMainForm form;
        QVERIFY(Show(form));
        const QImage& img = form.FPaintBitmap;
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
        const QImage& img = form.FPaintBitmap;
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
        const QImage& img = form.FPaintBitmap;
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
        const QImage& img = form.FPaintBitmap;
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

    // A known sweep of 500 points at design size, drawn by PaintCurves over a fresh scale picture.
    void curves() {
        QFETCH(QString, box);
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(QList<int>, drawn);
        QFETCH(QList<int>, bare);
        TMainForm form;
        QVERIFY(Show(form));
        const struct {
            QCheckBox* Box;
            double TVNAEntry::*Field;
            uint32_t Colour;
        } curves[] = {{form.cbSWR, &TVNAEntry::FSWR, form.FSWRColor},
                      {form.cbRL, &TVNAEntry::FReturnLoss, form.FRLColor},
                      {form.cbPhase, &TVNAEntry::FAngle, form.FPhaseColor},
                      {form.cbZ, &TVNAEntry::FZ, form.FZColor},
                      {form.cbXs, &TVNAEntry::FXs, form.FXsColor},
                      {form.cbRs, &TVNAEntry::FRs, form.FRsColor}};
        double TVNAEntry::*field = nullptr;
        uint32_t colour = 0;
        for (const auto& c : curves) {
            c.Box->setChecked(c.Box->objectName() == box);
            if (c.Box->objectName() == box) {
                field = c.Field;
                colour = c.Colour;
            }
        }
        QVERIFY(field);

        form.FVNAList->ClearAndFree();
        for (int i = 0; i < 500; ++i)
            form.FVNAList->CreateAndAdd()->*field = i < 250 ? first : second;
        form.FSteps = 500;
        form.FDataAvailable = true;
        form.PaintScale();
        const QImage scalesOnly = form.FPaintBitmap.copy();
        form.PaintCurves();
        const QImage& img = form.FPaintBitmap;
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

    // Curves go in the order SWR, return loss, phase, Z, Xs, Rs: where they meet, the later one shows.
    void curveOrder() {
        TMainForm form;
        QVERIFY(Show(form));
        for (QCheckBox* b : {form.cbSWR, form.cbRL, form.cbPhase, form.cbZ, form.cbXs, form.cbRs})
            b->setChecked(true);
        form.FVNAList->ClearAndFree();
        for (int i = 0; i < 500; ++i) {
            TVNAEntry* e = form.FVNAList->CreateAndAdd();
            e->FSWR = 1.5;
            e->FReturnLoss = 15;
            e->FAngle = 45;              // y 158
            e->FZ = 100;                 // y 158
            e->FXs = 100;                // y 158
            e->FRs = i < 250 ? 100 : 50; // y 158, then 99
        }
        form.FSteps = 500;
        form.FDataAvailable = true;
        form.PaintScale();
        form.PaintCurves();
        const QImage& img = form.FPaintBitmap;
        QCOMPARE(At(img, 300, 158), Rgb(form.FRsColor));
        QCOMPARE(At(img, 700, 158), Rgb(form.FXsColor));
        QCOMPARE(At(img, 700, 427), Rgb(form.FSWRColor));
        QCOMPARE(At(img, 700, 275), Rgb(form.FRLColor));
    }

    // ---------------------------------------------------------------- markers and the paint cycle

    void markerLines() {
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        QCOMPARE(form.MarkerLowSWRX, 300);
        form.PanelMouseDown(Qt::LeftButton, {}, 92, 300); // index 1
        form.PanelMouseDown(Qt::RightButton, {}, 584, 5); // index 250
        QCOMPARE(form.Marker1X, 1);
        QCOMPARE(form.Marker2X, 250);
        const QImage& fin = form.FFinalBitmap;
        const QImage& plot = form.FPaintBitmap;
        const int lowX = 90 + 593; // 988 / 500 * 300 = 592.8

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
        form.PanelMouseDown(Qt::LeftButton, {}, 90, 0);
        QCOMPARE(form.Marker1X, 0);
        QCOMPARE(form.marker1_.F->text(), QString("0.100")); // read out all the same
        QCOMPARE(CountColour(form.FFinalBitmap, QRect(85, 0, 30, 550), kMarkerBlue), 0);
    }

    // Lines that coincide: the lowest-SWR line is drawn over the marker.
    void lowestSWRLineOverMarker() {
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        form.PanelMouseDown(Qt::LeftButton, {}, 683, 0); // 593 / 1.976 = 300.1: the lowest-SWR point
        QCOMPARE(form.Marker1X, 300);
        QCOMPARE(CountColour(form.FFinalBitmap, QRect(683, 40, 1, 470), kMarkerBlue), 0);
        QVERIFY(CountColour(form.FFinalBitmap, QRect(683, 40, 1, 470), kLowSWRGreen) > 200);
        QVERIFY(CountDiffering(form.FFinalBitmap, form.FPaintBitmap, QRect(678, 511, 20, 20)) >
                10); // "m1" stays
    }

    void noMarkersBeforeData() {
        TMainForm form;
        QVERIFY(Show(form));
        form.Marker1X = 250;
        form.Marker2X = 100;
        form.MarkerLowSWRX = 100;
        form.InternalPaint();
        QCOMPARE(form.FFinalBitmap, form.FPaintBitmap);
        form.Marker1X = 251;
        form.Panel->repaint();
        QCOMPARE(form.FFinalBitmap, form.FPaintBitmap);
    }

    // A paint composes from the picture of the last rebuild with the marker fields as they are now,
    // and the panel shows exactly the composed picture.
    void paintNeverRebuilds() {
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        const uchar* storage = form.FFinalBitmap.constBits();
        form.FPaintBitmap.setPixel(500, 300, qRgb(1, 2, 3)); // a rebuild would paint this over
        form.cbRL->setChecked(true);                         // no click: no rebuild, so no return-loss curve
        const int rl = CountColour(form.FPaintBitmap, QRect(0, 0, 1168, 550), form.FRLColor);
        form.Marker1X = 250; // changed without a rebuild
        form.Panel->repaint();
        QCOMPARE(At(form.FPaintBitmap, 500, 300), qRgb(1, 2, 3));
        QCOMPARE(At(form.FFinalBitmap, 500, 300), qRgb(1, 2, 3));
        QCOMPARE(At(form.FFinalBitmap, 584, 40), Rgb(kMarkerBlue));
        QCOMPARE(CountColour(form.FPaintBitmap, QRect(0, 0, 1168, 550), form.FRLColor), rl);
        // same storage: composing again at the same size allocates nothing
        QCOMPARE(form.FFinalBitmap.constBits(), storage);
        QImage shown = form.Panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, form.FFinalBitmap);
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
        form.PanelMouseDown(Qt::LeftButton, {}, 300, 0);
        form.PanelMouseDown(Qt::RightButton, {}, 400, 0);
        const int other1 = form.Marker1X, other2 = form.Marker2X;
        QVERIFY(other1 > 0 && other2 > 0);

        form.PanelMouseDown(Qt::MouseButton(button), {}, x, 123);
        const bool left = button == Qt::LeftButton;
        const int got = left ? form.Marker1X : form.Marker2X;
        const double freq = left ? form.Marker1XFreq : form.Marker2XFreq;
        QCOMPARE(got, index);
        if (index < 0)
            QCOMPARE(freq, 0.0);
        else
            QVERIFY2(std::abs(freq - PointMHz(index)) < 1e-9, qPrintable(QString::number(freq)));
        QCOMPARE(left ? form.Marker2X : form.Marker1X, left ? other2 : other1);
        QCOMPARE((left ? form.marker1_ : form.marker2_).F->text().isEmpty(), index < 0);
    }

    // The middle button changes no marker, but the plot is rebuilt.
    void middleClickOnlyRebuilds() {
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        form.PanelMouseDown(Qt::LeftButton, {}, 300, 0);
        const int m1 = form.Marker1X;
        form.FPaintBitmap.setPixel(500, 300, qRgb(1, 2, 3));
        form.PanelMouseDown(Qt::MiddleButton, {}, 700, 0);
        QCOMPARE(form.Marker1X, m1);
        QCOMPARE(form.Marker2X, -1);
        QVERIFY(At(form.FPaintBitmap, 500, 300) != qRgb(1, 2, 3));
    }

    void clickBeforeDataDoesNothing() {
        TMainForm form;
        QVERIFY(Show(form));
        form.FPaintBitmap.setPixel(500, 300, qRgb(1, 2, 3));
        form.PanelMouseDown(Qt::LeftButton, {}, 300, 0);
        form.PanelMouseDown(Qt::MiddleButton, {}, 300, 0);
        QCOMPARE(form.Marker1X, -1);
        QCOMPARE(form.Marker1XFreq, 0.0);
        QCOMPARE(At(form.FPaintBitmap, 500, 300), qRgb(1, 2, 3)); // no rebuild either
    }

    // A newer sweep's count is already in FSteps while the list on screen holds the older one.
    void clickWhileNewerSweepWaits() {
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        {
            std::lock_guard<std::recursive_mutex> lock(form.CS);
            form.FSteps = 4000;
        }
        form.PanelMouseDown(Qt::LeftButton, {}, 1078, 0);
        QVERIFY(std::abs(form.Marker1XFreq - PointMHz(499)) < 1e-9);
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
        TMainForm form;
        QVERIFY(Show(form));
        DeliverSweep(form);
        if (x1 >= 0)
            form.PanelMouseDown(Qt::LeftButton, {}, x1, 0);
        if (x2 >= 0)
            form.PanelMouseDown(Qt::RightButton, {}, x2, 0);
        const int m1 = form.Marker1X, m2 = form.Marker2X;
        form.FPaintBitmap.setPixel(500, 300, qRgb(1, 2, 3));

        form.btnZoomClick();
        QCOMPARE(form.FUIStart, uiStart);
        QCOMPARE(form.FUIEnd, uiEnd);
        QCOMPARE(form.eFstart->text(), start);
        QCOMPARE(form.eFend->text(), end);
        QCOMPARE(At(form.FPaintBitmap, 500, 300), qRgb(1, 2, 3)); // no rebuild
        QCOMPARE(form.FStart, 100);                               // the running sweep is untouched
        QCOMPARE(form.FSteps, 500);
        QVERIFY(!form.ComThread);
        const bool zoomed = x1 >= 0 && x2 >= 0;
        if (!zoomed) {
            QCOMPARE(form.Marker1X, m1);
            QCOMPARE(form.Marker2X, m2);
            return;
        }
        QCOMPARE(form.Marker1X, -1);
        QCOMPARE(form.Marker2X, -1);
        QCOMPARE(form.Marker1XFreq, 0.0);
        QCOMPARE(form.Marker2XFreq, 0.0);
        // the marker lines are gone at the next paint
        form.Panel->repaint();
        QCOMPARE(CountColour(form.FFinalBitmap, QRect(0, 0, 1168, 550), kMarkerBlue), 0);
    }
};

QTEST_MAIN(TestPlot)
#include "test_plot.moc"
