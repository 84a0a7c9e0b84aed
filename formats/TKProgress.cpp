#include "formats/TKProgress.h"

#include <algorithm>
#include <charconv>

#include "platform/TKDesktop.h"

TKProgress::TKProgress(TKDesktop* status, std::string label, uint32_t total)
    : Status(status)
    , Label(std::move(label))
    , Total(total)
{
    SetText({}); // clears the menu hint the bar may be showing
}

TKProgress::~TKProgress()
{
    SetText({});
}

void TKProgress::Update(uint32_t count)
{
    // "%s: %u/%u", or "%s: %u" without a total; built by hand because readers and writers
    // report every note.
    constexpr size_t Limit = 63; // the status text is limited to 63 characters
    char text[Limit + 2 + 2 * 10 + 1];
    char* p = std::copy_n(Label.begin(), std::min(Label.size(), Limit), text);
    *p++ = ':';
    *p++ = ' ';
    p = std::to_chars(p, text + sizeof text, count).ptr;
    if (Total != 0) {
        *p++ = '/';
        p = std::to_chars(p, text + sizeof text, Total).ptr;
    }
    SetText(std::string_view(text, std::min(static_cast<size_t>(p - text), Limit)));
}

void TKProgress::SetText(std::string_view text)
{
    if (Status)
        Status->SetStatusText(text);
}
