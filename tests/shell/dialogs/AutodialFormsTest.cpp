/*
 * Plays a user in the autodial and autodial setup dialogs and checks what comes back to the
 * caller. Each test fills local values, queues a script with WhenModal and then makes the Run
 * call, during which the script works the dialog. The script has to be queued first, because the
 * call returns only once the dialog has closed. Afterwards the test compares the return value and
 * the caller's values, and in places the help contexts and messages that the base fixture
 * recorded.
 */
#include "shell/dialogs/AutodialForms.h"

#include <QCheckBox>
#include <QListWidget>

#include "DialogHarness.h"

namespace {

class AutodialForms : public DialogTest {
protected:
    // Desk and Help belong to the base class, so they are constructed before Forms and outlive it.
    TQtAutodialForms Forms { nullptr, Desk, Help.Ask() };
};

TEST_F(AutodialForms, NumberWithLettersIsShownButOkIsRefusedUntilTheyAreRemoved)
{
    std::string number = "555 CALL-1234", prefix;
    // An empty prefix wins over this flag: the box opens unchecked, and false comes back because
    // the script does not tick it.
    bool usePrefix = true;
    WhenModal([this](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Autodial");
        QLineEdit* edit = Field(d, "&Number");
        EXPECT_EQ(edit->text(), "555 CALL-1234");
        EXPECT_EQ(edit->maxLength(), 39);
        EXPECT_FALSE(Button(d, "&Use Prefix")->isChecked()); // no prefix
        Click(d, "OK");
        EXPECT_EQ(MessageTexts(), std::vector<std::string> { "Invalid character in input" });
        ASSERT_TRUE(d.isVisible());
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->selectedText(), edit->text());

        // "555 CALL" is eight characters, so the cursor stands right behind the letters and four
        // backspaces leave "555 -1234".
        edit->setCursorPosition(8);
        for (int i = 0; i < 4; ++i) // the letters can be removed...
            QTest::keyClick(edit, Qt::Key_Backspace);
        Type(edit, "x"); // ...but none typed
        EXPECT_EQ(edit->text(), "555 -1234");
        Type(Field(d, "&Prefix"), "9a,");
        EXPECT_EQ(Field(d, "&Prefix")->text(), "9,");
        Click(d, "Help");
        Click(d, "OK");
    });
    ASSERT_TRUE(RunAutodialDialog(Forms, number, prefix, usePrefix));
    EXPECT_EQ(Help.Contexts, std::vector<unsigned> { 1003 });
    EXPECT_EQ(number, "555 -1234");
    EXPECT_EQ(prefix, "9,");
    EXPECT_FALSE(usePrefix);
}

TEST_F(AutodialForms, PrefixStartsUseAndCancelChangesNothing)
{
    std::string number = "123", prefix = "9";
    // The stored prefix alone ticks the box. Cancelling must still hand back false, not the ticked
    // state.
    bool usePrefix = false;
    WhenModal([](QDialog& d) {
        EXPECT_TRUE(Button(d, "&Use Prefix")->isChecked());
        Retype(Field(d, "&Number"), "456");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(RunAutodialDialog(Forms, number, prefix, usePrefix));
    EXPECT_EQ(number, "123");
    EXPECT_FALSE(usePrefix);
}

TEST_F(AutodialForms, SetupOpensOnTheStoredPortAndSpeedAndStoresTheChoice)
{
    TAutodialSettings settings;
    // Port and Speed are list rows counted from 0: row 2 is COM3 and 2400. Down then moves the
    // port to row 3, and End moves the speed to the last row, 5.
    settings.Port = 2;
    settings.Speed = 2;
    settings.Prefix = "9";
    WhenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Autodial Setup");
        auto* ports = Field<QListWidget>(d, "&Port");
        auto* speeds = Field<QListWidget>(d, "&Baud Rate");
        ASSERT_EQ(ports->count(), 4);
        EXPECT_TRUE(ports->currentItem()->text().startsWith(u"COM3 \u2014 /dev/ttyS2"_qs));
        EXPECT_EQ(speeds->currentItem()->text(), "2400");
        EXPECT_EQ(Field(d, "&Int'l Prefix")->text(), "00");
        QTest::keyClick(ports, Qt::Key_Down);
        QTest::keyClick(speeds, Qt::Key_End);
        Type(Field(d, "&Modem Init String"), QString::fromUtf8("at&f\u00e9"));
        // Type does not select the old text, so the 1 lands behind "00" while the x is dropped,
        // giving "001".
        Type(Field(d, "&Int'l Prefix"), "1x");
        Click(d, "Pulse &Dial");
        Click(d, "Help");
        Click(d, "OK");
    });
    ASSERT_TRUE(RunAutodialSetup(Forms, settings));
    EXPECT_EQ(Help.Contexts, std::vector<unsigned> { 1004 });
    EXPECT_EQ(settings.Port, 3);
    EXPECT_EQ(settings.Speed, 5);
    EXPECT_EQ(settings.ModemInit, "AT&F\xc9"); // typed letters become capitals
    EXPECT_EQ(settings.IntlPrefix, "001");
    EXPECT_EQ(settings.Prefix, "9");
    EXPECT_TRUE(settings.Pulse);
}

TEST_F(AutodialForms, SetupCancelOrAStoredBadPrefixChangesNothing)
{
    TAutodialSettings settings;
    settings.Prefix = "9w"; // from an edited settings file
    WhenModal([](QDialog& d) {
        EXPECT_TRUE(Field<QListWidget>(d, "&Port")
                        ->currentItem()
                        ->text()
                        .startsWith(u"COM1 \u2014 /dev/ttyS0"_qs));
        EXPECT_EQ(Field<QListWidget>(d, "&Baud Rate")->currentItem()->text(), "300");
        // A changed box shows whether the refused OK stored part of the form.
        Click(d, "Pulse &Dial");
        Click(d, "OK"); // refused: the prefix holds a letter
        EXPECT_EQ(Field(d, "Pre&fix")->hasFocus(), true);
        Click(d, "Cancel");
    });
    EXPECT_FALSE(RunAutodialSetup(Forms, settings));
    EXPECT_EQ(MessageTexts(), std::vector<std::string> { "Invalid character in input" });
    EXPECT_FALSE(settings.Pulse);
    EXPECT_EQ(settings.Prefix, "9w");
}

} // namespace
