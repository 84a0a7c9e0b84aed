/*
 * Works out the paths that saving and autosave use and looks through the temporary directory for
 * copies left behind. AutosaveName puts a title's last component, with its extension replaced,
 * into TempDirectory, and FindLeftCopies runs the same function over the known files to match
 * copies with their owners. Paths are compared as text there, so both have to spell them alike.
 * The only state is the cached temporary directory, which ResetFileSafety clears.
 */
#include "document/FileSafety.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/OsFile.h"

namespace {

std::optional<std::string> CachedTempDirectory;

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string PrivateCacheDirectory()
{
    // The cache base must be absolute to count; a relative one is ignored, as XDG says.
    std::string base = EnvValue("XDG_CACHE_HOME");
    if (base.empty() || base[0] != '/') {
        const std::string home = EnvValue("HOME");
        if (home.empty())
            return ".";
        base = home + "/.cache";
    }
    std::string dir = base + "/vel";
    (void)MakeDirectories(dir, 0700); // a missing directory fails the first file made there
    return dir;
}

// Adds a slash only where one is missing, so "/tmp" and "/tmp/" both give "/tmp/x.asv", the same
// spelling directory iteration produces for FindLeftCopies.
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
    // lstat looks at a symbolic link itself, so LeftCopy sees a link as a link and turns it down
    // as no regular file.
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (facts)
        *facts = info;
    return int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// The copy at path when it is one of the user's own regular files and newer than file (or file,
// when named, is gone); nullopt otherwise.
std::optional<TLeftCopy> LeftCopy(const std::string& path, const std::string& file)
{
    struct stat info;
    const std::optional<int64_t> saved = ModifiedAt(path, &info);
    // The owner test leaves out copies that other users put in a shared temporary directory.
    if (!saved || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return std::nullopt;
    if (!file.empty()) {
        const std::optional<int64_t> fileSaved = ModifiedAt(file);
        // Equal times count as stale. Both are in nanoseconds, so a copy written later within the
        // same second can still win.
        if (fileSaved && *fileSaved >= *saved)
            return std::nullopt;
    }
    return TLeftCopy { path, file, int64_t(info.st_mtim.tv_sec) };
}

} // namespace

const std::string& TempDirectory()
{
    if (!CachedTempDirectory) {
        std::string dir = EnvValue("TMP");
        if (dir.empty())
            dir = EnvValue("TEMP");
        if (dir.empty())
            dir = PrivateCacheDirectory();
        CachedTempDirectory = std::move(dir);
    }
    return *CachedTempDirectory;
}

std::string ReplaceExtension(std::string_view path, std::string_view extension)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool inName
        = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    std::string result(path);
    // With ".asv", "notes.crd" becomes "notes.asv", while "page.html" has four characters after
    // the dot and becomes "page.html.asv".
    if (inName && path.size() - dot - 1 <= 3)
        result.erase(dot);
    return result += extension;
}

std::string AutosaveName(std::string_view title)
{
    const size_t slash = title.rfind('/');
    if (slash != std::string_view::npos)
        title.remove_prefix(slash + 1);
    return JoinPath(TempDirectory(), ReplaceExtension(title.empty() ? "untitled" : title, ".asv"));
}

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

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    // stat follows links, so a link and its target are the same file; if either name reaches
    // nothing the answer is false.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::vector<TLeftCopy> FindLeftCopies(const std::string& file,
    const std::vector<std::string>& known, const std::function<bool(const std::string&)>& skip)
{
    const auto skipped = [&](const std::string& copy) { return skip && skip(copy); };
    std::vector<TLeftCopy> found;
    const std::string own = file.empty() ? std::string() : AutosaveName(file);
    if (!own.empty() && !skipped(own))
        if (std::optional<TLeftCopy> copy = LeftCopy(own, file))
            found.push_back(std::move(*copy));
    std::vector<TLeftCopy> others;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(TempDirectory(), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string path = entry->path().string();
        // The file's own copy is passed over even when it was stale or skipped above, so it cannot
        // come back here as one of the others.
        if (entry->path().extension() != ".asv" || path == own || skipped(path))
            continue;
        // Titles lose their directory and short extension in AutosaveName, so "/a/notes.vel" and
        // "/b/notes.crd" share one copy name, and the earlier entry in known is taken.
        const auto owner = std::find_if(known.begin(), known.end(),
            [&](const std::string& k) { return !k.empty() && AutosaveName(k) == path; });
        if (std::optional<TLeftCopy> copy
            = LeftCopy(path, owner == known.end() ? std::string() : *owner))
            others.push_back(std::move(*copy));
    }
    // Saved holds whole seconds; copies of the same second keep the order the directory gave them.
    std::stable_sort(others.begin(), others.end(),
        [](const TLeftCopy& a, const TLeftCopy& b) { return a.Saved > b.Saved; });
    found.insert(found.end(), others.begin(), others.end());
    return found;
}

void ResetFileSafety()
{
    // References handed out by TempDirectory before this are no longer valid; its next call reads
    // the environment again.
    CachedTempDirectory.reset();
}
