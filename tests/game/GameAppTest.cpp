#include <cmath>

#include "game/play/StoryState.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "tests/game/GameAppFixture.h"
#include "world/ImageCache.h"
#include "world/ParticleTypes.h"
#include "world/SinCos.h"
#include "world/SoundTable.h"

using gameapptest::GameAppTest;
using gameapptest::GameData;
using gameapptest::StandIn;

namespace {

TEST_F(GameAppTest, SizeTitleAndSettingsKeyComeFromTheSettingsItem)
{
    GameData data;
    data.width = 1024;
    data.height = 768;
    data.name = "Kitty";
    data.version = "3.0b";
    WriteGameData(data);
    Construct();
    EXPECT_EQ(mApp->mWidth, 1024);
    EXPECT_EQ(mApp->mHeight, 768);
    EXPECT_EQ(mApp->mProductName, "Kitty");
    EXPECT_EQ(mApp->mProductVersion, "3.0b");
    EXPECT_EQ(mApp->mTitle, "Kitty - 3.0b");
    EXPECT_EQ(mApp->mRegKey, "Kitty");
    EXPECT_FALSE(mApp->mDebugKeysEnabled);
    EXPECT_TRUE(mApp->mAutoEnable3D);
    EXPECT_TRUE(Zest::gTestMapName.empty());
}

TEST_F(GameAppTest, BootsToTheSplashWithTheLoadingThreadDone)
{
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    Boot();
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_SPLASH);
    EXPECT_EQ(Zest::gLoadingState.load(), 1);
    EXPECT_EQ(Zest::gGameApp, mApp.get());
}

} // namespace
