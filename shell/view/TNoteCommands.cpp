/*
 * Carries out the note commands of one view: Process() maps a command id to a method, and Enable()
 * sets the state of the matching menu item. The methods check their own conditions again and do
 * nothing when these fail. Those that change, copy or leave a note first commit the editor's
 * edits, and changes to the list of notes run inside a history step. Where a dialog or the
 * clipboard comes between choosing a note and acting on it, the note is held by key and looked up
 * again, since its position may have changed.
 */
#include "shell/view/TNoteCommands.h"

#include <set>

#include "document/TAddOnList.h"
#include "document/TVelDocument.h"
#include "frontend/InstalledDesktop.h"
#include "model/NoteLimits.h"
#include "platform/TKDesktop.h"
#include "resources/CommandIds.h"
#include "resources/TextIds.h"
#include "search/SearchDialogs.h"
#include "settings/Messages.h"
#include "shell/base/TShellWiring.h"
#include "shell/view/NoteTools.h"
#include "shell/view/TEdit64.h"
#include "shell/view/TEditorTextAdapter.h"
#include "shell/view/TNotesHistory.h"
#include "shell/view/TVelView.h"
#include "shell/view/TViewDialogs.h"

TNoteCommands::TNoteCommands(TVelView& view, TViewDialogs& dialogs)
    : View(view)
    , Doc(view.Document())
    , Dialogs(dialogs)
{
}

TNoteCommands::~TNoteCommands() = default;

void TNoteCommands::SetClipboard(TKTextClipboard* clipboard)
{
    // A null clipboard selects the system's, through TNoteClipboard's constructor.
    Clipboard = TNoteClipboard(clipboard);
}

bool TNoteCommands::HasCurrent() const
{
    return View.CurrentIndex() >= 0;
}

bool TNoteCommands::Writable() const
{
    return !Doc.IsReadOnly();
}

// True means that the id belongs here, not that anything was done: a command whose conditions fail
// still counts as handled. False leaves the id to the caller.
bool TNoteCommands::Process(int id)
{
    if (id >= CM_ADDON1 && id < CM_ADDON1 + int(TAddOnList::Capacity)) {
        RunAddOn(static_cast<unsigned>(id - CM_ADDON1));
        return true;
    }
    switch (id) {
    case CM_NOTEADD:
        Add();
        break;
    case CM_NOTECUT:
        CutNote();
        break;
    case CM_NOTECOPY:
        CopyNote();
        break;
    case CM_NOTEPASTE:
        PasteNote();
        break;
    case CM_NOTEDELETE:
        DeleteNote();
        break;
    case CM_NOTEDUPLICATE:
        Duplicate();
        break;
    case CM_NOTERENAME:
        Rename();
        break;
    case CM_NOTEREVERT:
        Revert();
        break;
    case CM_NOTEFIRST:
    case CM_NOTELAST:
    case CM_NOTENEXT:
    case CM_NOTEPREVIOUS:
        GoTo(View.MoveTarget(id));
        break;
    case CM_SELECTALL:
        SelectAll();
        break;
    case CM_TIMESTAMP:
        Timestamp();
        break;
    case CM_FILLTEXT:
        FillText();
        break;
    default:
        return false;
    }
    return true;
}

bool TNoteCommands::Enable(TCommandEnabler& ce)
{
    const bool current = HasCurrent();
    const bool writable = Writable();
    const bool selection = View.Editor().textCursor().hasSelection();
    switch (ce.Id()) {
    case CM_NOTEADD:
        ce.Enable(writable);
        break;
    case CM_NOTECUT:
    case CM_NOTEDELETE:
    case CM_NOTEDUPLICATE:
    case CM_NOTERENAME:
        ce.Enable(current && writable);
        break;
    case CM_NOTECOPY:
        ce.Enable(current);
        break;
    case CM_NOTEPASTE:
        ce.Enable(writable && Clipboard.HasText());
        break;
    case CM_NOTEREVERT:
        ce.Enable(View.EditorModified());
        break;
    case CM_NOTEFIRST:
    case CM_NOTELAST:
    case CM_NOTENEXT:
    case CM_NOTEPREVIOUS:
        ce.Enable(current);
        break;
    case CM_SELECTALL:
        ce.Enable(!View.Editor().document()->isEmpty());
        break;
    case CM_TIMESTAMP:
        ce.Enable(writable && Doc.NoteCount() > 0);
        break;
    case CM_FILLTEXT:
        ce.Enable(writable && selection);
        break;
    default:
        return EnableAddOn(ce);
    }
    return true;
}

bool TNoteCommands::EnableAddOn(TCommandEnabler& ce)
{
    const int k = ce.Id() - CM_ADDON1;
    // Enable() sends every id it does not know here, so ids outside the add-on range are turned
    // away with false.
    if (k < 0 || k >= int(TAddOnList::Capacity))
        return false;
    const TAddOnList* addOns = View.Wiring().AddOns;
    if (addOns && unsigned(k) < addOns->Count()) {
        ce.SetText(EditorText::FromNote(addOns->MenuText(unsigned(k))));
        ce.Enable(true);
    } else {
        // The placeholder "AddOn" (590) stays, disabled; further items do not exist.
        ce.Enable(false);
    }
    return true;
}

void TNoteCommands::Add()
{
    if (!Writable())
        return;
    const std::optional<std::string> title = Dialogs.Prompts().InputText(
        "Add Note", LoadText(IdsNewNoteTitle), "", TVelView::MaxTitleChars);
    // No value means that the prompt gave no title. Read-only is tested again because the document
    // may have changed state while the prompt was open.
    if (!title || Doc.IsReadOnly())
        return;
    View.CommitNote(false);
    AddRecorded(std::make_unique<TVelNote>(*title, std::string()));
}

// Each note command is one step of the document's undo history.
void TNoteCommands::AddRecorded(std::unique_ptr<TVelNote> note)
{
    // The step lasts until the method returns, so the addition, its entry in the history and the
    // reveal all fall within it.
    const TNotesHistory::TRecord step(View.History());
    const int position = Doc.AddNote(std::move(note));
    View.History().Added(position);
    // A note the filter would hide is shown: the filter goes.
    View.RevealCurrent();
}

// "Title (2)", or the next number no note's title has yet; the title is cut to leave room.
std::string TNoteCommands::DuplicateTitle(const std::string& title) const
{
    // Collected once, so that each number tried costs a lookup and not a pass over all notes.
    std::set<std::string> taken;
    for (const TVelNote* note : Doc.GetNotes())
        taken.insert(note->Title());
    for (int number = 2;; ++number) {
        const std::string digits = std::to_string(number);
        // Formatting with an empty title measures what the number adds, anew for each number
        // because digits grow: in the form "Title (2)" that is 4 bytes up to 9 and 5 from 10 on.
        // An existing number is not removed, so "Title (2)" becomes "Title (2) (2)".
        const size_t room = NoteTitleMaxBytes - FormatTextId(IdsDuplicateTitle, "", digits).size();
        const std::string candidate
            = FormatTextId(IdsDuplicateTitle, title.substr(0, room), digits);
        if (!taken.count(candidate))
            return candidate;
    }
}

void TNoteCommands::DeleteRecorded(int position)
{
    const TNotesHistory::TRecord step(View.History());
    // The history is told before the deletion, while position still names the note that is about
    // to go.
    View.History().Changing(position);
    Doc.DeleteNote(position);
}

void TNoteCommands::CopyNote()
{
    if (!HasCurrent())
        return;
    // Without this the clipboard would get the note as last committed, not as the editor shows it.
    View.CommitNote(false);
    Clipboard.PutNote(*Doc.GetNote(View.CurrentIndex()));
}

// Negative when the document no longer has the note; callers must test for that before using the
// position.
int TNoteCommands::PositionOf(const TNoteKey& named) const
{
    return Doc.Find(named);
}

void TNoteCommands::CutNote()
{
    if (!HasCurrent() || !Writable())
        return;
    View.CommitNote(false);
    // Taken after the commit, so that the key describes the note as it is put on the clipboard. If
    // that fails, PutNote() has already warned and the note stays.
    const TNoteKey named = Doc.KeyOf(View.CurrentIndex());
    // Putting text on the clipboard may run the event loop; the note is found again after it.
    if (!Clipboard.PutNote(*Doc.GetNote(View.CurrentIndex())))
        return;
    if (const int position = PositionOf(named); position >= 0) {
        // A second commit, for edits that came in while the clipboard was being written.
        View.CommitNote(false);
        DeleteRecorded(position);
    }
}

void TNoteCommands::PasteNote()
{
    if (!Writable())
        return;
    // Read before anything is committed, so a paste that fails changes neither the document nor
    // the history.
    TNoteClipboard::TRead read = Clipboard.ReadNote();
    switch (read.Result) {
    case TNoteClipboard::TResult::Note:
        View.CommitNote(false);
        AddRecorded(std::move(read.Note));
        break;
    case TNoteClipboard::TResult::TooLarge:
        View.ShowWarning("Text on clipboard too large");
        break;
    case TNoteClipboard::TResult::Unavailable:
        View.ShowWarning(LoadText(IdsCannotOpenClipboard));
        break;
    case TNoteClipboard::TResult::Unstorable:
        View.ShowWarning(EditorText::RefusalText(read.Unstorable));
        break;
    }
}

void TNoteCommands::DeleteNote()
{
    if (!HasCurrent() || !Writable())
        return;
    // The answer is about the note the question named, wherever it is by then, if it is still
    // there at all.
    const TNoteKey named = Doc.KeyOf(View.CurrentIndex());
    const std::string question = FormatTextId(IdsDeleteNotePrompt, named.Title);
    if (Desktop().MessageBox(question, "Delete Note", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Tested before the commit, so that a note that has gone or a document turned read-only ends
    // the command with nothing touched.
    if (PositionOf(named) < 0 || Doc.IsReadOnly())
        return;
    View.CommitNote(false);
    // Looked up again because the commit lies between the test above and the deletion; an older
    // position could name another note.
    if (const int position = PositionOf(named); position >= 0)
        DeleteRecorded(position);
}

void TNoteCommands::Duplicate()
{
    if (!HasCurrent() || !Writable())
        return;
    View.CommitNote(false);
    auto copy = std::make_unique<TVelNote>(*Doc.GetNote(View.CurrentIndex()));
    // The copy is complete except for its title, which must differ from every title in the
    // document, the original's included.
    copy->SetTitle(DuplicateTitle(copy->Title()));
    AddRecorded(std::move(copy));
}

void TNoteCommands::Rename()
{
    if (!HasCurrent() || !Writable())
        return;
    const TNoteKey named = Doc.KeyOf(View.CurrentIndex());
    const std::optional<std::string> title = Dialogs.Prompts().InputText(
        "Rename Note", LoadText(IdsRenameNoteTitle), named.Title, TVelView::MaxTitleChars);
    if (!title || PositionOf(named) < 0 || Doc.IsReadOnly())
        return;
    View.CommitNote(false);
    // As in DeleteNote(), the position is fetched after the commit and used at once.
    if (const int position = PositionOf(named); position >= 0) {
        const TNotesHistory::TRecord step(View.History());
        View.History().Changing(position);
        Doc.RenameNote(position, *title);
    }
}

void TNoteCommands::Revert()
{
    // Selects the current note again with no CommitNote() before it, unlike GoTo(); a commit here
    // would keep the very edits that are to be dropped.
    if (HasCurrent())
        View.SelectNote(View.CurrentIndex());
}

void TNoteCommands::GoTo(int index)
{
    // A negative index means there is nowhere to go, and then nothing is committed either.
    if (!HasCurrent() || index < 0)
        return;
    View.CommitNote(false);
    View.SelectNote(index);
}

void TNoteCommands::SelectAll()
{
    // Has to come before selectAll(), which can select only the text already in the editor.
    View.FinishLoad();
    View.Editor().selectAll();
}

void TNoteCommands::Timestamp()
{
    if (Writable() && HasCurrent())
        View.ReplaceEditorSelection(TimestampText());
}

void TNoteCommands::FillText()
{
    if (!Writable() || !View.Editor().textCursor().hasSelection())
        return;
    // Kept in a local variable because the string_view below points into it. The selection counts
    // bytes of this same text: Start 10 and End 25 pass on 15 bytes.
    const std::string text = View.EditorBytes();
    const TKSearchTarget::TSelection selection = View.Selection();
    View.ReplaceEditorSelection(::FillText(
        std::string_view(text).substr(selection.Start, selection.End - selection.Start)));
}

void TNoteCommands::RunAddOn(unsigned k)
{
    const TAddOnList* addOns = View.Wiring().AddOns;
    // Both a missing list and an empty place in it lead to a null pointer, and the command does
    // nothing.
    TAddOn* addOn = addOns ? addOns->At(k) : nullptr;
    if (!addOn)
        return;
    // The add-on is handed the document, so the editor's edits have to be in it first.
    View.CommitNote(false);
    addOn->Export(Doc, &View);
}
