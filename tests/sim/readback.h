#pragma once

// Reads a reply the way the program does, and checks it against the load model behind it.

#include "core/conversion.h"
#include "core/vnalist.h"
#include "sim/model.h"
#include "sim/request.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace simtest {

inline constexpr double kCalRL = -0.7;

// Every point of a reply converted by the program's own conversion.
inline std::vector<TVNAEntry> Convert(const std::vector<uint8_t>& Reply, int32_t StartKHz, int32_t EndKHz,
                                      int32_t Steps) {
    std::vector<TVNAEntry> out(static_cast<std::size_t>(Steps));
    for (int32_t i = 0; i < Steps; ++i) {
        const orvi::TRawSample s = orvi::DecodeSample(Reply.data() + 4 * static_cast<std::size_t>(i));
        orvi::ConvertPoint(out[static_cast<std::size_t>(i)], s.Phase, s.Magnitude,
                           orvi::PointFrequencyMHz(StartKHz, EndKHz, Steps, i), kCalRL, orvi::kDegPerCount);
    }
    return out;
}

// |Z| of a load whose readings are the (fractional) words Magnitude and Phase.
inline double OhmsAt(double Magnitude, double Phase) {
    const double returnLoss = Magnitude * orvi::kDbPerCount - orvi::kDbOffset + kCalRL;
    const std::complex<double> gamma =
        std::polar(std::pow(10.0, -returnLoss / 20.0), Phase * orvi::kDegPerCount * std::numbers::pi / 180.0);
    return std::abs(50.0 * (1.0 + gamma) / (1.0 - gamma));
}

struct TRange {
    double Low;
    double High;
};

// The |Z| that loads reading within half a count of both words can have. |Z| obeys a maximum
// principle in the words (log|Z| is harmonic in the reflection coefficient, and the words map to its
// logarithm linearly), so its extremes over the cell lie on the cell's edge, unless the cell holds the
// open circuit (reflection 1), where |Z| has no bound.
inline TRange QuantisationRange(int32_t Magnitude, int32_t Phase) {
    constexpr int kSamples = 256;
    TRange r{std::numeric_limits<double>::infinity(), 0.0};
    const auto take = [&](double M, double P) {
        const double z = OhmsAt(M, P);
        r.Low = std::min(r.Low, z);
        r.High = std::max(r.High, z);
    };
    for (int k = 0; k <= kSamples; ++k) {
        const double t = -0.5 + static_cast<double>(k) / kSamples;
        take(Magnitude + t, Phase - 0.5);
        take(Magnitude + t, Phase + 0.5);
        take(Magnitude - 0.5, Phase + t);
        take(Magnitude + 0.5, Phase + t);
    }
    const double openWord = (orvi::kDbOffset - kCalRL) / orvi::kDbPerCount;
    if (std::fabs(Magnitude - openWord) <= 0.5 && Phase == 0)
        r.High = std::numeric_limits<double>::infinity();
    return r;
}

inline double ModelOhms(orvi::sim::TLoadModel Model, double Hz) {
    const std::complex<double> gamma = orvi::sim::Reflection(Model, Hz);
    return std::abs(50.0 * (1.0 + gamma) / (1.0 - gamma));
}

inline double Swr(std::complex<double> Gamma) {
    const double m = std::abs(Gamma);
    return (1 + m) / (1 - m);
}

} // namespace simtest
