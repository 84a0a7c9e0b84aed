// Keeps secrets out of core files: while any guard lives, the process is not dumpable (no core
// file, no reading of its memory by another process of the user) and its core limit is 0; when
// the last one goes, both are as they were. Owned by whatever holds decrypted notes (an
// encrypted document); the state it changes is the process's own, so the guards are counted.
#pragma once

class TKCoreGuard {
public:
    TKCoreGuard();
    ~TKCoreGuard();
    TKCoreGuard(const TKCoreGuard&) = delete;
    TKCoreGuard& operator=(const TKCoreGuard&) = delete;
};
