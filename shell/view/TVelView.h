// The notes view: the filter box and title list across the top and the editor of the current
// note below,
// kept in step with the document. The list has one row per note; the editor shows the current
// note's text as last loaded plus the user's uncommitted edits, which reach the note only
// through CommitNote. The document's notifications keep list, editor and status gadgets right;
// the note commands live in TNoteCommands, the dialogs' in TViewDialogs. The view owns its
// children, never the document.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "document/TVelDocument.h"
#include "search/TKSearchTarget.h"
#include "shell/base/TViewWindow.h"
#include "shell/view/TEditorTextAdapter.h"

class QResizeEvent;
class QTimer;
class TAutodialForms;
class TEdit64;
class TKListBox;
class TKSearchForms;
class TKTextClipboard;
class TNoteCommands;
class TNoteListModel;
class TNotesHistory;
class TSplitBar;
class TTitleFilterBar;
class TTitleFilterModel;
class TNoteFilter;
class TViewDialogs;
struct TShellWiring;

class TVelView : public TViewWindow, public TKSearchTarget {
public:
    // wiring: the program's (not owned, outlives the view); null gives the view an empty one of
    // its own (no add-ons, help, gadgets or Page Setup; password forms over the view).
    TVelView(TVelDocument& doc, QWidget* parent, TShellWiring* wiring = nullptr);
    ~TVelView() override;

    static constexpr const char* ViewName = "Vel View";
    // Titles from the Add and Rename prompts, in the editor's UTF-16 units.
    static constexpr int MaxTitleChars = static_cast<int>(NoteTitleMaxChars);

    TShellWiring& Wiring() const { return *Wired; }

    bool Notify(int event, std::intptr_t item) override;
    // Read only: the editor's modified flag, caret and undo history stay as they are.
    std::optional<TPendingText> PendingText() const override;
    bool ProcessCommand(int id) override;
    bool EnableCommand(TCommandEnabler& ce) override;

    void CommitNote(bool force);
    // Where First, Last, Next and Previous note go from the current note, among the notes the
    // list shows (every note, or those the filter lets through); -1 for nowhere.
    int MoveTarget(int command) const;
    enum class TFocusAfter { Editor, Unchanged };
    void SelectNote(int index, TFocusAfter focus = TFocusAfter::Editor);
    // The current note is in the list: a filter that hides it is cleared.
    void RevealCurrent();
    void FillTitleList();
    void UpdateStatus();
    // Replaces the editor's selection (no undo); false when the note's limit refuses it.
    bool ReplaceEditorSelection(std::string_view bytes);
    void RenameCurrentNote(std::string title);
    bool SetEditorText(std::string_view bytes);
    void CutSelection();
    void CopySelection();
    void PasteText();
    void ShowWarning(std::string_view text);
    void ShowInfo(std::string_view text);
    // Between these, changes to the notes come from another program: the user's note stays
    // current with its caret, scroll and focus, and the list updates around it.
    void BeginOutsideChange() { ++OutsideChanges; }
    void EndOutsideChange() { --OutsideChanges; }
    // After a confirmed Editor Setup: tab stops, layout, then the pending fonts take over.
    void ApplyEditorSettings();

    // A note over Threshold bytes reaches the editor in parts, so its first screen paints at
    // once: FirstPart bytes (cut at a line end) right away, the rest in slices of Slice bytes
    // from the event loop. Until the last slice the editor is read only and has no undo.
    struct TLoadSizes {
        size_t Threshold = 2 << 20;
        size_t FirstPart = 256 << 10;
        size_t Slice = 2 << 20;
    };
    void SetLoadSizes(TLoadSizes sizes) { LoadSizes = sizes; }
    // Whether the editor still lacks a part of the current note.
    bool Loading() const { return LoadFrom.has_value(); }
    // Puts the rest of the current note into the editor now.
    void FinishLoad();

    TVelDocument& Document() const { return Doc; }
    int CurrentIndex() const { return Current; }
    uint32_t CurrentSerial() const { return CurrentKey.Serial; }
    TNotesHistory& History() const { return *Steps; }
    // The editor's document changed its modified flag.
    void EditorModificationChanged(bool changed);
    TEdit64& Editor() const { return *Edit; }
    TKListBox& TitleList() const { return *List; }
    TTitleFilterBar& FilterBar() const { return *FilterBox; }
    // The editor's text as note bytes; exactly the loaded bytes while unchanged.
    std::string EditorBytes() const;
    // The same without a copy, valid until the editor's text changes; converted once per change.
    std::string_view EditorView() const;
    bool EditorModified() const;

    // Replace the Qt search and autodial forms and the system clipboard (tests); not owned,
    // null restores.
    void SetForms(TKSearchForms* forms, TAutodialForms* autodialForms);
    void SetClipboard(TKTextClipboard* clipboard);

    // TKSearchTarget: positions are bytes of EditorBytes().
    int NoteCount() const override;
    std::string_view NoteTitle(int index) const override;
    std::string_view NoteText(int index) const override;
    bool IsReadOnly() const override;
    bool HoldsSecrets() const override;
    int CurrentNote() const override { return Current; }
    void Commit() override { CommitNote(false); }
    void MakeCurrent(int index) override { SelectNote(index); }
    std::string EditorText() const override { return EditorBytes(); }
    std::string_view EditorTextView() const override { return EditorView(); }
    TSelection Selection() const override;
    void SetSelection(int start, int end) override;
    void ReplaceSelection(std::string_view text) override { ReplaceEditorSelection(text); }
    void ReplaceEditorText(std::string_view text, TSelection selection) override;
    void StoreNoteTexts(std::vector<TNoteText>& texts) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void Layout();
    // The split bar was dragged to y: the list takes that share of the height, in whole percent.
    void SplitDragged(int y);
    // Shows the notes the filter box lets through; the current note stays when it is among them,
    // else the first of them becomes current.
    void ApplyFilter();
    // The filter's rows in the list, without changing the current note.
    void ShowFilteredRows();
    // The first note at or after index that the filter shows, else the last shown; index
    // itself without a filter or when nothing is shown.
    int ShownNear(int index) const;
    // The list's row of note index (-1 when the filter hides it), and the note of a row.
    int RowOf(int index) const;
    int NoteOf(int row) const;
    void ApplyFonts();
    void WritePosition();
    void SetModifiedIndicator(bool on, bool force = false);
    void SetReadOnlyIndicator(bool on);
    void UserSelected(int index);
    // Commits the current note when it now sits at position (after a change of the set of
    // notes that no command committed first, as from automation).
    void CommitMoved(int position);
    // After a change from outside: the list's selection and the position follow the current note.
    void KeepCurrent();
    void NoteAdded(int position);
    void NoteDeleted(int position);
    void NoteMoved(int oldPosition, int newPosition);
    // The whole list was read again (another writer's file) or merged: the same note stays
    // current when it is still there, with the editor's caret and both scroll positions; else
    // the note now nearest its place in the title order.
    void NotesReloaded();
    // Where the note the key names is now: the note itself, else the first of its title (the
    // one of the text the editor was loaded from, if any); -1 when no note has that title.
    int FindAgain(const TNoteKey& key) const;
    // The first position whose title does not sort before title.
    int TitlePlace(std::string_view title) const;
    void SetCurrent(int index);
    void ShowDocument(uint32_t left, uint32_t serial, const QString& text);
    // With no note, the editor's place says how to begin; typing there starts the first note.
    void ShowEmptyHint();
    void TypedWithoutNote();
    void StartNote();
    bool ProcessUndo(int command);
    bool CanUndo(int command) const;
    // The editor's text or the loaded bytes changed: EditorView converts again when next asked.
    void ForgetEditorView();
    // The editor's whole text replaced as one undo step, past the typing limit if need be.
    void ReplaceWholeText(std::string_view bytes);
    // Puts the note at index (none when -1) into the list's selection and the editor.
    void LoadNote(int index, TFocusAfter focus);
    // The caret goes to byte offset caret of the loaded note, its line the first one shown.
    void RestoreCaret(uint32_t caret);
    // The editor holds LoadedBytes up to from: the rest follows from the event loop.
    void BeginLoad(size_t from);
    // Appends LoadedBytes from LoadFrom up to end to the editor.
    void AppendLoaded(size_t end);
    void LoadSlice();
    void EndLoad();
    // The rest is not loaded: the editor's document is about to be replaced.
    void CancelLoad();

    TVelDocument& Doc;
    std::unique_ptr<TShellWiring> OwnWiring; // only without the program's
    TShellWiring* Wired;
    TKListBox* List;
    TEdit64* Edit;
    TSplitBar* Split;
    TTitleFilterBar* FilterBox;
    TNoteListModel* Model;
    TTitleFilterModel* Shown;
    std::unique_ptr<TNoteFilter> Filter;
    std::unique_ptr<TViewDialogs> Dialogs;
    std::unique_ptr<TNoteCommands> Commands;
    std::unique_ptr<TNotesHistory> Steps;
    int Current = -1;
    // The current note, to find it again once the document's notes were replaced.
    TNoteKey CurrentKey;
    bool ModifiedShown = false;
    int OutsideChanges = 0;
    bool Updating = false; // list changes made by the program, not the user
    bool Committing = false; // the editor's text is being stored in its note
    bool StartQueued = false; // typing without a note is to become one
    std::string LoadedBytes; // the note's text as loaded, for an exact round trip
    TLoadSizes LoadSizes;
    std::optional<size_t> LoadFrom; // while loading: the bytes of LoadedBytes in the editor
    std::optional<uint32_t> LoadCaret; // the note's caret, beyond the part loaded so far
    QTimer* LoadTimer;
    // EditorView's conversion of the modified editor and the index of its positions; valid
    // while ViewValid, for the document and modified state it was made from.
    mutable std::string EditedBytes;
    mutable EditorText::TPositionIndex Positions;
    mutable bool ViewValid = false;
    mutable bool ViewModified = false;
    mutable const void* ViewDocument = nullptr;
};
