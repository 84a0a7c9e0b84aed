// The application: start-up in its fixed order (file type, add-on, settings, main window,
// drops, automation, then the command line), the application's commands (help, About,
// printing), context help, the hooks of the document manager, and shutdown ending with the
// settings saved. It owns the document manager, the add-on list, the help window and the
// password dialogs, and puts them into the program's wiring as it builds them: the help window
// for the dialogs' Help buttons, the password dialogs for the documents, the frame's gadgets
// and route for the view, the merge notice for the documents' saves.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "document/TAddOnList.h"
#include "shell/app/CommandLine.h"
#include "shell/app/KDocManager.h"
#include "shell/app/THelpWindow.h"
#include "shell/base/TCommandTarget.h"

class QObject;
class TPasswordForms;
class TPrintingHooks;
class TQtPasswordForms;
class TQtDesktop;
class TQtFileChooser;
class TEndSignals;
struct TLeftCopy;
class TMergeNotice;
class TVelFrame;
struct TShellWiring;

class TWindowPlacement;
class VelApp : public TCommandTarget, public TDocManagerHost {
public:
    // wiring: the program's, which outlives the application; chooser: the file dialogs (null:
    // Qt's). Neither is owned.
    explicit VelApp(TShellWiring& wiring, TFileChooser* chooser = nullptr);
    ~VelApp() override;

    // The whole run: start-up, event loop, shutdown. Returns the exit status.
    int Run(const TCommandLine& line, const std::string& executable);

    // Start-up steps, public so tests can take them one by one.
    void InitApplication(const std::string& executable);
    void InitInstance();
    void InitMainWindow();
    // Command 199: the file of the command line, or a new document; first the offer of the
    // autosave copies an earlier run left.
    void CmCommandLine();
    void OpenDropped(const std::string& path);
    void AddToRecentFiles();
    bool CanClose();
    // The user's answer let the program end: the document's changes were settled.
    bool CloseIsConfirmed() const { return CloseConfirmed; }
    void TermInstance();
    // Stores the settings; a failure is shown with its cause.
    void SaveSettingsReporting();

    bool ProcessCommand(int id) override;
    bool EnableCommand(TCommandEnabler& ce) override;

    // TDocManagerHost
    QWidget* MainWindow() override;
    void ViewCreated(TViewWindow* view) override;
    void ViewClosed() override;
    void SetDocTitle(const std::string& title) override;

    KDocManager& DocManager() { return *Docs; }
    TVelFrame* Frame() const { return MainFrame.get(); }
    TMergeNotice* MergeNotice() const { return Merges.get(); }
    TAddOnList& AddOns() { return AddOnList; }
    THelpWindow* HelpWindow() const { return Help.get(); }
    // The password dialogs of every open and save, over the main window; null before it exists.
    TPasswordForms* PasswordForms() const;

    // Help requests; each records its result in the help-used flag.
    bool HelpContents();
    bool HelpUsing();
    bool HelpContext(unsigned context);
    void EnterHelpMode();
    void LeaveHelpMode();
    bool InHelpMode() const { return HelpMode; }
    bool HelpUsed() const { return HelpUsedFlag; }

    void SetPrintingHooks(std::unique_ptr<TPrintingHooks> hooks);
    void SetCommandLine(TCommandLine line) { Line = std::move(line); }

    // Step 8: starts the automation server once the main window exists.
    std::function<void()> StartAutomation;
    // Called once the main window is built (the view's context menus route through it).
    std::function<void(TVelFrame&)> OnFrameCreated;
    // Called whenever a document (a new or another one) is shown, and with null when none is.
    std::function<void(TVelDocument*)> OnDocumentShown;
    // False for runs that must not overwrite the user's settings (screenshots, tests).
    bool SaveSettingsOnExit = true;
    bool RegisterFileTypeOnStart = true;

    // SIGTERM or SIGHUP: the changed document's autosave copy, with the text still in the
    // editor, and the end of the process, leaving the copy for the next start.
    [[noreturn]] void EndBySignal(int signal);
    // The autosave copy of the changed document as it stands, committing nothing.
    void AutosaveForSessionEnd();

    // After an exception escaped the event loop: a recovery copy of the changed document.
    void EmergencyAutosave();

private:
    // At a start without a file: asks about each copy left behind that was not put off; the
    // one to open, or empty.
    std::string OfferLeftCopies();
    // As the file at path opens: asks about its own left copies; the one to open instead.
    std::string OfferOwnCopy(const std::string& path);
    // One question; true for Open Copy. Discard deletes the copy, Later puts it off.
    bool AskAboutCopy(const TLeftCopy& copy);
    bool Printable(bool needNotes);
    THelpWindow& OpenHelp();
    void TakeScreenshot();
    // This application's password dialogs and frame leave the wiring, if still in it.
    void UnwireFrame();

    TShellWiring& Wiring;
    std::unique_ptr<TQtDesktop> QtDesktop;
    std::unique_ptr<TQtFileChooser> QtChooser;
    std::unique_ptr<TQtPasswordForms> Passwords;
    std::unique_ptr<KDocManager> Docs;
    std::unique_ptr<TVelFrame> MainFrame;
    std::unique_ptr<TMergeNotice> Merges; // what saves merged in, over the main window
    std::unique_ptr<TPrintingHooks> Printing;
    std::unique_ptr<QObject> HelpModeFilter;
    std::unique_ptr<TWindowPlacement> Placement;
    std::unique_ptr<TEndSignals> EndSignals;
    std::unique_ptr<THelpWindow> Help; // made when help is first shown
    TAddOnList AddOnList;
    TCommandLine Line;
    bool HelpMode = false;
    bool HelpUsedFlag = false;
    bool CloseConfirmed = false; // the save prompt was answered and the run may end
};
