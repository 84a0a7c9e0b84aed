/*
 * Carries out whole-note operations on the application's current document, naming notes by title.
 * A change first checks sizes, then that a writable document is open, then commits the editor;
 * only after that is the title of an existing note turned into the position that the document's
 * own operation takes. Nothing is kept between calls but the borrowed application, so document and
 * position are fetched anew in each call. Refusals come back as a TOutcome with a reason.
 */
#include "dde/TNotesScripting.h"

#include <memory>

#include "dde/EditorTopic.h"
#include "document/TVelDocument.h"
#include "platform/TKDesktop.h"
#include "search/SearchOptions.h"

namespace {

TNotesScripting::TOutcome Refused(std::string reason)
{
    return { TNotesScripting::TRefusal::Refused, std::move(reason) };
}

} // namespace

// Compares titles byte for byte, so case counts, and gives -1 also when no document is open.
int TNotesScripting::Find(std::string_view title) const
{
    const TVelDocument* doc = App.CurrentDocument();
    if (!doc)
        return -1;
    const int count = int(doc->NoteCount());
    for (int i = 0; i < count; ++i)
        if (doc->GetNote(i)->Title() == title)
            return i;
    return -1;
}

std::vector<std::string> TNotesScripting::ListTitles() const
{
    std::vector<std::string> titles;
    if (const TVelDocument* doc = App.CurrentDocument())
        for (const TVelNote* note : doc->GetNotes())
            titles.push_back(note->Title());
    return titles;
}

std::optional<std::string> TNotesScripting::GetNote(std::string_view title)
{
    // An unknown title returns before the commit and leaves the editor's pending edits alone; the
    // position is looked up again afterwards instead of being carried across the commit.
    if (Find(title) < 0)
        return std::nullopt;
    App.CommitNote(false);
    const int position = Find(title);
    const TVelNote* note = position >= 0 ? App.CurrentDocument()->GetNote(position) : nullptr;
    return note ? std::optional<std::string>(note->Text()) : std::nullopt;
}

TVelDocument* TNotesScripting::Writable(TOutcome& outcome)
{
    TVelDocument* doc = App.CurrentDocument();
    if (!doc)
        outcome = Refused("Refused: no document");
    else if (doc->IsReadOnly())
        outcome = Refused("Refused: the document is read-only");
    // Expects a fresh outcome: one that already holds a refusal gives null even for a writable
    // document.
    return outcome.Ok() ? doc : nullptr;
}

int TNotesScripting::Target(std::string_view title, TOutcome& outcome)
{
    if (!Writable(outcome))
        return -1;
    // Pending edits reach their note before the note is looked up, so none are lost.
    App.CommitNote(false);
    const int position = Find(title);
    if (position < 0)
        outcome = { TRefusal::NoSuchNote, "No note is titled so" };
    return position;
}

TNotesScripting::TOutcome TNotesScripting::SetNote(std::string_view title, std::string text)
{
    TOutcome outcome;
    // Counted in bytes: 63999 pass, 64000 are refused before the editor is committed.
    if (text.size() > EditorTextLimit)
        return Refused("Refused: the text is too long");
    const int position = Target(title, outcome);
    if (position < 0)
        return outcome;
    TVelDocument* doc = App.CurrentDocument();
    // Text that is already there counts as success without a change, and Position stays -1, so
    // success is told by Ok() and not by Position.
    if (doc->GetNote(position)->Text() == text)
        return outcome;
    doc->SetNoteText(position, std::move(text));
    // The editor shows the note's new text when it is the current one.
    if (App.CurrentNote() == position)
        App.SelectNote(position);
    outcome.Position = position;
    return outcome;
}

TNotesScripting::TOutcome TNotesScripting::AddNote(std::string title, std::string text)
{
    TOutcome outcome;
    if (title.size() > NoteTitleLimit || text.size() > EditorTextLimit)
        return Refused("Refused: the text is too long");
    TVelDocument* doc = Writable(outcome);
    if (!doc)
        return outcome;
    App.CommitNote(false);
    outcome.Position = doc->AddNote(std::make_unique<TVelNote>(std::move(title), std::move(text)));
    if (outcome.Position < 0)
        return Refused("Refused: the note list is full");
    return outcome;
}

TNotesScripting::TOutcome TNotesScripting::DeleteNote(std::string_view title)
{
    TOutcome outcome;
    const int position = Target(title, outcome);
    if (position >= 0)
        App.CurrentDocument()->DeleteNote(position);
    return outcome;
}

TNotesScripting::TOutcome TNotesScripting::RenameNote(
    std::string_view oldTitle, std::string newTitle)
{
    TOutcome outcome;
    if (newTitle.size() > NoteTitleLimit)
        return Refused("Refused: the text is too long");
    const int position = Target(oldTitle, outcome);
    // Position reports what the document's RenameNote returns, not the position looked up under
    // the old title.
    if (position >= 0)
        outcome.Position = App.CurrentDocument()->RenameNote(position, std::move(newTitle));
    return outcome;
}

std::optional<std::vector<TNotesScripting::TMatch>> TNotesScripting::Search(
    std::string_view pattern, bool regex, bool ignoreCase)
{
    // A script's bad expression is refused to the script, not shown to the user.
    TKDesktop* user = SetDesktop(nullptr);
    const std::unique_ptr<TKSearchString> search = MakeSearchString(std::string(pattern), regex);
    // Restored before the validity test, so the early return cannot leave the program without its
    // desktop.
    SetDesktop(user);
    if (!search->IsValid())
        return std::nullopt;
    const int flags = ignoreCase ? sfIgnoreCase : 0;
    std::vector<TMatch> matches;
    App.CommitNote(false);
    const TVelDocument* doc = App.CurrentDocument();
    // No document yields an empty list; nullopt is kept for an expression that does not compile.
    if (!doc)
        return matches;
    int index = 0;
    for (const TVelNote* note : doc->GetNotes()) {
        const std::string& text = note->Text();
        // Resumes one byte after the last match's start, not its end, so overlapping matches
        // count: plain "aa" in "aaa" is found at 0 and 1.
        for (int p = search->Find(text, 0, flags); p >= 0; p = search->Find(text, p + 1, flags))
            matches.push_back({ index, p, note->Title() });
        ++index;
    }
    return matches;
}
