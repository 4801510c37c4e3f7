// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration.h"

#include "core/conversion.h"
#include "core/numtext.h"
#include "core/readouts.h"
#include "core/replycheck.h"
#include "core/sweepexport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace orvi {

namespace {

constexpr double kHalfTurnDeg = 180.0;
constexpr int32_t kWords = 1024;
constexpr double kRadPerDeg = 1.0 / kDegPerRad;

// A magnitude word's return loss and |reflection| without the flat R.L. calibration, which cancels in
// every ratio the calibration forms.
double WordLoss(double Word) {
    return Word * kDbPerCount - kDbOffset;
}
double WordMagnitude(double Word) {
    return MagnitudeFromReturnLoss(WordLoss(Word));
}

// The same per word, worked out once for every sweep: the same expressions, so the same bits.
struct TWordTables {
    std::array<double, kWords> Magnitude{};
    std::array<double, kWords> Loss{};
    std::array<double, kWords> Degrees{};
};

const TWordTables& WordTables() {
    static const TWordTables tables = [] {
        TWordTables t;
        for (int32_t w = 0; w < kWords; ++w) {
            const auto i = static_cast<size_t>(w);
            t.Magnitude[i] = WordMagnitude(w);
            t.Loss[i] = WordLoss(w);
            t.Degrees[i] = w * kDegPerCount;
        }
        return t;
    }();
    return tables;
}

// The cosine and sine of an angle of the half turn, 0 .. pi radians, for every point of a sweep. The
// calibration maps each point's phase by terms of its own, so no table per word can hold them, and the
// library's functions would cost more than all the rest of the correction. The half turn's nearest of
// kParts parts comes from a table, the rest (at most half a part, 0.088 degrees) from its Taylor
// series, which there is exact beyond the last bit of a double: the results are within a few units in
// the last place of std::cos and std::sin.
class THalfTurn {
public:
    THalfTurn() {
        for (size_t k = 0; k < FCos.size(); ++k) {
            const double a = static_cast<double>(k) * kPart;
            FCos[k] = std::cos(a);
            FSin[k] = std::sin(a);
        }
    }
    void CosSin(double Radians, double& Cos, double& Sin) const {
        const double nearest = std::clamp(Radians * kPartsPerRadian + 0.5, 0.0, kParts);
        const auto k = static_cast<size_t>(nearest);
        const auto kd = static_cast<double>(k);
        // The part in two pieces, the first of few bits, so that k times it is exact.
        const double r = (Radians - kd * kPartHigh) - kd * kPartLow;
        const double r2 = r * r;
        const double cosR = 1.0 - r2 * (0.5 - r2 * (1.0 / 24.0));
        const double sinR = r * (1.0 - r2 * (1.0 / 6.0 - r2 * (1.0 / 120.0)));
        Cos = FCos[k] * cosR - FSin[k] * sinR;
        Sin = FSin[k] * cosR + FCos[k] * sinR;
    }

private:
    static constexpr double kParts = 1024.0;
    static constexpr double kPi = 3.141592653589793;
    static constexpr double kPart = kPi / kParts;
    static constexpr double kPartsPerRadian = kParts / kPi;
    static constexpr double kPartHigh = static_cast<double>(static_cast<float>(kPart));
    static constexpr double kPartLow = kPart - kPartHigh;
    std::array<double, static_cast<size_t>(kParts) + 1> FCos{};
    std::array<double, static_cast<size_t>(kParts) + 1> FSin{};
};

const THalfTurn& HalfTurn() {
    static const THalfTurn table;
    return table;
}

// The correction of one reading, its magnitude word already made |reflection|, loss and its phase word
// degrees. The return loss is the difference of the two losses: -20 log10 of the magnitude without a
// logarithm per point.
TCorrectedPoint Apply(const TPointTerms& T, double Magnitude, double Loss, double Degrees) {
    TCorrectedPoint p;
    p.Magnitude = Magnitude * T.ReferenceScale;
    p.ReturnLoss = Loss - T.ReferenceLoss;
    // Above the reference is beyond total reflection: the reading's own scatter.
    if (p.Magnitude >= 1.0) {
        p.Magnitude = 1.0;
        p.ReturnLoss = 0.0;
    } else if (p.ReturnLoss < 0.0) {
        p.ReturnLoss = 0.0; // the last bit of the two ways disagreeing
    }
    p.PhaseUncertain = T.PhaseUncertain;
    p.AngleDeg =
        T.PhaseUncertain ? Degrees : std::clamp((Degrees - T.PhaseOpen) * T.PhaseScale, 0.0, kHalfTurnDeg);
    p.Floor = T.Floor;
    return p;
}

// The two calibration points around a frequency and its place between them, 0 .. 1; beyond the last
// (or before the first) point the nearest one alone.
struct TBracket {
    size_t Lo = 0;
    size_t Hi = 0;
    double T = 0.0;
};

TBracket Bracket(const std::vector<double>& F, double FrequencyMHz) {
    if (F.size() < 2) return {};
    const bool upward = F.back() >= F.front();
    const auto beyond = upward ? std::upper_bound(F.begin(), F.end(), FrequencyMHz)
                               : std::upper_bound(F.begin(), F.end(), FrequencyMHz, std::greater<>{});
    const size_t hi = std::clamp<size_t>(static_cast<size_t>(beyond - F.begin()), 1, F.size() - 1);
    const size_t lo = hi - 1;
    const double width = F[hi] - F[lo];
    const double t = width != 0.0 ? (FrequencyMHz - F[lo]) / width : 0.0;
    return {lo, hi, std::clamp(t, 0.0, 1.0)};
}

std::string RangeText(const TSweepRequest& S) {
    return FormatMHz(S.StartKHz) + "–" + FormatMHz(S.EndKHz) + " MHz";
}

std::string SweepText(const TSweepRequest& S) {
    return RangeText(S) + " in " + std::to_string(S.Steps) + " steps at a DDS clock of " +
           std::to_string(S.ClockHz) + " Hz";
}

// "the short and the load" of the standards Cal holds (Held) or lacks.
std::string StandardList(const TCalibration& Cal, bool Held, std::string_view Separator,
                         std::string_view Last, std::string_view Article) {
    std::vector<std::string_view> names;
    for (TStandard s : kAllStandards)
        if (Cal.Of(s).Present() == Held) names.push_back(StandardName(s));
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? Last : Separator;
        text += Article;
        text += names[i];
    }
    return text;
}

// "open/short of 2026-12-17 10:00, 1–30 MHz (no load)": the standards held, the date and the range.
std::string Described(const TCalibration& Cal) {
    const std::string held = StandardList(Cal, true, "/", "/", "");
    // "2026-12-17T10:00:00Z" as "2026-12-17 10:00"; a date of another form as it stands.
    const std::string date =
        IsIsoDateTimeUtc(Cal.Date) ? Cal.Date.substr(0, 10) + " " + Cal.Date.substr(11, 5) : Cal.Date;
    std::string text =
        (held.empty() ? std::string("no standard") : held) + " of " + date + ", " + RangeText(Cal.Sweep);
    const std::string missing = StandardList(Cal, false, ", ", ", ", "no ");
    if (!missing.empty()) text += " (" + missing + ")";
    return text;
}

} // namespace

std::string_view StandardName(TStandard Which) {
    static constexpr std::array<std::string_view, kStandards> kNames{"open", "short", "load"};
    return kNames[static_cast<size_t>(Which)];
}

bool TCalibration::Complete() const {
    const size_t n = FrequencyMHz.size();
    if (n == 0 || n != static_cast<size_t>(Sweep.Steps)) return false;
    return std::all_of(Standards.begin(), Standards.end(), [n](const TStandardReadings& r) {
        return r.Magnitude.size() == n && r.Phase.size() == n;
    });
}

TStandardSweeps::TStandardSweeps(const TSweepRequest& Sweep, int32_t Wanted)
    : FSweep(Sweep), FWanted(Wanted), FMagnitudeSum(static_cast<size_t>(std::max(Sweep.Steps, 0))),
      FPhaseSum(FMagnitudeSum.size()) {}

std::string TStandardSweeps::Add(const TSweepRequest& Sweep, const uint8_t* Reply) {
    if (Sweep != FSweep)
        return "The sweep of " + SweepText(Sweep) + " is not of the settings the standard is taken with (" +
               SweepText(FSweep) + ").";
    // A damaged sample would stay in the calibration and spoil every sweep it corrects.
    const auto samples = static_cast<int32_t>(FMagnitudeSum.size());
    if (const int32_t bad = CountOutOfRange(Reply, samples); bad > 0)
        return std::to_string(bad) + " of " + std::to_string(samples) + " samples out of range";
    for (size_t i = 0; i < FMagnitudeSum.size(); ++i) {
        const TRawSample s = DecodeSample(Reply + kBytesPerSample * i);
        FMagnitudeSum[i] += s.Magnitude;
        FPhaseSum[i] += s.Phase;
    }
    ++FCount;
    return {};
}

TCalibration TStandardSweeps::Calibration(TStandard Which, const std::string& Version,
                                          const std::string& Date) const {
    TCalibration cal;
    cal.Version = Version;
    cal.Date = Date;
    cal.Sweep = FSweep;
    const size_t n = FMagnitudeSum.size();
    cal.FrequencyMHz.resize(n);
    for (size_t i = 0; i < n; ++i)
        cal.FrequencyMHz[i] =
            PointFrequencyMHz(FSweep.StartKHz, FSweep.EndKHz, FSweep.Steps, static_cast<int32_t>(i));
    if (FCount == 0) return cal;
    TStandardReadings& r = cal.Standards[static_cast<size_t>(Which)];
    r.Magnitude.resize(n);
    r.Phase.resize(n);
    const auto count = static_cast<double>(FCount);
    for (size_t i = 0; i < n; ++i) {
        r.Magnitude[i] = static_cast<double>(FMagnitudeSum[i]) / count;
        r.Phase[i] = static_cast<double>(FPhaseSum[i]) / count;
    }
    return cal;
}

std::string ReplaceStandard(TCalibration& Into, const TCalibration& Taken, TStandard Which) {
    const std::string name(StandardName(Which));
    if (!Taken.Of(Which).Present()) return "No readings of the " + name + " were taken.";
    if (std::string refusal = ReplaceRefusal(Into, Taken.Sweep, Which); !refusal.empty()) return refusal;
    Into.Standards[static_cast<size_t>(Which)] = Taken.Of(Which);
    Into.Version = Taken.Version;
    Into.Date = Taken.Date;
    return {};
}

std::string ReplaceRefusal(const TCalibration& Into, const TSweepRequest& Sweep, TStandard Which) {
    if (Sweep == Into.Sweep) return {};
    return "The " + std::string(StandardName(Which)) + " is swept over " + SweepText(Sweep) +
           ", the calibration is of " + SweepText(Into.Sweep) +
           ": a standard can only replace one of the same range, steps and clock.";
}

namespace {

// The points of a calibration where a test holds, and where the first and last of them lie.
struct TPlainCount {
    size_t Count = 0;
    size_t Points = 0;
    double FirstMHz = 0.0;
    double LastMHz = 0.0;
    // More than half the points: the reading is plain, not a few points' noise.
    bool Plain() const { return 2 * Count > Points; }
    std::string Share() const { return std::to_string(Count) + " of " + std::to_string(Points) + " points"; }
    std::string Where() const {
        return FormatDecimal(std::min(FirstMHz, LastMHz), 3) + "–" +
               FormatDecimal(std::max(FirstMHz, LastMHz), 3) + " MHz";
    }
};

// The short's phase reading less the open's at calibration point I, degrees.
double PhaseSpan(const TCalibration& Cal, size_t I) {
    return (Cal.Of(TStandard::Short).Phase[I] - Cal.Of(TStandard::Open).Phase[I]) * kDegPerCount;
}

template <typename TTest> TPlainCount CountPoints(const TCalibration& Cal, TTest Test) {
    TPlainCount c;
    c.Points = Cal.FrequencyMHz.size();
    for (size_t i = 0; i < c.Points; ++i) {
        if (!Test(i)) continue;
        if (c.Count == 0) c.FirstMHz = Cal.FrequencyMHz[i];
        c.LastMHz = Cal.FrequencyMHz[i];
        ++c.Count;
    }
    return c;
}

} // namespace

std::string StandardRefusal(const TCalibration& Cal, TStandard Which) {
    const TStandardReadings& own = Cal.Of(Which);
    if (own.Magnitude.size() != Cal.FrequencyMHz.size() || own.Phase.size() != Cal.FrequencyMHz.size())
        return "No readings of the " + std::string(StandardName(Which)) + " were taken.";
    const std::string name(StandardName(Which));
    const std::string the = "The " + name;
    const std::string ask = " Is the " + name + " on the port?";
    const auto rail = CountPoints(Cal, [&](size_t i) { return own.Magnitude[i] <= kRailWord; });
    if (rail.Plain())
        return the + " reads a magnitude word of 0 at " + rail.Share() +
               ": more than full reflection, which no load gives. Is the instrument sending its readings?";
    const bool reflective = Which != TStandard::Load;
    const TStandardReadings& open = Cal.Of(TStandard::Open);
    const TStandardReadings& shorted = Cal.Of(TStandard::Short);
    const bool pair = open.Magnitude.size() == own.Magnitude.size() &&
                      shorted.Magnitude.size() == own.Magnitude.size() &&
                      open.Phase.size() == own.Phase.size() && shorted.Phase.size() == own.Phase.size();
    const std::string other(StandardName(Which == TStandard::Open ? TStandard::Short : TStandard::Open));
    if (reflective) {
        const auto far =
            CountPoints(Cal, [&](size_t i) { return WordLoss(own.Magnitude[i]) > kFarFromFullDb; });
        if (far.Plain())
            return the + " reads a return loss above " + FormatShortest(kFarFromFullDb) + " dB at " +
                   far.Share() + ": far from the full reflection of an open or a short, near 0 dB." + ask;
        if (!pair) return {};
        const auto apart = CountPoints(Cal, [&](size_t i) {
            return std::fabs(WordLoss(open.Magnitude[i]) - WordLoss(shorted.Magnitude[i])) >
                   kOpenShortApartDb;
        });
        if (apart.Plain())
            return the + " and the " + other + " differ by more than " + FormatShortest(kOpenShortApartDb) +
                   " dB at " + apart.Share() + ", where both reflect fully." + ask;
        const auto alike =
            CountPoints(Cal, [&](size_t i) { return std::fabs(PhaseSpan(Cal, i)) < kAlikePhaseDeg; });
        if (alike.Plain())
            return the + " reads as the " + other + ": their phases lie within " +
                   FormatShortest(kAlikePhaseDeg) + "° of each other at " + alike.Share() +
                   ", where an open's and a short's lie 180° apart." + ask;
        return {};
    }
    // The load against the mean of the open and the short, or against full reflection without them.
    const auto loud = CountPoints(Cal, [&](size_t i) {
        const double reference =
            pair ? (WordMagnitude(open.Magnitude[i]) + WordMagnitude(shorted.Magnitude[i])) / 2.0 : 1.0;
        return ReturnLossFromMagnitude(WordMagnitude(own.Magnitude[i]) / reference) < kLoadAsReflectiveDb;
    });
    if (loud.Plain())
        return the + " reflects nearly as much as " +
               (pair ? std::string("the open and the short") : std::string("full reflection")) + " (within " +
               FormatShortest(kLoadAsReflectiveDb) + " dB) at " + loud.Share() +
               ": it reads as an open or a short, where a 50 Ω load reflects almost nothing." + ask;
    return {};
}

std::string SwapNote(const TCalibration& Cal) {
    const TStandardReadings& open = Cal.Of(TStandard::Open);
    const TStandardReadings& shorted = Cal.Of(TStandard::Short);
    const size_t n = Cal.FrequencyMHz.size();
    if (open.Phase.size() != n || shorted.Phase.size() != n) return {};
    const auto swapped = CountPoints(Cal, [&](size_t i) { return PhaseSpan(Cal, i) <= -kMinPhaseSpanDeg; });
    if (!swapped.Plain()) return {};
    return "The open and the short look swapped: at " + swapped.Where() + " (" + swapped.Share() +
           ") the open's phase reads near 180° and the short's near 0°. If they were, measure both again, "
           "each with its own standard on the port.";
}

std::string Unusable(const TCalibration& Cal, const TSweepRequest& Sweep) {
    if (!Cal.Complete()) {
        const std::string missing = StandardList(Cal, false, ", ", " and ", "the ");
        return missing.empty() ? "The calibration's readings don't match its steps."
                               : "The calibration lacks " + missing + ".";
    }
    if (Cal.Sweep.ClockHz != Sweep.ClockHz)
        return "The calibration was taken at a DDS clock of " + std::to_string(Cal.Sweep.ClockHz) +
               " Hz; the sweep runs at " + std::to_string(Sweep.ClockHz) + " Hz.";
    const auto [calLow, calHigh] = std::minmax(Cal.Sweep.StartKHz, Cal.Sweep.EndKHz);
    const auto [low, high] = std::minmax(Sweep.StartKHz, Sweep.EndKHz);
    if (low < calLow || high > calHigh)
        return "The sweep " + RangeText(Sweep) + " reaches outside the calibration's " +
               RangeText(Cal.Sweep) + ".";
    return {};
}

std::string CalibrationSummary(const TCalibration& Cal) {
    return (Cal.Complete() ? "calibrated: " : "calibration incomplete: ") + Described(Cal);
}

std::string CalibratedNote(const TCalibration& Cal, const std::string& Path) {
    return "Calibrated: " + Described(Cal) + (Path.empty() ? "" : " (file " + Path + ")");
}

std::string NotCorrectedNote(const std::string& Reason) {
    return "Not corrected: " + Reason;
}

namespace {

// |rho_open - rho_short| / (rho_open + rho_short) of two magnitude words.
double SourceMatchOf(double OpenWord, double ShortWord) {
    const double rhoOpen = WordMagnitude(OpenWord);
    const double rhoShort = WordMagnitude(ShortWord);
    return std::fabs(rhoOpen - rhoShort) / (rhoOpen + rhoShort);
}

double SourceMatchBoundOf(const TCalibration& Cal) {
    const std::vector<double>& open = Cal.Of(TStandard::Open).Magnitude;
    const std::vector<double>& shorted = Cal.Of(TStandard::Short).Magnitude;
    double bound = kLeastSourceMatch;
    for (size_t i = 0; i < std::min(open.size(), shorted.size()); ++i)
        bound = std::max(bound, SourceMatchOf(open[i], shorted[i]));
    return bound;
}

TPointTerms TermsWithBound(const TCalibration& Cal, double FrequencyMHz, double SourceMatchBound) {
    const TBracket b = Bracket(Cal.FrequencyMHz, FrequencyMHz);
    // (1 - t) a + t b is a itself at t = 0 and b itself at t = 1.
    auto at = [&b](const std::vector<double>& V) { return (1.0 - b.T) * V[b.Lo] + b.T * V[b.Hi]; };
    const TStandardReadings& open = Cal.Of(TStandard::Open);
    const TStandardReadings& shorted = Cal.Of(TStandard::Short);
    const double rhoOpen = WordMagnitude(at(open.Magnitude));
    const double rhoShort = WordMagnitude(at(shorted.Magnitude));
    const double rhoLoad = WordMagnitude(at(Cal.Of(TStandard::Load).Magnitude));
    const double reference = (rhoOpen + rhoShort) / 2.0;
    TPointTerms t;
    t.FrequencyMHz = FrequencyMHz;
    t.ReferenceScale = 1.0 / reference;
    t.ReferenceLoss = ReturnLossFromMagnitude(reference);
    // Multiplied as a reading is, so that a reading of the load's word lies exactly at the floor.
    t.Floor = rhoLoad * t.ReferenceScale;
    t.SourceMatch = SourceMatchOf(at(open.Magnitude), at(shorted.Magnitude));
    t.SourceMatchBound = std::max(SourceMatchBound, t.SourceMatch);
    const double phaseOpen = at(open.Phase) * kDegPerCount;
    const double span = at(shorted.Phase) * kDegPerCount - phaseOpen;
    t.PhaseOpen = phaseOpen;
    t.PhaseUncertain = !(std::fabs(span) >= kMinPhaseSpanDeg);
    t.PhaseScale = t.PhaseUncertain ? 1.0 : kHalfTurnDeg / span;
    return t;
}

} // namespace

TPointTerms TermsAt(const TCalibration& Cal, double FrequencyMHz) {
    return TermsWithBound(Cal, FrequencyMHz, SourceMatchBoundOf(Cal));
}

TCorrectedPoint CorrectPoint(const TPointTerms& Terms, int32_t MagnitudeWord, int32_t PhaseWord) {
    return Apply(Terms, WordMagnitude(MagnitudeWord), WordLoss(MagnitudeWord), PhaseWord * kDegPerCount);
}

double BestSWR(const TPointTerms& Terms) {
    if (!(Terms.Floor < 1.0)) return std::numeric_limits<double>::infinity();
    return (1.0 + Terms.Floor) / (1.0 - Terms.Floor);
}

double ReturnLossUncertainty(const TPointTerms& Terms, double Magnitude) {
    const double leak = Terms.Floor / Magnitude;
    const double match = Terms.SourceMatchBound;
    const double lowest = (1.0 - leak) * (1.0 - match * Magnitude);
    if (!(lowest > 0.0)) return std::numeric_limits<double>::infinity();
    const double highest = (1.0 + leak) * (1.0 + match * (Magnitude + Terms.Floor));
    return kDbPerCount + 20.0 * std::max(-std::log10(lowest), std::log10(highest));
}

TUncertaintySpread SpreadOf(std::span<const double> Uncertainty) {
    TUncertaintySpread spread;
    for (const double u : Uncertainty) {
        if (std::isfinite(u))
            spread.WorstDb = std::max(spread.WorstDb, u);
        else
            ++spread.WithinFloor;
    }
    return spread;
}

std::string UncertaintyReadout(double Db, int Decimals) {
    if (!std::isfinite(Db)) return "±∞";
    const double scale = std::pow(10.0, Decimals);
    return "±" + FormatFixed(std::ceil(Db * scale) / scale, Decimals);
}

std::string UncertaintyCell(double Db) {
    constexpr double kWholeFromDb = 10.0;
    return UncertaintyReadout(Db, Db < kWholeFromDb ? 1 : 0);
}

std::string UncertaintyText(const TUncertaintySpread& Spread) {
    std::string text =
        "R.L. " + UncertaintyReadout(Spread.WorstDb, kUncertaintyTextDecimals) + " dB at worst";
    if (Spread.WithinFloor > 0)
        text += " (" + std::to_string(Spread.WithinFloor) + (Spread.WithinFloor == 1 ? " point" : " points") +
                " within the floor)";
    return text;
}

std::string CalibrationQuality(double FloorSWR, const TUncertaintySpread& Spread) {
    const std::string text = "floor SWR " + FormatReadout(FloorSWR, 2) + ", " + UncertaintyText(Spread);
    return FloorSWR > kPoorFloorSWR ? "poor calibration: " + text : text;
}

std::string PoorFloorWarning(double FloorSWR) {
    if (!(FloorSWR > kPoorFloorSWR)) return {};
    return "The calibration's floor is poor: an SWR below " + FormatReadout(FloorSWR, 2) +
           " can't be told from a perfect match. Measure the load again, with a good 50 Ω load on the port";
}

std::string TSweepCorrection::Prepare(const TCalibration& Cal, const TSweepRequest& Sweep) {
    FTerms.clear();
    std::string reason = Unusable(Cal, Sweep);
    if (!reason.empty()) return reason;
    FSweep = Sweep;
    FTerms.resize(static_cast<size_t>(std::max(Sweep.Steps, 0)));
    FCorrected.resize(FTerms.size());
    const double bound = SourceMatchBoundOf(Cal);
    for (size_t i = 0; i < FTerms.size(); ++i)
        FTerms[i] = TermsWithBound(
            Cal, PointFrequencyMHz(Sweep.StartKHz, Sweep.EndKHz, Sweep.Steps, static_cast<int32_t>(i)),
            bound);
    return {};
}

void TSweepCorrection::Correct(const uint8_t* Reply, TVNAList& Points) {
    const TWordTables& words = WordTables();
    const THalfTurn& turn = HalfTurn();
    for (size_t i = 0; i < FTerms.size(); ++i) {
        // A decoded word is 0 .. 1023 whatever the bytes: within the tables.
        const TRawSample s = DecodeSample(Reply + kBytesPerSample * i);
        const auto m = static_cast<size_t>(s.Magnitude);
        const TCorrectedPoint p =
            Apply(FTerms[i], words.Magnitude[m], words.Loss[m], words.Degrees[static_cast<size_t>(s.Phase)]);
        TCorrected& c = FCorrected[i];
        c = {s.Magnitude, s.Phase, p.Magnitude, p.ReturnLoss, p.AngleDeg, 0.0, 0.0};
        turn.CosSin(p.AngleDeg * kRadPerDeg, c.Cos, c.Sin);
    }
    Points.ClearAndFree();
    for (size_t i = 0; i < FTerms.size(); ++i) {
        const TCorrected& c = FCorrected[i];
        TVNAEntry* e = Points.CreateAndAdd();
        e->FADCMagnitude = c.MagnitudeWord;
        e->FADCAngle = c.PhaseWord;
        e->FReturnLoss = c.ReturnLoss;
        DeriveFromReflection(*e, c.Magnitude, c.AngleDeg, c.Cos, c.Sin, FTerms[i].FrequencyMHz);
    }
}

} // namespace orvi
