#include "platform/TKDesktop.h"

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

TSilentDesktop SilentDesktop;
TKDesktop* Installed = &SilentDesktop;

} // namespace

TKDesktop& Desktop()
{
    return *Installed;
}

TKDesktop* SetDesktop(TKDesktop* desktop)
{
    TKDesktop* previous = Installed;
    Installed = desktop ? desktop : &SilentDesktop;
    return previous == &SilentDesktop ? nullptr : previous;
}
