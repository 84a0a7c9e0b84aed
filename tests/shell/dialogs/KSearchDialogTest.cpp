/*
 * Drives the Find, Replace and input text dialogs through TSearchDialogs and checks what they
 * leave in the shared TSearchConfig. A script works the widgets while ExecuteFind, ExecuteReplace
 * or InputText blocks; the test then reads the options, the histories and the search pattern made
 * from them. Config lasts for a whole test, so a later dialog in the same test opens with what an
 * earlier one stored. Cancelled and refused runs must leave that state as it was.
 */
#include "shell/dialogs/KSearchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "DialogHarness.h"
#include "search/TKRegexSearchString.h"
#include "search/TKSimpleSearchString.h"

namespace {

// The order of the members matters: Dialogs is built from Forms and Config, so both have to be
// declared before it.
class SearchForms : public DialogTest {
protected:
    TSearchConfig Config;
    TQtSearchForms Forms { nullptr, Help.Ask() };
    TSearchDialogs Dialogs { Forms, Config, Desk };

    // Copies a history list into a vector so that a test can compare it in one step. Index 0 is
    // the entry added last.
    std::vector<std::string> History(const TKHistoryList& list) const
    {
        std::vector<std::string> entries;
        for (unsigned i = 0; i < list.Count(); ++i)
            entries.push_back(list.Entry(i));
        return entries;
    }
};

QComboBox* FindCombo(QDialog& d)
{
    return Field<QComboBox>(d, "&Text to Find:");
}

TEST_F(SearchForms, FindByKeyboardRecordsTheTextAndMakesThePattern)
{
    Config.FindHistory->Add("older");
    Config.FindHistory->Add("newest");
    WhenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Search");
        QComboBox* combo = FindCombo(d);
        // The history fills the list only. The edit line shows the text passed to ExecuteFind,
        // here an empty one.
        EXPECT_TRUE(combo->currentText().isEmpty());
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), "newest");
        EXPECT_TRUE(combo->lineEdit()->hasFocus());
        EXPECT_FALSE(Button(d, "&Case Sensitive")->isChecked());
        EXPECT_TRUE(Button(d, "&Forward")->isChecked());
        EXPECT_TRUE(Button(d, "Search &All Notes")->isChecked());
        Click(d, "Help");
        // Accented Latin and Greek letters together fit no single Western code page. The history
        // check below expects them as UTF-8 bytes.
        Type(combo->lineEdit(), QString::fromUtf8("Caf\u00e9 \u03ba\u03b1\u03bb\u03ae"));
        QTest::keyClick(&d, Qt::Key_C, Qt::AltModifier); // Case Sensitive by its mnemonic
        // A mnemonic clicks with a short animation: the box is checked once it has run.
        EXPECT_TRUE(QTest::qWaitFor([&d] { return Button(d, "&Case Sensitive")->isChecked(); }));
        QTest::keyClick(&d, Qt::Key_Return);
    });
    ASSERT_TRUE(Dialogs.ExecuteFind(""));
    EXPECT_EQ(Help.Contexts, std::vector<unsigned> { 1008 });
    EXPECT_EQ(History(*Config.FindHistory),
        (std::vector<std::string> {
            "Caf\xC3\xA9 \xCE\xBA\xCE\xB1\xCE\xBB\xCE\xAE", "newest", "older" }));
    // The option is the reverse of the box: Case Sensitive ticked gives IgnoreCase 0.
    EXPECT_EQ(Config.IgnoreCase, 0);
    ASSERT_TRUE(dynamic_cast<TKSimpleSearchString*>(Config.CurrentPattern.get()));
}

TEST_F(SearchForms, RegularExpressionBoxRule)
{
    // Starting with Backward shows that ticking Regular Expression moves the choice to Forward,
    // and does not merely disable the other button.
    Config.Forward = 0;
    WhenModal([](QDialog& d) {
        auto* backward = Button<QRadioButton>(d, "&Backward");
        auto* forward = Button<QRadioButton>(d, "&Forward");
        EXPECT_TRUE(backward->isChecked());
        Click(d, "&Regular Expression");
        EXPECT_TRUE(forward->isChecked());
        EXPECT_FALSE(backward->isChecked());
        EXPECT_FALSE(backward->isEnabled());
        EXPECT_FALSE(Button(d, "&Case Sensitive")->isEnabled());
        EXPECT_FALSE(Button(d, "&Whole Words Only")->isEnabled());
        Click(d, "&Regular Expression");
        EXPECT_TRUE(backward->isEnabled());
        EXPECT_TRUE(Button(d, "&Case Sensitive")->isEnabled());
        EXPECT_TRUE(forward->isChecked()); // the choice stays on Forward
        // The box has to be ticked while it is still enabled. The next click disables it with its
        // tick in place, so the stored WholeWords of 0 shows that a disabled box counts as off.
        Click(d, "&Whole Words Only");
        Click(d, "&Regular Expression");
        Type(FindCombo(d)->lineEdit(), "a+b");
        Click(d, "OK");
    });
    ASSERT_TRUE(Dialogs.ExecuteFind(""));
    EXPECT_EQ(Config.RegularExpression, 1);
    EXPECT_EQ(Config.IgnoreCase, 0); // Case Sensitive unchecked, still case-sensitive
    EXPECT_EQ(Config.WholeWords, 0); // checked but disabled
    EXPECT_EQ(Config.Forward, 1);
    // The kind of pattern follows the box: a regular expression makes a TKRegexSearchString, plain
    // text a TKSimpleSearchString.
    EXPECT_TRUE(dynamic_cast<TKRegexSearchString*>(Config.CurrentPattern.get()));

    // The dialog opens with the rule applied.
    WhenModal([](QDialog& d) {
        EXPECT_TRUE(Button(d, "&Regular Expression")->isChecked());
        EXPECT_FALSE(Button(d, "&Backward")->isEnabled());
        EXPECT_EQ(FindCombo(d)->currentText(), "initial");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(Dialogs.ExecuteFind("initial"));
}

TEST_F(SearchForms, CancelAndAnEmptyTextChangeNothing)
{
    Config.FindHistory->Add("kept");
    WhenModal([](QDialog& d) {
        Type(FindCombo(d)->lineEdit(), "typed");
        Click(d, "&Whole Words Only");
        Click(d, "Cancel");
    });
    EXPECT_FALSE(Dialogs.ExecuteFind(""));
    // OK with an empty text closes the dialog and reports failure, so this script needs no Cancel.
    // The cancelled run before it adds no message, which leaves exactly one in the list.
    WhenModal([](QDialog& d) { Click(d, "OK"); });
    EXPECT_FALSE(Dialogs.ExecuteFind(""));
    EXPECT_EQ(MessageTexts(), std::vector<std::string> { "No search string" });
    EXPECT_EQ(History(*Config.FindHistory), std::vector<std::string> { "kept" });
    EXPECT_EQ(Config.WholeWords, 0);
    EXPECT_FALSE(Config.CurrentPattern);
}

TEST_F(SearchForms, HistoryEntryChosenFromTheList)
{
    Config.FindHistory->Add("second");
    Config.FindHistory->Add("first");
    WhenModal([](QDialog& d) {
        QComboBox* combo = FindCombo(d);
        // With no text in the edit line, the first Down selects row 0, "first", and the second one
        // row 1, "second".
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(combo->currentText(), "second");
        Click(d, "OK");
    });
    ASSERT_TRUE(Dialogs.ExecuteFind(""));
    // SelIndex keeps the row as it was when chosen. Recording the search then moves "second" to
    // the front of the history, so the same text is found at entry 0.
    EXPECT_EQ(Dialogs.FindXfer.FindData.SelIndex, 1);
    EXPECT_EQ(Config.FindHistory->Entry(0), "second");
}

// Keys as the keyboard sends them: to an open popup (the history list) before the focus.
QWidget* KeyboardTarget()
{
    // With a popup open, keys go to the widget focused inside it, or to the popup itself if none
    // is. Without a popup they go to the widget that has the application's focus.
    QWidget* popup = QApplication::activePopupWidget();
    return popup ? (popup->focusWidget() ? popup->focusWidget() : popup)
                 : QApplication::focusWidget();
}

void Keys(const QString& text)
{
    // The target is looked up again for each character, because typing may open or close a popup
    // in between. The conversion to Latin-1 limits this helper to texts in that set; Type handles
    // other characters.
    for (const QChar c : text)
        QTest::keyClick(KeyboardTarget(), c.toLatin1());
}

TEST_F(SearchForms, TypedTextIsSearchedWhateverTheHistoryHolds)
{
    // Case Sensitive ticked, "milk" and a longer "milk 99998" before: each row's typing is
    // searched.
    const struct {
        const char* Typed;
        // The rows differ from the history in case, or stop partway through an entry: "MILK 9" is
        // the start of "milk 99998" apart from case. Completing or replacing the typing from the
        // history would change the text.
        bool CaseSensitive;
    } cases[] = { { "Milk", true }, { "milk", true }, { "milk", false }, { "MILK 9", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        // The previous round recorded its own text, so both entries are added again to bring
        // "milk" back to the front.
        Config.FindHistory->Add("milk 99998");
        Config.FindHistory->Add("milk");
        Config.IgnoreCase = !c.CaseSensitive;
        bool closed = false;
        // The script writes to closed by reference. That is sound because it runs inside
        // ExecuteFind, while this round's locals still exist.
        WhenModal([&](QDialog& d) {
            EXPECT_TRUE(FindCombo(d)->lineEdit()->hasFocus());
            Keys(QString::fromUtf8(c.Typed));
            EXPECT_EQ(FindCombo(d)->currentText(), QString::fromUtf8(c.Typed));
            // Enter closes a popup list first, then accepts the dialog.
            for (int i = 0; i < 3 && d.isVisible(); ++i)
                QTest::keyClick(KeyboardTarget(), Qt::Key_Return);
            // Whether Enter closed the dialog is noted before the fallback. Cancel then ends the
            // run, so that a failure is reported and no dialog is left open.
            closed = !d.isVisible();
            if (!closed)
                Click(d, "Cancel");
        });
        ASSERT_TRUE(Dialogs.ExecuteFind(""));
        EXPECT_TRUE(closed);
        EXPECT_EQ(Config.FindHistory->Entry(0), c.Typed);
        EXPECT_EQ(Dialogs.FindXfer.FindData.Selection, c.Typed);
    }
}

TEST_F(SearchForms, ReplaceAllWithAnEmptyNewText)
{
    Config.ReplaceHistory->Add("last replacement");
    WhenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Replace");
        QComboBox* newText = Field<QComboBox>(d, "&New Text:");
        // Unlike the text to find, the new text opens with the latest entry of its history.
        EXPECT_EQ(newText->currentText(), "last replacement");
        EXPECT_TRUE(Button(d, "&Prompt on Replace")->isChecked());
        Click(d, "Help");
        Type(FindCombo(d)->lineEdit(), "old");
        newText->lineEdit()->clear();
        Click(d, "Replace All");
    });
    ASSERT_TRUE(Dialogs.ExecuteReplace(""));
    EXPECT_EQ(Help.Contexts, std::vector<unsigned> { 1009 });
    EXPECT_EQ(Config.ReplaceAll, 1);
    EXPECT_EQ(Config.ReplaceText, "");
    // An empty replacement is a valid choice, meaning deletion, and goes into the history like
    // another text.
    EXPECT_EQ(
        History(*Config.ReplaceHistory), (std::vector<std::string> { "", "last replacement" }));
    EXPECT_EQ(Config.PromptOnReplace, 1);

    // The second run goes through OK to show that ReplaceAll goes back to 0 and does not keep the
    // 1 of the run before.
    WhenModal([](QDialog& d) {
        EXPECT_EQ(FindCombo(d)->currentText(), "old");
        Click(d, "&Prompt on Replace");
        Field<QComboBox>(d, "&New Text:")->lineEdit()->setText("new");
        Click(d, "OK");
    });
    ASSERT_TRUE(Dialogs.ExecuteReplace("old"));
    EXPECT_EQ(Config.ReplaceAll, 0);
    EXPECT_EQ(Config.ReplaceText, "new");
    EXPECT_EQ(Config.PromptOnReplace, 0);

    // PromptOnReplace is 0 by now, so the click ticks the box. Cancel must drop that, and the
    // value stays 0.
    WhenModal([](QDialog& d) {
        Click(d, "&Prompt on Replace");
        Click(d, "Cancel");
    });
    EXPECT_FALSE(Dialogs.ExecuteReplace("old"));
    EXPECT_EQ(Config.PromptOnReplace, 0);
}

TEST_F(SearchForms, InputTextForGoto)
{
    WhenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Goto");
        QLineEdit* edit = Field(d, "Text to find:");
        EXPECT_EQ(edit->text(), "ab");
        EXPECT_EQ(edit->maxLength(), 5);
        auto* hint = d.findChild<QLabel*>(u"LimitHint"_qs);
        ASSERT_TRUE(hint);
        EXPECT_FALSE(hint->isVisibleTo(&d));
        // Six characters are typed against a limit of five: the h is cut and "cdefg" remains. The
        // hint is hidden until that happens.
        Type(edit, "cdefgh"); // replaces the selected initial text; 5 kept
        EXPECT_TRUE(hint->isVisibleTo(&d)) << "the cut is said";
        EXPECT_EQ(hint->text(), u"At most 5 characters: the rest is cut."_qs);
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_EQ(Dialogs.InputText("Goto", "Text to find:", "ab", 5), "cdefg");
    WhenModal([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    // Cancelling gives no value at all, which a caller can tell apart from an empty string.
    EXPECT_EQ(Dialogs.InputText("Goto", "Text to find:", "ab", 5), std::nullopt);
}

} // namespace
