// SPDX-License-Identifier: GPL-3.0-or-later
// The checks a reply passes before it is shown.
#include "core/replycheck.h"

#include <QtTest>
#include <vector>

namespace test_replycheck {

using orvi::TReplyVerdict;

namespace {
// Samples words of the given high bytes, low bytes varied.
std::vector<uint8_t> Reply(int Samples, uint8_t PhaseHigh = 1, uint8_t MagnitudeHigh = 2) {
    std::vector<uint8_t> r(static_cast<size_t>(Samples) * 4);
    for (int i = 0; i < Samples; ++i) {
        r[4 * i + 0] = static_cast<uint8_t>(i * 7);
        r[4 * i + 1] = PhaseHigh;
        r[4 * i + 2] = static_cast<uint8_t>(255 - i);
        r[4 * i + 3] = MagnitudeHigh;
    }
    return r;
}
} // namespace

class TestReplyCheck : public QObject {
    Q_OBJECT

private slots:
    void verdict_data() {
        QTest::addColumn<int>("samples");
        QTest::addColumn<QList<int>>("spoiledPhase");     // samples whose phase high byte is 4
        QTest::addColumn<QList<int>>("spoiledMagnitude"); // samples whose magnitude high byte is 255
        QTest::addColumn<uint>("surplus");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("outOfRange");
        const int good = int(TReplyVerdict::Good), suspect = int(TReplyVerdict::Suspect),
                  foreign = int(TReplyVerdict::Foreign), surplus = int(TReplyVerdict::Surplus);
        QTest::newRow("clean") << 500 << QList<int>{} << QList<int>{} << 0u << good << 0;
        QTest::newRow("one bit error") << 500 << QList<int>{17} << QList<int>{} << 0u << suspect << 1;
        QTest::newRow("both words of one sample")
            << 500 << QList<int>{9} << QList<int>{9} << 0u << suspect << 1;
        QTest::newRow("5 of 500: the tolerance")
            << 500 << QList<int>{1, 2, 3} << QList<int>{4, 5} << 0u << suspect << 5;
        QTest::newRow("6 of 500: over it")
            << 500 << QList<int>{1, 2, 3} << QList<int>{4, 5, 6} << 0u << foreign << 6;
        QTest::newRow("2 steps, one out: half of them")
            << 2 << QList<int>{1} << QList<int>{} << 0u << foreign << 1;
        QTest::newRow("99 steps, one out") << 99 << QList<int>{50} << QList<int>{} << 0u << foreign << 1;
        QTest::newRow("100 steps, one out") << 100 << QList<int>{50} << QList<int>{} << 0u << suspect << 1;
        QTest::newRow("2 steps, both out") << 2 << QList<int>{0} << QList<int>{1} << 0u << foreign << 2;
        QList<int> forty;
        for (int i = 0; i < 40; ++i)
            forty << i * 100;
        QTest::newRow("40 of 4000: the tolerance") << 4000 << forty << QList<int>{} << 0u << suspect << 40;
        QTest::newRow("41 of 4000: over it") << 4000 << forty << QList<int>{3999} << 0u << foreign << 41;
        QTest::newRow("surplus") << 500 << QList<int>{} << QList<int>{} << 96u << surplus << 0;
        QTest::newRow("surplus beats a bit error")
            << 500 << QList<int>{3} << QList<int>{} << 1u << surplus << 1;
        QTest::newRow("foreign beats surplus") << 2 << QList<int>{0, 1} << QList<int>{} << 7u << foreign << 2;
    }

    void verdict() {
        QFETCH(int, samples);
        QFETCH(QList<int>, spoiledPhase);
        QFETCH(QList<int>, spoiledMagnitude);
        QFETCH(uint, surplus);
        QFETCH(int, verdict);
        QFETCH(int, outOfRange);
        std::vector<uint8_t> r = Reply(samples);
        for (int i : spoiledPhase)
            r[4 * i + 1] = 4;
        for (int i : spoiledMagnitude)
            r[4 * i + 3] = 255;
        const orvi::TReplyCheck check = orvi::CheckReply(r.data(), samples, surplus);
        QCOMPARE(int(check.Verdict), verdict);
        QCOMPARE(check.OutOfRange, outOfRange);
        QCOMPARE(check.Shown(),
                 verdict == int(TReplyVerdict::Good) || verdict == int(TReplyVerdict::Suspect));
    }

    void highBytesUpToThreeAreInRange() {
        for (uint8_t hi = 0; hi <= 3; ++hi) {
            const std::vector<uint8_t> r = Reply(10, hi, uint8_t(3 - hi));
            QCOMPARE(orvi::CountOutOfRange(r.data(), 10), 0);
        }
        const std::vector<uint8_t> text(400, 'A'); // text: every high byte is a printable character
        QCOMPARE(orvi::CountOutOfRange(text.data(), 100), 100);
    }

    void tolerance_data() {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("2") << 2 << 0;
        QTest::newRow("99") << 99 << 0;
        QTest::newRow("100") << 100 << 1;
        QTest::newRow("199") << 199 << 1;
        QTest::newRow("200") << 200 << 2;
        QTest::newRow("500") << 500 << 5;
        QTest::newRow("4000") << 4000 << 40;
    }
    void tolerance() {
        QFETCH(int, samples);
        QFETCH(int, tolerance);
        QCOMPARE(orvi::OutOfRangeTolerance(samples), tolerance);
        QVERIFY(orvi::OutOfRangeTolerance(samples) * 100 <= samples);
    }

    // A request nothing came back for is sent again after the reply's time plus the margin, or twice
    // the slowest answer so far; the wait doubles with every request sent again, up to a limit.
    void noAnswerWait_data() {
        QTest::addColumn<uint>("bytes");
        QTest::addColumn<uint>("unanswered");
        QTest::addColumn<qint64>("slowestAnswerMs");
        QTest::addColumn<qint64>("waitMs");
        QTest::newRow("first time") << 2000u << 0u << qint64(0) << qint64(1174);
        QTest::newRow("asked again once") << 2000u << 1u << qint64(0) << qint64(2348);
        QTest::newRow("asked again 4 times") << 2000u << 4u << qint64(0) << qint64(18784);
        QTest::newRow("no longer than that") << 2000u << 30u << qint64(0) << qint64(18784);
        QTest::newRow("16000 bytes") << 16000u << 0u << qint64(0) << qint64(2389);
        QTest::newRow("quick answers") << 2000u << 0u << qint64(300) << qint64(1174);
        QTest::newRow("slow instrument") << 2000u << 0u << qint64(1500) << qint64(3000);
        QTest::newRow("slow, asked again") << 2000u << 2u << qint64(1500) << qint64(12000);
    }
    void noAnswerWait() {
        QFETCH(uint, bytes);
        QFETCH(uint, unanswered);
        QFETCH(qint64, slowestAnswerMs);
        QFETCH(qint64, waitMs);
        QCOMPARE(orvi::NoAnswerAfterMs(bytes, unanswered, slowestAnswerMs), waitMs);
    }

    void replyTimes_data() {
        QTest::addColumn<uint>("bytes");
        QTest::addColumn<qint64>("transferMs");
        QTest::newRow("8 bytes") << 8u << qint64(1);
        QTest::newRow("2000 bytes") << 2000u << qint64(174); // 173.6 ms
        QTest::newRow("16000 bytes") << 16000u << qint64(1389);
    }
    void replyTimes() {
        QFETCH(uint, bytes);
        QFETCH(qint64, transferMs);
        QCOMPARE(orvi::TransferMs(bytes), transferMs);
        QCOMPARE(orvi::IncompleteAfterMs(bytes), transferMs + orvi::kIncompleteMarginMs);
    }
};

QTEST_APPLESS_MAIN(TestReplyCheck)
} // namespace test_replycheck
#include "test_replycheck.moc"
