// SPDX-License-Identifier: GPL-3.0-or-later
// The tuning view's arithmetic: the narrowed band and its checks, the trend of the SWR from sweep to
// sweep, the line of the signed reactance. Plain values, no widgets.
#include "core/tuning.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <limits>

namespace test_tuning {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

class TestTuning : public QObject {
    Q_OBJECT

private slots:
    // 20 steps over +-1 %, the middle point on the frequency's kHz; moved inside 0 .. 200 MHz.
    void narrowAround_data() {
        QTest::addColumn<double>("mhz");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("14.2 MHz") << 14.2 << 14058 << 14342;
        QTest::newRow("rounded to the kHz") << 14.2004 << 14058 << 14342;
        QTest::newRow("1 MHz") << 1.0 << 990 << 1010;
        QTest::newRow("50 kHz: 1 kHz either side at least") << 0.05 << 49 << 51;
        QTest::newRow("0: moved up") << 0.0 << 0 << 2;
        QTest::newRow("199.9 MHz: moved down") << 199.9 << 196002 << 200000;
        QTest::newRow("above the highest end") << 250.0 << 196000 << 200000;
    }
    void narrowAround() {
        QFETCH(double, mhz);
        QFETCH(int, start);
        QFETCH(int, end);
        QCOMPARE(orvi::NarrowAround(mhz), (orvi::TNarrowBand{start, end, 20}));
    }

    // The checks a typed value passes, in the same order: start, end, steps, then the words.
    void checkNarrowBand_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("clock");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("14.2 MHz at 400 MHz") << 14058 << 14342 << 400000000 << "";
        QTest::newRow("start above 180 MHz")
            << 196002 << 200000 << 400000000 << "Frequency can not be higher than 180 MHz.";
        QTest::newRow("end below 0.1 MHz")
            << 0 << 2 << 400000000 << "Frequency can not be lower than 0.1 MHz.";
        QTest::newRow("above a 10 MHz clock")
            << 14058 << 14342 << 10000000
            << "At a DDS clock of 10000000 Hz the end frequency 14.342 MHz needs the frequency word "
               "6159842096, beyond the instrument's 32 bits: every frequency must lie below the clock.";
    }
    void checkNarrowBand() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, clock);
        QFETCH(QString, refusal);
        QCOMPARE(QString::fromStdString(orvi::CheckNarrowBand({start, end, orvi::kTuneSteps}, clock)),
                 refusal);
    }

    void swrTrend_data() {
        QTest::addColumn<double>("previous");
        QTest::addColumn<double>("current");
        QTest::addColumn<orvi::TTrendWay>("way");
        QTest::addColumn<double>("share");
        using W = orvi::TTrendWay;
        QTest::newRow("2 to 1.5: half the excess gone") << 2.0 << 1.5 << W::Falling << 0.5;
        QTest::newRow("1.5 to 2: the excess doubled") << 1.5 << 2.0 << W::Rising << 1.0;
        QTest::newRow("3 to 9: the bar full") << 3.0 << 9.0 << W::Rising << 1.0;
        QTest::newRow("1.05 to 1.04: against the floor") << 1.05 << 1.04 << W::Falling << 0.1;
        QTest::newRow("below half a digit: steady") << 1.5 << 1.504 << W::Steady << 0.0;
        QTest::newRow("just over half a digit: moves") << 1.5 << 1.506 << W::Rising << 0.012;
        QTest::newRow("the same") << 1.7 << 1.7 << W::Steady << 0.0;
        QTest::newRow("from infinity") << kInf << 3.0 << W::Falling << 1.0;
        QTest::newRow("to infinity") << 3.0 << kInf << W::Rising << 1.0;
        QTest::newRow("infinity both") << kInf << kInf << W::Steady << 0.0;
        QTest::newRow("NaN") << kNaN << 2.0 << W::Steady << 0.0;
    }
    void swrTrend() {
        QFETCH(double, previous);
        QFETCH(double, current);
        QFETCH(orvi::TTrendWay, way);
        QFETCH(double, share);
        const orvi::TSwrTrend trend = orvi::SwrTrend(previous, current);
        QCOMPARE(trend.Way, way);
        QVERIFY2(std::fabs(trend.Share - share) < 1e-9, qPrintable(QString::number(trend.Share)));
    }

    // Sweep after sweep at one frequency; a redraw of the same sweep keeps its trend; another
    // frequency or a reset starts afresh.
    void tracker() {
        struct TStep {
            uint64_t Sweep;
            double Freq;
            double Swr;
            orvi::TTrendWay Way;
            double Share;
        };
        using W = orvi::TTrendWay;
        const TStep steps[] = {
            {1, 14.2, 2.0, W::Steady, 0.0},       {1, 14.2, 2.0, W::Steady, 0.0},
            {2, 14.2, 1.8, W::Falling, 0.2},      {2, 14.2, 1.7, W::Falling, 0.2},
            {3, 14.2, 1.9, W::Rising, 0.2 / 0.7}, {4, 14.3, 1.5, W::Steady, 0.0},
            {5, 14.3, 1.5, W::Steady, 0.0},       {6, 14.3, 1.4, W::Falling, 0.2},
        };
        orvi::TTrendTracker tracker;
        for (const TStep& s : steps) {
            const orvi::TSwrTrend t = tracker.Offer(s.Sweep, s.Freq, s.Swr);
            QCOMPARE(t.Way, s.Way);
            QVERIFY2(std::fabs(t.Share - s.Share) < 1e-9, qPrintable(QString::number(s.Sweep)));
        }
        tracker.Reset();
        QCOMPARE(tracker.Offer(7, 14.3, 1.2).Way, W::Steady);
        QCOMPARE(tracker.Offer(8, 14.3, 1.1).Way, W::Falling);
    }

    void signedXText_data() {
        QTest::addColumn<double>("xs");
        QTest::addColumn<int>("sign");
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("text");
        using G = orvi::TSignGrade;
        QTest::newRow("sure inductive") << 12.3 << 1 << int(G::Sure) << "X = +12.30 \u03A9, inductive (sure)";
        QTest::newRow("probable capacitive")
            << 12.456 << -1 << int(G::Probable) << "X = \u221212.46 \u03A9, capacitive (probable)";
        QTest::newRow("unknown") << 12.3 << 0 << int(G::Unknown) << "sign of X unknown";
        QTest::newRow("infinite") << kInf << 1 << int(G::Sure) << "X = +\u221E \u03A9, inductive (sure)";
    }
    void signedXText() {
        QFETCH(double, xs);
        QFETCH(int, sign);
        QFETCH(int, grade);
        QFETCH(QString, text);
        const orvi::TToldSign told{static_cast<orvi::TSign>(sign), static_cast<orvi::TSignGrade>(grade), 1.0};
        QCOMPARE(QString::fromStdString(orvi::SignedXText(xs, told)), text);
    }
};

QTEST_MAIN(TestTuning)
} // namespace test_tuning
#include "test_tuning.moc"
