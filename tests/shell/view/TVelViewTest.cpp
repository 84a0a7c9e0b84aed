#include "shell/view/TVelView.h"

#include <QScrollBar>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "notes/DocTemplates.h"
#include "notes/FileSafety.h"
#include "resources/CommandIds.h"
#include "settings/Messages.h"
#include "settings/TEditorConfig.h"
#include "settings/Units.h"
#include "tests/shell/view/ViewHarness.h"

namespace {

const std::vector<std::pair<std::string, std::string>> ThreeNotes
    = { { "alpha", "first" }, { "beta", "second\r\nline" }, { "gamma", "third" } };

} // namespace

TEST(TVelViewTest, ShowsTheFirstNoteOrAnEmptyDisabledEditor)
{
    TViewHarness h(ThreeNotes);
    EXPECT_EQ(h.List().model()->rowCount(), 3);
    EXPECT_EQ(h.List().model()->index(1, 0).data().toString(), u"beta"_qs);
    EXPECT_EQ(h.View->CurrentIndex(), 0);
    EXPECT_EQ(h.List().SelectedIndex(), 0);
    EXPECT_EQ(h.Editor().Text(), u"first"_qs);
    EXPECT_TRUE(h.Editor().isEnabled());
    EXPECT_EQ(h.Gadgets.Position, u"1/3"_qs);
    EXPECT_EQ(h.Gadgets.Modified, QString());

    TViewHarness empty;
    EXPECT_EQ(empty.View->CurrentIndex(), -1);
    EXPECT_FALSE(empty.Editor().isEnabled());
    EXPECT_EQ(empty.Gadgets.Position, u"0/0"_qs);
}

TEST(TVelViewTest, ChoosingAnotherNoteCommitsTheOneLeftAndFocusesTheEditor)
{
    TViewHarness h(ThreeNotes);
    QTest::keyClick(&h.Editor(), Qt::Key_End, Qt::ControlModifier);
    h.Type("!");
    EXPECT_EQ(h.Text(0), "first"); // not yet committed
    EXPECT_EQ(h.Gadgets.Modified, u"#"_qs);
    EXPECT_TRUE(h.Doc.IsDirty());

    h.List().setFocus();
    h.ClickRow(1);
    EXPECT_EQ(h.View->CurrentIndex(), 1);
    EXPECT_EQ(h.Text(0), "first!");
    EXPECT_EQ(h.Doc.GetNote(0)->Caret(), 6u);
    EXPECT_EQ(h.Editor().Text(), u"second\nline"_qs);
    EXPECT_EQ(QApplication::focusWidget(), &h.Editor());

    // Edits on B, then Revert: B's text comes back, A stays as committed.
    h.Type("xx");
    EXPECT_TRUE(h.Enabled(CM_NOTEREVERT));
    ASSERT_TRUE(h.Command(CM_NOTEREVERT));
    EXPECT_EQ(h.Editor().Text(), u"second\nline"_qs);
    EXPECT_FALSE(h.Editor().IsModified());
    EXPECT_FALSE(h.Enabled(CM_NOTEREVERT));
    EXPECT_EQ(h.Text(0), "first!");
    EXPECT_EQ(h.Text(1), "second\r\nline");

    // Coming back to A puts the caret where it was left.
    h.ClickRow(0);
    EXPECT_EQ(h.Editor().textCursor().position(), 6);
}

TEST(TVelViewTest, DeletingAsksAndSelectsTheNeighbour)
{
    TViewHarness h(ThreeNotes);
    ASSERT_TRUE(h.Command(CM_NOTELAST));
    h.Desktop.Answers = { IDNO };
    h.Command(CM_NOTEDELETE);
    EXPECT_EQ(h.Doc.NoteCount(), 3u);
    ASSERT_EQ(h.Desktop.Messages.size(), 1u);
    EXPECT_EQ(h.Desktop.Messages[0].Text, "Okay to delete note:\n'gamma' ?");
    EXPECT_EQ(h.Desktop.Messages[0].Caption, "Delete Note");
    EXPECT_EQ(h.Desktop.Messages[0].Flags, MB_YESNO | MB_ICONQUESTION);

    h.Command(CM_NOTEDELETE); // the scripted desktop answers Yes
    EXPECT_EQ(h.Doc.NoteCount(), 2u);
    EXPECT_EQ(h.View->CurrentIndex(), 1);
    EXPECT_EQ(h.Editor().Text(), u"second\nline"_qs);
    EXPECT_EQ(h.Gadgets.Position, u"2/2"_qs);
    EXPECT_EQ(h.Gadgets.Modified, u"#"_qs);

    h.Command(CM_NOTEFIRST);
    h.Command(CM_NOTEDELETE);
    EXPECT_EQ(h.View->CurrentIndex(), 0);
    EXPECT_EQ(h.Title(0), "beta");
    h.Command(CM_NOTEDELETE);
    EXPECT_EQ(h.Doc.NoteCount(), 0u);
    EXPECT_EQ(h.List().model()->rowCount(), 0);
    EXPECT_EQ(h.View->CurrentIndex(), -1);
    EXPECT_FALSE(h.Editor().isEnabled());
    EXPECT_TRUE(h.Editor().Text().isEmpty());
    EXPECT_EQ(h.Gadgets.Position, u"0/0"_qs);
    for (int id : { CM_NOTEDELETE, CM_NOTECOPY, CM_NOTENEXT, CM_SELECTALL, CM_TIMESTAMP, CM_GOTO })
        EXPECT_FALSE(h.Enabled(id)) << id;
}

TEST(TVelViewTest, NavigationWrapsAround)
{
    // clang-format off
    const struct { int Start; int Command; int Expected; } cases[] = {
        { 2, CM_NOTENEXT, 0 }, { 0, CM_NOTEPREVIOUS, 2 }, { 1, CM_NOTENEXT, 2 },
        { 1, CM_NOTEPREVIOUS, 0 }, { 1, CM_NOTEFIRST, 0 }, { 1, CM_NOTELAST, 2 },
    };
    // clang-format on
    TViewHarness h(ThreeNotes);
    for (const auto& c : cases) {
        h.View->SelectNote(c.Start);
        h.Type("+");
        ASSERT_TRUE(h.Command(c.Command));
        EXPECT_EQ(h.View->CurrentIndex(), c.Expected) << c.Start << " " << c.Command;
        EXPECT_EQ(h.List().SelectedIndex(), c.Expected);
        EXPECT_EQ(h.Text(c.Start).front(), '+') << "the note left was committed";
    }
}

TEST(TVelViewTest, AddPlacesTheNoteInTitleOrderAndMakesItCurrent)
{
    TViewHarness h(ThreeNotes);
    h.Command(CM_NOTELAST);
    h.Type("*");
    h.Forms.Inputs = { std::nullopt, "aardvark" };
    h.Command(CM_NOTEADD); // cancelled
    EXPECT_EQ(h.Doc.NoteCount(), 3u);
    h.Command(CM_NOTEADD);
    ASSERT_EQ(h.Forms.Prompts.size(), 2u);
    EXPECT_EQ(h.Forms.Prompts[1].Caption, "Add Note");
    EXPECT_EQ(h.Forms.Prompts[1].Prompt, LoadText(11005));
    EXPECT_EQ(h.Forms.Prompts[1].Initial, "");
    EXPECT_EQ(h.Forms.Prompts[1].MaxChars, 127);
    EXPECT_EQ(h.Doc.NoteCount(), 4u);
    EXPECT_EQ(h.Title(0), "aardvark");
    EXPECT_EQ(h.View->CurrentIndex(), 0);
    EXPECT_EQ(h.List().SelectedIndex(), 0);
    EXPECT_EQ(h.List().model()->rowCount(), 4);
    EXPECT_EQ(h.List().model()->index(3, 0).data().toString(), u"gamma"_qs);
    EXPECT_TRUE(h.Editor().Text().isEmpty());
    EXPECT_EQ(h.Text(3), "*third");
    EXPECT_EQ(h.Gadgets.Position, u"1/4"_qs);
}

TEST(TVelViewTest, DuplicateCopiesTheCommittedNote)
{
    TViewHarness h(ThreeNotes);
    h.Command(CM_NOTENEXT);
    h.Type("new ");
    h.Command(CM_NOTEDUPLICATE);
    ASSERT_EQ(h.Doc.NoteCount(), 4u);
    EXPECT_EQ(h.View->CurrentIndex(), 2); // after the original with the same title
    EXPECT_EQ(h.Title(2), "beta");
    EXPECT_EQ(h.Text(1), "new second\r\nline");
    EXPECT_EQ(h.Text(2), "new second\r\nline");
}

TEST(TVelViewTest, RenameMovesTheItemAndKeepsItCurrent)
{
    TViewHarness h(ThreeNotes);
    h.Type("edit ");
    h.Forms.Inputs = { "zulu" };
    h.Command(CM_NOTERENAME);
    EXPECT_EQ(h.Forms.Prompts.back().Caption, "Rename Note");
    EXPECT_EQ(h.Forms.Prompts.back().Initial, "alpha");
    EXPECT_EQ(h.Forms.Prompts.back().Prompt, LoadText(11006));
    EXPECT_EQ(h.Title(2), "zulu");
    EXPECT_EQ(h.Text(2), "edit first");
    EXPECT_EQ(h.View->CurrentIndex(), 2);
    EXPECT_EQ(h.List().SelectedIndex(), 2);
    EXPECT_EQ(h.List().model()->index(2, 0).data().toString(), u"zulu"_qs);
    EXPECT_EQ(h.List().model()->index(0, 0).data().toString(), u"beta"_qs);

    // A double click on a title asks for Rename too.
    h.Forms.Inputs = { "able" };
    const QRect row = h.List().visualRect(h.List().model()->index(2, 0));
    QTest::mouseDClick(h.List().viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(h.Title(0), "able");
    EXPECT_EQ(h.View->CurrentIndex(), 0);
}

TEST(TVelViewTest, ReadOnlyDocumentRefusesChanges)
{
    TViewHarness h(ThreeNotes, true);
    EXPECT_EQ(h.Gadgets.ReadOnly, u"RO"_qs);
    EXPECT_TRUE(h.Editor().isReadOnly());
    for (int id : { CM_NOTEADD, CM_NOTECUT, CM_NOTEPASTE, CM_NOTEDELETE, CM_NOTEDUPLICATE,
             CM_NOTERENAME, CM_TIMESTAMP, CM_FILLTEXT, CM_EDITREPLACE, CM_EDITPASTE, CM_EDITCUT })
        EXPECT_FALSE(h.Enabled(id)) << id;
    for (int id : { CM_NOTECOPY, CM_NOTENEXT, CM_SELECTALL, CM_EDITFIND, CM_GOTO })
        EXPECT_TRUE(h.Enabled(id)) << id;
    h.Type("typed");
    EXPECT_EQ(h.Editor().Text(), u"first"_qs);
    const QRect row = h.List().visualRect(h.List().model()->index(1, 0));
    QTest::mouseDClick(h.List().viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(h.Forms.Prompts.empty());

    h.Doc.SetReadOnly(false);
    EXPECT_EQ(h.Gadgets.ReadOnly, QString());
    EXPECT_FALSE(h.Editor().isReadOnly());
    EXPECT_TRUE(h.Enabled(CM_NOTEADD));
}

TEST(TVelViewTest, TimestampAndFillTextReplaceTheSelection)
{
    TViewHarness h({ { "n", "a\r\nb\r\n\r\nc\r\n  d" } });
    QTest::keyClick(&h.Editor(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_FALSE(h.Enabled(CM_FILLTEXT));
    h.Command(CM_TIMESTAMP);
    const QString text = h.Editor().Text();
    EXPECT_TRUE(QRegularExpression(u"  d\\d\\d-[A-Z][a-z]{2}-\\d\\d \\d\\d:\\d\\d - $"_qs)
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_TRUE(h.Editor().IsModified());
    EXPECT_FALSE(h.Editor().document()->isUndoAvailable());

    h.Command(CM_NOTEREVERT);
    h.Command(CM_SELECTALL);
    EXPECT_TRUE(h.Enabled(CM_FILLTEXT));
    h.Command(CM_FILLTEXT);
    EXPECT_EQ(h.Editor().Text(), u"a b\nc\n  d"_qs);
    h.Command(CM_NOTENEXT);
    EXPECT_EQ(h.Text(0), "a b\r\nc\r\n  d");
}

TEST(TVelViewTest, UnchangedNoteRoundTripsByteForByte)
{
    const std::string odd = "lone\nLF, lone\rCR, \xA0nbsp\x81\r\n\r\nend\r\n";
    TViewHarness h({ { "odd", odd }, { "other", "x" } });
    h.View->Notify(vnCommit, 1); // a forced commit, as saving sends
    EXPECT_EQ(h.Text(0), odd);
    h.Command(CM_NOTENEXT);
    h.Command(CM_NOTEPREVIOUS);
    h.View->Notify(vnCommit, 1);
    EXPECT_EQ(h.Text(0), odd);
    // Search positions are bytes of that same text.
    h.View->SetSelection(int(odd.find("CR")), int(odd.find("CR")) + 2);
    EXPECT_EQ(h.Editor().textCursor().selectedText(), u"CR"_qs);
    h.View->SetSelection(int(odd.find("end")), int(odd.find("end")) + 3);
    EXPECT_EQ(h.Editor().textCursor().selectedText(), u"end"_qs);
    EXPECT_EQ(h.View->Selection().Start, int(odd.find("end")));
}

TEST(TVelViewTest, FindSelectsTheMatchOnTheRightBytes)
{
    TViewHarness h(ThreeNotes);
    h.Forms.FindText = "line";
    ASSERT_TRUE(h.Command(CM_EDITFIND));
    EXPECT_EQ(h.View->CurrentIndex(), 1);
    EXPECT_EQ(h.Editor().textCursor().selectedText(), u"line"_qs);
    EXPECT_EQ(h.View->Selection().Start, 8);
    EXPECT_TRUE(h.Enabled(CM_EDITFINDNEXT));
}

TEST(TVelViewTest, ChangesFromOutsideKeepUncommittedEditsOnTheirNote)
{
    TViewHarness h(ThreeNotes);
    h.Command(CM_NOTENEXT);
    h.Type("kept ");
    // Automation adds, renames and deletes notes around the current one without committing.
    h.Doc.AddNote(std::make_unique<TVelNote>("aaa", "new"));
    EXPECT_EQ(h.Text(2), "kept second\r\nline");
    h.Type("x");
    h.Doc.RenameNote(3, "zzz");
    h.Type("y");
    EXPECT_EQ(h.Text(0), "xnew");
    h.Doc.DeleteNote(0);
    EXPECT_EQ(h.Title(2), "zzz");
    EXPECT_EQ(h.Text(2), "ythird");
    EXPECT_EQ(h.Text(1), "kept second\r\nline");
    EXPECT_EQ(h.View->CurrentIndex(), 0);
}

TEST(TVelViewTest, LayoutTabsAndFontsFollowTheSettings)
{
    const int savedSize = EditorConfig.ListSize, savedTab = EditorConfig.TabSize;
    TViewHarness h(ThreeNotes);
    h.View->resize(600, 401);
    EXPECT_EQ(h.List().geometry(), QRect(0, 0, 600, 160)); // 401 * 40 / 100, rounded
    EXPECT_EQ(h.Editor().geometry(), QRect(0, 160, 600, 241));

    EditorConfig.ListSize = 25;
    EditorConfig.TabSize = 1440;
    EditorConfig.NewTextFont = std::make_unique<KFont>("Courier New", 200, fsBold);
    h.View->ApplyEditorSettings();
    EXPECT_EQ(h.List().height(), 100);
    const int dpi = qRound(h.Editor().screen()->logicalDotsPerInchX());
    EXPECT_EQ(h.Editor().tabStopDistance(), dpi);
    // 10 points, as whole pixels of this screen.
    const int dpiY = h.Editor().logicalDpiY();
    EXPECT_EQ(qRound(h.Editor().font().pointSizeF() * dpiY / 72), MulDiv(200, dpiY, 1440));
    EXPECT_TRUE(h.Editor().font().bold());
    EXPECT_FALSE(EditorConfig.NewTextFont);

    EditorConfig.ListSize = savedSize;
    EditorConfig.TabSize = savedTab;
    EditorConfig.TextFont.reset();
}

// The copy holds what was typed, leaves the editor and the document as they were, is private,
// and replaces a link planted under its name instead of writing through it.
TEST(TVelViewTest, AutosaveCopyHoldsTheTypedTextWithoutCommittingIt)
{
    char pattern[] = "/tmp/velasv-XXXXXX";
    const std::string tmp = ::mkdtemp(pattern);
    ::setenv("TMP", tmp.c_str(), 1);
    ResetFileSafety();
    TViewHarness h(ThreeNotes);
    const std::string copy = AutosaveName(h.Doc.GetTitle());
    const std::string victim = tmp + "/victim";
    std::ofstream(victim) << "not ours";
    std::filesystem::create_symlink(victim, copy);

    QTest::keyClick(&h.Editor(), Qt::Key_End, Qt::ControlModifier);
    h.Type("!");
    const int caret = h.Editor().textCursor().position();
    h.Doc.Autosave();

    EXPECT_EQ(h.Text(0), "first");
    EXPECT_TRUE(h.Editor().IsModified());
    EXPECT_EQ(h.Editor().textCursor().position(), caret);
    EXPECT_TRUE(h.Doc.IsDirty());
    struct stat info { };
    ASSERT_EQ(::lstat(copy.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not ours");
    TVelDocument recovered(&AutosaveTemplate);
    ASSERT_TRUE(recovered.Open(0, copy));
    ASSERT_EQ(recovered.NoteCount(), 3u);
    EXPECT_EQ(recovered.GetNote(0)->Text(), "first!");
    EXPECT_EQ(recovered.GetNote(1)->Text(), "second\r\nline");

    ::unsetenv("TMP");
    ResetFileSafety();
    std::filesystem::remove_all(tmp);
}
