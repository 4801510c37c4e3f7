// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/vnalist.h"

#include <array>
#include <cstdint>

namespace orvi {

// Conversion constants of the instrument's readings.
inline constexpr double kDbPerCount = 0.05859375;  // 60 dB over 1024 counts
inline constexpr double kDbOffset = 20.0;          // subtracted from the scaled magnitude count
inline constexpr double kDegPerCount = 0.17578125; // 180 degrees over 1024 counts
inline constexpr double kDegPerRad = 57.29577951308232;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kQUnbounded = 9999.0;  // Q when the series resistance is not positive
inline constexpr double kReferenceOhms = 50.0; // the impedance the reflection is measured against

// A 10-bit word from its low and high byte: the high byte counts only when it is 1, 2 or 3.
int32_t DecodeWord(uint8_t Lo, uint8_t Hi);

struct TRawSample {
    int32_t Phase = 0;
    int32_t Magnitude = 0;
};
// The bytes of one sample: phase word, then magnitude word, low byte first.
inline constexpr int kBytesPerSample = 4;
inline constexpr int kPhaseHighByte = 1;
inline constexpr int kMagnitudeHighByte = 3;
TRawSample DecodeSample(const uint8_t* Sample);

// Frequency of point I of a sweep, MHz; the last point lies one step short of End.
double PointFrequencyMHz(int32_t Start, int32_t End, int32_t Steps, int32_t I);

// Fills every field of E from the two readings. A quantity whose divisor is zero (or that follows
// from one) is stored as +infinity, never NaN; see IsUnbounded. At full reflection and above
// (|reflection| of 1 or more) the SWR has no finite value: +infinity.
void ConvertPoint(TVNAEntry& E, int32_t AdcAngle, int32_t AdcMagnitude, double FrequencyMHz, double CalRL,
                  double AdcToAngle);

// What a point's readings can tell of the load.
enum class TPointKind : uint8_t {
    Load,                // a reflection no larger than the wave sent out, within one magnitude count
    AboveFullReflection, // more came back than went out, by more than one count: no load does that
    NoSignal,            // at 0 Hz the instrument sends no signal: nothing was measured
};
// The |reflection| above which a point reads above full reflection: one count of the magnitude word
// beyond 1, so that a full reflection rounded up by the words still reads as one.
double AboveFullMagnitude();
TPointKind PointKind(double FrequencyMHz, double Magnitude);
inline TPointKind PointKind(const TVNAEntry& E) {
    return PointKind(E.FFrequency, E.FMagnitude);
}

// |reflection coefficient| of a return loss in dB, as the conversion computes it.
double MagnitudeFromReturnLoss(double ReturnLoss);
// The return loss in dB of a |reflection coefficient|; +infinity for 0.
double ReturnLossFromMagnitude(double Magnitude);

// The part of ConvertPoint that follows from |reflection| and its angle in degrees: sets FFrequency,
// FMagnitude and FAngle and derives Xs, Rs, SWR, Z, Q, L and C from them. The raw words and the return
// loss are left as they are.
void DeriveFromReflection(TVNAEntry& E, double Magnitude, double AngleDeg, double FrequencyMHz);
// The same with the cosine and sine of the angle given, for a caller that has them at hand.
void DeriveFromReflection(TVNAEntry& E, double Magnitude, double AngleDeg, double Cos, double Sin,
                          double FrequencyMHz);

// ConvertPoint for a whole sweep: the power and the sine and cosine depend on one 10-bit word each,
// so they are worked out once per word for the calibration and phase scale in use. The results are
// the same bits ConvertPoint gives: the same expressions, evaluated once per word, not per point.
class TConversionTables {
public:
    // Rebuilds the tables only when the calibration or the phase scale changed.
    void Prepare(double CalRL, double AdcToAngle);
    // As ConvertPoint with the prepared calibration and phase scale.
    void Convert(TVNAEntry& E, int32_t AdcAngle, int32_t AdcMagnitude, double FrequencyMHz) const;
    // The same for the sample of a reply at Sample.
    void ConvertSample(TVNAEntry& E, const uint8_t* Sample, double FrequencyMHz) const {
        const TRawSample s = DecodeSample(Sample);
        Convert(E, s.Phase, s.Magnitude, FrequencyMHz);
    }

private:
    static constexpr int32_t kWords = 1024;
    bool FReady = false;
    double FCalRL = 0.0;
    double FAdcToAngle = 0.0;
    std::array<double, kWords> FReturnLoss{};
    std::array<double, kWords> FMagnitude{};
    std::array<double, kWords> FAngle{};
    std::array<double, kWords> FCos{};
    std::array<double, kWords> FSin{};
};

} // namespace orvi
