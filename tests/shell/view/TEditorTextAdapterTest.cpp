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
        { "\xE2\x82\xAC \xC2\xA0\xC3\xA9\xC5\xB8", u"\u20AC \u00A0\u00E9\u0178"_qs, "\xE2\x82\xAC \xC2\xA0\xC3\xA9\xC5\xB8" },
        { "\xC2\x81\xC2\x8D", u"\u0081\u008D"_qs, "\xC2\x81\xC2\x8D" },      // undefined bytes survive
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(FromNote(c.Bytes), c.Editor) << c.Bytes;
        const TNoteBytes back = ToNote(c.Editor);
        EXPECT_TRUE(back.Ok());
        EXPECT_EQ(back.Bytes, c.Back);
        EXPECT_EQ(NoteLength(c.Editor), int(c.Back.size()));
    }
    EXPECT_EQ(ToNote(u"a\u2029b\u2028c"_qs).Bytes, "a\r\nb\r\nc");
}

TEST(TEditorTextAdapterTest, TakesAnyTextAndNamesWhatWindows1252CannotHold)
{
    const QString editor
        = u"x\u4E2D\U0001F600\u4E2Dy\n\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"_qs;
    const TNoteBytes bytes = ToNote(editor);
    EXPECT_TRUE(bytes.Ok());
    EXPECT_EQ(FromNote(bytes.Bytes), editor);
    EXPECT_EQ(NoteLength(editor), int(bytes.Bytes.size()));
    // Positions: the emoji takes two editor positions and four bytes, CR LF one and two.
    EXPECT_EQ(EditorPosition(bytes.Bytes, 8), 4);
    EXPECT_EQ(ByteOffset(bytes.Bytes, 4), 8);
    EXPECT_EQ(ByteOffset(bytes.Bytes, 6), 12);
    EXPECT_EQ(EditorPosition(bytes.Bytes, 12), 6);
    EXPECT_EQ(Unstorable(editor),
        (std::vector<char32_t> {
            0x4E2D, 0x1F600, 0x39A, 0x3B1, 0x3BB, 0x3B7, 0x3BC, 0x3AD, 0x3C1 }));
    EXPECT_TRUE(Unstorable(u"\u20AC\n"_qs).empty());
    const std::string message = RefusalText({ 0x4E2D, 0x1F600 });
    EXPECT_EQ(message,
        "A note cannot hold these characters:\nCJK UNIFIED IDEOGRAPH-4E2D (U+4E2D)\n"
        "GRINNING FACE (U+1F600)\n\nOnly Western European text (Windows-1252) can be stored here.");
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

// The index must give what the walk from the start gives, wherever its marks fall: inside a
// CR LF, inside a sequence of two to four bytes, after a lone CR or LF, and at a sequence the
// end cuts short.
TEST(TEditorTextAdapterTest, PositionIndexAgreesWithTheWalkFromTheStart)
{
    const char* pieces[]
        = { "a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\r\n", "\r", "\n", "\x80" };
    std::string bytes;
    for (unsigned i = 1; bytes.size() < 9000; i = i * 1103515245 + 12345)
        bytes += pieces[(i >> 16) % 8];
    bytes += "\xF0\x9F";
    TPositionIndex index;
    index.Build(bytes);
    const int size = static_cast<int>(bytes.size());
    for (int offset = -1; offset <= size + 2; ++offset) {
        ASSERT_EQ(index.EditorPosition(bytes, offset), EditorPosition(bytes, offset)) << offset;
        ASSERT_EQ(index.EditorPosition(bytes, offset, true), EditorPosition(bytes, offset, true))
            << offset;
    }
    const int end = EditorPosition(bytes, size, true);
    for (int pos = -1; pos <= end + 2; ++pos)
        ASSERT_EQ(index.ByteOffset(bytes, pos), ByteOffset(bytes, pos)) << pos;
    // Built again over other bytes, it forgets the first ones' marks.
    index.Build("ab");
    EXPECT_EQ(index.ByteOffset("ab", 5000), 2);
    EXPECT_EQ(index.EditorPosition("ab", 5000), 2);
}

TEST(TEditorTextAdapterTest, PartsEndAfterALineBreakOrBetweenCharacters)
{
    struct TCase {
        const char* Bytes;
        size_t From, Length, End;
        bool WholeLines = false;
    };
    for (const TCase c : {
             TCase { "ab\r\ncd\r\nef", 0, 7, 4 }, // not between the CR and LF of the second break
             TCase { "ab\r\ncd\r\nef", 0, 8, 8 },
             TCase { "ab\ncd\nef", 3, 4, 6 }, // from a later start
             TCase { "ab\rcd", 0, 4, 3 }, // a lone CR is a break
             TCase { "abcd\r\nef", 0, 5, 4 }, // no break before: the CR stays with its LF
             TCase { "a\xC3\xA9\xC3\xA9z", 0, 4, 3 }, // a long line: at a character's start
             TCase { "\xF0\x9F\x98\x80z", 0, 2, 4 }, // one character longer than the part
             TCase { "abc", 0, 3, 3 },
             TCase { "abc", 1, 9, 3 },
             TCase { "abcd\r\nef", 0, 3, 6, true }, // whole lines: on to the line's end
             TCase { "ab\ncd\nef", 3, 1, 6, true },
             TCase { "abcd", 0, 2, 4, true },
             TCase { "ab\ncd\nef", 0, 5, 3, true },
         }) {
        SCOPED_TRACE(testing::Message() << c.Bytes << " from " << c.From << " + " << c.Length);
        EXPECT_EQ(PartEnd(c.Bytes, c.From, c.Length, c.WholeLines), c.End);
    }
}
