/*
 * Checks the validators behind the dialog's edit fields. One tests characters against a set; the
 * other builds on that for whole numbers within limits. IsValidInput judges text still being
 * typed, so an empty field passes there, while IsValid judges the finished value and refuses it.
 */
#include "settings/TRangeValidator.h"

#include <gtest/gtest.h>

#include "frontend/TKScriptedDesktop.h"

namespace {

TEST(TFilterValidator, CharacterSetWithRangesAndLiteralDash)
{
    // A dash between two characters makes a range; the last one has nothing after it and stands
    // for itself.
    const TFilterValidator filter("0-9.+-");
    EXPECT_TRUE(filter.IsValidInput("+12.5-"));
    EXPECT_FALSE(filter.IsValidInput("1,5"));
    EXPECT_FALSE(filter.IsValidInput("1e3"));
    EXPECT_TRUE(filter.IsValidInput(""));
    const TFilterValidator letters("a-cX");
    EXPECT_TRUE(letters.IsValid("abcX"));
    EXPECT_FALSE(letters.IsValid("d"));
}

TEST(TRangeValidator, AcceptsWholeNumbersWithinItsRange)
{
    const TRangeValidator period(1, 30);
    // clang-format off
    const std::pair<const char*, bool> cases[] = {
        { "1", true }, { "30", true }, { "+15", true }, { " 15", false }, { "0", false }, { "31", false },
        { "", false }, { "+", false }, { "-1", false }, { "99999999999", false }, { "1.5", false },
    };
    // clang-format on
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(period.IsValid(text), valid) << text;
    EXPECT_FALSE(period.IsValidInput("-")); // no minus for a range that stays above zero
    EXPECT_TRUE(TRangeValidator(-5, 5).IsValid("-5"));
    // Read does not refuse: numbers too large for 32 bits stop at the limit, and trailing letters
    // end the number.
    EXPECT_EQ(TRangeValidator::Read("-99999999999"), INT32_MIN);
    EXPECT_EQ(TRangeValidator::Read("12abc"), 12);

    TKScriptedDesktop desktop;
    TRangeValidator(5, 95).Error(desktop);
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, "Value is not in the range 5 to 95.");
    // The mask picks the icon out of the flags, so the button choice is left open.
    EXPECT_EQ(desktop.Messages[0].Flags & MB_ICONMASK, MB_ICONEXCLAMATION);
}

} // namespace
