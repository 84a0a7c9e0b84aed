// The forms of the Find (1008, "Search") and Replace (1009, "Replace") dialogs over the records
// of search/KSearchDialogXfer.h, and TQtSearchForms, which runs them (and the goto input box) for
// TSearchDialogs. The Regular Expression box follows ApplyRegexRule on opening and on each click.
#pragma once

#include <QDialog>

#include "search/SearchDialogs.h"
#include "shell/dialogs/DialogHelp.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QLayout;

// The option and direction boxes both dialogs share.
class TSearchOptionBoxes {
public:
    QCheckBox* CaseSensitive;
    QCheckBox* WholeWords;
    QCheckBox* Regex;
    QCheckBox* Prompt = nullptr; // Replace only
    QRadioButton* Forward;
    QRadioButton* Backward;
    QCheckBox* AllNotes;

    // The Options and Direction groups side by side, Search All Notes below Direction.
    QLayout* Build(bool withPrompt);
    void Show(
        int caseSensitive, int wholeWords, int regex, int forward, int backward, int allNotes);
    void ApplyRule();
};

class KSearchDialog : public QDialog {
public:
    KSearchDialog(QWidget* parent, KSearchDialogXfer& xfer, TDialogHelp help = {});
    void accept() override;

private:
    KSearchDialogXfer& Xfer;
    QComboBox* FindText;
    TSearchOptionBoxes Boxes;
};

class KReplaceDialog : public QDialog {
public:
    KReplaceDialog(QWidget* parent, KReplaceDialogXfer& xfer, TDialogHelp help = {});
    void accept() override;

private:
    void Transfer();

    KReplaceDialogXfer& Xfer;
    QComboBox* FindText;
    QComboBox* NewText;
    TSearchOptionBoxes Boxes;
};

// A line of UTF-8 text with a prompt: the goto box and the note title prompts.
class TKInputDialog : public QDialog {
public:
    TKInputDialog(QWidget* parent, std::string_view caption, std::string_view prompt,
        std::string_view initial, int maxChars);
    std::string Text() const;

private:
    class QLineEdit* Edit;
};

class TQtSearchForms : public TKSearchForms {
public:
    // help: what the Help buttons ask (empty: nothing).
    explicit TQtSearchForms(QWidget* parent, TDialogHelp help = {});
    int RunFindForm(KSearchDialogXfer& xfer) override;
    int RunReplaceForm(KReplaceDialogXfer& xfer) override;
    std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
        std::string_view initial, int maxChars) override;

private:
    QWidget* Parent;
    TDialogHelp Help;
};
