// The game started on a copy of the sample tree the build writes, for tests
// that read the tree back as the game uses it. Message boxes are recorded,
// not shown, so a test can say none came.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <cstdio>

#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "actors/hero/Hero.h"
#include "enemies/EnemyTypes.h"
#include "base/Strings.h"
#include "game/map/MapTypes.h"
#include "game/play/Game.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "media/images/Graphics.h"
#include "media/archive/PakInterface.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "tests/game/GameAppFixture.h"
#include "world/IniReader.h"
#include "world/objects/Instance.h"
#include "world/level/Level.h"

#ifndef SAMPLE_TREE_DIR
#error "SAMPLE_TREE_DIR names the build's gamedata folder"
#endif

namespace sampletreeapp {

// A numbered level of the tree ("DATA\\MAPS\\map2-3.map" is world 2, level 3).
struct NumberedLevel {
    std::string path;
    int world = 0;
    int number = 0;
};

// The tree's numbered levels in the order the folder lists them; false when
// the folder cannot be listed.
inline bool NumberedLevels(std::vector<NumberedLevel>& levels)
{
    levels.clear();
    std::vector<plat::DirEntry> maps;
    if (!plat::FindFiles("DATA\\MAPS\\*.map", maps))
        return false;
    for (const plat::DirEntry& map : maps) {
        NumberedLevel level;
        if (std::sscanf(Zest::ToLowerCase(map.name).c_str(), "map%d-%d.map", &level.world, &level.number) != 2)
            continue;
        level.path = "DATA\\MAPS\\" + map.name;
        levels.push_back(level);
    }
    return true;
}

// The level's game screen as the level-loading screen makes it, for the
// current profile (made by the caller).
inline std::unique_ptr<Zest::cGame> LevelScreen(std::unique_ptr<gameapptest::TestGameApp>& app,
                                                const std::string& path, int world, int level)
{
    gCurrentProfile->world = world - 1;
    gCurrentProfile->level = level - 1;
    Zest::gLevelMapName = path;
    Zest::gIsBonusLevel = false;
    Zest::gIsFinalLevel = false;
    Zest::gIsWorldEnd = false;
    Zest::Widget* screen = Zest::CreateGameScreen(*app);
    auto* game = dynamic_cast<Zest::cGame*>(screen);
    if (game == nullptr)
        delete screen;
    app->mScreens[Zest::SLOT_GAME] = nullptr;
    return std::unique_ptr<Zest::cGame>(game);
}

// The hero's box on the screen: its bounds around its position, less the
// view's corner.
inline Zest::Rect HeroOnScreen(const Zest::cGame& game, const cInstance& hero)
{
    const float* view = game.mLevel->mView;
    const float left = hero.mPosition[0] + hero.mBounds[0] - view[0];
    const float top = hero.mPosition[1] + hero.mBounds[1] - view[1];
    const float right = hero.mPosition[0] + hero.mBounds[2] - view[0];
    const float bottom = hero.mPosition[1] + hero.mBounds[3] - view[1];
    return Zest::Rect(static_cast<int32_t>(std::floor(left)), static_cast<int32_t>(std::floor(top)),
                      static_cast<int32_t>(std::ceil(right - left)), static_cast<int32_t>(std::ceil(bottom - top)));
}

// 2-1's pool lies between x = -kPoolWall and kPoolWall, under the water
// line y = 0, its floor at y = 192.
constexpr float kPoolWall = 400.0f;

// The cat put still in 2-1's pool at the depth, 150 from the wall on the
// side (-1 the left, 1 the right); the name of that wall at that depth.
inline std::string PutInPool(cHero& hero, int side, float depth)
{
    hero.mPosition[0] = static_cast<float>(side) * (kPoolWall - 150.0f);
    hero.mPosition[1] = depth;
    hero.mVelocity[0] = 0.0f;
    hero.mVelocity[1] = 0.0f;
    return std::string(side < 0 ? "the left" : "the right") + " wall at depth " +
           std::to_string(static_cast<int>(depth));
}

class SampleTreeAppTest : public gameapptest::GameAppTest {
protected:
    void SetUp() override
    {
        GameAppTest::SetUp();
        // The game mounts the copy's "main.pak" in a layer of this test, so
        // later tests of the program do not read the tree's files through it.
        mPakBefore = FindPakInterface();
        mPak = std::make_unique<PakInterface>();
        RegisterPakInterface(mPak.get());
        ResetActorGlobals();
        RegisterActorTypes();
        RegisterEnemyTypes();
        RegisterMapTypes();
        Zest::RegisterGameScreens();
        plat::SetMessageBoxHandler([this](std::string_view text, std::string_view caption, uint32_t) {
            std::lock_guard<std::mutex> hold(mBoxLock);
            mBoxes.push_back(std::string(caption) + ": " + std::string(text));
            return 1;
        });
    }

    void TearDown() override
    {
        mApp.reset();
        gCurrentGame = nullptr;
        ResetActorGlobals();
        plat::SetMessageBoxHandler(nullptr);
        IniFreeCache();
        RegisterPakInterface(mPakBefore);
        mPak.reset();
        GameAppTest::TearDown();
    }

    // The tree copied into the test's folder and the game started on it as
    // the program starts: the layout file, the loading thread with the
    // manifest's groups, the first update.
    void BootTree(bool loadingThread = true)
    {
        ASSERT_NO_FATAL_FAILURE(CopyTree());
        Construct();
        Init();
        ASSERT_TRUE(LytDirectoryLoaded()) << "data\\resources.lyt";
        if (!loadingThread)
            return;
        RunLoadingThread();
        ASSERT_TRUE(Tick(1));
    }

    void CopyTree()
    {
        std::error_code error;
        std::filesystem::copy(SAMPLE_TREE_DIR, mTempDir,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        ASSERT_FALSE(error) << "copying " << SAMPLE_TREE_DIR << ": " << error.message();
        plat::ClearResolverCache();
    }

    std::vector<std::string> TakeBoxes()
    {
        std::lock_guard<std::mutex> hold(mBoxLock);
        std::vector<std::string> boxes;
        boxes.swap(mBoxes);
        return boxes;
    }

    void ExpectNoBoxes(const std::string& where)
    {
        for (const std::string& box : TakeBoxes())
            ADD_FAILURE() << where << ": message box " << box;
    }

    std::mutex mBoxLock;
    std::vector<std::string> mBoxes;
    PakInterface* mPakBefore = nullptr;
    std::unique_ptr<PakInterface> mPak;
};

// Tests that play the tree's levels: the level screen they hold goes
// before the application does.
class SampleTreeLevelTest : public SampleTreeAppTest {
protected:
    void TearDown() override
    {
        CloseLevel();
        SampleTreeAppTest::TearDown();
    }

    // The level's game screen, as it starts, held in place of the last one;
    // false when it cannot be made.
    bool OpenLevel(const NumberedLevel& level)
    {
        CloseLevel();
        mGame = LevelScreen(mApp, level.path, level.world, level.number);
        return mGame != nullptr;
    }
    void CloseLevel()
    {
        mGame.reset();
        gCurrentGame = nullptr;
    }

    // The tree booted, a player of the name made, and its numbered levels
    // listed.
    void BootForLevels(const char* player, std::vector<NumberedLevel>& levels)
    {
        ASSERT_NO_FATAL_FAILURE(BootTree());
        ASSERT_TRUE(AddProfile(player));
        ASSERT_TRUE(NumberedLevels(levels)) << "DATA\\MAPS";
    }

    // The level screen held, once the cat has come into the level (it
    // appears from its feet up) and the story before it, if any, is gone
    // through (Space goes on): its hero, or nullptr when either never
    // happened.
    cHero* EnterLevel()
    {
        auto* hero = dynamic_cast<cHero*>(mGame->mLevel->FindHero());
        if (hero == nullptr)
            return nullptr;
        for (int wait = 1; wait <= 3000 && (hero->mRespawning != 0 || mGame->IsStoryActive()); ++wait) {
            if (wait % 20 == 0)
                mGame->KeyDown(' ');
            if (wait % 20 == 10)
                mGame->KeyUp(' ');
            mGame->Update();
        }
        mGame->KeyUp(' ');
        return hero->mRespawning == 0 && !mGame->IsStoryActive() ? hero : nullptr;
    }

    std::unique_ptr<Zest::cGame> mGame;
};

} // namespace sampletreeapp
