#include "model/TVelNote.h"

#include "model/TitleOrder.h"
#include "platform/Crc32.h"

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
