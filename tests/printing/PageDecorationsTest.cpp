#include "printing/PageDecorations.h"

#include <gtest/gtest.h>

namespace {

class TFixedClock : public TKBorderClock {
public:
    std::string ShortDate() override { return "21/12/2026"; }
    std::string Time() override { return "08:30:00"; }
};

TEST(PageDecorations, SplitsAtTheSectionCodes)
{
    // clang-format off
    const struct { const char* Text; TBorderParts Parts; } cases[] = {
        { "&lA&cB&rC", { "A", "B", "C" } },
        { "Notes", { "Notes", "", "" } },
        { "&c&f", { "", "&f", "" } },
        { "&lPage &p&rPrinted &d", { "Page &p", "", "Printed &d" } },
        { "&rR&cC", { "&rR", "C", "R&cC" } },   // out of order: a part runs to the end
        { "&Lleft", { "&Lleft", "", "" } },      // upper case is no section code
        { "x&r", { "x", "", "" } },
        { "", { "", "", "" } },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(SplitBorderText(c.Text), c.Parts) << c.Text;
}

TEST(PageDecorations, ExpandsTheFieldCodes)
{
    TFixedClock clock;
    // clang-format off
    const struct { const char* Part; const char* Expanded; } cases[] = {
        { "&f", "Recipes" },
        { "Page &p", "Page 3" },
        { "Printed &d &t", "Printed 21/12/2026 08:30:00" },
        { "50% &&more", "50% &more" },
        { "End&", "End" },
        { "&x", "x" },
        { "&D&P", "DP" },                         // lower case only
        { "&l&c", "lc" },                         // section codes inside a part are letters
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(ExpandBorderPart(c.Part, "Recipes", 3, clock), c.Expanded) << c.Part;
}

TEST(PageDecorations, TheLocalClockGivesShortTexts)
{
    const std::string date = LocalClock().ShortDate();
    EXPECT_FALSE(date.empty());
    EXPECT_LE(date.size(), 127u);
    EXPECT_LE(LocalClock().Time().size(), 47u);
}

} // namespace
