// Every fatal error ends the process with a failure status: the ones that
// end it at once, and a run that ends on its next frame after the box. One
// that ends it at once, while the game's threads run, ends it with its
// message and its status and no fault on the way out.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "core/crash/CrashCatcher.h"
#include "platform/files/Files.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageBox.h"
#include "tests/core/AppFixture.h"
#include "tests/core/ChildWait.h"
#include "tests/platform/TempFolder.h"

namespace {

using testsupport::ExitCalled;

class FatalExitStatusTest : public testsupport::AppTest {};

TEST_F(FatalExitStatusTest, AMissingResourceManifestEndsTheProcessWithAFailureStatus)
{
    Zest::ZestAppBase app;
    app.mProgramFolder = mTempDir;
    app.mAutoStartLoadingThread = false;
    app.Init();
    EXPECT_EQ(app.ExitStatus(), 0);
    int code = -1;
    try {
        app.ReadResourceManifest("data/data.xml");
        ADD_FAILURE() << "the run went on without its manifest";
    } catch (const ExitCalled& e) {
        code = e.code;
    }
    EXPECT_EQ(code, Zest::kFatalErrorExitCode);
    EXPECT_NE(code, 0);
    EXPECT_EQ(plat::LastMessageBox().caption, "FATAL ERROR");
}

TEST_F(FatalExitStatusTest, ADemoThatCannotBePlayedEndsTheProcessWithAFailureStatus)
{
    plat::SetProcessCommandLine("catgame -play -demofile=" + mTempDir + "/missing.dmo");
    Zest::ZestAppBase app;
    app.mProgramFolder = mTempDir;
    app.mAutoStartLoadingThread = false;
    int code = -1;
    try {
        app.Init();
        ADD_FAILURE() << "the run went on without its demo";
    } catch (const ExitCalled& e) {
        code = e.code;
    }
    EXPECT_EQ(code, Zest::kFatalErrorExitCode);
}

// A fatal error the run ends on its next frame (a demo that no longer
// matches the run, an error box of the loading thread) leaves the status
// the program returns.
TEST_F(FatalExitStatusTest, AFatalErrorBoxLeavesAFailureStatusForTheEndOfTheRun)
{
    Zest::ZestAppBase app;
    app.mProgramFolder = mTempDir;
    app.mAutoStartLoadingThread = false;
    app.Init();
    app.ShowError("the demo no longer matches the run");
    app.Shutdown();
    EXPECT_EQ(app.ExitStatus(), Zest::kFatalErrorExitCode);

    Zest::ZestAppBase other;
    other.mProgramFolder = mTempDir;
    other.mAutoStartLoadingThread = false;
    other.Init();
    other.NoteFatalError();
    EXPECT_EQ(other.ExitStatus(), Zest::kFatalErrorExitCode);
}

// Where a fatal end is taken while the game runs: on the main thread (a
// resource the run cannot go on without), or on the loading thread.
enum class FatalEndOn { MainThread, LoadingThread };

// A game on its way through the loading: the main thread runs frames, the
// pointer thread follows the pointer, and the loading thread reads the
// game's files, as a start loads its pictures, until the run ends.
class FatalEndWhileLoading : public Zest::ZestAppBase {
public:
    FatalEndWhileLoading(FatalEndOn on, std::string file) : mOn(on), mFile(std::move(file)) {}

    void LoadingThreadBody() override
    {
        for (;;) {
            std::vector<uint8_t> bytes;
            plat::ReadWholeFile(mFile, bytes);
            if (++mLoads == kLoadsBeforeTheEnd && mOn == FatalEndOn::LoadingThread) {
                plat::ShowMessageBox("the loading thread cannot go on", "FATAL ERROR", plat::kMbOk);
                Zest::RestoreDisplayAndExit(Zest::kFatalErrorExitCode);
            }
        }
    }

    bool UpdateOnce() override
    {
        const bool updated = ZestAppBase::UpdateOnce();
        // No manifest in the folder: the resource error's box, and the end.
        if (mOn == FatalEndOn::MainThread && mLoads >= kLoadsBeforeTheEnd)
            ReadResourceManifest("data/data.xml");
        return updated;
    }

private:
    static constexpr int kLoadsBeforeTheEnd = 20;
    const FatalEndOn mOn;
    const std::string mFile;
    std::atomic<int> mLoads{0};
};

class FatalEndWhileThreadsRunTest : public testsupport::AppTest {
protected:
    // The run in a child process, as the game starts it (the crash catcher
    // in place, the wall clock); its wait status, with its standard error.
    int RunToItsEnd(FatalEndOn on, std::string& standardError)
    {
        const std::string errPath = mTempDir + "/stderr.txt";
        const pid_t child = testsupport::StartAppChild(errPath, [&] {
            plat::SetClock(nullptr);
            plat::SetMessageBoxQuiet(false);
            if (!Zest::InstallCrashCatcher())
                _exit(90);
            auto* app = new FatalEndWhileLoading(on, "Data/Images/Picture.TGA");
            app->mProgramFolder = mTempDir;
            app->Init();
            app->Start();
        });
        const testutil::ChildEnd end = testutil::WaitForChildOrKill(child, std::chrono::seconds(60));
        if (!end.ended)
            ADD_FAILURE() << "the run " << end.failure;
        standardError = testutil::ReadText(errPath);
        return end.status;
    }
};

TEST_F(FatalEndWhileThreadsRunTest, EachEndsWithItsMessageAndStatusAndNoFault)
{
    testutil::MakeFile(mTempDir + "/data/images/picture.tga", std::string(4096, 'x'));
    const struct {
        const char* name;
        FatalEndOn on;
        const char* message;
    } cases[] = {
        {"a resource error on the main thread", FatalEndOn::MainThread, "FATAL ERROR: "},
        {"an end on the loading thread", FatalEndOn::LoadingThread, "FATAL ERROR: the loading thread cannot go on"},
    };
    for (const auto& c : cases) {
        for (int run = 1; run <= 20; ++run) {
            SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run));
            std::filesystem::remove(mTempDir + "/crash.txt");
            std::string said;
            const int status = RunToItsEnd(c.on, said);
            EXPECT_FALSE(std::filesystem::exists(mTempDir + "/crash.txt")) << said;
            EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << said;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == Zest::kFatalErrorExitCode) << said;
            EXPECT_NE(said.find(c.message), std::string::npos) << said;
            EXPECT_EQ(said.find("Exception:"), std::string::npos) << said;
            EXPECT_EQ(said.find("ERROR: AddressSanitizer"), std::string::npos) << said;
        }
    }
}

// Where a reader has gone, a write fails and the game goes on to end as
// its own code says: the display's connection that the server dropped (a
// window taken away, the server gone) is a socket whose peer has gone,
// and Xlib, told so, ends the run with status 1 and its message; standard
// error may be a pipe whose reader quit. Killed by SIGPIPE instead, the run
// would end unexplained, before that.
TEST_F(FatalExitStatusTest, AWriteWhoseReaderHasGoneDoesNotEndTheRunBySigpipe)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // As a player's start has it, whatever this test program set.
        signal(SIGPIPE, SIG_DFL);
        Zest::ZestAppBase app;
        int pipeEnds[2];
        int socketEnds[2];
        if (pipe(pipeEnds) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, socketEnds) != 0)
            _exit(90);
        close(pipeEnds[0]);
        close(socketEnds[1]);
        const bool pipeRefused = write(pipeEnds[1], "x", 1) < 0 && errno == EPIPE;
        const bool socketRefused = write(socketEnds[0], "x", 1) < 0 && errno == EPIPE;
        _exit(pipeRefused && socketRefused ? 0 : 91);
    }
    const testutil::ChildEnd end = testutil::WaitForChildOrKill(child, std::chrono::seconds(60));
    const int status = end.status;
    EXPECT_TRUE(end.ended) << end.failure;
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
}

} // namespace
