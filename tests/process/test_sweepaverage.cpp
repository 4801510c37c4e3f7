// SPDX-License-Identifier: GPL-3.0-or-later
// The running average of the live sweep: word by word over the last sweeps of one request, rounded,
// started afresh by another request or depth; and in the window, chosen from the Trace menu.
#include "../formdriver.h"
#include "core/sweepaverage.h"
#include "gui/mainform.h"
#include "session/measurement.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

namespace test_sweepaverage {

namespace {

const orvi::TSweepRequest kRequest{1000, 30000, 3, 400000000};
const orvi::TSweepRequest kSweep{1000, 30000, 3, 400000000};

// A 3-point reply: point i has phase word P + i and magnitude word M + 10 i.
std::vector<uint8_t> Reply(int32_t P, int32_t M) {
    return SweepBytes(3, [&](int32_t i) { return std::pair{P + i, M + 10 * i}; });
}

QList<int> Words(const std::vector<uint8_t>& Bytes) {
    QList<int> words;
    for (size_t i = 0; i < Bytes.size(); i += 4) {
        const orvi::TRawSample s = orvi::DecodeSample(Bytes.data() + i);
        words << s.Phase << s.Magnitude;
    }
    return words;
}

} // namespace

class TestSweepAverage : public QObject {
    Q_OBJECT

private slots:
    // Depth 4 over five sweeps: the first ones are averaged as they come, the fifth pushes the first
    // out; halves round up; another request starts again with its own sweep alone.
    void averagesTheLastSweeps() {
        orvi::TSweepAverage average;
        average.SetDepth(4);
        std::vector<uint8_t> out(12);
        const std::pair<int, int> sweeps[] = {{100, 500}, {101, 600}, {110, 700}, {120, 800}, {300, 900}};
        const QList<QList<int>> want = {{100, 500, 101, 510, 102, 520},  // one sweep
                                        {101, 550, 102, 560, 103, 570},  // (100 + 101) / 2 = 100.5: up
                                        {104, 600, 105, 610, 106, 620},  // 311 / 3 = 103.7
                                        {108, 650, 109, 660, 110, 670},  // 431 / 4 = 107.75
                                        {158, 750, 159, 760, 160, 770}}; // the first out: 631 / 4 = 157.75
        for (size_t k = 0; k < std::size(sweeps); ++k) {
            const std::vector<uint8_t> reply = Reply(sweeps[k].first, sweeps[k].second);
            QCOMPARE(average.Add(kSweep, reply.data(), out.data()), std::min<int>(int(k) + 1, 4));
            QCOMPARE(Words(out), want[qsizetype(k)]);
        }
        orvi::TSweepRequest other = kSweep;
        other.EndKHz = 20000;
        const std::vector<uint8_t> reply = Reply(7, 8);
        QCOMPARE(average.Add(other, reply.data(), out.data()), 1);
        QCOMPARE(Words(out), QList<int>({7, 8, 8, 18, 9, 28}));
        average.SetDepth(2);
        QCOMPARE(average.Add(other, Reply(9, 10).data(), out.data()), 1);
        QCOMPARE(Words(out), QList<int>({9, 10, 10, 20, 11, 30}));
    }

    // A reply is of a new load when more than a quarter of its samples have a word beyond noise
    // (more than 3 counts) from the average held; a glitch or two of eight samples are not.
    void newLoad_data() {
        QTest::addColumn<int>("changed"); // samples changed, the first ones
        QTest::addColumn<int>("phase");   // by this much in the phase word
        QTest::addColumn<int>("magnitude");
        QTest::addColumn<bool>("held");  // the average holds two sweeps of the request
        QTest::addColumn<bool>("other"); // the reply is of another request
        QTest::addColumn<bool>("newLoad");
        QTest::newRow("the same words") << 8 << 0 << 0 << true << false << false;
        QTest::newRow("within noise everywhere") << 8 << 3 << -3 << true << false << false;
        QTest::newRow("magnitude beyond noise") << 8 << 0 << 4 << true << false << true;
        QTest::newRow("phase beyond noise") << 8 << -4 << 0 << true << false << true;
        QTest::newRow("one glitch") << 1 << -100 << -500 << true << false << false;
        QTest::newRow("a quarter") << 2 << 200 << 200 << true << false << false;
        QTest::newRow("more than a quarter") << 3 << 200 << 200 << true << false << true;
        QTest::newRow("nothing held") << 8 << 200 << 200 << false << false << false;
        QTest::newRow("another request starts afresh anyway") << 8 << 200 << 200 << true << true << false;
    }
    void newLoad() {
        QFETCH(int, changed);
        QFETCH(int, phase);
        QFETCH(int, magnitude);
        QFETCH(bool, held);
        QFETCH(bool, other);
        QFETCH(bool, newLoad);
        const orvi::TSweepRequest sweep{1000, 30000, 8, 400000000};
        const auto words = [](int32_t i) { return std::pair{300 + 7 * i, 500 + 10 * i}; };
        orvi::TSweepAverage average;
        average.SetDepth(4);
        std::vector<uint8_t> out(8 * 4);
        if (held) {
            // Two sweeps a count apart: the sum, not the rounded average, is what is compared with.
            average.Add(sweep, SweepBytes(8, words).data(), out.data());
            average.Add(sweep,
                        SweepBytes(8,
                                   [&](int32_t i) {
                                       return std::pair{words(i).first + 1, words(i).second};
                                   })
                            .data(),
                        out.data());
        }
        const std::vector<uint8_t> reply = SweepBytes(8, [&](int32_t i) {
            const auto [p, m] = words(i);
            return i < changed ? std::pair{p + phase, m + magnitude} : std::pair{p, m};
        });
        orvi::TSweepRequest asked = sweep;
        if (other) asked.EndKHz = 20000;
        QCOMPARE(average.NewLoad(asked, reply.data()), newLoad);
    }

    // In the window: Trace > Running average > 4 sweeps shows the average of the sweeps taken from
    // then on, while they differ within noise; a new load starts it afresh; Off shows each sweep as it
    // came again.
    void chosenInTheTraceMenu() {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const auto* menu = Control<QMenu>(form, "mnuAverage");
        QVERIFY(menu);
        const auto choose = [&](const QString& Text) {
            for (QAction* a : menu->actions())
                if (a->text() == Text) a->trigger();
        };
        const auto shownMagnitude = [&] { return form.Points().Get(0)->FADCMagnitude; };
        DeliverSweep(form, kRequest, Reply(100, 400));
        choose("4 sweeps");
        DeliverSweep(form, kRequest, Reply(100, 500));
        QCOMPARE(shownMagnitude(), 500);
        DeliverSweep(form, kRequest, Reply(100, 502));
        QCOMPARE(shownMagnitude(), 501);
        DeliverSweep(form, kRequest, Reply(100, 504));
        QCOMPARE(shownMagnitude(), 502);
        QCOMPARE(form.Session().Measurement().SweepsAveraged(), 3);
        DeliverSweep(form, kRequest, Reply(100, 700));
        QCOMPARE(shownMagnitude(), 700);
        QCOMPARE(form.Session().Measurement().SweepsAveraged(), 1);
        DeliverSweep(form, kRequest, Reply(100, 702));
        QCOMPARE(shownMagnitude(), 701);
        choose("Off");
        DeliverSweep(form, kRequest, Reply(100, 900));
        QCOMPARE(shownMagnitude(), 900);
    }
};

QTEST_MAIN(TestSweepAverage)
} // namespace test_sweepaverage
#include "test_sweepaverage.moc"
