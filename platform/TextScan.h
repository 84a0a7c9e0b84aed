// Small readers of plain bytes that the settings files, the command parsers and the regular
// expression compiler share: hex digits, the digits of a decimal number, a leading byte-order
// mark and the split into lines. No locale takes part: white space is C's six blanks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The value of a hex digit of either case, or -1.
int HexDigitValue(char c);

// Blank, tab, line feed, vertical tab, form feed or carriage return.
bool IsBlank(char c);

// The text without the UTF-8 byte-order marks it starts with (some editors write more than one).
std::string_view WithoutByteOrderMark(std::string_view text);

// The line that starts at pos, without its line feed; pos moves past the feed. The last line
// needs no feed. Call while pos < text.size().
std::string_view NextLine(std::string_view text, size_t& pos);

// An optional sign and the decimal digits after it. Each caller applies its own range rule to
// Magnitude, which stops growing at DecimalLimit so that a long run of digits cannot overflow.
struct TDecimalDigits {
    bool Negative = false;
    uint64_t Magnitude = 0;
    size_t Digits = 0; // none: no number
};
inline constexpr uint64_t DecimalLimit = 1'000'000'000'000'000'000ULL;

// Reads the sign and digits at pos (after blanks when skipBlanks); pos ends after the last digit.
TDecimalDigits ScanDecimal(std::string_view text, size_t& pos, bool skipBlanks);
