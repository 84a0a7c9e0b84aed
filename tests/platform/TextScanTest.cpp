/*
 * Checks how text is split into numbers, lines and characters, mostly with tables of inputs and
 * expected results. The scanning functions take a position by reference and move it, so the tests
 * check where it stops as well as what was read. Bytes that are not valid UTF-8 count as units of
 * their own, and the tests follow them through decoding, encoding and stepping.
 */
#include "platform/TextScan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Digits tells an absent number from a zero: "-" gives magnitude 0 with no digits, although pos
// has moved past the sign.
struct TDecimalCase {
    std::string Text;
    bool SkipBlanks;
    bool Negative;
    uint64_t Magnitude;
    size_t Digits;
    size_t End; // where pos stops
};

// clang-format off
const TDecimalCase DecimalCases[] = {
    { "",                        true,  false, 0,            0,  0 },
    { "-",                       true,  true,  0,            0,  1 },
    { " \t\v\f\r\n+42x",         true,  false, 42,           2,  9 },
    { " 42",                     false, false, 0,            0,  0 }, // blanks not skipped
    { "-007",                    false, true,  7,            3,  4 },
    { "4294967296",              true,  false, 4294967296u,  10, 10 },
    { std::string(40, '9'), true,  false, DecimalLimit, 40, 40 }, // stops growing, reads on
    { "\xA0" "5",                true,  false, 0,            0,  0 }, // no locale's blanks
};
// clang-format on

TEST(TextScan, DecimalDigitsSignAndLimit)
{
    for (const TDecimalCase& c : DecimalCases) {
        SCOPED_TRACE(c.Text);
        size_t pos = 0;
        // In the third row six blanks, the plus sign and two digits move pos to 9, where it stops
        // before the "x".
        const TDecimalDigits number = ScanDecimal(c.Text, pos, c.SkipBlanks);
        EXPECT_EQ(number.Negative, c.Negative);
        EXPECT_EQ(number.Magnitude, c.Magnitude);
        EXPECT_EQ(number.Digits, c.Digits);
        EXPECT_EQ(pos, c.End);
    }
}

TEST(TextScan, LinesMarksAndHexDigits)
{
    const std::string_view text = WithoutByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                       "a\r\n\nlast");
    std::vector<std::string_view> lines;
    // The loop has no step of its own: NextLine moves pos past the line break, and the loop ends
    // when pos reaches the end of the text.
    for (size_t pos = 0; pos < text.size();)
        lines.push_back(NextLine(text, pos));
    // Both byte order marks are gone, the carriage return stays with its line, and the last line
    // counts without a line break.
    EXPECT_EQ(lines, (std::vector<std::string_view> { "a\r", "", "last" }));
    EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB"), "\xEF\xBB");

    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('f'), 15);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), -1);
    // '/' comes directly before '0' and 'g' directly after 'f', so these two checks catch a range
    // that is one too wide.
    EXPECT_EQ(HexDigitValue('/'), -1);
}

} // namespace

namespace {

// clang-format off
const struct { std::string Text; char32_t Value; unsigned Length; } UnitCases[] = {
    { "A",                  U'A',                   1 },
    { "\xC3\xA9",           U'é',                   2 },
    { "\xE2\x82\xAC",       U'€',                   3 },
    { "\xF0\x9F\x98\x80",   U'😀',                  4 },
    { "\xC3",               InvalidByteUnit + 0xC3, 1 },  // cut short
    { "\xC3" "A",           InvalidByteUnit + 0xC3, 1 },
    { "\xE2\x82" "A",       InvalidByteUnit + 0xE2, 1 },  // each byte of a broken sequence alone
    { "\xA9",               InvalidByteUnit + 0xA9, 1 },
    { "\xC0\xAF",           InvalidByteUnit + 0xC0, 1 },  // overlong
    { "\xED\xA0\x80",       InvalidByteUnit + 0xED, 1 },  // surrogate
    { "\xF4\x90\x80\x80",   InvalidByteUnit + 0xF4, 1 },  // above U+10FFFF
    { "\xFF",               InvalidByteUnit + 0xFF, 1 },
};
// clang-format on

TEST(TextScan, UnitsOfUtf8AndOfInvalidBytes)
{
    for (const auto& c : UnitCases) {
        const TTextUnit u = DecodeUnit(c.Text, 0);
        EXPECT_EQ(u.Value, c.Value) << c.Text;
        EXPECT_EQ(u.Length, c.Length) << c.Text;
        std::string encoded;
        AppendUnit(encoded, u.Value);
        // Encoding gives back exactly the bytes that were decoded, broken ones included: the unit
        // for a lone C3 becomes the single byte C3 again.
        EXPECT_EQ(encoded, c.Text.substr(0, c.Length));
    }
}

TEST(TextScan, UnitBoundaries)
{
    const std::string text = "a\xF0\x9F\x98\x80\xA9\xC3\xA9"; // a, emoji, stray byte, é
    // The emoji takes bytes 1 to 4, the stray byte is 5, and é takes 6 and 7. The end of the text,
    // 8, counts as a start too.
    const std::vector<size_t> starts = { 0, 1, 5, 6, 8 };
    for (size_t pos = 0; pos <= text.size(); ++pos) {
        const bool start = std::find(starts.begin(), starts.end(), pos) != starts.end();
        EXPECT_EQ(IsUnitStart(text, pos), start) << pos;
        // A match always exists, because the last entry is the size of the text. From pos 2,
        // inside the emoji, the next start is 5.
        const size_t next
            = *std::find_if(starts.begin(), starts.end(), [&](size_t s) { return s >= pos; });
        EXPECT_EQ(UnitStartAtOrAfter(text, pos), next) << pos;
    }
    EXPECT_EQ(UnitStartBefore(text, 1), 0u);
    EXPECT_EQ(UnitStartBefore(text, 5), 1u);
    EXPECT_EQ(UnitStartBefore(text, 6), 5u);
    EXPECT_EQ(UnitStartBefore(text, 8), 6u);
    EXPECT_EQ(UnitCount(text), 4u);
}

} // namespace
