// The notes document: owns the title-ordered note list of one notes file and changes it only
// through note operations that keep the dirty flag and tell the views (notifications 100-105).
// It reads and writes through the file layer in the format its template names, saves through
// the safe save (platform/TKSafeSave.h), writes autosave copies, and keeps the read-only,
// encryption and password options and a snapshot of its identity for the document manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/FileSafety.h"
#include "document/NoteMerge.h"
#include "document/PasswordPrompts.h"
#include "document/TDocument.h"
#include "formats/TKStrongCipher.h"
#include "formats/TProtection.h"
#include "formats/TSecret.h"
#include "formats/TVelFile.h"
#include "model/TNoteArray.h"
#include "platform/TKCoreGuard.h"
#include "platform/TKResult.h"
#include "platform/TKSafeSave.h"

// What a document asks of the program around it: the password questions and the options of
// saving. Made once by the program (or a test), shared by its documents and outliving them.
struct TDocumentWiring {
    TPasswordPrompts Passwords;
    TFileSafetyOptions Safety;
    // Where the documents ask their questions ("save the changes?", "changed on disk, replace
    // it?"), show their messages, the wait cursor and the progress of reading and writing (not
    // owned). Null: nothing is shown and every question gets its first button.
    TKDesktop* User = nullptr;
    // Told what a save or a reload merged in from another writer's version of the file (path);
    // the program shows it (status bar, or a message when a conflict was kept). May be empty.
    std::function<void(const std::string& path, const TMergeCounts& counts)> Merged;
    // Asked once before a save turns a file that stores Windows-1252 (version 5, the legacy
    // cipher, version 6 marked 1252) into its Unicode form, which only Vel 1.2 and later read:
    // the file and the first note that needs it. True to go on; empty or false keeps the file's
    // version, and the save then fails naming the note.
    std::function<bool(const std::string& path, const TNoteRefusal& why)> ConfirmUpgrade;
    // Told when a save finds another writer holding the file's lock and starts to wait for it
    // (waiting true; holderPid 0 when not known), and again when the wait ends (waiting false):
    // the program cannot answer meanwhile, so it says why. May be empty.
    std::function<void(const std::string& path, long holderPid, bool waiting)> WaitingForLock;
};

// Why a note cannot be stored, in words (UTF-8): its title and the characters or its size.
std::string NoteRefusalCause(const TNoteRefusal& refusal);
// The caller's report of a failed Autosave: a refusal of the copy's own (its password) first,
// then "Error writing file" with the copy's reason, as boxes on user.
void ShowAutosaveFailure(TKDesktop& user, const TKResult& result);

class TVelDocument : public TDocument {
public:
    enum : int {
        vnNoteAdded = vnCustomBase, // item: the new position
        vnNoteDeleted, // item: the position the note had
        vnNoteMoved, // item: address of a TNoteMove
        vnDirtyChanged, // item: the new dirty flag, 0 or 1
        vnNotesReloaded, // item: 0; the whole list changed
        vnReadOnlyChanged, // item: the new read-only flag
        vnNoteChanged, // item: the position of a note given another text
    };
    struct TNoteMove {
        int32_t Old;
        int32_t New;
    };

    // What the file looked like when this document last read or wrote it; another writer's save
    // changes it.
    struct TDiskStamp {
        std::string Path; // empty: no file read or written yet
        uint64_t Device = 0, Inode = 0, Size = 0;
        int64_t Modified = 0, Changed = 0; // nanoseconds
        bool operator==(const TDiskStamp&) const = default;
    };

    // The snapshot of SaveState.
    struct TState {
        std::string Path; // empty when the document had none
        uint32_t Encrypted;
        TSecret Password;
        uint32_t ReadOnly;
        int32_t SaveTime;
        uint32_t Dirty; // the full dirty answer, views included
        TDocTemplate* Template; // not owned
        TProtection Protection;
        TDiskStamp Stamp = {};
        TProtectionLevel FileLevel = TProtectionLevel::None;
        bool PasswordChanged = false;
    };

    enum class TWriteMode { Document, Autosave };

    explicit TVelDocument(TDocTemplate* docTemplate = nullptr);
    ~TVelDocument() override;

    bool Open(int mode, std::string_view path = {}) override;
    // The clean close, once the changes were saved or discarded: removes the autosave copy.
    // Destroying the document without it keeps the copy.
    bool Close() override;
    // Saves to the document's path, merging another writer's save in first; shows no failure:
    // false, and Result() says why (a failure for the caller to show, or a declined question).
    bool Commit(bool force = false) override;
    // As the framework's, asking on User(); false with Result() a failure when the save the
    // user asked for failed (the caller shows it), else with Result() a success.
    bool CanClose() override;
    bool Revert(bool clear = false) override;
    void SetDocPath(std::string_view path) override;
    bool InitDoc() override;
    // The wiring's desktop, else the one set on the document, else the silent default.
    TKDesktop& User() const override;

    int PropertyCount() const override;
    int FindProperty(std::string_view name) const override;
    int PropertyFlags(int index) const override;
    std::string_view PropertyName(int index) const override;
    int GetProperty(int index, void* dest, int textLength) override;
    bool SetProperty(int index, const void* src) override;

    unsigned NoteCount() const { return Notes.Count(); }
    // Position of a note of this document's, or -1; a binary search by its title.
    int Locate(const TVelNote& note) const { return Notes.Locate(note); }
    // The note at position, or null when position, taken as unsigned, is not below the count.
    // Notes change only through the operations below.
    const TVelNote* GetNote(int position) const;
    const TNoteArray& GetNotes() const { return Notes; }
    // A key to the note at position, for a command that asks the user first; Find gives the
    // note's position when the answer comes, or -1 once it is gone.
    TNoteKey KeyOf(int position) const;
    int Find(const TNoteKey& key) const { return Notes.Find(key); }

    // Inserts in title order; returns the position, or -1 (the note is gone) when the list
    // cannot grow.
    int AddNote(std::unique_ptr<TVelNote> note);
    // Positions out of range are ignored.
    void DeleteNote(int position);
    void SetNoteText(int position, std::string text);
    // Many notes given new texts at once (Replace All): the views hear of each changed note and
    // of the dirty flag once.
    struct TNewText {
        int Position;
        std::string Text;
    };
    void SetNoteTexts(std::vector<TNewText> texts);
    void SetNoteCaret(int position, uint32_t offset);
    // Returns the note's new position, or -1 for a position out of range.
    int RenameNote(int position, std::string title);

    // Adds the file's notes to the list. On failure it shows nothing and the result (also
    // Result()) says why, for the caller to show (ShowReadFailure). Open and Revert read so.
    [[nodiscard]] TKResult Read(const std::string& path);
    // Writes every note to path in the document's format; shows nothing.
    [[nodiscard]] TKResult Write(const std::string& path, TWriteMode mode);
    // The last Read, Write, Commit or autosave as one result: a read's failure names the file,
    // the system's reason and the cause; a save's its refusal (SaveError() in a save's terms).
    // Cancelled when the user gave no password or kept another writer's file; FileCode is the
    // file layer's code either way (frBadPassword for a password not given or not fitting).
    const TKResult& Result() const { return Outcome; }
    // The caller's report of a failed read: Result() in its words, with the beep, as an error
    // box on User().
    void ShowReadFailure();
    // The system calls of writing (tests fail them on purpose); the POSIX ones by default.
    void SetFileSystem(TKFileSystem& fs) { FileSystem = &fs; }
    // What the document asks its questions through and saves with (not owned). Until one is
    // given every password question counts as cancelled and saves make no backup.
    void SetWiring(const TDocumentWiring& wiring) { Wiring = &wiring; }

    bool IsReadOnly() const { return ReadOnly != 0; }
    bool IsEncrypted() const { return Encrypted != 0; }
    std::string_view GetPassword() const { return Password; }
    // The cipher an encrypted native save uses: strong unless the user chose the legacy one for
    // this document; a file read as legacy is saved strong.
    TProtection GetProtection() const { return Protection; }
    // The protection of the file as this document last read or wrote it.
    TProtectionLevel GetFileProtection() const { return FileLevel; }
    int32_t GetSaveTime() const { return SaveTime; }

    void SetReadOnly(bool readOnly);
    void SetEncrypted(bool encrypted);
    void SetPassword(std::string_view password);
    // Marks the document dirty when the choice changes while it is encrypted.
    void SetProtection(TProtection protection);

    // How the native file stores its text: as read, Oldest for a new document. A save keeps it,
    // asking before it moves from Windows-1252 to UTF-8 (TDocumentWiring::ConfirmUpgrade).
    TTextStorage GetTextStorage() const { return Storage; }
    // Utf8 moves the file to its Unicode form at the next save (velctl --upgrade).
    void SetTextStorage(TTextStorage storage);
    // Whether the file's next save can store any character: false for a card file, and for a
    // file kept in Windows-1252 when the user declined the move.
    bool HoldsAnyText() const;
    // Whether SetTextStorage(Utf8) can make it hold any text: a native file.
    bool CanStoreUnicode() const;

    // For a new document at a path where no file is yet: a file another writer creates there
    // before this document's save is merged with, as a notes file that had no notes.
    void ExpectNewFile();
    // True when the file at the document's path is no longer the one this document last read
    // or wrote (another writer saved it, or it is gone).
    bool ChangedOnDisk() const;
    // Reads the file again in place of the notes, for a document without unsaved changes whose
    // file another writer changed; the views get vnNotesReloaded. False, the notes kept, when
    // the document holds changes or the file cannot be read.
    bool ReloadFromDisk();
    // Merges another version of the document's notes into it (a sync tool's conflict copy):
    // theirs against base when known, else two ways. Takes the notes it keeps out of theirs;
    // the document becomes dirty when anything changed and the views get vnNotesReloaded.
    TMergeCounts MergeNotesIn(
        TNoteArray& theirs, const std::vector<TNoteFingerprint>* base, std::string_view theirTime);
    // What the last save merged in from the file as another writer left it.
    const TMergeCounts& LastMerge() const { return MergeCounts; }

    // Writes the autosave copy when the document is dirty; shows nothing: the result (also
    // Result() after a write) is for the caller to show (ShowAutosaveFailure).
    TKResult Autosave();
    // The copy at the end of a session (a signal): shows and asks nothing; when the state
    // directory cannot take it, the copy goes to the temporary directory. False, with the reason
    // in Result(), when neither could.
    [[nodiscard]] bool EmergencyAutosave();
    // Where this document's autosave copy goes: named from its path, or one of its own while
    // it is untitled.
    std::string AutosaveCopyName();
    // For a copy opened for recovery, the file it was written for (empty when not known): what
    // Save As proposes.
    const std::string& RecoveredFrom() const { return Original; }

    void SaveState();
    void RestoreState();
    void DiscardState();
    const TState* GetSavedState() const { return SavedState.get(); }

protected:
    std::string_view DocumentClass() const override { return "TVelDocument"; }

private:
    enum class TFileKind { Native, Cardfile, Csv, Autosave };
    TFileKind FileKind() const;
    TKResult ReadByKind(TVelFile& file, const std::string& path);
    TKResult WriteByKind(TVelFile& file, const std::string& path, TWriteMode mode);
    bool PrepareEncryption(TVelFile& file, TWriteMode mode);
    void PrepareTextStorage(TVelFile& file, TWriteMode mode) const;
    bool MayLeaveWindows1252(
        TVelFile& file, TTextStorage asked, const std::string& path, TWriteMode mode);
    bool WriteWith(const std::string& path, TWriteMode mode, TSaveOptions options);
    void TakePendingText(TVelFile& file, TVelNote& copy);
    bool Reload();
    // Reads path into file with the document's template; the document's own password is tried
    // first when ownPasswordFirst. Shows nothing; FileCode is the reader's code.
    TKResult ReadQuietly(TVelFile& file, const std::string& path, bool ownPasswordFirst);
    void ApplyFileFlags(const TVelFile& file);
    void WarnOfWeakerProtection(const TVelFile& file, const std::string& path);
    void MarkClean();
    // The save of Commit under the file's lock: merges another writer's save in first.
    bool SaveUnderLock(const std::string& path);
    // Brings the notes up to the file at path when another writer changed it since this
    // document read or wrote it (seen: the file now). False when the save must not go on.
    bool CatchUpWith(const std::string& path, const TDiskStamp& seen);

    // The notes as this document last read or wrote them, the base of a merge with another
    // writer's save, kept without copying the notes: a note made before BaseMark and not
    // changed since is a base note where it stands; the originals of base notes changed or
    // removed since wait in BaseLeft.
    void CaptureBase();
    bool IsBaseNote(const TVelNote& note) const;
    // Before the note at position changes: its original stays in the base.
    void LeaveBase(int position);
    std::vector<TNoteFingerprint> BaseFingerprints() const;

    // A merge's changes to the list, kept until its save is known to have succeeded.
    struct TAppliedMerge {
        std::vector<std::unique_ptr<TVelNote>> Removed; // ours, out of the list
        std::vector<const TVelNote*> Added; // theirs, now in the list
        bool Empty() const { return Removed.empty() && Added.empty(); }
    };
    // The merge of theirs into the notes held, against base (null: two ways).
    TMergeResult MergeWith(const TNoteArray& theirs, const std::vector<TNoteFingerprint>* base,
        std::string_view theirTime) const;
    TAppliedMerge ApplyMerge(const TMergeResult& result, TNoteArray& theirs);
    void UndoMerge(TAppliedMerge& applied);
    TAppliedMerge PendingMerge;
    // The version of the file a save in a synced folder replaces, for the merge-base memory.
    bool RememberParent = false;
    std::optional<std::vector<TNoteFingerprint>> WriteParent;
    void RemoveAutosave();
    // What a save of this document writes, and whether that changes the protection of the file
    // at path as this document last read or wrote it.
    TProtectionLevel WrittenLevel() const;
    bool ChangesProtection(const std::string& path) const;
    // After a save to path: a backup of the old protection goes, and the level is remembered.
    void SettleProtection(const std::string& path, bool changed);
    bool WriteCopy(const std::string& name);
    void KeepLeftCopy(const std::string& name, const std::string& canonical);
    void AdoptCopy(const std::string& copy);
    // False when the file at path was changed by someone else since this document read or
    // wrote it and the user does not want it replaced.
    bool MayOverwrite(const std::string& path);

    // Held while the document is encrypted or reading an encrypted file; declared before the
    // notes so they go while it still holds.
    std::optional<TKCoreGuard> CoreGuard;
    void GuardCore();
    TNoteArray Notes;
    TSecret Password;
    uint32_t Encrypted = 0;
    TProtection Protection = TProtection::Strong;
    TTextStorage Storage = TTextStorage::Oldest;
    bool KeepWindows1252 = false; // the user declined the move to UTF-8
    TProtectionLevel FileLevel = TProtectionLevel::None;
    bool PasswordChanged = false; // since the file was last read or written
    // What a strong save derives its key with; a file's own costs are not taken over, so a file
    // written with the dearest costs a reader accepts does not make every later save as dear.
    TKeyCosts KeyCosts;
    uint32_t ReadOnly = 0;
    int32_t SaveTime = 0;
    std::unique_ptr<TState> SavedState;
    TDiskStamp Stamp;
    bool HasBase = false;
    uint32_t BaseMark = 0;
    std::unordered_set<uint32_t> LeftBase; // serials of notes made before the mark, not base
    std::vector<std::unique_ptr<TVelNote>> BaseLeft;
    // The autosave copy this document wrote (or was opened from); empty when none.
    std::string OwnCopy;
    std::string UntitledCopy; // the copy name of this document while untitled, made once
    std::string Original; // see RecoveredFrom
    TKResult Outcome; // see Result
    TMergeCounts MergeCounts;
    TKFileSystem* FileSystem = &PosixFileSystem();
    const TDocumentWiring* Wiring;
};
