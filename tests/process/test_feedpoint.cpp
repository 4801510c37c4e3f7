// SPDX-License-Identifier: GPL-3.0-or-later
// The feed line taken off: against the simulator's own lines of known far end, worked out by its
// code, not the program's.
#include "core/cables.h"
#include "core/conversion.h"
#include "core/feedpoint.h"
#include "sim/bridge.h"
#include "sim/feedline.h"
#include "sim/load.h"
#include "sim/model.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

using namespace orvi;

namespace test_feedpoint {

using TComplex = std::complex<double>;

namespace {

TComplex Ohms(TComplex Gamma) {
    return kReferenceOhms * (1.0 + Gamma) / (1.0 - Gamma);
}

// The simulator's line of one piece of Ohms into Load, as the program's line gives its figures.
sim::TFeedLine SimLine(double Metres, double Ohms, double VelocityFactor, double DbAt10MHz, TComplex Load) {
    sim::TFeedLine line;
    line.Pieces = {{Metres, Ohms}};
    line.VelocityFactor = VelocityFactor;
    line.DbPer100mAt10MHz = DbAt10MHz;
    line.End = sim::TLineEnd::Impedance;
    line.EndOhms = Load;
    return line;
}

TSignReading Exact(double MHz, TComplex Gamma) {
    return {MHz, std::abs(Gamma), std::fabs(std::arg(Gamma)) * kDegPerRad};
}

TSign SignOf(TComplex Gamma) {
    return Gamma.imag() < 0.0 ? TSign::Negative : TSign::Positive;
}

} // namespace

class TestFeedPoint : public QObject {
    Q_OBJECT

private slots:
    // The line's far end, from the reflection at its port: what the simulator's line was made to end
    // in, lossless or lossy, of 50 ohms or not.
    void takesTheLineOff_data() {
        QTest::addColumn<double>("metres");
        QTest::addColumn<double>("ohms");
        QTest::addColumn<double>("vf");
        QTest::addColumn<double>("db");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<TComplex>("load");
        QTest::newRow("12.3 m lossless into 200 ohms")
            << 12.3 << 50.0 << 0.66 << 0.0 << 10.0 << TComplex(200);
        QTest::newRow("15 m lossy into 25+j40") << 15.0 << 50.0 << 0.66 << 2.0 << 14.2 << TComplex(25, 40);
        QTest::newRow("15 m lossy into 10-j80") << 15.0 << 50.0 << 0.66 << 4.6 << 3.6 << TComplex(10, -80);
        QTest::newRow("40 m of 75 ohms into 55") << 40.0 << 75.0 << 0.85 << 2.0 << 28.5 << TComplex(55);
        QTest::newRow("3 m into a short") << 3.0 << 50.0 << 0.78 << 3.3 << 7.1 << TComplex(0);
        QTest::newRow("100 m of lossy line into 300-j150")
            << 100.0 << 50.0 << 0.66 << 4.6 << 21.0 << TComplex(300, -150);
    }
    void takesTheLineOff() {
        QFETCH(double, metres);
        QFETCH(double, ohms);
        QFETCH(double, vf);
        QFETCH(double, db);
        QFETCH(double, mhz);
        QFETCH(TComplex, load);
        const TComplex port = sim::FeedLineReflection(SimLine(metres, ohms, vf, db, load), mhz * 1e6);
        TFeedLine line = FigureFeedLine(metres, vf, db);
        line.Cable.Ohms = ohms;
        QVERIFY(CheckFeedLine(line).empty());
        const TComplex z = Ohms(AntennaReflection(line, port, mhz));
        QVERIFY2(std::abs(z - load) < 1e-6 * (1.0 + std::abs(load)),
                 qPrintable(QString("%1%2j%3").arg(z.real()).arg(z.imag() < 0 ? "" : "+").arg(z.imag())));
    }

    // Where the sign at the port is told there is one antenna, where it is not the two it allows; the
    // tolerances' spread covers a line whose figures are off within them.
    void keepsBothAntennasAndTheSpread() {
        const double mhz = 14.0;
        const TComplex load(40, 30);
        // The line as it is: its velocity factor 1.5 % and its loss 15 % above the figures it is given.
        const TComplex port =
            sim::FeedLineReflection(SimLine(15, 50, 0.66 * 1.015, 2.0 * 1.15, load), mhz * 1e6);
        const TFeedLine line = FigureFeedLine(15, 0.66, 2.0);
        const TSignReading reading = Exact(mhz, port);
        const TToldSign told{SignOf(port), TSignGrade::Sure, 1.0};

        const std::vector<TFeedPoint> one = FeedPoints(line, {&reading, 1}, {&told, 1});
        QCOMPARE(one.size(), size_t(1));
        QCOMPARE(one[0].Count, 1);
        const TFeedCandidate& c = one[0].Candidates[0];
        QVERIFY2(std::fabs(c.Rs - load.real()) <= c.RsSpread && std::fabs(c.Xs - load.imag()) <= c.XsSpread,
                 FeedPointText(one[0]).c_str());
        // The spread is the figures' alone: none without tolerances.
        TFeedLine exact = line;
        exact.VelocityTolerance = 0.0;
        exact.LossTolerance = 0.0;
        const std::vector<TFeedPoint> none = FeedPoints(exact, {&reading, 1}, {&told, 1});
        QCOMPARE(none[0].Candidates[0].RsSpread, 0.0);
        QCOMPARE(none[0].Candidates[0].XsSpread, 0.0);
        QCOMPARE(FeedSign(one[0]), (TToldSign{TSign::Positive, TSignGrade::Sure, 0.0}));

        const TToldSign unknown{};
        const std::vector<TFeedPoint> two = FeedPoints(line, {&reading, 1}, {&unknown, 1});
        QCOMPARE(two[0].Count, 2);
        QCOMPARE(two[0].Candidates[0].PortSign, TSign::Positive);
        QCOMPARE(two[0].Candidates[1].PortSign, TSign::Negative);
        // The other sign's antenna is not the mirror of the true one.
        const TFeedCandidate& other = two[0].Candidates[1];
        QVERIFY(std::fabs(other.Rs - c.Rs) > 10.0);
        QCOMPARE(FeedSign(two[0]).Grade, TSignGrade::Unknown);
        const TVNAEntry shown = FeedEntry(two[0], TVNAEntry{});
        QVERIFY(std::isnan(shown.FRs) && std::isnan(shown.FXs) && std::isnan(shown.FSWR));
        const std::string text = FeedPointText(two[0]);
        QVERIFY2(text.find("if X at the port is positive") != std::string::npos &&
                     text.find("if negative: sign unknown") != std::string::npos,
                 text.c_str());
    }

    // The option's figures, and its refusals.
    void readsTheOption_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // FeedLineText, or the refusal
        QTest::newRow("length alone")
            << "15"
            << "15 m of line (VF 0.66 +/- 2 %; 0 dB/100 m at 10 MHz +/- 20 %; 50 ohms)";
        QTest::newRow("all three")
            << "15,0.8,3.1"
            << "15 m of line (VF 0.8 +/- 2 %; 3.1 dB/100 m at 10 MHz +/- 20 %; 50 ohms)";
        QTest::newRow("no length")
            << "0"
            << "--feedline: The feed line's length must lie above 0 and at most 10000 m.";
        QTest::newRow("velocity factor above 1")
            << "15,2"
            << "--feedline: The velocity factor must lie between 0.1 and 1.";
        QTest::newRow("negative loss")
            << "15,0.66,-1"
            << "--feedline: The feed line's loss must be 0 or more dB per 100 m at a frequency above 0.";
        QTest::newRow("not a number") << "a"
                                      << "--feedline: not M[,VF[,DB_PER_100M_AT_10MHZ]]: a";
        QTest::newRow("four figures") << "1,0.7,2,3"
                                      << "--feedline: at most three figures, M[,VF[,DB_PER_100M_AT_10MHZ]].";
    }
    void readsTheOption() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        std::string refusal;
        const std::optional<TFeedLine> line = ReadFeedLineOption(text.toStdString(), refusal);
        QCOMPARE(QString::fromStdString(line ? FeedLineText(*line) : refusal), expected);
    }

    // A cable of the list: its name, and its loss at 10 MHz by the list.
    void namesTheCable() {
        const TCableList list = ReadCableList("RG-58 | 0.66 | 50 | 1:1.3  10:4.6  50:10.8\n");
        QCOMPARE(list.Cables.size(), size_t(1));
        const TFeedLine line = CableFeedLine(list.Cables[0], 15);
        QVERIFY(CheckFeedLine(line).empty());
        QCOMPARE(FeedLineText(line),
                 std::string("15 m of RG-58 (VF 0.66 +/- 2 %; 4.6 dB/100 m at 10 MHz +/- 20 %; 50 ohms)"));
    }
};

QTEST_APPLESS_MAIN(TestFeedPoint)
} // namespace test_feedpoint
#include "test_feedpoint.moc"
