// The plain pattern: the literal text, optionally with letter case ignored (FoldCharacter), as
// a whole word only (IsWordCharacter), forwards or backwards.
#pragma once

#include <optional>

#include "search/PlainSearch.h"
#include "search/TKSearchString.h"

class TKSimpleSearchString : public TKSearchString {
public:
    // The dialogs never make a plain pattern from an empty text.
    explicit TKSimpleSearchString(std::string pattern);

    int Find(std::string_view text, int start, int flags) override;
    // Forwards, without a call or a copy of the match per step.
    void ForEachStart(std::string_view text, int start, int flags,
        const std::function<bool(int)>& found) override;
    bool MatchesWhole(std::string_view text, int start, int flags) override;
    int GetMatchPos() const override { return MatchPos; }
    const std::string& GetPattern() const override { return Pattern; }

private:
    const TPlainFinder& Finder(int flags);

    std::string Pattern;
    int MatchPos = -1;
    // Prepared on first use, one for each letter-case mode.
    std::optional<TPlainFinder> ExactFinder, FoldFinder;
};
