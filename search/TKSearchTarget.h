// What the search commands need of the notes view and its document: the notes in list order,
// the current note, the editor's text and selection, committing and changing the current note,
// and storing the texts of many notes at once.
// The notes view implements it; tests use an in-memory one. Positions are byte offsets into
// the editor's UTF-8 text (the notes view converts them to and from the editor's characters).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // The editor may refuse it as it refuses typing (a note's length limit).
    virtual void ReplaceSelection(std::string_view text) = 0;

    // The editor's whole text replaced at once, then the selection set: Replace All's one
    // update of the note it ends in, which no typing limit may refuse.
    virtual void ReplaceEditorText(std::string_view text, TSelection selection)
    {
        SetSelection(0, static_cast<int>(EditorText().size()));
        ReplaceSelection(text);
        SetSelection(selection.Start, selection.End);
    }

    // A note's new text from Replace All, with the caret after its last replacement.
    struct TNoteText {
        int Position;
        std::string Text;
        uint32_t Caret;
    };
    // Replace All's texts of the notes it passed through, stored at once as one change of the
    // notes: titles stay, the current note's editor text is stored first.
    virtual void StoreNoteTexts(std::vector<TNoteText>& texts)
    {
        const int current = CurrentNote();
        Commit();
        for (TNoteText& note : texts) {
            MakeCurrent(note.Position);
            const int caret = static_cast<int>(note.Caret);
            ReplaceEditorText(note.Text, { caret, caret });
            Commit();
        }
        if (!texts.empty() && current >= 0)
            MakeCurrent(current);
    }

private:
    mutable std::string ViewCopy; // EditorTextView's, for targets that keep no text
};
