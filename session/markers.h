// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/readouts.h"
#include "core/vnalist.h"
#include "sweepowner.h"

#include <cstdint>

// The two markers of the sweep on screen: each a point index and the frequency it stands for, which
// carries it to the same frequency in the next sweep; and which one the keys move (the last placed).
class TMarkerSet {
public:
    // Marker Which (1 or 2).
    const orvi::TMarkerPos& Marker(int Which) const { return Which == 1 ? FMarker1 : FMarker2; }
    int32_t Index(int Which) const { return Marker(Which).Index; }
    // The marker the keys move.
    int Active() const { return FActive; }

    // Puts Which on point Index of Points (-1: off); it becomes the active one. True when it moved.
    bool Place(int Which, int32_t Index, const TVNAList& Points, const orvi::TSweepRequest& Sweep);
    // Each marker onto the point of its frequency in a sweep of Sweep; true when one moved.
    bool LookUp(const orvi::TSweepRequest& Sweep);
    // Zoom to StartKHz..EndKHz: the markers keep their frequencies inside the new band.
    void KeepInBand(int32_t StartKHz, int32_t EndKHz);

private:
    orvi::TMarkerPos& At(int Which) { return Which == 1 ? FMarker1 : FMarker2; }

    orvi::TMarkerPos FMarker1;
    orvi::TMarkerPos FMarker2;
    int FActive = 1;
};
