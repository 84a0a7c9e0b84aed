#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, EveryByteRoundTrips)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const TCodePageResult back = Utf8ToCp1252(Cp1252ToUtf8(all));
    EXPECT_TRUE(back.Ok());
    // Holds for the bytes Windows-1252 leaves undefined as well, because they pass through as C1
    // controls of the same value.
    EXPECT_EQ(back.Bytes, all);
}

TEST(CodePage, MapsTheWindowsRange)
{
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC"); // euro sign
    EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81"); // undefined: C1 control
    EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(UnicodeToCp1252(0x2014), 0x97);
    // Minus one marks failure, since 0 to 255 are all possible bytes.
    EXPECT_EQ(UnicodeToCp1252(0x0100), -1);
}

TEST(CodePage, ReportsWhatCannotBeHeld)
{
    // "a", U+4E2D (CJK), "b", U+1F600 (emoji), then a lone continuation byte.
    const TCodePageResult r = Utf8ToCp1252("a\xE4\xB8\xAD"
                                           "b\xF0\x9F\x98\x80\x80");
    EXPECT_FALSE(r.Ok());
    // Characters that do not fit are left out, with no substitute in their place.
    EXPECT_EQ(r.Bytes, "ab");
    ASSERT_EQ(r.Unrepresentable.size(), 3u);
    EXPECT_EQ(r.Unrepresentable[0], U'\x4E2D');
    EXPECT_EQ(r.Unrepresentable[1], U'\x1F600');
    // A malformed byte has no code point of its own, so it is reported as U+FFFD.
    EXPECT_EQ(r.Unrepresentable[2], U'\xFFFD');
}

TEST(CodePage, RejectsOverlongAndSurrogateForms)
{
    // Decoded without a length check, these two bytes would give 0x2F.
    EXPECT_FALSE(Utf8ToCp1252("\xC0\xAF").Ok()); // overlong '/'
    EXPECT_FALSE(Utf8ToCp1252("\xED\xA0\x80").Ok()); // surrogate
    EXPECT_FALSE(Utf8ToCp1252("\xE2\x82").Ok()); // truncated
}

TEST(CodePage, BulkConversionAppendsWhatTheConversionGives)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string out = "prefix";
    AppendCp1252AsUtf8(out, all);
    EXPECT_EQ(out, "prefix" + Cp1252ToUtf8(all));
    // Empty input leaves the earlier output untouched.
    AppendCp1252AsUtf8(out, "");
    EXPECT_EQ(out, "prefix" + Cp1252ToUtf8(all));
}

// The bulk conversions skip ASCII runs sixteen bytes at a time and take U+00A0-U+00FF on a short
// path: each character at every offset of a run, and at the very end, converts as it does alone.
TEST(CodePage, BulkConversionsAgreeAtEveryOffset)
{
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string one = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
        for (size_t offset = 0; offset < 40; ++offset) {
            const std::string bytes = std::string(offset, 'a') + static_cast<char>(b) + "z";
            const std::string utf8 = std::string(offset, 'a') + one + "z";
            std::string out;
            AppendCp1252AsUtf8(out, bytes);
            ASSERT_EQ(out, utf8) << b << " at " << offset;
            ASSERT_EQ(Cp1252Size(utf8), bytes.size()) << b << " at " << offset;
            std::string back(bytes.size(), '\0');
            ASSERT_EQ(CopyUtf8AsCp1252(utf8, back.data()), back.data() + back.size());
            ASSERT_EQ(back, bytes) << b << " at " << offset;
        }
    }
    // A lead byte cut off at the end, or followed by what cannot continue it, holds no byte.
    for (const std::string bad : { "abc\xC3", "abc\xC3z", "abc\xC2\x41" })
        EXPECT_FALSE(Cp1252Size(bad).has_value()) << bad;
}

} // namespace

// Bad bytes become a backslash, an x and two lower-case hex digits. Because a genuine U+FFFD must
// come through unchanged, its presence in decoded text cannot serve as the sign of a bad byte.
TEST(CodePage, FileNamesKeepValidUtf8AndEscapeOtherBytes)
{
    // clang-format off
    const std::pair<std::string_view, std::string_view> cases[] = {
        { "/tmp/plain.vel", "/tmp/plain.vel" },
        { "s\xC3\xA4v\xC3\xA9" "d \xD0\x9C\xD0\xB8\xD1\x80 \xE6\x97\xA5.vel", "s\xC3\xA4v\xC3\xA9" "d \xD0\x9C\xD0\xB8\xD1\x80 \xE6\x97\xA5.vel" },
        { "caf\xE9.vel", "caf\\xe9.vel" },                 // Windows-1252 bytes are not UTF-8
        { "\xE6\x97", "\\xe6\\x97" },                       // a sequence cut short
        { "\xEF\xBF\xBD", "\xEF\xBF\xBD" },                 // a real replacement character
        { "\xC0\xAF", "\\xc0\\xaf" },                       // overlong
    };
    // clang-format on
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(FileNameToUtf8(bytes), shown) << bytes;
}

TEST(CodePage, CodePointNamesUseAtLeastFourUpperCaseDigits)
{
    // Shorter values are padded with zeros to four digits, while 1F600 keeps its five.
    const std::pair<char32_t, std::string_view> cases[] = {
        { U'\t', "U+0009" },
        { U'\u00e9', "U+00E9" },
        { U'\u4e2d', "U+4E2D" },
        { U'\U0001F600', "U+1F600" },
    };
    for (const auto& [c, name] : cases)
        EXPECT_EQ(CodePointName(c), name);
}
