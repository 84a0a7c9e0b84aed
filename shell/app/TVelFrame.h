// The main window: menu 100 and the accelerators, the tool bar, the status bar with its hint
// area and the position, "RO" and "#" gadgets, and the notes view as its client. It shows the
// document's title in the caption, keeps its normal-state rectangle in MainWindowRect and drives
// the autosave schedule with its 15-second timer. It also starts the route of every command.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "document/AutosaveSchedule.h"
#include "shell/base/TCommandTarget.h"
#include "shell/base/TStatusGadgets.h"
#include "shell/base/TViewWindow.h"

class QLabel;
class QToolBar;
class TAcceleratorFilter;
class TCommandRouter;
class TMainMenu;

class TVelFrame : public QMainWindow, public TCommandTarget, public TStatusGadgets {
public:
    TVelFrame();
    ~TVelFrame() override;

    // The whole route, from the focused control on: for menus, keys, buttons and any control's
    // context menu (which reaches it as window()).
    bool ProcessCommand(int id) override;
    bool EnableCommand(TCommandEnabler& ce) override;

    TCommandRouter& Router() { return *CommandRouter; }
    TMainMenu& Menu() { return *MainMenu; }
    TAcceleratorFilter& Accelerators() { return *AcceleratorFilter; }
    QToolBar& ToolBar() { return *Tools; }
    // The tool-bar button of a command, or null.
    QAction* ToolButton(int id) const;

    void SetClientWindow(TViewWindow* view);
    TViewWindow* ClientWindow() const { return Client.data(); }

    // Caption: "name - Vel", or "Vel" without a name. A negative index changes nothing.
    bool SetDocTitle(const std::string& docName, int index = 0);

    // Starts the autosave schedule and its timer; a refused timer is reported once.
    void SetupWindow(int64_t now);
    // One firing of the timer.
    void TimerTick(int64_t now);
    const TAutosaveSchedule& Schedule() const { return Autosave; }

    // Brings buttons up to date with their enablers (also done on a short idle timer).
    void UpdateToolBar();
    // Progress of a long read or write: shown at once, but repainted at most every 50 ms so
    // that reporting every note of a large file costs nothing noticeable.
    void ShowStatusText(const QString& text);
    // The lasting status text of automation ("Automation: <name>"); progress texts cover it
    // only while they are shown. Empty hides it.
    void SetAutomationText(const QString& text);
    QString AutomationText() const;

    std::function<void(int64_t now)> OnAutosaveTick;
    std::function<bool()> CanCloseHook;
    std::function<void(const std::string& path)> OnFileDropped;

    // TStatusGadgets
    void SetPositionText(const QString& text) override;
    void SetReadOnlyText(const QString& text) override;
    void SetModifiedText(const QString& text) override;
    void ShowNotice(const QString& text) override { ShowStatusText(text); }
    // The hint area's text now.
    QString StatusText() const;
    QString PositionText() const;
    QString ReadOnlyText() const;
    QString ModifiedText() const;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer StatusRepainted;
    class TOwnCommands;
    void BuildToolBar();
    void BuildStatusBar();
    void StoreWindowRect();
    // Widens the window to show every tool-bar button, within the screen's width.
    void FitToolBar();
    // "notes.vel* (read-only) - Vel": the document, whether it changed, whether it is read-only.
    void UpdateCaption();

    std::unique_ptr<TCommandRouter> CommandRouter;
    std::unique_ptr<TOwnCommands> Own;
    TMainMenu* MainMenu = nullptr;
    TAcceleratorFilter* AcceleratorFilter = nullptr;
    QToolBar* Tools = nullptr;
    QLabel* Position = nullptr;
    QLabel* ReadOnly = nullptr;
    QLabel* Modified = nullptr;
    QLabel* Automation = nullptr;
    QPointer<TViewWindow> Client;
    TAutosaveSchedule Autosave;
    int TimerId = 0;
    bool Closing = false;
    bool DecorationsKnown = false; // the client was sized to make the frame the stored size
    QString DocName; // empty: no document
    bool DocModified = false;
    bool DocReadOnly = false;
};

// The text of the timer failure, shown once.
inline constexpr const char* TimerRefusedText
    = "Unable to allocate timer.\nAutosave will not function";
