/*
 * Keeps one view factory and one status-gadgets pointer for the whole process; until a factory is
 * set CreateViewWindow returns null, and StatusGadgets likewise returns null until told otherwise.
 */
#include <utility>

#include "document/TVelDocument.h"
#include "shell/base/TStatusGadgets.h"
#include "shell/base/TViewWindow.h"

namespace {

TViewFactory ViewFactory;
TStatusGadgets* Gadgets = nullptr;

} // namespace

void SetViewFactory(TViewFactory factory)
{
    ViewFactory = std::move(factory);
}

TViewWindow* CreateViewWindow(TVelDocument& document, QWidget* parent)
{
    return ViewFactory ? ViewFactory(document, parent) : nullptr;
}

void SetStatusGadgets(TStatusGadgets* gadgets)
{
    Gadgets = gadgets;
}

TStatusGadgets* StatusGadgets()
{
    return Gadgets;
}
