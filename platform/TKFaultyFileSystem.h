// A test double of the file system: every call goes to the real one, except the Nth call of a
// chosen kind, which fails with a chosen errno and does nothing, and the calls of kinds it is
// told to refuse. Calls are counted per kind, so a
// test can run an operation once to learn how many calls it makes and then fail each in turn.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/TKFileSystem.h"

class TKFaultyFileSystem : public TKFileSystem {
public:
    enum class TCall { Open, Write, Read, Fsync, Close, Rename, Link, Unlink, Chmod, Chown, Stat };
    static constexpr size_t CallKinds = 11;

    explicit TKFaultyFileSystem(TKFileSystem& real = PosixFileSystem())
        : Real(real)
    {
    }

    // Fails the nth (from 1) call of kind from now on with error; one fault at a time.
    void FailAt(TCall kind, int nth, int error);
    // Fails every call of kind with error until Reset (a file system that refuses links).
    void Refuse(TCall kind, int error) { Refusals[static_cast<size_t>(kind)] = error; }
    // Counts restart from zero; the fault and the refusals are cleared.
    void Reset();
    int Count(TCall kind) const { return Counts[static_cast<size_t>(kind)]; }
    // Whether the fault has been injected since it was set.
    bool Injected() const { return Fired; }

    // Every call since the last Reset, in order, with the path it concerned: the one named, or
    // the one a descriptor was opened with. Shows what a save did in which order.
    struct TLoggedCall {
        TCall Kind;
        std::string Path;
        bool operator==(const TLoggedCall&) const = default;
    };
    const std::vector<TLoggedCall>& Log() const { return Calls; }

    int Open(const std::string& path, int flags, mode_t mode) override;
    ssize_t Write(int fd, const void* bytes, size_t count) override;
    ssize_t Read(int fd, void* buffer, size_t count) override;
    int Fsync(int fd) override;
    // A hint that cannot fail: passed on, neither counted nor logged.
    void StartWriteback(int fd, off_t offset, off_t count) override
    {
        Real.StartWriteback(fd, offset, count);
    }
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Link(const std::string& existing, const std::string& name) override;
    int Unlink(const std::string& path) override;
    int Fchmod(int fd, mode_t mode) override;
    int Fchown(int fd, uid_t owner, gid_t group) override;
    int Stat(const std::string& path, struct stat& info, TFollow follow) override;
    int Fstat(int fd, struct stat& info) override;
    bool ReadLink(const std::string& path, std::string& target) override;
    int AccessWrite(const std::string& path) override;

private:
    // Counts and logs the call; true when it is the one to fail (errno is then set).
    bool Fails(TCall kind, const std::string& path = {});
    const std::string& PathOf(int fd) const;

    TKFileSystem& Real;
    std::array<int, CallKinds> Counts {};
    std::array<int, CallKinds> Refusals {};
    TCall FaultKind = TCall::Open;
    int FaultAt = 0; // 0: no fault
    int FaultErrno = 0;
    bool Fired = false;
    std::vector<TLoggedCall> Calls;
    std::map<int, std::string> OpenPaths;
};
