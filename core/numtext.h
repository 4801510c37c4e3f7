// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// Round to the nearest integer, halves to the even neighbour. The caller keeps the value finite and
// within the range of the result.
int64_t Round(double Value);

// Fixed-point text with the point as separator whatever the locale ("%0.<Decimals>f").
std::string FormatFixed(double Value, int Decimals);

// Shortest decimal text of Value with at most 15 significant digits, point as separator, no exponent
// for the values a frequency edit holds: 0.1, 30, 14.2, 0.002.
std::string FormatShortest(double Value);

// The shortest decimal text that reads back as exactly Value (point as separator, an exponent where
// that is shorter); "inf" for any non-finite value.
std::string FormatRoundTrip(double Value);

// The decimal text of Value times 10^Pow10 without an exponent, made by moving the point of Value's
// shortest round-trip digits: read back and scaled by 10^-Pow10 on its decimal digits it gives Value
// again exactly; "inf" for any non-finite value.
std::string FormatRoundTripScaled(double Value, int Pow10);

// Value rounded to Decimals places as plain decimal text without trailing zeros (point as separator,
// no exponent): 6737799.999999999 to 3 places is "6737800"; "inf" for any non-finite value.
std::string FormatDecimal(double Value, int Decimals);

// A kHz setting as the MHz text its edit shows.
std::string FormatMHz(int32_t KHz);

// Reads a decimal number with the point as separator; nothing but the number may stand in the text.
std::optional<double> ParseDouble(std::string_view Text);

// Blanks between and around the parts of a typed or stored value: space and tab.
bool IsBlank(char c);
// Text without the blanks at either end.
std::string_view Trim(std::string_view Text);
// The lines of a text, without their ends ("\n" or "\r\n") and without a leading UTF-8 byte order
// mark.
std::vector<std::string_view> SplitLines(std::string_view Text);
// Text from a file or a user as a message quotes it: at most this many bytes, then "…".
inline constexpr size_t kExcerptBytes = 40;
// Text cut to kExcerptBytes (never inside a UTF-8 character) with "…" when it was longer; a control
// character shown by its picture, a NUL as "␀".
std::string Excerpt(std::string_view Text);
// A token from a file in a message: its excerpt in quotes.
std::string QuotedExcerpt(std::string_view Text);
// A message about line Line of a file, "Line 3: ..."; Line 0 speaks of the file as a whole.
std::string LineMessage(int Line, const std::string& Message);
// The parts of Text between blanks.
std::vector<std::string_view> Words(std::string_view Text);

} // namespace orvi
