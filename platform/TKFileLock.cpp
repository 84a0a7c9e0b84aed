#include "platform/TKFileLock.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The final target of path's links, or path itself when it (or a link in it) is missing.
std::string ResolvedTarget(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n < 0)
            return current;
        std::string next(target, size_t(n));
        if (next.empty() || next[0] != '/') {
            const size_t slash = current.rfind('/');
            next = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1))
                + next;
        }
        current = std::move(next);
    }
    return current;
}

// A lock on the whole file, as open file description locks want it (l_pid 0).
struct flock WholeFile(short type)
{
    struct flock lock { };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

long ReadHolder(int fd)
{
    char digits[24] = {};
    const ssize_t n = ::pread(fd, digits, sizeof digits - 1, 0);
    if (n <= 0)
        return 0;
    const long pid = std::strtol(digits, nullptr, 10);
    return pid > 0 ? pid : 0;
}

void WriteHolder(int fd)
{
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.data(), pid.size(), 0);
}

// Whether fd is still the file at path: a holder removes the lock file before it lets go, so a
// waiter may win the lock of a file no longer there.
bool StillNamed(int fd, const std::string& path)
{
    struct stat open {
    }, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0
        && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

std::string TKFileLock::LockFileOf(const std::string& path)
{
    const std::string target = ResolvedTarget(path);
    const size_t slash = target.rfind('/');
    const std::string directory
        = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string_view name = slash == std::string::npos
        ? std::string_view(target)
        : std::string_view(target).substr(slash + 1);
    return directory + "." + std::string(name) + ".lock";
}

TKFileLock::TStatus TKFileLock::Acquire(const std::string& path, std::chrono::milliseconds bound)
{
    Release();
    Holder = 0;
    LockPath = LockFileOf(path);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        const int fd = ::open(LockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        // No lock file can be made (a read-only folder, a link planted at its name): the save
        // itself then says what is wrong, or goes ahead where it can.
        if (fd < 0)
            return TStatus::Unsupported;
        struct flock lock = WholeFile(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
            if (StillNamed(fd, LockPath)) {
                Fd = fd;
                WriteHolder(Fd);
                return TStatus::Held;
            }
            ::close(fd); // the holder before us removed it: lock the one at the name now
            continue;
        }
        const int error = errno;
        if (error != EAGAIN && error != EACCES && error != EINTR) {
            ::close(fd);
            return TStatus::Unsupported; // ENOLCK, EINVAL: no locks on this file system
        }
        Holder = ReadHolder(fd);
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            return TStatus::TimedOut;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void TKFileLock::Release()
{
    if (Fd < 0)
        return;
    // Removed while still held, so no one can take the lock of a file that is about to go.
    (void)::unlink(LockPath.c_str());
    ::close(Fd);
    Fd = -1;
}
