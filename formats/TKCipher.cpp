#include "formats/TKCipher.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace {

const z_crc_t* const CrcTable = get_crc_table();

uint32_t CrcStep(uint32_t crc, uint8_t byte)
{
    return static_cast<uint32_t>(CrcTable[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
}

// Key1's step; Key0, the only key that takes in the plain text, feeds nothing else here.
uint32_t NextKey1(uint32_t key1)
{
    key1 += key1 & 0xFF; // the traditional cipher adds Key0's low byte here
    return key1 * 134775813u + 1;
}

uint8_t KeyStreamByte(uint32_t key2)
{
    const uint32_t t = (key2 & 0xFFFF) | 2;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

constexpr size_t FirstStreamSize = 4096;

} // namespace

TKCipher::TKCipher()
    : Random(std::random_device {}())
{
}

void TKCipher::SetupKeys(std::string_view password)
{
    Position = 0;
    if (Current && Current->PasswordLength == password.size())
        return;
    for (TStream& s : Streams) {
        if (s.PasswordLength == password.size()) {
            Current = &s;
            return;
        }
    }
    TStream stream;
    stream.PasswordLength = password.size();
    stream.Key1 = 0x23456789;
    stream.Key2 = 0x34567890;
    for (size_t i = 0; i < password.size(); ++i) {
        stream.Key1 = NextKey1(stream.Key1);
        stream.Key2 = CrcStep(stream.Key2, static_cast<uint8_t>(stream.Key1 >> 24));
    }
    // Few lengths ever meet in one file; Current is the only pointer into the list.
    Streams.push_back(std::move(stream));
    Current = &Streams.back();
}

// The next n bytes of the current stream, computing more of it when the note is the longest yet.
const uint8_t* TKCipher::StreamFor(size_t n)
{
    TStream& s = *Current;
    const size_t needed = Position + n;
    if (needed > s.Bytes.size()) {
        size_t size = std::max(s.Bytes.size() * 2, FirstStreamSize);
        while (size < needed)
            size *= 2;
        size_t i = s.Bytes.size();
        s.Bytes.resize(size);
        uint32_t key1 = s.Key1, key2 = s.Key2;
        for (; i < size; ++i) {
            s.Bytes[i] = KeyStreamByte(key2);
            key1 = NextKey1(key1);
            key2 = CrcStep(key2, static_cast<uint8_t>(key1 >> 24));
        }
        s.Key1 = key1;
        s.Key2 = key2;
    }
    const uint8_t* p = s.Bytes.data() + Position;
    Position = needed;
    return p;
}

// from and to are the same bytes or do not overlap.
void TKCipher::XorStream(const char* from, char* to, size_t n)
{
    const uint8_t* key = StreamFor(n);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        uint64_t a[2], k[2];
        std::memcpy(a, from + i, 16);
        std::memcpy(k, key + i, 16);
        a[0] ^= k[0];
        a[1] ^= k[1];
        std::memcpy(to + i, a, 16);
    }
    for (; i < n; ++i)
        to[i] = static_cast<char>(from[i] ^ key[i]);
}

uint8_t TKCipher::EncryptByte(uint8_t plain)
{
    return plain ^ *StreamFor(1);
}

uint8_t TKCipher::DecryptByte(uint8_t cipher)
{
    return cipher ^ *StreamFor(1);
}

void TKCipher::EncryptBytes(std::span<char> bytes)
{
    XorStream(bytes.data(), bytes.data(), bytes.size());
}

void TKCipher::DecryptBytes(std::span<char> bytes)
{
    XorStream(bytes.data(), bytes.data(), bytes.size());
}

void TKCipher::DecryptInto(std::span<const char> cipher, char* plain)
{
    XorStream(cipher.data(), plain, cipher.size());
}

void TKCipher::BeginNote(
    std::string_view password, uint32_t checkValue, std::span<uint8_t, HeaderSize> header)
{
    SetupKeys(password);
    // Ten random bytes, four from each draw of the generator.
    uint32_t draw = 0;
    for (size_t i = 0; i < HeaderSize - 2; ++i) {
        if (i % 4 == 0)
            draw = static_cast<uint32_t>(Random());
        header[i] = static_cast<uint8_t>(draw >> (8 * (i % 4)));
    }
    header[10] = static_cast<uint8_t>(checkValue >> 16);
    header[11] = static_cast<uint8_t>(checkValue >> 24);
    XorStream(reinterpret_cast<const char*>(header.data()), reinterpret_cast<char*>(header.data()),
        HeaderSize);
}

bool TKCipher::TestNote(
    std::string_view password, uint32_t checkValue, std::span<const uint8_t, HeaderSize> header)
{
    SetupKeys(password);
    const uint8_t* key = StreamFor(HeaderSize);
    const bool first = (header[10] ^ key[10]) == static_cast<uint8_t>(checkValue >> 16);
    const bool second = (header[11] ^ key[11]) == static_cast<uint8_t>(checkValue >> 24);
    return first && second;
}
