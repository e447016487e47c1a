// A fatal end (the display lost, an X error about the game's own window, a
// resource error) ends the process with its status whatever its standard
// error and output are: a full pipe nobody reads (a launcher's log reader
// that stalled), a reader that has gone, one that reads, and whatever its
// saver does, within the bounds of its steps. A second end meanwhile, and
// a fault beside it, keep to theirs. And what the game starts gets SIGPIPE
// as the game itself was started with it, not as the game set it for its
// own writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/system/FaultHandler.h"
#include "platform/system/Process.h"
#include "platform/system/Shell.h"
#include "tests/core/ChildWait.h"
#include "tests/platform/TempFolder.h"

extern char** environ;

namespace {

constexpr char kFatalEndMessage[] = "catgame: the connection to the display was lost\n";
constexpr char kSecondEndMessage[] = "catgame: a second fatal end\n";
constexpr char kHeldOutput[] = "a line standard output still holds";
constexpr char kSaverBegan[] = "the saver began\n";
constexpr char kReportLine[] = "a line of the fault's report\n";
constexpr int kSecondEndStatus = 5;
// A fatal end beside a fault ends with a status of its own, so which of
// the two ended the process shows.
constexpr int kEndBesideAFaultStatus = 7;
// A child writes a byte to this descriptor as it begins its part: its end
// is timed from there, not from its program's start.
constexpr int kBeganDescriptor = 3;

// Every step of a fatal end that may wait, each at its bound: the message,
// the saver, the streams' flush.
constexpr unsigned kWholeEndMilliseconds =
    plat::kStandardErrorWaitMilliseconds + plat::kFatalEndSaveMilliseconds + plat::kStandardErrorWaitMilliseconds;
// A fault's report beside a fatal end (below): the end's message, then the
// stack's walk and the report's three lines, each at its bound.
constexpr unsigned kEndAndReportMilliseconds =
    plat::kStandardErrorWaitMilliseconds + plat::kFaultStackWalkMilliseconds + 3 * plat::kStandardErrorWaitMilliseconds;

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

// What a child run does before its fatal end (ZEST_FATAL_END, by number).
enum class FatalEndPart {
    // Leaves a line in standard output's buffer, then ends at once with
    // status 1 and the message; so do the parts below, but where they say.
    End,
    // Its saver writes kSaverBegan and never returns.
    SaverHangs,
    // Its saver ends the process again, with kSecondEndStatus.
    AgainOnTheEndingThread,
    // Its saver has another thread end the process (kSecondEndStatus), and
    // returns once that thread waits (or its own time is up).
    AgainFromAnotherThread,
    // The fault handler is in place, and the saver faults; the end's
    // status is kEndBesideAFaultStatus.
    FaultInTheSaver,
    // The fault handler is in place; another thread ends the process
    // (kEndBesideAFaultStatus) with a saver that never returns, and the
    // main thread faults while it saves.
    FaultElsewhereWhileTheEndSaves,
};

[[noreturn]] void WaitForGood()
{
    for (;;)
        pause();
}

std::atomic<bool> gSecondEndGo{false};
std::atomic<uint32_t> gSecondEnder{0};
std::atomic<bool> gSaving{false};
// Where a fault's report says how far it got (ZEST_FATAL_END_REPORT).
char gReportPath[4096];

__attribute__((noinline)) void WriteThroughAProtectedPage()
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

void Nap()
{
    struct timespec moment{0, 1000 * 1000};
    nanosleep(&moment, nullptr);
}

// The state /proc gives a thread of this process: 'S' while it sleeps.
char ThreadState(uint32_t thread)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%u/stat", thread);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return '?';
    char text[512];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return '?';
    text[got] = '\0';
    const char* nameEnd = std::strrchr(text, ')');
    return nameEnd != nullptr && nameEnd[1] == ' ' ? nameEnd[2] : '?';
}

// The report of a fault: three lines to a standard error that takes none,
// which together wait longer than a fatal end's saver may, then a file
// that says the report got to its end and how far the stack was walked.
void WriteTheReport(const plat::FaultRecord& record)
{
    for (int line = 0; line < 3; ++line)
        plat::WriteToStandardError(kReportLine, sizeof kReportLine - 1);
    const char* walk = record.walk == plat::FaultRecord::Walk::Whole ? "the stack walked whole\n" : "the walk cut\n";
    const int fd = open(gReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, walk, std::strlen(walk));
        close(fd);
    }
}

[[noreturn]] void PlayFatalEndPart(FatalEndPart part)
{
    const char began = 1;
    [[maybe_unused]] const ssize_t told = write(kBeganDescriptor, &began, 1);
    close(kBeganDescriptor);
    std::fputs(kHeldOutput, stdout);
    if (const char* report = std::getenv("ZEST_FATAL_END_REPORT"))
        std::snprintf(gReportPath, sizeof gReportPath, "%s", report);
    switch (part) {
    case FatalEndPart::End:
        break;
    case FatalEndPart::SaverHangs:
        plat::SetFatalEndSaver([] {
            [[maybe_unused]] const ssize_t said = write(STDERR_FILENO, kSaverBegan, sizeof kSaverBegan - 1);
            WaitForGood();
        });
        break;
    case FatalEndPart::AgainOnTheEndingThread:
        plat::SetFatalEndSaver([] { plat::EndProcessAtOnce(kSecondEndStatus, kSecondEndMessage); });
        break;
    case FatalEndPart::AgainFromAnotherThread:
        std::thread([] {
            while (!gSecondEndGo.load())
                Nap();
            gSecondEnder.store(plat::CurrentThreadNumber());
            plat::EndProcessAtOnce(kSecondEndStatus, kSecondEndMessage);
        }).detach();
        plat::SetFatalEndSaver([] {
            gSecondEndGo.store(true);
            for (;;) {
                const uint32_t second = gSecondEnder.load();
                if (second != 0 && ThreadState(second) == 'S')
                    return;
                Nap();
            }
        });
        break;
    case FatalEndPart::FaultInTheSaver:
        if (!plat::InstallFaultHandler(&WriteTheReport))
            _exit(90);
        plat::SetFatalEndSaver(&WriteThroughAProtectedPage);
        plat::EndProcessAtOnce(kEndBesideAFaultStatus, kFatalEndMessage);
    case FatalEndPart::FaultElsewhereWhileTheEndSaves:
        if (!plat::InstallFaultHandler(&WriteTheReport))
            _exit(90);
        plat::SetFatalEndSaver([] {
            gSaving.store(true);
            WaitForGood();
        });
        std::thread([] { plat::EndProcessAtOnce(kEndBesideAFaultStatus, kFatalEndMessage); }).detach();
        while (!gSaving.load())
            Nap();
        WriteThroughAProtectedPage();
        _exit(91);
    }
    plat::EndProcessAtOnce(1, kFatalEndMessage);
}

// A copy of this test program started by the tests below does its part
// before any test runs, and ends.
// ZEST_FATAL_END: a fatal end (FatalEndPart).
// ZEST_IGNORED_SIGNALS_SCRIPT: starts as the game does (SIGPIPE ignored
// for its own writes), then runs the script (the script's path) once
// waited for and once as the desktop's opener, and exits 0 once both have
// written.
[[maybe_unused]] const int kFatalEndTestChild = [] {
    if (const char* part = std::getenv("ZEST_FATAL_END"))
        PlayFatalEndPart(static_cast<FatalEndPart>(std::atoi(part)));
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

// A fatal end's child run: how it ended, and what its standard streams
// said where they were read.
struct FatalEndRun {
    testutil::ChildEnd end;
    std::string error;
    std::string output;
};

// Starts the part in a copy of this program with the streams given and
// SIGPIPE at its default (as a player's start has it, whatever this
// program set), and waits for its end: from the moment it begins its part,
// at most a small multiple of the bound its end holds. A bound not held
// fails here, as a step that waits for good does; the margin is the
// load's, never the bound's.
FatalEndRun RunFatalEnd(FatalEndPart part, StreamReader errorReader, StreamReader outputReader,
                        unsigned boundMilliseconds, const std::string& reportPath = {})
{
    FatalEndRun run;
    FatalEndPipe error, output, began;
    if (!MakeFatalEndPipe(errorReader, error) || !MakeFatalEndPipe(outputReader, output) ||
        !MakeFatalEndPipe(StreamReader::Reads, began)) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error.write, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, began.write, kBeganDescriptor);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &brokenPipe);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    const std::string self = plat::GetExecutablePath();
    char* argv[] = {const_cast<char*>(self.c_str()), nullptr};
    setenv("ZEST_FATAL_END", std::to_string(static_cast<int>(part)).c_str(), 1);
    setenv("ZEST_FATAL_END_REPORT", reportPath.c_str(), 1);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, &attr, argv, environ);
    unsetenv("ZEST_FATAL_END");
    unsetenv("ZEST_FATAL_END_REPORT");
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) {
        ADD_FAILURE() << "not started";
        return run;
    }
    for (FatalEndPipe* pipe : {&error, &output, &began}) {
        close(pipe->write);
        pipe->write = -1;
    }

    // The program's own start is not timed: under load it may take long.
    struct pollfd beganWait{began.read, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&beganWait, 1, 60 * 1000);
    } while (ready < 0 && errno == EINTR);
    char byte = 0;
    if (ready != 1 || read(began.read, &byte, 1) != 1) {
        ADD_FAILURE() << "the child never began its part";
        run.end = testutil::WaitForChildOrKill(child, std::chrono::seconds(60));
        return run;
    }
    run.end = testutil::WaitForChildOrKill(child, std::chrono::milliseconds(3 * boundMilliseconds));
    if (errorReader == StreamReader::Reads)
        run.error = ReadPipeToTheEnd(error.read);
    if (outputReader == StreamReader::Reads)
        run.output = ReadPipeToTheEnd(output.read);
    return run;
}

bool EndedWith(const testutil::ChildEnd& end, int status)
{
    return end.ended && WIFEXITED(end.status) && WEXITSTATUS(end.status) == status;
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
        const FatalEndRun run = RunFatalEnd(FatalEndPart::End, c.error, c.output, kWholeEndMilliseconds);
        EXPECT_TRUE(EndedWith(run.end, 1)) << testutil::HowItEnded(run.end);
        if (c.error == StreamReader::Reads) {
            EXPECT_EQ(run.error, kFatalEndMessage);
        }
        if (c.output == StreamReader::Reads) {
            EXPECT_EQ(run.output, kHeldOutput);
        }
    }
}

// A saver that never returns is left where it waits once its time is up,
// and the end goes on: the streams are written out and the process ends
// with the end's status, within the end's bounds, whatever standard error
// and output are.
TEST(FatalEnd, ASaverThatHangsIsLeftAndTheEndGoesOn)
{
    const struct {
        StreamReader error;
        StreamReader output;
    } cases[] = {
        {StreamReader::Reads, StreamReader::Reads},
        {StreamReader::Stalled, StreamReader::Stalled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("standard error ") + ReaderName(c.error) + ", standard output " +
                     ReaderName(c.output));
        const FatalEndRun run = RunFatalEnd(FatalEndPart::SaverHangs, c.error, c.output, kWholeEndMilliseconds);
        EXPECT_TRUE(EndedWith(run.end, 1)) << testutil::HowItEnded(run.end);
        if (c.error == StreamReader::Reads) {
            EXPECT_EQ(run.error, std::string(kFatalEndMessage) + kSaverBegan);
        }
        if (c.output == StreamReader::Reads) {
            EXPECT_EQ(run.output, kHeldOutput);
        }
    }
}

// A second fatal end while one is under way. On the ending thread (from
// inside one of the end's own steps, the saver here) it ends the process
// at once with its own status, its message unsaid and the streams left
// unwritten. From another thread it waits for the first: the process ends
// with the first end's status, and the first end's message alone is said,
// once.
TEST(FatalEnd, ASecondEndEndsAtOnceOnTheEndingThreadAndWaitsElsewhere)
{
    const struct {
        const char* name;
        FatalEndPart part;
        int status;
        std::string error;
        std::string output;
    } cases[] = {
        {"again on the ending thread", FatalEndPart::AgainOnTheEndingThread, kSecondEndStatus, kFatalEndMessage, ""},
        {"from another thread", FatalEndPart::AgainFromAnotherThread, 1, kFatalEndMessage, kHeldOutput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FatalEndRun run =
            RunFatalEnd(c.part, StreamReader::Reads, StreamReader::Reads, kWholeEndMilliseconds);
        EXPECT_TRUE(EndedWith(run.end, c.status)) << testutil::HowItEnded(run.end);
        EXPECT_EQ(run.error, c.error);
        EXPECT_EQ(run.output, c.output);
    }
}

// A fault beside a fatal end: inside the end's saver, on the ending
// thread, or on another thread while the end saves. The fault's report
// goes to its end whatever the end's time (its lines to a standard error
// that takes none wait longer than the saver may), each of its steps
// within its own bound, the stack walked; the process ends with the
// crash's status, not the end's. Nothing of the end's goes on past the
// fault, on either thread: the streams it would write out stay unwritten.
TEST(FatalEnd, AFaultBesideTheEndIsReportedWholeWithinItsOwnBounds)
{
    const struct {
        const char* name;
        FatalEndPart part;
    } cases[] = {
        {"a fault in the saver", FatalEndPart::FaultInTheSaver},
        {"a fault on another thread while the end saves", FatalEndPart::FaultElsewhereWhileTheEndSaves},
    };
    testutil::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = folder / "report.txt";
        std::filesystem::remove(report);
        const FatalEndRun run =
            RunFatalEnd(c.part, StreamReader::Stalled, StreamReader::Reads, kEndAndReportMilliseconds, report);
        EXPECT_TRUE(EndedWith(run.end, plat::kFaultExitStatus)) << testutil::HowItEnded(run.end);
        EXPECT_EQ(testutil::ReadText(report), "the stack walked whole\n");
        EXPECT_EQ(run.output, "");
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
