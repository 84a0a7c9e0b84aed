/*
 * Drives the editor setup dialog and the font dialogs it opens, and checks the values stored in
 * TEditorConfig. Numbers typed into the fields are limited to certain characters and range-checked
 * on OK; a refused value keeps the dialog open, so those scripts end with Cancel. Tab sizes are
 * stored in twips, 1440 to the inch, and shown in inches or centimetres according to the global
 * MetricUnits. Fonts take another path: a chosen font waits in NewTextFont or NewTitleFont, even
 * if the setup dialog is cancelled, until ApplyPendingFont puts it to use.
 */
#include "shell/dialogs/TEditSetupDlg.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "DialogHarness.h"
#include "settings/Units.h"

namespace {

class EditSetupForms : public DialogTest {
protected:
    // Tests start in inches. The member initializer of SavedUnits has already run when this body
    // does, so the earlier value is kept before it is overwritten.
    EditSetupForms() { MetricUnits = 0; }
    // MetricUnits is global to the test program, so it is put back for the tests that follow.
    ~EditSetupForms() override { MetricUnits = SavedUnits; }

    int32_t SavedUnits = MetricUnits;
    TEditorConfig Config;
    TQtEditSetupForms Forms { nullptr, Config, Help.Ask() };
};

// Chooses font in the font dialog that the next click opens, or cancels it.
void ChooseFont(std::optional<QFont> font)
{
    // The font is captured by value, because the script runs only after ChooseFont has returned.
    WhenModal([font](QDialog& d) {
        // This check has to come before the static_cast below, which would be undefined for
        // another kind of dialog.
        ASSERT_TRUE(qobject_cast<QFontDialog*>(&d));
        if (!font) {
            QTest::keyClick(&d, Qt::Key_Escape);
            return;
        }
        static_cast<QFontDialog&>(d).setCurrentFont(*font);
        QTest::keyClick(&d, Qt::Key_Return);
    });
}

TEST_F(EditSetupForms, ShowsTheSettingsAndStoresConfirmedValues)
{
    WhenModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Editor Setup");
        EXPECT_EQ(Field(d, "&Period")->text(), "15");
        QLineEdit* period = Field(d, "&Period");
        // Looks for the unit label 8 pixels to the right of the field, at half its height. childAt
        // gives null where there is no widget, and so does the cast for one that is no label,
        // hence the null check below.
        auto* unit = qobject_cast<QLabel*>(period->parentWidget()->childAt(
            period->geometry().right() + 8, period->geometry().center().y()));
        EXPECT_TRUE(unit && unit->text() == "minutes");
        EXPECT_EQ(Field(d, "Title &List %")->text(), "40");
        EXPECT_EQ(Field(d, "&Tab Size")->text(), "0.50");
        EXPECT_EQ(Field(d, "&Tab Size")->maxLength(), 9);
        EXPECT_TRUE(Button(d, "Autosave &On")->isChecked()) << "on by default";
        Click(d, "Help");
        Click(d, "Autosave &On");
        Click(d, "Make &Backups");
        // 30 and the 5 in the next field are the outer ends of their ranges, so this also shows
        // that the limits themselves are accepted.
        Retype(Field(d, "&Period"), "30");
        Retype(Field(d, "Title &List %"), "5");
        Retype(Field(d, "&Tab Size"), "1.25");
        QTest::keyClick(&d, Qt::Key_Return);
    });
    ASSERT_TRUE(RunEditorSetup(Forms, Config));
    EXPECT_EQ(Help.Contexts, std::vector<unsigned> { 1005 });
    EXPECT_EQ(Config.Autosave, 0);
    EXPECT_EQ(Config.MakeBackups, 1);
    EXPECT_EQ(Config.SavePeriod, 30);
    EXPECT_EQ(Config.ListSize, 5);
    // 1.25 inches times 1440 twips makes 1800. The default shown as 0.50 is 720.
    EXPECT_EQ(Config.TabSize, 1800);
}

TEST_F(EditSetupForms, RefusedValuesKeepTheDialogOpenOnTheirField)
{
    struct TCase {
        QString Label, Text;
        std::string Message;
    };
    // Most rows lie one step outside a limit. An empty field is answered with the range message
    // too, rather than being read as some default.
    const TCase cases[] = {
        { "&Period", "0", "Value is not in the range 1 to 30." },
        { "&Period", "31", "Value is not in the range 1 to 30." },
        { "Title &List %", "4", "Value is not in the range 5 to 95." },
        { "Title &List %", "96", "Value is not in the range 5 to 95." },
        { "Title &List %", "", "Value is not in the range 5 to 95." },
        { "&Tab Size", "2.5", "Value out of Range.\nLegal values are 0.25 to 2.00" },
    };
    for (const TCase& c : cases) {
        Desk.Messages.clear();
        WhenModal([&c, this](QDialog& d) {
            // Autosave is changed as well, so that the checks after the run would notice a form
            // stored in part.
            Click(d, "Autosave &On");
            QLineEdit* edit = Field(d, c.Label);
            Retype(edit, c.Text);
            Click(d, "OK");
            EXPECT_EQ(MessageTexts(), std::vector<std::string> { c.Message });
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(edit->hasFocus());
            // The refused OK has left the dialog open, so the script has to close it itself.
            Click(d, "Cancel");
        });
        EXPECT_FALSE(RunEditorSetup(Forms, Config));
        EXPECT_EQ(Config.Autosave, 1);
        EXPECT_EQ(Config.SavePeriod, 15);
        EXPECT_EQ(Config.ListSize, 40);
        EXPECT_EQ(Config.TabSize, 720);
    }
}

TEST_F(EditSetupForms, FieldsTakeOnlyTheirCharacters)
{
    WhenModal([](QDialog& d) {
        QLineEdit* tab = Field(d, "&Tab Size");
        // The minus sign, the letter and the comma are dropped one by one as they are typed, and
        // the digits around them join to 15.
        Retype(tab, "1-a,5");
        EXPECT_EQ(tab->text(), "15");
        // The period takes whole numbers only, so here even the decimal point is dropped.
        Retype(Field(d, "&Period"), "-2.");
        EXPECT_EQ(Field(d, "&Period")->text(), "2");
        // Thirteen digits are typed, and the field keeps the first nine, its maximum length.
        Retype(tab, "1234567890123");
        EXPECT_EQ(tab->text(), "123456789");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(RunEditorSetup(Forms, Config));
}

TEST_F(EditSetupForms, CentimetresAcceptTheShownMinimumAndKeepItsTwips)
{
    MetricUnits = 1;
    // 360 twips are 0.25 inch, the smallest tab size, or 0.635 cm, shown as 0.63. Read back
    // literally, 0.63 cm would be about 357 twips and below the minimum. An untouched field must
    // therefore pass and keep 360.
    Config.TabSize = 360;
    WhenModal([](QDialog& d) {
        EXPECT_EQ(Field(d, "&Tab Size")->text(), "0.63");
        Click(d, "OK");
    });
    ASSERT_TRUE(RunEditorSetup(Forms, Config));
    EXPECT_TRUE(Desk.Messages.empty());
    EXPECT_EQ(Config.TabSize, 360);
    WhenModal([](QDialog& d) {
        Retype(Field(d, "&Tab Size"), "0.64");
        Click(d, "OK");
    });
    ASSERT_TRUE(RunEditorSetup(Forms, Config));
    // 0.64 cm is about 362.8 twips; the fraction is cut, not rounded.
    EXPECT_EQ(Config.TabSize, 362);
}

TEST_F(EditSetupForms, KeyboardOrderFollowsTheDialogTemplate)
{
    WhenModal([](QDialog& d) {
        const QString expected[] = { "Autosave &On", "&Period", "Title &List %", "&Tab Size",
            "Make &Backups", "Title Font...", "Text Font...", "OK", "Cancel", "Help" };
        // The walk needs a known start. From here each Tab must lead to the next name in the list.
        Button(d, "Autosave &On")->setFocus();
        for (const QString& name : expected) {
            QWidget* focus = QApplication::focusWidget();
            auto* button = qobject_cast<QAbstractButton*>(focus);
            // Buttons are compared by their own text. An edit has no caption, so it is looked up
            // by its label and compared as a widget.
            QLineEdit* field = button ? nullptr : Field(d, name);
            EXPECT_TRUE(button ? button->text() == name : focus == field) << name.toStdString();
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(RunEditorSetup(Forms, Config));
}

TEST_F(EditSetupForms, FontChosenThenCancelledIsAppliedAtTheNextConfirmedRun)
{
    // Font heights are in twips too, 20 to the point, so 240 opens the font dialog at 12 points.
    Config.TextFont = std::make_unique<KFont>("Liberation Sans", 240, fsItalic);
    WhenModal([](QDialog& d) {
        // The inner script is queued before the click that opens the font dialog, since that click
        // does not return until the font dialog has closed.
        WhenModal([](QDialog& f) { // the dialog starts from the current font
            const QFont start = static_cast<QFontDialog&>(f).currentFont();
            EXPECT_EQ(start.family(), "Liberation Sans");
            EXPECT_EQ(start.pointSize(), 12);
            EXPECT_TRUE(start.italic());
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        Click(d, "Text Font...");
        QFont serif("Liberation Serif", 14);
        serif.setBold(true);
        ChooseFont(serif);
        Click(d, "Text Font...");
        // Cancel drops the fields of the setup dialog, but the chosen font stays pending in
        // Config.
        Click(d, "Cancel");
    });
    EXPECT_FALSE(RunEditorSetup(Forms, Config));
    ASSERT_TRUE(Config.NewTextFont);
    // 14 points times 20 gives 280, and B stands for bold. The font in use is still the old one.
    EXPECT_EQ(Config.NewTextFont->ToText(), "Liberation Serif,280,B");
    EXPECT_EQ(Config.TextFont->ToText(), "Liberation Sans,240,I");
    EXPECT_FALSE(Config.NewTitleFont);

    // No font is chosen in this run; OK only confirms, and the font pending from the cancelled run
    // is the one applied below.
    WhenModal([](QDialog& d) { Click(d, "OK"); });
    ASSERT_TRUE(RunEditorSetup(Forms, Config));
    QPlainTextEdit editor;
    TQtFontWindow window(editor);
    // Applying moves the pending font into TextFont, empties NewTextFont and sets the font on the
    // editor behind window.
    ApplyPendingFont(Config.TextFont, Config.NewTextFont, window);
    EXPECT_FALSE(Config.NewTextFont);
    EXPECT_EQ(Config.TextFont->ToText(), "Liberation Serif,280,B");
    EXPECT_EQ(editor.font().family(), "Liberation Serif");
    EXPECT_EQ(editor.font().pointSize(), 14);
    EXPECT_TRUE(editor.font().bold());
}

TEST_F(EditSetupForms, FontSizesOutsideSixToSeventyTwoPointsAreRefused)
{
    WhenModal([this](QDialog& d) {
        WhenModal([this](QDialog& f) {
            // 80 points is above the limit, so Enter brings the message and the font dialog stays
            // open for another try.
            static_cast<QFontDialog&>(f).setCurrentFont(QFont("Liberation Sans", 80));
            QTest::keyClick(&f, Qt::Key_Return);
            EXPECT_EQ(MessageTexts(),
                std::vector<std::string> { "Size must be between 6 and 72 points." });
            EXPECT_TRUE(f.isVisible());
            // 72 points is the upper limit itself and is accepted: 72 times 20 is the 1440 checked
            // below.
            static_cast<QFontDialog&>(f).setCurrentFont(
                QFont("Liberation Mono", 72, QFont::Bold, true));
            QTest::keyClick(&f, Qt::Key_Return);
        });
        Click(d, "Title Font...");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(RunEditorSetup(Forms, Config));
    ASSERT_TRUE(Config.NewTitleFont);
    EXPECT_EQ(Config.NewTitleFont->ToText(), "Liberation Mono,1440,BI");
}

TEST_F(EditSetupForms, FontDialogStartsFromARegularFontAsRegular)
{
    Config.TitleFont = std::make_unique<KFont>("Liberation Sans", 200, 0);
    WhenModal([](QDialog& d) {
        WhenModal([](QDialog& f) {
            const QFont start = static_cast<QFontDialog&>(f).currentFont();
            EXPECT_EQ(start.family(), "Liberation Sans");
            EXPECT_EQ(start.pointSize(), 10);
            EXPECT_FALSE(start.italic());
            EXPECT_FALSE(start.bold());
            // Accepting the font as offered still makes it pending. Family, size and the lack of a
            // style must come back unchanged: 200 twips show as 10 points and return as 200, with
            // R for regular.
            QTest::keyClick(&f, Qt::Key_Return);
        });
        Click(d, "Title Font...");
        Click(d, "Cancel");
    });
    EXPECT_FALSE(RunEditorSetup(Forms, Config));
    ASSERT_TRUE(Config.NewTitleFont);
    EXPECT_EQ(Config.NewTitleFont->ToText(), "Liberation Sans,200,R");
}

} // namespace
