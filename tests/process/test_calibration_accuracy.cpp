// SPDX-License-Identifier: GPL-3.0-or-later
// How well the open/short/load calibration corrects the simulator's typical bridge (tracking ripple and
// tilt, 40 dB directivity, source match 0.1, a detector compressed near its ends, noise): the standards
// each taken as the average of their sweeps, then known loads swept and compared with their true
// reflection, uncorrected as the program converts a sweep and corrected. The figures printed are the
// README's.
#include "core/calibration.h"
#include "core/conversion.h"
#include "core/request.h"
#include "core/settings.h"
#include "core/vnalist.h"
#include "sim/bridge.h"
#include "sim/load.h"
#include "sim/request.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace test_calibration_accuracy {

namespace {

using orvi::TStandard;
using orvi::sim::TComplex;

constexpr int32_t kClock = 400000000;
constexpr auto kBridge = orvi::sim::TBridge::Typical;
constexpr double kCalRL = orvi::sim::kDefaultCalRL; // the words read the model back with this
constexpr const char* kDate = "2026-12-17T10:00:00Z";

// What the calibration is to achieve.
constexpr double kUncorrectedErrorAtLeastDb = 1.5; // the bridge's error, to be seen uncorrected
constexpr double kMidRangeLossDb = 10.0;           // up to this true return loss ...
constexpr double kMidRangeErrorDb = 0.6;           // ... the corrected error stays within this
constexpr double kSwr100 = 2.0;                    // of 100 ohms
constexpr double kSwrTolerance = 0.1;
constexpr double kPhaseLowDeg = 20.0; // where the detector reads true; beyond, it compresses
constexpr double kPhaseHighDeg = 160.0;
constexpr double kPhaseErrorDeg = 4.0;
// Where the phase is known to miss kPhaseErrorDeg (4.18 degrees measured), how far it may: it must not
// get worse unnoticed.
constexpr double kPhaseShortfallDeg = 0.5;
// The hidden loads: how many, their seed, the most they reflect, and the share of their points the
// stated uncertainty must hold at.
constexpr int32_t kHiddenLoads = 40;
constexpr uint64_t kHiddenSeed = 31;
constexpr double kHiddenMostReflection = 0.9;
constexpr double kCoverage = 0.95;

orvi::sim::TSweepRequest RequestOf(const orvi::TSweepRequest& S) {
    const orvi::TRequestWords w =
        orvi::RequestWords(S.StartKHz, S.EndKHz, S.Steps, orvi::DDSStepPerKHz(S.ClockHz));
    return {w.Start, S.Steps, w.Step};
}

// The instrument's reply to a sweep of S with Load on the port; Sweep keys its noise.
std::vector<uint8_t> Reply(const orvi::TSweepRequest& S, const orvi::sim::TLoad& Load, uint64_t Sweep) {
    return orvi::sim::BuildReply(RequestOf(S), Load, kClock, kCalRL, kBridge, orvi::sim::kDefaultSeed, Sweep);
}

// Open, short and load, each the average of kSweepsPerStandard sweeps, as the program takes them.
// Sweep counts the simulator's sweeps, so that every one carries noise of its own.
orvi::TCalibration Calibrate(const orvi::TSweepRequest& S, uint64_t& Sweep) {
    using orvi::sim::TLoadModel;
    orvi::TCalibration cal = orvi::TStandardSweeps(S).Calibration(TStandard::Open, "0.1.0", kDate);
    for (const auto& [standard, model] :
         {std::pair{TStandard::Open, TLoadModel::Open}, std::pair{TStandard::Short, TLoadModel::Short},
          std::pair{TStandard::Load, TLoadModel::Load50}}) {
        orvi::TStandardSweeps sweeps(S);
        while (!sweeps.Done())
            if (!sweeps.Add(S, Reply(S, model, Sweep++).data()).empty()) qFatal("sweep refused");
        const std::string refused =
            orvi::ReplaceStandard(cal, sweeps.Calibration(standard, "0.1.0", kDate), standard);
        if (!refused.empty()) qFatal("%s", refused.c_str());
    }
    return cal;
}

double ReturnLoss(TComplex Gamma) {
    return -20.0 * std::log10(std::abs(Gamma));
}

double AngleDeg(TComplex Gamma) {
    return std::fabs(std::arg(Gamma)) * orvi::kDegPerRad;
}

// The worst of one load's sweep.
struct TFigures {
    double UncorrectedError = 0.0; // dB
    double CorrectedError = 0.0;   // dB
    double LeastUncertainty = std::numeric_limits<double>::infinity();
    double MostUncertainty = 0.0;
    double LeastSwr = std::numeric_limits<double>::infinity();
    double MostSwr = 0.0;
    double PhaseError = 0.0; // degrees, where the true angle lies within the detector's true range
    int PhasePoints = 0;
};

} // namespace

class TestCalibrationAccuracy : public QObject {
    Q_OBJECT

private slots:
    // Calibrated over a range, then a sweep of a known load: the calibration's own sweep, and a narrow
    // sweep of more steps within a calibration of fewer, corrected from interpolated terms.
    void correctsKnownLoads_data() {
        QTest::addColumn<orvi::TSweepRequest>("calibration");
        QTest::addColumn<orvi::TSweepRequest>("sweep");
        QTest::addColumn<double>("resistance");
        QTest::addColumn<double>("reactance");
        QTest::addColumn<bool>("phaseShortfall"); // the phase misses kPhaseErrorDeg somewhere
        const orvi::TSweepRequest wide{1000, 30000, 300, kClock};
        const orvi::TSweepRequest coarse{1000, 30000, 100, kClock};
        const orvi::TSweepRequest band{14000, 14350, 500, kClock};
        const struct {
            double R;
            double X;
        } loads[] = {{25, 0}, {100, 0}, {200, 0}, {50, 50}};
        for (const auto& l : loads) {
            // 50+j50 ohms over 1-30 MHz: 13 of the 300 points, within 20.2-21.8 MHz, miss the phase's mark.
            QTest::addRow("1-30 MHz, 300 steps: %g%+gj ohms", l.R, l.X)
                << wide << wide << l.R << l.X << (l.X != 0);
            QTest::addRow("14-14.35 MHz, 500 steps, from 100: %g%+gj ohms", l.R, l.X)
                << coarse << band << l.R << l.X << false;
        }
    }
    void correctsKnownLoads() {
        QFETCH(orvi::TSweepRequest, calibration);
        QFETCH(orvi::TSweepRequest, sweep);
        QFETCH(double, resistance);
        QFETCH(double, reactance);
        QFETCH(bool, phaseShortfall);
        uint64_t sweepIndex = 0;
        const orvi::TCalibration cal = Calibrate(calibration, sweepIndex);
        orvi::TSweepCorrection correction;
        const std::string refused = correction.Prepare(cal, sweep);
        QVERIFY2(refused.empty(), refused.c_str());

        const orvi::sim::TImpedance load{TComplex(resistance, reactance)};
        const orvi::sim::TSweepRequest request = RequestOf(sweep);
        const std::vector<uint8_t> reply = Reply(sweep, load, sweepIndex);
        TVNAList corrected;
        correction.Correct(reply.data(), corrected);
        QCOMPARE(corrected.Count(), sweep.Steps);

        TFigures f;
        QString worstPhase;
        for (int32_t i = 0; i < sweep.Steps; ++i) {
            const double mhz = orvi::PointFrequencyMHz(sweep.StartKHz, sweep.EndKHz, sweep.Steps, i);
            const TComplex gamma = orvi::sim::LoadReflection(load, orvi::sim::PointHz(request, i, kClock));
            const double trueLoss = ReturnLoss(gamma);
            const double trueAngle = AngleDeg(gamma);
            const orvi::TRawSample s = orvi::DecodeSample(reply.data() + size_t(i) * orvi::kBytesPerSample);
            TVNAEntry raw;
            orvi::ConvertPoint(raw, s.Phase, s.Magnitude, mhz, kCalRL, orvi::kDegPerCount);
            f.UncorrectedError = std::max(f.UncorrectedError, std::fabs(raw.FReturnLoss - trueLoss));

            const TVNAEntry& e = *corrected.Get(i);
            const double error = std::fabs(e.FReturnLoss - trueLoss);
            const double stated = orvi::ReturnLossUncertainty(correction.Terms(i), e.FMagnitude);
            const QString where = QStringLiteral("%1 MHz: return loss %2 dB read %3 dB, stated +-%4 dB")
                                      .arg(mhz, 0, 'f', 4)
                                      .arg(trueLoss, 0, 'f', 3)
                                      .arg(e.FReturnLoss, 0, 'f', 3)
                                      .arg(stated, 0, 'f', 3);
            QVERIFY2(std::isfinite(stated) && error <= stated, qPrintable(where));
            if (trueLoss <= kMidRangeLossDb) QVERIFY2(error <= kMidRangeErrorDb, qPrintable(where));
            f.CorrectedError = std::max(f.CorrectedError, error);
            f.LeastUncertainty = std::min(f.LeastUncertainty, stated);
            f.MostUncertainty = std::max(f.MostUncertainty, stated);
            f.LeastSwr = std::min(f.LeastSwr, e.FSWR);
            f.MostSwr = std::max(f.MostSwr, e.FSWR);
            if (trueAngle >= kPhaseLowDeg && trueAngle <= kPhaseHighDeg) {
                const double phaseError = std::fabs(e.FAngle - trueAngle);
                if (phaseError > f.PhaseError)
                    worstPhase = QStringLiteral("%1 MHz: angle %2 degrees read %3")
                                     .arg(mhz, 0, 'f', 4)
                                     .arg(trueAngle, 0, 'f', 2)
                                     .arg(e.FAngle, 0, 'f', 2);
                f.PhaseError = std::max(f.PhaseError, phaseError);
                ++f.PhasePoints;
            }
        }
        qInfo(
            "uncorrected error up to %.2f dB; corrected up to %.2f dB, stated +-%.2f .. %.2f dB; SWR %.3f .. "
            "%.3f; phase error up to %.2f degrees over %d points",
            f.UncorrectedError, f.CorrectedError, f.LeastUncertainty, f.MostUncertainty, f.LeastSwr,
            f.MostSwr, f.PhaseError, f.PhasePoints);
        if (resistance == 100 && reactance == 0) {
            QVERIFY2(f.LeastSwr >= kSwr100 - kSwrTolerance && f.MostSwr <= kSwr100 + kSwrTolerance,
                     qPrintable(QStringLiteral("SWR %1 .. %2").arg(f.LeastSwr).arg(f.MostSwr)));
        }
        // Over the whole range the bridge's own error shows uncorrected; within one band it may be small.
        if (sweep == calibration)
            QVERIFY2(f.UncorrectedError >= kUncorrectedErrorAtLeastDb,
                     qPrintable(QStringLiteral("uncorrected error at most %1 dB").arg(f.UncorrectedError)));
        // A load with reactance has its angle within the detector's true range everywhere.
        if (reactance != 0) QCOMPARE(f.PhasePoints, sweep.Steps);
        if (phaseShortfall) {
            QVERIFY2(f.PhaseError <= kPhaseErrorDeg + kPhaseShortfallDeg, qPrintable(worstPhase));
            QEXPECT_FAIL(
                QTest::currentDataTag(),
                "Around 20 MHz the tracking's phase (+2.0 degrees), the source match's (+1.9) and the "
                "directivity's (+0.6) add up: the detector gives the angle without its sign, so no "
                "scalar calibration can take them out",
                Continue);
        }
        QVERIFY2(f.PhaseError <= kPhaseErrorDeg, qPrintable(worstPhase));
    }

    // Loads the calibration never saw, drawn at random over the Smith chart's useful part: the true
    // return loss lies within the stated uncertainty at kCoverage of the points or more.
    void statedUncertaintyHoldsOverHiddenLoads_data() {
        QTest::addColumn<orvi::TSweepRequest>("sweep");
        QTest::newRow("1-30 MHz, 300 steps") << orvi::TSweepRequest{1000, 30000, 300, kClock};
        QTest::newRow("14-14.35 MHz, 100 steps") << orvi::TSweepRequest{14000, 14350, 100, kClock};
        QTest::newRow("1.8-2 MHz, 100 steps") << orvi::TSweepRequest{1800, 2000, 100, kClock};
        QTest::newRow("28-29.7 MHz, 100 steps") << orvi::TSweepRequest{28000, 29700, 100, kClock};
    }
    void statedUncertaintyHoldsOverHiddenLoads() {
        QFETCH(orvi::TSweepRequest, sweep);
        uint64_t sweepIndex = 0;
        const orvi::TCalibration cal = Calibrate(sweep, sweepIndex);
        orvi::TSweepCorrection correction;
        QVERIFY(correction.Prepare(cal, sweep).empty());
        std::mt19937_64 draw(kHiddenSeed);
        // The engine's bits are the same everywhere; a distribution's are not.
        const auto unit = [](std::mt19937_64& D) { return double(D() >> 11) * 0x1.0p-53; };
        int32_t inside = 0;
        int32_t points = 0;
        int32_t infinite = 0;
        double worstMiss = 0.0;
        QString worst;
        for (int32_t n = 0; n < kHiddenLoads; ++n) {
            // |Gamma| uniform in area out to kHiddenMostReflection, any angle.
            const double rho = kHiddenMostReflection * std::sqrt(unit(draw));
            const TComplex gamma0 = std::polar(rho, 2.0 * 3.141592653589793 * unit(draw));
            const orvi::sim::TImpedance load{50.0 * (1.0 + gamma0) / (1.0 - gamma0)};
            const orvi::sim::TSweepRequest request = RequestOf(sweep);
            const std::vector<uint8_t> reply = Reply(sweep, load, sweepIndex++);
            TVNAList corrected;
            correction.Correct(reply.data(), corrected);
            for (int32_t i = 0; i < sweep.Steps; ++i) {
                const double trueLoss =
                    ReturnLoss(orvi::sim::LoadReflection(load, orvi::sim::PointHz(request, i, kClock)));
                const TVNAEntry& e = *corrected.Get(i);
                const double stated = orvi::ReturnLossUncertainty(correction.Terms(i), e.FMagnitude);
                const double error = std::fabs(e.FReturnLoss - trueLoss);
                ++points;
                infinite += !std::isfinite(stated);
                if (error <= stated)
                    ++inside;
                else if (error - stated > worstMiss) {
                    worstMiss = error - stated;
                    worst = QString::asprintf("%.1f%+.1fj ohms, %.3f MHz: return loss %.2f dB read %.2f dB, "
                                              "stated +-%.2f dB",
                                              load.Ohms.real(), load.Ohms.imag(), e.FFrequency, trueLoss,
                                              e.FReturnLoss, stated);
                }
            }
        }
        const double coverage = double(inside) / double(points);
        qInfo("%d of %d points (%.2f %%) within the stated uncertainty, %d stated infinite; worst miss %.3f "
              "dB: %s",
              inside, points, 100.0 * coverage, infinite, worstMiss, qPrintable(worst));
        QVERIFY2(coverage >= kCoverage, qPrintable(worst));
    }

    // A sweep reaching beyond the calibration's range is not corrected, and the reason says why.
    void refusesWiderSweep() {
        uint64_t sweepIndex = 0;
        const orvi::TCalibration cal = Calibrate({1000, 30000, 100, kClock}, sweepIndex);
        const orvi::TSweepRequest wider{100, 50000, 300, kClock};
        const QString expected =
            QStringLiteral("The sweep 0.1–50 MHz reaches outside the calibration's 1–30 MHz.");
        QCOMPARE(QString::fromStdString(orvi::Unusable(cal, wider)), expected);
        orvi::TSweepCorrection correction;
        QCOMPARE(QString::fromStdString(correction.Prepare(cal, wider)), expected);
        QVERIFY(!correction.Ready());
    }
};

QTEST_GUILESS_MAIN(TestCalibrationAccuracy)
} // namespace test_calibration_accuracy
#include "test_calibration_accuracy.moc"
