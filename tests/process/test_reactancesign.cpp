// SPDX-License-Identifier: GPL-3.0-or-later
// The sign of X told from the sweep's turning, and decided by a probe in series: on hand-made paths,
// and on the simulator's loads as the instrument would read them, against the sign the load has.
#include "core/calibration.h"
#include "core/conversion.h"
#include "core/reactancesign.h"
#include "sim/bridge.h"
#include "sim/load.h"
#include "sim/model.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

using namespace orvi;

namespace test_reactancesign {
using TComplex = std::complex<double>;

namespace {

constexpr int32_t kStartKHz = 1000;
constexpr int32_t kEndKHz = 30000;
constexpr int32_t kSteps = 500;
// Below this |X| a wrong sign is no fault: the chart's points lie on the real axis there.
constexpr double kMinOhms = 5.0;
constexpr double kMaxOhms = 300.0;

TComplex Ohms(TComplex Gamma) {
    return kReferenceOhms * (1.0 + Gamma) / (1.0 - Gamma);
}

// A point's reading of a reflection with its sign, exact (no words).
TSignReading Exact(double MHz, TComplex Gamma) {
    return {MHz, std::abs(Gamma), std::fabs(std::arg(Gamma)) * kDegPerRad};
}

// What the program reads of a reflection: the ideal bridge's words through the program's conversion.
TSignReading Read(double MHz, TComplex Gamma) {
    const sim::TWords w = sim::BridgeWords(Gamma, MHz * 1e6, sim::TBridge::Ideal, {});
    TVNAEntry e;
    ConvertPoint(e, w.Phase, w.Magnitude, MHz, sim::kDefaultCalRL, kDegPerCount);
    return {e.FFrequency, e.FMagnitude, e.FAngle};
}

double MHzOf(int32_t I) {
    return PointFrequencyMHz(kStartKHz, kEndKHz, kSteps, I);
}

// The sweep's readings of a load through the ideal bridge, and the load's true X at each point.
struct TSweep {
    std::vector<TSignReading> Readings;
    std::vector<double> TrueX;
};

// Seed 0: the ideal bridge's words; otherwise its readings with the typical bridge's noise of that
// seed on both words.
TSweep SweepOf(const std::function<TComplex(double Hz)>& Reflection, uint64_t NoiseSeed = 0) {
    TSweep s;
    for (int32_t i = 0; i < kSteps; ++i) {
        const TComplex g = Reflection(MHzOf(i) * 1e6);
        if (NoiseSeed == 0) {
            s.Readings.push_back(Read(MHzOf(i), g));
        } else {
            const sim::TWords w =
                sim::ReadingsToWords(-20.0 * std::log10(std::abs(g)), std::fabs(std::arg(g)) * kDegPerRad,
                                     sim::kDefaultCalRL, sim::NoiseCounts({NoiseSeed, 0, uint64_t(i)}));
            TVNAEntry e;
            ConvertPoint(e, w.Phase, w.Magnitude, MHzOf(i), sim::kDefaultCalRL, kDegPerCount);
            s.Readings.push_back({e.FFrequency, e.FMagnitude, e.FAngle});
        }
        s.TrueX.push_back(Ohms(g).imag());
    }
    return s;
}

TSign SignOf(double X) {
    return X > 0 ? TSign::Positive : X < 0 ? TSign::Negative : TSign::None;
}

// A sweep of Points points from StartKHz to EndKHz as the program reads it through Bridge, with no
// calibration: the typical bridge with its noise of Seed.
TSweep SweepThrough(const sim::TLoad& Load, int32_t StartKHz, int32_t EndKHz, int32_t Points,
                    sim::TBridge Bridge, uint64_t Seed = sim::kDefaultSeed) {
    TSweep s;
    for (int32_t i = 0; i < Points; ++i) {
        const double mhz = PointFrequencyMHz(StartKHz, EndKHz, Points, i);
        const TComplex g = sim::LoadReflection(Load, mhz * 1e6);
        const sim::TWords w = sim::BridgeWords(g, mhz * 1e6, Bridge, {Seed, 0, uint64_t(i)});
        TVNAEntry e;
        ConvertPoint(e, w.Phase, w.Magnitude, mhz, sim::kDefaultCalRL, kDegPerCount);
        s.Readings.push_back({e.FFrequency, e.FMagnitude, e.FAngle});
        s.TrueX.push_back(Ohms(g).imag());
    }
    return s;
}

// The told points of a sweep whose sign is not the load's, where |X| is kMinOhms or more, and how many
// are told at all.
struct TTally {
    int Told = 0;
    int Wrong = 0;
    int InRange = 0;
    int ToldInRange = 0;
    QString WrongAt;
};
TTally Tally(const TSweep& S, const std::vector<TToldSign>& Told) {
    TTally t;
    for (size_t k = 0; k < Told.size(); ++k) {
        const double x = S.TrueX[k];
        const bool told = Told[k].Grade != TSignGrade::Unknown;
        t.Told += told;
        if (told && std::fabs(x) >= kMinOhms && Told[k].Sign != SignOf(x)) {
            ++t.Wrong;
            if (t.Wrong <= 5) t.WrongAt += QString(" %1 MHz (X %2)").arg(S.Readings[k].FrequencyMHz).arg(x);
        }
        if (std::fabs(x) >= kMinOhms && std::fabs(x) <= kMaxOhms) {
            ++t.InRange;
            t.ToldInRange += told;
        }
    }
    return t;
}

sim::TLoad LineInto(double Metres, TComplex Ohms) {
    sim::TFeedLine line;
    line.Pieces = {{Metres, kReferenceOhms}};
    line.End = sim::TLineEnd::Impedance;
    line.EndOhms = Ohms;
    return line;
}

} // namespace

class TestReactanceSign : public QObject {
    Q_OBJECT

private slots:
    // |X| as the conversion reads it, for the same words.
    void reactanceIsTheConversions() {
        for (int32_t phase : {0, 1, 100, 300, 512, 700, 1022, 1023})
            for (int32_t magnitude : {0, 200, 353, 600, 1023}) {
                TVNAEntry e;
                ConvertPoint(e, phase, magnitude, 14.0, sim::kDefaultCalRL, kDegPerCount);
                const double x = ReactanceOhms(e.FMagnitude, e.FAngle);
                QVERIFY2(std::fabs(x - e.FXs) <= 1e-9 * std::max(1.0, e.FXs),
                         qPrintable(QString("%1 %2: %3 %4").arg(phase).arg(magnitude).arg(x).arg(e.FXs)));
            }
    }

    // One count of either word never changes X by more than the resolution; the next count up or
    // down in phase at an angle of one count reaches zero, so such a reading tells nothing.
    void resolutionCoversOneCount() {
        for (int32_t phase = 1; phase < 1023; phase += 7)
            for (int32_t magnitude = 1; magnitude < 1023; magnitude += 13) {
                TVNAEntry e;
                ConvertPoint(e, phase, magnitude, 14.0, sim::kDefaultCalRL, kDegPerCount);
                const double r = ReactanceResolution(e.FMagnitude, e.FAngle);
                for (const auto& [dp, dm] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    TVNAEntry n;
                    ConvertPoint(n, phase + dp, magnitude + dm, 14.0, sim::kDefaultCalRL, kDegPerCount);
                    QVERIFY(std::fabs(n.FXs - e.FXs) <= r * (1 + 1e-9));
                }
            }
        TVNAEntry one;
        ConvertPoint(one, 1, 600, 14.0, sim::kDefaultCalRL, kDegPerCount);
        QVERIFY(one.FXs <= ReactanceResolution(one.FMagnitude, one.FAngle));
    }

    void handMadePaths_data() {
        QTest::addColumn<std::vector<TSignReading>>("points");
        QTest::addColumn<std::vector<TSign>>("signs");
        QTest::addColumn<std::vector<TSignGrade>>("grades");
        const auto arc = [](double FromDeg, double ToDeg, int Points, double Radius) {
            std::vector<TSignReading> out;
            for (int i = 0; i < Points; ++i) {
                const double deg = FromDeg + (ToDeg - FromDeg) * i / (Points - 1);
                out.push_back(Exact(1.0 + i, std::polar(Radius, deg / kDegPerRad)));
            }
            return out;
        };
        using S = TSign;
        using G = TSignGrade;
        // Clockwise around the centre in the upper half: X > 0 throughout.
        QTest::newRow("clockwise, upper half")
            << arc(150, 30, 5, 0.5) << std::vector<S>(5, S::Positive) << std::vector<G>(5, G::Sure);
        // The same readings in the other order turn anticlockwise: the mirror of a clockwise path in
        // the lower half.
        QTest::newRow("anticlockwise")
            << arc(30, 150, 5, 0.5) << std::vector<S>(5, S::Negative) << std::vector<G>(5, G::Sure);
        QTest::newRow("two points") << arc(150, 30, 2, 0.5) << std::vector<S>(2, S::None)
                                    << std::vector<G>(2, G::Unknown);
        // Clockwise all the way round: from the lower half (read as its mirror) across the axis at
        // 180 degrees into the upper half; the point on the axis is cut out.
        std::vector<S> across(9, S::Negative);
        std::vector<G> acrossGrades(9, G::Sure);
        for (size_t k = 5; k < 9; ++k)
            across[k] = S::Positive;
        across[4] = S::None;
        acrossGrades[4] = G::Unknown;
        std::vector<TSignReading> round = arc(-100, -260, 9, 0.5);
        QTest::newRow("across the axis") << round << across << acrossGrades;
        // Clockwise round a small circle above the axis: Im P dips but the path never comes near the
        // axis, so nothing is cut.
        std::vector<TSignReading> dip;
        for (int i = 0; i < 9; ++i)
            dip.push_back(Exact(1.0 + i, TComplex(0.0, 0.5) + std::polar(0.4, -22.5 * i / kDegPerRad)));
        QTest::newRow("a dip clear of the axis")
            << dip << std::vector<S>(9, S::Positive) << std::vector<G>(9, G::Sure);
        // On the real axis X is zero: no sign to tell.
        QTest::newRow("on the axis") << arc(0, 0, 4, 0.5) << std::vector<S>(4, S::None)
                                     << std::vector<G>(4, G::Unknown);
    }
    void handMadePaths() {
        QFETCH(std::vector<TSignReading>, points);
        QFETCH(std::vector<TSign>, signs);
        QFETCH(std::vector<TSignGrade>, grades);
        const std::vector<TToldSign> told = TellSigns(points, TSignBasis::Calibrated);
        QCOMPARE(told.size(), points.size());
        for (size_t k = 0; k < told.size(); ++k) {
            QVERIFY2(told[k].Sign == signs[k],
                     qPrintable(QString("point %1: %2").arg(k).arg(int(told[k].Sign))));
            QVERIFY2(told[k].Grade == grades[k],
                     qPrintable(QString("point %1: %2").arg(k).arg(int(told[k].Grade))));
        }
    }

    // Turns that disagree lower the confidence: a stretch turning clockwise with a kink the other
    // way at one point in five.
    void mixedTurnsGradeLower() {
        std::vector<TSignReading> points;
        for (int i = 0; i < 12; ++i) {
            const double deg = 150 - 10.0 * i;
            const double radius = 0.5 + ((i % 5 == 2) ? -0.08 : 0.0);
            points.push_back(Exact(1.0 + i, std::polar(radius, deg / kDegPerRad)));
        }
        const std::vector<TToldSign> told = TellSigns(points, TSignBasis::Calibrated);
        for (const TToldSign& t : told) {
            QVERIFY(t.Confidence > 0.0 && t.Confidence < 1.0);
            QCOMPARE(t.Sign == TSign::None, t.Grade == TSignGrade::Unknown);
        }
    }

    void simulatedLoads_data() {
        QTest::addColumn<sim::TLoadModel>("model");
        QTest::addColumn<quint64>("noiseSeed");
        for (sim::TLoadModel m : {sim::TLoadModel::Resonant, sim::TLoadModel::MultiBand,
                                  sim::TLoadModel::Parallel, sim::TLoadModel::Coax})
            for (quint64 seed : {0, 1, 2, 3})
                QTest::newRow(
                    qPrintable(QString("%1, %2")
                                   .arg(sim::ModelName(m).data())
                                   .arg(seed ? QString("noise of seed %1").arg(seed) : QString("ideal"))))
                    << m << seed;
    }
    // 1-30 MHz in 500 steps through the ideal bridge, also with the typical bridge's noise on the
    // words: no point told sure or probable has the wrong sign where |X| is 5 ohms or more, and of
    // the points with 5 to 300 ohms of X at least 85 % are told sure or probable.
    void simulatedLoads() {
        QFETCH(sim::TLoadModel, model);
        QFETCH(quint64, noiseSeed);
        const TSweep s =
            SweepOf([&](double Hz) { return sim::LoadReflection(sim::TLoad(model), Hz); }, noiseSeed);
        const std::vector<TToldSign> told = TellSigns(s.Readings, TSignBasis::Calibrated);
        QCOMPARE(told.size(), s.Readings.size());
        int sure = 0, probable = 0, unknown = 0, wrong = 0, inRange = 0, toldInRange = 0;
        QString wrongAt;
        for (size_t k = 0; k < told.size(); ++k) {
            const double x = s.TrueX[k];
            const TToldSign& t = told[k];
            sure += t.Grade == TSignGrade::Sure;
            probable += t.Grade == TSignGrade::Probable;
            unknown += t.Grade == TSignGrade::Unknown;
            if (t.Grade != TSignGrade::Unknown && std::fabs(x) >= kMinOhms && t.Sign != SignOf(x)) {
                ++wrong;
                wrongAt += QString(" %1 MHz (X %2)").arg(MHzOf(int32_t(k))).arg(x);
            }
            if (std::fabs(x) >= kMinOhms && std::fabs(x) <= kMaxOhms) {
                ++inRange;
                toldInRange += t.Grade != TSignGrade::Unknown;
            }
        }
        const double share = inRange ? double(toldInRange) / inRange : 0.0;
        qInfo(
            "%s: sure %d, probable %d, unknown %d of %d; wrong %d; told %d of %d with 5..300 ohms (%.1f %%)",
            QTest::currentDataTag(), sure, probable, unknown, int(told.size()), wrong, toldInRange, inRange,
            100.0 * share);
        QVERIFY2(wrong == 0, qPrintable(wrongAt));
        QVERIFY(inRange >= 50);
        QVERIFY2(share >= 0.85, qPrintable(QString::number(share)));
    }

    // Sweeps whose readings turn faster than the steps can follow, and constant loads read through the
    // uncalibrated typical bridge, whose own errors turn the reading: no sign told wrong.
    void noWrongToldSign_data() {
        QTest::addColumn<sim::TLoad>("load");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("bridge");
        QTest::addColumn<double>("share"); // the least share told of the points with 5..300 ohms
        QTest::addColumn<int>("why");      // what most of the points not told carry
        const int ideal = int(sim::TBridge::Ideal);
        const int typical = int(sim::TBridge::Typical);
        const int coarse = int(TSignWhy::CoarseSteps);
        const int bridge = int(TSignWhy::BridgeErrors);
        const int any = -1;
        QTest::newRow("100 m into 25+j25, 100 steps")
            << LineInto(100, {25, 25}) << 100 << ideal << 0.0 << coarse;
        QTest::newRow("100 m into 150-j75, 100 steps")
            << LineInto(100, {150, -75}) << 100 << ideal << 0.0 << coarse;
        QTest::newRow("100 m into 25+j25, 2900 steps")
            << LineInto(100, {25, 25}) << 2900 << ideal << 0.95 << any;
        QTest::newRow("100 m into 25+j25, 2900 steps, typical")
            << LineInto(100, {25, 25}) << 2900 << typical << 0.95 << any;
        for (const TComplex z : {TComplex(50, -50), TComplex(50, 50), TComplex(25, -10), TComplex(200, 100)})
            QTest::newRow(qPrintable(QString("%1%2j%3, typical")
                                         .arg(z.real())
                                         .arg(z.imag() < 0 ? '-' : '+')
                                         .arg(std::fabs(z.imag()))))
                << sim::TLoad(sim::TImpedance{z}) << 300 << typical << 0.0 << bridge;
        for (sim::TLoadModel m : {sim::TLoadModel::Resonant, sim::TLoadModel::MultiBand,
                                  sim::TLoadModel::Parallel, sim::TLoadModel::Coax})
            for (const int b : {ideal, typical})
                QTest::newRow(
                    qPrintable(QString(sim::ModelName(m).data()) + (b == ideal ? ", ideal" : ", typical")))
                    << sim::TLoad(m) << 500 << b << (m == sim::TLoadModel::Coax ? 0.7 : 0.85) << any;
    }
    void noWrongToldSign() {
        QFETCH(sim::TLoad, load);
        QFETCH(int, points);
        QFETCH(int, bridge);
        QFETCH(double, share);
        QFETCH(int, why);
        const TSweep s = SweepThrough(load, kStartKHz, kEndKHz, points, sim::TBridge(bridge));
        const std::vector<TToldSign> told = TellSigns(s.Readings, TSignBasis::Uncalibrated);
        const TTally t = Tally(s, told);
        const auto untold = std::count_if(told.begin(), told.end(),
                                          [](const TToldSign& T) { return T.Grade == TSignGrade::Unknown; });
        const auto because = std::count_if(told.begin(), told.end(), [&](const TToldSign& T) {
            return T.Grade == TSignGrade::Unknown && int(T.Why) == why;
        });
        qInfo("%s: told %d of %d, wrong %d; told %d of %d with 5..300 ohms; %d of %d untold for the reason",
              QTest::currentDataTag(), t.Told, points, t.Wrong, t.ToldInRange, t.InRange, int(because),
              int(untold));
        QVERIFY2(t.Wrong == 0, qPrintable(t.WrongAt));
        QVERIFY2(t.ToldInRange >= share * t.InRange, qPrintable(QString::number(t.ToldInRange)));
        if (why >= 0) QVERIFY2(2 * because > untold, qPrintable(QString::number(because)));
    }

    void probe_data() {
        QTest::addColumn<sim::TLoadModel>("model");
        QTest::addColumn<TProbe>("probe");
        for (sim::TLoadModel m : {sim::TLoadModel::Resonant, sim::TLoadModel::MultiBand,
                                  sim::TLoadModel::Parallel, sim::TLoadModel::Coax}) {
            QTest::newRow(qPrintable(QString(sim::ModelName(m).data()) + ", 220 pF"))
                << m << TProbe{TProbe::TKind::Capacitor, 220e-12};
            QTest::newRow(qPrintable(QString(sim::ModelName(m).data()) + ", 1 uH"))
                << m << TProbe{TProbe::TKind::Inductor, 1e-6};
        }
    }
    // A second sweep with the probe in series: right at every point where the margin holds, and the
    // margin holds at most points with 5 to 300 ohms of X. The sweep with the part agrees with the
    // predictions; the same load without it, or with a part of half the value, does not.
    void probe() {
        QFETCH(sim::TLoadModel, model);
        QFETCH(TProbe, probe);
        const auto reflection = [&](double Hz) { return sim::LoadReflection(sim::TLoad(model), Hz); };
        const auto withPart = [&](const TProbe& Part) {
            return SweepOf([&](double Hz) {
                const TComplex z = Ohms(reflection(Hz)) + TComplex(0.0, ProbeReactance(Part, Hz / 1e6));
                return (z - 50.0) / (z + 50.0);
            });
        };
        const TSweep without = SweepOf(reflection);
        const TSweep with = withPart(probe);
        const std::vector<TToldSign> told = ProbeSigns(without.Readings, with.Readings, probe);
        QCOMPARE(told.size(), without.Readings.size());
        int decided = 0, wrong = 0, inRange = 0, decidedInRange = 0;
        QString wrongAt;
        for (size_t k = 0; k < told.size(); ++k) {
            const double x = without.TrueX[k];
            if (told[k].Grade == TSignGrade::Sure) {
                ++decided;
                if (told[k].Sign != SignOf(x)) {
                    ++wrong;
                    wrongAt += QString(" %1 MHz (X %2)").arg(MHzOf(int32_t(k))).arg(x);
                }
            } else {
                QCOMPARE(told[k].Sign, TSign::None);
            }
            if (std::fabs(x) >= kMinOhms && std::fabs(x) <= kMaxOhms) {
                ++inRange;
                decidedInRange += told[k].Grade == TSignGrade::Sure;
            }
        }
        qInfo("%s: decided %d of %d, wrong %d; decided %d of %d with 5..300 ohms", QTest::currentDataTag(),
              decided, int(told.size()), wrong, decidedInRange, inRange);
        QVERIFY2(wrong == 0, qPrintable(wrongAt));
        QVERIFY(decidedInRange >= inRange / 2);
        const TProbeAgreement agreement = ProbeAgreement(without.Readings, with.Readings, probe);
        QVERIFY2(agreement.Holds(),
                 qPrintable(QString("%1 of %2").arg(agreement.Agreeing).arg(agreement.Decidable)));
        QVERIFY(!ProbeAgreement(without.Readings, without.Readings, probe).Holds());
        QVERIFY(!ProbeAgreement(without.Readings, withPart({probe.Kind, probe.Value / 2}).Readings, probe)
                     .Holds());
    }

    // The decision on single points: which prediction the second reading is nearer, and none where
    // the two predictions lie within the readings' resolution of each other.
    void probeDecision_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("probeX");
        QTest::addColumn<TSign>("sign");
        // 14 MHz; a capacitor of 100 pF there has -113.7 ohms.
        QTest::newRow("inductive, well clear") << 60.0 << -113.7 << TSign::Positive;
        QTest::newRow("capacitive, well clear") << -60.0 << -113.7 << TSign::Negative;
        QTest::newRow("probe cancels the load") << 113.7 << -113.7 << TSign::Positive;
        QTest::newRow("X too small") << 0.05 << -113.7 << TSign::None;
    }
    void probeDecision() {
        QFETCH(double, x);
        QFETCH(double, probeX);
        QFETCH(TSign, sign);
        const double mhz = 14.0;
        const TProbe probe{TProbe::TKind::Capacitor, -1.0 / (kTwoPi * mhz * 1e6 * probeX)};
        QVERIFY(std::fabs(ProbeReactance(probe, mhz) - probeX) < 1e-9);
        const auto gamma = [](double X) { return (TComplex(30.0, X) - 50.0) / (TComplex(30.0, X) + 50.0); };
        const std::vector<TSignReading> a{Read(mhz, gamma(x))};
        const std::vector<TSignReading> b{Read(mhz, gamma(x + probeX))};
        const std::vector<TToldSign> told = ProbeSigns(a, b, probe);
        QCOMPARE(told.size(), std::size_t(1));
        QCOMPARE(told[0].Sign, sign);
        QCOMPARE(told[0].Grade, sign == TSign::None ? TSignGrade::Unknown : TSignGrade::Sure);
    }

    // Two sweeps of one load through the typical bridge differ by its noise only: the same; another
    // load, or the load with a part in series, is not.
    void sameReadings_data() {
        QTest::addColumn<sim::TLoad>("a");
        QTest::addColumn<sim::TLoad>("b");
        QTest::addColumn<bool>("same");
        for (sim::TLoadModel m : {sim::TLoadModel::Resonant, sim::TLoadModel::MultiBand,
                                  sim::TLoadModel::Parallel, sim::TLoadModel::Coax})
            QTest::newRow(sim::ModelName(m).data()) << sim::TLoad(m) << sim::TLoad(m) << true;
        QTest::newRow("50-j50 and 50+j50")
            << sim::TLoad(sim::TImpedance{{50, -50}}) << sim::TLoad(sim::TImpedance{{50, 50}}) << false;
        QTest::newRow("50+j50 and 52+j50")
            << sim::TLoad(sim::TImpedance{{50, 50}}) << sim::TLoad(sim::TImpedance{{52, 50}}) << false;
        QTest::newRow("resonant and coax")
            << sim::TLoad(sim::TLoadModel::Resonant) << sim::TLoad(sim::TLoadModel::Coax) << false;
    }
    void sameReadings() {
        QFETCH(sim::TLoad, a);
        QFETCH(sim::TLoad, b);
        QFETCH(bool, same);
        for (uint64_t seed = 2; seed <= 5; ++seed) {
            const TSweep one = SweepThrough(a, kStartKHz, kEndKHz, kSteps, sim::TBridge::Typical, 1);
            const TSweep other = SweepThrough(b, kStartKHz, kEndKHz, kSteps, sim::TBridge::Typical, seed);
            QCOMPARE(SameReadings(one.Readings, other.Readings), same);
        }
    }

    // With a calibration of the typical bridge in use (its open, short and load read through it), the
    // corrected sweeps of the simulator's loads, 1 to 30 MHz in 300 steps: no sign told wrongly, and at
    // least 80 % of the points with 5 to 300 ohms of X told on the four loads.
    void calibratedTypicalBridge_data() {
        QTest::addColumn<sim::TLoad>("load");
        QTest::addColumn<double>("share");
        for (sim::TLoadModel m : {sim::TLoadModel::Resonant, sim::TLoadModel::MultiBand,
                                  sim::TLoadModel::Parallel, sim::TLoadModel::Coax})
            QTest::newRow(sim::ModelName(m).data()) << sim::TLoad(m) << 0.8;
        for (const TComplex z : {TComplex(50, -50), TComplex(50, 50)})
            QTest::newRow(qPrintable(QString::fromStdString(sim::LoadText(sim::TImpedance{z}))))
                << sim::TLoad(sim::TImpedance{z}) << 0.0;
    }
    void calibratedTypicalBridge() {
        QFETCH(sim::TLoad, load);
        QFETCH(double, share);
        constexpr int32_t kPoints = 300;
        const TSweepRequest request{kStartKHz, kEndKHz, kPoints, 400000000};
        const auto words = [&](const sim::TLoad& Load, uint64_t Sweep, int32_t I) {
            const double hz = 1e6 * PointFrequencyMHz(kStartKHz, kEndKHz, kPoints, I);
            return sim::BridgeWords(sim::LoadReflection(Load, hz), hz, sim::TBridge::Typical,
                                    {sim::kDefaultSeed, Sweep, uint64_t(I)});
        };
        TCalibration cal = TStandardSweeps(request).Calibration(TStandard::Open, "0", "0");
        uint64_t sweep = 0;
        for (const auto& [standard, model] : {std::pair{TStandard::Open, sim::TLoadModel::Open},
                                              std::pair{TStandard::Short, sim::TLoadModel::Short},
                                              std::pair{TStandard::Load, sim::TLoadModel::Load50}}) {
            TStandardSweeps one(request, 1);
            std::vector<uint8_t> reply(size_t(kPoints) * kBytesPerSample);
            for (int32_t i = 0; i < kPoints; ++i)
                sim::EncodeSample(words(model, sweep, i), reply.data() + size_t(i) * kBytesPerSample);
            ++sweep;
            QCOMPARE(one.Add(request, reply.data()), std::string());
            QCOMPARE(ReplaceStandard(cal, one.Calibration(standard, "0", "0"), standard), std::string());
        }
        TSweep s;
        for (int32_t i = 0; i < kPoints; ++i) {
            const double mhz = PointFrequencyMHz(kStartKHz, kEndKHz, kPoints, i);
            const sim::TWords w = words(load, sweep, i);
            const TCorrectedPoint c = CorrectPoint(TermsAt(cal, mhz), w.Magnitude, w.Phase);
            s.Readings.push_back({mhz, c.Magnitude, c.AngleDeg});
            s.TrueX.push_back(Ohms(sim::LoadReflection(load, mhz * 1e6)).imag());
        }
        const TTally t = Tally(s, TellSigns(s.Readings, TSignBasis::Calibrated));
        qInfo("%s: told %d of %d, wrong %d; told %d of %d with 5..300 ohms", QTest::currentDataTag(), t.Told,
              kPoints, t.Wrong, t.ToldInRange, t.InRange);
        QVERIFY2(t.Wrong == 0, qPrintable(t.WrongAt));
        QVERIFY2(t.ToldInRange >= share * t.InRange, qPrintable(QString::number(t.ToldInRange)));
    }

    void probeReactance() {
        QVERIFY(std::fabs(ProbeReactance({TProbe::TKind::Inductor, 1e-6}, 10.0) - kTwoPi * 10.0) < 1e-9);
        QVERIFY(std::fabs(ProbeReactance({TProbe::TKind::Capacitor, 100e-12}, 10.0) + 159.15494309189535) <
                1e-9);
    }
};

QTEST_APPLESS_MAIN(TestReactanceSign)
} // namespace test_reactancesign
#include "test_reactancesign.moc"
