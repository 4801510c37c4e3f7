// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/model.h"

#include <array>
#include <cmath>
#include <numbers>

namespace orvi::sim {

namespace {

constexpr double kDbPerCount = 60.0 / 1024.0;
constexpr double kDbOffset = 20.0;
constexpr double kDegPerCount = 180.0 / 1024.0;
constexpr double kMaxWord = 1023.0;

constexpr std::array<TLoadModel, 7> kModels = {
    TLoadModel::Load50,    TLoadModel::Open,     TLoadModel::Short, TLoadModel::Resonant,
    TLoadModel::MultiBand, TLoadModel::Parallel, TLoadModel::Coax};
constexpr std::array<std::string_view, 7> kNames = {"load50",    "open",     "short", "resonant",
                                                    "multiband", "parallel", "coax"};

// A series RLC near its resonance looks like a dipole: R is the feed-point resistance, X0 = w0 L sets
// how fast the reactance grows off resonance (X0 / R is the antenna's Q).
struct TSeriesRlc {
    double ResonantHz;
    double X0;
    double R;
};

TComplex SeriesImpedance(const TSeriesRlc& B, double Hz) {
    const double ratio = Hz / B.ResonantHz;
    return {B.R, B.X0 * (ratio - 1.0 / ratio)};
}

// A little above 50 ohms, so the dip is good (SWR 1.1) but not perfect, as on a real antenna.
constexpr TSeriesRlc kResonant{kResonantHz, 800.0, 55.0};

// A fan dipole: one series-resonant element per band, all fed in parallel. Off its own band each
// element is mostly reactance, so it barely loads the one that resonates.
constexpr std::array<double, 5> kDipsHz = {3.6e6, 7.1e6, 14.2e6, 21.2e6, 28.5e6};
constexpr std::array<TSeriesRlc, 5> kFan = {{{kDipsHz[0], 600.0, 52.0},
                                             {kDipsHz[1], 700.0, 52.0},
                                             {kDipsHz[2], 800.0, 52.0},
                                             {kDipsHz[3], 900.0, 52.0},
                                             {kDipsHz[4], 1000.0, 52.0}}};

TComplex FanImpedance(double Hz) {
    TComplex admittance = 0.0;
    for (const TSeriesRlc& b : kFan)
        admittance += 1.0 / SeriesImpedance(b, Hz);
    return 1.0 / admittance;
}

TComplex ParallelImpedance(double Hz) {
    const double ratio = Hz / kParallelHz;
    const double x0 = kParallelOhms / kParallelQ;
    // 1/R + 1/(j w L) + j w C, with w0 L = 1 / (w0 C) = x0.
    const TComplex admittance{1.0 / kParallelOhms, (ratio - 1.0 / ratio) / x0};
    return 1.0 / admittance;
}

TComplex CoaxReflection(double Hz) {
    constexpr double kNeperPerDb = 1.0 / kDbPerNeper;
    const double beta = 2.0 * std::numbers::pi * Hz / (kCoaxVelocity * kSpeedOfLight);
    const double alpha = kCoaxDbPer100mAt10MHz / 100.0 * kNeperPerDb * std::sqrt(Hz / 10.0e6);
    // The line matches the reference, so the load's reflection only turns and shrinks on the way
    // there and back.
    const TComplex gamma = ReflectionFromImpedance(kCoaxLoadOhms);
    return gamma * std::exp(TComplex(-2.0 * alpha * kCoaxMetres, -2.0 * beta * kCoaxMetres));
}

uint16_t ClampWord(double Exact) {
    if (std::isnan(Exact) || Exact <= 0.0) return 0;
    if (Exact >= kMaxWord) return static_cast<uint16_t>(kMaxWord);
    return static_cast<uint16_t>(std::nearbyint(Exact));
}

} // namespace

std::string_view ModelName(TLoadModel Model) {
    return kNames[static_cast<std::size_t>(Model)];
}

std::optional<TLoadModel> ParseModel(std::string_view Name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == Name) return kModels[i];
    return std::nullopt;
}

std::span<const TLoadModel> AllModels() {
    return kModels;
}

std::span<const double> MultiBandDipsHz() {
    return kDipsHz;
}

TComplex ReflectionFromImpedance(TComplex Ohms) {
    return (Ohms - kReferenceOhms) / (Ohms + kReferenceOhms);
}

TComplex Reflection(TLoadModel Model, double Hz) {
    switch (Model) {
    case TLoadModel::Load50:
        return 0.0;
    case TLoadModel::Open:
        return 1.0;
    case TLoadModel::Short:
        return -1.0;
    case TLoadModel::Resonant:
        return ReflectionFromImpedance(SeriesImpedance(kResonant, Hz));
    case TLoadModel::MultiBand:
        return ReflectionFromImpedance(FanImpedance(Hz));
    case TLoadModel::Parallel:
        return ReflectionFromImpedance(ParallelImpedance(Hz));
    case TLoadModel::Coax:
        return CoaxReflection(Hz);
    }
    return 0.0;
}

TWords ReadingsToWords(double ReturnLossDb, double Degrees, double CalRL, TCounts Offset) {
    const double magnitude = (ReturnLossDb + kDbOffset - CalRL) / kDbPerCount;
    return {ClampWord(Degrees / kDegPerCount + Offset.Phase), ClampWord(magnitude + Offset.Magnitude)};
}

TWords ReflectionToWords(TComplex Gamma, double CalRL) {
    // A perfect match has an infinite return loss; it clamps to the top of the range.
    const double returnLoss = -20.0 * std::log10(std::abs(Gamma));
    return ReadingsToWords(returnLoss, std::fabs(std::arg(Gamma)) * 180.0 / std::numbers::pi, CalRL);
}

void EncodeSample(TWords Words, uint8_t* Out) {
    Out[0] = static_cast<uint8_t>(Words.Phase & 0xFF);
    Out[1] = static_cast<uint8_t>(Words.Phase >> 8);
    Out[2] = static_cast<uint8_t>(Words.Magnitude & 0xFF);
    Out[3] = static_cast<uint8_t>(Words.Magnitude >> 8);
}

double WordToHz(int64_t Word, double ClockHz) {
    const auto reg = static_cast<uint32_t>(static_cast<uint64_t>(Word));
    return static_cast<double>(reg) * ClockHz / 4294967296.0;
}

std::vector<uint8_t> FillerBytes(std::size_t Count) {
    // xorshift32 from a fixed seed: varied bytes that no real reply repeats.
    std::vector<uint8_t> out(Count);
    uint32_t x = 0x9E3779B9u;
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

} // namespace orvi::sim
