// SPDX-License-Identifier: GPL-3.0-or-later
// The band of the SWR dip: its edges either side of the lowest SWR, open edges at the sweep's ends,
// and the read-out's text.
#include "core/bandedges.h"
#include "core/conversion.h"
#include "core/readouts.h"

#include <QtTest>
#include <limits>

namespace test_bandedges {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Points from FirstMHz on, StepMHz apart (negative: a downward sweep), of these SWRs.
std::vector<TVNAEntry> Sweep(const QList<double>& SWRs, double FirstMHz = 10.0, double StepMHz = 0.1) {
    std::vector<TVNAEntry> points;
    for (qsizetype i = 0; i < SWRs.size(); ++i) {
        TVNAEntry e;
        e.FFrequency = FirstMHz + StepMHz * static_cast<double>(i);
        e.FSWR = SWRs[i];
        points.push_back(e);
    }
    return points;
}

} // namespace

class TestBandEdges : public QObject {
    Q_OBJECT

private slots:
    void edges_data() {
        QTest::addColumn<QList<double>>("swr");
        QTest::addColumn<double>("first"); // MHz of the first point
        QTest::addColumn<double>("step");  // MHz between points; negative: a downward sweep
        QTest::addColumn<int>("low");      // the lowest-SWR point
        QTest::addColumn<double>("threshold");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("lowMHz");
        QTest::addColumn<double>("highMHz");
        QTest::addColumn<bool>("lowOpen");
        QTest::addColumn<bool>("highOpen");
        const QList<double> v = {3, 2.5, 1.8, 1.2, 1.6, 2.4, 3};
        // 2 lies 2/7 of the way from 1.8 back to 2.5, and halfway from 1.6 to 2.4.
        QTest::newRow("V, SWR 2") << v << 10.0 << 0.1 << 3 << 2.0 << true << 10.2 - 0.1 * 2 / 7 << 10.45
                                  << false << false;
        QTest::newRow("V, SWR 1.5") << v << 10.0 << 0.1 << 3 << 1.5 << true << 10.25 << 10.375 << false
                                    << false;
        QTest::newRow("V downward, SWR 2")
            << v << 10.6 << -0.1 << 3 << 2.0 << true << 10.15 << 10.4 + 0.1 * 2 / 7 << false << false;
        const QList<double> fromStart = {1.3, 1.5, 1.9, 2.5};
        QTest::newRow("runs off the start")
            << fromStart << 10.0 << 0.1 << 0 << 2.0 << true << 10.0 << 10.2 + 0.1 / 6 << true << false;
        QTest::newRow("runs off the start, downward")
            << fromStart << 10.0 << -0.1 << 0 << 2.0 << true << 9.7 + 0.1 * 5 / 6 << 10.0 << false << true;
        // Equal to the threshold is not below it: the edge is that point.
        QTest::newRow("SWR 1.5 reached exactly")
            << fromStart << 10.0 << 0.1 << 0 << 1.5 << true << 10.0 << 10.1 << true << false;
        QTest::newRow("below over the whole sweep") << QList<double>{1.4, 1.2, 1.3} << 10.0 << 0.1 << 1 << 2.0
                                                    << true << 10.0 << 10.2 << true << true;
        QTest::newRow("never below") << QList<double>{3, 2.5, 2.0, 2.5} << 10.0 << 0.1 << 2 << 2.0 << false
                                     << 0.0 << 0.0 << false << false;
        // Past an infinite or unknown SWR there is no slope to follow: the edge is the last point below.
        QTest::newRow("infinite and NaN beside the dip")
            << QList<double>{kInf, 1.5, 1.2, kNaN} << 10.0 << 0.1 << 2 << 2.0 << true << 10.1 << 10.2 << false
            << false;
        QTest::newRow("no lowest point")
            << v << 10.0 << 0.1 << -1 << 2.0 << false << 0.0 << 0.0 << false << false;
        QTest::newRow("index beyond the points")
            << v << 10.0 << 0.1 << 7 << 2.0 << false << 0.0 << 0.0 << false << false;
        QTest::newRow("one point") << QList<double>{1.1} << 10.0 << 0.1 << 0 << 2.0 << false << 0.0 << 0.0
                                   << false << false;
        // A sweep whose start equals its end: no width to tell a band by.
        QTest::newRow("all at one frequency") << QList<double>{1.4, 1.2, 1.3} << 14.2 << 0.0 << 1 << 2.0
                                              << false << 0.0 << 0.0 << false << false;
    }

    void edges() {
        QFETCH(QList<double>, swr);
        QFETCH(double, first);
        QFETCH(double, step);
        QFETCH(int, low);
        QFETCH(double, threshold);
        QFETCH(bool, found);
        QFETCH(double, lowMHz);
        QFETCH(double, highMHz);
        QFETCH(bool, lowOpen);
        QFETCH(bool, highOpen);
        const std::vector<TVNAEntry> points = Sweep(swr, first, step);
        const std::optional<orvi::TBandEdges> band = orvi::BandEdges(points, low, threshold);
        QCOMPARE(band.has_value(), found);
        // The list the window holds gives the same.
        TVNAList list;
        for (const TVNAEntry& e : points)
            *list.CreateAndAdd() = e;
        QVERIFY(orvi::BandEdges(list, list.Count(), low, threshold) == band);
        if (!band) return;
        QCOMPARE(band->Threshold, threshold);
        QVERIFY2(std::abs(band->LowMHz - lowMHz) < 1e-9, qPrintable(QString::number(band->LowMHz, 'g', 12)));
        QVERIFY2(std::abs(band->HighMHz - highMHz) < 1e-9,
                 qPrintable(QString::number(band->HighMHz, 'g', 12)));
        QCOMPARE(band->LowOpen, lowOpen);
        QCOMPARE(band->HighOpen, highOpen);
    }

    // A point without a value (the antenna where the sign at the port leaves two) says nothing of
    // where the band ends: the band reaches at least to the point before it, open.
    void pointWithoutValueEndsTheBandOpen() {
        std::vector<TVNAEntry> points = Sweep({1.8, 1.2, 1.5, 1.7, 2.5, 3}, 10.0, 0.1);
        points[3].FSWR = kNaN;
        points[3].FMagnitude = kNaN;
        const std::optional<orvi::TBandEdges> band = orvi::BandEdges(points, 1, 2.0);
        QVERIFY(band);
        QCOMPARE(band->LowMHz, 10.0);
        QVERIFY(band->LowOpen);
        QVERIFY2(std::abs(band->HighMHz - 10.2) < 1e-9, qPrintable(QString::number(band->HighMHz, 'g', 12)));
        QVERIFY(band->HighOpen);
    }

    void text_data() {
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("lowOpen");
        QTest::addColumn<bool>("highOpen");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("inside") << 2.0 << 13.95 << 14.48 << false << false << 3
                                << "SWR < 2: 13.950\u201314.480 MHz, 530 kHz";
        QTest::newRow("off the start") << 2.0 << 13.9 << 14.48 << true << false << 3
                                       << "SWR < 2: from below 13.900 to 14.480 MHz, more than 580 kHz";
        QTest::newRow("off the end") << 1.5 << 14.1 << 14.35 << false << true << 3
                                     << "SWR < 1.5: from 14.100 to above 14.350 MHz, more than 250 kHz";
        QTest::newRow("off both ends") << 2.0 << 14.0 << 14.35 << true << true << 3
                                       << "SWR < 2: from below 14.000 to above 14.350 MHz, more than 350 kHz";
        QTest::newRow("a megahertz and more")
            << 2.0 << 3.5 << 5.2 << false << false << 3 << "SWR < 2: 3.500\u20135.200 MHz, 1.700 MHz";
        QTest::newRow("tens of kHz") << 1.5 << 14.2 << 14.2425 << false << false << 4
                                     << "SWR < 1.5: 14.2000\u201314.2425 MHz, 42.5 kHz";
        QTest::newRow("one point, off the end") << 1.5 << 14.1 << 14.1 << false << true << 3
                                                << "SWR < 1.5: at 14.100 MHz, its width not measured";
        QTest::newRow("one point, inside")
            << 2.0 << 14.1 << 14.1 << false << false << 3 << "SWR < 2: at 14.100 MHz, its width not measured";
        QTest::newRow("a few kHz") << 1.5 << 14.2 << 14.2055 << false << false << 4
                                   << "SWR < 1.5: 14.2000\u201314.2055 MHz, 5.50 kHz";
    }

    void text() {
        QFETCH(double, threshold);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, lowOpen);
        QFETCH(bool, highOpen);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(
            QString::fromStdString(orvi::BandEdgesText({threshold, low, high, lowOpen, highOpen}, decimals)),
            text);
    }

    void decimals_data() {
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        QTest::newRow("59.8 kHz") << 0.0598 << 3;
        QTest::newRow("1 kHz") << 0.001 << 3;
        QTest::newRow("100 Hz") << 0.0001 << 4;
        QTest::newRow("20 Hz") << 0.00002 << 5;
        QTest::newRow("0.1 Hz, held at Hz") << 1e-7 << 6;
        QTest::newRow("no step") << 0.0 << 3;
    }

    void decimals() {
        QFETCH(double, step);
        QFETCH(int, decimals);
        QCOMPARE(orvi::FrequencyDecimals(step), decimals);
    }

    // Replies as the instrument sends them, converted as a sweep is: a point at 0 Hz, where nothing is
    // sent, or one above full reflection (a magnitude word of 0) is never the lowest SWR nor inside a
    // band, whatever SWR its words would give.
    void replies_data() {
        QTest::addColumn<int>("startKHz");
        QTest::addColumn<QList<int>>("words"); // magnitude words; phase 0 with a word of 0, else 300
        QTest::addColumn<int>("low");
        QTest::addColumn<QStringList>("lines");
        // Words 400: SWR 6.4; 655: SWR 1.3.
        QTest::newRow("full range: the 0 Hz point")
            << 0 << QList<int>{0, 655, 600, 400, 400} << 1
            << QStringList{"SWR < 2: from below 0.100 to 0.211 MHz, more than 111 kHz",
                           "SWR < 1.5: from below 0.100 to 0.201 MHz, more than 101 kHz"};
        QTest::newRow("a glitch sample in a bad antenna")
            << 14000 << QList<int>{400, 400, 0, 400, 400} << 4 << QStringList{};
        QTest::newRow("a glitch beside the dip")
            << 14000 << QList<int>{400, 0, 655, 400, 400} << 2
            << QStringList{"SWR < 2: from below 14.200 to 14.214 MHz, more than 13.7 kHz",
                           "SWR < 1.5: from below 14.200 to 14.204 MHz, more than 3.91 kHz"};
        QTest::newRow("the all-zero reply") << 14000 << QList<int>{0, 0, 0, 0, 0} << -1 << QStringList{};
    }
    void replies() {
        QFETCH(int, startKHz);
        QFETCH(QList<int>, words);
        QFETCH(int, low);
        QFETCH(QStringList, lines);
        const auto steps = static_cast<int32_t>(words.size());
        std::vector<uint8_t> reply;
        for (const int w : words) {
            const int phase = w == 0 ? 0 : 300;
            for (const int word : {phase, w}) {
                reply.push_back(static_cast<uint8_t>(word & 0xFF));
                reply.push_back(static_cast<uint8_t>(word >> 8));
            }
        }
        orvi::TConversionTables tables;
        tables.Prepare(-0.7, orvi::kDegPerCount);
        std::vector<TVNAEntry> points(words.size());
        orvi::TLowSWRSearch search;
        for (int32_t i = 0; i < steps; ++i) {
            tables.ConvertSample(points[size_t(i)], reply.data() + size_t(i) * orvi::kBytesPerSample,
                                 orvi::PointFrequencyMHz(startKHz, startKHz + 100 * steps, steps, i));
            search.Offer(i, points[size_t(i)]);
        }
        QCOMPARE(search.Index(), low);
        QStringList got;
        for (const std::string& line : orvi::BandEdgeLines(points))
            got << QString::fromStdString(line);
        QCOMPARE(got, lines);
    }

    // One line per threshold the dip falls below, around the lowest point the window finds.
    void lines_data() {
        QTest::addColumn<QList<double>>("swr");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("both") << QList<double>{3, 2.5, 1.8, 1.2, 1.6, 2.4, 3}
                              << QStringList{"SWR < 2: 10.171\u201310.450 MHz, 279 kHz",
                                             "SWR < 1.5: 10.250\u201310.375 MHz, 125 kHz"};
        QTest::newRow("2 only") << QList<double>{3, 1.6, 3}
                                << QStringList{"SWR < 2: 10.071\u201310.129 MHz, 57.1 kHz"};
        QTest::newRow("no dip below 2") << QList<double>{3, 2.2, 3} << QStringList{};
        QTest::newRow("two points, one of no slope")
            << QList<double>{kInf, 1.2}
            << QStringList{"SWR < 2: at 10.100 MHz, its width not measured",
                           "SWR < 1.5: at 10.100 MHz, its width not measured"};
        QTest::newRow("nothing qualifies") << QList<double>{kInf, kNaN} << QStringList{};
    }

    void lines() {
        QFETCH(QList<double>, swr);
        QFETCH(QStringList, lines);
        const std::vector<TVNAEntry> points = Sweep(swr);
        QStringList got;
        for (const std::string& line : orvi::BandEdgeLines(points))
            got << QString::fromStdString(line);
        QCOMPARE(got, lines);
    }
};

QTEST_APPLESS_MAIN(TestBandEdges)
} // namespace test_bandedges
#include "test_bandedges.moc"
