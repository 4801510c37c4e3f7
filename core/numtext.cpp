// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/numtext.h"

#include <charconv>
#include <cmath>

namespace orvi {

int64_t Round(double Value) {
    return static_cast<int64_t>(std::nearbyint(Value));
}

std::string FormatFixed(double Value, int Decimals) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Decimals);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

std::string FormatShortest(double Value) {
    // "%.15g": at most 15 significant digits, trailing zeros dropped.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

std::string FormatRoundTrip(double Value) {
    if (!std::isfinite(Value)) return "inf";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value);
    return std::string(buf, res.ptr);
}

std::string FormatRoundTripScaled(double Value, int Pow10) {
    if (!std::isfinite(Value)) return "inf";
    if (Value == 0.0) return "0";
    if (Value < 0.0) return "-" + FormatRoundTripScaled(-Value, Pow10);
    // Shortest scientific text "d.ddde+XX": the digits and where the point belongs.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    const size_t e = text.find('e');
    std::string digits(text.substr(0, e));
    if (digits.size() > 1) digits.erase(1, 1); // the point after the first digit
    const int exponent = std::stoi(std::string(text.substr(e + 1)));
    const long before = static_cast<long>(exponent) + Pow10 + 1; // digits before the point
    const long count = static_cast<long>(digits.size());
    if (before <= 0) return "0." + std::string(static_cast<size_t>(-before), '0') + digits;
    if (before >= count) return digits + std::string(static_cast<size_t>(before - count), '0');
    return digits.substr(0, static_cast<size_t>(before)) + "." + digits.substr(static_cast<size_t>(before));
}

std::string FormatDecimal(double Value, int Decimals) {
    if (!std::isfinite(Value)) return "inf";
    std::string text = FormatFixed(Value, Decimals);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

std::string FormatMHz(int32_t KHz) {
    return FormatShortest(KHz / 1000.0);
}

std::optional<double> ParseDouble(std::string_view Text) {
    double value = 0.0;
    const char* first = Text.data();
    const char* last = Text.data() + Text.size();
    if (first != last && *first == '+') ++first;
    const auto res = std::from_chars(first, last, value);
    if (res.ec != std::errc() || res.ptr != last) return std::nullopt;
    return value;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

std::string QuotedExcerpt(std::string_view Text) {
    return "\"" + Excerpt(Text) + "\"";
}

std::string LineMessage(int Line, const std::string& Message) {
    return Line > 0 ? "Line " + std::to_string(Line) + ": " + Message : Message;
}

std::string Excerpt(std::string_view Text) {
    size_t cut = Text.size();
    if (cut > kExcerptBytes) {
        cut = kExcerptBytes;
        // Back to the first byte of the character that would be split.
        while (cut > 0 && (static_cast<unsigned char>(Text[cut]) & 0xC0) == 0x80)
            --cut;
    }
    // A control character is shown by its picture: a NUL (as of UTF-16 text) would end the message
    // where it is printed, a line end would break it.
    std::string text;
    for (const char c : Text.substr(0, cut)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            const char32_t picture = u == 0x7F ? 0x2421 : 0x2400 + u;
            text += static_cast<char>(0xE0 | (picture >> 12));
            text += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (picture & 0x3F));
        } else {
            text += c;
        }
    }
    return cut < Text.size() ? text + "\u2026" : text;
}

std::vector<std::string_view> Words(std::string_view Text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < Text.size()) {
        while (i < Text.size() && IsBlank(Text[i]))
            ++i;
        const size_t start = i;
        while (i < Text.size() && !IsBlank(Text[i]))
            ++i;
        if (i > start) words.push_back(Text.substr(start, i - start));
    }
    return words;
}

std::vector<std::string_view> SplitLines(std::string_view Text) {
    if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!Text.empty()) {
        const size_t end = Text.find('\n');
        std::string_view line = Text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        Text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace orvi
