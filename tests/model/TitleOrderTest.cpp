#include "model/TitleOrder.h"

#include <algorithm>
#include <string>
#include <vector>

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

// Orders by ICU's own English data, so no system locale is needed.
class TitleOrder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SelectTitleLocale("en_US.UTF-8")); }
    void TearDown() override { SelectTitleLocale(EnvironmentCollationLocale()); }
};

// clang-format off
const TCase Cases[] = {
    { "", "", 0 },
    { "", "a", -1 },                    // empty title first
    { "abc", "abc", 0 },
    { "abc", "ABD", -1 },               // letters decide before case
    { "Zebra", "apple", 1 },
    { "abc", "Abc", -1 },               // same letters: lower case first
    { "aBc", "abC", 1 },                // the first differing letter decides
    { "ab", "abc", -1 },
    { "AB", "abc", -1 },                // a prefix sorts first whatever its case
    { "\xC3\x89mile", "Zeta", -1 },         // Émile among the e's, not after z
    { "\xC3\x89mile", "Emma", -1 },
    { "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", -1 },   // été before ÉTÉ
    { "ete", "\xC3\xA9t\xC3\xA9", -1 },         // the accent after the bare letter...
    { "Ete", "\xC3\xA9t\xC3\xA9", -1 },         // ...and before case
    { "\xC5\xA0", "\xC5\xA1", 1 },              // Š after š
    { "\xC5\xA1" "a", "ta", -1 },           // š among the s's
    { "\xC3\xBF", "z", -1 },                // ÿ among the y's
    { "a1", "a2", -1 },
    { "a2", "a10", 1 },                 // digits compare one by one
    { "x\x01y", "xy", -1 },             // an ignorable control: bytes decide, the order is total
};
// clang-format on

TEST_F(TitleOrder, ComparesLettersThenAccentsThenCaseThenBytes)
{
    for (const auto& c : Cases) {
        EXPECT_EQ(Sign(CompareTitles(c.A, c.B)), c.Expected) << c.A << " vs " << c.B;
        EXPECT_EQ(Sign(CompareTitles(c.B, c.A)), -c.Expected) << c.B << " vs " << c.A;
    }
}

TEST_F(TitleOrder, OnlyIdenticalTitlesCompareEqual)
{
    // Every byte value on its own and after a letter: a total order, antisymmetric.
    std::vector<std::string> titles;
    for (int b = 1; b < 256; ++b) {
        titles.push_back(std::string(1, static_cast<char>(b)));
        titles.push_back("a" + std::string(1, static_cast<char>(b)));
    }
    std::sort(titles.begin(), titles.end(),
        [](const std::string& x, const std::string& y) { return CompareTitles(x, y) < 0; });
    for (size_t i = 1; i < titles.size(); ++i) {
        EXPECT_LT(CompareTitles(titles[i - 1], titles[i]), 0) << i;
        EXPECT_GT(CompareTitles(titles[i], titles[i - 1]), 0) << i;
    }
}

TEST_F(TitleOrder, FollowsTheChosenLocale)
{
    // Swedish puts ö after z; German and the root order keep it with o.
    ASSERT_TRUE(SelectTitleLocale("sv_SE.UTF-8"));
    EXPECT_GT(CompareTitles("\xC3\xB6l", "zebra"), 0);
    ASSERT_TRUE(SelectTitleLocale("de_DE.ISO-8859-1@euro"));
    EXPECT_LT(CompareTitles("\xC3\xB6l", "zebra"), 0);
    for (const char* root : { "C", "POSIX", "", "C.UTF-8" }) {
        ASSERT_TRUE(SelectTitleLocale(root)) << root;
        EXPECT_LT(CompareTitles("\xC3\xB6l", "zebra"), 0) << root;
        EXPECT_LT(CompareTitles("\xC3\x89mile", "Zeta"), 0) << root;
    }
}

// Letters of other scripts keep their alphabet's order and their case rule.
TEST_F(TitleOrder, OrdersOtherScriptsByTheirAlphabets)
{
    ASSERT_TRUE(SelectTitleLocale("C"));
    EXPECT_LT(CompareTitles("\xCE\xB1", "\xCE\xB2"), 0); // alpha before beta
    EXPECT_GT(
        CompareTitles("\xCE\xB1\xCF\x89", "\xCE\x91\xCE\xB2"), 0); // letters decide before case
    EXPECT_LT(CompareTitles("\xCE\xB1", "\xCE\x91"), 0); // lower case first
    EXPECT_LT(CompareTitles("\xD0\xB0", "\xD0\xB1"), 0); // Cyrillic a before be
    EXPECT_LT(CompareTitles("z", "\xCE\xB1"), 0); // Latin before Greek in the root order
}

TEST_F(TitleOrder, SortKeysOrderAsTheComparisonDoes)
{
    // Keys compared as bytes, then the titles as bytes, must agree with CompareTitles on every
    // pair: the table's titles and every byte value after a letter.
    std::vector<std::string> titles;
    for (const auto& c : Cases) {
        titles.push_back(c.A);
        titles.push_back(c.B);
    }
    for (int b = 1; b < 256; ++b)
        titles.push_back("a" + std::string(1, static_cast<char>(b)) + "b");
    // Greek, Cyrillic, a combining accent, an emoji, CJK, and bytes that are not UTF-8.
    for (const char* t : { "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xAE", "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xAE",
             "\xD0\xBC\xD0\xB8\xD1\x80", "e\xCC\x81t\xC3\xA9", "\xC3\xA9t\xC3\xA9",
             "\xF0\x9F\x98\x80", "\xE6\x97\xA5\xE6\x9C\xAC", "a\xFF", "a\xE9", "a\xC3" })
        titles.push_back(t);
    const auto keyed = [](const std::string& x, const std::string& y) {
        const int order = TitleSortKey(x).compare(TitleSortKey(y));
        return order ? Sign(order) : Sign(x.compare(y));
    };
    for (const std::string& x : titles)
        for (const std::string& y : titles)
            ASSERT_EQ(keyed(x, y), Sign(CompareTitles(x, y))) << x << " vs " << y;
}

} // namespace
