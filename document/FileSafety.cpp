#include "document/FileSafety.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<std::string> CachedTempDirectory;

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// mkdir -p with the given mode for the directories it creates.
void MakeDirectories(const std::string& path, mode_t mode)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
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
    return ::lstat(path.c_str(), &info) == 0;
}

void RemoveFile(const std::string& path)
{
    (void)::unlink(path.c_str());
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void ResetFileSafety()
{
    CachedTempDirectory.reset();
}
