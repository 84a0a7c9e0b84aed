/*
 * Fills the find and replace forms from the search configuration, runs them and writes an accepted
 * result back. Both dialogs take the same path: history, initial text and option boxes go into a
 * transfer record kept as a member, the form works on that record, and the code reads the answers
 * from it. A cancelled form or an empty search text leaves before the histories, options and
 * pattern are touched. The pattern is made last, because MakePattern reads the regular expression
 * option from the configuration, not from the record.
 */
#include "search/SearchDialogs.h"

#include "platform/StringCase.h"
#include "platform/TKDesktop.h"
#include "resources/TextIds.h"
#include "search/SearchOptions.h"
#include "settings/Messages.h"

namespace {

// How a search with these boxes compares text: a regular expression is case-sensitive.
TCaseMode CaseModeOf(int caseSensitiveBox, int regexBox)
{
    return caseSensitiveBox || regexBox ? TCaseMode::Sensitive : TCaseMode::Insensitive;
}

// The history in the list, the initial text in the edit field (selecting an entry equal under
// the case mode of the search the dialog opens with).
void FillFindData(
    TComboBoxData& data, const TKHistoryList& history, std::string_view initial, TCaseMode mode)
{
    FillComboData(data, history);
    // Stays -1 when no entry equals the initial text; otherwise the first equal one wins. With
    // entries "Foo", "foo" and initial "foo", an insensitive search selects 0, a sensitive one 1.
    data.SelIndex = -1;
    for (size_t i = 0; i < data.Strings.size(); ++i) {
        if (StringsEqual(data.Strings[i], initial, mode)) {
            data.SelIndex = static_cast<int>(i);
            break;
        }
    }
    // The text as given, not the entry selected above, which may differ from it in case.
    data.Selection = std::string(initial);
}

// True means refused: the user has been told and the caller must stop.
bool RefuseEmpty(TKDesktop& user, const std::string& text)
{
    if (!text.empty())
        return false;
    user.Beep(MB_ICONEXCLAMATION);
    ShowMessageId(user, IdsNoSearchString, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

// An expression that does not compile still becomes current: the commands refuse it.
void MakePattern(TKDesktop& user, TSearchConfig& c, const std::string& text)
{
    // Destroys the old pattern before the new one is made; references to it end here.
    c.CurrentPattern.reset();
    c.CurrentPattern = MakeSearchString(text, c.RegularExpression != 0);
    ShowPatternError(user, *c.CurrentPattern);
}

TKHistoryList::TKeep Keep(const TSearchConfig& config)
{
    return config.EntriesPrivate ? TKHistoryList::TKeep::MemoryOnly : TKHistoryList::TKeep::Stored;
}

} // namespace

// Changes the direction boxes in place: with a regular expression, forward 0 and backward 1 become
// 1 and 0. Clearing the regex box later enables the choices again but does not bring backward
// back.
TSearchBoxEnables ApplyRegexRule(int regexBox, int& forwardBox, int& backwardBox)
{
    if (!regexBox)
        return { true, true, true };
    if (backwardBox) {
        forwardBox = 1;
        backwardBox = 0;
    }
    return { false, false, false };
}

TSearchDialogs::TSearchDialogs(TKSearchForms& forms, TSearchConfig& config, TKDesktop& user)
    : Forms(forms)
    , Config(config)
    , User(user)
{
}

bool TSearchDialogs::ExecuteFind(std::string_view initialText)
{
    KSearchDialogXfer& x = FindXfer;
    const TSearchOptionBoxes boxes = OptionBoxesOf(Config);
    FillFindData(x.FindData, *Config.FindHistory, initialText,
        CaseModeOf(boxes.CaseSensitive, boxes.RegexBox));
    x.CaseSensitive = boxes.CaseSensitive;
    x.WholeWordsBox = boxes.WholeWordsBox;
    x.RegexBox = boxes.RegexBox;
    x.ForwardBox = boxes.ForwardBox;
    x.BackwardBox = boxes.ForwardBox ? 0 : 1;
    x.AllNotesBox = boxes.AllNotesBox;
    if (Forms.RunFindForm(x) != IDOK)
        return false;
    const std::string text = x.FindData.Selection;
    if (RefuseEmpty(User, text))
        return false;
    // The case mode comes from the boxes as the user left them, which may differ from the mode the
    // list was filled with.
    Config.FindHistory->Add(text, CaseModeOf(x.CaseSensitive, x.RegexBox), Keep(Config));
    StoreOptionBoxes(
        Config, { x.CaseSensitive, x.WholeWordsBox, x.RegexBox, x.ForwardBox, x.AllNotesBox });
    MakePattern(User, Config, text);
    return true;
}

bool TSearchDialogs::ExecuteReplace(std::string_view initialText)
{
    KReplaceDialogXfer& x = ReplaceXfer;
    // Cleared before the form runs, so an earlier Replace All does not carry over to a plain OK or
    // a cancel.
    Config.ReplaceAll = 0;
    FillComboData(x.ReplaceData, *Config.ReplaceHistory);
    const TSearchOptionBoxes boxes = OptionBoxesOf(Config);
    FillFindData(x.FindData, *Config.FindHistory, initialText,
        CaseModeOf(boxes.CaseSensitive, boxes.RegexBox));
    x.CaseSensitive = boxes.CaseSensitive;
    x.WholeWordsBox = boxes.WholeWordsBox;
    x.RegexBox = boxes.RegexBox;
    x.PromptBox = Config.PromptOnReplace;
    x.ForwardBox = boxes.ForwardBox;
    x.BackwardBox = boxes.ForwardBox ? 0 : 1;
    x.AllNotesBox = boxes.AllNotesBox;
    const int result = Forms.RunReplaceForm(x);
    if (result == IDREPLACEALL)
        Config.ReplaceAll = 1;
    else if (result != IDOK)
        return false;
    const std::string text = x.FindData.Selection;
    if (RefuseEmpty(User, text))
        return false;
    const TCaseMode mode = CaseModeOf(x.CaseSensitive, x.RegexBox);
    Config.FindHistory->Add(text, mode, Keep(Config));
    // The replacement may be empty, unlike the search text.
    Config.ReplaceHistory->Add(x.ReplaceData.Selection, mode, Keep(Config));
    Config.ReplaceText = x.ReplaceData.Selection;
    StoreOptionBoxes(
        Config, { x.CaseSensitive, x.WholeWordsBox, x.RegexBox, x.ForwardBox, x.AllNotesBox });
    Config.PromptOnReplace = x.PromptBox;
    MakePattern(User, Config, text);
    return true;
}

std::optional<std::string> TSearchDialogs::InputText(
    std::string_view caption, std::string_view prompt, std::string_view initial, int maxChars)
{
    return Forms.InputText(caption, prompt, initial, maxChars);
}
