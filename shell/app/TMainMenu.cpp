/*
 * Builds the menu bar from a flat command table and keeps its items current. The command id stored
 * in each item's data links the parts: a chosen item is routed by it, and an opening popup asks
 * the router by it for the item's state, text and check mark. Before those questions the variable
 * items, recent files and add-ons, are removed and inserted afresh, so pointers to them last only
 * until the next opening. F1 on a highlighted item goes to OnItemHelp instead of the router.
 */
#include "shell/app/TMainMenu.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <set>

#include "platform/CodePage.h"
#include "resources/CommandIds.h"
#include "settings/Messages.h"
#include "shell/app/CommandTable.h"
#include "shell/app/TCommandRouter.h"

QString MenuItemText(const char* text)
{
    return QString::fromLatin1(text);
}

// The id doubles as the string's number. Zero or less means no hint, and nothing is looked up.
QString HintText(int id)
{
    return id > 0 ? QString::fromStdString(Cp1252ToUtf8(LoadText(id))) : QString();
}

TMainMenu::TMainMenu(QMenuBar& bar, TCommandRouter& router)
    : QObject(&bar)
    , Bar(bar)
    , Router(router)
{
    // The popups still open at this point of the table, innermost last. The table must be
    // balanced, and separators and items must lie inside a popup, since they go to the last entry
    // unchecked.
    std::vector<QMenu*> open;
    for (const TMenuEntry& entry : MenuResource(100)) {
        switch (entry.Kind) {
        case TMenuEntryKind::Popup: {
            QMenu* popup = open.empty() ? Bar.addMenu(MenuItemText(entry.Text))
                                        : open.back()->addMenu(MenuItemText(entry.Text));
            popup->menuAction()->setStatusTip(HintText(entry.Id));
            // Keep hints of greyed items visible while the pointer rests on them.
            popup->setToolTipsVisible(false);
            popup->installEventFilter(this);
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdatePopup(*popup); });
            // The last item's hint goes when the menu closes, as the pointer left it.
            connect(popup, &QMenu::aboutToHide, this, [this] {
                QStatusTipEvent tip { QString() };
                QCoreApplication::sendEvent(Bar.window(), &tip);
            });
            if (open.empty()) {
                // Only top popups are connected: Qt also emits triggered on the parent menus of a
                // sub-popup, so a connection at each level would route one choice several times.
                TopPopups.push_back(popup);
                // Commands of sub-popups reach the top popup's signal too.
                connect(popup, &QMenu::triggered, this, [this](QAction* action) {
                    const int id = action->data().toInt();
                    if (id > 0)
                        Router.Route(id);
                });
            }
            open.push_back(popup);
            break;
        }
        case TMenuEntryKind::EndPopup:
            open.pop_back();
            break;
        case TMenuEntryKind::Separator:
            open.back()->addSeparator();
            break;
        case TMenuEntryKind::Item:
            AddItem(*open.back(), entry.Id, entry.Text, entry.Grey);
            break;
        }
    }
}

// The grey state holds only until the popup first opens; from then on the enablers decide.
QAction* TMainMenu::AddItem(QMenu& popup, int id, const char* text, bool grey)
{
    QAction* action = popup.addAction(MenuItemText(text));
    action->setData(id);
    action->setStatusTip(HintText(id));
    action->setEnabled(!grey);
    return action;
}

// Searches level by level: sub-popups join the end of the queue, so an item directly in a later
// top popup is found before one in a sub-popup of the first. The id must be positive, because
// separators carry no data and read as 0. A recent-file or add-on item found here must not be kept
// across an opening.
QAction* TMainMenu::FindAction(int id) const
{
    std::vector<QMenu*> pending(TopPopups.begin(), TopPopups.end());
    while (!pending.empty()) {
        QMenu* menu = pending.front();
        pending.erase(pending.begin());
        for (QAction* action : menu->actions()) {
            if (action->menu())
                pending.push_back(action->menu());
            else if (action->data().toInt() == id)
                return action;
        }
    }
    return nullptr;
}

void TMainMenu::UpdatePopup(QMenu& popup)
{
    if (!TopPopups.empty() && &popup == TopPopups.front())
        RebuildRecentFiles(popup);
    RebuildAddOns(popup);
    // An enabler may rebuild items of this popup (the add-on items): run until nothing new.
    std::set<QAction*> done;
    // Each pass works on a snapshot of the items. When an enabler replaces the current one, the
    // pass is dropped and a new one begins, with done sparing the items already asked.
    for (bool again = true; again;) {
        again = false;
        const QList<QAction*> actions = popup.actions();
        for (QAction* action : actions) {
            const int id = action->data().toInt();
            if (id <= 0 || action->menu() || done.count(action))
                continue;
            done.insert(action);
            TCommandEnabler ce(id);
            const bool enabled = Router.Enable(ce);
            // Compares the pointer only: the item may no longer belong to the popup, so it is not
            // touched before this test.
            if (!popup.actions().contains(action)) {
                again = true; // the enabler replaced this item
                break;
            }
            action->setEnabled(enabled);
            if (!ce.Text.isEmpty())
                action->setText(ce.Text);
            // An item becomes checkable the first time it is to be checked and stays so
            // afterwards.
            if (ce.Checked != action->isChecked()) {
                action->setCheckable(ce.Checked || action->isCheckable());
                action->setChecked(ce.Checked);
            }
        }
    }
}

// The new items take the place of the old ones, which must stand side by side. With old items at
// 5, 6 and 7, position is 5, and after the removal index 5 holds what used to be item 8, so the
// new ones go before that. With nothing behind them they are appended.
void TMainMenu::RebuildRecentFiles(QMenu& file)
{
    const std::vector<std::string> texts
        = RecentFileTexts ? RecentFileTexts() : std::vector<std::string>();
    QList<QAction*> actions = file.actions();
    int position = -1;
    for (int i = 0; i < actions.size(); ++i) {
        const int id = actions[i]->data().toInt();
        if (id >= CM_RECENTFILE1 && id < CM_RECENTFILE1 + 4) {
            if (position < 0)
                position = i;
            file.removeAction(actions[i]);
            actions[i]->deleteLater();
        }
    }
    actions = file.actions();
    QAction* before = position >= 0 && position < actions.size() ? actions[position] : nullptr;
    auto insert = [&](int id, const QString& text, bool enabled) {
        auto* action = new QAction(text, &file);
        action->setData(id);
        action->setStatusTip(HintText(id));
        action->setEnabled(enabled);
        file.insertAction(before, action);
    };
    // The placeholder also keeps the place: without an item in this id range the next rebuild
    // would find no position and append at the end of the menu.
    if (texts.empty()) {
        insert(CM_RECENTFILE1, QStringLiteral("Recent File"), false);
        return;
    }
    for (size_t j = 0; j < texts.size() && j < 4; ++j) {
        // File names are the file system's bytes, shown as UTF-8.
        insert(CM_RECENTFILE1 + int(j), QString::fromStdString(FileNameToUtf8(texts[j])), true);
    }
}

// Does nothing in a popup without the first add-on item, which is never removed and marks the
// place. The other nine ids are asked in order and the first one disabled or without text ends the
// list, so an add-on behind a gap is not shown.
void TMainMenu::RebuildAddOns(QMenu& popup)
{
    QAction* first = nullptr;
    for (QAction* action : popup.actions()) {
        const int id = action->data().toInt();
        if (id == CM_ADDON1)
            first = action;
        else if (id > CM_ADDON1 && id < CM_ADDON1 + 10) {
            popup.removeAction(action);
            action->deleteLater();
        }
    }
    if (!first)
        return;
    // Item 590 is the placeholder and the first add-on; the others follow while enabled.
    const QList<QAction*> actions = popup.actions();
    // Taken from a fresh list, as the removals above shifted the positions. Inserting each item
    // before the same neighbour keeps the ids ascending.
    const int at = int(actions.indexOf(first)) + 1;
    QAction* before = at < actions.size() ? actions[at] : nullptr;
    for (int id = CM_ADDON1 + 1; id < CM_ADDON1 + 10; ++id) {
        TCommandEnabler ce(id);
        if (!Router.Enable(ce) || ce.Text.isEmpty())
            break;
        auto* action = new QAction(ce.Text, &popup);
        action->setData(id);
        action->setStatusTip(HintText(id));
        popup.insertAction(before, action);
    }
}

bool TMainMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        auto* menu = qobject_cast<QMenu*>(watched);
        QAction* active = menu ? menu->activeAction() : nullptr;
        // Read before the menus close, while the highlighted item is still known. Sub-popup titles
        // and separators give 0 and leave the key to Qt.
        const int id = active && !active->menu() ? active->data().toInt() : 0;
        if (id > 0 && OnItemHelp) {
            // Close every open popup first: help must not open under a menu.
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            Bar.setActiveAction(nullptr);
            OnItemHelp(id);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
