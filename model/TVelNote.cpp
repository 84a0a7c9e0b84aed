#include "model/TVelNote.h"

#include <atomic>

#include "model/TitleOrder.h"
#include "platform/Crc32.h"

// The one counter behind note identity; notes may be made on any thread.
uint64_t TVelNote::NextSerial()
{
    static std::atomic<uint64_t> last { 0 };
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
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
