// What the game starts gets SIGPIPE as the game itself was started with
// it, not as the game set it for its own writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/system/Process.h"
#include "platform/system/Shell.h"
#include "tests/core/ChildWait.h"
#include "tests/platform/TempFolder.h"

extern char** environ;

namespace {

// The opener this program stands in for and the program it runs both write
// the signals they ignore (the kernel's mask, in hexadecimal) beside their
// own path: the run's to "$0.run", the opener's to "$0.out".
void WriteIgnoredSignalsScript(const std::string& path)
{
    testutil::MakeFile(path, "#!/bin/sh\n"
                             "out=\"$0.out\"; [ \"$1\" = run ] && out=\"$0.run\"\n"
                             "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > \"$out.tmp\" && "
                             "mv \"$out.tmp\" \"$out\"\n");
    chmod(path.c_str(), 0755);
}

// A copy of this test program started by the tests below does its part
// before any test runs, and ends.
// ZEST_IGNORED_SIGNALS_SCRIPT: starts as the game does (SIGPIPE ignored
// for its own writes), then runs the script (the script's path) once
// waited for and once as the desktop's opener, and exits 0 once both have
// written.
[[maybe_unused]] const int kFatalEndTestChild = [] {
    const char* script = std::getenv("ZEST_IGNORED_SIGNALS_SCRIPT");
    if (script == nullptr)
        return 0;
    plat::IgnoreBrokenPipes();
    int status = -1;
    if (!plat::RunProgramAndWait(script, {script, "run"}, status) || status != 0)
        _exit(2);
    if (!plat::CreateDesktopUrlLauncher(script)->OpenUrl("https://example.com/"))
        _exit(3);
    const std::string opened = std::string(script) + ".out";
    for (int i = 0; i < 3000 && !std::filesystem::exists(opened); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    _exit(std::filesystem::exists(opened) ? 0 : 4);
}();

// The game ignores SIGPIPE for its own writes (a display's connection the
// server dropped is then an error Xlib reports, not the end of the game).
// What it starts relies on the signal to end when its reader goes: it
// gets it at its default, unless the game was started with it ignored,
// which it passes on as any exec does (as nohup's SIGHUP).
TEST(FatalEnd, WhatTheGameStartsGetsSigpipeAsTheGameWasStartedWithIt)
{
    testutil::TempFolder folder;
    const std::string script = folder / "signals";
    WriteIgnoredSignalsScript(script);
    const struct {
        const char* how;
        std::string startedIgnoring;
        bool ignoredInChildren;
    } cases[] = {
        {"started with SIGPIPE at its default", "", false},
        {"started with SIGPIPE ignored", "trap '' PIPE; ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        std::filesystem::remove(script + ".run");
        std::filesystem::remove(script + ".out");
        setenv("ZEST_IGNORED_SIGNALS_SCRIPT", script.c_str(), 1);
        int status = -1;
        const bool ran = plat::RunProgramAndWait(
            "/bin/sh", {"sh", "-c", c.startedIgnoring + "exec \"$0\"", plat::GetExecutablePath()}, status);
        unsetenv("ZEST_IGNORED_SIGNALS_SCRIPT");
        ASSERT_TRUE(ran);
        ASSERT_EQ(status, 0);
        for (const char* which : {".run", ".out"}) {
            SCOPED_TRACE(which);
            const unsigned long long ignored = std::strtoull(testutil::ReadText(script + which).c_str(), nullptr, 16);
            EXPECT_EQ((ignored >> (SIGPIPE - 1)) & 1u, c.ignoredInChildren ? 1u : 0u);
        }
    }
}

} // namespace
