/*
 * Wraps another file system and makes chosen calls fail on purpose. Nearly every override first
 * asks Fails, which logs and counts the call and decides its fate; a failing call returns at once
 * with errno set, any other goes on to the wrapped system. Open and Close keep a map from
 * descriptors to paths, so that calls given only a descriptor can be logged with a path.
 */
#include "platform/TKFaultyFileSystem.h"

#include <cerrno>

#include <unistd.h>

void TKFaultyFileSystem::FailAt(TCall kind, int nth, int error)
{
    FaultKind = kind;
    // Stored as an absolute count: after 3 writes, nth 1 gives 4, so the next write fails.
    FaultAt = Count(kind) + nth;
    FaultErrno = error;
    Fired = false;
}

void TKFaultyFileSystem::Reset()
{
    // OpenPaths is kept, so a file opened before the reset is still logged by its path.
    Counts = {};
    Refusals = {};
    FaultAt = 0;
    Fired = false;
    Calls.clear();
}

const std::string& TKFaultyFileSystem::PathOf(int fd) const
{
    // Static because a reference to it is returned.
    static const std::string unknown;
    const auto found = OpenPaths.find(fd);
    return found == OpenPaths.end() ? unknown : found->second;
}

bool TKFaultyFileSystem::Fails(TCall kind, const std::string& path)
{
    Calls.push_back({ kind, path });
    const int n = ++Counts[static_cast<size_t>(kind)];
    // Refused calls have already been counted, and a refusal wins: if it falls on the call the
    // fault was set for, Fired stays false.
    if (const int refusal = Refusals[static_cast<size_t>(kind)]) {
        errno = refusal;
        return true;
    }
    if (FaultAt == 0 || kind != FaultKind || n != FaultAt)
        return false;
    Fired = true;
    errno = FaultErrno;
    return true;
}

int TKFaultyFileSystem::Open(const std::string& path, int flags, mode_t mode)
{
    if (Fails(TCall::Open, path))
        return -1;
    const int fd = Real.Open(path, flags, mode);
    if (fd >= 0)
        OpenPaths[fd] = path;
    return fd;
}

ssize_t TKFaultyFileSystem::Write(int fd, const void* bytes, size_t count)
{
    return Fails(TCall::Write, PathOf(fd)) ? -1 : Real.Write(fd, bytes, count);
}

ssize_t TKFaultyFileSystem::Read(int fd, void* buffer, size_t count)
{
    return Fails(TCall::Read) ? -1 : Real.Read(fd, buffer, count);
}

int TKFaultyFileSystem::Fsync(int fd)
{
    return Fails(TCall::Fsync, PathOf(fd)) ? -1 : Real.Fsync(fd);
}

int TKFaultyFileSystem::Close(int fd)
{
    // A failing close still releases the descriptor, as Linux does.
    const bool fails = Fails(TCall::Close, PathOf(fd));
    // Erased only after the call was logged with its path; the system may give the same number to
    // the next open.
    OpenPaths.erase(fd);
    if (fails) {
        // The real close may overwrite errno, so the injected value is put back afterwards.
        const int error = errno;
        (void)Real.Close(fd);
        errno = error;
        return -1;
    }
    return Real.Close(fd);
}

int TKFaultyFileSystem::Rename(const std::string& from, const std::string& to)
{
    return Fails(TCall::Rename, to) ? -1 : Real.Rename(from, to);
}

int TKFaultyFileSystem::Link(const std::string& existing, const std::string& name)
{
    return Fails(TCall::Link, name) ? -1 : Real.Link(existing, name);
}

int TKFaultyFileSystem::Unlink(const std::string& path)
{
    return Fails(TCall::Unlink, path) ? -1 : Real.Unlink(path);
}

int TKFaultyFileSystem::Fchmod(int fd, mode_t mode)
{
    return Fails(TCall::Chmod) ? -1 : Real.Fchmod(fd, mode);
}

int TKFaultyFileSystem::Fchown(int fd, uid_t owner, gid_t group)
{
    return Fails(TCall::Chown) ? -1 : Real.Fchown(fd, owner, group);
}

int TKFaultyFileSystem::Stat(const std::string& path, struct stat& info, TFollow follow)
{
    return Fails(TCall::Stat) ? -1 : Real.Stat(path, info, follow);
}

int TKFaultyFileSystem::Fstat(int fd, struct stat& info)
{
    return Fails(TCall::Stat) ? -1 : Real.Fstat(fd, info);
}

bool TKFaultyFileSystem::ReadLink(const std::string& path, std::string& target)
{
    return !Fails(TCall::Stat) && Real.ReadLink(path, target);
}

int TKFaultyFileSystem::AccessWrite(const std::string& path)
{
    // Shares the Stat count with Stat, Fstat and ReadLink, so a fault set for that kind can land
    // on any of the four.
    return Fails(TCall::Stat) ? -1 : Real.AccessWrite(path);
}
