#include "core/conversion.h"

#include <cmath>
#include <limits>

namespace orvi {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

// Zero divisors give infinities or NaN; both are stored as +infinity so that every reader sees one
// kind of "beyond any scale" value.
double Bounded(double V) { return std::isfinite(V) ? V : kInf; }
} // namespace

int32_t DecodeWord(uint8_t Lo, uint8_t Hi) { return (Hi >= 1 && Hi <= 3) ? Lo + 256 * Hi : Lo; }

TRawSample DecodeSample(const uint8_t* Sample) {
    return {DecodeWord(Sample[0], Sample[1]), DecodeWord(Sample[2], Sample[3])};
}

double PointFrequencyMHz(int32_t Start, int32_t End, int32_t Steps, int32_t I) {
    const double span = static_cast<double>(static_cast<int64_t>(End) - Start);
    const double perStep = static_cast<double>(static_cast<int64_t>(Steps) * 1000);
    return (span / perStep) * I + Start / 1000.0;
}

void ConvertPoint(TVNAEntry& E, int32_t AdcAngle, int32_t AdcMagnitude, double FrequencyMHz, double CalRL,
                  double AdcToAngle) {
    E.FFrequency = FrequencyMHz;
    E.FADCAngle = AdcAngle;
    E.FADCMagnitude = AdcMagnitude;
    E.FReturnLoss = AdcMagnitude * kDbPerCount - kDbOffset + CalRL;
    E.FMagnitude = 1.0 / std::pow(10.0, E.FReturnLoss / 20.0);
    E.FAngle = AdcAngle * AdcToAngle;
    const double F = std::cos(E.FAngle / kDegPerRad);
    const double G = std::sin(E.FAngle / kDegPerRad);
    const double RR = F * E.FMagnitude;
    const double SS = G * E.FMagnitude;
    const double D = (1 - RR) * (1 - RR) + SS * SS;
    E.FXs = Bounded(std::fabs((2 * SS) / D * 50));
    E.FRs = Bounded(std::fabs((1 - RR * RR - SS * SS) / D * 50));
    E.FSWR = Bounded(std::fabs((1 + E.FMagnitude) / (1 - E.FMagnitude)));
    E.FZ = Bounded(std::sqrt(E.FXs * E.FXs + E.FRs * E.FRs));
    E.FQ = E.FRs > 0 ? Bounded(std::fabs(E.FXs / E.FRs)) : kQUnbounded;
    E.FL = Bounded(E.FXs / (kTwoPi * FrequencyMHz));
    E.FC = Bounded(1 / (kTwoPi * FrequencyMHz * E.FXs) * 1000000);
}

} // namespace orvi
