// What the application object's start decides before any window: a start
// that found no display ends with a failure status and says which display,
// unless it plays a demo back; the start leaves the C library's random
// generator alone; and the main thread is the platform's, whichever thread
// runs the start.
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "platform/Backend.h"
#include "platform/system/Thread.h"
#include "tests/core/AppFixture.h"

namespace {

using testsupport::ExitCalled;

constexpr const char* kUnreachable = "Cannot open the display \":97\".";

// The display's back end as it answers where no X server listens: no, and
// what the player is to be told.
plat::Backend MakeUnreachableDisplay()
{
    plat::Backend backend = plat::kHeadlessBackend;
    backend.name = "unreachable display";
    backend.headless = false;
    backend.available = [] { return false; };
    backend.whyUnavailable = [] { return kUnreachable; };
    return backend;
}

const plat::Backend kUnreachableDisplay = MakeUnreachableDisplay();
const plat::Backend* const kNoDisplayCandidates[] = {&kUnreachableDisplay, &plat::kHeadlessBackend};

class AppStartTest : public testsupport::AppTest {
protected:
    void TearDown() override
    {
        plat::ChooseBackendAgain();
        AppTest::TearDown();
    }

    // Starts an application object on the command line; the exit code when
    // the start ended the process, -1 when it went on.
    int Start(const std::string& commandLine)
    {
        plat::SetProcessCommandLine(commandLine);
        Zest::ZestAppBase app;
        app.mProgramFolder = mTempDir;
        app.mAutoStartLoadingThread = false;
        try {
            app.Init();
        } catch (const ExitCalled& e) {
            return e.code;
        }
        EXPECT_TRUE(app.mInitialized);
        return -1;
    }
};

TEST_F(AppStartTest, WithoutADisplayOnlyADemoPlayedBackStarts)
{
    // A demo recorded where the display opened.
    const std::string demo = mTempDir + "/start.dmo";
    ASSERT_EQ(Start("catgame -record -demofile=" + demo), -1);

    struct Case {
        std::string commandLine;
        int exitCode;  // -1: the start goes on, headless
    } cases[] = {
        {"catgame", Zest::kFatalErrorExitCode},
        {"catgame -software3d", Zest::kFatalErrorExitCode},
        {"catgame -record -demofile=" + mTempDir + "/again.dmo", Zest::kFatalErrorExitCode},
        {"catgame -play -demofile=" + demo, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const int boxes = plat::MessageBoxCount();
        plat::ChooseBackendAgain(kNoDisplayCandidates);
        EXPECT_EQ(Start(c.commandLine), c.exitCode);
        EXPECT_TRUE(plat::GetBackend().headless);
        if (c.exitCode < 0) {
            EXPECT_EQ(plat::MessageBoxCount(), boxes);
        } else {
            ASSERT_EQ(plat::MessageBoxCount(), boxes + 1);
            EXPECT_EQ(plat::LastMessageBox().caption, "FATAL ERROR");
            EXPECT_EQ(plat::LastMessageBox().text, kUnreachable);
        }
    }
}

TEST_F(AppStartTest, AHeadlessBackEndAskedForStarts)
{
    plat::SetBackend(&plat::kHeadlessBackend);
    EXPECT_EQ(Start("catgame"), -1);
}

// Nothing of the program draws from the C library's generator, so the start
// does not seed it: a later caller would get a number seeded by the clock.
TEST_F(AppStartTest, TheCLibraryGeneratorIsLeftAsItWas)
{
    std::srand(4242);
    const int first = std::rand();
    std::srand(4242);
    plat::SetBackend(&plat::kHeadlessBackend);
    ASSERT_EQ(Start("catgame"), -1);
    EXPECT_EQ(std::rand(), first);
}

// Only the program's main thread shuts the application down at once; any
// other thread asks it to, before Init, after it, and whichever thread ran
// it. Crash reports name the same thread.
TEST_F(AppStartTest, TheMainThreadIsThePlatformsWhicheverThreadRanInit)
{
    plat::SetBackend(&plat::kHeadlessBackend);
    struct Case {
        const char* what;
        bool init;            // Init runs before the request
        bool initElsewhere;   // on a thread of its own
        bool askFromMain;     // the shutdown is asked for on the main thread
    } cases[] = {
        {"before Init, asked from another thread", false, false, false},
        {"Init here, asked from another thread", true, false, false},
        {"Init on another thread, asked from another thread", true, true, false},
        {"Init on another thread, asked here", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zest::ZestAppBase app;
        app.mProgramFolder = mTempDir;
        app.mAutoStartLoadingThread = false;
        if (c.init && c.initElsewhere) {
            plat::Thread starter;
            ASSERT_TRUE(starter.Start([&] { app.Init(); }));
            starter.Join();
        } else if (c.init) {
            app.Init();
        }
        if (c.init) {
            ASSERT_TRUE(app.mInitialized);
            EXPECT_NE(app.GetCrashInfoText().find(
                          "\r\nPrimary ThreadId: " +
                          Zest::FormatString("%X", static_cast<unsigned>(plat::MainThreadNumber())) + "\r\n"),
                      std::string::npos)
                << app.GetCrashInfoText();
        }
        if (c.askFromMain) {
            app.Shutdown();
        } else {
            std::thread other([&] { app.Shutdown(); });
            other.join();
        }
        EXPECT_EQ(app.mShutdown.load(), c.askFromMain);
        EXPECT_EQ(app.mShutdownFromOtherThread.load(), !c.askFromMain);
    }
}

} // namespace
