#include "formats/TKProgress.h"

#include <algorithm>
#include <cstdio>

#include "platform/TKDesktop.h"

TKProgress::TKProgress(std::string label, uint32_t total)
    : Label(std::move(label))
    , Total(total)
{
    Desktop().SetStatusText({}); // clears the menu hint the bar may be showing
}

TKProgress::~TKProgress()
{
    Desktop().SetStatusText({});
}

void TKProgress::Update(uint32_t count)
{
    char text[64]; // the status text is limited to 63 characters
    int n;
    if (Total != 0)
        n = std::snprintf(text, sizeof text, "%s: %u/%u", Label.c_str(), count, Total);
    else
        n = std::snprintf(text, sizeof text, "%s: %u", Label.c_str(), count);
    if (n < 0)
        return;
    SetText(std::string_view(text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1)));
}

void TKProgress::SetText(std::string_view text)
{
    Desktop().SetStatusText(text);
}
