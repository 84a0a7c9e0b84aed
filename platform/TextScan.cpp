/*
 * Reads bytes by fixed ASCII ranges. NextLine and ScanDecimal advance the caller's pos, so
 * successive calls walk through one text.
 */
#include "platform/TextScan.h"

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
    // Without a feed, pos ends at text.size() + 1, so callers test with less-than, not equality.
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
        // Tested before multiplying: below 10^17, times ten plus a digit stays under the limit.
        // Eighteen significant digits are exact; a nineteenth gives DecimalLimit.
        number.Magnitude
            = number.Magnitude >= DecimalLimit / 10 ? DecimalLimit : number.Magnitude * 10 + digit;
    }
    return number;
}
