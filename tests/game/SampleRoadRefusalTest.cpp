// The road of a player whose first level is damaged, played headless by
// the whole game on a copy of the sample tree: a player who has seen the
// intro starts from the main menu, goes to the world map, starts the first
// level, is told that it cannot be played and is back on the map; the
// players' file is the same, byte for byte, after the game has ended.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/screens/LoadingScreens.h"
#include "game/screens/Profiles.h"
#include "platform/window/MessageBox.h"
#include "tests/game/SampleTreeKit.h"
#include "tools/ProfileWriter.h"

namespace {

using sampletreekit::TreeForm;

constexpr size_t kFirstStartOffset = 1666;

// The copy's file of that name (any case) in the folder, or "".
std::string FindInCopy(const std::string& folder, const std::string& name)
{
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && StringToUpper(entry.path().filename().string()) == StringToUpper(name))
            return entry.path().string();
    }
    return std::string();
}

std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 214013u + 2531011u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

class SampleRoadRefusal : public sampletreekit::SampleTreeGame {};

TEST_F(SampleRoadRefusal, ADamagedFirstLevelShowsItsReasonAndGoesBackToTheMap)
{
    CopyTreeHere(TreeForm::Plain);
    const std::string map = FindInCopy(mTempDir, "map1-1.map");
    ASSERT_NE(map, "");
    const std::vector<uint8_t> noise = NoiseBytes(3000, 11);
    ASSERT_TRUE(plat::WriteFileAtomic(map, noise.data(), noise.size()));
    // Tom, who has seen the intro, at the first level.
    profiletools::Bytes tom = profiletools::NewProfileRecord("Tom");
    tom[kFirstStartOffset] = 0;
    WriteProfiles({tom}, "Tom");
    const std::vector<uint8_t> before = sampletreekit::FileBytes(mTempDir + "/" + kProfileFileName);
    ASSERT_FALSE(before.empty());

    BootOnCopy();
    WaitForLoadingThread();
    ASSERT_TRUE(StepUntil([&] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone() &&
                                       CurrentScreen() == Zest::SLOT_LOADING; }, 500));
    PressKey(13);
    ASSERT_TRUE(StepUntil([&] { return CurrentScreen() == Zest::SLOT_MAIN_MENU && Zest::GameFadeDone(); }, 500));
    PressKey(13);  // Start: the map, since Tom has seen the intro
    ASSERT_TRUE(StepUntil([&] { return CurrentScreen() == Zest::SLOT_MAP && Zest::GameFadeDone(); }, 1000));
    const int boxes = plat::MessageBoxCount();
    PressKey(13);  // the first level: the intro, then the level-loading screen
    ASSERT_TRUE(StepUntil([&] { return plat::MessageBoxCount() > boxes; }, 4000));
    EXPECT_EQ(plat::LastMessageBox().caption, Zest::kLevelErrorCaption);
    EXPECT_NE(plat::LastMessageBox().text.find("map1-1.map"), std::string::npos) << plat::LastMessageBox().text;
    EXPECT_NE(plat::LastMessageBox().text.find("MAP_V3.0"), std::string::npos) << plat::LastMessageBox().text;
    EXPECT_EQ(Screen(Zest::SLOT_GAME), nullptr);
    ASSERT_TRUE(StepUntil([&] { return CurrentScreen() == Zest::SLOT_MAP && Zest::GameFadeDone(); }, 1000));
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
    EXPECT_EQ(Screen(Zest::SLOT_GAME), nullptr);

    // The screens in order: never the game screen.
    std::vector<int> order;
    for (const auto& [update, slot] : mScreens)
        order.push_back(slot);
    EXPECT_EQ(order, (std::vector<int>{Zest::SLOT_SPLASH, Zest::SLOT_LOADING, Zest::SLOT_MAIN_MENU, Zest::SLOT_MAP,
                                       Zest::SLOT_INTRO_STORY, Zest::SLOT_LOAD_LEVEL, Zest::SLOT_MAP}));

    CloseAndEnd();
    EXPECT_EQ(sampletreekit::FileBytes(mTempDir + "/" + kProfileFileName), before);
    // The damaged level is left as it was.
    EXPECT_EQ(sampletreekit::FileBytes(map), noise);
}

} // namespace
