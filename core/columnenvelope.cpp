// SPDX-License-Identifier: GPL-3.0-or-later
#include "columnenvelope.h"

#include <cmath>
#include <cstddef>

namespace orvi {

void ColumnEnvelope(std::span<const TVertex> Vertices, double ColumnWidth, std::vector<TVertex>& Out) {
    Out.clear();
    size_t i = 0;
    while (i < Vertices.size()) {
        // One column's run of samples: [i, end).
        const double column = std::floor(Vertices[i].X / ColumnWidth);
        size_t end = i + 1;
        size_t low = i;
        size_t high = i;
        while (end < Vertices.size() && std::floor(Vertices[end].X / ColumnWidth) == column) {
            if (Vertices[end].Y < Vertices[low].Y) low = end;
            if (Vertices[end].Y > Vertices[high].Y) high = end;
            ++end;
        }
        const size_t last = end - 1;
        // First, then the extremes in the order they come, then last; each once.
        size_t keep[4] = {i, low < high ? low : high, low < high ? high : low, last};
        size_t previous = Vertices.size();
        for (const size_t k : keep) {
            if (k == previous) continue;
            Out.push_back(Vertices[k]);
            previous = k;
        }
        i = end;
    }
}

} // namespace orvi
