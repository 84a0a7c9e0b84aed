/*
 * Checks the checksum against a known value, across split input and against zlib.
 */
#include "platform/Crc32.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

TEST(Crc32, KnownValueAndContinuation)
{
    EXPECT_EQ(Crc32(0, ""), 0u);
    EXPECT_EQ(Crc32(0, "123456789"), 0xCBF43926u);
    // Passing the earlier result as the start value continues the sum, so data may arrive in
    // pieces.
    EXPECT_EQ(Crc32(Crc32(0, "1234"), "56789"), 0xCBF43926u);
}

// Whichever implementation the build uses gives zlib's value at every length and alignment.
TEST(Crc32, AgreesWithZlibOnRandomBuffers)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(5);
    std::string bytes(70'000, ' ');
    for (char& c : bytes)
        c = static_cast<char>(random());
    // The lengths straddle 16 and 64, and the longest piece ends at 69,997, inside the buffer.
    for (const size_t length : { 1u, 3u, 15u, 16u, 17u, 63u, 64u, 65u, 1000u, 4096u, 69'990u }) {
        for (const size_t offset : { 0u, 1u, 7u }) {
            const std::string_view piece(bytes.data() + offset, length);
            ASSERT_EQ(Crc32(0x1234u, piece), Crc32Zlib(0x1234u, piece)) << length << "+" << offset;
        }
    }
}
