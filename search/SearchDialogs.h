// The rules of the Find and Replace dialogs: filling the transfer records from the histories
// and options, checking the text on OK, storing the options and making the current pattern.
// The forms themselves (and the goto input box) are behind TKSearchForms, which the shell
// implements with widgets and tests with a script.
#pragma once

#include "search/KSearchDialogXfer.h"
#include "search/TSearchCommands.h"
#include "settings/TSearchConfig.h"

// The Replace dialog's Replace All button: closes as OK does.
constexpr int IDREPLACEALL = 213;

class TKSearchForms {
public:
    virtual ~TKSearchForms() = default;
    // Show the form modally with the record's values; on OK (or Replace All) the form has
    // written its controls back. Returns IDOK, IDCANCEL or (Replace only) IDREPLACEALL.
    virtual int RunFindForm(KSearchDialogXfer& xfer) = 0;
    virtual int RunReplaceForm(KReplaceDialogXfer& xfer) = 0;
    virtual std::optional<std::string> InputText(
        std::string_view caption, std::string_view prompt, std::string_view initial, int maxChars)
        = 0;
};

// Which of the option boxes the form enables.
struct TSearchBoxEnables {
    bool CaseSensitive;
    bool WholeWords;
    bool Backward;
};

// When the dialog opens and each time Regular Expression is clicked: a regular expression
// disables Case Sensitive, Whole Words Only and Backward, and moves Backward to Forward.
TSearchBoxEnables ApplyRegexRule(int regexBox, int& forwardBox, int& backwardBox);

// The dialogs over the search settings, as the search commands use them. Their refusals and a
// pattern's compile error are shown on user.
class TSearchDialogs : public TKSearchDialogs {
public:
    TSearchDialogs(TKSearchForms& forms, TSearchConfig& config, TKDesktop& user);

    bool ExecuteFind(std::string_view initialText) override;
    bool ExecuteReplace(std::string_view initialText) override;
    std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
        std::string_view initial, int maxChars) override;

    KSearchDialogXfer FindXfer;
    KReplaceDialogXfer ReplaceXfer;

private:
    TKSearchForms& Forms;
    TSearchConfig& Config;
    TKDesktop& User;
};
