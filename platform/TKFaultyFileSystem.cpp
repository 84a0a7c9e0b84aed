/*
 * Counts file system calls by kind and either fails them with a chosen errno or forwards them to
 * the wrapped file system. Each override first asks Fails, which does the counting and decides; a
 * false answer lets the call through. Several overrides share the Stat kind, so a test that picks
 * the nth Stat must count them all together.
 */
#include "platform/TKFaultyFileSystem.h"

#include <cerrno>

#include <unistd.h>

void TKFaultyFileSystem::FailAt(TCall kind, int nth, int error)
{
    FaultKind = kind;
    // Counted from the calls already made: after 3 writes, nth 2 makes the fifth write fail.
    FaultAt = Count(kind) + nth;
    FaultErrno = error;
    Fired = false;
}

void TKFaultyFileSystem::Reset()
{
    Counts = {};
    Refusals = {};
    FaultAt = 0;
    Fired = false;
}

bool TKFaultyFileSystem::Fails(TCall kind)
{
    const int n = ++Counts[static_cast<size_t>(kind)];
    // A refusal comes before the single fault and leaves Fired alone, but the call has been
    // counted all the same.
    if (const int refusal = Refusals[static_cast<size_t>(kind)]) {
        errno = refusal;
        return true;
    }
    // The count must match exactly, so the fault strikes once and later calls of the kind pass
    // again.
    if (FaultAt == 0 || kind != FaultKind || n != FaultAt)
        return false;
    Fired = true;
    errno = FaultErrno;
    return true;
}

int TKFaultyFileSystem::Open(const std::string& path, int flags, mode_t mode)
{
    return Fails(TCall::Open) ? -1 : Real.Open(path, flags, mode);
}

ssize_t TKFaultyFileSystem::Write(int fd, const void* bytes, size_t count)
{
    return Fails(TCall::Write) ? -1 : Real.Write(fd, bytes, count);
}

ssize_t TKFaultyFileSystem::Read(int fd, void* buffer, size_t count)
{
    return Fails(TCall::Read) ? -1 : Real.Read(fd, buffer, count);
}

int TKFaultyFileSystem::Fsync(int fd)
{
    return Fails(TCall::Fsync) ? -1 : Real.Fsync(fd);
}

int TKFaultyFileSystem::Close(int fd)
{
    // A failing close still releases the descriptor, as Linux does.
    if (Fails(TCall::Close)) {
        // The real close may change errno, so the injected value is kept and put back for the
        // caller.
        const int error = errno;
        (void)Real.Close(fd);
        errno = error;
        return -1;
    }
    return Real.Close(fd);
}

int TKFaultyFileSystem::Rename(const std::string& from, const std::string& to)
{
    return Fails(TCall::Rename) ? -1 : Real.Rename(from, to);
}

int TKFaultyFileSystem::Link(const std::string& existing, const std::string& name)
{
    return Fails(TCall::Link) ? -1 : Real.Link(existing, name);
}

int TKFaultyFileSystem::Unlink(const std::string& path)
{
    return Fails(TCall::Unlink) ? -1 : Real.Unlink(path);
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
    // Counts as a Stat call; on an injected failure target is left untouched.
    return !Fails(TCall::Stat) && Real.ReadLink(path, target);
}

int TKFaultyFileSystem::AccessWrite(const std::string& path)
{
    return Fails(TCall::Stat) ? -1 : Real.AccessWrite(path);
}
