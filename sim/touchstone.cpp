// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/touchstone.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvi::sim {

namespace {

// Turns the text of a one-port Touchstone file into a table of reflections against 50 ohms. Each
// line loses its "!" comment and is split into tokens; the first option line fills a TOptions, and
// each data line becomes a frequency in Hz and a complex reflection. Points are converted as they
// are read, so the options must be settled before the first of them. The first fault ends the
// reading through Refuse, and no partial table is returned.
enum class TFormat { MA, DB, RI };

// What the option line leaves out keeps these values, and so does a file without an option line.
struct TOptions {
    double HzPerUnit = 1e9; // the defaults of the format: GHz, S, MA, 50 ohms
    char Parameter = 'S';
    TFormat Format = TFormat::MA;
    double R = kReferenceOhms;
};

// A bad token is quoted no longer than this, so that a binary file gives a short message.
constexpr std::size_t kMaxQuoted = 24;

std::string Quoted(std::string_view Token) {
    if (Token.size() > kMaxQuoted) return "\"" + std::string(Token.substr(0, kMaxQuoted)) + "...\"";
    return "\"" + std::string(Token) + "\"";
}

// The carriage return counts as blank, so that in files with CRLF line ends it doesn't stick to
// the last value and make Number refuse it.
bool Blank(char C) {
    return C == ' ' || C == '\t' || C == '\r';
}

// The tokens are views into Text and hold only as long as its characters do. Blank text gives an
// empty list.
std::vector<std::string_view> Tokens(std::string_view Text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < Text.size()) {
        while (i < Text.size() && Blank(Text[i]))
            ++i;
        const std::size_t start = i;
        while (i < Text.size() && !Blank(Text[i]))
            ++i;
        if (i > start) out.push_back(Text.substr(start, i - start));
    }
    return out;
}

std::string Upper(std::string_view Token) {
    std::string out(Token);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A finite decimal number; a leading plus is allowed, as files write exponents and values with one.
std::optional<double> Number(std::string_view Token) {
    // std::from_chars takes a minus sign but no plus.
    if (Token.starts_with('+')) Token.remove_prefix(1);
    double value = 0;
    const auto res = std::from_chars(Token.data(), Token.data() + Token.size(), value);
    // The whole token must be used up, so "1.5x" is refused; the finite test is needed because
    // from_chars also reads "inf" and "nan".
    if (Token.empty() || res.ec != std::errc() || res.ptr != Token.data() + Token.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

TTouchstoneRead Refuse(int Line, const std::string& Why) {
    return {std::nullopt, Line, (Line > 0 ? "line " + std::to_string(Line) + ": " : std::string()) + Why};
}

// The option line, or the refusal of it.
std::optional<TTouchstoneRead> ReadOptions(const std::vector<std::string_view>& Tokens, int Line,
                                           TOptions& O) {
    // Token 0 is the "#" itself. The rest may come in any order, and a repeated kind overrides the
    // earlier one.
    for (std::size_t i = 1; i < Tokens.size(); ++i) {
        const std::string t = Upper(Tokens[i]);
        if (t == "HZ") {
            O.HzPerUnit = 1;
        } else if (t == "KHZ") {
            O.HzPerUnit = 1e3;
        } else if (t == "MHZ") {
            O.HzPerUnit = 1e6;
        } else if (t == "GHZ") {
            O.HzPerUnit = 1e9;
        } else if (t == "S" || t == "Z" || t == "Y") {
            O.Parameter = t[0];
        } else if (t == "G" || t == "H") {
            return Refuse(Line, "parameter " + t + " belongs to two-port files; a load is S, Z or Y");
        } else if (t == "MA") {
            O.Format = TFormat::MA;
        } else if (t == "DB") {
            O.Format = TFormat::DB;
        } else if (t == "RI") {
            O.Format = TFormat::RI;
        } else if (t == "R") {
            const std::optional<double> r = i + 1 < Tokens.size() ? Number(Tokens[i + 1]) : std::nullopt;
            if (!r || !(*r > 0))
                return Refuse(Line, "R must be followed by a reference resistance above 0 ohms");
            O.R = *r;
            // Steps over the resistance, which would otherwise be looked up as an option and
            // refused.
            ++i;
        } else {
            return Refuse(Line, "unknown unit or format " + Quoted(Tokens[i]) +
                                    " in the option line (known: Hz kHz MHz GHz, S Y Z, MA DB RI, R)");
        }
    }
    return std::nullopt;
}

// Reflection against 50 ohms of a data line's two values; nothing when there is none (an impedance of
// -50 ohms).
std::optional<TComplex> Reflection50(const TOptions& O, double A, double B) {
    TComplex v;
    // RI holds the two parts as they are; the others hold a magnitude and an angle in degrees. In
    // DB, -20 and 180 give 0.1 turned by pi, about -0.1.
    if (O.Format == TFormat::RI)
        v = {A, B};
    else // a negative magnitude, which MA allows, turns the value round
        v = (O.Format == TFormat::DB ? std::pow(10.0, A / 20) : A) *
            std::exp(TComplex(0, B * std::numbers::pi / 180));
    if (O.Parameter == 'S' && O.R == kReferenceOhms) return v;
    TComplex num, den;
    switch (O.Parameter) {
    case 'S': // through the impedance R (1 + v) / (1 - v), without its pole at v = 1
        // With R = 75 and v = 0 this is 25 / 125 = 0.2, the reflection of 75 ohms. At v = 1, an
        // open circuit, both are 2 R and the result is 1.
        num = O.R * (1.0 + v) - kReferenceOhms * (1.0 - v);
        den = O.R * (1.0 + v) + kReferenceOhms * (1.0 - v);
        break;
    case 'Z': // normalised to R
        num = O.R * v - kReferenceOhms;
        den = O.R * v + kReferenceOhms;
        break;
    default: // Y, normalised to 1 / R
        // With R = 50 and v = 2, which is 25 ohms, this is -50 / 150, about -0.33.
        num = O.R - kReferenceOhms * v;
        den = O.R + kReferenceOhms * v;
        break;
    }
    if (den == TComplex(0.0)) return std::nullopt;
    const TComplex g = num / den;
    // A denominator that is tiny but not zero can still overflow the quotient.
    if (!std::isfinite(g.real()) || !std::isfinite(g.imag())) return std::nullopt;
    return g;
}

} // namespace

TTouchstoneRead ReadTouchstoneLoad(std::string_view Text) {
    TOptions options;
    bool optionSeen = false;
    std::vector<TLoadPoint> points;
    int line = 0;
    // A start equal to the size is let in, so empty text or text after a final newline counts as
    // one more empty line, which is skipped. The last line sets start past the size and ends the
    // loop.
    for (std::size_t start = 0; start <= Text.size();) {
        std::size_t end = Text.find('\n', start);
        if (end == std::string_view::npos) end = Text.size();
        // Counted before any line is skipped, so that blank and comment lines keep their place in
        // the reported number.
        ++line;
        std::string_view text = Text.substr(start, end - start);
        start = end + 1;
        text = text.substr(0, text.find('!'));
        const std::vector<std::string_view> tokens = Tokens(text);
        if (tokens.empty()) continue;
        if (tokens.front().starts_with('#')) {
            if (optionSeen) continue; // only the first option line counts
            // The points so far were converted with the defaults, which a later option line would
            // contradict.
            if (!points.empty()) return Refuse(line, "the option line must come before the data");
            std::vector<std::string_view> split = tokens;
            // ReadOptions ignores the first token, so the unit stuck to the "#" is put in again as
            // a token of its own.
            if (split.front().size() > 1) split.insert(split.begin() + 1, split.front().substr(1)); // "#MHz"
            if (auto refusal = ReadOptions(split, line, options)) return *refusal;
            optionSeen = true;
            continue;
        }
        if (tokens.front().starts_with('['))
            return Refuse(line,
                          "keyword " + Quoted(tokens.front()) + ": only Touchstone 1.1 files can be read");
        double v[3] = {};
        // Values are parsed before they are counted, so a stray word is reported as such and not
        // as a wrong count. Tokens past the third are only counted.
        for (std::size_t i = 0; i < tokens.size() && i < 3; ++i) {
            const std::optional<double> value = Number(tokens[i]);
            if (!value) return Refuse(line, Quoted(tokens[i]) + " is not a number");
            v[i] = *value;
        }
        if (tokens.size() != 3)
            return Refuse(line, std::to_string(tokens.size()) +
                                    " values: a one-port line holds a frequency and two values");
        const double hz = v[0] * options.HzPerUnit;
        // Zero is allowed. The scaling can overflow: 1e300 in GHz is no longer finite in Hz.
        if (!(hz >= 0) || !std::isfinite(hz)) return Refuse(line, "the frequency is negative or too large");
        // An equal frequency is refused too, so the table gets strictly rising points.
        if (!points.empty() && !(hz > points.back().Hz))
            return Refuse(line, "the frequency is not above the one before: the frequencies must rise");
        const std::optional<TComplex> gamma = Reflection50(options, v[1], v[2]);
        if (!gamma) return Refuse(line, "the values give no finite reflection at 50 ohms");
        points.push_back({hz, *gamma});
    }
    if (points.empty()) return Refuse(0, "the file holds no data points");
    return {TLoadTable(std::move(points)), 0, {}};
}

} // namespace orvi::sim
