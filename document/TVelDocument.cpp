#include "document/TVelDocument.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/PasswordPrompts.h"
#include "formats/TVelFile.h"
#include "platform/CodePage.h"
#include "platform/OsFile.h"
#include "platform/TKDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

// A document nobody wired asks nothing and makes no backups; constant, so shared safely.
const TDocumentWiring Unwired;
constexpr int ErrorStyle = MB_OK | MB_ICONEXCLAMATION;

TVelDocument::TDiskStamp StampOf(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return { path };
    return { path, uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
        int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
        int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec };
}

// Why a file could not be opened for reading, asked of the system again: the reader's errno is
// long gone by the time the result comes back.
std::string OpenFailureCause(const std::string& path)
{
    struct stat st { };
    int error = 0;
    if (::stat(path.c_str(), &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (const int fd = OpenRegularForReading(path); fd < 0)
        error = errno;
    else
        ::close(fd);
    return std::strerror(error ? error : EIO);
}

// "Error reading file", then the file and the reason the reader gave.
TUtf8Text ReadErrorText(int result, const std::string& path)
{
    unsigned cause = IdsDamaged;
    switch (result) {
    case frCannotOpen:
        return FileCauseText(IdsErrorReading, path, OpenFailureCause(path));
    case frBadPassword:
        cause = IdsWrongPassword;
        break;
    case frWrongFormat:
    case frBadChunk:
        cause = IdsNotNotesFile;
        break;
    case frNewerVersion:
        cause = IdsNewerVersion;
        break;
    default:
        break;
    }
    return FileCauseText(IdsErrorReading, path, Cp1252ToUtf8(LoadText(cause)));
}

int32_t Now()
{
    return static_cast<int32_t>(std::time(nullptr));
}

// The card-file and comma-separated readers and writers of the file layer.
int ReadCardfile(TVelFile& file, const std::string& path)
{
    return file.ReadCardFile(path);
}
int WriteCardfile(TVelFile& file, const std::string& path)
{
    return file.WriteCardFile(path);
}
int ReadCsv(TVelFile& file, const std::string& path)
{
    return file.ReadCsv(path);
}
int WriteCsv(TVelFile& file, const std::string& path)
{
    return file.WriteCsv(path);
}

} // namespace

TVelDocument::TVelDocument(TDocTemplate* docTemplate)
    : TDocument(docTemplate)
    , SaveTime(Now())
    , Wiring(&Unwired)
{
}

// No autosave copy is removed here: a document destroyed without a clean close (an end by
// signal or after an exception) leaves its copy for the next start to offer.
TVelDocument::~TVelDocument() = default;

bool TVelDocument::Open(int mode, std::string_view path)
{
    if (!path.empty())
        SetDocPath(path);
    if (!GetDocPath().empty() && !Read(GetDocPath()))
        return false;
    if (!GetDocPath().empty())
        Stamp = StampOf(GetDocPath());
    // A copy opened for recovery goes once its notes are saved under a proper name.
    if (FileKind() == TFileKind::Autosave)
        OwnCopy = GetDocPath();
    MarkClean();
    return true;
}

bool TVelDocument::MayOverwrite(const std::string& path)
{
    // Only the file this document read or wrote: a new name, or a file gone since, is no one
    // else's save.
    if (Stamp.Path != path)
        return true;
    const TDiskStamp now = StampOf(path);
    if (now.Inode == 0 || now == Stamp)
        return true;
    return ShowFileMessage(IdsChangedOnDisk, path, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool TVelDocument::Close()
{
    if (!TDocument::Close())
        return false;
    // The changes were saved or discarded: the copy has nothing left to recover.
    if (!IsDirty())
        RemoveAutosave();
    return true;
}

bool TVelDocument::Commit(bool force)
{
    if (!force && !IsDirty())
        return true;
    if (!TDocument::Commit(force))
        return false;
    const std::string path = GetDocPath();
    if (path.empty()) {
        LastResult = frCannotCreate;
        PostError(IdsErrorWriting, ErrorStyle);
        return false;
    }
    TSaveOptions options;
    if (Wiring->Safety.MakeBackups)
        options.BackupName
            = [](const std::string& target) { return ReplaceExtension(target, ".BAK"); };
    if (!MayOverwrite(path)) {
        LastResult = frWriteError;
        return false;
    }
    if (!WriteWith(path, TWriteMode::Document, std::move(options))) {
        if (LastResult != frBadPassword)
            PostError(SaveErrorText(IdsErrorWriting, SaveError), ErrorStyle);
        return false;
    }
    Stamp = StampOf(path);
    RemoveAutosave();
    MarkClean();
    return true;
}

bool TVelDocument::Revert(bool clear)
{
    if (!TDocument::Revert(clear))
        return false;
    if (!clear && !GetDocPath().empty() && !Reload())
        return false;
    SetDirty(false);
    SaveTime = Now();
    NotifyViews(vnDirtyChanged, 0);
    RemoveAutosave();
    return true;
}

// Reads the file again in place of the notes held; they come back if the read fails.
bool TVelDocument::Reload()
{
    TNoteArray held;
    held.TakeAll(Notes); // cannot fail: an empty list takes another's storage whole
    if (!Read(GetDocPath())) {
        Notes.TakeAll(held); // cannot fail either: the failed read left the list empty
        return false;
    }
    NotifyViews(vnNotesReloaded, 0);
    return true;
}

void TVelDocument::SetDocPath(std::string_view path)
{
    if (!ReadOnly && !GetDocPath().empty())
        RemoveAutosave();
    TDocument::SetDocPath(path);
}

bool TVelDocument::InitDoc()
{
    Encrypted = 0;
    Password.clear();
    Protection = TProtection::Strong;
    KeyCosts = {};
    ReadOnly = 0;
    SetDirty(false);
    SaveTime = Now();
    SavedState.reset();
    return true;
}

const TVelNote* TVelDocument::GetNote(int position) const
{
    return static_cast<unsigned>(position) < Notes.Count() ? Notes.At(position) : nullptr;
}

TNoteKey TVelDocument::KeyOf(int position) const
{
    return position < 0 ? TNoteKey {} : Notes.KeyOf(static_cast<size_t>(position));
}

int TVelDocument::AddNote(std::unique_ptr<TVelNote> note)
{
    if (!note)
        return -1;
    const int position = Notes.Insert(std::move(note));
    if (position < 0)
        return -1;
    SetDirty(true);
    NotifyViews(vnNoteAdded, position);
    NotifyViews(vnDirtyChanged, 1);
    return position;
}

void TVelDocument::DeleteNote(int position)
{
    if (!GetNote(position))
        return;
    SetDirty(true);
    Notes.Remove(position).reset();
    NotifyViews(vnNoteDeleted, position);
    NotifyViews(vnDirtyChanged, 1);
}

void TVelDocument::SetNoteText(int position, std::string text)
{
    if (!GetNote(position))
        return;
    SetDirty(true);
    TVelNote* note = Notes.Edit(position);
    const bool changed = note->Text() != text;
    note->SetText(std::move(text));
    if (changed)
        NotifyViews(vnNoteChanged, position);
    NotifyViews(vnDirtyChanged, 1);
}

void TVelDocument::SetNoteCaret(int position, uint32_t offset)
{
    if (GetNote(position))
        Notes.Edit(position)->SetCaret(offset);
}

int TVelDocument::RenameNote(int position, std::string title)
{
    if (!GetNote(position))
        return -1;
    const int moved = Notes.Retitle(position, std::move(title));
    if (moved < 0)
        return -1; // no room to move it: the note keeps its title
    SetDirty(true);
    TNoteMove move { position, moved };
    NotifyViews(vnNoteMoved, reinterpret_cast<std::intptr_t>(&move));
    NotifyViews(vnDirtyChanged, 1);
    return move.New;
}

TVelDocument::TFileKind TVelDocument::FileKind() const
{
    const TDocTemplate* docTemplate = GetTemplate();
    if (docTemplate == &CardfileTemplate)
        return TFileKind::Cardfile;
    if (docTemplate == &CsvTemplate)
        return TFileKind::Csv;
    if (docTemplate == &AutosaveTemplate)
        return TFileKind::Autosave;
    return TFileKind::Native;
}

int TVelDocument::ReadByKind(TVelFile& file, const std::string& path)
{
    switch (FileKind()) {
    case TFileKind::Cardfile: {
        const int result = ReadCardfile(file, path);
        if (result != frPicturesSkipped)
            return result;
        PostError(IdsGraphicsNotLoaded, ErrorStyle);
        return frOk;
    }
    case TFileKind::Csv:
        return ReadCsv(file, path);
    case TFileKind::Autosave: {
        const int result = file.ReadNative(path);
        if (result == frOk)
            file.ReadOnly = 1;
        return result;
    }
    case TFileKind::Native:
        break;
    }
    return file.ReadNative(path);
}

bool TVelDocument::Read(const std::string& path)
{
    TKWaitCursor wait;
    TVelFile file;
    // The reader knows the file's cipher before it asks, so the question can say a legacy
    // file is weak.
    file.AskPassword = [this, &file, &path](std::string& password) {
        return AskThrough(Wiring->Passwords.FilePassword, password, { file.Protection, path });
    };
    LastResult = ReadByKind(file, path);
    if (LastResult == frOk)
        file.GiveNotesTo(Notes);
    if (LastResult != frOk) {
        // What a failed reader left in its list goes with the file object.
        PostError(ReadErrorText(LastResult, path), ErrorStyle);
        return false;
    }
    SetEncrypted(file.Encrypted != 0);
    if (Encrypted) {
        SetPassword(file.Password);
        SetProtection(file.Protection);
        if (file.Protection == TProtection::Strong && file.KeyCosts.Work() > KeyCosts.Work())
            KeyCosts = file.KeyCosts;
    }
    SetReadOnly(file.ReadOnly != 0);
    return true;
}

// Autosave copies are always native, whatever the document's format: recovery opens them with
// the native reader, which would refuse a card-file or comma-separated copy.
int TVelDocument::WriteByKind(TVelFile& file, const std::string& path, TWriteMode mode)
{
    if (mode == TWriteMode::Autosave)
        return file.WriteNative(path);
    switch (FileKind()) {
    case TFileKind::Cardfile:
        return WriteCardfile(file, path);
    case TFileKind::Csv:
        return WriteCsv(file, path);
    case TFileKind::Autosave:
        return frWrongFormat;
    case TFileKind::Native:
        break;
    }
    return file.WriteNative(path);
}

// Settles the password of an encrypted native write. False when nothing is to be written:
// LastResult then tells a declined password (frBadPassword) from a skipped autosave (frOk).
bool TVelDocument::PrepareEncryption(TVelFile& file, TWriteMode mode)
{
    const bool native = mode == TWriteMode::Autosave || FileKind() == TFileKind::Native;
    if (!native || !Encrypted)
        return true;
    if (Password.empty()) {
        if (mode == TWriteMode::Autosave) {
            LastResult = frOk; // no copy while there is no password
            return false;
        }
        std::string entry;
        const bool given = AskThrough(Wiring->Passwords.NewPassword, entry, { Protection, {} })
            && !entry.empty();
        if (given)
            Password = entry; // not a change the user has to save
        WipeBytes(entry.data(), entry.size());
        if (!given) {
            LastResult = frBadPassword;
            return false;
        }
    }
    // An autosave copy is protected as the document's own file would be.
    file.Encrypted = 1;
    file.Protection = Protection;
    file.Password = Password;
    file.KeyCosts = KeyCosts;
    return true;
}

bool TVelDocument::Write(const std::string& path, TWriteMode mode)
{
    TSaveOptions options;
    if (mode == TWriteMode::Autosave) {
        // The temporary directory may be shared: the copy is private, and a link planted under
        // its name is replaced, never followed.
        options.Links = TSaveOptions::TLinks::Replace;
        options.Mode = 0600;
    }
    return WriteWith(path, mode, std::move(options));
}

bool TVelDocument::WriteWith(const std::string& path, TWriteMode mode, TSaveOptions options)
{
    TKWaitCursor wait;
    SaveError = {};
    TVelFile file;
    if (!PrepareEncryption(file, mode))
        return LastResult == frOk;
    file.SaveOptions = std::move(options);
    file.FileSystem = FileSystem;
    file.TakeNotesFrom(Notes);
    TVelNote pending;
    if (mode == TWriteMode::Autosave)
        TakePendingText(file, pending);
    LastResult = WriteByKind(file, path, mode);
    SaveError = file.SaveError;
    return LastResult == frOk;
}

// The copy holds what the editor shows; the note itself keeps its stored text, so the document's
// save point and the editor's state do not move.
void TVelDocument::TakePendingText(TVelFile& file, TVelNote& copy)
{
    TPendingText pending;
    NotifyViews(vnPendingText, reinterpret_cast<std::intptr_t>(&pending));
    const TVelNote* note = GetNote(pending.Position);
    if (!note)
        return;
    copy = *note;
    copy.SetText(std::move(pending.Text));
    file.ToWrite[static_cast<size_t>(pending.Position)] = &copy;
}

void TVelDocument::Autosave()
{
    if (!IsDirty())
        return;
    const std::string name = AutosaveName(GetTitle());
    // A document kept in the temporary directory under its autosave name is its own copy.
    if (!GetDocPath().empty() && SameFile(name, GetDocPath()))
        return;
    if (!Write(name, TWriteMode::Autosave)) {
        PostError(SaveErrorText(IdsErrorWriting, SaveError), ErrorStyle);
        return;
    }
    if (!OwnCopy.empty() && OwnCopy != name)
        RemoveAutosave();
    OwnCopy = name;
}

void TVelDocument::RemoveAutosave()
{
    // Only the copy this document wrote or was opened from: one left by an earlier run under
    // the same name is the user's to recover or discard when the program starts.
    if (OwnCopy.empty())
        return;
    // An autosave copy opened for recovery is the document's own file: it stays until its
    // notes are saved under another name.
    if (!GetDocPath().empty() && SameFile(OwnCopy, GetDocPath()))
        return;
    RemoveFile(OwnCopy);
    OwnCopy.clear();
}

void TVelDocument::MarkClean()
{
    SetDirty(false);
    NotifyViews(vnDirtyChanged, 0);
}

void TVelDocument::SetReadOnly(bool readOnly)
{
    if (readOnly == (ReadOnly != 0))
        return;
    ReadOnly = readOnly;
    NotifyViews(vnReadOnlyChanged, ReadOnly);
    if (ReadOnly) {
        NotifyViews(vnCommit, 0);
        MarkClean();
    }
}

void TVelDocument::SetEncrypted(bool encrypted)
{
    if (encrypted == (Encrypted != 0))
        return;
    Encrypted = encrypted;
    Password.clear();
    // A document encrypted from now on gets the strong cipher; only a file read as legacy
    // keeps the legacy one.
    Protection = TProtection::Strong;
    SetDirty(true);
    NotifyViews(vnDirtyChanged, 1);
}

void TVelDocument::SetPassword(std::string_view password)
{
    if (password == Password)
        return;
    Password = password;
    SetDirty(true);
    NotifyViews(vnDirtyChanged, 1);
}

void TVelDocument::SetProtection(TProtection protection)
{
    if (protection == Protection)
        return;
    Protection = protection;
    if (!Encrypted)
        return;
    SetDirty(true);
    NotifyViews(vnDirtyChanged, 1);
}

bool TVelDocument::ChangedOnDisk() const
{
    return !Stamp.Path.empty() && StampOf(Stamp.Path) != Stamp;
}

bool TVelDocument::ReloadFromDisk()
{
    if (IsDirty() || GetDocPath().empty())
        return false;
    if (!Reload())
        return false;
    Stamp = StampOf(GetDocPath());
    MarkClean();
    return true;
}

TMergeCounts TVelDocument::MergeNotesIn(
    TNoteArray& theirs, const std::vector<TNoteFingerprint>* base, std::string_view theirTime)
{
    (void)theirs;
    (void)base;
    (void)theirTime;
    return {};
}
