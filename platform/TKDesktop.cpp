/*
 * Supplies a desktop that shows nothing, and the default way to show a UTF-8 message on a desktop
 * that takes Windows-1252. The text is cut into characters, each is converted by itself, and the
 * joined result goes to the byte overload.
 */
#include "platform/TKDesktop.h"

#include <cstdio>

#include "platform/CodePage.h"

namespace {

class TSilentDesktop final : public TKDesktop {
public:
    int MessageBox(std::string_view, std::string_view, int flags) override
    {
        switch (flags & MB_BUTTONMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDYES;
        default:
            return IDOK;
        }
    }
    void Beep(int) override { }
    void SetWaitCursor(bool) override { }
    void SetStatusText(std::string_view) override { }
};

TSilentDesktop Silent;

} // namespace

int TKDesktop::MessageBox(const TUtf8Text& text, std::string_view caption, int flags)
{
    // Characters without a byte are written as their code points, never dropped.
    std::string shown;
    for (size_t i = 0; i < text.Bytes.size();) {
        const size_t start = i++;
        // Bytes of the form 10xxxxxx continue a character, so E2 82 AC is converted as one piece.
        while (i < text.Bytes.size() && (static_cast<unsigned char>(text.Bytes[i]) & 0xC0) == 0x80)
            ++i;
        const TCodePageResult one
            = Utf8ToCp1252(std::string_view(text.Bytes).substr(start, i - start));
        if (one.Ok()) {
            shown += one.Bytes;
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "\\u%04X", unsigned(one.Unrepresentable.front()));
        shown += name;
    }
    return MessageBox(shown, caption, flags);
}

TKDesktop& SilentDesktop()
{
    return Silent;
}
