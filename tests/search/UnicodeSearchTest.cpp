// Search by character over UTF-8 text: plain patterns and regular expressions on Greek,
// Cyrillic, combining marks, emoji, the Windows-1252 range and invalid bytes. Positions are the
// engine's byte offsets; each case also states the match's position in characters.
#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/StringCase.h"
#include "platform/TextScan.h"
#include "search/PlainSearch.h"
#include "search/RegexMatcher.h"
#include "search/RegexProgram.h"
#include "search/TKRegexSearchString.h"
#include "search/TKSimpleSearchString.h"

namespace {

enum TKind { Plain, Regex };

struct TCase {
    TKind Kind;
    const char* Pattern;
    int Flags;
    std::string Text;
    int Start;
    int BytePos; // -1: no match
    int CharPos;
    std::string Match;
};

constexpr int IC = sfIgnoreCase;
constexpr int BW = sfBackward;
constexpr int WW = sfWholeWords;

// clang-format off
const TCase Cases[] = {
    // Greek
    { Plain, "ΚΑΛΗΜΈΡΑ",  IC,      "Ω Καλημέρα!",      0,  3,  2, "Καλημέρα" },
    { Plain, "ΚΑΛΗΜΈΡΑ",  0,       "Ω Καλημέρα!",      0, -1, -1, "" },
    { Plain, "καλημέρα",  IC,      "ΚΑΛΗΜΈΡΑ",         0,  0,  0, "ΚΑΛΗΜΈΡΑ" },
    { Plain, "ΚΑΛΗΜΕΡΑ",  IC,      "Καλημέρα",         0, -1, -1, "" },      // Ε is not Έ
    { Plain, "ς",         IC,      "ΟΔΟΣ",             0,  6,  3, "Σ" },     // final sigma folds to σ
    { Plain, "λ",         WW,      "αλφα λ",           0,  9,  5, "λ" },     // Greek letters are word characters
    { Plain, "καλη",      IC | WW, "Καλημέρα ΚΑΛΗ",    0, 17,  9, "ΚΑΛΗ" },
    { Plain, "α",         BW,      "αβα",              6,  4,  2, "α" },
    { Plain, "α",         BW,      "αβα",              5,  0,  0, "α" },     // an end inside a character
    { Plain, "ΑΒ",        IC | BW, "αβ ΑΒ αβ",         10, 5,  3, "ΑΒ" },
    { Regex, "Κ.λ",       0,       "Καλη",             0,  0,  0, "Καλ" },
    { Regex, "[α-γ]+",    0,       "xβγδ",             0,  1,  1, "βγ" },
    { Regex, "[^α]",      0,       "ααβ",              0,  4,  2, "β" },
    { Regex, "ά?λ",       0,       "αλ",               0,  2,  1, "λ" },
    // Cyrillic
    { Plain, "МИР",       IC,      "привет, мир",      0, 14,  8, "мир" },
    { Plain, "ё",         IC,      "ЕЁ",               0,  2,  1, "Ё" },
    { Plain, "мир",       WW,      "миры мир",         0,  9,  5, "мир" },
    { Regex, "М.р$",      0,       "Мир",              0,  0,  0, "Мир" },
    { Regex, "[а-я]+",    0,       "ABCдом1",          0,  3,  3, "дом" },
    { Regex, "[А-Я][а-я]*", 0,     "мой Дом",          0,  7,  4, "Дом" },
    // Combining marks: no normalization, and a mark is a character of its own
    { Plain, "é",         0,       "cafe\u0301",       0, -1, -1, "" },
    { Plain, "e\u0301",   0,       "café cafe\u0301",  0,  9,  8, "e\u0301" },
    { Plain, "É",         IC,      "cafe\u0301",       0, -1, -1, "" },
    { Plain, "cafe",      WW,      "cafe\u0301 cafe",  0,  7,  6, "cafe" },  // a mark continues the word
    { Regex, "cafe.",     0,       "cafe\u0301",       0,  0,  0, "cafe\u0301" },
    { Regex, "e[\u0300-\u036F]", 0, "cafe\u0301",      0,  3,  3, "e\u0301" },
    // Emoji: four bytes, one character
    { Plain, "😀",        0,       "a😀b",             0,  1,  1, "😀" },
    { Plain, "b",         WW,      "😀b",              0,  4,  1, "b" },     // an emoji is not a word character
    { Plain, "😀",        IC | BW, "😀x😀",            9,  5,  2, "😀" },
    { Regex, "a.b",       0,       "a😀b",             0,  0,  0, "a😀b" },
    { Regex, "a..b",      0,       "a😀b",             0, -1, -1, "" },
    { Regex, "😀+",       0,       "x😀😀y",           0,  1,  1, "😀😀" },
    { Regex, "[😀-😂]",   0,       "a😁",              0,  1,  1, "😁" },
    { Regex, ".",         0,       "😀b",              1,  4,  1, "b" },     // a start inside a character counts from its end
    { Regex, "[^a]",      0,       "😀b",              2,  4,  1, "b" },
    { Regex, "^.",        0,       "😀b",              3,  4,  1, "b" },
    // Folding is simple: one character for one, whatever its bytes
    { Plain, "STRASSE",   IC,      "straße strasse",   0,  8,  7, "strasse" }, // ß is not ss
    { Plain, "ß",         IC,      "SS ẞ",             0,  3,  3, "ẞ" },
    { Plain, "k",         IC,      "\u212A",           0,  0,  0, "\u212A" },  // the Kelvin sign folds to k
    { Plain, "\u212A",    IC,      "xK",               0,  1,  1, "K" },
    { Plain, "kelvin",    IC,      "5 \u212Aelvin",    0,  2,  2, "\u212Aelvin" },
    { Plain, "sky",       IC,      "blue s\u212Ay",    0,  5,  5, "s\u212Ay" },   // ASCII, then a character that folds to it
    { Plain, "ss",        IC | WW, "ſsa ſS",           0,  5,  4, "ſS" },
    // The Windows-1252 range: as the notes of that code page were searched
    { Plain, "É",         IC,      "éÉ",               0,  2,  1, "É" },
    { Plain, "Ÿ",         IC,      "ÿ",                0, -1, -1, "" },
    { Plain, "š",         IC,      "Šš",               0,  2,  1, "š" },
    { Plain, "foo",       WW,      "xéfooé",           0,  3,  2, "foo" },
    { Plain, "€",         0,       "5 €",              0,  2,  2, "€" },
    { Regex, "[é]",       0,       "i",                0, -1, -1, "" },
    { Regex, "[é-ë]+",    0,       "aéêëì",            0,  1,  1, "éêë" },
    { Regex, "\\xE9",     0,       "café",             0,  3,  3, "é" },     // \xHH is U+00HH
    { Regex, "\\351",     0,       "café",             0,  3,  3, "é" },
    { Regex, "[\\xE0-\\xFF]", 0,   "Aà",               0,  1,  1, "à" },
    { Regex, "\\x80",     0,       "€",                0, -1, -1, "" },
    { Regex, "5 .$",      0,       "5 €",              0,  0,  0, "5 €" },
    { Regex, "[€]",       0,       "\x80€",            0,  1,  1, "€" },
    // Invalid bytes: one character each, matched only by the same byte
    { Plain, "\xE9",      0,       "caf\xE9",          0,  3,  3, "\xE9" },
    { Plain, "\xA9",      0,       "é",                0, -1, -1, "" },
    { Plain, "\xC3",      0,       "é \xC3",           0,  3,  2, "\xC3" },
    { Plain, "\xC3",      IC,      "é \xC3",           0,  3,  2, "\xC3" },
    { Plain, "\xA9",      BW,      "\xA9é",            3,  0,  0, "\xA9" },
    { Regex, ".",         0,       "\xFF",             0,  0,  0, "\xFF" },
    { Regex, "\\xE9",     0,       "\xE9",             0, -1, -1, "" },
    { Regex, "a.c",       0,       "a\xC3" "c",        0,  0,  0, "a\xC3" "c" },
    { Regex, "[\xA9]",    0,       "é\xA9",            0,  2,  1, "\xA9" },
    { Regex, "\xE2\x82",  0,       "€\xE2\x82",        0,  3,  1, "\xE2\x82" },
};
// clang-format on

TEST(UnicodeSearch, CaseTable)
{
    for (const TCase& c : Cases) {
        std::unique_ptr<TKSearchString> pattern;
        if (c.Kind == Plain)
            pattern = std::make_unique<TKSimpleSearchString>(c.Pattern);
        else
            pattern = std::make_unique<TKRegexSearchString>(c.Pattern);
        ASSERT_TRUE(pattern->IsValid()) << c.Pattern;
        const int pos = pattern->Find(c.Text, c.Start, c.Flags);
        EXPECT_EQ(pos, c.BytePos) << c.Pattern << " in " << c.Text;
        EXPECT_EQ(pattern->GetMatchText(), c.Match) << c.Pattern << " in " << c.Text;
        if (pos >= 0) {
            EXPECT_EQ(UnitCount(std::string_view(c.Text).substr(0, size_t(pos))), size_t(c.CharPos))
                << c.Pattern << " in " << c.Text;
        }
    }
}

TEST(UnicodeSearch, MatchesWholeComparesByCharacter)
{
    TKSimpleSearchString greek("καλημέρα");
    EXPECT_TRUE(greek.MatchesWhole("ΚΑΛΗΜΈΡΑ", 0, sfIgnoreCase));
    EXPECT_EQ(greek.GetMatchText(), "ΚΑΛΗΜΈΡΑ");
    EXPECT_FALSE(greek.MatchesWhole("ΚΑΛΗΜΈΡΑ", 0, 0));
    EXPECT_FALSE(greek.MatchesWhole("ΚΑΛΗΜΈΡ", 0, sfIgnoreCase));
    TKSimpleSearchString kelvin("k");
    EXPECT_TRUE(kelvin.MatchesWhole("\u212A", 0, sfIgnoreCase)); // three bytes, one character
    TKRegexSearchString any("..");
    EXPECT_TRUE(any.MatchesWhole("😀é", 0, 0));
    EXPECT_FALSE(any.MatchesWhole("😀é!", 0, 0));
}

// Every match is stepped past one byte on, as Next and velctl grep do: each lands on the
// following character, never inside one.
TEST(UnicodeSearch, SteppingOneByteOnFindsEachCharacterOnce)
{
    const std::string text = "aé€😀\xFFΩ";
    for (const char* expression : { ".", "[^x]" }) {
        TKRegexSearchString pattern(expression);
        std::vector<std::string> found;
        for (int p = pattern.Find(text, 0, 0); p >= 0; p = pattern.Find(text, p + 1, 0))
            found.push_back(pattern.GetMatchText());
        EXPECT_EQ(found, (std::vector<std::string> { "a", "é", "€", "😀", "\xFF", "Ω" }))
            << expression;
    }
}

// The byte-wise search of an ASCII pattern that other characters fold to looks at the bytes
// after each one from 128 up; near the end of the text it must not read past it. Each text
// lies in a buffer of its own size, so the address checker sees any byte read beyond.
TEST(UnicodeSearch, ByteWiseSearchReadsNothingPastTheText)
{
    for (const char* tail : { "é", "\u212A", "\xC5" }) {
        for (size_t length = 0; length < 40; ++length) {
            const std::string made = std::string(length, 'x') + tail;
            const auto bytes = std::make_unique<char[]>(made.size());
            std::copy(made.begin(), made.end(), bytes.get());
            const std::string_view text(bytes.get(), made.size());
            TKSimpleSearchString k("k");
            EXPECT_EQ(k.Find(text, 0, sfIgnoreCase), tail[0] == '\xE2' ? int(length) : -1) << made;
            TKSimpleSearchString xs("xs");
            EXPECT_EQ(xs.Find(text, 0, sfIgnoreCase), -1) << made;
        }
    }
}

// The reading of the matching rules by backtracking, over the text's units as a plain decoding
// from its start gives them.
struct TUnits {
    std::vector<size_t> Starts; // every unit start, and the end
    std::vector<char32_t> Values;
};

TUnits UnitsOf(std::string_view text)
{
    TUnits units;
    for (size_t i = 0; i < text.size();) {
        const TTextUnit u = DecodeUnit(text, i);
        units.Starts.push_back(i);
        units.Values.push_back(u.Value);
        i += u.Length;
    }
    units.Starts.push_back(text.size());
    return units;
}

bool MatchHere(
    const TRegexProgram& p, size_t i, const TUnits& t, size_t k, size_t start, size_t& end)
{
    const size_t count = t.Values.size();
    if (i == p.Elements.size()) {
        end = k;
        return true;
    }
    const TRegexElement& e = p.Elements[i];
    if (e.Op == TRegexOp::StartAnchor)
        return k == start && MatchHere(p, i + 1, t, k, start, end);
    if (e.Op == TRegexOp::EndAnchor)
        return (k == count || t.Values[k] == '\n') && MatchHere(p, i + 1, t, k, start, end);
    const bool here = k < count && e.Matches(t.Values[k]);
    switch (e.Closure) {
    case TRegexClosure::None:
        return here && MatchHere(p, i + 1, t, k + 1, start, end);
    case TRegexClosure::Optional:
        return MatchHere(p, i + 1, t, here ? k + 1 : k, start, end);
    default:
        break;
    }
    size_t n = 0;
    while (k + n < count && e.Matches(t.Values[k + n]))
        ++n;
    const size_t least = e.Closure == TRegexClosure::Plus ? 1 : 0;
    for (size_t j = n + 1; j-- > least;)
        if (MatchHere(p, i + 1, t, k + j, start, end))
            return true;
    return false;
}

TEST(UnicodeSearch, RegexAgreesWithBacktrackingOverMixedText)
{
    const char* atoms[]
        = { "a", "é", "α", "😀", ".", "[aé]", "[^α]", "[α-ω😀]", "\\xE9", "\xA9", "é😀" };
    const char* closures[] = { "", "", "*", "+", "?" };
    const char* pieces[] = { "a", "é", "α", "ω", "😀", "\n", "\xA9", "\xC3", "\xF0\x9F" };
    std::mt19937 random(11);
    TRegexMatcher matcher;
    for (int round = 0; round < 6000; ++round) {
        std::string expression = random() % 4 == 0 ? "^" : "";
        for (int k = 1 + static_cast<int>(random() % 4); k > 0; --k) {
            expression += atoms[random() % std::size(atoms)];
            expression += closures[random() % std::size(closures)];
        }
        if (random() % 4 == 0)
            expression += "$";
        std::string text;
        for (int k = static_cast<int>(random() % (round % 2 ? 6 : 30)); k > 0; --k)
            text += pieces[random() % std::size(pieces)];
        const size_t start = random() % (text.size() + 1); // perhaps inside a character
        TRegexProgram program;
        ASSERT_EQ(CompileRegex(expression, program), 0u) << expression;

        const TUnits units = UnitsOf(text);
        size_t first = 0; // the first unit that starts at or after start
        while (units.Starts[first] < start)
            ++first;
        std::optional<TRegexMatcher::TMatch> expected;
        for (size_t k = first; k < units.Starts.size() && !expected; ++k) {
            size_t end = 0;
            if (MatchHere(program, 0, units, k, first, end))
                expected = TRegexMatcher::TMatch { units.Starts[k], units.Starts[end] };
        }
        const auto got = matcher.Search(program, text, start);
        ASSERT_EQ(got.has_value(), expected.has_value()) << expression << " in " << text;
        if (got) {
            EXPECT_EQ(got->Pos, expected->Pos) << expression << " in " << text;
            EXPECT_EQ(got->End, expected->End) << expression << " in " << text;
        }
    }
}

// The plain pattern against a character-by-character reading, with and without letter case,
// over texts whose folded forms differ in length from the pattern's bytes.
TEST(UnicodeSearch, PlainAgreesWithCharacterComparisonOverMixedText)
{
    const char* pieces[] = { "k", "K", "\u212A", "s", "ſ", "σ", "Σ", "ς", "é", "É", " ", "\xC3" };
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        std::string needle, text;
        const bool asciiNeedle = random() % 2 == 0;
        // Long needles are searched in folded blocks: the text holds copies of them with
        // other letter cases, some cut short, among pieces that may join them.
        const bool longNeedle = round % 4 == 3;
        const auto piece = [&] {
            return asciiNeedle ? std::string(1, "kKsS ."[random() % 6])
                               : std::string(pieces[random() % std::size(pieces)]);
        };
        if (longNeedle) {
            std::vector<std::string> parts;
            while (needle.size() < 64 + random() % 40) {
                parts.push_back(random() % 3 ? std::string(1, "ab"[random() % 2]) : piece());
                needle += parts.back();
            }
            for (int copy = static_cast<int>(random() % 4); copy > 0; --copy) {
                for (int k = static_cast<int>(random() % 5); k > 0; --k)
                    text += pieces[random() % std::size(pieces)];
                const size_t cut = random() % 3 ? parts.size() : random() % parts.size();
                for (size_t j = 0; j < cut; ++j) {
                    const std::string& u = parts[j];
                    const char* other = u == "k" ? "\u212A"
                        : u == "s"               ? "ſ"
                        : u == "σ"               ? "ς"
                        : u == "a"               ? "A"
                        : u == "é"               ? "É"
                                                 : u.c_str();
                    text += random() % 3 == 0 ? other : u.c_str();
                }
            }
        } else {
            for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k)
                needle += piece();
        }
        // Long texts: mostly ASCII, so the byte-wise search runs between stretches searched by
        // character.
        const bool longText = round % 3 == 0;
        for (int k = static_cast<int>(random() % (longText ? 300 : 40)); k > 0; --k)
            text += longText && random() % 8 != 0
                ? std::string(1, "ks ."[random() % 4])
                : std::string(pieces[random() % std::size(pieces)]);
        const int flags = static_cast<int>(random() % 8);
        const TUnits t = UnitsOf(text), n = UnitsOf(needle);
        const auto fold = [&](char32_t u) { return flags & IC ? FoldCharacter(u) : u; };
        const auto word
            = [&](size_t k) { return k < t.Values.size() && IsWordCharacter(t.Values[k]); };
        std::vector<size_t> starts; // the unit indices of every match, ascending
        for (size_t k = 0; k + n.Values.size() <= t.Values.size(); ++k) {
            bool equal = true;
            for (size_t j = 0; j < n.Values.size() && equal; ++j)
                equal = fold(t.Values[k + j]) == fold(n.Values[j]);
            if (equal)
                starts.push_back(k);
        }
        const auto whole = [&](size_t k) {
            return !(flags & WW) || ((k == 0 || !word(k - 1)) && !word(k + n.Values.size()));
        };
        int expected = -1;
        if (flags & BW) {
            // A rejected match bounds the next one's end, as the search steps back.
            size_t end = t.Values.size();
            for (size_t m = starts.size(); m-- > 0;) {
                const size_t k = starts[m];
                if (k + n.Values.size() > end)
                    continue;
                if (whole(k)) {
                    expected = static_cast<int>(t.Starts[k]);
                    break;
                }
                end = k;
            }
        } else {
            for (const size_t k : starts)
                if (whole(k)) {
                    expected = static_cast<int>(t.Starts[k]);
                    break;
                }
        }
        TKSimpleSearchString pattern(needle);
        EXPECT_EQ(
            pattern.Find(text, (flags & BW) ? static_cast<int>(text.size()) : 0, flags), expected)
            << needle << " in " << text << " flags " << flags;
    }
}

// Long patterns are searched for in blocks of a few thousand characters: a match is found
// wherever it lies across a block's end, forwards and backwards, and in no other place.
TEST(UnicodeSearch, LongPatternsAcrossBlocks)
{
    std::string needle = "\u03C3", folded = "\u03A3";
    for (int k = 0; k < 40; ++k)
        needle += "ab", folded += "AB";
    needle += "k\u00E9s";
    folded += "\u212A\u00E9\u017F";
    const TPlainFinder exact(needle, TLetterCase::Exact), fold(needle, TLetterCase::Fold);
    for (const size_t before : { 0, 1, 4000, 4050, 4095, 4096, 8100, 20400, 20420, 20440 }) {
        for (const size_t after : { 0, 3, 4100, 12300 }) {
            for (const bool sameCase : { true, false }) {
                // Filler of one and two bytes a character, so that bytes and characters differ.
                std::string text;
                for (size_t k = 0; k < before; ++k)
                    text += k % 3 ? "x" : "\u00E9";
                const size_t pos = text.size();
                text += sameCase ? needle : folded;
                const size_t end = text.size();
                for (size_t k = 0; k < after; ++k)
                    text += k % 5 ? "\u00E9" : "y";
                const auto expect = [&](std::optional<TPlainMatch> m, bool found) {
                    ASSERT_EQ(m.has_value(), found) << before << " " << after << " " << sameCase;
                    if (found) {
                        EXPECT_EQ(m->Pos, pos) << before << " " << after;
                        EXPECT_EQ(m->End, end) << before << " " << after;
                    }
                };
                expect(fold.Forward(text, 0), true);
                expect(fold.Backward(text, text.size()), true);
                expect(exact.Forward(text, 0), sameCase);
                expect(exact.Backward(text, text.size()), sameCase);
                expect(fold.Forward(text, pos + 1), false);
                expect(fold.Backward(text, end - 1), false);
            }
        }
    }
}

// Near misses that cost a long pattern much comparing at each candidate: after about the
// text's length of it the search goes over to blocks, and finds the same match either way.
TEST(UnicodeSearch, LongPatternsAfterManyNearMisses)
{
    struct TUnitPair {
        const char* Plain;
        const char* Other; // folds to the same
    };
    for (const TUnitPair& unit :
        { TUnitPair { "s", "\u017F" }, TUnitPair { "\u03C3", "\u03A3" } }) {
        // Over a run of the pattern's pair every other position is a candidate that fails at x.
        const std::string pair = std::string(unit.Plain) + "b";
        std::string pattern, copy, run;
        for (int k = 0; k < 81; ++k) {
            pattern += k == 40 ? std::string("xb") : pair;
            copy += k == 40 ? "XB" : k % 3 ? std::string(unit.Other) + "B" : pair;
            run += pair;
        }
        pattern += unit.Plain;
        copy += unit.Other;
        const TPlainFinder fold(pattern, TLetterCase::Fold);
        for (const int before : { 0, 1, 3, 40 }) {
            std::string text;
            for (int k = 0; k < before; ++k)
                text += run;
            const size_t pos = text.size();
            text += copy;
            const size_t end = text.size();
            text += run + run;
            const auto m = fold.Forward(text, 0);
            ASSERT_TRUE(m) << unit.Plain << " " << before;
            EXPECT_EQ(m->Pos, pos) << unit.Plain << " " << before;
            EXPECT_EQ(m->End, end) << unit.Plain << " " << before;
            EXPECT_FALSE(fold.Forward(text, pos + 1)) << unit.Plain << " " << before;
        }
    }
}

} // namespace
