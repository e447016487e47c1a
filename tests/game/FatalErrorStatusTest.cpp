// A run a fatal error ends fails: the status the program returns is not 0,
// whether the error ends the process at once or through the next frame
// (the loading thread's error box), and a run the player ends returns 0.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "core/app/ZestAppBase.h"
#include "platform/window/MessageBox.h"
#include "tests/core/ChildWait.h"
#include "tests/game/GameAppFixture.h"
#include "tests/platform/TempFolder.h"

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

// A start with a recording asked for that fails at its data (the manifest
// missing) ends as every failed start does: the player's last demo, and
// every numbered one, stay as they were.
TEST_F(GameAppTest, AStartWithARecordingThatFailsAtItsDataLeavesEveryDemoAsItWas)
{
    GameData data;
    data.manifest = false;
    WriteGameData(data);
    const std::string folder = mTempDir + "/userdata";
    const std::map<std::string, std::string> before = {
        {"Cats/CatGame/last.dmo", "the player's last demo"},
        {"Cats/CatGame/zestapp1.dmo", "the oldest numbered demo"},
        {"Cats/CatGame/zestapp2.dmo", "the newest numbered demo"},
    };
    for (const char* commandLine : {"catgame -record -demofile=last.dmo", "catgame -recnum=2"}) {
        SCOPED_TRACE(commandLine);
        std::filesystem::remove_all(folder);
        for (const auto& [name, bytes] : before)
            testutil::MakeFile(folder + "/" + name, bytes);
        const std::string errPath = mTempDir + "/stderr.txt";
        plat::SetProcessCommandLine(commandLine);
        const pid_t child = testsupport::StartAppChild(errPath, [&] {
            plat::SetMessageBoxQuiet(false);
            Construct();
            Init();
        });
        const testutil::ChildEnd ended = testutil::WaitForChildOrKill(child, std::chrono::seconds(60));
        const std::string said = testutil::ReadText(errPath);
        ASSERT_TRUE(ended.ended) << ended.failure << "\n" << said;
        EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == Zest::kFatalErrorExitCode)
            << testutil::HowItEnded(ended) << "\n" << said;
        EXPECT_NE(said.find("data/data.xml"), std::string::npos) << said;
        std::map<std::string, std::string> after;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file())
                after[std::filesystem::relative(entry.path(), folder).string()] = testutil::ReadText(entry.path());
        }
        EXPECT_EQ(after, before);
    }
}

} // namespace
