// Every fatal error ends the process with a failure status: the ones that
// end it at once, and a run that ends on its next frame after the box.
#include <string>

#include "core/app/ZestAppBase.h"
#include "tests/core/AppFixture.h"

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

} // namespace
