// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/request.h"
#include "core/vnalist.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The scalar open/short/load calibration. The detector gives |arg reflection| without its sign, so the
// complex one-port error model can't be solved; per frequency the calibration instead
//  - scales the magnitude by the mean of the open's and the short's: rho = rho_meas / rho_ref,
//    rho_ref = (rho_open + rho_short) / 2, at most 1 (the flat R.L. calibration cancels in the ratio);
//  - maps the phase between the open's and the short's readings, the detector's two ends:
//    phi = (phi_meas - phi_open) / (phi_short - phi_open) * 180, within 0 .. 180;
//  - states the load's reading over rho_ref as the floor below which no reflection can be told apart
//    (never subtracted), and the open/short difference as the source match's uncertainty.
// Widget-free; the window and the command line take the sweeps and show the results.
namespace orvi {

enum class TStandard { Open, Short, Load };
inline constexpr size_t kStandards = 3;
inline constexpr std::array<TStandard, kStandards> kAllStandards{TStandard::Open, TStandard::Short,
                                                                 TStandard::Load};
// "open", "short", "load".
std::string_view StandardName(TStandard Which);

// Sweeps averaged per standard: the noise of a reading falls by half.
inline constexpr int32_t kSweepsPerStandard = 4;

// Below this span between the open's and the short's phase readings the two can't be the detector's
// ends (they lie 180 degrees apart on a sound bridge): a map across less than half the detector's range
// would stretch one count of the reading to more than two counts of phase. Such points keep the
// reading unmapped and are marked uncertain.
inline constexpr double kMinPhaseSpanDeg = 90.0;

// The least source match the stated uncertainty assumes: that of a typical bridge's port (SWR 1.22).
// The open and the short see only the part of it in phase with them; over a narrow range that part
// may not turn at all and show nothing.
inline constexpr double kLeastSourceMatch = 0.1;

// The averaged readings of one standard per calibration frequency: 10-bit words as doubles, 0 to 1023.
// Both are empty when the standard was not taken.
struct TStandardReadings {
    std::vector<double> Magnitude;
    std::vector<double> Phase;
    bool Present() const { return !Magnitude.empty(); }
    bool operator==(const TStandardReadings&) const = default;
};

struct TCalibration {
    std::string Version; // of the program that took it
    std::string Date;    // ISO 8601 UTC, as IsoDateTimeUtc writes it; of the newest standard
    TSweepRequest Sweep;
    std::vector<double> FrequencyMHz; // PointFrequencyMHz of each step
    std::array<TStandardReadings, kStandards> Standards;

    const TStandardReadings& Of(TStandard Which) const { return Standards[static_cast<size_t>(Which)]; }
    // All three standards taken: only then does it correct a sweep.
    bool Complete() const;
    bool operator==(const TCalibration&) const = default;
};

// The sweeps of one standard, summed exactly as they come, for their average.
class TStandardSweeps {
public:
    explicit TStandardSweeps(const TSweepRequest& Sweep, int32_t Wanted = kSweepsPerStandard);
    // Adds a sweep's reply (Sweep.Steps samples as the instrument sends them). A sweep of other
    // settings, or with a sample out of range, is refused: the reason, and nothing added.
    std::string Add(const TSweepRequest& Sweep, const uint8_t* Reply);
    int32_t Count() const { return FCount; }
    bool Done() const { return FCount >= FWanted; }
    // A calibration of this sweep holding this one standard, the average of the sweeps added (none
    // when no sweep was).
    TCalibration Calibration(TStandard Which, const std::string& Version, const std::string& Date) const;

private:
    TSweepRequest FSweep;
    int32_t FWanted;
    int32_t FCount = 0;
    std::vector<int64_t> FMagnitudeSum;
    std::vector<int64_t> FPhaseSum;
};

// Puts the standard Which of Taken into Into, in place of the one there, and takes Taken's version and
// date. Refused (the reason; Into unchanged) unless both are of the same range, steps and clock, or
// when Taken doesn't hold that standard.
std::string ReplaceStandard(TCalibration& Into, const TCalibration& Taken, TStandard Which);
// Empty when the standard Which swept with Sweep may go into Into (the same range, steps and clock);
// otherwise why not, in ReplaceStandard's words. Asked before the sweeps, it spares them.
std::string ReplaceRefusal(const TCalibration& Into, const TSweepRequest& Sweep, TStandard Which);

// What a standard must plainly not read as, each at more than half the calibration's points: below
// these a reading is no open, short or load, whatever the bridge (a bridge's tracking is off by a
// few dB at most, its directivity 25 dB or better).
inline constexpr double kRailWord = 0.5;           // a magnitude word of 0: more than full reflection
inline constexpr double kFarFromFullDb = 15.0;     // an open or a short reads a return loss above this
inline constexpr double kOpenShortApartDb = 6.0;   // the open and the short differ by more than this
inline constexpr double kLoadAsReflectiveDb = 6.0; // the load within this of the open and short
inline constexpr double kAlikePhaseDeg = 10.0;     // the open's and the short's phases within this

// Why the standard Which, as Cal holds it (with the others Cal holds), plainly reads as something
// else: its words at the detector's rail, an open or a short far from full reflection, the open and
// the short apart in magnitude or alike in phase, the load as reflective as the open and the short (or,
// without them, as full reflection). Empty when none of these.
std::string StandardRefusal(const TCalibration& Cal, TStandard Which);
// What to tell when the open's and the short's phases read the other way round (the open's near 180
// degrees, the short's near 0) at more than half the points: the two swapped, or seen through half a
// wavelength of line, which the correction maps alike. Empty otherwise, or without both.
std::string SwapNote(const TCalibration& Cal);

// Empty when the calibration corrects a sweep of these settings: it is complete, of the same clock, and
// the sweep's range lies within its own (at any steps); otherwise why not, as a sentence.
std::string Unusable(const TCalibration& Cal, const TSweepRequest& Sweep);

// The status line's words: "calibrated: open/short/load of 2026-12-17 10:00, 1–30 MHz".
std::string CalibrationSummary(const TCalibration& Cal);

// The line an exported sweep's head carries (TSweepInfo::Calibration) when its values are corrected with
// Cal, read from the file at Path: "Calibrated: open/short/load of 2026-12-17 10:00, 1–30 MHz (file
// /path/x.cal)"; without the file's part when Path is empty.
std::string CalibratedNote(const TCalibration& Cal, const std::string& Path);
// The line when a calibration is in use but doesn't correct the sweep: "Not corrected: " and Reason (as
// Unusable gives it).
std::string NotCorrectedNote(const std::string& Reason);

// What the calibration says at one frequency. Its readings are interpolated linearly in frequency
// between the two calibration points around it (the last point's hold up to the range's end): the
// magnitude words are linear in dB and the phase words in degrees, the scales in which a bridge's
// response changes smoothly, and every term then follows by the same formulas as at a calibration
// point, where it is exact. Magnitudes are taken without the flat R.L. calibration, which cancels.
struct TPointTerms {
    double FrequencyMHz = 0.0;
    double ReferenceScale = 1.0; // 1 / rho_ref
    double ReferenceLoss = 0.0;  // -20 log10 rho_ref, dB
    double Floor = 0.0;          // rho_load / rho_ref: |reflection| below which nothing is told apart
    double SourceMatch = 0.0;    // |rho_open - rho_short| / (rho_open + rho_short)
    // The largest SourceMatch over the calibration's own points, and at least kLeastSourceMatch. The
    // open and the short see only the part of the port's match in phase with them, which turns with
    // frequency: where it stands at right angles to them it is unseen, so the largest part seen over
    // the range stands for its size.
    double SourceMatchBound = 0.0;
    double PhaseOpen = 0.0;      // phi_open, degrees
    double PhaseScale = 1.0;     // 180 / (phi_short - phi_open); 1 where the phase is uncertain
    bool PhaseUncertain = false; // |phi_short - phi_open| < kMinPhaseSpanDeg: the phase is not mapped
};

// The terms at a frequency within the calibration's range; Cal is complete.
TPointTerms TermsAt(const TCalibration& Cal, double FrequencyMHz);

struct TCorrectedPoint {
    double Magnitude = 0.0;  // corrected |reflection|, at most 1
    double ReturnLoss = 0.0; // -20 log10 Magnitude, dB
    double AngleDeg = 0.0;   // mapped to 0 .. 180; the reading's own angle where PhaseUncertain
    bool PhaseUncertain = false;
    double Floor = 0.0; // as TPointTerms::Floor
};

// One point's words corrected with the terms of its frequency.
TCorrectedPoint CorrectPoint(const TPointTerms& Terms, int32_t MagnitudeWord, int32_t PhaseWord);

// The best SWR the calibration can tell from a perfect match there: that of the floor.
double BestSWR(const TPointTerms& Terms);

// The stated uncertainty (+-, dB) of the return loss of a corrected |reflection| Magnitude (rho): the
// truth lies between the lowest and the highest reflection three contributions allow, and the larger
// side in dB counts:
//  - directivity: the load's leak has any phase, so the truth may lie Floor (F) above or below;
//  - source match: E = SourceMatchBound, relative to rho (the port's reflection of what comes back
//    moves the reading by E * rho at most, with any phase);
//  - resolution: one count of the magnitude word, kDbPerCount (the rounding and the noise left).
//   U = kDbPerCount + max(-20 log10((1 - F / rho)(1 - E rho)), 20 log10((1 + F / rho)(1 + E (rho + F)))),
// +infinity when the lower bound is not above 0 (the reflection is within the floor).
double ReturnLossUncertainty(const TPointTerms& Terms, double Magnitude);

// The stated uncertainties of a sweep's points taken together: the largest finite one (dB, 0 for
// none), and how many points lie within the floor, where the uncertainty has no bound.
struct TUncertaintySpread {
    double WorstDb = 0.0;
    int32_t WithinFloor = 0;
};
TUncertaintySpread SpreadOf(std::span<const double> Uncertainty);

// An uncertainty as it is shown: "±0.73", rounded up to Decimals places so that it never states less
// than it is; "±∞" without a bound.
std::string UncertaintyReadout(double Db, int Decimals);
// Decimals of an uncertainty in a line of text.
inline constexpr int kUncertaintyTextDecimals = 2;
// An uncertainty beside a read-out's R.L., to the read-out's one decimal ("±0.8"), whole from 10 dB up
// ("±16"), so that it fits beside the R.L. in its cell.
std::string UncertaintyCell(double Db);

// "R.L. ±0.73 dB at worst", and " (12 points within the floor)" where some lie within it.
std::string UncertaintyText(const TUncertaintySpread& Spread);

// A floor SWR above this is poor: an antenna's match near it can't be told from a perfect one.
inline constexpr double kPoorFloorSWR = 1.1;
// "floor SWR 1.03, R.L. ±0.73 dB at worst" of a calibration correcting a sweep, the worst floor SWR
// over the sweep; "poor calibration: floor SWR 1.35, …" when the floor is poor.
std::string CalibrationQuality(double FloorSWR, const TUncertaintySpread& Spread);
// What to say of a calibration whose floor is poor, when it is used; empty when it is not poor.
std::string PoorFloorWarning(double FloorSWR);

// The correction of every sweep of one request: the terms of each of its points worked out once, then
// each sweep corrected from its raw words with no allocation but the list's own.
class TSweepCorrection {
public:
    // Works out the terms for a sweep of these settings. Refused (the reason, as Unusable gives it) when
    // the calibration can't correct it; nothing is then prepared.
    std::string Prepare(const TCalibration& Cal, const TSweepRequest& Sweep);
    bool Ready() const { return !FTerms.empty(); }
    const TSweepRequest& Sweep() const { return FSweep; }
    // The list refilled with the sweep's points from Reply (Sweep().Steps samples), each corrected
    // and derived as the uncorrected conversion derives its points; the raw words are kept. Nothing
    // prepared, the list is left empty.
    void Correct(const uint8_t* Reply, TVNAList& Points);
    // The terms of point I of the sweep, 0 .. Steps - 1.
    const TPointTerms& Terms(int32_t I) const { return FTerms[static_cast<size_t>(I)]; }

private:
    // A point corrected, before it is derived. All points are corrected first and derived after: the
    // correction's chain of dependent steps then overlaps from point to point, which it can't between
    // the derivation's calls and divisions.
    struct TCorrected {
        int32_t MagnitudeWord;
        int32_t PhaseWord;
        double Magnitude;
        double ReturnLoss;
        double AngleDeg;
        double Cos;
        double Sin;
    };
    TSweepRequest FSweep;
    std::vector<TPointTerms> FTerms;
    std::vector<TCorrected> FCorrected; // sized by Prepare, so that a sweep allocates nothing
};

} // namespace orvi
