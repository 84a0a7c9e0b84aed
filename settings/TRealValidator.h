// The framework's real-number validator: digits, '.', '+' (and '-' when the range reaches below
// zero) may be typed, and a text is confirmed when its value lies within the range as the
// message shows it, to two decimals. Used for the lengths of the Editor Setup and Page Setup
// dialogs in centimetres or inches; numbers read and write with '.' whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/TFilterValidator.h"

class TRealValidator : public TFilterValidator {
public:
    TRealValidator(double minimum, double maximum);

    double Minimum() const { return Min; }
    double Maximum() const { return Max; }

    bool IsValid(std::string_view text) const override;
    // "Value out of Range.\nLegal values are %0.*lf to %0.*lf", both limits to two decimals.
    std::string ErrorText() const override;

    // Reading the control: leading white space, a sign, digits and one decimal point; reading
    // stops at the first other character; 0 without a digit.
    static double Transfer(std::string_view text);
    // Filling the control: two decimals.
    static std::string Transfer(double value);

private:
    double Min;
    double Max;
};
