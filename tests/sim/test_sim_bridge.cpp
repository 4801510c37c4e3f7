// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's bridges: the typical one's error terms, detector and noise, and the ideal one that
// sends what the simulator has always sent.
#include "readback.h"
#include "sim/bridge.h"
#include "sim/request.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

using namespace orvi::sim;

namespace test_sim_bridge {

namespace {

constexpr double kDegPerRad = 180.0 / std::numbers::pi;

double Db(double Magnitude) {
    return 20.0 * std::log10(Magnitude);
}

// Frequencies spread evenly in their logarithm from Low to High, both included.
std::vector<double> LogSweep(double Low, double High, int Points) {
    std::vector<double> out;
    for (int i = 0; i < Points; ++i)
        out.push_back(Low * std::pow(High / Low, double(i) / (Points - 1)));
    return out;
}

// FNV-1a over a reply's bytes.
quint64 Checksum(const std::vector<uint8_t>& Bytes) {
    quint64 h = 1469598103934665603ULL;
    for (uint8_t b : Bytes) {
        h ^= b;
        h *= 1099511628211ULL;
    }
    return h;
}

const TSweepRequest kDefault{1073742, 500, 642098};

} // namespace

class TestSimBridge : public QObject {
    Q_OBJECT

private slots:
    // Within their stated bounds all over the instrument's range.
    void typicalErrorTermsWithinBounds_data() {
        QTest::addColumn<double>("mhz");
        for (double mhz : {0.1,  0.137, 0.5,  1.0,  1.8,  3.5,  5.3,   7.0,   10.1,  14.0, 18.1,
                           21.0, 24.9,  28.0, 30.0, 50.0, 70.0, 100.0, 144.0, 170.0, 200.0})
            QTest::newRow(qPrintable(QString("%1 MHz").arg(mhz))) << mhz;
    }
    void typicalErrorTermsWithinBounds() {
        QFETCH(double, mhz);
        const TErrorTerms t = BridgeErrorTerms(TBridge::Typical, mhz * 1e6);
        const double trackingDb = Db(std::abs(t.Tracking));
        QVERIFY2(std::fabs(trackingDb) <= 2.5, qPrintable(QString::number(trackingDb)));
        QVERIFY2(std::fabs(std::arg(t.Tracking) * kDegPerRad) <= 3.0,
                 qPrintable(QString::number(std::arg(t.Tracking))));
        const double directivityDb = -Db(std::abs(t.Directivity));
        QVERIFY2(directivityDb >= 38.5 && directivityDb <= 41.5, qPrintable(QString::number(directivityDb)));
        QVERIFY2(std::abs(t.SourceMatch) >= 0.085 && std::abs(t.SourceMatch) <= 0.115,
                 qPrintable(QString::number(std::abs(t.SourceMatch))));
    }

    // The tracking ripples and tilts by more than 1 dB either way, over the whole range and within the
    // HF bands alone; leakage and source match turn with frequency.
    void typicalTrackingRipplesAndTilts_data() {
        QTest::addColumn<double>("lowMHz");
        QTest::addColumn<double>("highMHz");
        QTest::newRow("1-30 MHz") << 1.0 << 30.0;
        QTest::newRow("0.1-200 MHz") << 0.1 << 200.0;
    }
    void typicalTrackingRipplesAndTilts() {
        QFETCH(double, lowMHz);
        QFETCH(double, highMHz);
        const std::vector<double> hz = LogSweep(lowMHz * 1e6, highMHz * 1e6, 2000);
        std::vector<double> db;
        for (double f : hz)
            db.push_back(Db(std::abs(BridgeErrorTerms(TBridge::Typical, f).Tracking)));
        QVERIFY2(*std::max_element(db.begin(), db.end()) >= 1.0, "no +1 dB");
        QVERIFY2(*std::min_element(db.begin(), db.end()) <= -1.0, "no -1 dB");
        // A ripple: the slope turns at least twice.
        int turns = 0;
        for (std::size_t i = 2; i < db.size(); ++i)
            if ((db[i] - db[i - 1]) * (db[i - 1] - db[i - 2]) < 0) ++turns;
        QVERIFY2(turns >= 2, qPrintable(QString::number(turns)));
        // A tilt: the least-squares slope against the frequency's logarithm falls.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < hz.size(); ++i) {
            const double x = std::log10(hz[i]);
            sx += x;
            sy += db[i];
            sxx += x * x;
            sxy += x * db[i];
        }
        const double n = double(hz.size());
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        QVERIFY2(slope < -0.2, qPrintable(QString::number(slope)));
        // The leakage and the source match turn by more than a quarter turn, steadily.
        const auto turned = [&](auto Term) {
            double total = 0;
            for (std::size_t i = 1; i < hz.size(); ++i)
                total += std::arg(Term(BridgeErrorTerms(TBridge::Typical, hz[i])) /
                                  Term(BridgeErrorTerms(TBridge::Typical, hz[i - 1])));
            return std::fabs(total);
        };
        QVERIFY(turned([](const TErrorTerms& T) { return T.Directivity; }) > std::numbers::pi / 2);
        QVERIFY(turned([](const TErrorTerms& T) { return T.SourceMatch; }) > std::numbers::pi / 2);
    }

    // The return loss the program reads from the typical bridge's words, uncorrected, is off by 1.5 dB
    // or more somewhere in 1-30 MHz, and by no more than the error terms allow anywhere.
    void uncorrectedReturnLossIsOff_data() {
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("x");
        QTest::newRow("25 ohms") << 25.0 << 0.0;
        QTest::newRow("100 ohms") << 100.0 << 0.0;
        QTest::newRow("200 ohms") << 200.0 << 0.0;
        QTest::newRow("50+j50 ohms") << 50.0 << 50.0;
        QTest::newRow("50-j50 ohms") << 50.0 << -50.0;
    }
    void uncorrectedReturnLossIsOff() {
        QFETCH(double, r);
        QFETCH(double, x);
        const TComplex gamma = ReflectionFromImpedance({r, x});
        const double trueRl = -Db(std::abs(gamma));
        double worst = 0;
        uint64_t step = 0;
        for (double hz : LogSweep(1e6, 30e6, 600)) {
            const TWords w = BridgeWords(gamma, hz, TBridge::Typical, {kDefaultSeed, 0, step++});
            TVNAEntry e;
            orvi::ConvertPoint(e, w.Phase, w.Magnitude, hz / 1e6, simtest::kCalRL, orvi::kDegPerCount);
            const double error = std::fabs(e.FReturnLoss - trueRl);
            QVERIFY2(error < 3.5, qPrintable(QString("%1 dB at %2 Hz").arg(error).arg(hz)));
            worst = std::max(worst, error);
        }
        QVERIFY2(worst >= 1.5, qPrintable(QString::number(worst)));
    }

    // The words are those of the one-port error model D + T G / (1 - Es G), its return loss and the
    // detector's reading of its phase, plus the point's noise: what a test computes them from.
    void typicalWordsFollowTheErrorModel_data() {
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("x");
        QTest::newRow("short") << 0.0 << 0.0;
        QTest::newRow("12.5 ohms") << 12.5 << 0.0;
        QTest::newRow("match") << 50.0 << 0.0;
        QTest::newRow("75-j25") << 75.0 << -25.0;
        QTest::newRow("200+j300") << 200.0 << 300.0;
        QTest::newRow("open") << 1e12 << 0.0;
    }
    void typicalWordsFollowTheErrorModel() {
        QFETCH(double, r);
        QFETCH(double, x);
        const TComplex g = ReflectionFromImpedance({r, x});
        uint64_t step = 0;
        for (double hz : LogSweep(0.1e6, 200e6, 300)) {
            const TErrorTerms t = BridgeErrorTerms(TBridge::Typical, hz);
            const TComplex measured = t.Directivity + t.Tracking * g / (1.0 - t.SourceMatch * g);
            QVERIFY(std::abs(MeasuredReflection(t, g) - measured) <= 1e-15);
            const TNoiseKey key{99, 3, step++};
            const TWords expected =
                ReadingsToWords(-Db(std::abs(measured)),
                                DetectorDegrees(TBridge::Typical, std::fabs(std::arg(measured)) * kDegPerRad),
                                kDefaultCalRL, NoiseCounts(key));
            QCOMPARE(BridgeWords(g, hz, TBridge::Typical, key), expected);
        }
    }

    void errorModelOfKnownTerms_data() {
        QTest::addColumn<TComplex>("d");
        QTest::addColumn<TComplex>("t");
        QTest::addColumn<TComplex>("es");
        QTest::addColumn<TComplex>("gamma");
        QTest::addColumn<TComplex>("measured");
        QTest::newRow("perfect") << TComplex(0) << TComplex(1) << TComplex(0) << TComplex(0.3, -0.2)
                                 << TComplex(0.3, -0.2);
        QTest::newRow("match sees the leakage") << TComplex(0.01, 0.005) << TComplex(0.9, 0.1)
                                                << TComplex(0.1) << TComplex(0) << TComplex(0.01, 0.005);
        // 0.01 + 1 / 0.9 and 0.01 - 1 / 1.1.
        QTest::newRow("open") << TComplex(0.01) << TComplex(1) << TComplex(0.1) << TComplex(1)
                              << TComplex(0.01 + 1 / 0.9);
        QTest::newRow("short") << TComplex(0.01) << TComplex(1) << TComplex(0.1) << TComplex(-1)
                               << TComplex(0.01 - 1 / 1.1);
        // j (1 - 0.1 j)^-1 = j (1 + 0.1 j) / 1.01, times 2.
        QTest::newRow("tracking and source match") << TComplex(0) << TComplex(2) << TComplex(0.1)
                                                   << TComplex(0, 1) << TComplex(-0.2 / 1.01, 2 / 1.01);
    }
    void errorModelOfKnownTerms() {
        QFETCH(TComplex, d);
        QFETCH(TComplex, t);
        QFETCH(TComplex, es);
        QFETCH(TComplex, gamma);
        QFETCH(TComplex, measured);
        QVERIFY(std::abs(MeasuredReflection({d, t, es}, gamma) - measured) <= 1e-15);
    }

    // Smooth, monotonic, the identity in the middle, a few degrees of compression at either end.
    void detectorCompressesNearItsEnds() {
        const auto read = [](double Deg) { return DetectorDegrees(TBridge::Typical, Deg); };
        QVERIFY(std::fabs(read(0) - 4.0) <= 1e-12);
        QVERIFY(std::fabs(read(180) - 176.0) <= 1e-12);
        constexpr double kStep = 0.01;
        double lastSlope = (read(kStep) - read(0)) / kStep;
        for (double deg = 0; deg + kStep <= 180 + 1e-9; deg += kStep) {
            const double slope = (read(deg + kStep) - read(deg)) / kStep;
            QVERIFY2(slope > 0.39 && slope <= 1.0 + 1e-9,
                     qPrintable(QString("slope %1 at %2").arg(slope).arg(deg)));
            // Smooth: no kink anywhere.
            QVERIFY2(std::fabs(slope - lastSlope) < 1e-3, qPrintable(QString("kink at %1").arg(deg)));
            lastSlope = slope;
            // Symmetric about 90 degrees.
            QVERIFY(std::fabs(read(180 - deg) - (180 - read(deg))) <= 1e-9);
            if (deg >= 20 && deg <= 160) QCOMPARE(read(deg), deg);
            // Near the ends the readings are pulled inwards, by up to 4 degrees.
            if (deg < 19.9) QVERIFY(read(deg) > deg && read(deg) - deg <= 4.0 + 1e-12);
        }
        QVERIFY(read(5) - 5 >= 1.5); // degrees, not a trace: 5 reads 6.7
        for (double deg : {0.0, 3.0, 90.0, 177.0, 180.0})
            QCOMPARE(DetectorDegrees(TBridge::Ideal, deg), deg);
    }

    // Near-Gaussian, a quarter of a count, bounded, each part on its own; a pure function of its key.
    void noiseIsSmallAndRepeatable() {
        constexpr int kKeys = 40000;
        double sum[2] = {}, sumSq[2] = {}, cross = 0, peak = 0;
        for (int i = 0; i < kKeys; ++i) {
            const TNoiseKey key{kDefaultSeed, uint64_t(i / 500), uint64_t(i % 500)};
            const TCounts n = NoiseCounts(key);
            const TCounts again = NoiseCounts(key);
            QVERIFY(n.Phase == again.Phase && n.Magnitude == again.Magnitude);
            const double v[2] = {n.Phase, n.Magnitude};
            for (int k = 0; k < 2; ++k) {
                sum[k] += v[k];
                sumSq[k] += v[k] * v[k];
                peak = std::max(peak, std::fabs(v[k]));
            }
            cross += v[0] * v[1];
        }
        for (int k = 0; k < 2; ++k) {
            const double mean = sum[k] / kKeys;
            const double sigma = std::sqrt(sumSq[k] / kKeys - mean * mean);
            QVERIFY2(std::fabs(mean) < 0.01, qPrintable(QString::number(mean)));
            QVERIFY2(sigma > 0.24 && sigma < 0.26, qPrintable(QString::number(sigma)));
        }
        QVERIFY2(peak <= 0.87 && peak > 0.6, qPrintable(QString::number(peak)));
        QVERIFY2(std::fabs(cross / kKeys) < 0.005, qPrintable(QString::number(cross / kKeys)));
    }

    // Each part of the key matters.
    void noiseKey_data() {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<quint64>("sweep");
        QTest::newRow("another seed") << quint64(2) << quint64(0);
        QTest::newRow("another sweep") << quint64(kDefaultSeed) << quint64(1);
        QTest::newRow("seed 0") << quint64(0) << quint64(0);
        QTest::newRow("sweep and seed swapped") << quint64(0) << quint64(kDefaultSeed);
    }
    void noiseKey() {
        QFETCH(quint64, seed);
        QFETCH(quint64, sweep);
        const auto reply = [](uint64_t Seed, uint64_t Sweep) {
            return BuildReply(kDefault, TLoadModel::Resonant, kDefaultClockHz, kDefaultCalRL,
                              TBridge::Typical, Seed, Sweep);
        };
        const std::vector<uint8_t> base = reply(kDefaultSeed, 0);
        QVERIFY(reply(kDefaultSeed, 0) == base);
        const std::vector<uint8_t> other = reply(seed, sweep);
        QVERIFY(other == reply(seed, sweep));
        QCOMPARE(other.size(), base.size());
        // Noise of a fraction of a count: most words stay, many move, none by more than a count or two.
        int moved = 0;
        for (std::size_t i = 0; i < base.size(); i += 4) {
            const orvi::TRawSample a = orvi::DecodeSample(base.data() + i);
            const orvi::TRawSample b = orvi::DecodeSample(other.data() + i);
            QVERIFY(std::abs(a.Phase - b.Phase) <= 2 && std::abs(a.Magnitude - b.Magnitude) <= 2);
            moved += (a.Phase != b.Phase) + (a.Magnitude != b.Magnitude);
        }
        QVERIFY2(moved > 100 && moved < 900, qPrintable(QString::number(moved)));
    }

    // The ideal bridge: the plain mapping, no noise, whatever the seed and the sweep.
    void idealIsTheLoadsOwnWords() {
        for (double magnitude : {0.0, 0.01, 0.3, 0.5, 0.99, 1.0, 1.5})
            for (double deg = -180; deg <= 180; deg += 7.5) {
                const TComplex g = std::polar(magnitude, deg / kDegPerRad);
                for (const TNoiseKey& key : {TNoiseKey{}, TNoiseKey{7, 3, 11}})
                    QCOMPARE(BridgeWords(g, 14e6, TBridge::Ideal, key), ReflectionToWords(g));
                QCOMPARE(BridgeWords(g, 7e6, TBridge::Ideal, {}, -2.0), ReflectionToWords(g, -2.0));
            }
        const TErrorTerms t = BridgeErrorTerms(TBridge::Ideal, 10e6);
        QVERIFY(t.Directivity == TComplex(0) && t.Tracking == TComplex(1) && t.SourceMatch == TComplex(0));
        QVERIFY(BuildReply(kDefault, TLoadModel::MultiBand, kDefaultClockHz, kDefaultCalRL, TBridge::Ideal, 5,
                           9) == BuildReply(kDefault, TLoadModel::MultiBand, kDefaultClockHz));
    }

    // The very bytes the simulator sent before it had a choice of bridge.
    void idealRepliesAreUnchanged_data() {
        QTest::addColumn<TLoadModel>("model");
        QTest::addColumn<qint64>("startWord");
        QTest::addColumn<qint64>("stepWord");
        QTest::addColumn<quint64>("checksum");
        QTest::newRow("resonant up") << TLoadModel::Resonant << qint64(1073742) << qint64(642098)
                                     << quint64(0x86fb00f8852b584cULL);
        QTest::newRow("resonant down")
            << TLoadModel::Resonant << qint64(322122547) << qint64(-642098) << quint64(0xbd4db33bc953572aULL);
        QTest::newRow("multiband up")
            << TLoadModel::MultiBand << qint64(1073742) << qint64(642098) << quint64(0x08b20a143908e459ULL);
    }
    void idealRepliesAreUnchanged() {
        QFETCH(TLoadModel, model);
        QFETCH(qint64, startWord);
        QFETCH(qint64, stepWord);
        QFETCH(quint64, checksum);
        QCOMPARE(Checksum(BuildReply({startWord, 500, stepWord}, model, kDefaultClockHz)), checksum);
    }

    void bridgeNames() {
        for (TBridge b : AllBridges())
            QCOMPARE(ParseBridge(BridgeName(b)), std::optional(b));
        QCOMPARE(ParseBridge("typical"), std::optional(TBridge::Typical));
        QCOMPARE(ParseBridge("ideal"), std::optional(TBridge::Ideal));
        QVERIFY(!ParseBridge("Typical"));
        QVERIFY(!ParseBridge(""));
    }
};

QTEST_APPLESS_MAIN(TestSimBridge)
} // namespace test_sim_bridge
#include "test_sim_bridge.moc"
