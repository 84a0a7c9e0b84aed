/*
 * Names, records, finds and removes the autosave copies of notes documents. Beside a copy may lie
 * a ".path" file with its document's path, empty for an untitled one, and a ".later" file that
 * marks it as deferred. FindLeftCopies goes through the state and temporary directories and uses
 * these companions to decide which copies to report. Both directories are worked out from the
 * environment at first use and kept until ResetFileSafety.
 */
#include "document/FileSafety.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/OsFile.h"

namespace {

std::optional<std::string> CachedTempDirectory;
std::optional<std::string> CachedStateDirectory;
// Raised before use, so the first untitled copy gets number 1. ResetFileSafety leaves it alone,
// which keeps names from repeating within a process.
std::atomic<unsigned> UntitledCopies { 0 };

// An unset variable and an empty one look the same to the callers.
std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// $variable/vel, else $HOME/fallback/vel, created private to the user.
std::string PrivateDirectory(const char* variable, const char* fallback)
{
    // The base must be absolute to count; a relative one is ignored, as XDG says.
    std::string base = EnvValue(variable);
    if (base.empty() || base[0] != '/') {
        const std::string home = EnvValue("HOME");
        if (home.empty())
            return ".";
        // With the variable unset and HOME=/home/user, the state directory becomes
        // /home/user/.local/state/vel.
        base = home + fallback;
    }
    std::string dir = base + "/vel";
    (void)MakeDirectories(dir, 0700); // a missing directory fails the first file made there
    return dir;
}

std::string JoinPath(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Modification time in nanoseconds; nullopt when the file cannot be looked at.
std::optional<int64_t> ModifiedAt(const std::string& path, struct stat* facts = nullptr)
{
    struct stat info;
    // Looks at a symbolic link itself, not at its target.
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (facts)
        *facts = info;
    return int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

std::string BaseName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// FNV-1a over the path, folded to 48 bits: short in a file name, and a collision only makes
// two documents' copies meet, which the record beside each copy tells apart.
std::string PathHash(std::string_view path)
{
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : path)
        hash = (hash ^ c) * 1099511628211ull;
    // The top 16 bits are mixed into the low ones before the mask drops them. The 48 bits left
    // make 12 hex digits, which fit the buffer with their terminator.
    hash = (hash ^ (hash >> 48)) & 0xFFFF'FFFF'FFFFull;
    char text[16];
    std::snprintf(text, sizeof text, "%012llx", static_cast<unsigned long long>(hash));
    return text;
}

// Because lstat does not follow links, a symbolic link fails the regular-file test even when it
// leads to a file of the user's.
bool IsUsersRegularFile(const std::string& path, struct stat* facts = nullptr)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if (facts)
        *facts = info;
    return true;
}

// Whether an untitled copy's name ("untitled-<pid>-<n>.asv") is that of a Vel still running.
bool WrittenByRunningVel(const std::string& name)
{
    unsigned long pid = 0;
    char rest = 0;
    // The skipped number is not counted, so 2 means that the pid and the letter after ".as" were
    // both read and the name fits that far: "untitled-1234-2.asv" gives 1234 and v. Pid 0 is
    // turned away because kill would take it as the caller's own process group.
    if (std::sscanf(name.c_str(), "untitled-%lu-%*u.as%c", &pid, &rest) != 2 || pid == 0)
        return false;
    // Signal 0 delivers nothing and just tests for the process. EPERM also proves that it exists,
    // under another user.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // A number reused by another program after a restart does not hold the copy back.
    std::error_code error;
    const auto theirs
        = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    // If the link cannot be read, the process counts as a running Vel and its copy is left out of
    // the list.
    if (error)
        return true;
    return theirs == std::filesystem::read_symlink("/proc/self/exe", error);
}

bool WriteSmallFile(const std::string& path, std::string_view bytes, TSaveError& error)
{
    if (!MayReplaceCopyFile(path, error))
        return false;
    TSaveOptions options;
    options.Links = TSaveOptions::TLinks::Replace;
    options.Mode = 0600;
    TKSafeSave save(path, std::move(options));
    if (save.Begin() && save.Write(bytes) && save.Commit())
        return true;
    error = save.Error();
    return false;
}

// The copies of the user's in directory, with what is known of each.
void CollectCopies(const std::string& directory, bool legacyPlace, const std::string& canonical,
    const std::function<bool(const std::string&)>& skip, std::vector<TLeftCopy>& found)
{
    std::error_code error;
    // The error-code forms do not throw: a directory that is missing or unreadable simply ends the
    // loop.
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string path = entry->path().string();
        if (entry->path().extension() != ".asv")
            continue;
        if (std::any_of(found.begin(), found.end(),
                [&](const TLeftCopy& c) { return SameFile(c.Copy, path); }))
            continue; // the two directories are one
        struct stat info;
        if (!IsUsersRegularFile(path, &info) || (skip && skip(path)))
            continue;
        TLeftCopy copy { path, {}, int64_t(info.st_mtim.tv_sec) };
        // Three cases: a recorded path names the document, an empty record marks an untitled copy,
        // and no record at all marks a copy as legacy if it lies in the temporary directory.
        if (std::optional<std::string> recorded = RecordedPath(path)) {
            if (recorded->empty() && WrittenByRunningVel(entry->path().filename().string()))
                continue;
            copy.File = std::move(*recorded);
        } else {
            copy.Legacy = legacyPlace;
        }
        copy.Deferred = FileExists(CopyLaterFile(path));
        // An untitled copy has an empty File, so without the first test a search for no file would
        // claim it as its own.
        copy.Own = !canonical.empty() && copy.File == canonical;
        // A copy no newer than its document is passed over. Nanoseconds matter here: with the file
        // saved at 100.2 s and the copy at 100.7 s, whole seconds would look equal and drop the
        // newer copy. A deferred copy, or one whose document is gone, stays in the list.
        if (!copy.File.empty() && !copy.Deferred) {
            const std::optional<int64_t> fileSaved = ModifiedAt(copy.File);
            const int64_t saved
                = int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
            if (fileSaved && *fileSaved >= saved)
                continue;
        }
        found.push_back(std::move(copy));
    }
}

} // namespace

// TMP and then TEMP are taken as they stand, without a vel subdirectory. The reference is good
// until ResetFileSafety.
const std::string& TempDirectory()
{
    if (!CachedTempDirectory) {
        std::string dir = EnvValue("TMP");
        if (dir.empty())
            dir = EnvValue("TEMP");
        if (dir.empty())
            dir = PrivateDirectory("XDG_CACHE_HOME", "/.cache");
        CachedTempDirectory = std::move(dir);
    }
    return *CachedTempDirectory;
}

// Replaces an extension of at most three characters and otherwise appends: "notes.vel" becomes
// "notes.asv", but "my.notes" becomes "my.notes.asv". A dot in a directory name is not taken for
// an extension.
std::string ReplaceExtension(std::string_view path, std::string_view extension)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool inName
        = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    std::string result(path);
    if (inName && path.size() - dot - 1 <= 3)
        result.erase(dot);
    return result += extension;
}

const std::string& StateDirectory()
{
    if (!CachedStateDirectory)
        CachedStateDirectory = PrivateDirectory("XDG_STATE_HOME", "/.local/state");
    return *CachedStateDirectory;
}

std::string CanonicalPath(std::string_view path)
{
    if (path.empty())
        return {};
    const std::string whole(path);
    char resolved[PATH_MAX];
    if (::realpath(whole.c_str(), resolved))
        return resolved;
    // realpath fails for a file that does not exist yet, so its directory is resolved and the name
    // added. A new document thus gets the same path before and after its first save, and with it
    // the same copy name.
    const std::string directory = DirectoryPart(whole);
    if (::realpath(directory.empty() ? "." : directory.c_str(), resolved))
        return JoinPath(resolved, BaseName(whole));
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(whole, error);
    return error ? whole : absolute.lexically_normal().string();
}

std::string AutosaveName(std::string_view path)
{
    const std::string canonical = CanonicalPath(path);
    // A name such as ".vel" is all extension and leaves an empty stem. The hash covers the whole
    // canonical path, so notes.vel in two directories gets two different copies.
    std::string stem = ReplaceExtension(BaseName(canonical), "");
    if (stem.empty())
        stem = "untitled";
    return JoinPath(StateDirectory(), stem + "-" + PathHash(canonical) + ".asv");
}

// WrittenByRunningVel parses this form to find the pid, so the two must change together.
std::string UntitledAutosaveName()
{
    return JoinPath(StateDirectory(),
        "untitled-" + std::to_string(::getpid()) + "-" + std::to_string(++UntitledCopies) + ".asv");
}

std::string LegacyAutosaveName(std::string_view title)
{
    const std::string name = BaseName(title);
    return JoinPath(TempDirectory(), ReplaceExtension(name.empty() ? "untitled" : name, ".asv"));
}

std::string CopyPathFile(const std::string& copy)
{
    return copy + ".path";
}

std::string CopyLaterFile(const std::string& copy)
{
    return copy + ".later";
}

// Nullopt means no usable record, while an empty string is a record that the document was
// untitled; callers tell the two apart.
std::optional<std::string> RecordedPath(const std::string& copy)
{
    const std::string record = CopyPathFile(copy);
    if (!IsUsersRegularFile(record))
        return std::nullopt;
    std::ifstream in(record, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool MayReplaceCopyFile(const std::string& path, TSaveError& error)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return true; // nothing there yet, or the save will say why
    error = {};
    error.Path = path;
    if (info.st_uid != ::geteuid())
        error.Errno = EPERM;
    else if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        error.Refusal = TSaveError::TRefusal::NotRegularFile;
    // Nothing was set above for a file or link of the user's own, so the freshly cleared error
    // does not count as failed.
    return !error.Failed();
}

bool RecordCopyPath(const std::string& copy, const std::string& document, TSaveError& error)
{
    const std::string record = CopyPathFile(copy);
    // A missing record does not equal even an empty path, so an untitled document still gets its
    // empty record written.
    if (RecordedPath(copy) == document)
        return true;
    return WriteSmallFile(record, document, error);
}

// The file's existence is the mark, so it is written empty.
bool DeferCopy(const std::string& copy, TSaveError& error)
{
    return WriteSmallFile(CopyLaterFile(copy), {}, error);
}

// The copy goes first: if this is cut short, the companions left behind do not end in ".asv" and
// are not listed. The other order could leave a copy without its record.
void RemoveCopy(const std::string& copy)
{
    RemoveFile(copy);
    RemoveFile(CopyPathFile(copy));
    RemoveFile(CopyLaterFile(copy));
}

// Keeps the final slash; a bare name gives an empty string, which CanonicalPath reads as the
// current directory.
std::string DirectoryPart(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

void RemoveFile(const std::string& path)
{
    (void)::unlink(path.c_str());
}

// Follows links and compares device and inode, so two paths to one file match. If either cannot be
// looked at, the answer is false.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::vector<TLeftCopy> FindLeftCopies(
    const std::string& file, const std::function<bool(const std::string&)>& skip)
{
    const std::string canonical = CanonicalPath(file);
    std::vector<TLeftCopy> found;
    // Searched first, so that when both directories are the same one its copies are not marked
    // legacy.
    CollectCopies(StateDirectory(), false, canonical, skip, found);
    // Where earlier versions wrote their copies, and where a copy goes when the state
    // directory cannot take it.
    CollectCopies(TempDirectory(), true, canonical, skip, found);
    // The file's own copies come first, then the newest; copies saved in the same second keep the
    // order in which they were found.
    std::stable_sort(found.begin(), found.end(), [](const TLeftCopy& a, const TLeftCopy& b) {
        return a.Own != b.Own ? a.Own : a.Saved > b.Saved;
    });
    return found;
}

// The next call reads the environment again. References returned earlier by TempDirectory and
// StateDirectory must not be used after this.
void ResetFileSafety()
{
    CachedTempDirectory.reset();
    CachedStateDirectory.reset();
}
