// A run a fatal error ends fails: the status the program returns is not 0,
// whether the error ends the process at once or through the next frame
// (the loading thread's error box), and a run the player ends returns 0.
#include "core/app/ZestAppBase.h"
#include "platform/window/MessageBox.h"
#include "tests/game/GameAppFixture.h"

using gameapptest::GameAppTest;
using gameapptest::GameData;
using gameapptest::StandIn;

namespace {

TEST_F(GameAppTest, AGameGroupThatFailsEndsTheRunWithAFailureStatus)
{
    GameData data;
    data.soundsInLoading = false;
    data.gameSounds = false;  // the fixed sounds are missing
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    WriteGameData(data);
    Construct();
    Init();
    EXPECT_EQ(mApp->ExitStatus(), 0);
    RunLoadingThread();
    ASSERT_EQ(plat::LastMessageBox().caption, "FATAL ERROR");
    EXPECT_FALSE(Tick(1));
    EXPECT_TRUE(mApp->mShutdown.load());
    EXPECT_EQ(mApp->ExitStatus(), Zest::kFatalErrorExitCode);
    EXPECT_NE(Zest::kFatalErrorExitCode, 0);
}

TEST_F(GameAppTest, ARunThePlayerEndsReturnsZero)
{
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    Boot();
    mApp->Shutdown();
    EXPECT_TRUE(mApp->mShutdown.load());
    EXPECT_EQ(mApp->ExitStatus(), 0);
}

} // namespace
