/*
 * Turns message boxes into one-line reports: the Windows-1252 overload converts its text and
 * passes it to the UTF-8 one, which joins the lines and answers Yes or OK without waiting.
 */
#include "tools/velctl/TConsoleDesktop.h"

#include "platform/CodePage.h"
#include "tools/velctl/ConsoleStream.h"

int TConsoleDesktop::MessageBox(std::string_view text, std::string_view caption, int flags)
{
    return MessageBox(TUtf8Text { Cp1252ToUtf8(text) }, caption, flags);
}

int TConsoleDesktop::MessageBox(const TUtf8Text& text, std::string_view, int flags)
{
    std::string line = text.Bytes;
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    ReportError(line);
    switch (flags & MB_BUTTONMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}
