// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/model.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The reflection bridge and detector between the load and the instrument's words. Pure, thread-safe.
namespace orvi::sim {

enum class TBridge {
    Ideal,   // the words of the load's own reflection, no noise
    Typical, // tracking ripple and tilt, 40 dB directivity, source match 0.1, a phase detector that
             // compresses near its ends, and a fraction of a count of noise
};

// "ideal", "typical".
std::string_view BridgeName(TBridge Bridge);
std::optional<TBridge> ParseBridge(std::string_view Name);
std::span<const TBridge> AllBridges();

// The seed of the noise when none is given.
inline constexpr uint64_t kDefaultSeed = 1;

// The one-port error terms of a bridge at one frequency. Ideal: no leakage, unit tracking, no source
// mismatch.
struct TErrorTerms {
    TComplex Directivity = 0.0; // D: what reaches the detector with a perfect match on the port
    TComplex Tracking = 1.0;    // T: the reflection path's gain
    TComplex SourceMatch = 0.0; // Es: what the port reflects back towards the load
};

TErrorTerms BridgeErrorTerms(TBridge Bridge, double Hz);

// What the detector sees for a load of reflection Gamma: the standard one-port error model,
//   Gamma_m = D + T * Gamma / (1 - Es * Gamma).
TComplex MeasuredReflection(const TErrorTerms& Terms, TComplex Gamma);

// The phase detector's reading, in degrees, of a phase difference of Degrees (0..180). Ideal: the
// same. Typical: the identity from 20 to 160 degrees; towards either end its slope falls smoothly to
// 0.4, so that 0 reads 4 and 180 reads 176.
double DetectorDegrees(TBridge Bridge, double Degrees);

// Where a point's noise comes from: the seed, the request it answers (0 for the first request the
// simulator understood after Start, dropped and silent ones counted too) and its step in the reply.
// The noise is a pure function of these three, so a test can compute it.
struct TNoiseKey {
    uint64_t Seed = kDefaultSeed;
    uint64_t Sweep = 0;
    uint64_t Step = 0;
};

// The typical bridge's noise on both words, in counts: near-Gaussian, standard deviation 0.25 count,
// never beyond 0.87 count. Both parts are independent.
TCounts NoiseCounts(const TNoiseKey& Key);

// The words the instrument sends for a load of reflection Gamma at Hz. Ideal: ReflectionToWords,
// the key unused. Typical: the return loss and the detector's reading of Gamma_m, plus the noise.
TWords BridgeWords(TComplex Gamma, double Hz, TBridge Bridge, const TNoiseKey& Noise,
                   double CalRL = kDefaultCalRL);

} // namespace orvi::sim
