/*
 * Checks that Windows-1252 text becomes quoted UTF-8 JSON with control bytes escaped.
 */
#include "tools/velctl/Json.h"

#include <gtest/gtest.h>

namespace {

TEST(Json, EscapesControlsAndConvertsToUtf8)
{
    EXPECT_EQ(JsonString("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(JsonString("1\r\n2\t"), R"("1\r\n2\t")");
    EXPECT_EQ(JsonString(std::string("\x01\x1f\x7f\x81", 4)), R"("\u0001\u001f\u007f\u0081")");
    // The explicit length keeps the zero byte, which would otherwise end the string.
    EXPECT_EQ(JsonString(std::string("\0", 1)), R"("\u0000")");
    EXPECT_EQ(JsonString("caf\xE9 \x80"), "\"caf\xC3\xA9 \xE2\x82\xAC\"");
    EXPECT_EQ(NoteJson("t", ""), R"({"title":"t","text":""})");
}

} // namespace
