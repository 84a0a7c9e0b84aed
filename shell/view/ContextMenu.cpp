/*
 * Builds popup menus from item tables, sets each action's enabled state from the command route
 * just before the popup opens, and sends the chosen id along that route.
 */
#include "shell/view/ContextMenu.h"

#include <QAction>

#include "shell/view/TEditorTextAdapter.h"

bool RouteEnabler(const TCommandRoute& route, TCommandEnabler& ce)
{
    for (TCommandTarget* target : route) {
        if (target && target->EnableCommand(ce))
            return true;
    }
    return false;
}

bool RouteCommand(const TCommandRoute& route, int id)
{
    // An id no target answers for still goes to ProcessCommand; only an answer of disabled stops
    // it.
    TCommandEnabler ce(id);
    if (RouteEnabler(route, ce) && !ce.Enabled)
        return false;
    for (TCommandTarget* target : route) {
        if (target && target->ProcessCommand(id))
            return true;
    }
    return false;
}

std::unique_ptr<QMenu> BuildContextMenu(std::span<const TMenuItem> items)
{
    auto menu = std::make_unique<QMenu>();
    for (const TMenuItem& item : items) {
        QAction* action = menu->addAction(EditorText::FromNote(item.Text).left(80));
        action->setData(item.Id);
    }
    return menu;
}

void TContextMenuHolder::ShowContextMenu(const QPoint& globalPos)
{
    if (!Menu)
        return;
    // One route serves both the enabling and the chosen command, so its targets must outlive the
    // open menu.
    const TCommandRoute route = Route ? Route() : TCommandRoute();
    for (QAction* action : Menu->actions()) {
        TCommandEnabler ce(action->data().toInt());
        RouteEnabler(route, ce);
        action->setEnabled(ce.Handled && ce.Enabled);
    }
    QAction* chosen = Menu->exec(globalPos);
    if (chosen)
        RouteCommand(route, chosen->data().toInt());
}
