#include "printing/ParagraphLayout.h"

#include <gtest/gtest.h>

#include "tests/printing/FakeDevice.h"

namespace {

// A style of 10-unit characters and 20-unit lines; the rectangle is 10 characters wide.
struct ParagraphLayoutTest : testing::Test {
    ParagraphLayoutTest()
        : Font("Face", 48, 0) // 48 twips at 600 dpi: 20 units
        , Style("Text", &Font, Dc, {})
    {
        Style.Select(Dc);
    }

    std::vector<std::pair<int32_t, std::string>> Lay(
        std::string_view s, TParagraphEnd* end = nullptr)
    {
        Dc.Lines.clear();
        const TParagraphEnd e = LayoutParagraph(Dc, Style, 40, s, 0, Column);
        if (end)
            *end = e;
        std::vector<std::pair<int32_t, std::string>> lines;
        for (const auto& line : Dc.Lines)
            lines.emplace_back(line.Y, line.Text);
        return lines;
    }

    TFakeDevice Dc;
    KFont Font;
    TKParaStyle Style;
    TRect Column { 0, 0, 100, 1000 };
};

TEST_F(ParagraphLayoutTest, SourceLinesWrappingAndWhiteSpace)
{
    using L = std::vector<std::pair<int32_t, std::string>>;
    // clang-format off
    const struct { const char* Text; L Lines; int32_t EndY; } cases[] = {
        { "hello world foo", { { 0, "hello" }, { 20, "world foo" } }, 40 },
        { "abcdefghijklmnop", { { 0, "abcdefghij" }, { 20, "klmnop" } }, 40 },
        { "a\r\n\r\nb", { { 0, "a" }, { 40, "b" } }, 60 },  // one empty line
        { "a\r\n", { { 0, "a" } }, 20 },                      // no extra line at the end
        { "a\r\r\nb", { { 0, "a" }, { 20, "b" } }, 40 },     // CR CR LF is one break
        { "a\nb", { { 0, "a\nb" } }, 20 },                   // a lone LF is white space
        { "   \r\nx", { { 0, "   " }, { 20, "x" } }, 40 },   // spaces make an empty line
        { "  ab cdefgh  ijk", { { 0, "  ab" }, { 20, "cdefgh " }, { 40, "ijk" } }, 60 },
        { "0123456789", { { 0, "0123456789" } }, 20 },       // exactly the width
        { "0123456789 x", { { 0, "0123456789" }, { 20, "x" } }, 40 },
        { "\t\tab", { { 0, "\t\tab" } }, 20 },               // stops at 40 and 80: 100 wide
        { "\t\tabc", { { 0, "\t" }, { 20, "abc" } }, 40 }, // breaks at the tab
    };
    // clang-format on
    for (const auto& c : cases) {
        TParagraphEnd end {};
        EXPECT_EQ(Lay(c.Text, &end), c.Lines) << c.Text;
        EXPECT_EQ(end.Pos, int32_t(std::string_view(c.Text).size())) << c.Text;
        EXPECT_EQ(end.Y, c.EndY) << c.Text;
    }
}

TEST_F(ParagraphLayoutTest, TabsExpandFromTheLeftEdge)
{
    Column = { 300, 0, 400, 1000 };
    Lay("a\tb");
    ASSERT_EQ(Dc.Texts.size(), 2u);
    EXPECT_EQ(Dc.Texts[1].X, 340);
    EXPECT_EQ(Dc.Texts[1].Text, "b");
}

TEST_F(ParagraphLayoutTest, StopsWhenTheNextLineDoesNotFitAndResumesThere)
{
    Column = { 0, 0, 100, 50 }; // two lines of 20
    TParagraphEnd end {};
    EXPECT_EQ(Lay("one two three four", &end),
        (std::vector<std::pair<int32_t, std::string>> { { 0, "one two" }, { 20, "three four" } }));
    EXPECT_EQ(end.Pos, 18);
    const std::string s = "aaa bbb ccc ddd eee";
    Column = { 0, 0, 100, 30 }; // one line
    Lay(s, &end);
    EXPECT_EQ(end.Pos, 8); // at "ccc", past the white space
    EXPECT_EQ(end.Y, 20);
    Dc.Lines.clear();
    LayoutParagraph(Dc, Style, 40, s, end.Pos, Column);
    EXPECT_EQ(Dc.Lines[0].Text, "ccc ddd");
    // The first line is taken even when it does not fit.
    Column = { 0, 0, 100, 5 };
    Lay("xy", &end);
    EXPECT_EQ(end.Pos, 2);
    EXPECT_EQ(end.Y, 20);
}

TEST_F(ParagraphLayoutTest, LinesOutsideTheClipAreMeasuredButNotDrawn)
{
    Dc.Clip = { 0, 20, 100, 40 };
    TParagraphEnd end {};
    EXPECT_EQ(Lay("aaa bbb ccc ddd eee", &end),
        (std::vector<std::pair<int32_t, std::string>> { { 20, "ccc ddd" } }));
    EXPECT_EQ(end.Y, 60);
}

TEST_F(ParagraphLayoutTest, FittingCorrectsTheEstimateWithAFewMeasurements)
{
    const std::string s(1000, 'x');
    // clang-format off
    const struct { int Cached, Measured; int32_t Width, Fit; int MaxMeasurements; } cases[] = {
        { 10, 10, 100, 10, 1 },
        { 10, 12, 100, 8, 4 },   // the estimate is too long
        { 10, 9, 100, 11, 4 },   // too short
        { 10, 10, 5, 1, 2 },     // one character wider than the column still makes a line
        { 1, 10, 1000, 100, 24 }, // cached widths far off: bisection
        { 100, 1, 1000, 1000, 24 },
    };
    // clang-format on
    for (const auto& c : cases) {
        Dc.CharWidth = c.Cached;
        Dc.MeasuredWidth = c.Measured;
        TKParaStyle style("Text", &Font, Dc, {});
        Dc.Measurements = 0;
        EXPECT_EQ(FitEnd(Dc, style, 40, s, 0, int32_t(s.size()), c.Width), c.Fit) << c.Measured;
        EXPECT_LE(Dc.Measurements, c.MaxMeasurements) << c.Cached << " " << c.Measured;
    }
}

} // namespace
