// SPDX-License-Identifier: GPL-3.0-or-later
// The DDS words of a sweep request. The bytes on the wire are checked against the simulator in
// test_sweep.
#include "core/request.h"
#include "core/settings.h"

#include <QtTest>

namespace test_request {

class TestRequest : public QObject {
    Q_OBJECT

private slots:
    void words_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("ddsStep");
        QTest::addColumn<qlonglong>("startWord");
        QTest::addColumn<qlonglong>("stepWord");
        const double d400 = orvi::DDSStepPerKHz(400000000);
        QTest::newRow("defaults") << 100 << 30000 << 500 << d400 << 1073742LL << 642098LL;
        QTest::newRow("start 0") << 0 << 30000 << 500 << d400 << 0LL << 644245LL;
        QTest::newRow("downward") << 30000 << 100 << 500 << d400 << 322122547LL << -642098LL;
        QTest::newRow("single frequency") << 14200 << 14200 << 500 << d400 << 152471339LL << 0LL;
        QTest::newRow("start tie to even, down") << 1 << 1 << 2 << 2.5 << 2LL << 0LL;
        QTest::newRow("start tie to even, up") << 3 << 3 << 2 << 2.5 << 8LL << 0LL;
        QTest::newRow("step tie to even") << 0 << 1 << 2 << 5.0 << 0LL << 2LL;
        QTest::newRow("step tie, negative") << 1 << 0 << 2 << 5.0 << 5LL << -2LL;
        QTest::newRow("largest sweep") << 0 << 200000 << 4000 << d400 << 0LL << 536871LL;
    }

    void words() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        QFETCH(double, ddsStep);
        QFETCH(qlonglong, startWord);
        QFETCH(qlonglong, stepWord);
        const orvi::TRequestWords w = orvi::RequestWords(start, end, steps, ddsStep);
        QCOMPARE(qlonglong(w.Start), startWord);
        QCOMPARE(qlonglong(w.Step), stepWord);
    }

    // Every frequency word must fit 32 bits: a frequency at or above the clock is refused, with the word
    // it would need.
    void wordsFit_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("clock");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("defaults") << 100 << 30000 << 400000000 << "";
        QTest::newRow("the whole range at the default clock") << 0 << 200000 << 400000000 << "";
        QTest::newRow("just below the clock") << 0 << 199999 << 200000000 << "";
        QTest::newRow("at the clock") << 0 << 200000 << 200000000
                                      << "At a DDS clock of 200000000 Hz the end frequency 200 MHz needs the "
                                         "frequency word 4294967296, beyond the instrument's 32 bits: every "
                                         "frequency must lie below the clock.";
        QTest::newRow("a clock of 1 Hz")
            << 170000 << 170000 << 1
            << "At a DDS clock of 1 Hz the end frequency 170 MHz needs the frequency "
               "word 730144440320000000, beyond the instrument's 32 bits: every "
               "frequency must lie below the clock.";
        QTest::newRow("downward, the start too high")
            << 150000 << 100 << 100000000
            << "At a DDS clock of 100000000 Hz the start frequency 150 "
               "MHz needs the frequency word 6442450944, beyond the "
               "instrument's 32 bits: every frequency must lie below "
               "the clock.";
        QTest::newRow("0 Hz at a clock of 1 Hz")
            << 0 << 100 << 1
            << "At a DDS clock of 1 Hz the end frequency 0.1 MHz needs the "
               "frequency word 429496729600000, beyond the instrument's 32 "
               "bits: every frequency must lie below the clock.";
    }
    void wordsFit() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, clock);
        QFETCH(QString, refusal);
        QCOMPARE(QString::fromStdString(orvi::CheckFrequencyWords(start, end, clock)), refusal);
        // The check agrees with the words the request sends for the higher frequency.
        const int highest = std::max(start, end);
        const orvi::TRequestWords w = orvi::RequestWords(highest, highest, 2, orvi::DDSStepPerKHz(clock));
        QCOMPARE(w.Start <= orvi::kMaxFrequencyWord, refusal.isEmpty());
    }

    // The word per kHz of the default clock: 2^32 x 1000 / 400000000.
    void defaultWordPerKHz() { QCOMPARE(orvi::DDSStepPerKHz(400000000), 10737.41824); }
};

QTEST_APPLESS_MAIN(TestRequest)
} // namespace test_request
#include "test_request.moc"
