#include "shell/view/TNotesHistory.h"

#include <QPlainTextDocumentLayout>
#include <QTextDocument>
#include <algorithm>
#include <unordered_map>

#include "document/TVelDocument.h"
#include "platform/TScopedValue.h"
#include "shell/view/TEdit64.h"
#include "shell/view/TEditorTextAdapter.h"
#include "shell/view/TVelView.h"

namespace {

// Documents kept for notes left with steps to undo; the oldest notes' go first beyond it.
constexpr size_t MaxKept = 200;

QString TextOf(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

} // namespace

TNotesHistory::TNotesHistory(TVelView& view, TVelDocument& doc, TEdit64& edit)
    : View(view)
    , Doc(doc)
    , Edit(edit)
    , Clean(doc.IsOwnDirty() ? -1 : 0)
{
    // Every document the editor shows is the editor's child, never its text control's, which
    // would delete one it no longer shows.
    Edit.setDocument(NewDocument(QString()));
}

TNotesHistory::~TNotesHistory() = default;

void TNotesHistory::Watch(QTextDocument* document)
{
    QObject::connect(document, &QTextDocument::undoCommandAdded, &Context, [this, document] {
        if (document == Edit.document())
            EditorStepsAdded();
    });
    QObject::connect(
        document, &QTextDocument::modificationChanged, &Context, [this, document](bool changed) {
            if (document == Edit.document())
                View.EditorModificationChanged(changed);
        });
}

QTextDocument* TNotesHistory::DocumentFor(uint32_t serial, const QString& text)
{
    const auto kept = Kept.find(serial);
    if (kept == Kept.end())
        return nullptr;
    QTextDocument* document = kept->second;
    Kept.erase(kept);
    if (document && TextOf(*document) == text) {
        if (Recording())
            KeepThroughRecord.insert(document);
        return document;
    }
    if (document && document != Edit.document())
        delete document;
    return nullptr;
}

QTextDocument* TNotesHistory::NewDocument(const QString& text)
{
    const QTextDocument* current = Edit.document();
    auto* document = new QTextDocument(&Edit);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(Edit.font());
    document->setDocumentMargin(current->documentMargin());
    document->setDefaultTextOption(current->defaultTextOption());
    document->setPlainText(text);
    document->setModified(false);
    Watch(document);
    return document;
}

void TNotesHistory::Refill(QTextDocument* document, const QString& text)
{
    const TScopedValue replaying(Replaying, true);
    document->setPlainText(text);
}

bool TNotesHistory::Leave(uint32_t serial, QTextDocument* document)
{
    if (!document)
        return false;
    // A document left with changes not in its note (Revert drops them) has nothing to keep.
    // During a Replace All across notes, a document whose only steps are the run's is not kept:
    // the run is one step of its own, and a new document for every note visited costs time.
    const bool keep = serial != 0 && !document->isModified()
        && (document->isUndoAvailable() || document->isRedoAvailable())
        && (!Recording() || KeepThroughRecord.count(document));
    if (keep) {
        if (QTextDocument* other = Kept[serial]; other && other != document)
            delete other;
        Kept[serial] = document;
        while (Kept.size() > MaxKept) {
            if (QTextDocument* oldest = Kept.begin()->second; oldest && oldest != document)
                delete oldest;
            Kept.erase(Kept.begin());
        }
    }
    return keep && Kept.count(serial) && Kept[serial] == document;
}

// Qt signals each new level of its undo stack (typing merged into its last one signals none).
void TNotesHistory::EditorStepsAdded()
{
    if (!Replaying && View.CurrentSerial() != 0)
        Push({ View.CurrentSerial(), {} });
}

void TNotesHistory::Push(TStep step)
{
    Steps.resize(Done);
    if (Clean > static_cast<long>(Done))
        Clean = -1;
    Steps.push_back(std::move(step));
    ++Done;
}

TNotesHistory::TRecord::TRecord(TNotesHistory& history)
    : History(history)
{
    if (History.Records++ == 0) {
        History.Recorded = {};
        History.RecordedSerials.clear();
        History.KeepThroughRecord = { History.Edit.document() };
        History.MarkAtRecord = History.Done;
    }
}

TNotesHistory::TRecord::~TRecord()
{
    if (History.Records == 1)
        History.EndRecord();
    --History.Records;
}

void TNotesHistory::Changing(int position)
{
    const TVelNote* note = Doc.GetNote(position);
    if (!Recording() || !note || !RecordedSerials.insert(note->Serial()).second)
        return;
    Recorded.Changes.push_back(
        { note->Serial(), note->Title(), TState { note->Title(), note->Text() }, std::nullopt });
}

void TNotesHistory::Added(int position)
{
    if (const TVelNote* note = Doc.GetNote(position); Recording() && note) {
        RecordedSerials.insert(note->Serial());
        Recorded.Changes.push_back({ note->Serial(), note->Title(), std::nullopt, std::nullopt });
    }
}

void TNotesHistory::EndRecord()
{
    if (Recorded.Changes.empty())
        return;
    // A Replace All across notes leaves its last note's replacements in the editor.
    View.CommitNote(false);
    TStep step = std::move(Recorded);
    Recorded = {};
    RecordedSerials.clear();
    KeepThroughRecord.clear();
    // The editor steps the record made are inside its one step now, each note's counted.
    std::unordered_map<uint32_t, TChange*> bySerial;
    for (TChange& change : step.Changes)
        bySerial.emplace(change.Serial, &change);
    const size_t mark = std::min(MarkAtRecord, Steps.size());
    for (size_t i = mark; i < Steps.size(); ++i)
        if (const auto found = bySerial.find(Steps[i].EditorSerial); found != bySerial.end())
            ++found->second->EditorSteps;
    Steps.erase(Steps.begin() + static_cast<long>(mark), Steps.end());
    Done = std::min(Done, Steps.size());
    for (TChange& change : step.Changes) {
        const int position = Locate(change.Serial, change.Title);
        if (const TVelNote* note = Doc.GetNote(position)) {
            change.Title = note->Title();
            change.After = TState { note->Title(), note->Text() };
        }
    }
    std::erase_if(step.Changes, [](const TChange& c) { return !c.Before && !c.After; });
    if (!step.Changes.empty())
        Push(std::move(step));
}

// The note's text changes by a step of whole notes: its editor document takes the same way back
// (or forth) through its own steps when it has them, so its older steps stay its own; else it
// loses them.
void TNotesHistory::FollowText(const TChange& change, const std::string& text, bool redo)
{
    QTextDocument* document = change.Serial == View.CurrentSerial() ? Edit.document() : nullptr;
    if (const auto kept = Kept.find(change.Serial); !document && kept != Kept.end())
        document = kept->second;
    if (!document)
        return;
    for (int k = 0; k < change.EditorSteps; ++k) {
        if (redo)
            document->redo();
        else
            document->undo();
    }
    if (change.EditorSteps > 0 && TextOf(*document) == EditorText::FromNote(text)) {
        document->setModified(false);
        return;
    }
    Forget(change.Serial);
}

// The editor document of the note loses its steps: they no longer lead to its text.
void TNotesHistory::Forget(uint32_t serial)
{
    if (serial == View.CurrentSerial()) {
        const TScopedValue replaying(Replaying, true);
        Edit.document()->clearUndoRedoStacks();
    }
    if (const auto kept = Kept.find(serial); kept != Kept.end()) {
        if (kept->second && kept->second != Edit.document())
            delete kept->second;
        Kept.erase(kept);
    }
}

bool TNotesHistory::CanUndo() const
{
    return Done > 0 && !Doc.IsReadOnly();
}

bool TNotesHistory::CanRedo() const
{
    return Done < Steps.size() && !Doc.IsReadOnly();
}

void TNotesHistory::Undo()
{
    // An editor step whose document is gone does nothing: the next one is taken instead.
    while (CanUndo()) {
        TStep& step = Steps[--Done];
        if (!step.EditorSerial) {
            ApplyNotes(step, false);
            break;
        }
        if (ApplyEditor(step, false))
            break;
    }
    CheckClean();
}

void TNotesHistory::Redo()
{
    while (CanRedo()) {
        TStep& step = Steps[Done++];
        if (!step.EditorSerial) {
            ApplyNotes(step, true);
            break;
        }
        if (ApplyEditor(step, true))
            break;
    }
    CheckClean();
}

bool TNotesHistory::ApplyEditor(const TStep& step, bool redo)
{
    const TScopedValue replaying(Replaying, true);
    if (step.EditorSerial != View.CurrentSerial()) {
        const auto kept = Kept.find(step.EditorSerial);
        if (kept == Kept.end() || !kept->second
            || !(redo ? kept->second->isRedoAvailable() : kept->second->isUndoAvailable()))
            return false;
        const int position = Locate(step.EditorSerial, {});
        if (position < 0)
            return false;
        View.CommitNote(false);
        View.SelectNote(position);
        if (step.EditorSerial != View.CurrentSerial())
            return false;
    }
    QTextDocument* document = Edit.document();
    if (!(redo ? document->isRedoAvailable() : document->isUndoAvailable()))
        return false;
    if (redo)
        Edit.redo();
    else
        Edit.undo();
    return true;
}

void TNotesHistory::ApplyNotes(TStep& step, bool redo)
{
    const TScopedValue replaying(Replaying, true);
    View.CommitNote(false);
    const uint32_t current = View.CurrentSerial();
    bool currentText = false;
    auto apply = [&](TChange& change) {
        const std::optional<TState>& from = redo ? change.Before : change.After;
        const std::optional<TState>& to = redo ? change.After : change.Before;
        if (!from && to) {
            const int position = Doc.AddNote(std::make_unique<TVelNote>(to->Title, to->Text));
            if (const TVelNote* note = Doc.GetNote(position)) {
                change.Title = note->Title();
                Renumber(change.Serial, note->Serial());
                // The view showed it before its document was known by its new serial.
                currentText |= note->Serial() == View.CurrentSerial();
            }
            return;
        }
        int position = Locate(change.Serial, change.Title);
        if (position < 0 || !from)
            return;
        if (!to) {
            Doc.DeleteNote(position);
            return;
        }
        if (Doc.GetNote(position)->Title() != to->Title)
            position = Doc.RenameNote(position, to->Title);
        if (const TVelNote* note = Doc.GetNote(position)) {
            change.Title = note->Title();
            if (note->Text() != to->Text) {
                FollowText(change, to->Text, redo);
                currentText |= change.Serial == current;
                Doc.SetNoteText(position, to->Text);
            }
        }
    };
    if (redo)
        std::for_each(step.Changes.begin(), step.Changes.end(), apply);
    else
        std::for_each(step.Changes.rbegin(), step.Changes.rend(), apply);
    // The editor shows the current note's text as it is now, in its own document.
    if (currentText && View.CurrentIndex() >= 0)
        View.SelectNote(View.CurrentIndex());
}

int TNotesHistory::Locate(uint32_t serial, const std::string& title) const
{
    TNoteKey key;
    key.Serial = serial;
    key.Title = title;
    if (!title.empty())
        if (const int found = Doc.Find(key); found >= 0)
            return found;
    const TNoteArray& notes = Doc.GetNotes();
    for (unsigned i = 0; i < notes.Count(); ++i)
        if (notes.At(i)->Serial() == serial)
            return static_cast<int>(i);
    return -1;
}

void TNotesHistory::Renumber(uint32_t from, uint32_t to)
{
    for (TStep& step : Steps) {
        if (step.EditorSerial == from)
            step.EditorSerial = to;
        for (TChange& change : step.Changes)
            if (change.Serial == from)
                change.Serial = to;
    }
    if (const auto kept = Kept.find(from); kept != Kept.end()) {
        QPointer<QTextDocument> document = kept->second;
        Kept.erase(kept);
        Kept[to] = document;
    }
}

void TNotesHistory::RenumberCurrent(uint32_t from)
{
    if (from != 0 && from != View.CurrentSerial())
        Renumber(from, View.CurrentSerial());
}

void TNotesHistory::CheckClean()
{
    if (Clean >= 0 && Done == static_cast<size_t>(Clean)) {
        const TScopedValue replaying(Replaying, true);
        View.CommitNote(false);
        Doc.SetDirty(false);
    }
    View.UpdateStatus();
}

void TNotesHistory::Saved()
{
    Clean = static_cast<long>(Done);
}

void TNotesHistory::ChangedOutside()
{
    Clean = -1;
}

void TNotesHistory::Clear()
{
    Steps.clear();
    Done = 0;
    Clean = Doc.IsOwnDirty() ? -1 : 0;
}
