/*
 * Exercises the main window: its caption, stored rectangle, tool bar, status fields, autosave
 * schedule, command routing, accelerators, help mode and refusal to close. The fixture supplies
 * the application, its documents and a scripted desktop that answers and records message boxes.
 * Commands go in through ProcessCommand, a triggered action or key events, and the Commands lists
 * of the view and its editor show who was asked. Menu and tool bar states are refreshed by
 * UpdatePopup and UpdateToolBar before they are checked. Time is handed to TimerTick as a number
 * of seconds, so the autosave tests wait for no clock.
 */
#include "shell/app/TVelFrame.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "AppTestSupport.h"
#include "resources/CommandIds.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "settings/TEditorConfig.h"
#include "settings/UserSettings.h"
#include "shell/app/TAcceleratorFilter.h"
#include "shell/app/TMainMenu.h"

using namespace apptest;

namespace {

class TVelFrameTest : public TAppFixture {
protected:
    // Opens a file of two notes and gives its editor the focus, because commands and keys start
    // their way at the focused control. The pending events are run so that the focus has settled
    // before the test goes on.
    void OpenSample()
    {
        ASSERT_TRUE(Docs().OpenPath(MakeNotesFile("notes.vel", { "a", "b" }), 0, false));
        View()->Editor->setFocus();
        QApplication::processEvents();
    }
};

TEST_F(TVelFrameTest, CaptionFollowsTheDocumentTitle)
{
    Docs().CmFileNew();
    EXPECT_EQ(Frame()->windowTitle(), "Untitled - Vel");
    OpenSample();
    EXPECT_EQ(Frame()->windowTitle(), "notes.vel - Vel");
    // With a document open, the caption keeps that document's own title, and the text passed here
    // does not show.
    Frame()->SetDocTitle("x", -1);
    EXPECT_EQ(Frame()->windowTitle(), "notes.vel - Vel");
    ASSERT_TRUE(Docs().CloseDoc(*Doc()));
    EXPECT_EQ(Frame()->windowTitle(), "Vel");
}

TEST_F(TVelFrameTest, WindowRectangleIsKeptFromTheNormalStateOnly)
{
    Frame()->setGeometry(120, 80, 500, 300);
    QApplication::processEvents();
    // A copy taken while the window is in its normal state. Maximizing must leave the shared
    // MainWindowRect equal to it, or the maximized size would become the normal size of the next
    // start.
    const TRect normal = MainWindowRect;
    EXPECT_EQ(normal.Right - normal.Left, 500);
    EXPECT_EQ(normal.Bottom - normal.Top, 300);
    Frame()->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(MainWindowRect, normal);
    // The next start places the frame from the stored rectangle.
    TVelFrame next;
    EXPECT_EQ(next.width(), 500);
    EXPECT_EQ(next.height(), 300);
    EXPECT_EQ(next.pos(), QPoint(normal.Left, normal.Top));
}

TEST_F(TVelFrameTest, TheFirstWindowShowsTheWholeToolBar)
{
    // Precondition: the stored rectangle is still the default, otherwise the frame below would not
    // be placed as on a first start.
    ASSERT_EQ(MainWindowRect, DefaultMainWindowRect);
    TVelFrame first;
    first.show();
    QApplication::processEvents();
    EXPECT_GE(first.width(), first.ToolBar().sizeHint().width());
    // This is the object name Qt gives the arrow that holds the buttons a tool bar has no room
    // for. A missing arrow and a hidden one both pass.
    auto* more = first.ToolBar().findChild<QToolButton*>(u"qt_toolbar_ext_button"_qs);
    EXPECT_TRUE(!more || !more->isVisible()) << "no button hides behind the extension arrow";
    for (QAction* action : first.ToolBar().actions()) {
        QWidget* button = first.ToolBar().widgetForAction(action);
        if (!action->isSeparator())
            EXPECT_TRUE(button && button->isVisible()) << action->text().toStdString();
    }
    EXPECT_EQ(first.height(), 400) << "only the width grows";
}

TEST_F(TVelFrameTest, StatusGadgetsAreTheFrames)
{
    ASSERT_EQ(Wiring.StatusGadgets, Frame());
    Wiring.StatusGadgets->SetPositionText("3/7");
    Wiring.StatusGadgets->SetReadOnlyText("RO");
    Wiring.StatusGadgets->SetModifiedText("#");
    EXPECT_EQ(Frame()->PositionText(), "3/7");
    EXPECT_EQ(Frame()->ReadOnlyText(), "RO");
    EXPECT_EQ(Frame()->ModifiedText(), "#");
    // A six-digit count is shown whole.
    auto* position = Frame()->statusBar()->findChildren<QLabel*>().value(0);
    ASSERT_TRUE(position && position->text() == "3/7");
    // The label's inner width, without its margins, must hold the text in the label's own font, or
    // digits would be cut off.
    for (const QString text : { u"99999/100000"_qs, u"100000/100000"_qs }) {
        Wiring.StatusGadgets->SetPositionText(text);
        EXPECT_GE(position->contentsRect().width(), position->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
    }
}

// The notices of other writers are longer than a window of the default width has room for.
TEST_F(TVelFrameTest, ANoticeCutOffInTheStatusBarIsWholeInItsToolTip)
{
    Frame()->resize(500, 450);
    Frame()->show();
    QApplication::processEvents();
    const QString notice = QString::fromStdString(LoadText(IdsNotReadAgain));
    Wiring.StatusGadgets->ShowNotice(notice);
    QStatusBar* bar = Frame()->statusBar();
    ASSERT_GT(bar->fontMetrics().horizontalAdvance(notice), bar->width()) << "fits: no test";
    EXPECT_EQ(bar->toolTip(), notice);
    // An empty notice has to clear the tool tip as well, or the old text would still show over an
    // empty bar.
    Wiring.StatusGadgets->ShowNotice({});
    EXPECT_EQ(bar->toolTip(), QString());
}

TEST_F(TVelFrameTest, AutosaveTimerFollowsTheSchedule)
{
    EditorConfig.SavePeriod = 5;
    EditorConfig.Autosave = 1;
    std::vector<int64_t> ticks;
    Frame()->OnAutosaveTick = [&](int64_t now) { ticks.push_back(now); };
    // The schedule starts at 1000 with a period of 5 minutes, 300 seconds, so the first autosave
    // is due at 1300. The tick at 1299 is too early, the one at 1300 fires, and at 1315 the next
    // is due only at 1600.
    Frame()->SetupWindow(1000);
    Frame()->TimerTick(1000 + 299);
    EXPECT_TRUE(ticks.empty());
    Frame()->TimerTick(1000 + 300);
    Frame()->TimerTick(1000 + 315);
    EXPECT_EQ(ticks, std::vector<int64_t>({ 1300 }));
    // Off: the schedule stays behind; on again, it catches up one period per firing.
    EditorConfig.Autosave = 0;
    Frame()->TimerTick(5000);
    EXPECT_EQ(ticks.size(), 1u);
    EditorConfig.Autosave = 1;
    // The due time stayed at 1600 while autosave was off. The tick at 5000 fires and moves it to
    // 1900, the one at 5015 fires again and moves it to 2200, which is 1000 + 4 * 300.
    Frame()->TimerTick(5000);
    Frame()->TimerTick(5015);
    EXPECT_EQ(ticks.size(), 3u);
    EXPECT_EQ(Frame()->Schedule().NextAutosave(), 1000 + 4 * 300);
}

TEST_F(TVelFrameTest, AChangedAutosavePeriodAppliesAtOnce)
{
    EditorConfig.SavePeriod = 15;
    EditorConfig.Autosave = 1;
    std::vector<int64_t> ticks;
    Frame()->OnAutosaveTick = [&](int64_t now) { ticks.push_back(now); };
    Frame()->SetupWindow(1000);
    Frame()->TimerTick(1045);
    EditorConfig.SavePeriod = 1; // as Editor Setup leaves it
    // The shorter period is counted from the start at 1000, so 1060 is due at once instead of
    // 1900. The next is then 1120, which is why 1075 does nothing.
    Frame()->TimerTick(1060);
    Frame()->TimerTick(1075);
    EXPECT_EQ(ticks, std::vector<int64_t>({ 1060 }));
    EXPECT_EQ(Frame()->Schedule().NextAutosave(), 1120);
    EditorConfig.SavePeriod = 30; // longer: counted from the last one
    // 1120 was due under the old period, but the new one is applied before the check: 1060 + 1800
    // gives 2860, and nothing fires.
    Frame()->TimerTick(1120);
    EXPECT_EQ(Frame()->Schedule().NextAutosave(), 1060 + 1800);
    EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(TVelFrameTest, MenuItemAndToolButtonShareTheEnabler)
{
    OpenSample();
    QMenu* file = Frame()->Menu().Popups().at(0);
    QAction* saveItem = Frame()->Menu().FindAction(CM_FILESAVE);
    QAction* saveButton = Frame()->ToolButton(CM_FILESAVE);
    ASSERT_TRUE(saveItem && saveButton);
    // Menu and tool bar are refreshed by separate calls, so both are made before each pair of
    // checks.
    Frame()->Menu().UpdatePopup(*file);
    Frame()->UpdateToolBar();
    EXPECT_FALSE(saveItem->isEnabled());
    EXPECT_FALSE(saveButton->isEnabled());
    QTest::keyClicks(View()->Editor, "x");
    Frame()->Menu().UpdatePopup(*file);
    Frame()->UpdateToolBar();
    EXPECT_TRUE(saveItem->isEnabled());
    EXPECT_TRUE(saveButton->isEnabled());
    // Copy is the focused editor's: enabled with a selection only, in menu and tool bar alike.
    QAction* copyItem = Frame()->Menu().FindAction(CM_EDITCOPY);
    Frame()->Menu().UpdatePopup(*Frame()->Menu().Popups().at(1));
    Frame()->UpdateToolBar();
    EXPECT_FALSE(copyItem->isEnabled());
    EXPECT_FALSE(Frame()->ToolButton(CM_EDITCOPY)->isEnabled());
    View()->Editor->selectAll();
    Frame()->Menu().UpdatePopup(*Frame()->Menu().Popups().at(1));
    Frame()->UpdateToolBar();
    EXPECT_TRUE(copyItem->isEnabled());
    EXPECT_TRUE(Frame()->ToolButton(CM_EDITCOPY)->isEnabled());
}

TEST_F(TVelFrameTest, CommandsTravelFromTheFocusedControlOutwards)
{
    OpenSample();
    // The editor takes Copy; the view takes Add after the editor declined it; the document
    // manager takes New after both declined.
    Frame()->ProcessCommand(CM_EDITCOPY);
    Frame()->ProcessCommand(CM_NOTEADD);
    // The editor records a command before it declines it, so Add is in both lists, while Copy
    // stopped at the editor and never reached the view.
    EXPECT_EQ(View()->Editor->Commands, std::vector<int>({ CM_EDITCOPY, CM_NOTEADD }));
    EXPECT_EQ(View()->Commands, std::vector<int>({ CM_NOTEADD }));
    Frame()->ProcessCommand(CM_FILENEW);
    // A new view (its address may be the old one's, so ask what it has seen).
    EXPECT_TRUE(View()->Commands.empty());
    EXPECT_EQ(Doc()->GetTitle(), "Untitled");
    // Nobody answers an enabler of Undo here: it stays disabled.
    EXPECT_FALSE(Frame()->Router().IsEnabled(CM_EDITUNDO));
}

TEST_F(TVelFrameTest, AcceleratorsWinOverTheFocusedEditorsOwnKeys)
{
    OpenSample();
    // Ctrl+A is Add in the accelerator table, although a Qt text editor left to itself would take
    // it as Select All.
    QTest::keyClick(View()->Editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(View()->Commands, std::vector<int>({ CM_NOTEADD }));
    EXPECT_FALSE(View()->Editor->textCursor().hasSelection()) << "not the editor's Select All";
    // Second keys reach the same command.
    QTest::keyClick(View()->Editor, Qt::Key_F7);
    QTest::keyClick(View()->Editor, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(View()->Commands, std::vector<int>({ CM_NOTEADD, CM_NOTEADD }));
    // Ctrl+Ins is Copy; it was disabled without a selection, so the editor never saw it.
    EXPECT_TRUE(View()->Editor->Commands.empty() || View()->Editor->Commands.back() != CM_EDITCOPY);
    View()->Editor->selectAll();
    QTest::keyClick(View()->Editor, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(View()->Editor->Commands.back(), CM_EDITCOPY);
    // Keys outside the table are the editor's own.
    QTest::keyClick(View()->Editor, Qt::Key_End);
    QTest::keyClicks(View()->Editor, "z");
    EXPECT_TRUE(View()->Editor->toPlainText().endsWith("z"));
}

TEST_F(TVelFrameTest, ContextHelpAnswersACommandWithItsHelpPage)
{
    OpenSample();
    QTest::keyClick(View()->Editor, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(App->InHelpMode());
    // Makes the document dirty without leaving help mode. A Save that was really carried out would
    // clear that mark, so the dirty check further down tells help from saving.
    QTest::keyClicks(View()->Editor, "x");
    // Qt ignores trigger() on a disabled action, so the button is enabled by hand first.
    Frame()->ToolButton(CM_FILESAVE)->setEnabled(true);
    Frame()->ToolButton(CM_FILESAVE)->trigger();
    EXPECT_FALSE(App->InHelpMode());
    ASSERT_NE(App->HelpWindow(), nullptr);
    EXPECT_EQ(App->HelpWindow()->CurrentSource().fragment(), "24333");
    EXPECT_TRUE(Doc()->IsDirty()) << "the command was not carried out";
    // Escape leaves the mode without help.
    App->EnterHelpMode();
    QTest::keyClick(View()->Editor, Qt::Key_Escape);
    EXPECT_FALSE(App->InHelpMode());
}

TEST_F(TVelFrameTest, ClosingWhileADialogRunsIsRefused)
{
    OpenSample();
    QTest::keyClicks(View()->Editor, "changed");
    QDialog dialog(Frame());
    dialog.setModal(true);
    // show() instead of exec() keeps the test running while the modal dialog is up.
    dialog.show();
    EXPECT_FALSE(Frame()->close());
    EXPECT_TRUE(Desktop.Messages.empty()) << "no save prompt under the dialog";
    dialog.close();
    // With the dialog gone, the close gets as far as the save question. Cancel then refuses the
    // close, and the document stays open.
    Desktop.Answers = { IDCANCEL };
    EXPECT_FALSE(Frame()->close());
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_NE(Desktop.Messages[0].Text.find("has been changed"), std::string::npos);
    EXPECT_NE(Doc(), nullptr);
}

} // namespace
