// SPDX-License-Identifier: GPL-3.0-or-later
// Raw sample decoding and the conversion of one point into its electrical quantities.
#include "core/conversion.h"

#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

namespace test_conversion {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kCalRL = -0.7;
// With this calibration a magnitude word of 340 is exactly 0 dB: |reflection| is exactly 1.
constexpr double kCalZeroDb = 0.078125;

TVNAEntry Convert(int32_t Phase, int32_t Magnitude, double FreqMHz, double CalRL = kCalRL) {
    TVNAEntry e;
    orvi::ConvertPoint(e, Phase, Magnitude, FreqMHz, CalRL, orvi::kDegPerCount);
    return e;
}

double Field(const TVNAEntry& E, const QString& Name) {
    if (Name == "SWR") return E.FSWR;
    if (Name == "RL") return E.FReturnLoss;
    if (Name == "Mag") return E.FMagnitude;
    if (Name == "Angle") return E.FAngle;
    if (Name == "Xs") return E.FXs;
    if (Name == "Rs") return E.FRs;
    if (Name == "Z") return E.FZ;
    if (Name == "L") return E.FL;
    if (Name == "C") return E.FC;
    if (Name == "Q") return E.FQ;
    qFatal("unknown field");
}

const QStringList kDerived{"SWR", "RL", "Mag", "Angle", "Xs", "Rs", "Z", "L", "C", "Q"};

} // namespace

#define QCOMPARE_NEAR(actual, expected, tol)                                                                 \
    QVERIFY2(std::fabs((actual) - (expected)) <= (tol),                                                      \
             qPrintable(QStringLiteral("%1 is %2, expected %3 +- %4")                                        \
                            .arg(#actual)                                                                    \
                            .arg(actual, 0, 'g', 17)                                                         \
                            .arg(expected, 0, 'g', 17)                                                       \
                            .arg(tol)))

class TestConversion : public QObject {
    Q_OBJECT

private slots:
    void decodeWord_data() {
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        QTest::addColumn<int>("word");
        QTest::newRow("phase of the example") << 0x2C << 0x01 << 300;
        QTest::newRow("magnitude of the example") << 0x58 << 0x02 << 600;
        QTest::newRow("largest") << 0xFF << 0x03 << 1023;
        QTest::newRow("high byte 0") << 0x05 << 0x00 << 5;
        QTest::newRow("high byte 4 ignored") << 0x05 << 0x04 << 5;
        QTest::newRow("high byte 7 ignored") << 0x10 << 0x07 << 16;
        QTest::newRow("high byte 255 ignored") << 0xFF << 0xFF << 255;
    }
    void decodeWord() {
        QFETCH(int, lo);
        QFETCH(int, hi);
        QFETCH(int, word);
        QCOMPARE(orvi::DecodeWord(static_cast<uint8_t>(lo), static_cast<uint8_t>(hi)), word);
    }

    void decodeSamplePhaseFirst() {
        const uint8_t bytes[4] = {0x2C, 0x01, 0x58, 0x02};
        const orvi::TRawSample s = orvi::DecodeSample(bytes);
        QCOMPARE(s.Phase, 300);
        QCOMPARE(s.Magnitude, 600);
    }

    void workedPoint() {
        const TVNAEntry e = Convert(300, 600, 14.0);
        QCOMPARE(e.FADCAngle, 300);
        QCOMPARE(e.FADCMagnitude, 600);
        QCOMPARE(e.FFrequency, 14.0);
        QCOMPARE_NEAR(e.FReturnLoss, 14.45625, 1e-12);
        QCOMPARE_NEAR(e.FMagnitude, 0.18932, 5e-6);
        QCOMPARE(e.FAngle, 52.734375);
        QCOMPARE_NEAR(e.FXs, 18.680, 5e-4);
        QCOMPARE_NEAR(e.FRs, 59.769, 5e-4);
        QCOMPARE_NEAR(e.FZ, 62.620, 5e-4);
        QCOMPARE_NEAR(e.FSWR, 1.4671, 5e-5);
        QCOMPARE_NEAR(e.FQ, 0.3125, 5e-5);
        QCOMPARE_NEAR(e.FL, 0.21235, 5e-6);
        QCOMPARE_NEAR(e.FC, 608.59, 5e-3);
    }

    // At 90 degrees the load is 50 ohms in magnitude whatever the reflection's size; above full
    // reflection there is no finite SWR.
    void ninetyDegrees_data() {
        QTest::addColumn<int>("magnitude");
        QTest::addColumn<double>("swr");
        QTest::newRow("word 500") << 500 << 2.1830;
        QTest::newRow("word 0, negative return loss") << 0 << kInf;
        QTest::newRow("word 1023") << 1023 << 1.0221;
    }
    void ninetyDegrees() {
        QFETCH(int, magnitude);
        QFETCH(double, swr);
        const TVNAEntry e = Convert(512, magnitude, 14.0);
        QCOMPARE(e.FAngle, 90.0);
        QCOMPARE_NEAR(e.FZ, 50.0, 1e-9);
        if (std::isinf(swr))
            QCOMPARE(e.FSWR, swr);
        else
            QCOMPARE_NEAR(e.FSWR, swr, 5e-5);
    }

    // A negative return loss is more reflected than sent: no finite SWR (the formula's 1.20 would read
    // as a fair match), and the point is no load.
    void negativeReturnLossHasNoFiniteSwr() {
        const TVNAEntry e = Convert(300, 0, 14.0);
        QCOMPARE_NEAR(e.FReturnLoss, -20.7, 1e-12);
        QCOMPARE_NEAR(e.FMagnitude, 10.839, 5e-4);
        QCOMPARE(e.FSWR, kInf);
        QVERIFY(e.FXs >= 0 && e.FRs >= 0 && e.FQ >= 0);
        QVERIFY(orvi::PointKind(e) == orvi::TPointKind::AboveFullReflection);
    }

    // The SWR is finite below full reflection only; a point reads above full reflection from one
    // magnitude count beyond it, and at 0 Hz, where the instrument sends nothing, as no measurement.
    void pointKinds_data() {
        QTest::addColumn<double>("mhz");
        QTest::addColumn<double>("magnitude");
        QTest::addColumn<bool>("finiteSwr");
        QTest::addColumn<int>("kind");
        const double count = orvi::MagnitudeFromReturnLoss(-orvi::kDbPerCount);
        const int load = int(orvi::TPointKind::Load);
        const int above = int(orvi::TPointKind::AboveFullReflection);
        const int none = int(orvi::TPointKind::NoSignal);
        QTest::newRow("a match") << 14.0 << 0.0 << true << load;
        QTest::newRow("just below full") << 14.0 << std::nextafter(1.0, 0.0) << true << load;
        QTest::newRow("full reflection") << 14.0 << 1.0 << false << load;
        QTest::newRow("within a count of full") << 14.0 << count << false << load;
        QTest::newRow("beyond a count") << 14.0 << std::nextafter(count, 2.0) << false << above;
        QTest::newRow("|S11| = 3") << 14.0 << 3.0 << false << above;
        QTest::newRow("word 0") << 14.0 << 10.839 << false << above;
        QTest::newRow("0 Hz, a match") << 0.0 << 0.0 << true << none;
        QTest::newRow("0 Hz, word 0") << 0.0 << 10.839 << false << none;
    }
    void pointKinds() {
        QFETCH(double, mhz);
        QFETCH(double, magnitude);
        QFETCH(bool, finiteSwr);
        QFETCH(int, kind);
        TVNAEntry e;
        orvi::DeriveFromReflection(e, magnitude, 30.0, mhz);
        QCOMPARE(std::isfinite(e.FSWR), finiteSwr);
        QVERIFY(e.FSWR >= 1.0);
        QCOMPARE(int(orvi::PointKind(e)), kind);
    }

    void pointFrequency_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("mhz");
        QTest::newRow("0.1-30 MHz, first") << 100 << 30000 << 500 << 0 << 0.1;
        QTest::newRow("0.1-30 MHz, second") << 100 << 30000 << 500 << 1 << 0.1598;
        QTest::newRow("0.1-30 MHz, last is one step short") << 100 << 30000 << 500 << 499 << 29.9402;
        QTest::newRow("falling sweep") << 30000 << 100 << 500 << 499 << 0.1598;
        QTest::newRow("start equals end") << 7000 << 7000 << 10 << 9 << 7.0;
        QTest::newRow("span beyond 32 bits") << -2000000000 << 2000000000 << 4000 << 2000 << 0.0;
    }
    void pointFrequency() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        QFETCH(int, index);
        QFETCH(double, mhz);
        QCOMPARE_NEAR(orvi::PointFrequencyMHz(start, end, steps, index), mhz, 1e-9);
    }

    // A zero divisor leaves +infinity in what it touches; every other field stays finite, none is NaN.
    void zeroDivisors_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("magnitude");
        QTest::addColumn<double>("cal");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<QStringList>("infinite");
        QTest::addColumn<double>("q");
        QTest::newRow("0 dB, phase 0: open circuit")
            << 0 << 340 << kCalZeroDb << 14.0 << QStringList{"SWR", "Xs", "Rs", "Z", "L", "Q"} << kInf;
        QTest::newRow("0 dB, 90 degrees: Rs is 0")
            << 512 << 340 << kCalZeroDb << 14.0 << QStringList{"SWR"} << 9999.0;
        QTest::newRow("phase 0: Xs is 0") << 0 << 600 << kCalRL << 14.0 << QStringList{"C"} << 0.0;
        QTest::newRow("0 MHz") << 300 << 600 << kCalRL << 0.0 << QStringList{"L", "C"} << 0.3125307;
        QTest::newRow("0 MHz and phase 0") << 0 << 600 << kCalRL << 0.0 << QStringList{"L", "C"} << 0.0;
    }
    void zeroDivisors() {
        QFETCH(int, phase);
        QFETCH(int, magnitude);
        QFETCH(double, cal);
        QFETCH(double, mhz);
        QFETCH(QStringList, infinite);
        QFETCH(double, q);
        const TVNAEntry e = Convert(phase, magnitude, mhz, cal);
        for (const QString& name : kDerived) {
            const double v = Field(e, name);
            if (infinite.contains(name))
                QVERIFY2(v == kInf, qPrintable(name + " should be +infinity, is " + QString::number(v)));
            else
                QVERIFY2(std::isfinite(v), qPrintable(name + " should be finite"));
        }
        if (std::isinf(q))
            QCOMPARE(e.FQ, q);
        else
            QCOMPARE_NEAR(e.FQ, q, 5e-7);
    }

    // Every pair of words, with a calibration that reaches exactly 0 dB and at 0 MHz: never NaN,
    // never a negative magnitude quantity, never an SWR below 1.
    void everyWordGivesAUsableValue_data() {
        QTest::addColumn<double>("cal");
        QTest::addColumn<double>("mhz");
        QTest::newRow("default calibration") << kCalRL << 14.0;
        QTest::newRow("0 dB reachable, 0 MHz") << kCalZeroDb << 0.0;
    }
    void everyWordGivesAUsableValue() {
        QFETCH(double, cal);
        QFETCH(double, mhz);
        for (int32_t ph = 0; ph < 1024; ++ph) {
            for (int32_t mg = 0; mg < 1024; ++mg) {
                const TVNAEntry e = Convert(ph, mg, mhz, cal);
                for (const double v : {e.FSWR, e.FXs, e.FRs, e.FZ, e.FL, e.FC, e.FQ}) {
                    if (!(v >= 0))
                        QFAIL(qPrintable(
                            QStringLiteral("phase %1 magnitude %2: a value is %3").arg(ph).arg(mg).arg(v)));
                }
                if (!(e.FSWR >= 1.0))
                    QFAIL(qPrintable(
                        QStringLiteral("phase %1 magnitude %2: SWR %3").arg(ph).arg(mg).arg(e.FSWR)));
            }
        }
    }

    // The per-word tables of a sweep give the very bits of the point conversion, for every pair of
    // words, also after the calibration changed back and forth; a word out of range falls back.
    void tablesGiveTheSameBits_data() { everyWordGivesAUsableValue_data(); }
    void tablesGiveTheSameBits() {
        QFETCH(double, cal);
        QFETCH(double, mhz);
        orvi::TConversionTables tables;
        tables.Prepare(cal + 3.0, orvi::kDegPerCount);
        tables.Prepare(cal, orvi::kDegPerCount);
        for (int32_t ph = 0; ph < 1024; ++ph) {
            for (int32_t mg = 0; mg < 1024; ++mg) {
                const TVNAEntry want = Convert(ph, mg, mhz, cal);
                TVNAEntry got;
                tables.Convert(got, ph, mg, mhz);
                if (std::memcmp(&want, &got, sizeof want) != 0)
                    QFAIL(qPrintable(QStringLiteral("phase %1 magnitude %2 differ").arg(ph).arg(mg)));
            }
        }
        const TVNAEntry want = Convert(2000, -5, mhz, cal);
        TVNAEntry got;
        tables.Convert(got, 2000, -5, mhz);
        QVERIFY(std::memcmp(&want, &got, sizeof want) == 0);
    }
};

QTEST_APPLESS_MAIN(TestConversion)
} // namespace test_conversion
#include "test_conversion.moc"
