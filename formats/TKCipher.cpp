#include "formats/TKCipher.h"

#include <zlib.h>

namespace {

const z_crc_t* const CrcTable = get_crc_table();

uint32_t CrcStep(uint32_t crc, uint8_t byte)
{
    return static_cast<uint32_t>(CrcTable[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
}

} // namespace

TKCipher::TKCipher()
    : Random(std::random_device {}())
{
}

void TKCipher::SetupKeys(std::string_view password)
{
    Key0 = 0x12345678;
    Key1 = 0x23456789;
    Key2 = 0x34567890;
    for (const char c : password)
        Advance(static_cast<uint8_t>(c));
}

uint8_t TKCipher::KeyStreamByte() const
{
    const uint32_t t = (Key2 & 0xFFFF) | 2;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

void TKCipher::Advance(uint8_t plain)
{
    Key0 = CrcStep(Key0, plain);
    Key1 += Key1 & 0xFF; // the traditional cipher adds Key0's low byte here
    Key1 = Key1 * 134775813u + 1;
    Key2 = CrcStep(Key2, static_cast<uint8_t>(Key1 >> 24));
}

uint8_t TKCipher::EncryptByte(uint8_t plain)
{
    const uint8_t k = KeyStreamByte();
    Advance(plain);
    return plain ^ k;
}

uint8_t TKCipher::DecryptByte(uint8_t cipher)
{
    const uint8_t plain = cipher ^ KeyStreamByte();
    Advance(plain);
    return plain;
}

void TKCipher::EncryptBytes(std::span<char> bytes)
{
    for (char& c : bytes)
        c = static_cast<char>(EncryptByte(static_cast<uint8_t>(c)));
}

void TKCipher::DecryptBytes(std::span<char> bytes)
{
    for (char& c : bytes)
        c = static_cast<char>(DecryptByte(static_cast<uint8_t>(c)));
}

void TKCipher::BeginNote(
    std::string_view password, uint32_t checkValue, std::span<uint8_t, HeaderSize> header)
{
    SetupKeys(password);
    for (size_t i = 0; i < HeaderSize - 2; ++i)
        header[i] = EncryptByte(static_cast<uint8_t>(Random()));
    header[10] = EncryptByte(static_cast<uint8_t>(checkValue >> 16));
    header[11] = EncryptByte(static_cast<uint8_t>(checkValue >> 24));
}

bool TKCipher::TestNote(
    std::string_view password, uint32_t checkValue, std::span<const uint8_t, HeaderSize> header)
{
    SetupKeys(password);
    for (size_t i = 0; i < HeaderSize - 2; ++i)
        (void)DecryptByte(header[i]);
    const bool first = DecryptByte(header[10]) == static_cast<uint8_t>(checkValue >> 16);
    const bool second = DecryptByte(header[11]) == static_cast<uint8_t>(checkValue >> 24);
    return first && second;
}
