// A fatal end (the display lost, an X error about the game's own window, a
// resource error) ends the process with its status whatever its standard
// error and output are: a full pipe nobody reads (a launcher's log reader
// that stalled), a reader that has gone, one that reads. And what the game
// starts gets SIGPIPE as the game itself was started with it, not as the
// game set it for its own writes.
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

constexpr char kFatalEndMessage[] = "catgame: the connection to the display was lost\n";
constexpr char kHeldOutput[] = "a line standard output still holds";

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
// ZEST_FATAL_END: leaves a line in standard output's buffer, then ends at
// once with status 1 and the message.
// ZEST_IGNORED_SIGNALS_SCRIPT: starts as the game does (SIGPIPE ignored
// for its own writes), then runs the script (the script's path) once
// waited for and once as the desktop's opener, and exits 0 once both have
// written.
[[maybe_unused]] const int kFatalEndTestChild = [] {
    if (std::getenv("ZEST_FATAL_END") != nullptr) {
        std::fputs(kHeldOutput, stdout);
        plat::EndProcessAtOnce(1, kFatalEndMessage);
    }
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

// What a standard stream of the child is: a pipe read after the child
// ended, a pipe filled to the brim that nobody reads, or a pipe whose
// reader has gone.
enum class StreamReader { Reads, Stalled, Gone };

struct FatalEndPipe {
    int read = -1;
    int write = -1;
    ~FatalEndPipe()
    {
        for (int fd : {read, write}) {
            if (fd >= 0)
                close(fd);
        }
    }
};

bool MakeFatalEndPipe(StreamReader reader, FatalEndPipe& made)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    made.read = ends[0];
    made.write = ends[1];
    if (reader == StreamReader::Stalled) {
        // Full: the child's writes then wait, as on any full pipe.
        const int flags = fcntl(made.write, F_GETFL);
        fcntl(made.write, F_SETFL, flags | O_NONBLOCK);
        const std::string chunk(4096, 'x');
        while (write(made.write, chunk.data(), chunk.size()) > 0) {
        }
        while (write(made.write, "x", 1) > 0) {
        }
        fcntl(made.write, F_SETFL, flags);
    } else if (reader == StreamReader::Gone) {
        close(made.read);
        made.read = -1;
    }
    return true;
}

std::string ReadPipeToTheEnd(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

const char* ReaderName(StreamReader reader)
{
    switch (reader) {
    case StreamReader::Reads:
        return "read";
    case StreamReader::Stalled:
        return "a full pipe nobody reads";
    case StreamReader::Gone:
        return "a pipe whose reader has gone";
    }
    return "?";
}

TEST(FatalEnd, EndsWithItsStatusWhateverStandardErrorAndOutputAre)
{
    const struct {
        StreamReader error;
        StreamReader output;
    } cases[] = {
        {StreamReader::Reads, StreamReader::Reads},     {StreamReader::Stalled, StreamReader::Stalled},
        {StreamReader::Stalled, StreamReader::Reads},   {StreamReader::Reads, StreamReader::Stalled},
        {StreamReader::Gone, StreamReader::Gone},       {StreamReader::Gone, StreamReader::Stalled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("standard error ") + ReaderName(c.error) + ", standard output " +
                     ReaderName(c.output));
        FatalEndPipe error, output;
        ASSERT_TRUE(MakeFatalEndPipe(c.error, error));
        ASSERT_TRUE(MakeFatalEndPipe(c.output, output));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, error.write, STDERR_FILENO);
        // SIGPIPE as a player's start has it, whatever this program set.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t brokenPipe;
        sigemptyset(&brokenPipe);
        sigaddset(&brokenPipe, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &brokenPipe);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        const std::string self = plat::GetExecutablePath();
        char* argv[] = {const_cast<char*>(self.c_str()), nullptr};
        setenv("ZEST_FATAL_END", "1", 1);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, self.c_str(), &actions, &attr, argv, environ);
        unsetenv("ZEST_FATAL_END");
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ASSERT_EQ(spawned, 0);
        close(error.write);
        error.write = -1;
        close(output.write);
        output.write = -1;

        // A broken end waits for ever: that is a failure, not a hung test.
        const testutil::ChildEnd end = testutil::WaitForChildOrKill(child, std::chrono::seconds(60));
        const int status = end.status;
        EXPECT_TRUE(end.ended) << "the fatal end " << end.failure;
        EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        if (c.error == StreamReader::Reads) {
            EXPECT_EQ(ReadPipeToTheEnd(error.read), kFatalEndMessage);
        }
        if (c.output == StreamReader::Reads) {
            EXPECT_EQ(ReadPipeToTheEnd(output.read), kHeldOutput);
        }
    }
}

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
