/*
 * Follows fonts, held as a face, a height in twips and style bits, through their use: written to
 * and parsed from text, scaled to a device's logical units, turned into a handle for a window, and
 * picked in a dialog. The fake device makes handles that remember the logical font they were asked
 * for, so a test can look at what a KFont requested. The fake window and picker likewise keep what
 * they are given.
 */
#include "settings/KFont.h"

#include <gtest/gtest.h>

namespace {

TEST(KFont, TextForm)
{
    EXPECT_EQ(KFont("Arial", 240, fsBold).ToText(), "Arial,240,B");
    EXPECT_EQ(KFont("Times New Roman", 200, 0).ToText(), "Times New Roman,200,R");
    EXPECT_EQ(
        KFont("Courier New", 180, fsBold | fsItalic | fsUnderline).ToText(), "Courier New,180,BIU");
    // The letters come out in the fixed order B, I, S, U; R stands for no style at all.
    EXPECT_EQ(KFont("X", 1, fsUnderline | fsStrikeOut | fsItalic | fsBold).ToText(), "X,1,BISU");
    EXPECT_EQ(KFont().ToText(), "");
    // Faces are cut at 31 characters, which with a terminator fill the 32-character face field of
    // a Windows logical font.
    EXPECT_EQ(KFont(std::string(40, 'f'), 200, 0).FaceName(), std::string(31, 'f'));
}

struct TParseCase {
    const char* Text;
    bool Ok;
    // Face, Height and Style describe the font after the call, on failure too.
    const char* Face;
    int32_t Height;
    uint32_t Style;
};

// A failed parse keeps the face if a comma ended it and clears the rest: "Arial,240" lacks the
// second comma, so its height becomes 0. Large heights go two ways: 4294967056 is 2^32 - 240 and
// wraps to -240, while 99999999999 is beyond even the unsigned range and is held at INT32_MAX.
// Unknown style letters are passed over.
TEST(KFont, FromText)
{
    // clang-format off
    const TParseCase cases[] = {
        { "Arial,240,B", true, "Arial", 240, fsBold },
        { "Arial,240,R", true, "Arial", 240, 0 },
        { "Arial,240,", true, "Arial", 240, 0 },
        { "Arial,200,b", true, "Arial", 200, 0 },                 // only capitals count
        { "Arial,200,UxSIB", true, "Arial", 200, fsBold | fsItalic | fsStrikeOut | fsUnderline },
        { "Arial, -12pt,I", true, "Arial", -12, fsItalic },       // atoi-style height
        { "Arial,4294967056,R", true, "Arial", -240, 0 },         // unsigned form of a negative height
        { "Arial,99999999999,R", true, "Arial", INT32_MAX, 0 },
        { ",240,B", false, "", 0, 0 },
        { "Arial,,B", false, "Arial", 0, 0 },
        { "Arial240", false, "", 0, 0 },
        { "Arial,240", false, "Arial", 0, 0 },
    };
    // clang-format on
    for (const TParseCase& c : cases) {
        // Starts with other values in every field, so one that a failed parse did not clear would
        // show.
        KFont font("Old", 100, fsItalic);
        EXPECT_EQ(font.FromText(c.Text), c.Ok) << c.Text;
        EXPECT_EQ(font.FaceName(), c.Face) << c.Text;
        EXPECT_EQ(font.Height(), c.Height) << c.Text;
        EXPECT_EQ(font.Style(), c.Style) << c.Text;
    }
}

// The height is twips times units per inch over 1440, rounded to nearest with halves away from
// zero, then negated: 240 twips at 96 pixels per inch is 16, hence -16. On Windows a negative
// height asks for character height, not cell height.
TEST(KFont, LogicalHeightFollowsTheMappingMode)
{
    EXPECT_EQ(LogicalFontHeight(240, MM_TEXT, 96), -16);
    EXPECT_EQ(LogicalFontHeight(240, MM_TWIPS, 96), -240);
    EXPECT_EQ(LogicalFontHeight(200, MM_TEXT, 600), -83); // 83.33 rounds down
    EXPECT_EQ(LogicalFontHeight(210, MM_TEXT, 96), -14);
    EXPECT_EQ(LogicalFontHeight(216, MM_TEXT, 100), -15); // exactly 15
    EXPECT_EQ(LogicalFontHeight(180, MM_TEXT, 100), -13); // 12.5 rounds away from zero
    // The English modes count in hundredths and thousandths of an inch, so the pixel density plays
    // no part.
    EXPECT_EQ(LogicalFontHeight(240, MM_LOENGLISH, 96), -17); // 16.67
    EXPECT_EQ(LogicalFontHeight(240, MM_HIENGLISH, 96), -167);
    EXPECT_EQ(LogicalFontHeight(240, MM_LOMETRIC, 96), -240);
    EXPECT_EQ(LogicalFontHeight(240, MM_TEXT, 0), 0);
}

class TFakeHandle : public TKFontHandle {
public:
    explicit TFakeHandle(TLogFont logFont)
        : LogFont(std::move(logFont))
    {
    }
    TLogFont LogFont;
};

class TFakeDevice : public TKFontDevice {
public:
    int MapMode() const override { return MM_TEXT; }
    int PixelsPerInchY() const override { return 96; }
    std::unique_ptr<TKFontHandle> CreateFont(const TLogFont& logFont) override
    {
        // Counts attempts, including those that CanCreate makes fail.
        ++Created;
        return CanCreate ? std::make_unique<TFakeHandle>(logFont) : nullptr;
    }
    bool CanCreate = true;
    int Created = 0;
};

class TFakeWindow : public TKFontWindow {
public:
    TKFontDevice* DeviceContext() override { return &Device; }
    TKFontHandle* GetFont() override { return Font; }
    void SetFont(TKFontHandle* font) override { Font = font; }
    TFakeDevice Device;
    TKFontHandle* Font = nullptr;
};

TEST(KFont, HandleIsCreatedOnceAndAppliedToAWindow)
{
    KFont font("Arial", 240, fsBold | fsUnderline);
    TFakeWindow window;
    TFakeHandle previous { TLogFont {} };
    window.Font = &previous;
    // Returns the handle being replaced, which the test itself owns.
    EXPECT_EQ(font.ApplyToWindow(window), &previous);
    auto* applied = dynamic_cast<TFakeHandle*>(window.Font);
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(applied->LogFont.Height, -16);
    EXPECT_EQ(applied->LogFont.Weight, 700);
    EXPECT_TRUE(applied->LogFont.Underline);
    EXPECT_FALSE(applied->LogFont.Italic);
    // KFont keeps the handle it made, so asking again gives the same one and the device's count
    // stays at 1.
    EXPECT_EQ(font.GetHandle(window.Device), applied);
    EXPECT_EQ(window.Device.Created, 1);

    KFont copy(font); // a copy never shares the handle
    EXPECT_NE(copy.GetHandle(window.Device), applied);

    KFont broken("Nowhere", 240, 0);
    window.Device.CanCreate = false;
    // With no handle made, the result is null and the window keeps the font it had.
    EXPECT_EQ(broken.ApplyToWindow(window), nullptr);
    EXPECT_EQ(window.Font, applied); // unchanged
    EXPECT_FALSE(KFont().IsUsable());
    EXPECT_FALSE(KFont("Arial", 0, 0).IsUsable());
}

class TFakePicker : public TKFontPicker {
public:
    TKFontDevice& ScreenDevice() override { return Screen; }
    std::optional<TChosenFont> Choose(TKFontWindow*, TKFontDevice* printer, const TLogFont* initial,
        int minPoints, int maxPoints) override
    {
        SawPrinter = printer != nullptr;
        // Copied, since the pointer need not outlive this call; null becomes an empty optional.
        Initial = initial ? std::optional<TLogFont>(*initial) : std::nullopt;
        Range = { minPoints, maxPoints };
        return Answer;
    }
    TFakeDevice Screen;
    std::optional<TChosenFont> Answer;
    bool SawPrinter = false;
    std::optional<TLogFont> Initial;
    std::pair<int, int> Range;
};

TEST(KFont, PickFontTurnsTheDialogsChoiceIntoTwips)
{
    TFakePicker picker;
    KFont current("Arial", 240, 0);
    EXPECT_EQ(KFont::PickFont(picker, nullptr, nullptr, &current), nullptr); // cancelled
    ASSERT_TRUE(picker.Initial);
    // 240 twips at the screen's 96 pixels per inch: the dialog is given a logical font, not twips.
    EXPECT_EQ(picker.Initial->Height, -16);
    EXPECT_EQ(picker.Range, std::make_pair(6, 72));

    // 120 tenths of a point is 240 twips. A weight of 401 already counts as bold, and the one
    // false flag is strikeout, so S is missing from the result.
    picker.Answer = TChosenFont { "Courier New", 120, 401, true, false, true };
    std::unique_ptr<KFont> chosen = KFont::PickFont(picker, nullptr, &picker.Screen, nullptr);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(picker.SawPrinter);
    EXPECT_FALSE(picker.Initial);
    EXPECT_EQ(chosen->ToText(), "Courier New,240,BIU");
}

} // namespace
