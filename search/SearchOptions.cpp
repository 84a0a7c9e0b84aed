/*
 * Makes patterns from typed text and carries the search options between the stored settings and
 * the dialog boxes, keeping the regular-expression rule on the way.
 */
#include "search/SearchOptions.h"

#include "search/TKRegexSearchString.h"
#include "search/TKSimpleSearchString.h"
#include "settings/Messages.h"

std::unique_ptr<TKSearchString> MakeSearchString(std::string text, bool regularExpression)
{
    if (regularExpression)
        return std::make_unique<TKRegexSearchString>(std::move(text));
    return std::make_unique<TKSimpleSearchString>(std::move(text));
}

void ShowPatternError(TKDesktop& user, const TKSearchString& pattern)
{
    if (pattern.IsValid())
        return;
    user.Beep(MB_ICONEXCLAMATION);
    ShowMessageId(user, pattern.CompileResult().TextId, MB_OK | MB_ICONEXCLAMATION);
}

TSearchOptionBoxes OptionBoxesOf(const TSearchConfig& c)
{
    // Only the direction is forced for a regular expression here; the case and whole-word boxes
    // show what is stored.
    return { c.IgnoreCase ? 0 : 1, c.WholeWords, c.RegularExpression,
        (c.Forward || c.RegularExpression) ? 1 : 0, c.AllNotes };
}

void StoreOptionBoxes(TSearchConfig& c, const TSearchOptionBoxes& b)
{
    c.AllNotes = b.AllNotesBox;
    c.RegularExpression = b.RegexBox;
    // With RegexBox set, IgnoreCase, WholeWords and Forward become 0, 0 and 1 whatever the other
    // boxes hold.
    c.IgnoreCase = (b.CaseSensitive || b.RegexBox) ? 0 : 1;
    c.WholeWords = (b.WholeWordsBox && !b.RegexBox) ? 1 : 0;
    c.Forward = (b.ForwardBox || b.RegexBox) ? 1 : 0;
}
