// SPDX-License-Identifier: GPL-3.0-or-later
// The request a saved sweep answers, from its frequencies: the grids of this program's exports and
// of other files with both ends, and the files that make no grid, refused with the point that is off.
#include "core/conversion.h"
#include "core/sweepgrid.h"

#include <QtTest>
#include <vector>

namespace test_sweepgrid {

namespace {

// Count points from First, Step apart (MHz).
QList<double> Even(double First, double Step, int Count) {
    QList<double> f;
    for (int i = 0; i < Count; ++i)
        f << First + Step * i;
    return f;
}

// The points of a sweep as the program takes them.
QList<double> Sweep(int32_t Start, int32_t End, int32_t Steps) {
    QList<double> f;
    for (int32_t i = 0; i < Steps; ++i)
        f << orvi::PointFrequencyMHz(Start, End, Steps, i);
    return f;
}

} // namespace

class TestSweepGrid : public QObject {
    Q_OBJECT

private slots:
    void fit_data() {
        QTest::addColumn<QList<double>>("mhz");
        QTest::addColumn<QList<int>>("grid"); // start, end, steps; empty: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("an export of 1-30 MHz, 500 steps")
            << Sweep(1000, 30000, 500) << QList<int>{1000, 30000, 500} << "";
        QTest::newRow("the widest sweep, 4000 steps")
            << Sweep(100, 200000, 4000) << QList<int>{100, 200000, 4000} << "";
        QTest::newRow("both ends of 20 m, 101 points")
            << Even(14.0, 0.0035, 101) << QList<int>{14000, 14354, 101} << "";
        QTest::newRow("two points") << QList<double>{1.0, 2.0} << QList<int>{1000, 3000, 2} << "";
        QTest::newRow("from 0 Hz") << Even(0.0, 0.5, 4) << QList<int>{0, 2000, 4} << "";
        QTest::newRow("a point a fifth of a step off")
            << QList<double>{10.0, 11.0, 12.2, 13.0} << QList<int>{10000, 14000, 4} << "";
        QTest::newRow("a point three tenths of a step off")
            << QList<double>{10.0, 11.0, 12.3, 13.0} << QList<int>{}
            << "Its points are not evenly spaced between ends in whole kHz, as a sweep's are: point 3 lies "
               "at "
               "12.300000 MHz, where the sweep would have it at 12.000000 MHz. Trace > Open reference shows "
               "it at "
               "its own frequencies.";
        QTest::newRow("octaves")
            << QList<double>{1.0, 2.0, 4.0, 8.0} << QList<int>{}
            << "Its points are not evenly spaced between ends in whole kHz, as a sweep's "
               "are: point 2 lies at 2.000000 MHz, where the sweep would have it at "
               "3.333250 MHz. Trace > Open reference shows it at its own frequencies.";
        QTest::newRow("100 Hz steps off the kHz") << Even(1.0004, 0.0001, 10) << QList<int>{}
                                                  << "Its points are not evenly spaced between ends in whole "
                                                     "kHz, as a sweep's are: point 1 lies at "
                                                     "1.000400 MHz, where the sweep would have it at "
                                                     "1.000000 MHz. Trace > Open reference shows it at "
                                                     "its own frequencies.";
        QTest::newRow("one point") << QList<double>{14.2} << QList<int>{}
                                   << "A sweep has at least 2 points; this one has 1.";
        QTest::newRow("more than a sweep has") << Even(1.0, 0.001, 4001) << QList<int>{}
                                               << "A sweep has at most 4000 points; this one has 4001.";
        QTest::newRow("all at one frequency")
            << QList<double>{5.0, 5.0, 5.0} << QList<int>{}
            << "Its points span less than 1 kHz: a sweep on screen needs a range in whole kHz.";
        QTest::newRow("beyond the kHz a sweep can count")
            << QList<double>{3e6, 3e6 + 1.0} << QList<int>{}
            << "Its frequencies lie outside 0 to 2147483.647 MHz, the range a sweep can have.";
    }
    void fit() {
        QFETCH(QList<double>, mhz);
        QFETCH(QList<int>, grid);
        QFETCH(QString, message);
        const std::vector<double> f(mhz.begin(), mhz.end());
        const orvi::TGridFit fit = orvi::FitSweepGrid(f);
        QCOMPARE(QString::fromStdString(fit.Message), message);
        QCOMPARE(fit.Grid.has_value(), !grid.isEmpty());
        if (fit.Grid) {
            QCOMPARE(*fit.Grid, (orvi::TSweepGrid{grid[0], grid[1], grid[2]}));
            // Every point lands on its own index, as a marker looks it up.
            const double step = (grid[1] - grid[0]) / 1000.0 / grid[2];
            for (int i = 0; i < grid[2]; ++i)
                QVERIFY(std::fabs(f[size_t(i)] - orvi::PointFrequencyMHz(grid[0], grid[1], grid[2], i)) <=
                        orvi::kGridTolerance * step);
        }
    }
};

QTEST_MAIN(TestSweepGrid)
} // namespace test_sweepgrid
#include "test_sweepgrid.moc"
