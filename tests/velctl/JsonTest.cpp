#include "tools/velctl/Json.h"

#include <gtest/gtest.h>

namespace {

TEST(Json, EscapesControlsAndConvertsToUtf8)
{
    EXPECT_EQ(JsonString("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(JsonString("1\r\n2\t"), R"("1\r\n2\t")");
    EXPECT_EQ(JsonString(std::string("\x01\x1f\x7f\xC2\x81", 5)), R"("\u0001\u001f\u007f\u0081")");
    EXPECT_EQ(JsonString(std::string("\0", 1)), R"("\u0000")");
    EXPECT_EQ(JsonString("\xCE\xBA\xF0\x9F\x98\x80"), "\"\xCE\xBA\xF0\x9F\x98\x80\"");
    EXPECT_EQ(JsonString("a\xFF\xE2\x82"), R"("a\ufffd\ufffd")"); // not UTF-8: still valid JSON
    EXPECT_EQ(JsonString("caf\xC3\xA9 \xE2\x82\xAC"), "\"caf\xC3\xA9 \xE2\x82\xAC\"");
    EXPECT_EQ(NoteJson("t", ""), R"({"title":"t","text":""})");
}

// Plain text is copied eight bytes at a time: every byte, at every place in and around such a
// block, must come out as it does alone.
TEST(Json, EveryByteAtEveryOffsetAsAlone)
{
    for (int b = 0; b < 256; ++b) {
        const std::string alone = JsonString(std::string(1, static_cast<char>(b)));
        const std::string inner = alone.substr(1, alone.size() - 2);
        for (size_t at = 0; at < 20; ++at) {
            std::string text = "abcdefghijklmnopqrst";
            text[at] = static_cast<char>(b);
            std::string expected = "\"" + text.substr(0, at) + inner + text.substr(at + 1) + "\"";
            ASSERT_EQ(JsonString(text), expected) << "byte " << b << " at " << at;
        }
    }
    std::string out = "{";
    AppendJsonString(out, "x");
    EXPECT_EQ(out, "{\"x\"");
}

} // namespace
