// A search pattern: what the Find and Replace dialogs make from the typed text, and what the
// search commands ask for the next match in a note's text. Patterns and texts are UTF-8 and
// searched by character; positions are byte offsets into the text (a match begins and ends
// between characters, and a start inside a character counts from that character's end), which
// callers that show positions convert to characters. An invalid byte is a character of its own
// that only the same byte matches. The caller owns the pattern; the pattern owns its text, its
// compiled form and the text of its last match.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/TKResult.h"

// Search flags, a bit set passed to Find and MatchesWhole.
enum : int {
    sfIgnoreCase = 1, // by FoldCharacter: A-Z and the letters beyond Windows-1252
    sfBackward = 2,
    sfWholeWords = 4,
};

class TKSearchString {
public:
    virtual ~TKSearchString() = default;

    // Position of the next match from start, or -1. Empties MatchText first.
    virtual int Find(std::string_view text, int start, int flags) = 0;
    // Find for a caller that only wants positions (counting, listing lines): a pattern may stop
    // before it knows where the match ends, and MatchText is then left empty.
    virtual int FindStart(std::string_view text, int start, int flags)
    {
        return Find(text, start, flags);
    }
    // Calls found with each position FindStart gives from start, then from one past the last,
    // until there is none or found returns false. The text does not change meanwhile, so a
    // pattern may reuse what the earlier steps learnt.
    virtual void ForEachStart(
        std::string_view text, int start, int flags, const std::function<bool(int)>& found)
    {
        for (int p = FindStart(text, start, flags); p >= 0 && found(p);
             p = FindStart(text, p + 1, flags)) { }
    }
    // Whether the pattern matches exactly text[start, end); sets MatchText to that text if so.
    virtual bool MatchesWhole(std::string_view text, int start, int flags) = 0;
    // Position stored by the last Find (-1 after a search that found nothing).
    virtual int GetMatchPos() const = 0;
    // The pattern as the user typed it.
    virtual const std::string& GetPattern() const = 0;

    bool IsValid() const { return Compiled.Ok(); }
    // Why the pattern is not valid (its TextId names the message); Ok for a valid one.
    const TKResult& CompileResult() const { return Compiled; }
    const std::string& GetMatchText() const { return MatchText; }

protected:
    TKResult Compiled;
    std::string MatchText;
};
