// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/readouts.h"

#include "core/conversion.h"
#include "core/numtext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace orvi {

TMarkerPos LookUpMarker(TMarkerPos Marker, int32_t Start, int32_t End, int32_t Steps) {
    // Frequency 0 is a real point of a sweep from 0 MHz, so an off marker must not be looked up.
    if (Marker.Off() || Steps <= 0) return {};
    const double f = Marker.FreqMHz;
    const double lo = Start / 1000.0;
    if (!(lo <= f && f <= End / 1000.0)) return {};
    if (End == Start) return {0, f}; // no step to divide by; the one frequency is point 0
    const double step = static_cast<double>(static_cast<int64_t>(End) - Start) /
                        static_cast<double>(static_cast<int64_t>(Steps) * 1000);
    const int64_t index = std::clamp<int64_t>(Round((f - lo) / step), 0, Steps - 1);
    return {static_cast<int32_t>(index), f};
}

namespace {

// Value in exponent form with Digits significant digits, without the mantissa's trailing zeros.
std::string Scientific(double Value, int Digits) {
    std::array<char, 32> buf{};
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), Value, std::chars_format::scientific, Digits - 1);
    std::string text(buf.data(), res.ptr);
    // Trailing zeros of the mantissa say nothing.
    const size_t e = text.find('e');
    size_t end = e;
    while (end > 0 && text[end - 1] == '0')
        --end;
    if (end > 0 && text[end - 1] == '.') --end;
    text.erase(end, e - end);
    return text;
}

// The most significant digits of any read-out.
constexpr int kMostDigits = 6;

// The prefixes a unit takes, as powers of 1000 from its own: the lowest, the highest, and their
// texts from the lowest up.
struct TLadder {
    int Lowest;
    std::array<const char*, 6> Units;
    int Count;
};
constexpr TLadder kOhmLadder{0, {"", "k\u03A9", "M\u03A9", "G\u03A9"}, 4};
constexpr TLadder kHenryLadder{-2, {"pH", "nH", "", "mH", "H"}, 5};
constexpr TLadder kFaradLadder{-1, {"fF", "", "nF", "\u00B5F", "mF", "F"}, 6};

const TLadder* LadderOf(TReadoutUnit Unit) {
    switch (Unit) {
    case TReadoutUnit::Ohm:
        return &kOhmLadder;
    case TReadoutUnit::MicroHenry:
        return &kHenryLadder;
    case TReadoutUnit::PicoFarad:
        return &kFaradLadder;
    case TReadoutUnit::Plain:
        break;
    }
    return nullptr;
}

} // namespace

bool IsReadoutUnit(std::string_view Unit) {
    if (Unit.empty()) return false;
    for (const TLadder* ladder : {&kOhmLadder, &kHenryLadder, &kFaradLadder})
        for (int i = 0; i < ladder->Count; ++i)
            if (Unit == ladder->Units[static_cast<size_t>(i)]) return true;
    return false;
}

namespace {

// Value (not zero) in the prefix that brings it between 1 and 1000, held to its ladder, and the
// decimals that give it three significant digits.
struct TPrefixed {
    int Power;
    double Scaled;
    int Decimals;
    std::string Unit;
};
TPrefixed Prefixed(double Value, const TLadder& Ladder) {
    const int power = std::clamp(static_cast<int>(std::floor(std::log10(std::fabs(Value)) / 3.0)),
                                 Ladder.Lowest, Ladder.Lowest + Ladder.Count - 1);
    const double scaled = Value / std::pow(1000.0, power);
    const double size = std::fabs(scaled);
    return {power, scaled,
            size < 10.0    ? 2
            : size < 100.0 ? 1
                           : 0,
            Ladder.Units[static_cast<size_t>(power - Ladder.Lowest)]};
}

// An inductance or a capacitance other than zero that reads as zero tells nothing of it.
bool ShowsValue(double Value, TReadoutUnit Unit, const std::string& Text) {
    if (Value == 0.0 || (Unit != TReadoutUnit::MicroHenry && Unit != TReadoutUnit::PicoFarad)) return true;
    for (const char c : Text) {
        if (c == 'e') break;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

} // namespace

std::string FormatReadout(double Value, int Decimals) {
    if (std::isnan(Value)) return {};
    if (std::isinf(Value)) return Value > 0 ? kInfinityText : std::string("-") + kInfinityText;
    std::string text = FormatFixed(Value, Decimals);
    for (int digits = kMostDigits; text.size() > kReadoutMaxChars && digits >= 1; --digits)
        text = Scientific(Value, digits);
    return text;
}

TFittedReadout FitReadout(double Value, int Decimals, TReadoutUnit Unit, const TReadoutFits& Fits) {
    const std::string first = FormatReadout(Value, Decimals);
    if (!std::isfinite(Value) || (Fits(first) && ShowsValue(Value, Unit, first))) return {first, {}};
    const auto good = [&](const std::string& Text) { return Fits(Text) && ShowsValue(Value, Unit, Text); };
    const TLadder* ladder = LadderOf(Unit);
    const double size = std::fabs(Value);
    // Fewer decimals keep the column's own unit, as long as the digits before the point stay few.
    if (!ladder || size < kPrefixFrom) {
        for (int d = Decimals - 1; d >= 0; --d)
            if (std::string text = FormatFixed(Value, d); good(text)) return {text, {}};
    }
    if (ladder && size > 0.0) {
        if (const TPrefixed p = Prefixed(Value, *ladder); p.Power != 0)
            for (int d = p.Decimals; d >= 0; --d)
                if (std::string text = FormatFixed(p.Scaled, d); good(text + p.Unit)) return {text, p.Unit};
    }
    std::string text;
    for (int digits = kMostDigits; digits >= 1; --digits) {
        text = Scientific(Value, digits);
        if (good(text)) break;
    }
    return {text, {}};
}

TFittedReadout PrefixedReadout(double Value, TReadoutUnit Unit) {
    const TLadder* ladder = LadderOf(Unit);
    if (!ladder || !std::isfinite(Value) || Value == 0.0) return {FormatReadout(Value, 2), {}};
    const TPrefixed p = Prefixed(Value, *ladder);
    return {FormatFixed(p.Scaled, p.Decimals), p.Unit};
}

std::string PointKindText(TPointKind Kind) {
    switch (Kind) {
    case TPointKind::AboveFullReflection:
        return "above full reflection";
    case TPointKind::NoSignal:
        return "no signal at 0 Hz";
    case TPointKind::Load:
        break;
    }
    return {};
}

TRowTexts FormatValueRow(const TVNAEntry& E,
                         const std::function<bool(TValueColumn Column, const std::string&)>& Fits) {
    struct TFormat {
        double Value;
        int Decimals;
        TReadoutUnit Unit;
    };
    const std::array<TFormat, vcCount> formats = {{{E.FFrequency, 3, TReadoutUnit::Plain},
                                                   {E.FSWR, 2, TReadoutUnit::Plain},
                                                   {E.FReturnLoss, 1, TReadoutUnit::Plain},
                                                   {E.FAngle, 1, TReadoutUnit::Plain},
                                                   {E.FZ, 2, TReadoutUnit::Ohm},
                                                   {E.FRs, 2, TReadoutUnit::Ohm},
                                                   {E.FXs, 2, TReadoutUnit::Ohm},
                                                   {E.FL, 1, TReadoutUnit::MicroHenry},
                                                   {E.FC, 1, TReadoutUnit::PicoFarad},
                                                   {E.FQ, 1, TReadoutUnit::Plain}}};
    TRowTexts texts;
    for (size_t c = 0; c < texts.size(); ++c) {
        const auto column = static_cast<TValueColumn>(c);
        texts[c] =
            FitReadout(formats[c].Value, formats[c].Decimals, formats[c].Unit, [&](const std::string& Text) {
                return Fits(column, Text);
            }).Text();
    }
    switch (PointKind(E)) {
    case TPointKind::NoSignal:
        for (size_t c = vcF + 1; c < texts.size(); ++c)
            texts[c] = kNoReadingText;
        break;
    case TPointKind::AboveFullReflection:
        for (const TValueColumn c : {vcZ, vcRs, vcQ})
            texts[c] = kNoReadingText;
        break;
    case TPointKind::Load:
        break;
    }
    return texts;
}

TRowTexts FormatValueRow(const TVNAEntry& E) {
    return FormatValueRow(E, [](TValueColumn, const std::string&) { return true; });
}

std::optional<double> CalcLC(TCalcMode Mode, double Given, double FreqMHz) {
    if (!(Given > 0 && FreqMHz > 0)) return std::nullopt;
    double result = 0.0;
    if (Mode == TCalcMode::L) {
        const double t = 1 / (kTwoPi * FreqMHz * 1000);
        result = t * t / (Given * 1e-12);
    } else {
        const double t = 1 / (kTwoPi * FreqMHz * 1000000);
        result = t * t / (Given * 1e-6) * 1e12;
    }
    // A tiny given value can overflow; a result nobody can read is no result.
    if (!std::isfinite(result)) return std::nullopt;
    return result;
}

std::string FormatCalcResult(double Value) {
    if (Value >= 1000) return FormatFixed(Value, 1);
    if (Value >= 10) return FormatFixed(Value, 2);
    return FormatFixed(Value, 3);
}

std::string CalcResultText(TCalcMode Mode, double Given, double FreqMHz) {
    const std::optional<double> result = CalcLC(Mode, Given, FreqMHz);
    return result ? FormatCalcResult(*result) : std::string();
}

} // namespace orvi
