/*
 * Hands each call to the matching system call and returns its result, leaving errno as the system
 * set it. Open, read, write and fsync go through a loop that repeats them when a signal interrupts
 * them; the others are not repeated for that reason. The class has no fields, so one shared
 * instance serves all callers.
 */
#include "platform/TKFileSystem.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

template <class TCall> auto RetryInterrupted(TCall call)
{
    for (;;) {
        const auto result = call();
        // errno is looked at only after a negative result, because a successful call does not
        // clear it. A short read or write counts as success and is returned as it is.
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

class TPosixFileSystem : public TKFileSystem {
public:
    int Open(const std::string& path, int flags, mode_t mode) override
    {
        return RetryInterrupted([&] { return ::open(path.c_str(), flags, mode); });
    }
    ssize_t Write(int fd, const void* bytes, size_t count) override
    {
        return RetryInterrupted([&] { return ::write(fd, bytes, count); });
    }
    ssize_t Read(int fd, void* buffer, size_t count) override
    {
        return RetryInterrupted([&] { return ::read(fd, buffer, count); });
    }
    int Fsync(int fd) override
    {
        return RetryInterrupted([&] { return ::fsync(fd); });
    }
    void StartWriteback(int fd, off_t offset, off_t count) override
    {
        (void)::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
    }
    // Linux releases the descriptor even when close is interrupted, so it is never retried.
    int Close(int fd) override { return ::close(fd); }
    int Rename(const std::string& from, const std::string& to) override
    {
        return ::rename(from.c_str(), to.c_str());
    }
    int Link(const std::string& existing, const std::string& name) override
    {
        return ::link(existing.c_str(), name.c_str());
    }
    int Unlink(const std::string& path) override { return ::unlink(path.c_str()); }
    int Fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int Fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
    int Stat(const std::string& path, struct stat& info, TFollow follow) override
    {
        return follow == TFollow::Link ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    }
    int Fstat(int fd, struct stat& info) override { return ::fstat(fd, &info); }
    bool ReadLink(const std::string& path, std::string& target) override
    {
        // readlink cuts a long target without an error and adds no terminator, so a result that
        // fills the buffer may be incomplete. 255 bytes in a buffer of 256 are accepted; 256 bytes
        // make it grow to 512 and read again.
        std::string buffer(256, '\0');
        for (;;) {
            const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
            if (n < 0)
                return false;
            if (static_cast<size_t>(n) < buffer.size()) {
                buffer.resize(static_cast<size_t>(n));
                // Assigned only on success, so a failed call leaves target untouched.
                target = std::move(buffer);
                return true;
            }
            buffer.resize(buffer.size() * 2);
        }
    }
    int AccessWrite(const std::string& path) override
    {
        return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS);
    }
};

} // namespace

TKFileSystem& PosixFileSystem()
{
    // Built at the first call, so initialisers of other static objects can already use it.
    static TPosixFileSystem posix;
    return posix;
}
