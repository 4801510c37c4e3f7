// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvi::sim {

using TComplex = std::complex<double>;

inline constexpr double kDefaultClockHz = 400000000.0;
// The return-loss calibration the program starts with; the magnitude word is chosen so that it reads
// the model back.
inline constexpr double kDefaultCalRL = -0.7;
inline constexpr double kReferenceOhms = 50.0;
inline constexpr double kSpeedOfLight = 299792458.0;     // m/s
inline constexpr double kDbPerNeper = 8.685889638065035; // 20 / ln 10

// What hangs on the simulated instrument's port.
enum class TLoadModel { Load50, Open, Short, Resonant, MultiBand, Parallel, Coax };

// "load50", "open", "short", "resonant", "multiband", "parallel", "coax".
std::string_view ModelName(TLoadModel Model);
std::optional<TLoadModel> ParseModel(std::string_view Name);
std::span<const TLoadModel> AllModels();

// Design frequency of the resonant antenna, and of the multi-band antenna's dips, in Hz.
inline constexpr double kResonantHz = 14.2e6;
std::span<const double> MultiBandDipsHz();

// A parallel RLC (a trap): inductive below its resonance, capacitive above, |Z| highest there.
inline constexpr double kParallelHz = 10.0e6;
inline constexpr double kParallelOhms = 200.0; // R, the impedance at resonance
inline constexpr double kParallelQ = 8.0;      // R over the reactance of L (and of C) at resonance

// 25 ohms at the end of 7 m of 50-ohm coax of velocity factor 0.66, losing 2 dB per 100 m at 10 MHz
// (growing with the square root of the frequency): the reflection turns clockwise around the centre
// on a circle of radius 1/3 that shrinks a little with frequency.
inline constexpr double kCoaxLoadOhms = 25.0;
inline constexpr double kCoaxMetres = 7.0;
inline constexpr double kCoaxVelocity = 0.66;
inline constexpr double kCoaxDbPer100mAt10MHz = 2.0;

// Reflection coefficient against 50 ohms of a model at a frequency. Pure, thread-safe.
TComplex Reflection(TLoadModel Model, double Hz);
TComplex ReflectionFromImpedance(TComplex Ohms);

// The instrument's two 10-bit readings of one point.
struct TWords {
    uint16_t Phase = 0;
    uint16_t Magnitude = 0;
    bool operator==(const TWords&) const = default;
};

// A shift of the two readings, in counts, before they are rounded to words.
struct TCounts {
    double Phase = 0;
    double Magnitude = 0;
};

// Readings of a return loss in dB and of a detector phase in degrees: magnitude over 60 dB in 1024
// counts with a 20 dB offset, shifted so that a calibration of CalRL reads it back; phase over
// 0..180 degrees. Offset is added before rounding; both clamp to 0..1023.
TWords ReadingsToWords(double ReturnLossDb, double Degrees, double CalRL, TCounts Offset = {});

// Readings of a reflection coefficient through a perfect bridge: the return loss, and |arg| as the
// phase (the sign is lost, as on the instrument).
TWords ReflectionToWords(TComplex Gamma, double CalRL = kDefaultCalRL);

// The four bytes of a sample: phase word, then magnitude word, low byte first.
void EncodeSample(TWords Words, uint8_t* Out);

// Frequency the DDS makes from a word: the word is a 32-bit register, so it wraps.
double WordToHz(int64_t Word, double ClockHz);

// Filler the simulator sends as garbage or surplus; the same Count always gives the same bytes.
std::vector<uint8_t> FillerBytes(std::size_t Count);

} // namespace orvi::sim
