/*
 * Picks the paths that saving and autosave write to, and swaps a finished file into place.
 * DirectoryPart yields the trailing-slash form that TempSaveName expects, as TempSaveName adds no
 * separator itself. ReplaceWithTemp needs a temp file on the same file system as its target, since
 * rename cannot cross from one to another. The temporary directory and the name counter are shared
 * by all callers until ResetFileSafety clears them.
 */
#include "notes/FileSafety.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

TFileSafetyOptions FileSafetyOptions;

namespace {

std::optional<std::string> CachedTempDirectory;
uint16_t TempCounter = 0;

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// mkdir -p with the given mode for the directories it creates.
void MakeDirectories(const std::string& path, mode_t mode)
{
    // Starting at index 1 steps over the root slash. For /home/u/.cache/vel this tries /home,
    // /home/u, /home/u/.cache and then, when find returns npos, the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST is normal for the upper levels. Any other error ends the walk silently, so the
        // caller's path may not exist.
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return;
        if (slash == std::string::npos)
            return;
    }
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
    MakeDirectories(dir, 0700);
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

std::optional<std::string> TempSaveName(std::string_view directory)
{
    // 65,536 tries visit every value of the 16-bit counter once from wherever it stands, wrapping
    // from ffff to 0000. Each name is 11 characters long, so it fits the buffer.
    for (unsigned tries = 0; tries <= 0xFFFF; ++tries) {
        char name[16];
        std::snprintf(name, sizeof name, "vel%04x.tmp", static_cast<unsigned>(TempCounter++));
        std::string path = std::string(directory) + name;
        if (!FileExists(path))
            return path;
    }
    return std::nullopt;
}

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
    // lstat does not follow links, so a dangling symbolic link still counts as a taken name.
    return ::lstat(path.c_str(), &info) == 0;
}

void RemoveFile(const std::string& path)
{
    (void)::unlink(path.c_str());
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    // stat follows links, and device plus inode number identify the file itself, so two spellings
    // or hard links match.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool ReplaceWithTemp(const std::string& temp, const std::string& path, bool makeBackup)
{
    std::string backup;
    bool moved = false;
    if (makeBackup && FileExists(path)) {
        backup = ReplaceExtension(path, ".BAK");
        // link fails when its new name exists, so an older backup has to go first.
        RemoveFile(backup);
        // A hard link keeps the old file at path until the new one replaces it; file systems
        // without links get the plain move.
        if (::link(path.c_str(), backup.c_str()) != 0)
            moved = ::rename(path.c_str(), backup.c_str()) == 0;
    }
    // The new file takes the old one's permissions: a private notes file must stay private.
    struct stat old { };
    if (::stat(path.c_str(), &old) == 0)
        (void)::chmod(temp.c_str(), old.st_mode & 07777);
    // rename replaces path in one step here, so the old file is never deleted beforehand.
    if (::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    // After a successful link the old file never left path; only the plain move has to be undone.
    if (moved)
        (void)::rename(backup.c_str(), path.c_str());
    return false;
}

void ResetFileSafety()
{
    CachedTempDirectory.reset();
    TempCounter = 0;
}
