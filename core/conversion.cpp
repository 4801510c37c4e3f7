// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conversion.h"

#include <cmath>
#include <limits>

namespace orvi {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

// Zero divisors give infinities or NaN; both are stored as +infinity so that every reader sees one
// kind of "beyond any scale" value.
double Bounded(double V) {
    return std::isfinite(V) ? V : kInf;
}
} // namespace

int32_t DecodeWord(uint8_t Lo, uint8_t Hi) {
    return (Hi >= 1 && Hi <= 3) ? Lo + 256 * Hi : Lo;
}

TRawSample DecodeSample(const uint8_t* Sample) {
    return {DecodeWord(Sample[kPhaseHighByte - 1], Sample[kPhaseHighByte]),
            DecodeWord(Sample[kMagnitudeHighByte - 1], Sample[kMagnitudeHighByte])};
}

double PointFrequencyMHz(int32_t Start, int32_t End, int32_t Steps, int32_t I) {
    const double span = static_cast<double>(static_cast<int64_t>(End) - Start);
    const double perStep = static_cast<double>(static_cast<int64_t>(Steps) * 1000);
    return (span / perStep) * I + Start / 1000.0;
}

namespace {
// The steps after the readings have become a magnitude and an angle, in the documented order.
void Derive(TVNAEntry& E, double F, double G, double FrequencyMHz) {
    const double RR = F * E.FMagnitude;
    const double SS = G * E.FMagnitude;
    const double D = (1 - RR) * (1 - RR) + SS * SS;
    E.FXs = Bounded(std::fabs((2 * SS) / D * kReferenceOhms));
    E.FRs = Bounded(std::fabs((1 - RR * RR - SS * SS) / D * kReferenceOhms));
    // Above full reflection the formula would turn positive again and read as a fair match.
    E.FSWR = E.FMagnitude < 1 ? Bounded(std::fabs((1 + E.FMagnitude) / (1 - E.FMagnitude))) : kInf;
    E.FZ = Bounded(std::sqrt(E.FXs * E.FXs + E.FRs * E.FRs));
    E.FQ = E.FRs > 0 ? Bounded(std::fabs(E.FXs / E.FRs)) : kQUnbounded;
    E.FL = Bounded(E.FXs / (kTwoPi * FrequencyMHz));
    E.FC = Bounded(1 / (kTwoPi * FrequencyMHz * E.FXs) * 1000000);
}
} // namespace

void ConvertPoint(TVNAEntry& E, int32_t AdcAngle, int32_t AdcMagnitude, double FrequencyMHz, double CalRL,
                  double AdcToAngle) {
    E.FADCAngle = AdcAngle;
    E.FADCMagnitude = AdcMagnitude;
    E.FReturnLoss = AdcMagnitude * kDbPerCount - kDbOffset + CalRL;
    DeriveFromReflection(E, MagnitudeFromReturnLoss(E.FReturnLoss), AdcAngle * AdcToAngle, FrequencyMHz);
}

double AboveFullMagnitude() {
    static const double kLimit = MagnitudeFromReturnLoss(-kDbPerCount);
    return kLimit;
}

TPointKind PointKind(double FrequencyMHz, double Magnitude) {
    if (FrequencyMHz == 0.0) return TPointKind::NoSignal;
    return Magnitude > AboveFullMagnitude() ? TPointKind::AboveFullReflection : TPointKind::Load;
}

double MagnitudeFromReturnLoss(double ReturnLoss) {
    return 1.0 / std::pow(10.0, ReturnLoss / 20.0);
}

double ReturnLossFromMagnitude(double Magnitude) {
    return -20.0 * std::log10(Magnitude);
}

void DeriveFromReflection(TVNAEntry& E, double Magnitude, double AngleDeg, double FrequencyMHz) {
    DeriveFromReflection(E, Magnitude, AngleDeg, std::cos(AngleDeg / kDegPerRad),
                         std::sin(AngleDeg / kDegPerRad), FrequencyMHz);
}

void DeriveFromReflection(TVNAEntry& E, double Magnitude, double AngleDeg, double Cos, double Sin,
                          double FrequencyMHz) {
    E.FFrequency = FrequencyMHz;
    E.FMagnitude = Magnitude;
    E.FAngle = AngleDeg;
    Derive(E, Cos, Sin, FrequencyMHz);
}

void TConversionTables::Prepare(double CalRL, double AdcToAngle) {
    if (FReady && CalRL == FCalRL && AdcToAngle == FAdcToAngle) return;
    for (int32_t w = 0; w < kWords; ++w) {
        TVNAEntry e;
        ConvertPoint(e, w, w, 1.0, CalRL, AdcToAngle);
        const auto i = static_cast<size_t>(w);
        FReturnLoss[i] = e.FReturnLoss;
        FMagnitude[i] = e.FMagnitude;
        FAngle[i] = e.FAngle;
        FCos[i] = std::cos(e.FAngle / kDegPerRad);
        FSin[i] = std::sin(e.FAngle / kDegPerRad);
    }
    FCalRL = CalRL;
    FAdcToAngle = AdcToAngle;
    FReady = true;
}

void TConversionTables::Convert(TVNAEntry& E, int32_t AdcAngle, int32_t AdcMagnitude,
                                double FrequencyMHz) const {
    if (!FReady || AdcAngle < 0 || AdcAngle >= kWords || AdcMagnitude < 0 || AdcMagnitude >= kWords) {
        ConvertPoint(E, AdcAngle, AdcMagnitude, FrequencyMHz, FCalRL, FAdcToAngle);
        return;
    }
    const auto a = static_cast<size_t>(AdcAngle);
    const auto m = static_cast<size_t>(AdcMagnitude);
    E.FFrequency = FrequencyMHz;
    E.FADCAngle = AdcAngle;
    E.FADCMagnitude = AdcMagnitude;
    E.FReturnLoss = FReturnLoss[m];
    E.FMagnitude = FMagnitude[m];
    E.FAngle = FAngle[a];
    Derive(E, FCos[a], FSin[a], FrequencyMHz);
}

} // namespace orvi
