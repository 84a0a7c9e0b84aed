// The stream cipher of encrypted notes files: the traditional zip encryption with one change,
// Key1 grows by its own low byte instead of Key0's. Every note is encrypted on its own: the keys
// are set up from the password anew, and a 12-byte header of ten random bytes and the two high
// bytes of the note's check value lets a reader test the password before decrypting.
//
// With that change the key stream no longer depends on the plain text, only on the password's
// length and the byte's position in the note; so one stream per password length is computed
// once, kept, and XORed over each note a word at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

class TKCipher {
public:
    static constexpr size_t HeaderSize = 12;

    TKCipher();

    // Starts a note's key stream for this password, at its first byte.
    void SetupKeys(std::string_view password);
    uint8_t EncryptByte(uint8_t plain);
    uint8_t DecryptByte(uint8_t cipher);
    void EncryptBytes(std::span<char> bytes);
    void DecryptBytes(std::span<char> bytes);
    // Decrypts while copying: the reader's one pass from its window into the note's string.
    void DecryptInto(std::span<const char> cipher, char* plain);

    // Sets up the keys for a note and fills in its encrypted header; the note's bytes follow
    // with EncryptBytes.
    void BeginNote(
        std::string_view password, uint32_t checkValue, std::span<uint8_t, HeaderSize> header);
    // Sets up the keys for a note and decrypts its header; false when the check bytes say the
    // password is wrong. The note's bytes follow with DecryptBytes.
    [[nodiscard]] bool TestNote(std::string_view password, uint32_t checkValue,
        std::span<const uint8_t, HeaderSize> header);

private:
    // The key stream of one password length, grown on demand up to the longest note seen.
    struct TStream {
        size_t PasswordLength = 0;
        std::vector<uint8_t> Bytes;
        uint32_t Key1 = 0; // the key state after the last byte of Bytes
        uint32_t Key2 = 0;
    };

    const uint8_t* StreamFor(size_t n);
    void XorStream(const char* from, char* to, size_t n);

    std::vector<TStream> Streams;
    TStream* Current = nullptr;
    size_t Position = 0; // bytes of the note's stream used so far
    std::mt19937 Random;
};
