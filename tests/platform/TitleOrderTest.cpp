#include "platform/TitleOrder.h"

#include <gtest/gtest.h>

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

struct TCase {
    const char* A;
    const char* B;
    int Expected;
};

// clang-format off
const TCase Cases[] = {
    { "", "", 0 },
    { "", "a", -1 },                 // empty title first
    { "abc", "abc", 0 },
    { "abc", "ABD", -1 },            // letters decide before case
    { "Zebra", "apple", 1 },
    { "abc", "Abc", -1 },            // same letters: lower case first
    { "aBc", "abC", 1 },             // the first differing letter decides
    { "ab", "abc", -1 },
    { "AB", "abc", -1 },             // a prefix sorts first whatever its case
    { "\xE9t\xE9", "\xC9T\xC9", -1 }, // accented letters fold: été before ÉTÉ
    { "\xE9", "\xC9", -1 },
    { "\x8A", "\x9A", 1 },           // Š after š
    { "\xD7", "\xF7", -1 },          // × and ÷ have no case
    { "a1", "a2", -1 },
};
// clang-format on

TEST(TitleOrder, ComparesLettersFirstThenCase)
{
    for (const auto& c : Cases) {
        EXPECT_EQ(Sign(CompareTitles(c.A, c.B)), c.Expected) << c.A << " vs " << c.B;
        EXPECT_EQ(Sign(CompareTitles(c.B, c.A)), -c.Expected) << c.B << " vs " << c.A;
    }
}

TEST(TitleOrder, BytesAboveAsciiCompareUnsigned)
{
    EXPECT_LT(CompareTitles("z", "\xFF"), 0);
    EXPECT_GT(CompareTitles("\x80", "a"), 0);
}

} // namespace
