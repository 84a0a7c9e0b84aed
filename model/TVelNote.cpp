#include "model/TVelNote.h"

#include <atomic>

#include "model/TitleOrder.h"
#include "platform/Crc32.h"

// Reading allocates one note per stored note; keep it in its allocator size class.
static_assert(sizeof(TVelNote) <= 2 * sizeof(std::string) + 8);

namespace {
// The one counter behind note identity; notes may be made on any thread.
std::atomic<uint32_t> last { 0 };
} // namespace

uint32_t TVelNote::LatestSerial()
{
    return last.load(std::memory_order_relaxed);
}

// 0 is skipped when the counter comes round.
uint32_t TVelNote::NextSerial()
{
    uint32_t serial = last.fetch_add(1, std::memory_order_relaxed) + 1;
    while (serial == 0)
        serial = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return serial;
}

uint32_t TVelNote::CheckValue() const
{
    return Crc32(Crc32(0, TitleBytes), TextBytes);
}

bool TitleLess(const TVelNote& a, const TVelNote& b)
{
    return CompareTitles(a.Title(), b.Title()) < 0;
}

bool TitleEqual(const TVelNote& a, const TVelNote& b)
{
    return CompareTitles(a.Title(), b.Title()) == 0;
}
