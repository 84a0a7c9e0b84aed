// The desktop of the command-line tool: messages go to standard error in UTF-8, questions are
// declined (No, Cancel) with a word that no one answered, and status text is not shown.
#pragma once

#include "platform/TKDesktop.h"

class TConsoleDesktop final : public TKDesktop {
public:
    int MessageBox(std::string_view text, std::string_view caption, int flags) override;
    int MessageBox(const TUtf8Text& text, std::string_view caption, int flags) override;
    void Beep(int) override { }
    void SetWaitCursor(bool) override { }
    void SetStatusText(std::string_view) override { }

    // The next message is one the run has already given in its own words: it is not shown.
    static void SkipNextMessage();
};
