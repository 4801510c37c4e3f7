// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading and checking the sweep settings as typed into the edits, and the edits' key filters.
// Widget-free: the window shows the message and writes the field.
namespace orvi {

// Bounds of the settings as the edits accept them.
inline constexpr int32_t kStartMinKHz = 0;
inline constexpr int32_t kStartMaxKHz = 180000;
inline constexpr int32_t kEndMinKHz = 100;
inline constexpr int32_t kEndMaxKHz = 200000;
inline constexpr int32_t kStepsMin = 2;
inline constexpr int32_t kStepsMax = 4000;
inline constexpr int32_t kClockMinHz = 1;
inline constexpr int32_t kClockMaxHz = 500000000;
// The flat R.L. calibration, dB either side of zero: a cable or coupler's loss lies well inside, and
// beyond it every return loss would read as a perfect match or none.
inline constexpr double kCalRLLimitDB = 20.0;

// The outcome of one check: the value to store, or the message to show (then Value is unused).
template <typename T> struct SettingCheck {
    T Value{};
    std::string Message;
    bool Accepted() const { return Message.empty(); }
};

// A decimal number with the point as separator: optional sign, digits with an optional point
// (".5" and "5." count), optional exponent; blanks around it are tolerated. Anything else,
// and a value beyond the double range, is no number.
std::optional<double> ReadDecimal(std::string_view Text);

// A signed decimal integer; blanks around it are tolerated. The value is not cut to 32 bits, so that
// a count far too large is refused rather than wrapped; beyond the 64-bit range it saturates.
std::optional<int64_t> ReadInteger(std::string_view Text);

// MHz text to whole kHz, halves to even, taken on the decimal digits as typed: a binary product
// would turn 0.5015 MHz into 501.49999... kHz. No number gives 0; magnitudes past 10^18 kHz
// saturate, which every bound refuses.
int64_t ReadKHz(std::string_view Text);

SettingCheck<int32_t> CheckStartKHz(std::string_view Text);
SettingCheck<int32_t> CheckEndKHz(std::string_view Text);
SettingCheck<int32_t> CheckSteps(std::string_view Text);
SettingCheck<int32_t> CheckDDSClock(std::string_view Text);

// The DDS frequency word of 1 kHz at the given clock in Hz.
double DDSStepPerKHz(int32_t ClockHz);

// The calibration takes any number; no number gives 0 dB.
double ReadCalibration(std::string_view Text);
// The calibration as ReadCalibration reads it, refused beyond kCalRLLimitDB either side of zero.
SettingCheck<double> CheckCalRL(std::string_view Text);

// The calculator's given capacitance or inductance: a number with the point as separator and nothing
// else; anything else (empty, two points, pasted letters, "inf") gives 0, which has no result.
double ReadGivenValue(std::string_view Text);

// The hover hint of the steps edit.
std::string StepsHint();

// Key filters: the character the edit takes for Key typed into an edit holding Text; 0 swallows it.
char16_t FilterFrequencyKey(char16_t Key, std::u16string_view Text);
char16_t FilterDigitKey(char16_t Key);
char16_t FilterCalibrationKey(char16_t Key);
char16_t FilterGivenValueKey(char16_t Key);

} // namespace orvi
