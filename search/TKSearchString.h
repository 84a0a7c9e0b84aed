// A search pattern: what the Find and Replace dialogs make from the typed text, and what the
// search commands ask for the next match in a note's text. Text is Windows-1252 bytes and
// positions are byte offsets. The caller owns the pattern; the pattern owns its text, its
// compiled form and the text of its last match.
#pragma once

#include <string>
#include <string_view>

// Search flags, a bit set passed to Find and MatchesWhole.
enum : int {
    sfIgnoreCase = 1, // ASCII letters only; bytes 128-255 always compare exactly
    sfBackward = 2,
    sfWholeWords = 4,
};

class TKSearchString {
public:
    virtual ~TKSearchString() = default;

    // Position of the next match from start, or -1. Empties MatchText first.
    virtual int Find(std::string_view text, int start, int flags) = 0;
    // Whether the pattern matches exactly text[start, end); sets MatchText to that text if so.
    virtual bool MatchesWhole(std::string_view text, int start, int flags) = 0;
    // Position stored by the last Find (-1 after a search that found nothing).
    virtual int GetMatchPos() const = 0;
    // The pattern as the user typed it.
    virtual const std::string& GetPattern() const = 0;

    bool IsValid() const { return Valid != 0; }
    const std::string& GetMatchText() const { return MatchText; }

protected:
    int Valid = 1;
    std::string MatchText;
};

// ASCII letters and digits; the underscore and every byte from 128 up are not word characters.
inline bool IsWordChar(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
