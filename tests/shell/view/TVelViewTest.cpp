/*
 * Drives a notes view through TViewHarness with commands, keys, mouse events and scripted answers,
 * then compares document, title list, editor and gadgets. Typing stays in the editor until
 * something commits it, such as moving to another note, a note command or a forced vnCommit, so
 * the live text is read from the editor and the stored one from the document. Stored text is bytes
 * with CR LF breaks while the editor holds characters with single breaks, hence the care with
 * positions. EditorConfig is shared by the whole process, so tests that change it put it back. The
 * later tests reload from temporary files and load a large note in parts, which needs the event
 * loop to run.
 */
#include "shell/view/TVelView.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/NoteMerge.h"
#include "resources/CommandIds.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "settings/TEditorConfig.h"
#include "settings/Units.h"
#include "shell/view/TTitleFilterBar.h"
#include "tests/shell/view/ViewHarness.h"

namespace {

// Listed in title order, so an index here is also the index in the document. The CR LF in beta
// makes stored and shown text differ: "line" starts at byte 8 of the note but at position 7 in the
// editor.
const std::vector<std::pair<std::string, std::string>> ThreeNotes
    = { { "alpha", "first" }, { "beta", "second\r\nline" }, { "gamma", "third" } };

} // namespace

TEST(TVelViewTest, ShowsTheFirstNoteOrTheEmptyDocumentsHint)
{
    TViewHarness h(ThreeNotes);
    EXPECT_EQ(h.List().model()->rowCount(), 3);
    EXPECT_EQ(h.List().model()->index(1, 0).data().toString(), u"beta"_qs);
    EXPECT_EQ(h.View->CurrentIndex(), 0);
    EXPECT_EQ(h.List().SelectedIndex(), 0);
    EXPECT_EQ(h.Editor().Text(), u"first"_qs);
    EXPECT_TRUE(h.Editor().isEnabled());
    // The gadget counts from 1 while CurrentIndex counts from 0, so index 0 of three notes reads
    // 1/3.
    EXPECT_EQ(h.Gadgets.Position, u"1/3"_qs);
    EXPECT_EQ(h.Gadgets.Modified, QString());

    EXPECT_TRUE(h.Editor().placeholderText().isEmpty());

    // An empty document's editor takes typing and says how to begin.
    TViewHarness empty;
    // An index of -1 means that no note is current; the list then has no row to select and the
    // position reads 0/0.
    EXPECT_EQ(empty.View->CurrentIndex(), -1);
    EXPECT_TRUE(empty.Editor().isEnabled());
    EXPECT_TRUE(empty.Editor().placeholderText().startsWith(u"No notes yet."_qs));
    EXPECT_EQ(empty.Gadgets.Position, u"0/0"_qs);
}

TEST(TVelViewTest, ChoosingAnotherNoteCommitsTheOneLeftAndFocusesTheEditor)
{
    TViewHarness h(ThreeNotes);
    // A note shown for the first time has its caret at the start. Ctrl+End moves it behind
    // "first", so the typed mark gives "first!" and a caret of 6 to be remembered.
    QTest::keyClick(&h.Editor(), Qt::Key_End, Qt::ControlModifier);
    h.Type("!");
    EXPECT_EQ(h.Text(0), "first"); // not yet committed
    EXPECT_EQ(h.Gadgets.Modified, u"#"_qs);
    // Typing alone makes the document dirty, although the stored note still lacks it. Whoever asks
    // whether there is something to save need not commit first.
    EXPECT_TRUE(h.Doc.IsDirty());

    // The focus is put on the list beforehand, so finding it in the editor after the click proves
    // that the click moved it.
    h.List().setFocus();
    h.ClickRow(1);
    EXPECT_EQ(h.View->CurrentIndex(), 1);
    EXPECT_EQ(h.Text(0), "first!");
    EXPECT_EQ(h.Doc.GetNote(0)->Caret(), 6u);
    EXPECT_EQ(h.Editor().Text(), u"second\nline"_qs);
    EXPECT_EQ(QApplication::focusWidget(), &h.Editor());

    // Edits on B, then Revert: B's text comes back, A stays as committed.
    h.Type("xx");
    // Revert is offered only while the editor holds uncommitted changes. It goes back to the text
    // as last committed, which is why alpha, committed by the click, keeps its mark.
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

// After a delete the note that took the deleted one's place becomes current, or the new last note
// if the deleted one was last. With none left the view returns to its empty state.
TEST(TVelViewTest, DeletingAsksAndSelectsTheNeighbour)
{
    TViewHarness h(ThreeNotes);
    ASSERT_TRUE(h.Command(CM_NOTELAST));
    // Answers are used up one per question. This single No serves the first delete; once the queue
    // is empty the desktop answers Yes, which the later deletes rely on.
    h.Desktop.Answers = { IDNO };
    h.Command(CM_NOTEDELETE);
    EXPECT_EQ(h.Doc.NoteCount(), 3u);
    ASSERT_EQ(h.Desktop.Messages.size(), 1u);
    EXPECT_EQ(h.Desktop.Messages[0].Text, "Okay to delete note:\n'gamma' ?");
    EXPECT_EQ(h.Desktop.Messages[0].Caption, "Delete Note");
    EXPECT_EQ(h.Desktop.Messages[0].Flags, MB_YESNO | MB_ICONQUESTION);

    h.Command(CM_NOTEDELETE); // the scripted desktop answers Yes
    EXPECT_EQ(h.Doc.NoteCount(), 2u);
    // Index 2 of three notes was deleted, so no note follows it and the current index falls back
    // to 1.
    EXPECT_EQ(h.View->CurrentIndex(), 1);
    EXPECT_EQ(h.Editor().Text(), u"second\nline"_qs);
    EXPECT_EQ(h.Gadgets.Position, u"2/2"_qs);
    EXPECT_EQ(h.Gadgets.Modified, u"#"_qs);

    h.Command(CM_NOTEFIRST);
    h.Command(CM_NOTEDELETE);
    // Deleting at the top keeps index 0, which now belongs to beta, the note that moved up.
    EXPECT_EQ(h.View->CurrentIndex(), 0);
    EXPECT_EQ(h.Title(0), "beta");
    h.Command(CM_NOTEDELETE);
    EXPECT_EQ(h.Doc.NoteCount(), 0u);
    EXPECT_EQ(h.List().model()->rowCount(), 0);
    EXPECT_EQ(h.View->CurrentIndex(), -1);
    EXPECT_TRUE(h.Editor().isEnabled()); // typing starts a note again
    EXPECT_FALSE(h.Editor().placeholderText().isEmpty());
    EXPECT_TRUE(h.Editor().Text().isEmpty());
    EXPECT_EQ(h.Gadgets.Position, u"0/0"_qs);
    // These commands need a note to work on, so they must go grey once the last note is deleted,
    // even though the editor itself stays enabled.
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
    // One harness serves all the cases, so the typed pluses pile up in a note that is a start more
    // than once. The first character remains a plus, because the first one typed went in at the
    // start of the text.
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
    // An entry without a value stands for a cancelled prompt. Two prompts are therefore recorded
    // below, but only the second one adds a note.
    h.Forms.Inputs = { std::nullopt, "aardvark" };
    h.Command(CM_NOTEADD); // cancelled
    EXPECT_EQ(h.Doc.NoteCount(), 3u);
    h.Command(CM_NOTEADD);
    ASSERT_EQ(h.Forms.Prompts.size(), 2u);
    EXPECT_EQ(h.Forms.Prompts[1].Caption, "Add Note");
    EXPECT_EQ(h.Forms.Prompts[1].Prompt, LoadText(IdsNewNoteTitle));
    EXPECT_EQ(h.Forms.Prompts[1].Initial, "");
    // The prompt limits a title to 127 characters; the numbering of duplicates has to keep within
    // the same length.
    EXPECT_EQ(h.Forms.Prompts[1].MaxChars, 127);
    EXPECT_EQ(h.Doc.NoteCount(), 4u);
    EXPECT_EQ(h.Title(0), "aardvark");
    EXPECT_EQ(h.View->CurrentIndex(), 0);
    EXPECT_EQ(h.List().SelectedIndex(), 0);
    EXPECT_EQ(h.List().model()->rowCount(), 4);
    EXPECT_EQ(h.List().model()->index(3, 0).data().toString(), u"gamma"_qs);
    EXPECT_TRUE(h.Editor().Text().isEmpty());
    // The star typed in gamma was committed to gamma before the new note came in. Inserting
    // "aardvark" at 0 then moved gamma from index 2 to 3.
    EXPECT_EQ(h.Text(3), "*third");
    EXPECT_EQ(h.Gadgets.Position, u"1/4"_qs);
}

// The typing is committed before the copy is made, so both the original and its duplicate hold it.
// The copy's number is the first one from 2 up that no title uses yet.
TEST(TVelViewTest, DuplicateCopiesTheCommittedNote)
{
    TViewHarness h(ThreeNotes);
    h.Command(CM_NOTENEXT);
    h.Type("new ");
    h.Command(CM_NOTEDUPLICATE);
    ASSERT_EQ(h.Doc.NoteCount(), 4u);
    EXPECT_EQ(h.View->CurrentIndex(), 2); // after the original, numbered
    EXPECT_EQ(h.Title(2), "beta (2)");
    EXPECT_EQ(h.Text(1), "new second\r\nline");
    EXPECT_EQ(h.Text(2), "new second\r\nline");
    // The next free number; a long title is cut to leave room for it.
    h.Command(CM_NOTEPREVIOUS);
    // Previous went back from "beta (2)" to beta itself, so this duplicates the original again. As
    // 2 is taken, the copy gets 3.
    h.Command(CM_NOTEDUPLICATE);
    EXPECT_EQ(h.Title(h.View->CurrentIndex()), "beta (3)");
    const std::string longTitle(127, 'w');
    TViewHarness wide({ { longTitle, "x" } });
    wide.Command(CM_NOTEDUPLICATE);
    // The suffix " (2)" takes 4 characters, so the title of 127 is cut to 123 to keep the result
    // at 127.
    EXPECT_EQ(wide.Title(wide.View->CurrentIndex()), std::string(123, 'w') + " (2)");
}

// A note added while the filter hides it is shown: the filter is cleared.
TEST(TVelViewTest, AddWhileFilteredShowsTheNewNote)
{
    TViewHarness h(ThreeNotes);
    h.View->FilterBar().Focus();
    QTest::keyClicks(QApplication::focusWidget(), "gam");
    // Only gamma contains "gam". The note added next, zebra, does not, so it would be current
    // without a row if the filter stayed.
    ASSERT_EQ(h.List().model()->rowCount(), 1);
    h.Forms.Inputs.push_back("zebra");
    h.Command(CM_NOTEADD);
    EXPECT_EQ(h.Title(h.View->CurrentIndex()), "zebra");
    EXPECT_EQ(h.List().model()->rowCount(), 4);
    EXPECT_EQ(h.List().SelectedIndex(), h.View->CurrentIndex());
    // One the filter lets through keeps it.
    h.View->FilterBar().Focus();
    QTest::keyClicks(QApplication::focusWidget(), "ze");
    h.Forms.Inputs.push_back("zed");
    h.Command(CM_NOTEADD);
    // Both zebra and zed contain "ze", so the filter is left in place and shows exactly these two,
    // not the five notes of the document.
    EXPECT_EQ(h.List().model()->rowCount(), 2);
    EXPECT_EQ(h.Title(h.View->CurrentIndex()), "zed");
}

// A rename can move a note in the title order, so the view has to follow the note and not its old
// index. Uncommitted typing must go along as well.
TEST(TVelViewTest, RenameMovesTheItemAndKeepsItCurrent)
{
    TViewHarness h(ThreeNotes);
    h.Type("edit ");
    h.Forms.Inputs = { "zulu" };
    h.Command(CM_NOTERENAME);
    EXPECT_EQ(h.Forms.Prompts.back().Caption, "Rename Note");
    EXPECT_EQ(h.Forms.Prompts.back().Initial, "alpha");
    EXPECT_EQ(h.Forms.Prompts.back().Prompt, LoadText(IdsRenameNoteTitle));
    // With alpha renamed the order is beta, gamma, zulu: the note goes from index 0 to 2, and the
    // current index and the selected row go with it.
    EXPECT_EQ(h.Title(2), "zulu");
    EXPECT_EQ(h.Text(2), "edit first");
    EXPECT_EQ(h.View->CurrentIndex(), 2);
    EXPECT_EQ(h.List().SelectedIndex(), 2);
    EXPECT_EQ(h.List().model()->index(2, 0).data().toString(), u"zulu"_qs);
    EXPECT_EQ(h.List().model()->index(0, 0).data().toString(), u"beta"_qs);

    // A double click on a title asks for Rename too.
    h.Forms.Inputs = { "able" };
    // The clicked position comes from the row's own rectangle, so the test does not depend on the
    // font or the row height. Row 2 is zulu, and its new title "able" brings it back to the top.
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
    // Every command in this list would change the document, so read-only turns all of them off.
    // The ones in the next list only read the text or move around and have to stay available.
    for (int id : { CM_NOTEADD, CM_NOTECUT, CM_NOTEPASTE, CM_NOTEDELETE, CM_NOTEDUPLICATE,
             CM_NOTERENAME, CM_TIMESTAMP, CM_FILLTEXT, CM_EDITREPLACE, CM_EDITPASTE, CM_EDITCUT })
        EXPECT_FALSE(h.Enabled(id)) << id;
    for (int id : { CM_NOTECOPY, CM_NOTENEXT, CM_SELECTALL, CM_EDITFIND, CM_GOTO })
        EXPECT_TRUE(h.Enabled(id)) << id;
    h.Type("typed");
    EXPECT_EQ(h.Editor().Text(), u"first"_qs);
    const QRect row = h.List().visualRect(h.List().model()->index(1, 0));
    QTest::mouseDClick(h.List().viewport(), Qt::LeftButton, {}, row.center());
    // On a writable document the double click would have asked for a new title; here not even the
    // prompt may appear.
    EXPECT_TRUE(h.Forms.Prompts.empty());

    // The state is changed on the document alone. The gadget, the editor and the commands must
    // follow at once, without the view being built again.
    h.Doc.SetReadOnly(false);
    EXPECT_EQ(h.Gadgets.ReadOnly, QString());
    EXPECT_FALSE(h.Editor().isReadOnly());
    EXPECT_TRUE(h.Enabled(CM_NOTEADD));
}

TEST(TVelViewTest, KeysWalkTheTitleListWhileItHasTheFocus)
{
    // The titles "a" to "z" are in order already, so note index and row number are the same, and
    // 26 of them leave room for a page step.
    TNoteList notes;
    for (char c = 'a'; c <= 'z'; ++c)
        notes.push_back({ std::string(1, c), std::string("text ") + c });
    TViewHarness h(notes);
    h.Type("!");
    QTest::keyClick(&h.Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), &h.List()) << "Shift+Tab leaves the editor";
    // Checks after each key that note, row and editor text agree and that the focus is still in
    // the list. Loading a note must not pull the focus into the editor here, or the next arrow key
    // would move the caret instead.
    const auto walk = [&](Qt::Key key, int row) {
        QTest::keyClick(&h.List(), key);
        EXPECT_EQ(h.View->CurrentIndex(), row) << key;
        EXPECT_EQ(h.List().SelectedIndex(), row) << key;
        EXPECT_EQ(h.Editor().Text(), QString::fromStdString(h.Text(row))) << key;
        EXPECT_EQ(QApplication::focusWidget(), &h.List()) << key;
    };
    walk(Qt::Key_Down, 1);
    EXPECT_EQ(h.Text(0), "!text a") << "the note left was committed";
    walk(Qt::Key_End, 25);
    walk(Qt::Key_Up, 24);
    walk(Qt::Key_Home, 0);
    QTest::keyClick(&h.List(), Qt::Key_PageDown);
    // How many rows a page holds depends on the font and the window, so only a move of more than
    // one row is asked for.
    EXPECT_GT(h.View->CurrentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), &h.List());
    QTest::keyClick(&h.List(), Qt::Key_PageUp);
    EXPECT_EQ(h.View->CurrentIndex(), 0);
    // Return on the current row changes no note, but hands the focus to the editor so that typing
    // can begin.
    QTest::keyClick(&h.List(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), &h.Editor());
    // A click on the current row hands the focus over as well.
    h.List().setFocus();
    h.ClickRow(0);
    EXPECT_EQ(QApplication::focusWidget(), &h.Editor());
}

// The menu's commands act on the current note, so the row under the pointer has to become current
// before the menu is shown.
TEST(TVelViewTest, RightClickChoosesTheRowBeforeItsMenu)
{
    TViewHarness h(ThreeNotes);
    int currentWhenShown = -1;
    // Queued before the event is sent, because a menu that runs its own event loop lets sendEvent
    // return only when it closes. The timer fires inside that loop, notes the current index and
    // closes the menu. Starting from -1 shows whether it ran at all.
    QTimer::singleShot(0, [&] {
        currentWhenShown = h.View->CurrentIndex();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
                menu->close();
    });
    const QRect row = h.List().visualRect(h.List().model()->index(2, 0));
    QTest::mouseClick(h.List().viewport(), Qt::RightButton, {}, row.center());
    // The click and the context menu request are separate events, so the request is built and sent
    // after the click, at the same point of the list.
    QContextMenuEvent menu(
        QContextMenuEvent::Mouse, row.center(), h.List().viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(h.List().viewport(), &menu);
    EXPECT_EQ(currentWhenShown, 2);
    EXPECT_EQ(h.List().SelectedIndex(), 2);
    EXPECT_EQ(h.Editor().Text(), u"third"_qs);
}

TEST(TVelViewTest, DraggingTheSplitBarSetsTheTitleListShare)
{
    // ListSize is a global setting that dragging writes to. The value is put back at the end,
    // since other tests compute their layout from it.
    const int saved = EditorConfig.ListSize;
    TViewHarness h(ThreeNotes);
    // A height of 400 makes the shares easy to check: each 4 pixels are one percent.
    h.View->resize(600, 400);
    auto* bar = h.View->findChild<QWidget*>(u"TitleListSplitter"_qs);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->geometry().contains(QPoint(300, h.List().geometry().bottom() + 1)))
        << "on the line";
    // Plays a whole drag from the middle of the bar to a height given in the coordinates of the
    // bar's parent. The move event names no changed button but lists the left one as held, which
    // is how Qt reports a drag.
    const auto drag = [&](int toY) {
        const QPoint from = bar->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, from, bar->mapToGlobal(from), Qt::LeftButton,
            Qt::LeftButton, {});
        QApplication::sendEvent(bar, &press);
        // The target is converted on each call, because the bar itself has moved since the drag
        // before.
        const QPoint to = bar->mapFromParent(QPoint(300, toY));
        QMouseEvent move(
            QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(bar, &move);
        QMouseEvent release(
            QEvent::MouseButtonRelease, to, bar->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(bar, &release);
    };
    // 300 of 400 pixels is 75 percent. The filter bar counts as part of the list's share, so the
    // list gets 300 less the bar's height and the editor the remaining 100.
    drag(300);
    EXPECT_EQ(EditorConfig.ListSize, 75);
    const int filter = h.View->FilterBar().height();
    EXPECT_EQ(h.List().geometry(), QRect(0, filter, 600, 300 - filter));
    EXPECT_EQ(h.Editor().geometry(), QRect(0, 300, 600, 100));
    // 2 of 400 pixels would be half a percent and is held at 5; 399 would be nearly 100 and is
    // held at 95. Neither pane can be dragged out of sight.
    drag(2); // the setting's own bounds hold
    EXPECT_EQ(EditorConfig.ListSize, 5);
    drag(399);
    EXPECT_EQ(EditorConfig.ListSize, 95);
    EditorConfig.ListSize = saved;
}

TEST(TVelViewTest, FilterBoxNarrowsTheListAndCommandsActOnItsCurrentNote)
{
    TViewHarness h({ { "alpha", "first" }, { "Alphabet", "x" }, { "beta", "second\r\nline" },
        { "gamma", "third" } });
    ASSERT_TRUE(h.Command(CM_FILTER));
    QLineEdit& box = h.View->FilterBar().Edit();
    ASSERT_EQ(QApplication::focusWidget(), &box);
    // The titles in the order of the rows, which under a filter are fewer than the notes of the
    // document.
    const auto shown = [&] {
        std::vector<std::string> titles;
        for (int row = 0; row < h.List().model()->rowCount(); ++row)
            titles.push_back(h.List().model()->index(row, 0).data().toString().toStdString());
        return titles;
    };
    using TTitles = std::vector<std::string>;
    // Capitals typed here find "alpha" as well as "Alphabet", so the filter ignores case.
    QTest::keyClicks(&box, "ALP");
    EXPECT_EQ(shown(), (TTitles { "alpha", "Alphabet" }));
    EXPECT_EQ(h.View->CurrentIndex(), 0) << "the current note is shown: it stays";
    box.clear();
    QTest::keyClicks(&box, "bet");
    EXPECT_EQ(shown(), (TTitles { "Alphabet", "beta" }));
    EXPECT_EQ(h.View->CurrentIndex(), 1) << "else the first shown becomes current";
    // The view's index counts the notes of the document, the list's index counts the rows shown.
    // Alphabet is note 1 but row 0, and mixing the two up would act on the wrong note.
    EXPECT_EQ(h.List().SelectedIndex(), 0);
    EXPECT_EQ(h.Editor().Text(), u"x"_qs);
    EXPECT_EQ(QApplication::focusWidget(), &box) << "typing goes on in the box";

    // A command acts on the current note of the filtered list, and the list follows.
    h.Command(CM_NOTEDELETE); // the scripted desktop answers Yes
    EXPECT_EQ(h.Doc.NoteCount(), 3u);
    // Alphabet was current and is deleted. The next note must be one the filter shows, so beta
    // follows and not the hidden alpha.
    EXPECT_EQ(shown(), TTitles { "beta" });
    EXPECT_EQ(h.Title(h.View->CurrentIndex()), "beta");

    // Down walks into the list; a click on the list's row is the same note.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), &h.List());
    h.View->FilterBar().Focus();

    box.clear();
    QTest::keyClicks(&box, "second"); // no title holds an s
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(h.Title(h.View->CurrentIndex()), "beta") << "no match: the current note stays";
    // The box adds the notes' texts to the search. "second" is in no title but in the text of
    // beta, so beta appears. The click goes to the left edge, where a check box has its mark.
    QTest::mouseClick(&h.View->FilterBar().TextsToo(), Qt::LeftButton, {},
        QPoint(4, h.View->FilterBar().TextsToo().height() / 2));
    EXPECT_EQ(shown(), TTitles { "beta" });

    h.View->FilterBar().Focus();
    // Escape works in two stages: with text in the box it clears the filter and keeps the focus
    // there, and only with an empty box does it go to the editor.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_EQ(shown(), (TTitles { "alpha", "beta", "gamma" }));
    EXPECT_EQ(h.List().SelectedIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), &box);
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), &h.Editor()) << "Esc in an empty box leaves it";

    // The note keys walk the notes shown, wrapping around them.
    h.Command(CM_FILTER);
    QTest::keyClicks(&box, "ma");
    ASSERT_EQ(shown(), (TTitles { "gamma" }));
    box.clear();
    QTest::keyClicks(&box, "a");
    ASSERT_EQ(shown(), (TTitles { "alpha", "beta", "gamma" }));
    h.Command(CM_NOTELAST);
    EXPECT_EQ(h.Title(h.View->CurrentIndex()), "gamma");
    h.Command(CM_NOTENEXT);
    EXPECT_EQ(h.Title(h.View->CurrentIndex()), "alpha");
    box.clear();
    QTest::keyClicks(&box, "mm");
    // With gamma as the only note shown, Previous wraps around onto itself and must not step to a
    // hidden neighbour.
    h.Command(CM_NOTEPREVIOUS);
    EXPECT_EQ(h.Title(h.View->CurrentIndex()), "gamma");
    box.clear();
    h.Editor().setFocus();

    // Notes that change under a filter keep the list right.
    h.Command(CM_FILTER);
    QTest::keyClicks(&box, "a");
    // Notes added to the document directly are filtered like the rest, unlike the Add command,
    // which clears a filter that would hide its note. "delta" and "omega" contain an a and get
    // rows in title order; "xyz" does not and stays hidden.
    h.Doc.AddNote(std::make_unique<TVelNote>("delta", ""));
    h.Doc.AddNote(std::make_unique<TVelNote>("omega", ""));
    h.Doc.AddNote(std::make_unique<TVelNote>("xyz", ""));
    EXPECT_EQ(shown(), (TTitles { "alpha", "beta", "delta", "gamma", "omega" }));
}

TEST(TVelViewTest, TimestampAndFillTextReplaceTheSelection)
{
    TViewHarness h({ { "n", "a\r\nb\r\n\r\nc\r\n  d" } });
    QTest::keyClick(&h.Editor(), Qt::Key_End, Qt::ControlModifier);
    // Fill Text works on a selection. The key before only moved the caret, so the command is off
    // until Select All.
    EXPECT_FALSE(h.Enabled(CM_FILLTEXT));
    h.Command(CM_TIMESTAMP);
    const QString text = h.Editor().Text();
    // The stamp is matched by its form because its value depends on the clock: two digits, a month
    // of three letters, two digits, the time and a dash, directly after the last line "  d".
    EXPECT_TRUE(QRegularExpression(u"  d\\d\\d-[A-Z][a-z]{2}-\\d\\d \\d\\d:\\d\\d - $"_qs)
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_TRUE(h.Editor().IsModified());

    h.Command(CM_NOTEREVERT);
    h.Command(CM_SELECTALL);
    EXPECT_TRUE(h.Enabled(CM_FILLTEXT));
    h.Command(CM_FILLTEXT);
    // Neighbouring lines are joined by a space, so a and b become "a b". The blank line ends that
    // paragraph and leaves a single break, and the indented line keeps a line of its own.
    EXPECT_EQ(h.Editor().Text(), u"a b\nc\n  d"_qs);
    // There is only one note, so Next wraps around to it. The note is committed all the same, with
    // its breaks stored as CR LF.
    h.Command(CM_NOTENEXT);
    EXPECT_EQ(h.Text(0), "a b\r\nc\r\n  d");
}

// Each tool's change is one undo step, and the typing before it stays undoable.
TEST(TVelViewTest, TimestampAndFillTextAreSingleUndoSteps)
{
    TViewHarness h({ { "n", "a\r\nb" } });
    QTest::keyClick(&h.Editor(), Qt::Key_End, Qt::ControlModifier);
    h.Type(" x");
    const QString typed = h.Editor().Text();
    h.Command(CM_TIMESTAMP);
    ASSERT_NE(h.Editor().Text(), typed);
    const QString stamped = h.Editor().Text();
    ASSERT_TRUE(h.Enabled(CM_EDITUNDO));
    EXPECT_FALSE(h.Enabled(CM_EDITREDO));
    h.Command(CM_EDITUNDO);
    EXPECT_EQ(h.Editor().Text(), typed);
    EXPECT_TRUE(h.Enabled(CM_EDITREDO));
    h.Command(CM_EDITREDO);
    EXPECT_EQ(h.Editor().Text(), stamped);
    h.Command(CM_EDITUNDO);
    // How many steps the typing makes is not fixed here, so Undo runs until it is disabled. The
    // text must then be the one first loaded.
    while (h.Enabled(CM_EDITUNDO))
        h.Command(CM_EDITUNDO);
    EXPECT_EQ(h.Editor().Text(), u"a\nb"_qs) << "the typing before is undone too";

    h.Command(CM_SELECTALL);
    h.Command(CM_FILLTEXT);
    EXPECT_EQ(h.Editor().Text(), u"a b"_qs);
    h.Command(CM_EDITUNDO);
    EXPECT_EQ(h.Editor().Text(), u"a\nb"_qs);
    // Another note's text is a new history: nothing to undo into the old note.
    h.Command(CM_NOTEREVERT);
    EXPECT_FALSE(h.Enabled(CM_EDITUNDO));
}

// A note nobody changed has to keep its stored bytes. Writing it back from the editor's text would
// turn lone breaks into CR LF, so a commit must not rebuild it without a change.
TEST(TVelViewTest, UnchangedNoteRoundTripsByteForByte)
{
    // A mix that does not survive conversion to the editor and back: a lone LF, a lone CR, CR LF
    // pairs, and two bytes that are not valid UTF-8 where they stand.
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
    // Two CR LF pairs stand before "end", and each is one character in the editor. Using the byte
    // offset as an editor position would therefore select the wrong characters.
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
    // "second" takes 6 bytes and the CR LF 2, so the match starts at byte 8. The search began in
    // alpha, which has no match, and went on into beta.
    EXPECT_EQ(h.View->Selection().Start, 8);
    EXPECT_TRUE(h.Enabled(CM_EDITFINDNEXT));
}

// Find keeps the editor's text converted between searches: each change, an undo back to the
// loaded text and another note must each be searched as they now are, also several KB in,
// past characters of several bytes and lone line breaks.
TEST(TVelViewTest, FindNextFollowsTheEditorsTextAsItChanges)
{
    std::string big;
    // Each round adds 15 bytes, so the loop ends after 600 rounds at exactly 9000 and the word
    // appended next starts there. The accented letters take 2 bytes each and the emoji 4, so bytes
    // and editor positions drift further apart with each round.
    while (big.size() < 9000)
        big += "\xC3\xA9t\xC3\xA9 \r\n\xF0\x9F\x98\x80\rx\n";
    big += "needle";
    TViewHarness h({ { "a big", big }, { "b other", "\xC3\xA9\r\nneedle" } });
    h.Forms.FindText = "needle";
    // Checks the selected characters as well as the byte range, since an offset taken from an
    // outdated conversion could get just one of them right.
    const auto selectionAt = [&h](int start) {
        EXPECT_EQ(h.Editor().textCursor().selectedText(), u"needle"_qs);
        EXPECT_EQ(h.View->Selection().Start, start);
        EXPECT_EQ(h.View->Selection().End, start + 6);
    };
    const int original = int(big.find("needle"));
    ASSERT_TRUE(h.Command(CM_EDITFIND));
    ASSERT_EQ(h.View->CurrentIndex(), 0);
    selectionAt(original);

    QTest::keyClick(&h.Editor(), Qt::Key_Home, Qt::ControlModifier);
    h.Type("xy needle ");
    QTest::keyClick(&h.Editor(), Qt::Key_Home, Qt::ControlModifier);
    h.Command(CM_EDITFINDNEXT);
    // The typed text is "xy needle ", so its match starts at 3. A search in the text as converted
    // before the typing would miss it and find the old one further on.
    selectionAt(3);
    QTest::keyClick(&h.Editor(), Qt::Key_Home, Qt::ControlModifier);
    h.Type("z");
    h.Command(CM_EDITFINDNEXT);
    // One more letter in front moves the same match from 3 to 4, so a conversion kept from the
    // last search would be off by one.
    selectionAt(4);
    h.Command(CM_EDITFINDNEXT);
    // The editor's own text now: its line breaks are CR LF, the typing is in front.
    const std::string edited = h.View->EditorBytes();
    EXPECT_EQ(edited.substr(0, 11), "zxy needle ");
    selectionAt(int(edited.rfind("needle")));

    // Undone to the loaded text, the note counts as unmodified and is searched in its stored bytes
    // again, lone breaks included. That is why the match is back at its original offset.
    while (h.Enabled(CM_EDITUNDO))
        h.Command(CM_EDITUNDO);
    ASSERT_FALSE(h.Editor().IsModified());
    QTest::keyClick(&h.Editor(), Qt::Key_Home, Qt::ControlModifier);
    h.Command(CM_EDITFINDNEXT);
    selectionAt(original);

    h.Command(CM_EDITFINDNEXT);
    EXPECT_EQ(h.View->CurrentIndex(), 1);
    // In the second note the accented letter takes 2 bytes and the CR LF 2 more, so the match
    // starts at 4.
    selectionAt(4);
}

TEST(TVelViewTest, ChangesFromOutsideKeepUncommittedEditsOnTheirNote)
{
    TViewHarness h(ThreeNotes);
    h.Command(CM_NOTENEXT);
    h.Type("kept ");
    // Automation adds, renames and deletes notes around the current one without committing.
    h.Doc.AddNote(std::make_unique<TVelNote>("aaa", "new"));
    // Adding "aaa" moves beta from index 1 to 2. The typing has to be stored in beta before the
    // view goes to the added note; written to the old index it would land in alpha.
    EXPECT_EQ(h.Text(2), "kept second\r\nline");
    h.Type("x");
    // Index 3 is gamma, which stays last under its new title and becomes current. The x typed into
    // "aaa" is committed first, and the y typed next goes into the renamed note.
    h.Doc.RenameNote(3, "zzz");
    h.Type("y");
    EXPECT_EQ(h.Text(0), "xnew");
    // The note deleted is not the one being edited. The y is stored in "zzz", which moves from
    // index 3 to 2, and the view goes to the note now at index 0.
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
    // The filter box and the list take 401 * 40 / 100, rounded.
    const int filter = h.View->FilterBar().height();
    EXPECT_GT(filter, 0);
    EXPECT_EQ(h.View->FilterBar().geometry(), QRect(0, 0, 600, filter));
    // This expects the list share to be at its default of 40 percent: 401 * 40 / 100 is 160.4,
    // rounded to 160, and the editor gets the remaining 241 pixels.
    EXPECT_EQ(h.List().geometry(), QRect(0, filter, 600, 160 - filter));
    EXPECT_EQ(h.Editor().geometry(), QRect(0, 160, 600, 241));

    EditorConfig.ListSize = 25;
    // 1440 units make one inch, so the tab stop must come out as the screen's pixels per inch.
    EditorConfig.TabSize = 1440;
    EditorConfig.NewTextFont = std::make_unique<KFont>("Courier New", 200, fsBold);
    h.View->ApplyEditorSettings();
    // 25 percent of 401 is 100.25, so the list ends at pixel 100. bottom() is the last pixel
    // inside a rectangle, hence the 1 added.
    EXPECT_EQ(h.List().geometry().bottom() + 1, 100);
    const int dpi = qRound(h.Editor().screen()->logicalDotsPerInchX());
    EXPECT_EQ(h.Editor().tabStopDistance(), dpi);
    // 10 points, as whole pixels of this screen.
    const int dpiY = h.Editor().logicalDpiY();
    // 200 units of 1440 to the inch are 10 points. The size is compared in pixels, since rounding
    // to whole pixels can leave the font slightly off 10 points.
    EXPECT_EQ(qRound(h.Editor().font().pointSizeF() * dpiY / 72), MulDiv(200, dpiY, 1440));
    EXPECT_TRUE(h.Editor().font().bold());
    // Applying the settings takes the new font over and empties this field, so a second call does
    // not apply it again. The font in use is dropped below with the other settings.
    EXPECT_FALSE(EditorConfig.NewTextFont);

    EditorConfig.ListSize = savedSize;
    EditorConfig.TabSize = savedTab;
    EditorConfig.TextFont.reset();
}

// The copy holds what was typed, leaves the editor and the document as they were, is private,
// and replaces a link planted under its name instead of writing through it.
TEST(TVelViewTest, AutosaveCopyHoldsTheTypedTextWithoutCommittingIt)
{
    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char pattern[] = "/tmp/velasv-XXXXXX";
    const std::string tmp = ::mkdtemp(pattern);
    ::setenv("TMP", tmp.c_str(), 1);
    ::setenv("XDG_STATE_HOME", tmp.c_str(), 1);
    ResetFileSafety();
    TViewHarness h(ThreeNotes);
    // The name of the copy is known before any copy exists, which lets the test put a link to
    // another file in its place.
    const std::string copy = h.Doc.AutosaveCopyName();
    const std::string victim = tmp + "/victim";
    std::ofstream(victim) << "not ours";
    std::filesystem::create_symlink(victim, copy);

    QTest::keyClick(&h.Editor(), Qt::Key_End, Qt::ControlModifier);
    h.Type("!");
    const int caret = h.Editor().textCursor().position();
    h.Doc.Autosave();

    // The stored note still lacks the typed mark and the editor still counts as modified: the
    // typing went into the copy and nowhere else.
    EXPECT_EQ(h.Text(0), "first");
    EXPECT_TRUE(h.Editor().IsModified());
    EXPECT_EQ(h.Editor().textCursor().position(), caret);
    EXPECT_TRUE(h.Doc.IsDirty());
    struct stat info { };
    // lstat looks at the name itself. stat would follow a link left there and report the regular
    // file behind it, so the check would pass for the wrong reason.
    ASSERT_EQ(::lstat(copy.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not ours");
    // Reads the copy back as a document of its own. Its first note has "first!", the typed text,
    // while the others are as stored.
    TVelDocument recovered(&AutosaveTemplate);
    ASSERT_TRUE(recovered.Open(0, copy));
    ASSERT_EQ(recovered.NoteCount(), 3u);
    EXPECT_EQ(recovered.GetNote(0)->Text(), "first!");
    EXPECT_EQ(recovered.GetNote(1)->Text(), "second\r\nline");

    ::unsetenv("TMP");
    ::unsetenv("XDG_STATE_HOME");
    ResetFileSafety();
    std::filesystem::remove_all(tmp);
}

// The editor's scroll bar repaints only when it would look different: showing, adding or
// removing a note as short as the last leaves it alone (loading a text of two lines passes the
// bar's range through other values), a long note or a moved handle repaints it. The focus
// stays where it is during each step, so no focus frame repaints the editor.
TEST(TVelViewTest, EditorScrollBarRepaintsOnlyWhenItLooksDifferent)
{
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "line\r\n";
    TViewHarness h({ { "a", "short\r\n" }, { "b", "brief\r\n" }, { "c", lines } });
    QScrollBar& bar = *h.Editor().verticalScrollBar();
    // Counts the paint events sent to the scroll bar. Returning false passes each event on, so the
    // bar still draws itself as usual.
    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            Count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    h.List().setFocus();
    // Paints still due from showing the window and moving the focus are done before the filter
    // goes in; otherwise they would be counted.
    QApplication::processEvents();
    bar.installEventFilter(&paints);
    const auto next = [&] {
        QTest::keyClick(&h.List(), Qt::Key_Down);
        QApplication::processEvents();
    };
    next();
    ASSERT_EQ(h.Editor().toPlainText(), QStringLiteral("brief\n"));
    // "short" and "brief" both end in a break and so fill two lines, which leaves the bar's range
    // the same before and after the change.
    EXPECT_EQ(paints.Count, 0);
    // A note added from outside becomes current with the focus in the editor.
    h.Editor().setFocus();
    QApplication::processEvents();
    // Moving the focus may have painted the bar, so the count starts again after those events have
    // been handled.
    paints.Count = 0;
    const int at = h.Doc.AddNote(std::make_unique<TVelNote>("aa", "added"));
    QApplication::processEvents();
    h.Doc.DeleteNote(at);
    QApplication::processEvents();
    EXPECT_EQ(paints.Count, 0);
    h.List().setFocus();
    QApplication::processEvents();
    paints.Count = 0;
    QTest::keyClick(&h.List(), Qt::Key_End);
    QApplication::processEvents();
    // End goes to the note of 300 lines. The bar gets a range and a handle it did not have before,
    // so here a repaint is required.
    EXPECT_GT(paints.Count, 0);
    paints.Count = 0;
    bar.setValue(bar.maximum());
    QApplication::processEvents();
    EXPECT_GT(paints.Count, 0);
}

namespace {

// Thirty notes "note 00" … "note 29"; note 15 is long enough to scroll the editor.
TNoteList ManyNotes()
{
    TNoteList notes;
    for (int i = 0; i < 30; ++i) {
        std::string text = "text " + std::to_string(i);
        if (i == 15)
            for (int line = 0; line < 120; ++line)
                text += "\r\nline " + std::to_string(line);
        // The number is padded to two digits so that the title order is the numeric order: "note
        // 03" comes before "note 15", and note 15 is at index 15.
        notes.push_back({ QString::asprintf("note %02d", i).toStdString(), text });
    }
    return notes;
}

// Another writer's save of the notes to path, through the core as velctl writes.
void WriteNotes(const std::string& path, const TNoteList& notes)
{
    // A second document plays the other writer. A failing ASSERT leaves only this helper and not
    // the test that called it, and gtest allows it only in functions that return nothing.
    TVelDocument other(&VelTemplate);
    for (const auto& [title, text] : notes)
        other.AddNote(std::make_unique<TVelNote>(title, text));
    ASSERT_TRUE(other.Write(path, TVelDocument::TWriteMode::Document));
}

// Owns a temporary directory and removes it with all its contents when it goes out of scope.
// Declare it before the harness that uses the file: locals are destroyed in reverse order, so the
// directory outlives the document.
struct TScratchFile {
    TScratchFile()
    {
        char pattern[] = "/tmp/velfollow-XXXXXX";
        Dir = ::mkdtemp(pattern);
    }
    ~TScratchFile() { std::filesystem::remove_all(Dir); }
    std::string Path() const { return Dir + "/notes.vel"; }
    std::string Dir;
};

} // namespace

// The file read again (another writer's save) or merged: the view stays on its note, with the
// editor's caret and scroll and the list's scroll, wherever the note moved; a note gone leaves
// the one now at its place in the title order current.
TEST(TVelViewTest, NotesReadAgainKeepTheCurrentNoteCaretAndScroll)
{
    struct TCase {
        const char* Name;
        std::function<void(TNoteList&)> OtherWriter;
        const char* Current; // the current note's title afterwards
        enum { Kept, Reloaded, Other } Editor; // the same note as it was, its new text, another
    };
    // Finds a note by its title. The cases use the result without a check, so the title has to be
    // in the list.
    const auto at = [](TNoteList& notes, const char* title) {
        return std::find_if(notes.begin(), notes.end(), [&](auto& n) { return n.first == title; });
    };
    const TCase cases[] = {
        { "a note added before it",
            [](TNoteList& n) {
                // Appended at the end, but the document keeps its notes in title order. "aaa"
                // therefore lands at index 0 and the current note moves from 15 to 16.
                n.push_back({ "aaa", "new" });
            },
            "note 15", TCase::Kept },
        { "a note removed before it", [&](TNoteList& n) { n.erase(at(n, "note 03")); }, "note 15",
            TCase::Kept },
        { "its text changed there",
            [&](TNoteList& n) {
                std::string& text = at(n, "note 15")->second;
                // The replacement is as long as the text it replaces, so positions 400 and 410
                // still mean the same characters and the caret can be compared exactly.
                text.replace(0, 4, "TEXT");
            },
            "note 15", TCase::Reloaded },
        { "it was removed there", [&](TNoteList& n) { n.erase(at(n, "note 15")); }, "note 16",
            TCase::Other },
        { "it was renamed there", [&](TNoteList& n) { at(n, "note 15")->first = "zzz"; }, "note 16",
            TCase::Other },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScratchFile scratch;
        TNoteList notes = ManyNotes();
        WriteNotes(scratch.Path(), notes);
        TViewHarness h(notes);
        // The notes were handed to the harness directly. The path tells the document which file
        // ReloadFromDisk reads.
        h.Doc.SetDocPath(scratch.Path());
        h.View->SelectNote(15);
        QTextCursor cursor = h.Editor().textCursor();
        cursor.setPosition(400);
        // KeepAnchor makes a selection from 400 to 410, so both ends can be checked and not only
        // the caret.
        cursor.setPosition(410, QTextCursor::KeepAnchor);
        h.Editor().setTextCursor(cursor);
        h.Editor().verticalScrollBar()->setValue(40);
        QScrollBar& listBar = *h.List().verticalScrollBar();
        // Without enough range the list could not be scrolled, and an unchanged scroll position
        // would prove nothing.
        ASSERT_GT(listBar.maximum(), 20);
        listBar.setValue(listBar.maximum() / 2);
        const int listScroll = listBar.value();
        const QString before = h.Editor().Text();

        c.OtherWriter(notes);
        WriteNotes(scratch.Path(), notes);
        ASSERT_TRUE(h.Doc.ReloadFromDisk());

        ASSERT_GE(h.View->CurrentIndex(), 0);
        // Notes are matched by title, so a renamed note counts as gone. Without note 15 at its
        // place, index 15 belongs to "note 16", which becomes current.
        EXPECT_EQ(h.Title(h.View->CurrentIndex()), c.Current);
        EXPECT_EQ(h.List().SelectedIndex(), h.View->CurrentIndex());
        EXPECT_EQ(h.Gadgets.Position,
            QString::asprintf("%d/%u", h.View->CurrentIndex() + 1, h.Doc.NoteCount()));
        EXPECT_EQ(h.View->EditorBytes(), h.Text(h.View->CurrentIndex()));
        EXPECT_FALSE(h.Editor().IsModified());
        EXPECT_FALSE(h.Doc.IsDirty());
        EXPECT_EQ(listBar.value(), listScroll);
        if (c.Editor != TCase::Other) {
            EXPECT_EQ(h.Editor().textCursor().anchor(), 400);
            EXPECT_EQ(h.Editor().textCursor().position(), 410);
            EXPECT_EQ(h.Editor().verticalScrollBar()->value(), 40);
            // The text must be unchanged if the note was kept and must differ if it was changed in
            // the file. The second half shows that the new text really reached the editor.
            EXPECT_EQ(h.Editor().Text() == before, c.Editor == TCase::Kept);
        }
    }
}

// A filter stays: the list shows what it lets through of the notes read, a new match included.
TEST(TVelViewTest, NotesReadAgainKeepTheFilter)
{
    TScratchFile scratch;
    TNoteList notes = { { "alpha", "first" }, { "beta", "second" }, { "gamma", "third" } };
    WriteNotes(scratch.Path(), notes);
    TViewHarness h(notes);
    h.Doc.SetDocPath(scratch.Path());
    QTest::keyClicks(&h.View->FilterBar().Edit(), "a");
    h.View->SelectNote(2);
    h.View->Editor().setFocus();
    notes.push_back({ "delta", "fourth" });
    notes.push_back({ "epsilon", "fifth" });
    WriteNotes(scratch.Path(), notes);
    ASSERT_TRUE(h.Doc.ReloadFromDisk());
    std::vector<std::string> shown;
    for (int row = 0; row < h.List().model()->rowCount(); ++row)
        shown.push_back(h.List().model()->index(row, 0).data().toString().toStdString());
    // "delta" contains an a and appears; "epsilon" does not and stays hidden, although the
    // document now has it.
    EXPECT_EQ(shown, (std::vector<std::string> { "alpha", "beta", "delta", "gamma" }));
    EXPECT_EQ(h.View->FilterBar().Edit().text(), u"a"_qs);
    EXPECT_EQ(h.Title(h.View->CurrentIndex()), "gamma");
    // Gamma is row 3 of the list but note 4 of the document, since the hidden epsilon comes before
    // it.
    EXPECT_EQ(h.List().SelectedIndex(), 3);
    EXPECT_EQ(QApplication::focusWidget(), &h.Editor());
}

// Notes added under the editor (a merge of another version) leave its uncommitted typing on the
// note it belongs to.
TEST(TVelViewTest, NotesReloadedUnderTypingKeepItOnItsNote)
{
    TScratchFile scratch;
    WriteNotes(scratch.Path(), { { "aaa", "added" }, { "zzz", "also" } });
    TViewHarness h(ThreeNotes);
    h.View->SelectNote(1);
    QTest::keyClick(&h.Editor(), Qt::Key_End, Qt::ControlModifier);
    h.Type(" typed");
    // Read adds the file's notes to those already there. The order becomes aaa, alpha, beta,
    // gamma, zzz, so beta moves from index 1 to 2 while its typing is still only in the editor.
    ASSERT_TRUE(h.Doc.Read(scratch.Path()));
    h.Doc.NotifyViews(TVelDocument::vnNotesReloaded, 0);
    EXPECT_EQ(h.Title(h.View->CurrentIndex()), "beta");
    EXPECT_TRUE(h.Editor().IsModified());
    EXPECT_EQ(h.Gadgets.Modified, u"#"_qs);
    h.View->CommitNote(false);
    EXPECT_EQ(h.Text(2), "second\r\nline typed");

    // A merge that removes the note being typed in (removed there, unchanged here as far as
    // the document knows) brings it back with the typing.
    h.Type(" more");
    // The fingerprints are taken from the stored notes, which do not have " more" yet. Beta thus
    // looks unchanged here, and its absence on the other side makes the merge remove it.
    std::vector<TNoteFingerprint> base;
    for (unsigned i = 0; i < h.Doc.NoteCount(); ++i)
        base.push_back(FingerprintOf(*h.Doc.GetNote(int(i))));
    TNoteArray theirs;
    for (unsigned i = 0; i < h.Doc.NoteCount(); ++i)
        if (h.Title(int(i)) != "beta")
            theirs.Add(std::make_unique<TVelNote>(h.Title(int(i)), h.Text(int(i))));
    h.Doc.MergeNotesIn(theirs, &base, "2027-01-03 10:15");
    ASSERT_GE(h.View->CurrentIndex(), 0);
    EXPECT_EQ(h.Title(h.View->CurrentIndex()), "beta");
    EXPECT_EQ(h.Text(h.View->CurrentIndex()), "second\r\nline typed more");
    // Four notes came from the other side, and beta was put back with its typing, which makes five
    // again.
    EXPECT_EQ(h.Doc.NoteCount(), 5u);
}

namespace {

// A note several times the parts' sizes (and within the typing limit), with characters of
// several bytes and CR LF breaks, its only "needle" at the very end; the view over it and a
// small note loads it in parts.
struct TBigNote {
    TBigNote()
        : Harness({ { "a small", "small text" }, { "b big", Text() } })
    {
        // The harness starts on the small note at index 0, so the big one has not been loaded yet
        // when the sizes are set.
        Harness.View->SetLoadSizes({ 8 << 10, 2 << 10, 4 << 10 });
    }
    // Static because it is called while Harness is still being built. The text grows by whole
    // lines past 40 KB, so the final word is far from the first part.
    static std::string Text()
    {
        std::string text;
        for (int line = 0; text.size() < (40 << 10); ++line)
            text += "line " + std::to_string(line) + " caf\xC3\xA9 \xF0\x9F\x98\x80\r\n";
        return text + "needle";
    }
    QString Shown() const { return EditorText::FromNote(Harness.Text(1)); }
    // Runs the event loop until the note is in the editor whole.
    void Loaded()
    {
        // The rounds are limited so that a load that never ends fails the check below and does not
        // hang the test.
        for (int i = 0; i < 1000 && Harness.View->Loading(); ++i)
            QApplication::processEvents();
        ASSERT_FALSE(Harness.View->Loading());
    }
    TViewHarness Harness;
};

} // namespace

TEST(TVelViewTest, BigNoteShowsItsFirstPartAtOnceAndTheRestFromTheEventLoop)
{
    TBigNote big;
    TViewHarness& h = big.Harness;
    const std::string stored = h.Text(1);
    h.View->SelectNote(1);
    ASSERT_TRUE(h.View->Loading());
    const QString first = h.Editor().Text();
    EXPECT_GT(first.size(), 0);
    EXPECT_LT(first.size(), big.Shown().size() / 4);
    EXPECT_TRUE(big.Shown().startsWith(first));
    // A part that ends with a line break cannot have cut a CR LF pair or a character of several
    // bytes in two.
    EXPECT_TRUE(first.endsWith(u'\n'));
    // Whatever asks for the note's text meanwhile gets all of it.
    EXPECT_EQ(h.View->EditorBytes(), stored);
    EXPECT_EQ(h.View->EditorView(), stored);
    EXPECT_FALSE(h.View->PendingText());
    EXPECT_FALSE(h.Enabled(CM_EDITUNDO));

    big.Loaded();
    EXPECT_EQ(h.Editor().Text(), big.Shown());
    EXPECT_FALSE(h.Editor().IsModified());
    EXPECT_FALSE(h.Doc.IsDirty());
    EXPECT_EQ(h.Gadgets.Modified, QString());
    EXPECT_FALSE(h.Editor().isReadOnly());
    // Adding the parts must leave no undo steps, or Undo would take away loaded text as if it had
    // been typed.
    EXPECT_EQ(h.Editor().document()->availableUndoSteps(), 0);

    // Now it takes typing, undone in one step.
    h.Type("x");
    EXPECT_TRUE(h.Editor().IsModified());
    ASSERT_TRUE(h.Enabled(CM_EDITUNDO));
    h.Command(CM_EDITUNDO);
    EXPECT_EQ(h.Editor().Text(), big.Shown());
    h.View->CommitNote(false);
    EXPECT_EQ(h.Text(1), stored);
}

TEST(TVelViewTest, BigNoteGetsItsCaretBackWhereverItIs)
{
    for (const bool inFirstPart : { true, false }) {
        SCOPED_TRACE(inFirstPart ? "in the first part" : "in the last part");
        TBigNote big;
        TViewHarness& h = big.Harness;
        const std::string stored = h.Text(1);
        const size_t caret = inFirstPart ? stored.find("line 20 ") : stored.find("needle");
        // The stored caret is a byte offset and has to be set before the note is selected, because
        // showing the note brings the caret back.
        h.Doc.SetNoteCaret(1, static_cast<uint32_t>(caret));
        const int position = EditorText::EditorPosition(stored, static_cast<int>(caret));
        h.View->SelectNote(1);
        ASSERT_TRUE(h.View->Loading());
        if (inFirstPart)
            EXPECT_EQ(h.Editor().textCursor().position(), position);
        big.Loaded();
        EXPECT_EQ(h.Editor().textCursor().position(), position);
        EXPECT_GT(h.Editor().verticalScrollBar()->value(), 0);
        // Restoring the caret in the view must not write a passing position back to the note, such
        // as the end of the first part.
        EXPECT_EQ(h.Doc.GetNote(1)->Caret(), caret);
    }
}

TEST(TVelViewTest, TypingWhileABigNoteLoadsChangesNothing)
{
    TBigNote big;
    TViewHarness& h = big.Harness;
    const std::string stored = h.Text(1);
    h.View->SelectNote(1);
    ASSERT_TRUE(h.View->Loading());
    // Keys, the undo shortcut and the delete command are all tried, because each could change a
    // partial text in its own way. Text typed now would also shift the parts still to come.
    h.Type("typed");
    QTest::keyClick(&h.Editor(), Qt::Key_Return);
    QTest::keyClick(&h.Editor(), Qt::Key_Delete);
    QTest::keyClick(&h.Editor(), Qt::Key_Backspace);
    QTest::keyClick(&h.Editor(), Qt::Key_Z, Qt::ControlModifier);
    h.Command(CM_EDITDELETE);
    EXPECT_FALSE(h.Editor().IsModified());
    EXPECT_EQ(h.Gadgets.Modified, QString());
    big.Loaded();
    EXPECT_EQ(h.Editor().Text(), big.Shown());
    h.View->CommitNote(false);
    EXPECT_EQ(h.Text(1), stored);
    EXPECT_FALSE(h.Doc.IsDirty());
}

TEST(TVelViewTest, FindWhileABigNoteLoadsFindsTheMatchInItsLastPart)
{
    TBigNote big;
    TViewHarness& h = big.Harness;
    h.View->SelectNote(1);
    ASSERT_TRUE(h.View->Loading());
    h.Forms.FindText = "needle";
    // The match is in a part not shown yet. Find completes the load itself, with no round of the
    // event loop in between, so that it can select the match.
    ASSERT_TRUE(h.Command(CM_EDITFIND));
    EXPECT_EQ(h.View->CurrentIndex(), 1);
    EXPECT_FALSE(h.View->Loading());
    EXPECT_EQ(h.Editor().textCursor().selectedText(), u"needle"_qs);
    EXPECT_EQ(h.View->Selection().Start, int(h.Text(1).rfind("needle")));
    EXPECT_EQ(h.Editor().Text(), big.Shown());
}

TEST(TVelViewTest, LeavingABigNoteWhileItLoadsAndComingBackShowsItWhole)
{
    TBigNote big;
    TViewHarness& h = big.Harness;
    const std::string stored = h.Text(1);
    const uint32_t caret = static_cast<uint32_t>(stored.find("needle"));
    h.Doc.SetNoteCaret(1, caret);
    h.View->SelectNote(1);
    // One round of events gets the load going but does not finish it, so the note is left in the
    // middle of loading.
    QApplication::processEvents();
    ASSERT_TRUE(h.View->Loading());
    h.ClickRow(0);
    EXPECT_FALSE(h.View->Loading());
    // Gives any step of the abandoned load the chance to run; a leftover one would add its part to
    // the small note now shown.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(h.Editor().Text(), u"small text"_qs);
    // Left before its caret came back: the note keeps the one it had.
    EXPECT_EQ(h.Doc.GetNote(1)->Caret(), caret);

    h.ClickRow(1);
    big.Loaded();
    EXPECT_EQ(h.Editor().Text(), big.Shown());
    EXPECT_EQ(h.Text(1), stored);
    EXPECT_FALSE(h.Doc.IsDirty());
}

TEST(TVelViewTest, SavingWhileABigNoteLoadsWritesItWhole)
{
    TScratchFile scratch;
    TBigNote big;
    TViewHarness& h = big.Harness;
    const std::string stored = h.Text(1);
    h.View->SelectNote(1);
    ASSERT_TRUE(h.View->Loading());
    h.View->Notify(vnCommit, 1); // as a forced commit before a save
    // The editor has only the first part at this moment. Storing that text would cut the note
    // short, so the commit has to leave the stored bytes as they are.
    EXPECT_EQ(h.Text(1), stored);
    ASSERT_TRUE(h.Doc.Write(scratch.Path(), TVelDocument::TWriteMode::Document));
    TVelDocument back(&VelTemplate);
    ASSERT_TRUE(back.Read(scratch.Path()));
    ASSERT_EQ(back.NoteCount(), 2u);
    EXPECT_EQ(back.GetNote(1)->Text(), stored);
    // The save does not break off the load; the rest still arrives afterwards.
    big.Loaded();
    EXPECT_EQ(h.Editor().Text(), big.Shown());
}

TEST(TVelViewTest, ABigNotesEditorFollowsTheDocumentsReadOnlyStateOnceLoaded)
{
    for (const bool readOnly : { true, false }) {
        SCOPED_TRACE(readOnly ? "made read only" : "made writable");
        TBigNote big;
        TViewHarness& h = big.Harness;
        // Starts from the opposite state, so that the change made during the load is a real one in
        // both cases.
        h.Doc.SetReadOnly(!readOnly);
        h.View->SelectNote(1);
        ASSERT_TRUE(h.View->Loading());
        h.Doc.SetReadOnly(readOnly);
        // The editor is read-only while parts are missing, whatever the document says. The
        // document's own state is applied once the load is done, and it must be the latest one,
        // not the one from when the load began.
        EXPECT_TRUE(h.Editor().isReadOnly());
        big.Loaded();
        EXPECT_EQ(h.Editor().isReadOnly(), readOnly);
        EXPECT_EQ(h.Gadgets.ReadOnly, readOnly ? u"RO"_qs : QString());
    }
}

// A big note's document kept for its undo steps comes back whole, the steps with it.
TEST(TVelViewTest, ABigNoteWithUndoStepsComesBackWhole)
{
    TBigNote big;
    TViewHarness& h = big.Harness;
    const std::string stored = h.Text(1);
    h.View->SelectNote(1);
    // Typing is refused during the load, so the note has to be whole before an undo step can be
    // made.
    big.Loaded();
    h.Type("x");
    h.ClickRow(0);
    EXPECT_EQ(h.Text(1), "x" + stored);
    h.ClickRow(1);
    // The kept document is shown again as it is, with no loading in parts. Loading the text anew
    // would lose the undo step checked below.
    EXPECT_FALSE(h.View->Loading());
    EXPECT_EQ(h.Editor().Text(), EditorText::FromNote("x" + stored));
    ASSERT_TRUE(h.Enabled(CM_EDITUNDO));
    h.Command(CM_EDITUNDO);
    EXPECT_EQ(h.Editor().Text(), EditorText::FromNote(stored));
}
