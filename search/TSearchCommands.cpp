#include "search/TSearchCommands.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

#include "platform/StringCase.h"
#include "platform/TKDesktop.h"
#include "platform/TScopedValue.h"
#include "platform/TextScan.h"
#include "resources/TextIds.h"
#include "search/PlainSearch.h"
#include "settings/Messages.h"

namespace {

constexpr int GotoMaxChars = 127;

void Warn(TKDesktop& user, const std::string& text)
{
    user.Beep(MB_ICONEXCLAMATION);
    ShowMessage(user, text, MB_OK | MB_ICONEXCLAMATION);
}

void WarnNotFound(TKDesktop& user, std::string_view sought)
{
    Warn(user, FormatTextId(IdsTextNotFound, sought));
}

// Text inserted by the replace run in hand, in the current note's coordinates: disjoint
// ranges in position order. A replacement shifts the ranges after it; forwards there are none,
// backwards it is all of them, which one common offset records, so each step costs a binary
// search instead of a pass over every earlier replacement.
struct TInserted {
    int Start;
    int End;
};

class TInsertedRanges {
public:
    bool Overlaps(int start, int end) const
    {
        // The first range that ends after start is the only one that can overlap.
        const auto it = std::partition_point(Ranges.begin(), Ranges.end(),
            [&](const TInserted& r) { return r.End + Offset <= start; });
        if (it == Ranges.end())
            return false;
        const int rs = it->Start + Offset, re = it->End + Offset;
        return start == end ? (rs < start && start < re) : (start < re && rs < end);
    }
    // The text [start, end) became `length` bytes; ranges at or after end move with it.
    void Replaced(int start, int end, int length)
    {
        const int shift = length - (end - start);
        auto first = std::partition_point(Ranges.begin(), Ranges.end(),
            [&](const TInserted& r) { return r.Start + Offset < end; });
        if (first == Ranges.begin()) {
            Offset += shift;
        } else {
            for (auto it = first; it != Ranges.end(); ++it) {
                it->Start += shift;
                it->End += shift;
            }
        }
        const TInserted added { start - Offset, start + length - Offset };
        if (first == Ranges.begin())
            Ranges.push_front(added);
        else if (first == Ranges.end())
            Ranges.push_back(added);
        else
            Ranges.insert(first, added);
    }
    void Clear()
    {
        Ranges.clear();
        Offset = 0;
    }

private:
    std::deque<TInserted> Ranges; // positions less Offset
    int Offset = 0;
};

} // namespace

int SearchFlags(const TSearchConfig& config)
{
    return (config.IgnoreCase ? sfIgnoreCase : 0) | (config.WholeWords ? sfWholeWords : 0)
        | (config.Forward ? 0 : sfBackward);
}

std::string ExpandReplacement(std::string_view replaceText, std::string_view matched)
{
    std::string out;
    out.reserve(replaceText.size() + matched.size());
    for (size_t i = 0; i < replaceText.size(); ++i) {
        if (replaceText[i] == '%' && (i == 0 || replaceText[i - 1] != '\\'))
            out += matched;
        else
            out += replaceText[i];
    }
    return out;
}

TSearchCommands::TSearchCommands(
    TKSearchTarget& target, TKSearchDialogs& dialogs, TSearchConfig& state, TKDesktop& user)
    : Target(target)
    , Dialogs(dialogs)
    , State(state)
    , User(user)
{
}

bool TSearchCommands::CeFind() const
{
    return Target.NoteCount() > 0;
}

bool TSearchCommands::CeReplace() const
{
    return Target.CurrentNote() >= 0 && !Target.IsReadOnly();
}

bool TSearchCommands::CeNext() const
{
    return State.CurrentPattern && State.CurrentPattern->IsValid() && Target.NoteCount() > 0;
}

bool TSearchCommands::CeGoto() const
{
    return Target.NoteCount() > 0;
}

// The selection up to its first carriage return: the first guess for the text to find.
std::string TSearchCommands::SelectedText() const
{
    if (Target.CurrentNote() < 0)
        return {};
    const auto [s, e] = Target.Selection();
    if (e <= s)
        return {};
    const std::string text = Target.EditorText();
    std::string_view selected = std::string_view(text).substr(s, e - s);
    return std::string(selected.substr(0, selected.find('\r')));
}

void TSearchCommands::CmFind()
{
    std::string initial = SelectedText();
    if (initial.empty() && State.CurrentPattern)
        initial = State.CurrentPattern->GetPattern();
    State.CurrentPattern.reset();
    const TScopedValue<bool> secret(State.EntriesPrivate, Target.HoldsSecrets());
    if (!Dialogs.ExecuteFind(initial) || !State.CurrentPattern)
        return;
    if (!State.CurrentPattern->IsValid()) {
        Warn(User, LoadText(IdsInvalidSearchString));
        return;
    }
    if (!FindNext())
        WarnNotFound(User, State.CurrentPattern->GetPattern());
}

void TSearchCommands::CmNext()
{
    if (!State.CurrentPattern || !State.CurrentPattern->IsValid()) {
        Warn(User, LoadText(IdsNoSearchString));
        return;
    }
    if (!FindNext())
        WarnNotFound(User, State.CurrentPattern->GetPattern());
}

void TSearchCommands::CmReplace()
{
    std::string initial = SelectedText();
    if (initial.empty() && State.CurrentPattern)
        initial = State.CurrentPattern->GetPattern();
    State.CurrentPattern.reset();
    State.ReplaceText.clear();
    const TScopedValue<bool> secret(State.EntriesPrivate, Target.HoldsSecrets());
    if (!Dialogs.ExecuteReplace(initial) || !State.CurrentPattern)
        return;
    if (!State.CurrentPattern->IsValid()) {
        Warn(User, LoadText(IdsInvalidSearchString));
        return;
    }
    RunReplacements();
}

// Replace All always ends. A match that overlaps text the run itself inserted is passed over,
// not replaced: backwards the next search ends at its start, forwards it begins one further on.
// A zero-length match moves the next search one position on. So every search starts strictly
// further on in the note, each step consumes original text, and the notes are finite.
void TSearchCommands::RunReplacements()
{
    TKSearchString& pattern = *State.CurrentPattern;
    const bool backward = !State.Forward;
    Copy = {};
    Copy.Active = State.ReplaceAll && !State.PromptOnReplace;
    Copy.Note = Target.CurrentNote();
    struct TFlushAtEnd {
        TSearchCommands& Commands;
        ~TFlushAtEnd()
        {
            Commands.Flush();
            Commands.Copy.Active = false;
        }
    } flushAtEnd { *this };
    // Held over the run but its questions, so each search's own wait cursor is only counted.
    std::optional<TKWaitCursor> busy;
    if (Copy.Active)
        busy.emplace(User);
    unsigned count = 0;
    bool found = false;
    TInsertedRanges inserted;
    int insertedNote = CurrentNote();
    const int startNote = CurrentNote();
    const auto [selStart, selEnd] = Target.Selection();
    const int startPos = selStart;
    if (State.ReplaceAll && startNote >= 0) {
        // Replace All covers the selected match too: search from the selection's near edge.
        const int from = backward ? selEnd : selStart;
        SetSelection(from, from);
        EmptyMatchNote = EmptyMatchPos = -1;
    }
    bool wrapped = false;
    while (true) {
        if (!FindNext()) {
            if (wrapped)
                break;
            Flush(); // the editor shows the run so far before the question
            busy.reset();
            if (!OfferToWrap(startNote, startPos))
                break;
            if (Copy.Active)
                busy.emplace(User);
            // From the top of the first note up to where the run began.
            wrapped = true;
            MoveTo(0);
            SetSelection(0, 0);
            inserted.Clear();
            insertedNote = 0;
            EmptyMatchNote = EmptyMatchPos = -1;
            continue;
        }
        const auto [s, e] = Selection();
        if (wrapped && (CurrentNote() > startNote || (CurrentNote() == startNote && s >= startPos)))
            break;
        if (CurrentNote() != insertedNote) {
            inserted.Clear();
            insertedNote = CurrentNote();
        }
        if (inserted.Overlaps(s, e)) {
            const int next = backward || s == e ? s : CharacterAfter(s);
            SetSelection(next, next);
            continue;
        }
        found = true;
        const std::string matched = pattern.GetMatchText();
        const std::string replacement = ExpandReplacement(State.ReplaceText, matched);
        int answer = IDYES;
        if (State.PromptOnReplace) {
            answer = ShowMessage(User, FormatTextId(IdsReplacePrompt, matched, replacement),
                MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                return;
        }
        if (answer == IDYES) {
            ReplaceSelection(replacement);
            ++count;
            inserted.Replaced(s, e, static_cast<int>(replacement.size()));
            if (s == e) {
                // The caret stands at the end of the insertion, where the same empty match
                // would be found again.
                EmptyMatchNote = insertedNote;
                EmptyMatchPos = Selection().Start;
            }
        }
        if (!State.ReplaceAll)
            break;
    }
    Flush();
    busy.reset();
    if (!found) {
        WarnNotFound(User, pattern.GetPattern());
        return;
    }
    if (State.ReplaceAll && !State.PromptOnReplace) {
        char text[300];
        std::snprintf(
            text, sizeof text, LoadText(IdsReplaceCount).c_str(), count, count == 1 ? "" : "s");
        ShowMessage(User, text, MB_OK | MB_ICONINFORMATION);
    }
}

// A Replace All over all notes, forwards, that began after the top of the first note has left
// notes before its start unsearched: ask whether to go on from the beginning.
bool TSearchCommands::OfferToWrap(int startNote, int startPos) const
{
    if (!State.ReplaceAll || !State.AllNotes || !State.Forward || startNote < 0
        || (startNote == 0 && startPos == 0))
        return false;
    return ShowMessage(User, LoadText(IdsContinueFromStart), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The match in the editor's text from the selection, as Next steps: forwards it starts one
// past a selection that is itself a match, so the same match is not found again.
std::optional<int> TSearchCommands::FindInEditor(TKSearchString& pattern, int flags)
{
    const auto [s, e] = Selection();
    const bool backward = (flags & sfBackward) != 0;
    if (backward && s == 0)
        return std::nullopt;
    const TTextView view = EditorText(backward ? 0 : s);
    const std::string_view text = view.Text;
    const int base = view.Base;
    int start = s;
    if (!backward && e > s) {
        std::string_view selected = text.substr(s - base, e - s);
        selected = selected.substr(0, selected.find('\r'));
        if (pattern.MatchesWhole(selected, 0, flags & sfIgnoreCase))
            start = s + 1;
    }
    int p = pattern.Find(text, start - base, flags);
    p = p < 0 ? p : p + base;
    // The zero-length match where the last search stopped is not found again: step one on.
    const bool sameEmptyMatch = s == e && CurrentNote() == EmptyMatchNote && s == EmptyMatchPos
        && p == s && pattern.GetMatchText().empty();
    if (sameEmptyMatch)
        p = s < base + static_cast<int>(text.size()) ? pattern.Find(text, s + 1 - base, flags) : -1;
    if (sameEmptyMatch && p >= 0)
        p += base;
    if (p < 0)
        return std::nullopt;
    return p;
}

bool TSearchCommands::FindNext()
{
    const bool found = FindNextMatch();
    const bool empty = found && State.CurrentPattern->GetMatchText().empty();
    EmptyMatchNote = empty ? CurrentNote() : -1;
    EmptyMatchPos = empty ? Selection().Start : -1;
    return found;
}

bool TSearchCommands::FindNextMatch()
{
    TKWaitCursor wait(User);
    TKSearchString& pattern = *State.CurrentPattern;
    const int flags = SearchFlags(State);
    const int current = CurrentNote();
    if (current >= 0) {
        if (const auto p = FindInEditor(pattern, flags)) {
            SetSelection(*p, *p + static_cast<int>(pattern.GetMatchText().size()));
            return true;
        }
    }
    if (!State.AllNotes)
        return false;
    const int count = Target.NoteCount();
    const bool backward = (flags & sfBackward) != 0;
    // Backwards with no current note the search starts from the last note.
    const int first = backward ? (current >= 0 ? current - 1 : count - 1) : current + 1;
    const int step = backward ? -1 : 1;
    for (int i = first; i >= 0 && i < count; i += step) {
        const std::string_view text = Target.NoteText(i);
        const int p = pattern.Find(text, backward ? static_cast<int>(text.size()) : 0, flags);
        if (p < 0)
            continue;
        const int length = static_cast<int>(pattern.GetMatchText().size());
        MoveTo(i);
        SetSelection(p, p + length);
        return true;
    }
    return false;
}

void TSearchCommands::TEditorCopy::Join()
{
    if (Head.empty() && TailPos == 0)
        return;
    Tail = Text();
    Head.clear();
    TailPos = 0;
}

void TSearchCommands::TEditorCopy::Replace(size_t start, size_t end, std::string_view text)
{
    if (start < Head.size())
        Join();
    const size_t skipped = start - Head.size();
    Head.append(Tail, TailPos, skipped);
    TailPos += skipped + (end - start);
    Head.append(text);
    const size_t mirrored = std::min({ UnitContext, Head.size(), TailPos });
    std::copy(Head.end() - static_cast<std::ptrdiff_t>(mirrored), Head.end(),
        Tail.begin() + static_cast<std::ptrdiff_t>(TailPos - mirrored));
}

void TSearchCommands::LoadCopy()
{
    if (Copy.Loaded)
        return;
    Copy.Head.clear();
    Copy.TailPos = 0;
    if (Copy.Note == Target.CurrentNote()) {
        Copy.Tail = Target.EditorText();
        Copy.Selected = Target.Selection();
    } else {
        Copy.Tail = Target.NoteText(Copy.Note);
        Copy.Selected = { 0, 0 };
    }
    Copy.Loaded = true;
}

TSearchCommands::TTextView TSearchCommands::EditorText(int from)
{
    if (!Copy.Active)
        return { Target.EditorTextView(), 0 };
    LoadCopy();
    // Contiguous from Head's last bytes on, when the search starts after them.
    const size_t head = Copy.Head.size();
    if (head == 0)
        return { std::string_view(Copy.Tail).substr(Copy.TailPos), 0 };
    const size_t context = std::min(UnitContext, head);
    if (Copy.TailPos < context || from < static_cast<int>(head))
        Copy.Join();
    if (Copy.Head.empty())
        return { Copy.Tail, 0 };
    return { std::string_view(Copy.Tail).substr(Copy.TailPos - context),
        static_cast<int>(head - context) };
}

// Where the character at pos ends: the next place a selection may stand.
int TSearchCommands::CharacterAfter(int pos)
{
    const TTextView view = EditorText(pos);
    const auto at = static_cast<size_t>(pos - view.Base);
    if (at >= view.Text.size())
        return pos + 1;
    return view.Base + static_cast<int>(UnitStartAtOrAfter(view.Text, at + 1));
}

TKSearchTarget::TSelection TSearchCommands::Selection()
{
    if (!Copy.Active)
        return Target.Selection();
    LoadCopy();
    return Copy.Selected;
}

void TSearchCommands::SetSelection(int start, int end)
{
    if (!Copy.Active) {
        Target.SetSelection(start, end);
        return;
    }
    LoadCopy();
    Copy.Selected = { start, end };
}

void TSearchCommands::ReplaceSelection(std::string_view text)
{
    if (!Copy.Active) {
        Target.ReplaceSelection(text);
        return;
    }
    LoadCopy();
    const auto [s, e] = Copy.Selected;
    Copy.Replace(static_cast<size_t>(s), static_cast<size_t>(e), text);
    Copy.Selected = { s + static_cast<int>(text.size()), s + static_cast<int>(text.size()) };
    Copy.Changed = true;
}

int TSearchCommands::CurrentNote() const
{
    return Copy.Active ? Copy.Note : Target.CurrentNote();
}

void TSearchCommands::MoveTo(int note)
{
    if (!Copy.Active) {
        Target.Commit();
        Target.MakeCurrent(note);
        return;
    }
    if (Copy.Loaded && Copy.Changed)
        Copy.Left.push_back({ Copy.Note, Copy.Text(), static_cast<uint32_t>(Copy.Selected.Start) });
    else if (!Copy.Loaded && Copy.Note == Target.CurrentNote())
        Target.Commit(); // what a Flush left in the editor is read back as the note's text
    Copy.Loaded = Copy.Changed = false;
    Copy.Head.clear();
    Copy.Tail.clear();
    Copy.TailPos = 0;
    Copy.Note = note;
}

// The notes the run left are stored, then the note it is in becomes the editor's, updated once.
void TSearchCommands::Flush()
{
    if (!Copy.Active)
        return;
    if (!Copy.Left.empty()) {
        Target.StoreNoteTexts(Copy.Left);
        Copy.Left.clear();
    }
    if (!Copy.Loaded)
        return;
    if (Copy.Note != Target.CurrentNote()) {
        Target.Commit();
        Target.MakeCurrent(Copy.Note);
    }
    if (Copy.Changed)
        Target.ReplaceEditorText(Copy.Text(), Copy.Selected);
    else
        Target.SetSelection(Copy.Selected.Start, Copy.Selected.End);
    Copy.Loaded = Copy.Changed = false;
    Copy.Head.clear();
    Copy.Tail.clear();
    Copy.TailPos = 0;
}

void TSearchCommands::CmPrevious()
{
    State.Forward = !State.Forward;
    CmNext();
    State.Forward = !State.Forward;
}

void TSearchCommands::CmGoto()
{
    const auto entered
        = Dialogs.InputText("Search Goto", LoadText(IdsGotoPrompt), State.GotoText, GotoMaxChars);
    if (!entered)
        return;
    State.GotoText = *entered;
    State.GotoPrivate = Target.HoldsSecrets();
    const int count = Target.NoteCount();
    const int current = Target.CurrentNote();
    {
        TKWaitCursor wait(User);
        std::optional<TPlainFinder> part; // none: an empty text is in every title
        if (!State.GotoText.empty())
            part.emplace(State.GotoText, TLetterCase::Fold);
        for (int i = 0; i < count; ++i) {
            const int index = (current + 1 + i) % count;
            if (!part || part->Forward(Target.NoteTitle(index), 0)) {
                Target.Commit();
                Target.MakeCurrent(index);
                return;
            }
        }
    }
    WarnNotFound(User, State.GotoText);
}
