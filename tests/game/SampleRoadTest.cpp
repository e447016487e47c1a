// The road a new player takes on the sample tree, played headless by the
// whole game on a copy of the tree (plain files, and main.pak with only the
// files it does not hold beside it): first start, a new player's name, the
// intro, the first level played to its exit with timed keys, the level's
// statistics and the world map. The plain run records a demo; a second
// process (this program again, one test chosen by filter) replays it and
// must reach the same screens at the same updates, the same frames and the
// same players' file.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "actors/hero/Hero.h"
#include "game/dialogs/BaseDialog.h"
#include "game/play/Game.h"
#include "game/screens/LoadingScreens.h"
#include "game/screens/Profiles.h"
#include "tests/game/SampleTreeKit.h"

namespace {

using sampletreekit::TreeForm;

// Looks that may find nothing on this road: the player's files at a first
// start, the archive in the plain tree, the display test's cache, the sound
// decode cache, splash pictures (the tree has none), the story before a
// level that has none, the end of the intro's scene list, and the alpha
// companions ("_name") the image reader tries for every picture.
const std::vector<std::string> kOptionalMisses = {
    "TEST.MAP",          "MAIN.PAK",           "VHW.DAT",           "VHWB.DAT",
    "RECORD.DAT",        "PROFILE.DAT",        "HIGHSCORE.DAT",     "DATA\\SPLASH\\*",
    "*\\CACHED\\*",      "DATA\\STORY\\STORY*.INI", "DATA\\STORY\\SCENE_*.INI", "*\\_*",
};

// Updates whose frame is drawn and compared (the display draws in software,
// slowly under the sanitizers): the main menu, the intro, the level before
// and after the jump, the statistics, the world map.
const std::set<int32_t> kDrawAt = {150, 400, 1500, 2300, 3500, 3760};

// What a run leaves to compare, as text lines.
std::vector<std::string> Summary(const std::vector<std::pair<int32_t, int>>& screens,
                                 const std::map<int32_t, uint64_t>& frames, const std::vector<uint8_t>& profile)
{
    std::vector<std::string> lines;
    for (const auto& [update, slot] : screens)
        lines.push_back("screen " + std::to_string(update) + " " + std::to_string(slot));
    for (const auto& [update, hash] : frames)
        lines.push_back("frame " + std::to_string(update) + " " + std::to_string(hash));
    lines.push_back("profile " + sampletreekit::HexBytes(profile));
    return lines;
}

class SampleRoad : public sampletreekit::SampleTreeGame {
protected:
    void Type(const std::string& text)
    {
        for (char c : text)
            PressKey(std::toupper(static_cast<unsigned char>(c)), static_cast<unsigned char>(c));
    }

    cHero* Hero()
    {
        auto* game = dynamic_cast<Zest::cGame*>(Screen(Zest::SLOT_GAME));
        return game != nullptr ? dynamic_cast<cHero*>(game->mHero) : nullptr;
    }

    // The road with its keys; the window is closed at the end, which
    // writes the players (and the demo, when recording).
    void PlayRoad(const std::string& commandLine)
    {
        mDrawAt = kDrawAt;
        BootOnCopy(commandLine);
        // Loading ends before the first update, so the road does not
        // depend on how fast the loading thread is.
        WaitForLoadingThread();
        ASSERT_TRUE(StepUntil([&] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone() &&
                                           CurrentScreen() == Zest::SLOT_LOADING; }, 500));
        PressKey(13);
        ASSERT_TRUE(StepUntil([&] { return CurrentScreen() == Zest::SLOT_MAIN_MENU && Zest::GameFadeDone(); }, 500));
        // First start: the name dialog opens by itself.
        ASSERT_TRUE(StepUntil([&] { return mApp->FindDialog(Zest::DIALOG_NAME) != nullptr; }, 100));
        Type("Tom");
        PressKey(13);
        ASSERT_TRUE(StepUntil([&] { return mApp->FindDialog(Zest::DIALOG_NAME) == nullptr; }, 100));
        Step();
        PressKey(13);  // Start: the intro, then the first level
        ASSERT_TRUE(StepUntil([&] { return CurrentScreen() == Zest::SLOT_LOAD_LEVEL; }, 2000));
        ASSERT_TRUE(StepUntil([&] {
            auto* level = dynamic_cast<Zest::CLoadLevel*>(Screen(Zest::SLOT_LOAD_LEVEL));
            return level != nullptr && level->mState == Zest::LOADLEVEL_LOADED;
        }, 1000));
        PressKey(13);
        ASSERT_TRUE(StepUntil([&] { return CurrentScreen() == Zest::SLOT_GAME; }, 500));
        // Keys pressed in the level's first 400 updates do not move the cat
        // (a key held from then on is lost); right from there, one jump over
        // the step, and the cat walks into the exit.
        const int32_t base = mApp->mUpdateCount;
        ScheduleKeys({{base + 400, 39, true}, {base + 690, 32, true}, {base + 710, 32, false}});
        ASSERT_TRUE(StepUntil([&] { return Hero() != nullptr && Hero()->mWinState != 0; }, 1200));
        mExitAt = mApp->mUpdateCount - base;
        // The cat stands at the open exit; its win ends, and a key (the
        // held one let go first) is a new press that the level's end waits
        // for before the statistics.
        mProfileAtStart = *gCurrentProfile;
        mLevelUp = StepUntil([&] {
            if (Hero() != nullptr && Hero()->mWinState == 4 && !mPressedAtWin) {
                mPressedAtWin = true;
                KeyUp(39);
                PressKey(13);
            }
            return mApp->FindDialog(Zest::DIALOG_LEVEL_UP) != nullptr;
        }, 1500);
        if (mLevelUp) {
            // The statistics' lines come one after the other; then Enter.
            for (int n = 0; n < 300; ++n)
                Step();
            PressKey(13);
            mMap = StepUntil([&] { return CurrentScreen() == Zest::SLOT_MAP && Zest::GameFadeDone(); }, 1000);
        }
        CloseAndEnd();
    }

    int32_t mExitAt = -1;
    bool mPressedAtWin = false;
    cProfile mProfileAtStart;
    bool mLevelUp = false;
    bool mMap = false;
};

void CheckRoad(SampleRoad& road, const std::vector<std::string>& misses, const std::string& folder)
{
    (void)road;
    for (const std::string& miss : sampletreekit::UnexplainedMisses(misses, folder, kOptionalMisses))
        ADD_FAILURE() << "missing file: " << miss;
    EXPECT_NE(plat::LastMessageBox().caption, "Not Found Item!");
}

TEST_F(SampleRoad, PlainTreeRecordedThenReplayedByASecondProcess)
{
    CopyTreeHere(TreeForm::Plain);
    const std::string demo = mTempDir + "/road.dmo";
    sampletreekit::MissRecorder misses;
    PlayRoad("catgame -record -demofile=" + demo);
    const std::vector<std::string> missed = misses.Take();
    CheckRoad(*this, missed, mTempDir);

    // The screens in order, the exit reached.
    std::vector<int> order;
    for (const auto& [update, slot] : mScreens)
        order.push_back(slot);
    EXPECT_TRUE(mLevelUp);
    EXPECT_EQ(order, (std::vector<int>{Zest::SLOT_SPLASH, Zest::SLOT_LOADING, Zest::SLOT_MAIN_MENU,
                                       Zest::SLOT_INTRO_STORY, Zest::SLOT_LOAD_LEVEL, Zest::SLOT_GAME,
                                       Zest::SLOT_MAP}));
    EXPECT_GT(mExitAt, 900);
    EXPECT_EQ(mFrames.size(), kDrawAt.size());

    // The players' file: the new player.
    const std::vector<uint8_t> profile = sampletreekit::FileBytes(mTempDir + "/" + kProfileFileName);
    ResetProfileGlobals();
    ASSERT_TRUE(LoadProfiles());
    ASSERT_EQ(gProfiles.size(), 1u);
    const cProfile& tom = gProfiles.front();
    EXPECT_STREQ(tom.name, "Tom");
    EXPECT_EQ(tom.firstStart, 0);
    // On to the next level, with the level's score and its stars.
    EXPECT_NE(std::make_pair(tom.world, tom.level), std::make_pair(mProfileAtStart.world, mProfileAtStart.level));
    EXPECT_GT(tom.score, mProfileAtStart.score);
    EXPECT_LT(tom.score, 3000);
    const LevelEntry* first = const_cast<cProfile&>(tom).LevelEntryAt(mProfileAtStart.world, mProfileAtStart.level);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->starBits, 0u);
    ASSERT_TRUE(plat::FileExists(demo));

    // The replay, in a second process on a fresh copy of the tree.
    const std::string out = mTempDir + "/replay.txt";
    const std::string command = "SAMPLE_ROAD_DEMO='" + demo + "' SAMPLE_ROAD_OUT='" + out +
                                "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=SampleRoadReplay.* > '" + mTempDir + "/replay.log' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream log(mTempDir + "/replay.log");
    std::stringstream logText;
    logText << log.rdbuf();
    ASSERT_EQ(status, 0) << logText.str();
    std::ifstream in(out);
    std::vector<std::string> replayed;
    for (std::string line; std::getline(in, line);)
        replayed.push_back(line);
    EXPECT_EQ(replayed, Summary(mScreens, mFrames, profile));
}

// The archive with only the files it does not hold beside it: the layout
// file, TGA pictures, music streams and the files the game's own readers
// open (INI files, levels and their collision files).
TEST_F(SampleRoad, PackedTreeWithThePlainOnlyFilesBesideIt)
{
    CopyTreeHere(TreeForm::Packed);
    // The process's archive layer is left as it was: the game mounts the
    // copy's archive in a layer of this test.
    PakInterface* before = FindPakInterface();
    PakInterface layer;
    RegisterPakInterface(&layer);
    sampletreekit::MissRecorder misses;
    PlayRoad("catgame");
    const std::vector<std::string> missed = misses.Take();
    RegisterPakInterface(before);
    EXPECT_EQ(layer.ArchiveCount(), 1u);
    CheckRoad(*this, missed, mTempDir);
    std::vector<int> order;
    for (const auto& [update, slot] : mScreens)
        order.push_back(slot);
    EXPECT_TRUE(mLevelUp);
    EXPECT_TRUE(mMap);
    EXPECT_EQ(order, (std::vector<int>{Zest::SLOT_SPLASH, Zest::SLOT_LOADING, Zest::SLOT_MAIN_MENU,
                                       Zest::SLOT_INTRO_STORY, Zest::SLOT_LOAD_LEVEL, Zest::SLOT_GAME,
                                       Zest::SLOT_MAP}));
    EXPECT_GT(mExitAt, 900);
}

// The second process: replays the demo SAMPLE_ROAD_DEMO on a fresh plain
// copy and writes what it saw to SAMPLE_ROAD_OUT. Skipped without them.
class SampleRoadReplay : public SampleRoad {};

TEST_F(SampleRoadReplay, ReplaysTheDemoNamedByTheEnvironment)
{
    const char* demo = std::getenv("SAMPLE_ROAD_DEMO");
    const char* out = std::getenv("SAMPLE_ROAD_OUT");
    if (demo == nullptr || out == nullptr)
        GTEST_SKIP() << "run by SampleRoad.PlainTreeRecordedThenReplayedByASecondProcess";
    CopyTreeHere(TreeForm::Plain);
    mDrawAt = kDrawAt;
    BootOnCopy(std::string("catgame -play -demofile=") + demo);
    ASSERT_TRUE(mApp->mPlayingDemo);
    for (int n = 0; n < 20000 && Step(); ++n) {
    }
    mApp.reset();
    const std::vector<uint8_t> profile = sampletreekit::FileBytes(mTempDir + "/" + kProfileFileName);
    std::ofstream file(out);
    for (const std::string& line : Summary(mScreens, mFrames, profile))
        file << line << "\n";
}

} // namespace
