/*
 * Tests regular expression search layer by layer: the compiler's errors and sizes, the pattern
 * object that callers use, the thread-list matcher, and the automaton. Tables pin down single
 * rules, while random expressions and texts are compared with two slow reference matchers written
 * here. MatchHere reads bytes and returns the one preferred end; AllEnds reads whole characters
 * and collects every possible end. The random generators have fixed seeds, so a failing case comes
 * back on the next run. The last tests cover walks over all starts and texts long enough to defeat
 * backtracking.
 */
#include "search/TKRegexSearchString.h"

#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/TKScriptedDesktop.h"
#include "platform/TextScan.h"
#include "resources/TextIds.h"
#include "search/RegexDfa.h"
#include "search/RegexMatcher.h"
#include "search/RegexProgram.h"
#include "search/SearchOptions.h"

namespace {

// Error 0 means the expression compiles, and only then is Cells compared. By the table, an
// ordinary byte takes 1 cell, a closure 1 more and a class 17, with 127 as the most allowed. So
// "[a]*" takes 18, and 109 further bytes reach 127 exactly, while 110 are refused.
struct TCompileCase {
    std::string Pattern;
    unsigned Error;
    int Cells;
};

// clang-format off
const TCompileCase CompileCases[] = {
    { "",                               IdsIllegalRegex, 0 },
    { "*a",                             IdsIllegalRegex, 0 },
    { "+a",                             IdsIllegalRegex, 0 },
    { "?",                              IdsIllegalRegex, 0 },
    { "\\x",                            IdsIllegalRegex, 0 },  // \x alone is byte 0, which ends the expression
    { "a**",                            IdsRegexError,   0 },
    { "a+?",                            IdsRegexError,   0 },
    { "^*",                             IdsRegexError,   0 },
    { std::string(128, 'a'),            IdsRegexError,   0 },
    { std::string(127, 'a'),            0,               127 },
    { "a*",                             0,               2 },
    { "^a$",                            0,               3 },
    { "[abc]",                          0,               17 },
    { "[a]*" + std::string(109, 'b'),   0,               127 },
    { "[a]*" + std::string(110, 'b'),   IdsRegexError,   0 },
    { "a\\xgbbb",                       0,               1 },  // the zero byte ends the expression there
    { "$*",                             0,               2 },  // '$' not last is an ordinary byte
    { "\\",                             0,               1 },
};
// clang-format on

TEST(TRegexCompiler, MessagesAndCells)
{
    for (const TCompileCase& c : CompileCases) {
        TRegexProgram program;
        EXPECT_EQ(CompileRegex(c.Pattern, program), c.Error) << c.Pattern;
        // The size of a program that failed to compile is not part of the contract, so it is left
        // unchecked.
        if (c.Error == 0) {
            EXPECT_EQ(program.Cells, c.Cells) << c.Pattern;
        }
    }
}

TEST(TKRegexSearchString, InvalidPatternHoldsItsErrorShowsItOnceAndNeverMatches)
{
    TKScriptedDesktop desktop;
    TKRegexSearchString pattern("a**");
    EXPECT_FALSE(pattern.IsValid());
    EXPECT_EQ(pattern.CompileResult().TextId, IdsRegexError);
    EXPECT_TRUE(desktop.Messages.empty()); // compiling shows nothing; the caller decides
    ShowPatternError(desktop, pattern);
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, "Error with regular expression");
    EXPECT_EQ(desktop.Messages[0].Flags, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(desktop.Beeps, (std::vector<int> { MB_ICONEXCLAMATION }));
    // Even a text identical to the expression is not found: an invalid pattern does not fall back
    // to a literal search.
    EXPECT_EQ(pattern.Find("a**", 0, 0), -1);
    EXPECT_FALSE(pattern.MatchesWhole("a", 0, 0));
    EXPECT_EQ(pattern.GetPattern(), "a**");

    TKRegexSearchString good("a");
    EXPECT_TRUE(good.IsValid());
    // A valid pattern shows nothing, so the count stays at the one message from before.
    ShowPatternError(desktop, good);
    EXPECT_EQ(desktop.Messages.size(), 1u);
}

// Pos tells a failed search from a zero-length match, since Match is empty for both: "b*" in "abb"
// gives 0, a failure gives -1. The simple-search tests have a type of the same name, and the
// unnamed namespace keeps the two apart.
struct TFindCase {
    const char* Pattern;
    const char* Text;
    int Start;
    int Flags;
    int Pos;
    const char* Match;
};

// clang-format off
const TFindCase FindCases[] = {
    { "ab*c",       "xac",            0, 0,            1, "ac" },
    { "ab+c",       "xac",            0, 0,           -1, "" },
    { "ab+c",       "xabbbc",         0, 0,            1, "abbbc" },
    { "^b",         "abc",            1, 0,            1, "b" },   // '^' holds at the search start
    { "^a",         "bab",            0, 0,           -1, "" },
    { "x?x",        "x",              0, 0,           -1, "" },   // '?' never gives its byte back
    { "x?x",        "xx",             0, 0,            0, "xx" },
    { "a*ab",       "aaab",           0, 0,            0, "aaab" }, // '*' gives back one at a time
    { "a.*b",       "a1b2b\nb",       0, 0,            0, "a1b2b" }, // '.' stops at a line feed
    { "[c-a]+",     "xcbad",          0, 0,            1, "cba" },
    { "[^a-z]",     "abc1",           0, 0,            3, "1" },
    { "[^a]",       "a\n",            0, 0,            1, "\n" },
    { "[-a]+",      "x-a-",           0, 0,            1, "-a-" },
    { "[a\\]]+",    "x]a]",           0, 0,            1, "]a]" },
    { "[ab",        "xxb",            0, 0,            2, "b" },   // an open class runs to the end
    { "[é]",        "i",              0, 0,           -1, "" },    // a member is a character, not a byte less 128
    { "[i]",        "é",              0, 0,           -1, "" },
    { "[é-ë]+",     "iéêëì",          0, 0,            1, "éêë" },
    { "été",        "l'été",          0, 0,            2, "été" },
    { "abc$",       "abc\r\nabc",     0, 0,            5, "abc" },  // CR comes before the line feed
    { "abc$",       "abc\nx",         0, 0,            0, "abc" },
    { "a$b",        "a$b",            0, 0,            0, "a$b" },
    { "a^b",        "a^b",            0, 0,            0, "a^b" },
    { "\\x41\\101\\^A\\t\\S", "AA\x01\t ", 0, 0,       0, "AA\x01\t " },
    { "\\x414",     "\x14",           0, 0,            0, "\x14" }, // low 8 bits of three digits
    { "\\.\\*",     "a.*",            0, 0,            1, ".*" },
    { "a\\",        "a\\",            0, 0,            0, "a\\" },
    { "ab*",        "xabbb",          2, 0,            -1, "" },
    { "b*",         "abb",            0, 0,            0, "" },    // a zero-length match
    { "b*",         "abb",            1, 0,            1, "bb" },
    { "$",          "ab",             0, 0,            2, "" },
    { "ab",         "ab",             0, sfBackward,   -1, "" },
    { "ab",         "ab",             0, sfIgnoreCase, -1, "" },
    { "ab",         "ab",             0, sfWholeWords, -1, "" },
    { "AB",         "ab",             0, 0,            -1, "" },
};
// clang-format on

TEST(TKRegexSearchString, FindTable)
{
    for (const TFindCase& c : FindCases) {
        TKRegexSearchString pattern(c.Pattern);
        ASSERT_TRUE(pattern.IsValid()) << c.Pattern;
        // Find must come first: the position and text checked after it are what this call left in
        // the pattern.
        EXPECT_EQ(pattern.Find(c.Text, c.Start, c.Flags), c.Pos) << c.Pattern << " in " << c.Text;
        EXPECT_EQ(pattern.GetMatchPos(), c.Pos);
        EXPECT_EQ(pattern.GetMatchText(), c.Match) << c.Pattern << " in " << c.Text;
    }
}

TEST(TKRegexSearchString, MatchesWholeOnlyWhenTheLeftmostMatchSpansTheRest)
{
    TKRegexSearchString pattern("ab*");
    // Find fails when given sfBackward, but MatchesWhole has no direction to follow and still
    // matches.
    EXPECT_TRUE(pattern.MatchesWhole("abbb", 0, sfBackward));
    EXPECT_EQ(pattern.GetMatchText(), "abbb");
    // The match stops before the 'x', so it does not span the rest. The failure also clears the
    // "abbb" kept from the success above.
    EXPECT_FALSE(pattern.MatchesWhole("abbbx", 0, 0));
    EXPECT_TRUE(pattern.GetMatchText().empty());
    // From 0 the match would begin at 1, which leaves the 'x' uncovered; from 1 it covers
    // everything that remains.
    EXPECT_FALSE(pattern.MatchesWhole("xab", 0, 0));
    EXPECT_TRUE(pattern.MatchesWhole("xab", 1, 0));
}

// The straightforward backtracking reading of the matching rules, to check the thread-list
// matcher against on small random cases.
bool MatchHere(
    const TRegexProgram& p, size_t i, std::string_view t, size_t pos, size_t start, size_t& end)
{
    // Only a complete match writes end, so the caller's value is untouched when the result is
    // false.
    if (i == p.Elements.size()) {
        end = pos;
        return true;
    }
    const TRegexElement& e = p.Elements[i];
    // '^' holds only where the search began, not at the beginning of the text or after a line
    // feed. That is why start is passed down unchanged.
    if (e.Op == TRegexOp::StartAnchor)
        return pos == start && MatchHere(p, i + 1, t, pos, start, end);
    // '$' also holds in front of a line feed, and it consumes nothing.
    if (e.Op == TRegexOp::EndAnchor)
        return (pos == t.size() || t[pos] == '\n') && MatchHere(p, i + 1, t, pos, start, end);
    // The length test comes first, as pos may equal the text's size. The cast keeps bytes of 128
    // and more from turning negative.
    const bool here = pos < t.size() && e.Matches(static_cast<unsigned char>(t[pos]));
    switch (e.Closure) {
    case TRegexClosure::None:
        return here && MatchHere(p, i + 1, t, pos + 1, start, end);
    case TRegexClosure::Optional:
        // A byte that matches is taken and never given back. For "x?x" on "x", the optional
        // element takes the only byte and the second 'x' fails.
        return MatchHere(p, i + 1, t, here ? pos + 1 : pos, start, end);
    default:
        break;
    }
    // Counts the longest run the element can take; the loop below then gives bytes back one at a
    // time.
    size_t k = 0;
    while (pos + k < t.size() && e.Matches(static_cast<unsigned char>(t[pos + k])))
        ++k;
    const size_t least = e.Closure == TRegexClosure::Plus ? 1 : 0;
    // The test compares before it decrements, so the body sees j from k down to least, and the
    // unsigned counter is not used after it passes 0. For "a*ab" on "aaab", k is 3: j = 3 fails
    // because an 'a' is needed where the 'b' stands, and j = 2 succeeds with end 4. For '+' with k
    // = 0 the body never runs.
    for (size_t j = k + 1; j-- > least;) {
        if (MatchHere(p, i + 1, t, pos + j, start, end))
            return true;
    }
    return false;
}

TEST(TRegexMatcher, AgreesWithBacktrackingOnRandomCases)
{
    // Two-byte atoms give the required-literal filter something to find; texts of up to 70
    // bytes take the candidate scan through its sixteen-byte steps.
    const char* atoms[] = { "a", "b", ".", "[ab]", "[^a]", "\\n", "ab", "[b-c]" };
    // The empty string appears twice, so two atoms in five on average carry no closure.
    const char* closures[] = { "", "", "*", "+", "?" };
    std::mt19937 random(7);
    TRegexMatcher matcher;
    for (int round = 0; round < 8000; ++round) {
        std::string expression = random() % 4 == 0 ? "^" : "";
        const int atomCount = 1 + static_cast<int>(random() % 5);
        for (int k = 0; k < atomCount; ++k) {
            expression += atoms[random() % std::size(atoms)];
            expression += closures[random() % 5];
        }
        if (random() % 4 == 0)
            expression += "$";
        std::string text;
        // Odd rounds use short texts of 0 to 8 bytes, even rounds texts of 0 to 70.
        const int length = static_cast<int>(random() % (round % 2 ? 9 : 71));
        for (int k = 0; k < length; ++k)
            text += "abc\n"[random() % 4];
        // The start may equal the text's size, so searches of an empty rest are covered too.
        const size_t start = random() % (text.size() + 1);

        TRegexProgram program;
        // An atom is followed by at most one closure and '^' by none, so every generated
        // expression must compile.
        ASSERT_EQ(CompileRegex(expression, program), 0u) << expression;
        std::optional<TRegexMatcher::TMatch> expected;
        // Trying starts from left to right gives the leftmost match. s also takes the value
        // text.size(), where a zero-length match or '$' can still hold. The original start is
        // passed along so that '^' does not hold at later positions.
        for (size_t s = start; s <= text.size() && !expected; ++s) {
            size_t end = 0;
            if (MatchHere(program, 0, text, s, start, end))
                expected = TRegexMatcher::TMatch { s, end };
        }
        const auto got = matcher.Search(program, text, start);
        ASSERT_EQ(got.has_value(), expected.has_value()) << expression << " in " << text;
        if (got) {
            EXPECT_EQ(got->Pos, expected->Pos) << expression << " in " << text;
            EXPECT_EQ(got->End, expected->End) << expression << " in " << text;
        }
        // With StartOnly just the position is compared; the end is not promised.
        const auto startOnly = matcher.Search(program, text, start, TRegexBounds::StartOnly);
        ASSERT_EQ(startOnly.has_value(), expected.has_value()) << expression << " in " << text;
        if (startOnly)
            EXPECT_EQ(startOnly->Pos, expected->Pos) << expression << " in " << text;
        // Walking on from just past each start, as counting does: where the steps read much
        // again, the starts come from the backward pass.
        std::vector<size_t> walked, starts;
        // Walking is on only while one program is stepped through one unchanged text. It must be
        // off before the next round gives the same matcher another program and text.
        matcher.SetWalking(true);
        // Each step begins one past the last start, so overlapping matches count. A match at the
        // very end makes the next search begin at size + 1, which must find nothing.
        for (auto m = startOnly; m;
             m = matcher.Search(program, text, m->Pos + 1, TRegexBounds::StartOnly))
            walked.push_back(m->Pos);
        matcher.SetWalking(false);
        // Repeats the walk with the reference. Here from is also the start passed on, because '^'
        // holds anew where each search begins. For "a*" on "aab" from 0, the starts are 0, 1, 2
        // and 3.
        for (size_t from = start; from <= text.size();) {
            std::optional<size_t> found;
            for (size_t s = from; s <= text.size() && !found; ++s) {
                size_t end = 0;
                if (MatchHere(program, 0, text, s, from, end))
                    found = s;
            }
            if (!found)
                break;
            starts.push_back(*found);
            from = *found + 1;
        }
        EXPECT_EQ(walked, starts) << expression << " in " << text;
    }
}

// Every end a match begun at pos can have, by the same rules read over units; memo marks the
// (element, position) pairs already followed.
void AllEnds(const TRegexProgram& p, size_t i, std::string_view t, size_t pos, size_t start,
    std::vector<char>& memo, std::set<size_t>& ends)
{
    // One row for each element plus one for the finished state, each with size + 1 positions. For
    // a text of 3 bytes, element 2 at position 1 is entry 2 * 4 + 1 = 9. The marks hold for one
    // starting position only, so callers pass a fresh memo each time.
    char& done = memo[i * (t.size() + 1) + pos];
    if (done)
        return;
    // Marked before going deeper, so each pair is expanded once and the work stays within the size
    // of the memo.
    done = 1;
    if (i == p.Elements.size()) {
        ends.insert(pos);
        return;
    }
    const TRegexElement& e = p.Elements[i];
    if (e.Op == TRegexOp::StartAnchor) {
        if (pos == start)
            AllEnds(p, i + 1, t, pos, start, memo, ends);
        return;
    }
    if (e.Op == TRegexOp::EndAnchor) {
        if (pos == t.size() || t[pos] == '\n')
            AllEnds(p, i + 1, t, pos, start, memo, ends);
        return;
    }
    // Gives the position after the character at a position, or nothing at the text's end or when
    // the element does not match. It steps by the decoded length, so "é" advances by 2 bytes.
    const auto next = [&](size_t at) -> std::optional<size_t> {
        if (at >= t.size())
            return std::nullopt;
        const TTextUnit u = DecodeUnit(t, at);
        return e.Matches(u.Value) ? std::optional<size_t>(at + u.Length) : std::nullopt;
    };
    // Same rule as in MatchHere: an optional element is skipped only when it cannot match.
    if (e.Closure == TRegexClosure::None || e.Closure == TRegexClosure::Optional) {
        const auto after = next(pos);
        if (after)
            AllEnds(p, i + 1, t, *after, start, memo, ends);
        else if (e.Closure == TRegexClosure::Optional)
            AllEnds(p, i + 1, t, pos, start, memo, ends);
        return;
    }
    // Only '*' may take nothing. '+' goes straight to the loop below, which requires at least one
    // match.
    if (e.Closure == TRegexClosure::Star)
        AllEnds(p, i + 1, t, pos, start, memo, ends);
    // Goes on after every possible number of repeats and not just the longest, since the automaton
    // is checked for its earliest end.
    for (auto at = next(pos); at; at = next(*at))
        AllEnds(p, i + 1, t, *at, start, memo, ends);
}

// The automaton against the reference: whether a match exists, its earliest end, and a bound
// at or before the leftmost match; with the default cache and one so small it is flushed often.
TEST(TRegexDfa, AgreesWithTheReferenceOnRandomCases)
{
    const char* atoms[]
        = { "a", "é", ".", "[aé]", "[^a]", "\\n", "aé", "[b-c]", "[α-ω]", "β", "[^βé]" };
    const char* closures[] = { "", "", "*", "+", "?" };
    // The lone byte \xCE begins a two-byte character that may never be completed, so the texts
    // also contain malformed sequences.
    const char* letters[] = { "a", "b", "c", "\n", "é", "β", "\xCE", "ω" };
    std::mt19937 random(11);
    TRegexDfa roomy, cramped;
    cramped.SetCacheLimits(3, 1 << 30);
    for (int round = 0; round < 6000; ++round) {
        std::string expression = random() % 4 == 0 ? "^" : "";
        const int atomCount = 1 + static_cast<int>(random() % 5);
        for (int k = 0; k < atomCount; ++k) {
            expression += atoms[random() % std::size(atoms)];
            expression += closures[random() % 5];
        }
        if (random() % 4 == 0)
            expression += "$";
        std::string text;
        const int length = static_cast<int>(random() % (round % 2 ? 9 : 50));
        for (int k = 0; k < length; ++k)
            text += letters[random() % std::size(letters)];
        // Moves the random offset to the beginning of a character, because the reference below
        // steps by whole characters from there.
        const size_t start = UnitStartAtOrAfter(text, random() % (text.size() + 1));

        TRegexProgram program;
        ASSERT_EQ(CompileRegex(expression, program), 0u) << expression;
        std::optional<size_t> leftmost, earliestEnd;
        // At the text's end there is nothing to decode, so s moves on by one just to finish the
        // loop after the empty rest has been tried.
        for (size_t s = start; s <= text.size();
             s = s < text.size() ? s + DecodeUnit(text, s).Length : s + 1) {
            // An anchored expression can match only at the search start, so later positions need
            // no trial.
            if (program.Anchored && s != start)
                break;
            std::vector<char> memo((program.Elements.size() + 1) * (text.size() + 1), 0);
            std::set<size_t> ends;
            AllEnds(program, 0, text, s, start, memo, ends);
            if (ends.empty())
                continue;
            leftmost = leftmost ? leftmost : s;
            // The minimum is taken over all starts, not just the leftmost, because the scan
            // reports the first end that any match reaches. No end lies beyond text.size(), so
            // that serves as the initial value.
            earliestEnd = std::min(earliestEnd.value_or(text.size()), *ends.begin());
        }
        // Where a match begins, '^' taken to hold there: what the backward pass marks.
        std::vector<uint64_t> expectedStarts((text.size() - start) / 64 + 1, 0);
        // Unlike the loop above, this one does not stop early for an anchored expression, since
        // each position is treated as its own search start.
        for (size_t s = start; s <= text.size();
             s = s < text.size() ? s + DecodeUnit(text, s).Length : s + 1) {
            std::vector<char> memo((program.Elements.size() + 1) * (text.size() + 1), 0);
            std::set<size_t> ends;
            AllEnds(program, 0, text, s, s, memo, ends);
            // Bit n stands for position start + n. With start 5, a match beginning at 70 has n =
            // 65, which is bit 1 of word 1. The extra word in the vector's size leaves room for
            // the position at the text's end.
            if (!ends.empty())
                expectedStarts[(s - start) / 64] |= uint64_t { 1 } << ((s - start) % 64);
        }
        // Both automata serve every round, so each keeps meeting new programs, and the cache size
        // must not change an answer.
        for (TRegexDfa* dfa : { &roomy, &cramped }) {
            std::vector<uint64_t> marked;
            ASSERT_TRUE(dfa->MarkStarts(program, text, start, marked));
            EXPECT_EQ(marked, expectedStarts) << expression << " in " << text << " from " << start;
            const TRegexDfa::TScan scan = dfa->Scan(program, text, start);
            ASSERT_FALSE(scan.GaveUp);
            ASSERT_EQ(scan.Found, leftmost.has_value()) << expression << " in " << text;
            if (scan.Found) {
                // The end must be exact, but From is only a bound. Anywhere between the search
                // start and the leftmost match will do, so a search continued from there cannot
                // miss it.
                EXPECT_EQ(scan.End, *earliestEnd) << expression << " in " << text;
                EXPECT_LE(scan.From, *leftmost) << expression << " in " << text;
                EXPECT_GE(scan.From, start) << expression << " in " << text;
            }
        }
    }
}

// Only a walk may reuse what earlier steps learnt: searches one at a time read the text as it
// is now, though it changed in place between them; a walk stops when asked to.
TEST(TKRegexSearchString, OnlyAWalkReusesWhatItLearnt)
{
    // The 'b' is at index 200 and each 'a' before it can begin a match, which gives the starts 0
    // to 199.
    std::string text = std::string(200, 'a') + "b";
    TKRegexSearchString pattern("a+b");
    std::vector<int> walked;
    pattern.ForEachStart(text, 0, 0, [&](int p) {
        walked.push_back(p);
        return true;
    });
    ASSERT_EQ(walked.size(), 200u);
    EXPECT_EQ(walked.back(), 199);
    // Many single searches over the same buffer come first, so anything wrongly remembered from
    // them would show after the change below.
    for (int p = 0; p <= 120; ++p)
        ASSERT_EQ(pattern.FindStart(text, p, 0), p);
    // Changed in place, so the buffer and the length stay the same and only the contents differ.
    // No match can cross the 'c' at 150, so the first start from 121 is 151.
    text[150] = 'c';
    EXPECT_EQ(pattern.FindStart(text, 121, 0), 151);
    walked.clear();
    pattern.ForEachStart(text, 100, 0, [&](int p) {
        walked.push_back(p);
        // Returning false ends the walk: the third start is still recorded, and then 3 < 3 stops
        // it.
        return walked.size() < 3;
    });
    EXPECT_EQ(walked, (std::vector<int> { 151, 152, 153 }));
}

// A backtracking matcher would need exponential time or deep recursion on these.
TEST(TRegexMatcher, LongTextsWithManyClosuresFinish)
{
    const std::string text(64000, 'a');
    // Forty closures in a row, at 2 cells each, take 80 of the 127 cells allowed.
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "a*";
    // None of these can match a text of nothing but 'a', so the matcher has to rule out every
    // start. In the last one '$' is not at the end and therefore is an ordinary byte.
    const char* patterns[] = { "a*a*a*a*a*a*a*a*b", "a*b", ".*.*.*x", "[a]*[a]*[a]*$x" };
    TRegexMatcher matcher;
    for (const std::string& expression : { std::string(patterns[0]), std::string(patterns[1]),
             std::string(patterns[2]), std::string(patterns[3]), many + "b" }) {
        TRegexProgram program;
        ASSERT_EQ(CompileRegex(expression, program), 0u);
        EXPECT_FALSE(matcher.Search(program, text, 0)) << expression;
    }
    TRegexProgram program;
    ASSERT_EQ(CompileRegex(many, program), 0u);
    const auto all = matcher.Search(program, text, 0);
    ASSERT_TRUE(all);
    // Without the final 'b' every element may be empty, yet the match must still run to the end of
    // the text, as closures take as much as they can.
    EXPECT_EQ(all->End, text.size());
}

} // namespace
