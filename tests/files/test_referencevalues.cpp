// SPDX-License-Identifier: GPL-3.0-or-later
// The reference read against the live sweep: its values between its points, and its columns on the
// live sweep's frequency axis.
#include "core/conversion.h"
#include "core/plotgeometry.h"
#include "core/referencevalues.h"

#include <QtTest>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace test_referencevalues {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TVNAEntry Point(double FreqMHz, double SWR, double Z) {
    TVNAEntry e;
    e.FFrequency = FreqMHz;
    e.FSWR = SWR;
    e.FZ = Z;
    return e;
}

// 1, 2 and 4 MHz; the second point is doubled at 2 MHz with other values.
const std::vector<TVNAEntry> kTrace{Point(1, 1.0, 50), Point(2, 3.0, 150), Point(2, 9.0, 9),
                                    Point(4, 2.0, 100)};

} // namespace

class TestReferenceValues : public QObject {
    Q_OBJECT

private slots:
    void valuesAtFrequency_data() {
        QTest::addColumn<double>("freq");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("swr");
        QTest::addColumn<double>("z");
        QTest::newRow("first point") << 1.0 << true << 1.0 << 50.0;
        QTest::newRow("between the first two") << 1.5 << true << 2.0 << 100.0;
        QTest::newRow("a quarter of the way") << 1.25 << true << 1.5 << 75.0;
        QTest::newRow("on a doubled point: the first of them") << 2.0 << true << 3.0 << 150.0;
        QTest::newRow("after a doubled point: from the last of them") << 3.0 << true << 5.5 << 54.5;
        QTest::newRow("last point") << 4.0 << true << 2.0 << 100.0;
        QTest::newRow("below the first") << 0.999 << false << 0.0 << 0.0;
        QTest::newRow("above the last") << 4.001 << false << 0.0 << 0.0;
        QTest::newRow("not a number") << std::nan("") << false << 0.0 << 0.0;
    }
    void valuesAtFrequency() {
        QFETCH(double, freq);
        QFETCH(bool, found);
        const std::optional<orvi::TReferenceValue> v = orvi::ReferenceAt(kTrace, freq);
        QCOMPARE(v.has_value(), found);
        if (!found) return;
        QCOMPARE(v->FreqMHz, freq);
        QFETCH(double, swr);
        QCOMPARE(v->SWR, swr);
        QFETCH(double, z);
        QCOMPARE(v->Z, z);
    }

    void noPointsNoValue() {
        QVERIFY(!orvi::ReferenceAt({}, 1.0));
        const std::vector<TVNAEntry> one{Point(7, 1.2, 60)};
        QCOMPARE(orvi::ReferenceAt(one, 7.0)->SWR, 1.2);
        QVERIFY(!orvi::ReferenceAt(one, 7.1));
    }

    // A short or an open has no finite SWR: the gap next to it reads unbounded, never NaN.
    void unboundedNeighbour() {
        const std::vector<TVNAEntry> trace{Point(1, kInf, 0), Point(2, 1.0, 50)};
        const auto v = orvi::ReferenceAt(trace, 1.5);
        QVERIFY(v);
        QCOMPARE(v->SWR, kInf);
        QCOMPARE(v->Z, 25.0);
    }

    // A point of the live sweep has its own vertex column on the live axis.
    void columnsOfLivePoints_data() {
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::newRow("design size, 500 points") << QSize(1168, 550) << 100 << 30000 << 500;
        QTest::newRow("design size, 4000 points") << QSize(1168, 550) << 100 << 30000 << 4000;
        QTest::newRow("wide panel, 20 m") << QSize(1900, 800) << 14000 << 14350 << 351;
        QTest::newRow("downward sweep") << QSize(1168, 550) << 30000 << 1000 << 290;
    }
    void columnsOfLivePoints() {
        QFETCH(QSize, panel);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        const orvi::PlotFrame frame = orvi::FrameForPanel(panel.width(), panel.height());
        for (int i = 0; i < steps; ++i) {
            const double f = orvi::PointFrequencyMHz(start, end, steps, i);
            const std::optional<int32_t> x = orvi::FrequencyX(f, start / 1000.0, end / 1000.0, frame);
            QVERIFY(x);
            QVERIFY2(std::abs(*x - orvi::CurveX(i, steps, frame)) <= 1, qPrintable(QString::number(i)));
        }
        // The end frequency lies one step past the last point: on the right edge's next column.
        QCOMPARE(*orvi::FrequencyX(end / 1000.0, start / 1000.0, end / 1000.0, frame), frame.RightEdge() + 1);
    }

    void columnsOffTheAxis() {
        const orvi::PlotFrame frame = orvi::FrameForPanel(1168, 550);
        QCOMPARE(*orvi::FrequencyX(15.05, 0.1, 30.0, frame), 585);
        QCOMPARE(*orvi::FrequencyX(0.0, 10.0, 20.0, frame), 91 - 988);
        // A reference far outside a narrow axis is held well off the picture, not wrapped.
        const int32_t far = *orvi::FrequencyX(200.0, 14.0, 14.001, frame);
        QVERIFY(far > 100000000);
        QVERIFY(*orvi::FrequencyX(0.0, 190.0, 190.001, frame) < -100000000);
        QVERIFY(*orvi::FrequencyX(kInf, 14.0, 14.001, frame) > 100000000);
        QVERIFY(*orvi::FrequencyX(std::nan(""), 14.0, 14.001, frame) > 100000000);
        // An axis without width (start equal to end) places nothing.
        QVERIFY(!orvi::FrequencyX(14.0, 14.0, 14.0, frame));
    }
};

QTEST_GUILESS_MAIN(TestReferenceValues)
} // namespace test_referencevalues
#include "test_referencevalues.moc"
