/*
 * Turns keys pressed in one window into command ids, through a map filled once from the
 * accelerator table. The filter sits on the application and meets a key twice: it accepts the
 * ShortcutOverride, which makes Qt send the key on as a KeyPress, and that second event runs the
 * command. Ordinary commands go to the router, the two help keys to their hooks.
 */
#include "shell/app/TAcceleratorFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include "shell/app/CommandTable.h"
#include "shell/app/TCommandRouter.h"

namespace {

// Negative, so the help keys differ from 0, which means no command; CommandOf reports them as 0.
constexpr int HelpKey = -1;
constexpr int ContextHelpKey = -2;

QKeyCombination Normalised(QKeyCombination key)
{
    // The keypad's Del and Ins are the same keys to the table.
    return QKeyCombination(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
}

} // namespace

TAcceleratorFilter::TAcceleratorFilter(QWidget& window, TCommandRouter& router)
    : QObject(&window)
    , Window(window)
    , Router(router)
{
    for (const TAccelEntry& entry : MenuTable::Accelerators) {
        const QKeySequence sequence(QString::fromLatin1(entry.Keys), QKeySequence::PortableText);
        // Only the first chord of a sequence counts, and a later entry for the same key replaces
        // an earlier one. F1 and Shift+F1 are set after the loop and so win over the table.
        Keys[Normalised(sequence[0]).toCombined()] = entry.Id;
    }
    Keys[QKeyCombination(Qt::Key_F1).toCombined()] = HelpKey;
    Keys[QKeyCombination(Qt::ShiftModifier, Qt::Key_F1).toCombined()] = ContextHelpKey;
    // A filter on the window alone would miss the events sent to its child controls.
    qApp->installEventFilter(this);
}

TAcceleratorFilter::~TAcceleratorFilter()
{
    qApp->removeEventFilter(this);
}

int TAcceleratorFilter::CommandOf(QKeyCombination key) const
{
    const auto it = Keys.find(Normalised(key).toCombined());
    return it == Keys.end() || it->second < 0 ? 0 : it->second;
}

int TAcceleratorFilter::Lookup(const QKeyEvent& key, QObject* receiver) const
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    // Keys in a dialog pass untouched, since a dialog is its own window() even when the main
    // window is its parent.
    if (!widget || widget->window() != &Window || !Window.isEnabled())
        return 0;
    const auto it = Keys.find(Normalised(key.keyCombination()).toCombined());
    return it == Keys.end() ? 0 : it->second;
}

bool TAcceleratorFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<QKeyEvent&>(*event);
    const int command = Lookup(key, watched);
    if (command == 0)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key so that it arrives as a key press, which is handled below.
        event->accept();
        return true;
    }
    if (command == HelpKey) {
        if (OnHelp)
            OnHelp();
    } else if (command == ContextHelpKey) {
        if (OnContextHelp)
            OnContextHelp();
    } else {
        Router.RouteIfEnabled(command);
    }
    // The press is used up even when the command is disabled or the hook is empty, so the focused
    // control doesn't act on it instead.
    return true;
}
