#include <gtest/gtest.h>

#include "platform/files/CrashSafeFile.h"
#include "platform/files/Files.h"
#include "platform/files/MappedFile.h"
#include "platform/posix/BroadcastChannel.h"
#include "platform/system/Process.h"
#include "platform/system/Socket.h"
#include "platform/system/System.h"
#include "tests/platform/TempFolder.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <pthread.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The descriptors this test program was started with, read before any test
// runs: whatever started it (a build tool, a shell) may pass on pipes of
// its own, which are not the program's.
const std::set<int> kStartedWithFds = [] {
    std::set<int> fds;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(folder)) {
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(folder))
                fds.insert(std::atoi(entry->d_name));
        }
        closedir(folder);
    }
    return fds;
}();

// A copy of this test program started by RunningProgram below does its part
// before any test runs and ends with its answer as exit code.
// ZEST_PROBE_EXIT: exit at once with that code.
// ZEST_REPLACE_AND_RESTART: replace the own file (named by the variable) by a
// script that exits with 3, then start the path the mode in
// ZEST_RESTART_BY names (the running program, or the path read at start)
// as a probe exiting with 42, and end with the code it gave.
// ZEST_LIST_FDS: write the descriptors it holds, one a line, to the file
// the variable names, and its standard input beside it (".input"); exit 0.
[[maybe_unused]] const int kProcessTestChild = [] {
    if (const char* code = std::getenv("ZEST_PROBE_EXIT"))
        _exit(std::atoi(code));
    if (const char* list = std::getenv("ZEST_LIST_FDS")) {
        std::string held;
        if (DIR* folder = opendir("/proc/self/fd")) {
            while (dirent* entry = readdir(folder)) {
                if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(folder))
                    held += std::string(entry->d_name) + "\n";
            }
            closedir(folder);
        }
        std::string input;
        char buffer[256];
        for (ssize_t got; (got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
            input.append(buffer, static_cast<size_t>(got));
        testutil::MakeFile(list, held);
        testutil::MakeFile(std::string(list) + ".input", input);
        _exit(0);
    }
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

// A game started with nohup (SIGHUP ignored) is meant to outlive its
// terminal, and so is the program it starts (the crash report run); what
// this process handles itself goes back to its default there.
void CountNothing(int) {}

TEST(RunProgram, WhatThisProcessIgnoresTheChildIgnoresToo)
{
    struct sigaction ignore {}, handle {}, hupBefore {}, termBefore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    handle.sa_handler = &CountNothing;
    sigemptyset(&handle.sa_mask);
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &hupBefore), 0);
    ASSERT_EQ(sigaction(SIGTERM, &handle, &termBefore), 0);
    int status = -1;
    const bool ran = plat::RunProgramAndWait("/bin/sh", {"sh", "-c", "kill -HUP $$; kill -TERM $$; exit 7"}, status);
    sigaction(SIGHUP, &hupBefore, nullptr);
    sigaction(SIGTERM, &termBefore, nullptr);
    ASSERT_TRUE(ran);
    // SIGHUP passed over, SIGTERM at its default.
    EXPECT_EQ(status, 128 + SIGTERM);
}

// A child handed the ready pipe says when it is ready, while it runs on;
// one that ends, or closes the pipe, without a word was never ready.
std::atomic<int> gReadyCalls{0};
std::string gEndedMark;
void NoteReady()
{
    // Called while the child still runs: it leaves its mark only later.
    if (!std::filesystem::exists(gEndedMark))
        ++gReadyCalls;
}

TEST(RunProgram, AChildSaysWhenItIsReady)
{
    testutil::TempFolder folder;
    gEndedMark = folder / "ended";
    struct Case {
        const char* script;
        int status;
        int readyCalls;
    } cases[] = {
        {"printf '!' >&3; exec 3>&-; sleep 0.2; : > \"$1\"; exit 5", 5, 1},
        {": > \"$1\"; exit 4", 4, 0},
        {"exec 3>&-; : > \"$1\"; exit 6", 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::filesystem::remove(gEndedMark);
        gReadyCalls.store(0);
        int status = -1;
        ASSERT_TRUE(plat::RunProgramAndWait("/bin/sh", {"sh", "-c", c.script, "sh", gEndedMark}, "", status, &NoteReady));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(gReadyCalls.load(), c.readyCalls);
    }
    // Without a wait for it, the child has no such pipe (where whatever
    // started these tests left nothing there).
    if (kStartedWithFds.count(plat::kReadyDescriptor) == 0) {
        int status = -1;
        ASSERT_TRUE(plat::RunProgramAndWait("/bin/sh", {"sh", "-c", "printf '!' >&3 && exit 8; exit 9"}, "", status));
        EXPECT_EQ(status, 9);
    }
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

// The instance lock and the broadcast channel live in the runtime folder.
class RuntimeFolderFor {
public:
    explicit RuntimeFolderFor(const std::string& folder)
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        mHad = old != nullptr;
        mOld = mHad ? old : "";
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeFolderFor()
    {
        if (mHad)
            setenv("XDG_RUNTIME_DIR", mOld.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolderFor(const RuntimeFolderFor&) = delete;
    RuntimeFolderFor& operator=(const RuntimeFolderFor&) = delete;

private:
    bool mHad = false;
    std::string mOld;
};

// Every file and socket the program opens is closed on exec: a program it
// starts (the crash report run) holds none of them, only the standard input
// it is given and the standard output and error.
TEST(RunProgram, TheChildHoldsNoneOfTheFilesAndSocketsOpenHere)
{
    testutil::TempFolder folder;
    testutil::MakeFile(folder / "music.ogg", "OggS");
    const std::string runtime = folder / "runtime";
    std::filesystem::create_directories(runtime);
    RuntimeFolderFor runtimeFolder(runtime);

    // The ways the program opens files: streams through the resolver (the
    // music streams among them), a mapped archive, a file saved beside
    // its target, the instance lock; and sockets: the broadcast channel and
    // the HTTP client's connection.
    using Stream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    const Stream reading(plat::OpenFile(folder / "music.ogg", "rb"), &std::fclose);
    const Stream writing(plat::OpenFile(folder / "profile.dat", "wb"), &std::fclose);
    const Stream appending(plat::OpenFile(folder / "ScrError.txt", "a+"), &std::fclose);
    plat::MappedFile mapped;
    const std::string temp = folder / ".saved.tmp";
    const std::string target = folder / "saved";
    plat::CrashSafeFile saving;
    plat::InstanceLock lock;
    plat::BroadcastChannel channel;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof any;
    ASSERT_GE(listener, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&any), &length), 0);
    plat::NetAddress address;
    ASSERT_TRUE(plat::ResolveHost("127.0.0.1", ntohs(any.sin_port), address));
    plat::TcpSocket connection;
    ASSERT_TRUE(reading != nullptr && writing != nullptr && appending != nullptr);
    ASSERT_TRUE(mapped.Open(folder / "music.ogg"));
    ASSERT_TRUE(saving.Open(temp.c_str(), target.c_str()));
    ASSERT_TRUE(lock.Acquire("fd-test"));
    ASSERT_TRUE(channel.Open());
    ASSERT_TRUE(connection.Open(address));
    ASSERT_NE(connection.StartConnect(address), plat::TcpSocket::Connect::Failed);

    // A copy of this program lists what it holds as it starts.
    const std::string listed = folder / "fds";
    setenv("ZEST_LIST_FDS", listed.c_str(), 1);
    int status = -1;
    const bool ran = plat::RunProgramAndWait(plat::RunningProgramPath(), {"probe"}, "the report", status);
    unsetenv("ZEST_LIST_FDS");

    close(listener);
    ASSERT_TRUE(ran);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testutil::ReadText(listed + ".input"), "the report");
    std::istringstream names(testutil::ReadText(listed));
    std::set<int> held;
    for (int fd; names >> fd;)
        held.insert(fd);
    EXPECT_EQ(held.count(0) + held.count(1) + held.count(2), 3u);
    for (int fd : held) {
        if (fd > 2 && kStartedWithFds.count(fd) == 0) {
            char name[64];
            std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
            std::error_code error;
            ADD_FAILURE() << "the child holds descriptor " << fd << ": "
                          << std::filesystem::read_symlink(name, error).string();
        }
    }
}

// A program started as the child's, ending with its code when told through
// the fifo; its process id comes first, in a file.
struct HeldChild {
    explicit HeldChild(int code = 7) : exitCode(code) { mkfifo(fifo.c_str(), 0600); }
    int exitCode;
    testutil::TempFolder folder;
    std::string pidFile = folder / "pid";
    std::string fifo = folder / "go";
    std::vector<std::string> Args() const
    {
        return {"sh", "-c", "echo $$ > \"$1.new\"; mv \"$1.new\" \"$1\"; read line < \"$2\"; exit $3", "sh",
                pidFile, fifo, std::to_string(exitCode)};
    }
    // Waits (up to half a minute, for a busy machine) for the child to run.
    pid_t WaitForStart() const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            const std::string pid = testutil::ReadText(pidFile);
            if (!pid.empty())
                return static_cast<pid_t>(std::atoi(pid.c_str()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    }
    void LetEnd() const
    {
        const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            (void)!write(fd, "\n", 1);
            close(fd);
        }
    }
};

// A game a launcher started with SIGCHLD ignored keeps every child's exit
// code from its start on. Before, each run had the signal at its default
// only while it was waited for: two runs at once, and the first to end put
// "ignored" back under the other, whose end the system then took.
TEST(RunProgram, RunsAtOnceKeepTheirExitCodesWhenTheProgramCameWithSIGCHLDIgnored)
{
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &old), 0);  // as the launcher hands it on
    plat::KeepChildExitCodes();                        // as the program starts

    HeldChild first(5);
    HeldChild second(7);
    int firstStatus = -1, secondStatus = -1;
    bool firstRan = false, secondRan = false;
    std::thread firstRun([&] { firstRan = plat::RunProgramAndWait("/bin/sh", first.Args(), firstStatus); });
    const bool firstStarted = first.WaitForStart() != 0;
    std::thread secondRun([&] { secondRan = plat::RunProgramAndWait("/bin/sh", second.Args(), secondStatus); });
    const bool secondStarted = second.WaitForStart() != 0;
    first.LetEnd();
    firstRun.join();
    second.LetEnd();
    secondRun.join();
    struct sigaction after {};
    sigaction(SIGCHLD, &old, &after);
    ASSERT_TRUE(firstStarted && secondStarted);
    EXPECT_TRUE(firstRan);
    EXPECT_EQ(firstStatus, 5);
    EXPECT_TRUE(secondRan);
    EXPECT_EQ(secondStatus, 7);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
}

std::atomic<int> gHoldState{0};  // 1 while the waiting thread is held, 2 to let it go
void HoldTheWaitingThread(int)
{
    gHoldState.store(1);
    while (gHoldState.load() != 2) {
    }
}

// Should anything else take the child's end (a reaper of all children),
// nothing is known of what the program did: the run is no success with a
// made-up code of 0.
TEST(RunProgram, AChildWhoseEndSomethingElseTookIsNoSuccess)
{
    HeldChild child;
    struct sigaction hold {}, old {};
    hold.sa_handler = &HoldTheWaitingThread;
    sigemptyset(&hold.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &hold, &old), 0);
    gHoldState.store(0);
    int status = -1;
    bool ran = true;
    std::thread run([&] { ran = plat::RunProgramAndWait("/bin/sh", child.Args(), status); });
    const pid_t pid = child.WaitForStart();
    // The waiting thread is held in a handler while the child ends and is
    // reaped here.
    pthread_kill(run.native_handle(), SIGUSR1);
    while (gHoldState.load() != 1) {
    }
    child.LetEnd();
    int raw = 0;
    const pid_t reaped = pid != 0 ? waitpid(pid, &raw, __WALL) : -1;
    gHoldState.store(2);
    run.join();
    sigaction(SIGUSR1, &old, nullptr);
    ASSERT_NE(pid, 0) << "the child never ran";
    ASSERT_EQ(reaped, pid);
    EXPECT_EQ(WEXITSTATUS(raw), 7);
    EXPECT_FALSE(ran);
}

} // namespace
