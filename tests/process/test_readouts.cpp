// SPDX-License-Identifier: GPL-3.0-or-later
// Lowest-SWR search, marker look-up, value row texts and the L/C calculator: plain values, no widgets.
#include "core/conversion.h"
#include "core/readouts.h"
#include "rowtexts.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace test_readouts {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QString kInfText = QString::fromUtf8(orvi::kInfinityText);

} // namespace

class TestReadouts : public QObject {
    Q_OBJECT

private slots:
    // The units a fitted read-out may end in, and none besides.
    void readoutUnits_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("is");
        for (const char* u : {"k\u03A9", "M\u03A9", "pH", "nH", "mH", "fF", "nF", "\u00B5F"})
            QTest::newRow(u) << QString::fromUtf8(u) << true;
        for (const char* u : {"", "uH", "pF", "\u03A9", "kHz", "e"})
            QTest::newRow(u[0] ? u : "empty") << QString::fromUtf8(u) << false;
    }
    void readoutUnits() {
        QFETCH(QString, unit);
        QFETCH(bool, is);
        QCOMPARE(orvi::IsReadoutUnit(unit.toStdString()), is);
    }

    void lowSWR_data() {
        QTest::addColumn<QList<double>>("swr");
        QTest::addColumn<int>("index");
        QTest::newRow("one minimum") << QList<double>{2.0, 1.3, 1.8} << 1;
        QTest::newRow("equal minima: the later") << QList<double>{1.5, 1.2, 1.2, 2.0} << 2;
        QTest::newRow("all equal: the last") << QList<double>{1.4, 1.4, 1.4} << 2;
        QTest::newRow("99999 still counts") << QList<double>{100000.0, 99999.0} << 1;
        QTest::newRow("above 99999 never counts") << QList<double>{100000.0} << -1;
        QTest::newRow("infinity never counts") << QList<double>{kInf, 3.0, kInf} << 1;
        QTest::newRow("nothing finite") << QList<double>{kInf, kNaN, kInf} << -1;
        QTest::newRow("empty sweep") << QList<double>{} << -1;
    }
    void lowSWR() {
        QFETCH(QList<double>, swr);
        QFETCH(int, index);
        orvi::TLowSWRSearch search;
        for (qsizetype i = 0; i < swr.size(); ++i)
            search.Offer(static_cast<int32_t>(i), swr[i]);
        QCOMPARE(search.Index(), index);
        if (index >= 0) QCOMPARE(search.LowSWR(), swr[index]);
    }

    void markerLookUp_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<int>("newIndex");
        QTest::addColumn<double>("newMhz"); // 0 when the marker is turned off

        const double last = orvi::PointFrequencyMHz(100, 30000, 500, 499);
        QTest::newRow("last point, same sweep") << 100 << 30000 << 500 << 499 << last << 499 << last;
        QTest::newRow("last half step: limited to the last point")
            << 100 << 29950 << 500 << 499 << last << 499 << last;
        QTest::newRow("start frequency: point 0") << 100 << 30000 << 500 << 7 << 0.1 << 0 << 0.1;
        QTest::newRow("end frequency: last point") << 100 << 30000 << 500 << 7 << 30.0 << 499 << 30.0;
        QTest::newRow("inside") << 100 << 30000 << 500 << 7 << 14.0 << 232 << 14.0;
        QTest::newRow("index of an earlier sweep replaced")
            << 100 << 30000 << 500 << 3000 << 0.1598 << 1 << 0.1598;
        QTest::newRow("half step rounds to even, down") << 0 << 5000 << 10 << 1 << 1.25 << 2 << 1.25;
        QTest::newRow("half step rounds to even, up") << 0 << 5000 << 10 << 1 << 1.75 << 4 << 1.75;
        QTest::newRow("above the end: off") << 100 << 20000 << 500 << 400 << 25.0 << -1 << 0.0;
        QTest::newRow("below the start: off") << 1000 << 30000 << 500 << 3 << 0.5 << -1 << 0.0;
        QTest::newRow("falling sweep: off") << 30000 << 100 << 500 << 3 << 14.0 << -1 << 0.0;
        QTest::newRow("off stays off on a sweep from 0 MHz") << 0 << 30000 << 500 << -1 << 0.0 << -1 << 0.0;
        QTest::newRow("placed at 0 MHz stays placed") << 0 << 30000 << 500 << 0 << 0.0 << 0 << 0.0;
        QTest::newRow("start equals end: point 0") << 7000 << 7000 << 10 << 4 << 7.0 << 0 << 7.0;
        QTest::newRow("start equals end, other frequency: off")
            << 7000 << 7000 << 10 << 4 << 7.1 << -1 << 0.0;
    }
    void markerLookUp() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        QFETCH(int, index);
        QFETCH(double, mhz);
        QFETCH(int, newIndex);
        QFETCH(double, newMhz);
        const orvi::TMarkerPos m = orvi::LookUpMarker({index, mhz}, start, end, steps);
        QCOMPARE(m.Index, newIndex);
        QCOMPARE(m.FreqMHz, newMhz);
    }

    void formatReadout_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("three places") << 14.0 << 3 << "14.000";
        QTest::newRow("rounded") << 1.4670527 << 2 << "1.47";
        QTest::newRow("negative") << -0.7 << 1 << "-0.7";
        QTest::newRow("Q unbounded by resistance") << 9999.0 << 1 << "9999.0";
        QTest::newRow("no thousands separator") << 1234567.891 << 2 << "1234567.89";
        QTest::newRow("widest fixed") << 9999999.994 << 2 << "9999999.99";
        QTest::newRow("a digit more") << 12345678.9 << 2 << "1.2346e+07";
        QTest::newRow("saved R.L. of 1e308") << 1e308 << 1 << "1e+308";
        QTest::newRow("below zero, far") << -1.5e300 << 1 << "-1.5e+300";
        QTest::newRow("frequency of 1e302 MHz") << 1e302 << 3 << "1e+302";
        QTest::newRow("zero divisor") << kInf << 2 << kInfText;
        QTest::newRow("negative infinity") << -kInf << 1 << QString("-" + kInfText);
        QTest::newRow("NaN is not shown") << kNaN << 1 << "";
    }
    void formatReadout() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(orvi::FormatReadout(value, decimals)), text);
    }

    // A value that does not fit its cell (here: at most Width characters) takes fewer decimals or a
    // prefix, never a cut; an inductance or a capacitance other than zero never reads as zero. Where
    // the usual text fits it stays.
    void fitReadout_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        const int plain = int(orvi::TReadoutUnit::Plain);
        const int ohm = int(orvi::TReadoutUnit::Ohm);
        const int uh = int(orvi::TReadoutUnit::MicroHenry);
        const int pf = int(orvi::TReadoutUnit::PicoFarad);
        QTest::newRow("fits: as it was") << 62.6234 << 2 << ohm << 6 << "62.62";
        QTest::newRow("|Z| of seven digits: a decimal fewer") << 1161.54 << 2 << ohm << 6 << "1161.5";
        QTest::newRow("|Z| in fewer still: no decimal") << 1161.54 << 2 << ohm << 4 << "1162";
        QTest::newRow("|Z| of five figures: kΩ") << 12345.6 << 2 << ohm << 6 << "12.3k\u03A9";
        QTest::newRow("|Z| of a megohm") << 2.5e6 << 2 << ohm << 6 << "2.50M\u03A9";
        QTest::newRow("C of seven figures: µF") << 1961919.8 << 1 << pf << 7 << "1.96\u00B5F";
        QTest::newRow("C of five figures: nF") << 12345.6 << 1 << pf << 6 << "12.3nF";
        QTest::newRow("C that fits stays pF") << 12345.6 << 1 << pf << 7 << "12345.6";
        QTest::newRow("L of 0.016 µH: nH") << 0.016 << 1 << uh << 7 << "16.0nH";
        QTest::newRow("L of 0.24 µH stays") << 0.24 << 1 << uh << 7 << "0.2";
        QTest::newRow("L of 0.4 nH: pH") << 0.0004 << 1 << uh << 7 << "400pH";
        QTest::newRow("L of zero stays") << 0.0 << 1 << uh << 7 << "0.0";
        QTest::newRow("L of 12 mH") << 12000.0 << 1 << uh << 6 << "12.0mH";
        QTest::newRow("C of 0.02 pF: fF") << 0.02 << 1 << pf << 7 << "20.0fF";
        QTest::newRow("SWR of five figures: no decimal") << 12345.67 << 2 << plain << 6 << "12346";
        QTest::newRow("no prefix, seven digits fit") << 1234567.0 << 2 << plain << 7 << "1234567";
        QTest::newRow("no prefix, too wide: exponent") << 1234567.0 << 2 << plain << 6 << "1e+06";
        QTest::newRow("exponent of two digits") << 12345678.0 << 2 << plain << 7 << "1.2e+07";
        QTest::newRow("nothing fits: the shortest") << 1234567.0 << 2 << plain << 2 << "1e+06";
        QTest::newRow("infinity as it was") << kInf << 2 << ohm << 1 << kInfText;
    }
    void fitReadout() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(int, unit);
        QFETCH(int, width);
        QFETCH(QString, text);
        const orvi::TFittedReadout fitted =
            orvi::FitReadout(value, decimals, orvi::TReadoutUnit(unit), [&](const std::string& Text) {
                return QString::fromStdString(Text).size() <= width;
            });
        QCOMPARE(QString::fromStdString(fitted.Text()), text);
        QVERIFY(fitted.Text().starts_with(fitted.Digits));
    }

    // Without a cell to fit, a row still shows L and C that read as zero in their own units.
    void smallPartsShowTheirValue() {
        TVNAEntry e;
        orvi::ConvertPoint(e, 300, 600, 14.0, -0.7, orvi::kDegPerCount);
        e.FL = 0.016;
        e.FC = 0.03;
        const orvi::TRowTexts texts = orvi::FormatValueRow(e);
        QCOMPARE(QString::fromStdString(texts[orvi::vcL]), QString("16.0nH"));
        QCOMPARE(QString::fromStdString(texts[orvi::vcC]), QString("30.0fF"));
    }

    void valueRow_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("magnitude");
        QTest::addColumn<double>("cal");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("worked point")
            << 300 << 600 << -0.7 << QStringList{"14.000", "1.47",  "14.5", "52.7",  "62.62",
                                                 "59.77",  "18.68", "0.2",  "608.6", "0.3"};
        // Exactly 0 dB at phase 0: an open circuit, every quantity that divides by zero reads "∞".
        QTest::newRow("open circuit")
            << 0 << 340 << 0.078125 << QStringList{"14.000", kInfText, "0.0",    "0.0", kInfText,
                                                   kInfText, kInfText, kInfText, "0.0", kInfText};
    }
    void valueRow() {
        QFETCH(int, phase);
        QFETCH(int, magnitude);
        QFETCH(double, cal);
        QFETCH(QStringList, texts);
        TVNAEntry e;
        orvi::ConvertPoint(e, phase, magnitude, 14.0, cal, orvi::kDegPerCount);
        QCOMPARE(Texts(orvi::FormatValueRow(e)), texts);
    }

    // A point that measured no load reads no load's values: above full reflection SWR "∞" and no |Z|,
    // Rs or Q; at 0 Hz only its frequency. Neither is ever the lowest SWR.
    void noLoadRow_data() {
        QTest::addColumn<int>("magnitude");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<QStringList>("texts");
        const QString dash = QString::fromUtf8(orvi::kNoReadingText);
        QTest::newRow("word 0: above full reflection")
            << 0 << 14.0
            << QStringList{"14.000", kInfText, "-20.7", "52.7", dash, dash, "8.19", "0.1", "1388.5", dash};
        QTest::newRow("0 Hz") << 600 << 0.0
                              << QStringList{"0.000", dash, dash, dash, dash, dash, dash, dash, dash, dash};
        QTest::newRow("0 Hz, word 0")
            << 0 << 0.0 << QStringList{"0.000", dash, dash, dash, dash, dash, dash, dash, dash, dash};
    }
    void noLoadRow() {
        QFETCH(int, magnitude);
        QFETCH(double, mhz);
        QFETCH(QStringList, texts);
        TVNAEntry e;
        orvi::ConvertPoint(e, 300, magnitude, mhz, -0.7, orvi::kDegPerCount);
        QCOMPARE(Texts(orvi::FormatValueRow(e)), texts);
        // Against a fair load, it never wins.
        TVNAEntry fair;
        orvi::ConvertPoint(fair, 300, 400, 14.1, -0.7, orvi::kDegPerCount);
        QVERIFY(fair.FSWR > 6.0);
        orvi::TLowSWRSearch search;
        search.Offer(0, fair);
        search.Offer(1, e);
        QCOMPARE(search.Index(), 0);
        orvi::TLowSWRSearch alone;
        alone.Offer(0, e);
        QCOMPARE(alone.Index(), -1);
    }

    void calcValue_data() {
        QTest::addColumn<bool>("calcL");
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<double>("result");
        QTest::newRow("L from 100 pF at 14 MHz") << true << 100.0 << 14.0 << 1.29236;
        QTest::newRow("C from 1 uH at 14 MHz") << false << 1.0 << 14.0 << 129.236;
        QTest::newRow("C from 2 uH at 3.5 MHz") << false << 2.0 << 3.5 << 1033.889;
    }
    void calcValue() {
        QFETCH(bool, calcL);
        QFETCH(double, given);
        QFETCH(double, mhz);
        QFETCH(double, result);
        const std::optional<double> v =
            orvi::CalcLC(calcL ? orvi::TCalcMode::L : orvi::TCalcMode::C, given, mhz);
        QVERIFY(v.has_value());
        QVERIFY2(std::fabs(*v - result) <= 5e-6 * result, qPrintable(QString::number(*v, 'g', 12)));
    }

    void calcText_data() {
        QTest::addColumn<bool>("calcL");
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<QString>("text");
        QTest::newRow("L, 14 MHz, 100 pF") << true << 100.0 << 14.0 << "1.292";
        QTest::newRow("L, 7 MHz, 100 pF") << true << 100.0 << 7.0 << "5.169";
        QTest::newRow("C, 14 MHz, 1 uH") << false << 1.0 << 14.0 << "129.24";
        QTest::newRow("C, 3.5 MHz, 2 uH") << false << 2.0 << 3.5 << "1033.9";
        QTest::newRow("C, 14 MHz, 100 uH") << false << 100.0 << 14.0 << "1.292";
        QTest::newRow("given 0") << true << 0.0 << 14.0 << "";
        QTest::newRow("given negative") << false << -2.0 << 14.0 << "";
        QTest::newRow("given NaN") << true << kNaN << 14.0 << "";
        QTest::newRow("marker 1 off") << true << 100.0 << 0.0 << "";
        QTest::newRow("result overflows") << true << 1e-300 << 1e-3 << "";
    }
    void calcText() {
        QFETCH(bool, calcL);
        QFETCH(double, given);
        QFETCH(double, mhz);
        QFETCH(QString, text);
        const orvi::TCalcMode mode = calcL ? orvi::TCalcMode::L : orvi::TCalcMode::C;
        QCOMPARE(QString::fromStdString(orvi::CalcResultText(mode, given, mhz)), text);
    }

    void calcFormat_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1000: one place") << 1000.0 << "1000.0";
        QTest::newRow("just below 1000: two places") << 999.99 << "999.99";
        QTest::newRow("10: two places") << 10.0 << "10.00";
        QTest::newRow("just below 10: three places") << 9.99 << "9.990";
        QTest::newRow("large") << 123456.78 << "123456.8";
    }
    void calcFormat() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(orvi::FormatCalcResult(value)), text);
    }
};

QTEST_APPLESS_MAIN(TestReadouts)
} // namespace test_readouts
#include "test_readouts.moc"
