// A desktop for tests: records every message, beep and status text, and answers message boxes
// from a queue (the first button when the queue is empty). Installs itself for its lifetime.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "frontend/InstalledDesktop.h"

class TKScriptedDesktop : public TKDesktop {
public:
    struct TMessage {
        std::string Text;
        std::string Caption;
        int Flags;
        bool Utf8 = false; // Text is UTF-8 (a message naming a file), not Windows-1252
    };

    TKScriptedDesktop();
    ~TKScriptedDesktop() override;

    int MessageBox(std::string_view text, std::string_view caption, int flags) override;
    // Recorded as given, with Utf8 set.
    int MessageBox(const TUtf8Text& text, std::string_view caption, int flags) override;
    void Beep(int style) override;
    void SetWaitCursor(bool busy) override;
    void SetStatusText(std::string_view text) override;

    std::deque<int> Answers; // button ids returned by the next message boxes
    // Runs while a message box is up, before it is answered: what else happens meanwhile.
    std::function<void()> WhileAsking;
    std::vector<TMessage> Messages;
    std::vector<int> Beeps;
    std::vector<std::string> StatusTexts;
    int WaitDepth = 0;
    int MaxWaitDepth = 0;

private:
    TKDesktop* Previous;
};
