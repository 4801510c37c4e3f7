// SPDX-License-Identifier: GPL-3.0-or-later
// The L-networks at a point and the trim to a target, against loads whose truth is known: each
// network is put between the true load and the line with the test's own impedance arithmetic.
#include "core/matching.h"
#include "core/trim.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <cmath>
#include <complex>
#include <numbers>

namespace test_matching {

using orvi::TElementKind;
using orvi::TSign;
using orvi::TSignGrade;
using Z = std::complex<double>;

namespace {

constexpr double kPi = std::numbers::pi;

// The load seen through one part, worked out here from the part's own reactance.
Z Through(Z Load, TElementKind Kind, double Value, double Hz) {
    const double w = 2.0 * kPi * Hz;
    switch (Kind) {
    case TElementKind::SeriesL:
        return Load + Z(0.0, w * Value);
    case TElementKind::SeriesC:
        return Load + Z(0.0, -1.0 / (w * Value));
    case TElementKind::ShuntL:
        return 1.0 / (1.0 / Load + 1.0 / Z(0.0, w * Value));
    case TElementKind::ShuntC:
        break;
    }
    return 1.0 / (1.0 / Load + Z(0.0, w * Value));
}

double Swr(Z In, double Z0) {
    const double g = std::abs((In - Z0) / (In + Z0));
    return (1.0 + g) / (1.0 - g);
}

double SwrThrough(const orvi::TLNetwork& N, Z Load, double Hz, double Z0) {
    return Swr(Through(Through(Load, N.First.Kind, N.First.Value, Hz), N.Second.Kind, N.Second.Value, Hz),
               Z0);
}

// A series RLC of R ohms resonant at F0 MHz with a Q of Q (of its reactance at resonance over R).
Z SeriesRlc(double R, double F0, double Q, double MHz) {
    const double w0 = 2.0 * kPi * F0 * 1e6;
    const double l = Q * R / w0;
    const double c = 1.0 / (w0 * w0 * l);
    const double w = 2.0 * kPi * MHz * 1e6;
    return {R, w * l - 1.0 / (w * c)};
}

TSign SignOf(double X) {
    return X < 0.0 ? TSign::Negative : TSign::Positive;
}

// The series as the standard lists them.
const std::vector<double> kE12 = {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2};
const std::vector<double> kE24 = {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0,
                                  3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1};

// Half the widest step between neighbours of a series, by ratio: no value lies farther from its nearest.
double HalfWidestStep(const std::vector<double>& Decade) {
    double widest = std::log(10.0 * Decade.front() / Decade.back());
    for (size_t k = 1; k < Decade.size(); ++k)
        widest = std::max(widest, std::log(Decade[k] / Decade[k - 1]));
    return widest / 2.0 + 1e-9;
}

bool IsPreferred(double Value, const std::vector<double>& Decade) {
    const double m = Value / std::pow(10.0, std::floor(std::log10(Value) + 1e-9));
    for (double d : Decade)
        if (std::fabs(m - d) < 1e-9) return true;
    return false;
}

} // namespace

class TestMatching : public QObject {
    Q_OBJECT

private slots:
    // Every network listed for the true sign takes the true load to SWR 1 (at most 1.1); its E12 and
    // E24 values are of those series, within half a step of the exact value, and give the SWR the
    // test works out for them; a network for the wrong sign leaves the true load mismatched. Told:
    // the true sign's networks only; unknown: both signs'.
    void networks_data() {
        QTest::addColumn<double>("mhz");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("x"); // the true X, with its sign
        QTest::addColumn<double>("z0");
        QTest::addColumn<TSignGrade>("grade");
        QTest::addColumn<int>("perSign"); // networks for each sign considered
        const Z a = SeriesRlc(35.0, 14.2, 8.0, 13.9);
        const Z b = SeriesRlc(35.0, 14.2, 8.0, 14.5);
        const Z c = SeriesRlc(35.0, 14.2, 8.0, 12.5);
        QTest::newRow("inductive, told") << 14.0 << 20.0 << 80.0 << 50.0 << TSignGrade::Sure << 4;
        QTest::newRow("inductive, unknown") << 14.0 << 20.0 << 80.0 << 50.0 << TSignGrade::Unknown << 4;
        QTest::newRow("capacitive, told") << 7.1 << 12.0 << -60.0 << 50.0 << TSignGrade::Probable << 4;
        QTest::newRow("capacitive, unknown") << 7.1 << 12.0 << -60.0 << 50.0 << TSignGrade::Unknown << 4;
        QTest::newRow("high R: shunt next to the load only")
            << 3.5 << 300.0 << 150.0 << 50.0 << TSignGrade::Unknown << 2;
        // Near resonance Re(1/Z) > 1/50: only the series part next to the load can match.
        QTest::newRow("antenna below resonance")
            << 13.9 << a.real() << a.imag() << 50.0 << TSignGrade::Sure << 2;
        QTest::newRow("antenna above resonance")
            << 14.5 << b.real() << b.imag() << 50.0 << TSignGrade::Unknown << 2;
        QTest::newRow("antenna to 75 ohms")
            << 14.5 << b.real() << b.imag() << 75.0 << TSignGrade::Probable << 2;
        QTest::newRow("antenna far below resonance")
            << 12.5 << c.real() << c.imag() << 50.0 << TSignGrade::Unknown << 4;
    }
    void networks() {
        QFETCH(double, mhz);
        QFETCH(double, r);
        QFETCH(double, x);
        QFETCH(double, z0);
        QFETCH(TSignGrade, grade);
        QFETCH(int, perSign);
        const TSign truth = SignOf(x);
        const orvi::TToldSign told{grade == TSignGrade::Unknown ? TSign::None : truth, grade, 1.0};
        const orvi::TMatchAt m = orvi::DesignMatches(mhz, r, std::fabs(x), told, z0);
        const Z load(r, x);
        const double hz = mhz * 1e6;
        int ofTruth = 0;
        int ofOther = 0;
        for (const orvi::TMatchDesign& d : m.Designs) {
            const double got = SwrThrough(d.Exact, load, hz, z0);
            if (d.Assumed != truth) {
                ++ofOther;
                QVERIFY2(got > 1.5, qPrintable(QString("wrong sign gives SWR %1").arg(got)));
                continue;
            }
            ++ofTruth;
            QVERIFY2(got <= 1.1, qPrintable(QString("%1 then %2: SWR %3")
                                                .arg(QString::fromStdString(orvi::PartText(d.Exact.First)),
                                                     QString::fromStdString(orvi::PartText(d.Exact.Second)))
                                                .arg(got)));
            QVERIFY(std::fabs(d.SwrExact - got) < 1e-6);
            QVERIFY(orvi::IsSeries(d.Exact.First.Kind) != orvi::IsSeries(d.Exact.Second.Kind));
            const auto series = [&](const orvi::TLNetwork& E, const std::vector<double>& Decade, double Half,
                                    double Swr) {
                for (const auto& [exact, part] :
                     {std::pair{d.Exact.First, E.First}, {d.Exact.Second, E.Second}}) {
                    QCOMPARE(part.Kind, exact.Kind);
                    QVERIFY2(IsPreferred(part.Value, Decade), qPrintable(QString::number(part.Value)));
                    QVERIFY(std::fabs(std::log(part.Value / exact.Value)) <= Half);
                }
                QVERIFY(std::fabs(Swr - SwrThrough(E, load, hz, z0)) < 1e-6);
            };
            series(d.E12, kE12, HalfWidestStep(kE12), d.SwrE12);
            series(d.E24, kE24, HalfWidestStep(kE24), d.SwrE24);
            // Lossy inductors: a little worse than lossless, and some power lost.
            const bool inductor =
                orvi::IsInductor(d.Exact.First.Kind) || orvi::IsInductor(d.Exact.Second.Kind);
            QVERIFY2(inductor ? d.LossDb > 0.0 && d.LossDb < 3.0 : d.LossDb == 0.0,
                     qPrintable(QString::number(d.LossDb)));
            QVERIFY(inductor ? d.SwrLossy > d.SwrExact : d.SwrLossy == d.SwrExact);
        }
        QCOMPARE(ofTruth, perSign);
        QCOMPARE(ofOther, grade == TSignGrade::Unknown ? perSign : 0);
        if (grade == TSignGrade::Unknown) QCOMPARE(m.Designs.front().Assumed, TSign::Positive);
    }

    // The command line's CSV: its header, one row a design with the sign assumed; a reactance too small
    // to write reads 0.000 whichever sign is assumed.
    void csv_data() {
        QTest::addColumn<double>("absX");
        QTest::addColumn<QString>("x");
        QTest::newRow("none") << 0.0 << "0.000";
        QTest::newRow("below the last digit") << 0.0004 << "0.000";
        QTest::newRow("some") << 12.5 << "12.500";
    }
    void csv() {
        QFETCH(double, absX);
        QFETCH(QString, x);
        const orvi::TMatchAt m = orvi::DesignMatches(14.2, 30.0, absX, {}, 50.0);
        const QStringList lines =
            QString::fromStdString(orvi::MatchCsv(m, {})).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), int(m.Designs.size()) + 1);
        const QStringList head = lines.front().split(',');
        for (const char* column : {"sign_assumed", "first", "first_value", "second", "second_value",
                                   "swr_exact", "e12_first", "e12_second", "swr_e12"})
            QVERIFY2(head.contains(column), column);
        for (int r = 1; r < lines.size(); ++r) {
            const QStringList cells = lines[r].split(',');
            QCOMPARE(cells.size(), head.size());
            const QString sign = cells[head.indexOf("sign_assumed")];
            QCOMPARE(sign, m.Designs[size_t(r - 1)].Assumed == TSign::Negative ? "-" : "+");
            QCOMPARE(cells[head.indexOf("xs_ohms")], sign == "-" && x != "0.000" ? "-" + x : x);
            QCOMPARE(cells[head.indexOf("sign_told")], QStringLiteral("unknown"));
        }
    }

    // A load already on the matching circle needs one part: no network of a part of nothing is listed.
    void onePartSuffices() {
        for (const orvi::TLNetwork& n : orvi::DesignLNetworks(Z(50.0, 30.0), 50.0, 10.0)) {
            QVERIFY(n.First.Value > 0.0 && n.Second.Value > 0.0);
            QVERIFY(SwrThrough(n, Z(50.0, 30.0), 10e6, 50.0) <= 1.1);
        }
        QVERIFY(orvi::DesignLNetworks(Z(0.0, 30.0), 50.0, 10.0).empty());
    }

    void nearestPreferred_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("e12");
        QTest::addColumn<double>("e24");
        QTest::newRow("1.3 uH") << 1.3e-6 << 1.2e-6 << 1.3e-6;
        QTest::newRow("9.6 pF: the next decade") << 9.6e-12 << 10e-12 << 10e-12;
        QTest::newRow("9.3 pF") << 9.3e-12 << 10e-12 << 9.1e-12;
        QTest::newRow("47 nH exactly") << 47e-9 << 47e-9 << 47e-9;
        QTest::newRow("250 pF") << 250e-12 << 270e-12 << 240e-12;
    }
    void nearestPreferred() {
        QFETCH(double, value);
        QFETCH(double, e12);
        QFETCH(double, e24);
        QVERIFY(std::fabs(orvi::NearestPreferred(value, orvi::kE12) / e12 - 1.0) < 1e-9);
        QVERIFY(std::fabs(orvi::NearestPreferred(value, orvi::kE24) / e24 - 1.0) < 1e-9);
    }

    // Over a sweep of the antenna with its signs told, the network matches at its frequency and less
    // well away from it; the band below SWR 2 holds the frequency. Where the sign is not told the
    // point is taken with the sign assumed, and says so.
    void matchedSweep() {
        std::vector<orvi::TSweepLoad> sweep;
        for (int k = 0; k <= 100; ++k) {
            const double mhz = 13.7 + 0.01 * k;
            const Z z = SeriesRlc(35.0, 14.2, 8.0, mhz);
            const bool told = std::fabs(z.imag()) > 2.0;
            sweep.push_back({mhz,
                             z.real(),
                             std::fabs(z.imag()),
                             {told ? SignOf(z.imag()) : TSign::None,
                              told ? TSignGrade::Sure : TSignGrade::Unknown, 1.0}});
        }
        const size_t at = 30; // 14.0 MHz, capacitive
        const orvi::TMatchAt m =
            orvi::DesignMatches(sweep[at].FrequencyMHz, sweep[at].Rs, sweep[at].AbsXs, sweep[at].Told, 50.0);
        QVERIFY(!m.Designs.empty());
        for (const orvi::TMatchDesign& d : m.Designs) {
            const auto swept = orvi::MatchedSweep(d.Exact, d.Assumed, sweep, 50.0);
            QCOMPARE(swept.size(), sweep.size());
            QVERIFY(swept[at].Swr < 1.01);
            QVERIFY(swept.front().Swr > swept[at].Swr && swept.back().Swr > swept[at].Swr);
            for (size_t k = 0; k < sweep.size(); ++k) {
                const Z truth = SeriesRlc(35.0, 14.2, 8.0, sweep[k].FrequencyMHz);
                QCOMPARE(swept[k].Assumed, sweep[k].Told.Grade == TSignGrade::Unknown);
                if (!swept[k].Assumed)
                    QVERIFY(std::fabs(swept[k].Swr -
                                      SwrThrough(d.Exact, truth, sweep[k].FrequencyMHz * 1e6, 50.0)) < 1e-6);
            }
            const auto band = orvi::MatchedBand(swept, at, 2.0);
            QVERIFY(band && band->LowMHz <= 14.0 && band->HighMHz >= 14.0);
            QVERIFY(band->LowMHz > 13.7 || band->HighMHz < 14.7);
        }
    }

    // The network's path starts on the load and ends on the system impedance.
    void path() {
        const Z load(20.0, 80.0);
        for (const orvi::TLNetwork& n : orvi::DesignLNetworks(load, 50.0, 14.0)) {
            const std::vector<Z> p = orvi::NetworkPath(n, load, 14.0, 16);
            QCOMPARE(p.size(), size_t(33));
            QVERIFY(std::abs(p.front() - load) < 1e-9);
            QVERIFY(std::abs(p.back() - Z(50.0, 0.0)) < 1e-6);
        }
    }

    // The resonance where X crosses zero (signs told on both sides) or where |X| is least (not told),
    // within half a step either way; the trim of a dipole to the target.
    void resonance_data() {
        QTest::addColumn<double>("f0");
        QTest::addColumn<bool>("told");
        QTest::newRow("14.05, told") << 14.05 << true;
        QTest::newRow("14.05, not told") << 14.05 << false;
        QTest::newRow("between two points, told") << 14.0537 << true;
        QTest::newRow("between two points, not told") << 14.0537 << false;
    }
    void resonance() {
        QFETCH(double, f0);
        QFETCH(bool, told);
        std::vector<orvi::TSweepLoad> sweep;
        const double step = 0.004;
        for (int k = 0; k < 300; ++k) {
            const double mhz = 13.5 + step * k;
            const Z z = SeriesRlc(60.0, f0, 10.0, mhz);
            const bool sure = told && std::fabs(z.imag()) > 3.0;
            sweep.push_back({mhz,
                             z.real(),
                             std::fabs(z.imag()),
                             {sure ? SignOf(z.imag()) : TSign::None,
                              sure ? TSignGrade::Sure : TSignGrade::Unknown, 1.0}});
        }
        const std::optional<orvi::TResonance> r = orvi::FindResonance(sweep);
        QVERIFY(r);
        QCOMPARE(r->Way, told ? orvi::TResonanceWay::Crossing : orvi::TResonanceWay::LeastReactance);
        QVERIFY2(std::fabs(r->FrequencyMHz - f0) <= step / 2.0, qPrintable(QString::number(r->FrequencyMHz)));
        // Not within the sweep: the least |X| at its end.
        sweep.resize(100);
        QVERIFY(!orvi::FindResonance(sweep));
    }

    void trimText_data() {
        QTest::addColumn<double>("resonance");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("length"); // 0: not given
        QTest::addColumn<QString>("text");
        QTest::newRow("shorten") << 14.05 << 14.2 << 0.0 << "resonance: 14.050 MHz; shorten by 1.06 %";
        QTest::newRow("lengthen, with the length")
            << 7.2 << 7.0 << 10.0 << "resonance: 7.200 MHz; lengthen by 2.86 %; 10.000 m becomes 10.286 m";
    }
    void trimText() {
        QFETCH(double, resonance);
        QFETCH(double, target);
        QFETCH(double, length);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(orvi::TrimText(
                     resonance, target, length > 0.0 ? std::optional<double>(length) : std::nullopt)),
                 text);
        // Length as 1/f: the element trimmed so resonates at the target.
        QVERIFY(std::fabs(resonance / (1.0 + orvi::TrimShare(resonance, target)) - target) < 1e-12);
    }

    void quarterWave() {
        // 0.66 * c / (4 * 14.2 MHz)
        QVERIFY(std::fabs(orvi::QuarterWaveMetres(14.2, 0.66) - 0.66 * 299792458.0 / (4.0 * 14.2e6)) < 1e-9);
    }
};

QTEST_APPLESS_MAIN(TestMatching)
} // namespace test_matching
#include "test_matching.moc"
