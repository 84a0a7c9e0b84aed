#include "shell/app/TEndSignals.h"

#include <QCoreApplication>
#include <QTest>
#include <csignal>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AppTestSupport.h"

namespace {

// The end-of-session signals reach the event loop, and only while the object lives.
TEST(EndSignals, TermAndHangUpBecomeCallsOnTheEventLoop)
{
    apptest::TestApplication();
    std::vector<int> seen;
    {
        TEndSignals ends([&seen](int signal) { seen.push_back(signal); });
        std::raise(SIGTERM);
        std::raise(SIGHUP);
        EXPECT_TRUE(seen.empty()); // nothing runs inside the handler
        // Runs the event loop until both calls have arrived, for at most two seconds.
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), size_t { 2 }, 2000);
    }
    EXPECT_EQ(seen, (std::vector<int> { SIGTERM, SIGHUP }));
}

TEST(EndSignals, EndByEndsTheProcessByTheSignal)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        TEndSignals::EndBy(SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Runs body in a child and gives how it ended, or kills it after 20 seconds (a failure).
int StatusOfChild(const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    for (int waited = 0; waited < 400; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
        ::usleep(50'000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ADD_FAILURE() << "the child outlived every end signal";
    return status;
}

// The copy at the end waits on nothing for long: a second signal while it is written ends the
// process at once, and so does the grace time when the first handler hangs.
TEST(EndSignals, ASecondSignalOrTheGraceTimeEndsAHungEnd)
{
    apptest::TestApplication();
    for (const bool again : { true, false }) {
        SCOPED_TRACE(again);
        const int status = StatusOfChild([again] {
            TEndSignals ends([again](int) {
                if (again)
                    std::raise(SIGTERM);
                for (;;)
                    ::pause(); // a save that never returns
            });
            std::raise(SIGTERM);
            for (;;)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
}

} // namespace
