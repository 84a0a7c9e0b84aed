#include "formats/TKCipher.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// An independent bit-by-bit model of the cipher, with no CRC table.
struct TReference {
    uint32_t K0 = 0x12345678, K1 = 0x23456789, K2 = 0x34567890;

    static uint32_t Step(uint32_t crc, uint8_t b)
    {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        return crc;
    }
    void Advance(uint8_t p)
    {
        K0 = Step(K0, p);
        K1 = (K1 + (K1 & 0xFF)) * 134775813u + 1;
        K2 = Step(K2, static_cast<uint8_t>(K1 >> 24));
    }
    uint8_t Encrypt(uint8_t p)
    {
        const uint32_t t = (K2 & 0xFFFF) | 2;
        const auto k = static_cast<uint8_t>((t * (t ^ 1)) >> 8);
        Advance(p);
        return p ^ k;
    }
};

} // namespace

TEST(TKCipher, MatchesTheModelOfTheSecondKeyVariant)
{
    const std::string password = "Geheim!";
    std::string bytes = "a note\r\nwith \xE9 and \0 bytes"s;
    TReference model;
    for (char c : password)
        model.Advance(static_cast<uint8_t>(c));
    std::string expected;
    for (char c : bytes)
        expected += static_cast<char>(model.Encrypt(static_cast<uint8_t>(c)));

    TKCipher cipher;
    cipher.SetupKeys(password);
    cipher.EncryptBytes(bytes);
    EXPECT_EQ(bytes, expected);

    cipher.SetupKeys(password);
    cipher.DecryptBytes(bytes);
    EXPECT_EQ(bytes, "a note\r\nwith \xE9 and \0 bytes"s);
}

TEST(TKCipher, NoteHeaderTestsThePasswordAndVariesBetweenNotes)
{
    TKCipher cipher;
    const uint32_t check = 0x352441C2;
    uint8_t first[TKCipher::HeaderSize];
    uint8_t second[TKCipher::HeaderSize];
    cipher.BeginNote("pw", check, first);
    std::string body = "abc";
    cipher.EncryptBytes(body);
    cipher.BeginNote("pw", check, second);
    EXPECT_NE(std::string(first, first + 10), std::string(second, second + 10));

    EXPECT_TRUE(cipher.TestNote("pw", check, first));
    cipher.DecryptBytes(body);
    EXPECT_EQ(body, "abc");
    EXPECT_TRUE(cipher.TestNote("pw", check, second));
    EXPECT_FALSE(cipher.TestNote("pw", check ^ 0x00010000, first));
    // Two check bytes let a wrong password through once in 65,536 headers.
    int refused = 0;
    for (int i = 0; i < 4; ++i) {
        cipher.BeginNote("pw", check, first);
        refused += !cipher.TestNote("other", check, first);
    }
    EXPECT_GE(refused, 3);
}

// The cached, word-at-a-time stream against the byte-at-a-time model: random passwords of a few
// lengths (so cached streams are reused and grown), notes of random lengths and bytes, pieces
// encrypted in random splits as the reader and writer do for title and text.
TEST(TKCipher, CachedStreamsMatchTheByteModelOnRandomNotes)
{
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> byte(0, 255), passwordLength(1, 6);
    std::uniform_int_distribution<size_t> noteLength(0, 9000);
    TKCipher cipher;
    for (int round = 0; round < 60; ++round) {
        std::string password(static_cast<size_t>(passwordLength(random)), ' ');
        for (char& c : password)
            c = static_cast<char>(byte(random) | 1);
        std::string plain(noteLength(random), ' ');
        for (char& c : plain)
            c = static_cast<char>(byte(random));
        TReference model;
        for (char c : password)
            model.Advance(static_cast<uint8_t>(c));
        std::string expected;
        for (char c : plain)
            expected += static_cast<char>(model.Encrypt(static_cast<uint8_t>(c)));

        std::string bytes = plain;
        cipher.SetupKeys(password);
        const size_t split = plain.empty() ? 0 : random() % (plain.size() + 1);
        cipher.EncryptBytes({ bytes.data(), split });
        cipher.EncryptBytes({ bytes.data() + split, bytes.size() - split });
        ASSERT_EQ(bytes, expected) << "round " << round;
        // Decrypting while copying out, in two pieces as a reader takes title and text.
        std::string copied(bytes.size(), '\0');
        cipher.SetupKeys(password);
        cipher.DecryptInto({ bytes.data(), split }, copied.data());
        cipher.DecryptInto({ bytes.data() + split, bytes.size() - split }, copied.data() + split);
        ASSERT_EQ(copied, plain) << "round " << round;
        cipher.SetupKeys(password);
        cipher.DecryptBytes(bytes);
        ASSERT_EQ(bytes, plain) << "round " << round;
    }
}
