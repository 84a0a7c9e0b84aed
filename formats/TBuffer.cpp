/*
 * Bytes are added through Extend, which has Reserve enlarge the block with realloc, so pointers
 * taken earlier may dangle after growth.
 */
#include "formats/TBuffer.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t Step = 64;

} // namespace

TBuffer::~TBuffer()
{
    std::free(Bytes);
}

bool TBuffer::Reserve(uint32_t n)
{
    if (n <= Allocated)
        return true;
    // The 64-bit sum cannot wrap: 65 rounds up to 128, and a result past UINT32_MAX is capped
    // there.
    const uint64_t wanted = (uint64_t { n } + Step - 1) / Step * Step;
    const uint32_t capacity = wanted > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(wanted);
    void* grown = std::realloc(Bytes, capacity);
    if (!grown) {
        // A failed realloc leaves the old block allocated.
        std::free(Bytes);
        Bytes = nullptr;
        Used = Allocated = 0;
        return false;
    }
    Bytes = static_cast<char*>(grown);
    Allocated = capacity;
    return true;
}

char* TBuffer::Extend(uint32_t n)
{
    // Tested by subtraction because Used + n could wrap.
    if (n > UINT32_MAX - Used || !Reserve(Used + n))
        return nullptr;
    char* start = Bytes + Used;
    Used += n;
    return start;
}

bool TBuffer::Append(const void* bytes, uint32_t n)
{
    if (n == 0)
        return true;
    char* start = Extend(n);
    if (!start)
        return false;
    std::memcpy(start, bytes, n);
    return true;
}
