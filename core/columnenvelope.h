// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <vector>

namespace orvi {

struct TVertex {
    double X = 0.0;
    double Y = 0.0;
    bool operator==(const TVertex&) const = default;
};

// A polyline through far more samples than its picture has pixel columns draws the same through
// each column's first, lowest, highest and last sample, in the order they come: the lines between
// columns join the same ends, and within a column the same height is covered. Vertices is the
// polyline, X not falling, in a picture's units; ColumnWidth is a device pixel in those units (1 / the
// pixel ratio). Out is refilled (its capacity reused) with at most four vertices a column, fewer where
// samples are sparser than columns: there every sample is kept.
void ColumnEnvelope(std::span<const TVertex> Vertices, double ColumnWidth, std::vector<TVertex>& Out);

} // namespace orvi
