// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweepexport.h"

#include "core/conversion.h"
#include "core/numtext.h"
#include "core/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace orvi {

namespace {

constexpr const char* kNoSweep = "There is no sweep to export.";
constexpr const char* kSameFrequency =
    "A Touchstone file needs ascending frequencies; a sweep whose start equals its end can be exported "
    "as CSV (.csv) instead.";
constexpr const char* kNotFinite =
    "A point without a finite reflection can't be written to a Touchstone file; export the sweep as CSV "
    "(.csv) instead.";

// Frequencies are written to the millihertz, far below the DDS's own step of about 0.1 Hz: a sweep's
// frequencies are exact there, and the text is their decimal (6737800 Hz), not the digits of the
// nearest double (6737799.999999999), which carries the rounding of the point's sum.
constexpr int kHzDecimals = 3;
// Below 1 THz a double holds a frequency to far under a millihertz, so its decimal there reads back and
// is written again the same; above, only the shortest text that reads back exactly does.
constexpr double kDecimalBelowMHz = 1e6;

int Sign(double A, double B) {
    return A > B ? 1 : A < B ? -1 : 0;
}

// The frequency texts of the points, MHz times 10^Pow10 (Pow10 6 for Hz, 0 for MHz): every one its
// decimal to the millihertz when these keep the points apart and in their order and all lie below
// kDecimalBelowMHz; otherwise (points of a foreign file less than a millihertz apart, or beyond 1 THz)
// every one the shortest text that reads back exactly.
std::vector<std::string> FrequencyTexts(const std::vector<double>& MHz, int Pow10) {
    const double scale = std::pow(10.0, Pow10);
    std::vector<std::string> texts;
    texts.reserve(MHz.size());
    double before = 0.0;
    bool decimal = true;
    for (size_t i = 0; i < MHz.size() && decimal; ++i) {
        std::string text = FormatDecimal(MHz[i] * scale, kHzDecimals + kHzPow10 - Pow10);
        const std::optional<double> read = ReadDecimal(text);
        const double value = read ? *read : 0.0;
        decimal = read && std::fabs(MHz[i]) < kDecimalBelowMHz &&
                  (i == 0 || Sign(value, before) == Sign(MHz[i], MHz[i - 1]));
        before = value;
        texts.push_back(std::move(text));
    }
    if (decimal) return texts;
    texts.clear();
    for (double f : MHz)
        texts.push_back(FormatRoundTripScaled(f, Pow10));
    return texts;
}

// The header of the files written before the sign columns is the start of today's.
constexpr std::string_view kCsvHeader = "Frequency (MHz),SWR,R.L. (dB),Phase (deg),|Z| (Ohm),Rs (Ohm),"
                                        "|Xs| (Ohm),L (uH),C (pF),Q,Magnitude word,Phase word,"
                                        "Xs_signed_ohm,sign";
constexpr std::string_view kCsvSignColumns = ",Xs_signed_ohm,sign";
static_assert(kCsvHeader.ends_with(kCsvSignColumns));

// The told sign of point I, None where it is unknown or not told.
TSign KnownSign(std::span<const TToldSign> Signs, size_t I) {
    if (I >= Signs.size() || Signs[I].Grade == TSignGrade::Unknown) return TSign::None;
    return Signs[I].Sign;
}

// Whether point I's sign is firmly told, and so signs its angle.
bool FirmlyTold(std::span<const TToldSign> Signs, size_t I) {
    return I < Signs.size() && FirmGrade(Signs[I].Grade) && Signs[I].Sign != TSign::None;
}

// Whether point I's angle carries its sign: where it is firmly told; with the feed line taken off,
// every point given is the antenna's, signed wherever the sign at the port is told at all.
bool SignsAngle(std::span<const TToldSign> Signs, size_t I, std::optional<TSignOrigin> Origin) {
    if (!Origin) return false;
    if (Origin != TSignOrigin::FeedLine) return FirmlyTold(Signs, I);
    return I < Signs.size() && Signs[I].Grade != TSignGrade::Unknown && Signs[I].Sign != TSign::None;
}

// The angle a Touchstone file gives point I: negative only where X is negative and the angle carries
// the sign.
double TouchstoneAngle(const TVNAEntry& E, std::span<const TToldSign> Signs, size_t I,
                       std::optional<TSignOrigin> Origin) {
    const bool negative = SignsAngle(Signs, I, Origin) && Signs[I].Sign == TSign::Negative;
    // 0 - angle, not -angle: no "-0" for a point on the real axis.
    return negative ? 0.0 - E.FAngle : E.FAngle;
}

std::string_view SignOriginText(TSignOrigin Origin) {
    switch (Origin) {
    case TSignOrigin::Sweep:
        return "the sweep's turning";
    case TSignOrigin::SweepAndProbe:
        return "the sweep's turning and the series-part probe";
    case TSignOrigin::File:
        return "the file the sweep was read from";
    case TSignOrigin::FeedLine:
        break;
    }
    return "the antenna's reflection at the far end of the feed line";
}

bool EndsWithNoCase(std::string_view Text, std::string_view Suffix) {
    if (Text.size() < Suffix.size()) return false;
    return std::equal(Suffix.begin(), Suffix.end(), Text.end() - static_cast<std::ptrdiff_t>(Suffix.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

// A comment line ends at its line end: a control character in a port name must not start a data line.
std::string CommentText(std::string_view Text) {
    std::string out(Text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

} // namespace

std::optional<TExportKind> ExportKindOf(std::string_view FileName) {
    if (EndsWithNoCase(FileName, ".s1p")) return TExportKind::Touchstone;
    if (EndsWithNoCase(FileName, ".csv")) return TExportKind::Csv;
    return std::nullopt;
}

std::string IsoDateTimeUtc(std::chrono::system_clock::time_point Time) {
    using namespace std::chrono;
    const auto day = floor<days>(Time);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(Time - day)};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buf;
}

std::chrono::system_clock::time_point StampTime(const char* SourceDateEpoch,
                                                std::chrono::system_clock::time_point Now) {
    if (SourceDateEpoch == nullptr) return Now;
    const char* end = SourceDateEpoch + std::strlen(SourceDateEpoch);
    int64_t seconds = 0;
    // Digits only: from_chars alone would take a sign, and leave what follows unread.
    const auto [stop, failure] = std::from_chars(SourceDateEpoch, end, seconds);
    if (SourceDateEpoch == end || *SourceDateEpoch == '-' || failure != std::errc() || stop != end)
        return Now;
    // Beyond what the clock counts the stamp would wrap.
    if (seconds > std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::time_point::max().time_since_epoch())
                      .count())
        return Now;
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

std::chrono::system_clock::time_point ExportTime() {
    return StampTime(std::getenv("SOURCE_DATE_EPOCH"), std::chrono::system_clock::now());
}

bool IsIsoDateTimeUtc(std::string_view Text) {
    constexpr std::string_view kForm = "0000-00-00T00:00:00Z";
    if (Text.size() != kForm.size()) return false;
    for (size_t i = 0; i < kForm.size(); ++i)
        if (kForm[i] == '0' ? !(Text[i] >= '0' && Text[i] <= '9') : Text[i] != kForm[i]) return false;
    return true;
}

std::vector<TVNAEntry> CopyPoints(const TVNAList& List) {
    std::vector<TVNAEntry> points;
    points.reserve(static_cast<size_t>(List.Count()));
    for (int32_t i = 0; i < List.Count(); ++i)
        points.push_back(*List.Get(i));
    return points;
}

TExportText WriteTouchstone(const TSweepInfo& Info, std::span<const TVNAEntry> Points,
                            std::span<const TToldSign> Signs) {
    if (Points.empty()) return {{}, kNoSweep};
    std::vector<size_t> order(Points.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (Points.front().FFrequency > Points.back().FFrequency) std::reverse(order.begin(), order.end());
    for (size_t i = 1; i < order.size(); ++i)
        if (!(Points[order[i]].FFrequency > Points[order[i - 1]].FFrequency)) return {{}, kSameFrequency};
    for (const TVNAEntry& e : Points)
        if (!std::isfinite(e.FFrequency) || !std::isfinite(e.FMagnitude) || !std::isfinite(e.FAngle))
            return {{}, kNotFinite};

    std::string text;
    text.reserve(200 + order.size() * 48);
    text += "! " + std::string(kTouchstoneProgramHead) + " " + CommentText(Info.Version) + "\n";
    text += "! Date: " + IsoDateTimeUtc(Info.Time) + "\n";
    text += "! Port: " + CommentText(Info.Port) + "\n";
    text += "! Start: " + FormatMHz(Info.StartKHz) + " MHz\n";
    text += "! End: " + FormatMHz(Info.EndKHz) + " MHz\n";
    text += "! Steps: " + std::to_string(Info.Steps) + "\n";
    text += "! DDS clock: " + std::to_string(Info.ClockHz) + " Hz\n";
    text += "! R.L. calibration: " + FormatRoundTrip(Info.CalRL) + " dB\n";
    if (!Info.Calibration.empty()) text += "! " + CommentText(Info.Calibration) + "\n";
    if (!Info.Uncertainty.empty())
        text += "! Stated uncertainty over the sweep: " + CommentText(Info.Uncertainty) + "\n";
    if (!Info.Warning.empty()) text += "! Warning: " + CommentText(Info.Warning) + "\n";
    if (!Info.FeedLine.empty()) {
        text += "! Feed line taken off: " + CommentText(Info.FeedLine) + "\n";
        text +=
            "! The values are the antenna's at the line's far end, each angle with its sign as worked out "
            "from the sign told at the port.\n";
        if (Info.LeftOut > 0)
            text += "! Left out: " + std::to_string(Info.LeftOut) +
                    (Info.LeftOut == 1 ? " point" : " points") +
                    " where the sign at the port is not told: the two antennas it allows differ.\n";
        if (Info.LeftOutNoLoad > 0)
            text += "! Left out: " + std::to_string(Info.LeftOutNoLoad) +
                    (Info.LeftOutNoLoad == 1 ? " point" : " points") + " that measured no load.\n";
    } else if (Info.SignedAngles) {
        text += "! The instrument measures only the magnitude of the phase.\n";
        text += "! " + std::string(kSignedAnglesHead);
        text += SignOriginText(*Info.SignedAngles);
        text += " (sure points only; the others unsigned, between 0 and 180 degrees)\n";
    } else {
        text += "! The instrument measures only the magnitude of the phase: angles lie between 0 and 180 "
                "degrees.\n";
    }
    for (const std::string& line : Info.BandEdges)
        text += "! " + CommentText(line) + "\n";
    std::vector<double> mhz;
    mhz.reserve(order.size());
    for (size_t i : order)
        mhz.push_back(Points[i].FFrequency);
    const std::vector<std::string> hz = FrequencyTexts(mhz, kHzPow10);
    size_t k = 0;
    text += "# Hz S MA R 50\n";
    for (size_t i : order) {
        text += hz[k++];
        text += ' ';
        text += FormatRoundTrip(Points[i].FMagnitude);
        text += ' ';
        text += FormatRoundTrip(TouchstoneAngle(Points[i], Signs, i, Info.SignedAngles));
        if (SignsAngle(Signs, i, Info.SignedAngles)) text += " ! " + std::string(kSignToldMark);
        text += '\n';
    }
    return {std::move(text), {}};
}

std::string_view CsvHeader() {
    return kCsvHeader;
}

std::string_view CsvHeaderWithoutSigns() {
    return kCsvHeader.substr(0, kCsvHeader.size() - kCsvSignColumns.size());
}

TExportText WriteCsv(std::span<const TVNAEntry> Points, std::span<const TToldSign> Signs,
                     std::span<const double> Uncertainty) {
    if (Points.empty()) return {{}, kNoSweep};
    std::string text;
    text.reserve(kCsvHeader.size() + 1 + Points.size() * 200);
    std::vector<double> mhz;
    mhz.reserve(Points.size());
    for (const TVNAEntry& e : Points)
        mhz.push_back(e.FFrequency);
    const std::vector<std::string> frequencies = FrequencyTexts(mhz, 0);
    size_t k = 0;
    text += kCsvHeader;
    if (!Uncertainty.empty()) {
        text += ',';
        text += kCsvUncertaintyColumn;
    }
    text += '\n';
    for (const TVNAEntry& e : Points) {
        const TSign sign = KnownSign(Signs, k);
        text += frequencies[k++];
        text += ',';
        // A point above full reflection has no load's |Z|, Rs or Q: "nan", which a number reader takes
        // as no value.
        const bool noLoad = PointKind(e) == TPointKind::AboveFullReflection;
        const std::pair<double, bool> values[] = {{e.FSWR, false}, {e.FReturnLoss, false}, {e.FAngle, false},
                                                  {e.FZ, noLoad},  {e.FRs, noLoad},        {e.FXs, false},
                                                  {e.FL, false},   {e.FC, false},          {e.FQ, noLoad}};
        for (const auto& [value, blank] : values) {
            if (blank)
                text += kCsvNoValue;
            else
                text += FormatRoundTrip(value);
            text += ',';
        }
        text += std::to_string(e.FADCMagnitude);
        text += ',';
        text += std::to_string(e.FADCAngle);
        text += ',';
        text += FormatRoundTrip(sign == TSign::Negative ? 0.0 - e.FXs : e.FXs);
        text += ',';
        text += sign == TSign::Positive ? kCsvPositive : sign == TSign::Negative ? kCsvNegative : kCsvUnknown;
        if (!Uncertainty.empty()) {
            text += ',';
            text += k <= Uncertainty.size() ? FormatRoundTrip(Uncertainty[k - 1]) : std::string(kCsvNoValue);
        }
        text += '\n';
    }
    return {std::move(text), {}};
}

TExportText WriteFeedCsv(std::span<const TFeedPoint> Points, const TFeedLine& Line) {
    std::string text(kFeedCsvHeader);
    text += '\n';
    std::vector<double> mhz;
    for (const TFeedPoint& p : Points)
        mhz.push_back(p.FrequencyMHz);
    const std::vector<std::string> frequencies = FrequencyTexts(mhz, 0);
    const std::string line = FeedLineText(Line);
    for (size_t i = 0; i < Points.size(); ++i)
        for (const TFeedCandidate& c : Points[i].Antennas()) {
            const double m = std::abs(c.Gamma);
            const double swr = m < 1.0 ? (1.0 + m) / (1.0 - m) : std::numeric_limits<double>::infinity();
            text += frequencies[i];
            for (const double v : {c.Rs, c.Xs, c.RsSpread, c.XsSpread, swr}) {
                text += ',';
                text += FormatRoundTrip(v);
            }
            text += ',';
            text += c.PortSign == TSign::Negative ? kCsvNegative : kCsvPositive;
            text += ',';
            text += SignGradeWord(Points[i].Grade);
            text += ',';
            text += line;
            text += '\n';
        }
    return {std::move(text), {}};
}

TExportText WriteSweep(TExportKind Kind, const TSweepInfo& Info, std::span<const TVNAEntry> Points,
                       std::span<const TToldSign> Signs, std::span<const double> Uncertainty) {
    return Kind == TExportKind::Touchstone ? WriteTouchstone(Info, Points, Signs)
                                           : WriteCsv(Points, Signs, Uncertainty);
}

} // namespace orvi
