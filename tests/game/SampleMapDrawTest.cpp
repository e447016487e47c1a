// The world map of the sample tree as a player sees it: opened after 2-1
// (the cat starts at 2-1 and walks to 2-2), then scrolled to the right end,
// to the left end and back. At every update every point in view, the flag
// of the current point and the cat must be drawn, and nothing but other
// points and the cat may be drawn over them. The layers draw their members
// in list order, so the order is read from the lists the level draws from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "enemies/EnemyTypes.h"
#include "game/map/MapHero.h"
#include "game/map/MapMenu.h"
#include "game/map/MapPoint.h"
#include "game/map/MapTypes.h"
#include "game/play/Game.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "media/PakInterface.h"
#include "tests/game/GameAppFixture.h"
#include "world/IniReader.h"
#include "world/Layer.h"
#include "world/Level.h"
#include "world/ObjectFlags.h"

namespace {

// A box on the screen: left, top, right, bottom.
struct MapScreenBox {
    float min[2] = {0, 0};
    float max[2] = {0, 0};

    bool Meets(const MapScreenBox& other) const
    {
        return min[0] < other.max[0] && other.min[0] < max[0] && min[1] < other.max[1] && other.min[1] < max[1];
    }
    void Join(const MapScreenBox& other)
    {
        for (int axis = 0; axis < 2; ++axis) {
            min[axis] = std::min(min[axis], other.min[axis]);
            max[axis] = std::max(max[axis], other.max[axis]);
        }
    }
};

// A rectangle relative to an object's position, on the screen as the
// object's layer places it.
MapScreenBox OnMapScreen(const cLevel& level, const cInstance& object, const float offset[2], const float size[2])
{
    MapScreenBox box;
    for (int axis = 0; axis < 2; ++axis) {
        const float parallax = object.mLayer != nullptr ? object.mLayer->mParallax[axis] : 1.0f;
        box.min[axis] = object.mPosition[axis] + offset[axis] - parallax * level.mCameraCentre[axis] +
                        static_cast<float>(level.mScreenSize[axis]) / 2.0f;
        box.max[axis] = box.min[axis] + size[axis];
    }
    return box;
}

MapScreenBox OwnBoxOnScreen(const cLevel& level, const cInstance& object)
{
    return OnMapScreen(level, object, object.mBoxOffset, object.mSize);
}

// What a point draws: its badge and, when current, the flag's pole and the
// flag.
MapScreenBox PointOnScreen(const cLevel& level, const cMapPoint& point)
{
    MapScreenBox box = OwnBoxOnScreen(level, point);
    if (point.mIsCurrent != 0 && point.mPreset != nullptr) {
        const cAnimation& stock = point.mPreset->mAnimations[kMapPointFlagStock];
        if (stock.image != nullptr) {
            const float offset[2] = {float(stock.frameOffset[0]), float(stock.frameOffset[1])};
            const float size[2] = {float(stock.image->GetCelWidth()), float(stock.image->GetCelHeight())};
            box.Join(OnMapScreen(level, point, offset, size));
        }
        box.Join(OnMapScreen(level, point, point.mFlagOffset, point.mFlagSize));
    }
    return box;
}

class SampleMapDrawTest : public gameapptest::GameAppTest {
protected:
    void SetUp() override
    {
        GameAppTest::SetUp();
#ifndef SAMPLE_TREE_DIR
        GTEST_SKIP() << "built without the sample tree (SAMPLE_TREE_DIR)";
#endif
        // A layer of this test's own for the copy's "main.pak".
        mPakBefore = FindPakInterface();
        mPak = std::make_unique<PakInterface>();
        RegisterPakInterface(mPak.get());
        ResetActorGlobals();
        RegisterActorTypes();
        RegisterEnemyTypes();
        RegisterMapTypes();
        Zest::RegisterGameScreens();
    }

    void TearDown() override
    {
        mApp.reset();
        gCurrentGame = nullptr;
        ResetActorGlobals();
        IniFreeCache();
        if (mPak != nullptr)
            RegisterPakInterface(mPakBefore);
        mPak.reset();
        GameAppTest::TearDown();
    }

    // The tree copied into the test's folder, the game started on it.
    void BootTree()
    {
#ifdef SAMPLE_TREE_DIR
        std::error_code error;
        std::filesystem::copy(SAMPLE_TREE_DIR, mTempDir,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        ASSERT_FALSE(error) << "copying " << SAMPLE_TREE_DIR << ": " << error.message();
#endif
        plat::ClearResolverCache();
        Construct();
        Init();
        RunLoadingThread();
        ASSERT_TRUE(Tick(1));
    }

    // The map of a player who has just finished 2-1, with the fade done.
    Zest::CMapMenu* OpenMapAfter21()
    {
        EXPECT_TRUE(AddProfile("Tom"));
        cProfile& profile = *gCurrentProfile;
        profile.world = 1;
        profile.level = 1;
        profile.maxWorld = 1;
        profile.maxLevel = 1;
        Zest::SwitchScreen(Zest::SLOT_MAP, mApp.get(), Zest::SLOT_MAP);
        auto* map = dynamic_cast<Zest::CMapMenu*>(Screen(Zest::SLOT_MAP));
        mApp->mFade->mState = Zest::FADE_DONE;
        mApp->mFade->mTo = -1;
        Zest::gFadeAlpha = 0;
        return map;
    }

    // Notes what is missing or covered in the map as the level would draw it
    // now; each fault once, with the first camera x it was seen at.
    void CheckDrawn(const Zest::CMapMenu& map, const char* phase)
    {
        const cLevel& level = *map.mLevel;
        std::vector<const cInstance*> order;
        for (uint32_t l = 0; l < level.mLayers.count; ++l) {
            const cLayer* layer = level.mLayers.items[l];
            for (uint32_t m = 0; layer != nullptr && m < layer->mMembers.count; ++m) {
                const cInstance* member = layer->mMembers.items[m];
                if (member != nullptr && (member->mState & kStateEnabled) != 0)
                    order.push_back(member);
            }
        }
        MapScreenBox screen;
        screen.max[0] = static_cast<float>(level.mScreenSize[0]);
        screen.max[1] = static_cast<float>(level.mScreenSize[1]);

        std::vector<std::pair<std::string, MapScreenBox>> wanted;
        std::vector<const cInstance*> wantedObjects;
        for (const cMapPoint* point : map.Points()) {
            char name[32];
            std::snprintf(name, sizeof name, "point %d-%d", point->mWorld + 1, point->mLevelIndex + 1);
            wanted.emplace_back(std::string(name) + (point->mIsCurrent != 0 ? " with its flag" : ""),
                                PointOnScreen(level, *point));
            wantedObjects.push_back(point);
        }
        // The cat joins the level at the end of the update after it is
        // spawned.
        const cMapHero* hero = map.mMapHero;
        bool joining = false;
        for (uint32_t s = 0; hero != nullptr && s < level.mSpawnList.count; ++s)
            joining = joining || level.mSpawnList.items[s] == hero;
        if (hero != nullptr && !joining && !hero->IsGone()) {
            wanted.emplace_back("the cat", OwnBoxOnScreen(level, *hero));
            wantedObjects.push_back(hero);
        }
        auto isWanted = [&](const cInstance* object) {
            return std::find(wantedObjects.begin(), wantedObjects.end(), object) != wantedObjects.end();
        };

        for (size_t w = 0; w < wanted.size(); ++w) {
            const auto& [name, box] = wanted[w];
            if (!box.Meets(screen))
                continue;
            const auto at = std::find(order.begin(), order.end(), wantedObjects[w]);
            if (at == order.end()) {
                Note(name + " is not drawn", phase, level);
                continue;
            }
            for (auto later = at + 1; later != order.end(); ++later) {
                if (!isWanted(*later) && OwnBoxOnScreen(level, **later).Meets(box))
                    Note(name + " is drawn over by an object of the " + (*later)->mLayer->mName + " layer", phase,
                         level);
            }
        }
    }

    void Note(const std::string& fault, const char* phase, const cLevel& level)
    {
        if (mFaults.count(fault) == 0)
            mFaults[fault] = std::string(phase) + ", camera x " + std::to_string(int(level.mCameraCentre[0]));
    }

    // Updates the map until done holds (checked after each update), at most
    // limit updates, checking what is drawn after each.
    template <class Done>
    bool RunChecked(Zest::CMapMenu* map, const char* phase, Done done, int limit)
    {
        for (int n = 0; n < limit; ++n) {
            map->Update();
            CheckDrawn(*map, phase);
            if (done())
                return true;
        }
        return false;
    }

    PakInterface* mPakBefore = nullptr;
    std::unique_ptr<PakInterface> mPak;
    std::map<std::string, std::string> mFaults;  // fault -> where first seen
};

TEST_F(SampleMapDrawTest, EveryPointTheFlagAndTheCatAreDrawnWhereverTheViewIs)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    Zest::CMapMenu* map = OpenMapAfter21();
    ASSERT_NE(map, nullptr);
    ASSERT_GE(map->Points().size(), 6u);
    CheckDrawn(*map, "opened");

    // The cat comes into view at 2-1 and walks to 2-2, the current point.
    const cMapPoint* current = map->mCurrentPoint;
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->mWorld, 1);
    EXPECT_EQ(current->mLevelIndex, 1);
    auto arrived = [&] {
        const cMapHero* hero = map->mMapHero;
        return hero != nullptr && !hero->IsAppearing() && !hero->IsWalking();
    };
    ASSERT_TRUE(RunChecked(map, "the cat's walk", arrived, 1500));
    EXPECT_NEAR(map->mMapHero->mPosition[0], current->mPosition[0], 1.0f);

    // The whole width, both ways, and once more to the right: pictures that
    // left the view come back into it.
    const std::pair<int32_t, const char*> sweeps[] = {
        {790, "scrolling right"}, {10, "scrolling left"}, {790, "scrolling right again"}};
    for (const auto& [mouseX, phase] : sweeps) {
        map->MouseMove(mouseX, 300);
        const float end = mouseX > 400 ? map->ScrollRight() : map->ScrollLeft();
        // The scroll eases in for ever over its last pixels.
        auto atEnd = [&] { return std::fabs(map->mLevel->mCameraCentre[0] - end) < 2.5f; };
        EXPECT_TRUE(RunChecked(map, phase, atEnd, 2000)) << phase << " ends at " << map->mCameraX;
    }

    for (const auto& [fault, where] : mFaults)
        ADD_FAILURE() << fault << " (" << where << ")";
}

} // namespace
