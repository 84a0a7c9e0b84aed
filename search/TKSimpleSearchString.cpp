/*
 * Find walks the candidates that the plain search returns until one passes the whole-word test,
 * while MatchesWhole makes a single comparison. Both set the case mode from the flags before
 * comparing.
 */
#include "search/TKSimpleSearchString.h"

#include "platform/StringCase.h"
#include "search/PlainSearch.h"

namespace {

TLetterCase ApplyCaseMode(int flags)
{
    const bool fold = (flags & sfIgnoreCase) != 0;
    SetStringCaseMode(fold ? TCaseMode::Insensitive : TCaseMode::Sensitive);
    return fold ? TLetterCase::Fold : TLetterCase::Exact;
}

size_t ClampStart(int start)
{
    return start < 0 ? 0 : static_cast<size_t>(start);
}

// The edges of the text count as word boundaries. For "cat" at 0 in "cats", the byte at 3 is a
// letter, so it fails; in "cat_" it passes.
bool IsWholeWord(std::string_view text, size_t p, size_t n)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (p > 0 && IsWordChar(bytes[p - 1]))
        return false;
    return p + n >= text.size() || !IsWordChar(bytes[p + n]);
}

} // namespace

TKSimpleSearchString::TKSimpleSearchString(std::string pattern)
    : Pattern(std::move(pattern))
{
}

int TKSimpleSearchString::Find(std::string_view text, int start, int flags)
{
    MatchText.clear();
    MatchPos = -1;
    if (Pattern.empty())
        return -1;
    const TLetterCase mode = ApplyCaseMode(flags);
    const bool backward = (flags & sfBackward) != 0;
    const size_t n = Pattern.size();
    size_t from = ClampStart(start);
    while (true) {
        const size_t p = backward ? FindBackward(text, from, Pattern, mode)
                                  : FindForward(text, from, Pattern, mode);
        if (p == NoMatch)
            return -1;
        if (!(flags & sfWholeWords) || IsWholeWord(text, p, n)) {
            MatchPos = static_cast<int>(p);
            // Taken from the text, not the pattern, so a match with folded case keeps the spelling
            // found there.
            MatchText.assign(text.substr(p, n));
            return MatchPos;
        }
        // Backwards the next candidate must end at or before the rejected one's start.
        from = backward ? p : p + 1;
    }
}

bool TKSimpleSearchString::MatchesWhole(std::string_view text, int start, int flags)
{
    MatchText.clear();
    const TLetterCase mode = ApplyCaseMode(flags & sfIgnoreCase);
    const size_t from = ClampStart(start);
    // The range check must come first, since substr throws when from is past the end; from equal
    // to the size gives an empty rest.
    if (from > text.size() || !EqualBytes(text.substr(from), Pattern, mode))
        return false;
    MatchText.assign(text.substr(from));
    return true;
}
