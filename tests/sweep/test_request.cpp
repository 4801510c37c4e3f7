// The DDS words of a sweep request. The bytes on the wire are checked against the simulator in
// test_sweep.
#include "core/request.h"
#include "core/settings.h"

#include <QtTest>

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

    // The word per kHz of the default clock: 2^32 x 1000 / 400000000.
    void defaultWordPerKHz() { QCOMPARE(orvi::DDSStepPerKHz(400000000), 10737.41824); }
};

QTEST_APPLESS_MAIN(TestRequest)
#include "test_request.moc"
