// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency axis's labels: the 1-2-5 step that fits, their texts, and their columns against the
// plot geometry's, on a linear and on a logarithmic axis.
#include "core/frequencyaxis.h"
#include "core/plotgeometry.h"
#include "core/referencevalues.h"

#include <QtTest>
#include <algorithm>
#include <cmath>

namespace test_frequencyaxis {

namespace {

// Every character this many pixels wide, as a plain measure of the texts.
std::function<int32_t(std::string_view)> CharsOf(int PerChar) {
    return [PerChar](std::string_view Text) { return static_cast<int32_t>(Text.size()) * PerChar; };
}

} // namespace

class TestFrequencyAxis : public QObject {
    Q_OBJECT

private slots:
    void place() {
        const orvi::PlotFrame frame = orvi::FrameForPanel(1168, 550);
        const orvi::TAxisPlace place = orvi::AxisPlace(frame);
        // Under the bottom line and inside the panel, below the marker labels' line.
        QCOMPARE(place.TickFromY, 511);
        QVERIFY(place.TickToY > place.TickFromY && place.TickToY < place.LabelTop);
        QVERIFY(place.LabelTop >= 510 + 20 && place.LabelTop + 15 <= 550);
        QVERIFY(place.UnitRight + orvi::kAxisLabelGap <= place.LabelsFrom);
        QVERIFY(place.LabelsFrom < frame.Left);
    }

    void ticks_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<int>("perChar");
        QTest::addColumn<QStringList>("texts");
        // Finer steps would put the labels closer than they are wide: 0.5 MHz labels 19.8 px apart
        // are 18 px and more wide.
        QTest::newRow("0-25 MHz: 1 MHz")
            << 0.0 << 25.0 << 1168 << 6
            << QStringList{"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12",
                           "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25"};
        QTest::newRow("0.1-30 MHz: 1 MHz, from 1")
            << 0.1 << 30.0 << 1168 << 6
            << QStringList{"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                           "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
                           "21", "22", "23", "24", "25", "26", "27", "28", "29", "30"};
        QTest::newRow("downward 30-0.1 MHz")
            << 30.0 << 0.1 << 1168 << 6
            << QStringList{"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                           "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
                           "21", "22", "23", "24", "25", "26", "27", "28", "29", "30"};
        // 10 kHz labels would stand 28 px apart, 30 px wide.
        QTest::newRow("20 m band: 20 kHz")
            << 14.0 << 14.35 << 1168 << 6
            << QStringList{"14.00", "14.02", "14.04", "14.06", "14.08", "14.10", "14.12", "14.14", "14.16",
                           "14.18", "14.20", "14.22", "14.24", "14.26", "14.28", "14.30", "14.32", "14.34"};
        QTest::newRow("narrow plot: 5 MHz")
            << 0.1 << 30.0 << 400 << 6 << QStringList{"5", "10", "15", "20", "25", "30"};
        QTest::newRow("wider text: 2 MHz")
            << 0.1 << 30.0 << 1168 << 12 << QStringList{"2",  "4",  "6",  "8",  "10", "12", "14", "16",
                                                        "18", "20", "22", "24", "26", "28", "30"};
        QTest::newRow("100 Hz span: 10 Hz")
            << 14.2 << 14.2001 << 1168 << 6
            << QStringList{"14.20000", "14.20001", "14.20002", "14.20003", "14.20004", "14.20005",
                           "14.20006", "14.20007", "14.20008", "14.20009", "14.20010"};
        QTest::newRow("1 MHz on a small plot: 0.5 MHz")
            << 0.0 << 1.0 << 300 << 6 << QStringList{"0.0", "0.5", "1.0"};
        QTest::newRow("start equals end") << 14.0 << 14.0 << 1168 << 6 << QStringList{};
        // A reference's frequencies may lie as close as two doubles can: no step is fine enough.
        QTest::newRow("a span of the least double") << 0.0 << 4.9e-324 << 1168 << 6 << QStringList{};
        QTest::newRow("no label fits") << 0.1 << 30.0 << 1168 << 2000 << QStringList{};
        QTest::newRow("no plot width") << 0.1 << 30.0 << 180 << 6 << QStringList{};
    }

    // The finest step that fits, every multiple of it inside the range, each at its frequency's column,
    // inside the room and apart from its neighbours.
    void ticks() {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(int, panelWidth);
        QFETCH(int, perChar);
        QFETCH(QStringList, texts);
        const orvi::PlotFrame frame = orvi::FrameForPanel(panelWidth, 550);
        const auto width = CharsOf(perChar);
        const std::vector<orvi::TFrequencyTick> ticks = orvi::FrequencyTicks(start, end, frame, width);
        QStringList got;
        for (const orvi::TFrequencyTick& tick : ticks)
            got << QString::fromStdString(tick.Text);
        QCOMPARE(got, texts);
        const orvi::TAxisPlace place = orvi::AxisPlace(frame);
        std::vector<std::pair<int, int>> boxes; // left, first column right of the label
        for (size_t i = 0; i < ticks.size(); ++i) {
            const orvi::TFrequencyTick& tick = ticks[i];
            QCOMPARE(tick.MHz, std::stod(tick.Text));
            // One right of the frame's left line at the share of the client width, half to even.
            const double share = frame.ClientWidth * ((tick.MHz - start) / (end - start));
            QCOMPARE(tick.X, frame.Left + 1 + static_cast<int>(std::nearbyint(share)));
            if (i > 0) QVERIFY(tick.MHz > ticks[i - 1].MHz);
            const int left = tick.X - width(tick.Text) / 2;
            boxes.emplace_back(left, left + width(tick.Text));
        }
        std::sort(boxes.begin(), boxes.end());
        for (size_t i = 0; i < boxes.size(); ++i) {
            QVERIFY(boxes[i].first >= place.LabelsFrom);
            QVERIFY(boxes[i].second <= frame.Width());
            if (i > 0) QVERIFY(boxes[i].first - boxes[i - 1].second >= orvi::kAxisLabelGap);
        }
    }

    // A label at a point's frequency stands where the curve puts that point's vertex.
    void columnsOfThePoints_data() {
        QTest::addColumn<int>("startKHz");
        QTest::addColumn<int>("endKHz");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("panelWidth");
        QTest::newRow("0-25 MHz, 500 steps") << 0 << 25000 << 500 << 1168;
        QTest::newRow("0-25 MHz, 500 steps, wider") << 0 << 25000 << 500 << 1500;
        QTest::newRow("20 m, 350 steps") << 14000 << 14350 << 350 << 1168;
        QTest::newRow("downward 10-5 MHz, 100 steps") << 10000 << 5000 << 100 << 900;
    }

    void columnsOfThePoints() {
        QFETCH(int, startKHz);
        QFETCH(int, endKHz);
        QFETCH(int, steps);
        QFETCH(int, panelWidth);
        const orvi::PlotFrame frame = orvi::FrameForPanel(panelWidth, 550);
        const double kHzPerStep = double(endKHz - startKHz) / steps;
        const auto ticks = orvi::FrequencyTicks(startKHz / 1000.0, endKHz / 1000.0, frame, CharsOf(6));
        QVERIFY(ticks.size() >= 3);
        for (const orvi::TFrequencyTick& tick : ticks) {
            const double index = (tick.MHz * 1000 - startKHz) / kHzPerStep;
            const auto point = static_cast<int32_t>(std::lround(index));
            QVERIFY2(std::abs(index - point) < 1e-6, qPrintable(QString::fromStdString(tick.Text)));
            QCOMPARE(tick.X, orvi::CurveX(point, steps, frame));
        }
    }

    // A logarithmic axis: each decade's leading digits as they fit, at the columns of their frequencies'
    // logarithms, where a point of that frequency draws its vertex and a click there finds it; a
    // span too narrow for a decade's digits takes the linear steps at their log columns; a sweep from
    // 0 Hz stays linear.
    void logarithmicAxis_data() {
        QTest::addColumn<int>("startKHz");
        QTest::addColumn<int>("endKHz");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("perChar");
        QTest::addColumn<QStringList>("texts"); // empty: the linear axis's own
        QTest::newRow("0.1-30 MHz, 1-2-5")
            << 100 << 30000 << 500 << 7 << QStringList{"0.1", "0.2", "0.5", "1", "2", "5", "10", "20"};
        // Every digit where the decade is wide enough for them (9 to 10 MHz: 30.6 pixels here), the
        // 1-2-5 set where 90 and 100 would crowd (19.6 pixels), the decades alone where 50 and 100 would.
        QTest::newRow("downward 30-1 MHz, every digit")
            << 30000 << 1000 << 290 << 7
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "30"};
        QTest::newRow("1-200 MHz, 1-2-5")
            << 1000 << 200000 << 1990 << 4 << QStringList{"1", "2", "5", "10", "20", "50", "100", "200"};
        QTest::newRow("1-100 MHz, 1-2-5")
            << 1000 << 100000 << 99 << 30 << QStringList{"1", "2", "5", "10", "20", "50", "100"};
        QTest::newRow("1-100 MHz, decades") << 1000 << 100000 << 99 << 58 << QStringList{"1", "10", "100"};
        QTest::newRow("13.5-15 MHz, linear steps") << 13500 << 15000 << 150 << 7 << QStringList{};
        QTest::newRow("from 0 Hz: linear") << 0 << 25000 << 500 << 6 << QStringList{};
    }
    void logarithmicAxis() {
        QFETCH(int, startKHz);
        QFETCH(int, endKHz);
        QFETCH(int, steps);
        QFETCH(int, perChar);
        QFETCH(QStringList, texts);
        orvi::PlotFrame frame = orvi::FrameForPanel(1168, 550);
        const orvi::PlotFrame linear = frame;
        frame.LogFrequency = true;
        frame.LogStartMHz = startKHz / 1000.0;
        frame.LogEndMHz = endKHz / 1000.0;
        QCOMPARE(frame.LogAxis(), startKHz > 0);
        const auto ticks = orvi::FrequencyTicks(startKHz / 1000.0, endKHz / 1000.0, frame, CharsOf(perChar));
        QStringList got;
        for (const orvi::TFrequencyTick& tick : ticks)
            got << QString::fromStdString(tick.Text);
        if (!texts.isEmpty()) QCOMPARE(got, texts);
        if (!frame.LogAxis()) {
            QCOMPARE(ticks,
                     orvi::FrequencyTicks(startKHz / 1000.0, endKHz / 1000.0, linear, CharsOf(perChar)));
            for (const int i : {0, 1, 17, steps / 2, steps})
                QCOMPARE(orvi::CurveX(i, steps, frame), orvi::CurveX(i, steps, linear));
            return;
        }
        QVERIFY(ticks.size() >= 3);
        const double span = std::log(double(endKHz) / startKHz);
        for (const orvi::TFrequencyTick& tick : ticks) {
            const double exact =
                frame.Left + 1 + frame.ClientWidth * std::log(tick.MHz * 1000 / startKHz) / span;
            QVERIFY2(std::abs(tick.X - exact) <= 0.5 + 1e-9, qPrintable(QString::fromStdString(tick.Text)));
        }
        // Every point: its vertex at its frequency's column, its marker line a pixel left, and a click
        // on that line finds it back wherever the points lie a column or more apart.
        const double kHzPerStep = double(endKHz - startKHz) / steps;
        for (int32_t i = 0; i <= steps; ++i) {
            const double mhz = (startKHz + i * kHzPerStep) / 1000.0;
            QCOMPARE(orvi::CurveX(i, steps, frame),
                     *orvi::FrequencyX(mhz, startKHz / 1000.0, endKHz / 1000.0, frame));
            QCOMPARE(orvi::MarkerLineX(i, steps, frame), orvi::CurveX(i, steps, frame) - 1);
            const int32_t x = orvi::MarkerLineX(i, steps, frame);
            const bool apart = (i == 0 || orvi::MarkerLineX(i - 1, steps, frame) < x - 1) &&
                               (i == steps || orvi::MarkerLineX(i + 1, steps, frame) > x + 1);
            if (apart && i < steps) QCOMPARE(orvi::ClickIndex(x, steps, steps, frame), i);
        }
        // The ends of the plot area are the sweep's ends.
        QCOMPARE(orvi::ClickIndex(frame.Left, steps, steps, frame), 0);
        QCOMPARE(orvi::ClickIndex(frame.RightEdge(), steps, steps, frame), steps - 1);
    }
};

QTEST_APPLESS_MAIN(TestFrequencyAxis)
} // namespace test_frequencyaxis
#include "test_frequencyaxis.moc"
