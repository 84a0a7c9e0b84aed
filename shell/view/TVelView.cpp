/*
 * Joins a title list, a filter box and a text editor over one notes document, with at most one
 * note current. Typing stays in the editor until CommitNote writes it to the document; SelectNote
 * replaces the editor's text, so code that wants to keep the typing commits first. The document
 * reports its changes through Notify, whose handlers shift Current, update the list model and
 * choose the note to show. Long notes arrive in slices from a timer, and code that needs the whole
 * text calls FinishLoad. The Updating flag marks changes made by the view itself, so they are not
 * taken for the user's.
 */
#include "shell/view/TVelView.h"

#include <QFocusEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "document/TVelDocument.h"
#include "frontend/InstalledDesktop.h"
#include "model/TitleOrder.h"
#include "platform/TKDesktop.h"
#include "platform/TScopedValue.h"
#include "resources/CommandIds.h"
#include "resources/TextIds.h"
#include "search/TNoteFilter.h"
#include "settings/EditorSetup.h"
#include "settings/Messages.h"
#include "settings/TEditorConfig.h"
#include "settings/Units.h"
#include "shell/base/TShellWiring.h"
#include "shell/base/TStatusGadgets.h"
#include "shell/dialogs/QtFonts.h"
#include "shell/view/TEdit64.h"
#include "shell/view/TEditorTextAdapter.h"
#include "shell/view/TKListBox.h"
#include "shell/view/TNoteCommands.h"
#include "shell/view/TNoteListModel.h"
#include "shell/view/TNotesHistory.h"
#include "shell/view/TSplitBar.h"
#include "shell/view/TTitleFilterBar.h"
#include "shell/view/TTitleFilterModel.h"
#include "shell/view/TViewDialogs.h"

namespace {

// Menu 101 (the editor's) and menu 102 (the title list's).
constexpr TMenuItem EditorMenu[] = {
    { CM_EDITCUT, "Cu&t" },
    { CM_EDITUNDO, "&Undo" },
    { CM_EDITCOPY, "&Copy" },
    { CM_EDITPASTE, "&Paste" },
    { CM_EDITCLEAR, "Cle&ar" },
    { CM_EDITREDO, "&Redo" },
    { CM_SELECTALL, "Select A&ll" },
};
constexpr TMenuItem ListMenu[] = {
    { CM_NOTEADD, "&Add" },
    { CM_NOTECUT, "Cu&t" },
    { CM_NOTECOPY, "&Copy" },
    { CM_NOTEPASTE, "&Paste" },
    { CM_NOTEDELETE, "&Delete" },
    { CM_NOTEDUPLICATE, "D&uplicate" },
    { CM_NOTERENAME, "&Rename" },
};

} // namespace

TVelView::TVelView(TVelDocument& doc, QWidget* parent, TShellWiring* wiring)
    : TViewWindow(doc, parent)
    , Doc(doc)
    , OwnWiring(wiring ? nullptr : std::make_unique<TShellWiring>())
    , Wired(wiring ? wiring : OwnWiring.get())
    , List(new TKListBox(this))
    , Edit(new TEdit64(this))
    , Split(new TSplitBar(this, [this](int y) { SplitDragged(y); }))
    , FilterBox(new TTitleFilterBar(this))
    , Model(new TNoteListModel(doc, this))
    , Shown(new TTitleFilterModel(this))
    , Filter(std::make_unique<TNoteFilter>())
    , Dialogs(std::make_unique<TViewDialogs>(*this, *Wired))
    , Commands(std::make_unique<TNoteCommands>(*this, *Dialogs))
    , Steps(std::make_unique<TNotesHistory>(*this, doc, *Edit))
    , LoadTimer(new QTimer(this))
{
    LoadTimer->setSingleShot(true);
    // With no delay the timer fires once the event loop has dealt with waiting events, so input
    // gets a turn between two slices. LoadSlice starts it again for the next one.
    LoadTimer->setInterval(0);
    QObject::connect(LoadTimer, &QTimer::timeout, this, [this] { LoadSlice(); });
    setObjectName(QStringLiteral("NotesView"));
    Edit->HoldsAnyText = [this] { return Doc.HoldsAnyText(); };
    // The result tells the editor whether the characters may now go in. A document that cannot
    // store Unicode gets the refusal text alone; otherwise the user is asked, and Yes switches the
    // storage before true is returned.
    Edit->OfferUpgrade = [this](const std::vector<char32_t>& characters) {
        const std::string refusal = EditorText::RefusalText(characters);
        if (!Doc.CanStoreUnicode()) {
            ShowMessage(Desktop(), refusal, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (ShowMessage(
                Desktop(), FormatTextId(IdsUpgradeOffer, refusal), MB_YESNO | MB_ICONQUESTION)
            != IDYES)
            return false;
        Doc.SetTextStorage(TTextStorage::Utf8);
        return true;
    };
    Shown->setSourceModel(Model);
    // The notes changed under the filter: new rows, but the notification's handler decides
    // which note is current (the current index may be stale until it has).
    Shown->Refilter = [this] {
        Filter->Invalidate();
        ShowFilteredRows();
    };
    List->setModel(Shown);
    setFocusPolicy(Qt::StrongFocus);
    List->setAccessibleName(QString::fromStdString(LoadText(IdsTitleListName)));
    Edit->setAccessibleName(QString::fromStdString(LoadText(IdsNoteEditorName)));

    List->SetContextMenu(BuildContextMenu(ListMenu));
    // The route is a function, so ContextFallback is read when the route is asked for and may be
    // set after this constructor has run.
    List->SetRoute([this] { return TCommandRoute { this, Wired->ContextFallback }; });
    Edit->SetContextMenu(BuildContextMenu(EditorMenu));
    Edit->SetRoute([this] { return TCommandRoute { Edit, this, Wired->ContextFallback }; });
    // The editor's Undo and Redo are the document's: a step may be another note's.
    QObject::connect(Edit, &QPlainTextEdit::textChanged, this, [this] {
        ForgetEditorView();
        TypedWithoutNote();
    });
    Edit->SetUndo([this](int command) { return ProcessUndo(command); },
        [this](int command) { return CanUndo(command); });

    QObject::connect(
        List, &TKListBox::UserSelected, this, [this](int row) { UserSelected(NoteOf(row)); });
    QObject::connect(FilterBox, &TTitleFilterBar::Changed, this, [this] { ApplyFilter(); });
    QObject::connect(FilterBox, &TTitleFilterBar::ToList, this, [this] { List->setFocus(); });
    QObject::connect(FilterBox, &TTitleFilterBar::ToEditor, this, [this] {
        if (Edit->isEnabled())
            Edit->setFocus(Qt::OtherFocusReason);
    });
    QObject::connect(List, &TKListBox::RowDoubleClicked, this, [this](int) { Commands->Rename(); });
    QObject::connect(
        Edit, &TEdit64::BacktabPressed, this, [this] { List->setFocus(Qt::BacktabFocusReason); });
    QObject::connect(List, &TKListBox::FocusToEditor, this, [this] {
        if (Edit->isEnabled())
            Edit->setFocus(Qt::OtherFocusReason);
    });

    ApplyFonts();
    Edit->SetTabSize(EditorConfig.TabSize);
    Layout();
    SelectNote(-1);
    FillTitleList();
    WritePosition();
    SetModifiedIndicator(Doc.IsDirty(), true);
}

TVelView::~TVelView() = default;

// Reacts to the step from unmodified to modified alone. Committing clears the editor's flag while
// the document still has unsaved changes, so a false here must not remove the mark.
void TVelView::EditorModificationChanged(bool changed)
{
    if (changed && !Updating && !ModifiedShown)
        SetModifiedIndicator(true);
}

bool TVelView::ProcessUndo(int command)
{
    // Undo is switched off in the editor's document while slices arrive; finishing the load
    // switches it on again.
    FinishLoad();
    if (command == CM_EDITUNDO)
        Steps->Undo();
    else
        Steps->Redo();
    return true;
}

bool TVelView::CanUndo(int command) const
{
    return command == CM_EDITUNDO ? Steps->CanUndo() : Steps->CanRedo();
}

// What item holds depends on the event: a flag, a note position or the address of a TNoteMove. The
// result is an answer for vnIsDirty; the other events return true.
bool TVelView::Notify(int event, std::intptr_t item)
{
    switch (event) {
    case vnCommit:
        CommitNote(item != 0);
        return true;
    case vnRevert:
        // Loading the current note again without a commit is what throws the typing away.
        if (Current >= 0)
            SelectNote(Current);
        return true;
    case vnIsDirty:
        return EditorModified();
    case TVelDocument::vnNoteAdded:
        NoteAdded(static_cast<int>(item));
        return true;
    case TVelDocument::vnNoteDeleted:
        NoteDeleted(static_cast<int>(item));
        return true;
    case TVelDocument::vnNoteMoved: {
        const auto* move = reinterpret_cast<const TVelDocument::TNoteMove*>(item);
        NoteMoved(move->Old, move->New);
        return true;
    }
    // Committing is set while CommitNote or StoreNoteTexts writes, so a notification that arrives
    // during the view's own write is not counted as a change from outside.
    case TVelDocument::vnDirtyChanged:
        if (item == 0)
            Steps->Saved();
        else if (!Committing && !Steps->OwnChange())
            Steps->ChangedOutside(); // as File Options' password: no step undoes it
        SetModifiedIndicator(item != 0);
        return true;
    case TVelDocument::vnNotesReloaded: {
        // Read before NotesReloaded, which sets a new current note and key; the history needs the
        // old serial to match its steps to the note.
        const uint32_t serial = CurrentSerial();
        NotesReloaded();
        Steps->RenumberCurrent(serial);
        if (Doc.IsOwnDirty())
            Steps->ChangedOutside();
        else
            Steps->Saved();
        return true;
    }
    case TVelDocument::vnReadOnlyChanged:
        SetReadOnlyIndicator(item != 0);
        return true;
    default:
        return true;
    }
}

bool TVelView::ProcessCommand(int id)
{
    if (id == CM_EDITUNDO || id == CM_EDITREDO)
        return ProcessUndo(id);
    if (id == CM_FILTER) {
        FilterBox->Focus();
        return true;
    }
    // Without a wired page setup the command falls through to Commands and Dialogs. EnableCommand
    // tests in the same order, so a change here needs its twin there.
    if (id == CM_OPTPAGESETUP && Wired->PageSetup) {
        Wired->PageSetup(this);
        return true;
    }
    return Commands->Process(id) || Dialogs->Process(id);
}

bool TVelView::EnableCommand(TCommandEnabler& ce)
{
    if (ce.Id() == CM_EDITUNDO || ce.Id() == CM_EDITREDO) {
        ce.Enable(CanUndo(ce.Id()));
        return true;
    }
    if (ce.Id() == CM_FILTER) {
        ce.Enable(true);
        return true;
    }
    if (ce.Id() == CM_OPTPAGESETUP && Wired->PageSetup) {
        ce.Enable(true);
        return true;
    }
    return Commands->Enable(ce) || Dialogs->Enable(ce);
}

// Stores the caret of the current note, and its text when that was modified or force is set. Text
// that cannot be stored is refused with a warning and stays in the editor, still marked as
// modified.
void TVelView::CommitNote(bool force)
{
    if (Current < 0 || !Doc.GetNote(Current))
        return;
    // During a sliced load the editor holds part of the text and counts as unmodified, so
    // LoadedBytes, which is complete, must stand in for it. Converting the editor's text then
    // would cut the note short.
    const bool modified = Edit->IsModified();
    const EditorText::TNoteBytes text
        = modified ? EditorText::ToNote(Edit->Text()) : EditorText::TNoteBytes { LoadedBytes, {} };
    // A caret not yet restored is still the note's.
    if (!LoadCaret)
        Doc.SetNoteCaret(Current,
            static_cast<uint32_t>(
                EditorText::ByteOffset(text.Bytes, Edit->textCursor().selectionStart())));
    // By now the caret is stored, so leaving a note that was merely read still remembers the
    // place.
    if (!modified && !force)
        return;
    if (!text.Ok()) {
        // Only reachable if something bypassed the editor's checks; the note keeps its text.
        ShowWarning(EditorText::RefusalText(text.Unstorable));
        return;
    }
    // Once the modified flag is cleared, LoadedBytes answers for the editor in EditorBytes and
    // EditorView, so it must already equal the committed text.
    LoadedBytes = text.Bytes;
    ForgetEditorView();
    Steps->Changing(Current); // inside a Replace All across notes
    const TScopedValue committing(Committing, true);
    Doc.SetNoteText(Current, text.Bytes);
    const TScopedValue updating(Updating, true);
    Edit->SetModified(false);
}

// Gives the text CommitNote would store, but changes neither the document nor the editor. Nothing
// is returned when no note is current, the editor is unmodified or its text cannot be stored.
std::optional<TPendingText> TVelView::PendingText() const
{
    if (Current < 0 || !Doc.GetNote(Current) || !Edit->IsModified())
        return std::nullopt;
    EditorText::TNoteBytes text = EditorText::ToNote(Edit->Text());
    if (!text.Ok())
        return std::nullopt;
    return TPendingText { Current, std::move(text.Bytes) };
}

// Does not commit: typing still in the editor is replaced. An index that names no note empties the
// editor.
void TVelView::SelectNote(int index, TFocusAfter focus)
{
    {
        const TScopedValue updating(Updating, true);
        LoadNote(index, focus);
    }
    WritePosition();
}

void TVelView::RevealCurrent()
{
    // RowOf is negative for a note the filter hides. A note that is shown leaves the filter as it
    // is.
    if (Current >= 0 && RowOf(Current) < 0)
        FilterBox->Clear();
}

void TVelView::LoadNote(int index, TFocusAfter focus)
{
    const TVelNote* note = index >= 0 ? Doc.GetNote(index) : nullptr;
    // Taken before SetCurrent, since ShowDocument must file the old editor document under the
    // serial of the note being left.
    const uint32_t left = CurrentSerial();
    // Must come before ShowDocument swaps documents: it switches undo back on in the document that
    // is still shown, which is the one the load had switched it off in.
    CancelLoad();
    if (!note) {
        SetCurrent(-1);
        LoadedBytes.clear();
        ForgetEditorView();
        List->SetSelectedIndex(-1);
        ShowDocument(left, 0, QString());
        Edit->setAccessibleDescription(QString());
        // An empty document takes typing, which starts its first note.
        Edit->setEnabled(Doc.NoteCount() == 0);
        ShowEmptyHint();
        return;
    }
    if (!Edit->isEnabled())
        Edit->setEnabled(true);
    ShowEmptyHint();
    SetCurrent(index);
    List->SetSelectedIndex(RowOf(index));

    // Nothing is painted before the event loop runs, so the editor needs no updates switched
    // off here (switching them back on repaints the whole editor, frame and scroll bars).
    LoadedBytes = note->Text();
    ForgetEditorView();
    // A kept document holds the whole text with its undo steps: no parts for it.
    size_t part = LoadedBytes.size();
    // Example: with a Threshold of 1000 and a FirstPart of 200, a text of 5000 bytes is shown up
    // to the end PartEnd finds for 200, and the rest follows in slices. A text of 1000 bytes or
    // less is shown whole.
    if (part > LoadSizes.Threshold && !Steps->Keeps(note->Serial()))
        part = EditorText::PartEnd(LoadedBytes, 0, LoadSizes.FirstPart);
    ShowDocument(
        left, note->Serial(), EditorText::FromNote(std::string_view(LoadedBytes).substr(0, part)));
    Edit->setAccessibleDescription(EditorText::FromNote(note->Title()));
    if (focus == TFocusAfter::Editor)
        Edit->setFocus(Qt::OtherFocusReason);
    // After ShowDocument, because BeginLoad works on the document the editor shows at that moment.
    if (part < LoadedBytes.size())
        BeginLoad(part);
    // A caret beyond the part shown has no place in the editor yet. While it waits in LoadCaret,
    // CommitNote leaves the stored caret alone, so switching away in mid-load does not lose it.
    if (note->Caret() <= part)
        RestoreCaret(note->Caret());
    else
        LoadCaret = note->Caret();
}

// The caret is a byte offset into LoadedBytes, so the editor must hold the text at least that far.
void TVelView::RestoreCaret(uint32_t caret)
{
    QTextCursor cursor = Edit->textCursor();
    cursor.setPosition(EditorText::EditorPosition(LoadedBytes, static_cast<int>(caret)));
    Edit->setTextCursor(cursor);
    // The caret's line becomes the first visible one; the scroll bar counts visual lines.
    const QTextBlock block = cursor.block();
    // Example: a paragraph whose first visual line is 10 and which wraps into three lines, with
    // the caret in the second, gives 10 + 1 = 11. Without a layout the paragraph's first line has
    // to do.
    int line = block.firstLineNumber();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0)
        line += layout->lineForTextPosition(cursor.positionInBlock()).lineNumber();
    Edit->verticalScrollBar()->setValue(line);
    Edit->viewport()->update();
}

void TVelView::BeginLoad(size_t from)
{
    LoadFrom = from;
    // The appended slices are no steps of their own, and nothing may change the text meanwhile.
    Edit->document()->setUndoRedoEnabled(false);
    Edit->setReadOnly(true);
    LoadTimer->start();
}

// Appends the bytes from LoadFrom up to end and moves LoadFrom there. Needs a load in progress.
void TVelView::AppendLoaded(size_t end)
{
    const TScopedValue updating(Updating, true);
    QTextCursor cursor(Edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(
        EditorText::FromNote(std::string_view(LoadedBytes).substr(*LoadFrom, end - *LoadFrom)));
    // The insertion marks the document as modified. If that stayed, the next CommitNote would
    // store the part loaded so far as the whole note.
    Edit->SetModified(false);
    LoadFrom = end;
}

// One turn of the load: it appends a slice and either asks for another turn or ends the load, so
// the timer runs no longer than there is text left.
void TVelView::LoadSlice()
{
    if (!Loading())
        return;
    // Whole lines only: text appended to the last line has Qt lay out all of that line again.
    AppendLoaded(EditorText::PartEnd(LoadedBytes, *LoadFrom, LoadSizes.Slice, true));
    if (*LoadFrom < LoadedBytes.size())
        LoadTimer->start();
    else
        EndLoad();
}

// Brings in the rest of the text at once. Does nothing when no load is running, so it can be
// called wherever the whole text is needed.
void TVelView::FinishLoad()
{
    if (!Loading())
        return;
    AppendLoaded(LoadedBytes.size());
    EndLoad();
}

void TVelView::EndLoad()
{
    // Copied first, because CancelLoad clears LoadCaret.
    const std::optional<uint32_t> caret = LoadCaret;
    CancelLoad();
    if (caret)
        RestoreCaret(*caret);
}

// Stops the load and leaves the rest of the text out; EndLoad uses it as well, when nothing is
// left to append. The editor's read-only state goes back to what the document says, which may have
// changed since BeginLoad.
void TVelView::CancelLoad()
{
    LoadTimer->stop();
    if (!Loading())
        return;
    LoadFrom.reset();
    LoadCaret.reset();
    Edit->document()->setUndoRedoEnabled(true);
    Edit->setReadOnly(Doc.IsReadOnly());
}

// The note's editor document, with its undo steps when it was visited before.
void TVelView::ShowDocument(uint32_t left, uint32_t serial, const QString& text)
{
    // There are three outcomes. If the history has a document for the note, it is swapped in. If
    // it has none and did not keep the one being left, that one is refilled and stays in the
    // editor. If it has none but kept the old one, a new document is shown and then filled.
    QTextDocument* leaving = Edit->document();
    const bool kept = Steps->Leave(left, leaving);
    QTextDocument* document = Steps->DocumentFor(serial, text);
    bool fill = false;
    if (!document && !kept) {
        Steps->Refill(leaving, text);
        document = leaving;
    } else if (!document) {
        // Filled once shown: the editor gives every line of a document it is handed a layout
        // object (some 300 bytes a line), but lays out the lines of one it shows only on demand.
        document = Steps->NewDocument(QString());
        fill = true;
    }
    if (document != leaving) {
        // Tab stops follow the editor's settings, whichever note's document it shows.
        QTextOption option = document->defaultTextOption();
        option.setTabStopDistance(leaving->defaultTextOption().tabStopDistance());
        document->setDefaultTextOption(option);
        Edit->setDocument(document);
        // The editor does not delete a document it gives up, so one the history did not keep is
        // deleted here, after the editor has let go of it.
        if (!kept)
            delete leaving;
    }
    if (fill)
        Steps->Refill(document, text);
    // A kept document may date from before a font change. Setting the font lays the text out
    // again, so it is done when the fonts differ.
    if (document->defaultFont() != Edit->font())
        document->setDefaultFont(Edit->font());
    // Refilling counts as a change to Qt, but the text is what the note already holds.
    Edit->SetModified(false);
}

void TVelView::ShowEmptyHint()
{
    QString hint;
    if (Doc.NoteCount() == 0)
        hint = QString::fromStdString(
            LoadText(Doc.IsReadOnly() ? IdsEmptyReadOnlyHint : IdsEmptyDocumentHint));
    if (Edit->placeholderText() != hint)
        Edit->setPlaceholderText(hint);
}

// Runs on each text change and leaves at once unless the user has put text into a document without
// notes. StartQueued keeps several changes before the queued call from starting several notes.
void TVelView::TypedWithoutNote()
{
    if (Current >= 0 || Updating || StartQueued || Doc.NoteCount() > 0 || Doc.IsReadOnly()
        || Edit->document()->isEmpty())
        return;
    // After the edit in hand is complete: the note's text replaces the editor's.
    StartQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { StartNote(); }, Qt::QueuedConnection);
}

void TVelView::StartNote()
{
    StartQueued = false;
    // Tested again because the event loop ran in between and a note may have arrived by now.
    if (Current >= 0 || Doc.NoteCount() > 0 || Doc.IsReadOnly())
        return;
    const QString typed = Edit->Text();
    EditorText::TNoteBytes text = EditorText::ToNote(typed);
    if (typed.isEmpty() || !text.Ok())
        return;
    // A pasted or dropped text with lines is titled by its first; typing starts "Untitled".
    const qsizetype lineEnd = typed.indexOf(u'\n');
    // Example: "Shopping\nmilk" has its line end at 8, so the title is "Shopping"; the note's text
    // still holds both lines. "milk" has no line end, and a text that begins with one has it at 0;
    // both leave firstLine empty.
    const QString firstLine
        = lineEnd > 0 ? typed.left(lineEnd).trimmed().left(MaxTitleChars) : QString();
    EditorText::TNoteBytes title = EditorText::ToNote(firstLine);
    if (firstLine.isEmpty() || !title.Ok())
        title.Bytes = LoadText(IdsUntitledNote);
    // The text is copied into the note, since the caret's byte offset is still worked out from it
    // below.
    auto note = std::make_unique<TVelNote>(std::move(title.Bytes), text.Bytes);
    note->SetCaret(
        static_cast<uint32_t>(EditorText::ByteOffset(text.Bytes, Edit->textCursor().position())));
    // Lives to the end of the function, so the step is open both while the note is added and while
    // the history is told its position.
    const TNotesHistory::TRecord step(*Steps);
    Steps->Added(Doc.AddNote(std::move(note)));
}

// Starts over from the document: clears the list, lets go of the current note without a commit,
// refills the list and selects a first note. When the filter lets no note through, NoteOf(0) is
// negative and note 0 goes into the editor without a row in the list.
void TVelView::FillTitleList()
{
    {
        const TScopedValue updating(Updating, true);
        Model->Clear();
    }
    SelectNote(-1);
    {
        const TScopedValue updating(Updating, true);
        Model->Fill();
    }
    // The first note shown: with a filter, the first it lets through.
    if (Doc.NoteCount() > 0)
        SelectNote(NoteOf(0) >= 0 ? NoteOf(0) : 0);
    UpdateStatus();
}

void TVelView::UpdateStatus()
{
    // Typing counts before it is committed, when the document itself may not be dirty yet.
    SetModifiedIndicator(Edit->IsModified() || Doc.IsDirty(), true);
    SetReadOnlyIndicator(Doc.IsReadOnly());
}

bool TVelView::ReplaceEditorSelection(std::string_view bytes)
{
    // The editor is read-only and incomplete during a load, so the load is finished before the
    // selection is replaced.
    FinishLoad();
    return Current >= 0 && Edit->ReplaceSelection(EditorText::FromNote(bytes));
}

void TVelView::RenameCurrentNote(std::string title)
{
    if (Current < 0)
        return;
    // Committed while Current still names the note: a rename can move it in the title order, and
    // NoteMoved then changes Current and may load the text again.
    CommitNote(false);
    Doc.RenameNote(Current, std::move(title));
}

bool TVelView::SetEditorText(std::string_view bytes)
{
    if (Current < 0)
        return false;
    FinishLoad();
    Edit->selectAll();
    return Edit->ReplaceSelection(EditorText::FromNote(bytes));
}

void TVelView::CutSelection()
{
    Edit->ProcessCommand(CM_EDITCUT);
}

void TVelView::CopySelection()
{
    Edit->ProcessCommand(CM_EDITCOPY);
}

void TVelView::PasteText()
{
    Edit->ProcessCommand(CM_EDITPASTE);
}

void TVelView::ShowWarning(std::string_view text)
{
    Desktop().Beep(MB_ICONEXCLAMATION);
    ShowMessage(Desktop(), text, MB_OK | MB_ICONEXCLAMATION);
}

void TVelView::ShowInfo(std::string_view text)
{
    Desktop().Beep(MB_ICONINFORMATION);
    ShowMessage(Desktop(), text, MB_OK | MB_ICONINFORMATION);
}

void TVelView::ApplyEditorSettings()
{
    Edit->SetTabSize(EditorConfig.TabSize);
    Layout();
    TQtFontWindow listWindow(*List);
    ApplyPendingFont(EditorConfig.TitleFont, EditorConfig.NewTitleFont, listWindow);
    TQtFontWindow editWindow(*Edit);
    ApplyPendingFont(EditorConfig.TextFont, EditorConfig.NewTextFont, editWindow);
    update();
}

std::string TVelView::EditorBytes() const
{
    // An unchanged editor gives back the very bytes it was loaded from, lone CR or LF included.
    return Edit->IsModified() ? EditorText::ToNote(Edit->Text()).Bytes : LoadedBytes;
}

// The bytes of the editor's text, converted once and kept until something changes. The view points
// into EditedBytes or LoadedBytes, so it must not be held across an edit, a commit or the loading
// of another note. Positions is built for the same bytes and is valid as long as they are.
std::string_view TVelView::EditorView() const
{
    const bool modified = Edit->IsModified();
    // Text changes reset ViewValid through textChanged. The flag and the document are compared as
    // well, because they choose which bytes are meant and can change without that signal.
    if (!ViewValid || ViewModified != modified || ViewDocument != Edit->document()) {
        EditedBytes = modified ? EditorText::ToNote(Edit->Text()).Bytes : std::string();
        Positions.Build(modified ? EditedBytes : LoadedBytes);
        ViewValid = true;
        ViewModified = modified;
        ViewDocument = Edit->document();
    }
    return modified ? std::string_view(EditedBytes) : std::string_view(LoadedBytes);
}

void TVelView::ForgetEditorView()
{
    ViewValid = false;
    EditedBytes = std::string(); // a big note's copy goes as soon as it is stale
}

bool TVelView::EditorModified() const
{
    return Current >= 0 && Edit->IsModified();
}

void TVelView::SetForms(TKSearchForms* forms, TAutodialForms* autodialForms)
{
    Dialogs->SetForms(forms, autodialForms);
}

void TVelView::SetClipboard(TKTextClipboard* clipboard)
{
    Commands->SetClipboard(clipboard);
}

int TVelView::NoteCount() const
{
    return static_cast<int>(Doc.NoteCount());
}

std::string_view TVelView::NoteTitle(int index) const
{
    const TVelNote* note = Doc.GetNote(index);
    return note ? std::string_view(note->Title()) : std::string_view();
}

std::string_view TVelView::NoteText(int index) const
{
    const TVelNote* note = Doc.GetNote(index);
    return note ? std::string_view(note->Text()) : std::string_view();
}

bool TVelView::IsReadOnly() const
{
    return Doc.IsReadOnly();
}

bool TVelView::HoldsSecrets() const
{
    return Doc.IsEncrypted();
}

// The offsets count bytes of the note, while the editor's cursor counts its own positions; the two
// part wherever a character takes more than one byte.
TKSearchTarget::TSelection TVelView::Selection() const
{
    const std::string_view bytes = EditorView();
    const QTextCursor cursor = Edit->textCursor();
    return { Positions.ByteOffset(bytes, cursor.selectionStart()),
        Positions.ByteOffset(bytes, cursor.selectionEnd()) };
}

void TVelView::SetSelection(int start, int end)
{
    // The offsets may lie beyond the part loaded so far.
    FinishLoad();
    const std::string_view bytes = EditorView();
    QTextCursor cursor = Edit->textCursor();
    cursor.setPosition(Positions.EditorPosition(bytes, start));
    // KeepAnchor makes start the anchor and end the caret; with both equal the selection is empty.
    cursor.setPosition(Positions.EditorPosition(bytes, end, end > start), QTextCursor::KeepAnchor);
    Edit->setTextCursor(cursor);
    Edit->ensureCursorVisible();
}

void TVelView::ReplaceEditorText(std::string_view text, TSelection selection)
{
    if (Current < 0)
        return;
    // The selection is given in offsets of the new text, so the text must go in first.
    ReplaceWholeText(text);
    SetSelection(selection.Start, selection.End);
}

// Selects the whole document and inserts over it, where setPlainText would throw the undo steps
// away. The edit block makes it a single step. The text stays uncommitted, so the caller has to
// commit if the document is to have it.
void TVelView::ReplaceWholeText(std::string_view bytes)
{
    FinishLoad();
    QTextCursor cursor(Edit->document());
    cursor.select(QTextCursor::Document);
    cursor.beginEditBlock();
    cursor.insertText(EditorText::FromNote(bytes));
    cursor.endEditBlock();
    Edit->setTextCursor(cursor);
    Edit->SetModified(true);
}

// The editor's note goes through the editor, so its own undo steps stay its own; the others
// reach the document in one batch, with their steps for the Replace All's one undo step.
void TVelView::StoreNoteTexts(std::vector<TNoteText>& texts)
{
    if (Doc.IsReadOnly())
        return;
    CommitNote(false);
    std::vector<TVelDocument::TNewText> others;
    others.reserve(texts.size());
    for (TNoteText& note : texts) {
        // A position that names no note is passed over, and the rest are still stored.
        if (!Doc.GetNote(note.Position))
            continue;
        // The caret is set in the editor before the commit, because CommitNote takes the caret
        // from there and would otherwise store the one the replacement left behind.
        if (note.Position == Current) {
            ReplaceWholeText(note.Text);
            const int caret = static_cast<int>(note.Caret);
            SetSelection(caret, caret);
            CommitNote(false);
            continue;
        }
        // The history is told before the note's caret and text change, as in CommitNote.
        Steps->Changing(note.Position);
        Doc.SetNoteCaret(note.Position, note.Caret);
        // The text is moved out, so the caller's entries for these notes are spent afterwards.
        others.push_back({ note.Position, std::move(note.Text) });
    }
    const TScopedValue committing(Committing, true);
    Doc.SetNoteTexts(std::move(others));
}

void TVelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void TVelView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The view itself takes no typing, so it passes the focus on with its reason. With the editor
    // disabled the focus stays here.
    if (Edit->isEnabled())
        Edit->setFocus(event->reason());
}

void TVelView::Layout()
{
    const int listSize = std::clamp(EditorConfig.ListSize, 0, 100);
    const int right = width();
    const int bottom = height();
    // Example: at a height of 400 and a ListSize of 25 the split is at 100. A filter box 24 high
    // leaves the list 76, and the editor gets the lower 300. When the split is smaller than the
    // filter box, the box is cut to fit and the list gets no height.
    const int split = MulDiv(bottom, listSize, 100);
    const int filterHeight = std::min(FilterBox->sizeHint().height(), split);
    FilterBox->setGeometry(0, 0, right, filterHeight);
    List->setGeometry(0, filterHeight, right, split - filterHeight);
    Edit->setGeometry(0, split, right, bottom - split);
    Split->setGeometry(0, split - TSplitBar::Thickness / 2, right, TSplitBar::Thickness);
    // The bar lies across the border and overlaps both list and editor, so it must be on top to
    // get the mouse.
    Split->raise();
}

void TVelView::SplitDragged(int y)
{
    // Without a height there is nothing to divide by.
    if (height() <= 0)
        return;
    // Example: y = 130 at a height of 400 is 32.5 percent, rounded to 33. If the limits allow it,
    // Layout then puts the split at 132, so the bar moves in whole percents and not by the pixel.
    const int percent = static_cast<int>(std::lround(100.0 * y / height()));
    const int listSize = std::clamp(percent, int(MinListSize), int(MaxListSize));
    if (listSize == EditorConfig.ListSize)
        return;
    EditorConfig.ListSize = listSize;
    Layout();
}

// Rows count what the list shows, positions count the document's notes. With notes 2 and 5 shown,
// RowOf(5) is 1 and NoteOf(1) is 5. A note without a row gives a negative number.
int TVelView::RowOf(int index) const
{
    return index < 0 ? -1 : Shown->RowOf(index);
}

int TVelView::NoteOf(int row) const
{
    return Shown->SourceRowOf(row);
}

void TVelView::ShowFilteredRows()
{
    const std::vector<int>& matches = Filter->Apply(*this, FilterBox->Text(), FilterBox->Scope());
    {
        const TScopedValue updating(Updating, true);
        // No value means that no filter is active and all rows show; an empty vector means that a
        // filter is active and nothing matches.
        Shown->SetRows(Filter->Active() ? std::optional<std::vector<int>>(matches) : std::nullopt);
    }
    List->SetSelectedIndex(RowOf(Current));
}

void TVelView::ApplyFilter()
{
    ShowFilteredRows();
    // The current note stays when shown (and in the editor even when no title matches).
    const std::vector<int>& matches = Filter->Matches();
    if (Filter->Active() && !matches.empty() && RowOf(Current) < 0) {
        // The typing has to reach the document before the first match replaces it in the editor.
        CommitNote(false);
        // The focus stays where it is, so the user can go on typing in the filter box.
        SelectNote(matches.front(), TFocusAfter::Unchanged);
    }
}

int TVelView::MoveTarget(int command) const
{
    const int count = NoteCount();
    const std::vector<int>& shown = Filter->Matches();
    // A filter without matches would leave nowhere to go, so the commands then walk through all
    // notes.
    if (!Filter->Active() || shown.empty()) {
        switch (command) {
        case CM_NOTEFIRST:
            return count > 0 ? 0 : -1;
        case CM_NOTELAST:
            return count - 1;
        case CM_NOTENEXT:
            // With five notes, Next goes from 4 to 0; with no current note, -1 + 1 gives the
            // first.
            return count > 0 ? (Current + 1) % count : -1;
        default:
            return Current == 0 ? count - 1 : Current - 1;
        }
    }
    // Next and Previous wrap around the shown notes, from wherever the current note is.
    const auto after = std::upper_bound(shown.begin(), shown.end(), Current);
    // Example: with notes 2, 5 and 9 shown and 5 current, Next finds 9 and Previous 2. From the
    // hidden note 6, Next also finds 9, but Previous finds 5. Both searches need the matches in
    // ascending order.
    const auto at = std::lower_bound(shown.begin(), shown.end(), Current);
    switch (command) {
    case CM_NOTEFIRST:
        return shown.front();
    case CM_NOTELAST:
        return shown.back();
    case CM_NOTENEXT:
        return after != shown.end() ? *after : shown.front();
    default:
        return at != shown.begin() ? *(at - 1) : shown.back();
    }
}

// The first shown note at or after index, or else the last one shown: with 2, 5 and 9 shown, 6
// gives 9 and so does 10. Without matches the index comes back unchanged, be it -1.
int TVelView::ShownNear(int index) const
{
    const std::vector<int>& matches = Filter->Matches();
    if (!Filter->Active() || matches.empty())
        return index;
    const auto it = std::lower_bound(matches.begin(), matches.end(), index);
    return it != matches.end() ? *it : matches.back();
}

void TVelView::ApplyFonts()
{
    if (EditorConfig.TitleFont && EditorConfig.TitleFont->IsUsable())
        ApplyFontToWidget(*EditorConfig.TitleFont, *List);
    if (EditorConfig.TextFont && EditorConfig.TextFont->IsUsable())
        ApplyFontToWidget(*EditorConfig.TextFont, *Edit);
}

void TVelView::WritePosition()
{
    if (TStatusGadgets* gadgets = Wired->StatusGadgets)
        gadgets->SetPositionText(
            QString::asprintf("%u/%u", unsigned(Current + 1), Doc.NoteCount()));
}

void TVelView::SetModifiedIndicator(bool on, bool force)
{
    // force writes the text even when the state has not changed, for calls that must bring the
    // gadget in line whatever it shows.
    if (on == ModifiedShown && !force)
        return;
    ModifiedShown = on;
    if (TStatusGadgets* gadgets = Wired->StatusGadgets)
        gadgets->SetModifiedText(on ? QStringLiteral("#") : QString());
}

void TVelView::SetReadOnlyIndicator(bool on)
{
    if (TStatusGadgets* gadgets = Wired->StatusGadgets)
        gadgets->SetReadOnlyText(on ? QStringLiteral("RO") : QString());
    // A running load keeps the editor read-only even when the document allows writing; CancelLoad
    // asks the document again afterwards.
    Edit->setReadOnly(on || Loading());
    ShowEmptyHint();
}

void TVelView::UserSelected(int index)
{
    // Selections that the view makes in the list itself arrive with Updating set and must not
    // commit or load anything.
    if (Updating || index < 0)
        return;
    CommitNote(false);
    SelectNote(index, List->KeepsFocus() ? TFocusAfter::Unchanged : TFocusAfter::Editor);
}

// When the document reports a change, its positions have already shifted. Current must take its
// new number before the commit, or the typing would be written to a neighbouring note.
void TVelView::CommitMoved(int position)
{
    if (Current < 0)
        return;
    SetCurrent(position);
    CommitNote(false);
}

void TVelView::SetCurrent(int index)
{
    Current = index;
    // The key is taken along with the position so that both name the same note. After a reload the
    // position no longer counts and NotesReloaded looks for the key.
    CurrentKey = Doc.KeyOf(index);
}

// For changes that leave the editor's note in place: the list's row and the position text are
// renewed, while the text, caret and undo steps are not touched.
void TVelView::KeepCurrent()
{
    {
        const TScopedValue updating(Updating, true);
        List->SetSelectedIndex(RowOf(Current));
    }
    WritePosition();
}

void TVelView::NoteAdded(int position)
{
    if (!Steps->OwnChange())
        Steps->ChangedOutside();
    // Example: with note 3 current, an insertion at 2 or 3 makes it 4, and one at 4 leaves it at
    // 3.
    CommitMoved(Current >= position ? Current + 1 : Current);
    {
        const TScopedValue updating(Updating, true);
        Model->NoteInserted(position);
    }
    // While OutsideChanges is above zero the user keeps the note in hand; otherwise the view goes
    // to the added note.
    if (OutsideChanges > 0 && Current >= 0)
        KeepCurrent();
    else
        SelectNote(position);
    SetModifiedIndicator(true);
}

void TVelView::NoteDeleted(int position)
{
    if (!Steps->OwnChange())
        Steps->ChangedOutside();
    // Worked out before Current shifts. With 4 current and 3 deleted, Current becomes 3, and a
    // comparison made afterwards would take it for the deleted note.
    const bool keep = OutsideChanges > 0 && Current >= 0 && Current != position;
    // The deleted note itself is not committed: its position now belongs to another note or to
    // none.
    if (Current != position)
        CommitMoved(Current > position ? Current - 1 : Current);
    {
        const TScopedValue updating(Updating, true);
        Model->NoteRemoved(position);
    }
    // This is the count after the deletion. With five notes left, deleting position 2 selects the
    // note that moved up to 2, and deleting the last, position 5, selects 4.
    const int count = NoteCount();
    if (keep)
        KeepCurrent();
    else if (count > 0)
        SelectNote(ShownNear(position < count ? position : position - 1));
    else
        SelectNote(-1);
    SetModifiedIndicator(true);
}

void TVelView::NoteMoved(int oldPosition, int newPosition)
{
    if (!Steps->OwnChange())
        Steps->ChangedOutside();
    const bool keep = OutsideChanges > 0 && Current >= 0;
    if (Current == oldPosition) {
        CommitMoved(newPosition);
    } else if (Current >= 0) {
        // The move is followed as a removal and then an insertion. From 1 to 4 with 3 current: the
        // removal gives 2, which is below 4 and stays. From 4 to 1 with 2 current: the removal
        // leaves 2, and the insertion at 1 makes it 3.
        int shifted = Current > oldPosition ? Current - 1 : Current;
        CommitMoved(shifted >= newPosition ? shifted + 1 : shifted);
    }
    {
        const TScopedValue updating(Updating, true);
        // newPosition counts the notes without the moved one, so the removal has to come first.
        Model->NoteRemoved(oldPosition);
        Model->NoteInserted(newPosition);
    }
    // The renamed note's text is unchanged, so even the current one needs no reload.
    if (keep)
        KeepCurrent();
    else
        SelectNote(newPosition);
    SetModifiedIndicator(true);
}

void TVelView::NotesReloaded()
{
    // The comparisons below need the editor to hold the whole text, and what it shows is read off
    // before the list is refilled.
    FinishLoad();
    const bool editorChanged = EditorModified();
    const QTextCursor cursor = Edit->textCursor();
    const int anchor = cursor.anchor();
    const int caret = cursor.position();
    const int editorScroll = Edit->verticalScrollBar()->value();
    const int listScroll = List->verticalScrollBar()->value();
    const TNoteKey key = CurrentKey;
    const int previous = Current;
    // Until the list is refilled the old positions mean nothing.
    Current = -1;
    {
        const TScopedValue updating(Updating, true);
        Model->Fill();
    }
    const int count = NoteCount();
    int target = key.Serial != 0 ? FindAgain(key) : -1;
    const bool same = target >= 0;
    // The note is gone, so the view goes to where its title would stand. With "Apple" and "Cherry"
    // left, "Banana" gives place 1; "Zebra" gives 2, which is brought down to 1. Without a key the
    // old position is used, held within the range.
    if (!same && count > 0)
        target = key.Serial != 0 ? std::min(TitlePlace(key.Title), count - 1)
                                 : std::clamp(previous, 0, count - 1);
    if (!same && editorChanged && !Doc.IsReadOnly()) {
        // The other version removed the note being typed in: it comes back with the typing,
        // which was never the document's to lose.
        if (EditorText::TNoteBytes typed = EditorText::ToNote(Edit->Text()); typed.Ok()) {
            // Current is -1 here, so the NoteAdded that follows commits nothing and loads the
            // restored note, even while OutsideChanges is above zero. That completes the
            // selection, hence the return.
            Doc.AddNote(std::make_unique<TVelNote>(key.Title, std::move(typed.Bytes)));
            return;
        }
    }
    // target is still -1 when no notes are left.
    if (!same || target < 0) {
        SelectNote(ShownNear(target), TFocusAfter::Unchanged);
    } else {
        const TScopedValue updating(Updating, true);
        // Takes the note's new key as well, so that the next reload looks for the right one.
        SetCurrent(target);
        List->SetSelectedIndex(RowOf(target));
        const std::string& text = Doc.GetNote(target)->Text();
        // Typing not yet committed stays in the editor for its note; an unchanged note keeps
        // the editor, its undo history and all, as it is.
        if (!editorChanged && text != LoadedBytes) {
            LoadedBytes = text;
            ForgetEditorView();
            Edit->setPlainText(EditorText::FromNote(LoadedBytes));
            Edit->SetModified(false);
            QTextCursor kept = Edit->textCursor();
            // characterCount() includes the closing paragraph separator: "abc" counts 4 and its
            // last position is 3. The new text may be shorter, so the old anchor and caret are
            // held to that end.
            const int end = static_cast<int>(Edit->document()->characterCount()) - 1;
            kept.setPosition(std::min(anchor, end));
            kept.setPosition(std::min(caret, end), QTextCursor::KeepAnchor);
            Edit->setTextCursor(kept);
            // After the cursor, since setting that may scroll the editor.
            Edit->verticalScrollBar()->setValue(editorScroll);
            Edit->viewport()->update();
        }
        WritePosition();
    }
    // Refilling the list and selecting a row can both scroll it, so its old place is restored
    // last.
    List->verticalScrollBar()->setValue(listScroll);
    UpdateStatus();
}

// Tries the key first, then the title. Of several notes with that title, the one whose text equals
// LoadedBytes wins, or else the first. LoadedBytes must therefore still hold the text from before
// the reload. The result is -1 when the title is gone too.
int TVelView::FindAgain(const TNoteKey& key) const
{
    if (const int found = Doc.Find(key); found >= 0)
        return found;
    const int count = NoteCount();
    int first = TitlePlace(key.Title);
    if (first >= count || Doc.GetNote(first)->Title() != key.Title)
        return -1;
    for (int i = first; i < count && Doc.GetNote(i)->Title() == key.Title; ++i)
        if (Doc.GetNote(i)->Text() == LoadedBytes)
            return i;
    return first;
}

// Finds the first note whose title does not sort before the given one, or the note count when they
// all do. The notes must be in CompareTitles order. Example: among A, C, C, E the search for C
// tries 2, 1 and 0 and ends at 1, the first of the equals.
int TVelView::TitlePlace(std::string_view title) const
{
    int low = 0;
    int high = NoteCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CompareTitles(Doc.GetNote(middle)->Title(), title) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
