// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/plotgeometry.h"
#include "core/reactancesign.h"
#include "core/readouts.h"
#include "core/vnalist.h"

#include <cstdint>
#include <span>
#include <string>

// Markers by hand: dragging and stepping them over the points of the sweep on screen, keeping them
// through a zoom, and the texts the plot shows about them. Widget-free.
namespace orvi {

// Points one Shift+arrow moves a marker.
inline constexpr int32_t kMarkerBigStep = 10;

// How the markers are worked, for the first hover over the plot.
inline constexpr const char* kMarkerHint =
    "Left click or drag: marker 1. Right click or drag: marker 2.\n"
    "\u2190 \u2192 step the one placed last (Shift: 10 points), Esc clears it.";

// Point index under panel column X while a marker is dragged: as a click, but beyond either side of
// the plot area the marker holds on the end point rather than being cleared. -1 with no point.
int32_t DragIndex(int32_t X, int32_t Steps, int32_t ListCount, const PlotFrame& Frame);

// The index By points from Index, held at the first point and at Last; a marker that is off (-1)
// stays off, and with no point (Last < 0) there is nothing to step to.
int32_t StepIndex(int32_t Index, int32_t By, int32_t Last);

// What a marker search looks for, from the marker's point on.
enum class TMarkerSearch { Minimum, Maximum, Resonance, SwrLevel };

// Points either side that a point must beat to count as a curve's minimum or maximum: the readings'
// steps make many small ripples, a dip or a peak stands out over a fiftieth of the sweep.
int32_t SearchReach(int32_t Count);

// The next point from From (not From itself; -1: from before the first point) in rising index
// (Upward) or falling that Search finds in Values (one curve's value per point; NaN where none), -1
// when there is none:
//   Minimum, Maximum: the least (greatest) value within SearchReach points either side, the first of
//     equal ones; the sweep's first and last points never, a curve running off the end is no dip;
//   Resonance: X = 0 where the sign is told, of two neighbours whose told signs (Signs, in the same
//     order) are opposite and neither unknown, the one with the smaller |Xs| (Values);
//   SwrLevel: where the SWR (Values) crosses Level between two neighbours, the one nearer to it.
int32_t SearchNext(std::span<const double> Values, std::span<const TToldSign> Signs, int32_t From,
                   bool Upward, TMarkerSearch Search, double Level = 0.0);

// A marker when Zoom sets the range StartKHz .. EndKHz from the markers: the band's ends are the
// markers' frequencies rounded to kHz, so a marker within that rounding outside is pulled onto the
// end, to stay on the first or last point of the next sweep. Any other marker is left as it is
// (the look-up of the next sweep clears one outside its range).
TMarkerPos KeepInZoomBand(TMarkerPos Marker, int32_t StartKHz, int32_t EndKHz);

// Marker 2 minus marker 1.
struct TMarkerDelta {
    double FreqMHz = 0.0;
    double SWR = 0.0;
    double Z = 0.0; // |Z|, ohms
};
TMarkerDelta MarkerDelta(const TVNAEntry& Marker1, const TVNAEntry& Marker2);

// "m2 − m1:   Δf +250.0 kHz   ΔSWR -0.42   Δ|Z| +12.30 Ω": the frequency in kHz below 1 MHz and in MHz from
// there, SWR and |Z| as their read-outs; a difference without a finite value reads "∞" or "-∞",
// one of two infinities "?". The spaces inside each item are no-break spaces.
std::string DeltaText(const TMarkerDelta& Delta);

// "14.205 MHz   SWR 1.23": the point under the mouse; "SWR ∞, above full reflection" for a point above
// full reflection, "no signal at 0 Hz" in place of the SWR at 0 Hz.
std::string HoverText(const TVNAEntry& Point);

} // namespace orvi
