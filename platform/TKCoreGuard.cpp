/*
 * Counts the live guards of the process under one mutex: the first saves the dumpable flag and the
 * core limit and then turns both off, the last puts them back, and those between only change the
 * count.
 */
#include "platform/TKCoreGuard.h"

#include <mutex>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

struct TCoreState {
    std::mutex Lock;
    int Guards = 0;
    int Dumpable = 1;
    rlimit Core {};
    bool HadCore = false;
};

TCoreState& State()
{
    static TCoreState state;
    return state;
}

} // namespace

TKCoreGuard::TKCoreGuard()
{
    TCoreState& s = State();
    const std::lock_guard<std::mutex> held(s.Lock);
    if (s.Guards++ > 0)
        return;
    // Both settings are read before either is changed, since the last destructor restores from
    // these copies.
    s.Dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    s.HadCore = ::getrlimit(RLIMIT_CORE, &s.Core) == 0;
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (s.HadCore) {
        rlimit none = s.Core;
        none.rlim_cur = 0; // the hard limit stays, so the soft one can come back
        (void)::setrlimit(RLIMIT_CORE, &none);
    }
}

TKCoreGuard::~TKCoreGuard()
{
    TCoreState& s = State();
    const std::lock_guard<std::mutex> held(s.Lock);
    if (--s.Guards > 0)
        return;
    if (s.HadCore)
        (void)::setrlimit(RLIMIT_CORE, &s.Core);
    if (s.Dumpable > 0)
        (void)::prctl(PR_SET_DUMPABLE, s.Dumpable, 0, 0, 0);
}
