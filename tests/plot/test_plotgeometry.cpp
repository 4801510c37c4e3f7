// SPDX-License-Identifier: GPL-3.0-or-later
// The plot's pixel arithmetic: value to y, index to x, click to index, ticks, zoom band.
#include "core/columnenvelope.h"
#include "core/plotgeometry.h"
#include "tests/metatypes.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QtTest>
#include <cmath>
#include <limits>
#include <vector>

namespace test_plotgeometry {

using orvi::PlotScale;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const orvi::PlotFrame kDesign = orvi::FrameForPanel(1168, 550);

// A trace of Count samples over Width units: a peak, a ringing tail and some noise, as a distance
// response looks.
std::vector<orvi::TVertex> Trace(int Count, double Width) {
    std::vector<orvi::TVertex> v;
    uint32_t seed = 12345;
    for (int i = 0; i < Count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double x = Width * i / Count;
        const double noise = static_cast<double>(seed >> 8) / (1u << 24) - 0.5;
        v.push_back({x, 150.0 - 120.0 * std::exp(-std::pow((x - 80.0) / 6.0, 2)) +
                            30.0 * std::sin(x / 3.0) * std::exp(-x / 200.0) + 8.0 * noise});
    }
    return v;
}

QImage Drawn(const std::vector<orvi::TVertex>& V, qreal Ratio, bool Antialiased) {
    QImage image(QSize(400, 200) * Ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(Ratio);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, Antialiased);
    p.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    QPolygonF line;
    for (const orvi::TVertex& v : V)
        line << QPointF(v.X, v.Y);
    p.drawPolyline(line);
    return image;
}
} // namespace

class TestPlotGeometry : public QObject {
    Q_OBJECT

private slots:
    // Where samples are denser than pixel columns, each column keeps its first, lowest, highest and
    // last sample in their order; where sparser, every sample is kept.
    void columnEnvelope_data() {
        QTest::addColumn<QVector<double>>("xs");
        QTest::addColumn<QVector<double>>("ys");
        QTest::addColumn<double>("width");
        QTest::addColumn<QVector<int>>("kept");
        QTest::newRow("one a column")
            << QVector<double>{0.5, 1.5, 2.5} << QVector<double>{3, 1, 2} << 1.0 << QVector<int>{0, 1, 2};
        QTest::newRow("rise then fall in a column")
            << QVector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6} << QVector<double>{5, 9, 7, 1, 4, 6} << 1.0
            << QVector<int>{0, 1, 3, 5};
        QTest::newRow("fall then rise in a column")
            << QVector<double>{0.1, 0.2, 0.3, 0.4} << QVector<double>{5, 1, 9, 6} << 1.0
            << QVector<int>{0, 1, 2, 3};
        QTest::newRow("extremes at the ends")
            << QVector<double>{0.1, 0.2, 0.3} << QVector<double>{1, 5, 9} << 1.0 << QVector<int>{0, 2};
        QTest::newRow("flat") << QVector<double>{0.1, 0.2, 0.3} << QVector<double>{4, 4, 4} << 1.0
                              << QVector<int>{0, 2};
        QTest::newRow("columns of half a unit (ratio 2)")
            << QVector<double>{0.1, 0.2, 0.3, 0.6, 0.7, 0.8} << QVector<double>{1, 9, 2, 2, 0, 3} << 0.5
            << QVector<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("two columns of ratio 1")
            << QVector<double>{0.1, 0.2, 0.3, 0.6, 0.7, 0.8, 1.2, 1.3}
            << QVector<double>{1, 9, 2, 2, 0, 3, 5, 5} << 1.0 << QVector<int>{0, 1, 4, 5, 6, 7};
        QTest::newRow("none") << QVector<double>{} << QVector<double>{} << 1.0 << QVector<int>{};
    }
    void columnEnvelope() {
        QFETCH(QVector<double>, xs);
        QFETCH(QVector<double>, ys);
        QFETCH(double, width);
        QFETCH(QVector<int>, kept);
        std::vector<orvi::TVertex> in;
        for (int i = 0; i < xs.size(); ++i)
            in.push_back({xs[i], ys[i]});
        std::vector<orvi::TVertex> out{{-1.0, -1.0}};
        orvi::ColumnEnvelope(in, width, out);
        QCOMPARE(out.size(), static_cast<size_t>(kept.size()));
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(out[static_cast<size_t>(i)], in[static_cast<size_t>(kept[i])]);
    }

    // Drawn through the envelope, a trace of 8000 samples over 400 columns looks as drawn through
    // every sample, plain and antialiased, at ratios 1 and 2: every pixel one inks lies within a
    // device pixel of a pixel the other inks (the joins of a thick pen fall a little apart), with at
    // most four vertices a device pixel column.
    void columnEnvelopeDrawsTheSame_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("antialiased");
        QTest::newRow("ratio 1") << qreal(1) << false;
        QTest::newRow("ratio 1, antialiased") << qreal(1) << true;
        QTest::newRow("ratio 2") << qreal(2) << false;
        QTest::newRow("ratio 2, antialiased") << qreal(2) << true;
    }
    void columnEnvelopeDrawsTheSame() {
        QFETCH(qreal, ratio);
        QFETCH(bool, antialiased);
        const std::vector<orvi::TVertex> all = Trace(8000, 400.0);
        std::vector<orvi::TVertex> envelope;
        orvi::ColumnEnvelope(all, 1.0 / ratio, envelope);
        QVERIFY2(envelope.size() <= static_cast<size_t>(4 * 400 * ratio),
                 qPrintable(QString::number(envelope.size())));
        const QImage full = Drawn(all, ratio, antialiased);
        const QImage reduced = Drawn(envelope, ratio, antialiased);
        const auto inked = [](const QImage& I, int X, int Y) { return qGray(I.pixel(X, Y)) < 128; };
        const auto near = [&](const QImage& I, int X, int Y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = X + dx;
                    const int y = Y + dy;
                    if (x >= 0 && y >= 0 && x < I.width() && y < I.height() && inked(I, x, y)) return true;
                }
            return false;
        };
        int ink = 0;
        int astray = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                ink += inked(full, x, y);
                if (inked(full, x, y) && !near(reduced, x, y)) ++astray;
                if (inked(reduced, x, y) && !near(full, x, y)) ++astray;
            }
        qInfo("%zu of %zu vertices; %d pixels inked, %d astray", envelope.size(), all.size(), ink, astray);
        QVERIFY(ink > 1000);
        QCOMPARE(astray, 0);
    }

    void frame() {
        QCOMPARE(kDesign.ClientWidth, 988);
        QCOMPARE(kDesign.ClientHeight, 470);
        QCOMPARE(kDesign.BottomLine(), 510);
        QCOMPARE(kDesign.RightEdge(), 1078);
        QCOMPARE(kDesign.Width(), 1168);
        QCOMPARE(kDesign.Height(), 550);
    }

    void ticks_data() {
        QTest::addColumn<PlotScale>("scale");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("ys");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("grid"); // indexes of the ticks with a grid line
        const QStringList swr = {"1", "1.5", "2", "2.5", "3", "4", "5", "6", "7", "8", "9", "10"};
        const QStringList rl = {"0 db", "10 db", "20 db", "30 db"};
        const QStringList phase = {"0\u00B0", "45\u00B0", "90\u00B0", "135\u00B0", "180\u00B0"};
        const QStringList z = {"0", "50", "100", "150", "200", "250", "300", "350", "400"};
        QTest::newRow("SWR design") << PlotScale::SWR << 1168 << 550
                                    << QList<int>{510, 427, 369, 323, 286, 227, 181, 144, 113, 86, 62, 40}
                                    << swr << QList<int>{1, 2, 4};
        QTest::newRow("RL design") << PlotScale::ReturnLoss << 1168 << 550 << QList<int>{40, 196, 352, 510}
                                   << rl << QList<int>{};
        QTest::newRow("phase design") << PlotScale::Phase << 1168 << 550 << QList<int>{40, 157, 274, 391, 510}
                                      << phase << QList<int>{0, 1, 2, 3};
        QTest::newRow("Z design") << PlotScale::Impedance << 1168 << 550
                                  << QList<int>{40, 98, 156, 214, 272, 330, 388, 446, 510} << z
                                  << QList<int>{1};
        // 1268 x 650: plot height 570, bottom line 610; the width does not move any y.
        QTest::newRow("SWR taller") << PlotScale::SWR << 1268 << 650
                                    << QList<int>{610, 510, 438, 383, 338, 267, 212, 166, 128, 95, 66, 40}
                                    << swr << QList<int>{1, 2, 4};
        QTest::newRow("RL taller") << PlotScale::ReturnLoss << 1268 << 650 << QList<int>{40, 230, 420, 610}
                                   << rl << QList<int>{};
        QTest::newRow("phase taller") << PlotScale::Phase << 1268 << 650 << QList<int>{40, 182, 324, 466, 610}
                                      << phase << QList<int>{0, 1, 2, 3};
        QTest::newRow("Z taller") << PlotScale::Impedance << 1268 << 650
                                  << QList<int>{40, 111, 182, 253, 324, 395, 466, 537, 610} << z
                                  << QList<int>{1};
    }

    void ticks() {
        QFETCH(PlotScale, scale);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<int>, ys);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, grid);
        const orvi::ScaleTicks ticks = orvi::TicksOf(scale, orvi::FrameForPanel(width, height));
        QCOMPARE(ticks.Count, static_cast<int>(ys.size()));
        int k = 0;
        for (const orvi::ScaleTick& t : ticks) {
            QCOMPARE(t.Y, ys[k]);
            QCOMPARE(QString::fromUtf8(t.Text), texts[k]);
            QCOMPARE(t.Grid, grid.contains(k));
            ++k;
        }
    }

    void layout_data() {
        QTest::addColumn<PlotScale>("scale");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>(
            "expected"); // title x, tick from, tick to, box left, box right, axis or -1
        QTest::addColumn<uint>("gridColor");
        QTest::newRow("SWR") << PlotScale::SWR << 1168 << QList<int>{60, 80, 90, 50, 75, -1} << 0x000080u;
        QTest::newRow("RL") << PlotScale::ReturnLoss << 1168 << QList<int>{15, 45, 55, 0, 40, 45} << 0u;
        QTest::newRow("phase") << PlotScale::Phase << 1168 << QList<int>{1083, 1079, 1089, 1088, 1118, -1}
                               << 0x7A0088u;
        QTest::newRow("Z") << PlotScale::Impedance << 1168 << QList<int>{1128, 1128, 1139, 1138, 1163, 1138}
                           << 0x007A7Du;
        // The right-hand scales follow the right edge, the left-hand ones stay.
        QTest::newRow("SWR wider") << PlotScale::SWR << 1268 << QList<int>{60, 80, 90, 50, 75, -1}
                                   << 0x000080u;
        QTest::newRow("Z wider") << PlotScale::Impedance << 1268
                                 << QList<int>{1228, 1228, 1239, 1238, 1263, 1238} << 0x007A7Du;
    }

    void layout() {
        QFETCH(PlotScale, scale);
        QFETCH(int, width);
        QFETCH(QList<int>, expected);
        QFETCH(uint, gridColor);
        const orvi::ScaleLayout l = orvi::LayoutOf(scale, orvi::FrameForPanel(width, 550));
        const QList<int> got = {l.TitleX,  l.TickFromX, l.TickToX,
                                l.BoxLeft, l.BoxRight,  l.AxisX.value_or(-1)};
        QCOMPARE(got, expected);
        if (scale != PlotScale::ReturnLoss) QCOMPARE(l.GridColor, gridColor);
    }

    void curveY_data() {
        QTest::addColumn<PlotScale>("scale");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("y");
        QTest::newRow("SWR 1 on the bottom line") << PlotScale::SWR << 1.0 << 510;
        QTest::newRow("SWR 1.5") << PlotScale::SWR << 1.5 << 427;
        QTest::newRow("SWR 2") << PlotScale::SWR << 2.0 << 369;
        QTest::newRow("SWR 10 on the top line") << PlotScale::SWR << 10.0 << 40;
        QTest::newRow("SWR 50 held at the top") << PlotScale::SWR << 50.0 << 40;
        QTest::newRow("SWR +inf at the top") << PlotScale::SWR << kInf << 40;
        QTest::newRow("SWR NaN at the top") << PlotScale::SWR << kNaN << 40;
        QTest::newRow("RL 15") << PlotScale::ReturnLoss << 15.0 << 275;
        QTest::newRow("RL 10 rounds below its mark") << PlotScale::ReturnLoss << 10.0 << 197;
        QTest::newRow("RL 40 held at the bottom") << PlotScale::ReturnLoss << 40.0 << 510;
        QTest::newRow("RL -3 above the bitmap") << PlotScale::ReturnLoss << -3.0 << -7;
        QTest::newRow("RL -20.7 unlimited") << PlotScale::ReturnLoss << -20.7 << 40 - 324;
        QTest::newRow("RL +inf at the bottom") << PlotScale::ReturnLoss << kInf << 510;
        QTest::newRow("phase 45 half to even") << PlotScale::Phase << 45.0 << 158;
        QTest::newRow("phase 90") << PlotScale::Phase << 90.0 << 275;
        QTest::newRow("phase NaN at the bottom") << PlotScale::Phase << kNaN << 510;
        QTest::newRow("Z 100 half to even") << PlotScale::Impedance << 100.0 << 158;
        QTest::newRow("Z 50") << PlotScale::Impedance << 50.0 << 99;
        QTest::newRow("Z 1000 held at the bottom") << PlotScale::Impedance << 1000.0 << 510;
        QTest::newRow("Z +inf at the bottom") << PlotScale::Impedance << kInf << 510;
        QTest::newRow("Z 1e300 at the bottom") << PlotScale::Impedance << 1e300 << 510;
    }

    void curveY() {
        QFETCH(PlotScale, scale);
        QFETCH(double, value);
        QFETCH(int, y);
        QCOMPARE(orvi::CurveY(scale, value, kDesign), y);
    }

    // A chosen top: its ticks run from the bottom line to the top line, each where its value's curve
    // vertex goes, with the 50-ohm line dotted where a tick stands there; the curves follow it.
    void chosenTops_data() {
        QTest::addColumn<PlotScale>("scale");
        QTest::addColumn<double>("top");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("grid");
        QTest::newRow("SWR 1.5") << PlotScale::SWR << 1.5
                                 << QStringList{"1",   "1.05", "1.1", "1.15", "1.2", "1.25",
                                                "1.3", "1.35", "1.4", "1.45", "1.5"}
                                 << QList<int>{2, 4, 6, 8};
        QTest::newRow("SWR 2") << PlotScale::SWR << 2.0
                               << QStringList{"1",   "1.1", "1.2", "1.3", "1.4", "1.5",
                                              "1.6", "1.7", "1.8", "1.9", "2"}
                               << QList<int>{2, 5};
        QTest::newRow("SWR 3") << PlotScale::SWR << 3.0
                               << QStringList{"1", "1.2", "1.5", "1.8", "2", "2.5", "3"} << QList<int>{2, 4};
        QTest::newRow("SWR 5") << PlotScale::SWR << 5.0
                               << QStringList{"1", "1.5", "2", "2.5", "3", "3.5", "4", "4.5", "5"}
                               << QList<int>{1, 2, 4};
        QTest::newRow("Z 100") << PlotScale::Impedance << 100.0
                               << QStringList{"0",  "10", "20", "30", "40", "50",
                                              "60", "70", "80", "90", "100"}
                               << QList<int>{5};
        QTest::newRow("Z 200") << PlotScale::Impedance << 200.0
                               << QStringList{"0", "25", "50", "75", "100", "125", "150", "175", "200"}
                               << QList<int>{2};
        QTest::newRow("Z 500") << PlotScale::Impedance << 500.0
                               << QStringList{"0",   "50",  "100", "150", "200", "250",
                                              "300", "350", "400", "450", "500"}
                               << QList<int>{1};
        QTest::newRow("Z 1000") << PlotScale::Impedance << 1000.0
                                << QStringList{"0",   "100", "200", "300", "400", "500",
                                               "600", "700", "800", "900", "1k"}
                                << QList<int>{};
        QTest::newRow("Z 2000") << PlotScale::Impedance << 2000.0
                                << QStringList{"0",    "200",  "400",  "600",  "800", "1k",
                                               "1.2k", "1.4k", "1.6k", "1.8k", "2k"}
                                << QList<int>{};
    }
    void chosenTops() {
        QFETCH(PlotScale, scale);
        QFETCH(double, top);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, grid);
        orvi::PlotFrame frame = kDesign;
        (scale == PlotScale::SWR ? frame.SwrTop : frame.ImpedanceTop) = top;
        QCOMPARE(orvi::ScaleEnd(scale, frame), top);
        const orvi::ScaleTicks ticks = orvi::TicksOf(scale, frame);
        QCOMPARE(ticks.Count, static_cast<int>(texts.size()));
        int k = 0;
        for (const orvi::ScaleTick& t : ticks) {
            QCOMPARE(QString::fromUtf8(t.Text), texts[k]);
            QCOMPARE(t.Grid, grid.contains(k));
            // The tick's value, read from its text, draws its curve vertex on the tick: within a
            // pixel on the SWR scale, within the truncation of each division's height (under a pixel
            // each) on the linear one, as at the default top.
            const double value =
                QString(t.Text).replace("k", "").toDouble() * (texts[k].endsWith('k') ? 1000 : 1);
            QVERIFY2(std::abs(orvi::CurveY(scale, value, frame) - t.Y) <=
                         (scale == PlotScale::SWR ? 1 : k + 1),
                     qPrintable(QString("%1 at %2, curve at %3")
                                    .arg(t.Text)
                                    .arg(t.Y)
                                    .arg(orvi::CurveY(scale, value, frame))));
            ++k;
        }
        const bool swr = scale == PlotScale::SWR;
        QCOMPARE(ticks.Items[0].Y, swr ? frame.BottomLine() : frame.Top);
        QCOMPARE(ticks.Items[static_cast<size_t>(ticks.Count - 1)].Y, swr ? frame.Top : frame.BottomLine());
        // Beyond the top the curve holds at the far line, as at the default top.
        QCOMPARE(orvi::CurveY(scale, top * 1.5, frame), swr ? frame.Top : frame.BottomLine());
        // The default tops draw as the frame without a choice.
        orvi::PlotFrame byDefault = kDesign;
        byDefault.SwrTop = orvi::kDefaultSwrTop;
        byDefault.ImpedanceTop = orvi::kDefaultImpedanceTop;
        for (const double v : {1.0, 1.37, 2.0, 7.5, 50.0, 220.0})
            QCOMPARE(orvi::CurveY(scale, v, byDefault), orvi::CurveY(scale, v, kDesign));
    }

    // The wheel's steps along a scale's tops, and the top that fits a sweep's highest value.
    void topSteps_data() {
        QTest::addColumn<PlotScale>("scale");
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("to");
        QTest::newRow("SWR 10 down one") << PlotScale::SWR << 10.0 << -1 << 5.0;
        QTest::newRow("SWR 10 up held") << PlotScale::SWR << 10.0 << 1 << 10.0;
        QTest::newRow("SWR 3 down three held") << PlotScale::SWR << 3.0 << -3 << 1.5;
        QTest::newRow("SWR off the list from the default") << PlotScale::SWR << 4.0 << -1 << 5.0;
        QTest::newRow("Z 400 up two") << PlotScale::Impedance << 400.0 << 2 << 1000.0;
        QTest::newRow("Z 100 down held") << PlotScale::Impedance << 100.0 << -1 << 100.0;
    }
    void topSteps() {
        QFETCH(PlotScale, scale);
        QFETCH(double, from);
        QFETCH(int, steps);
        QFETCH(double, to);
        QCOMPARE(orvi::StepTop(scale, from, steps), to);
    }
    void topHolding_data() {
        QTest::addColumn<PlotScale>("scale");
        QTest::addColumn<double>("highest");
        QTest::addColumn<double>("top");
        QTest::newRow("SWR 1.3") << PlotScale::SWR << 1.3 << 1.5;
        QTest::newRow("SWR 1.5 on the top") << PlotScale::SWR << 1.5 << 1.5;
        QTest::newRow("SWR 2.2") << PlotScale::SWR << 2.2 << 3.0;
        QTest::newRow("SWR 40 the largest") << PlotScale::SWR << 40.0 << 10.0;
        QTest::newRow("SWR nothing: the default") << PlotScale::SWR << kNaN << 10.0;
        QTest::newRow("Z 73") << PlotScale::Impedance << 73.0 << 100.0;
        QTest::newRow("Z 450") << PlotScale::Impedance << 450.0 << 500.0;
        QTest::newRow("Z 1e6 the largest") << PlotScale::Impedance << 1e6 << 2000.0;
    }
    void topHolding() {
        QFETCH(PlotScale, scale);
        QFETCH(double, highest);
        QFETCH(double, top);
        QCOMPARE(orvi::TopHolding(scale, highest), top);
    }

    // Values beyond the unlimited end become one position far off the picture, without overflow;
    // twin is another value beyond it that must land on the same position.
    void curveYFarOff_data() {
        QTest::addColumn<PlotScale>("scale");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("twin");
        QTest::addColumn<bool>("above"); // above the picture, else below it
        QTest::newRow("RL -inf") << PlotScale::ReturnLoss << -kInf << -1e300 << true;
        QTest::newRow("Z -inf") << PlotScale::Impedance << -kInf << -1e250 << true;
        QTest::newRow("SWR 0") << PlotScale::SWR << 0.0 << -0.0 << false;
    }

    void curveYFarOff() {
        QFETCH(PlotScale, scale);
        QFETCH(double, value);
        QFETCH(double, twin);
        QFETCH(bool, above);
        const int y = orvi::CurveY(scale, value, kDesign);
        if (above)
            QVERIFY2(y < -100000, qPrintable(QString::number(y)));
        else
            QVERIFY2(y > 100000, qPrintable(QString::number(y)));
        QCOMPARE(orvi::CurveY(scale, twin, kDesign), y);
    }

    void indexToX_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("curveX");
        QTest::addColumn<int>("markerX");
        QTest::newRow("first") << 0 << 500 << 91 << 90;
        QTest::newRow("1.976 rounds to 2") << 1 << 500 << 93 << 92;
        QTest::newRow("middle") << 250 << 500 << 585 << 584;
        QTest::newRow("last, one step short") << 499 << 500 << 1077 << 1076;
        // 988 / 8 = 123.5 per point
        QTest::newRow("8 points, index 4") << 4 << 8 << 585 << 584;
        QTest::newRow("no points") << 3 << 0 << 91 << 90;
    }

    void indexToX() {
        QFETCH(int, index);
        QFETCH(int, steps);
        QFETCH(int, curveX);
        QFETCH(int, markerX);
        QCOMPARE(orvi::CurveX(index, steps, kDesign), curveX);
        QCOMPARE(orvi::MarkerLineX(index, steps, kDesign), markerX);
    }

    void halfPixelsGoToEven() {
        // 1000 px over 8 points: 125 per step; over 400 points: 2.5 per step.
        const orvi::PlotFrame frame = orvi::FrameForPanel(1180, 550);
        QCOMPARE(orvi::MarkerLineX(1, 400, frame), 92); // 2.5 -> 2
        QCOMPARE(orvi::MarkerLineX(3, 400, frame), 98); // 7.5 -> 8
        QCOMPARE(orvi::CurveX(5, 400, frame), 103);     // 12.5 -> 12
    }

    void markerLineShown_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("shown");
        QTest::newRow("off") << -1 << false;
        QTest::newRow("first point: read out, no line") << 0 << false;
        QTest::newRow("second point") << 1 << true;
        QTest::newRow("last point") << 499 << true;
        QTest::newRow("beyond the sweep") << 500 << false;
    }

    void markerLineShown() {
        QFETCH(int, index);
        QFETCH(bool, shown);
        QCOMPARE(orvi::MarkerLineShown(index, 500), shown);
    }

    void clickIndex_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("listCount");
        QTest::addColumn<int>("index");
        QTest::newRow("left edge") << 90 << 500 << 500 << 0;
        QTest::newRow("91") << 91 << 500 << 500 << 1;
        QTest::newRow("92") << 92 << 500 << 500 << 1;
        QTest::newRow("93") << 93 << 500 << 500 << 2;
        QTest::newRow("middle") << 584 << 500 << 500 << 250;
        QTest::newRow("right edge limited to the last point") << 1078 << 500 << 500 << 499;
        QTest::newRow("left margin clears") << 89 << 500 << 500 << -1;
        QTest::newRow("right margin clears") << 1079 << 500 << 500 << -1;
        QTest::newRow("far left clears") << 0 << 500 << 500 << -1;
        // A newer sweep of 4000 points has arrived, the list on screen still holds 500.
        QTest::newRow("list shorter than the sweep") << 1078 << 4000 << 500 << 499;
        QTest::newRow("within the shorter list") << 100 << 4000 << 500 << 40;
        QTest::newRow("nothing listed") << 300 << 500 << 0 << -1;
    }

    void clickIndex() {
        QFETCH(int, x);
        QFETCH(int, steps);
        QFETCH(int, listCount);
        QFETCH(int, index);
        QCOMPARE(orvi::ClickIndex(x, steps, listCount, kDesign), index);
    }

    void clickHalfStepsGoToEven() {
        // 1000 px over 500 points: 2 px per point; 5 px is 2.5 points, 7 px is 3.5.
        const orvi::PlotFrame frame = orvi::FrameForPanel(1180, 550);
        QCOMPARE(orvi::ClickIndex(95, 500, 500, frame), 2);
        QCOMPARE(orvi::ClickIndex(97, 500, 500, frame), 4);
    }

    void linePixels_data() {
        QTest::addColumn<QList<int>>("line");   // x1, y1, x2, y2
        QTest::addColumn<QList<int>>("pixels"); // x, y, step number; 20 x 10 bitmap
        QTest::newRow("right: end left out")
            << QList<int>{1, 1, 5, 1} << QList<int>{1, 1, 0, 2, 1, 1, 3, 1, 2, 4, 1, 3};
        QTest::newRow("left: start painted")
            << QList<int>{5, 1, 1, 1} << QList<int>{5, 1, 0, 4, 1, 1, 3, 1, 2, 2, 1, 3};
        QTest::newRow("up") << QList<int>{2, 6, 2, 3} << QList<int>{2, 6, 0, 2, 5, 1, 2, 4, 2};
        QTest::newRow("down") << QList<int>{2, 3, 2, 6} << QList<int>{2, 3, 0, 2, 4, 1, 2, 5, 2};
        QTest::newRow("diagonal") << QList<int>{0, 0, 3, 3} << QList<int>{0, 0, 0, 1, 1, 1, 2, 2, 2};
        // y = x / 2: the halves at x = 1 and 3 go to the larger y, in both directions
        QTest::newRow("shallow") << QList<int>{0, 0, 4, 2} << QList<int>{0, 0, 0, 1, 1, 1, 2, 1, 2, 3, 2, 3};
        QTest::newRow("shallow reversed")
            << QList<int>{4, 2, 0, 0} << QList<int>{4, 2, 0, 3, 2, 1, 2, 1, 2, 1, 1, 3};
        QTest::newRow("steep rising")
            << QList<int>{3, 8, 4, 2} << QList<int>{3, 8, 0, 3, 7, 1, 3, 6, 2, 4, 5, 3, 4, 4, 4, 4, 3, 5};
        QTest::newRow("no length") << QList<int>{3, 3, 3, 3} << QList<int>{};
        QTest::newRow("clipped left and right")
            << QList<int>{-2, 0, 22, 0}
            << QList<int>{0, 0,  2,  1, 0,  3,  2,  0,  4,  3,  0,  5,  4,  0,  6,  5,  0,  7,  6,  0,
                          8, 7,  0,  9, 8,  0,  10, 9,  0,  11, 10, 0,  12, 11, 0,  13, 12, 0,  14, 13,
                          0, 15, 14, 0, 16, 15, 0,  17, 16, 0,  18, 17, 0,  19, 18, 0,  20, 19, 0,  21};
        QTest::newRow("above the bitmap") << QList<int>{0, -1, 10, -1} << QList<int>{};
        // from far above down into the top rows: only the visible rows are walked
        QTest::newRow("from far off")
            << QList<int>{5, -1000000000, 5, 2} << QList<int>{5, 0, 1000000000, 5, 1, 1000000001};
    }

    void linePixels() {
        QFETCH(QList<int>, line);
        QFETCH(QList<int>, pixels);
        QList<int> got;
        int visits = 0;
        orvi::ForEachLinePixel(line[0], line[1], line[2], line[3], 20, 10,
                               [&](int32_t X, int32_t Y, int32_t K) {
                                   got << X << Y << K;
                                   ++visits;
                               });
        QCOMPARE(got, pixels);
        QVERIFY(visits <= 24);
    }

    void zoom_data() {
        QTest::addColumn<int>("m1");
        QTest::addColumn<double>("f1");
        QTest::addColumn<int>("m2");
        QTest::addColumn<double>("f2");
        QTest::addColumn<bool>("zooms");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("in order") << 100 << 6.08 << 250 << 15.05 << true << 6080 << 15050;
        QTest::newRow("reversed gives the same band") << 250 << 15.05 << 100 << 6.08 << true << 6080 << 15050;
        QTest::newRow("same point") << 250 << 15.05 << 250 << 15.05 << true << 15050 << 15050;
        QTest::newRow("first point") << 0 << 0.1 << 1 << 0.1598 << true << 100 << 160;
        QTest::newRow("half kHz to even") << 1 << 1.0625 << 2 << 1.1875 << true << 1062 << 1188;
        QTest::newRow("marker 2 off") << 100 << 6.08 << -1 << 0.0 << false << 0 << 0;
        QTest::newRow("marker 1 off") << -1 << 0.0 << 250 << 15.05 << false << 0 << 0;
    }

    void zoom() {
        QFETCH(int, m1);
        QFETCH(double, f1);
        QFETCH(int, m2);
        QFETCH(double, f2);
        QFETCH(bool, zooms);
        QFETCH(int, start);
        QFETCH(int, end);
        const std::optional<orvi::ZoomBand> band = orvi::ZoomToMarkers(m1, f1, m2, f2);
        QCOMPARE(band.has_value(), zooms);
        if (band) {
            QCOMPARE(band->Start, start);
            QCOMPARE(band->End, end);
        }
    }
};

QTEST_APPLESS_MAIN(TestPlotGeometry)
} // namespace test_plotgeometry
#include "test_plotgeometry.moc"
