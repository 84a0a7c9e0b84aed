/*
 * Holds one borrowed pointer; the previous value returned, even null, can be passed back to
 * restore it.
 */
#include "frontend/InstalledDesktop.h"

namespace {

TKDesktop* Installed = nullptr;

} // namespace

TKDesktop& Desktop()
{
    return Installed ? *Installed : SilentDesktop();
}

TKDesktop* SetDesktop(TKDesktop* desktop)
{
    TKDesktop* previous = Installed;
    Installed = desktop;
    return previous;
}
