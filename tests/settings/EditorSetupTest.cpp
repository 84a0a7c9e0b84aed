/*
 * Runs the editor setup logic with no real dialog, font device or window. Scripted forms record
 * the transfer values they are handed, let a test edit them as a user would, and answer OK or
 * Cancel; accepted values then reach the fixture's configuration. Font picks take a longer path,
 * from a scripted picker to a pending font in the configuration and from there to a fake window.
 * Lengths are stored in twips but edited in inches or centimetres, as the global MetricUnits says,
 * so the fixture starts each test in inches and puts the old value back afterwards.
 */
#include "settings/EditorSetup.h"

#include <functional>

#include <gtest/gtest.h>

#include "settings/Units.h"

namespace {

class TScriptedForms : public TEditSetupForms {
public:
    bool RunEditSetupDlg(TEditSetupDlgXfer& xfer) override
    {
        // Copied before Edit runs, so Shown holds what the dialog opened with and not what the
        // test typed.
        Shown = xfer;
        // An empty Edit plays a user who changes nothing; calling an empty std::function would
        // throw.
        if (Edit)
            Edit(xfer);
        // The edits are made even when Confirm is false, so a cancelled run still leaves changed
        // values in the record, and RunEditorSetup has to ignore them.
        return Confirm;
    }
    std::function<void(TEditSetupDlgXfer&)> Edit;
    bool Confirm = true;
    TEditSetupDlgXfer Shown;
};

class TFakeHandle : public TKFontHandle { };

class TFakeDevice : public TKFontDevice {
public:
    int MapMode() const override { return MM_TEXT; }
    int PixelsPerInchY() const override { return 96; }
    std::unique_ptr<TKFontHandle> CreateFont(const TLogFont&) override
    {
        return std::make_unique<TFakeHandle>();
    }
};

class TFakeWindow : public TKFontWindow {
public:
    TKFontDevice* DeviceContext() override { return &Device; }
    TKFontHandle* GetFont() override { return Font; }
    void SetFont(TKFontHandle* font) override { Font = font; }
    TFakeDevice Device;
    // Stays null until SetFont is called, which lets a test tell whether a font was applied at
    // all.
    TKFontHandle* Font = nullptr;
};

class TFakePicker : public TKFontPicker {
public:
    TKFontDevice& ScreenDevice() override { return Screen; }
    std::optional<TChosenFont> Choose(
        TKFontWindow*, TKFontDevice*, const TLogFont* initial, int, int) override
    {
        // Recorded before the answer is given, so a cancelled pick also shows which font the
        // picker was opened with.
        StartFace = initial ? initial->FaceName : "";
        return Answer;
    }
    TFakeDevice Screen;
    // Left empty, it plays a user who cancels the font picker.
    std::optional<TChosenFont> Answer;
    std::string StartFace;
};

class EditorSetup : public ::testing::Test {
protected:
    void SetUp() override { MetricUnits = 0; }
    void TearDown() override { MetricUnits = SavedUnits; }
    // Initialised while the fixture is constructed, before SetUp sets MetricUnits to 0, so it
    // holds the value TearDown must put back.
    int32_t SavedUnits = MetricUnits;
    TEditorConfig Config;
    TScriptedForms Forms;
};

TEST_F(EditorSetup, ConfirmedValuesReachTheSettings)
{
    Forms.Edit = [](TEditSetupDlgXfer& x) {
        x.Autosave = 0; // on by default
        x.SavePeriod = 30;
        x.MakeBackups = 1;
        x.ListSize = 95;
        x.TabSize = 1.25;
    };
    EXPECT_TRUE(RunEditorSetup(Forms, Config));
    // Shown still has the defaults, because the edits came after the copy. The default tab of 720
    // twips appears as 0.5, at 1440 twips to the inch.
    EXPECT_EQ(Forms.Shown.SavePeriod, 15);
    EXPECT_EQ(Forms.Shown.ListSize, 40);
    EXPECT_DOUBLE_EQ(Forms.Shown.TabSize, 0.5);
    EXPECT_EQ(Forms.Shown.Autosave, 1);
    EXPECT_EQ(Config.Autosave, 0);
    EXPECT_EQ(Config.SavePeriod, 30);
    EXPECT_EQ(Config.MakeBackups, 1);
    EXPECT_EQ(Config.ListSize, 95);
    // 1.25 inches * 1440 = 1800 twips.
    EXPECT_EQ(Config.TabSize, 1800);
}

TEST_F(EditorSetup, CancelOrARefusedValueChangesNothing)
{
    // 20 is a legal period, so the cancel alone must keep it out of the settings.
    Forms.Edit = [](TEditSetupDlgXfer& x) { x.SavePeriod = 20; };
    Forms.Confirm = false;
    EXPECT_FALSE(RunEditorSetup(Forms, Config));
    EXPECT_EQ(Config.SavePeriod, 15);

    Forms.Confirm = true;
    // Each edit puts one field outside its range while the dialog is confirmed: a period above 30,
    // a list size below 5 and a tab above 2 inches.
    const std::function<void(TEditSetupDlgXfer&)> refused[] = {
        [](TEditSetupDlgXfer& x) { x.SavePeriod = 31; },
        [](TEditSetupDlgXfer& x) { x.ListSize = 4; },
        [](TEditSetupDlgXfer& x) { x.TabSize = 2.5; },
    };
    for (const auto& edit : refused) {
        Forms.Edit = [&](TEditSetupDlgXfer& x) {
            // A legal change goes along with the refused one. Autosave staying 1 shows that the
            // values are taken all together or not at all.
            x.Autosave = 0;
            edit(x);
        };
        EXPECT_FALSE(RunEditorSetup(Forms, Config));
        EXPECT_EQ(Config.Autosave, 1);
    }
}

TEST_F(EditorSetup, UnchangedTabSizeKeepsItsTwipsInCentimetres)
{
    MetricUnits = 1;
    Config.TabSize = 360; // shows as 0.63, which confirms
    Forms.Edit = [](TEditSetupDlgXfer& x) {
        x.TabSize = TRealValidator::Transfer(std::string_view("0.63"));
    };
    EXPECT_TRUE(RunEditorSetup(Forms, Config));
    EXPECT_EQ(Config.TabSize, 360);
    Forms.Edit = [](TEditSetupDlgXfer& x) { x.TabSize = 0.64; };
    EXPECT_TRUE(RunEditorSetup(Forms, Config));
    // 0.64 differs from the text shown, so it is converted: about 362.9 twips, cut to 362.
    EXPECT_EQ(Config.TabSize, 362);
    EXPECT_EQ(MakeEditSetupValidators().TabSize.ErrorText(),
        "Value out of Range.\nLegal values are 0.63 to 5.08");
}

TEST_F(EditorSetup, LengthEditsWorkWithTheLimitsAsShown)
{
    MetricUnits = 1;
    // The limits are compared as shown, with two decimals. 360 twips is slightly more than 0.63
    // cm, yet typing the 0.63 named in the error text has to be accepted.
    const TRealValidator cm = LengthValidator(MinTabSize, MaxTabSize);
    EXPECT_TRUE(cm.IsValid("0.63"));
    EXPECT_TRUE(cm.IsValid("5.08"));
    EXPECT_FALSE(cm.IsValid("0.62"));
    EXPECT_FALSE(cm.IsValid("5.09"));
    // The arguments are the confirmed value, the current twips and the two limits. Converting 1.76
    // afresh would give 997, so an untouched field would lose 3 twips on each OK.
    EXPECT_EQ(ConfirmedTwips(1.76, 1000, 360, 2880), 1000); // shown as 1.76, not changed
    EXPECT_EQ(ConfirmedTwips(0.63, 720, 360, 2880), 360); // 357 would leave the range
    EXPECT_EQ(ConfirmedTwips(2.54, 720, 360, 5760), 1440);
    MetricUnits = 0;
    const TRealValidator inches = LengthValidator(MinTabSize, MaxTabSize);
    EXPECT_TRUE(inches.IsValid("0.25"));
    EXPECT_FALSE(inches.IsValid("2.5"));
    EXPECT_EQ(inches.ErrorText(), "Value out of Range.\nLegal values are 0.25 to 2.00");
    EXPECT_EQ(ConfirmedTwips(1.5, 720, 360, 2880), 2160);
}

TEST_F(EditorSetup, FontsStayPendingUntilTheViewAppliesThem)
{
    TFakePicker picker;
    Config.TextFont = std::make_unique<KFont>("Old Face", 200, 0);
    EXPECT_FALSE(PickPendingFont(Config, TEditorFontRole::Text, picker, nullptr)); // cancelled
    EXPECT_EQ(picker.StartFace, "Old Face");
    EXPECT_FALSE(Config.NewTextFont);

    // The size of 140 becomes 280 in the pending font, and the weight of 700 becomes its B.
    picker.Answer = TChosenFont { "Chosen", 140, 700, false, false, false };
    EXPECT_TRUE(PickPendingFont(Config, TEditorFontRole::Text, picker, nullptr));
    // Cancelling the setup dialog does not discard a font that was picked before it.
    Forms.Confirm = false;
    EXPECT_FALSE(RunEditorSetup(Forms, Config));
    ASSERT_TRUE(Config.NewTextFont);
    EXPECT_EQ(Config.NewTextFont->ToText(), "Chosen,280,B");
    EXPECT_EQ(Config.TextFont->FaceName(), "Old Face");

    // A second pick starts from the pending choice; cancelling it keeps that choice.
    picker.Answer.reset();
    EXPECT_FALSE(PickPendingFont(Config, TEditorFontRole::Text, picker, nullptr));
    EXPECT_EQ(picker.StartFace, "Chosen");
    ASSERT_TRUE(Config.NewTextFont);

    TFakeWindow editor, titles;
    // With no pending font, neither the window nor the current font is touched.
    ApplyPendingFont(Config.TitleFont, Config.NewTitleFont, titles); // nothing pending
    EXPECT_EQ(titles.Font, nullptr);
    EXPECT_FALSE(Config.TitleFont);
    // Applying moves the pending font into TextFont, empties NewTextFont and gives the window a
    // font handle.
    ApplyPendingFont(Config.TextFont, Config.NewTextFont, editor);
    EXPECT_FALSE(Config.NewTextFont);
    ASSERT_TRUE(Config.TextFont);
    EXPECT_EQ(Config.TextFont->FaceName(), "Chosen");
    EXPECT_NE(editor.Font, nullptr);
}

} // namespace
