// The desktop a shell part hands the core: it forwards each call to the desktop installed at
// that moment (the Qt one, a test's scripted one, or one an automation request puts in place
// for the length of an open), so a wiring made once follows every change of it. Stateless;
// InstalledDesktop() gives the one instance.
#pragma once

#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"

class TInstalledDesktop final : public TKDesktop {
public:
    int MessageBox(std::string_view text, std::string_view caption, int flags) override
    {
        return Desktop().MessageBox(text, caption, flags);
    }
    int MessageBox(const TUtf8Text& text, std::string_view caption, int flags) override
    {
        return Desktop().MessageBox(text, caption, flags);
    }
    void Beep(int style) override { Desktop().Beep(style); }
    void SetWaitCursor(bool busy) override { Desktop().SetWaitCursor(busy); }
    void SetStatusText(std::string_view text) override { Desktop().SetStatusText(text); }
};

inline TKDesktop& InstalledDesktop()
{
    static TInstalledDesktop forwarder;
    return forwarder;
}
