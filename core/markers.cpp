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

int32_t SearchReach(int32_t Count) {
    return std::max<int32_t>(2, Count / 50);
}

int32_t SearchNext(std::span<const double> Values, std::span<const TToldSign> Signs, int32_t From,
                   bool Upward, TMarkerSearch Search, double Level) {
    const auto n = static_cast<int32_t>(Values.size());
    const int32_t reach = SearchReach(n);
    const auto value = [&](int32_t I) { return Values[static_cast<size_t>(I)]; };
    // Is I a minimum (Sign 1) or maximum (-1) over its reach: it beats the points before it and is
    // beaten by none after it, so a flat bottom counts once, at its first point.
    const auto extreme = [&](int32_t I, double Sign) {
        if (I <= 0 || I >= n - 1 || !std::isfinite(value(I))) return false;
        for (int32_t j = std::max(0, I - reach); j <= std::min(n - 1, I + reach); ++j) {
            if (j == I) continue;
            const double d = Sign * (value(j) - value(I));
            if (std::isnan(d)) continue;
            if (j < I ? !(d > 0.0) : d < 0.0) return false;
        }
        return true;
    };
    // The pair (I, I + 1) holds the SWR crossing the level.
    const auto crossing = [&](int32_t I) {
        const double a = value(I) - Level;
        const double b = value(I + 1) - Level;
        return (a < 0.0 && b >= 0.0) || (a >= 0.0 && b < 0.0);
    };
    const auto nearer = [&](int32_t I) {
        return std::fabs(value(I + 1) - Level) < std::fabs(value(I) - Level) ? I + 1 : I;
    };
    const int32_t step = Upward ? 1 : -1;
    const int32_t from = From < 0 ? (Upward ? -1 : n) : std::min(From, n);
    if (Search == TMarkerSearch::Minimum || Search == TMarkerSearch::Maximum) {
        const double sign = Search == TMarkerSearch::Minimum ? 1.0 : -1.0;
        for (int32_t i = from + step; i >= 0 && i < n; i += step)
            if (extreme(i, sign)) return i;
        return -1;
    }
    if (Search == TMarkerSearch::Resonance) {
        if (Signs.size() != Values.size()) return -1;
        const auto known = [&](int32_t I) {
            const TToldSign& t = Signs[static_cast<size_t>(I)];
            return t.Grade != TSignGrade::Unknown && t.Sign != TSign::None;
        };
        // Where the told sign turns, from one told point to the next told one (the points between,
        // too near X = 0 to tell, are unknown): the point of least |Xs| from the one to the other.
        int32_t told = -1;
        for (int32_t i = From < 0 ? (Upward ? 0 : n - 1) : From; i >= 0 && i < n; i += step) {
            if (!known(i)) continue;
            if (told >= 0 && Signs[static_cast<size_t>(i)].Sign != Signs[static_cast<size_t>(told)].Sign) {
                int32_t best = told;
                for (int32_t j = told; j != i + step; j += step)
                    if (std::fabs(value(j)) < std::fabs(value(best))) best = j;
                if (best != From) return best;
            }
            told = i;
        }
        return -1;
    }
    // The pairs beyond From: upward those from From on, downward those ending at From or before; a
    // crossing found at From itself (the marker stands on it) is passed over for the next one.
    const int32_t first = Upward ? std::max(From, 0) : (From < 0 ? n - 2 : std::min(From, n) - 1);
    for (int32_t i = first; i >= 0 && i + 1 < n; i += step) {
        if (!crossing(i)) continue;
        const int32_t found = nearer(i);
        if (found != From) return found;
    }
    return -1;
}

} // namespace orvi
