// The regular-expression pattern: the leftmost match of the program's own expression syntax,
// forwards only and with case significant. A pattern that fails to compile is still made; it
// shows nothing, reports !IsValid() with the reason in CompileResult(), and every Find on it
// returns -1.
#pragma once

#include "search/RegexMatcher.h"
#include "search/RegexProgram.h"
#include "search/TKSearchString.h"

class TKRegexSearchString : public TKSearchString {
public:
    // Compiles the pattern; a failure holds IdsIllegalRegex, IdsRegexTooLong or IdsRegexError.
    explicit TKRegexSearchString(std::string pattern);

    // -1 at once when any of the search flags is set.
    int Find(std::string_view text, int start, int flags) override;
    int FindStart(std::string_view text, int start, int flags) override;
    void ForEachStart(std::string_view text, int start, int flags,
        const std::function<bool(int)>& found) override;
    // Flags are not consulted.
    bool MatchesWhole(std::string_view text, int start, int flags) override;
    int GetMatchPos() const override { return MatchPos; }
    const std::string& GetPattern() const override { return Pattern; }

private:
    std::string Pattern;
    TRegexProgram Program;
    TRegexMatcher Matcher;
    int MatchPos = -1;
};
