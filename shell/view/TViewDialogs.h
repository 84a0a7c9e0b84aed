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
struct TShellWiring;

class TViewDialogs {
public:
    // wiring: the view's (not owned): help, the application's password forms, saving options.
    TViewDialogs(TVelView& view, TShellWiring& wiring);
    ~TViewDialogs();

    bool Process(int id);
    bool Enable(TCommandEnabler& ce);

    TKSearchForms& Prompts() const { return *SearchForms; }
    // Null restores the Qt forms.
    void SetForms(TKSearchForms* forms, TAutodialForms* autodialForms);

private:
    void Autodial();
    void AutodialSetup();
    void EditorSetup();
    void FileOptions();

    TVelView& View;
    TShellWiring& Wiring;
    TQtSearchForms QtSearchForms;
    TQtAutodialForms QtAutodialForms;
    TQtEditSetupForms EditSetupForms;
    TQtPasswordForms ViewPasswordForms;
    TKSearchForms* SearchForms = nullptr;
    TAutodialForms* AutodialForms = nullptr;
    std::unique_ptr<TSearchDialogs> SearchDialogs;
    std::unique_ptr<TSearchCommands> Search;
};
