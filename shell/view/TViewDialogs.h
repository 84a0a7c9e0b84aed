// The dialogs the notes view opens: Find, Replace, Next and Goto through the search commands,
// Autodial and Autodial Setup, Editor Setup and File Options. The Qt forms are used unless tests
// put scripted search and autodial forms in their place. The search forms also hold the text
// prompt that Add and Rename use.
#pragma once

#include <memory>

#include "shell/dialogs/AutodialForms.h"
#include "shell/dialogs/KSearchDialog.h"
#include "shell/dialogs/PasswordForms.h"
#include "shell/dialogs/TEditSetupDlg.h"

class TCommandEnabler;
class TSearchCommands;
class TSearchDialogs;
class TVelView;

class TViewDialogs {
public:
    explicit TViewDialogs(TVelView& view);
    ~TViewDialogs();

    bool Process(int id);
    bool Enable(TCommandEnabler& ce);

    TKSearchForms& Prompts() const { return *SearchForms; }
    // Null restores the Qt forms.
    void SetForms(TKSearchForms* forms, TAutodialForms* autodialForms);
    // The application's password forms (not owned); null: forms over the view.
    static void SetPasswordForms(TPasswordForms* forms);

private:
    void Autodial();
    void AutodialSetup();
    void EditorSetup();
    void FileOptions();

    TVelView& View;
    TQtSearchForms QtSearchForms;
    TQtAutodialForms QtAutodialForms;
    TQtEditSetupForms EditSetupForms;
    TQtPasswordForms ViewPasswordForms;
    TKSearchForms* SearchForms = nullptr;
    TAutodialForms* AutodialForms = nullptr;
    std::unique_ptr<TSearchDialogs> SearchDialogs;
    std::unique_ptr<TSearchCommands> Search;
};
