// The framework's integer range validator: digits and signs may be typed ("-" only when the
// range reaches below zero), and a text is confirmed when it reads as a whole number within the
// range. Used by the Editor Setup and Page Setup dialogs.
#pragma once

#include <cstdint>
#include <optional>

#include "settings/TFilterValidator.h"

class TRangeValidator : public TFilterValidator {
public:
    TRangeValidator(int32_t minimum, int32_t maximum);

    int32_t Minimum() const { return Min; }
    int32_t Maximum() const { return Max; }

    bool IsValid(std::string_view text) const override;
    // "Value is not in the range %ld to %ld."
    std::string ErrorText() const override;

    // Reading the control: leading white space, a sign and digits; none without a digit.
    // Saturates at the 32-bit limits.
    static std::optional<int32_t> Read(std::string_view text);
    // Filling the control.
    static std::string Transfer(int32_t value);

private:
    int32_t Min;
    int32_t Max;
};
