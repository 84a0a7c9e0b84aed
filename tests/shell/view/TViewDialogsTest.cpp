/*
 * Runs the view's setup, search, replace and autodial commands and checks what reaches the
 * configuration globals, the document, the editor, the title list and the recorded messages. Most
 * tests queue a script with WhenModal and then issue the command whose dialog the script fills in,
 * so the script has to be queued first. Nested dialogs work the same way: the outer script queues
 * the inner one before the click that opens it. The fixture puts the process-wide settings back
 * between tests, while documents and views belong to each test's own harness.
 */
#include "shell/view/TViewDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "document/FileSafety.h"
#include "resources/CommandIds.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "settings/TAutodialConfig.h"
#include "settings/TEditorConfig.h"
#include "settings/Units.h"
#include "settings/UserSettings.h"
#include "shell/dialogs/DialogKit.h"
#include "tests/settings/ScratchConfig.h"
#include "tests/shell/ModalScript.h"
#include "tests/shell/view/ViewHarness.h"

using namespace modal;

namespace {

// The texts are chosen for the searches below: "line" and "second" occur in the second note alone,
// "third" in the last alone, and "i" exactly once in each text.
const TNoteList ThreeNotes
    = { { "alpha", "first" }, { "beta", "second\r\nline" }, { "gamma", "third" } };

// The settings these commands change, put back after each test.
class ViewDialogsTest : public ::testing::Test {
protected:
    // Zero makes the dialogs measure in inches, which the tab size of 1.00 relies on. SavedUnits
    // already holds the previous value, because member initializers run before this body.
    ViewDialogsTest() { MetricUnits = 0; }
    ~ViewDialogsTest() override
    {
        EditorConfig = TEditorConfig();
        AutodialConfig = SavedDial;
        MetricUnits = SavedUnits;
    }
    // The Qt forms instead of the harness's scripted ones.
    static void UseQtForms(TViewHarness& h) { h.View->SetForms(nullptr, nullptr); }

    // Members are destroyed after the destructor body, so the scratch settings are still in place
    // while the globals are being put back.
    TScratchConfig Settings; // Editor Setup's OK writes them
    TAutodialConfig SavedDial = AutodialConfig;
    int32_t SavedUnits = MetricUnits;
};

// Chooses font in the font dialog that the next click opens.
void ChooseFont(const QFont& font)
{
    // The font is captured by value because the script runs after this function has returned. A
    // failed ASSERT leaves the lambda alone, before the cast below it could go wrong.
    WhenModal([font](QDialog& d) {
        ASSERT_TRUE(qobject_cast<QFontDialog*>(&d));
        static_cast<QFontDialog&>(d).setCurrentFont(font);
        QTest::keyClick(&d, Qt::Key_Return);
    });
}

// Whether widget shows font, as the font's height in twips on the widget's screen.
void ExpectShows(const QWidget& widget, const KFont& font)
{
    // QFontInfo resolves both names to the font really used, so a machine that substitutes another
    // family for the requested one still compares equal.
    EXPECT_EQ(QFontInfo(widget.font()).family(), QFontInfo(QFont(ToQt(font.FaceName()))).family());
    const int dpi = widget.logicalDpiY();
    // Both sides are pixel heights: a point is 1/72 inch and a twip 1/1440. At 96 dpi, 14 points
    // and 280 twips both come to 18.67, hence 19.
    EXPECT_EQ(qRound(widget.font().pointSizeF() * dpi / 72), MulDiv(font.Height(), dpi, 1440));
    EXPECT_EQ(widget.font().bold(), (font.Style() & fsBold) != 0);
}

TEST_F(ViewDialogsTest, EditorSetupAppliesConfirmedValuesAndWaitingFonts)
{
    TViewHarness h(ThreeNotes);
    const QFont listFont = h.List().font();
    // A title font chosen in a cancelled run waits for the next confirmed one.
    WhenModal([](QDialog& d) {
        ChooseFont(QFont("Courier New", 14));
        Click(d, "Title Font...");
        Retype(Field(d, "Title &List %"), "60");
        Click(d, "Cancel");
    });
    ASSERT_TRUE(h.Command(CM_OPTEDITOR));
    EXPECT_EQ(h.List().font(), listFont);
    // QRect::bottom() is top + height - 1, hence the added one. The split is still 160 of the 400
    // pixels; the cancelled 60 percent would have given 240.
    EXPECT_EQ(h.List().geometry().bottom() + 1, 160); // with the filter box above it
    ASSERT_TRUE(EditorConfig.NewTitleFont);

    WhenModal([](QDialog& d) {
        Retype(Field(d, "Title &List %"), "25");
        Retype(Field(d, "&Tab Size"), "1.00");
        Click(d, "Make &Backups");
        QFont bold("Courier New", 12);
        bold.setBold(true);
        ChooseFont(bold);
        Click(d, "Text Font...");
        Click(d, "OK");
    });
    ASSERT_TRUE(h.Command(CM_OPTEDITOR));
    // 25 percent of 400 pixels, with the editor taking the remaining 300.
    EXPECT_EQ(h.List().geometry().bottom() + 1, 100);
    EXPECT_EQ(h.List().width(), 600);
    EXPECT_EQ(h.Editor().geometry(), QRect(0, 100, 600, 300));
    // One inch of tab is as many pixels as the screen has logical dots per inch.
    EXPECT_EQ(h.Editor().tabStopDistance(), qRound(h.Editor().screen()->logicalDotsPerInchX()));
    // Confirming turns the waiting fonts into the current ones and leaves none waiting.
    EXPECT_FALSE(EditorConfig.NewTitleFont || EditorConfig.NewTextFont);
    ASSERT_TRUE(EditorConfig.TitleFont && EditorConfig.TextFont);
    // The font from the cancelled run, as this run never opened the title font dialog: 14 points
    // at 20 twips each.
    EXPECT_EQ(EditorConfig.TitleFont->Height(), 280);
    ExpectShows(h.List(), *EditorConfig.TitleFont);
    EXPECT_EQ(EditorConfig.TextFont->Height(), 240);
    ExpectShows(h.Editor(), *EditorConfig.TextFont);
    EXPECT_TRUE(h.Wiring.Documents.Safety.MakeBackups);
}

// Autosave turned on survives a crash right after: OK stores the settings at once, Cancel not.
TEST_F(ViewDialogsTest, EditorSetupOkStoresTheSettingsAtOnce)
{
    TViewHarness h(ThreeNotes);
    EditorConfig.Autosave = 0;
    // Cancel has to come first: the settings file must not exist after it, and a preceding OK
    // would already have created it.
    for (const char* button : { "Cancel", "OK" }) {
        SCOPED_TRACE(button);
        WhenModal([button](QDialog& d) {
            Click(d, "Autosave &On");
            Click(d, button);
        });
        ASSERT_TRUE(h.Command(CM_OPTEDITOR));
        EXPECT_EQ(EditorConfig.Autosave, *button == 'O' ? 1 : 0);
        // Cleared so that a 1 seen after loading can come from the stored settings alone. It also
        // gives the next round's click an unchecked box to turn on.
        EditorConfig.Autosave = 0;
        LoadSettings(); // as the next start would
        EXPECT_EQ(EditorConfig.Autosave, *button == 'O' ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(Settings.RegistryFile()), *button == 'O');
    }
}

TEST_F(ViewDialogsTest, FileOptionsChangesTheDocumentAndRefreshesTheStatus)
{
    TViewHarness h(ThreeNotes);
    EXPECT_TRUE(h.Enabled(CM_OPTFILE));
    // Refused: the document stays as it was.
    WhenModal([](QDialog& d) {
        Click(d, "&Encrypted");
        Retype(Field(d, "&Password:"), "one");
        Retype(Field(d, "&Confirm:"), "two");
        Click(d, "OK");
    });
    ASSERT_TRUE(h.Command(CM_OPTFILE));
    EXPECT_FALSE(h.Doc.IsEncrypted() || h.Doc.IsDirty());
    ASSERT_EQ(h.Desktop.Messages.size(), 1u);
    EXPECT_EQ(h.Desktop.Messages[0].Text, LoadText(IdsPasswordMismatch));

    WhenModal([](QDialog& d) {
        // This click turns encryption on because the refused attempt left it off.
        Click(d, "&Encrypted");
        Retype(Field(d, "&Password:"), "secret");
        Retype(Field(d, "&Confirm:"), "secret");
        Click(d, "OK");
    });
    ASSERT_TRUE(h.Command(CM_OPTFILE));
    EXPECT_TRUE(h.Doc.IsEncrypted());
    EXPECT_EQ(h.Doc.GetPassword(), "secret");
    EXPECT_TRUE(h.Doc.IsDirty());
    EXPECT_EQ(h.Gadgets.Modified, u"#"_qs);
}

TEST_F(ViewDialogsTest, FindThroughTheDialogSelectsTheMatchInEditorAndList)
{
    TViewHarness h(ThreeNotes);
    // With the harness's scripted forms still set, no Qt dialog would open for the script to fill
    // in.
    UseQtForms(h);
    WhenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Search");
        QTest::keyClicks(Field<QComboBox>(d, "&Text to Find:")->lineEdit(), "line");
        // A click toggles the box, so its state is checked first instead of assuming what it
        // starts with.
        if (!Button(d, "Search &All Notes")->isChecked())
            Click(d, "Search &All Notes");
        Click(d, "OK");
    });
    ASSERT_TRUE(h.Command(CM_EDITFIND));
    EXPECT_EQ(h.View->CurrentIndex(), 1);
    EXPECT_EQ(h.List().SelectedIndex(), 1);
    EXPECT_EQ(h.List().currentIndex().row(), 1);
    EXPECT_EQ(h.Editor().textCursor().selectedText(), u"line"_qs);
    // The position counts from one, so index 1 of three notes reads 2/3.
    EXPECT_EQ(h.Gadgets.Position, u"2/3"_qs);
    EXPECT_TRUE(h.Desktop.Messages.empty());
}

TEST_F(ViewDialogsTest, ReplaceAllChangesEveryNoteAndReportsTheCount)
{
    TViewHarness h(ThreeNotes);
    UseQtForms(h);
    WhenModal([](QDialog& d) {
        QTest::keyClicks(Field<QComboBox>(d, "&Text to Find:")->lineEdit(), "i");
        // The % stands for the matched text, even with regular expressions off: "first" becomes
        // "f[i]rst".
        QTest::keyClicks(Field<QComboBox>(d, "&New Text:")->lineEdit(), "[%]");
        if (Button(d, "&Regular Expression")->isChecked())
            Click(d, "&Regular Expression");
        if (Button(d, "&Prompt on Replace")->isChecked())
            Click(d, "&Prompt on Replace");
        if (!Button(d, "Search &All Notes")->isChecked())
            Click(d, "Search &All Notes");
        Click(d, "Replace All");
    });
    ASSERT_TRUE(h.Command(CM_EDITREPLACE));
    ASSERT_EQ(h.Desktop.Messages.size(), 1u);
    EXPECT_EQ(h.Desktop.Messages[0].Text, "3 replacements made");
    h.View->CommitNote(false);
    EXPECT_EQ(h.Text(0), "f[i]rst");
    EXPECT_EQ(h.Text(1), "second\r\nl[i]ne");
    EXPECT_EQ(h.Text(2), "th[i]rd");
}

// Views of two wirings (two runs, two tests) keep apart what their searches were given.
TEST_F(ViewDialogsTest, ViewsOfAnotherWiringSeeNoneOfTheSearchSettings)
{
    TViewHarness first(ThreeNotes);
    TViewHarness second(ThreeNotes);
    // Both windows exist at once and just one can be active, so each view is given the focus
    // before its commands are tried.
    const auto focus = [](TViewHarness& h) {
        h.Window->activateWindow();
        (void)QTest::qWaitForWindowActive(h.Window.get());
        h.View->Editor().setFocus();
    };
    focus(first);
    // The scripted forms stay in use here, so the search text is set on them and no dialog script
    // is queued.
    first.Forms.FindText = "second";
    ASSERT_TRUE(first.Command(CM_EDITFIND));
    EXPECT_EQ(first.View->CurrentIndex(), 1);
    EXPECT_TRUE(first.Enabled(CM_EDITFINDNEXT));

    focus(second);
    EXPECT_FALSE(second.Enabled(CM_EDITFINDNEXT)) << "no pattern of its own yet";
    EXPECT_EQ(second.Wiring.Search.FindHistory->Count(), 0u);
    second.Forms.FindText = "third";
    ASSERT_TRUE(second.Command(CM_EDITFIND));
    EXPECT_EQ(second.View->CurrentIndex(), 2);
    // Checked after the second view's search, which would have added "third" here if the history
    // were shared.
    ASSERT_EQ(first.Wiring.Search.FindHistory->Count(), 1u);
    EXPECT_EQ(first.Wiring.Search.FindHistory->Entry(0), "second");
    EXPECT_EQ(first.Wiring.Search.CurrentPattern->GetPattern(), "second");
}

TEST_F(ViewDialogsTest, ReplaceAllInANoteIsOneUndoStepAfterTheTyping)
{
    TViewHarness h({ { "n", "a-b-c" } });
    UseQtForms(h);
    QTest::keyClick(&h.Editor(), Qt::Key_End, Qt::ControlModifier);
    h.Type("-d");
    // Back to the start, so that the search meets the three dashes from there, with the search of
    // other notes switched off.
    h.Editor().moveCursor(QTextCursor::Start);
    WhenModal([](QDialog& d) {
        for (const auto& [field, text] :
            { std::pair { "&Text to Find:", "-" }, { "&New Text:", "+" } }) {
            // keyClicks adds to the text already in the field, so it is emptied first.
            Field<QComboBox>(d, field)->lineEdit()->clear();
            QTest::keyClicks(Field<QComboBox>(d, field)->lineEdit(), text);
        }
        for (const char* box : { "&Regular Expression", "&Prompt on Replace", "Search &All Notes" })
            if (Button(d, box)->isChecked())
                Click(d, box);
        Click(d, "Replace All");
    });
    ASSERT_TRUE(h.Command(CM_EDITREPLACE));
    EXPECT_EQ(h.Editor().Text(), u"a+b+c+d"_qs);
    h.Window->activateWindow();
    (void)QTest::qWaitForWindowActive(h.Window.get());
    h.Editor().setFocus();
    h.Command(CM_EDITUNDO);
    EXPECT_EQ(h.Editor().Text(), u"a-b-c-d"_qs) << "all three replacements in one step";
    // The second undo takes back "-d" as a whole, showing that the typing stayed a step apart from
    // the replacements.
    h.Command(CM_EDITUNDO);
    EXPECT_EQ(h.Editor().Text(), u"a-b-c"_qs);
    h.Command(CM_EDITREDO);
    h.Command(CM_EDITREDO);
    EXPECT_EQ(h.Editor().Text(), u"a+b+c+d"_qs);
}

TEST_F(ViewDialogsTest, AutodialShowsTheSelectionAndSetupStoresConfirmedSettings)
{
    TViewHarness h({ { "Bob", "call 555-1234 soon" } });
    UseQtForms(h);
    EXPECT_FALSE(h.Enabled(CM_AUTODIAL));
    // "call " takes positions 0 to 4 and the number the next eight, so the end, 13, is exclusive.
    h.View->SetSelection(5, 13);
    EXPECT_TRUE(h.Enabled(CM_AUTODIAL));
    WhenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Autodial");
        EXPECT_EQ(Field(d, "&Number")->text(), "555-1234");
        Click(d, "Cancel");
    });
    ASSERT_TRUE(h.Command(CM_AUTODIAL));
    EXPECT_TRUE(h.Desktop.Messages.empty()); // cancelled: nothing dialled

    AutodialConfig.DialDevice[0] = "/dev/ttyUSB0";
    EXPECT_TRUE(h.Enabled(CM_OPTAUTODIAL));
    // The cancelled round runs first, so its prefix can be compared with the saved one before the
    // confirmed round changes it.
    for (const bool confirm : { false, true }) {
        WhenModal([confirm](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Autodial Setup");
            Retype(Field(d, "Pre&fix"), "9");
            Click(d, "Pulse &Dial");
            Click(d, confirm ? "OK" : "Cancel");
        });
        ASSERT_TRUE(h.Command(CM_OPTAUTODIAL));
        EXPECT_EQ(AutodialConfig.Prefix, confirm ? "9" : SavedDial.Prefix);
    }
    // The box is clicked in both rounds but flips once. Had the cancelled click been kept, the
    // second would have brought back the saved value.
    EXPECT_EQ(AutodialConfig.Pulse, SavedDial.Pulse ? 0 : 1);
    EXPECT_EQ(AutodialConfig.DialDevice[0], "/dev/ttyUSB0");
}

} // namespace
