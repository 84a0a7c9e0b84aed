/*
 * Restricts typing to digits and signs, then parses the text to a 32-bit number and compares it
 * with an inclusive range.
 */
#include "settings/TRangeValidator.h"

#include <algorithm>

#include "platform/TextScan.h"

TRangeValidator::TRangeValidator(int32_t minimum, int32_t maximum)
    : TFilterValidator("0-9+-")
    , Min(minimum)
    , Max(maximum)
{
    // With no negative value in range, a minus sign could not lead to a valid number.
    if (Min >= 0)
        Remove('-');
}

bool TRangeValidator::IsValid(std::string_view text) const
{
    if (!TFilterValidator::IsValid(text))
        return false;
    const std::optional<int32_t> value = Read(text);
    return value && *value >= Min && *value <= Max;
}

std::string TRangeValidator::ErrorText() const
{
    return "Value is not in the range " + std::to_string(Min) + " to " + std::to_string(Max) + ".";
}

std::optional<int32_t> TRangeValidator::Read(std::string_view text)
{
    size_t pos = 0;
    const TDecimalDigits number = ScanDecimal(text, pos, true);
    if (number.Digits == 0)
        return std::nullopt;
    // Capping the magnitude at 2147483648 keeps the cast and negation exact: "-2147483648"
    // survives, while "2147483648" clamps to 2147483647.
    const auto value
        = static_cast<int64_t>(std::min<uint64_t>(number.Magnitude, uint64_t { INT32_MAX } + 1));
    return static_cast<int32_t>(
        std::clamp<int64_t>(number.Negative ? -value : value, INT32_MIN, INT32_MAX));
}

std::string TRangeValidator::Transfer(int32_t value)
{
    return std::to_string(value);
}
