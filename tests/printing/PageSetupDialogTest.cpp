/*
 * Drives the page setup dialog, its number validators and the print font choice without showing a
 * window. A scripted form takes the dialog's place: it records the values it was given, lets the
 * test edit them, then answers OK or Cancel, after which the tests compare the printer settings
 * with what should have been stored. Lengths are twips in the settings and centimetres or inches
 * in the form, so each dialog test first sets the global MetricUnits, on which both conversion and
 * limits depend.
 */
#include "printing/PageSetupDialog.h"

#include <functional>

#include <gtest/gtest.h>

#include "frontend/TKScriptedDesktop.h"
#include "settings/Units.h"

namespace {

struct TScriptedForms : TPageSetupForms {
    bool RunPageSetupDlg(PageSetupXfer& xfer) override
    {
        // Copied before the edit, so Shown holds what the dialog would display and not what was
        // typed.
        Shown = xfer;
        if (Edit)
            Edit(xfer);
        // Edits stay in xfer even when this is false, which lets a test prove that cancelled
        // values are not stored.
        return Ok;
    }
    std::function<void(PageSetupXfer&)> Edit;
    bool Ok = true;
    PageSetupXfer Shown;
};

struct TScreen : TKFontDevice {
    int MapMode() const override { return MM_TEXT; }
    int PixelsPerInchY() const override { return 96; }
    std::unique_ptr<TKFontHandle> CreateFont(const TLogFont&) override { return nullptr; }
};

struct TScriptedPicker : TKFontPicker {
    TKFontDevice& ScreenDevice() override { return Screen; }
    std::optional<TChosenFont> Choose(TKFontWindow*, TKFontDevice* printer, const TLogFont*,
        int minPoints, int maxPoints) override
    {
        Printer = printer;
        Limits = { minPoints, maxPoints };
        return Answer;
    }
    TScreen Screen;
    std::optional<TChosenFont> Answer;
    TKFontDevice* Printer = nullptr;
    std::pair<int, int> Limits;
};

struct PageSetupTest : testing::Test {
    // MetricUnits is global; without restoring it, the unit chosen by one test would leak into
    // later ones.
    ~PageSetupTest() override { MetricUnits = SavedUnits; }
    int32_t SavedUnits = MetricUnits;
    TKScriptedDesktop Desktop;
    TPrinterConfig Config;
    TScriptedForms Forms;
};

TEST_F(PageSetupTest, CentimetresShowAndStoreTheDefaultsUnchanged)
{
    MetricUnits = 1;
    Config.Header = std::string(50, 'h');
    // 360 twips is 0.6349 cm and shows as 0.63, which converts back to 357. Unedited lengths must
    // therefore return exactly, not by way of their rounded text.
    Config.Margins = { 1440, 360, 720, 5760 };
    EXPECT_TRUE(RunPageSetup(Forms, Config));
    EXPECT_EQ(TRealValidator::Transfer(Forms.Shown.MarginLeft), "2.54");
    EXPECT_EQ(TRealValidator::Transfer(Forms.Shown.MarginTop), "0.63");
    EXPECT_EQ(Forms.Shown.HeaderText, std::string(39, 'h'));
    EXPECT_EQ(Forms.Shown.ColumnCount, 1);
    EXPECT_EQ(Config.Margins, (TRect { 1440, 360, 720, 5760 }));
    EXPECT_EQ(Config.Header, std::string(39, 'h'));
    EXPECT_EQ(Config.Gutter, 720);
    EXPECT_EQ(Config.TabSize, 720);
    // A typed 0.63 stands for 357 twips, below the range: it stores the least length.
    Forms.Edit = [](PageSetupXfer& x) { x.MarginRight = 0.63, x.GutterWidth = 1.5; };
    EXPECT_TRUE(RunPageSetup(Forms, Config));
    EXPECT_EQ(Config.Margins.Right, 360);
    // 1.5 cm is 850.5 twips; the fraction is dropped.
    EXPECT_EQ(Config.Gutter, 850);
}

TEST_F(PageSetupTest, InchesStoreTypedValuesAndRefuseThoseOutOfRange)
{
    MetricUnits = 0;
    // clang-format off
    const struct { std::function<void(PageSetupXfer&)> Edit; bool Stored; } cases[] = {
        { [](PageSetupXfer& x) { x.GutterWidth = 0.5; x.ColumnCount = 6; x.FooterText = "&rPage &p"; }, true },
        { [](PageSetupXfer& x) { x.GutterWidth = 4.5; }, false },
        { [](PageSetupXfer& x) { x.MarginTop = 0.24; }, false },
        { [](PageSetupXfer& x) { x.ColumnCount = 7; }, false },
        { [](PageSetupXfer& x) { x.ColumnCount = 0; }, false },
    };
    // clang-format on
    for (const auto& c : cases) {
        TPrinterConfig config;
        // Differs from both the default 720 and the 720 that 0.5 inch stores, so a store and a
        // refusal can be told apart.
        config.Gutter = 1000;
        Forms.Edit = c.Edit;
        EXPECT_EQ(RunPageSetup(Forms, config), c.Stored);
        EXPECT_EQ(config.Gutter, c.Stored ? 720 : 1000);
        EXPECT_EQ(config.Columns, c.Stored ? 6 : 1);
        EXPECT_EQ(config.Footer, c.Stored ? "&rPage &p" : "&c&p");
    }
    // Built while MetricUnits is 0, hence limits in inches: 360 / 1440 = 0.25 and 5760 / 1440 = 4.
    const TPageSetupValidators validators = MakePageSetupValidators();
    EXPECT_FALSE(validators.Length.IsValid("4.5"));
    EXPECT_TRUE(validators.Length.IsValid("4"));
    EXPECT_EQ(validators.Length.ErrorText(), "Value out of Range.\nLegal values are 0.25 to 4.00");
    EXPECT_FALSE(validators.Columns.IsValid("7"));
    Forms.Ok = false;
    // Three columns are within range, so the cancel alone keeps the count at 1.
    Forms.Edit = [](PageSetupXfer& x) { x.ColumnCount = 3; };
    EXPECT_FALSE(RunPageSetup(Forms, Config));
    EXPECT_EQ(Config.Columns, 1);
}

TEST(TRealValidator, TypedCharactersReadingAndTheLimitsAsShown)
{
    // The exact limits are about 0.6349 and 10.1587, so 0.63 and 10.16 both lie just outside them
    // and pass only if the limits are rounded to two decimals first.
    const TRealValidator cm(360 / 567.0, 5760 / 567.0);
    EXPECT_TRUE(cm.IsValidInput("+0.5"));
    EXPECT_FALSE(cm.IsValidInput("-1")); // no minus above zero
    EXPECT_FALSE(cm.IsValidInput("1,5"));
    EXPECT_TRUE(TRealValidator(-1, 1).IsValidInput("-0.5"));
    // clang-format off
    const std::pair<const char*, double> reads[] = {
        { " +2.5", 2.5 }, { ".75", 0.75 }, { "1.2.3", 1.2 }, { "-1", -1 }, { ".", 0 }, { "", 0 },
    };
    // clang-format on
    for (const auto& [text, value] : reads)
        EXPECT_DOUBLE_EQ(TRealValidator::Transfer(std::string_view(text)), value) << text;
    EXPECT_EQ(TRealValidator::Transfer(2880 / 567.0), "5.08");
    // The message names 0.63 and 10.16, so those are legal and nothing past them is.
    EXPECT_TRUE(cm.IsValid("0.63"));
    EXPECT_TRUE(cm.IsValid("10.16"));
    EXPECT_FALSE(cm.IsValid("0.62"));
    EXPECT_FALSE(cm.IsValid("10.17"));
    // The 1 is within range; the letter is what makes the text invalid.
    EXPECT_FALSE(cm.IsValid("1a"));
    TKScriptedDesktop desktop;
    cm.Error(desktop);
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, "Value out of Range.\nLegal values are 0.63 to 10.16");
    EXPECT_EQ(desktop.Messages[0].Flags & MB_ICONMASK, MB_ICONEXCLAMATION);
}

TEST_F(PageSetupTest, AFontChosenStaysWhenTheDialogIsCancelled)
{
    TScriptedPicker picker;
    TScreen printer;
    // The size is in tenths of a point: 90 is 9 points, stored as 180 twips. Weight 700 becomes
    // the B in the font's text.
    picker.Answer = TChosenFont { "Courier New", 90, 700 };
    EXPECT_TRUE(PickPrintFont(Config, TPrintFontRole::Border, picker, nullptr, &printer));
    EXPECT_EQ(picker.Printer, &printer);
    EXPECT_EQ(picker.Limits, (std::pair { 6, 72 }));
    Forms.Ok = false;
    EXPECT_FALSE(RunPageSetup(Forms, Config));
    // The chosen font goes into the settings at once, so cancelling the dialog afterwards does not
    // undo it.
    EXPECT_EQ(Config.BorderFont->ToText(), "Courier New,180,B");
    // An empty answer means no font was chosen: the call returns false and the title font keeps
    // its default.
    picker.Answer.reset();
    EXPECT_FALSE(PickPrintFont(Config, TPrintFontRole::Title, picker, nullptr, nullptr));
    EXPECT_EQ(Config.TitleFont->ToText(), "Arial,240,B");
}

} // namespace
