// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's pure parts: load models, readings, frequencies, request parsing, packet timing.
#include "readback.h"
#include "sim/model.h"
#include "sim/pacing.h"
#include "sim/request.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

using namespace orvi::sim;
using namespace std::chrono_literals;

namespace test_sim_model {

namespace {

TComplex Polar(double Magnitude, double Degrees) {
    return std::polar(Magnitude, Degrees * std::numbers::pi / 180.0);
}

std::span<const uint8_t> Bytes(const std::string& Text) {
    return {reinterpret_cast<const uint8_t*>(Text.data()), Text.size()};
}

} // namespace

class TestSimModel : public QObject {
    Q_OBJECT

private slots:
    void wordsOfKnownLoads_data() {
        QTest::addColumn<double>("magnitude");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<int>("phaseWord");
        QTest::addColumn<int>("magnitudeWord");
        // A perfect match has no finite return loss: the top of the range.
        QTest::newRow("match") << 0.0 << 0.0 << 0 << 1023;
        // 0 dB: (0 + 20 + 0.7) / 0.05859375 = 353.28.
        QTest::newRow("open") << 1.0 << 0.0 << 0 << 353;
        // 180 degrees would be count 1024; it clamps.
        QTest::newRow("short") << 1.0 << 180.0 << 1023 << 353;
        QTest::newRow("short from below") << 1.0 << -180.0 << 1023 << 353;
        // The program's worked point (return loss 14.45625 dB, 52.734375 degrees) read backwards.
        QTest::newRow("worked point") << std::pow(10.0, -14.45625 / 20.0) << 52.734375 << 300 << 600;
        // The sign of the phase is lost, as on the instrument: -90 degrees reads as 90.
        QTest::newRow("capacitive half") << 0.5 << -90.0 << 512 << 456;
        QTest::newRow("inductive half") << 0.5 << 90.0 << 512 << 456;
        // An active load (|gamma| > 1) gives a negative return loss beyond the range: clamps to 0.
        QTest::newRow("beyond the bottom") << 20.0 << 10.0 << 57 << 0;
    }
    void wordsOfKnownLoads() {
        QFETCH(double, magnitude);
        QFETCH(double, degrees);
        QFETCH(int, phaseWord);
        QFETCH(int, magnitudeWord);
        const TWords w = ReflectionToWords(Polar(magnitude, degrees));
        QCOMPARE(int(w.Phase), phaseWord);
        QCOMPARE(int(w.Magnitude), magnitudeWord);
    }

    void sampleLayoutIsWhatTheProgramDecodes() {
        uint8_t b[4];
        EncodeSample({300, 600}, b);
        QCOMPARE(b[0], uint8_t(0x2C));
        QCOMPARE(b[1], uint8_t(0x01));
        QCOMPARE(b[2], uint8_t(0x58));
        QCOMPARE(b[3], uint8_t(0x02));
        for (int word = 0; word <= 1023; ++word) {
            EncodeSample({uint16_t(word), uint16_t(1023 - word)}, b);
            const orvi::TRawSample s = orvi::DecodeSample(b);
            QCOMPARE(s.Phase, word);
            QCOMPARE(s.Magnitude, 1023 - word);
        }
    }

    void programReadsTheLoadBack() {
        // Over the passive range that the words can hold, the default calibration reads return loss
        // and phase back within half a count.
        for (double rl = 0.05; rl < 39.0; rl += 0.37) {
            for (double deg = -179.8; deg <= 179.8; deg += 7.3) {
                const TWords w = ReflectionToWords(Polar(std::pow(10.0, -rl / 20.0), deg));
                TVNAEntry e;
                orvi::ConvertPoint(e, w.Phase, w.Magnitude, 14.0, simtest::kCalRL, orvi::kDegPerCount);
                QVERIFY2(std::fabs(e.FReturnLoss - rl) <= orvi::kDbPerCount / 2 + 1e-12,
                         qPrintable(QString("RL %1 read %2").arg(rl).arg(e.FReturnLoss)));
                QVERIFY2(std::fabs(e.FAngle - std::fabs(deg)) <= orvi::kDegPerCount / 2 + 1e-12,
                         qPrintable(QString("phase %1 read %2").arg(deg).arg(e.FAngle)));
            }
        }
        // Another calibration shifts the words, so that it too reads the model back.
        const TWords w = ReflectionToWords(Polar(0.1, 0.0), -2.0);
        TVNAEntry e;
        orvi::ConvertPoint(e, w.Phase, w.Magnitude, 14.0, -2.0, orvi::kDegPerCount);
        QVERIFY(std::fabs(e.FReturnLoss - 20.0) <= orvi::kDbPerCount / 2);
    }

    void wordsBecomeFrequencies() {
        const double hzPerWord = kDefaultClockHz / 4294967296.0;
        // The program's default request: start 100 kHz, 500 steps up to 30000 kHz.
        const TSweepRequest up{1073742, 500, 642098};
        for (int32_t i = 0; i < 500; ++i) {
            const double programHz = orvi::PointFrequencyMHz(100, 30000, 500, i) * 1e6;
            // Each rounded word is off by at most half a word.
            QVERIFY(std::fabs(PointHz(up, i, kDefaultClockHz) - programHz) <= (0.5 + 0.5 * i) * hzPerWord);
        }
        // From 30000 kHz down to 100 kHz: a negative step word.
        const TSweepRequest down{322122547, 500, -642098};
        QVERIFY(std::fabs(PointHz(down, 0, kDefaultClockHz) - 30e6) <= hzPerWord);
        QVERIFY(std::fabs(PointHz(down, 499, kDefaultClockHz) - 30e6 + 499 * 59800.0) <= 250 * hzPerWord);
        QVERIFY(PointHz(down, 1, kDefaultClockHz) < PointHz(down, 0, kDefaultClockHz));
        // Another clock: the same word means another frequency.
        QCOMPARE(WordToHz(1 << 20, 100e6), 100e6 / 4096);
        // The DDS register has 32 bits.
        QCOMPARE(WordToHz(-1, kDefaultClockHz), (4294967295.0 / 4294967296.0) * kDefaultClockHz);
        QCOMPARE(WordToHz(4294967296LL + 5, kDefaultClockHz), WordToHz(5, kDefaultClockHz));
    }

    void replyFollowsTheModel() {
        const TSweepRequest r{1073742, 500, 642098};
        const std::vector<uint8_t> reply = BuildReply(r, TLoadModel::Resonant, kDefaultClockHz);
        QCOMPARE(reply.size(), std::size_t(2000));
        for (int32_t i : {0, 100, 236, 499}) {
            const TWords w =
                ReflectionToWords(Reflection(TLoadModel::Resonant, PointHz(r, i, kDefaultClockHz)));
            const orvi::TRawSample s = orvi::DecodeSample(reply.data() + 4 * i);
            QCOMPARE(s.Phase, int(w.Phase));
            QCOMPARE(s.Magnitude, int(w.Magnitude));
        }
        // The clock moves the frequencies and so the readings.
        QVERIFY(BuildReply(r, TLoadModel::Resonant, 200e6) != reply);
    }

    void modelsArePassive() {
        for (TLoadModel m : AllModels())
            for (double hz = 1e3; hz <= 60e6; hz *= 1.01)
                QVERIFY2(std::abs(Reflection(m, hz)) <= 1.0 + 1e-12, ModelName(m).data());
        QCOMPARE(Reflection(TLoadModel::Load50, 7e6), TComplex(0.0));
        QCOMPARE(Reflection(TLoadModel::Open, 7e6), TComplex(1.0));
        QCOMPARE(Reflection(TLoadModel::Short, 7e6), TComplex(-1.0));
    }

    void modelNames() {
        for (TLoadModel m : AllModels())
            QCOMPARE(ParseModel(ModelName(m)), std::optional(m));
        QCOMPARE(ParseModel("multiband"), std::optional(TLoadModel::MultiBand));
        QVERIFY(!ParseModel("Load50"));
        QVERIFY(!ParseModel(""));
    }

    void resonantAntennaDips() {
        const auto swr = [](double Hz) { return simtest::Swr(Reflection(TLoadModel::Resonant, Hz)); };
        QVERIFY(swr(kResonantHz) < 1.5);
        QVERIFY(swr(0.1e6) > 10);
        QVERIFY(swr(30e6) > 10);
        // A dip of realistic width: still poor 1 MHz away.
        QVERIFY(swr(kResonantHz - 1e6) > 3);
        QVERIFY(swr(kResonantHz + 1e6) > 3);
        double best = 0;
        for (double hz = 0.1e6; hz <= 30e6; hz += 1e3)
            if (best == 0 || swr(hz) < swr(best)) best = hz;
        QVERIFY(std::fabs(best - kResonantHz) <= 1e3);
    }

    void multiBandAntennaDips() {
        const auto swr = [](double Hz) { return simtest::Swr(Reflection(TLoadModel::MultiBand, Hz)); };
        const std::span<const double> dips = MultiBandDipsHz();
        QCOMPARE(dips.size(), std::size_t(5));
        for (std::size_t k = 0; k < dips.size(); ++k) {
            double best = dips[k];
            for (double hz = dips[k] - 0.4e6; hz <= dips[k] + 0.4e6; hz += 1e3)
                if (swr(hz) < swr(best)) best = hz;
            QVERIFY2(swr(best) < 1.5, qPrintable(QString::number(dips[k])));
            QVERIFY2(std::fabs(best - dips[k]) < 0.3e6, qPrintable(QString::number(best)));
            // Between two bands the antenna is badly matched.
            if (k + 1 < dips.size()) QVERIFY(swr(std::sqrt(dips[k] * dips[k + 1])) > 3);
        }
        QVERIFY(swr(0.1e6) > 10);
    }

    // Inductive below 10 MHz, capacitive above, 200 ohms at resonance; the phase of Z is 45 degrees
    // either way where the susceptance equals the conductance, which fixes Q.
    void parallelRlcResonates() {
        const auto ohms = [](double Hz) {
            const TComplex g = Reflection(TLoadModel::Parallel, Hz);
            return kReferenceOhms * (1.0 + g) / (1.0 - g);
        };
        QVERIFY(std::abs(ohms(kParallelHz) - TComplex(200.0)) < 1e-9);
        for (int k = 0; k <= 2900; ++k) {
            const double hz = 1e6 + k * 0.01e6;
            const double x = ohms(hz).imag();
            if (std::fabs(hz - kParallelHz) < 1.0) continue;
            QVERIFY2(hz < kParallelHz ? x > 0 : x < 0, qPrintable(QString::number(hz)));
        }
        // ratio - 1/ratio = +-1/Q
        const double q = 8.0;
        const double below = (-1.0 / q + std::sqrt(1.0 / (q * q) + 4.0)) / 2.0;
        const double above = (1.0 / q + std::sqrt(1.0 / (q * q) + 4.0)) / 2.0;
        QVERIFY(std::fabs(std::arg(ohms(below * kParallelHz)) * 180.0 / std::numbers::pi - 45.0) < 1e-9);
        QVERIFY(std::fabs(std::arg(ohms(above * kParallelHz)) * 180.0 / std::numbers::pi + 45.0) < 1e-9);
    }

    // 25 ohms seen through 7 m of 50-ohm coax: |reflection| 1/3 less the line's loss there and back,
    // turning clockwise, back on the real axis (25 ohms again) where the line is half a wavelength.
    void coaxTurnsClockwise() {
        const auto loss = [](double Hz) { return std::pow(10.0, -2.0 * 0.14 * std::sqrt(Hz / 10e6) / 20.0); };
        QVERIFY(std::fabs(std::abs(Reflection(TLoadModel::Coax, 10e6)) - loss(10e6) / 3.0) < 1e-12);
        QVERIFY(std::fabs(std::abs(Reflection(TLoadModel::Coax, 30e6)) - loss(30e6) / 3.0) < 1e-12);
        const double halfWave = 0.66 * 299792458.0 / (2.0 * 7.0);
        const TComplex there = Reflection(TLoadModel::Coax, halfWave);
        QVERIFY(std::fabs(there.imag()) < 1e-12);
        QVERIFY(std::fabs(there.real() + loss(halfWave) / 3.0) < 1e-12);
        double turned = 0;
        for (int k = 0; k < 2900; ++k) {
            const double hz = 1e6 + k * 0.01e6;
            const double step =
                std::arg(Reflection(TLoadModel::Coax, hz + 0.01e6) / Reflection(TLoadModel::Coax, hz));
            QVERIFY(step < 0);
            turned -= step;
        }
        // A turn for every half wavelength: twice around and a little from 1 to 30 MHz.
        QVERIFY(std::fabs(turned / (2 * std::numbers::pi) - 29.0 / (halfWave / 1e6)) < 1e-6);
        QVERIFY(turned > 2 * 2 * std::numbers::pi);
    }

    void parser_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<std::vector<TSweepRequest>>("expected");
        using V = std::vector<TSweepRequest>;
        const TSweepRequest def{1073742, 500, 642098};
        QTest::newRow("default") << QByteArray("0\r1073742\r500\r642098\r") << V{def};
        QTest::newRow("line feeds") << QByteArray("0\r\n1073742\r\n500\r\n642098\r\n") << V{def};
        QTest::newRow("empty lines") << QByteArray("\r\r0\r\r1073742\r500\r\r\n642098\r") << V{def};
        QTest::newRow("falling sweep")
            << QByteArray("0\r322122547\r500\r-642098\r") << V{{322122547, 500, -642098}};
        QTest::newRow("zero start and step") << QByteArray("0\r0\r2\r0\r") << V{{0, 2, 0}};
        QTest::newRow("two in a row")
            << QByteArray("0\r1073742\r500\r642098\r0\r5\r4000\r6\r") << V{def, {5, 4000, 6}};
        QTest::newRow("noise first") << QByteArray("hello\r\x01\x02\r0\r1073742\r500\r642098\r") << V{def};
        // Steps "0" is no count; it starts the next request instead.
        QTest::newRow("zero steps restarts") << QByteArray("0\r100\r0\r5\r10\r20\r") << V{{5, 10, 20}};
        QTest::newRow("not a number") << QByteArray("0\r12x\r500\r642098\r") << V{};
        QTest::newRow("plus sign") << QByteArray("0\r+5\r2\r1\r") << V{};
        QTest::newRow("negative steps") << QByteArray("0\r1\r-2\r1\r") << V{};
        QTest::newRow("too many steps") << QByteArray("0\r1\r100001\r2\r") << V{};
        QTest::newRow("most steps") << QByteArray("0\r1\r100000\r2\r") << V{{1, 100000, 2}};
        QTest::newRow("unfinished") << QByteArray("0\r1073742\r500\r642098") << V{};
        QTest::newRow("overlong line") << QByteArray("0\r" + QByteArray(40, '1') + "\r500\r1\r") << V{};
        QTest::newRow("overlong zero") << QByteArray("0\r1\r" + QByteArray(40, '0') + "\r2\r3\r4\r") << V{};
        QTest::newRow("interrupted") << QByteArray("0\r1\r0\r1073742\r500\r642098\r") << V{def};
    }
    void parser() {
        QFETCH(QByteArray, input);
        QFETCH(std::vector<TSweepRequest>, expected);
        const std::string text = input.toStdString();
        // All at once, byte by byte, and split at every place: the result must not depend on the split.
        for (std::size_t split = 0; split <= text.size(); ++split) {
            TRequestParser p;
            std::vector<TSweepRequest> got;
            p.Feed(Bytes(text.substr(0, split)), got);
            p.Feed(Bytes(text.substr(split)), got);
            QVERIFY2(got == expected, qPrintable(QString("split at %1").arg(split)));
        }
        TRequestParser p;
        std::vector<TSweepRequest> got;
        for (char c : text)
            p.Feed(Bytes(std::string(1, c)), got);
        QVERIFY(got == expected);
    }

    void parserReset() {
        // A reset forgets a request half read, and a line half received.
        TRequestParser p;
        std::vector<TSweepRequest> got;
        p.Feed(Bytes("0\r1\r"), got);
        p.Reset();
        p.Feed(Bytes("2\r3\r"), got);
        QVERIFY(got.empty());
        p.Feed(Bytes("0\r1\r2\r3"), got);
        p.Reset();
        p.Feed(Bytes("0\r4\r5\r6\r"), got);
        QVERIFY((got == std::vector<TSweepRequest>{{4, 5, 6}}));
    }

    void packetSchedule() {
        using std::chrono::nanoseconds;
        const TPacing paced;
        const double byteNs = 10 * 1e9 / 115200; // 86.8 µs
        // The default reply: 32 full packets of 62 bytes at the line rate, then the 16 left over when
        // the latency timer runs out, 16 ms after the last full packet.
        const std::vector<TChunk> s = ChunkSchedule(2000, paced);
        QCOMPARE(s.size(), std::size_t(33));
        for (std::size_t k = 0; k < 32; ++k) {
            QCOMPARE(s[k].Offset, k * 62);
            QCOMPARE(s[k].Size, std::size_t(62));
            // From the start of the reply, not from the previous packet: no drift.
            QVERIFY(std::abs(double(s[k].Due.count()) - double((k + 1) * 62) * byteNs) < 1.0);
        }
        QCOMPARE(s[32].Offset, std::size_t(1984));
        QCOMPARE(s[32].Size, std::size_t(16));
        QCOMPARE(s[32].Due, s[31].Due + nanoseconds(16ms));
        // A reply shorter than a packet waits for the timer; a long one ends at its line time.
        QCOMPARE(ChunkSchedule(8, paced), (std::vector<TChunk>{{0, 8, nanoseconds(16ms)}}));
        const std::vector<TChunk> big = ChunkSchedule(16000, paced);
        QCOMPARE(big.size(), std::size_t(259));
        QVERIFY(std::abs(double(big[257].Due.count()) - 15996 * byteNs) < 1.0);
        // Unpaced: everything at once.
        TPacing off;
        off.Enabled = false;
        QCOMPARE(ChunkSchedule(2000, off), (std::vector<TChunk>{{0, 2000, nanoseconds(0)}}));
        QVERIFY(ChunkSchedule(0, paced).empty());
    }

    void fillerIsRepeatable() {
        const std::vector<uint8_t> a = FillerBytes(64);
        QCOMPARE(a.size(), std::size_t(64));
        QCOMPARE(FillerBytes(10), std::vector<uint8_t>(a.begin(), a.begin() + 10));
        // Not a constant run that a test could mistake for silence or zeros.
        QVERIFY(std::count(a.begin(), a.end(), a[0]) < 8);
    }
};

QTEST_APPLESS_MAIN(TestSimModel)
} // namespace test_sim_model
#include "test_sim_model.moc"
