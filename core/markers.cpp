// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/markers.h"

#include "core/numtext.h"
#include "core/readouts.h"

#include <algorithm>
#include <cmath>

namespace orvi {

namespace {

// A difference with its sign always written; one that rounds to zero has none. NaN (two infinities)
// tells nothing: "?".
std::string Signed(double Value, int Decimals) {
    if (std::isnan(Value)) return "?";
    const std::string magnitude = FormatReadout(std::fabs(Value), Decimals);
    const bool zero = magnitude.find_first_not_of("0.") == std::string::npos;
    if (zero) return magnitude;
    return (Value < 0 ? "-" : "+") + magnitude;
}

// A difference in ohms with its unit: from kPrefixFrom on in kΩ or MΩ, as the value rows write it.
std::string SignedOhms(double Value, const std::string& Space) {
    if (!(std::fabs(Value) >= kPrefixFrom) || std::isinf(Value)) return Signed(Value, 2) + Space + "\u03A9";
    const TFittedReadout prefixed = PrefixedReadout(std::fabs(Value), TReadoutUnit::Ohm);
    return (Value < 0 ? "-" : "+") + prefixed.Digits + Space + prefixed.Unit;
}

} // namespace

int32_t DragIndex(int32_t X, int32_t Steps, int32_t ListCount, const PlotFrame& Frame) {
    return ClickIndex(std::clamp(X, Frame.Left, Frame.RightEdge()), Steps, ListCount, Frame);
}

int32_t StepIndex(int32_t Index, int32_t By, int32_t Last) {
    if (Index < 0 || Last < 0) return -1;
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{Index} + By, 0, Last));
}

TMarkerPos KeepInZoomBand(TMarkerPos Marker, int32_t StartKHz, int32_t EndKHz) {
    if (Marker.Off()) return Marker;
    const double kHz = Marker.FreqMHz * 1000;
    // Round(f) = StartKHz means f lies within half a kHz of it; the same at the end.
    if (kHz < StartKHz && kHz >= StartKHz - 0.5) Marker.FreqMHz = StartKHz / 1000.0;
    if (kHz > EndKHz && kHz <= EndKHz + 0.5) Marker.FreqMHz = EndKHz / 1000.0;
    return Marker;
}

TMarkerDelta MarkerDelta(const TVNAEntry& Marker1, const TVNAEntry& Marker2) {
    return {Marker2.FFrequency - Marker1.FFrequency, Marker2.FSWR - Marker1.FSWR, Marker2.FZ - Marker1.FZ};
}

std::string DeltaText(const TMarkerDelta& Delta) {
    // No-break spaces inside each item: a line wrapped to a narrow column breaks between them.
    const std::string nb = "\u00A0";
    const std::string f = std::fabs(Delta.FreqMHz) < 1.0 ? Signed(Delta.FreqMHz * 1000, 1) + nb + "kHz"
                                                         : Signed(Delta.FreqMHz, 3) + nb + "MHz";
    return "m2" + nb + "\u2212" + nb + "m1:   \u0394f" + nb + f + "   \u0394SWR" + nb + Signed(Delta.SWR, 2) +
           "   \u0394|Z|" + nb + SignedOhms(Delta.Z, nb);
}

std::string HoverText(const TVNAEntry& Point) {
    const std::string frequency = FormatReadout(Point.FFrequency, 3) + " MHz   ";
    switch (const TPointKind kind = PointKind(Point)) {
    case TPointKind::NoSignal:
        return frequency + PointKindText(kind);
    case TPointKind::AboveFullReflection:
        return frequency + "SWR " + FormatReadout(Point.FSWR, 2) + ", " + PointKindText(kind);
    case TPointKind::Load:
        break;
    }
    return frequency + "SWR " + FormatReadout(Point.FSWR, 2);
}

} // namespace orvi
