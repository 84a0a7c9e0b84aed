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

// The temporary directory's file for title with the extension ".asv"; "untitled.asv" when the
// title is empty. Only the title's last path component is used.
std::string AutosaveName(std::string_view title);

// Everything up to and including the last '/'; empty (the working directory) when there is none.
std::string DirectoryPart(std::string_view path);

bool FileExists(const std::string& path);
// Deletes the file if there is one; a missing file is not a failure worth reporting.
void RemoveFile(const std::string& path);
// Whether the two names reach the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// An autosave copy a run left behind by ending without closing its document (a crash, a killed
// session). A copy is named from its document's title alone, so the file it was written for is
// known only when the caller can name it.
struct TLeftCopy {
    std::string Copy; // the autosave file
    std::string File; // the notes file it belongs to; empty when not known
    int64_t Saved = 0; // when the copy was written, seconds since 1970
};

// The copies worth offering at start. First file's own copy (when file is named) if it is newer
// than file or file is gone; then every other copy of the user's in the temporary directory,
// newest first, each given the first of known (the recent files) whose copy it would be. A
// copy not newer than its file is stale: the file was saved after it. Copies skip is true for
// (another running program's) are left out.
std::vector<TLeftCopy> FindLeftCopies(const std::string& file,
    const std::vector<std::string>& known, const std::function<bool(const std::string&)>& skip);

// Forgets the temporary directory, as at the start of a run (tests).
void ResetFileSafety();
