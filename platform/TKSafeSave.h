// The one way Vel replaces a file of the user's: the new contents go into a temporary file beside
// the target (created exclusively, with its final mode and owner from the start), which is synced
// and renamed over the target, and the directory is synced after. Until Commit succeeds the target
// is untouched; whatever fails, the temporary file is removed and Error() names the system's
// reason and the path. A symbolic link is followed to its final target, so the link stays.
// One TKSafeSave writes one file once; it owns its temporary file and descriptor.
//
//   TKSafeSave save(path, {});
//   if (!save.Begin() || !save.Write(bytes) || !save.Commit())
//       Report(save.Error());
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "platform/TKFileSystem.h"

// Why a save failed: the system's errno, or one of our own refusals, and the file it concerns.
struct TSaveError {
    enum class TRefusal {
        None,
        NotRegularFile,
        WriteProtected,
        Locked, // another writer held the file's lock too long (Holder: its process, or 0)
        ChangedMeanwhile, // another writer replaced the file while this save was under way
        NotesNotStorable, // the format cannot hold a note (Cause says which and why)
    };
    int Errno = 0;
    TRefusal Refusal = TRefusal::None;
    std::string Path;
    long Holder = 0;
    std::string Cause; // NotesNotStorable: the reason, UTF-8

    bool Failed() const { return Errno != 0 || Refusal != TRefusal::None; }
};

struct TSaveOptions {
    enum class TLinks {
        Follow, // save at the link's final target; the link stays
        Replace, // a link at the path is replaced by the file; its target is never touched
    };
    TLinks Links = TLinks::Follow;
    // The new file's mode; none keeps an existing file's mode, else the umask's default.
    std::optional<mode_t> Mode;
    // The name to keep the old file under (from the resolved target), or empty for no backup.
    std::function<std::string(const std::string& target)> BackupName;
    // Asked right before the new file replaces the target: false gives the save up
    // (ChangedMeanwhile), the target as it is. For the check that no writer that takes no
    // locks replaced the file since it was last read.
    std::function<bool()> StillCurrent;
};

class TKSafeSave {
public:
    TKSafeSave(std::string path, TSaveOptions options, TKFileSystem& fs = PosixFileSystem());
    ~TKSafeSave();
    TKSafeSave(const TKSafeSave&) = delete;
    TKSafeSave& operator=(const TKSafeSave&) = delete;

    // Checks the target and creates the temporary file. Refuses anything but a regular file and
    // a file this process may not write (also a write-protected one).
    [[nodiscard]] bool Begin();
    // The temporary file's descriptor for writing through Write; it stays the save's.
    int Handle() const { return Fd; }
    // The temporary file's name, for a writer that can only open a file by name; it must write
    // into the file the save made, never replace it.
    const std::string& TempName() const { return TempPath; }
    // Writes all bytes to the temporary file.
    [[nodiscard]] bool Write(std::string_view bytes);
    // Syncs and closes the temporary file, makes the backup and renames the file into place.
    [[nodiscard]] bool Commit();
    // Gives the save up: the temporary file goes, the target stays as it was.
    void Abandon();

    const TSaveError& Error() const { return LastError; }
    // The file the save replaces: the path with its links resolved.
    const std::string& Target() const { return TargetPath; }
    bool TargetExisted() const { return Existed; }

private:
    bool ResolveTarget();
    bool CheckTarget(const struct stat& info);
    bool CreateTemp(mode_t mode);
    bool KeepOwnerAndMode(mode_t mode);
    bool MakeBackup();
    bool CopyToBackup(const std::string& backup);
    bool SyncDirectory();
    bool Fail(int error, const std::string& path);
    bool Refuse(TSaveError::TRefusal refusal, const std::string& path);

    std::string RequestedPath;
    TSaveOptions Options;
    TKFileSystem& Fs;
    std::string TargetPath;
    std::string TempPath; // empty when there is no temporary file
    int Fd = -1;
    off_t Written = 0; // bytes in the temporary file
    off_t WritebackFrom = 0; // where the written bytes not yet handed to writeback start
    bool Existed = false;
    struct stat Old { };
    TSaveError LastError;
};

// Whether path (its links followed) is a file that a save would refuse as write-protected.
bool IsWriteProtected(const std::string& path, TKFileSystem& fs = PosixFileSystem());

// A file name in directory (which ends with '/' or is empty) that no other process will choose:
// ".vel-<pid>-<random>.tmp".
std::string UniqueTempName(std::string_view directory);
// Deletes what crashed saves left in directory: our temporary files whose process has ended and
// that have not changed for ten minutes, when they are the user's. Called after every save.
void RemoveStaleTemps(const std::string& directory, TKFileSystem& fs = PosixFileSystem());
// Everything up to and including the last '/'; empty when there is none.
std::string DirectoryOfPath(std::string_view path);
