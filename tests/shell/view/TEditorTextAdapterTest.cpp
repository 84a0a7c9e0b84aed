/*
 * Checks the conversion between a note's stored bytes, Windows-1252 with CR LF breaks, and the
 * editor's Unicode text with one character per break. FromNote and ToNote are run as a round trip,
 * and NoteLength must agree with the size of the bytes ToNote makes. The position functions are
 * checked on mixed breaks, where byte and editor offsets drift apart.
 */
#include "shell/view/TEditorTextAdapter.h"

#include <gtest/gtest.h>

using namespace EditorText;

TEST(TEditorTextAdapterTest, ConvertsBreaksAndCodePageBothWays)
{
    // clang-format off
    const struct { std::string Bytes; QString Editor; std::string Back; } cases[] = {
        { "Milk\r\nEggs", u"Milk\nEggs"_qs, "Milk\r\nEggs" },
        { "a\nb\rc", u"a\nb\nc"_qs, "a\r\nb\r\nc" },          // lone LF and CR are breaks too
        { "\r\n\r\n", u"\n\n"_qs, "\r\n\r\n" },
        { "\x80 \xA0\xE9\x9F", u"\u20AC \u00A0\u00E9\u0178"_qs, "\x80 \xA0\xE9\x9F" },
        { "\x81\x8D", u"\u0081\u008D"_qs, "\x81\x8D" },      // undefined bytes survive
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(FromNote(c.Bytes), c.Editor) << c.Bytes;
        // Lone breaks do not come back as they were: "a\nb\rc" has 5 bytes and returns as 7, with
        // CR LF in both places.
        const TNoteBytes back = ToNote(c.Editor);
        EXPECT_TRUE(back.Ok());
        EXPECT_EQ(back.Bytes, c.Back);
        EXPECT_EQ(NoteLength(c.Editor), int(c.Back.size()));
    }
    // Qt's paragraph and line separators count as breaks too.
    EXPECT_EQ(ToNote(u"a\u2029b\u2028c"_qs).Bytes, "a\r\nb\r\nc");
}

TEST(TEditorTextAdapterTest, RefusesWhatWindows1252CannotHoldAndNamesIt)
{
    const TNoteBytes bytes = ToNote(u"x\u4E2D\U0001F600\u4E2Dy"_qs);
    EXPECT_FALSE(bytes.Ok());
    // The repeated character is listed once, in order of first appearance, and the surrogate pair
    // as one code point.
    EXPECT_EQ(bytes.Unstorable, (std::vector<char32_t> { 0x4E2D, 0x1F600 }));
    // Bytes still holds the characters that fit, so a caller must look at Ok() before using it.
    EXPECT_EQ(bytes.Bytes, "xy");
    EXPECT_TRUE(Unstorable(u"\u20AC\n"_qs).empty());
    const std::string message = RefusalText(bytes.Unstorable);
    EXPECT_EQ(message,
        "A note cannot hold these characters:\nCJK UNIFIED IDEOGRAPH-4E2D (U+4E2D)\n"
        "GRINNING FACE (U+1F600)\n\nNotes hold Western European text, Windows-1252.");
}

TEST(TEditorTextAdapterTest, MapsPositionsAcrossTwoByteBreaks)
{
    // 8 bytes become 7 editor characters. Byte 3 lies between CR and LF, so it maps down to 2,
    // before the break, or up to 3, after it. Offsets outside the text are clamped to its ends.
    const std::string bytes = "ab\r\ncd\ne";
    // clang-format off
    const struct { int Byte; int Down; int Up; } offsets[] = {
        { 0, 0, 0 }, { 2, 2, 2 }, { 3, 2, 3 }, { 4, 3, 3 }, { 6, 5, 5 }, { 7, 6, 6 },
        { 8, 7, 7 }, { 99, 7, 7 }, { -1, 0, 0 },
    };
    // clang-format on
    for (const auto& o : offsets) {
        EXPECT_EQ(EditorPosition(bytes, o.Byte), o.Down) << o.Byte;
        EXPECT_EQ(EditorPosition(bytes, o.Byte, true), o.Up) << o.Byte;
    }
    for (const auto [pos, byte] :
        { std::pair { 0, 0 }, { 2, 2 }, { 3, 4 }, { 5, 6 }, { 6, 7 }, { 7, 8 }, { 50, 8 } })
        EXPECT_EQ(ByteOffset(bytes, pos), byte) << pos;
}
