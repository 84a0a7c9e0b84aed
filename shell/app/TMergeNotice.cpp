/*
 * Tells the user what a merging save did and when a save waits for another process's lock. Counts
 * go to the status bar as a passing notice; conflicts also open a message box that stays until it
 * is closed. Without gadgets the status texts are dropped, but the box and the wait cursor still
 * work.
 */
#include "shell/app/TMergeNotice.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "shell/base/TStatusGadgets.h"

namespace {

QString Utf8(const std::string& cp1252)
{
    return QString::fromStdString(Cp1252ToUtf8(cp1252));
}

} // namespace

TMergeNotice::TMergeNotice(QWidget* owner, TStatusGadgets* gadgets)
    : Owner(owner)
    , Gadgets(gadgets)
{
}

// Qt stacks override cursors, so one still set by an unfinished wait must be taken off here or it
// would stay for the whole program.
TMergeNotice::~TMergeNotice()
{
    delete Open.data();
    if (Waiting)
        QApplication::restoreOverrideCursor();
}

QString TMergeNotice::StatusText(const TMergeCounts& counts)
{
    return Utf8(FormatTextId(IdsMergeStatus, std::to_string(counts.Added),
        std::to_string(counts.Changed), std::to_string(counts.Removed)));
}

QString TMergeNotice::ConflictText(const TMergeCounts& counts)
{
    if (counts.Conflicts == 0)
        return {};
    return Utf8(FormatTextId(IdsMergeConflictNotice, std::to_string(counts.Conflicts)));
}

// Two added and one changed with no conflict give only the status line; one conflict more opens
// the box as well.
void TMergeNotice::Show(const std::string&, const TMergeCounts& counts)
{
    if (counts == TMergeCounts {})
        return;
    if (Gadgets)
        Gadgets->ShowNotice(StatusText(counts));
    const QString conflicts = ConflictText(counts);
    if (conflicts.isEmpty())
        return;
    // A box still open is reused with the new text, so repeated merges don't pile up windows. Once
    // closed it deletes itself and the next conflict makes a new one.
    if (!Open) {
        Open = new QMessageBox(
            QMessageBox::Information, QStringLiteral("Vel"), QString(), QMessageBox::Ok, Owner);
        Open->setObjectName(QStringLiteral("MergeNotice"));
        Open->setAttribute(Qt::WA_DeleteOnClose);
        // Not modal: the document manager and automation treat a modal window as a user
        // still answering.
        Open->setModal(false);
        Open->setWindowModality(Qt::NonModal);
    }
    Open->setText(conflicts);
    Open->show();
}

// Only a change of state acts, which pairs each cursor set with one restore. A second call with
// waiting true is ignored, even if it names another holder.
void TMergeNotice::ShowLockWait(const std::string&, long holderPid, bool waiting)
{
    if (waiting == Waiting)
        return;
    Waiting = waiting;
    if (waiting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    if (!Gadgets)
        return;
    if (!waiting)
        Gadgets->ShowNotice({});
    else if (holderPid > 0)
        Gadgets->ShowNotice(Utf8(FormatTextId(IdsWaitingForLockBy, std::to_string(holderPid))));
    else
        Gadgets->ShowNotice(Utf8(LoadText(IdsWaitingForLock)));
}
