/*
 * Keeps one comparison mode for the process and compares strings under it.
 */
#include "platform/StringCase.h"

namespace {

TCaseMode CurrentMode = TCaseMode::Sensitive;

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

TCaseMode StringCaseMode()
{
    return CurrentMode;
}

void SetStringCaseMode(TCaseMode mode)
{
    CurrentMode = mode;
}

bool StringsEqual(std::string_view a, std::string_view b)
{
    // Folding keeps lengths, so strings of unequal length go to the plain comparison, which is
    // false.
    if (CurrentMode == TCaseMode::Sensitive || a.size() != b.size())
        return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}
