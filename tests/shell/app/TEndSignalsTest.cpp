/*
 * Raised signals must reach a callback through the event loop, in the order they were raised, and
 * EndBy must kill the calling process with the given signal. A forked child takes that second
 * blow, so the test run survives it.
 */
#include "shell/app/TEndSignals.h"

#include <QCoreApplication>
#include <QTest>
#include <csignal>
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

} // namespace
