/*
 * Holds the one open document with its view and carries out the file commands: new, open, save,
 * recent files and closing. The ways to open or create a document all lead to ReplaceDoc, which
 * settles unsaved changes, reads the new document and only then drops the old one. Message boxes
 * let further events in while they wait, so a count in Busy marks those stretches and the entry
 * points refuse to start meanwhile. Whenever the document or its path changes, TitleChanged must
 * run, as it points the file follower and the window title at the new state.
 */
#include "shell/app/KDocManager.h"

#include <QApplication>
#include <QDialog>
#include <filesystem>

#include "document/AutosaveSchedule.h"
#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "formats/FileResult.h"
#include "frontend/InstalledDesktop.h"
#include "platform/CodePage.h"
#include "platform/OsFile.h"
#include "platform/TKDesktop.h"
#include "resources/CommandIds.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "settings/TEditorConfig.h"
#include "settings/UserSettings.h"
#include "shell/app/ConflictCopyOffer.h"
#include "shell/app/TFileChooser.h"
#include "shell/app/TFileFollower.h"
#include "shell/base/TShellWiring.h"
#include "shell/base/TStatusGadgets.h"
#include "shell/base/TViewWindow.h"

namespace {

constexpr int DocErrorStyle = MB_OK | MB_ICONEXCLAMATION;
// The command ranges in ProcessCommand and EnableCommand span four ids as well; the three must
// change together.
constexpr unsigned RecentFileCapacity = 4;

// Marks the manager as busy for the length of a scope. A count instead of a flag lets scopes nest
// without the inner one ending the outer.
struct TBusy {
    explicit TBusy(int& depth)
        : Depth(depth)
    {
        ++Depth;
    }
    ~TBusy() { --Depth; }
    int& Depth;
};

// When the path cannot be made absolute it is returned unchanged, so callers always have something
// to work with.
std::string Absolute(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace

KDocManager::KDocManager(TDocManagerHost& host, TFileChooser& chooser, TShellWiring& wiring)
    : Host(host)
    , Chooser(chooser)
    , Wiring(wiring)
    , Recent(RecentFileCapacity, false)
{
    // The settings keep a plain pointer to this member, which is why the destructor has to detach
    // it.
    SetRecentFileList(&Recent);
    TFileFollower::THooks hooks;
    hooks.Busy = [this] { return IsBusy(); };
    hooks.Notice = [this](const QString& text) {
        if (TStatusGadgets* gadgets = Wiring.StatusGadgets)
            gadgets->ShowNotice(text);
    };
    Follower = std::make_unique<TFileFollower>(Wiring.Documents, std::move(hooks));
}

KDocManager::~KDocManager()
{
    // The follower lets go of the document first, and the view goes before the document it was
    // built on.
    Follower->Follow(nullptr);
    SetRecentFileList(nullptr);
    delete View.data();
    Doc.reset();
}

// True means that the id is one of this manager's, not that the command succeeded.
bool KDocManager::ProcessCommand(int id)
{
    switch (id) {
    case CM_FILENEW:
        CmFileNew();
        return true;
    case CM_FILEOPEN:
        CmFileOpen();
        return true;
    case CM_FILESAVE:
        CmFileSave();
        return true;
    case CM_FILESAVEAS:
        CmFileSaveAs();
        return true;
    case CM_WRITE:
        CmWrite();
        return true;
    case CM_INSERT:
        CmInsert();
        return true;
    default:
        if (id >= CM_RECENTFILE1 && id < CM_RECENTFILE1 + 4) {
            CmRecentFile(id);
            return true;
        }
        return false;
    }
}

bool KDocManager::EnableCommand(TCommandEnabler& ce)
{
    switch (ce.Id()) {
    case CM_FILENEW:
    case CM_FILEOPEN:
    case CM_WRITE:
        ce.Enable(true);
        return true;
    case CM_FILESAVE:
        ce.Enable(Doc && Doc->IsDirty());
        return true;
    case CM_FILESAVEAS:
        ce.Enable(Doc != nullptr);
        return true;
    case CM_INSERT:
        CeInsert(ce);
        return true;
    default:
        if (ce.Id() >= CM_RECENTFILE1 && ce.Id() < CM_RECENTFILE1 + 4) {
            CeRecentFile(ce);
            return true;
        }
        return false;
    }
}

void KDocManager::CeInsert(TCommandEnabler& ce)
{
    ce.Enable(Doc && !Doc->IsReadOnly());
}

void KDocManager::CeRecentFile(TCommandEnabler& ce)
{
    // With two files in the list, the first two ids are enabled and the other two disabled.
    ce.Enable(static_cast<unsigned>(ce.Id() - CM_RECENTFILE1) < Recent.Count());
}

// The flags sit on the shared templates and last until the next call, so each command sets them
// before it picks a file. They steer CreateAnyDoc; OpenPath with a path and NewAt search hidden
// templates as well.
void KDocManager::ShowOnlyFileTypes(bool foreign, bool autosave)
{
    CardfileTemplate.SetHidden(!foreign);
    CsvTemplate.SetHidden(!foreign);
    AutosaveTemplate.SetHidden(!autosave);
}

std::vector<TDocTemplate*> KDocManager::VisibleTemplates() const
{
    std::vector<TDocTemplate*> visible;
    for (TDocTemplate* t : DocTemplates())
        if (t->IsVisible())
            visible.push_back(t);
    return visible;
}

bool KDocManager::IsOpen(const std::string& path) const
{
    if (!Doc || Doc->GetDocPath().empty())
        return false;
    return Doc->GetDocPath() == path || SameFile(Doc->GetDocPath(), path);
}

void KDocManager::TitleChanged()
{
    // Also right with no document: the follower then gets null and the title is empty.
    Follower->Follow(Doc.get());
    Host.SetDocTitle(Doc ? Doc->GetTitle() : std::string());
}

void KDocManager::CmFileNew()
{
    ShowOnlyFileTypes(false, false);
    CreateAnyDoc({}, dtNewDoc);
}

void KDocManager::CmFileOpen()
{
    ShowOnlyFileTypes(true, true);
    if (TVelDocument* doc = CreateAnyDoc({}, 0)) {
        // The document is asked for its template because ReplaceDoc may have opened a left
        // autosave copy in place of the chosen file; such a copy stays out of the recent list.
        if (doc->GetTemplate() != &AutosaveTemplate)
            Recent.Add(doc->GetDocPath());
    } else if (!Doc)
        CmFileNew();
}

void KDocManager::CmFileSave()
{
    if (!Doc)
        return;
    // An untitled document has no file to commit to, so Save becomes Save As, even when nothing
    // has changed.
    if (Doc->GetDocPath().empty()) {
        CmFileSaveAs();
        return;
    }
    if (!Doc->IsDirty()) {
        Doc->PostError(IdsNotChanged, DocErrorStyle);
        return;
    }
    (void)Doc->Commit(false);
}

void KDocManager::CmRecentFile(int id)
{
    ReadOnlyChoice = false;
    ShowOnlyFileTypes(true, false);
    const unsigned index = static_cast<unsigned>(id - CM_RECENTFILE1);
    // The id may lie in the command range and still have no entry behind it.
    if (index >= Recent.Count())
        return;
    const std::string path = Recent.Entry(index);
    // If the open fails or is cancelled while a document is present, that one stays; with none, a
    // new document takes its place so the window is not left empty.
    if (OpenPath(path, 0, false))
        Recent.Add(path);
    else if (!Doc)
        CmFileNew();
}

TVelDocument* KDocManager::CreateAnyDoc(const std::string& path, int flags)
{
    // Cleared first, so that a choice made in an earlier dialog does not carry over to this
    // document.
    ReadOnlyChoice = false;
    EncryptChoice = false;
    TDocTemplate* chosen = nullptr;
    std::string file = path;
    const std::vector<TDocTemplate*> visible = VisibleTemplates();
    if (flags & dtNewDoc) {
        chosen = visible.empty() ? &VelTemplate : visible.front();
    } else if (file.empty()) {
        // The answer counts from one, with 0 for no choice: 1 stands for visible[0].
        const int index = SelectDocPath(visible, file, false);
        if (index == 0)
            return nullptr;
        chosen = visible[index - 1];
    } else {
        chosen = &VelTemplate;
        for (TDocTemplate* t : visible)
            if (t->MatchesPath(file)) {
                chosen = t;
                break;
            }
    }
    bool readOnly = !(flags & dtNewDoc) && ReadOnlyChoice;
    // A new document and one opened read-only cannot clash with another writer, so neither asks.
    if (!(flags & dtNewDoc) && !readOnly) {
        const TOtherWriter other = AskAboutOtherWriter(Absolute(file));
        if (other == TOtherWriter::Switched || other == TOtherWriter::Cancel)
            return nullptr;
        readOnly = other == TOtherWriter::ReadOnly;
    }
    TVelDocument* doc = ReplaceDoc(*chosen, file, flags);
    if (doc && readOnly)
        doc->SetReadOnly(true);
    return doc;
}

bool KDocManager::IsBusy() const
{
    // A dialog object of the view, shown or not, would be deleted with it under its caller.
    return Busy > 0 || QApplication::activeModalWidget() != nullptr
        || (View && !View->findChildren<QDialog*>().isEmpty());
}

namespace {

// A FIFO, device or socket is refused before anything opens it, so nothing waits on it.
bool RefusedAsSpecial(const std::string& path)
{
    const std::string kind = SpecialFileKind(path);
    if (kind.empty())
        return false;
    ShowMessage(Desktop(),
        TUtf8Text { FormatText(LoadText(IdsSpecialFile), FileNameToUtf8(path), kind) },
        DocErrorStyle);
    return true;
}

} // namespace

// Null means that nothing was opened; unless the old document had already been closed, it is still
// there with its view. The steps are ordered for that: what can fail or be cancelled comes before
// DropDoc.
TVelDocument* KDocManager::ReplaceDoc(TDocTemplate& docTemplate, const std::string& path, int flags)
{
    if (!path.empty() && RefusedAsSpecial(path))
        return nullptr;
    // A dialog parented to the view would outlive it.
    if (IsBusy())
        return nullptr;
    // Before the file is read: its first autosave would move its left copy out of the way.
    TDocTemplate* chosen = &docTemplate;
    std::string file = path;
    if (!(flags & dtNewDoc) && chosen != &AutosaveTemplate && OfferLeftCopy) {
        TBusy busy(Busy);
        // An empty answer keeps the chosen file; a path opens that copy instead, with the autosave
        // template.
        if (std::string copy = OfferLeftCopy(Absolute(path)); !copy.empty()) {
            chosen = &AutosaveTemplate;
            file = std::move(copy);
        }
    }
    TFlush old = TFlush::Keep;
    if (Doc) {
        TBusy busy(Busy);
        // Only the answer is taken here. Discarding waits until the new file has been read, so a
        // failed read does not cost the user the unsaved changes.
        old = AskToSave(*Doc);
        if (old == TFlush::Cancel)
            return nullptr;
    }
    std::unique_ptr<TVelDocument> made;
    {
        TBusy busy(Busy);
        made = ReadDoc(*chosen, file, flags);
    }
    if (!made)
        return nullptr;
    // The changes are given up only now that a replacement is ready.
    if (Doc && old == TFlush::Discard && !Doc->Revert(true))
        return nullptr;
    if (Doc && !DropDoc())
        return nullptr;
    Doc = std::move(made);
    // The view is built on the document in its final place, after Doc has taken ownership. Without
    // a factory there is no view, and the host is told so with null.
    TViewWindow* view = Wiring.ViewFactory ? Wiring.ViewFactory(*Doc, Host.MainWindow()) : nullptr;
    View = view;
    Host.ViewCreated(view);
    TitleChanged();
    // Comes last because merging changes the opened document and may save it; the box it shows
    // needs the busy mark.
    if (!(flags & dtNewDoc)) {
        TBusy busy(Busy);
        OfferConflictCopies(*Doc, Wiring.Documents);
    }
    return Doc.get();
}

std::unique_ptr<TVelDocument> KDocManager::ReadDoc(
    TDocTemplate& docTemplate, const std::string& path, int flags)
{
    std::unique_ptr<TDocument> made = docTemplate.ConstructDoc();
    // If the template makes some other kind of document, made still owns it and frees it on
    // return. Ownership moves to owned only after the cast has succeeded.
    auto* doc = dynamic_cast<TVelDocument*>(made.get());
    if (!doc)
        return nullptr;
    made.release();
    std::unique_ptr<TVelDocument> owned(doc);
    // Set before Open, since reading an encrypted file asks for its password through the wiring.
    owned->SetWiring(Wiring.Documents);
    if (!(flags & dtNewDoc))
        owned->SetDocPath(Absolute(path));
    owned->InitDoc();
    // Open with the path already set: setting it again would delete the autosave copy of the
    // file being opened, which may be all that is left of the user's last session.
    if (!owned->Open(0)) {
        // The read's own reason, or a vaguer box when it has none.
        if (owned->Result().Ok())
            owned->PostError(IdsCannotOpenDocument, DocErrorStyle);
        else
            owned->ShowReadFailure();
        return nullptr;
    }
    return owned;
}

bool KDocManager::NewAt(const std::string& path)
{
    // The document is created untitled and given its path afterwards, so the file need not exist.
    // With dtNewDoc, ReplaceDoc uses the path just to refuse special files. TitleChanged runs a
    // second time because ReplaceDoc called it before the path was set.
    const std::string absolute = Absolute(path);
    TDocTemplate* chosen = &VelTemplate;
    for (TDocTemplate* t : DocTemplates())
        if (t != &AutosaveTemplate && t->MatchesPath(absolute)) {
            chosen = t;
            break;
        }
    TVelDocument* doc = ReplaceDoc(*chosen, absolute, dtNewDoc);
    if (!doc)
        return false;
    doc->SetDocPath(absolute);
    doc->ExpectNewFile();
    TitleChanged();
    return true;
}

bool KDocManager::OpenPath(const std::string& path, int flags, bool viewOnly)
{
    // Tests the count alone; open dialogs are caught later by IsBusy in ReplaceDoc.
    if (Busy)
        return false;
    if (path.empty()) {
        ShowOnlyFileTypes(true, true);
        return CreateAnyDoc({}, flags) != nullptr;
    }
    const std::string absolute = Absolute(path);
    if (RefusedAsSpecial(absolute))
        return false;
    TDocTemplate* chosen = &VelTemplate;
    for (TDocTemplate* t : DocTemplates())
        if (t->MatchesPath(absolute)) {
            chosen = t;
            break;
        }
    // Checked before anything is asked or closed: opening the same file again would replace the
    // document in use by what is on disk.
    if (IsOpen(absolute)) {
        Doc->PostError(IdsAlreadyLoaded, DocErrorStyle);
        return false;
    }
    if (!viewOnly) {
        const TOtherWriter other = AskAboutOtherWriter(absolute);
        if (other == TOtherWriter::Switched || other == TOtherWriter::Cancel)
            return false;
        // From here on viewOnly also covers the user's answer to open the file read-only beside
        // the other writer.
        viewOnly = other == TOtherWriter::ReadOnly;
    }
    TVelDocument* doc = ReplaceDoc(*chosen, absolute, flags);
    if (doc && viewOnly)
        doc->SetReadOnly(true);
    return doc != nullptr;
}

// Without a FindOtherWriter hook there is never another writer. Yes gives Switched whatever
// PresentOtherWriter returns, and callers then open nothing here. Closing the box counts as
// Cancel.
KDocManager::TOtherWriter KDocManager::AskAboutOtherWriter(const std::string& path)
{
    const std::string other = FindOtherWriter ? FindOtherWriter(path) : std::string();
    if (other.empty())
        return TOtherWriter::None;
    TBusy busy(Busy);
    switch (ShowFileMessage(Desktop(), IdsOpenElsewhere, path, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        if (PresentOtherWriter)
            (void)PresentOtherWriter(other);
        return TOtherWriter::Switched;
    case IDNO:
        return TOtherWriter::ReadOnly;
    default:
        return TOtherWriter::Cancel;
    }
}

KDocManager::TFlush KDocManager::AskToSave(TVelDocument& doc)
{
    // Asks again after a save that failed or a Save As that was cancelled, so Keep is returned
    // only once the document is no longer dirty. Discard has not yet undone anything; the caller
    // must call Revert.
    while (doc.IsDirty()) {
        const int answer = ShowFileMessage(
            Desktop(), IdsDocChanged, doc.GetTitle(), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDNO)
            return TFlush::Discard;
        if (answer != IDYES)
            return TFlush::Cancel;
        if (doc.GetDocPath().empty() ? SaveAsDialog(doc) : doc.Commit(false))
            return TFlush::Keep;
    }
    return TFlush::Keep;
}

// Carries out the answer at once, unlike ReplaceDoc, which puts the discard off until the new file
// is read.
bool KDocManager::FlushDoc(TVelDocument& doc)
{
    switch (AskToSave(doc)) {
    case TFlush::Keep:
        return true;
    case TFlush::Discard:
        return doc.Revert(true);
    case TFlush::Cancel:
        break;
    }
    return false;
}

// May save or revert the document but leaves it open; with no document the answer is yes.
bool KDocManager::CanClose()
{
    if (Busy)
        return false;
    TBusy busy(Busy);
    return !Doc || FlushDoc(*Doc);
}

bool KDocManager::CloseDoc(TVelDocument& doc)
{
    if (Busy)
        return false;
    {
        TBusy busy(Busy);
        if (!FlushDoc(doc))
            return false;
    }
    if (!doc.Close()) {
        doc.PostError(IdsCannotCloseDocument, DocErrorStyle);
        return false;
    }
    // A document other than the manager's own is just closed; view, follower and title belong to
    // Doc.
    if (&doc != Doc.get())
        return true;
    // The host hears of the closing while the view still exists, and the view is deleted before
    // its document.
    Follower->Follow(nullptr);
    Host.ViewClosed();
    delete View.data();
    Doc.reset();
    TitleChanged();
    return true;
}

// Expects a document whose unsaved changes are already settled, as it asks nothing. It leaves the
// title alone because ReplaceDoc sets it for the new document.
bool KDocManager::DropDoc()
{
    if (!Doc->Close()) {
        Doc->PostError(IdsCannotCloseDocument, DocErrorStyle);
        return false;
    }
    Follower->Follow(nullptr);
    Host.ViewClosed();
    delete View.data();
    Doc.reset();
    return true;
}

void KDocManager::AutosaveTick(int64_t now)
{
    // The period is read at each tick, so a changed setting takes effect without restarting a
    // timer.
    if (Doc && DocumentAutosaveDue(now, Doc->GetSaveTime(), EditorConfig.SavePeriod))
        Doc->Autosave();
}
