#include "tools/velctl/TConsoleDesktop.h"

#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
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
    const std::string line = OneLine(text.Bytes);
    // No one is there to answer: a question is declined, so the command fails and changes
    // nothing, rather than taking the answer that replaces or discards.
    switch (flags & MB_BUTTONMASK) {
    case MB_YESNO:
        ReportError(line + " " + Cp1252ToUtf8(LoadText(IdsCtlUnanswered)));
        return IDNO;
    case MB_YESNOCANCEL:
    case MB_OKCANCEL:
        ReportError(line + " " + Cp1252ToUtf8(LoadText(IdsCtlUnanswered)));
        return IDCANCEL;
    default:
        // A message the run has already given in its own words is not given twice.
        if (SkipMessage)
            SkipMessage = false;
        else
            ReportError(line);
        return IDOK;
    }
}
