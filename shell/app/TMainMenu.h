// Menu 100 on the main window's menu bar: popups, items, mnemonics, separators and grey start
// states from the command table. Items carry their command id in QAction::data(); opening a
// popup runs every item's enabler; choosing an item routes its command; hovering shows the
// item's hint. The File popup's recent-file items are rebuilt each time it opens.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class TCommandRouter;

class TMainMenu : public QObject {
public:
    TMainMenu(QMenuBar& bar, TCommandRouter& router);

    // The texts of the recent-file items, newest first; none leaves the grey placeholder.
    std::function<std::vector<std::string>()> RecentFileTexts;
    // F1 on a highlighted item: help on its command.
    std::function<void(int id)> OnItemHelp;

    // The first item with the command id (menus are searched depth-first), or null.
    QAction* FindAction(int id) const;
    // The popups in menu-bar order (File, Edit, Note, Search, Tool, Help).
    const std::vector<QMenu*>& Popups() const { return TopPopups; }

    // Runs the enablers of every item of popup, as opening it does.
    void UpdatePopup(QMenu& popup);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RebuildRecentFiles(QMenu& file);
    void RebuildAddOns(QMenu& popup);
    QAction* AddItem(QMenu& popup, int id, const char* text, bool grey);

    QMenuBar& Bar;
    TCommandRouter& Router;
    std::vector<QMenu*> TopPopups;
};

// A menu text of the table as Qt shows it: the key text after the tab stays a hint only.
QString MenuItemText(const char* text);
// The status-bar hint of a command or popup (its string resource), or empty.
QString HintText(int id);
