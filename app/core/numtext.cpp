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

} // namespace orvi
