/*
 * Rewrites a copy of the note text for Fill Text and formats the local time as a stamp, both as
 * plain bytes.
 */
#include "shell/view/NoteTools.h"

#include <cstdio>

namespace {

// The C locale's blanks; bytes above 127 never count.
bool IsBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::string FillText(std::string_view selection)
{
    std::string text(selection);
    size_t p = 0;
    while ((p = text.find("\r\n", p)) != std::string::npos) {
        if (p + 2 == text.size())
            break;
        const unsigned char next = static_cast<unsigned char>(text[p + 2]);
        if (!IsBlank(next)) {
            text.replace(p, 2, " ");
            p += 1;
        } else if (next == '\r') {
            // Of "a\r\n\r\nb" the first break goes and p steps past the second, leaving "a\r\nb".
            text.erase(p, 2);
            p += 2;
        } else {
            // Steps over the break and the blank after it, so an indented line stays separate.
            p += 3;
        }
    }
    return text;
}

std::string TimestampText(const std::tm& local)
{
    // Fixed English names: the pattern's %b must not follow the user's locale.
    static const char* const Months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    char text[64];
    // The modulo keeps the month index inside the table; tm_year counts from 1900, so 124 prints
    // as 24.
    std::snprintf(text, sizeof text, "%02d-%s-%02d %02d:%02d - ", local.tm_mday,
        Months[static_cast<unsigned>(local.tm_mon) % 12], local.tm_year % 100, local.tm_hour,
        local.tm_min);
    return text;
}

std::string TimestampText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return TimestampText(local);
}
