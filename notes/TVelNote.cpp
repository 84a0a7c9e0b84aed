/*
 * Computes a note's check value and orders or matches notes by title, leaving the title rules to
 * CompareTitles.
 */
#include "notes/TVelNote.h"

#include <zlib.h>

#include "platform/TitleOrder.h"

namespace {

uLong Crc(uLong crc, const std::string& bytes)
{
    // zlib takes lengths as uInt; feed very long strings in pieces.
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    size_t left = bytes.size();
    while (left > 0) {
        const uInt n = left > 0x40000000u ? 0x40000000u : static_cast<uInt>(left);
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return crc;
}

} // namespace

uint32_t TVelNote::CheckValue() const
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // The running value passes from title to text, so the result is that of one CRC over both
    // joined in this order; swapping the two steps would in general change it.
    crc = Crc(crc, TitleBytes);
    crc = Crc(crc, TextBytes);
    return static_cast<uint32_t>(crc);
}

bool TitleLess(const TVelNote& a, const TVelNote& b)
{
    return CompareTitles(a.Title(), b.Title()) < 0;
}

bool TitleEqual(const TVelNote& a, const TVelNote& b)
{
    return CompareTitles(a.Title(), b.Title()) == 0;
}
