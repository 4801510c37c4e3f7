// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/reference.h"

#include "core/conversion.h"
#include "core/numtext.h"
#include "core/readfile.h"
#include "core/settings.h"
#include "core/sweepexport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <utility>

namespace orvi {

namespace {

// The columns that make a point; a file of today adds the two of the told sign.
constexpr size_t kCsvColumns = 12;
constexpr size_t kCsvSignColumns = 2;
constexpr int32_t kMaxWord = 1023;
// Past this a decimal exponent is far beyond the double range either way.
constexpr int64_t kExponentClamp = 100000;

struct TFailure {
    int Line;
    std::string Message;
};

TReferenceRead Refuse(const TFailure& F) {
    TReferenceRead r;
    r.Line = F.Line;
    r.Message = LineMessage(F.Line, F.Message);
    return r;
}

std::string Upper(std::string_view Text) {
    std::string out(Text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// A decimal number times 10^Pow10, worked on its decimal digits so that the scaling adds no rounding
// of its own: "14200000" Hz read as MHz is exactly 14.2.
std::optional<double> ReadScaled(std::string_view Token, int Pow10) {
    const size_t e = Token.find_first_of("eE");
    const std::string_view mantissa = Token.substr(0, e);
    int64_t exponent = 0;
    if (e != std::string_view::npos) {
        const auto read = ReadInteger(Token.substr(e + 1));
        if (!read) return std::nullopt;
        exponent = std::clamp(*read, -kExponentClamp, kExponentClamp);
    }
    if (mantissa.empty() || !ReadDecimal(mantissa)) return std::nullopt;
    return ReadDecimal(std::string(mantissa) + "e" + std::to_string(exponent + Pow10));
}

// The angle in (-180, 180], 180 for -180.
double WrapAngle(double Angle) {
    if (!(Angle > -180.0 && Angle <= 180.0)) {
        Angle = std::remainder(Angle, 360.0);
        if (Angle == -180.0) Angle = 180.0;
    }
    return Angle;
}

// Angles of the other sign are taken as their magnitude; the first line where that happened is kept.
double FoldAngle(double Angle, int Line, int& FirstNegativeLine) {
    Angle = WrapAngle(Angle);
    if (Angle < 0.0 && FirstNegativeLine == 0) FirstNegativeLine = Line;
    return std::fabs(Angle);
}

// The sign of X a reflection's angle gives; none on the real axis, where X is 0.
TSign AngleSign(double Angle) {
    Angle = WrapAngle(Angle);
    return Angle > 0.0 && Angle < 180.0 ? TSign::Positive : Angle < 0.0 ? TSign::Negative : TSign::None;
}

std::string NegativeAngleWarning(int FirstNegativeLine) {
    if (FirstNegativeLine == 0) return {};
    return "Negative phase angles (the first on line " + std::to_string(FirstNegativeLine) +
           ") were taken as their magnitude: this instrument shows the phase from 0 to 180 degrees only.";
}

// Why a frequency read can't be a point's, if it can't: every point must be writable again in Hz.
std::optional<std::string> FrequencyFault(double MHz) {
    if (MHz < 0.0) return "the frequency is negative.";
    if (!std::isfinite(MHz * std::pow(10.0, kHzPow10)))
        return "the frequency " + FormatRoundTrip(MHz) + " MHz is too large to be written in Hz.";
    return std::nullopt;
}

// One point as read, before it is derived: few bytes, so that a long file is thinned before the
// derivation.
struct TRawPoint {
    double FrequencyMHz;
    double Magnitude;
    double AngleDeg; // folded to 0..180
    double ReturnLoss;
    int32_t MagnitudeWord = 0;
    int32_t AngleWord = 0;
    TToldSign Sign{}; // the file's own, Unknown where it gives none
};

std::string ThinnedWarning(size_t Read) {
    return "The file's " + std::to_string(Read) + " points were thinned evenly to " +
           std::to_string(kMaxReferencePoints) + ", as many as a sweep can have.";
}

std::string Joined(std::string A, const std::string& B) {
    if (B.empty()) return A;
    return A.empty() ? B : A + " " + B;
}

// The trace of the points, ascending; thinned evenly to kMaxReferencePoints, keeping the first and last.
// With FileSigns the points' own signs go with them.
TReferenceRead Finish(std::vector<TRawPoint> Raw, std::string Warning, bool FileSigns) {
    TReferenceTrace trace;
    const size_t n = Raw.size();
    if (n > kMaxReferencePoints) {
        constexpr size_t kLast = kMaxReferencePoints - 1;
        for (size_t k = 0; k <= kLast; ++k)
            Raw[k] = Raw[(k * (n - 1) + kLast / 2) / kLast];
        Raw.resize(kMaxReferencePoints);
        Warning = Joined(std::move(Warning), ThinnedWarning(n));
    }
    trace.Points.reserve(Raw.size());
    for (const TRawPoint& r : Raw) {
        TVNAEntry e;
        e.FADCMagnitude = r.MagnitudeWord;
        e.FADCAngle = r.AngleWord;
        e.FReturnLoss = r.ReturnLoss;
        DeriveFromReflection(e, r.Magnitude, r.AngleDeg, r.FrequencyMHz);
        trace.Points.push_back(e);
        if (FileSigns) trace.Signs.push_back(r.Sign);
    }
    if (FileSigns) {
        const auto told = std::count_if(trace.Signs.begin(), trace.Signs.end(),
                                        [](const TToldSign& S) { return S.Grade == TSignGrade::FromFile; });
        trace.Note = "The file's own signs of X are used (graded \"from the file\") at " +
                     std::to_string(told) + " of " + std::to_string(trace.Signs.size()) + " points.";
    }
    trace.Warning = std::move(Warning);
    return {std::move(trace), 0, {}};
}

// ---- Touchstone 1.1 and 2.0 ----

enum class TFormat { MA, DB, RI };

// Frequency units and the power of ten that turns them into MHz.
constexpr std::array<std::pair<const char*, int>, 4> kUnits{
    {{"HZ", -6}, {"KHZ", -3}, {"MHZ", 0}, {"GHZ", 3}}};

struct TOptions {
    int Pow10 = 3; // GHz to MHz
    char Parameter = 'S';
    TFormat Format = TFormat::MA;
    double R = kReferenceOhms;
    // Z and Y normalised to R (Touchstone 1.1), or in ohms and siemens (2.0).
    bool Normalized = true;
};

std::optional<TFailure> ReadOptionLine(std::string_view Text, int Line, TOptions& Options) {
    bool unit = false, parameter = false, format = false, resistance = false;
    const auto tokens = Words(Text.substr(1));
    auto twice = [Line](const char* What) {
        return TFailure{Line, std::string("the option line names ") + What + " twice."};
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string t = Upper(tokens[i]);
        const auto u =
            std::find_if(kUnits.begin(), kUnits.end(), [&](const auto& k) { return t == k.first; });
        if (u != kUnits.end()) {
            if (std::exchange(unit, true)) return twice("a frequency unit");
            Options.Pow10 = u->second;
        } else if (t == "S" || t == "Y" || t == "Z") {
            if (std::exchange(parameter, true)) return twice("a parameter");
            Options.Parameter = t[0];
        } else if (t == "H" || t == "G") {
            return TFailure{Line,
                            t + "-parameters belong to a 2-port file; only one-port files can be read."};
        } else if (t == "MA" || t == "DB" || t == "RI") {
            if (std::exchange(format, true)) return twice("a format");
            Options.Format = t == "MA" ? TFormat::MA : t == "DB" ? TFormat::DB : TFormat::RI;
        } else if (t == "R") {
            if (std::exchange(resistance, true)) return twice("the reference resistance");
            const auto r = i + 1 < tokens.size() ? ReadDecimal(tokens[i + 1]) : std::nullopt;
            if (!r || !(*r > 0.0))
                return TFailure{Line, "R must be followed by a reference resistance above 0 ohms."};
            Options.R = *r;
            ++i;
        } else {
            return TFailure{Line, "unknown unit or format " + QuotedExcerpt(tokens[i]) +
                                      " in the option line (known: Hz kHz MHz GHz, S Y Z, MA DB RI, R)."};
        }
    }
    return std::nullopt;
}

// The reflection at 50 ohms from the two values of a data line: |reflection| and its angle in degrees,
// signed.
std::optional<std::pair<double, double>> ToReflection50(const TOptions& O, double A, double B) {
    const bool polar = O.Format != TFormat::RI;
    const double magnitude = O.Format == TFormat::DB ? std::pow(10.0, A / 20.0) : A;
    if (O.Parameter == 'S' && O.R == kReferenceOhms) {
        if (polar) return magnitude < 0.0 ? std::pair{-magnitude, B + 180.0} : std::pair{magnitude, B};
        return std::pair{std::hypot(A, B), std::atan2(B, A) * kDegPerRad};
    }
    using C = std::complex<double>;
    const C v = polar ? magnitude * C(std::cos(B / kDegPerRad), std::sin(B / kDegPerRad)) : C(A, B);
    const double scale = O.Normalized ? O.R : 1.0;
    C num, den;
    switch (O.Parameter) {
    case 'S': // to an impedance at R, then back at 50 ohms, without the pole at v = 1
        num = O.R * (1.0 + v) - kReferenceOhms * (1.0 - v);
        den = O.R * (1.0 + v) + kReferenceOhms * (1.0 - v);
        break;
    case 'Z': // Z = scale v
        num = scale * v - kReferenceOhms;
        den = scale * v + kReferenceOhms;
        break;
    default: // Y = v / scale
        num = scale - kReferenceOhms * v;
        den = scale + kReferenceOhms * v;
        break;
    }
    if (den == C(0.0, 0.0)) return std::nullopt;
    const C g = num / den;
    return std::pair{std::abs(g), std::arg(g) * kDegPerRad};
}

// A keyword line of Touchstone 2.0: the name between the brackets, in capitals, and what follows.
struct TKeyword {
    std::string Name;
    std::string_view Rest;
};

std::optional<TKeyword> ReadKeyword(std::string_view Text) {
    const size_t close = Text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return TKeyword{Upper(Trim(Text.substr(1, close - 1))), Trim(Text.substr(close + 1))};
}

// What the comments of a file say, besides being comments.
struct TCommentFindings {
    bool Program = false;      // its first comment is this program's head
    bool SignedAngles = false; // this program's head says the angles carry the told sign
    bool NotRenormalized = false;
    std::optional<double> PortOhms; // a port impedance the comments give
};

// The first number after "impedance" in a comment, as "Port impedance: 75 ohm" gives it.
std::optional<double> ImpedanceIn(std::string_view Lower) {
    const size_t at = Lower.find("impedance");
    if (at == std::string_view::npos) return std::nullopt;
    std::string rest(Lower.substr(at + std::string_view("impedance").size()));
    for (char& c : rest)
        if (c == '=' || c == ':' || c == ',' || c == '(' || c == ')') c = ' ';
    for (std::string_view word : Words(rest))
        if (const auto value = ReadDecimal(word); value && *value > 0.0 && std::isfinite(*value))
            return value;
    return std::nullopt;
}

void ReadComment(std::string_view Comment, bool First, TCommentFindings& Found) {
    const std::string_view text = Trim(Comment);
    if (First && text.starts_with(kTouchstoneProgramHead)) Found.Program = true;
    if (Found.Program && text.starts_with(kSignedAnglesHead)) Found.SignedAngles = true;
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower.find("not renormali") != std::string::npos) Found.NotRenormalized = true;
    if (!Found.PortOhms) Found.PortOhms = ImpedanceIn(lower);
}

// Said when the comments give a port impedance the reference read at is not.
std::string PortImpedanceWarning(const TCommentFindings& Found, double ReferenceOhms) {
    const bool other = Found.PortOhms && *Found.PortOhms != ReferenceOhms;
    if (!other && !Found.NotRenormalized) return {};
    const std::string reference = FormatRoundTrip(ReferenceOhms) + " ohms";
    const std::string said = other ? "give a port impedance of " + FormatRoundTrip(*Found.PortOhms) + " ohms"
                                   : "say the data are not renormalized";
    return "The file's comments " + said + ", but its reference is " + reference +
           ": the values were read at " + reference +
           ", as the standard has it. If they are at the port's own impedance, the sweep shown is not "
           "the load's.";
}

// The Touchstone 2.0 keywords a one-port file may hold, and those it can't.
struct TVersion2 {
    bool On = false;
    bool NetworkData = false;
    bool Ended = false;
    bool Information = false;   // within [Begin Information] .. [End Information]
    bool ReferenceNext = false; // [Reference] without its value: the next line holds it
    std::optional<int64_t> Ports;
    std::optional<int64_t> Frequencies;
    std::optional<double> Reference;
};

std::optional<TFailure> ReadReferenceValue(std::string_view Text, int Line, TVersion2& V2) {
    const auto words = Words(Text);
    const auto r = words.size() == 1 ? ReadDecimal(words[0]) : std::nullopt;
    if (!r || !(*r > 0.0) || !std::isfinite(*r))
        return TFailure{Line, "[Reference] must give one reference resistance above 0 ohms, that of the "
                              "one port."};
    V2.Reference = *r;
    V2.ReferenceNext = false;
    return std::nullopt;
}

std::optional<TFailure> ReadKeywordLine(std::string_view Text, int Line, bool Anything, TVersion2& V2) {
    const std::optional<TKeyword> k = ReadKeyword(Text);
    if (!k) return TFailure{Line, "keyword " + QuotedExcerpt(Words(Text).front()) + " must end in \"]\"."};
    const std::string& name = k->Name;
    if (!V2.On) {
        if (name != "VERSION" || Anything)
            return TFailure{Line, "keyword " + QuotedExcerpt("[" + name + "]") +
                                      ": a Touchstone 1.1 file holds no keywords, and a Touchstone 2.0 file "
                                      "begins with [Version] 2.0."};
        if (k->Rest != "2.0")
            return TFailure{Line, "Touchstone version " + QuotedExcerpt(k->Rest) +
                                      ": only versions 1.1 and 2.0 can be read."};
        V2.On = true;
        return std::nullopt;
    }
    const auto count = [&](std::optional<int64_t>& Into) -> std::optional<TFailure> {
        const auto n = ReadInteger(k->Rest);
        if (!n || *n < 1) return TFailure{Line, "[" + name + "] must be followed by a whole number above 0."};
        Into = *n;
        return std::nullopt;
    };
    if (V2.NetworkData) return TFailure{Line, "keyword [" + name + "] within the network data."};
    if (name == "VERSION") return TFailure{Line, "the file names [Version] twice."};
    if (name == "NUMBER OF PORTS") {
        if (auto failure = count(V2.Ports)) return failure;
        if (*V2.Ports != 1)
            return TFailure{Line, "a file of " + std::to_string(*V2.Ports) +
                                      " ports; only one-port files can be read."};
        return std::nullopt;
    }
    if (name == "NUMBER OF FREQUENCIES") return count(V2.Frequencies);
    if (name == "REFERENCE") {
        if (k->Rest.empty()) {
            V2.ReferenceNext = true;
            return std::nullopt;
        }
        return ReadReferenceValue(k->Rest, Line, V2);
    }
    if (name == "MATRIX FORMAT") {
        const std::string f = Upper(k->Rest);
        if (f == "FULL" || f == "LOWER" || f == "UPPER") return std::nullopt;
        return TFailure{Line, "[Matrix Format] must be Full, Lower or Upper."};
    }
    if (name == "BEGIN INFORMATION") {
        V2.Information = true;
        return std::nullopt;
    }
    if (name == "NETWORK DATA") {
        if (!V2.Ports) return TFailure{Line, "[Number of Ports] must come before [Network Data]."};
        V2.NetworkData = true;
        return std::nullopt;
    }
    if (name == "TWO-PORT DATA ORDER" || name == "NUMBER OF NOISE FREQUENCIES" || name == "NOISE DATA" ||
        name == "MIXED-MODE ORDER")
        return TFailure{Line, "keyword [" + name +
                                  "] belongs to a file of 2 or more ports; only one-port "
                                  "files can be read."};
    return TFailure{Line, "unknown keyword " + QuotedExcerpt("[" + name + "]") + "."};
}

TReferenceRead ReadTouchstone(const std::vector<std::string_view>& Lines) {
    TOptions options;
    bool optionSeen = false;
    bool keywordSeen = false;
    int firstNegative = 0;
    bool anyNegative = false;
    bool firstComment = true;
    TCommentFindings found;
    TVersion2 v2;
    std::vector<TRawPoint> points;
    std::vector<bool> marked; // the data line ends in kSignToldMark
    for (size_t n = 0; n < Lines.size() && !v2.Ended; ++n) {
        const int line = static_cast<int>(n) + 1;
        const size_t bang = Lines[n].find('!');
        const std::string_view comment =
            bang == std::string_view::npos ? std::string_view() : Lines[n].substr(bang + 1);
        if (bang != std::string_view::npos) ReadComment(comment, std::exchange(firstComment, false), found);
        const std::string_view text = Trim(Lines[n].substr(0, bang));
        if (text.empty()) continue;
        firstComment = false;
        const std::optional<TKeyword> keyword = text.front() == '[' ? ReadKeyword(text) : std::nullopt;
        if (v2.Information) {
            if (keyword && keyword->Name == "END INFORMATION") v2.Information = false;
            continue;
        }
        if (v2.ReferenceNext && text.front() != '[' && text.front() != '#') {
            if (auto failure = ReadReferenceValue(text, line, v2)) return Refuse(*failure);
            continue;
        }
        if (text.front() == '[') {
            if (v2.On && keyword && keyword->Name == "END") {
                if (!v2.NetworkData) return Refuse({line, "[End] before [Network Data]."});
                v2.Ended = true;
                continue;
            }
            if (auto failure = ReadKeywordLine(text, line, optionSeen || keywordSeen || !points.empty(), v2))
                return Refuse(*failure);
            keywordSeen = true;
            if (v2.NetworkData) {
                if (v2.ReferenceNext) return Refuse({line, "[Reference] without its value."});
                // The 2.0 reference stands for the option line's; Z and Y are in ohms and siemens.
                if (v2.Reference) options.R = *v2.Reference;
                options.Normalized = false;
            }
            continue;
        }
        if (text.front() == '#') {
            if (optionSeen) continue; // only the first option line counts
            if (!points.empty()) return Refuse({line, "the option line must come before the data."});
            if (auto failure = ReadOptionLine(text, line, options)) return Refuse(*failure);
            optionSeen = true;
            continue;
        }
        if (v2.On && !v2.NetworkData) return Refuse({line, "data before [Network Data]."});
        const auto tokens = Words(text);
        std::array<double, 3> v{};
        for (size_t i = 0; i < tokens.size(); ++i) {
            const auto value = i == 0 ? ReadScaled(tokens[i], options.Pow10) : ReadDecimal(tokens[i]);
            if (!value) return Refuse({line, QuotedExcerpt(tokens[i]) + " is not a number."});
            if (i < v.size()) v[i] = *value;
        }
        if (tokens.size() < 3)
            return Refuse({line, "too few values: a one-port line holds a frequency and two values."});
        if (tokens.size() > 3)
            return Refuse({line, std::to_string(tokens.size()) +
                                     " values: this is a file of 2 or more ports; only one-port files "
                                     "(a frequency and two values a line) can be read."});
        if (auto fault = FrequencyFault(v[0])) return Refuse({line, std::move(*fault)});
        if (!points.empty() && !(v[0] > points.back().FrequencyMHz))
            return Refuse({line, "the frequency " + FormatRoundTrip(v[0]) +
                                     " MHz is not above the one before (" +
                                     FormatRoundTrip(points.back().FrequencyMHz) +
                                     " MHz): the frequencies must ascend."});
        const auto reflection = ToReflection50(options, v[1], v[2]);
        if (!reflection || !std::isfinite(reflection->first) || !std::isfinite(reflection->second))
            return Refuse({line, "the values give no finite reflection at 50 ohms."});
        const TSign sign = AngleSign(reflection->second);
        anyNegative = anyNegative || sign == TSign::Negative;
        points.push_back({v[0], reflection->first, FoldAngle(reflection->second, line, firstNegative),
                          ReturnLossFromMagnitude(reflection->first), 0, 0,
                          sign == TSign::None ? TToldSign{} : TToldSign{sign, TSignGrade::FromFile, 1.0}});
        marked.push_back(Trim(comment) == kSignToldMark);
    }
    if (v2.On && v2.NetworkData && !v2.Ended)
        return Refuse({0, "The file ends without [End]: it may have been cut short."});
    if (points.empty()) return Refuse({0, "The file holds no data points."});
    if (v2.Frequencies && static_cast<size_t>(*v2.Frequencies) != points.size())
        return Refuse({0, "[Number of Frequencies] says " + std::to_string(*v2.Frequencies) +
                              ", but the file holds " + std::to_string(points.size()) + " points."});
    // This program's file says whether its angles carry the told sign, and marks the points it told;
    // any other file is a full analyser's, whose angles are signed, unless all of them lie
    // between 0 and 180 degrees as the polar data of an instrument like this one do.
    const bool fileSigns = found.Program
                               ? found.SignedAngles
                               : anyNegative || options.Format == TFormat::RI || options.Parameter != 'S';
    std::string warning;
    if (found.Program && fileSigns) {
        // A negative angle was only ever written for a firm sign; a positive one says so by its mark.
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].Sign.Sign != TSign::Negative && !marked[i]) points[i].Sign = {};
    } else if (!fileSigns) {
        warning = NegativeAngleWarning(firstNegative);
    }
    warning = Joined(std::move(warning), PortImpedanceWarning(found, options.R));
    return Finish(std::move(points), std::move(warning), fileSigns);
}

// ---- this program's CSV ----

std::vector<std::string_view> CsvFields(std::string_view Line) {
    std::vector<std::string_view> fields;
    while (true) {
        const size_t comma = Line.find(',');
        std::string_view field = Trim(Line.substr(0, comma));
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
            field = field.substr(1, field.size() - 2);
        fields.push_back(field);
        if (comma == std::string_view::npos) return fields;
        Line.remove_prefix(comma + 1);
    }
}

TReferenceRead ReadCsv(const std::vector<std::string_view>& Lines) {
    const auto header = CsvFields(CsvHeader());
    const auto headerWithoutSigns = CsvFields(CsvHeaderWithoutSigns());
    // A corrected sweep's: its stated uncertainty after all others.
    auto headerWithUncertainty = header;
    headerWithUncertainty.push_back(kCsvUncertaintyColumn);
    size_t columns = 0; // as the header row says
    std::vector<TRawPoint> points;
    bool headerSeen = false;
    int direction = 0; // +1 rising, -1 falling, 0 not yet known
    int firstNegative = 0;
    for (size_t n = 0; n < Lines.size(); ++n) {
        const int line = static_cast<int>(n) + 1;
        if (Trim(Lines[n]).empty()) continue;
        const auto fields = CsvFields(Lines[n]);
        if (!headerSeen) {
            if (fields != header && fields != headerWithoutSigns && fields != headerWithUncertainty)
                return Refuse({line, "this is not a CSV export of this program: its first row must be " +
                                         std::string(CsvHeader()) + "."});
            headerSeen = true;
            columns = fields.size();
            continue;
        }
        if (fields.size() != columns)
            return Refuse({line, std::string(fields.size() < columns ? "too few" : "too many") +
                                     " values: " + std::to_string(fields.size()) + " instead of " +
                                     std::to_string(columns) + "."});
        // Frequency, R.L. and phase are what the point is made of; the derived columns are checked as
        // numbers and derived again, so they agree with the conversion whatever an editor did to them.
        std::array<double, kCsvColumns - 2> v{};
        for (size_t i = 0; i < v.size(); ++i) {
            const bool mayBeUnbounded = i != 0 && i != 2 && i != 3;
            if (mayBeUnbounded && fields[i] == "inf") continue;
            // |Z|, Rs and Q, which a point above full reflection does not have.
            const bool mayBeNone = i == 4 || i == 5 || i == 9;
            if (mayBeNone && fields[i] == kCsvNoValue) continue;
            const auto value = ReadDecimal(fields[i]);
            if (!value)
                return Refuse({line, QuotedExcerpt(fields[i]) + " in the column " + QuotedExcerpt(header[i]) +
                                         " is not a number."});
            v[i] = *value;
        }
        std::array<int32_t, 2> words{};
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string_view field = fields[v.size() + i];
            const auto word = ReadInteger(field);
            if (!word || *word < 0 || *word > kMaxWord)
                return Refuse({line, QuotedExcerpt(field) + " in the column " +
                                         QuotedExcerpt(header[v.size() + i]) +
                                         " is not a word from 0 to 1023."});
            words[i] = static_cast<int32_t>(*word);
        }
        // The told sign is the file's word on the point, not part of it: it is checked, not kept; the
        // sign is told again from the trace.
        if (columns >= kCsvColumns + kCsvSignColumns) {
            const std::string_view signedX = fields[kCsvColumns];
            if (signedX != "inf" && !ReadDecimal(signedX))
                return Refuse({line, QuotedExcerpt(signedX) + " in the column " +
                                         QuotedExcerpt(header[kCsvColumns]) + " is not a number."});
            const std::string_view sign = fields[kCsvColumns + 1];
            if (sign.size() != 1 ||
                (sign[0] != kCsvPositive && sign[0] != kCsvNegative && sign[0] != kCsvUnknown))
                return Refuse({line, QuotedExcerpt(sign) + " in the column " +
                                         QuotedExcerpt(header[kCsvColumns + 1]) + " is not " +
                                         std::string{kCsvPositive} + ", " + kCsvNegative + " or " +
                                         kCsvUnknown + "."});
        }
        // The stated uncertainty, as the sign, is checked and not kept: it belongs to the calibration.
        if (columns == headerWithUncertainty.size()) {
            const std::string_view stated = fields[columns - 1];
            if (stated != "inf" && !ReadDecimal(stated))
                return Refuse({line, QuotedExcerpt(stated) + " in the column " +
                                         QuotedExcerpt(headerWithUncertainty.back()) + " is not a number."});
        }
        const double frequency = v[0];
        if (auto fault = FrequencyFault(frequency)) return Refuse({line, std::move(*fault)});
        if (!points.empty()) {
            const double before = points.back().FrequencyMHz;
            const int step = frequency > before ? 1 : frequency < before ? -1 : 0;
            if (step == 0 || (direction != 0 && step != direction))
                return Refuse({line, "the frequency " + FormatRoundTrip(frequency) +
                                         " MHz breaks the order of the sweep: the frequencies must all "
                                         "rise or all fall."});
            direction = step;
        }
        const double magnitude = MagnitudeFromReturnLoss(v[2]);
        if (!std::isfinite(magnitude))
            return Refuse(
                {line, "the return loss " + FormatRoundTrip(v[2]) + " dB gives no finite reflection."});
        points.push_back(
            {frequency, magnitude, FoldAngle(v[3], line, firstNegative), v[2], words[0], words[1]});
    }
    if (!headerSeen) return Refuse({0, "The file is empty."});
    if (points.empty()) return Refuse({0, "The file holds no data points."});
    if (direction < 0) std::reverse(points.begin(), points.end());
    return Finish(std::move(points), NegativeAngleWarning(firstNegative), false);
}

} // namespace

TReferenceKind ReferenceKindOf(std::string_view FileName) {
    return ExportKindOf(FileName) == TExportKind::Csv ? TReferenceKind::Csv : TReferenceKind::Touchstone;
}

TReferenceRead ReadReference(std::string_view Text, TReferenceKind Kind) {
    const auto lines = SplitLines(Text);
    return Kind == TReferenceKind::Csv ? ReadCsv(lines) : ReadTouchstone(lines);
}

TReferenceRead ReadSweepFile(const std::string& Path) {
    const TFileRead file = ReadRegularFile(Path, kMaxSweepFileBytes);
    if (!file.Ok()) return {std::nullopt, 0, file.Message};
    // The kind is told by the name's ending alone.
    return ReadReference(file.Bytes, ReferenceKindOf(Path));
}

} // namespace orvi
