// The advisory lock that makes one read-change-write of a notes file the only one at a time,
// across Vel windows, velctl runs and the automation. It is an open file description lock on a
// lock file beside the target (".NAME.lock"), so a file that does not exist yet can be locked
// and the lock survives the target being replaced by rename. The lock file holds the holder's
// process id for the message of a writer that waits in vain, and goes when the lock is let go.
// One TKFileLock holds at most one lock; it is released when the object goes.
#pragma once

#include <chrono>
#include <string>

class TKFileLock {
public:
    enum class TStatus {
        Held, // the lock is ours
        Unsupported, // locks do not work here (some network file systems): go on without
        TimedOut, // another writer held it for the whole bound
    };

    TKFileLock() = default;
    ~TKFileLock() { Release(); }
    TKFileLock(const TKFileLock&) = delete;
    TKFileLock& operator=(const TKFileLock&) = delete;

    // Locks the file at path (its symbolic links followed), waiting at most bound.
    TStatus Acquire(const std::string& path, std::chrono::milliseconds bound);
    void Release();

    bool Held() const { return Fd >= 0; }
    // After TimedOut: the process id the holder wrote, or 0 when it is not known.
    long HolderPid() const { return Holder; }
    // The lock file of path: ".NAME.lock" in the directory of path's final target.
    static std::string LockFileOf(const std::string& path);

private:
    int Fd = -1;
    std::string LockPath;
    long Holder = 0;
};
