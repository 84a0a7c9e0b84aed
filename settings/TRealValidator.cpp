/*
 * Checks typed decimal numbers against a range and words the message for those outside it. The two
 * Transfer overloads convert in opposite directions, and both the check and the message depend on
 * them.
 */
#include "settings/TRealValidator.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The limit as the message shows it.
double Shown(double value)
{
    // Formats, then parses again: a maximum of 2.5379 becomes "2.54" and then 2.54, so the limit
    // the user reads in the message is accepted when typed, though it exceeds the stored one.
    return TRealValidator::Transfer(TRealValidator::Transfer(value));
}

} // namespace

TRealValidator::TRealValidator(double minimum, double maximum)
    : TFilterValidator("0-9.+-")
    , Min(minimum)
    , Max(maximum)
{
    if (Min >= 0)
        Remove('-');
}

bool TRealValidator::IsValid(std::string_view text) const
{
    if (!TFilterValidator::IsValid(text))
        return false;
    const double value = Transfer(text);
    return value >= Shown(Min) && value <= Shown(Max);
}

std::string TRealValidator::ErrorText() const
{
    return "Value out of Range.\nLegal values are " + Transfer(Min) + " to " + Transfer(Max);
}

double TRealValidator::Transfer(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The leading zero makes an empty text read as 0 and ".5" as 0.5. A second point ends the
    // number, so "1.2.3" gives 1.2.
    std::string number = "0";
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point)
            point = true;
        else if (c < '0' || c > '9')
            break;
        number += c;
    }
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return negative ? -value : value;
}

std::string TRealValidator::Transfer(double value)
{
    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.00");
}
