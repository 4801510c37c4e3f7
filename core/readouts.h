// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conversion.h"
#include "core/vnalist.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvi {

// Start of the running minimum: an SWR above it never counts as the lowest.
inline constexpr double kLowSWRStart = 99999.0;

// Lowest-SWR search over one sweep, fed point by point in sweep order. At or below the lowest so far
// wins, so the last of equal minima is kept. +infinity and NaN never qualify.
class TLowSWRSearch {
public:
    void Offer(int32_t Index, double SWR) {
        if (SWR <= FLowSWR) {
            FLowSWR = SWR;
            FIndex = Index;
        }
    }
    // The same for a point: one that measured no load (above full reflection, or at 0 Hz) never
    // qualifies, whatever its SWR.
    void Offer(int32_t Index, const TVNAEntry& E) {
        if (PointKind(E) == TPointKind::Load) Offer(Index, E.FSWR);
    }
    // -1 while no point has qualified.
    int32_t Index() const { return FIndex; }
    double LowSWR() const { return FLowSWR; }

private:
    double FLowSWR = kLowSWRStart;
    int32_t FIndex = -1;
};

// A marker: its point index and its frequency in MHz. Off is index -1 with frequency 0.
struct TMarkerPos {
    int32_t Index = -1;
    double FreqMHz = 0.0;
    bool Off() const { return Index < 0 && FreqMHz == 0.0; }
    bool operator==(const TMarkerPos&) const = default;
};

// Derives the marker's index in a sweep from its frequency. A marker outside the sweep (both ends
// belong to it) is turned off; an off marker stays off, even when the sweep starts at 0 MHz. A
// frequency in the last half step rounds onto the last point; a sweep whose start equals its end
// gives point 0.
TMarkerPos LookUpMarker(TMarkerPos Marker, int32_t Start, int32_t End, int32_t Steps);

// Columns of a value row, left to right.
enum TValueColumn { vcF, vcSWR, vcRL, vcPhase, vcZ, vcRs, vcXs, vcL, vcC, vcQ, vcCount };
using TRowTexts = std::array<std::string, vcCount>;

// Text "∞" (UTF-8) that a read-out shows for a value without a finite result.
inline constexpr const char* kInfinityText = "\u221E";
// Text "–" (UTF-8) of a read-out that the point does not measure.
inline constexpr const char* kNoReadingText = "\u2013";

// What a point that measured no load is, for people: "above full reflection", "no signal at 0 Hz";
// empty for a load.
std::string PointKindText(TPointKind Kind);

// The longest text a read-out is written as: a value of more digits (a saved sweep's R.L. of 1e308)
// is written in exponent form within it rather than cut by its cell.
inline constexpr size_t kReadoutMaxChars = 10;

// A read-out value in fixed format with Decimals places and a point as separator; beyond
// kReadoutMaxChars characters in exponent form ("1.2346e+10"). A quantity whose divisor was zero is
// stored as +infinity; it reads "∞" rather than a digit string nobody can use. NaN, which the
// conversion never stores, reads as empty.
std::string FormatReadout(double Value, int Decimals);

// The unit a read-out's value is in, which decides the prefixes it may take when its digits do not
// fit: ohms grow to kΩ, MΩ, GΩ; µH and pF go either way (nH, mH; nF, µF). Plain values (MHz, SWR, dB,
// degrees, Q) take none.
enum class TReadoutUnit { Plain, Ohm, MicroHenry, PicoFarad };

// From this size of its unit on, a value that takes prefixes reads better in one (12.3kΩ) than in
// its digits.
inline constexpr double kPrefixFrom = 10000.0;

// A read-out's number and the prefixed unit it is in; Unit is empty while the value is in its column's
// own unit.
struct TFittedReadout {
    std::string Digits;
    std::string Unit;
    std::string Text() const { return Digits + Unit; }
};

// Whether a text fits the cell it is shown in.
using TReadoutFits = std::function<bool(const std::string&)>;

// Value as FormatReadout writes it, wherever that fits and (for an inductance or a capacitance) shows
// a digit other than zero for a value other than zero. Otherwise the first that does of: fewer
// decimals (for a value below kPrefixFrom of its unit, or one that takes no prefix); the prefix that brings
// it between 1 and 1000 with three significant digits, then fewer; the exponent form, then fewer
// digits; the shortest of them when none fits.
TFittedReadout FitReadout(double Value, int Decimals, TReadoutUnit Unit, const TReadoutFits& Fits);

// Whether Unit is a unit text a fitted read-out may end in ("kΩ", "nH", "µF" …; not empty).
bool IsReadoutUnit(std::string_view Unit);

// Value with three significant digits in the prefix of its unit that brings it between 1 and 1000
// (Unit empty where that is the column's own); zero, infinity and a value without prefixes as
// FormatReadout writes them with two decimals.
TFittedReadout PrefixedReadout(double Value, TReadoutUnit Unit);

// The ten texts of a value row for one point. A point above full reflection reads SWR "∞" and no
// |Z|, Rs or Q (a load's resistance is never negative); a point at 0 Hz reads only its frequency.
// Each text is fitted (FitReadout) to its column's cell: Fits tells whether a text fits column Column.
TRowTexts FormatValueRow(const TVNAEntry& E,
                         const std::function<bool(TValueColumn Column, const std::string&)>& Fits);
// The same without a cell to fit: every text fits, and L and C still show their value.
TRowTexts FormatValueRow(const TVNAEntry& E);

// L/C calculator: the component that resonates with the given one at marker 1's frequency.
enum class TCalcMode {
    L, // inductance in uH from a capacitance in pF
    C  // capacitance in pF from an inductance in uH
};

// The result, or nothing when the given value or the frequency is not positive, or the result is not
// finite.
std::optional<double> CalcLC(TCalcMode Mode, double Given, double FreqMHz);

// One decimal from 1000 on, two from 10 on, three below.
std::string FormatCalcResult(double Value);

// The result label's text: the formatted result, or empty when there is none.
std::string CalcResultText(TCalcMode Mode, double Given, double FreqMHz);

} // namespace orvi
