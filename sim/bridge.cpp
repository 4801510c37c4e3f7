// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/bridge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvi::sim {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegPerRad = 180.0 / kPi;

constexpr std::array<TBridge, 2> kBridges = {TBridge::Ideal, TBridge::Typical};
constexpr std::array<std::string_view, 2> kNames = {"ideal", "typical"};

// The typical bridge. Tracking: a tilt of -0.45 dB a decade about 4 MHz, and a ripple of 1.45 dB
// that repeats every 0.62 decade (a mismatch between coupler and detector that comes and goes with
// frequency), so that every band sees it: -1.6..+1.7 dB over 1..30 MHz, -2.2..+2.0 dB over
// 0.1..200 MHz. Its phase wanders by 2.5 degrees with the same period.
constexpr double kTiltDbPerDecade = -0.45;
constexpr double kTiltCentreDecades = 0.6; // above 1 MHz
constexpr double kRippleDb = 1.45;
constexpr double kRippleDecades = 0.62;
constexpr double kRipplePhase = 0.9;
constexpr double kTrackingPhaseDeg = 2.5;
constexpr double kTrackingPhaseShift = 0.1;
// Below the lowest frequency the instrument sweeps the tracking holds its value there, rather than
// follow the logarithm down to 0 Hz.
constexpr double kLowestHz = 100e3;

// A term of size Size * (1 + Spread * sin(2 pi f / SpreadHz + SpreadPhase)) whose phase starts at
// Phase radians and falls with the delay of the path it takes.
struct TTurning {
    double Size;
    double Spread;
    double SpreadHz;
    double SpreadPhase;
    double Phase;
    double DelaySeconds;
};
// Directivity 40 dB, give or take 1.4 dB, the leakage turning once every 25 MHz.
constexpr TTurning kLeakage{0.01, 0.15, 70e6, 0.3, 0.7, 40e-9};
// Source match 0.1, give or take a tenth, turning once every 56 MHz.
constexpr TTurning kSourceMatch{0.1, 0.1, 90e6, 1.1, 2.0, 18e-9};

TComplex Turning(const TTurning& T, double Hz) {
    return std::polar(T.Size * (1 + T.Spread * std::sin(2 * kPi * Hz / T.SpreadHz + T.SpreadPhase)),
                      T.Phase - 2 * kPi * Hz * T.DelaySeconds);
}

// The phase detector: within kBendDeg of either end its slope falls smoothly (a cubic that joins the
// identity with slope 1 and no curvature) to kEndSlope at the end itself.
constexpr double kBendDeg = 20.0;
constexpr double kEndSlope = 0.4;

// Noise: the sum of four uniform variates, a near-Gaussian that stays bounded.
constexpr double kNoiseSigmaCounts = 0.25;

// Reading of a phase Distance degrees from an end (0..kBendDeg), as a distance from that end.
double NearEnd(double Distance) {
    const double t = Distance / kBendDeg;
    constexpr double k = kEndSlope;
    return kBendDeg * ((1 - k) / 3 + k * t + (1 - k) * (t * t - t * t * t / 3));
}

// splitmix64's finaliser: every bit of the input stirs every bit of the output.
uint64_t Mix(uint64_t X) {
    X += 0x9E3779B97F4A7C15ULL;
    X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ULL;
    X = (X ^ (X >> 27)) * 0x94D049BB133111EBULL;
    return X ^ (X >> 31);
}

// Four uniform variates from the four 16-bit parts of Bits, summed and scaled to kNoiseSigmaCounts.
double NearGaussian(uint64_t Bits) {
    double sum = 0;
    for (int i = 0; i < 4; ++i, Bits >>= 16)
        sum += (static_cast<double>(Bits & 0xFFFF) + 0.5) / 65536.0;
    // The sum of four has mean 2 and variance 1/3.
    return (sum - 2.0) * std::numbers::sqrt3 * kNoiseSigmaCounts;
}

} // namespace

std::string_view BridgeName(TBridge Bridge) {
    return kNames[static_cast<std::size_t>(Bridge)];
}

std::optional<TBridge> ParseBridge(std::string_view Name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == Name) return kBridges[i];
    return std::nullopt;
}

std::span<const TBridge> AllBridges() {
    return kBridges;
}

TErrorTerms BridgeErrorTerms(TBridge Bridge, double Hz) {
    if (Bridge == TBridge::Ideal) return {};
    const double decades = std::log10(std::max(Hz, kLowestHz) / 1e6);
    const double ripple = 2 * kPi * decades / kRippleDecades;
    const double trackingDb =
        kTiltDbPerDecade * (decades - kTiltCentreDecades) + kRippleDb * std::sin(ripple + kRipplePhase);
    const double trackingDeg = kTrackingPhaseDeg * std::sin(ripple + kTrackingPhaseShift);
    return {Turning(kLeakage, Hz), std::polar(std::pow(10.0, trackingDb / 20), trackingDeg / kDegPerRad),
            Turning(kSourceMatch, Hz)};
}

TComplex MeasuredReflection(const TErrorTerms& Terms, TComplex Gamma) {
    return Terms.Directivity + Terms.Tracking * Gamma / (1.0 - Terms.SourceMatch * Gamma);
}

double DetectorDegrees(TBridge Bridge, double Degrees) {
    if (Bridge == TBridge::Ideal) return Degrees;
    if (Degrees < kBendDeg) return NearEnd(Degrees);
    if (Degrees > 180 - kBendDeg) return 180 - NearEnd(180 - Degrees);
    return Degrees;
}

TCounts NoiseCounts(const TNoiseKey& Key) {
    const uint64_t bits = Mix(Mix(Mix(Key.Seed) ^ Key.Sweep) ^ Key.Step);
    return {NearGaussian(bits), NearGaussian(Mix(bits))};
}

TWords BridgeWords(TComplex Gamma, double Hz, TBridge Bridge, const TNoiseKey& Noise, double CalRL) {
    if (Bridge == TBridge::Ideal) return ReflectionToWords(Gamma, CalRL);
    const TComplex measured = MeasuredReflection(BridgeErrorTerms(Bridge, Hz), Gamma);
    const double returnLoss = -20.0 * std::log10(std::abs(measured));
    const double degrees = DetectorDegrees(Bridge, std::fabs(std::arg(measured)) * kDegPerRad);
    return ReadingsToWords(returnLoss, degrees, CalRL, NoiseCounts(Noise));
}

} // namespace orvi::sim
