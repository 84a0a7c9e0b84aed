// Input validators of dialog edits, the rule half of what a form checks: which typed characters an
// edit takes, whether its whole text may be confirmed, the message that refuses it and how its
// text converts to a value. A filter validator accepts only the characters of its set; the range
// validators (TRangeValidator, TRealValidator) build on it. The forms own one per edit.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

class TKDesktop;

// The framework's refusal of a character outside a filter.
inline constexpr std::string_view FilterErrorText = "Invalid character in input";

class TFilterValidator {
public:
    // charSet lists characters and ranges: "0-9.+-" (a '-' at either end stands for itself).
    explicit TFilterValidator(std::string_view charSet);
    virtual ~TFilterValidator() = default;

    bool Accepts(char c) const { return Chars[static_cast<unsigned char>(c)]; }
    // Typing: every character of text is in the set.
    bool IsValidInput(std::string_view text) const;
    // Confirming the whole text.
    virtual bool IsValid(std::string_view text) const;
    virtual std::string ErrorText() const;
    // Shows ErrorText with the exclamation icon on the form's desktop.
    void Error(TKDesktop& user) const;

protected:
    void Remove(char c) { Chars.reset(static_cast<unsigned char>(c)); }

private:
    std::bitset<256> Chars;
};
