/*
 * Checks that a byte buffer grows in steps, keeps its storage when cleared and refuses an
 * oversized extension with its contents intact.
 */
#include "formats/TBuffer.h"

#include <string>

#include <gtest/gtest.h>

TEST(TBuffer, GrowsInSixtyFourByteStepsAndKeepsMemoryAcrossClear)
{
    TBuffer buf;
    EXPECT_TRUE(buf.Append(nullptr, 0));
    EXPECT_EQ(buf.Data(), nullptr);
    const std::string bytes(65, 'q');
    ASSERT_TRUE(buf.Append(bytes.data(), 65));
    EXPECT_EQ(buf.Capacity(), 128u);
    ASSERT_TRUE(buf.Append("xy", 2));
    EXPECT_EQ(std::string(buf.Data(), buf.Length()), bytes + "xy");
    EXPECT_EQ(*buf.At(65), 'x');
    char* before = buf.Data();
    buf.Clear();
    EXPECT_EQ(buf.Length(), 0u);
    ASSERT_TRUE(buf.Reserve(100));
    EXPECT_EQ(buf.Data(), before);
}

TEST(TBuffer, RefusesALengthBeyondThirtyTwoBits)
{
    TBuffer buf;
    ASSERT_TRUE(buf.Append("abc", 3));
    // The 3 bytes held plus UINT32_MAX - 2 more make 2^32, one past the largest 32-bit length.
    EXPECT_EQ(buf.Extend(UINT32_MAX - 2), nullptr);
    EXPECT_EQ(std::string(buf.Data(), buf.Length()), "abc");
}
