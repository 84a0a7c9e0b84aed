#include "tools/velctl/TConsoleDesktop.h"

#include "platform/CodePage.h"
#include "tools/velctl/ConsoleStream.h"

int TConsoleDesktop::MessageBox(std::string_view text, std::string_view, int flags)
{
    std::string line = Cp1252ToUtf8(text);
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
