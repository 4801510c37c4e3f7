// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/matching.h"

#include "core/conversion.h"
#include "core/numtext.h"
#include "core/readouts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvi {

namespace {

double Omega(double FrequencyMHz) {
    return kTwoPi * FrequencyMHz * 1e6;
}

// A reactance or susceptance this small against the impedances at hand is no part at all.
constexpr double kNoPart = 1e-9;

// The series part of reactance X ohms.
TPart SeriesPart(double X, double W) {
    return X > 0.0 ? TPart{TElementKind::SeriesL, X / W} : TPart{TElementKind::SeriesC, -1.0 / (W * X)};
}

// The shunt part of susceptance B siemens.
TPart ShuntPart(double B, double W) {
    return B > 0.0 ? TPart{TElementKind::ShuntC, B / W} : TPart{TElementKind::ShuntL, -1.0 / (W * B)};
}

// The part's own impedance; an inductor with InductorQ has the series resistance of that Q.
TImpedance PartImpedance(const TPart& Part, double W, std::optional<double> InductorQ) {
    if (IsInductor(Part.Kind)) {
        const double x = W * Part.Value;
        return {InductorQ ? x / *InductorQ : 0.0, x};
    }
    return {0.0, -1.0 / (W * Part.Value)};
}

// Voltage and current at the load's end, carried through one part towards the line.
struct TWave {
    TImpedance V;
    TImpedance I;
};
TWave Through(const TWave& At, const TPart& Part, double W, std::optional<double> InductorQ) {
    const TImpedance z = PartImpedance(Part, W, InductorQ);
    return IsSeries(Part.Kind) ? TWave{At.V + At.I * z, At.I} : TWave{At.V, At.I + At.V / z};
}

TWave AtLine(const TLNetwork& Network, TImpedance Load, double FrequencyMHz,
             std::optional<double> InductorQ) {
    const double w = Omega(FrequencyMHz);
    const TWave load{Load, 1.0};
    return Through(Through(load, Network.First, w, InductorQ), Network.Second, w, InductorQ);
}

// Four significant digits in exponent form, "2.2e-7": a part's value, which no one reads to more.
std::string Significant(double Value) {
    if (!(Value > 0.0) || !std::isfinite(Value)) return FormatRoundTrip(Value);
    int exponent = static_cast<int>(std::floor(std::log10(Value)));
    double mantissa = Value / std::pow(10.0, exponent);
    if (mantissa >= 9.9995) {
        mantissa /= 10.0;
        ++exponent;
    }
    return FormatDecimal(mantissa, 3) + "e" + std::to_string(exponent);
}

// One word, for a CSV value.
std::string GradeName(TSignGrade Grade) {
    return Grade == TSignGrade::FromFile ? "file" : std::string(SignGradeWord(Grade));
}

} // namespace

std::string_view ElementKindName(TElementKind Kind) {
    switch (Kind) {
    case TElementKind::SeriesL:
        return "series_L";
    case TElementKind::SeriesC:
        return "series_C";
    case TElementKind::ShuntL:
        return "shunt_L";
    case TElementKind::ShuntC:
        break;
    }
    return "shunt_C";
}

bool IsSeries(TElementKind Kind) {
    return Kind == TElementKind::SeriesL || Kind == TElementKind::SeriesC;
}

bool IsInductor(TElementKind Kind) {
    return Kind == TElementKind::SeriesL || Kind == TElementKind::ShuntL;
}

double NearestPreferred(double Value, std::span<const double> Series) {
    const double decade = std::pow(10.0, std::floor(std::log10(Value)));
    double best = Series.front() * decade;
    // The next decade's first value too: 9.6 lies nearer 10 than 8.2.
    const auto consider = [&](double Candidate) {
        if (std::fabs(std::log(Candidate / Value)) < std::fabs(std::log(best / Value))) best = Candidate;
    };
    for (double s : Series)
        consider(s * decade);
    consider(Series.front() * decade * 10.0);
    return best;
}

TLNetwork NearestPreferred(const TLNetwork& Network, std::span<const double> Series) {
    return {{Network.First.Kind, NearestPreferred(Network.First.Value, Series)},
            {Network.Second.Kind, NearestPreferred(Network.Second.Value, Series)}};
}

std::vector<TLNetwork> DesignLNetworks(TImpedance Load, double SystemOhms, double FrequencyMHz) {
    std::vector<TLNetwork> out;
    const double r = Load.real();
    const double x = Load.imag();
    if (!(r > 0.0) || !(SystemOhms > 0.0) || !(FrequencyMHz > 0.0)) return out;
    const double w = Omega(FrequencyMHz);
    const double scale = SystemOhms + std::abs(Load);
    // The series part next to the load brings R + jX onto the circle Re(1/Z) = 1/Z0, the shunt part
    // then takes away the susceptance left.
    if (r <= SystemOhms) {
        const double root = std::sqrt(r * SystemOhms - r * r);
        for (double s : {root, -root}) {
            const double xs = -x + s;              // the series part's reactance
            const double b = s / (r * SystemOhms); // the susceptance left, taken away by the shunt part
            if (std::fabs(xs) > kNoPart * scale && std::fabs(b) * scale > kNoPart)
                out.push_back({SeriesPart(xs, w), ShuntPart(b, w)});
            if (root == 0.0) break;
        }
    }
    // The shunt part next to the load brings G + jB onto the circle Re(Z) = Z0, the series part then
    // takes away the reactance left.
    const TImpedance y = 1.0 / Load;
    const double g = y.real();
    if (g * SystemOhms <= 1.0) {
        const double root = std::sqrt(g / SystemOhms - g * g);
        for (double s : {root, -root}) {
            const double bs = -y.imag() + s;      // the shunt part's susceptance
            const double xs = s * SystemOhms / g; // the reactance left is -xs
            if (std::fabs(bs) * scale > kNoPart && std::fabs(xs) > kNoPart * scale)
                out.push_back({ShuntPart(bs, w), SeriesPart(xs, w)});
            if (root == 0.0) break;
        }
    }
    return out;
}

TImpedance NetworkInput(const TLNetwork& Network, TImpedance Load, double FrequencyMHz,
                        std::optional<double> InductorQ) {
    const TWave at = AtLine(Network, Load, FrequencyMHz, InductorQ);
    return at.V / at.I;
}

double SwrOf(TImpedance Z, double SystemOhms) {
    const double gamma = std::abs((Z - SystemOhms) / (Z + SystemOhms));
    return gamma < 1.0 ? (1.0 + gamma) / (1.0 - gamma) : std::numeric_limits<double>::infinity();
}

double NetworkLossDb(const TLNetwork& Network, TImpedance Load, double FrequencyMHz, double InductorQ) {
    const TWave at = AtLine(Network, Load, FrequencyMHz, InductorQ);
    const double in = (at.V * std::conj(at.I)).real();
    const double delivered = Load.real(); // |I|^2 R with the load's current 1
    return 10.0 * std::log10(in / delivered);
}

std::vector<TImpedance> NetworkPath(const TLNetwork& Network, TImpedance Load, double FrequencyMHz,
                                    int32_t Steps) {
    std::vector<TImpedance> out;
    const double w = Omega(FrequencyMHz);
    // A part's reactance (or susceptance) grows from nothing to its own; its value alone would not.
    const auto grow = [&](TImpedance From, const TPart& Part) {
        const TImpedance z = PartImpedance(Part, w, std::nullopt);
        TImpedance at = From;
        for (int32_t k = 1; k <= Steps; ++k) {
            const double t = static_cast<double>(k) / Steps;
            at = IsSeries(Part.Kind) ? From + t * z : 1.0 / (1.0 / From + t / z);
            out.push_back(at);
        }
        return at;
    };
    out.push_back(Load);
    grow(grow(Load, Network.First), Network.Second);
    return out;
}

TMatchAt DesignMatches(double FrequencyMHz, double Rs, double AbsXs, const TToldSign& Told,
                       double SystemOhms) {
    TMatchAt out{FrequencyMHz, Rs, AbsXs, Told, SystemOhms, {}};
    std::vector<TSign> signs;
    if (Told.Grade != TSignGrade::Unknown && Told.Sign != TSign::None)
        signs = {Told.Sign};
    else
        signs = {TSign::Positive, TSign::Negative};
    for (TSign sign : signs) {
        const TImpedance load(Rs, sign == TSign::Negative ? -AbsXs : AbsXs);
        for (const TLNetwork& n : DesignLNetworks(load, SystemOhms, FrequencyMHz)) {
            TMatchDesign d;
            d.Assumed = sign;
            d.Exact = n;
            d.E12 = NearestPreferred(n, kE12);
            d.E24 = NearestPreferred(n, kE24);
            d.SwrExact = SwrOf(NetworkInput(n, load, FrequencyMHz), SystemOhms);
            d.SwrE12 = SwrOf(NetworkInput(d.E12, load, FrequencyMHz), SystemOhms);
            d.SwrE24 = SwrOf(NetworkInput(d.E24, load, FrequencyMHz), SystemOhms);
            d.SwrLossy = SwrOf(NetworkInput(n, load, FrequencyMHz, kInductorQ), SystemOhms);
            d.LossDb = NetworkLossDb(n, load, FrequencyMHz, kInductorQ);
            out.Designs.push_back(d);
        }
    }
    return out;
}

std::vector<TSweepLoad> SweepLoads(const TVNAList& Points, std::span<const TToldSign> Signs) {
    std::vector<TSweepLoad> out;
    const size_t n = std::min(static_cast<size_t>(Points.Count()), Signs.size());
    out.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const TVNAEntry& e = *Points.Get(static_cast<int32_t>(k));
        out.push_back({e.FFrequency, e.FRs, e.FXs, Signs[k], PointKind(e) == TPointKind::Load});
    }
    return out;
}

std::vector<TMatchedPoint> MatchedSweep(const TLNetwork& Network, TSign Assumed,
                                        std::span<const TSweepLoad> Points, double SystemOhms) {
    std::vector<TMatchedPoint> out;
    out.reserve(Points.size());
    for (const TSweepLoad& p : Points) {
        const bool told = p.Told.Grade != TSignGrade::Unknown && p.Told.Sign != TSign::None;
        const TSign sign = told ? p.Told.Sign : Assumed;
        const TImpedance load(p.Rs, sign == TSign::Negative ? -p.AbsXs : p.AbsXs);
        if (!p.Load) {
            out.push_back({p.FrequencyMHz, std::numeric_limits<double>::infinity(), !told, false, {}});
            continue;
        }
        const TImpedance in = NetworkInput(Network, load, p.FrequencyMHz);
        out.push_back({p.FrequencyMHz, SwrOf(in, SystemOhms), !told, true, in});
    }
    return out;
}

std::optional<TMatchBand> MatchedBand(std::span<const TMatchedPoint> Points, size_t Index, double Limit) {
    if (Index >= Points.size() || !(Points[Index].Swr <= Limit)) return std::nullopt;
    size_t low = Index;
    size_t high = Index;
    while (low > 0 && Points[low - 1].Swr <= Limit)
        --low;
    while (high + 1 < Points.size() && Points[high + 1].Swr <= Limit)
        ++high;
    return TMatchBand{Points[low].FrequencyMHz, Points[high].FrequencyMHz};
}

std::optional<size_t> PointNearest(std::span<const TSweepLoad> Points, double MHz) {
    if (Points.empty()) return std::nullopt;
    size_t best = 0;
    for (size_t k = 1; k < Points.size(); ++k)
        if (std::fabs(Points[k].FrequencyMHz - MHz) < std::fabs(Points[best].FrequencyMHz - MHz)) best = k;
    const double halfStep = Points.size() > 1
                                ? std::fabs(Points.back().FrequencyMHz - Points.front().FrequencyMHz) /
                                      (2.0 * static_cast<double>(Points.size() - 1))
                                : 0.0;
    if (std::fabs(Points[best].FrequencyMHz - MHz) > halfStep * (1.0 + 1e-9)) return std::nullopt;
    return best;
}

std::string SweepSpanText(std::span<const TSweepLoad> Points) {
    if (Points.empty()) return "no points";
    return FormatFixed(Points.front().FrequencyMHz, 3) + "\u2013" +
           FormatFixed(Points.back().FrequencyMHz, 3) + " MHz";
}

std::string NoMatchText(const TMatchAt& Match) {
    return "No L-network at " + FormatFixed(Match.FrequencyMHz, 3) + " MHz: the load's R there is " +
           FormatFixed(Match.Rs, 2) + " \u03A9, and a lossless network matches only a load with R above 0";
}

std::string SignAdvice(const TMatchAt& Match) {
    if (Match.Told.Grade != TSignGrade::Unknown) return {};
    return "The sign of X at " + FormatFixed(Match.FrequencyMHz, 3) +
           " MHz is not told: the networks for both signs are listed, and the ones for the wrong sign make "
           "the match worse. Tell it with a part in series (Trace > Tell the sign with a series part) before "
           "building one.";
}

std::string_view SignAssumedText(TSign Sign) {
    return Sign == TSign::Negative ? "-" : "+";
}

std::string PartText(const TPart& Part) {
    const bool l = IsInductor(Part.Kind);
    const double shown = l ? Part.Value * 1e6 : Part.Value * 1e12;
    return std::string(IsSeries(Part.Kind) ? "series " : "shunt ") + (l ? "L " : "C ") +
           FormatCalcResult(shown) + (l ? " \u00B5H" : " pF");
}

std::string MatchCsv(const TMatchAt& Match, std::span<const TSweepLoad> Sweep) {
    std::string out = "frequency_mhz,rs_ohms,xs_ohms,sign_assumed,sign_told,first,first_value,second,"
                      "second_value,swr_exact,e12_first,e12_second,swr_e12,e24_first,e24_second,swr_e24,"
                      "inductor_q,swr_lossy,loss_db,band_low_mhz,band_high_mhz\n";
    // The point of the sweep nearest the frequency, where the band is looked for.
    size_t at = 0;
    for (size_t k = 1; k < Sweep.size(); ++k)
        if (std::fabs(Sweep[k].FrequencyMHz - Match.FrequencyMHz) <
            std::fabs(Sweep[at].FrequencyMHz - Match.FrequencyMHz))
            at = k;
    const std::string told = GradeName(Match.Told.Grade);
    for (const TMatchDesign& d : Match.Designs) {
        const std::vector<TMatchedPoint> swept = MatchedSweep(d.Exact, d.Assumed, Sweep, Match.SystemOhms);
        const std::optional<TMatchBand> band = MatchedBand(swept, at, kMatchBandSwr);
        // Rounded as written, and a reactance that rounds to 0 reads 0.000 with either sign (-0 + 0 is +0).
        const double x =
            std::round((d.Assumed == TSign::Negative ? -Match.AbsXs : Match.AbsXs) * 1000.0) / 1000.0 + 0.0;
        const std::vector<std::string> cells = {FormatDecimal(Match.FrequencyMHz, 6),
                                                FormatFixed(Match.Rs, 3),
                                                FormatFixed(x, 3),
                                                std::string(SignAssumedText(d.Assumed)),
                                                told,
                                                std::string(ElementKindName(d.Exact.First.Kind)),
                                                Significant(d.Exact.First.Value),
                                                std::string(ElementKindName(d.Exact.Second.Kind)),
                                                Significant(d.Exact.Second.Value),
                                                FormatFixed(d.SwrExact, 3),
                                                Significant(d.E12.First.Value),
                                                Significant(d.E12.Second.Value),
                                                FormatFixed(d.SwrE12, 3),
                                                Significant(d.E24.First.Value),
                                                Significant(d.E24.Second.Value),
                                                FormatFixed(d.SwrE24, 3),
                                                FormatShortest(kInductorQ),
                                                FormatFixed(d.SwrLossy, 3),
                                                FormatFixed(d.LossDb, 3),
                                                band ? FormatDecimal(band->LowMHz, 6) : std::string(),
                                                band ? FormatDecimal(band->HighMHz, 6) : std::string()};
        for (size_t k = 0; k < cells.size(); ++k)
            out += cells[k] + (k + 1 < cells.size() ? "," : "\n");
    }
    return out;
}

} // namespace orvi
