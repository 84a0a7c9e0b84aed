#include "shell/view/NoteTools.h"

#include <gtest/gtest.h>

TEST(NoteToolsTest, FillTextJoinsParagraphLines)
{
    // clang-format off
    const struct { const char* In; const char* Out; } cases[] = {
        { "a\r\nb", "a b" },
        { "a\r\n", "a\r\n" },                                   // a final break stays
        { "a\r\nb\r\n\r\nc\r\n  d", "a b\r\nc\r\n  d" },        // the worked example
        { "a\r\n\tb", "a\r\n\tb" },                             // an indented line keeps its break
        { "a\r\n\r\n\r\nb", "a\r\n b" },                    // the second empty line joins
        { "a\r\n\xE9", "a \xE9" },                              // bytes above 127 are not blank
        { "", "" },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(FillText(c.In), c.Out) << c.In;
}

TEST(NoteToolsTest, TimestampUsesTheFixedPatternAndEnglishMonths)
{
    std::tm t {};
    t.tm_mday = 5;
    t.tm_mon = 2;
    t.tm_year = 96;
    t.tm_hour = 14;
    t.tm_min = 7;
    EXPECT_EQ(TimestampText(t), "05-Mar-96 14:07 - ");
    t.tm_year = 124;
    t.tm_mon = 11;
    t.tm_hour = 0;
    EXPECT_EQ(TimestampText(t), "05-Dec-24 00:07 - ");
}
