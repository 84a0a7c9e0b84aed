/*
 * Holds a document's path, title and dirty flag, and passes events to its attached views. Commit,
 * Revert and the dirty check all go through the views, because unsaved edits may still sit there;
 * CanClose ties the three together. Properties are looked up by an index from 1 in a constant
 * table whose flags decide which form a caller may read. The file facts among them are asked of
 * the system at each call, so they follow the file on disk and not what was read from it.
 */
#include "document/TDocument.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

#include "document/TDocTemplate.h"
#include "document/TView.h"
#include "platform/TKDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

enum : int {
    pDocumentClass = 1,
    pTemplateName,
    pViewCount,
    pStoragePath,
    pDocTitle,
    pModifyTime,
    pAccessTime,
    pChangeTime,
    pStorageSize,
    pFileMode,
    // Indices start at 1, so the last one, 10, is also the count.
    pBaseCount = pFileMode,
};

struct TPropertyInfo {
    std::string_view Name;
    int Flags;
};

// Rows must stand in the order of the enum above: property i is read from row i - 1.
constexpr TPropertyInfo BaseProperties[pBaseCount] = {
    { "DocumentClass", pfGetText },
    { "TemplateName", pfGetText },
    { "ViewCount", pfGetBinary },
    { "StoragePath", pfGetText | pfSettable },
    { "DocTitle", pfGetText | pfSettable },
    { "ModifyTime", pfGetBinary },
    { "AccessTime", pfGetBinary },
    { "ChangeTime", pfGetBinary },
    { "StorageSize", pfGetBinary },
    { "FileMode", pfGetBinary },
};

int PutBinary(void* dest, uint32_t value)
{
    std::memcpy(dest, &value, sizeof value);
    return sizeof value;
}

// The file facts of properties 6 to 10, from the file at path; false when there is none.
bool FileFact(const std::string& path, int index, uint32_t& value)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    switch (index) {
    case pModifyTime:
        value = static_cast<uint32_t>(info.st_mtime);
        break;
    case pAccessTime:
        value = static_cast<uint32_t>(info.st_atime);
        break;
    case pChangeTime:
        value = static_cast<uint32_t>(info.st_ctime);
        break;
    case pStorageSize:
        // A size beyond 32 bits is reported as 4294967295 instead of wrapping round to a small
        // number.
        value = static_cast<uint32_t>(std::min<off_t>(info.st_size, UINT32_MAX));
        break;
    default:
        // Keeps the permission bits and drops the file type: 0100644 becomes 0644.
        value = static_cast<uint32_t>(info.st_mode & 07777);
        break;
    }
    return true;
}

} // namespace

TDocument::TDocument(TDocTemplate* docTemplate)
    : Title(LoadText(IdsUntitled))
    , Template(docTemplate)
{
}

TDocument::~TDocument()
{
    // The views are not owned and may outlive the document, so none may keep a pointer to it.
    for (TView* view : Views)
        view->Document = nullptr;
}

bool TDocument::Open(int, std::string_view path)
{
    if (!path.empty())
        SetDocPath(path);
    return true;
}

bool TDocument::Close()
{
    return true;
}

bool TDocument::Commit(bool force)
{
    return NotifyViews(vnCommit, force);
}

bool TDocument::Revert(bool clear)
{
    return NotifyViews(vnRevert, clear);
}

bool TDocument::InitDoc()
{
    return true;
}

bool TDocument::CanClose()
{
    if (!IsDirty())
        return true;
    switch (ShowFileMessage(User(), IdsDocChanged, Title, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return Commit(false);
    case IDNO:
        return Revert(true);
    default:
        return false;
    }
}

void TDocument::SetDocPath(std::string_view path)
{
    Path = path;
    if (Path.empty()) {
        Title = LoadText(IdsUntitled);
        return;
    }
    // "/home/me/notes.vel" has its last slash at 8, so the title is "notes.vel"; a path without a
    // slash is the title whole.
    const size_t slash = Path.rfind('/');
    Title = slash == std::string::npos ? Path : Path.substr(slash + 1);
}

bool TDocument::IsDirty()
{
    // The views are asked only when the document's own flag is clear.
    return Dirty || QueryViews(vnIsDirty) != nullptr;
}

bool TDocument::NotifyViews(int event, std::intptr_t item, TView* exclude)
{
    bool answer = true;
    // A copy: a view may detach while it handles the notification.
    const std::vector<TView*> views = Views;
    // A refusal does not end the loop: the remaining views still get the event, and the answer is
    // false.
    for (TView* view : views)
        if (view != exclude && !view->Notify(event, item))
            answer = false;
    return answer;
}

TView* TDocument::QueryViews(int event, std::intptr_t item, TView* exclude)
{
    // Copied for the same reason as in NotifyViews; here the first true answer ends the round.
    const std::vector<TView*> views = Views;
    for (TView* view : views)
        if (view != exclude && view->Notify(event, item))
            return view;
    return nullptr;
}

TKDesktop& TDocument::User() const
{
    return UserDesktop ? *UserDesktop : SilentDesktop();
}

int TDocument::PostError(std::string_view text, int flags)
{
    User().Beep(flags & MB_ICONMASK);
    return ShowMessage(User(), text, flags);
}

int TDocument::PostError(unsigned textId, int flags)
{
    return PostError(LoadText(textId), flags);
}

int TDocument::PostError(const TUtf8Text& text, int flags)
{
    User().Beep(flags & MB_ICONMASK);
    return User().MessageBox(text, "Vel", flags);
}

int TDocument::PropertyCount() const
{
    return pBaseCount;
}

int TDocument::FindProperty(std::string_view name) const
{
    for (int i = 0; i < pBaseCount; ++i)
        if (BaseProperties[i].Name == name)
            return i + 1;
    return 0;
}

int TDocument::PropertyFlags(int index) const
{
    return index >= 1 && index <= pBaseCount ? BaseProperties[index - 1].Flags : 0;
}

std::string_view TDocument::PropertyName(int index) const
{
    return index >= 1 && index <= pBaseCount ? BaseProperties[index - 1].Name : std::string_view();
}

int TDocument::CopyPropertyText(std::string_view text, void* dest, int textLength)
{
    if (textLength <= 0)
        return 0;
    // One place is kept for the terminator: "Untitled" with textLength 5 copies "Unti" and returns
    // 4. A textLength of 1 writes the terminator alone and returns 0.
    const size_t count = std::min(text.size(), static_cast<size_t>(textLength - 1));
    char* out = static_cast<char*>(dest);
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    return static_cast<int>(count);
}

int TDocument::GetProperty(int index, void* dest, int textLength)
{
    const int flags = PropertyFlags(index);
    const bool binary = textLength == 0;
    // Also turns away an index out of range, whose flags are 0, before dest is touched.
    if (!(flags & (binary ? pfGetBinary : pfGetText)))
        return 0;
    switch (index) {
    case pDocumentClass:
        return CopyPropertyText(DocumentClass(), dest, textLength);
    case pTemplateName:
        return CopyPropertyText(Template ? Template->Description() : "", dest, textLength);
    case pViewCount:
        return PutBinary(dest, static_cast<uint32_t>(Views.size()));
    case pStoragePath:
        return CopyPropertyText(Path, dest, textLength);
    case pDocTitle:
        return CopyPropertyText(Title, dest, textLength);
    default: {
        uint32_t value;
        // Without a path, or when the file cannot be examined, dest stays untouched and the answer
        // is 0.
        return FileFact(Path, index, value) ? PutBinary(dest, value) : 0;
    }
    }
}

bool TDocument::SetProperty(int index, const void* src)
{
    switch (index) {
    case pStoragePath:
        // This replaces the title too, so a caller setting both properties must set the title
        // last. The source must be a terminated string, not null.
        SetDocPath(static_cast<const char*>(src));
        return true;
    case pDocTitle:
        SetTitle(static_cast<const char*>(src));
        return true;
    default:
        return false;
    }
}

void TDocument::AttachView(TView& view)
{
    // Views are notified in the order they were attached.
    Views.push_back(&view);
}

void TDocument::DetachView(TView& view)
{
    // Does nothing for a view that is not attached.
    std::erase(Views, &view);
}
