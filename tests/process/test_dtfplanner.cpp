// SPDX-License-Identifier: GPL-3.0-or-later
// The distance-to-fault planner without its view: what it keeps when the plan's check or the window
// refuses a plan, when it gives the window's range back, and which sweeps on screen of the simulator's
// line it transforms.
#include "core/conversion.h"
#include "core/dtf.h"
#include "core/request.h"
#include "core/settings.h"
#include "session/dtfplanner.h"
#include "sim/feedline.h"
#include "sim/load.h"
#include "sim/request.h"

#include <QtTest>
#include <cmath>
#include <string>
#include <vector>

namespace test_dtfplanner {

namespace {

constexpr int32_t kClock = 400000000;
constexpr int32_t kTopKHz = 60000;

// The window's side of the planner: the refusal it gives every band, and what it was asked.
struct TWindow {
    std::string Refusal;
    int Taken = 0;
    int Released = 0;
};

TDtfPlanner PlannerOn(TWindow& Window) {
    return TDtfPlanner([] { return kClock; },
                       [&Window](const orvi::TNarrowBand&) {
                           ++Window.Taken;
                           return Window.Refusal;
                       },
                       [&Window] { ++Window.Released; });
}

orvi::TSweepRequest RequestOf(const orvi::THarmonicPlan& Plan) {
    return {Plan.StartKHz, Plan.EndKHz, Plan.Steps, kClock};
}

// The first Points points of the simulated line swept on Request: the ideal bridge's words of the
// request's own frequencies, converted as the window converts them.
void Swept(const orvi::sim::TFeedLine& Line, const orvi::TSweepRequest& Request, int32_t Points,
           TVNAList& Out) {
    const orvi::TRequestWords words = orvi::RequestWords(Request);
    const std::vector<uint8_t> reply =
        orvi::sim::BuildReply({words.Start, Request.Steps, words.Step}, Line, kClock);
    orvi::TConversionTables tables;
    tables.Prepare(orvi::sim::kDefaultCalRL, orvi::kDegPerCount);
    Out.ClearAndFree();
    for (int32_t i = 0; i < Points; ++i)
        tables.ConvertSample(*Out.CreateAndAdd(),
                             reply.data() + static_cast<size_t>(i) * orvi::kBytesPerSample,
                             orvi::PointFrequencyMHz(Request.StartKHz, Request.EndKHz, Request.Steps, i));
}

// 10 m of coax, open at its far end.
orvi::sim::TFeedLine OpenLine() {
    orvi::sim::TFeedLine line;
    line.Pieces = {{10.0, 50.0}};
    line.VelocityFactor = orvi::kDefaultVelocityFactor;
    line.End = orvi::sim::TLineEnd::Open;
    return line;
}

} // namespace

class TestDtfPlanner : public QObject {
    Q_OBJECT

private slots:
    // A plan refused by its own check never reaches the window; one the window refuses is not kept.
    // Either way the plan swept before stays, with the choices it was made for.
    void refusedPlanKeepsTheOneBefore_data() {
        QTest::addColumn<double>("metres");
        QTest::addColumn<double>("vf");
        QTest::addColumn<int32_t>("top");
        QTest::addColumn<QString>("window"); // the window's refusal
        QTest::addColumn<bool>("planRefuses");
        QTest::newRow("taken") << 30.0 << 0.8 << 50000 << "" << false;
        QTest::newRow("velocity factor below bounds") << 30.0 << 0.05 << kTopKHz << "" << true;
        QTest::newRow("distance too short for a step") << 0.001 << 0.66 << kTopKHz << "" << true;
        QTest::newRow("top leaves too few steps") << 30.0 << 0.66 << 1000 << "" << true;
        QTest::newRow("window refuses") << 30.0 << 0.8 << 50000 << "The end frequency is refused." << false;
    }
    void refusedPlanKeepsTheOneBefore() {
        QFETCH(double, metres);
        QFETCH(double, vf);
        QFETCH(int32_t, top);
        QFETCH(QString, window);
        QFETCH(bool, planRefuses);
        TWindow side;
        TDtfPlanner planner = PlannerOn(side);
        QCOMPARE(planner.Replan(50.0, 0.66, kTopKHz), std::string());
        const orvi::THarmonicPlan before = planner.Plan();
        QVERIFY(before.Steps > 0);

        side.Refusal = window.toStdString();
        const orvi::THarmonicPlan asked = orvi::PlanHarmonicSweep(metres, vf, kClock, top);
        QCOMPARE(!asked.Ok(), planRefuses);
        const std::string refusal = planner.Replan(metres, vf, top);
        const bool taken = !planRefuses && window.isEmpty();
        QCOMPARE(refusal, planRefuses ? asked.Message : side.Refusal);
        QCOMPARE(side.Taken, planRefuses ? 1 : 2);
        QVERIFY(planner.Sweeping());
        QCOMPARE(planner.DistanceMetres(), taken ? metres : 50.0);
        QCOMPARE(planner.VelocityFactor(), taken ? vf : 0.66);
        QCOMPARE(planner.TopKHz(), taken ? top : kTopKHz);
        const orvi::THarmonicPlan& kept = taken ? asked : before;
        QCOMPARE(planner.Plan().StartKHz, kept.StartKHz);
        QCOMPARE(planner.Plan().EndKHz, kept.EndKHz);
        QCOMPARE(planner.Plan().Steps, kept.Steps);
    }

    // The window's range is given back once, and only while the plan has it.
    void givesBackOnlyWhatItHas() {
        TWindow side;
        TDtfPlanner planner = PlannerOn(side);
        planner.GiveBack();
        QCOMPARE(side.Released, 0);
        QCOMPARE(planner.Replan(30.0, 0.66, kTopKHz), std::string());
        planner.GiveBack();
        planner.GiveBack();
        QCOMPARE(side.Released, 1);
        QVERIFY(!planner.Sweeping());
        QCOMPARE(planner.Replan(30.0, 0.66, kTopKHz), std::string());
        planner.TakenOver();
        QVERIFY(!planner.Sweeping());
        planner.GiveBack();
        QCOMPARE(side.Released, 1);
        QCOMPARE(planner.Replan(30.0, 0.66, kTopKHz), std::string());
        planner.GiveBack();
        QCOMPARE(side.Released, 2);
    }

    // Only a sweep of its own points on a harmonic grid is transformed; the losses are read from any.
    // A sweep that is not transformed leaves no peaks, no far end and no cable length, even after one
    // that had them.
    void transformsOnlyAHarmonicSweep_data() {
        QTest::addColumn<int32_t>("startSteps"); // the start in steps of the plan
        QTest::addColumn<bool>("downward");
        QTest::addColumn<int32_t>("missing"); // points short of the request's steps
        QTest::addColumn<bool>("transformed");
        QTest::newRow("the plan's sweep") << 1 << false << 0 << true;
        QTest::newRow("starting two steps up") << 2 << false << 0 << false;
        QTest::newRow("downward") << 1 << true << 0 << false;
        QTest::newRow("a point short") << 1 << false << 1 << false;
    }
    void transformsOnlyAHarmonicSweep() {
        QFETCH(int32_t, startSteps);
        QFETCH(bool, downward);
        QFETCH(int32_t, missing);
        QFETCH(bool, transformed);
        TWindow side;
        TDtfPlanner planner = PlannerOn(side);
        QCOMPARE(planner.Replan(30.0, orvi::kDefaultVelocityFactor, kTopKHz), std::string());
        planner.SetDegreesMHz(25.0);
        const orvi::TSweepRequest plan = RequestOf(planner.Plan());
        TVNAList points;
        Swept(OpenLine(), plan, plan.Steps, points);
        planner.Take(points, plan);
        planner.MeasureCableLength();
        QVERIFY(planner.CableLength());

        orvi::TSweepRequest request = plan;
        request.StartKHz = startSteps * plan.StartKHz;
        request.EndKHz = plan.EndKHz + (startSteps - 1) * plan.StartKHz;
        if (downward) std::swap(request.StartKHz, request.EndKHz);
        Swept(OpenLine(), request, request.Steps - missing, points);
        planner.Take(points, request);
        planner.MeasureCableLength();
        QCOMPARE(planner.Transformed(), transformed);
        QCOMPARE(planner.Losses().size(), static_cast<size_t>(points.Count()));
        QCOMPARE(planner.Peaks().empty(), !transformed);
        QCOMPARE(planner.FarEnd().has_value(), transformed);
        QCOMPARE(planner.CableLength().has_value(), transformed);
        if (!transformed) return;
        const double metres = planner.CableLength()->Metres;
        QVERIFY2(std::fabs(metres - 10.0) < planner.ResolutionMetres(), qPrintable(QString::number(metres)));
        QVERIFY(planner.CableLength()->Reflection > 0.0);
        // 360 degrees per wavelength on the line, at the frequency set and the velocity factor in use.
        const double wavelength = orvi::kDefaultVelocityFactor * orvi::kSpeedOfLight / 25e6;
        QVERIFY(std::fabs(planner.ElectricalDegrees() - 360.0 * metres / wavelength) < 1e-9);
        // A marker's sample is held to the samples there are.
        QCOMPARE(planner.SampleNear(-5.0), size_t{0});
        QCOMPARE(planner.SampleNear(planner.Distance(3)), size_t{3});
        QCOMPARE(planner.SampleNear(1e6), planner.Impulse().size() - 1);
    }
};

QTEST_APPLESS_MAIN(TestDtfPlanner)
} // namespace test_dtfplanner
#include "test_dtfplanner.moc"
