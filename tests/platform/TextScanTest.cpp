/*
 * Checks the scanning helpers on raw bytes: reading a decimal number, splitting lines, dropping
 * byte order marks and valuing hex digits. The number cases run from a table. Both the number scan
 * and the line split advance a position owned by the caller.
 */
#include "platform/TextScan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Digits tells a real zero from no number at all: a lone minus is consumed but has 0 digits, while
// -007 has 3. In the third row six blanks, a sign and two digits stop pos at 9, before the x.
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
        const TDecimalDigits number = ScanDecimal(c.Text, pos, c.SkipBlanks);
        EXPECT_EQ(number.Negative, c.Negative);
        EXPECT_EQ(number.Magnitude, c.Magnitude);
        EXPECT_EQ(number.Digits, c.Digits);
        EXPECT_EQ(pos, c.End);
    }
}

TEST(TextScan, LinesMarksAndHexDigits)
{
    // Both leading marks are dropped. The literal is split because the letter a right after BF
    // would be read as part of the hex escape.
    const std::string_view text = WithoutByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                       "a\r\n\nlast");
    std::vector<std::string_view> lines;
    // NextLine moves pos past the line feed, so the loop needs no step of its own.
    for (size_t pos = 0; pos < text.size();)
        lines.push_back(NextLine(text, pos));
    EXPECT_EQ(lines, (std::vector<std::string_view> { "a\r", "", "last" }));
    EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB"), "\xEF\xBB");

    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('f'), 15);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), -1);
    EXPECT_EQ(HexDigitValue('/'), -1);
}

} // namespace
