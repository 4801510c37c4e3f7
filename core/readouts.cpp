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

std::string FormatReadout(double Value, int Decimals) {
    if (std::isnan(Value)) return {};
    if (std::isinf(Value)) return Value > 0 ? kInfinityText : std::string("-") + kInfinityText;
    std::string text = FormatFixed(Value, Decimals);
    // The most significant digits that fit; six are as many as any read-out has.
    for (int digits = 6; text.size() > kReadoutMaxChars && digits >= 1; --digits) {
        std::array<char, 32> buf{};
        const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), Value,
                                       std::chars_format::scientific, digits - 1);
        text.assign(buf.data(), res.ptr);
        // Trailing zeros of the mantissa say nothing.
        const size_t e = text.find('e');
        size_t end = e;
        while (end > 0 && text[end - 1] == '0')
            --end;
        if (end > 0 && text[end - 1] == '.') --end;
        text.erase(end, e - end);
    }
    return text;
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

TRowTexts FormatValueRow(const TVNAEntry& E) {
    TRowTexts texts = {FormatReadout(E.FFrequency, 3),  FormatReadout(E.FSWR, 2),
                       FormatReadout(E.FReturnLoss, 1), FormatReadout(E.FAngle, 1),
                       FormatReadout(E.FZ, 2),          FormatReadout(E.FRs, 2),
                       FormatReadout(E.FXs, 2),         FormatReadout(E.FL, 1),
                       FormatReadout(E.FC, 1),          FormatReadout(E.FQ, 1)};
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
