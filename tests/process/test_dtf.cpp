// SPDX-License-Identifier: GPL-3.0-or-later
// Distance to fault: the harmonic sweep's plan, the transform on made-up reflections, and the
// simulator's feed lines as the instrument reads them (their words through the program's conversion)
// against the lines' known lengths, edges and loss.
#include "core/conversion.h"
#include "core/dtf.h"
#include "core/request.h"
#include "core/settings.h"
#include "sim/feedline.h"
#include "sim/load.h"
#include "sim/request.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <cmath>
#include <numbers>
#include <vector>

using namespace orvi;

namespace test_dtf {

namespace {

constexpr int32_t kClock = 400000000;

// A harmonic grid's Re Γ of reflections Gamma[i] at Metres[i] (each a pure delay), points 1 .. N.
std::vector<double> Delayed(double StepHz, int32_t N, double Vf, const std::vector<double>& Metres,
                            const std::vector<double>& Gamma) {
    std::vector<double> re(static_cast<size_t>(N));
    for (int32_t k = 1; k <= N; ++k)
        for (size_t i = 0; i < Metres.size(); ++i)
            re[static_cast<size_t>(k - 1)] +=
                Gamma[i] * std::cos(4.0 * std::numbers::pi * k * StepHz * Metres[i] / (Vf * kSpeedOfLight));
    return re;
}

struct TResponse {
    TDistanceTransform Transform;
    std::vector<double> Impulse;
    std::vector<double> Step;
    std::vector<TDistancePeak> Peaks;
};

void Transform(TResponse& R, const TDistanceSettings& S, const std::vector<double>& Re, double Threshold) {
    R.Transform.Prepare(S);
    R.Impulse.assign(static_cast<size_t>(S.Samples), 0.0);
    R.Step.assign(R.Impulse.size(), 0.0);
    R.Transform.Run(Re, R.Impulse, R.Step);
    FindPeaks(R.Impulse, R.Transform.SampleMetres(), Threshold, 10, R.Peaks);
}

// The program's points of the simulated line swept on Plan: the ideal bridge's words of the request's
// own frequencies, converted as the window converts them.
std::vector<double> SweptRealParts(const sim::TFeedLine& Line, const THarmonicPlan& Plan) {
    const TRequestWords words = RequestWords(Plan.StartKHz, Plan.EndKHz, Plan.Steps, DDSStepPerKHz(kClock));
    const std::vector<uint8_t> reply = sim::BuildReply({words.Start, Plan.Steps, words.Step}, Line, kClock);
    TConversionTables tables;
    tables.Prepare(sim::kDefaultCalRL, kDegPerCount);
    std::vector<double> re(static_cast<size_t>(Plan.Steps));
    for (int32_t i = 0; i < Plan.Steps; ++i) {
        TVNAEntry e;
        tables.ConvertSample(e, reply.data() + static_cast<size_t>(i) * kBytesPerSample,
                             PointFrequencyMHz(Plan.StartKHz, Plan.EndKHz, Plan.Steps, i));
        re[static_cast<size_t>(i)] = RealPart(e);
    }
    return re;
}

TDistanceSettings SettingsOf(const THarmonicPlan& Plan, double Vf, double MaxMetres) {
    TDistanceSettings s;
    s.StepHz = Plan.StepHz;
    s.Points = Plan.Steps;
    s.VelocityFactor = Vf;
    s.MaxMetres = MaxMetres;
    s.Samples = DistanceSamples(MaxMetres, ResolutionMetres(Plan.StepHz, Plan.Steps, Vf));
    return s;
}

sim::TFeedLine Line(std::vector<sim::TLinePiece> Pieces, double Vf, sim::TLineEnd End, double EndOhms = 0) {
    sim::TFeedLine line;
    line.Pieces = std::move(Pieces);
    line.VelocityFactor = Vf;
    line.End = End;
    line.EndOhms = EndOhms;
    return line;
}

// 100 kHz steps up to 40 MHz: a distance of interest whose range (with the margin) needs a step of
// 100 kHz at VF 0.66.
constexpr double kMetresFor100kHz = 122.5;
constexpr int32_t kTop40MHz = 40100;

} // namespace

class TestDtf : public QObject {
    Q_OBJECT

private slots:
    // The default clock can't make 100 kHz exactly: the nearest whole word is 1073742, 0.016 Hz more.
    void planOf100kHzTo40MHz() {
        const THarmonicPlan plan = PlanHarmonicSweep(kMetresFor100kHz, 0.66, kClock, kTop40MHz);
        QVERIFY2(plan.Ok(), plan.Message.c_str());
        QCOMPARE(plan.StartKHz, 100);
        QCOMPARE(plan.EndKHz, 40100);
        QCOMPARE(plan.Steps, 400);
        const TRequestWords words =
            RequestWords(plan.StartKHz, plan.EndKHz, plan.Steps, DDSStepPerKHz(kClock));
        QCOMPARE(words.Start, int64_t{1073742});
        QCOMPARE(words.Step, words.Start);
        QCOMPARE(plan.StepHz, 1073742.0 * kClock / 4294967296.0);
        QVERIFY(std::fabs(plan.StepHz - 100000.0) < 0.02);
        QVERIFY(RangeMetres(plan.StepHz, 0.66) >= kRangeMargin * kMetresFor100kHz);
        QVERIFY(std::fabs(ResolutionMetres(plan.StepHz, plan.Steps, 0.66) - 0.66 * kSpeedOfLight / 80e6) <
                1e-4);
    }

    void plans_data() {
        QTest::addColumn<double>("metres");
        QTest::addColumn<double>("vf");
        QTest::addColumn<int32_t>("clock");
        QTest::addColumn<int32_t>("top");
        QTest::addColumn<int32_t>("step"); // kHz; 0: refused
        QTest::addColumn<int32_t>("steps");
        // 0.66 c / (2 x 8 x 100 m) = 123.7 kHz; 200 MHz / 123 kHz leaves 1625 steps.
        QTest::newRow("100 m, to the highest end") << 100.0 << 0.66 << kClock << kEndMaxKHz << 123 << 1625;
        QTest::newRow("long line: as many steps as a sweep has")
            << 5000.0 << 0.66 << kClock << kEndMaxKHz << 2 << 4000;
        QTest::newRow("a slow clock caps the end below 100 MHz")
            << 100.0 << 0.66 << 100000000 << kEndMaxKHz << 123 << 812;
        QTest::newRow("a top of 40 MHz") << 100.0 << 0.66 << kClock << 40000 << 123 << 324;
        QTest::newRow("velocity factor too low") << 100.0 << 0.05 << kClock << kEndMaxKHz << 0 << 0;
        QTest::newRow("velocity factor above 1") << 100.0 << 1.2 << kClock << kEndMaxKHz << 0 << 0;
        QTest::newRow("no distance") << 0.0 << 0.66 << kClock << kEndMaxKHz << 0 << 0;
        QTest::newRow("beyond a 1 kHz step") << 200000.0 << 0.66 << kClock << kEndMaxKHz << 0 << 0;
        QTest::newRow("too short for two steps") << 0.1 << 1.0 << kClock << kEndMaxKHz << 0 << 0;
        // No frequency word fits below the clock; nothing is divided by a step of 0.
        QTest::newRow("a clock of 1 kHz") << 100.0 << 0.66 << 1000 << kEndMaxKHz << 0 << 0;
        QTest::newRow("a clock of 2 kHz: 1 kHz at most") << 100.0 << 0.66 << 2000 << kEndMaxKHz << 0 << 0;
        QTest::newRow("no clock") << 100.0 << 0.66 << 0 << kEndMaxKHz << 0 << 0;
        QTest::newRow("a distance of 1e-20 m") << 1e-20 << 0.66 << kClock << kEndMaxKHz << 0 << 0;
        // 12367 m / 369.2 m: steps of 33 kHz, whose third ends at 99 kHz, below the lowest end.
        // 3 steps of 123 kHz: a resolution of 268 m, beyond the 100 m asked.
        QTest::newRow("a top that resolves less than the distance")
            << 100.0 << 0.66 << kClock << 500 << 0 << 0;
        QTest::newRow("an end below the lowest") << 369.2 << 0.66 << kClock << 100 << 0 << 0;
    }
    void plans() {
        QFETCH(double, metres);
        QFETCH(double, vf);
        QFETCH(int32_t, clock);
        QFETCH(int32_t, top);
        QFETCH(int32_t, step);
        QFETCH(int32_t, steps);
        const THarmonicPlan plan = PlanHarmonicSweep(metres, vf, clock, top);
        if (step == 0) {
            QVERIFY(!plan.Ok());
            QVERIFY(!plan.Message.empty());
            return;
        }
        QVERIFY2(plan.Ok(), plan.Message.c_str());
        QCOMPARE(plan.StartKHz, step);
        QCOMPARE(plan.Steps, steps);
        QCOMPARE(plan.EndKHz, step * (steps + 1));
        QVERIFY(CheckFrequencyWords(plan.StartKHz, plan.EndKHz, clock).empty());
        QVERIFY(RangeMetres(plan.StepHz, vf) >= kRangeMargin * metres);
        QCOMPARE(HarmonicStepHz(plan.StartKHz, plan.EndKHz, plan.Steps, clock), std::optional(plan.StepHz));
    }

    void harmonicOnlyWhenStartIsTheStep() {
        QVERIFY(HarmonicStepHz(100, 40100, 400, kClock).has_value());
        QVERIFY(!HarmonicStepHz(1000, 30000, 100, kClock).has_value());
        QVERIFY(!HarmonicStepHz(40100, 100, 400, kClock).has_value());
    }

    void window() {
        QCOMPARE(KaiserWeight(0, 400, 6.0), 1.0);
        QVERIFY(std::fabs(KaiserWeight(400, 400, 6.0) - 1.0 / std::cyl_bessel_i(0.0, 6.0)) < 1e-15);
        QCOMPARE(KaiserWeight(123, 400, 0.0), 1.0);
    }

    void dcByEvenCurve() {
        QCOMPARE(ExtrapolateToDC(std::vector<double>{0.5, 0.2, 0.1}), 0.6);
        QCOMPARE(ExtrapolateToDC(std::vector<double>{0.9, 0.2}), 1.0); // held at an open's
        // Even in frequency: a reflection at an eighth of the range, within x^4 / 6 of it.
        const double x = 2.0 * std::numbers::pi / 8.0;
        QVERIFY(std::fabs(ExtrapolateToDC(std::vector<double>{std::cos(x), std::cos(2.0 * x)}) - 1.0) <
                std::pow(x, 4) / 6.0);
        QCOMPARE(ExtrapolateToDC(std::vector<double>{-0.3}), -0.3);
    }

    // Made-up reflections, each a pure delay: a peak at each distance of the reflection's height, and
    // a step response that steps by it.
    void delayedReflections_data() {
        QTest::addColumn<double>("stepHz");
        QTest::addColumn<int32_t>("n");
        QTest::addColumn<double>("vf");
        QTest::addColumn<std::vector<double>>("metres");
        QTest::addColumn<std::vector<double>>("gamma");
        QTest::newRow("one, 100 kHz x 400")
            << 100e3 << 400 << 0.66 << std::vector<double>{12.3} << std::vector<double>{0.6};
        QTest::newRow("one, negative, VF 0.78")
            << 100e3 << 400 << 0.78 << std::vector<double>{31.7} << std::vector<double>{-0.45};
        QTest::newRow("two, 247 kHz x 800")
            << 247e3 << 800 << 0.66 << std::vector<double>{5.0, 9.0} << std::vector<double>{0.2, -0.5};
        QTest::newRow("far, 4000 points")
            << 19e3 << 4000 << 0.66 << std::vector<double>{600.0} << std::vector<double>{0.3};
    }
    void delayedReflections() {
        QFETCH(double, stepHz);
        QFETCH(int32_t, n);
        QFETCH(double, vf);
        QFETCH(std::vector<double>, metres);
        QFETCH(std::vector<double>, gamma);
        TDistanceSettings s;
        s.StepHz = stepHz;
        s.Points = n;
        s.VelocityFactor = vf;
        const double resolution = ResolutionMetres(stepHz, n, vf);
        s.MaxMetres = metres.back() + 5.0 * resolution;
        s.Samples = DistanceSamples(s.MaxMetres, resolution);
        TResponse r;
        Transform(r, s, Delayed(stepHz, n, vf, metres, gamma), 0.05);
        QCOMPARE(r.Peaks.size(), metres.size());
        for (size_t i = 0; i < metres.size(); ++i) {
            const auto p = std::find_if(r.Peaks.begin(), r.Peaks.end(), [&](const TDistancePeak& P) {
                return std::fabs(P.Metres - metres[i]) < 0.05 * resolution;
            });
            QVERIFY2(p != r.Peaks.end(), qPrintable(QString("no peak at %1 m").arg(metres[i])));
            QVERIFY2(std::fabs(p->Reflection - gamma[i]) < 0.01,
                     qPrintable(QString("%1 at %2 m").arg(p->Reflection).arg(p->Metres)));
        }
        // Halfway between the reflections and past the last, the step response holds their sum.
        double sum = 0.0;
        for (size_t i = 0; i < metres.size(); ++i) {
            sum += gamma[i];
            const double after =
                i + 1 < metres.size() ? 0.5 * (metres[i] + metres[i + 1]) : metres[i] + 3.0 * resolution;
            const auto j = static_cast<size_t>(std::lround(after / r.Transform.SampleMetres()));
            QVERIFY2(std::fabs(r.Step[j] - sum) < 0.01,
                     qPrintable(QString("step %1 at %2 m").arg(r.Step[j]).arg(after)));
        }
    }

    void peaksLargestFirst() {
        const std::vector<double> h{0.1, 0.3, 0.1, -0.2, -0.8, -0.2, 0.0, 0.5, 0.5, 0.0, 0.05, 0.9};
        std::vector<TDistancePeak> peaks;
        FindPeaks(h, 1.0, 0.15, 10, peaks);
        QCOMPARE(peaks.size(), size_t{4});
        QCOMPARE(peaks[0], (TDistancePeak{11.0, 0.9})); // the last sample, rising to it
        QCOMPARE(peaks[1], (TDistancePeak{4.0, -0.8}));
        QCOMPARE(peaks[2], (TDistancePeak{7.5, 0.5625})); // a flat top, once, between its samples
        QCOMPARE(peaks[3], (TDistancePeak{1.0, 0.3}));
        FindPeaks(h, 1.0, 0.15, 2, peaks);
        QCOMPARE(peaks.size(), size_t{2});
        const std::vector<TDistancePeak> some{{0.1, 0.9}, {9.0, -0.3}, {12.0, 0.7}};
        // The port's own reflection and a weak one are no end.
        QCOMPARE(CableEnd(some, 1.0, 20.0), std::optional(TDistancePeak{12.0, 0.7}));
        QCOMPARE(LargestPeak(some, 1.0), std::optional(TDistancePeak{12.0, 0.7}));
        QVERIFY(!CableEnd(std::vector<TDistancePeak>{{0.2, 0.9}}, 1.0, 20.0));
        QVERIFY(!LargestPeak(std::vector<TDistancePeak>{{0.2, 0.9}}, 1.0));
        // A far end just past the last sample shows as a rise to it: no length is read there, and the
        // strong peak before it is the end.
        FindPeaks(h, 1.0, 0.15, 10, peaks);
        QCOMPARE(CableEnd(peaks, 1.0, 11.0), std::optional(TDistancePeak{4.0, -0.8}));
        QVERIFY(!CableEnd(std::vector<TDistancePeak>{{0.1, 0.9}, {11.0, 0.7}}, 1.0, 11.0));
    }

    void lengthsAndLoss() {
        // A quarter wave at 7.1 MHz of VF 0.66 line is 6.97 m.
        const double quarter = 0.66 * kSpeedOfLight / 7.1e6 / 4.0;
        QVERIFY(std::fabs(ElectricalDegrees(quarter, 0.66, 7.1e6) - 90.0) < 1e-9);
        QCOMPARE(OpenLineLossDb(6.0), 3.0);
    }

    // A loss below zero is the readings' noise, not a number of the line.
    void lossText_data() {
        QTest::addColumn<double>("loss");
        QTest::addColumn<QString>("text");
        QTest::newRow("a loss") << 0.754 << "0.75 dB";
        QTest::newRow("none") << 0.0 << "0.00 dB";
        QTest::newRow("just below zero") << -0.004 << "below the readings' resolution";
        QTest::newRow("below zero") << -0.01 << "below the readings' resolution";
    }
    void lossText() {
        QFETCH(double, loss);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(LossText(loss)), text);
    }

    // The return loss of a reflection either way is that of its size; one too small to tell, or no
    // number, reads the floor.
    void returnLossOfAReflection_data() {
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("db");
        QTest::newRow("full, open") << 1.0 << 0.0;
        QTest::newRow("full, short") << -1.0 << 0.0;
        QTest::newRow("half") << 0.5 << 6.0206;
        QTest::newRow("a tenth, lower") << -0.1 << 20.0;
        QTest::newRow("at the floor") << 0.001 << 60.0;
        QTest::newRow("below the floor") << 1e-5 << kDistanceReturnLossFloorDb;
        QTest::newRow("nothing") << 0.0 << kDistanceReturnLossFloorDb;
        QTest::newRow("no number") << std::nan("") << kDistanceReturnLossFloorDb;
    }
    void returnLossOfAReflection() {
        QFETCH(double, h);
        QFETCH(double, db);
        QVERIFY2(std::fabs(DistanceReturnLossDb(h) - db) < 1e-4,
                 qPrintable(QString::number(DistanceReturnLossDb(h))));
    }

    // The CSV carries h with its sign beside |h|, and its return loss.
    void csvCarriesTheSign() {
        TDistanceSettings settings;
        settings.StepHz = 100e3;
        settings.Points = 8;
        settings.MaxMetres = 10.0;
        settings.Samples = 3;
        TDistanceTransform transform;
        transform.Prepare(settings);
        const std::vector<double> impulse{0.5, -0.25, 0.0};
        const std::vector<double> step{0.1, 0.2, 0.3};
        QCOMPARE(QString::fromStdString(DistanceCsv(transform, impulse, step)),
                 QString("distance_m,impulse_abs,step,reflection,return_loss_db\n"
                         "0.0000,0.500000,0.100000,0.500000,6.02\n"
                         "5.0000,0.250000,0.200000,-0.250000,12.04\n"
                         "10.0000,0.000000,0.300000,0.000000,60.00\n"));
    }

    void refusals() {
        TDistanceSettings s;
        s.StepHz = 100e3;
        s.Points = 400;
        QVERIFY(TDistanceTransform::Check(s).empty());
        for (auto spoil : std::initializer_list<void (*)(TDistanceSettings&)>{
                 [](TDistanceSettings& S) { S.StepHz = 0; }, [](TDistanceSettings& S) { S.Points = 0; },
                 [](TDistanceSettings& S) { S.Points = kStepsMax + 1; },
                 [](TDistanceSettings& S) { S.VelocityFactor = 0.0; },
                 [](TDistanceSettings& S) { S.MaxMetres = -1; }, [](TDistanceSettings& S) { S.Samples = 1; },
                 [](TDistanceSettings& S) { S.KaiserBeta = -1; }}) {
            TDistanceSettings bad = s;
            spoil(bad);
            QVERIFY(!TDistanceTransform::Check(bad).empty());
            TDistanceTransform t;
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.Prepare(bad));
        }
        TDistanceTransform t;
        t.Prepare(s);
        std::vector<double> re(399), out(static_cast<size_t>(s.Samples));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.Run(re, out, out));
    }

    // The simulator's lines through the ideal bridge's words and the program's conversion.
    void simulatedLines_data() {
        QTest::addColumn<sim::TFeedLine>("line");
        QTest::addColumn<double>("maxMetres"); // the distance of interest the sweep is planned for
        QTest::addColumn<int32_t>("top");
        QTest::addColumn<double>("vf");                 // the transform's
        QTest::addColumn<std::vector<double>>("edges"); // the distances where peaks must stand, in order
        QTest::addColumn<std::vector<int>>("signs");
        QTest::addColumn<double>("within"); // metres, besides one resolution
        using sim::TLineEnd;
        QTest::newRow("12.3 m into 200 ohms, 100 kHz to 40 MHz")
            << Line({{12.3, 50}}, 0.66, TLineEnd::Impedance, 200) << kMetresFor100kHz << kTop40MHz << 0.66
            << std::vector<double>{12.3} << std::vector<int>{+1} << 0.02 * 12.3;
        QTest::newRow("12.3 m of VF 0.78 read at 0.78")
            << Line({{12.3, 50}}, 0.78, TLineEnd::Impedance, 200) << kMetresFor100kHz << kTop40MHz << 0.78
            << std::vector<double>{12.3} << std::vector<int>{+1} << 0.02 * 12.3;
        QTest::newRow("30 m shorted, to 200 MHz")
            << Line({{30, 50}}, 0.66, TLineEnd::Short) << 40.0 << kEndMaxKHz << 0.66
            << std::vector<double>{30.0} << std::vector<int>{-1} << 0.02 * 30.0;
        // 5 m of 50 ohms, 1 m of 75, 6.3 m of 50 into 50 ohms: up into the 75-ohm piece, down out of it.
        QTest::newRow("a 75-ohm piece from 5 to 6 m")
            << Line({{5, 50}, {1, 75}, {6.3, 50}}, 0.66, TLineEnd::Impedance, 50) << 20.0 << kEndMaxKHz
            << 0.66 << std::vector<double>{5.0, 6.0} << std::vector<int>{+1, -1} << 0.1;
    }
    void simulatedLines() {
        QFETCH(sim::TFeedLine, line);
        QFETCH(double, maxMetres);
        QFETCH(int32_t, top);
        QFETCH(double, vf);
        QFETCH(std::vector<double>, edges);
        QFETCH(std::vector<int>, signs);
        QFETCH(double, within);
        const THarmonicPlan plan = PlanHarmonicSweep(maxMetres, vf, kClock, top);
        QVERIFY2(plan.Ok(), plan.Message.c_str());
        const double resolution = ResolutionMetres(plan.StepHz, plan.Steps, vf);
        TResponse r;
        Transform(r, SettingsOf(plan, vf, 2.0 * edges.back()), SweptRealParts(line, plan), 0.05);
        QVERIFY(r.Peaks.size() >= edges.size());
        // The largest peaks are the edges, in distance order, of their signs.
        std::vector<TDistancePeak> largest(r.Peaks.begin(),
                                           r.Peaks.begin() + static_cast<long>(edges.size()));
        std::sort(largest.begin(), largest.end(),
                  [](const TDistancePeak& A, const TDistancePeak& B) { return A.Metres < B.Metres; });
        for (size_t i = 0; i < edges.size(); ++i) {
            const TDistancePeak& p = largest[i];
            const QString what = QString("peak %1 at %2 m (%3), resolution %4 m")
                                     .arg(i)
                                     .arg(p.Metres)
                                     .arg(p.Reflection)
                                     .arg(resolution);
            QVERIFY2(std::fabs(p.Metres - edges[i]) <= std::min(resolution, within), qPrintable(what));
            QVERIFY2((p.Reflection > 0) == (signs[i] > 0), qPrintable(what));
        }
        if (edges.size() == 1) {
            const std::optional<TDistancePeak> end =
                CableEnd(r.Peaks, resolution, r.Transform.Distance(r.Transform.Settings().Samples - 1));
            QVERIFY(end);
            QCOMPARE(end->Metres, largest.front().Metres);
        }
    }

    // The same sweep read at another velocity factor: every distance scales with it.
    void velocityFactorScalesEveryDistance() {
        const sim::TFeedLine line = Line({{5, 50}, {1, 75}, {6.3, 50}}, 0.66, sim::TLineEnd::Short);
        const THarmonicPlan plan = PlanHarmonicSweep(20.0, 0.66, kClock, kEndMaxKHz);
        const std::vector<double> re = SweptRealParts(line, plan);
        TResponse at66;
        TResponse at78;
        Transform(at66, SettingsOf(plan, 0.66, 20.0), re, 0.05);
        Transform(at78, SettingsOf(plan, 0.78, 20.0 * 0.78 / 0.66), re, 0.05);
        QVERIFY(at66.Peaks.size() >= 3); // the two edges and the short, and echoes between them
        QCOMPARE(at78.Peaks.size(), at66.Peaks.size());
        for (size_t i = 0; i < at66.Peaks.size(); ++i) {
            QVERIFY(std::fabs(at78.Peaks[i].Metres - at66.Peaks[i].Metres * 0.78 / 0.66) < 1e-9);
            QVERIFY(std::fabs(at78.Peaks[i].Reflection - at66.Peaks[i].Reflection) < 1e-9);
        }
    }

    // An open 30 m line: half the return loss read at each point against the model's loss.
    void openLineLoss_data() {
        QTest::addColumn<double>("dbPer100m");
        QTest::addColumn<int32_t>("startKHz");
        QTest::addColumn<int32_t>("endKHz");
        QTest::newRow("2 dB/100 m, 1-30 MHz") << 2.0 << 1000 << 30000;
        QTest::newRow("6 dB/100 m, 1-60 MHz") << 6.0 << 1000 << 60000;
        QTest::newRow("0.5 dB/100 m, 0.1-10 MHz") << 0.5 << 100 << 10000;
    }
    void openLineLoss() {
        QFETCH(double, dbPer100m);
        QFETCH(int32_t, startKHz);
        QFETCH(int32_t, endKHz);
        sim::TFeedLine line = Line({{30, 50}}, 0.66, sim::TLineEnd::Open);
        line.DbPer100mAt10MHz = dbPer100m;
        constexpr int32_t kSteps = 300;
        const TRequestWords words = RequestWords(startKHz, endKHz, kSteps, DDSStepPerKHz(kClock));
        const sim::TSweepRequest request{words.Start, kSteps, words.Step};
        const std::vector<uint8_t> reply = sim::BuildReply(request, line, kClock);
        TConversionTables tables;
        tables.Prepare(sim::kDefaultCalRL, kDegPerCount);
        TVNAList points;
        for (int32_t i = 0; i < kSteps; ++i)
            tables.ConvertSample(*points.CreateAndAdd(),
                                 reply.data() + static_cast<size_t>(i) * kBytesPerSample,
                                 PointFrequencyMHz(startKHz, endKHz, kSteps, i));
        std::vector<double> losses;
        OpenLineLosses(points, losses);
        QCOMPARE(losses.size(), size_t{kSteps});
        double worst = 0.0;
        for (int32_t i = 0; i < kSteps; ++i) {
            const double truth = sim::FeedLineLossDb(line, sim::PointHz(request, i, kClock));
            worst = std::max(worst, std::fabs(losses[static_cast<size_t>(i)] - truth));
        }
        QVERIFY2(worst <= 0.3, qPrintable(QString("worst %1 dB").arg(worst)));
    }
};

QTEST_GUILESS_MAIN(TestDtf)
} // namespace test_dtf
#include "test_dtf.moc"
