// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/feedline.h"
#include "sim/model.h"

#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace orvi::sim {

// A load of fixed impedance at every frequency.
struct TImpedance {
    TComplex Ohms;
    bool operator==(const TImpedance&) const = default;
};

// A load's reflection at one frequency, against 50 ohms, with its sign.
struct TLoadPoint {
    double Hz = 0;
    TComplex Gamma;
    bool operator==(const TLoadPoint&) const = default;
};

// A load given point by point, as a measured one-port file gives it. Between two points the
// reflection is interpolated linearly (real and imaginary parts); outside them it holds the nearest
// end. Copies share the points.
class TLoadTable {
public:
    // At least one point, finite, frequencies strictly rising; throws std::invalid_argument otherwise.
    explicit TLoadTable(std::vector<TLoadPoint> Points);

    TComplex At(double Hz) const;
    std::span<const TLoadPoint> Points() const { return *FPoints; }
    bool operator==(const TLoadTable& Other) const { return *FPoints == *Other.FPoints; }

private:
    std::shared_ptr<const std::vector<TLoadPoint>> FPoints;
};

// What hangs on the simulated instrument's port: a named model, a fixed impedance, a table or a feed
// line into a load.
using TLoad = std::variant<TLoadModel, TImpedance, TLoadTable, TFeedLine>;

// Reflection coefficient against 50 ohms of a load at a frequency. Pure, thread-safe.
TComplex LoadReflection(const TLoad& Load, double Hz);

// A line for people: "resonant", "25-j50 ohms", "table of 201 points, 1000000..30000000 Hz", or the
// feed line's FeedLineText.
std::string LoadText(const TLoad& Load);

} // namespace orvi::sim
