#include "shell/view/TNotesHistory.h"

#include <QClipboard>

#include <gtest/gtest.h>

#include "resources/CommandIds.h"
#include "search/KSearchDialogXfer.h"
#include "tests/shell/view/ViewHarness.h"

namespace {

using TNotes = std::vector<std::pair<std::string, std::string>>;

TNotes Notes(const TViewHarness& h)
{
    TNotes notes;
    for (unsigned i = 0; i < h.Doc.NoteCount(); ++i)
        notes.emplace_back(h.Title(static_cast<int>(i)), h.Text(static_cast<int>(i)));
    return notes;
}

// The editor's own keys; from the list, the frame's menu command.
void Undo(TViewHarness* list = nullptr)
{
    if (list)
        list->Command(CM_EDITUNDO);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
}

void Redo(TViewHarness* list = nullptr)
{
    if (list)
        list->Command(CM_EDITREDO);
    else
        QTest::keyClick(
            QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

// Replace All across the notes, forwards, without prompts.
class TReplaceAllForms : public TScriptedForms {
public:
    int RunReplaceForm(KReplaceDialogXfer& xfer) override
    {
        xfer.FindData.Selection = Find;
        xfer.ReplaceData.Selection = Replacement;
        xfer.AllNotesBox = 1;
        xfer.ForwardBox = 1;
        xfer.BackwardBox = 0;
        xfer.PromptBox = 0;
        return IDREPLACEALL;
    }
    std::string Find, Replacement;
};

// The document as the frame sees it after a save: committed and clean.
void Save(TViewHarness& h)
{
    h.View->Notify(vnCommit, 1);
    h.Doc.SetDirty(false);
    h.View->Notify(TVelDocument::vnDirtyChanged, 0);
}

bool Changed(TViewHarness& h)
{
    return h.Doc.IsDirty() && h.Gadgets.Modified == "#";
}

bool Unchanged(TViewHarness& h)
{
    return !h.Doc.IsDirty() && h.Gadgets.Modified.isEmpty();
}

} // namespace

TEST(TNotesHistoryTest, ReplaceAllAcrossNotesIsOneStep)
{
    TViewHarness h({ { "a", "cat" }, { "b", "no" }, { "c", "cat and cat" } });
    TReplaceAllForms forms;
    forms.Shown = &h.Desktop;
    forms.Find = "cat";
    forms.Replacement = "dog";
    h.View->SetForms(&forms, &forms);
    h.Type("my ");
    const TNotes before = { { "a", "my cat" }, { "b", "no" }, { "c", "cat and cat" } };
    h.Command(CM_EDITREPLACE);
    h.View->CommitNote(false);
    const TNotes after = { { "a", "my dog" }, { "b", "no" }, { "c", "dog and dog" } };
    ASSERT_EQ(Notes(h), after);
    Undo();
    h.View->CommitNote(false);
    EXPECT_EQ(Notes(h), before);
    EXPECT_EQ(h.Editor().Text().toStdString(), h.Text(h.View->CurrentIndex()));
    Redo();
    h.View->CommitNote(false);
    EXPECT_EQ(Notes(h), after);
    Undo();
    Undo(); // the typing before it
    h.View->CommitNote(false);
    EXPECT_EQ(Notes(h), (TNotes { { "a", "cat" }, { "b", "no" }, { "c", "cat and cat" } }));
    EXPECT_TRUE(Unchanged(h));

    // Run again over an undone step: undoing it is back where the file was read.
    Redo();
    Undo();
    Save(h);
    h.Type("x");
    Undo();
    h.Command(CM_EDITREPLACE);
    EXPECT_TRUE(Changed(h));
    Undo();
    EXPECT_TRUE(Unchanged(h));
    EXPECT_FALSE(h.Enabled(CM_EDITUNDO));
}

// From any note, typed text and all: the run's notes (the editor's, the ones it passes and the
// one it ends in) are one step, the typing before it stays a step of its own, and the run ends
// in the last note it replaced in.
TEST(TNotesHistoryTest, ReplaceAllFromAnyNoteIsOneStep)
{
    struct TCase {
        const char* Name;
        int Start;
        const char* Typed;
        int WrapAnswer;
        TNotes After;
        int Final;
    };
    const TNotes start = { { "a", "cat" }, { "b", "no cat" }, { "c", "none" }, { "d", "cat cat" } };
    const TCase cases[] = {
        { "from the top, typed", 0, "my ", IDNO,
            { { "a", "my dog" }, { "b", "no dog" }, { "c", "none" }, { "d", "dog dog" } }, 3 },
        { "from the middle, wrapped", 2, "", IDYES,
            { { "a", "dog" }, { "b", "no dog" }, { "c", "none" }, { "d", "dog dog" } }, 1 },
        { "from the middle, not wrapped", 2, "", IDNO,
            { { "a", "cat" }, { "b", "no cat" }, { "c", "none" }, { "d", "dog dog" } }, 3 },
        { "typed in a note left for another", 1, "my ", IDYES,
            { { "a", "dog" }, { "b", "my no dog" }, { "c", "none" }, { "d", "dog dog" } }, 0 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TViewHarness h(start);
        TReplaceAllForms forms;
        forms.Find = "cat";
        forms.Replacement = "dog";
        h.View->SetForms(&forms, &forms);
        h.View->SelectNote(c.Start);
        h.Type(c.Typed);
        TNotes before = start;
        before[c.Start].second = c.Typed + before[c.Start].second;
        h.Desktop.Answers.push_back(c.WrapAnswer);
        h.Command(CM_EDITREPLACE);
        EXPECT_EQ(h.View->CurrentIndex(), c.Final);
        EXPECT_EQ(h.List().SelectedIndex(), c.Final);
        h.View->CommitNote(false);
        ASSERT_EQ(Notes(h), c.After);
        EXPECT_TRUE(Changed(h));
        Undo();
        h.View->CommitNote(false);
        EXPECT_EQ(Notes(h), before);
        EXPECT_EQ(h.Editor().Text().toStdString(), h.Text(h.View->CurrentIndex()));
        Redo();
        h.View->CommitNote(false);
        EXPECT_EQ(Notes(h), c.After);
        Undo();
        if (*c.Typed)
            Undo();
        h.View->CommitNote(false);
        EXPECT_EQ(Notes(h), start);
        EXPECT_TRUE(Unchanged(h));
    }
}

// The editor's typing limit is no limit on what Replace All makes of a note, whichever way the
// note is stored: the editor's own, one passed through, the one the run ends in.
TEST(TNotesHistoryTest, ReplaceAllMakesNotesLongerThanTheTypingLimit)
{
    std::string text, replaced;
    for (int i = 0; i < 21'000; ++i) {
        text += "x ";
        replaced += "xyz ";
    }
    const TNotes start = { { "a", text }, { "b", text }, { "c", text } };
    TViewHarness h(start);
    TReplaceAllForms forms;
    forms.Find = "x";
    forms.Replacement = "xyz";
    h.View->SetForms(&forms, &forms);
    h.Command(CM_EDITREPLACE);
    ASSERT_EQ(h.Desktop.Messages.size(), 1u);
    EXPECT_EQ(h.Desktop.Messages[0].Text, "63000 replacements made");
    EXPECT_TRUE(h.Desktop.Beeps.empty());
    h.View->CommitNote(false);
    EXPECT_EQ(Notes(h), (TNotes { { "a", replaced }, { "b", replaced }, { "c", replaced } }));
    EXPECT_EQ(h.View->CurrentIndex(), 2);
    Undo();
    h.View->CommitNote(false);
    EXPECT_EQ(Notes(h), start);
}

// Each note command is undone and redone whole, by the keys in the editor or the list.
TEST(TNotesHistoryTest, NoteCommandsAreUndoable)
{
    struct TCase {
        const char* Name;
        int Command;
        std::optional<std::string> Input;
        TNotes After;
    };
    const TNotes start = { { "alpha", "one" }, { "beta", "two" } };
    const TCase cases[] = {
        { "rename", CM_NOTERENAME, "zeta", { { "beta", "two" }, { "zeta", "one" } } },
        { "delete", CM_NOTEDELETE, {}, { { "beta", "two" } } },
        { "duplicate", CM_NOTEDUPLICATE, {},
            { { "alpha", "one" }, { "alpha (2)", "one" }, { "beta", "two" } } },
        { "cut", CM_NOTECUT, {}, { { "beta", "two" } } },
        { "add", CM_NOTEADD, "gamma", { { "alpha", "one" }, { "beta", "two" }, { "gamma", "" } } },
    };
    for (const TCase& c : cases) {
        for (const bool fromList : { false, true }) {
            SCOPED_TRACE(std::string(c.Name) + (fromList ? " (list)" : " (editor)"));
            TViewHarness h(start);
            if (c.Input)
                h.Forms.Inputs.push_back(*c.Input);
            h.Desktop.Answers.push_back(IDYES);
            h.Command(c.Command);
            ASSERT_EQ(Notes(h), c.After);
            EXPECT_TRUE(Changed(h));
            TViewHarness* list = fromList ? &h : nullptr;
            if (fromList)
                h.List().setFocus();
            else
                h.Editor().setFocus();
            Undo(list);
            EXPECT_EQ(Notes(h), start);
            EXPECT_TRUE(Unchanged(h)) << "back where it was read";
            Redo(list);
            EXPECT_EQ(Notes(h), c.After);
            EXPECT_TRUE(Changed(h));
            Undo(list);
            EXPECT_EQ(Notes(h), start);
        }
    }
    // Paste, and an undone Delete of a note whose typing comes back with it.
    TViewHarness h(start);
    QGuiApplication::clipboard()->setText(u"pasted\nits text"_qs);
    h.Command(CM_NOTEPASTE);
    ASSERT_EQ(h.Doc.NoteCount(), 3u);
    Undo();
    EXPECT_EQ(Notes(h), start);
    h.Command(CM_NOTEFIRST);
    h.Type("typed ");
    h.Desktop.Answers.push_back(IDYES);
    h.Command(CM_NOTEDELETE);
    ASSERT_EQ(h.Doc.NoteCount(), 1u);
    Undo();
    EXPECT_EQ(Notes(h), (TNotes { { "alpha", "typed one" }, { "beta", "two" } }));
    Undo(); // the typing, in the note brought back
    h.View->CommitNote(false);
    EXPECT_EQ(Notes(h), start);
}

TEST(TNotesHistoryTest, EditorHistorySurvivesAVisitToAnotherNote)
{
    TViewHarness h({ { "a", "first" }, { "b", "second" } });
    h.Type("x");
    h.Command(CM_NOTENEXT);
    h.Command(CM_NOTEPREVIOUS);
    Undo();
    EXPECT_EQ(h.Editor().Text(), u"first"_qs);
    Redo();
    EXPECT_EQ(h.Editor().Text(), u"xfirst"_qs);

    // The steps of two notes, undone in the order they were made, each in its own note.
    h.Command(CM_NOTENEXT);
    h.Type("y");
    h.Command(CM_NOTEPREVIOUS);
    Undo();
    EXPECT_EQ(h.View->CurrentIndex(), 1);
    EXPECT_EQ(h.Editor().Text(), u"second"_qs);
    Undo();
    EXPECT_EQ(h.View->CurrentIndex(), 0);
    EXPECT_EQ(h.Editor().Text(), u"first"_qs);
    EXPECT_FALSE(h.Enabled(CM_EDITUNDO));
    EXPECT_TRUE(Unchanged(h));
    Redo();
    Redo();
    EXPECT_EQ(h.View->CurrentIndex(), 1);
    h.View->CommitNote(false);
    EXPECT_EQ(Notes(h), (TNotes { { "a", "xfirst" }, { "b", "ysecond" } }));
}

TEST(TNotesHistoryTest, UndoingToTheSavedStateClearsTheChangedMarks)
{
    TViewHarness h({ { "a", "first" }, { "b", "second" } });
    h.Type("x");
    EXPECT_TRUE(Changed(h));
    Undo();
    EXPECT_TRUE(Unchanged(h));
    Redo();
    EXPECT_TRUE(Changed(h));

    // Saved with the x: the saved state is now there.
    Save(h);
    EXPECT_TRUE(Unchanged(h));
    Undo();
    EXPECT_TRUE(Changed(h));
    Redo();
    EXPECT_TRUE(Unchanged(h));
    // Typing committed by a visit, then a rename: both undone, the document is clean again.
    h.Type("y");
    h.Command(CM_NOTENEXT);
    h.Forms.Inputs.push_back("c");
    h.Command(CM_NOTERENAME);
    EXPECT_TRUE(Changed(h));
    Undo();
    EXPECT_TRUE(Changed(h));
    Undo();
    EXPECT_TRUE(Unchanged(h));
    EXPECT_EQ(Notes(h), (TNotes { { "a", "xfirst" }, { "b", "second" } }));

    // A change no step holds (a new password) keeps the document changed.
    h.Type("z");
    h.Doc.SetPassword("secret");
    Undo();
    EXPECT_TRUE(Changed(h));
}

// Typing, a paste or a drop into a document without notes starts its first note; Undo takes it
// away again and the hint comes back.
TEST(TNotesHistoryTest, TypingIntoAnEmptyDocumentStartsANote)
{
    struct TCase {
        const char* Name;
        std::function<void(TViewHarness&)> Enter;
        TNotes Expect;
    };
    const TCase cases[] = {
        { "typed", [](TViewHarness& h) { h.Type("Milk"); }, { { "Untitled", "Milk" } } },
        { "pasted with lines",
            [](TViewHarness& h) {
                QGuiApplication::clipboard()->setText(u"  Shopping \nmilk\neggs"_qs);
                h.Command(CM_EDITPASTE);
            },
            { { "Shopping", "  Shopping \r\nmilk\r\neggs" } } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TViewHarness h;
        ASSERT_TRUE(h.Editor().isEnabled());
        c.Enter(h);
        QTest::qWait(1); // the note starts once the keystroke is complete
        h.Type("!");
        QCoreApplication::processEvents();
        h.View->CommitNote(false);
        TNotes expect = c.Expect;
        expect[0].second += "!";
        EXPECT_EQ(Notes(h), expect);
        EXPECT_EQ(h.View->CurrentIndex(), 0);
        EXPECT_EQ(h.Gadgets.Position, u"1/1"_qs);
        EXPECT_TRUE(h.Editor().placeholderText().isEmpty());
        EXPECT_TRUE(h.Editor().hasFocus());
        Undo(); // the "!"
        Undo(); // the note
        EXPECT_EQ(h.Doc.NoteCount(), 0u);
        EXPECT_TRUE(h.Editor().Text().isEmpty());
        EXPECT_FALSE(h.Editor().placeholderText().isEmpty());
        EXPECT_TRUE(Unchanged(h));
    }
    // A read-only document without notes takes no typing and says so.
    TViewHarness readOnly({}, true);
    EXPECT_EQ(readOnly.Editor().placeholderText(), u"This notes file holds no notes."_qs);
    readOnly.Type("x");
    QCoreApplication::processEvents();
    EXPECT_EQ(readOnly.Doc.NoteCount(), 0u);
}
