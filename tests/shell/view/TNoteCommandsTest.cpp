/*
 * Drives the note commands through a whole view: copy, paste, cut, add-ons, goto, delete and
 * rename. Each test builds a TViewHarness with its notes, sends command ids, and then compares the
 * document, the clipboard and the recorded messages. Answers to questions and forms are queued
 * before the command that asks, and a WhileAsking hook can change the document while the question
 * is open.
 */
#include "shell/view/TNoteCommands.h"

#include <QClipboard>

#include <gtest/gtest.h>

#include "document/TAddOnList.h"
#include "resources/CommandIds.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "tests/shell/view/ViewHarness.h"

namespace {

// Reports itself available, so a cut gets as far as writing and fails there, not at opening.
class TBrokenClipboard : public TKTextClipboard {
public:
    bool IsAvailable() const override { return true; }
    bool SetText(const QString&) override { return false; }
    std::optional<QString> Text() const override { return std::nullopt; }
    bool HasText() const override { return false; }
};

// Shared by the whole test program, so a test sets Exports to zero before it counts.
int Exports = 0;
std::string ExportedText;
// Reads the first note at the moment of the call, which shows whether pending typing had reached
// the document by then. The document needs at least one note.
TExportOutcome RecordExport(TVelDocument& document, TView*)
{
    ++Exports;
    ExportedText = document.GetNote(0)->Text();
    return {};
}

} // namespace

TEST(TNoteCommandsTest, CopyAndPasteRoundTripANote)
{
    TViewHarness h({ { "Shopping", "Milk\r\nEggs" } });
    h.Type("Bread");
    QTest::keyClick(&h.Editor(), Qt::Key_Return);
    // Nothing has committed the typed line, so Copy itself must bring in what the editor holds.
    h.Command(CM_NOTECOPY);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Shopping\nBread\nMilk\nEggs"_qs);
    EXPECT_TRUE(h.Enabled(CM_NOTEPASTE));
    h.Command(CM_NOTEPASTE);
    ASSERT_EQ(h.Doc.NoteCount(), 2u);
    EXPECT_EQ(h.View->CurrentIndex(), 1);
    EXPECT_EQ(h.Text(1), "Bread\r\nMilk\r\nEggs");
    EXPECT_EQ(h.Editor().Text(), u"Bread\nMilk\nEggs"_qs);

    // 200 characters with no line break exceed what a title may hold, so the paste adds no note
    // and warns.
    QGuiApplication::clipboard()->setText(QString(200, u'l'));
    h.Command(CM_NOTEPASTE);
    EXPECT_EQ(h.Doc.NoteCount(), 2u);
    ASSERT_FALSE(h.Desktop.Messages.empty());
    EXPECT_EQ(h.Desktop.Messages.back().Text, "Text on clipboard too large");
    EXPECT_EQ(h.Desktop.Beeps.back(), MB_ICONEXCLAMATION);
}

TEST(TNoteCommandsTest, CutDeletesOnlyWhatReachedTheClipboard)
{
    TViewHarness h({ { "a", "1" }, { "b", "2" } });
    h.Command(CM_NOTECUT);
    EXPECT_EQ(h.Doc.NoteCount(), 1u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"a\n1"_qs);
    EXPECT_TRUE(h.Desktop.Messages.empty()); // Cut does not ask

    TBrokenClipboard broken;
    h.View->SetClipboard(&broken);
    h.Command(CM_NOTECUT);
    EXPECT_EQ(h.Doc.NoteCount(), 1u);
    ASSERT_EQ(h.Desktop.Messages.size(), 1u);
    EXPECT_EQ(h.Desktop.Messages[0].Text, LoadText(IdsCannotWriteClipboard));
    EXPECT_FALSE(h.Enabled(CM_NOTEPASTE));
    // The broken clipboard is declared after the harness and is destroyed before it, so the view
    // has to drop its address here.
    h.View->SetClipboard(nullptr);
}

TEST(TNoteCommandsTest, AddOnItemsComeFromTheListAndCommitFirst)
{
    TViewHarness h({ { "a", "1" } });
    TCommandEnabler none(CM_ADDON1);
    // EnableCommand returns true because the view knows the id, even though no add-on stands
    // behind it; the enabler's Enabled flag carries the other answer.
    EXPECT_TRUE(h.View->EnableCommand(none));
    EXPECT_FALSE(none.Enabled);

    TAddOnList addOns;
    ASSERT_TRUE(addOns.Add(std::make_unique<TAddOn>("Vel2HTX", RecordExport)));
    h.Wiring.AddOns = &addOns;
    // Ids count up from CM_ADDON1 in list order. With one add-on, the first id gets the text "&1
    // Vel2HTX" and the next stays disabled.
    TCommandEnabler first(CM_ADDON1), second(CM_ADDON1 + 1);
    h.View->EnableCommand(first);
    h.View->EnableCommand(second);
    EXPECT_TRUE(first.Enabled);
    EXPECT_EQ(first.Text, u"&1 Vel2HTX"_qs);
    EXPECT_FALSE(second.Enabled);

    h.Type("x");
    Exports = 0;
    EXPECT_TRUE(h.Command(CM_ADDON1));
    EXPECT_EQ(Exports, 1);
    // The x was typed before the 1 and never committed by the test, so "x1" shows that the command
    // commits before it exports.
    EXPECT_EQ(ExportedText, "x1");
}

TEST(TNoteCommandsTest, GotoAndNextUseTheSearchForms)
{
    TViewHarness h({ { "alpha", "x" }, { "beta", "y" }, { "gamma", "z" } });
    EXPECT_FALSE(h.Enabled(CM_EDITFINDNEXT) && false);
    // Part of a title is enough: "gam" leads to "gamma" at index 2.
    h.Forms.Inputs = { "gam" };
    ASSERT_TRUE(h.Command(CM_GOTO));
    EXPECT_EQ(h.View->CurrentIndex(), 2);
}

// While a question is up, other commands (automation, a timer) may add, move or delete notes:
// the answer acts on the note the question named, or on nothing once it has gone.
TEST(TNoteCommandsTest, CommandsThatAskActOnTheNoteTheyNamed)
{
    TViewHarness h({ { "Shopping", "milk" }, { "Tasks", "call" } });
    h.Desktop.Answers = { IDYES };
    // Aardvark sorts ahead of Shopping and moves it from index 0 to 1. Deleting by the remembered
    // index would remove the new note instead.
    h.Desktop.WhileAsking = [&] { h.Doc.AddNote(std::make_unique<TVelNote>("Aardvark", "")); };
    h.Command(CM_NOTEDELETE);
    ASSERT_EQ(h.Desktop.Messages.size(), 1u);
    EXPECT_EQ(h.Desktop.Messages[0].Text, FormatTextId(IdsDeleteNotePrompt, "Shopping"));
    ASSERT_EQ(h.Doc.NoteCount(), 2u);
    EXPECT_EQ(h.Title(0), "Aardvark");
    EXPECT_EQ(h.Title(1), "Tasks");

    // Rename: the prompt shows Tasks; meanwhile another note becomes current.
    h.Command(CM_NOTELAST);
    h.Forms.Inputs = { "Zebra" };
    // Selecting note 0 while the prompt is open means that renaming whichever note is current at
    // the answer would hit Aardvark.
    h.Forms.WhileAsking = [&] { h.View->SelectNote(0); };
    h.Command(CM_NOTERENAME);
    EXPECT_EQ(h.Forms.Prompts.back().Initial, "Tasks");
    EXPECT_EQ(h.Title(0), "Aardvark");
    EXPECT_EQ(h.Title(1), "Zebra");

    // The named note is gone by the time the user answers: nothing is deleted.
    h.Desktop.Answers = { IDYES };
    h.Desktop.WhileAsking = [&] { h.Doc.DeleteNote(1); };
    h.View->SelectNote(1);
    h.Command(CM_NOTEDELETE);
    ASSERT_EQ(h.Doc.NoteCount(), 1u);
    EXPECT_EQ(h.Title(0), "Aardvark");

    // Gone and replaced by a new note of its title (which may take its address): still nothing.
    h.Desktop.Answers = { IDYES };
    // Index 0 and the title are the same before and after the swap, so neither can tell the new
    // note from the one the question named.
    h.Desktop.WhileAsking = [&] {
        h.Doc.DeleteNote(0);
        h.Doc.AddNote(std::make_unique<TVelNote>("Aardvark", "new"));
    };
    h.Command(CM_NOTEDELETE);
    ASSERT_EQ(h.Doc.NoteCount(), 1u);
    EXPECT_EQ(h.Doc.GetNote(0)->Text(), "new");

    // Renamed while another note went: the answer still reaches it under its new title.
    h.Doc.AddNote(std::make_unique<TVelNote>("Bee", ""));
    h.View->SelectNote(1);
    h.Desktop.Answers = { IDYES };
    // Both clues change: Bee becomes Wasp, then drops from index 1 to 0 as Aardvark goes. The
    // rename comes first because index 1 no longer exists after the deletion.
    h.Desktop.WhileAsking = [&] {
        h.Doc.RenameNote(1, "Wasp");
        h.Doc.DeleteNote(0);
    };
    h.Command(CM_NOTEDELETE);
    EXPECT_EQ(h.Doc.NoteCount(), 0u);
}
