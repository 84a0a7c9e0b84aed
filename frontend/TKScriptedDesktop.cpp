/*
 * Stands in for the installed desktop while it lives, logging calls and answering message boxes at
 * once. Both message-box forms share one log and one answer queue. Nested instances must end in
 * reverse order, since each puts back the desktop it replaced.
 */
#include "frontend/TKScriptedDesktop.h"

#include <utility>

TKScriptedDesktop::TKScriptedDesktop()
    : Previous(SetDesktop(this))
{
}

TKScriptedDesktop::~TKScriptedDesktop()
{
    SetDesktop(Previous);
}

int TKScriptedDesktop::MessageBox(std::string_view text, std::string_view caption, int flags)
{
    Messages.push_back({ std::string(text), std::string(caption), flags });
    // Emptied before it runs, so a message box raised inside it does not run it again.
    if (WhileAsking)
        std::exchange(WhileAsking, {})();
    if (!Answers.empty()) {
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    const int buttons = flags & MB_BUTTONMASK;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

int TKScriptedDesktop::MessageBox(const TUtf8Text& text, std::string_view caption, int flags)
{
    const int answer = MessageBox(std::string_view(text.Bytes), caption, flags);
    Messages.back().Utf8 = true;
    return answer;
}

void TKScriptedDesktop::Beep(int style)
{
    Beeps.push_back(style);
}

void TKScriptedDesktop::SetWaitCursor(bool busy)
{
    // Two true calls and then one false leave depth 1 and maximum 2.
    WaitDepth += busy ? 1 : -1;
    if (WaitDepth > MaxWaitDepth)
        MaxWaitDepth = WaitDepth;
}

void TKScriptedDesktop::SetStatusText(std::string_view text)
{
    StatusTexts.emplace_back(text);
}
