/*
 * Turns a filter text into a set of 256 byte values and checks typed or confirmed text against it;
 * empty text passes.
 */
#include "settings/TFilterValidator.h"

#include "platform/TKDesktop.h"
#include "settings/Messages.h"

TFilterValidator::TFilterValidator(std::string_view charSet)
{
    for (size_t i = 0; i < charSet.size(); ++i) {
        const auto first = static_cast<unsigned char>(charSet[i]);
        // A range needs a character after its '-', so the last '-' of "0-9.+-" stands for itself.
        if (i + 2 < charSet.size() && charSet[i + 1] == '-') {
            const auto last = static_cast<unsigned char>(charSet[i + 2]);
            // The wider counter lets a range end at 255 without wrapping round.
            for (unsigned c = first; c <= last; ++c)
                Chars.set(c);
            i += 2;
        } else {
            Chars.set(first);
        }
    }
}

bool TFilterValidator::IsValidInput(std::string_view text) const
{
    for (char c : text)
        if (!Accepts(c))
            return false;
    return true;
}

bool TFilterValidator::IsValid(std::string_view text) const
{
    return IsValidInput(text);
}

std::string TFilterValidator::ErrorText() const
{
    return std::string(FilterErrorText);
}

void TFilterValidator::Error(TKDesktop& user) const
{
    ShowMessage(user, ErrorText(), MB_ICONEXCLAMATION);
}
