/*
 * Measures and draws text piece by piece between tabs through the device's own GetTextExtent and
 * TextOut; both loops advance by the same stops, so the two agree on positions.
 */
#include "platform/TKDevice.h"

#include <algorithm>

int32_t TKDevice::GetTabbedTextExtent(std::string_view text, int32_t tabStop)
{
    // NextTabStop divides by this, so zero must not reach it.
    tabStop = std::max(tabStop, 1);
    int32_t x = 0;
    for (;;) {
        const size_t tab = text.find('\t');
        x += GetTextExtent(text.substr(0, tab));
        if (tab == std::string_view::npos)
            return x;
        // With stops every 8 units, 5 moves to 8, and 8 itself moves on to 16.
        x = NextTabStop(x, tabStop);
        text.remove_prefix(tab + 1);
    }
}

void TKDevice::TabbedTextOut(int32_t x, int32_t y, std::string_view text, int32_t tabStop)
{
    tabStop = std::max(tabStop, 1);
    int32_t offset = 0;
    for (;;) {
        const size_t tab = text.find('\t');
        const std::string_view segment = text.substr(0, tab);
        if (!segment.empty())
            TextOut(x + offset, y, segment);
        if (tab == std::string_view::npos)
            return;
        offset = NextTabStop(offset + GetTextExtent(segment), tabStop);
        text.remove_prefix(tab + 1);
    }
}
