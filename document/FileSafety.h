// File safety of saving and autosave: where temporary and autosave files go and how backup and
// autosave names are formed; the save itself is platform/TKSafeSave.h. The names follow the
// original path rules on POSIX paths; nothing here owns state beyond the run-wide temporary
// directory, which mirrors the process's environment.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TKSafeSave.h"

// Options of saving: the program's wiring holds them (filled in from the settings at start-up
// and after Editor Setup) and its documents read them at each save.
struct TFileSafetyOptions {
    bool MakeBackups = false;
    // How long a save waits for another writer's lock on the file before it gives up.
    std::chrono::milliseconds LockWait { 10'000 };
};

// TMP, else TEMP, else $XDG_CACHE_HOME/vel (~/.cache/vel), created private to the user.
// Worked out on the first call and reused for the rest of the run: the environment it comes
// from is the process's, so the answer is kept process-wide too.
const std::string& TempDirectory();

// Replaces the extension of the file name (the part after its last '.', when at most three
// characters long) by extension, or appends extension. Dots in directory names do not count.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// $XDG_STATE_HOME/vel (~/.local/state/vel), created private to the user: where autosave copies
// and what is remembered about them live. Worked out once per run, like TempDirectory.
const std::string& StateDirectory();

// The file's path with its links and dots resolved; for a file that does not exist yet, its
// directory's resolved path and its name. Empty for an empty path.
std::string CanonicalPath(std::string_view path);

// The one autosave copy of the document at path: in the state directory, named from the base
// name and a hash of the canonical path ("notes-1a2b3c4d5e6f.asv"), so files named alike in
// two folders never share a copy.
std::string AutosaveName(std::string_view path);
// A copy name for an untitled document, new at each call ("untitled-<pid>-<n>.asv").
std::string UntitledAutosaveName();
// The copy earlier versions wrote for title: the temporary directory's file named after the
// title's last path component, "untitled.asv" for an empty title.
std::string LegacyAutosaveName(std::string_view title);

// Beside each copy: "<copy>.path" holds its document's canonical path (empty for an untitled
// document), "<copy>.later" says the user chose Later for it at a start.
std::string CopyPathFile(const std::string& copy);
std::string CopyLaterFile(const std::string& copy);
// The document path recorded beside copy; nullopt when there is no record of the user's.
std::optional<std::string> RecordedPath(const std::string& copy);
// False, with the reason in error, when the file at path may not be replaced by a copy or its
// record: anything there must be the user's own regular file (or their link, which a copy
// replaces). A save as root would otherwise keep another user's owner on the new file.
bool MayReplaceCopyFile(const std::string& path, TSaveError& error);
// Writes the record of copy's document through the safe save (0600) unless it already says so.
bool RecordCopyPath(const std::string& copy, const std::string& document, TSaveError& error);
// Marks copy as put off by Later: offered again when its document opens, not at a start.
bool DeferCopy(const std::string& copy, TSaveError& error);
// Deletes the copy and what is kept beside it.
void RemoveCopy(const std::string& copy);

// Everything up to and including the last '/'; empty (the working directory) when there is none.
std::string DirectoryPart(std::string_view path);

bool FileExists(const std::string& path);
// Deletes the file if there is one; a missing file is not a failure worth reporting.
void RemoveFile(const std::string& path);
// Whether the two names reach the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// An autosave copy a run left behind by ending without closing its document (a crash, a killed
// session), with the document it was written for as its record says.
struct TLeftCopy {
    std::string Copy; // the autosave file
    std::string File; // the notes file it belongs to; empty when untitled or not known
    int64_t Saved = 0; // when the copy was written, seconds since 1970
    bool Own = false; // the copy of the file FindLeftCopies was asked about
    bool Deferred = false; // put off by Later at a start
    bool Legacy = false; // an earlier version's copy, named after a title: its file is unknown
};

// The copies worth offering: first file's own copies (by their recorded path, when file is
// named) if newer than file or file is gone; then every other copy of the user's in the state
// and temporary directories, newest first, each with its recorded file. A copy not newer than
// its file is stale (the file was saved after it) unless the user put it off. An earlier
// version's copy (title.asv in the temporary directory) comes as one of an unknown file.
// Copies skip is true for (another running program's) are left out, and so are the untitled
// copies of a running Vel.
std::vector<TLeftCopy> FindLeftCopies(
    const std::string& file, const std::function<bool(const std::string&)>& skip);

// Forgets the temporary and state directories, as at the start of a run (tests).
void ResetFileSafety();
