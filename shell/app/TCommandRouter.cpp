/*
 * Offers a command or an enabler to a list of targets until one returns true. The list is built
 * anew for each call, so a change of focus, view or target takes effect at once, with nothing to
 * register. The interceptor comes first for commands but is not asked about enablers.
 */
#include "shell/app/TCommandRouter.h"

#include <QApplication>
#include <QWidget>

#include "shell/base/TViewWindow.h"

TCommandRouter::TCommandRouter(QWidget& window)
    : Window(window)
{
}

std::vector<TCommandTarget*> TCommandRouter::Chain() const
{
    std::vector<TCommandTarget*> chain;
    TViewWindow* view = CurrentView ? CurrentView() : nullptr;
    // The focused control, or the nearest ancestor that takes commands, below the view.
    for (QWidget* w = QApplication::focusWidget(); w && w != &Window && w != view;
         w = w->parentWidget()) {
        // A parent chain can lead from a dialog into the main window; stopping here keeps controls
        // of other windows out of the route.
        if (w->window() != &Window)
            break;
        if (auto* target = dynamic_cast<TCommandTarget*>(w)) {
            chain.push_back(target);
            break;
        }
    }
    // The view and the three set targets may each be null and are then left out.
    for (TCommandTarget* t : { static_cast<TCommandTarget*>(view), Frame, DocManager, Application })
        if (t)
            chain.push_back(t);
    return chain;
}

bool TCommandRouter::Route(int id)
{
    if (Interceptor && Interceptor(id))
        return true;
    for (TCommandTarget* target : Chain())
        if (target->ProcessCommand(id))
            return true;
    return false;
}

bool TCommandRouter::RouteIfEnabled(int id)
{
    if (Interceptor && Interceptor(id))
        return true;
    // This test comes after the interceptor, which therefore also gets commands that are disabled
    // at the moment.
    if (!IsEnabled(id))
        return false;
    for (TCommandTarget* target : Chain())
        if (target->ProcessCommand(id))
            return true;
    return false;
}

bool TCommandRouter::Enable(TCommandEnabler& ce)
{
    // The first target to answer decides, even when it answers "disabled"; targets further along
    // are not asked.
    for (TCommandTarget* target : Chain())
        if (target->EnableCommand(ce))
            return ce.Handled && ce.Enabled;
    return false;
}

bool TCommandRouter::IsEnabled(int id)
{
    TCommandEnabler ce(id);
    return Enable(ce);
}

// Reads the router's pointers at the time of the call, so targets set after construction count.
// The interceptor is not consulted on this way.
bool TCommandRouter::TTail::ProcessCommand(int id)
{
    for (TCommandTarget* t : { Router.Frame, Router.DocManager, Router.Application })
        if (t && t->ProcessCommand(id))
            return true;
    return false;
}

bool TCommandRouter::TTail::EnableCommand(TCommandEnabler& ce)
{
    for (TCommandTarget* t : { Router.Frame, Router.DocManager, Router.Application })
        if (t && t->EnableCommand(ce))
            return true;
    return false;
}
