/*
 * Checks the line diff in three parts: the edit script, the hunks printed from it and the
 * splitting of a text into lines. Random pairs of texts test the script against a simple
 * table-based reference, and fixed examples pin down the unified format. Lines travel as string
 * views, so the strings behind them must outlive the script.
 */
#include "tools/velctl/LineDiff.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

void PutPlain(std::string& out, std::string_view line)
{
    out += line;
}

std::vector<std::string_view> Views(const std::vector<std::string>& lines)
{
    // The views point into the caller's strings, so passing a temporary whose views are kept would
    // leave them dangling.
    return { lines.begin(), lines.end() };
}

std::string Unified(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    const std::vector<std::string_view> av = Views(a), bv = Views(b);
    std::string out;
    // The 3 is the number of unchanged lines kept around a change, as in diff -u.
    AppendHunks(out, DiffLines(av, bv), 3, PutPlain);
    return out;
}

std::vector<std::string> Numbers(int from, int to)
{
    std::vector<std::string> lines;
    for (int i = from; i <= to; ++i)
        lines.push_back(std::to_string(i));
    return lines;
}

size_t LongestCommon(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // t[i][j] is the longest common subsequence of a from i on and b from j on. The extra row and
    // column stay 0 for the empty tails, and filling from the end means the entries needed are
    // ready.
    std::vector<std::vector<size_t>> t(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
    return t[0][0];
}

// Every script must rebuild both sides and be as short as the longest common subsequence
// allows; random texts over three lines find the off-by-one in a middle-snake search.
TEST(LineDiff, ScriptIsAShortestEditOfBothSides)
{
    std::mt19937 random(7);
    // Lengths from 0 bring in empty sides, and three letters make many equal lines. The fixed seed
    // makes a failing round repeatable.
    std::uniform_int_distribution<int> length(0, 24), letter(0, 2);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string> a(static_cast<size_t>(length(random))),
            b(static_cast<size_t>(length(random)));
        for (std::string& line : a)
            line = std::string(1, static_cast<char>('a' + letter(random)));
        for (std::string& line : b)
            line = std::string(1, static_cast<char>('a' + letter(random)));
        const std::vector<std::string_view> av = Views(a), bv = Views(b);
        std::vector<std::string> rebuiltA, rebuiltB;
        size_t edits = 0;
        for (const TEditLine& e : DiffLines(av, bv)) {
            if (e.Edit != TLineEdit::Added)
                rebuiltA.emplace_back(e.Line);
            if (e.Edit != TLineEdit::Removed)
                rebuiltB.emplace_back(e.Line);
            edits += e.Edit != TLineEdit::Same;
        }
        ASSERT_EQ(rebuiltA, a) << "round " << round;
        ASSERT_EQ(rebuiltB, b) << "round " << round;
        // Each common line saves one removal and one addition. For a,b against a,c that is 2 + 2 -
        // 2*1 = 2 edits: b out, c in.
        ASSERT_EQ(edits, a.size() + b.size() - 2 * LongestCommon(a, b)) << "round " << round;
    }
}

TEST(LineDiff, HunksAsDiffUPrintsThem)
{
    std::vector<std::string> changed = Numbers(1, 20);
    changed[4] = "five";
    EXPECT_EQ(
        Unified(Numbers(1, 20), changed), "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n");
    // Changes six lines apart share a hunk; seven apart they do not.
    changed[11] = "twelve";
    // The first header opens the output with no line break before it, so this finds only a second
    // hunk.
    EXPECT_EQ(Unified(Numbers(1, 20), changed).find("\n@@"), std::string::npos);
    changed[11] = "12";
    changed[12] = "thirteen";
    EXPECT_EQ(Unified(Numbers(1, 20), changed),
        "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"
        "@@ -10,7 +10,7 @@\n 10\n 11\n 12\n-13\n+thirteen\n 14\n 15\n 16\n");
    EXPECT_EQ(Unified({}, { "x", "y" }), "@@ -0,0 +1,2 @@\n+x\n+y\n");
    EXPECT_EQ(Unified(Numbers(1, 3), Numbers(1, 2)), "@@ -1,3 +1,2 @@\n 1\n 2\n-3\n");
    EXPECT_EQ(Unified(Numbers(1, 3), Numbers(1, 3)), "");
}

TEST(LineDiff, TextLinesSplitAtCrLf)
{
    using TLines = std::vector<std::string_view>;
    EXPECT_EQ(TextLines(""), TLines {});
    EXPECT_EQ(TextLines("a"), TLines { "a" });
    EXPECT_EQ(TextLines("a\r\nb"), (TLines { "a", "b" }));
    // A line break at the end opens one more, empty line, while an empty text has no lines at all.
    // A lone LF does not split.
    EXPECT_EQ(TextLines("a\r\n"), (TLines { "a", "" }));
    EXPECT_EQ(TextLines("a\nb\r\n\r\nc"), (TLines { "a\nb", "", "c" }));
}

} // namespace
