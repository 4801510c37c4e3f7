// SPDX-License-Identifier: GPL-3.0-or-later
// Markers by hand without the window: drag and step arithmetic, the searches, the zoom's ends, the
// texts.
#include "core/markers.h"

#include <QtTest>
#include <limits>

namespace test_markers {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
const orvi::PlotFrame kDesign = orvi::FrameForPanel(1168, 550);

TVNAEntry Point(double MHz, double SWR, double Z) {
    TVNAEntry e;
    e.FFrequency = MHz;
    e.FSWR = SWR;
    e.FZ = Z;
    return e;
}
} // namespace

class TestMarkers : public QObject {
    Q_OBJECT

private slots:
    // The searches over a curve: a dip or a peak over its reach (the ends and small ripples not), X = 0
    // where the told signs turn, and where the SWR crosses a level; either way from a point.
    void search_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<int>>("signs"); // -1, +1, 0 for unknown; empty: none told
        QTest::addColumn<int>("search");
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("upward");
        QTest::addColumn<int>("found");
        const int minimum = int(orvi::TMarkerSearch::Minimum), maximum = int(orvi::TMarkerSearch::Maximum);
        const int resonance = int(orvi::TMarkerSearch::Resonance), level = int(orvi::TMarkerSearch::SwrLevel);
        // Two dips, at 3 and 9, a ripple at 6 that one neighbour beats, and a fall off the end.
        const QList<double> dips{5, 4, 3, 1, 3, 4, 3.9, 4, 3, 2, 2, 3, 4, 3, 2};
        QTest::newRow("first dip") << dips << QList<int>{} << minimum << 0.0 << -1 << true << 3;
        QTest::newRow("next dip, a flat bottom at its first point")
            << dips << QList<int>{} << minimum << 0.0 << 3 << true << 9;
        QTest::newRow("none further: the end is no dip")
            << dips << QList<int>{} << minimum << 0.0 << 9 << true << -1;
        QTest::newRow("back from the second") << dips << QList<int>{} << minimum << 0.0 << 9 << false << 3;
        QTest::newRow("back from the end") << dips << QList<int>{} << minimum << 0.0 << -1 << false << 9;
        QTest::newRow("the peak between") << dips << QList<int>{} << maximum << 0.0 << 3 << true << 5;
        const QList<double> x{30, 20, 8, 3, 9, 25, 40, 12, 2, 14};
        QTest::newRow("X = 0 where the sign turns")
            << x << QList<int>{-1, -1, -1, -1, 1, 1, 1, 1, -1, -1} << resonance << 0.0 << -1 << true << 3;
        QTest::newRow("the next turn, from the first")
            << x << QList<int>{-1, -1, -1, -1, 1, 1, 1, 1, -1, -1} << resonance << 0.0 << 3 << true << 8;
        QTest::newRow("a turn across points too near X = 0 to tell")
            << x << QList<int>{-1, -1, 0, 0, 0, 1, 1, 1, -1, -1} << resonance << 0.0 << -1 << true << 3;
        QTest::newRow("no turn: one sign either side of the unknown ones")
            << x << QList<int>{-1, -1, 0, 0, 0, -1, -1, -1, -1, -1} << resonance << 0.0 << -1 << true << -1;
        QTest::newRow("X = 0 going down")
            << x << QList<int>{-1, -1, -1, -1, 1, 1, 1, 1, -1, -1} << resonance << 0.0 << -1 << false << 8;
        QTest::newRow("no signs told") << x << QList<int>{} << resonance << 0.0 << -1 << true << -1;
        const QList<double> swr{4, 3, 2.3, 1.8, 1.2, 1.6, 2.1, 3, 5};
        QTest::newRow("SWR 2 falling") << swr << QList<int>{} << level << 2.0 << -1 << true << 3;
        QTest::newRow("SWR 2 rising") << swr << QList<int>{} << level << 2.0 << 3 << true << 6;
        QTest::newRow("SWR 2 back") << swr << QList<int>{} << level << 2.0 << 6 << false << 3;
        QTest::newRow("SWR 1.1 never") << swr << QList<int>{} << level << 1.1 << -1 << true << -1;
    }
    void search() {
        QFETCH(QList<double>, values);
        QFETCH(QList<int>, signs);
        QFETCH(int, search);
        QFETCH(double, level);
        QFETCH(int, from);
        QFETCH(bool, upward);
        QFETCH(int, found);
        const std::vector<double> v(values.begin(), values.end());
        std::vector<orvi::TToldSign> told;
        for (const int sign : signs)
            told.push_back({sign < 0 ? orvi::TSign::Negative : orvi::TSign::Positive,
                            sign == 0 ? orvi::TSignGrade::Unknown : orvi::TSignGrade::Sure, 1.0});
        QCOMPARE(orvi::SearchNext(v, told, from, upward, orvi::TMarkerSearch(search), level), found);
    }

    // Inside the plot area a drag gives the click's point; beyond its sides it holds on the ends.
    void dragIndex_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("listCount");
        QTest::addColumn<int>("index");
        QTest::newRow("far left") << -50 << 500 << 0;
        QTest::newRow("left margin") << 89 << 500 << 0;
        QTest::newRow("left edge") << 90 << 500 << 0;
        QTest::newRow("93") << 93 << 500 << 2;
        QTest::newRow("middle") << 584 << 500 << 250;
        QTest::newRow("right edge") << 1078 << 500 << 499;
        QTest::newRow("right margin") << 1079 << 500 << 499;
        QTest::newRow("far right") << 5000 << 500 << 499;
        QTest::newRow("shorter list on screen") << 5000 << 300 << 299;
        QTest::newRow("no list") << 584 << 0 << -1;
    }
    void dragIndex() {
        QFETCH(int, x);
        QFETCH(int, listCount);
        QFETCH(int, index);
        QCOMPARE(orvi::DragIndex(x, 500, listCount, kDesign), index);
        // Inside the area it is the click's own point.
        if (x >= kDesign.Left && x <= kDesign.RightEdge())
            QCOMPARE(orvi::DragIndex(x, 500, listCount, kDesign),
                     orvi::ClickIndex(x, 500, listCount, kDesign));
    }

    void stepIndex_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("result");
        QTest::newRow("right") << 10 << 1 << 499 << 11;
        QTest::newRow("left") << 10 << -1 << 499 << 9;
        QTest::newRow("ten right") << 10 << 10 << 499 << 20;
        QTest::newRow("ten left, held at 0") << 4 << -10 << 499 << 0;
        QTest::newRow("at the first point") << 0 << -1 << 499 << 0;
        QTest::newRow("at the last point") << 499 << 1 << 499 << 499;
        QTest::newRow("ten right, held at last") << 495 << 10 << 499 << 499;
        QTest::newRow("off stays off") << -1 << 1 << 499 << -1;
        QTest::newRow("no points") << 3 << 1 << -1 << -1;
        QTest::newRow("no overflow") << std::numeric_limits<int32_t>::max() << 10 << 499 << 499;
    }
    void stepIndex() {
        QFETCH(int, index);
        QFETCH(int, by);
        QFETCH(int, last);
        QFETCH(int, result);
        QCOMPARE(orvi::StepIndex(index, by, last), result);
    }

    // Zoom's band is the markers' frequencies rounded to kHz: a marker just outside is pulled onto
    // the end, one inside or further off is left alone.
    void keepInZoomBand_data() {
        QTest::addColumn<double>("freq");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("kept");
        QTest::newRow("below start, rounded up") << 14.0996 << 3 << 14.1;
        QTest::newRow("on start") << 14.1 << 3 << 14.1;
        QTest::newRow("inside") << 14.2345 << 3 << 14.2345;
        QTest::newRow("above end, rounded down") << 14.3504 << 3 << 14.35;
        QTest::newRow("below end, rounded up") << 14.3496 << 3 << 14.3496;
        QTest::newRow("far below") << 13.9 << 3 << 13.9;
        QTest::newRow("far above") << 15.0 << 3 << 15.0;
        QTest::newRow("off") << 0.0 << -1 << 0.0;
    }
    void keepInZoomBand() {
        QFETCH(double, freq);
        QFETCH(int, index);
        QFETCH(double, kept);
        const orvi::TMarkerPos got = orvi::KeepInZoomBand({index, freq}, 14100, 14350);
        QCOMPARE(got.Index, index);
        QCOMPARE(got.FreqMHz, kept);
    }

    // The band from two markers keeps both: each lands within the band the zoom sets.
    void zoomBandHoldsItsMarkers() {
        for (const auto& [f1, f2] : {std::pair{6.0796, 15.0504}, std::pair{15.0504, 6.0796},
                                     std::pair{7.0, 7.0}, std::pair{0.1, 29.9402}}) {
            const auto band = orvi::ZoomToMarkers(f1 < f2 ? 1 : 2, f1, f1 < f2 ? 2 : 1, f2);
            QVERIFY(band);
            for (const double f : {f1, f2}) {
                const double kept = orvi::KeepInZoomBand({1, f}, band->Start, band->End).FreqMHz;
                QVERIFY2(kept >= band->Start / 1000.0 && kept <= band->End / 1000.0,
                         qPrintable(QString::number(f)));
                QVERIFY(std::abs(kept - f) <= 0.0005);
            }
        }
    }

    void deltaText_data() {
        QTest::addColumn<double>("f2");
        QTest::addColumn<double>("swr2");
        QTest::addColumn<double>("z2");
        QTest::addColumn<QString>("text");
        // marker 1: 14.2 MHz, SWR 1.5, |Z| 60 ohms
        QTest::newRow("kHz, rising") << 14.45 << 2.0 << 72.3
                                     << "m2\u00A0\u2212\u00A0m1:   \u0394f\u00A0+250.0\u00A0kHz   "
                                        "\u0394SWR\u00A0+0.50   \u0394|Z|\u00A0+12.30\u00A0\u03A9";
        QTest::newRow("MHz, falling") << 5.2 << 1.08 << 48.0
                                      << "m2\u00A0\u2212\u00A0m1:   \u0394f\u00A0-9.000\u00A0MHz   "
                                         "\u0394SWR\u00A0-0.42   \u0394|Z|\u00A0-12.00\u00A0\u03A9";
        QTest::newRow("same point") << 14.2 << 1.5 << 60.0
                                    << "m2\u00A0\u2212\u00A0m1:   \u0394f\u00A00.0\u00A0kHz   "
                                       "\u0394SWR\u00A00.00   \u0394|Z|\u00A00.00\u00A0\u03A9";
        QTest::newRow("below a rounding step") << 14.20004 << 1.504 << 59.996
                                               << "m2\u00A0\u2212\u00A0m1:   \u0394f\u00A00.0\u00A0kHz   "
                                                  "\u0394SWR\u00A00.00   \u0394|Z|\u00A00.00\u00A0\u03A9";
        QTest::newRow("MHz from 1 MHz on") << 15.7 << 1.5 << 60.0
                                           << "m2\u00A0\u2212\u00A0m1:   \u0394f\u00A0+1.500\u00A0MHz   "
                                              "\u0394SWR\u00A00.00   \u0394|Z|\u00A00.00\u00A0\u03A9";
        QTest::newRow("|Z| apart by more than 10000 ohms: kΩ")
            << 14.3 << 1.5 << 12405.6
            << "m2\u00A0\u2212\u00A0m1:   \u0394f\u00A0+100.0\u00A0kHz   "
               "\u0394SWR\u00A00.00   \u0394|Z|\u00A0+12.3\u00A0k\u03A9";
        QTest::newRow("infinite SWR") << 14.3 << kInf << 60.0
                                      << "m2\u00A0\u2212\u00A0m1:   \u0394f\u00A0+100.0\u00A0kHz   "
                                         "\u0394SWR\u00A0+\u221E   \u0394|Z|\u00A00.00\u00A0\u03A9";
    }
    void deltaText() {
        QFETCH(double, f2);
        QFETCH(double, swr2);
        QFETCH(double, z2);
        QFETCH(QString, text);
        const orvi::TMarkerDelta d = orvi::MarkerDelta(Point(14.2, 1.5, 60.0), Point(f2, swr2, z2));
        QCOMPARE(d.FreqMHz, f2 - 14.2);
        QCOMPARE(QString::fromStdString(orvi::DeltaText(d)), text);
    }

    void deltaOfTwoInfinities() {
        const orvi::TMarkerDelta d = orvi::MarkerDelta(Point(1, kInf, 1), Point(2, kInf, 1));
        QVERIFY(
            QString::fromStdString(orvi::DeltaText(d)).contains(QString::fromUtf8("\u0394SWR\u00A0?   ")));
    }

    void hoverText() {
        QCOMPARE(QString::fromStdString(orvi::HoverText(Point(14.2049, 1.234, 60))),
                 QString("14.205 MHz   SWR 1.23"));
        QCOMPARE(QString::fromStdString(orvi::HoverText(Point(0.1, kInf, 0))),
                 QString::fromUtf8("0.100 MHz   SWR \u221E"));
    }
};

QTEST_MAIN(TestMarkers)
} // namespace test_markers
#include "test_markers.moc"
