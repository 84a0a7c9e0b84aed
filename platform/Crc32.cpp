/*
 * Continues a CRC-32 over a byte range in pieces of at most 1 GiB, through ISA-L when
 * VEL_HAVE_ISAL is defined and through zlib otherwise.
 */
#include "platform/Crc32.h"

#include <zlib.h>

#ifdef VEL_HAVE_ISAL
#include <isa-l/crc.h>
#endif

namespace {

// Both libraries take lengths as 32-bit numbers; very long input goes in pieces.
constexpr size_t Piece = 0x40000000u;

} // namespace

uint32_t Crc32Zlib(uint32_t crc, std::string_view bytes)
{
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    size_t left = bytes.size();
    // Empty input skips the loop and returns crc unchanged. This matters because zlib's crc32
    // returns 0 for a null pointer, which an empty view can hold, and the running value would be
    // lost.
    while (left > 0) {
        const auto n = static_cast<uInt>(left > Piece ? Piece : left);
        crc = static_cast<uint32_t>(crc32(crc, p, n));
        p += n;
        left -= n;
    }
    return crc;
}

uint32_t Crc32(uint32_t crc, std::string_view bytes)
{
#ifdef VEL_HAVE_ISAL
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t left = bytes.size();
    while (left > 0) {
        const auto n = static_cast<uint64_t>(left > Piece ? Piece : left);
        crc = crc32_gzip_refl(crc, p, n);
        p += n;
        left -= n;
    }
    return crc;
#else
    return Crc32Zlib(crc, bytes);
#endif
}

const char* Crc32Implementation()
{
#ifdef VEL_HAVE_ISAL
    return "isa-l";
#else
    return "zlib";
#endif
}
