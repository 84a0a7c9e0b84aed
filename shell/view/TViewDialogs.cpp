/*
 * Carries out the notes view's dialog commands and decides when each is enabled. Process and
 * Enable switch over the same command ids and return false for any other. The search commands go
 * to a TSearchCommands object working on the view; the rest run a form over AutodialConfig,
 * EditorConfig or the view's document, then pass the outcome on to where it takes effect.
 */
#include "shell/view/TViewDialogs.h"

#include "autodial/Dialling.h"
#include "document/FileSafety.h"
#include "document/TVelDocument.h"
#include "frontend/InstalledDesktop.h"
#include "resources/CommandIds.h"
#include "resources/TextIds.h"
#include "search/SearchDialogs.h"
#include "search/TSearchCommands.h"
#include "settings/Messages.h"
#include "settings/TAutodialConfig.h"
#include "settings/TEditorConfig.h"
#include "settings/UserSettings.h"
#include "shell/base/TCommandTarget.h"
#include "shell/base/TShellWiring.h"
#include "shell/view/TEdit64.h"
#include "shell/view/TNotesHistory.h"
#include "shell/view/TVelView.h"

// The forms copy the help function: it is in place before any view is made.
TViewDialogs::TViewDialogs(TVelView& view, TShellWiring& wiring)
    : View(view)
    , Wiring(wiring)
    , QtSearchForms(&view, wiring.DialogHelp)
    , QtAutodialForms(&view, Desktop(), wiring.DialogHelp)
    , EditSetupForms(&view, EditorConfig, wiring.DialogHelp)
    , ViewPasswordForms(&view, wiring.DialogHelp)
{
    // Two nulls choose the Qt forms. The call also creates SearchDialogs and Search, which Process
    // and Enable use without a null check.
    SetForms(nullptr, nullptr);
}

// Defined here because the header only declares TSearchDialogs and TSearchCommands, and the
// unique_ptr members need the complete types to delete them.
TViewDialogs::~TViewDialogs() = default;

void TViewDialogs::SetForms(TKSearchForms* forms, TAutodialForms* autodialForms)
{
    SearchForms = forms ? forms : &QtSearchForms;
    AutodialForms = autodialForms ? autodialForms : &QtAutodialForms;
    // The old Search was built over the old SearchDialogs, so it goes before the next line
    // destroys that object.
    Search.reset();
    SearchDialogs = std::make_unique<TSearchDialogs>(*SearchForms, Wiring.Search, Desktop());
    Search = std::make_unique<TSearchCommands>(View, *SearchDialogs, Wiring.Search, Desktop());
}

bool TViewDialogs::Process(int id)
{
    switch (id) {
    case CM_EDITFIND:
        Search->CmFind();
        break;
    case CM_EDITREPLACE: {
        // Across notes, Replace All is one step of the document's history; in one note, one
        // step of the editor's.
        View.CommitNote(false);
        // The commit comes first, so the user's pending edits are in the note before this record
        // begins. Both guards last to the end of the case block: the editor's group closes first,
        // then the history's record.
        const TNotesHistory::TRecord acrossNotes(View.History());
        TEdit64::TUndoGroup oneStep(View.Editor());
        Search->CmReplace();
        break;
    }
    case CM_EDITFINDNEXT:
        Search->CmNext();
        break;
    case CM_EDITFINDPREV:
        Search->CmPrevious();
        break;
    case CM_GOTO:
        Search->CmGoto();
        break;
    case CM_AUTODIAL:
        Autodial();
        break;
    case CM_OPTAUTODIAL:
        AutodialSetup();
        break;
    case CM_OPTEDITOR:
        EditorSetup();
        break;
    case CM_OPTFILE:
        FileOptions();
        break;
    default:
        return false;
    }
    return true;
}

bool TViewDialogs::Enable(TCommandEnabler& ce)
{
    switch (ce.Id()) {
    case CM_EDITFIND:
        ce.Enable(Search->CeFind());
        break;
    case CM_EDITFINDNEXT:
    case CM_EDITFINDPREV:
        ce.Enable(Search->CeNext());
        break;
    case CM_EDITREPLACE:
        ce.Enable(Search->CeReplace());
        break;
    case CM_GOTO:
        ce.Enable(Search->CeGoto());
        break;
    case CM_AUTODIAL:
        // The same two conditions under which Autodial goes ahead: a current note and a selection
        // that is not empty.
        ce.Enable(View.CurrentIndex() >= 0 && View.Editor().textCursor().hasSelection());
        break;
    case CM_OPTAUTODIAL:
    case CM_OPTEDITOR:
    case CM_OPTFILE:
        ce.Enable(true);
        break;
    default:
        return false;
    }
    return true;
}

void TViewDialogs::Autodial()
{
    if (View.CurrentIndex() < 0)
        return;
    // Selection counts in bytes of EditorBytes, so its bounds fit this string. The local copy also
    // keeps the string_view valid while the form is open.
    const std::string text = View.EditorBytes();
    const TKSearchTarget::TSelection selection = View.Selection();
    if (selection.End <= selection.Start)
        return;
    DialSelectedNumber(
        std::string_view(text).substr(selection.Start, selection.End - selection.Start),
        DialSettingsFrom(AutodialConfig), *AutodialForms);
}

void TViewDialogs::AutodialSetup()
{
    // The form edits a copy, so a cancelled setup leaves AutodialConfig as it was.
    TAutodialSettings settings = DialSettingsFrom(AutodialConfig);
    if (RunAutodialSetup(*AutodialForms, settings))
        StoreDialSettings(settings, AutodialConfig);
}

void TViewDialogs::EditorSetup()
{
    if (!RunEditorSetup(EditSetupForms, EditorConfig))
        return;
    // The document side keeps its own backup flag, so a confirmed choice has to be copied there to
    // take effect.
    Wiring.Documents.Safety.MakeBackups = EditorConfig.MakeBackups != 0;
    View.ApplyEditorSettings();
    // Stored now, not only at the end: a choice such as Autosave on must outlive a crash.
    TSaveError error;
    // A failed save only brings up a message; the confirmed settings stay in use.
    if (!SaveSettingsChecked(Wiring.Search, &error))
        ShowMessage(
            Desktop(), SaveErrorText(IdsSettingsNotWritten, error), MB_OK | MB_ICONEXCLAMATION);
}

void TViewDialogs::FileOptions()
{
    TPasswordForms& forms = Wiring.PasswordForms ? *Wiring.PasswordForms : ViewPasswordForms;
    (void)RunFileOptions(forms, View.Document());
    // Runs whether the options were confirmed or cancelled, since the result is dropped above.
    View.UpdateStatus();
}
