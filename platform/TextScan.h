// Small readers of plain bytes that the settings files, the command parsers and the regular
// expression compiler share: hex digits, the digits of a decimal number, a leading byte-order
// mark, the split into lines and the units of UTF-8 text that search steps through (ICU's
// decoder, one unit per invalid byte). No locale takes part: white space is C's six blanks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// One unit of UTF-8 text: a character, or a byte that begins no valid sequence. Such a byte is
// a unit of its own, valued InvalidByteUnit + the byte, so that it equals only the same byte.
struct TTextUnit {
    char32_t Value;
    unsigned Length; // bytes, 1 to 4
};
inline constexpr char32_t InvalidByteUnit = 0x110000;

TTextUnit DecodeUnitSlow(std::string_view text, size_t pos);

// The unit that starts at pos; pos < text.size().
inline TTextUnit DecodeUnit(std::string_view text, size_t pos)
{
    const auto c = static_cast<unsigned char>(text[pos]);
    return c < 0x80 ? TTextUnit { c, 1 } : DecodeUnitSlow(text, pos);
}

// Whether a unit starts at pos (pos <= text.size()): it is not inside a valid sequence that
// starts before it. Text is read as units from its start on.
bool IsUnitStart(std::string_view text, size_t pos);
// pos, or the end of the valid sequence whose bytes hold it.
size_t UnitStartAtOrAfter(std::string_view text, size_t pos);
// The start of the unit that ends at pos; pos > 0 and a unit start.
size_t UnitStartBefore(std::string_view text, size_t pos);
// The number of units in text: its length in characters.
size_t UnitCount(std::string_view text);
// Appends a unit's UTF-8 bytes (an invalid byte unit: that byte).
void AppendUnit(std::string& out, char32_t unit);
