// Tells the user what a save merged in from another writer's version of the file: a line in
// the status bar, and for notes changed on both sides a message box that waits for no one, so a
// save that automation asked for never stops on it. One box at a time, showing the latest
// counts. Also says when a save waits for another writer's lock. Owned by the application; the
// owner window and the gadgets are not owned.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <string>

#include "document/NoteMerge.h"

class QWidget;
class TStatusGadgets;

class TMergeNotice {
public:
    TMergeNotice(QWidget* owner, TStatusGadgets* gadgets);
    ~TMergeNotice();

    // The wiring's Merged: nothing when nothing was merged.
    void Show(const std::string& path, const TMergeCounts& counts);
    // The wiring's WaitingForLock: the status bar names the holder and the cursor shows the wait
    // until it ends.
    void ShowLockWait(const std::string& path, long holderPid, bool waiting);
    // The open box of kept conflicts, or null.
    QMessageBox* Box() const { return Open.data(); }

    // "Merged with changes made elsewhere: 2 added, 1 changed, 1 removed."
    static QString StatusText(const TMergeCounts& counts);
    // The box's text; empty without conflicts.
    static QString ConflictText(const TMergeCounts& counts);

private:
    QWidget* Owner;
    TStatusGadgets* Gadgets;
    QPointer<QMessageBox> Open;
    bool Waiting = false;
};
