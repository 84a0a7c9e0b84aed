// File safety of saving and autosave: where temporary and autosave files go, how backup and
// autosave names are formed, and the final step of a save that puts the new file in place.
// The names follow the original path rules on POSIX paths; nothing here owns state beyond the
// run-wide temporary directory and the temporary-name counter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Options of saving; the settings code fills them in at start-up.
struct TFileSafetyOptions {
    bool MakeBackups = false;
};
extern TFileSafetyOptions FileSafetyOptions;

// TMP, else TEMP, else $XDG_CACHE_HOME/vel (~/.cache/vel), created private to the user.
// Worked out on the first call and reused for the rest of the run.
const std::string& TempDirectory();

// directory + "vel%04x.tmp" with the next counter value whose name does not exist; the counter
// is shared by all documents and wraps. None when all 65,536 names exist.
std::optional<std::string> TempSaveName(std::string_view directory);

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

// Puts the fully written temp file in place of path, first moving the old file to its ".BAK"
// name when backups are wanted. False, with the old file back at path, when temp could not be
// renamed; temp then stays where it was written.
[[nodiscard]] bool ReplaceWithTemp(
    const std::string& temp, const std::string& path, bool makeBackup);

// Forgets the temporary directory and restarts the counter, as at the start of a run (tests).
void ResetFileSafety();
