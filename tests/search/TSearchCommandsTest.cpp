#include "search/TSearchCommands.h"

#include <array>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/TKScriptedDesktop.h"
#include "platform/StringCase.h"
#include "resources/TextIds.h"
#include "search/SearchOptions.h"
#include "search/TKRegexSearchString.h"
#include "search/TKSimpleSearchString.h"

namespace {

// Notes in list order, an editor that holds the current note's text until it is committed.
class TTestTarget : public TKSearchTarget {
public:
    struct TNote {
        std::string Title;
        std::string Text;
    };

    // Loading the first note goes through MakeCurrent, so a new target already counts one in
    // MadeCurrent. Tests that check that counter set it to 0 just before the command.
    explicit TTestTarget(std::vector<TNote> notes, int current = 0)
        : Notes(std::move(notes))
    {
        // A current of -1 means no note is open: the editor stays empty and Notes is never indexed
        // with a negative position.
        if (current >= 0)
            MakeCurrent(current);
    }

    int NoteCount() const override { return static_cast<int>(Notes.size()); }
    std::string_view NoteTitle(int i) const override { return Notes[i].Title; }
    // Gives the stored text, which for the current note lags behind the editor while Modified is
    // set.
    std::string_view NoteText(int i) const override { return Notes[i].Text; }
    bool IsReadOnly() const override { return ReadOnly; }
    bool HoldsSecrets() const override { return Secret; }
    int CurrentNote() const override { return Current; }
    // Counts every call, even one with nothing to write, so a test expecting 0 proves that the
    // command did not ask for a commit at all. The editor's text reaches Notes only if a note is
    // open and something changed.
    void Commit() override
    {
        ++Commits;
        if (Current >= 0 && Modified)
            Notes[Current].Text = Editor;
        Modified = false;
    }
    // Loads the stored text over whatever the editor holds and does not commit first. Changes not
    // yet committed are lost here, so a caller has to call Commit before it moves to another note.
    void MakeCurrent(int i) override
    {
        ++MadeCurrent;
        Current = i;
        Editor = Notes[i].Text;
        Sel = { 0, 0 };
        Modified = false;
    }
    std::string EditorText() const override
    {
        // The counter is mutable because reading is const. It lets a test tell one read per note
        // from one read per match.
        ++EditorReads;
        return Editor;
    }
    TSelection Selection() const override { return Sel; }
    void SetSelection(int s, int e) override { Sel = { s, e }; }
    // Mimics an editor with a typing limit: a replacement that would exceed Capacity beeps and
    // leaves text, selection and Modified alone.
    void ReplaceSelection(std::string_view text) override
    {
        // The limit applies to the length afterwards, with the selected bytes gone. With 998
        // bytes, 3 selected and 5 inserted, the result is exactly 1000 and still fits a Capacity
        // of 1000.
        if (Editor.size() - static_cast<size_t>(Sel.End - Sel.Start) + text.size() > Capacity) {
            Desktop().Beep(MB_OK);
            return;
        }
        Editor.replace(Sel.Start, Sel.End - Sel.Start, text);
        // Leaves an empty selection just behind the inserted text. Replacing the first "a" of "aa"
        // with "aa" gives "aaa" and a caret at 2, in front of the original second "a" and past
        // both inserted letters.
        Sel.Start = Sel.End = Sel.Start + static_cast<int>(text.size());
        Modified = true;
    }

    // Types into the editor without committing.
    void Type(std::string text)
    {
        Editor = std::move(text);
        Modified = true;
    }
    // Reads from the editor, so it shows uncommitted text too. Needs Start to be no greater than
    // End.
    std::string Selected() const { return Editor.substr(Sel.Start, Sel.End - Sel.Start); }
    // Takes a finished text and selection in one step. Capacity is not consulted here, unlike in
    // ReplaceSelection, and the text stays in the editor until the next Commit.
    void ReplaceEditorText(std::string_view text, TSelection selection) override
    {
        ++WholeUpdates;
        Editor = text;
        Sel = selection;
        Modified = true;
    }
    void StoreNoteTexts(std::vector<TNoteText>& texts) override
    {
        // A batch is recorded for each call, even one without texts, so a needless call would show
        // up as an extra empty entry.
        Batches.emplace_back();
        for (const TNoteText& note : texts)
            Batches.back().push_back(note.Position);
        // The inherited version may open notes to store them. The counter is put back afterwards
        // so that MadeCurrent tells only of notes the command itself opened.
        const int made = MadeCurrent;
        TKSearchTarget::StoreNoteTexts(texts);
        MadeCurrent = made; // how the stand-in stores them is not the run's doing
    }

    std::vector<TNote> Notes;
    int Current = -1;
    std::string Editor;
    // Byte offsets into Editor, Start included and End excluded; equal values are a caret.
    TSelection Sel { 0, 0 };
    // Set by each change to the editor's text and cleared by Commit and MakeCurrent. Commit relies
    // on it to decide whether Notes needs the text.
    bool Modified = false;
    bool ReadOnly = false;
    bool Secret = false;
    int Commits = 0;
    size_t Capacity = 1000;
    mutable int EditorReads = 0;
    int WholeUpdates = 0;
    int MadeCurrent = 0;
    std::vector<std::vector<int>> Batches; // the positions of each StoreNoteTexts
};

// Stands in for the dialogs: each run takes the next scripted answer and makes its pattern.
class TTestDialogs : public TKSearchDialogs {
public:
    // Keeps references to both arguments, so they have to outlive the dialogs. The fixture
    // declares them first for that reason.
    TTestDialogs(TSearchConfig& state, TKDesktop& user)
        : State(state)
        , User(user)
    {
    }

    // The defaults describe a plain search with a single replacement by nothing, so a test can
    // give just the text.
    struct TAnswer {
        std::optional<std::string> Text; // nullopt: Cancel
        bool Regex = false;
        std::string Replacement;
        bool ReplaceAll = false;
    };

    bool ExecuteFind(std::string_view initial) override { return Run(initial); }
    // ReplaceAll is cleared before asking, so after Cancel it is 0, whatever an earlier run left.
    // The replacement text is stored only when the dialog is accepted and otherwise keeps its
    // earlier value.
    bool ExecuteReplace(std::string_view initial) override
    {
        State.ReplaceAll = 0;
        if (!Run(initial))
            return false;
        State.ReplaceText = LastReplacement;
        State.ReplaceAll = LastReplaceAll;
        return true;
    }
    std::optional<std::string> InputText(
        std::string_view caption, std::string_view prompt, std::string_view initial, int) override
    {
        // Joins the three texts with bars so that a test can compare caption, prompt and offered
        // text as one string.
        Prompts.push_back(
            std::string(caption) + "|" + std::string(prompt) + "|" + std::string(initial));
        auto answer = Inputs.front();
        Inputs.pop_front();
        return answer;
    }

    std::deque<TAnswer> Answers;
    std::deque<std::optional<std::string>> Inputs;
    std::vector<std::string> Initials;
    std::vector<bool> AskedPrivately; // whether each dialog's entries were to stay in memory
    std::vector<std::string> Prompts;

private:
    // The common part of both dialogs. An answer has to be waiting, since the front of an empty
    // queue is undefined. What the dialog was opened with is recorded before the answer is looked
    // at, so a cancelled dialog leaves a record as well.
    bool Run(std::string_view initial)
    {
        Initials.emplace_back(initial);
        // Copied at this moment because the setting holds only while the dialog asks; after the
        // command a test would find it false again.
        AskedPrivately.push_back(State.EntriesPrivate);
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        LastReplacement = answer.Replacement;
        LastReplaceAll = answer.ReplaceAll;
        // An empty text counts as Cancel. The current pattern is not touched on this path, so a
        // test that finds none after Cancel is seeing what the command did.
        if (!answer.Text || answer.Text->empty())
            return false;
        // The options as the dialogs store them, the boxes left as they opened but Regex.
        TSearchOptionBoxes boxes = OptionBoxesOf(State);
        boxes.RegexBox = answer.Regex;
        StoreOptionBoxes(State, boxes);
        State.CurrentPattern = MakeSearchString(*answer.Text, answer.Regex);
        // The dialog reports a faulty pattern and still returns true, so the command has to deal
        // with a pattern it cannot use. For "a**" the Find test therefore expects two messages,
        // the pattern error and then "Invalid search string".
        ShowPatternError(User, *State.CurrentPattern);
        return true;
    }

    TSearchConfig& State;
    TKDesktop& User;
    std::string LastReplacement;
    bool LastReplaceAll = false;
};

// Members are constructed in the order of their declaration, so the desktop and the configuration
// have to come before the dialogs, and all of these before the commands that are given them. Some
// tests assign a whole new target to Target later; the object stays the same one, so references to
// it stay valid.
struct TFixture {
    explicit TFixture(std::initializer_list<TTestTarget::TNote> notes, int current = 0)
        : Target(notes, current)
        , Dialogs(State, Desktop)
        , Commands(Target, Dialogs, State, Desktop)
    {
    }
    // Sets a plain pattern directly, without a dialog, for tests of Next and Previous. The search
    // options keep the values the test gave them.
    void SetPattern(std::string text)
    {
        State.CurrentPattern = std::make_unique<TKSimpleSearchString>(std::move(text));
    }
    // Collects questions and reports alike, in the order they appeared, without captions or
    // answers. Comparing the whole list also proves that no other message came up.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : Desktop.Messages)
            texts.push_back(m.Text);
        return texts;
    }

    TKScriptedDesktop Desktop;
    TSearchConfig State;
    TTestTarget Target;
    TTestDialogs Dialogs;
    TSearchCommands Commands;
};

using TTexts = std::vector<std::string>;

// One start position and the match expected from it. In "x ab ab" the pattern "ab" lies at 2 and
// 5. With 2 to 4 selected the selection is itself a match, so the search goes on to 5; with 2 to 3
// selected it is not, so the match at 2 is taken.
struct TNextCase {
    const char* Name;
    int Forward;
    int AllNotes;
    int Current;
    int SelStart, SelEnd;
    int ExpectNote; // -1: not found
    int ExpectStart;
};

// Notes: 0 "x ab ab", 1 "ab", 2 "none". Pattern "ab".
// clang-format off
const TNextCase NextCases[] = {
    { "caret before a match selects it",          1, 1,  0, 2, 2,  0, 2 },
    { "selection on a match moves on",            1, 1,  0, 2, 4,  0, 5 },
    { "selection that is no match is not skipped", 1, 1, 0, 2, 3,  0, 2 },
    { "after the last match: next note",          1, 1,  0, 5, 7,  1, 0 },
    { "after the last match, one note only",      1, 0,  0, 5, 7, -1, 0 },
    { "never wraps past the last note",           1, 1,  2, 0, 0, -1, 0 },
    { "backwards, caret right after a match",     0, 1,  0, 7, 7,  0, 5 },
    { "backwards, from the selection start",      0, 1,  0, 5, 7,  0, 2 },
    { "backwards at 0 goes to earlier notes",     0, 1,  1, 0, 0,  0, 5 },
    { "backwards at 0, one note only",            0, 0,  1, 0, 0, -1, 0 },
    { "backwards, no note: from the last note",   0, 1, -1, 0, 0,  1, 0 },
    { "forwards, no note: from note 0",           1, 1, -1, 0, 0,  0, 2 },
};
// clang-format on

// Previous is Next with the direction turned for one search: every case again, options
// turned the other way, gives the same result and leaves the options as they were.
TEST(TSearchCommands, NextTable)
{
    for (const TNextCase& c : NextCases)
        for (const bool previous : { false, true }) {
            // A new fixture for each run, since a search moves the selection and may change the
            // current note.
            TFixture f({ { "a", "x ab ab" }, { "b", "ab" }, { "c", "none" } }, c.Current);
            f.SetPattern("ab");
            f.State.Forward = previous ? !c.Forward : c.Forward;
            f.State.AllNotes = c.AllNotes;
            f.Target.Sel = { c.SelStart, c.SelEnd };
            const int noteBefore = f.Target.Current;
            if (previous)
                f.Commands.CmPrevious();
            else
                f.Commands.CmNext();
            EXPECT_EQ(f.State.Forward, previous ? !c.Forward : c.Forward) << c.Name;
            // A failed search has to leave the user where they were: the same note and the same
            // selection start, with one message.
            if (c.ExpectNote < 0) {
                EXPECT_EQ(f.Texts(), TTexts { "Text not found:\n'ab'" }) << c.Name;
                EXPECT_EQ(f.Target.Current, noteBefore) << c.Name;
                EXPECT_EQ(f.Target.Sel.Start, c.SelStart) << c.Name;
                continue;
            }
            EXPECT_TRUE(f.Desktop.Messages.empty()) << c.Name;
            EXPECT_EQ(f.Target.Current, c.ExpectNote) << c.Name;
            EXPECT_EQ(f.Target.Sel.Start, c.ExpectStart) << c.Name;
            EXPECT_EQ(f.Target.Sel.End, c.ExpectStart + 2) << c.Name;
            // A greatest depth of 1 shows that the wait cursor was on during the search and never
            // nested; the depth of 0 shows that it was taken off again.
            EXPECT_EQ(f.Desktop.MaxWaitDepth, 1) << c.Name;
            EXPECT_EQ(f.Desktop.WaitDepth, 0) << c.Name;
        }
}

TEST(TSearchCommands, MatchInAnotherNoteCommitsTheEditedTextFirst)
{
    TFixture f({ { "a", "one" }, { "b", "two target" } });
    // Now the editor holds "one edited" while the note still stores "one". Opening the second note
    // overwrites the editor, so the text survives only if the command commits before it moves.
    f.Target.Type("one edited");
    f.SetPattern("target");
    f.Commands.CmNext();
    EXPECT_EQ(f.Target.Notes[0].Text, "one edited");
    EXPECT_EQ(f.Target.Current, 1);
    EXPECT_EQ(f.Target.Selected(), "target");
}

TEST(TSearchCommands, NextSearchesTheTextAsEditedNotAsStored)
{
    TFixture f({ { "a", "stored" } });
    // The stored text has no "word", so only a search of the editor's text can succeed. No commit
    // is expected, because the match lies in the note that is already open.
    f.Target.Type("typed word");
    f.SetPattern("word");
    f.Commands.CmNext();
    EXPECT_EQ(f.Target.Selected(), "word");
    EXPECT_EQ(f.Target.Commits, 0);
}

// A missing pattern and one that failed to compile are treated alike: Next is disabled, and
// calling it anyway gives the same message and one beep each time.
TEST(TSearchCommands, NextWithoutUsablePatternSaysNoSearchString)
{
    TFixture f({ { "a", "x" } });
    EXPECT_FALSE(f.Commands.CeNext());
    f.Commands.CmNext();
    f.State.CurrentPattern = std::make_unique<TKRegexSearchString>("*x"); // shows nothing
    EXPECT_EQ(f.State.CurrentPattern->CompileResult().TextId, IdsIllegalRegex);
    EXPECT_FALSE(f.Commands.CeNext());
    f.Commands.CmNext();
    EXPECT_EQ(f.Texts(), (TTexts { "No search string", "No search string" }));
    EXPECT_EQ(f.Desktop.Beeps.size(), 2u);
}

TEST(TSearchCommands, FindStartsFromTheSelectionCutAtItsLineBreak)
{
    TFixture f({ { "a", "some text\r\nmore text" } });
    // Bytes 5 to 15 are "text", a line break and "more". The dialog is offered only the part
    // before the break, "text", and the search then goes past the occurrence at 5 to the one at
    // 16.
    f.Target.Sel = { 5, 15 };
    f.Dialogs.Answers.push_back({ std::string("text"), false, "", false });
    f.Commands.CmFind();
    EXPECT_EQ(f.Dialogs.Initials, TTexts { "text" });
    EXPECT_EQ(f.Target.Selected(), "text");
    EXPECT_EQ(f.Target.Sel.Start, 16); // the selected "text" itself was a match

    f.Target.Sel = { 0, 0 };
    f.Dialogs.Answers.push_back({ std::nullopt, false, "", false });
    f.Commands.CmFind();
    EXPECT_EQ(f.Dialogs.Initials.back(), "text"); // the pattern's text when nothing is selected
    EXPECT_FALSE(f.State.CurrentPattern); // cancelled: no pattern is current
}

TEST(TSearchCommands, FindReportsInvalidAndMissingPatterns)
{
    TFixture f({ { "a", "abc" } });
    f.Dialogs.Answers.push_back({ std::string("a**"), true, "", false });
    f.Commands.CmFind();
    f.Dialogs.Answers.push_back({ std::string("zzz"), false, "", false });
    f.Commands.CmFind();
    EXPECT_EQ(f.Texts(),
        (TTexts {
            "Error with regular expression", "Invalid search string", "Text not found:\n'zzz'" }));
    EXPECT_EQ(f.Target.Sel.Start, 0);
}

TEST(TSearchCommands, ExpandReplacement)
{
    EXPECT_EQ(ExpandReplacement("[%]", "abc"), "[abc]");
    // A '%' behind a backslash is not expanded, and the backslash stays in the result as well.
    EXPECT_EQ(ExpandReplacement("\\%", "abc"), "\\%");
    EXPECT_EQ(ExpandReplacement("%%", "abc"), "abcabc");
    EXPECT_EQ(ExpandReplacement("%", "5%"), "5%"); // a '%' inside the match is not expanded
    EXPECT_EQ(ExpandReplacement("%%", "a\\"), "a\\a\\"); // nor does a match's backslash escape
    EXPECT_EQ(ExpandReplacement("", "abc"), "");
}

// One Replace run on a single note. Answers are the replies to the prompts in the order they are
// asked, and ExpectMessages holds these prompts as well as the closing report.
struct TReplaceCase {
    const char* Name;
    const char* Text;
    const char* Find;
    bool Regex;
    const char* Replacement;
    int Forward;
    bool All;
    int Prompt;
    std::vector<int> Answers;
    const char* ExpectText;
    TTexts ExpectMessages;
};

// Text just inserted is never searched again: backwards in "xab", replacing "ab" with "aab" gives
// "xaab" and stops, though the new text holds "ab". Empty matches count too: "a*" in "aab" takes
// "aa", then the empty place before "b", then the one at the end, which gives "--b-" and three
// replacements.
TEST(TSearchCommands, ReplaceTable)
{
    const std::string q1 = "Replace\n'cat'\nwith\n'dog' ?";
    // clang-format off
    const TReplaceCase cases[] = {
        { "one, skips the selected one", "cat cat cat", "cat", false, "dog", 1, false, 0, {},
          "cat dog cat", {} },
        { "all, three",          "cat cat cat", "cat", false, "dog", 1, true, 0, {},
          "dog dog dog", { "3 replacements made" } },
        { "all, one",            "a cat", "cat", false, "dog", 1, true, 0, {},
          "a dog", { "1 replacement made" } },
        { "all, none",           "a cow", "cat", false, "dog", 1, true, 0, {},
          "a cow", { "Text not found:\n'cat'" } },
        { "all, prompted, no count", "cat cat", "cat", false, "dog", 1, true, 1, { IDYES, IDNO },
          "dog cat", { q1, q1 } },
        { "cancel keeps what was done", "cat cat cat", "cat", false, "dog", 1, true, 1,
          { IDYES, IDCANCEL }, "dog cat cat", { q1, q1 } },
        { "all, replacement holds the match", "aa", "a", false, "aa", 1, true, 0, {},
          "aaaa", { "2 replacements made" } },
        { "all backwards, inserted match passed over", "xab", "ab", false, "aab", 0, true, 0, {},
          "xaab", { "1 replacement made" } },
        { "all backwards", "ab ab ab", "ab", false, "<%>", 0, true, 0, {},
          "<ab> <ab> <ab>", { "3 replacements made" } },
        { "all, zero-length regex matches", "ab", "x*", true, "-", 1, true, 0, {},
          "-a-b-", { "3 replacements made" } },
        { "all, regex matching empty or more", "aab", "a*", true, "-", 1, true, 0, {},
          "--b-", { "3 replacements made" } },
        { "all, empty replacement", "a,b,c", ",", false, "", 1, true, 0, {},
          "abc", { "2 replacements made" } },
    };
    // clang-format on
    for (const TReplaceCase& c : cases) {
        TFixture f({ { "n", c.Text } });
        const int end = static_cast<int>(f.Target.Editor.size());
        // A single replacement starts with the first "cat" selected, to show that a selected match
        // is passed over. Replace All starts from a caret at 0, and a backward run from the end of
        // the text.
        f.Target.Sel = c.Forward ? TKSearchTarget::TSelection { 0, c.All ? 0 : 3 }
                                 : TKSearchTarget::TSelection { end, end };
        f.State.Forward = c.Forward;
        f.State.PromptOnReplace = c.Prompt;
        for (int a : c.Answers)
            f.Desktop.Answers.push_back(a);
        f.Dialogs.Answers.push_back({ std::string(c.Find), c.Regex, c.Replacement, c.All });
        f.Commands.CmReplace();
        EXPECT_EQ(f.Target.Editor, c.ExpectText) << c.Name;
        EXPECT_EQ(f.Texts(), c.ExpectMessages) << c.Name;
    }
}

// AllNotes is left at its default, and the run still goes on past the note without a match. One
// replacement in the first note and two in the last make the three reported.
TEST(TSearchCommands, ReplaceAllContinuesThroughTheFollowingNotes)
{
    TFixture f({ { "a", "cat" }, { "b", "no" }, { "c", "cat cat" } });
    f.State.PromptOnReplace = 0;
    f.Dialogs.Answers.push_back({ std::string("cat"), false, "dog", true });
    f.Commands.CmReplace();
    EXPECT_EQ(f.Target.Notes[0].Text, "dog"); // committed when the search moved on
    EXPECT_EQ(f.Target.Current, 2);
    // The last note's result is checked in the editor, as the test does not commit it.
    EXPECT_EQ(f.Target.Editor, "dog dog");
    EXPECT_EQ(f.Texts(), TTexts { "3 replacements made" });
}

// Replace All without prompts works on a copy of each note's text and hands it back once; it
// must end exactly as the same run answered "Yes" at every prompt, which goes through the
// editor match by match: overlaps with inserted text, empty matches, both directions, whole
// words and the editor's capacity included.
TEST(TSearchCommands, ReplaceAllOnACopyEndsAsReplacingOneByOne)
{
    struct TCase {
        const char* Pattern;
        bool Regex;
        const char* Replacement;
        int Forward;
        int WholeWords;
        size_t Capacity;
    };
    // clang-format off
    const TCase cases[] = {
        { "a",     false, "aa",  1, 0, 1000 },
        { "a",     false, "aa",  0, 0, 1000 },
        { "ab",    false, "%%",  1, 1, 1000 },
        { "x*",    true,  "-",   1, 0, 1000 },
        { "^a",    true,  "b",   1, 0, 1000 },
        { "a[a-z]+", true, "<%>", 1, 0, 1000 },
        { "a",     false, "aaaa", 1, 0, 40 },  // the editor refuses what would not fit
    };
    // clang-format on
    const std::vector<TTestTarget::TNote> notes = { { "1", "banana ab cab a" },
        { "2", "nothing here" }, { "3", "aaa ab\r\nxa ba" }, { "4", "a" } };
    // Carries out one Replace All and returns all that a user could notice: note texts, final note
    // and selection, and the number of beeps. The count of whole-text updates is returned apart,
    // because there the two ways are meant to differ.
    auto run = [](const TCase& c, const std::vector<TTestTarget::TNote>& notes, bool prompt) {
        // The fixture takes its notes as a braced list only, so it starts empty and is given a
        // target made from the vector.
        TFixture f({}, -1);
        // A backward run begins in note 3, so callers have to pass four notes.
        f.Target = TTestTarget(notes, c.Forward ? 0 : 3);
        f.Target.Capacity = c.Capacity;
        if (!c.Forward)
            f.Target.Sel = { 1, 1 };
        f.State.PromptOnReplace = prompt;
        f.State.AllNotes = 1;
        f.State.Forward = c.Forward;
        f.State.WholeWords = c.WholeWords;
        f.Desktop.Answers.assign(500, IDYES);
        f.Dialogs.Answers.push_back({ std::string(c.Pattern), c.Regex, c.Replacement, true });
        f.Commands.CmReplace();
        // Without this the last note's result would still be only in the editor, and the loop
        // below would compare its old text.
        f.Target.Commit();
        std::vector<std::string> texts;
        for (const auto& n : f.Target.Notes)
            texts.push_back(n.Text);
        texts.push_back(std::to_string(f.Target.Current) + ":" + std::to_string(f.Target.Sel.Start)
            + "-" + std::to_string(f.Target.Sel.End));
        // Each replacement refused for lack of room beeps, so the copy has to reach the same
        // number of refusals as the editor.
        texts.push_back(std::to_string(f.Desktop.Beeps.size()));
        return std::make_pair(texts, f.Target.WholeUpdates);
    };
    for (const TCase& c : cases) {
        const auto [oneByOne, noUpdates] = run(c, notes, true);
        const auto [copied, updates] = run(c, notes, false);
        EXPECT_EQ(copied, oneByOne) << c.Pattern << " -> " << c.Replacement;
        // A prompted run goes through ReplaceSelection, never through a whole-text update. This
        // confirms that the two runs really took different ways.
        EXPECT_EQ(noUpdates, 0);
        EXPECT_LE(updates, 4) << c.Pattern; // at most one per note
    }
    // Random notes of a few letters, blanks and line breaks, so matches meet and touch the
    // replacements on both sides.
    std::mt19937 random(3);
    const char* patterns[] = { "a", "ab", "ba", "b a", " a", "a " };
    const char* replacements[] = { "", "a", "ab", "bab", "%%", " ", "b " };
    for (int round = 0; round < 600; ++round) {
        std::vector<TTestTarget::TNote> randomNotes;
        for (int n = 0; n < 4; ++n) {
            std::string text;
            // Between 0 and 29 characters, so empty notes occur. The letter "a" stands twice among
            // the five choices and makes neighbouring matches likely.
            for (int k = static_cast<int>(random() % 30); k > 0; --k)
                text += "aab \n"[random() % 5];
            randomNotes.push_back({ std::to_string(n), text });
        }
        // Initialisers in braces are evaluated from left to right, so the random draws happen in a
        // fixed order.
        const TCase c { patterns[random() % std::size(patterns)], false,
            replacements[random() % std::size(replacements)], static_cast<int>(random() % 2),
            static_cast<int>(random() % 2), 1000 };
        // Only the visible outcome is compared; the update counts differ by design.
        EXPECT_EQ(run(c, randomNotes, false).first, run(c, randomNotes, true).first)
            << c.Pattern << " -> " << c.Replacement << " forward " << c.Forward;
    }
}

// The same over UTF-8 text: characters of one to four bytes meet the replacements, so the
// search starts just after text the copy has already rewritten (whole words read the
// character before a match, and a start inside a character moves on to its end).
TEST(TSearchCommands, ReplaceAllOnACopyOfUtf8TextEndsAsReplacingOneByOne)
{
    // Like the run above, with direction, whole words and case packed into one flags value so that
    // a round can draw them together. The start note follows from the number of notes.
    auto run = [](const std::vector<TTestTarget::TNote>& notes, const std::string& pattern,
                   bool regex, const std::string& replacement, int flags, bool prompt) {
        TFixture f({}, -1);
        const bool forward = (flags & sfBackward) == 0;
        f.Target = TTestTarget(notes, forward ? 0 : static_cast<int>(notes.size()) - 1);
        if (!forward) // from inside the last note's first character
            f.Target.Sel = { 1, 1 };
        f.State.PromptOnReplace = prompt;
        f.State.AllNotes = 1;
        f.State.Forward = forward;
        f.State.WholeWords = (flags & sfWholeWords) != 0;
        f.State.IgnoreCase = (flags & sfIgnoreCase) != 0;
        f.Desktop.Answers.assign(500, IDYES);
        f.Dialogs.Answers.push_back({ pattern, regex, replacement, true });
        f.Commands.CmReplace();
        f.Target.Commit();
        std::vector<std::string> texts;
        for (const auto& n : f.Target.Notes)
            texts.push_back(n.Text);
        // The selection is counted in bytes, so a copy that went wrong by part of a character
        // would show here even where the texts agree.
        texts.push_back(
            std::to_string(f.Target.Sel.Start) + "-" + std::to_string(f.Target.Sel.End));
        return texts;
    };
    const char* pieces[] = { "a", "é", "Α", "α", "😀", " ", "\n" };
    const char* patterns[] = { "α", "a😀", "😀", "é ", " α", "Α" };
    const char* expressions[] = { ".", "α+", "[^ ]😀", "😀*", "é$" };
    const char* replacements[] = { "", "😀", "a", "αé", "%%", "x", "éα", "Α" };
    std::mt19937 random(17);
    for (int round = 0; round < 600; ++round) {
        std::vector<TTestTarget::TNote> notes;
        for (int n = 0; n < 3; ++n) {
            std::string text;
            for (int k = static_cast<int>(random() % 24); k > 0; --k)
                text += pieces[random() % std::size(pieces)];
            notes.push_back({ std::to_string(n), text });
        }
        const bool regex = random() % 3 == 0;
        const std::string pattern = regex ? expressions[random() % std::size(expressions)]
                                          : patterns[random() % std::size(patterns)];
        const std::string replacement = replacements[random() % std::size(replacements)];
        // Plain patterns get a random mix of the options. Expressions run with no flag set, thus
        // forwards and with case respected.
        const int flags = regex ? 0 : static_cast<int>(random() % 8);
        EXPECT_EQ(run(notes, pattern, regex, replacement, flags, false),
            run(notes, pattern, regex, replacement, flags, true))
            << pattern << " -> " << replacement << " flags " << flags;
    }
}

// Guards the cost of a run, not just its result: two notes with 500 matches each need two
// whole-text updates and at most four reads, where a read per match would make a thousand.
TEST(TSearchCommands, ReplaceAllReadsTheEditorOncePerNote)
{
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "cat ";
    TFixture f({ { "a", text }, { "b", text } });
    // Each note is 2000 bytes long, beyond the default limit of 1000.
    f.Target.Capacity = 100'000;
    f.State.PromptOnReplace = 0;
    f.State.AllNotes = 1;
    f.Dialogs.Answers.push_back({ std::string("cat"), false, "dog", true });
    f.Target.EditorReads = 0;
    f.Commands.CmReplace();
    EXPECT_EQ(f.Target.Editor.substr(0, 8), "dog dog ");
    EXPECT_EQ(f.Target.Notes[0].Text.substr(0, 8), "dog dog ");
    EXPECT_EQ(f.Target.WholeUpdates, 2);
    EXPECT_LE(f.Target.EditorReads, 4);
    EXPECT_EQ(f.Texts(), TTexts { "1000 replacements made" });
}

// Without prompts the run loads no note into the editor on its way: the notes it leaves are
// stored in one batch (before a wrap question too, so the editor shows the run so far), only the
// note it ends in is made current, and the editor's typing limit binds none of the results. The
// run's wait cursor is gone while it asks or reports.
TEST(TSearchCommands, ReplaceAllWithoutPromptsStoresTheNotesItLeavesInOneBatch)
{
    struct TCase {
        int Current;
        std::vector<int> Answers; // to the wrap question
        std::vector<std::vector<int>> Batches;
        int MadeCurrent;
        int Final;
        TTexts Notes;
    };
    const std::string cats = "cat cat cat cat cat cat cat cat cat cat";
    const std::string tigers = "tiger tiger tiger tiger tiger tiger tiger tiger tiger tiger";
    // In the first case notes 0 and 2 are changed and left, so they form the batch; note 1 has no
    // match and is not stored. The run ends in note 3, the last one with a match, and opens only
    // that. In the second, note 3 is opened for the question and note 0 after Yes, hence two.
    const TCase cases[] = {
        { 0, {}, { { 0, 2 } }, 1, 3, { "tiger", "no", tigers, "tiger tiger", "no" } },
        { 2, { IDYES }, { { 2 } }, 2, 0, { "tiger", "no", tigers, "tiger tiger", "no" } },
        { 2, { IDNO }, { { 2 } }, 1, 3, { "cat", "no", tigers, "tiger tiger", "no" } },
    };
    for (const TCase& c : cases) {
        TFixture f(
            { { "1", "cat" }, { "2", "no" }, { "3", cats }, { "4", "cat cat" }, { "5", "no" } },
            c.Current);
        // Below the 39 bytes of the third note and the 59 of its result. Had the run typed its
        // replacements into the editor, it would have been refused with beeps, which the last
        // check rules out.
        f.Target.Capacity = 20;
        f.State.PromptOnReplace = 0;
        f.State.AllNotes = 1;
        f.Desktop.Answers.assign(c.Answers.begin(), c.Answers.end());
        f.Dialogs.Answers.push_back({ std::string("cat"), false, "tiger", true });
        f.Target.MadeCurrent = 0;
        std::vector<int> waitDepths; // at each message
        // The hook sets itself again each time it is called, so that it is there for the next
        // message as well. It is a named std::function because a lambda has no name of its own to
        // refer to.
        std::function<void()> record = [&] {
            waitDepths.push_back(f.Desktop.WaitDepth);
            f.Desktop.WhileAsking = record;
        };
        f.Desktop.WhileAsking = record;
        f.Commands.CmReplace();
        // Expects one zero for each message. This checks both that the hook ran every time and
        // that no wait cursor was up at any of them.
        EXPECT_EQ(waitDepths, std::vector<int>(f.Desktop.Messages.size(), 0)) << c.Current;
        EXPECT_EQ(f.Desktop.WaitDepth, 0) << c.Current;
        EXPECT_EQ(f.Target.Batches, c.Batches) << c.Current;
        EXPECT_EQ(f.Target.MadeCurrent, c.MadeCurrent) << c.Current;
        EXPECT_EQ(f.Target.Current, c.Final) << c.Current;
        f.Target.Commit();
        TTexts notes;
        for (const auto& n : f.Target.Notes)
            notes.push_back(n.Text);
        EXPECT_EQ(notes, c.Notes) << c.Current;
        EXPECT_TRUE(f.Desktop.Beeps.empty()) << c.Current;
    }
}

// Begun in the middle, the run asks at the end whether to go on from the top, and then stops
// where it began.
TEST(TSearchCommands, ReplaceAllBegunAfterTheFirstNoteOffersToWrap)
{
    const std::string ask = "The end of the notes has been reached.\nContinue from the beginning?";
    for (const int answer : { IDYES, IDNO }) {
        TFixture f({ { "a", "cat" }, { "b", "cat cat" }, { "c", "cat" } }, 1);
        f.State.PromptOnReplace = 0;
        f.State.AllNotes = 1;
        // The caret stands before the second "cat" of the middle note. Up to the end there are two
        // matches, this one and the last note's; after Yes the first note and the skipped "cat"
        // bring the count to four.
        f.Target.Sel = { 4, 4 };
        f.Desktop.Answers.push_back(answer);
        f.Dialogs.Answers.push_back({ std::string("cat"), false, "dog", true });
        f.Commands.CmReplace();
        f.Target.Commit();
        const bool yes = answer == IDYES;
        EXPECT_EQ(f.Target.Notes[0].Text, yes ? "dog" : "cat");
        EXPECT_EQ(f.Target.Notes[1].Text, yes ? "dog dog" : "cat dog");
        EXPECT_EQ(f.Target.Notes[2].Text, "dog");
        EXPECT_EQ(f.Texts(), (TTexts { ask, yes ? "4 replacements made" : "2 replacements made" }));
    }
    // From the very top there is nothing to go back for.
    TFixture f({ { "a", "cat" }, { "b", "x" } });
    f.State.PromptOnReplace = 0;
    f.State.AllNotes = 1;
    f.Dialogs.Answers.push_back({ std::string("cat"), false, "dog", true });
    f.Commands.CmReplace();
    // The single report also proves that no question was asked.
    EXPECT_EQ(f.Texts(), TTexts { "1 replacement made" });
}

// The match Find left selected is replaced too, from any note, in either direction; a run
// that wraps stops where it began, so nothing is replaced twice.
TEST(TSearchCommands, ReplaceAllTakesTheSelectedMatch)
{
    const std::string ask = "The end of the notes has been reached.\nContinue from the beginning?";
    struct TCase {
        const char* Name;
        int Current;
        TKSearchTarget::TSelection Sel;
        int Forward;
        std::vector<int> Answers; // to the wrap question
        int WrapAsked; // prompted: how many matches come before the wrap question
        TTexts ExpectNotes;
        TTexts ExpectMessages;
    };
    // Notes: "Coffee", "a Coffee b Coffee", "x".
    const TCase cases[] = {
        { "the only match, selected", 0, { 0, 6 }, 1, {}, -1, { "Tea", "a Tea b Tea", "x" },
            { "3 replacements made" } },
        { "selected in the middle, wrapped", 1, { 2, 8 }, 1, { IDYES }, 2,
            { "Tea", "a Tea b Tea", "x" }, { ask, "3 replacements made" } },
        { "selected in the middle, not wrapped", 1, { 2, 8 }, 1, { IDNO }, 2,
            { "Coffee", "a Tea b Tea", "x" }, { ask, "2 replacements made" } },
        { "the last match selected, wrapped", 1, { 11, 17 }, 1, { IDYES }, 1,
            { "Tea", "a Tea b Tea", "x" }, { ask, "3 replacements made" } },
        { "backwards from the selected one", 1, { 11, 17 }, 0, {}, -1,
            { "Tea", "a Tea b Tea", "x" }, { "3 replacements made" } },
    };
    // In "a Coffee b Coffee" the matches cover 2 to 8 and 11 to 17. With the last one selected, it
    // is replaced first and the question follows, so it comes after one match. After Yes the first
    // note and the match at 2 are replaced, three in all, and the new "Tea" is not visited again.
    for (const TCase& c : cases) {
        for (const int prompt : { 0, 1 }) {
            TFixture f(
                { { "1", "Coffee" }, { "2", "a Coffee b Coffee" }, { "3", "x" } }, c.Current);
            f.Target.Sel = c.Sel;
            f.State.AllNotes = 1;
            f.State.Forward = c.Forward;
            f.State.PromptOnReplace = prompt;
            f.Desktop.Answers.assign(c.Answers.begin(), c.Answers.end());
            if (prompt) {
                // Each match is asked about in turn; the wrap question comes among them.
                f.Desktop.Answers.assign(10, IDYES);
                // The queue is all Yes, one per match, and the wrap question's reply goes in at
                // the place where that question comes up. With WrapAsked 2, two matches are
                // confirmed first and the third reply answers the wrap question.
                if (c.WrapAsked >= 0)
                    f.Desktop.Answers[c.WrapAsked] = c.Answers[0];
            }
            f.Dialogs.Answers.push_back({ std::string("Coffee"), false, "Tea", true });
            f.Commands.CmReplace();
            f.Target.Commit();
            TTexts notes;
            for (const auto& n : f.Target.Notes)
                notes.push_back(n.Text);
            EXPECT_EQ(notes, c.ExpectNotes) << c.Name << (prompt ? ", prompted" : "");
            // A prompted run also records a question for each match, so its messages are not
            // compared with this list.
            if (!prompt)
                EXPECT_EQ(f.Texts(), c.ExpectMessages) << c.Name;
        }
    }
}

// Without notes, Find, Goto and Replace are all disabled.
TEST(TSearchCommands, EnablersFollowNotesCurrentAndReadOnly)
{
    TFixture none({}, -1);
    EXPECT_FALSE(none.Commands.CeFind());
    EXPECT_FALSE(none.Commands.CeGoto());
    EXPECT_FALSE(none.Commands.CeReplace());
    TFixture f({ { "a", "x" } });
    EXPECT_TRUE(f.Commands.CeFind());
    EXPECT_TRUE(f.Commands.CeReplace());
    f.Target.ReadOnly = true;
    EXPECT_FALSE(f.Commands.CeReplace());
    f.SetPattern("x");
    // The target is still read-only here: Next changes no text, so a pattern and a note are enough
    // for it.
    EXPECT_TRUE(f.Commands.CeNext());
}

struct TGotoCase {
    const char* Text;
    int Current;
    int ExpectNote; // -1: not found
};

// Titles are tried from the note after the current one, round past the end, with the current note
// last. From note 2, "rep" is looked for in notes 3 and 0 and then found in 1. With no current
// note the search starts at note 0. Case makes no difference.
TEST(TSearchCommands, GotoTable)
{
    // clang-format off
    const TGotoCase cases[] = {
        { "rep",  0,  1 },
        { "rep",  1,  2 },   // 'Budget REPORT' matches as well
        { "rep",  2,  1 },   // wraps round to the start
        { "",     2,  3 },   // every title holds the empty text
        { "",     3,  0 },
        { "Idea", 3,  3 },   // ends with the current note itself
        { "rep", -1,  1 },
        { "zzz",  0, -1 },
    };
    // clang-format on
    for (const TGotoCase& c : cases) {
        TFixture f({ { "Agenda", "" }, { "Report", "" }, { "Budget REPORT", "" }, { "idea", "" } },
            c.Current);
        f.State.GotoText = "old";
        f.Dialogs.Inputs.push_back(std::string(c.Text));
        f.Commands.CmGoto();
        EXPECT_EQ(f.Dialogs.Prompts, TTexts { "Search Goto|Text to find:|old" });
        // The text entered is kept for the next time even when no title matches it.
        EXPECT_EQ(f.State.GotoText, c.Text);
        if (c.ExpectNote < 0) {
            EXPECT_EQ(f.Texts(), TTexts { "Text not found:\n'zzz'" });
            EXPECT_EQ(f.Target.Current, c.Current);
        } else {
            EXPECT_EQ(f.Target.Current, c.ExpectNote) << c.Text << " from " << c.Current;
        }
    }

    TFixture f({ { "a", "" } });
    // After Cancel the remembered text has to stay as it was.
    f.Dialogs.Inputs.push_back(std::nullopt);
    f.State.GotoText = "kept";
    f.Commands.CmGoto();
    EXPECT_EQ(f.State.GotoText, "kept");
}

TEST(TSearchCommands, EntriesAboutSecretNotesAreToStayInMemory)
{
    for (const bool secret : { false, true }) {
        TFixture f({ { "a", "text" } });
        f.Target.Secret = secret;
        // One answer for each of the two commands; both dialogs take from the same queue.
        f.Dialogs.Answers = { { "text" }, { "text", false, "new" } };
        f.Commands.CmFind();
        f.Commands.CmReplace();
        EXPECT_EQ(f.Dialogs.AskedPrivately, (std::vector { secret, secret }));
        EXPECT_FALSE(f.State.EntriesPrivate) << "only while the dialog asks";
        f.Dialogs.Inputs.push_back(std::string("a"));
        f.Commands.CmGoto();
        // Unlike EntriesPrivate, this setting is still in force after the command, beside the text
        // that was entered.
        EXPECT_EQ(f.State.GotoPrivate, secret);
    }
}

// A match at a note text's first positions: a word character at position 0 bounds a match at 1
// and a blank there does not, a match at position 0 has nothing before it, and a search from
// the caret still reads the character before it. A regular expression has no whole words, and
// its "^" holds where the search began.
TEST(TSearchCommands, WholeWordsAndTheAnchorAtTheFirstPositionsOfANote)
{
    // A "-" fills a note that plays no part in its case. In "xab" the "ab" at 1 is no whole word
    // because of the "x" before it, even when the search starts at 1, so the search goes on to the
    // next note. The expression "^ab" started at the same caret does match at 1, since its anchor
    // holds there.
    struct TCase {
        const char* Name;
        std::array<const char*, 3> Texts; // of notes "a", "b", "c"
        const char* Pattern;
        bool Regex;
        int Forward;
        int Current, Caret;
        int ExpectNote, ExpectStart; // -1: not found
    };
    // clang-format off
    const TCase cases[] = {
        { "xab, then ab at 0",          { "-", "xab", "ab x" }, "ab",  false, 1, 0, 0,  2, 0 },
        { "xab, then ab after a blank", { "-", "xab", " ab" },  "ab",  false, 1, 0, 0,  2, 1 },
        { "from the caret at 1 of xab", { "xab", "-", "ab" },   "ab",  false, 1, 0, 1,  2, 0 },
        { "backwards: xab, then ab",    { "ab x", "xab", "-" }, "ab",  false, 0, 2, 0,  0, 0 },
        { "backwards: xab, then  ab",   { " ab", "xab", "-" },  "ab",  false, 0, 2, 0,  0, 1 },
        { "backwards in the editor",    { "-", "-", "xab" },    "ab",  false, 0, 2, 3, -1, 0 },
        { "regex: ^ab past xab",        { "-", "xab", "ab x" }, "^ab", true,  1, 0, 0,  2, 0 },
        { "regex: ^ab from the caret",  { "xab", "-", "ab" },   "^ab", true,  1, 0, 1,  0, 1 },
        { "regex: no whole words",      { "-", "xab", "ab" },   "ab",  true,  1, 0, 0,  1, 1 },
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f({}, -1);
        f.Target = TTestTarget(
            { { "a", c.Texts[0] }, { "b", c.Texts[1] }, { "c", c.Texts[2] } }, c.Current);
        f.Target.Sel = { c.Caret, c.Caret };
        // The options as the dialogs store them: Whole Words checked, off for an expression.
        StoreOptionBoxes(f.State, { 1, 1, c.Regex, c.Forward, 1 });
        f.State.CurrentPattern = MakeSearchString(c.Pattern, c.Regex);
        f.Commands.CmNext();
        if (c.ExpectNote < 0) {
            EXPECT_EQ(f.Texts(), TTexts { "Text not found:\n'ab'" });
            continue;
        }
        EXPECT_TRUE(f.Desktop.Messages.empty());
        EXPECT_EQ(f.Target.Current, c.ExpectNote);
        EXPECT_EQ(f.Target.Sel.Start, c.ExpectStart);
        // Plain or with an anchor, the patterns here match just the two letters "ab".
        EXPECT_EQ(f.Target.Sel.End, c.ExpectStart + 2);
    }
}

} // namespace
