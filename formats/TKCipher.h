// The stream cipher of encrypted notes files: the traditional zip encryption with one change,
// Key1 grows by its own low byte instead of Key0's. Every note is encrypted on its own: the keys
// are set up from the password anew, and a 12-byte header of ten random bytes and the two high
// bytes of the note's check value lets a reader test the password before decrypting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string_view>

class TKCipher {
public:
    static constexpr size_t HeaderSize = 12;

    TKCipher();

    void SetupKeys(std::string_view password);
    uint8_t EncryptByte(uint8_t plain);
    uint8_t DecryptByte(uint8_t cipher);
    void EncryptBytes(std::span<char> bytes);
    void DecryptBytes(std::span<char> bytes);

    // Sets up the keys for a note and fills in its encrypted header; the note's bytes follow
    // with EncryptBytes.
    void BeginNote(
        std::string_view password, uint32_t checkValue, std::span<uint8_t, HeaderSize> header);
    // Sets up the keys for a note and decrypts its header; false when the check bytes say the
    // password is wrong. The note's bytes follow with DecryptBytes.
    [[nodiscard]] bool TestNote(std::string_view password, uint32_t checkValue,
        std::span<const uint8_t, HeaderSize> header);

    uint32_t Key0 = 0;
    uint32_t Key1 = 0;
    uint32_t Key2 = 0;

private:
    uint8_t KeyStreamByte() const;
    void Advance(uint8_t plain);

    std::mt19937 Random;
};
