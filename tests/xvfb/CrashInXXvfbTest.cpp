// A fault that comes while the faulting thread is inside an X call of the
// connection its windows use (here its X error handler, while Xlib holds the
// display for it) once hung the game for ever: hiding the window on the way
// to the report waited for the display the interrupted call held. The
// crashed program now reaches its report run, which takes the crashed
// window off the screen and shows the report, and ends with status 1 when
// the report is closed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Backend.h"
#include "platform/window/Window.h"
#include "tests/xvfb/OwnerWindow.h"
#include "tests/xvfb/XFrames.h"
#include "tests/xvfb/XInput.h"

extern char** environ;

namespace crashinx {

constexpr const char* kCrashedTitle = "Crashing inside X";

using Clock = std::chrono::steady_clock;

// Waits (up to half a minute: programs start slowly under the sanitizers)
// until the condition holds.
template <class Condition>
bool WaitUntil(Condition condition)
{
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class CrashInsideX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xframes::ScreenIs(1024, 768))
            GTEST_SKIP() << "runs on a 1024 x 768 screen";
        ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
        char pattern[] = "/tmp/catgame-crashinx-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }

    void TearDown() override
    {
        if (mChild > 0) {
            kill(mChild, SIGKILL);
            waitpid(mChild, nullptr, 0);
        }
        if (mGo >= 0)
            close(mGo);
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder);
    }

    // The crashing program in the test's folder, with the game as its
    // report program; its standard input is the test's to say when.
    void StartCrashingProgram()
    {
        int go[2];
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("XDG_", 0) != 0)
                env.push_back(entry);
        }
        for (const char* name : {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR="})
            env.push_back(name + mFolder);
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = CATGAME_CRASH_IN_X_CALL;
        std::string reportProgram = CATGAME_PROGRAM;
        char* argv[] = {program.data(), reportProgram.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, go[0], STDIN_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, mFolder.c_str());
        const int started = posix_spawn(&mChild, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(go[0]);
        mGo = go[1];
        ASSERT_EQ(started, 0);
    }

    bool Ended(int& status)
    {
        if (waitpid(mChild, &status, WNOHANG) != mChild)
            return false;
        mChild = 0;
        return true;
    }

    xinput::XInput mInput;
    std::string mFolder;
    pid_t mChild = 0;
    int mGo = -1;
};

TEST_F(CrashInsideX, AFaultWhileXlibHoldsTheDisplayReachesTheReportRunAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(StartCrashingProgram());
    int status = 0;
    ASSERT_TRUE(WaitUntil([&] { return mInput.ViewableWindow(kCrashedTitle) != 0 || Ended(status); }));
    ASSERT_GT(mChild, 0) << "the program ended before its fault, status " << status;
    ASSERT_EQ(write(mGo, "!", 1), 1);

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(WaitUntil([&] { return mInput.FindWindow("Fatal Error!", x, y, width, height); }))
        << "no report window";
    // The crashed program's window left the screen for the report.
    EXPECT_TRUE(WaitUntil([&] { return mInput.ViewableWindow(kCrashedTitle) == 0; }))
        << mInput.DescribeWindow(mInput.ViewableWindow(kCrashedTitle));

    // "Close Now" alone spans the report window's bottom row: 8, 268, 384 x 24.
    mInput.MovePointer(x + 200, y + 280);
    mInput.Button(1, true);
    mInput.Button(1, false);
    ASSERT_TRUE(WaitUntil([&] { return Ended(status); })) << "the crashed program did not end with its report";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// The report run takes off the screen the windows made on the crashed
// run's X connection, found by that connection's range of ids, and no
// other: not another program's window that says it belongs to the crashed
// process and names no machine.
TEST(CrashedWindows, OnlyThoseOfTheCrashedConnectionLeaveTheScreen)
{
    constexpr const char* kOurs = "Made on the crashed connection";
    constexpr const char* kOther = "Another program claiming our process";
    if (plat::GetBackend().headless)
        GTEST_SKIP() << "no display";
    xinput::XInput other;
    ASSERT_TRUE(other.Usable());
    plat::WindowSystem& windows = plat::GetWindowSystem();
    const plat::WindowHandle ours = xvfbwindow::ShowOwnerWindow(windows, kOurs, 100);
    ASSERT_NE(ours, nullptr);
    const unsigned long stranger = other.ShowFocusedWindow(kOther, 700, 100);
    ASSERT_NE(stranger, 0u);
    other.ClaimProcess(stranger, static_cast<long>(getpid()));
    EXPECT_TRUE(WaitUntil([&] { return other.ViewableWindow(kOurs) != 0 && other.ViewableWindow(kOther) != 0; }));

    const plat::WindowIdRange range = plat::OwnWindowIdRange();
    ASSERT_FALSE(range.Empty()) << "the window's connection noted no range";
    EXPECT_TRUE(plat::WithdrawWindowsOfConnection(range));
    EXPECT_TRUE(WaitUntil([&] { return other.ViewableWindow(kOurs) == 0; }))
        << other.DescribeWindow(other.ViewableWindow(kOurs));
    // Given the time a withdrawal takes, the other program's window stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(other.ViewableWindow(kOther), 0u) << "another program's window left the screen";

    other.CloseWindow(stranger);
    windows.DestroyWindow(ours);
    xvfbwindow::DrainMessages(windows);
}

} // namespace crashinx
