#include "settings/TRangeValidator.h"

#include <algorithm>
#include <cctype>

TRangeValidator::TRangeValidator(int32_t minimum, int32_t maximum)
    : TFilterValidator("0-9+-")
    , Min(minimum)
    , Max(maximum)
{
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
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string TRangeValidator::Transfer(int32_t value)
{
    return std::to_string(value);
}
