// SPDX-License-Identifier: GPL-3.0-or-later
// The Smith chart's geometry and the line about a point on it, without widgets.
#include "core/conversion.h"
#include "core/smithchart.h"
#include "tests/metatypes.h"

#include <QtTest>
#include <cmath>
#include <complex>

using namespace orvi;

namespace test_smithchart {

namespace {

// The parameter is a complex impedance, though its type is the one for reflections. 100 ohms gives
// 50 / 150 = 1/3, and 0 ohms gives -1.
TGamma OfImpedance(TGamma Ohms) {
    return (Ohms - kReferenceOhms) / (Ohms + kReferenceOhms);
}

// The tolerance is absolute and covers only rounding, which suits circles of about unit size.
bool OnCircle(TGamma Gamma, const TChartCircle& Circle) {
    return std::fabs(std::abs(Gamma - Circle.Centre) - Circle.Radius) < 1e-12;
}

// The same for a point worked out through an admittance, rounded on the way.
bool NearCircle(TGamma Gamma, const TChartCircle& Circle) {
    return std::fabs(std::abs(Gamma - Circle.Centre) - Circle.Radius) < 1e-9;
}

// A point read from a reflection of that R and |X|.
TVNAEntry EntryOf(double MHz, TGamma Ohms) {
    // Only the size of the angle goes into the entry, so 55 + j12.3 and 55 - j12.3 make the same
    // point. The sign of X has to be told separately.
    const TGamma g = OfImpedance(Ohms);
    TVNAEntry e;
    DeriveFromReflection(e, std::abs(g), std::fabs(std::arg(g)) * kDegPerRad, MHz);
    return e;
}

} // namespace

class TestSmithChart : public QObject {
    Q_OBJECT

private slots:
    void frameFitsTheArea_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("centreX");
        QTest::addColumn<double>("centreY");
        QTest::addColumn<double>("radius");
        // The radius is half the shorter side less the margin of 28: 200 - 28 = 172. The centre is
        // on a half pixel.
        QTest::newRow("square") << 400.0 << 400.0 << 200.5 << 200.5 << 172.0;
        QTest::newRow("wide") << 600.0 << 300.0 << 300.5 << 150.5 << 122.0;
        QTest::newRow("tall") << 300.0 << 500.0 << 150.5 << 250.5 << 122.0;
        // Odd sides are halved to whole pixels first: 401 gives 200, so the centre is 200.5, and
        // 361 gives 180 - 28 = 152 for the radius.
        QTest::newRow("odd") << 401.0 << 361.0 << 200.5 << 180.5 << 152.0;
        // Half the side less the margin would be 20 - 28 = -8; the radius stops at 0 instead.
        QTest::newRow("too small") << 40.0 << 40.0 << 20.5 << 20.5 << 0.0;
    }
    void frameFitsTheArea() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, centreX);
        QFETCH(double, centreY);
        QFETCH(double, radius);
        const TSmithFrame f = SmithFrameFor(width, height, 28.0);
        QCOMPARE(f.CentreX, centreX);
        QCOMPARE(f.CentreY, centreY);
        QCOMPARE(f.Radius, radius);
    }

    // 50 ohms at the centre, a short at the left edge, an open at the right, inductive above the
    // axis, capacitive below; 100 ohms a third of the way to the right edge.
    void placesOfKnownLoads_data() {
        QTest::addColumn<TGamma>("gamma");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // Frame: centre (300, 200), radius 150.
        QTest::newRow("50 ohms") << OfImpedance(50.0) << 300.0 << 200.0;
        QTest::newRow("short") << OfImpedance(0.0) << 150.0 << 200.0;
        // No finite impedance reflects exactly 1, so the open is given as a reflection.
        QTest::newRow("open") << TGamma(1.0, 0.0) << 450.0 << 200.0;
        QTest::newRow("100 ohms") << OfImpedance(100.0) << 350.0 << 200.0;
        // (j50 - 50) / (j50 + 50) is j, the top of the circle. Y grows downwards, so it lies at
        // 200 - 150 = 50.
        QTest::newRow("+j50 ohms") << OfImpedance(TGamma(0.0, 50.0)) << 300.0 << 50.0;
        QTest::newRow("-j50 ohms") << OfImpedance(TGamma(0.0, -50.0)) << 300.0 << 350.0;
    }
    void placesOfKnownLoads() {
        QFETCH(TGamma, gamma);
        QFETCH(double, x);
        QFETCH(double, y);
        const TSmithFrame frame{300.0, 200.0, 150.0};
        const TChartPoint p = ChartPoint(gamma, frame);
        QVERIFY(std::fabs(p.X - x) < 1e-9 && std::fabs(p.Y - y) < 1e-9);
    }

    void hundredOhmsLieOnTheSwrTwoCircle() {
        QVERIFY(OnCircle(OfImpedance(100.0), SwrCircle(2.0)));
        // 25 ohms reflects -25 / 75 = -1/3, the circle's crossing left of the centre, opposite 100
        // ohms at +1/3.
        QVERIFY(OnCircle(OfImpedance(25.0), SwrCircle(2.0)));
        QVERIFY(!OnCircle(OfImpedance(150.0), SwrCircle(2.0)));
        // 100 / 200 = 1/2, which equals (3 - 1) / (3 + 1), the radius for SWR 3.
        QVERIFY(OnCircle(OfImpedance(150.0), SwrCircle(3.0)));
    }

    // Every impedance of that resistance (or reactance) lies on its circle.
    void circlesHoldTheirImpedances() {
        for (double r : kChartResistances)
            for (double x : {-500.0, -50.0, -3.0, 0.0, 7.0, 50.0, 900.0})
                QVERIFY2(OnCircle(OfImpedance(TGamma(r, x)), ResistanceCircle(r)),
                         qPrintable(QString("R %1, X %2").arg(r).arg(x)));
        // Zero is not in this list: the points without reactance lie on the straight axis, which
        // has no finite radius.
        for (double x : kChartReactances)
            for (double sx : {x, -x})
                for (double r : {0.0, 5.0, 50.0, 400.0})
                    QVERIFY2(OnCircle(OfImpedance(TGamma(r, sx)), ReactanceCircle(sx)),
                             qPrintable(QString("R %1, X %2").arg(r).arg(sx)));
        // The chart's lines, in multiples of 50 ohms.
        QCOMPARE(kChartResistances,
                 (std::array<double, 6>{0.0, 0.2 * 50, 0.5 * 50, 50.0, 2 * 50.0, 5 * 50.0}));
        QCOMPARE(kChartReactances, (std::array<double, 5>{0.2 * 50, 0.5 * 50, 50.0, 2 * 50.0, 5 * 50.0}));
    }

    // Every impedance of that Q lies on its arc, on the side of its sign; every admittance of that
    // conductance (or susceptance) on its circle.
    void qArcsAndAdmittanceCirclesHoldTheirPoints() {
        for (double q : kChartQs)
            for (double r : {1.0, 10.0, 50.0, 300.0})
                for (TSign sign : {TSign::Positive, TSign::Negative}) {
                    const double x = (sign == TSign::Positive ? 1.0 : -1.0) * q * r;
                    QVERIFY2(NearCircle(OfImpedance(TGamma(r, x)), QCircle(q, sign)),
                             qPrintable(QString("Q %1, R %2, X %3").arg(q).arg(r).arg(x)));
                    QVERIFY(!NearCircle(OfImpedance(TGamma(r, -x)), QCircle(q, sign)));
                }
        for (double s : {0.004, 0.01, 0.02, 0.04, 0.1, 0.3}) {
            for (double b : {-0.1, -0.01, 0.0, 0.003, 0.05})
                QVERIFY2(NearCircle(OfImpedance(1.0 / TGamma(s, b)), ConductanceCircle(s)),
                         qPrintable(QString("G %1, B %2").arg(s).arg(b)));
            for (double b : {s, -s})
                for (double g : {0.0, 0.004, 0.02, 0.2})
                    QVERIFY2(NearCircle(OfImpedance(1.0 / TGamma(g, b)), SusceptanceCircle(b)),
                             qPrintable(QString("G %1, B %2").arg(g).arg(b)));
        }
        // The admittance grid at the impedance grid's normalised values.
        for (size_t k = 0; k < kChartSiemens.size(); ++k)
            QVERIFY(std::fabs(kChartSiemens[k] * 50.0 - kChartResistances[k + 1] / 50.0) < 1e-12);
        // A shunt capacitor's susceptance (positive B) lies below the axis.
        QVERIFY(OfImpedance(1.0 / TGamma(0.02, 0.01)).imag() < 0.0);
    }

    // Zoomed about a place, the reflection under it stays there; the factor stays within its bounds and
    // 1 is the whole chart again.
    void zoomKeepsThePlaceUnderTheMouse_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("by");
        QTest::newRow("centre, in") << 250.5 << 250.5 << 2.0;
        QTest::newRow("off centre, in") << 300.0 << 180.0 << 2.0;
        QTest::newRow("near the edge, in by 4") << 60.0 << 260.0 << 4.0;
    }
    void zoomKeepsThePlaceUnderTheMouse() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, by);
        const TSmithFrame whole = SmithFrameFor(501, 501, 28);
        const TGamma under = (TGamma(x, -y) - TGamma(whole.CentreX, -whole.CentreY)) / whole.Radius;
        const TSmithZoom z = ZoomAbout(whole, {}, x, y, by);
        QCOMPARE(z.Factor, by);
        const TSmithFrame zoomed = ZoomedFrame(whole, z);
        QCOMPARE(zoomed.Radius, whole.Radius * by);
        const TChartPoint p = ChartPoint(under, zoomed);
        QVERIFY2(std::hypot(p.X - x, p.Y - y) < 1e-9, qPrintable(QString("%1, %2").arg(p.X).arg(p.Y)));
        QVERIFY(std::abs(GammaAt(x, y, zoomed) - under) < 1e-12);
        // Out again to the whole chart, and no further; in no further than the most.
        QCOMPARE(ZoomAbout(whole, z, x, y, 1.0 / by / 2.0), TSmithZoom{});
        QCOMPARE(ZoomAbout(whole, z, x, y, 1000.0).Factor, kSmithMaxZoom);
    }

    void signedGammaMirrorsTheNegative() {
        const TGamma upper = std::polar(0.5, 60.0 / kDegPerRad);
        QVERIFY(std::abs(SignedGamma(0.5, 60.0, TSign::Positive) - upper) < 1e-15);
        QVERIFY(std::abs(SignedGamma(0.5, 60.0, TSign::Negative) - std::conj(upper)) < 1e-15);
        // An untold sign takes the upper half, the same place as a positive one.
        QVERIFY(std::abs(SignedGamma(0.5, 60.0, TSign::None) - upper) < 1e-15);
    }

    void pointText_data() {
        QTest::addColumn<TGamma>("ohms");
        QTest::addColumn<TToldSign>("told");
        QTest::addColumn<QString>("text");
        // 14 MHz: 12.3 ohms is 0.140 uH or 924.2 pF.
        QTest::newRow("inductive, sure")
            << TGamma(55.0, 12.3) << TToldSign{TSign::Positive, TSignGrade::Sure, 1.0}
            << QString("14.000 MHz   55.00 + j12.30 Ω   L 0.140 µH   sure");
        QTest::newRow("capacitive, probable")
            << TGamma(55.0, -12.3) << TToldSign{TSign::Negative, TSignGrade::Probable, 0.7}
            << QString("14.000 MHz   55.00 − j12.30 Ω   C 924.24 pF   probable");
        QTest::newRow("unknown")
            << TGamma(55.0, 12.3) << TToldSign{}
            << QString("14.000 MHz   55.00 ± j12.30 Ω   L 0.140 µH or C 924.24 pF   sign unknown");
        QTest::newRow("no reactance")
            << TGamma(100.0, 0.0) << TToldSign{}
            << QString("14.000 MHz   100.00 ± j0.00 Ω   L 0.000 µH or C ∞ pF   sign unknown");
        QTest::newRow("steps too coarse")
            << TGamma(55.0, 12.3) << TToldSign{TSign::None, TSignGrade::Unknown, 0.0, TSignWhy::CoarseSteps}
            << QString("14.000 MHz   55.00 ± j12.30 Ω   L 0.140 µH or C 924.24 pF   sign unknown: steps too "
                       "coarse to tell the sign here: sweep more steps");
        QTest::newRow("the bridge's errors")
            << TGamma(55.0, 12.3) << TToldSign{TSign::None, TSignGrade::Unknown, 0.0, TSignWhy::BridgeErrors}
            << QString("14.000 MHz   55.00 ± j12.30 Ω   L 0.140 µH or C 924.24 pF   sign unknown: without a "
                       "calibration the bridge's own errors could turn the reading so: calibrate");
        // 0.1 ohms: 0.00114 uH and 113682 pF, too few digits and too many, in nH and nF.
        QTest::newRow("small reactance: nH and nF")
            << TGamma(50.0, 0.1) << TToldSign{}
            << QString("14.000 MHz   50.00 ± j0.10 Ω   L 1.14 nH or C 114 nF   sign unknown");
    }
    void pointText() {
        QFETCH(TGamma, ohms);
        QFETCH(TToldSign, told);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(PointText(EntryOf(14.0, ohms), told)), text);
    }
};

QTEST_APPLESS_MAIN(TestSmithChart)
} // namespace test_smithchart
#include "test_smithchart.moc"
