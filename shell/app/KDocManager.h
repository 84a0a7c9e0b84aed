// The document manager of the single-document program: it owns the one open document and its
// view, the recent-file list and the shared Read Only / Encrypt choices of the file dialogs, and
// carries out New, Open, Save, Save As, Write, Insert, the recent files, opening by name and the
// autosave tick, and follows the open document's file (TFileFollower). Views are made through the
// installed view factory and handed to the host. Replacing the document reads the new one first and
// closes the old one only after, so a failed open leaves the old document as it was; nothing is
// replaced while a dialog, message box, print job or preview runs over the view.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/TVelDocument.h"
#include "settings/TKHistoryList.h"
#include "shell/base/TCommandTarget.h"
#include "shell/base/TViewWindow.h"

class TDocTemplate;
class TFileChooser;
class TFileFollower;
class QWidget;

// Creation flag: a new untitled document rather than a file.
inline constexpr int dtNewDoc = 0x8000;

// What the document manager needs of the application around it.
class TDocManagerHost {
public:
    virtual ~TDocManagerHost() = default;
    // Parent of views and owner of dialogs; may be null in tests.
    virtual QWidget* MainWindow() = 0;
    virtual void ViewCreated(TViewWindow* view) = 0;
    virtual void ViewClosed() = 0;
    // The document's title changed; empty when no document remains.
    virtual void SetDocTitle(const std::string& title) = 0;
};

struct TShellWiring;

class KDocManager : public TCommandTarget {
public:
    // wiring: the program's (not owned, outlives the manager): the view factory and what the
    // documents ask through.
    KDocManager(TDocManagerHost& host, TFileChooser& chooser, TShellWiring& wiring);
    ~KDocManager() override;

    bool ProcessCommand(int id) override;
    bool EnableCommand(TCommandEnabler& ce) override;

    TVelDocument* GetCurrentDoc() const { return Doc.get(); }
    TViewWindow* GetCurrentView() const { return View.data(); }
    TKHistoryList& RecentFiles() { return Recent; }
    // Follows the open document's file while other writers change it.
    TFileFollower& FileFollower() { return *Follower; }

    void CmFileNew();
    void CmFileOpen();
    void CmFileSave();
    void CmFileSaveAs();
    void CmWrite();
    void CmInsert();
    void CmRecentFile(int id);
    void CeInsert(TCommandEnabler& ce);
    void CeRecentFile(TCommandEnabler& ce);

    // Non-zero on success. An empty path shows the Open dialog.
    bool OpenPath(const std::string& path, int flags, bool viewOnly);
    // A new, empty document for path, whose file does not exist yet: the first save creates it
    // there, in the format of its name (`vel new.vel`). False when the document cannot be made.
    bool NewAt(const std::string& path);
    // The save prompt of the open document before the program ends; true when it may go.
    bool CanClose();
    // Asks the document whether it may close (saving it when told to), then deletes it.
    bool CloseDoc(TVelDocument& doc);
    // True while a dialog or prompt of this manager runs, or any modal window is open: the
    // document may not be replaced then.
    bool IsBusy() const;
    // Without a path: saves when dirty. With one: the document takes that name and format.
    bool SaveDocAs(const std::string* path, bool encrypt);
    // The frame's timer: writes the autosave copy once a period has passed since the last save.
    void AutosaveTick(int64_t now);

    // The File menu's recent-file items: "&1 path", relative to cwd when the file lies in it.
    static std::vector<std::string> RecentFileMenuTexts(
        const TKHistoryList& list, const std::string& cwd);

    // Another running Vel that has the file at path open (its bus name), empty when none has;
    // and asking it to raise its window. Unset without automation.
    std::function<std::string(const std::string& path)> FindOtherWriter;
    std::function<bool(const std::string& name)> PresentOtherWriter;
    // Whether another running Vel may be writing the autosave copy at path; unset without
    // automation.
    std::function<bool(const std::string& copy)> CopyInUse;
    // Asked before a file (its absolute path) opens: a copy of it left behind to open instead,
    // read-only, or empty for the file itself. Unset: the file opens.
    std::function<std::string(const std::string& path)> OfferLeftCopy;

    // The shared dialog choices, as the last Open and Save dialogs left them.
    bool ReadOnlyChoice = false;
    bool EncryptChoice = false;

protected:
    TVelDocument* CreateAnyDoc(const std::string& path, int flags);
    TDocTemplate* SelectAnySave(TVelDocument& doc);
    // 0 when nothing was chosen, else 1 + the index of the chosen template.
    // proposed: the file the dialog starts on (its folder and name), empty for the type's folder.
    int SelectDocPath(const std::vector<TDocTemplate*>& templates, std::string& path, bool save,
        const std::string& proposed = {});

private:
    enum class TFlush { Keep, Discard, Cancel };
    enum class TOtherWriter { None, Switched, ReadOnly, Cancel };
    // One file, one writer: when another Vel has path open, the user switches to it, opens the
    // file read-only here, or cancels.
    TOtherWriter AskAboutOtherWriter(const std::string& path);
    // Reads the file (or makes the untitled document) and puts it in the open one's place.
    TVelDocument* ReplaceDoc(TDocTemplate& docTemplate, const std::string& path, int flags);
    std::unique_ptr<TVelDocument> ReadDoc(
        TDocTemplate& docTemplate, const std::string& path, int flags);
    // The save prompt: Yes saves (an untitled document through Save As), No discards, Cancel
    // keeps it. A failed save asks again, so nothing is lost by a full disk. A No is only the
    // answer here; the caller discards once the replacement is certain.
    TFlush AskToSave(TVelDocument& doc);
    bool FlushDoc(TVelDocument& doc);
    // Deletes the open document and its view; false when the document refuses to close.
    bool DropDoc();
    bool SaveAsDialog(TVelDocument& doc);
    // Commit, with a failure shown on the document's desktop.
    bool Save(TVelDocument& doc, bool force);
    bool IsOpen(const std::string& path) const;
    void ShowOnlyFileTypes(bool foreign, bool autosave);
    std::vector<TDocTemplate*> VisibleTemplates() const;
    void TitleChanged();

    TDocManagerHost& Host;
    TFileChooser& Chooser;
    TShellWiring& Wiring;
    std::unique_ptr<TVelDocument> Doc;
    QPointer<TViewWindow> View;
    TKHistoryList Recent;
    std::unique_ptr<TFileFollower> Follower;
    // Set while a dialog or prompt of this manager runs; a second operation (a timer or an
    // automation call from the nested event loop) must not replace the document underneath.
    int Busy = 0;
};
