// The context menus of the title list and the editor: built from a table of (id, text) items,
// enabled by the same command enablers as the main menu just before they open, and the chosen
// command sent along the control's route (the control, then the view, then whatever the view
// hands on to).
#pragma once

#include <QMenu>
#include <QPoint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "shell/base/TCommandTarget.h"

struct TMenuItem {
    int Id;
    const char* Text; // Windows-1252, '&' marks the mnemonic
};

using TCommandRoute = std::vector<TCommandTarget*>;

// The first target that answers decides; no answer leaves the command disabled.
bool RouteEnabler(const TCommandRoute& route, TCommandEnabler& ce);
bool RouteCommand(const TCommandRoute& route, int id);

// Each item's text is cut to 80 characters; the action's data is the command id.
std::unique_ptr<QMenu> BuildContextMenu(std::span<const TMenuItem> items);

// Owned by a control: its popup and the route its commands take.
class TContextMenuHolder {
public:
    void SetContextMenu(std::unique_ptr<QMenu> menu) { Menu = std::move(menu); }
    QMenu* ContextMenu() const { return Menu.get(); }
    void SetRoute(std::function<TCommandRoute()> route) { Route = std::move(route); }

    // Enables the items, shows the menu at globalPos and runs the chosen command.
    void ShowContextMenu(const QPoint& globalPos);

private:
    std::unique_ptr<QMenu> Menu;
    std::function<TCommandRoute()> Route;
};
