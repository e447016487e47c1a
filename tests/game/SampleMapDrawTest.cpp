// The world map of the sample tree as a player sees it: opened after 2-1
// (the cat starts at 2-1 and walks to 2-2), then scrolled to the right end,
// to the left end and back. At every update every point in view, the flag
// of the current point and the cat must be drawn, and nothing but other
// points and the cat may be drawn over them. The layers draw their members
// in list order, so the order is read from the lists the level draws from.
// And the tooltip of each point, with the pointer on its badge, stands in
// its box over the point, clear of the badge and the pointer. The levels
// share the rule: their ground is never drawn over what stands on it.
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
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "media/archive/PakInterface.h"
#include "platform/files/Files.h"
#include "tests/game/GameAppFixture.h"
#include "tests/game/SampleTreeAppFixture.h"
#include "world/IniReader.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/level/ObjectGrid.h"
#include "world/objects/Proto.h"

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

class SampleMapDrawTest : public sampletreeapp::SampleTreeAppTest {
protected:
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

// The map drawn as the frame draws it, into a picture of the screen's size.
std::vector<uint32_t> DrawnMap(Zest::CMapMenu& map)
{
    Zest::MemoryImage image;
    image.Create(800, 600);
    Zest::Graphics g(&image);
    map.Draw(&g);
    const uint32_t* bits = image.GetBits();
    return std::vector<uint32_t>(bits, bits + 800 * 600);
}

TEST_F(SampleMapDrawTest, EachTooltipStandsInItsBoxAboveTheBadgeClearOfThePointer)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    Zest::CMapMenu* map = OpenMapAfter21();
    ASSERT_NE(map, nullptr);
    map->Update();
    for (cMapPoint* point : map->Points()) {
        char name[32];
        std::snprintf(name, sizeof name, "point %d-%d", point->mWorld + 1, point->mLevelIndex + 1);
        SCOPED_TRACE(name);
        const float centre[2] = {point->mPosition[0], 0.0f};
        SetCamera(*map->mLevel, centre);
        map->MouseMove(400, 590);
        ASSERT_EQ(map->mHoveredPoint, nullptr);
        const std::vector<uint32_t> plain = DrawnMap(*map);

        float screen[2];
        map->PointToScreen(*point, screen);
        const int32_t sx = static_cast<int32_t>(std::lround(screen[0]));
        const int32_t sy = static_cast<int32_t>(std::lround(screen[1]));
        int32_t tooltipHeight = 0;
        map->TooltipText(*point, tooltipHeight);
        // The hit box on the screen, and the badge as drawn while hovered.
        float min[2];
        float max[2];
        point->GetScaledBox(1.0f, min, max);
        const int32_t hitLeft = static_cast<int32_t>(std::ceil(min[0] - centre[0] + 400.0f));
        const int32_t hitTop = static_cast<int32_t>(std::ceil(min[1] + 300.0f));
        point->GetScaledBox(cMapPoint::kHoveredScale, min, max);
        const float badgeTop = min[1] + 300.0f;

        // The pointer in the badge's middle and at its top left corner.
        const int32_t pointers[2][2] = {{sx, sy + static_cast<int32_t>(point->mBoxOffset[1] + point->mSize[1] / 2)},
                                        {hitLeft, hitTop}};
        for (const auto& pointer : pointers) {
            map->MouseMove(pointer[0], pointer[1]);
            ASSERT_EQ(map->mHoveredPoint, point) << "pointer at " << pointer[0] << ", " << pointer[1];
            const std::vector<uint32_t> hovered = DrawnMap(*map);
            // What the hover changed outside the grown badge is the tooltip.
            int32_t drawn = 0;
            int32_t lowest = -1;
            int32_t outside = 0;
            for (int32_t y = 0; y < 600; ++y) {
                for (int32_t x = 0; x < 800; ++x) {
                    const size_t at = static_cast<size_t>(y) * 800 + static_cast<size_t>(x);
                    if (plain[at] == hovered[at])
                        continue;
                    const bool inBadge = float(x) + 1 > min[0] - centre[0] + 400.0f &&
                                         float(x) < max[0] - centre[0] + 400.0f && float(y) + 1 > badgeTop &&
                                         float(y) < max[1] + 300.0f;
                    if (inBadge)
                        continue;
                    ++drawn;
                    lowest = std::max(lowest, y);
                    // The tooltip's box, widened by the glyphs' outline.
                    if (x < sx - 60 - 2 || x >= sx + 60 + 2 || y < sy - tooltipHeight - 2 || y >= sy)
                        ++outside;
                }
            }
            EXPECT_GT(drawn, 0) << "no tooltip";
            EXPECT_LT(float(lowest), badgeTop) << "the tooltip runs down over the badge";
            EXPECT_LT(lowest, pointer[1]) << "the tooltip runs under the pointer";
            EXPECT_EQ(outside, 0) << "tooltip pixels outside its box";
        }
    }
}

// The levels' ground and platforms come into view and leave it as the
// camera follows the cat; wherever the view is, none of their pictures is
// drawn after an object of the player layer that it overlaps (the cat, the
// characters, the coins, the exit).
TEST_F(SampleMapDrawTest, NoPictureOfALevelIsDrawnOverWhatStandsOnIt)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Tom"));
    std::vector<plat::DirEntry> maps;
    ASSERT_TRUE(plat::FindFiles("DATA\\MAPS\\map*-*.map", maps));
    ASSERT_FALSE(maps.empty());
    for (const plat::DirEntry& file : maps) {
        const std::string path = "DATA\\MAPS\\" + file.name;
        SCOPED_TRACE(path);
        Zest::gLevelMapName = path;
        Zest::Widget* screen = Zest::CreateGameScreen(*mApp);
        auto* game = dynamic_cast<Zest::cGame*>(screen);
        ASSERT_NE(game, nullptr);
        cLevel& level = *game->mLevel;
        std::map<std::string, std::string> covered;  // what -> first camera x
        const float y = level.mCameraCentre[1];
        const float half = static_cast<float>(level.mWidth) / 2.0f;
        // Left to right, then back: pictures that left the view come back.
        for (int pass = 0; pass < 2; ++pass) {
            for (float x = -half; x <= half; x += 50.0f) {
                const float centre[2] = {pass == 0 ? x : -x, y};
                SetCamera(level, centre);
                const cLayer* player = level.FindPlayerLayer();
                ASSERT_NE(player, nullptr);
                const cPtrArray<cInstance>& members = player->mMembers;
                for (uint32_t i = 0; i < members.count; ++i) {
                    const cInstance* object = members.items[i];
                    if (object == nullptr || object->mProto == nullptr || object->mProto->mType == kPlainObjectType)
                        continue;
                    for (uint32_t j = i + 1; j < members.count; ++j) {
                        const cInstance* picture = members.items[j];
                        if (picture != nullptr && picture->mProto != nullptr &&
                            picture->mProto->mType == kPlainObjectType &&
                            OwnBoxOnScreen(level, *picture).Meets(OwnBoxOnScreen(level, *object))) {
                            covered.emplace("an object of type " + std::to_string(object->mProto->mType),
                                            std::to_string(int(centre[0])));
                        }
                    }
                }
            }
        }
        for (const auto& [what, where] : covered)
            ADD_FAILURE() << what << " is drawn under a picture (camera x " << where << ")";
        mApp->mScreens[Zest::SLOT_GAME] = nullptr;
        delete screen;
        gCurrentGame = nullptr;
    }
}

} // namespace
