// Little-endian 16- and 32-bit fields, as every notes file format stores its numbers. The
// readers and writers take bytes as char or uint8_t, whichever their buffer holds; the Put
// functions return the position after the field so a header is written as one chain.
#pragma once

#include <cstdint>

namespace LittleEndian {

template <typename TByte> uint16_t Get16(const TByte* p)
{
    static_assert(sizeof(TByte) == 1);
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

template <typename TByte> uint32_t Get32(const TByte* p)
{
    return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16;
}

template <typename TByte> TByte* Put16(TByte* p, uint16_t v)
{
    static_assert(sizeof(TByte) == 1);
    p[0] = static_cast<TByte>(v & 0xFF);
    p[1] = static_cast<TByte>(v >> 8);
    return p + 2;
}

template <typename TByte> TByte* Put32(TByte* p, uint32_t v)
{
    return Put16(Put16(p, static_cast<uint16_t>(v & 0xFFFF)), static_cast<uint16_t>(v >> 16));
}

} // namespace LittleEndian
