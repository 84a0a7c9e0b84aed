/*
 * Reads, changes and searches the notes of the application's current document for scripts. A
 * change checks that the document may be written, commits the editor's pending text, and then
 * looks the note up, so the position fits the list as the commit left it. A failed lookup travels
 * on as position -1 together with a filled outcome, which SetAt and RenameAt hand back untouched.
 * Searches keep their state in a TSearchProgress, so they can stop between matches and go on
 * later; Search runs the same code without a time limit.
 */
#include "dde/TNotesScripting.h"

#include <memory>

#include "dde/EditorTopic.h"
#include "dde/ScriptNotes.h"
#include "document/TVelDocument.h"
#include "platform/TKDesktop.h"
#include "resources/TextIds.h"
#include "search/RegexProgram.h"
#include "search/SearchOptions.h"
#include "settings/Messages.h"

namespace {

TNotesScripting::TOutcome Refused(std::string reason)
{
    return { TNotesScripting::TRefusal::Refused, std::move(reason) };
}

TNotesScripting::TOutcome NoSuchNote()
{
    return { TNotesScripting::TRefusal::NoSuchNote, "No such note" };
}

// The refusal of a title the dialogs would not take, or none.
std::optional<TNotesScripting::TOutcome> BadTitle(std::string_view title)
{
    std::string problem = TitleProblem(title);
    if (problem.empty())
        return std::nullopt;
    return Refused(std::move(problem));
}

} // namespace

// Titles are compared byte for byte, so case counts. With the titles A, B, B, a search for B gives
// 1. Without a document the answer is -1, the same as for an unknown title.
int TNotesScripting::Find(std::string_view title) const
{
    const TVelDocument* doc = App.CurrentDocument();
    if (!doc)
        return -1;
    int position = 0;
    for (const TVelNote* note : doc->GetNotes()) {
        if (note->Title() == title)
            return position;
        ++position;
    }
    return -1;
}

uint32_t TNotesScripting::IdOf(std::string_view title) const
{
    const int position = Find(title);
    // A position of 0 or more proves that Find had a document, so it is not tested again here. 0
    // stands for no note.
    return position >= 0 ? App.CurrentDocument()->GetNote(position)->Serial() : 0;
}

std::vector<std::string> TNotesScripting::ListTitles() const
{
    std::vector<std::string> titles;
    if (const TVelDocument* doc = App.CurrentDocument())
        for (const TVelNote* note : doc->GetNotes())
            titles.push_back(note->Title());
    return titles;
}

std::vector<TNotesScripting::TListed> TNotesScripting::ListNotes() const
{
    std::vector<TListed> notes;
    if (const TVelDocument* doc = App.CurrentDocument())
        for (const TVelNote* note : doc->GetNotes())
            notes.push_back({ note->Serial(), note->Title() });
    return notes;
}

// Both callers pass -1 when they found no note or no document, so the document is used without a
// test once the position is not negative.
std::optional<std::string> TNotesScripting::TextAt(int position)
{
    if (position < 0)
        return std::nullopt;
    const TVelNote* note = App.CurrentDocument()->GetNote(position);
    if (!note)
        return std::nullopt;
    // The commit can change the note list, so the position is not trusted across it: the note is
    // remembered by its serial and looked up again. If it is gone by then, the answer is nullopt.
    const uint32_t id = note->Serial();
    App.CommitNote(false);
    const int now = FindNoteId(*App.CurrentDocument(), id);
    return now >= 0 ? std::optional<std::string>(App.CurrentDocument()->GetNote(now)->Text())
                    : std::nullopt;
}

std::optional<std::string> TNotesScripting::GetNote(std::string_view title)
{
    return TextAt(Find(title));
}

std::optional<std::string> TNotesScripting::GetNoteById(uint32_t id)
{
    const TVelDocument* doc = App.CurrentDocument();
    return TextAt(doc ? FindNoteId(*doc, id) : -1);
}

// Expects an outcome that is still Ok; one that already carries a refusal gives null even when the
// document could be changed.
TVelDocument* TNotesScripting::Writable(TOutcome& outcome)
{
    TVelDocument* doc = App.CurrentDocument();
    if (!doc)
        outcome = Refused("Refused: no document");
    else if (doc->IsReadOnly())
        outcome = Refused("Refused: the document is read-only");
    return outcome.Ok() ? doc : nullptr;
}

int TNotesScripting::Target(std::string_view title, TOutcome& outcome)
{
    // Tested before the commit, so a call refused here leaves the editor's pending text alone.
    if (!Writable(outcome))
        return -1;
    // Pending edits reach their note before the note is looked up, so none are lost.
    App.CommitNote(false);
    const int position = Find(title);
    if (position < 0)
        outcome = { TRefusal::NoSuchNote, "No note is titled so" };
    return position;
}

int TNotesScripting::TargetId(uint32_t id, TOutcome& outcome)
{
    TVelDocument* doc = Writable(outcome);
    if (!doc)
        return -1;
    App.CommitNote(false);
    const int position = FindNoteId(*doc, id);
    if (position < 0)
        outcome = NoSuchNote();
    return position;
}

// Shared end of SetNote and SetNoteById. A negative position means the outcome already holds the
// refusal, which is passed on.
TNotesScripting::TOutcome TNotesScripting::SetAt(int position, std::string text, TOutcome outcome)
{
    if (position < 0)
        return outcome;
    TVelDocument* doc = App.CurrentDocument();
    // The callers measured the text as it came in, but line ends turned into CR LF can lengthen
    // it: "a\nb" grows from 3 bytes to 4. So the limit is tested again on what will be stored.
    text = WithCrLf(text);
    if (text.size() > EditorTextLimit)
        return Refused("Refused: the text is too long");
    // An equal text counts as success without touching the document. Position then stays -1,
    // although the outcome is Ok.
    if (doc->GetNote(position)->Text() == text)
        return outcome;
    doc->SetNoteText(position, std::move(text));
    // The editor shows the note's new text when it is the current one.
    if (App.CurrentNote() == position)
        App.SelectNote(position);
    outcome.Position = position;
    return outcome;
}

TNotesScripting::TOutcome TNotesScripting::SetNote(std::string_view title, std::string text)
{
    // Refuses an oversized text before Target runs, so neither the commit nor the line-end
    // conversion is spent on it.
    if (text.size() > EditorTextLimit)
        return Refused("Refused: the text is too long");
    TOutcome outcome;
    const int position = Target(title, outcome);
    return SetAt(position, std::move(text), std::move(outcome));
}

TNotesScripting::TOutcome TNotesScripting::SetNoteById(uint32_t id, std::string text)
{
    if (text.size() > EditorTextLimit)
        return Refused("Refused: the text is too long");
    TOutcome outcome;
    const int position = TargetId(id, outcome);
    return SetAt(position, std::move(text), std::move(outcome));
}

TNotesScripting::TOutcome TNotesScripting::AddNote(std::string title, std::string text)
{
    // Title and length are judged before the document, so a bad title is reported as such even
    // when the document is read-only.
    if (std::optional<TOutcome> bad = BadTitle(title))
        return *bad;
    text = WithCrLf(text);
    if (text.size() > EditorTextLimit)
        return Refused("Refused: the text is too long");
    TOutcome outcome;
    TVelDocument* doc = Writable(outcome);
    if (!doc)
        return outcome;
    App.CommitNote(false);
    auto note = std::make_unique<TVelNote>(std::move(title), std::move(text));
    // The id has to be read now: the next statement moves the note away and leaves this pointer
    // null.
    const uint32_t id = note->Serial();
    outcome.Position = doc->AddNote(std::move(note));
    if (outcome.Position < 0)
        return Refused("Refused: the note list is full");
    outcome.Id = id;
    return outcome;
}

// Success shows in the outcome being Ok; Position stays -1, since no note is left to point to.
TNotesScripting::TOutcome TNotesScripting::DeleteNote(std::string_view title)
{
    TOutcome outcome;
    const int position = Target(title, outcome);
    if (position >= 0)
        App.CurrentDocument()->DeleteNote(position);
    return outcome;
}

TNotesScripting::TOutcome TNotesScripting::DeleteNoteById(uint32_t id)
{
    TOutcome outcome;
    const int position = TargetId(id, outcome);
    if (position >= 0)
        App.CurrentDocument()->DeleteNote(position);
    return outcome;
}

// The position given back is the one RenameNote returns, not the one passed in, as the note can
// move in the list when its title changes.
TNotesScripting::TOutcome TNotesScripting::RenameAt(
    int position, std::string newTitle, TOutcome outcome)
{
    if (position >= 0)
        outcome.Position = App.CurrentDocument()->RenameNote(position, std::move(newTitle));
    return outcome;
}

TNotesScripting::TOutcome TNotesScripting::RenameNote(
    std::string_view oldTitle, std::string newTitle)
{
    if (std::optional<TOutcome> bad = BadTitle(newTitle))
        return *bad;
    TOutcome outcome;
    const int position = Target(oldTitle, outcome);
    return RenameAt(position, std::move(newTitle), std::move(outcome));
}

TNotesScripting::TOutcome TNotesScripting::RenameNoteById(uint32_t id, std::string newTitle)
{
    if (std::optional<TOutcome> bad = BadTitle(newTitle))
        return *bad;
    TOutcome outcome;
    const int position = TargetId(id, outcome);
    return RenameAt(position, std::move(newTitle), std::move(outcome));
}

std::optional<TNotesScripting::TSearchResult> TNotesScripting::Search(
    std::string_view pattern, bool regex, bool ignoreCase, std::string* refusal, size_t skip)
{
    const std::unique_ptr<TSearchProgress> progress
        = StartSearch(pattern, regex, ignoreCase, refusal, skip);
    if (!progress)
        return std::nullopt;
    // With the longest duration there is no deadline to reach, so the first call finishes the
    // search.
    while (!ContinueSearch(*progress, std::chrono::steady_clock::duration::max()))
        ;
    return std::move(progress->Result);
}

std::unique_ptr<TNotesScripting::TSearchProgress> TNotesScripting::StartSearch(
    std::string_view pattern, bool regex, bool ignoreCase, std::string* refusal, size_t skip)
{
    const auto refuse = [refusal](std::string reason) {
        // The caller may pass no refusal string; it then learns of the refusal from the null
        // result alone.
        if (refusal)
            *refusal = "Refused: " + reason;
        return nullptr;
    };
    if (regex && ignoreCase)
        return refuse(LoadText(IdsRegexFlags));
    // Every element takes at least one cell and at most two bytes, so a longer pattern is too
    // long whatever it holds.
    if (regex && pattern.size() > 2 * RegexMaxCells)
        return refuse(LoadText(IdsRegexTooLong));
    if (regex) {
        // The compiler's own reason: illegal or in error.
        TRegexProgram program;
        // The error number doubles as the id of the text that explains it. The compiled program is
        // dropped; this pass is made for its specific reason, which the validity test below cannot
        // give.
        if (const unsigned error = CompileRegex(pattern, program); error != 0)
            return refuse(LoadText(error));
    }
    auto progress = std::make_unique<TSearchProgress>();
    // A script's bad expression is refused to the script, not shown to the user.
    progress->Pattern = MakeSearchString(std::string(pattern), regex);
    if (!progress->Pattern->IsValid())
        return refuse(LoadText(IdsIllegalRegex));
    progress->Flags = ignoreCase ? sfIgnoreCase : 0;
    progress->Skip = skip;
    return progress;
}

// Goes on at progress.Note and progress.From. The step counter starts anew in each call and the
// clock is read at steps 256, 512 and so on, so even a zero slice moves the search forward.
bool TNotesScripting::ContinueSearch(
    TSearchProgress& progress, std::chrono::steady_clock::duration slice)
{
    using TClock = std::chrono::steady_clock;
    // Adding a huge slice to the current time would overflow, so such a slice becomes the latest
    // time point, which serves as no deadline.
    const TClock::time_point until = slice >= TClock::time_point::max() - TClock::now()
        ? TClock::time_point::max()
        : TClock::now() + slice;
    // Done for each slice, because the user may have typed since the last one.
    App.CommitNote(false);
    const TVelDocument* doc = App.CurrentDocument();
    if (!doc)
        return true;
    const auto& notes = doc->GetNotes();
    TKSearchString& search = *progress.Pattern;
    TSearchResult& result = progress.Result;
    // From applies to the note where the last slice stopped; moving to the next note, also through
    // continue, sets it back to 0.
    for (unsigned steps = 0; progress.Note < notes.Count(); ++progress.Note, progress.From = 0) {
        const TVelNote& note = *notes.At(progress.Note);
        const std::string& text = note.Text();
        if (static_cast<size_t>(progress.From) > text.size())
            continue; // the note changed between slices
        bool truncated = false, sliceOver = false;
        // The callback returns false to stop the scan of this note; truncated and sliceOver tell
        // the code below why it stopped.
        search.ForEachStart(text, progress.From, progress.Flags, [&](int p) {
            // Skip lives in progress, so it counts down across notes and slices. With a skip of 2
            // and 5 matches, the last 3 are stored.
            if (progress.Skip > 0) {
                --progress.Skip;
            } else if (result.Matches.size() == MaxMatches) {
                // Reached by the first match beyond the limit, so a result of exactly MaxMatches
                // is not marked truncated. The assignment inside the return sets the flag and
                // yields false.
                return !(truncated = true);
            } else {
                result.Matches.push_back({ static_cast<int>(progress.Note), p, note.Title() });
            }
            // The clock is read every so many matches, and the slice ends between them.
            if (++steps % 256 == 0 && TClock::now() >= until) {
                // This match has been stored or skipped already, so the next slice starts one byte
                // after its start: a match at 4 resumes at 5.
                progress.From = p + 1;
                return !(sliceOver = true);
            }
            return true;
        });
        if (truncated) {
            result.Truncated = true;
            return true;
        }
        if (sliceOver)
            return false;
        // A finished note counts as a step too, so a long run of notes without matches still gets
        // to the clock.
        if (++steps % 256 == 0 && TClock::now() >= until) {
            // Returning bypasses the loop's own increment, so the move to the next note is made by
            // hand. If that was the last note, the search is done.
            ++progress.Note;
            progress.From = 0;
            return progress.Note >= notes.Count();
        }
    }
    return true;
}
