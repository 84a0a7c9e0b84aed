#include "document/TVelDocument.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/MergeBaseStore.h"
#include "document/PasswordPrompts.h"
#include "document/ProtectionMemory.h"
#include "document/TView.h"
#include "formats/NativeLayout.h"
#include "formats/PasswordRules.h"
#include "formats/TVelFile.h"
#include "platform/CodePage.h"
#include "platform/OsFile.h"
#include "platform/TKDesktop.h"
#include "platform/TKFileLock.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

// A document nobody wired asks nothing and makes no backups; constant, so shared safely.
const TDocumentWiring Unwired;
constexpr int ErrorStyle = MB_OK | MB_ICONEXCLAMATION;

// A question the user answered so that nothing is written; fileCode is the file layer's term.
TKResult Declined(int fileCode)
{
    TKResult declined = TKResult::Cancel();
    declined.FileCode = fileCode;
    return declined;
}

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
int OpenFailureError(const std::string& path)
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
    return error ? error : EIO;
}

// "Error reading file", the file and the reason the reader gave.
TKResult ReadFailure(int result, const std::string& path)
{
    unsigned cause = IdsDamaged;
    switch (result) {
    case frCannotOpen: {
        const int error = OpenFailureError(path);
        TKResult failure = TKResult::Failure(IdsErrorReading, path, error, std::strerror(error));
        failure.FileCode = result;
        return failure;
    }
    case frBadPassword:
        cause = IdsWrongPassword;
        break;
    case frWrongFormat:
        cause = IdsNotNotesFile;
        break;
    case frNewerVersion:
        cause = IdsNewerVersion;
        break;
    case frTooLarge:
        cause = IdsTooLargeToRead;
        break;
    case frNoMemory:
        cause = IdsNotEnoughMemory;
        break;
    default:
        break;
    }
    TKResult failure = TKResult::Failure(IdsErrorReading, path, 0, Cp1252ToUtf8(LoadText(cause)));
    failure.FileCode = result;
    return failure;
}

// 65535 as "65,535": sizes are read by people.
std::string Grouped(uint64_t n)
{
    std::string digits = std::to_string(n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return digits;
}

int32_t Now()
{
    return static_cast<int32_t>(std::time(nullptr));
}

// The card-file and comma-separated readers and writers of the file layer.
TKResult ReadCardfile(TVelFile& file, const std::string& path)
{
    return file.ReadCardFile(path);
}
TKResult WriteCardfile(TVelFile& file, const std::string& path)
{
    return file.WriteCardFile(path);
}
TKResult ReadCsv(TVelFile& file, const std::string& path)
{
    return file.ReadCsv(path);
}
TKResult WriteCsv(TVelFile& file, const std::string& path)
{
    return file.WriteCsv(path);
}

} // namespace

std::string NoteRefusalCause(const TNoteRefusal& refusal)
{
    if (refusal.Kind == TNoteRefusal::TKind::TooLong)
        return FormatTextId(
            IdsNoteTooLarge, refusal.Title, Grouped(refusal.Bytes), Grouped(refusal.Limit));
    return FormatTextId(
        IdsNoteCharacters, refusal.Title, CharacterNameList(refusal.Characters, ", "));
}

void ShowAutosaveFailure(TKDesktop& user, const TKResult& result)
{
    if (result.Code != TKResultCode::Failed)
        return;
    if (result.TextId != IdsErrorWriting)
        ShowFailure(user, result);
    ShowFailure(user, TKResult::SaveFailure(IdsErrorWriting, result.SaveError()));
}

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
    // The stamp from before the read: should another writer replace the file meanwhile, the
    // next save sees a change and merges, where a later stamp would hide the change.
    const TDiskStamp before = StampOf(GetDocPath());
    if (!GetDocPath().empty() && !Read(GetDocPath()))
        return false;
    if (!GetDocPath().empty())
        Stamp = before;
    CaptureBase();
    // A copy opened for recovery goes once its notes are saved under a proper name.
    if (FileKind() == TFileKind::Autosave)
        AdoptCopy(GetDocPath());
    MarkClean();
    return true;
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
    Outcome = {};
    if (!TDocument::Commit(force))
        return false;
    const std::string path = GetDocPath();
    if (path.empty()) {
        Outcome = TKResult::Failure(IdsErrorWriting);
        Outcome.FileCode = frCannotCreate;
        return false;
    }
    MergeCounts = {};
    TKFileLock lock;
    TKFileLock::TStatus locked = lock.Acquire(path, std::chrono::milliseconds(0));
    if (locked == TKFileLock::TStatus::TimedOut) {
        if (Wiring->WaitingForLock)
            Wiring->WaitingForLock(path, lock.HolderPid(), true);
        locked = lock.Acquire(path, Wiring->Safety.LockWait);
        if (Wiring->WaitingForLock)
            Wiring->WaitingForLock(path, lock.HolderPid(), false);
    }
    if (locked == TKFileLock::TStatus::TimedOut) {
        Outcome = TKResult::SaveFailure(IdsErrorWriting,
            { 0, TSaveError::TRefusal::Locked, path, lock.HolderPid(), {} }, frWriteError);
        return false;
    }
    // A file a sync tool carries may come back as a conflict copy: the versions written here
    // are remembered, so its merge has a base.
    RememberParent = LooksSynced(path);
    const bool protectionChanged = ChangesProtection(path);
    if (!SaveUnderLock(path))
        return false;
    SettleProtection(path, protectionChanged);
    Stamp = StampOf(path);
    if (RememberParent) {
        const std::vector<const TVelNote*> written(Notes.begin(), Notes.end());
        (void)RememberWrittenVersion(path, written, WriteParent ? &*WriteParent : nullptr,
            Encrypted ? TBaseSecrecy::Encrypted : TBaseSecrecy::Plain);
    }
    lock.Release();
    CaptureBase();
    RemoveAutosave();
    MarkClean();
    if (MergeCounts != TMergeCounts {} && Wiring->Merged)
        Wiring->Merged(path, MergeCounts);
    return true;
}

// A writer that takes no locks (a sync tool) may still replace the file between the read and
// the rename: the save then starts again from the file it left, a few times at most.
bool TVelDocument::SaveUnderLock(const std::string& path)
{
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        const TDiskStamp seen = StampOf(path);
        WriteParent.reset();
        if (!CatchUpWith(path, seen))
            return false;
        if (RememberParent && !WriteParent && HasBase && Stamp.Path == path && !Encrypted)
            WriteParent = BaseFingerprints();
        TSaveOptions options;
        // A backup of the file as it was would keep it under the protection being replaced.
        if (Wiring->Safety.MakeBackups && !ChangesProtection(path))
            options.BackupName
                = [](const std::string& target) { return ReplaceExtension(target, ".BAK"); };
        options.StillCurrent = [&path, &seen] { return StampOf(path) == seen; };
        if (WriteWith(path, TWriteMode::Document, std::move(options))) {
            PendingMerge = {};
            return true;
        }
        UndoMerge(PendingMerge);
        const bool replaced = Outcome.Refusal == TSaveError::TRefusal::ChangedMeanwhile;
        if (replaced && attempt < Attempts) {
            MergeCounts = {};
            continue;
        }
        return false;
    }
}

bool TVelDocument::CatchUpWith(const std::string& path, const TDiskStamp& seen)
{
    // Only the file this document read or wrote: a new name, or a file gone since, is no one
    // else's save.
    if (Stamp.Path != path || seen.Inode == 0 || seen == Stamp)
        return true;
    TVelFile theirs;
    const int result = ReadQuietly(theirs, path, true).FileCode;
    if (result == frBadPassword) {
        Outcome = Declined(frBadPassword); // the user gave no password that opens the new file
        return false;
    }
    if (result != frOk) {
        // No longer a notes file of this document's type: nothing to merge, only to replace.
        if (ShowFileMessage(User(), IdsChangedOnDisk, path, MB_YESNO | MB_ICONQUESTION) == IDYES)
            return true;
        Outcome = Declined(frWriteError); // the other writer's file stays
        return false;
    }
    const std::vector<TNoteFingerprint> base = BaseFingerprints();
    const TMergeResult merged = MergeWith(
        theirs.Notes, HasBase ? &base : nullptr, MergeTimeText(seen.Modified / 1'000'000'000));
    MergeCounts = merged.Counts;
    if (RememberParent && !Encrypted) // the version this write replaces
        WriteParent = FingerprintsOf(
            std::vector<const TVelNote*>(theirs.Notes.begin(), theirs.Notes.end()));
    PendingMerge = ApplyMerge(merged, theirs.Notes);
    if (!PendingMerge.Empty())
        NotifyViews(vnNotesReloaded, 0);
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
    const TDiskStamp before = StampOf(GetDocPath());
    if (!Read(GetDocPath())) {
        Notes.TakeAll(held); // cannot fail either: the failed read left the list empty
        return false;
    }
    Stamp = before;
    CaptureBase();
    NotifyViews(vnNotesReloaded, 0);
    return true;
}

void TVelDocument::SetDocPath(std::string_view path)
{
    if (!ReadOnly && !GetDocPath().empty())
        RemoveAutosave();
    TDocument::SetDocPath(path);
}

bool TVelDocument::CanClose()
{
    Outcome = {};
    return TDocument::CanClose();
}

void TVelDocument::ShowReadFailure()
{
    PostError(ResultText(Result()), ErrorStyle);
}

TKDesktop& TVelDocument::User() const
{
    return Wiring->User ? *Wiring->User : TDocument::User();
}

bool TVelDocument::InitDoc()
{
    Storage = TTextStorage::Oldest;
    KeepWindows1252 = false;
    Encrypted = 0;
    GuardCore();
    Password.clear();
    Protection = TProtection::Strong;
    FileLevel = TProtectionLevel::None;
    PasswordChanged = false;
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
    // A note made before the base was taken and (re)entering the list now, as an undone delete
    // does, is not known to be as the file has it.
    if (static_cast<int32_t>(note->Serial() - BaseMark) <= 0)
        LeftBase.insert(note->Serial());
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
    std::unique_ptr<TVelNote> gone = Notes.Remove(position);
    if (IsBaseNote(*gone))
        BaseLeft.push_back(std::move(gone));
    gone.reset();
    NotifyViews(vnNoteDeleted, position);
    NotifyViews(vnDirtyChanged, 1);
}

void TVelDocument::SetNoteText(int position, std::string text)
{
    if (!GetNote(position))
        return;
    SetDirty(true);
    const bool changed = GetNote(position)->Text() != text;
    if (changed)
        LeaveBase(position);
    Notes.Edit(position)->SetText(std::move(text));
    if (changed)
        NotifyViews(vnNoteChanged, position);
    NotifyViews(vnDirtyChanged, 1);
}

void TVelDocument::SetNoteTexts(std::vector<TNewText> texts)
{
    bool changed = false;
    for (TNewText& text : texts) {
        const TVelNote* note = GetNote(text.Position);
        if (!note || note->Text() == text.Text)
            continue;
        if (!changed)
            SetDirty(true);
        changed = true;
        LeaveBase(text.Position);
        Notes.Edit(text.Position)->SetText(std::move(text.Text));
        NotifyViews(vnNoteChanged, text.Position);
    }
    if (changed)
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
    if (GetNote(position)->Title() != title)
        LeaveBase(position);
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

TKResult TVelDocument::ReadByKind(TVelFile& file, const std::string& path)
{
    switch (FileKind()) {
    case TFileKind::Cardfile: {
        const TKResult result = ReadCardfile(file, path);
        if (result.FileCode != frPicturesSkipped)
            return result;
        PostError(IdsGraphicsNotLoaded, ErrorStyle);
        return FileCodeResult(frOk);
    }
    case TFileKind::Csv:
        return ReadCsv(file, path);
    case TFileKind::Autosave: {
        TKResult result = file.ReadNative(path);
        if (result.FileCode == frOk)
            file.ReadOnly = 1;
        return result;
    }
    case TFileKind::Native:
        break;
    }
    return file.ReadNative(path);
}

TKResult TVelDocument::ReadQuietly(TVelFile& file, const std::string& path, bool ownPasswordFirst)
{
    bool offerOwn = ownPasswordFirst && Encrypted && !Password.empty();
    file.Status = &User();
    // The reader knows the file's cipher before it asks, so the question can say a legacy
    // file is weak.
    file.AskPassword = [this, &file, &path, &offerOwn](std::string& password) {
        if (!CoreGuard)
            CoreGuard.emplace(); // the notes are decrypted from here on
        if (offerOwn) {
            password = Password;
            return true;
        }
        return AskThrough(Wiring->Passwords.FilePassword, password, { file.Protection, path });
    };
    // Out of memory fails the read alone: the document and the file stay as they were.
    const auto read = [&] {
        try {
            return ReadByKind(file, path);
        } catch (const std::bad_alloc&) {
            file.Notes.Flush();
            return FileCodeResult(frNoMemory);
        }
    };
    TKResult result = read();
    if (result.FileCode == frBadPassword && offerOwn) {
        // Another writer gave the file another password: ask for it once.
        offerOwn = false;
        file.Notes.Flush();
        file.Password.clear();
        result = read();
    }
    return result;
}

void TVelDocument::GuardCore()
{
    if (!Encrypted)
        CoreGuard.reset();
    else if (!CoreGuard)
        CoreGuard.emplace();
}

TKResult TVelDocument::Read(const std::string& path)
{
    TKWaitCursor wait(User());
    TVelFile file;
    Outcome = {};
    const int result = ReadQuietly(file, path, false).FileCode;
    if (result != frOk) {
        // What a failed reader left in its list goes with the file object.
        file.Notes.Flush();
        GuardCore();
        Outcome = ReadFailure(result, path);
        return Outcome;
    }
    WarnOfWeakerProtection(file, path);
    file.GiveNotesTo(Notes);
    ApplyFileFlags(file);
    return Outcome;
}

// The file's cipher is not taken over: a legacy file is saved strong unless the user chooses
// the legacy cipher again.
void TVelDocument::ApplyFileFlags(const TVelFile& file)
{
    SetEncrypted(file.Encrypted != 0);
    if (Encrypted)
        SetPassword(file.Password);
    FileLevel = LevelOf(file.Encrypted != 0, file.Protection);
    PasswordChanged = false;
    SetReadOnly(file.ReadOnly != 0);
    if (FileKind() == TFileKind::Native) {
        Storage = file.Storage;
        KeepWindows1252 = false;
    }
}

namespace {

unsigned LevelText(TProtectionLevel level)
{
    switch (level) {
    case TProtectionLevel::Strong:
        return IdsLevelStrong;
    case TProtectionLevel::Legacy:
        return IdsLevelLegacy;
    case TProtectionLevel::None:
        break;
    }
    return IdsLevelNone;
}

} // namespace

// Said before any note of the file is shown: a file swapped for a weaker one must not pass as
// the user's own.
void TVelDocument::WarnOfWeakerProtection(const TVelFile& file, const std::string& path)
{
    const std::optional<TProtectionLevel> remembered = RememberedProtection(path);
    const TProtectionLevel found = LevelOf(file.Encrypted != 0, file.Protection);
    if (!remembered || *remembered <= found)
        return;
    ShowMessage(User(),
        TUtf8Text { FormatText(Cp1252ToUtf8(LoadText(IdsProtectionDropped)), FileNameToUtf8(path),
            Cp1252ToUtf8(LoadText(LevelText(*remembered))),
            Cp1252ToUtf8(LoadText(LevelText(found)))) },
        MB_OK | MB_ICONEXCLAMATION);
}

TProtectionLevel TVelDocument::WrittenLevel() const
{
    return FileKind() == TFileKind::Native ? LevelOf(Encrypted != 0, Protection)
                                           : TProtectionLevel::None;
}

bool TVelDocument::ChangesProtection(const std::string& path) const
{
    return Stamp.Path == path && (WrittenLevel() != FileLevel || PasswordChanged);
}

void TVelDocument::SettleProtection(const std::string& path, bool changed)
{
    if (changed) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        const std::string backup = ReplaceExtension(resolved ? resolved : path, ".BAK");
        std::free(resolved);
        struct stat st { };
        if (::lstat(backup.c_str(), &st) == 0 && S_ISREG(st.st_mode)
            && ::unlink(backup.c_str()) == 0)
            ShowFileMessage(User(), IdsOldBackupRemoved, backup, MB_OK | MB_ICONINFORMATION);
    }
    FileLevel = WrittenLevel();
    PasswordChanged = false;
    RememberProtection(path, FileLevel);
}

// Autosave copies are always native, whatever the document's format: recovery opens them with
// the native reader, which would refuse a card-file or comma-separated copy.
TKResult TVelDocument::WriteByKind(TVelFile& file, const std::string& path, TWriteMode mode)
{
    if (mode == TWriteMode::Autosave)
        return file.WriteNative(path);
    switch (FileKind()) {
    case TFileKind::Cardfile:
        return WriteCardfile(file, path);
    case TFileKind::Csv:
        return WriteCsv(file, path);
    case TFileKind::Autosave:
        return FileCodeResult(frWrongFormat);
    case TFileKind::Native:
        break;
    }
    return file.WriteNative(path);
}

// Settles the password of an encrypted native write. False when nothing is to be written:
// Outcome then tells a refused or declined password from a skipped autosave (a success).
bool TVelDocument::PrepareEncryption(TVelFile& file, TWriteMode mode)
{
    const bool native = mode == TWriteMode::Autosave || FileKind() == TFileKind::Native;
    if (!native || !Encrypted)
        return true;
    if (Password.empty()) {
        if (mode == TWriteMode::Autosave) {
            Outcome = {}; // no copy while there is no password
            return false;
        }
        std::string entry;
        const bool given = AskThrough(Wiring->Passwords.NewPassword, entry, { Protection, {} })
            && !entry.empty();
        if (given)
            Password = entry; // not a change the user has to save
        WipeBytes(entry.data(), entry.size());
        if (!given) {
            Outcome = Declined(frBadPassword);
            return false;
        }
    }
    // A password chosen for the strong cipher may not fit the legacy one chosen since.
    if (Protection == TProtection::Legacy) {
        const TPasswordFit fit = CheckPassword(Password, TProtection::Legacy);
        if (fit != TPasswordFit::Fits) {
            Outcome = TKResult::Failure(
                fit == TPasswordFit::TooLong ? IdsLegacyPasswordTooLong : IdsLegacyPasswordChars);
            Outcome.FileCode = frBadPassword;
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

TKResult TVelDocument::Write(const std::string& path, TWriteMode mode)
{
    TSaveOptions options;
    if (mode == TWriteMode::Autosave) {
        // The temporary directory may be shared: the copy is private, and a link planted under
        // its name is replaced, never followed.
        options.Links = TSaveOptions::TLinks::Replace;
        options.Mode = 0600;
    }
    (void)WriteWith(path, mode, std::move(options));
    return Outcome;
}

bool TVelDocument::WriteWith(const std::string& path, TWriteMode mode, TSaveOptions options)
{
    TKWaitCursor wait(User());
    Outcome = {};
    TVelFile file;
    if (!PrepareEncryption(file, mode))
        return Outcome.Ok();
    file.SaveOptions = std::move(options);
    file.FileSystem = FileSystem;
    file.Status = &User();
    file.TakeNotesFrom(Notes);
    TVelNote pending;
    if (mode == TWriteMode::Autosave)
        TakePendingText(file, pending);
    PrepareTextStorage(file, mode);
    const TTextStorage asked = file.Storage;
    int result = frOk;
    TSaveError error;
    try {
        TKResult written = WriteByKind(file, path, mode);
        if (written.FileCode == frWriteError && file.Refusal
            && MayLeaveWindows1252(file, asked, path, mode)) {
            file.Refusal = {};
            written = WriteByKind(file, path, mode);
        }
        result = written.FileCode;
        error = written.SaveError();
    } catch (const std::bad_alloc&) {
        // The safe save gave its temporary file up on the way out: the target is as it was.
        result = frWriteError;
        error = { ENOMEM, TSaveError::TRefusal::None, path, 0, {} };
    }
    if (file.Refusal) {
        error = { 0, TSaveError::TRefusal::NotesNotStorable, path, 0,
            NoteRefusalCause(file.Refusal) };
        if (file.Refusal.Kind == TNoteRefusal::TKind::Characters && FileKind() == TFileKind::Native)
            error.Cause = FormatTextId(IdsUpgradeHint, error.Cause);
    }
    if (result != frOk) {
        Outcome = TKResult::SaveFailure(IdsErrorWriting, error, result);
        return false;
    }
    if (mode == TWriteMode::Document && FileKind() == TFileKind::Native) {
        Storage = file.Storage;
        if (Encrypted && file.Protection != Protection)
            Protection = file.Protection; // a legacy file moved to the strong cipher
    }
    return true;
}

// A document's save keeps the file's text storage; an autosave copy takes whatever holds the
// notes (it is read only here).
void TVelDocument::PrepareTextStorage(TVelFile& file, TWriteMode mode) const
{
    if (mode == TWriteMode::Autosave || FileKind() != TFileKind::Native)
        return;
    file.Storage = KeepWindows1252 ? TTextStorage::Windows1252 : Storage;
    if (file.Storage == TTextStorage::Utf8 && file.Encrypted)
        file.Protection = TProtection::Strong; // asked for by SetTextStorage
}

// After a write refused a note Windows-1252 cannot hold: whether to write again in UTF-8. An
// autosave copy of a legacy file takes the strong cipher; a document's file asks, once.
bool TVelDocument::MayLeaveWindows1252(
    TVelFile& file, TTextStorage asked, const std::string& path, TWriteMode mode)
{
    const bool legacyCipher = file.Encrypted && file.Protection == TProtection::Legacy;
    if (mode == TWriteMode::Autosave) {
        if (!legacyCipher)
            return false;
        file.Protection = TProtection::Strong;
        file.Storage = TTextStorage::Oldest;
        return true;
    }
    if (FileKind() != TFileKind::Native || KeepWindows1252
        || (asked == TTextStorage::Utf8 && !legacyCipher))
        return false;
    if (!Wiring->ConfirmUpgrade || !Wiring->ConfirmUpgrade(path, file.Refusal)) {
        KeepWindows1252 = true;
        return false;
    }
    file.Storage = TTextStorage::Utf8;
    if (legacyCipher)
        file.Protection = TProtection::Strong;
    return true;
}

void TVelDocument::SetTextStorage(TTextStorage storage)
{
    if (storage == Storage)
        return;
    Storage = storage;
    KeepWindows1252 = false;
    SetDirty(true);
    NotifyViews(vnDirtyChanged, 1);
}

bool TVelDocument::CanStoreUnicode() const
{
    return FileKind() == TFileKind::Native;
}

bool TVelDocument::HoldsAnyText() const
{
    switch (FileKind()) {
    case TFileKind::Cardfile:
        return false;
    case TFileKind::Native:
        return !KeepWindows1252;
    default:
        return true;
    }
}

// The copy holds what the editor shows; the note itself keeps its stored text, so the document's
// save point and the editor's state do not move.
void TVelDocument::TakePendingText(TVelFile& file, TVelNote& copy)
{
    std::optional<TPendingText> pending;
    for (const TView* view : GetViews())
        if (std::optional<TPendingText> text = view->PendingText())
            pending = std::move(text);
    const TVelNote* note = pending ? GetNote(pending->Position) : nullptr;
    if (!note)
        return;
    copy = *note;
    copy.SetText(std::move(pending->Text));
    file.ToWrite[static_cast<size_t>(pending->Position)] = &copy;
}

std::string TVelDocument::AutosaveCopyName()
{
    if (!GetDocPath().empty())
        return AutosaveName(GetDocPath());
    if (UntitledCopy.empty())
        UntitledCopy = UntitledAutosaveName();
    return UntitledCopy;
}

TKResult TVelDocument::Autosave()
{
    if (!IsDirty() || WriteCopy(AutosaveCopyName()))
        return TKResult::Success();
    return Outcome;
}

bool TVelDocument::EmergencyAutosave()
{
    if (!IsDirty())
        return true;
    const std::string name = AutosaveCopyName();
    if (WriteCopy(name))
        return true;
    const std::string fallback = TempDirectory() + "/" + name.substr(name.rfind('/') + 1);
    const TKResult first = Outcome;
    if (fallback != name && WriteCopy(fallback))
        return true;
    Outcome = first; // the copy's own place is the one to name
    return false;
}

bool TVelDocument::WriteCopy(const std::string& name)
{
    Outcome = {};
    // A document kept in the state directory under its autosave name is its own copy.
    if (!GetDocPath().empty() && SameFile(name, GetDocPath()))
        return true;
    const std::string canonical = CanonicalPath(GetDocPath());
    TSaveError error;
    if (!MayReplaceCopyFile(name, error) || !MayReplaceCopyFile(CopyPathFile(name), error)) {
        Outcome = TKResult::SaveFailure(IdsErrorWriting, error, frWriteError);
        return false;
    }
    if (OwnCopy != name)
        KeepLeftCopy(name, canonical);
    // The record first: a copy never exists without saying whose it is.
    if (!RecordCopyPath(name, canonical, error)) {
        if (error.Path == CopyPathFile(name))
            error.Path = name; // the user knows the copy, not its record
        Outcome = TKResult::SaveFailure(IdsErrorWriting, error, frWriteError);
        return false;
    }
    if (!Write(name, TWriteMode::Autosave))
        return false;
    RemoveFile(CopyLaterFile(name)); // new text: offered at the next start again
    if (!OwnCopy.empty() && OwnCopy != name)
        RemoveAutosave();
    OwnCopy = name;
    return true;
}

// A copy under name that this document did not write (an earlier run's, put off with Later,
// or another file's whose hash met ours) moves aside with its records instead of being
// written over; only a stale copy of this very file is replaced.
void TVelDocument::KeepLeftCopy(const std::string& name, const std::string& canonical)
{
    struct stat copy { };
    if (::lstat(name.c_str(), &copy) != 0 || !S_ISREG(copy.st_mode))
        return;
    const bool deferred = FileExists(CopyLaterFile(name));
    if (RecordedPath(name) == canonical && !deferred) {
        struct stat file { };
        if (::stat(canonical.c_str(), &file) == 0
            && std::tie(file.st_mtim.tv_sec, file.st_mtim.tv_nsec)
                >= std::tie(copy.st_mtim.tv_sec, copy.st_mtim.tv_nsec))
            return;
    }
    const std::string stem = name.substr(0, name.size() - 4); // less ".asv"
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = stem + "-" + std::to_string(n) + ".asv";
        if (FileExists(aside) || FileExists(CopyPathFile(aside)))
            continue;
        if (::rename(name.c_str(), aside.c_str()) != 0)
            return;
        (void)::rename(CopyPathFile(name).c_str(), CopyPathFile(aside).c_str());
        (void)::rename(CopyLaterFile(name).c_str(), CopyLaterFile(aside).c_str());
        return;
    }
}

void TVelDocument::AdoptCopy(const std::string& copy)
{
    OwnCopy = copy;
    Original = RecordedPath(copy).value_or(std::string());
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
    RemoveCopy(OwnCopy);
    OwnCopy.clear();
    Original.clear();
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
    GuardCore();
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
    PasswordChanged = true;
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

void TVelDocument::ExpectNewFile()
{
    // Not the file's stamp: one created since the caller looked is another writer's too.
    Stamp = { GetDocPath() };
    CaptureBase();
}

bool TVelDocument::ChangedOnDisk() const
{
    return !Stamp.Path.empty() && StampOf(Stamp.Path) != Stamp;
}

bool TVelDocument::ReloadFromDisk()
{
    const std::string path = GetDocPath();
    if (path.empty() || IsDirty())
        return false;
    TVelFile file;
    const TDiskStamp seen = StampOf(path);
    if (ReadQuietly(file, path, true).FileCode != frOk) {
        GuardCore();
        return false;
    }
    // A file now weaker than this program last wrote it is no reload: the next save merges it
    // and keeps the document's protection.
    const std::optional<TProtectionLevel> remembered = RememberedProtection(path);
    if (remembered && *remembered > LevelOf(file.Encrypted != 0, file.Protection)) {
        file.Notes.Flush();
        GuardCore();
        return false;
    }
    // The file's version taken in as a merge against the notes held, which are the base: the
    // result is the file's notes, and a note the other writer left alone stays the same note
    // (its caret, its id for scripts, the keys that name it).
    TNoteArray theirs;
    file.GiveNotesTo(theirs);
    const std::vector<TNoteFingerprint> held
        = FingerprintsOf(std::vector<const TVelNote*>(Notes.begin(), Notes.end()));
    (void)ApplyMerge(MergeWith(theirs, &held, {}), theirs); // what it took out goes with it
    const bool readOnly = ReadOnly != 0;
    ApplyFileFlags(file);
    SetReadOnly(readOnly || file.ReadOnly != 0);
    Stamp = seen;
    CaptureBase();
    NotifyViews(vnNotesReloaded, 0);
    MarkClean();
    return true;
}

TMergeCounts TVelDocument::MergeNotesIn(
    TNoteArray& theirs, const std::vector<TNoteFingerprint>* base, std::string_view theirTime)
{
    const TMergeResult merged = MergeWith(theirs, base, theirTime);
    TAppliedMerge applied = ApplyMerge(merged, theirs);
    if (applied.Empty())
        return merged.Counts;
    // The file is as it was: the notes this merge removed from it stay in the base.
    for (std::unique_ptr<TVelNote>& note : applied.Removed)
        if (IsBaseNote(*note))
            BaseLeft.push_back(std::move(note));
    SetDirty(true);
    NotifyViews(vnNotesReloaded, 0);
    NotifyViews(vnDirtyChanged, 1);
    return merged.Counts;
}

TMergeResult TVelDocument::MergeWith(const TNoteArray& theirs,
    const std::vector<TNoteFingerprint>* base, std::string_view theirTime) const
{
    const std::vector<const TVelNote*> ours(Notes.begin(), Notes.end());
    const std::vector<const TVelNote*> other(theirs.begin(), theirs.end());
    TMergeInput input;
    if (base)
        input.Base = *base;
    input.HasBase = base != nullptr;
    input.Ours = ours;
    input.Theirs = other;
    input.TheirTime = theirTime;
    return MergeNotes(input);
}

TVelDocument::TAppliedMerge TVelDocument::ApplyMerge(const TMergeResult& result, TNoteArray& theirs)
{
    TAppliedMerge applied;
    std::unordered_set<const TVelNote*> keep;
    std::unordered_map<const TVelNote*, const std::string*> take;
    for (const TMergedNote& m : result.Notes) {
        if (m.Side == TMergeSide::Ours)
            keep.insert(m.Note);
        else
            take.emplace(m.Note, &m.MarkedTitle);
    }
    if (keep.size() == Notes.Count() && take.empty())
        return applied;
    for (size_t i = Notes.Count(); i-- > 0;)
        if (!keep.count(Notes.At(i)))
            applied.Removed.push_back(Notes.Remove(i));
    for (size_t i = theirs.Count(); i-- > 0;) {
        const auto found = take.find(theirs.At(i));
        if (found == take.end())
            continue;
        std::unique_ptr<TVelNote> note = theirs.Remove(i);
        if (!found->second->empty())
            note->SetTitle(*found->second);
        note->SetCaret(0);
        applied.Added.push_back(note.get());
        Notes.Add(std::move(note));
    }
    return applied;
}

void TVelDocument::UndoMerge(TAppliedMerge& applied)
{
    if (applied.Empty())
        return;
    for (const TVelNote* note : applied.Added)
        if (const int position = Notes.Locate(*note); position >= 0)
            Notes.Remove(static_cast<size_t>(position)).reset();
    for (std::unique_ptr<TVelNote>& note : applied.Removed)
        Notes.Add(std::move(note));
    applied = {};
    NotifyViews(vnNotesReloaded, 0);
}

void TVelDocument::CaptureBase()
{
    HasBase = true;
    BaseMark = TVelNote::LatestSerial();
    LeftBase.clear();
    BaseLeft.clear();
}

bool TVelDocument::IsBaseNote(const TVelNote& note) const
{
    return HasBase && static_cast<int32_t>(note.Serial() - BaseMark) <= 0
        && !LeftBase.count(note.Serial());
}

void TVelDocument::LeaveBase(int position)
{
    const TVelNote* note = GetNote(position);
    if (!note || !IsBaseNote(*note))
        return;
    BaseLeft.push_back(std::make_unique<TVelNote>(*note));
    LeftBase.insert(note->Serial());
}

std::vector<TNoteFingerprint> TVelDocument::BaseFingerprints() const
{
    std::vector<TNoteFingerprint> base;
    if (!HasBase)
        return base;
    base.reserve(Notes.Count() + BaseLeft.size());
    for (const TVelNote* note : Notes)
        if (IsBaseNote(*note))
            base.push_back(FingerprintOf(*note));
    for (const std::unique_ptr<TVelNote>& note : BaseLeft)
        base.push_back(FingerprintOf(*note));
    return base;
}
