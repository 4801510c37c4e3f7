// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings.h"

#include "core/numtext.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace orvi {

namespace {

// Past this a kHz value is saturated: far beyond every bound, and safe from overflow.
constexpr int kMaxKHzDigits = 18;
constexpr int64_t kSaturatedKHz = 1'000'000'000'000'000'000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number taken apart: value = (-1)^Negative * Digits * 10^(Exponent - FractionDigits).
struct DecimalParts {
    bool Negative = false;
    std::string_view Body; // the number without blanks and without a leading '+'
    std::string Digits;    // mantissa digits, point removed
    int64_t FractionDigits = 0;
    int64_t Exponent = 0; // clamped: anything past this is far off every scale we use
};

std::optional<DecimalParts> SplitDecimal(std::string_view Text) {
    DecimalParts parts;
    Text = Trim(Text);
    size_t i = 0;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        parts.Negative = Text[i] == '-';
        ++i;
    }
    parts.Body = i == 1 && !parts.Negative ? Text.substr(1) : Text; // from_chars takes no '+'
    while (i < Text.size() && IsDigit(Text[i]))
        parts.Digits += Text[i++];
    if (i < Text.size() && Text[i] == '.') {
        ++i;
        while (i < Text.size() && IsDigit(Text[i])) {
            parts.Digits += Text[i++];
            ++parts.FractionDigits;
        }
    }
    if (parts.Digits.empty()) return std::nullopt; // empty text, a lone sign or point
    if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
            negativeExponent = Text[i] == '-';
            ++i;
        }
        if (i == Text.size() || !IsDigit(Text[i])) return std::nullopt;
        constexpr int64_t kExponentClamp = 1'000'000;
        for (; i < Text.size() && IsDigit(Text[i]); ++i)
            if (parts.Exponent < kExponentClamp) parts.Exponent = parts.Exponent * 10 + (Text[i] - '0');
        if (negativeExponent) parts.Exponent = -parts.Exponent;
    }
    if (i != Text.size()) return std::nullopt;
    return parts;
}

template <typename T> SettingCheck<T> Refuse(std::string Message) {
    return {T{}, std::move(Message)};
}

std::string N(int32_t Value) {
    return std::to_string(Value);
}

} // namespace

std::optional<double> ReadDecimal(std::string_view Text) {
    const auto parts = SplitDecimal(Text);
    if (!parts) return std::nullopt;
    double value = 0.0;
    const char* first = parts->Body.data();
    const char* last = first + parts->Body.size();
    const auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != last) return std::nullopt;
    return value;
}

std::optional<int64_t> ReadInteger(std::string_view Text) {
    Text = Trim(Text);
    size_t i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    if (i == Text.size()) return std::nullopt;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; i < Text.size(); ++i) {
        if (!IsDigit(Text[i])) return std::nullopt;
        const int digit = Text[i] - '0';
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

int64_t ReadKHz(std::string_view Text) {
    const auto parts = SplitDecimal(Text);
    if (!parts) return 0;
    const std::string& digits = parts->Digits;
    const size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) return 0;
    const std::string_view significant = std::string_view(digits).substr(firstNonZero);
    // kHz = significant * 10^shift; the result has intDigits digits before its point.
    const int64_t shift = parts->Exponent + 3 - parts->FractionDigits;
    const int64_t intDigits = static_cast<int64_t>(significant.size()) + shift;
    if (intDigits > kMaxKHzDigits) return parts->Negative ? -kSaturatedKHz : kSaturatedKHz;

    int64_t kHz = 0;
    bool roundUp = false;
    if (intDigits <= 0) {
        // Below 1 kHz: a half needs the first dropped digit at the point itself.
        roundUp = intDigits == 0 &&
                  (significant[0] > '5' || (significant[0] == '5' &&
                                            significant.find_first_not_of('0', 1) != std::string_view::npos));
    } else {
        const size_t whole = static_cast<size_t>(intDigits);
        for (size_t k = 0; k < whole; ++k)
            kHz = kHz * 10 + (k < significant.size() ? significant[k] - '0' : 0);
        if (whole < significant.size()) {
            const std::string_view dropped = significant.substr(whole);
            const bool moreThanHalf = dropped.find_first_not_of('0', 1) != std::string_view::npos;
            roundUp = dropped[0] > '5' || (dropped[0] == '5' && (moreThanHalf || kHz % 2 != 0));
        }
    }
    if (roundUp) ++kHz;
    return parts->Negative ? -kHz : kHz;
}

SettingCheck<int32_t> CheckStartKHz(std::string_view Text) {
    const int64_t kHz = ReadKHz(Text);
    if (kHz < kStartMinKHz)
        return Refuse<int32_t>("Frequency can not be lower than " + FormatMHz(kStartMinKHz) + " MHz.");
    if (kHz > kStartMaxKHz)
        return Refuse<int32_t>("Frequency can not be higher than " + FormatMHz(kStartMaxKHz) + " MHz.");
    return {static_cast<int32_t>(kHz), {}};
}

SettingCheck<int32_t> CheckEndKHz(std::string_view Text) {
    const int64_t kHz = ReadKHz(Text);
    if (kHz < kEndMinKHz)
        return Refuse<int32_t>("Frequency can not be lower than " + FormatMHz(kEndMinKHz) + " MHz.");
    if (kHz > kEndMaxKHz)
        return Refuse<int32_t>("Frequency can not be higher than " + FormatMHz(kEndMaxKHz) + " MHz.");
    return {static_cast<int32_t>(kHz), {}};
}

SettingCheck<int32_t> CheckSteps(std::string_view Text) {
    const int64_t steps = ReadInteger(Text).value_or(0);
    if (steps < kStepsMin || steps > kStepsMax)
        return Refuse<int32_t>("Steps must be between " + N(kStepsMin) + " and " + N(kStepsMax) + ".");
    return {static_cast<int32_t>(steps), {}};
}

SettingCheck<int32_t> CheckDDSClock(std::string_view Text) {
    const int64_t hz = ReadInteger(Text).value_or(0);
    if (hz < kClockMinHz || hz > kClockMaxHz)
        return Refuse<int32_t>("DDS frequency must be between " + N(kClockMinHz) + " and " + N(kClockMaxHz) +
                               " Hz.");
    return {static_cast<int32_t>(hz), {}};
}

namespace {
// 2^32 frequency words span the clock; a step of 1 kHz is 1000 Hz of them.
constexpr double kWordsTimesHzPerKHz = 4294967296000.0;
} // namespace

double DDSStepPerKHz(int32_t ClockHz) {
    return kWordsTimesHzPerKHz / ClockHz;
}

double ReadCalibration(std::string_view Text) {
    return ReadDecimal(Text).value_or(0.0);
}

SettingCheck<double> CheckCalRL(std::string_view Text) {
    const double dB = ReadCalibration(Text);
    if (!(std::fabs(dB) <= kCalRLLimitDB))
        return Refuse<double>("R.L. calibration must be between " + FormatShortest(-kCalRLLimitDB) + " and " +
                              FormatShortest(kCalRLLimitDB) + " dB.");
    return {dB, {}};
}

double ReadGivenValue(std::string_view Text) {
    const std::optional<double> value = ParseDouble(Text);
    return value && std::isfinite(*value) ? *value : 0.0;
}

std::string StepsHint() {
    return "Steps between " + N(kStepsMin) + " and " + N(kStepsMax);
}

char16_t FilterFrequencyKey(char16_t Key, std::u16string_view Text) {
    if ((Key >= u'0' && Key <= u'9') || Key <= 31) return Key;
    // A comma is the separator of many a keyboard's locale: it becomes the program's point.
    if ((Key == u'.' || Key == u',') && Text.find(u'.') == std::u16string_view::npos) return u'.';
    return 0;
}

char16_t FilterDigitKey(char16_t Key) {
    return (Key >= u'0' && Key <= u'9') || (Key >= 1 && Key <= 31) ? Key : char16_t{0};
}

char16_t FilterGivenValueKey(char16_t Key) {
    if (Key == u',') return u'.';
    if ((Key >= u'0' && Key <= u'9') || Key == u'.' || (Key >= 1 && Key <= 31)) return Key;
    return 0;
}

char16_t FilterCalibrationKey(char16_t Key) {
    // A given value, or below zero.
    return Key == u'-' ? Key : FilterGivenValueKey(Key);
}

} // namespace orvi
