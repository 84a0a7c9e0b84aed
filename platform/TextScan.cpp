/*
 * Reads text byte by byte with explicit positions and no locale. The line and number scanners
 * advance the caller's pos, so one cursor can run through a whole text. The UTF-8 helpers all rest
 * on DecodeUnit, which yields either a whole valid sequence or one invalid byte; stepping
 * backwards finds a candidate lead byte and decodes forward from it to confirm, so both directions
 * agree on the unit boundaries.
 */
#include "platform/TextScan.h"

#include <algorithm>

#include <unicode/utf8.h>

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view WithoutByteOrderMark(std::string_view text)
{
    while (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return text;
}

std::string_view NextLine(std::string_view text, size_t& pos)
{
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
        end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    // Without a final line feed this leaves pos at text.size() + 1, where another call would make
    // substr throw; hence loops test pos < text.size(). A carriage return stays in the line.
    pos = end + 1;
    return line;
}

TDecimalDigits ScanDecimal(std::string_view text, size_t& pos, bool skipBlanks)
{
    while (skipBlanks && pos < text.size() && IsBlank(text[pos]))
        ++pos;
    TDecimalDigits number;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        number.Negative = text[pos++] == '-';
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++number.Digits) {
        const auto digit = static_cast<uint64_t>(text[pos] - '0');
        // From 10^17 on, a further digit gives DecimalLimit, which then stays put; below that, the
        // result is at most 10^18 - 1. Digits keeps counting either way.
        number.Magnitude
            = number.Magnitude >= DecimalLimit / 10 ? DecimalLimit : number.Magnitude * 10 + digit;
    }
    return number;
}

TTextUnit DecodeUnitSlow(std::string_view text, size_t pos)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), pos + 4));
    auto i = static_cast<int32_t>(pos);
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // The decoder may have moved i over several bytes of a broken sequence, but only one is
    // consumed: E2 82 41 gives units E2, 82 and 'A'.
    if (c < 0)
        return { InvalidByteUnit + bytes[pos], 1 };
    return { static_cast<char32_t>(c), static_cast<unsigned>(i - static_cast<int32_t>(pos)) };
}

namespace {

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The end of the valid sequence that holds pos and starts before it, or 0 when there is none.
size_t CoveringEnd(std::string_view text, size_t pos)
{
    if (pos >= text.size() || !IsContinuation(text[pos]))
        return 0;
    for (size_t back = 1; back <= 3 && back <= pos; ++back) {
        const size_t q = pos - back;
        if (IsContinuation(text[q]))
            continue;
        const TTextUnit u = DecodeUnit(text, q);
        // For E2 82 AC and pos 2, the lead is 2 back and its length 3 exceeds that, so the end is
        // 3. A real end is never 0.
        return u.Length > back ? q + u.Length : 0;
    }
    return 0;
}

} // namespace

bool IsUnitStart(std::string_view text, size_t pos)
{
    return CoveringEnd(text, pos) == 0;
}

size_t UnitStartAtOrAfter(std::string_view text, size_t pos)
{
    const size_t end = CoveringEnd(text, pos);
    return end == 0 ? pos : end;
}

size_t UnitStartBefore(std::string_view text, size_t pos)
{
    if (!IsContinuation(text[pos - 1]))
        return pos - 1;
    for (size_t back = 2; back <= 4 && back <= pos; ++back) {
        const size_t q = pos - back;
        if (IsContinuation(text[q]))
            continue;
        // The sequence must end exactly at pos; after 'A' 80, the stray 80 is a unit of its own.
        return DecodeUnit(text, q).Length == back ? q : pos - 1;
    }
    return pos - 1;
}

size_t UnitCount(std::string_view text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += DecodeUnit(text, i).Length)
        ++count;
    return count;
}

void AppendUnit(std::string& out, char32_t unit)
{
    // Invalid byte units lie just above the last code point, 0x10FFFF, so one comparison separates
    // them.
    if (unit >= InvalidByteUnit) {
        out += static_cast<char>(unit - InvalidByteUnit);
        return;
    }
    uint8_t bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false; // a surrogate: nothing is written
    U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(unit), error);
    (void)error;
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}
