/*
 * Compiles the expression once, in the constructor, and runs each search over that program with
 * one matcher. A failed compile is kept in Compiled, and the searches test it through IsValid()
 * before they touch the program. Find and FindStart drop the previous result first, so a miss
 * leaves position -1 and no text.
 */
#include "search/TKRegexSearchString.h"

#include "search/SearchOptions.h"

TKRegexSearchString::TKRegexSearchString(std::string pattern)
    : Pattern(std::move(pattern))
{
    const unsigned error = CompileRegex(Pattern, Program);
    if (error != 0)
        Compiled = TKResult::Failure(error);
}

int TKRegexSearchString::Find(std::string_view text, int start, int flags)
{
    MatchText.clear();
    MatchPos = -1;
    if (!IsValid() || (flags & RegexRefusedFlags) != 0)
        return -1;
    const auto match = Matcher.Search(Program, text, start < 0 ? 0 : static_cast<size_t>(start));
    if (!match)
        return -1;
    MatchPos = static_cast<int>(match->Pos);
    MatchText.assign(text.substr(match->Pos, match->End - match->Pos));
    return MatchPos;
}

int TKRegexSearchString::FindStart(std::string_view text, int start, int flags)
{
    MatchText.clear();
    MatchPos = -1;
    if (!IsValid() || (flags & RegexRefusedFlags) != 0)
        return -1;
    // StartOnly lets the matcher stop before the end is known, so only Pos is read.
    const auto match = Matcher.Search(
        Program, text, start < 0 ? 0 : static_cast<size_t>(start), TRegexBounds::StartOnly);
    MatchPos = match ? static_cast<int>(match->Pos) : -1;
    return MatchPos;
}

void TKRegexSearchString::ForEachStart(
    std::string_view text, int start, int flags, const std::function<bool(int)>& found)
{
    // Walking is on for this loop alone, whose steps share one text; a later Find may bring
    // another.
    Matcher.SetWalking(true);
    TKSearchString::ForEachStart(text, start, flags, found);
    Matcher.SetWalking(false);
}

bool TKRegexSearchString::MatchesWhole(std::string_view text, int start, int flags)
{
    MatchText.clear();
    const size_t from = start < 0 ? 0 : static_cast<size_t>(start);
    // A start equal to the size passes, so an empty match can cover an empty rest.
    if (!IsValid() || from > text.size())
        return false;
    const auto match = Matcher.Search(Program, text, from);
    // The leftmost match itself must span the rest: for "a" on "ab" End is 1, not 2, so the answer
    // is false.
    if (!match || match->Pos != from || match->End != text.size())
        return false;
    MatchText.assign(text.substr(from));
    return true;
}
