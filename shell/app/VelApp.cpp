/*
 * Owns the program's main parts and joins them through callbacks and the shared TShellWiring. Run
 * loads the settings, builds the frame and enters the event loop, where a queued CM_COMMANDLINE
 * opens the first document; TermInstance then settles changes, destroys the frame, closes the
 * document and stores the settings. The wiring holds raw pointers into objects owned here, so
 * UnwireFrame must clear them before those objects go. At the application's step of the command
 * route it answers help and printing commands. CloseConfirmed carries the answer of CanClose to
 * TermInstance, so the user is not asked twice.
 */
#include "shell/app/VelApp.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QKeyEvent>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/HtxExport.h"
#include "document/PasswordDialogs.h"
#include "frontend/InstalledDesktop.h"
#include "platform/CodePage.h"
#include "platform/TKSafeSave.h"
#include "resources/CommandIds.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "settings/TEditorConfig.h"
#include "settings/UserSettings.h"
#include "shell/app/FileTypeRegistration.h"
#include "shell/app/LeftCopyOffer.h"
#include "shell/app/TAcceleratorFilter.h"
#include "shell/app/TCommandRouter.h"
#include "shell/app/TEndSignals.h"
#include "shell/app/THelpWindow.h"
#include "shell/app/TKFileSaveDialog.h"
#include "shell/app/TMainMenu.h"
#include "shell/app/TMergeNotice.h"
#include "shell/app/TQtDesktop.h"
#include "shell/app/TVelFrame.h"
#include "shell/app/TWindowPlacement.h"
#include "shell/app/VelAboutDlg.h"
#include "shell/base/TPrintingHooks.h"
#include "shell/base/TShellWiring.h"
#include "shell/base/TViewWindow.h"
#include "shell/dialogs/PasswordForms.h"

namespace {

// Context-help mode: Escape ends it; the question-mark pointer stays until then.
class THelpModeFilter : public QObject {
public:
    explicit THelpModeFilter(VelApp& app)
        : App(app)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && App.InHelpMode()) {
            // This call destroys the filter itself, so nothing after it may touch a member.
            // Returning true keeps the Escape from the focused widget, which would otherwise act
            // on it too.
            App.LeaveHelpMode();
            return true;
        }
        return false;
    }

private:
    VelApp& App;
};

} // namespace

// A chooser passed in is borrowed; without one the application makes its own. QtChooser must be
// initialised before Docs, which is given a reference to whichever is used.
VelApp::VelApp(TShellWiring& wiring, TFileChooser* chooser)
    : Wiring(wiring)
    , QtChooser(chooser ? nullptr : std::make_unique<TQtFileChooser>())
    , Docs(std::make_unique<KDocManager>(*this, chooser ? *chooser : *QtChooser, wiring))
{
    // These callbacks and the add-on pointer refer to this object, so the destructor takes the
    // wiring's ones back.
    Wiring.DialogHelp = [this](unsigned context) { HelpContext(context); };
    Wiring.AddOns = &AddOnList;
    Docs->OfferLeftCopy = [this](const std::string& path) { return OfferOwnCopy(path); };
}

VelApp::~VelApp()
{
    // After Run, TermInstance has done much of this already. Each step copes with a part that is
    // gone or was never made, so an application that never ran is torn down the same way.
    UnwireFrame();
    LeaveHelpMode();
    if (Printing)
        Printing.reset();
    // The frame's router and hooks point at the document manager, so the frame has to go before
    // Docs.
    MainFrame.reset();
    Docs.reset();
    Help.reset();
    // A newer application may have wired itself in already (tests replace one by another).
    if (Wiring.AddOns == &AddOnList) {
        Wiring.DialogHelp = {};
        Wiring.AddOns = nullptr;
    }
}

int VelApp::Run(const TCommandLine& line, const std::string& executable)
{
    Line = line;
    QtDesktop = std::make_unique<TQtDesktop>();
    // A screenshot run must leave the user's setup as it was. Both flags are cleared here because
    // InitApplication reads the second one right after.
    if (!Line.Screenshot.empty()) {
        SaveSettingsOnExit = false;
        RegisterFileTypeOnStart = false;
    }
    InitApplication(executable);
    InitInstance();
    QtDesktop->SetMainWindow(MainFrame.get());
    QtDesktop->SetStatusSink(
        [frame = MainFrame.get()](const QString& text) { frame->ShowStatusText(text); });
    if (QtChooser)
        QtChooser->SetOwner(MainFrame.get());
    // CmCommandLine is queued with no delay, so it is due well before this and the picture shows
    // the opened document. The frame is the timer's context: if it is gone, the shot is dropped.
    if (!Line.Screenshot.empty())
        QTimer::singleShot(1000, MainFrame.get(), [this] { TakeScreenshot(); });
    // Lives only as long as the event loop; it is reset before TermInstance begins to take the
    // document apart.
    EndSignals = std::make_unique<TEndSignals>([this](int signal) { EndBySignal(signal); });
    const int status = QApplication::exec();
    EndSignals.reset();
    TermInstance();
    return status;
}

void VelApp::InitApplication(const std::string& executable)
{
    if (RegisterFileTypeOnStart)
        RegisterFileType(TXdgDirectories::FromEnvironment(), executable);
}

void VelApp::InitInstance()
{
    AddOnList.Add(MakeHtxAddOn());
    // Loaded before the frame is built: its constructor reads MainWindowRect, and EditorConfig is
    // used on the next line and again by SetupWindow.
    LoadSettings(Wiring.Search);
    Wiring.Documents.Safety.MakeBackups = EditorConfig.MakeBackups != 0;
    InitMainWindow();
    MainFrame->show();
    // A bare X server has no window manager to activate the window.
    MainFrame->activateWindow();
    MainFrame->SetupWindow(std::time(nullptr));
    if (StartAutomation)
        StartAutomation();
    // Queued, so it runs inside the event loop after Run has given the desktop and the file
    // chooser their owner window. Called directly, its prompts would come up without one.
    QTimer::singleShot(0, MainFrame.get(), [this] { MainFrame->ProcessCommand(CM_COMMANDLINE); });
}

void VelApp::InitMainWindow()
{
    // The placement filter has to be in place before the frame is shown, since it fits windows
    // into the screen on their Show event.
    if (!Placement)
        Placement = std::make_unique<TWindowPlacement>();
    MainFrame = std::make_unique<TVelFrame>();
    MainFrame->OnFileDropped = [this](const std::string& path) { OpenDropped(path); };
    // Every open and save asks through these, whichever path it came by.
    Passwords = std::make_unique<TQtPasswordForms>(MainFrame.get(), Wiring.DialogHelp);
    Wiring.PasswordForms = Passwords.get();
    Wiring.Documents.Passwords = PromptsOver(*Passwords);
    Wiring.StatusGadgets = MainFrame.get();
    // The frame serves twice: as the parent window and as the status gadgets.
    Merges = std::make_unique<TMergeNotice>(MainFrame.get(), MainFrame.get());
    // The callback holds the notice as a raw pointer; UnwireFrame empties it before the notice is
    // destroyed.
    Wiring.Documents.Merged = [notice = Merges.get()](const std::string& path,
                                  const TMergeCounts& counts) { notice->Show(path, counts); };
    // Captures nothing, so it may outlive the frame and UnwireFrame leaves it set. Any answer
    // other than Yes counts as a refusal.
    Wiring.Documents.ConfirmUpgrade = [](const std::string& path, const TNoteRefusal& why) {
        const TUtf8Text question { FormatText(Cp1252ToUtf8(LoadText(IdsUpgradeQuestion)),
            FileNameToUtf8(path), NoteRefusalCause(why)) };
        return ShowMessage(Desktop(), question, MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    Wiring.Documents.WaitingForLock
        = [notice = Merges.get()](const std::string& path, long holderPid, bool waiting) {
              notice->ShowLockWait(path, holderPid, waiting);
          };
    TCommandRouter& router = MainFrame->Router();
    Wiring.ContextFallback = &router.Tail();
    router.SetDocManager(Docs.get());
    router.SetApplication(this);
    // In context-help mode a chosen command is explained instead of run: its id serves as the help
    // context, and true stops the route. CM_COMMANDLINE passes, because the program sends it
    // itself at startup and swallowing it would leave no document.
    router.SetInterceptor([this](int id) {
        if (!HelpMode || id == CM_COMMANDLINE)
            return false;
        LeaveHelpMode();
        HelpContext(unsigned(id));
        return true;
    });
    MainFrame->Menu().RecentFileTexts = [this] {
        const std::string cwd = std::filesystem::current_path().string();
        return KDocManager::RecentFileMenuTexts(Docs->RecentFiles(), cwd);
    };
    MainFrame->Menu().OnItemHelp = [this](int id) { HelpContext(unsigned(id)); };
    MainFrame->Accelerators().OnHelp = [this] { HelpContents(); };
    MainFrame->Accelerators().OnContextHelp = [this] { EnterHelpMode(); };
    MainFrame->CanCloseHook = [this] { return CanClose(); };
    MainFrame->OnAutosaveTick = [this](int64_t now) { Docs->AutosaveTick(now); };
    // Called last, so whoever listens gets a frame with its hooks and router already connected.
    if (OnFrameCreated)
        OnFrameCreated(*MainFrame);
}

// Tries its ways in order and returns at the first that works; when each fails, it falls through
// to a new empty document, so the program does not start without one.
void VelApp::CmCommandLine()
{
    // The file another Vel has open: that window comes forward and this program ends.
    if (Line.File && Docs->FindOtherWriter && Docs->PresentOtherWriter) {
        const std::string other = Docs->FindOtherWriter(*Line.File);
        if (!other.empty() && Docs->PresentOtherWriter(other)) {
            if (MainFrame)
                MainFrame->hide();
            // Quitting ends the event loop, and Run then goes on through TermInstance as at any
            // other end.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
            return;
        }
    }
    // The file's own left copy is offered as it opens; without a file, every other copy.
    if (Line.File) {
        // A name in an existing folder with no file yet: a new document that saves there.
        std::error_code error;
        const std::filesystem::path named(*Line.File);
        // A bare "a.vel" has no parent path, so the current folder is tested instead.
        const std::filesystem::path folder
            = named.has_parent_path() ? named.parent_path() : std::filesystem::path(".");
        // symlink_status looks at the link itself, so a link to a missing target counts as
        // existing and is not taken for a new name. The error_code overloads turn a failed lookup
        // into a plain false instead of an exception.
        if (!std::filesystem::exists(std::filesystem::symlink_status(named, error))
            && std::filesystem::is_directory(folder, error) && Docs->NewAt(*Line.File))
            return;
        if (Docs->OpenPath(*Line.File, 0, false)) {
            AddToRecentFiles();
            return;
        }
    } else if (const std::string recovered = OfferLeftCopies();
               !recovered.empty() && Docs->OpenPath(recovered, 0, true)) {
        return;
    }
    Docs->CmFileNew();
}

// True only when the user wants this copy opened. Discard and Later both give false, which sends
// the calling loops on to the next copy.
bool VelApp::AskAboutCopy(const TLeftCopy& copy)
{
    switch (AskAboutLeftCopy(MainWindow(), copy)) {
    case TLeftCopyChoice::Open:
        return true;
    case TLeftCopyChoice::Discard:
        RemoveCopy(copy.Copy);
        break;
    case TLeftCopyChoice::Later: {
        // A copy of a known file waits for that file to open; any other has no file to wait
        // for and is offered at the next start.
        TSaveError error;
        if (!copy.File.empty() && !DeferCopy(copy.Copy, error))
            ShowMessage(
                Desktop(), SaveErrorText(IdsErrorWriting, error), MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    }
    return false;
}

std::string VelApp::OfferLeftCopies()
{
    // A screenshot run shows the program as it starts and asks nothing.
    if (!Line.Screenshot.empty())
        return {};
    // Deferred copies are passed over, because the user chose to see them when their own file
    // opens.
    for (const TLeftCopy& copy : FindLeftCopies({}, Docs->CopyInUse))
        if (!copy.Deferred && AskAboutCopy(copy))
            return copy.Copy; // one document at a time: the others wait for the next start
    return {};
}

std::string VelApp::OfferOwnCopy(const std::string& path)
{
    if (!Line.Screenshot.empty())
        return {};
    // Deferred is not tested here, unlike at startup: the file such a copy was waiting for is the
    // one being opened.
    for (const TLeftCopy& copy : FindLeftCopies(path, Docs->CopyInUse)) {
        if (!copy.Own)
            break; // the file's own copies come first
        if (AskAboutCopy(copy))
            return copy.Copy;
    }
    return {};
}

void VelApp::OpenDropped(const std::string& path)
{
    (void)Docs->OpenPath(path, 0, false);
}

// A file opened from the command line joins Recent Files as one opened by the menu.
void VelApp::AddToRecentFiles()
{
    const TVelDocument* doc = Docs->GetCurrentDoc();
    // Autosave copies and documents without a path stay out: neither is a file the user would look
    // for in the list.
    if (doc && !doc->GetDocPath().empty() && doc->GetTemplate() != &AutosaveTemplate)
        Docs->RecentFiles().Add(doc->GetDocPath());
}

bool VelApp::CanClose()
{
    if (!Docs->CanClose())
        return false;
    // Set only after the documents agreed, so that TermInstance does not ask again for the same
    // end.
    CloseConfirmed = true;
    // The help window is a top-level window of its own. With Qt's default of quitting when the
    // last window closes, leaving it open would keep the program running.
    if (HelpUsedFlag && Help)
        Help->close();
    return true;
}

void VelApp::TermInstance()
{
    // An end not asked through the window (the session ending) still settles the changes:
    // the question repeats until it is answered Yes or No.
    while (!CloseConfirmed && !CanClose()) { }
    // Before the frame is destroyed, since the wiring still points at its gadgets and its router.
    UnwireFrame();
    // The frame goes first and takes the view with it; then the document; then the settings.
    MainFrame.reset();
    if (TVelDocument* doc = Docs->GetCurrentDoc()) {
        doc->SetDirty(false); // its save prompt was answered by CanClose
        (void)Docs->CloseDoc(*doc);
    }
    if (SaveSettingsOnExit)
        SaveSettingsReporting();
}

void VelApp::UnwireFrame()
{
    // Comparing first leaves the wiring alone when another application has put its own forms
    // there. It also makes a second call harmless: TermInstance clears the pointer, and the
    // destructor then finds no match.
    if (Passwords && Wiring.PasswordForms == Passwords.get()) {
        Wiring.Documents.Passwords = {};
        Wiring.PasswordForms = nullptr;
    }
    if (MainFrame && Wiring.StatusGadgets == MainFrame.get()) {
        Wiring.StatusGadgets = nullptr;
        Wiring.ContextFallback = nullptr;
    }
    if (Merges) {
        // Both callbacks use the notice, so they are emptied before it is deleted.
        Wiring.Documents.Merged = {};
        Wiring.Documents.WaitingForLock = {};
        Merges.reset();
    }
}

void VelApp::SaveSettingsReporting()
{
    TSaveError error;
    // A failure is reported but does not hold up the end of the program.
    if (!SaveSettingsChecked(Wiring.Search, &error))
        ShowMessage(
            Desktop(), SaveErrorText(IdsSettingsNotWritten, error), MB_OK | MB_ICONEXCLAMATION);
}

bool VelApp::ProcessCommand(int id)
{
    TVelDocument* doc = Docs->GetCurrentDoc();
    switch (id) {
    case CM_COMMANDLINE:
        CmCommandLine();
        return true;
    case CM_HELPABOUT: {
        VelAboutDlg about(MainWindow());
        about.exec();
        return true;
    }
    case CM_HELPCONTENTS:
        HelpContents();
        return true;
    case CM_HELPUSING:
        HelpUsing();
        return true;
    case CM_HELPREFERENCE:
        HelpContext(2001);
        return true;
    case CM_FILEPRINTERSETUP:
        if (Printable(false))
            Printing->PrintSetup(MainWindow());
        return true;
    case CM_FILEPRINT:
    case CM_FILEPRINTPREVIEW:
        // Still true when printing is impossible: the command belongs to this step, and false
        // would send it further along the route.
        if (!doc || !MainWindow() || !Printable(false))
            return true;
        // Must come before either call, so that edits still pending in a view are in the document
        // when it is printed.
        doc->NotifyViews(vnCommit, 0);
        if (id == CM_FILEPRINT)
            Printing->Print(*doc, MainWindow());
        else
            Printing->PrintPreview(*doc, MainWindow());
        return true;
    default:
        return false;
    }
}

// Needs a document, installed hooks and a usable printer, and with needNotes at least one note.
// The printer is asked last, so the tool bar's frequent polling does not reach it while a simpler
// condition fails.
bool VelApp::Printable(bool needNotes)
{
    TVelDocument* doc = Docs->GetCurrentDoc();
    if (!doc || !Printing || (needNotes && doc->NoteCount() == 0))
        return false;
    return Printing->PrinterUsable();
}

bool VelApp::EnableCommand(TCommandEnabler& ce)
{
    switch (ce.Id()) {
    case CM_HELPABOUT:
    case CM_HELPCONTENTS:
    case CM_HELPUSING:
    case CM_HELPREFERENCE:
        ce.Enable(true);
        return true;
    case CM_FILEPRINTERSETUP:
        ce.Enable(Printable(false));
        return true;
    case CM_FILEPRINT:
    case CM_FILEPRINTPREVIEW:
        ce.Enable(Printable(true));
        return true;
    default:
        return false;
    }
}

TPasswordForms* VelApp::PasswordForms() const
{
    return Passwords.get();
}

QWidget* VelApp::MainWindow()
{
    return MainFrame.get();
}

void VelApp::ViewCreated(TViewWindow* view)
{
    // Told even when there is no frame, so a listener follows the document in a run without a
    // window.
    if (OnDocumentShown)
        OnDocumentShown(Docs->GetCurrentDoc());
    if (!MainFrame)
        return;
    // An unusable view is not shown; the frame is left without a client instead.
    MainFrame->SetClientWindow(view && view->IsUsable() ? view : nullptr);
}

void VelApp::ViewClosed()
{
    if (OnDocumentShown)
        OnDocumentShown(nullptr);
    // reset() clears the pointer before it deletes the frame, so a view closing during that
    // destruction finds null here and leaves the dying frame alone.
    if (!MainFrame)
        return;
    MainFrame->SetClientWindow(nullptr);
    // An empty name also clears the changed and read-only marks of the caption.
    MainFrame->SetDocTitle({});
}

void VelApp::SetDocTitle(const std::string& title)
{
    if (MainFrame)
        MainFrame->SetDocTitle(title);
}

bool VelApp::HelpContents()
{
    // The flag holds whether the latest request could be shown; CanClose reads it before it closes
    // the help window.
    return HelpUsedFlag = OpenHelp().ShowContents();
}

bool VelApp::HelpUsing()
{
    return HelpUsedFlag = OpenHelp().ShowUsingHelp();
}

bool VelApp::HelpContext(unsigned context)
{
    return HelpUsedFlag = OpenHelp().ShowContext(context);
}

THelpWindow& VelApp::OpenHelp()
{
    // Made on first use and then kept, so later requests reuse the same window.
    if (!Help)
        Help = std::make_unique<THelpWindow>();
    return *Help;
}

void VelApp::EnterHelpMode()
{
    // Qt stacks override cursors: entering twice would push two while LeaveHelpMode pops one, and
    // the question mark would stay.
    if (HelpMode)
        return;
    HelpMode = true;
    HelpModeFilter = std::make_unique<THelpModeFilter>(*this);
    // Installed on the application, so Escape is caught whichever widget has the focus.
    qApp->installEventFilter(HelpModeFilter.get());
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
}

void VelApp::LeaveHelpMode()
{
    // Called from several places, the destructor among them, without knowing the mode. The test
    // keeps a stray call from popping a cursor somebody else set.
    if (!HelpMode)
        return;
    HelpMode = false;
    // Destroying the filter also removes it from the application; no separate removal is needed.
    HelpModeFilter.reset();
    QApplication::restoreOverrideCursor();
}

void VelApp::SetPrintingHooks(std::unique_ptr<TPrintingHooks> hooks)
{
    Printing = std::move(hooks);
}

void VelApp::AutosaveForSessionEnd()
{
    // Nobody is there to answer a message box: the reason goes to standard error.
    TVelDocument* doc = Docs ? Docs->GetCurrentDoc() : nullptr;
    // With no document there is nothing to save and nothing is printed.
    if (doc && !doc->EmergencyAutosave())
        std::fprintf(stderr, "vel: %s\n",
            SaveErrorText(IdsErrorWriting, doc->LastSaveError()).Bytes.c_str());
}

void VelApp::EndBySignal(int signal)
{
    // The copy is written before the signal is allowed to end the program.
    AutosaveForSessionEnd();
    // The document is not closed, so the copy just written stays for the next start.
    TEndSignals::EndBy(signal);
}

void VelApp::EmergencyAutosave()
{
    try {
        if (TVelDocument* doc = Docs ? Docs->GetCurrentDoc() : nullptr) {
            // Pending edits go into the document first, or the copy would lack what was being
            // typed. An exception from a view skips the autosave and ends in the handler below.
            doc->NotifyViews(vnCommit, 0);
            doc->Autosave();
        }
    } catch (...) {
        // The copy is a last attempt; the report of the first exception has been shown.
    }
}

void VelApp::TakeScreenshot()
{
    const bool allowed = MayWriteScreenshot(Line.Screenshot);
    bool saved = false;
    if (allowed) {
        // Through the safe save, so a failure leaves whatever was there.
        QByteArray png;
        QBuffer buffer(&png);
        TKSafeSave save(Line.Screenshot, {});
        // The chain stops at the first failure, so Commit is reached only after a complete write.
        // The picture is encoded in memory first, and an encoding error never gets as far as the
        // file.
        saved = buffer.open(QIODevice::WriteOnly) && MainFrame->grab().save(&buffer, "PNG")
            && save.Begin() && save.Write({ png.constData(), size_t(png.size()) }) && save.Commit();
    }
    if (!allowed)
        std::fprintf(
            stderr, "%s\n", FormatFileTextId(IdsScreenshotRefused, Line.Screenshot).Bytes.c_str());
    else
        std::fprintf(saved ? stdout : stderr, "%s: %s\n",
            saved ? "screenshot" : "cannot write screenshot", Line.Screenshot.c_str());
    std::fflush(stdout);
    // Nothing was changed by this run: end without the save prompt.
    CloseConfirmed = true;
    // This value comes back from exec() in Run and becomes its result: 0 for a saved picture, 1
    // for a refused or failed one.
    QApplication::exit(saved ? 0 : 1);
}
