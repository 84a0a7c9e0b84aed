/*
 * Searches for literal text through prepared finders, one exact and one case-folding, chosen by
 * the flags. The finder proposes candidates, and the whole-word test then accepts or rejects each
 * one. Find and ForEachStart record the position of an accepted match, but only Find and
 * MatchesWhole copy its text.
 */
#include "search/TKSimpleSearchString.h"

#include "platform/StringCase.h"
#include "platform/TextScan.h"

namespace {

size_t ClampStart(int start)
{
    return start < 0 ? 0 : static_cast<size_t>(start);
}

bool IsWholeWord(std::string_view text, const TPlainMatch& m)
{
    // The preceding character is decoded from its own first byte, since it may take several;
    // either end of the text counts as a word boundary.
    if (m.Pos > 0 && IsWordCharacter(DecodeUnit(text, UnitStartBefore(text, m.Pos)).Value))
        return false;
    return m.End >= text.size() || !IsWordCharacter(DecodeUnit(text, m.End).Value);
}

} // namespace

TKSimpleSearchString::TKSimpleSearchString(std::string pattern)
    : Pattern(std::move(pattern))
{
}

const TPlainFinder& TKSimpleSearchString::Finder(int flags)
{
    const bool fold = (flags & sfIgnoreCase) != 0;
    // The pattern does not change after construction, so a finder once built stays valid for its
    // mode.
    std::optional<TPlainFinder>& finder = fold ? FoldFinder : ExactFinder;
    if (!finder)
        finder.emplace(Pattern, fold ? TLetterCase::Fold : TLetterCase::Exact);
    return *finder;
}

int TKSimpleSearchString::Find(std::string_view text, int start, int flags)
{
    MatchText.clear();
    MatchPos = -1;
    if (Pattern.empty())
        return -1;
    const TPlainFinder& finder = Finder(flags);
    const bool backward = (flags & sfBackward) != 0;
    size_t from = ClampStart(start);
    // A rejected candidate moves the search on: for the whole word "cat" in "concat cat", 3 is
    // rejected because "n" precedes it, the search resumes at 4 and finds 7.
    while (true) {
        const std::optional<TPlainMatch> m
            = backward ? finder.Backward(text, from) : finder.Forward(text, from);
        if (!m)
            return -1;
        if (!(flags & sfWholeWords) || IsWholeWord(text, *m)) {
            MatchPos = static_cast<int>(m->Pos);
            MatchText.assign(text.substr(m->Pos, m->End - m->Pos));
            return MatchPos;
        }
        // Backwards the next candidate must end at or before the rejected one's start.
        from = backward ? m->Pos : m->Pos + 1;
    }
}

void TKSimpleSearchString::ForEachStart(
    std::string_view text, int start, int flags, const std::function<bool(int)>& found)
{
    // The base loop steps through Find, which returns -1 at once for an empty pattern.
    if (Pattern.empty() || (flags & sfBackward) != 0)
        return TKSearchString::ForEachStart(text, start, flags, found);
    MatchText.clear();
    MatchPos = -1;
    const TPlainFinder& finder = Finder(flags);
    size_t from = ClampStart(start);
    while (const std::optional<TPlainMatch> m = finder.Forward(text, from)) {
        // Advancing before the word test keeps a rejected candidate from being found again. One
        // position on also allows overlaps: "aa" in "aaa" gives 0 and 1.
        from = m->Pos + 1;
        if ((flags & sfWholeWords) && !IsWholeWord(text, *m))
            continue;
        MatchPos = static_cast<int>(m->Pos);
        // Stopping here leaves MatchPos at the last reported match, while running out of matches
        // resets it to -1.
        if (!found(MatchPos))
            return;
    }
    MatchPos = -1;
}

bool TKSimpleSearchString::MatchesWhole(std::string_view text, int start, int flags)
{
    MatchText.clear();
    const TPlainFinder& finder = Finder(flags & sfIgnoreCase);
    const size_t from = ClampStart(start);
    // The size check comes first because substr throws for a start beyond the end.
    if (from > text.size() || !finder.Equals(text.substr(from)))
        return false;
    MatchText.assign(text.substr(from));
    return true;
}
