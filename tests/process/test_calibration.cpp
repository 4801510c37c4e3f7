// SPDX-License-Identifier: GPL-3.0-or-later
// The scalar open/short/load calibration: the correction of a point, its floor and uncertainty, the
// interpolation between calibration points, when a calibration corrects a sweep, the correction of a
// whole sweep, the averaging of a standard's sweeps and the replacement of one standard.
#include "core/calibration.h"
#include "core/conversion.h"
#include "core/vnalist.h"
#include "sim/model.h"

#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace test_calibration {

namespace {

using orvi::TStandard;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kClock = 400000000;
constexpr orvi::TSweepRequest kSweep{1000, 30000, 100, kClock};
// With this R.L. calibration a magnitude word of 340 reads exactly 0 dB: an ideal open and short.
constexpr double kCalZeroDb = 0.078125;
constexpr const char* kDate = "2026-12-17T10:00:00Z";

// |reflection| of a magnitude word (an average may lie between words) as the uncorrected conversion
// reads it with that R.L. calibration.
double Rho(double Word, double CalRL = 0.0) {
    return orvi::MagnitudeFromReturnLoss(Word * orvi::kDbPerCount - orvi::kDbOffset + CalRL);
}

struct TReading {
    double Magnitude;
    double Phase;
};
using TReadingOf = std::function<TReading(TStandard, size_t)>;

// A calibration of Sweep with every standard, reading ReadingOf(standard, point).
orvi::TCalibration Made(const orvi::TSweepRequest& Sweep, const TReadingOf& ReadingOf) {
    orvi::TCalibration cal;
    cal.Version = "0.1.0";
    cal.Date = kDate;
    cal.Sweep = Sweep;
    for (int32_t i = 0; i < Sweep.Steps; ++i)
        cal.FrequencyMHz.push_back(orvi::PointFrequencyMHz(Sweep.StartKHz, Sweep.EndKHz, Sweep.Steps, i));
    for (TStandard s : orvi::kAllStandards) {
        auto& r = cal.Standards[size_t(s)];
        for (size_t i = 0; i < cal.FrequencyMHz.size(); ++i) {
            r.Magnitude.push_back(ReadingOf(s, i).Magnitude);
            r.Phase.push_back(ReadingOf(s, i).Phase);
        }
    }
    return cal;
}

// The same words at every frequency.
orvi::TCalibration Flat(TReading Open, TReading Short, TReading Load,
                        const orvi::TSweepRequest& Sweep = kSweep) {
    return Made(Sweep, [=](TStandard S, size_t) {
        return S == TStandard::Open ? Open : S == TStandard::Short ? Short : Load;
    });
}

// The instrument's reply of these (magnitude, phase) words.
std::vector<uint8_t> ReplyOf(const std::vector<std::pair<int32_t, int32_t>>& Words) {
    std::vector<uint8_t> reply(Words.size() * orvi::kBytesPerSample);
    for (size_t i = 0; i < Words.size(); ++i)
        orvi::sim::EncodeSample({uint16_t(Words[i].second), uint16_t(Words[i].first)},
                                reply.data() + i * orvi::kBytesPerSample);
    return reply;
}

bool Near(double Actual, double Expected, double Relative) {
    if (std::isinf(Expected)) return Actual == Expected;
    return std::fabs(Actual - Expected) <= Relative * std::max(std::fabs(Expected), 1e-300);
}

} // namespace

#define QVERIFY_NEAR(actual, expected, relative)                                                             \
    QVERIFY2(Near(actual, expected, relative), qPrintable(QStringLiteral("%1 is %2, expected %3")            \
                                                              .arg(#actual)                                  \
                                                              .arg(actual, 0, 'g', 17)                       \
                                                              .arg(expected, 0, 'g', 17)))

class TestCalibration : public QObject {
    Q_OBJECT

private slots:
    // A standard that plainly reads as another is refused with the reason; one as the instrument reads
    // it is taken. Flat words: an open and a short of 340 (0 dB) at 0 and 180 degrees, a load 852
    // (30 dB below). The standards held besides the one judged are as listed; "-" for none.
    void standardRefusal_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("held"); // the other standards present: o, s, l
        QTest::addColumn<double>("magnitude");
        QTest::addColumn<double>("phase");
        QTest::addColumn<QString>("refusal"); // its start; empty: taken
        const int open = int(TStandard::Open);
        const int shorted = int(TStandard::Short);
        const int load = int(TStandard::Load);
        QTest::newRow("an open alone") << open << "" << 340.0 << 0.0 << "";
        QTest::newRow("a short with the open") << shorted << "o" << 340.0 << 1023.0 << "";
        QTest::newRow("a load with both") << load << "os" << 852.0 << 500.0 << "";
        QTest::newRow("a load alone") << load << "" << 852.0 << 500.0 << "";
        QTest::newRow("a perfect load alone: the word's end, no rail") << load << "" << 1023.0 << 0.0 << "";
        QTest::newRow("an open 1.5 dB low, the typical bridge's tracking")
            << open << "sl" << 366.0 << 20.0 << "";
        QTest::newRow("the load with an open on the port, alone")
            << load << "" << 340.0 << 0.0
            << "The load reflects nearly as much as full reflection (within 6 dB)";
        QTest::newRow("the load with an open on the port")
            << load << "os" << 340.0 << 0.0 << "The load reflects nearly as much as the open and the short";
        QTest::newRow("the load with 12 ohms on the port: 4.4 dB")
            << load << "os" << 415.0 << 1023.0
            << "The load reflects nearly as much as the open and the short";
        QTest::newRow("every word 0") << load << "os" << 0.0 << 0.0 << "The load reads a magnitude word of 0";
        QTest::newRow("the open, every word 0")
            << open << "" << 0.0 << 0.0 << "The open reads a magnitude word of 0";
        QTest::newRow("an open with the load on the port")
            << open << "" << 852.0 << 500.0
            << "The open reads a return loss above 15 dB at 100 of 100 points";
        QTest::newRow("a short with the load on the port")
            << shorted << "ol" << 852.0 << 500.0 << "The short reads a return loss above 15 dB";
        QTest::newRow("the short as the open")
            << shorted << "o" << 340.0 << 20.0 << "The short reads as the open: their phases lie within 10°";
        QTest::newRow("the short 8 dB below the open")
            << shorted << "o" << 477.0 << 1023.0 << "The short and the open differ by more than 6 dB";
    }
    void standardRefusal() {
        QFETCH(int, which);
        QFETCH(QString, held);
        QFETCH(double, magnitude);
        QFETCH(double, phase);
        QFETCH(QString, refusal);
        const auto standard = TStandard(which);
        orvi::TCalibration cal = Flat({340, 0}, {340, 1023}, {852, 500});
        for (TStandard s : orvi::kAllStandards) {
            auto& r = cal.Standards[size_t(s)];
            if (s == standard) {
                std::fill(r.Magnitude.begin(), r.Magnitude.end(), magnitude);
                std::fill(r.Phase.begin(), r.Phase.end(), phase);
            } else if (!held.contains(QChar(orvi::StandardName(s)[0]))) {
                r = {};
            }
        }
        const QString got = QString::fromStdString(orvi::StandardRefusal(cal, standard));
        QVERIFY2(refusal.isEmpty() ? got.isEmpty() : got.startsWith(refusal), qPrintable(got));
    }

    // What the status line and the export say of a calibration correcting a sweep: its floor, the worst
    // stated uncertainty rounded up, the points without a bound, and a poor floor called so.
    void qualityTexts_data() {
        QTest::addColumn<double>("floorSWR");
        QTest::addColumn<QList<double>>("uncertainty");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("warning");
        QTest::newRow("the typical bridge")
            << 1.0312 << QList<double>{0.61, 0.7201, 0.65} << "floor SWR 1.03, R.L. ±0.73 dB at worst"
            << "";
        QTest::newRow("a match within the floor")
            << 1.0312 << QList<double>{kInf, 0.7, kInf}
            << "floor SWR 1.03, R.L. ±0.70 dB at worst (2 points within the floor)"
            << "";
        QTest::newRow("one point within the floor")
            << 1.0312 << QList<double>{kInf, 0.7}
            << "floor SWR 1.03, R.L. ±0.70 dB at worst (1 point within the floor)"
            << "";
        QTest::newRow("a poor floor")
            << 1.5 << QList<double>{2.01} << "poor calibration: floor SWR 1.50, R.L. ±2.01 dB at worst"
            << "The calibration's floor is poor: an SWR below 1.50 can't be told from a perfect match. "
               "Measure "
               "the load again, with a good 50 Ω load on the port";
        QTest::newRow("no floor at all")
            << kInf << QList<double>{kInf}
            << "poor calibration: floor SWR ∞, R.L. ±0.00 dB at worst (1 point "
               "within the floor)"
            << "The calibration's floor is poor: an SWR below ∞ can't be told from a "
               "perfect match. Measure the load again, with a good 50 Ω load on the port";
    }
    void qualityTexts() {
        QFETCH(double, floorSWR);
        QFETCH(QList<double>, uncertainty);
        QFETCH(QString, quality);
        QFETCH(QString, warning);
        const std::vector<double> u(uncertainty.begin(), uncertainty.end());
        QCOMPARE(QString::fromStdString(orvi::CalibrationQuality(floorSWR, orvi::SpreadOf(u))), quality);
        QCOMPARE(QString::fromStdString(orvi::PoorFloorWarning(floorSWR)), warning);
    }

    // Beside a read-out's R.L.: rounded up to its decimal, whole from 10 dB, no bound within the floor.
    void uncertaintyCell_data() {
        QTest::addColumn<double>("db");
        QTest::addColumn<QString>("cell");
        QTest::newRow("rounded up") << 0.61 << "±0.7";
        QTest::newRow("exact") << 0.7 << "±0.7";
        QTest::newRow("just below 10") << 9.95 << "±10.0";
        QTest::newRow("whole from 10") << 12.2 << "±13";
        QTest::newRow("within the floor") << kInf << "±∞";
    }
    void uncertaintyCell() {
        QFETCH(double, db);
        QFETCH(QString, cell);
        QCOMPARE(QString::fromStdString(orvi::UncertaintyCell(db)), cell);
    }

    // The open and the short read the other way round: told with where, and only then.
    void swapNote_data() {
        QTest::addColumn<double>("openPhase");
        QTest::addColumn<double>("shortPhase");
        QTest::addColumn<QString>("note");
        QTest::newRow("as they should") << 20.0 << 1000.0 << "";
        QTest::newRow("swapped")
            << 1000.0 << 20.0
            << "The open and the short look swapped: at 1–29.71 MHz (100 of 100 points) the open's phase "
               "reads "
               "near 180° and the short's near 0°. If they were, measure both again, each with its own "
               "standard on the port.";
        QTest::newRow("half a turn apart neither way") << 500.0 << 520.0 << "";
    }
    void swapNote() {
        QFETCH(double, openPhase);
        QFETCH(double, shortPhase);
        QFETCH(QString, note);
        QCOMPARE(
            QString::fromStdString(orvi::SwapNote(Flat({340, openPhase}, {340, shortPhase}, {852, 500}))),
            note);
    }

    // The corrected |reflection| is the reading over the mean of the open's and the short's, whatever
    // flat R.L. calibration the uncorrected readings carry; at most 1. Expected values are formed from
    // the uncorrected conversion's magnitudes.
    void correctsMagnitude_data() {
        QTest::addColumn<double>("open");
        QTest::addColumn<double>("shorted");
        QTest::addColumn<int>("measured");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("clamped");
        // An ideal bridge: open and short read 0 dB, so the correction gives back the raw reading.
        for (int w : {341, 512, 1023})
            QTest::addRow("ideal bridge, word %d", w) << 340.0 << 340.0 << w << Rho(w, kCalZeroDb) << false;
        // A flat tracking error moves every reading by the same dB: removed exactly.
        for (int d : {20, -51})
            QTest::addRow("tracking error of %d counts", d)
                << 340.0 + d << 340.0 + d << 600 + d << Rho(600, kCalZeroDb) << false;
        // The R.L. calibration cancels: the same words against the ratio at any of them.
        for (double cal : {-0.7, 0.0, 3.5})
            QTest::addRow("open and short apart, R.L. calibration %g", cal)
                << 330.0 << 352.0 << 600 << Rho(600, cal) / ((Rho(330, cal) + Rho(352, cal)) / 2) << false;
        QTest::newRow("averaged readings between words")
            << 340.25 << 339.75 << 700 << Rho(700) / ((Rho(340.25) + Rho(339.75)) / 2) << false;
        QTest::newRow("above the reference: 1") << 400.0 << 400.0 << 390 << 1.0 << true;
        QTest::newRow("far above: 1") << 400.0 << 400.0 << 0 << 1.0 << true;
    }
    void correctsMagnitude() {
        QFETCH(double, open);
        QFETCH(double, shorted);
        QFETCH(int, measured);
        QFETCH(double, expected);
        QFETCH(bool, clamped);
        const auto cal = Flat({open, 0}, {shorted, 1023}, {1000, 500});
        const orvi::TCorrectedPoint p = orvi::CorrectPoint(orvi::TermsAt(cal, 14.2), measured, 300);
        QVERIFY_NEAR(p.Magnitude, expected, 1e-13);
        QVERIFY(p.Magnitude <= 1.0);
        if (clamped) {
            QCOMPARE(p.Magnitude, 1.0);
            QCOMPARE(p.ReturnLoss, 0.0);
        } else {
            QVERIFY2(std::fabs(p.ReturnLoss + 20 * std::log10(p.Magnitude)) < 1e-12,
                     qPrintable(QString::number(p.ReturnLoss, 'g', 17)));
        }
    }

    // The phase maps between the open's reading (0 degrees) and the short's (180); where the two lie
    // less than 90 degrees apart the reading stays as it is and is marked uncertain.
    void mapsPhase_data() {
        QTest::addColumn<double>("open");
        QTest::addColumn<double>("shorted");
        QTest::addColumn<int>("measured");
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("uncertain");
        QTest::newRow("ideal ends: the reading itself") << 0.0 << 1024.0 << 300 << 52.734375 << false;
        QTest::newRow("ideal ends, top word") << 0.0 << 1024.0 << 1023 << 179.82421875 << false;
        QTest::newRow("ends inside, midway") << 20.0 << 1000.0 << 510 << 90.0 << false;
        QTest::newRow("ends inside, at the open") << 20.0 << 1000.0 << 20 << 0.0 << false;
        QTest::newRow("ends inside, at the short") << 20.0 << 1000.0 << 1000 << 180.0 << false;
        QTest::newRow("below the open: 0") << 20.0 << 1000.0 << 5 << 0.0 << false;
        QTest::newRow("above the short: 180") << 20.0 << 1000.0 << 1010 << 180.0 << false;
        QTest::newRow("detector the other way round") << 1000.0 << 20.0 << 265 << 135.0 << false;
        QTest::newRow("ends exactly 90 degrees apart: mapped") << 100.0 << 612.0 << 356 << 90.0 << false;
        QTest::newRow("ends under 90 degrees apart: unmapped") << 100.0 << 611.0 << 356 << 62.578125 << true;
        QTest::newRow("ends together at the fold: unmapped") << 1015.0 << 1020.0 << 1000 << 175.78125 << true;
    }
    void mapsPhase() {
        QFETCH(double, open);
        QFETCH(double, shorted);
        QFETCH(int, measured);
        QFETCH(double, angle);
        QFETCH(bool, uncertain);
        const auto cal = Flat({340, open}, {340, shorted}, {1000, 500});
        const orvi::TCorrectedPoint p = orvi::CorrectPoint(orvi::TermsAt(cal, 14.2), 600, measured);
        QVERIFY2(std::fabs(p.AngleDeg - angle) <= 1e-12, qPrintable(QString::number(p.AngleDeg, 'g', 17)));
        QCOMPARE(p.PhaseUncertain, uncertain);
    }

    // The floor, the best SWR and the stated uncertainty, worked out by hand for round numbers: load
    // 512 counts (30 dB) below an open and short of 340, a reading 256 counts (15 dB) below them.
    void floorAndUncertainty_data() {
        QTest::addColumn<double>("open");
        QTest::addColumn<double>("shorted");
        QTest::addColumn<double>("load");
        QTest::addColumn<int>("measured");
        QTest::addColumn<double>("floor");
        QTest::addColumn<double>("bestSWR");
        QTest::addColumn<double>("uncertainty");
        const double floor30 = std::pow(10.0, -1.5);
        const double swr30 = (1 + floor30) / (1 - floor30);
        // The lower side is the larger: kDbPerCount - 20 log10((1 - 10^-1.5 / 10^-0.75)(1 - 0.1 x 10^-0.75)),
        // the source match the least assumed.
        QTest::newRow("matched open and short")
            << 340.0 << 340.0 << 852.0 << 596 << floor30 << swr30 << 1.9151887291141168;
        // 17 counts either side: source match tanh(17 x 0.0586 dB x ln 10 / 20) = 0.1142, above the
        // least assumed; the reading 0.17666 of the reference, the floor 0.031416:
        // kDbPerCount - 20 log10((1 - 0.031416 / 0.17666)(1 - 0.1142 x 0.17666)).
        QTest::newRow("open and short 34 counts apart")
            << 323.0 << 357.0 << 852.0 << 596 << 0.031415968198192604 << 1.0648698866937774
            << 1.9363381813769491;
        // At full reflection the port's match alone moves the reading by 10 %.
        QTest::newRow("total reflection, within one count, the floor and the source match")
            << 340.0 << 340.0 << 852.0 << 100 << floor30 << swr30
            << orvi::kDbPerCount - 20 * std::log10((1 - floor30) * (1 - orvi::kLeastSourceMatch));
        QTest::newRow("reading at the floor: no bound")
            << 340.0 << 340.0 << 852.0 << 852 << floor30 << swr30 << kInf;
        QTest::newRow("reading below the floor: no bound")
            << 340.0 << 340.0 << 852.0 << 1000 << floor30 << swr30 << kInf;
        QTest::newRow("load as loud as the open: nothing told apart")
            << 340.0 << 340.0 << 340.0 << 596 << 1.0 << kInf << kInf;
    }
    void floorAndUncertainty() {
        QFETCH(double, open);
        QFETCH(double, shorted);
        QFETCH(double, load);
        QFETCH(int, measured);
        QFETCH(double, floor);
        QFETCH(double, bestSWR);
        QFETCH(double, uncertainty);
        const orvi::TPointTerms terms = orvi::TermsAt(Flat({open, 0}, {shorted, 1023}, {load, 500}), 14.2);
        const orvi::TCorrectedPoint p = orvi::CorrectPoint(terms, measured, 300);
        QVERIFY_NEAR(p.Floor, floor, 1e-12);
        QVERIFY_NEAR(orvi::BestSWR(terms), bestSWR, 1e-12);
        QVERIFY_NEAR(orvi::ReturnLossUncertainty(terms, p.Magnitude), uncertainty, 1e-12);
    }

    // Between calibration points the readings are interpolated linearly in frequency; at a point they
    // are its own exactly; past the last point, up to the range's end, the last point's hold.
    void interpolates_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<double>("mhz");
        QTest::addColumn<double>("at"); // the place between the readings of point 0 and point 1
        QTest::addColumn<bool>("exact");
        QTest::newRow("upward, at the first point") << 1000 << 3000 << 1.0 << 0.0 << true;
        QTest::newRow("upward, at the second point") << 1000 << 3000 << 2.0 << 1.0 << true;
        QTest::newRow("upward, midway") << 1000 << 3000 << 1.5 << 0.5 << false;
        QTest::newRow("upward, a quarter") << 1000 << 3000 << 1.25 << 0.25 << false;
        QTest::newRow("upward, past the last point") << 1000 << 3000 << 2.75 << 1.0 << true;
        QTest::newRow("downward, midway") << 3000 << 1000 << 2.5 << 0.5 << false;
        QTest::newRow("downward, past the last point") << 3000 << 1000 << 1.2 << 1.0 << true;
    }
    void interpolates() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(double, mhz);
        QFETCH(double, at);
        QFETCH(bool, exact);
        // Point 0 and point 1 of each standard; the short reads as the open in magnitude.
        const TReading open[] = {{300, 0}, {320, 40}};
        const TReading shorted[] = {{300, 1000}, {320, 1020}};
        const TReading load[] = {{900, 0}, {1000, 0}};
        const auto cal = Made({start, end, 2, kClock}, [&](TStandard S, size_t I) {
            return (S == TStandard::Open ? open : S == TStandard::Short ? shorted : load)[I];
        });
        auto between = [at](const TReading* R, double TReading::*Field) {
            return R[0].*Field + at * (R[1].*Field - R[0].*Field);
        };
        const double openWord = between(open, &TReading::Magnitude);
        const double openPhase = between(open, &TReading::Phase) * orvi::kDegPerCount;
        const double shortPhase = between(shorted, &TReading::Phase) * orvi::kDegPerCount;
        const double tolerance = exact ? 0.0 : 1e-13;
        const orvi::TPointTerms t = orvi::TermsAt(cal, mhz);
        QVERIFY_NEAR(t.ReferenceScale, 1 / Rho(openWord), tolerance);
        // The load's reading is scaled as a reading is, by the reciprocal: within its rounding.
        QVERIFY_NEAR(t.Floor, Rho(between(load, &TReading::Magnitude)) / Rho(openWord),
                     std::max(tolerance, 1e-15));
        QVERIFY_NEAR(t.PhaseOpen, openPhase, tolerance);
        QVERIFY_NEAR(t.PhaseScale, 180 / (shortPhase - openPhase), tolerance);
        QCOMPARE(t.FrequencyMHz, mhz);
    }

    // A calibration corrects a sweep of its clock whose range lies within its own, at any steps.
    void usableFor_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("clock");
        QTest::addColumn<int>("lacking"); // standards removed from the calibration, from the load back
        QTest::addColumn<QString>("reason");
        QTest::newRow("its own sweep") << 1000 << 30000 << 100 << kClock << 0 << "";
        QTest::newRow("inside at other steps") << 5000 << 20000 << 4000 << kClock << 0 << "";
        QTest::newRow("the whole range downward") << 30000 << 1000 << 37 << kClock << 0 << "";
        QTest::newRow("reaching out at both ends")
            << 100 << 50000 << 100 << kClock << 0
            << "The sweep 0.1–50 MHz reaches outside the calibration's 1–30 MHz.";
        QTest::newRow("one kHz above")
            << 1000 << 30001 << 100 << kClock << 0
            << "The sweep 1–30.001 MHz reaches outside the calibration's 1–30 MHz.";
        QTest::newRow("downward, one kHz below")
            << 30000 << 999 << 100 << kClock << 0
            << "The sweep 30–0.999 MHz reaches outside the calibration's 1–30 MHz.";
        QTest::newRow("another clock")
            << 1000 << 30000 << 100 << 399999000 << 0
            << "The calibration was taken at a DDS clock of 400000000 Hz; the sweep runs at 399999000 Hz.";
        QTest::newRow("no load") << 1000 << 30000 << 100 << kClock << 1 << "The calibration lacks the load.";
        QTest::newRow("no short, no load")
            << 1000 << 30000 << 100 << kClock << 2 << "The calibration lacks the short and the load.";
    }
    void usableFor() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        QFETCH(int, clock);
        QFETCH(int, lacking);
        QFETCH(QString, reason);
        auto cal = Flat({340, 0}, {340, 1023}, {1000, 500});
        for (int k = 0; k < lacking; ++k)
            cal.Standards[orvi::kStandards - 1 - size_t(k)] = {};
        const orvi::TSweepRequest sweep{start, end, steps, clock};
        QCOMPARE(QString::fromStdString(orvi::Unusable(cal, sweep)), reason);
        QCOMPARE(cal.Complete(), lacking == 0);
        // Prepare says the same; a refusal undoes what an earlier request prepared.
        orvi::TSweepCorrection correction;
        QVERIFY(correction.Prepare(Flat({340, 0}, {340, 1023}, {1000, 500}), kSweep).empty());
        QCOMPARE(QString::fromStdString(correction.Prepare(cal, sweep)), reason);
        QCOMPARE(correction.Ready(), reason.isEmpty());
    }

    // A whole sweep, of other steps inside the calibration's range, against its calibration of readings
    // that change with frequency: each point is that of CorrectPoint with the terms at its frequency,
    // derived as the uncorrected conversion derives; the raw words stay. The open's and the short's phase
    // readings close in towards the top, so that the upper points are unmapped.
    void correctsWholeSweep() {
        const auto cal = Made(kSweep, [](TStandard S, size_t I) -> TReading {
            const double i = double(I);
            switch (S) {
            case TStandard::Open:
                return {340 + 10 * std::sin(i / 7), 5 + 0.03 * i};
            case TStandard::Short:
                return {345 - 8 * std::cos(i / 5), 1010 - 6.5 * i};
            case TStandard::Load:
                break;
            }
            return {950 + 20 * std::sin(i / 3), 400};
        });
        const orvi::TSweepRequest sweep{1500, 29000, 777, kClock};
        std::vector<std::pair<int32_t, int32_t>> words;
        for (int32_t i = 0; i < sweep.Steps; ++i)
            words.push_back({(i * 53 + 11) % 1024, (i * 37) % 1024});
        const auto reply = ReplyOf(words);
        orvi::TSweepCorrection correction;
        QVERIFY(correction.Prepare(cal, sweep).empty());
        QCOMPARE(correction.Sweep(), sweep);
        TVNAList list;
        for (int k = 0; k < 1000; ++k)
            list.CreateAndAdd()->FSWR = -1; // an earlier, longer sweep
        correction.Correct(reply.data(), list);
        QCOMPARE(list.Count(), sweep.Steps);
        int uncertain = 0;
        int clamped = 0;
        for (int32_t i = 0; i < sweep.Steps; ++i) {
            const QString where = QStringLiteral("point %1").arg(i);
            const double f = orvi::PointFrequencyMHz(sweep.StartKHz, sweep.EndKHz, sweep.Steps, i);
            const orvi::TPointTerms terms = orvi::TermsAt(cal, f);
            const orvi::TPointTerms& held = correction.Terms(i);
            QVERIFY2(held.FrequencyMHz == f && held.ReferenceScale == terms.ReferenceScale &&
                         held.ReferenceLoss == terms.ReferenceLoss && held.Floor == terms.Floor &&
                         held.SourceMatch == terms.SourceMatch &&
                         held.SourceMatchBound == terms.SourceMatchBound &&
                         held.PhaseOpen == terms.PhaseOpen && held.PhaseScale == terms.PhaseScale &&
                         held.PhaseUncertain == terms.PhaseUncertain,
                     qPrintable(where));
            const auto [magnitude, phase] = words[size_t(i)];
            const orvi::TCorrectedPoint p = orvi::CorrectPoint(terms, magnitude, phase);
            const TVNAEntry& e = *list.Get(i);
            QVERIFY2(e.FADCMagnitude == magnitude && e.FADCAngle == phase, qPrintable(where));
            QVERIFY2(e.FFrequency == f && e.FMagnitude == p.Magnitude && e.FReturnLoss == p.ReturnLoss &&
                         e.FAngle == p.AngleDeg,
                     qPrintable(where));
            TVNAEntry r;
            orvi::DeriveFromReflection(r, p.Magnitude, p.AngleDeg, f);
            QVERIFY2(e.FSWR == r.FSWR, qPrintable(where));
            // At total reflection Rs and Q are what is left of 1 - cos^2 - sin^2: rounding alone.
            if (p.Magnitude < 1.0)
                for (auto field : {&TVNAEntry::FXs, &TVNAEntry::FRs, &TVNAEntry::FZ, &TVNAEntry::FL,
                                   &TVNAEntry::FC, &TVNAEntry::FQ})
                    QVERIFY2(Near(e.*field, r.*field, 1e-11), qPrintable(where));
            uncertain += p.PhaseUncertain;
            clamped += p.Magnitude == 1.0;
        }
        // The fixture reaches every case it is meant to.
        QVERIFY(uncertain > 0 && uncertain < sweep.Steps);
        QVERIFY(clamped > 0);
    }

    // With an ideal bridge (open and short at 0 dB, phase ends 0 and 180 degrees) the corrected sweep is
    // the uncorrected one: every word pair below total reflection, every quantity.
    void idealBridgeGivesTheUncorrectedSweep() {
        const orvi::TSweepRequest sweep{100, 200000, 4000, kClock};
        const auto cal = Flat({340, 0}, {340, 1024}, {1023, 0}, sweep);
        std::vector<std::pair<int32_t, int32_t>> words;
        for (int32_t i = 0; i < sweep.Steps; ++i)
            words.push_back({341 + (i * 53) % 683, i % 1024});
        orvi::TSweepCorrection correction;
        QVERIFY(correction.Prepare(cal, sweep).empty());
        TVNAList list;
        correction.Correct(ReplyOf(words).data(), list);
        QCOMPARE(list.Count(), sweep.Steps);
        for (int32_t i = 0; i < sweep.Steps; ++i) {
            TVNAEntry u;
            orvi::ConvertPoint(u, words[size_t(i)].second, words[size_t(i)].first,
                               orvi::PointFrequencyMHz(sweep.StartKHz, sweep.EndKHz, sweep.Steps, i),
                               kCalZeroDb, orvi::kDegPerCount);
            const TVNAEntry& e = *list.Get(i);
            const QString where = QStringLiteral("point %1").arg(i);
            QVERIFY2(e.FAngle == u.FAngle && e.FFrequency == u.FFrequency, qPrintable(where));
            QVERIFY2(std::fabs(e.FReturnLoss - u.FReturnLoss) < 1e-12, qPrintable(where));
            for (auto field : {&TVNAEntry::FMagnitude, &TVNAEntry::FSWR, &TVNAEntry::FXs, &TVNAEntry::FRs,
                               &TVNAEntry::FZ, &TVNAEntry::FL, &TVNAEntry::FC, &TVNAEntry::FQ})
                QVERIFY2(Near(e.*field, u.*field, 1e-11), qPrintable(where + QStringLiteral(": %1 against %2")
                                                                                 .arg(e.*field, 0, 'g', 17)
                                                                                 .arg(u.*field, 0, 'g', 17)));
        }
    }

    // A standard's sweeps are averaged exactly; a sweep of other settings or with a damaged sample is
    // refused and not counted.
    void averagesSweeps() {
        const orvi::TSweepRequest sweep{1000, 2000, 3, kClock};
        orvi::TStandardSweeps sweeps(sweep, 3);
        const std::vector<std::vector<std::pair<int32_t, int32_t>>> taken = {
            {{1, 0}, {1023, 1023}, {500, 10}},
            {{2, 0}, {1023, 1022}, {501, 11}},
            {{4, 1}, {1022, 1023}, {503, 11}}};
        for (size_t k = 0; k < taken.size(); ++k) {
            QVERIFY(!sweeps.Done());
            QVERIFY(sweeps.Add(sweep, ReplyOf(taken[k]).data()).empty());
            QCOMPARE(sweeps.Count(), int(k) + 1);
            const orvi::TSweepRequest other{1000, 2000, 4, kClock};
            const std::string refused = sweeps.Add(other, ReplyOf({{0, 0}, {0, 0}, {0, 0}, {0, 0}}).data());
            QVERIFY2(refused.find("is not of the settings") != std::string::npos, refused.c_str());
            QCOMPARE(sweeps.Count(), int(k) + 1);
            // A sample whose high byte no 10-bit word has is damaged: the sweep is not taken.
            std::vector<uint8_t> damaged = ReplyOf({{7, 7}, {7, 7}, {7, 7}});
            damaged[1] = 0x40;
            QCOMPARE(sweeps.Add(sweep, damaged.data()), std::string("1 of 3 samples out of range"));
            QCOMPARE(sweeps.Count(), int(k) + 1);
        }
        QVERIFY(sweeps.Done());
        const orvi::TCalibration cal = sweeps.Calibration(TStandard::Short, "0.2.0", kDate);
        QCOMPARE(cal.Version, std::string("0.2.0"));
        QCOMPARE(cal.Date, std::string(kDate));
        QCOMPARE(cal.Sweep, sweep);
        QCOMPARE(cal.FrequencyMHz, (std::vector<double>{1.0, 1000.0 / 3000 + 1, 2000.0 / 3000 + 1}));
        QCOMPARE(cal.Of(TStandard::Short).Magnitude, (std::vector<double>{7.0 / 3, 3068.0 / 3, 1504.0 / 3}));
        QCOMPARE(cal.Of(TStandard::Short).Phase, (std::vector<double>{1.0 / 3, 3068.0 / 3, 32.0 / 3}));
        QVERIFY(!cal.Of(TStandard::Open).Present() && !cal.Of(TStandard::Load).Present());
        QVERIFY(!cal.Complete());

        // By default as many sweeps as kSweepsPerStandard; none taken, no standard.
        orvi::TStandardSweeps byDefault(sweep);
        QVERIFY(!byDefault.Calibration(TStandard::Open, "0.2.0", kDate).Of(TStandard::Open).Present());
        for (int k = 0; k < orvi::kSweepsPerStandard; ++k) {
            QVERIFY(!byDefault.Done());
            QVERIFY(byDefault.Add(sweep, ReplyOf(taken[0]).data()).empty());
        }
        QVERIFY(byDefault.Done());
    }

    // One standard replaces its like in a calibration of the same range, steps and clock, and brings its
    // version and date; anything else is refused and changes nothing.
    void replacesOneStandard_data() {
        QTest::addColumn<int>("standard");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("clock");
        QTest::addColumn<QString>("reason"); // a part of it
        QTest::newRow("the load completes it")
            << int(TStandard::Load) << 1000 << 30000 << 100 << kClock << "";
        QTest::newRow("a new short") << int(TStandard::Short) << 1000 << 30000 << 100 << kClock << "";
        QTest::newRow("other steps")
            << int(TStandard::Load) << 1000 << 30000 << 101 << kClock
            << "over 1–30 MHz in 101 steps at a DDS clock of 400000000 Hz, the calibration is "
               "of 1–30 MHz in 100 steps at a DDS clock of 400000000 Hz";
        QTest::newRow("another clock") << int(TStandard::Load) << 1000 << 30000 << 100 << 399999000
                                       << "only replace one of the same range, steps and clock";
        QTest::newRow("a narrower range") << int(TStandard::Open) << 2000 << 30000 << 100 << kClock
                                          << "only replace one of the same range, steps and clock";
        QTest::newRow("the range turned round") << int(TStandard::Open) << 30000 << 1000 << 100 << kClock
                                                << "only replace one of the same range, steps and clock";
    }
    void replacesOneStandard() {
        QFETCH(int, standard);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, steps);
        QFETCH(int, clock);
        QFETCH(QString, reason);
        const auto which = TStandard(standard);
        orvi::TCalibration into = Flat({340, 0}, {341, 1020}, {0, 0});
        into.Standards[size_t(TStandard::Load)] = {};
        const orvi::TCalibration before = into;
        const orvi::TSweepRequest sweep{start, end, steps, clock};
        orvi::TStandardSweeps sweeps(sweep, 1);
        std::vector<std::pair<int32_t, int32_t>> words(size_t(steps), {900, 512});
        QVERIFY(sweeps.Add(sweep, ReplyOf(words).data()).empty());
        const orvi::TCalibration taken = sweeps.Calibration(which, "0.3.0", "2026-12-18T09:30:00Z");
        const QString got = QString::fromStdString(orvi::ReplaceStandard(into, taken, which));
        // Asked before the sweeps (as the command line does), the same refusal.
        const QString asked = QString::fromStdString(orvi::ReplaceRefusal(before, sweep, which));
        if (!reason.isEmpty()) {
            QVERIFY2(got.contains(reason), qPrintable(got));
            QVERIFY2(asked.contains(reason), qPrintable(asked));
            QVERIFY(into == before);
            return;
        }
        QVERIFY2(got.isEmpty(), qPrintable(got));
        QVERIFY2(asked.isEmpty(), qPrintable(asked));
        QCOMPARE(into.Of(which), taken.Of(which));
        QCOMPARE(into.Version, std::string("0.3.0"));
        QCOMPARE(into.Date, std::string("2026-12-18T09:30:00Z"));
        for (TStandard other : orvi::kAllStandards)
            if (other != which) QCOMPARE(into.Of(other), before.Of(other));
        QCOMPARE(into.Complete(), which == TStandard::Load);
    }

    void replacingWithoutTheStandardIsRefused() {
        orvi::TCalibration into = Flat({340, 0}, {341, 1020}, {1000, 0});
        const orvi::TCalibration before = into;
        const orvi::TCalibration taken =
            orvi::TStandardSweeps(kSweep).Calibration(TStandard::Load, "0.3.0", kDate);
        QCOMPARE(QString::fromStdString(orvi::ReplaceStandard(into, taken, TStandard::Load)),
                 QStringLiteral("No readings of the load were taken."));
        QVERIFY(into == before);
    }

    void summary_data() {
        QTest::addColumn<int>("lacking"); // standards removed, from the load back
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("complete") << 0 << kDate
                                  << "calibrated: open/short/load of 2026-12-17 10:00, 1–30 MHz";
        QTest::newRow("no load")
            << 1 << kDate << "calibration incomplete: open/short of 2026-12-17 10:00, 1–30 MHz (no load)";
        QTest::newRow("nothing")
            << 3 << kDate
            << "calibration incomplete: no standard of 2026-12-17 10:00, 1–30 MHz (no open, "
               "no short, no load)";
        QTest::newRow("a date of another form as it stands")
            << 0 << "17.12.2026"
            << "calibrated: open/short/load of 17.12.2026, 1–30 MHz";
    }
    void summary() {
        QFETCH(int, lacking);
        QFETCH(QString, date);
        QFETCH(QString, text);
        auto cal = Flat({340, 0}, {340, 1023}, {1000, 500});
        cal.Date = date.toStdString();
        for (int k = 0; k < lacking; ++k)
            cal.Standards[orvi::kStandards - 1 - size_t(k)] = {};
        QCOMPARE(QString::fromStdString(orvi::CalibrationSummary(cal)), text);
    }

    // The lines of an exported sweep's head: the calibration and its file, or why it wasn't used.
    void exportNotes() {
        auto cal = Flat({340, 0}, {340, 1023}, {1000, 500});
        QCOMPARE(QString::fromStdString(orvi::CalibratedNote(cal, "/home/me/hf.cal")),
                 QStringLiteral(
                     "Calibrated: open/short/load of 2026-12-17 10:00, 1–30 MHz (file /home/me/hf.cal)"));
        QCOMPARE(QString::fromStdString(orvi::CalibratedNote(cal, "")),
                 QStringLiteral("Calibrated: open/short/load of 2026-12-17 10:00, 1–30 MHz"));
        const orvi::TSweepRequest wider{100, 50000, 100, kClock};
        QCOMPARE(QString::fromStdString(orvi::NotCorrectedNote(orvi::Unusable(cal, wider))),
                 QStringLiteral(
                     "Not corrected: The sweep 0.1–50 MHz reaches outside the calibration's 1–30 MHz."));
    }
};

QTEST_GUILESS_MAIN(TestCalibration)
} // namespace test_calibration
#include "test_calibration.moc"
