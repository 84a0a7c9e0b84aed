// What the search commands need of the notes view and its document: the notes in list order,
// the current note, the editor's text and selection, committing and changing the current note.
// The notes view implements it; tests use an in-memory one. Positions are byte offsets into
// the editor's UTF-8 text (the notes view converts them to and from the editor's characters).
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

class TKSearchTarget {
public:
    struct TSelection {
        int Start;
        int End; // equal to Start when nothing is selected
    };

    virtual ~TKSearchTarget() = default;

    virtual int NoteCount() const = 0;
    // Note i's stored title and text (without the editor's uncommitted changes); valid until
    // the notes change.
    virtual std::string_view NoteTitle(int index) const = 0;
    virtual std::string_view NoteText(int index) const = 0;
    virtual bool IsReadOnly() const = 0;
    // Whether the notes are secret (an encrypted document): what is typed to search them is
    // then kept in memory only, never in the settings file.
    virtual bool HoldsSecrets() const { return false; }

    // Index of the note the editor shows, or -1.
    virtual int CurrentNote() const = 0;
    // Stores the editor's text and caret into the current note (only if it was modified).
    virtual void Commit() = 0;
    // Selects note i in the title list and loads its text into the editor.
    virtual void MakeCurrent(int index) = 0;

    // The editor's whole text, as edited.
    virtual std::string EditorText() const = 0;
    // The same, valid until the editor changes: a target that keeps it converted gives it
    // without a copy, so that each Find Next does not copy a big note.
    virtual std::string_view EditorTextView() const
    {
        ViewCopy = EditorText();
        return ViewCopy;
    }
    virtual TSelection Selection() const = 0;
    virtual void SetSelection(int start, int end) = 0;
    // Replaces the selection; the caret then stands after the inserted text, nothing selected.
    // Refused (with a beep) when the editor would hold more than EditorCapacity() bytes.
    virtual void ReplaceSelection(std::string_view text) = 0;

    // The most bytes the editor holds.
    virtual size_t EditorCapacity() const { return std::numeric_limits<size_t>::max(); }
    // The editor's whole text replaced at once, then the selection set: Replace All's one
    // update of a note after working on its bytes.
    virtual void ReplaceEditorText(std::string_view text, TSelection selection)
    {
        SetSelection(0, static_cast<int>(EditorText().size()));
        ReplaceSelection(text);
        SetSelection(selection.Start, selection.End);
    }

private:
    mutable std::string ViewCopy; // EditorTextView's, for targets that keep no text
};
