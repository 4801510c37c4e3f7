// The words and text of a sweep request.
#include <QtTest>

#include "core/request.h"

class TestRequest : public QObject {
    Q_OBJECT

private slots:
    void words_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("ddsStep");
        QTest::addColumn<QString>("text");
        const double d400 = orvi::DDSStepForClock(400000000);
        QTest::newRow("defaults") << 100 << 30000 << 500 << d400 << "0\r1073742\r500\r642098\r";
        QTest::newRow("start 0") << 0 << 30000 << 500 << d400 << "0\r0\r500\r644245\r";
        QTest::newRow("downward") << 30000 << 100 << 500 << d400 << "0\r322122547\r500\r-642098\r";
        QTest::newRow("single frequency") << 14200 << 14200 << 500 << d400 << "0\r152471339\r500\r0\r";
        QTest::newRow("start tie to even, down") << 1 << 1 << 2 << 2.5 << "0\r2\r2\r0\r";
        QTest::newRow("start tie to even, up") << 3 << 3 << 2 << 2.5 << "0\r8\r2\r0\r";
        QTest::newRow("step tie to even") << 0 << 1 << 2 << 5.0 << "0\r0\r2\r2\r";
        QTest::newRow("step tie, negative") << 1 << 0 << 2 << 5.0 << "0\r5\r2\r-2\r";
        QTest::newRow("largest sweep") << 0 << 200000 << 4000 << d400 << "0\r0\r4000\r536871\r";
    }

    void words() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        QFETCH(double, ddsStep);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(orvi::RequestText(start, end, steps, ddsStep)), text);
    }

    void defaultRequestBytes() {
        const std::string text = orvi::RequestText(100, 30000, 500, orvi::DDSStepForClock(400000000));
        QCOMPARE(QByteArray::fromStdString(text).toHex(' ').toUpper(),
                 QByteArray("30 0D 31 30 37 33 37 34 32 0D 35 30 30 0D 36 34 32 30 39 38 0D"));
    }
};

QTEST_APPLESS_MAIN(TestRequest)
#include "test_request.moc"
