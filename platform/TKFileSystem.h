// The system calls of saving a file, behind one small interface so that a test can fail any of
// them. PosixFileSystem() is the real one; TKFaultyFileSystem (beside it) fails the Nth call of a
// kind with a chosen errno. Every call returns as POSIX does: -1 (or a negative count) with errno
// set. The interface holds no state; implementations may be used from one thread at a time.
#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

class TKFileSystem {
public:
    enum class TFollow { Link, NoLink };

    virtual ~TKFileSystem() = default;

    virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
    // One write call; the caller repeats it for the rest.
    virtual ssize_t Write(int fd, const void* bytes, size_t count) = 0;
    virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
    virtual int Fsync(int fd) = 0;
    // Asks the system to start writing the range out without waiting for it, so that the fsync
    // after a large write finds little left to do. A hint: nothing depends on it succeeding.
    virtual void StartWriteback(int fd, off_t offset, off_t count)
    {
        (void)fd, (void)offset, (void)count;
    }
    virtual int Close(int fd) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int Link(const std::string& existing, const std::string& name) = 0;
    virtual int Unlink(const std::string& path) = 0;
    virtual int Fchmod(int fd, mode_t mode) = 0;
    virtual int Fchown(int fd, uid_t owner, gid_t group) = 0;
    // stat with TFollow::Link, lstat with TFollow::NoLink.
    virtual int Stat(const std::string& path, struct stat& info, TFollow follow) = 0;
    virtual int Fstat(int fd, struct stat& info) = 0;
    // The link's contents, or false with errno set.
    virtual bool ReadLink(const std::string& path, std::string& target) = 0;
    // Whether this process may write path, by its effective ids (faccessat with AT_EACCESS).
    virtual int AccessWrite(const std::string& path) = 0;
};

// The operating system's calls, retried on EINTR where that is safe.
TKFileSystem& PosixFileSystem();
