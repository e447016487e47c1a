// A level that cannot be loaded is not played: the game screen keeps the
// reader's reason and puts the profile back as it was; the screen that made
// it tells the player in a message box and goes back to where the level was
// chosen, the world map or the main menu.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/screens/LevelChoice.h"
#include "game/screens/LoadingScreens.h"
#include "platform/window/MessageBox.h"
#include "tests/game/GameScreenFixture.h"

namespace {

using gamescreentest::GameScreenTest;
using Zest::cGame;

constexpr const char* kClnPath = "DATA/MAPS/map1-1.cln";

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    plat::ReadWholeFile(path, bytes);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(plat::WriteFileAtomic(path, bytes.data(), bytes.size()));
    plat::ClearResolverCache();
}

void CutInHalf(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 10u);
    bytes.resize(bytes.size() / 2);
    WriteBytes(path, bytes);
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 214013u + 2531011u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

struct BrokenLevel {
    const char* name;
    std::function<void()> damage;  // on the written level
    const char* reasonPart;        // found in the reason
};

const BrokenLevel kBrokenLevels[] = {
    {"MapOfRandomBytes", [] { WriteBytes("DATA/MAPS/map1-1.map", RandomBytes(4096, 7)); }, "MAP_V3.0"},
    {"MapCutInHalf", [] { CutInHalf("DATA/MAPS/map1-1.map"); }, ""},
    {"CollisionFileCutInHalf", [] { CutInHalf(kClnPath); }, "collision file"},
    {"CollisionFileOfThreeBytes", [] { WriteBytes(kClnPath, {3, 1, 0}); }, "collision file"},
};

class LevelRefusalTest : public GameScreenTest, public ::testing::WithParamInterface<BrokenLevel> {
protected:
    void TearDown() override
    {
        Zest::ResetLevelChoice();
        GameScreenTest::TearDown();
    }

    // The players' file as the game writes it now.
    std::vector<uint8_t> SavedPlayers()
    {
        EXPECT_TRUE(SaveProfiles());
        return ReadBytes(kProfileFileName);
    }
};

TEST_P(LevelRefusalTest, TheGameScreenKeepsTheReasonAndTheProfileAsItWas)
{
    BootWith();
    GetParam().damage();
    // The first level would start the player afresh (score 0, three lives).
    cProfile& profile = AddPlayer(0, 0, 12345, 7);
    const std::vector<uint8_t> before = SavedPlayers();
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    EXPECT_NE(game->mLevelError.find(GetParam().reasonPart), std::string::npos) << game->mLevelError;
    EXPECT_EQ(game->mLevelFile, kLevelPath);
    EXPECT_EQ(game->mHero, nullptr);
    EXPECT_EQ(profile.score, 12345);
    EXPECT_EQ(profile.lives, 7);
    LeaveGame();
    EXPECT_EQ(SavedPlayers(), before);
}

// The road from the world map: the level-loading screen makes the game
// screen, finds its level refused, shows the reason and fades back to the
// map; nothing of the level is left in slot 15.
TEST_P(LevelRefusalTest, TheLevelLoadingScreenShowsTheReasonAndGoesBackToTheMap)
{
    Zest::SetScreenMaker(Zest::SLOT_MAP, gameapptest::StandIn("mnGame"));
    BootWith();
    GetParam().damage();
    AddPlayer(1, 2);
    const std::vector<uint8_t> before = SavedPlayers();
    Zest::gLevelMapName = kLevelPath;
    Zest::gLevelReturnSlot = Zest::SLOT_MAP;
    const int boxes = plat::MessageBoxCount();
    Zest::FadeToScreen(Zest::SLOT_MAP, mApp.get(), Zest::SLOT_LOAD_LEVEL);
    int n = 0;
    while (n < 1000 && plat::MessageBoxCount() == boxes) {
        ASSERT_TRUE(UpdateOnly(1));
        ++n;
    }
    ASSERT_EQ(plat::MessageBoxCount(), boxes + 1);
    const plat::MessageBoxRecord& box = plat::LastMessageBox();
    EXPECT_EQ(box.caption, Zest::kLevelErrorCaption);
    EXPECT_NE(box.text.find(kLevelPath), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(GetParam().reasonPart), std::string::npos) << box.text;
    EXPECT_EQ(Screen(Zest::SLOT_GAME), nullptr);
    EXPECT_EQ(gCurrentGame, nullptr);
    auto* loading = dynamic_cast<Zest::CLoadLevel*>(Screen(Zest::SLOT_LOAD_LEVEL));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->mState, Zest::LOADLEVEL_REFUSED);
    // A key that would start a loaded level starts nothing.
    loading->KeyUp(13);
    EXPECT_FALSE(loading->mContinued);

    // Through the fade and back on the map.
    while (n < 2000 && Screen(Zest::SLOT_LOAD_LEVEL) != nullptr) {
        ASSERT_TRUE(UpdateOnly(1));
        ++n;
    }
    ASSERT_GT(RunUntilFadeDone(1000, false), -1);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAP);
    auto* map = dynamic_cast<gameapptest::StandInScreen*>(Screen(Zest::SLOT_MAP));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mFrom, Zest::SLOT_LOAD_LEVEL);
    EXPECT_EQ(Screen(Zest::SLOT_GAME), nullptr);
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
    EXPECT_EQ(SavedPlayers(), before);
}

INSTANTIATE_TEST_SUITE_P(Broken, LevelRefusalTest, ::testing::ValuesIn(kBrokenLevels),
                         [](const auto& param) { return std::string(param.param.name); });

// The level chosen by the main menu's first start comes through the intro:
// a refused one goes back to the main menu.
TEST_F(GameScreenTest, ALevelChosenByTheMainMenuGoesBackToTheMainMenu)
{
    Zest::SetScreenMaker(Zest::SLOT_MAIN_MENU, gameapptest::StandIn("mnGame"));
    BootWith();
    WriteBytes("DATA/MAPS/map1-1.map", RandomBytes(100, 3));
    AddPlayer(0, 0);
    Zest::gLevelMapName = kLevelPath;
    Zest::gLevelReturnSlot = Zest::SLOT_MAIN_MENU;
    const int boxes = plat::MessageBoxCount();
    Zest::FadeToScreen(Zest::SLOT_INTRO_STORY, mApp.get(), Zest::SLOT_LOAD_LEVEL);
    int n = 0;
    while (n < 3000 && !(CurrentScreen() == Zest::SLOT_MAIN_MENU && Zest::GameFadeDone())) {
        ASSERT_TRUE(UpdateOnly(1));
        ++n;
    }
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAIN_MENU);
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
    EXPECT_EQ(Screen(Zest::SLOT_GAME), nullptr);
    Zest::ResetLevelChoice();
}

} // namespace
