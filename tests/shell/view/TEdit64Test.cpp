#include "shell/view/TEdit64.h"

#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include "resources/CommandIds.h"
#include "settings/Messages.h"
#include "shell/view/TEditorTextAdapter.h"
#include "tests/shell/view/ViewHarness.h"

namespace {

// Opens the control's context menu and returns (text, enabled) of its items; the menu is
// closed again without choosing.
std::vector<std::pair<QString, bool>> ContextMenuItems(QAbstractScrollArea* control)
{
    // The timer fills this list by reference while sendEvent is still running the menu, so the
    // result is complete when sendEvent returns.
    std::vector<std::pair<QString, bool>> items;
    // An open menu holds up the code below. The timer is therefore started first and fires inside
    // the menu's own event loop.
    QTimer::singleShot(0, [&items] {
        QMenu* menu = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* open = qobject_cast<QMenu*>(widget); open && open->isVisible())
                menu = open;
        // Without an open menu the list stays empty, and the caller's size check reports it.
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            items.emplace_back(action->text(), action->isEnabled());
        menu->close();
    });
    // A right click reaches a scroll area through its viewport.
    QWidget* viewport = control->viewport();
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &event);
    return items;
}

} // namespace

TEST(TEdit64Test, TakesGreekAndEmojiAndRefusesWhatAWindows1252FileCannotHold)
{
    TViewHarness h({ { "n", "ab" } });
    h.Editor().moveCursor(QTextCursor::End);
    // Typed as an input method delivers it: key events that carry the text.
    QTest::sendKeyEvent(QTest::Click, &h.Editor(), Qt::Key_unknown,
        u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \U0001F600 caf\u00E9"_qs, {});
    EXPECT_EQ(h.Editor().Text(),
        u"ab\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \U0001F600 caf\u00E9"_qs);
    EXPECT_TRUE(h.Desktop.Messages.empty());
    // Pasted whole, and stored in the note as UTF-8.
    QGuiApplication::clipboard()->setText(
        u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \U0001F600 caf\u00E9"_qs);
    h.Editor().setPlainText(QString());
    h.Command(CM_EDITPASTE);
    h.Command(CM_NOTENEXT);
    EXPECT_EQ(h.Text(0),
        "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xF0\x9F\x98\x80 "
        "caf\xC3\xA9");
    EXPECT_TRUE(h.Desktop.Messages.empty());
    h.Editor().setPlainText(u"ab"_qs);
    // A card file (or a file the user kept in Windows-1252) refuses the rest by name.
    h.Editor().HoldsAnyText = [] { return false; };
    h.Editor().OfferUpgrade = nullptr;
    QTest::sendKeyEvent(QTest::Click, &h.Editor(), Qt::Key_unknown, u"\u03A9"_qs, {});
    EXPECT_EQ(h.Editor().Text(), u"ab"_qs);
    ASSERT_EQ(h.Desktop.Messages.size(), 1u);
    EXPECT_EQ(h.Desktop.Messages[0].Text,
        "A note cannot hold these characters:\nGREEK CAPITAL LETTER OMEGA (U+03A9)\n\n"
        "Only Western European text (Windows-1252) can be stored here.");
    EXPECT_EQ(h.Desktop.Messages[0].Flags, MB_OK | MB_ICONEXCLAMATION);
    // A typed emoji is refused by name too, not dropped without a word.
    QTest::sendKeyEvent(QTest::Click, &h.Editor(), Qt::Key_unknown, u"\U0001F600"_qs, {});
    EXPECT_EQ(h.Editor().Text(), u"ab"_qs);
    ASSERT_EQ(h.Desktop.Messages.size(), 2u);
    EXPECT_EQ(h.Desktop.Messages[1].Text, UnstorableMessage({ 0x1F600 }));

    // A paste loses only what is named: the rest goes in.
    QGuiApplication::clipboard()->setText(u"ok \u20AC then \u0394"_qs);
    h.Command(CM_EDITPASTE);
    EXPECT_EQ(h.Editor().Text(), u"ok \u20AC then ab"_qs);
    ASSERT_EQ(h.Desktop.Messages.size(), 3u);
    EXPECT_EQ(h.Desktop.Messages[2].Text, UnstorableMessage({ 0x394 }));
    QGuiApplication::clipboard()->setText(u"\u20AC\r\nz"_qs);
    h.Command(CM_EDITPASTE);
    EXPECT_EQ(h.Editor().Text(), u"ok \u20AC then \u20AC\nzab"_qs);
    h.Command(CM_NOTENEXT);
    EXPECT_EQ(h.Text(0), "ok \xE2\x82\xAC then \xE2\x82\xAC\r\nzab");
}

// A native file kept in Windows-1252 offers the move to the Unicode version instead.
TEST(TEdit64Test, NativeFileOffersTheUnicodeVersionForTextItCannotHold)
{
    TViewHarness h({ { "n", "ab" } });
    h.Editor().HoldsAnyText = [] { return false; };
    h.Desktop.Answers = { IDNO };
    QTest::sendKeyEvent(QTest::Click, &h.Editor(), Qt::Key_unknown, u"\u03A9"_qs, {});
    EXPECT_EQ(h.Editor().Text(), u"ab"_qs);
    ASSERT_EQ(h.Desktop.Messages.size(), 1u);
    EXPECT_EQ(h.Desktop.Messages[0].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_NE(
        h.Desktop.Messages[0].Text.find("GREEK CAPITAL LETTER OMEGA (U+03A9)"), std::string::npos);
    EXPECT_NE(
        h.Desktop.Messages[0].Text.find("readable only by Vel 1.2 and later"), std::string::npos);
    h.Desktop.Answers = { IDYES };
    QTest::sendKeyEvent(QTest::Click, &h.Editor(), Qt::Key_unknown, u"\u03A9"_qs, {});
    EXPECT_EQ(h.Editor().Text(), u"\u03A9ab"_qs);
    EXPECT_EQ(h.Doc.GetTextStorage(), TTextStorage::Utf8);
}

TEST(TEdit64Test, StopsAtTheNoteLimit)
{
    // 63,997 bytes plus one line break is 63,999: the limit.
    TViewHarness h({ { "n", std::string(63'996, 'x') } });
    QTest::keyClick(&h.Editor(), Qt::Key_End, Qt::ControlModifier);
    h.Type("y");
    // From here Return adds two and reaches 63,999 exactly.
    EXPECT_EQ(h.Editor().NoteLength(), 63'997);
    QTest::keyClick(&h.Editor(), Qt::Key_Return);
    EXPECT_EQ(h.Editor().NoteLength(), 63'999);
    // "z" would make 64,000 and Return 64,001, so both are refused and the length stays.
    h.Type("z");
    QTest::keyClick(&h.Editor(), Qt::Key_Return);
    EXPECT_EQ(h.Editor().NoteLength(), 63'999);
    EXPECT_EQ(h.Desktop.Beeps.size(), 2u);
    // Desktops often sound no beep: each refusal also says the limit.
    ASSERT_EQ(h.Desktop.Messages.size(), 2u);
    EXPECT_EQ(h.Desktop.Messages[0].Text,
        "A note holds at most 63,999 characters, a line break counting as two; with this text "
        "it would have 64,000.");
    // "pasted" and "text" are 10 characters and the break counts as two, so the paste would reach
    // 63,999 + 12 = 64,011.
    QGuiApplication::clipboard()->setText(u"pasted\ntext"_qs);
    h.Command(CM_EDITPASTE);
    EXPECT_EQ(h.Editor().NoteLength(), 63'999);
    ASSERT_EQ(h.Desktop.Messages.size(), 3u);
    EXPECT_EQ(h.Desktop.Messages[2].Text, NoteLimitMessage(63'999, 64'011));
    // Text put in by the program obeys the same limit, and the caller learns of the refusal from
    // the result.
    EXPECT_FALSE(h.View->ReplaceEditorSelection("more"));
    // Backspace removes the line break and so frees two: 63,997, then 63,998 with the "w".
    QTest::keyClick(&h.Editor(), Qt::Key_Backspace);
    h.Type("w");
    EXPECT_EQ(h.Editor().NoteLength(), 63'998);
    h.Command(CM_NOTENEXT);
    // Comparing inside EXPECT_TRUE keeps two strings of 64 KB out of a failure report.
    EXPECT_TRUE(h.Text(0) == std::string(63'996, 'x') + "yw");
}

// The limit is the editor's, for what comes in by typing: a note already past it takes no
// typed character, but Replace All works on the note's bytes and may leave it larger still.
TEST(TEdit64Test, ANoteBeyondTheLimitRefusesTypingButNotReplaceAll)
{
    std::string text;
    while (text.size() < 70'000)
        text += "ab-\r\n";
    TViewHarness h({ { "n", text } });
    QTest::keyClick(&h.Editor(), Qt::Key_End, Qt::ControlModifier);
    h.Type("y");
    EXPECT_EQ(h.View->EditorBytes(), text);
    ASSERT_EQ(h.Desktop.Messages.size(), 1u);
    EXPECT_EQ(h.Desktop.Messages[0].Text,
        NoteLimitMessage(EditorText::MaxNoteBytes, static_cast<int>(text.size()) + 1));

    struct TReplaceAll : TScriptedForms {
        int RunReplaceForm(KReplaceDialogXfer& xfer) override
        {
            xfer.FindData.Selection = "-";
            xfer.ReplaceData.Selection = "+-";
            xfer.CaseSensitive = 1;
            xfer.WholeWordsBox = xfer.RegexBox = xfer.PromptBox = xfer.BackwardBox = 0;
            xfer.ForwardBox = xfer.AllNotesBox = 1;
            return IDREPLACEALL;
        }
    } forms;
    h.View->SetForms(&forms, &forms);
    h.Editor().moveCursor(QTextCursor::Start);
    h.Desktop.Answers = { IDOK };
    ASSERT_TRUE(h.Command(CM_EDITREPLACE));
    h.View->CommitNote(false);
    std::string replaced;
    for (size_t at = 0; at < text.size(); at += 5)
        replaced += "ab+-\r\n";
    EXPECT_EQ(h.Text(0).size(), replaced.size());
    EXPECT_TRUE(h.Text(0) == replaced);
    EXPECT_EQ(
        h.Desktop.Messages.back().Text, std::to_string(text.size() / 5) + " replacements made");
}

TEST(TEdit64Test, WrapsLongLinesWithoutHorizontalScrolling)
{
    // The run of 2000 letters has no space to break at, so it must also wrap within a word.
    TViewHarness h({ { "n", std::string(2000, 'w') + " " + std::string(400, 'v') } });
    EXPECT_EQ(h.Editor().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(h.Editor().lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_GT(h.Editor().document()->firstBlock().layout()->lineCount(), 3);
}

TEST(TEdit64Test, SelectionLooksTheSameWithoutTheFocus)
{
    TViewHarness h({ { "n", "select me" } });
    // Qt draws a widget in an inactive window with the Inactive colours. Equal colours in both
    // groups keep the selection visible there.
    const QPalette colours = h.Editor().palette();
    for (const QPalette::ColorRole role : { QPalette::Highlight, QPalette::HighlightedText })
        EXPECT_EQ(colours.color(QPalette::Inactive, role), colours.color(QPalette::Active, role));
}

TEST(TEdit64Test, ProgramAcceleratorsWinOverTheFocusedEditor)
{
    TViewHarness h({ { "n", "text" } });
    int added = 0;
    auto* add = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), h.Window.get());
    QObject::connect(add, &QShortcut::activated, [&] { ++added; });
    h.Editor().setFocus();
    ASSERT_TRUE(h.Editor().hasFocus());
    // Qt first offers the key to the focused widget as a shortcut override, and a plain text edit
    // claims Ctrl+A for itself. The editor has to decline it for the window's shortcut to fire.
    QTest::keyClick(&h.Editor(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(added, 1);
    EXPECT_FALSE(h.Editor().textCursor().hasSelection()); // the editor's own select-all did not run
}

TEST(TEdit64Test, EditCommandsAndTheirEnablers)
{
    TViewHarness h({ { "n", "hello world" } });
    // Cut needs a selection and Undo an earlier edit, but CM_EDITDELETE needs just some text.
    EXPECT_FALSE(h.Enabled(CM_EDITCUT));
    EXPECT_FALSE(h.Enabled(CM_EDITUNDO));
    EXPECT_TRUE(h.Enabled(CM_EDITDELETE));
    h.Command(CM_SELECTALL);
    EXPECT_TRUE(h.Enabled(CM_EDITCUT));
    h.Command(CM_EDITCLEAR);
    EXPECT_TRUE(h.Editor().Text().isEmpty());
    EXPECT_TRUE(h.Enabled(CM_EDITUNDO));
    h.Command(CM_EDITUNDO);
    EXPECT_EQ(h.Editor().Text(), u"hello world"_qs);
    h.Command(CM_EDITDELETE); // Clear All reaches the note at the next commit
    EXPECT_FALSE(h.Enabled(CM_EDITDELETE));
    // The editor is already empty here, but the document keeps the old text until CommitNote.
    EXPECT_EQ(h.Text(0), "hello world");
    h.View->CommitNote(false);
    EXPECT_EQ(h.Text(0), "");

    // The title list has no Edit commands: with its focus they are disabled.
    h.List().setFocus();
    // The same editor still exists, so the focus alone decides. A command nobody takes makes
    // Command return false.
    EXPECT_FALSE(h.Enabled(CM_EDITDELETE));
    EXPECT_FALSE(h.Command(CM_EDITDELETE));
}

TEST(TEdit64Test, ContextMenusUseTheCommandEnablers)
{
    TViewHarness empty;
    QGuiApplication::clipboard()->setText(u"clip"_qs);
    const auto listItems = ContextMenuItems(&empty.List());
    ASSERT_EQ(listItems.size(), 7u);
    const std::vector<QString> texts { u"&Add"_qs, u"Cu&t"_qs, u"&Copy"_qs, u"&Paste"_qs,
        u"&Delete"_qs, u"D&uplicate"_qs, u"&Rename"_qs };
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(listItems[i].first, texts[i]);
        EXPECT_EQ(listItems[i].second, i == 0 || i == 3) << i; // only Add and Paste
    }

    TViewHarness h({ { "n", "text" } });
    h.Command(CM_SELECTALL);
    const auto editItems = ContextMenuItems(&h.Editor());
    ASSERT_EQ(editItems.size(), 7u);
    EXPECT_EQ(editItems[0], std::make_pair(u"Cu&t"_qs, true));
    EXPECT_EQ(editItems[1], std::make_pair(u"&Undo"_qs, false));
    EXPECT_EQ(editItems[4], std::make_pair(u"Cle&ar"_qs, true));
    EXPECT_EQ(editItems[5], std::make_pair(u"&Redo"_qs, false));
    EXPECT_EQ(editItems[6], std::make_pair(u"Select A&ll"_qs, true));
    // Beside the list's: Redo after an Undo, Select All from the editor's own menu.
    h.Type("x");
    h.Command(CM_EDITUNDO);
    EXPECT_EQ(ContextMenuItems(&h.Editor())[5], std::make_pair(u"&Redo"_qs, true));
}
