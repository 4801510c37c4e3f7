// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <string>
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

// What is wrong with the program's reading of a model's reply to Request, or "" when nothing is:
// - load50 reads SWR 1.05 or better everywhere; open and short read SWR above 100, |Z| above 10 kOhm
//   and below 1 Ohm;
// - the resonant antenna's lowest SWR (under 1.5) lies within one step of its design frequency, and
//   the band edges read above 10; each dip of the multi-band antenna reads under 1.5 near its design;
// - the parallel RLC's lowest SWR (about 4) lies within one step of its resonance; the coax reads
//   SWR 2 (a little less for its loss) everywhere;
// - for these four, every point's model |Z| lies within the quantisation cell of its two words.
inline std::string ReadBackProblem(orvi::sim::TLoadModel Model, const std::vector<TVNAEntry>& Points,
                                   const orvi::sim::TSweepRequest& Request,
                                   double ClockHz = orvi::sim::kDefaultClockHz) {
    using orvi::sim::TLoadModel;
    const auto text = [](double V) { return std::to_string(V); };
    if (Points.size() < 2) return "too few points";
    const double stepMHz = std::fabs(Points[1].FFrequency - Points[0].FFrequency);
    double worst = 0;
    std::size_t lowest = 0;
    for (std::size_t i = 0; i < Points.size(); ++i) {
        worst = std::max(worst, Points[i].FSWR);
        if (Points[i].FSWR < Points[lowest].FSWR) lowest = i;
    }
    switch (Model) {
    case TLoadModel::Load50:
        if (worst > 1.05) return "load50: SWR " + text(worst);
        break;
    case TLoadModel::Open:
    case TLoadModel::Short:
        for (const TVNAEntry& e : Points) {
            if (e.FSWR <= 100) return "open/short: SWR " + text(e.FSWR);
            if (Model == TLoadModel::Open ? e.FZ <= 10000 : e.FZ >= 1) return "open/short: |Z| " + text(e.FZ);
        }
        break;
    case TLoadModel::Resonant:
        if (std::fabs(Points[lowest].FFrequency - orvi::sim::kResonantHz / 1e6) > stepMHz * (1 + 1e-9))
            return "resonant: lowest SWR at " + text(Points[lowest].FFrequency) + " MHz";
        if (Points[lowest].FSWR >= 1.5) return "resonant: lowest SWR " + text(Points[lowest].FSWR);
        if (Points.front().FSWR <= 10 || Points.back().FSWR <= 10)
            return "resonant: band edges " + text(Points.front().FSWR) + ", " + text(Points.back().FSWR);
        break;
    case TLoadModel::MultiBand:
        for (double dip : orvi::sim::MultiBandDipsHz()) {
            double best = std::numeric_limits<double>::infinity();
            for (const TVNAEntry& e : Points)
                if (std::fabs(e.FFrequency - dip / 1e6) <= 0.3) best = std::min(best, e.FSWR);
            if (best >= 1.5) return "multiband: dip at " + text(dip) + " Hz reads SWR " + text(best);
        }
        break;
    case TLoadModel::Parallel:
        // The dip is flat at the bottom: a few steps either side read the same SWR.
        if (std::fabs(Points[lowest].FFrequency - orvi::sim::kParallelHz / 1e6) > 0.2)
            return "parallel: lowest SWR at " + text(Points[lowest].FFrequency) + " MHz";
        if (std::fabs(Points[lowest].FSWR - 4.0) > 0.1)
            return "parallel: lowest SWR " + text(Points[lowest].FSWR);
        break;
    case TLoadModel::Coax:
        for (const TVNAEntry& e : Points)
            if (e.FSWR < 1.85 || e.FSWR > 2.05) return "coax: SWR " + text(e.FSWR);
        break;
    }
    if (Model == TLoadModel::Load50 || Model == TLoadModel::Open || Model == TLoadModel::Short)
        return {}; // they sit at the clamps or at infinite |Z|

    std::size_t bounded = 0;
    for (std::size_t i = 0; i < Points.size(); ++i) {
        const TVNAEntry& e = Points[i];
        const double hz = orvi::sim::PointHz(Request, static_cast<int32_t>(i), ClockHz);
        // The coax crosses the real axis left of the centre: there the phase reads 180 degrees.
        const bool onAxis =
            std::fabs(std::arg(orvi::sim::Reflection(Model, hz))) * 180.0 / std::numbers::pi >=
            180.0 - orvi::kDegPerCount;
        if (e.FADCMagnitude <= 0 || e.FADCMagnitude >= 1023 || (e.FADCAngle >= 1023 && !onAxis))
            return "clamped word at point " + std::to_string(i);
        const TRange r = QuantisationRange(e.FADCMagnitude, e.FADCAngle);
        const double model = ModelOhms(Model, hz);
        if (e.FZ < r.Low * (1 - 1e-9) || e.FZ > r.High * (1 + 1e-9))
            return "point " + std::to_string(i) + ": the conversion lies outside its own cell";
        if (model < r.Low * (1 - 1e-9) || model > r.High * (1 + 1e-9))
            return "point " + std::to_string(i) + ": model |Z| " + text(model) + ", read " + text(e.FZ) +
                   ", cell " + text(r.Low) + " .. " + text(r.High);
        if (std::isfinite(r.High)) ++bounded;
    }
    // Only cells that hold the open circuit itself are unbounded: a handful at the lowest frequencies.
    if (bounded + 10 < Points.size())
        return "only " + std::to_string(bounded) + " points with a bounded cell";
    return {};
}

} // namespace simtest
