#include "tools/velctl/TConsoleDesktop.h"

#include "platform/CodePage.h"
#include "tools/velctl/ConsoleStream.h"

namespace {

bool SkipMessage = false;

} // namespace

void TConsoleDesktop::SkipNextMessage()
{
    SkipMessage = true;
}

int TConsoleDesktop::MessageBox(std::string_view text, std::string_view caption, int flags)
{
    return MessageBox(TUtf8Text { Cp1252ToUtf8(text) }, caption, flags);
}

int TConsoleDesktop::MessageBox(const TUtf8Text& text, std::string_view, int flags)
{
    if (SkipMessage && (flags & MB_BUTTONMASK) == MB_OK)
        SkipMessage = false;
    else
        ReportError(OneLine(text.Bytes));
    switch (flags & MB_BUTTONMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}
