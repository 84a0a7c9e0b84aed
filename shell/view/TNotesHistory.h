// The notes view's undo history: one line of steps for the whole document, undone and redone in
// the order they were made. A step is either the editor's (kept in the QTextDocument of the note
// it was typed in, which outlives a visit to another note) or a change of whole notes (Add,
// Delete, Rename, Duplicate, Cut, Paste, a Replace All across notes), kept as the notes' states
// before and after. Back at the step where the document was saved, it is clean again. Owned by
// the view; the editor documents it keeps are the editor's children.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class QTextDocument;
class TEdit64;
class TVelDocument;
class TVelView;

class TNotesHistory {
public:
    TNotesHistory(TVelView& view, TVelDocument& doc, TEdit64& edit);
    ~TNotesHistory();

    // The editor document kept from the last visit to the note with this serial, when it still
    // holds the note's text; else null.
    QTextDocument* DocumentFor(uint32_t serial, const QString& text);
    QTextDocument* NewDocument(const QString& text);
    // Whether a document is kept for the note with this serial.
    bool Keeps(uint32_t serial) const { return Kept.count(serial) > 0; }
    // A document not kept takes another note's text, without steps.
    void Refill(QTextDocument* document, const QString& text);
    // The note with this serial is left: its document is kept while it has steps to undo (true).
    bool Leave(uint32_t serial, QTextDocument* document);

    // While one lives, the note commands' changes are recorded as one step.
    class TRecord {
    public:
        explicit TRecord(TNotesHistory& history);
        ~TRecord();
        TRecord(const TRecord&) = delete;
        TRecord& operator=(const TRecord&) = delete;

    private:
        TNotesHistory& History;
    };
    // Inside a record: the note at position is about to change or go; the note now at position
    // was added.
    void Changing(int position);
    void Added(int position);
    bool Recording() const { return Records > 0; }
    // Whether the document's notes are being changed by the history itself or a record.
    bool OwnChange() const { return Records > 0 || Replaying; }

    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();

    // The document was saved (or read): this step is its clean state.
    void Saved();
    // The notes changed in a way the history does not hold (another writer, automation).
    void ChangedOutside();
    // Every step is forgotten.
    void Clear();
    // The current note was read again under a new serial (from, now the view's): its steps
    // stay its own.
    void RenumberCurrent(uint32_t from);

private:
    struct TState {
        std::string Title, Text;
    };
    struct TChange {
        uint32_t Serial; // the note while it exists
        std::string Title; // its title now, to find it
        std::optional<TState> Before, After; // nullopt: not in the document
        int EditorSteps = 0; // of its editor document that made the change
    };
    struct TStep {
        uint32_t EditorSerial = 0; // non-zero: a step of this note's editor document
        std::vector<TChange> Changes;
    };

    void EditorStepsAdded();
    void Push(TStep step);
    void EndRecord();
    bool ApplyEditor(const TStep& step, bool redo);
    void ApplyNotes(TStep& step, bool redo);
    void FollowText(const TChange& change, const std::string& text, bool redo);
    int Locate(uint32_t serial, const std::string& title) const;
    void Renumber(uint32_t from, uint32_t to);
    void Forget(uint32_t serial);
    void CheckClean();
    void Watch(QTextDocument* document);

    QObject Context; // the documents' connections end with the history
    TVelView& View;
    TVelDocument& Doc;
    TEdit64& Edit;
    std::vector<TStep> Steps;
    size_t Done = 0; // Steps[0, Done) are done, the rest undone
    long Clean = 0; // the value of Done at the clean state; -1 when none is reachable
    std::map<uint32_t, QPointer<QTextDocument>> Kept;
    int Records = 0;
    bool Replaying = false;
    TStep Recorded;
    std::unordered_set<uint32_t> RecordedSerials; // the notes Recorded holds
    std::unordered_set<QTextDocument*> KeepThroughRecord; // documents with steps from before it
    size_t MarkAtRecord = 0; // Done when the outer record began
};
