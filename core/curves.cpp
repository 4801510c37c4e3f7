// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/curves.h"

#include <cmath>
#include <limits>

namespace orvi {

double HighestOn(PlotScale Scale, const TVNAList& Points, const TCurveSet& Ticked) {
    bool any = false;
    for (size_t c = 0; c < kCurves.size(); ++c)
        any = any || (kCurves[c].Scale == Scale && Ticked[c]);
    double highest = std::numeric_limits<double>::quiet_NaN();
    for (int32_t i = 0; i < Points.Count(); ++i) {
        const TVNAEntry& point = *Points.Get(i);
        if (!(point.FFrequency > 0.0)) continue;
        for (size_t c = 0; c < kCurves.size(); ++c) {
            if (kCurves[c].Scale != Scale || (any && !Ticked[c])) continue;
            const double v = std::fabs(point.*kCurves[c].Value);
            if (std::isfinite(v) && !(v <= highest)) highest = v;
        }
    }
    return highest;
}

} // namespace orvi
