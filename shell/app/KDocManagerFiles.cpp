// The document manager's file-dialog operations: Save As, Write, Insert, saving by name and the
// choice of path and file type, each bracketed so that only Save As changes the identity.
#include <algorithm>

#include "document/DocTemplates.h"
#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "shell/app/KDocManager.h"
#include "shell/app/TFileChooser.h"

namespace {

constexpr size_t MaxInsertTemplates = 40;

struct TBusy {
    explicit TBusy(int& depth)
        : Depth(depth)
    {
        ++Depth;
    }
    ~TBusy() { --Depth; }
    int& Depth;
};

// The type whose pattern the typed name matches decides over the type box: "newdoc.crd" is a
// card file whichever filter was left selected. A name of no known type keeps the box's choice.
int TypeOfName(const std::vector<TDocTemplate*>& templates, const std::string& path, int selected)
{
    if (selected >= 0 && selected < int(templates.size()) && templates[selected]->MatchesPath(path))
        return selected;
    for (size_t i = 0; i < templates.size(); ++i)
        if (templates[i]->MatchesPath(path))
            return int(i);
    return selected;
}

} // namespace

int KDocManager::SelectDocPath(const std::vector<TDocTemplate*>& templates, std::string& path,
    bool save, const std::string& proposed)
{
    if (templates.empty())
        return 0;
    TBusy busy(Busy);
    TFileDialogData data;
    data.Kind = save ? TFileDialogData::TKind::Save : TFileDialogData::TKind::Open;
    data.Templates = templates;
    const auto preselected = std::find_if(
        templates.begin(), templates.end(), [](TDocTemplate* t) { return t->IsSelected(); });
    data.Selected = preselected == templates.end() ? 0 : int(preselected - templates.begin());
    data.Encrypt = EncryptChoice;
    data.StartPath = proposed;
    const bool confirmed = Chooser.Choose(data);
    if (save)
        EncryptChoice = data.Encrypt;
    else
        ReadOnlyChoice = data.ReadOnly;
    // Saving onto the document's own file is a plain save; only another file open is refused.
    if (confirmed && !save && IsOpen(data.Path)) {
        GetCurrentDoc()->PostError(IdsAlreadyLoaded, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (confirmed)
        data.Selected = TypeOfName(templates, data.Path, data.Selected);
    const bool chosen = confirmed && data.Selected >= 0 && data.Selected < int(templates.size());
    for (size_t i = 0; i < templates.size(); ++i)
        templates[i]->SetSelected(chosen && int(i) == data.Selected);
    if (!chosen)
        return 0;
    path = data.Path;
    TDocTemplate* t = templates[data.Selected];
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && t->IsFlagSet(dtUpdateDir)) {
        const std::string directory = path.substr(0, slash);
        if (t->Directory() != directory)
            t->SetDirectory(directory);
    }
    return data.Selected + 1;
}

TDocTemplate* KDocManager::SelectAnySave(TVelDocument& doc)
{
    ReadOnlyChoice = false;
    std::string path;
    const std::vector<TDocTemplate*> visible = VisibleTemplates();
    // A recovered copy is saved back where it came from, not into the autosave folder.
    const std::string& proposed
        = doc.RecoveredFrom().empty() ? doc.GetDocPath() : doc.RecoveredFrom();
    const int index = SelectDocPath(visible, path, true, proposed);
    if (index == 0)
        return nullptr;
    TDocTemplate* chosen = visible[index - 1];
    // A plain copy of an encrypted document is asked for once: the box cleared, or a format
    // that cannot be encrypted.
    const bool plainCopy = doc.IsEncrypted() && (!EncryptChoice || chosen != &VelTemplate);
    if (plainCopy
        && ShowMessageId(Desktop(), IdsCopyNotEncrypted, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return nullptr;
    // A native file under a name of no notes type ("notes.txt") would puzzle every other
    // program that opens it by its name: said once, before it is written.
    const bool foreignName = chosen == &VelTemplate
        && std::none_of(visible.begin(), visible.end(),
            [&](const TDocTemplate* t) { return t->MatchesPath(path); });
    if (foreignName
        && ShowMessage(Desktop(), FormatFileTextId(IdsNativeUnderOtherName, path),
               MB_OKCANCEL | MB_ICONQUESTION)
            != IDOK)
        return nullptr;
    doc.SetDocPath(path);
    doc.SetReadOnly(false);
    doc.SetEncrypted(EncryptChoice);
    return chosen;
}

bool KDocManager::SaveAsDialog(TVelDocument& doc)
{
    ShowOnlyFileTypes(true, false);
    doc.SaveState();
    // A copy keeps the document's protection unless the user clears the box.
    EncryptChoice = doc.IsEncrypted();
    TDocTemplate* chosen = SelectAnySave(doc);
    if (chosen && chosen != doc.GetTemplate())
        doc.SetTemplate(chosen);
    if (chosen && doc.Commit(true)) {
        doc.DiscardState();
        Recent.Add(doc.GetDocPath());
        TitleChanged();
        return true;
    }
    doc.RestoreState();
    TitleChanged();
    return false;
}

void KDocManager::CmFileSaveAs()
{
    if (TVelDocument* doc = GetCurrentDoc())
        (void)SaveAsDialog(*doc);
}

void KDocManager::CmWrite()
{
    TVelDocument* doc = GetCurrentDoc();
    if (!doc)
        return;
    doc->NotifyViews(vnCommit, 0);
    ShowOnlyFileTypes(true, false);
    doc->SaveState();
    EncryptChoice = doc->IsEncrypted();
    if (TDocTemplate* chosen = SelectAnySave(*doc)) {
        if (chosen != doc->GetTemplate())
            doc->SetTemplate(chosen);
        (void)doc->Commit(true);
    }
    doc->RestoreState();
    TitleChanged();
}

void KDocManager::CmInsert()
{
    TVelDocument* doc = GetCurrentDoc();
    if (!doc || doc->IsReadOnly())
        return;
    doc->NotifyViews(vnCommit, 0);
    ShowOnlyFileTypes(true, false);
    std::vector<TDocTemplate*> candidates = VisibleTemplates();
    if (candidates.size() > MaxInsertTemplates)
        candidates.resize(MaxInsertTemplates);
    std::string path;
    const int index = SelectDocPath(candidates, path, false);
    if (index == 0)
        return;
    doc->SaveState();
    doc->SetTemplate(candidates[index - 1]);
    // Read adds the file's notes to those held and leaves the path alone.
    const bool read = doc->Read(path).Ok();
    if (!read)
        doc->ShowReadFailure();
    doc->RestoreState();
    if (read) {
        doc->SetDirty(true);
        doc->NotifyViews(TVelDocument::vnNotesReloaded, 0);
        doc->NotifyViews(TVelDocument::vnDirtyChanged, 1);
    }
}

bool KDocManager::SaveDocAs(const std::string* path, bool encrypt)
{
    TVelDocument* doc = GetCurrentDoc();
    if (!doc)
        return false;
    if (!path || path->empty())
        return doc->Commit(false);
    TDocTemplate* chosen = &VelTemplate;
    for (TDocTemplate* t : DocTemplates())
        if (t->MatchesPath(*path)) {
            chosen = t;
            break;
        }
    doc->SetDocPath(*path);
    if (chosen != doc->GetTemplate())
        doc->SetTemplate(chosen);
    doc->SetEncrypted(encrypt);
    doc->SetReadOnly(false);
    const bool wasDirty = doc->IsDirty();
    const bool saved = doc->Commit(true);
    if (!saved)
        doc->SetDirty(wasDirty);
    TitleChanged();
    return saved;
}

std::vector<std::string> KDocManager::RecentFileMenuTexts(
    const TKHistoryList& list, const std::string& cwd)
{
    std::vector<std::string> texts;
    for (unsigned j = 0; j < list.Count(); ++j) {
        std::string shown = list.Entry(j);
        const bool inside = !cwd.empty() && shown.size() > cwd.size()
            && shown.compare(0, cwd.size(), cwd) == 0
            && (cwd.back() == '/' || shown[cwd.size()] == '/');
        if (inside)
            shown.erase(0, cwd.back() == '/' ? cwd.size() : cwd.size() + 1);
        texts.push_back("&" + std::to_string(j + 1) + " " + shown);
    }
    return texts;
}
