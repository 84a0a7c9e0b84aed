// The notes document's options as seen from outside: its named properties and the identity
// snapshot the document manager brackets Save As, Write and Insert with.
#include <cstring>

#include "document/TVelDocument.h"

namespace {

// Own indices run from 11 to 14; lower ones are left to TDocument. pLast must name the last entry,
// because the range checks and PropertyCount rest on it.
enum : int { pReadOnly = 11, pEncrypted, pPassword, pSaveTime, pLast = pSaveTime };

struct TPropertyInfo {
    std::string_view Name;
    int Flags;
};

// Kept in the order of the enum, since OwnProperty subtracts pReadOnly to find the entry:
// pPassword, 13, gives entry 2. The get flags must agree with the forms GetProperty answers.
constexpr TPropertyInfo OwnProperties[] = {
    { "ReadOnly", pfGetText | pfGetBinary | pfSettable },
    { "Encrypted", pfGetText | pfGetBinary | pfSettable },
    { "Password", pfGetText | pfSettable },
    { "SaveTime", pfGetBinary | pfSettable },
};

const TPropertyInfo* OwnProperty(int index)
{
    return index >= pReadOnly && index <= pLast ? &OwnProperties[index - pReadOnly] : nullptr;
}

// src must point to at least four readable bytes; copying them avoids any demand on its alignment.
uint32_t ValueAt(const void* src)
{
    uint32_t value;
    std::memcpy(&value, src, sizeof value);
    return value;
}

} // namespace

int TVelDocument::PropertyCount() const
{
    // The highest valid index, 14, with TDocument's properties counted in, not the number of
    // entries in the table above.
    return pLast;
}

int TVelDocument::FindProperty(std::string_view name) const
{
    for (int index = pReadOnly; index <= pLast; ++index)
        if (OwnProperty(index)->Name == name)
            return index;
    return TDocument::FindProperty(name);
}

int TVelDocument::PropertyFlags(int index) const
{
    // Checked first because OwnProperty also gives null above the range, and such an index would
    // otherwise be passed to TDocument.
    if (index > pLast)
        return 0;
    const TPropertyInfo* own = OwnProperty(index);
    return own ? own->Flags : TDocument::PropertyFlags(index);
}

std::string_view TVelDocument::PropertyName(int index) const
{
    if (index > pLast)
        return {};
    const TPropertyInfo* own = OwnProperty(index);
    return own ? own->Name : TDocument::PropertyName(index);
}

int TVelDocument::GetProperty(int index, void* dest, int textLength)
{
    // A textLength of 0 asks for the raw value, so dest then needs room for four bytes; the return
    // is the size copied, or 0 when the property lacks the form asked for.
    const bool binary = textLength == 0;
    switch (index) {
    case pReadOnly:
    case pEncrypted: {
        const uint32_t flag = index == pReadOnly ? ReadOnly : Encrypted;
        if (!binary)
            return CopyPropertyText(flag ? "TRUE" : "FALSE", dest, textLength);
        std::memcpy(dest, &flag, sizeof flag);
        return sizeof flag;
    }
    case pPassword:
        return binary ? 0 : CopyPropertyText(Password, dest, textLength);
    case pSaveTime:
        if (!binary)
            return 0;
        std::memcpy(dest, &SaveTime, sizeof SaveTime);
        return sizeof SaveTime;
    default:
        return index > pLast ? 0 : TDocument::GetProperty(index, dest, textLength);
    }
}

bool TVelDocument::SetProperty(int index, const void* src)
{
    switch (index) {
    case pReadOnly:
        SetReadOnly(ValueAt(src) != 0);
        return true;
    case pEncrypted:
        SetEncrypted(ValueAt(src) != 0);
        return true;
    case pPassword:
        // src is taken as zero-terminated text, so it must not be null and the password ends at
        // the first zero byte.
        SetPassword(static_cast<const char*>(src));
        return true;
    case pSaveTime:
        SaveTime = static_cast<int32_t>(ValueAt(src));
        return true;
    default:
        return index > pLast ? false : TDocument::SetProperty(index, src);
    }
}

void TVelDocument::SaveState()
{
    // A second call replaces the earlier snapshot, so brackets cannot be nested. The values are
    // positional and must follow the field order of TState.
    SavedState
        = std::make_unique<TState>(TState { GetDocPath(), Encrypted, Password, ReadOnly, SaveTime,
            IsDirty() ? 1u : 0u, GetTemplate(), Protection, Stamp, FileLevel, PasswordChanged });
}

void TVelDocument::RestoreState()
{
    if (!SavedState)
        return;
    // The order matters: the path is set while writable, so the autosave file of the name
    // being left goes; the read-only flag comes back last.
    const TState state = *SavedState;
    ReadOnly = 0;
    SetTemplate(state.Template);
    SetDocPath(state.Path);
    SetEncrypted(state.Encrypted != 0);
    if (Encrypted) {
        SetPassword(state.Password);
        SetProtection(state.Protection);
    }
    SaveTime = state.SaveTime;
    Stamp = state.Stamp;
    FileLevel = state.FileLevel;
    PasswordChanged = state.PasswordChanged;
    // Set after the setters above, since SetProtection can mark the document dirty. The saved
    // answer included the views, so edits pending only in a view come back as the document's own
    // flag.
    SetDirty(state.Dirty != 0);
    SetReadOnly(state.ReadOnly != 0);
    SavedState.reset();
    NotifyViews(vnReadOnlyChanged, ReadOnly);
    NotifyViews(vnDirtyChanged, IsOwnDirty());
}

void TVelDocument::DiscardState()
{
    SavedState.reset();
}
