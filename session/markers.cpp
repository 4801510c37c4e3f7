// SPDX-License-Identifier: GPL-3.0-or-later
#include "markers.h"

#include "core/markers.h"

#include <algorithm>

bool TMarkerSet::Place(int Which, int32_t Index, const TVNAList& Points, const orvi::TSweepRequest& Sweep) {
    const orvi::TMarkerPos before = At(Which);
    // A saved sweep's first point may lie up to half a kHz below the start its grid rounds to: held
    // on the start, the next look-up finds it rather than taking it for one outside.
    const double low = std::min(Sweep.StartKHz, Sweep.EndKHz) / 1000.0;
    At(Which) = {Index, Index >= 0 ? std::max(Points.Get(Index)->FFrequency, low) : 0.0};
    FActive = Which;
    return At(Which) != before;
}

bool TMarkerSet::LookUp(const orvi::TSweepRequest& Sweep) {
    const orvi::TMarkerPos m1 = orvi::LookUpMarker(FMarker1, Sweep.StartKHz, Sweep.EndKHz, Sweep.Steps);
    const orvi::TMarkerPos m2 = orvi::LookUpMarker(FMarker2, Sweep.StartKHz, Sweep.EndKHz, Sweep.Steps);
    const bool moved = m1 != FMarker1 || m2 != FMarker2;
    FMarker1 = m1;
    FMarker2 = m2;
    return moved;
}

void TMarkerSet::KeepInBand(int32_t StartKHz, int32_t EndKHz) {
    FMarker1.FreqMHz = orvi::KeepInZoomBand(FMarker1, StartKHz, EndKHz).FreqMHz;
    FMarker2.FreqMHz = orvi::KeepInZoomBand(FMarker2, StartKHz, EndKHz).FreqMHz;
}
