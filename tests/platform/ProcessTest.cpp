#include <gtest/gtest.h>

#include "platform/system/Process.h"
#include "tests/platform/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A copy of this test program started by RunningProgram below does its part
// before any test runs and ends with its answer as exit code.
// ZEST_PROBE_EXIT: exit at once with that code.
// ZEST_REPLACE_AND_RESTART: replace the own file (named by the variable) by a
// script that exits with 3, then start the path the mode in
// ZEST_RESTART_BY names (the running program, or the path read at start)
// as a probe exiting with 42, and end with the code it gave.
[[maybe_unused]] const int kProcessTestChild = [] {
    if (const char* code = std::getenv("ZEST_PROBE_EXIT"))
        _exit(std::atoi(code));
    const char* own = std::getenv("ZEST_REPLACE_AND_RESTART");
    if (own == nullptr)
        return 0;
    const std::string storedAtStart = plat::GetExecutablePath();
    std::filesystem::remove(own);
    testutil::MakeFile(own, "#!/bin/sh\nexit 3\n");
    chmod(own, 0755);
    const bool running = std::string(std::getenv("ZEST_RESTART_BY")) == "running";
    setenv("ZEST_PROBE_EXIT", "42", 1);
    unsetenv("ZEST_REPLACE_AND_RESTART");
    int status = -1;
    const bool ran = plat::RunProgramAndWait(running ? plat::RunningProgramPath() : storedAtStart, {"probe"}, status);
    _exit(ran ? status : 99);
}();

TEST(RunProgram, ArgumentsArriveAsGivenAndTheExitCodeComesBack)
{
    // The shell here is the program under test's stand-in, handed the
    // argument as $1: it must arrive whole, never read by a shell.
    const std::string tricky = "a b; \"c\" $(exit 9) 'd'";
    int status = -1;
    ASSERT_TRUE(plat::RunProgramAndWait("/bin/sh", {"sh", "-c", "[ \"$1\" = \"$2\" ] && exit 7; exit 1", "sh", tricky,
                                                    tricky},
                                        status));
    EXPECT_EQ(status, 7);
    ASSERT_TRUE(plat::RunProgramAndWait("/bin/sh", {"sh", "-c", "kill -TERM $$"}, status));
    EXPECT_EQ(status, 128 + 15);
    EXPECT_FALSE(plat::RunProgramAndWait("/nonexistent/program", {"program"}, status));
}

// A text too private for a command line (any local user reads a process's
// arguments) and with bytes no argument can carry reaches the child whole
// on its standard input, from a file no other user can open.
TEST(RunProgram, InputReachesTheChildWholeOnItsStandardInput)
{
    testutil::TempFolder folder;
    const std::string out = folder.Path() + "/got";
    std::string input = "the report\nwith a NUL \0 inside";
    input.push_back('\0');
    input += std::string(300 * 1024, 'x');
    int status = -1;
    ASSERT_TRUE(plat::RunProgramAndWait("/bin/sh", {"sh", "-c", "cat > \"$1\"", "sh", out}, input, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testutil::ReadText(out), input);
    // Its standard input is no file with a name in a folder.
    ASSERT_TRUE(plat::RunProgramAndWait("/bin/sh", {"sh", "-c", "readlink /proc/self/fd/0 > \"$1\"", "sh", out},
                                        "x", status));
    const std::string name = testutil::ReadText(out);
    EXPECT_TRUE(name.rfind("/memfd:", 0) == 0 || name.find("(deleted)") != std::string::npos) << name;
    EXPECT_FALSE(plat::RunProgramAndWait("/nonexistent/program", {"program"}, "x", status));
}

// A game started with SIGCHLD ignored (some launchers do that) has its
// children reaped by the system; the report run still counts as started,
// with its own exit code, and the signal's setting is left as it was.
TEST(RunProgram, AProcessThatLetsTheSystemReapItsChildrenStillLearnsTheExitCode)
{
    struct Case {
        const char* what;
        void (*handler)(int);
        int flags;
    } cases[] = {
        {"SIGCHLD ignored", SIG_IGN, 0},
        {"SIGCHLD at its default with SA_NOCLDWAIT", SIG_DFL, SA_NOCLDWAIT},
    };
    for (const Case& c : cases) {
        struct sigaction reap {}, old {}, after {};
        reap.sa_handler = c.handler;
        reap.sa_flags = c.flags;
        sigemptyset(&reap.sa_mask);
        ASSERT_EQ(sigaction(SIGCHLD, &reap, &old), 0);
        int status = -1;
        const bool ran = plat::RunProgramAndWait("/bin/sh", {"sh", "-c", "exit 7"}, status);
        int missingStatus = -1;
        const bool missing = plat::RunProgramAndWait("/nonexistent/program", {"program"}, missingStatus);
        sigaction(SIGCHLD, &old, &after);
        EXPECT_TRUE(ran) << c.what;
        EXPECT_EQ(status, 7) << c.what;
        EXPECT_FALSE(missing) << c.what;
        EXPECT_EQ(after.sa_handler, c.handler) << c.what;
        EXPECT_EQ(after.sa_flags & SA_NOCLDWAIT, c.flags) << c.what;
    }
}

// The crash report starts the game again; by then its file may have been
// replaced (an update) or removed. The running program's own path starts
// the program that is running, the path read at start whatever lies there.
TEST(RunningProgram, ItsPathStartsItselfAfterItsFileWasReplaced)
{
    testutil::TempFolder folder;
    const std::string copy = folder / "copy";
    struct Case {
        const char* by;
        int status;
    } cases[] = {{"running", 42}, {"stored", 3}};
    for (const Case& c : cases) {
        std::filesystem::remove(copy);
        ASSERT_TRUE(std::filesystem::copy_file(plat::GetExecutablePath(), copy));
        ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
        setenv("ZEST_REPLACE_AND_RESTART", copy.c_str(), 1);
        setenv("ZEST_RESTART_BY", c.by, 1);
        int status = -1;
        const bool ran = plat::RunProgramAndWait(copy, {"copy"}, status);
        unsetenv("ZEST_REPLACE_AND_RESTART");
        unsetenv("ZEST_RESTART_BY");
        ASSERT_TRUE(ran) << c.by;
        EXPECT_EQ(status, c.status) << c.by;
    }
}

} // namespace
