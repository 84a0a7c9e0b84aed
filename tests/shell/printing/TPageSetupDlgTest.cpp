/*
 * Plays the user in the Page Setup dialog and checks what reaches the printer settings. Lengths
 * are stored in twips, 1440 to the inch, but shown and typed in inches or centimetres according to
 * the global MetricUnits, so a test sets the unit before it opens the dialog. A script is queued,
 * the dialog runs until the script closes it, and the result tells whether it was confirmed.
 */
#include "shell/printing/TPageSetupDlg.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <vector>

#include "settings/Units.h"
#include "tests/shell/printing/PrintingHarness.h"

namespace {

struct PageSetupDlgTest : testing::Test {
    PageSetupDlgTest() { EnsureApplication(); }
    // MetricUnits is global to the process; restoring it keeps one test's unit from reaching the
    // next. SavedUnits is initialised before a test body can change it.
    ~PageSetupDlgTest() override { MetricUnits = SavedUnits; }
    bool Run(TScript script)
    {
        WhenModal(std::move(script));
        // The callback records the help contexts asked for, in place of opening a help window.
        TQtPageSetupForms forms(nullptr, Config, nullptr,
            [this](unsigned context) { HelpContexts.push_back(context); });
        return RunPageSetup(forms, Config);
    }

    int32_t SavedUnits = MetricUnits;
    TKScriptedDesktop Desk;
    TPrinterConfig Config;
    std::vector<unsigned> HelpContexts;
};

// The text of the label right of a field, on its row.
QString UnitBeside(QWidget& field)
{
    // Looks 8 pixels past the field's right edge at half its height. Where there is no label the
    // result is an empty string, so a missing unit fails the comparison without a crash.
    QWidget* right = field.parentWidget()->childAt(
        field.geometry().right() + 8, field.geometry().center().y());
    auto* label = qobject_cast<QLabel*>(right);
    return label ? label->text() : QString();
}

TEST_F(PageSetupDlgTest, CentimetresShowTheTwipsAndConfirmingUnchangedKeepsThem)
{
    MetricUnits = 1;
    // 1000 twips are 1.764 cm and show as 1.76, which would convert back to 998. A field left
    // unchanged must therefore keep the stored value.
    Config.Margins.Top = 1000;
    EXPECT_TRUE(Run([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Page Setup");
        EXPECT_EQ(Field(d, "&Left:")->text(), "2.54");
        EXPECT_EQ(Field(d, "&Top:")->text(), "1.76");
        EXPECT_EQ(Field(d, "&Header:")->text(), "&c&f");
        EXPECT_EQ(Field(d, "&Number:")->text(), "1");
        EXPECT_EQ(UnitBeside(*Field(d, "&Left:")), "cm");
        EXPECT_EQ(UnitBeside(*Field(d, "Tab &Width:")), "cm");
        QTest::keyClick(Field(d, "&Footer:"), Qt::Key_Return); // OK is the default button
    }));
    EXPECT_EQ(Config.Margins.Left, 1440);
    EXPECT_EQ(Config.Margins.Top, 1000);
    EXPECT_EQ(Config.Header, "&c&f");
    EXPECT_TRUE(Desk.Messages.empty());
}

TEST_F(PageSetupDlgTest, ValidatorsAcceptOrRefuseInTheUsersUnit)
{
    struct Case {
        const char* Label;
        const char* Typed;
        const char* Refusal; // null: accepted
    };
    const Case cases[] = {
        { "&Gutter Width", "0.5", nullptr },
        { "&Gutter Width", "4.5", "Value out of Range.\nLegal values are 0.25 to 4.00" },
        { "&Right:", "0.2", "Value out of Range.\nLegal values are 0.25 to 4.00" },
        { "&Number:", "7", "Value is not in the range 1 to 6." },
        { "&Number:", "6", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Label) + " " + c.Typed);
        MetricUnits = 0;
        // Starts each case from the defaults, so a value accepted in one case cannot hide a
        // failure in the next.
        Config = TPrinterConfig();
        Desk.Messages.clear();
        const bool confirmed = Run([&c](QDialog& d) {
            Retype(Field(d, c.Label), c.Typed);
            Click(d, "OK");
            if (c.Refusal) {
                EXPECT_TRUE(d.isVisible());
                EXPECT_TRUE(Field(d, c.Label)->hasFocus());
                // A refused value keeps the dialog open with the focus in its field, so it has to
                // be cancelled for Run to return.
                Click(d, "Cancel");
            }
        });
        EXPECT_EQ(confirmed, c.Refusal == nullptr);
        if (c.Refusal) {
            ASSERT_EQ(Desk.Messages.size(), 1u);
            EXPECT_EQ(Desk.Messages[0].Text, c.Refusal);
            EXPECT_EQ(Config.Gutter, 720);
            EXPECT_EQ(Config.Columns, 1);
        }
    }
    // The last case is the accepted 6, and its settings are still in Config after the loop.
    EXPECT_EQ(Config.Columns, 6);
}

TEST_F(PageSetupDlgTest, TypedValuesAreStoredInTwipsAndCancelStoresNothing)
{
    MetricUnits = 0;
    EXPECT_TRUE(Run([](QDialog& d) {
        Retype(Field(d, "&Gutter Width"), "0.5");
        Retype(Field(d, "&Bottom:"), "2");
        Retype(Field(d, "&Header:"), "Page &p");
        // Letters cannot be typed into a length.
        QTest::keyClicks(Field(d, "Tab &Width:"), "x");
        EXPECT_EQ(Field(d, "Tab &Width:")->text(), "0.50");
        Click(d, "OK");
    }));
    EXPECT_EQ(Config.Gutter, 720);
    // 2 inches are 2 * 1440 = 2880 twips.
    EXPECT_EQ(Config.Margins.Bottom, 2880);
    EXPECT_EQ(Config.Header, "Page &p");

    EXPECT_FALSE(Run([](QDialog& d) {
        Retype(Field(d, "&Left:"), "3");
        Retype(Field(d, "&Footer:"), "gone");
        Click(d, "Cancel");
    }));
    // The second run starts from the settings stored by the first, and these two fields still hold
    // their defaults.
    EXPECT_EQ(Config.Margins.Left, 1440);
    EXPECT_EQ(Config.Footer, "&c&p");
}

TEST_F(PageSetupDlgTest, AChosenFontStaysWhenTheDialogIsCancelled)
{
    const std::string textFont = Config.TextFont->ToText();
    EXPECT_FALSE(Run([](QDialog& d) {
        // Queued before the click on the font button, which returns only after the font dialog is
        // closed.
        WhenModal([](QDialog& fonts) {
            auto* dialog = qobject_cast<QFontDialog*>(&fonts);
            ASSERT_NE(dialog, nullptr);
            QFont font = dialog->currentFont();
            font.setPointSize(20);
            dialog->setCurrentFont(font);
            fonts.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        Click(d, "Title Font...");
        // A font dialog left with Cancel changes nothing.
        WhenModal([](QDialog& fonts) {
            fonts.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        Click(d, "Text Font...");
        Click(d, "Help");
        Click(d, "Cancel");
    }));
    // The height is in twips, 20 to the point, so 20 points are 400. The font is stored when its
    // own dialog is confirmed, and cancelling Page Setup does not take it back.
    EXPECT_EQ(Config.TitleFont->Height(), 400);
    EXPECT_EQ(Config.TextFont->ToText(), textFont);
    EXPECT_EQ(HelpContexts, std::vector<unsigned> { 1007 });
}

} // namespace
