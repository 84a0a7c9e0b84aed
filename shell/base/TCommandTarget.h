// Command routing of the application window. A command goes to the focused control first, then
// the notes view, the frame, the document manager and the application; the first target that
// handles it ends the search. Enablers travel the same way, so one answer sets the menu item,
// the tool-bar button and the context-menu item alike.
#pragma once

#include <QString>

// The state a command enabler asks for; a target that knows the command fills it in.
class TCommandEnabler {
public:
    explicit TCommandEnabler(int id)
        : CommandId(id)
    {
    }
    int Id() const { return CommandId; }

    void Enable(bool enabled = true)
    {
        Enabled = enabled;
        Handled = true;
    }
    void SetCheck(bool checked) { Checked = checked; }
    void SetText(const QString& text) { Text = text; }

    bool Enabled = false;
    bool Checked = false;
    bool Handled = false; // some target answered
    QString Text; // a new menu text, or empty to keep the item's own

private:
    int CommandId;
};

class TCommandTarget {
public:
    virtual ~TCommandTarget() = default;
    // True when this target handled the command.
    virtual bool ProcessCommand(int id) = 0;
    // True when this target answered (called ce.Enable); false passes it on.
    virtual bool EnableCommand(TCommandEnabler& ce) = 0;
};
