// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's loads: a fixed impedance, a table of reflections, and a one-port Touchstone file
// read as one.
#include "sim/load.h"
#include "sim/touchstone.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace orvi::sim;

namespace test_sim_load {

namespace {

bool Near(TComplex A, TComplex B, double Tolerance = 1e-12) {
    return std::abs(A - B) <= Tolerance;
}

QString Text(TComplex V) {
    return QString("%1%2%3j")
        .arg(V.real(), 0, 'g', 17)
        .arg(V.imag() < 0 ? "" : "+")
        .arg(V.imag(), 0, 'g', 17);
}

// A lossless piece's input impedance by the textbook's formula, on its own: Z0 (ZL + j Z0 tan βl) /
// (Z0 + j ZL tan βl); an open far end as ZL = infinity.
TComplex Lossless(double Z0, double Metres, double Vf, double Hz, std::optional<TComplex> Load) {
    const double t = std::tan(2.0 * std::numbers::pi * Hz * Metres / (Vf * 299792458.0));
    const TComplex j(0, 1);
    if (!Load) return -j * Z0 / t;
    return Z0 * (*Load + j * Z0 * t) / (Z0 + j * *Load * t);
}

TFeedLine Lossless(std::vector<TLinePiece> Pieces, TLineEnd End, TComplex EndOhms = 0) {
    TFeedLine line;
    line.Pieces = std::move(Pieces);
    line.DbPer100mAt10MHz = 0;
    line.End = End;
    line.EndOhms = EndOhms;
    return line;
}

} // namespace

class TestSimLoad : public QObject {
    Q_OBJECT

private slots:
    // Without loss the feed line is the textbook's: each piece transforms the impedance after it.
    void losslessFeedLine_data() {
        QTest::addColumn<TFeedLine>("line");
        QTest::addColumn<double>("hz");
        QTest::addColumn<TComplex>("ohms");
        const double f = 10e6;
        QTest::newRow("12.3 m into 200 ohms") << Lossless({{12.3, 50}}, TLineEnd::Impedance, 200) << f
                                              << Lossless(50, 12.3, 0.66, f, TComplex(200));
        QTest::newRow("7 m open") << Lossless({{7, 50}}, TLineEnd::Open) << f
                                  << Lossless(50, 7, 0.66, f, std::nullopt);
        QTest::newRow("7 m shorted") << Lossless({{7, 50}}, TLineEnd::Short) << f
                                     << Lossless(50, 7, 0.66, f, TComplex(0));
        QTest::newRow("5 m of 50, 1 m of 75, 6.3 m of 50 into 30+j20")
            << Lossless({{5, 50}, {1, 75}, {6.3, 50}}, TLineEnd::Impedance, {30, 20}) << 21e6
            << Lossless(50, 5, 0.66, 21e6,
                        Lossless(75, 1, 0.66, 21e6, Lossless(50, 6.3, 0.66, 21e6, TComplex(30, 20))));
        // A named model at the far end: the series-RLC antenna, its impedance from its reflection.
        TFeedLine antenna = Lossless({{15, 50}}, TLineEnd::Model);
        antenna.EndModel = TLoadModel::Resonant;
        const TComplex resonant = Reflection(TLoadModel::Resonant, 13.9e6);
        QTest::newRow("15 m into the resonant antenna")
            << antenna << 13.9e6
            << Lossless(50, 15, 0.66, 13.9e6, TComplex(50) * (1.0 + resonant) / (1.0 - resonant));
        // A quarter wave of 75 ohms matches 112.5 ohms to 50.
        const double quarter = 0.66 * 299792458.0 / 14e6 / 4;
        QTest::newRow("quarter-wave transformer")
            << Lossless({{quarter, 75}}, TLineEnd::Impedance, 112.5) << 14e6 << TComplex(50);
    }
    void losslessFeedLine() {
        QFETCH(TFeedLine, line);
        QFETCH(double, hz);
        QFETCH(TComplex, ohms);
        const TComplex gamma = LoadReflection(line, hz);
        QVERIFY2(Near(gamma, ReflectionFromImpedance(ohms), 1e-9), qPrintable(Text(gamma)));
        QVERIFY(Near(gamma, FeedLineReflection(line, hz), 0));
    }

    // With loss: the open line's reflection shrinks by twice the line's loss (but for the small
    // mismatch of its complex impedance), the loss grows with the square root of the frequency, and at
    // DC the far end is seen as it is.
    void lossyFeedLine() {
        TFeedLine line = DefaultFeedLine();
        line.Pieces = {{30, 50}};
        for (double hz : {1e6, 10e6, 40e6, 160e6}) {
            const double nominal = 2.0 * 0.3 * std::sqrt(hz / 10e6);
            QVERIFY2(std::fabs(FeedLineLossDb(line, hz) - nominal) < 1e-3 * nominal,
                     qPrintable(QString("%1 dB at %2 Hz").arg(FeedLineLossDb(line, hz)).arg(hz)));
            const double returnLoss = -20.0 * std::log10(std::abs(FeedLineReflection(line, hz)));
            QVERIFY(std::fabs(returnLoss - 2.0 * FeedLineLossDb(line, hz)) < 0.2);
        }
        QCOMPARE(FeedLineReflection(line, 0), TComplex(1));
        line.End = TLineEnd::Impedance;
        line.EndOhms = 150;
        QCOMPARE(FeedLineReflection(line, 0), TComplex(0.5));
        QCOMPARE(QString::fromStdString(LoadText(line)),
                 "30 m of 50 ohms, VF 0.66, 2 dB/100 m at 10 MHz, into 150+j0 ohms");
    }

    // Reflection and words of a fixed impedance; the detector has no sign, so X and -X read alike.
    void fixedImpedance_data() {
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("x");
        QTest::addColumn<TComplex>("gamma");
        QTest::addColumn<int>("phaseWord");
        QTest::addColumn<int>("magnitudeWord");
        // Return loss 9.5424 dB: (9.5424 + 20 + 0.7) / (60 / 1024) = 516.14; phase 180 degrees clamps.
        QTest::newRow("25 ohms") << 25.0 << 0.0 << TComplex(-1.0 / 3) << 1023 << 516;
        QTest::newRow("100 ohms") << 100.0 << 0.0 << TComplex(1.0 / 3) << 0 << 516;
        // 0.6: 4.437 dB, word 429.0.
        QTest::newRow("200 ohms") << 200.0 << 0.0 << TComplex(0.6) << 0 << 429;
        // j50 / (100 + j50) = 0.2 + 0.4j: 6.99 dB (472.57), 63.43 degrees (360.87).
        QTest::newRow("50+j50 ohms") << 50.0 << 50.0 << TComplex(0.2, 0.4) << 361 << 473;
        QTest::newRow("50-j50 ohms") << 50.0 << -50.0 << TComplex(0.2, -0.4) << 361 << 473;
        // Pure reactances reflect everything, at +-90 degrees.
        QTest::newRow("j50 ohms") << 0.0 << 50.0 << TComplex(0, 1) << 512 << 353;
        QTest::newRow("-j50 ohms") << 0.0 << -50.0 << TComplex(0, -1) << 512 << 353;
        QTest::newRow("short") << 0.0 << 0.0 << TComplex(-1) << 1023 << 353;
        QTest::newRow("match") << 50.0 << 0.0 << TComplex(0) << 0 << 1023;
        // (25 - j25) / (125 - j25) = 0.2308 - 0.1538j: 11.14 dB (543.39), 33.69 degrees (191.66).
        QTest::newRow("75-j25 ohms") << 75.0 << -25.0 << TComplex(3.0 / 13, -2.0 / 13) << 192 << 543;
    }
    void fixedImpedance() {
        QFETCH(double, r);
        QFETCH(double, x);
        QFETCH(TComplex, gamma);
        QFETCH(int, phaseWord);
        QFETCH(int, magnitudeWord);
        const TLoad load = TImpedance{{r, x}};
        for (double hz : {0.0, 1e5, 14e6, 200e6}) {
            const TComplex g = LoadReflection(load, hz);
            QVERIFY2(Near(g, gamma), qPrintable(Text(g)));
            const TWords w = ReflectionToWords(g);
            QCOMPARE(int(w.Phase), phaseWord);
            QCOMPARE(int(w.Magnitude), magnitudeWord);
        }
    }

    void namedModelsAsLoads() {
        for (TLoadModel m : AllModels())
            for (double hz : {1e5, 3.6e6, 14.2e6, 29e6})
                QCOMPARE(LoadReflection(m, hz), Reflection(m, hz));
    }

    // Linear in the real and imaginary parts between points, the ends held beyond them.
    void tableInterpolates_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<TComplex>("gamma");
        QTest::newRow("below") << 0.0 << TComplex(0.5, 0.5);
        QTest::newRow("first") << 1e6 << TComplex(0.5, 0.5);
        QTest::newRow("quarter") << 2e6 << TComplex(0.25, 0.3);
        QTest::newRow("second") << 5e6 << TComplex(-0.5, -0.3);
        // Halfway between -0.5-0.3j and 0.1-0.9j; the sign of the imaginary part stays.
        QTest::newRow("half") << 7.5e6 << TComplex(-0.2, -0.6);
        QTest::newRow("last") << 10e6 << TComplex(0.1, -0.9);
        QTest::newRow("above") << 1e9 << TComplex(0.1, -0.9);
    }
    void tableInterpolates() {
        QFETCH(double, hz);
        QFETCH(TComplex, gamma);
        const TLoadTable table({{1e6, {0.5, 0.5}}, {5e6, {-0.5, -0.3}}, {10e6, {0.1, -0.9}}});
        QVERIFY2(Near(table.At(hz), gamma), qPrintable(Text(table.At(hz))));
        QVERIFY(Near(LoadReflection(table, hz), gamma));
    }

    void tableOfOnePointIsConstant() {
        const TLoadTable table(std::vector<TLoadPoint>{{7e6, {0.1, -0.2}}});
        for (double hz : {0.0, 7e6, 30e6})
            QCOMPARE(table.At(hz), TComplex(0.1, -0.2));
    }

    void tableRefusesBadPoints_data() {
        QTest::addColumn<std::vector<TLoadPoint>>("points");
        using V = std::vector<TLoadPoint>;
        QTest::newRow("empty") << V{};
        QTest::newRow("falling") << V{{2e6, {0, 0}}, {1e6, {0, 0}}};
        QTest::newRow("repeated") << V{{1e6, {0, 0}}, {1e6, {0.1, 0}}};
        QTest::newRow("not a number") << V{{1e6, {std::nan(""), 0}}};
        QTest::newRow("infinite frequency") << V{{1e6, {0, 0}}, {INFINITY, {0, 0}}};
    }
    void tableRefusesBadPoints() {
        QFETCH(std::vector<TLoadPoint>, points);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TLoadTable{points});
    }

    void loadText() {
        QCOMPARE(LoadText(TLoadModel::Resonant), std::string("resonant"));
        QCOMPARE(LoadText(TImpedance{{25, -50}}), std::string("25-j50 ohms"));
        QCOMPARE(LoadText(TImpedance{{50, 0}}), std::string("50+j0 ohms"));
        QCOMPARE(LoadText(TLoadTable({{1e6, 0.0}, {3e7, 0.0}})),
                 std::string("table of 2 points, 1000000..30000000 Hz"));
    }

    // Units, formats, parameters and reference resistances, all brought to reflections at 50 ohms with
    // their sign.
    void touchstoneReads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::vector<TLoadPoint>>("points");
        using V = std::vector<TLoadPoint>;
        QTest::newRow("RI keeps the sign") << QByteArray("# MHz S RI R 50\n1 0.5 -0.25\n2 -0.1 0.3\n")
                                           << V{{1e6, {0.5, -0.25}}, {2e6, {-0.1, 0.3}}};
        QTest::newRow("MA, negative angle")
            << QByteArray("# kHz S MA R 50\n1000 0.5 -90\n1500 0.25 135\n")
            << V{{1e6, {0, -0.5}}, {1.5e6, std::polar(0.25, 0.75 * std::numbers::pi)}};
        QTest::newRow("DB") << QByteArray("# Hz S DB R 50\n100000 -6.0205999132796239 180\n200000 0 -45\n")
                            << V{{1e5, {-0.5, 0}}, {2e5, std::polar(1.0, -std::numbers::pi / 4)}};
        QTest::newRow("defaults: GHz S MA 50") << QByteArray("0.001 0.2 90\n") << V{{1e6, {0, 0.2}}};
        // 75 ohms (a match at 75) is 0.2 at 50; an open stays an open.
        QTest::newRow("S at 75 ohms") << QByteArray("# MHz S RI R 75\n1 0 0\n2 1 0\n3 -1 0\n")
                                      << V{{1e6, {0.2, 0}}, {2e6, {1, 0}}, {3e6, {-1, 0}}};
        QTest::newRow("Z normalised")
            << QByteArray("# MHz Z RI R 50\n1 1 1\n2 0.5 0\n") << V{{1e6, {0.2, 0.4}}, {2e6, {-1.0 / 3, 0}}};
        // Y = 2 / 100 S at R 100: 50 ohms.
        QTest::newRow("Y normalised")
            << QByteArray("# MHz Y RI R 100\n1 2 0\n2 0.5 0\n") << V{{1e6, {0, 0}}, {2e6, {0.6, 0}}};
        QTest::newRow("comments, blanks, CRLF, tabs")
            << QByteArray("! a load\r\n\r\n#\tmhz s ri r 50 ! lower case\r\n  1\t0.1  -0.1 ! "
                          "first\r\n\t\r\n2 0.2 0.2\r\n")
            << V{{1e6, {0.1, -0.1}}, {2e6, {0.2, 0.2}}};
        QTest::newRow("fused option line") << QByteArray("#MHz S RI\n1 0.1 0\n") << V{{1e6, {0.1, 0}}};
        QTest::newRow("later option lines ignored")
            << QByteArray("# MHz S RI\n# Hz S MA\n1 0.1 0.2\n") << V{{1e6, {0.1, 0.2}}};
        QTest::newRow("plus signs and exponents")
            << QByteArray("# Hz S RI\n+1.5E+06 +2.5e-01 -1E-1\n") << V{{1.5e6, {0.25, -0.1}}};
        QTest::newRow("no final newline")
            << QByteArray("# MHz S RI\n1 0 0\n3 0.5 0") << V{{1e6, {0, 0}}, {3e6, {0.5, 0}}};
        QTest::newRow("negative magnitude") << QByteArray("# MHz S MA\n1 -0.5 0\n") << V{{1e6, {-0.5, 0}}};
    }
    void touchstoneReads() {
        QFETCH(QByteArray, text);
        QFETCH(std::vector<TLoadPoint>, points);
        const TTouchstoneRead read = ReadTouchstoneLoad(text.toStdString());
        QVERIFY2(read.Table, read.Message.c_str());
        QCOMPARE(read.Line, 0);
        QVERIFY(read.Message.empty());
        const auto got = read.Table->Points();
        QCOMPARE(got.size(), points.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].Hz, points[i].Hz);
            QVERIFY2(Near(got[i].Gamma, points[i].Gamma), qPrintable(Text(got[i].Gamma)));
        }
    }

    // A refused file gives no table, and the message names the line and what is wrong with it.
    void touchstoneRefuses_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << 0 << "no data points";
        QTest::newRow("comments only") << QByteArray("! nothing\n# MHz S RI\n") << 0 << "no data points";
        QTest::newRow("two values") << QByteArray("# MHz S RI\n1 0.5\n") << 2 << "line 2: 2 values";
        QTest::newRow("two-port line") << QByteArray("1 0 0 0 0 0 0 0 0\n") << 1 << "line 1: 9 values";
        QTest::newRow("not a number")
            << QByteArray("# MHz S RI\n1 0 0\n\nabc 0 0\n") << 4 << "line 4: \"abc\" is not a number";
        QTest::newRow("not finite") << QByteArray("1 inf 0\n") << 1 << "\"inf\" is not a number";
        QTest::newRow("NaN") << QByteArray("nan 0 0\n") << 1 << "\"nan\" is not a number";
        QTest::newRow("falling") << QByteArray("# MHz S RI\n2 0 0\n1 0 0\n") << 3
                                 << "line 3: the frequency is not above";
        QTest::newRow("repeated") << QByteArray("# MHz S RI\n2 0 0\n2 0 0\n") << 3
                                  << "line 3: the frequency is not above";
        QTest::newRow("negative frequency")
            << QByteArray("-1 0 0\n") << 1 << "line 1: the frequency is negative";
        QTest::newRow("unknown option")
            << QByteArray("# MHz Q RI\n1 0 0\n") << 1 << "line 1: unknown unit or format \"Q\"";
        QTest::newRow("two-port parameter") << QByteArray("# MHz H RI\n") << 1 << "line 1: parameter H";
        QTest::newRow("R without value")
            << QByteArray("# MHz S RI R\n1 0 0\n") << 1 << "line 1: R must be followed";
        QTest::newRow("R of zero") << QByteArray("# MHz S RI R 0\n1 0 0\n") << 1
                                   << "line 1: R must be followed";
        QTest::newRow("option after data")
            << QByteArray("1 0 0\n# MHz S RI\n") << 2 << "line 2: the option line";
        QTest::newRow("version 2 keyword")
            << QByteArray("[Version] 2.0\n") << 1 << "line 1: keyword \"[Version]\"";
        // Z = -50 ohms has no reflection at 50.
        QTest::newRow("no reflection")
            << QByteArray("# MHz Z RI R 50\n1 -1 0\n") << 2 << "line 2: the values give no finite";
        QTest::newRow("long token quoted short")
            << QByteArray("# MHz S RI\n" + QByteArray(200, 'x') + " 0 0\n") << 2
            << "\"xxxxxxxxxxxxxxxxxxxxxxxx...\"";
    }
    void touchstoneRefuses() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, message);
        const TTouchstoneRead read = ReadTouchstoneLoad(text.toStdString());
        QVERIFY(!read.Table);
        QCOMPARE(read.Line, line);
        QVERIFY2(QString::fromStdString(read.Message).contains(message), read.Message.c_str());
        QVERIFY(read.Message.size() < 200);
    }
};

QTEST_APPLESS_MAIN(TestSimLoad)
} // namespace test_sim_load
#include "test_sim_load.moc"
