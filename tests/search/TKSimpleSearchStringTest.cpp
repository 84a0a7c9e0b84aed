#include "search/TKSimpleSearchString.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/StringCase.h"
#include "settings/TKHistoryList.h"

namespace {

// Pos is -1 and Match empty when nothing is found. Forwards, Start is the lowest position a match
// may have; backwards, it is where a match must end at the latest: "abc" in "abcabc" from 5 gives
// 0, because the occurrence at 3 ends at 6.
struct TFindCase {
    const char* Pattern;
    const char* Text;
    int Start;
    int Flags;
    int Pos;
    const char* Match;
};

constexpr int IC = sfIgnoreCase;
constexpr int BW = sfBackward;
constexpr int WW = sfWholeWords;

// clang-format off
const TFindCase FindCases[] = {
    { "cat",  "concat cat",     0, WW,      7, "cat" },
    { "cat",  "concat cat",     0, 0,       3, "cat" },
    { "foo",  "foo_bar",        0, WW,      0, "foo" },
    { "foo",  "foo1 foo",       0, WW,      5, "foo" },
    { "foo",  "xéfooé",         0, WW,      3, "foo" },  // Windows-1252 letters beyond ASCII are not word characters
    { "abc",  "abcabc",         5, BW,      0, "abc" },
    { "abc",  "abcabc",         6, BW,      3, "abc" },
    { "abc",  "abcabc",         2, BW,     -1, "" },
    { "ab",   "abab",           2, BW,      0, "ab" },   // an occurrence ending at start counts
    { "ab",   "abab",          99, BW,      2, "ab" },
    { "cat",  "cat concat",    10, BW | WW, 0, "cat" },  // the rejected one's start bounds the next
    { "ABC",  "xabc",           0, IC,      1, "abc" },
    { "ABC",  "xabc",           0, 0,      -1, "" },
    { "abc",  "xxABCabc",       8, IC | BW, 5, "abc" },
    { "É",    "éÉ",             0, IC,      2, "É" },    // É does not find é
    { "[1]",  "a[1]",           0, IC,      1, "[1]" },  // no letters: exact path
    { "abc",  "abcabc",         1, 0,       3, "abc" },
    { "abc",  "abcabc",         4, 0,      -1, "" },
    { "abc",  "ab",             0, 0,      -1, "" },
    { "abc",  "abc",           -5, 0,       0, "abc" },
    { "abc",  "abc",            9, 0,      -1, "" },
};
// clang-format on

// Whole words where the text begins: the character at position 0 decides for a match at 1, a
// match at 0 has nothing before it; forwards and backwards, from every start that reaches it.
TEST(TKSimpleSearchString, WholeWordsAtTheFirstPositions)
{
    struct {
        const char* Text;
        int Pos; // -1: no whole word
    } const cases[] = {
        // clang-format off
        { "ab", 0 }, { "ab x", 0 }, { "ab_", 0 }, { "abc", -1 },
        { "xab", -1 }, { "1ab", -1 }, { " ab", 1 }, { "-ab", 1 }, { "\r\nab", 2 },
        // A character of two bytes before the match is read whole: a letter, and one that is no
        // word character (as every Windows-1252 letter beyond ASCII).
        { "\xCE\xB1" "ab", -1 }, { "\xC3\xA9" "ab", 2 },
        // clang-format on
    };
    for (const auto& c : cases) {
        const std::string text = c.Text;
        SCOPED_TRACE(text);
        TKSimpleSearchString pattern("ab");
        for (int start = 0; start <= std::max(c.Pos, 0); ++start)
            EXPECT_EQ(pattern.Find(text, start, WW), c.Pos) << "from " << start;
        const int end = static_cast<int>(text.size());
        for (int start = c.Pos < 0 ? 0 : c.Pos + 2; start <= end; ++start)
            EXPECT_EQ(pattern.Find(text, start, WW | BW), c.Pos) << "back from " << start;
        EXPECT_EQ(pattern.Find(text, 0, WW | IC), c.Pos);
    }
}

TEST(TKSimpleSearchString, FindTable)
{
    for (const TFindCase& c : FindCases) {
        TKSimpleSearchString pattern(c.Pattern);
        const int pos = pattern.Find(c.Text, c.Start, c.Flags);
        EXPECT_EQ(pos, c.Pos) << c.Pattern << " in " << c.Text << " from " << c.Start;
        EXPECT_EQ(pattern.GetMatchPos(), c.Pos);
        EXPECT_EQ(pattern.GetMatchText(), c.Match);
    }
}

// The vectorised paths test sixteen candidates per step: long texts with the match at every
// offset around the block edges, exact and in both cases, against a plain loop.
TEST(TKSimpleSearchString, VectorisedSearchAgreesWithScalarAtEveryOffset)
{
    for (const int flags : { 0, int(sfIgnoreCase) })
        for (size_t len = 1; len <= 5; ++len) {
            // From length 4 on the needle holds '@', which has no case, beside the letters.
            const std::string needle = std::string("kEy@x").substr(0, len);
            const char* placed = flags ? "KeY@X" : "kEy@x";
            for (size_t at = 0; at < 70; ++at) {
                std::string text(80, 'k');
                for (size_t i = 0; i < text.size(); i += 3)
                    text[i] = 'e';
                text.replace(at, len, placed, len);
                // The filler can match before the placed needle: ignoring case, "kE" is already
                // found at 2 in "ekkekk", so the expected position comes from this loop and not
                // from at.
                size_t expected = std::string::npos;
                for (size_t p = 0; p + len <= text.size() && expected == std::string::npos; ++p) {
                    bool eq = true;
                    for (size_t k = 0; k < len; ++k)
                        eq = eq
                            && (flags ? std::tolower(text[p + k]) == std::tolower(needle[k])
                                      : text[p + k] == needle[k]);
                    if (eq)
                        expected = p;
                }
                TKSimpleSearchString pattern(needle);
                EXPECT_EQ(pattern.Find(text, 0, flags), static_cast<int>(expected))
                    << needle << " at " << at << " flags " << flags;
            }
        }
}

TEST(TKSimpleSearchString, MatchesWholeNeedsTheWholeRest)
{
    TKSimpleSearchString pattern("abc");
    EXPECT_FALSE(pattern.MatchesWhole("ab", 0, 0));
    EXPECT_TRUE(pattern.GetMatchText().empty());
    EXPECT_FALSE(pattern.MatchesWhole("abcd", 0, 0));
    EXPECT_FALSE(pattern.MatchesWhole("ABC", 0, 0));
    // Whole-word and backward flags do not hinder the match; the case flag is the one that lets
    // "ABC" through, as the call above shows.
    EXPECT_TRUE(pattern.MatchesWhole("ABC", 0, sfIgnoreCase | sfWholeWords | sfBackward));
    EXPECT_EQ(pattern.GetMatchText(), "ABC");
    // From 1 on, "abc" is all that is left of "xabc", so the match covers the whole rest.
    EXPECT_TRUE(pattern.MatchesWhole("xabc", 1, 0));
    EXPECT_EQ(pattern.GetMatchText(), "abc");
}

// A case-insensitive search once changed how every history list compared, the recent files
// among them.
TEST(TKSimpleSearchString, SearchingChangesNoOtherComparison)
{
    TKSimpleSearchString pattern("a");
    for (const int flags : { int { sfIgnoreCase }, 0 }) {
        pattern.Find("A", 0, flags);
        pattern.MatchesWhole("A", 0, flags);
        TKHistoryList files(4, false);
        files.Add("/home/u/notes.vel");
        files.Add("/home/u/Notes.vel");
        EXPECT_EQ(files.Count(), 2u) << flags;
        TKHistoryList folding(4, false, TKHistoryList::TText::Bytes, TCaseMode::Insensitive);
        folding.Add("word");
        folding.Add("Word");
        EXPECT_EQ(folding.Count(), 1u) << flags;
    }
}

} // namespace

// Long ignore-case patterns are searched in lowered blocks: matches across a block's end, at
// the text's end and overlapping ones are all found, as a lowered std::string::find finds them.
TEST(TKSimpleSearchString, LongIgnoreCasePatternsFindWhatLoweredTextsHold)
{
    const auto lower = [](std::string s) {
        for (char& c : s)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        return s;
    };
    std::string unit = "Ab";
    for (int k = 0; k < 40; ++k)
        unit += k % 3 ? "aB" : "xY";
    for (const size_t length : { size_t { 64 }, size_t { 3000 }, size_t { 9000 } }) {
        std::string pattern;
        while (pattern.size() < length)
            pattern += unit;
        pattern.resize(length);
        std::string text = "Zz";
        while (text.size() < 5 * length + 20000)
            text += lower(unit) + (text.size() % 7 ? "ABAB" : "q");
        text += lower(pattern);
        TKSimpleSearchString search(pattern);
        const std::string lowered = lower(text), loweredPattern = lower(pattern);
        size_t expected = lowered.find(loweredPattern);
        for (int p = search.Find(text, 0, sfIgnoreCase); p >= 0 || expected != std::string::npos;
             p = search.Find(text, p + 1, sfIgnoreCase)) {
            ASSERT_EQ(static_cast<size_t>(p), expected) << length;
            expected = lowered.find(loweredPattern, expected + 1);
        }
    }
}
