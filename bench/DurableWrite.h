// The baseline of every write row: the plainest durable save of bytes already made, with the
// steps the save routine takes for every file (a new file beside the target, created
// exclusively, its mode set, one write(), fsync, close, rename over the target, fsync of the
// directory). The files live in a scratch directory of their own, so the directory syncs and
// the save routine's look for stale temporary files see a few entries only, on both sides.
// Rows run on disk (fsync waits for the device, so the ratio is noisy and nearer 1) and on
// tmpfs (fsync returns at once: the ratio is the writer's own work against one copy).
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Bench {

// A directory made for one run and removed, with everything in it, when the object goes.
class TScratchDirectory {
public:
    // parent: "/tmp" (disk here) or "/dev/shm" (tmpfs).
    explicit TScratchDirectory(const std::string& parent)
    {
        std::string pattern = parent + "/vel-bench.XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        Path = pattern;
    }
    ~TScratchDirectory()
    {
        if (DIR* dir = opendir(Path.c_str())) {
            while (const dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.' || entry->d_name[1] > '.')
                    unlink((Path + "/" + entry->d_name).c_str());
            closedir(dir);
        }
        rmdir(Path.c_str());
    }
    TScratchDirectory(const TScratchDirectory&) = delete;
    TScratchDirectory& operator=(const TScratchDirectory&) = delete;

    // A file name inside the directory.
    std::string operator/(const std::string& name) const { return Path + "/" + name; }
    const std::string& Name() const { return Path; }

private:
    std::string Path;
};

inline void DurableWrite(std::string_view bytes, const std::string& path)
{
    const std::string temporary = path + ".baseline";
    const int fd
        = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 || fchmod(fd, 0644) != 0)
        std::abort();
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n <= 0)
            std::abort();
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    if (fsync(fd) != 0 || close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0)
        std::abort();
    const std::string directory = path.substr(0, path.rfind('/') + 1);
    const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        std::abort();
    (void)fsync(dir);
    close(dir);
}

} // namespace Bench
