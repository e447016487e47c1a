// The helper the crash and fatal-end tests wait for their child runs with:
// whatever it cannot see end by itself is a failure with its reason, never
// a status a test could take for the end it expects.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "tests/core/ChildWait.h"

namespace {

enum class ChildRun { ExitsWith3, ReapedElsewhere, NeverEnds };

TEST(ChildWait, ReportsHowTheChildEndedOrWhyItCouldNotBeSeen)
{
    struct Case {
        const char* what;
        ChildRun run;
        std::chrono::milliseconds limit;
        bool ended;
        const char* failure;  // a part of the reason where it did not end
    };
    const Case cases[] = {
        {"a child that exits with 3", ChildRun::ExitsWith3, std::chrono::seconds(60), true, ""},
        // As where another wait took it, or SIGCHLD is ignored: its status
        // is gone, and 0 would read as a clean end.
        {"a child already waited for", ChildRun::ReapedElsewhere, std::chrono::seconds(60), false,
         "could not be waited for"},
        {"a child that never ends, given no time", ChildRun::NeverEnds, std::chrono::seconds(0), false,
         "was killed"},
        // A multiple of a bound the child's end must hold.
        {"a child that never ends, given a bound's multiple", ChildRun::NeverEnds, std::chrono::milliseconds(30),
         false, "after 30 ms and was killed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.run == ChildRun::NeverEnds) {
                for (;;)
                    pause();
            }
            _exit(c.run == ChildRun::ExitsWith3 ? 3 : 0);
        }
        if (c.run == ChildRun::ReapedElsewhere) {
            int reaped = 0;
            ASSERT_EQ(waitpid(child, &reaped, 0), child);
        }
        const testutil::ChildEnd end = testutil::WaitForChildOrKill(child, c.limit);
        EXPECT_EQ(end.ended, c.ended) << end.failure;
        EXPECT_NE(end.failure.find(c.failure), std::string::npos) << end.failure;
        switch (c.run) {
        case ChildRun::ExitsWith3:
            EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 3) << end.status;
            break;
        case ChildRun::ReapedElsewhere:
            EXPECT_FALSE(WIFEXITED(end.status)) << end.status;
            EXPECT_FALSE(WIFSIGNALED(end.status)) << end.status;
            break;
        case ChildRun::NeverEnds:
            EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL) << end.status;
            break;
        }
    }
}

} // namespace
