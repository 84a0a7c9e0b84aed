// What a search's options mean together, for every place that makes a pattern from typed text:
// the Find and Replace dialogs, the automation's Find, velctl grep and the tests' scripted
// dialogs. A regular expression takes none of the options: it always searches forwards,
// case-sensitively and not by whole words.
#pragma once

#include <memory>
#include <string>

#include "platform/TKDesktop.h"
#include "search/TKSearchString.h"
#include "settings/TSearchConfig.h"

// The flags a regular expression cannot search with; Find with any of them finds nothing.
inline constexpr int RegexRefusedFlags = sfIgnoreCase | sfBackward | sfWholeWords;

// The pattern of the typed text: a regular expression or plain text. A regular expression that
// does not compile is not valid and holds why; it shows nothing.
std::unique_ptr<TKSearchString> MakeSearchString(std::string text, bool regularExpression);
// Why a pattern is not valid, as the user is told when a dialog makes it: a beep and a box.
// Nothing for a valid pattern.
void ShowPatternError(TKDesktop& user, const TKSearchString& pattern);

// The option boxes of the Find and Replace dialogs.
struct TSearchOptionBoxes {
    int CaseSensitive;
    int WholeWordsBox;
    int RegexBox;
    int ForwardBox;
    int AllNotesBox;
};

// The boxes as the dialogs open over the stored options.
TSearchOptionBoxes OptionBoxesOf(const TSearchConfig& config);
// The options as the dialogs store them from the boxes, with the regular-expression rule.
void StoreOptionBoxes(TSearchConfig& config, const TSearchOptionBoxes& boxes);
