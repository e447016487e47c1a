// The walls of the sample tree's levels, read back as the game reads them:
// every solid collision line that stands at the drawn ground lies on the
// ground's edge (the pictures of the layers under the cat's, by their
// rectangles), and the cat, against a wall on foot or swimming against
// either wall of the pool of 2-1, shows nothing of its picture inside the
// rock and stops where its picture meets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/hero/Hero.h"
#include "game/play/Game.h"
#include "media/images/MemoryImage.h"
#include "platform/files/Files.h"
#include "platform/window/VirtualKeys.h"
#include "tests/game/DrawnPicture.h"
#include "tests/game/SampleTreeAppFixture.h"
#include "tests/world/QuadRecorder.h"
#include "world/collision/CollisionLine.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/Instance.h"
#include "world/objects/Proto.h"

namespace samplewalls {

// The ground as drawn: the rectangles of the pictures in the layers that
// move with the level and draw before the cat's ("player"), in world units.
// As rock, only what a solid outline closes: a platform's picture, topped
// by a line one jumps through from below, is left out, and so is a picture
// in the open air (the beam a rope ladder hangs from).
struct Ground {
    struct Box {
        float left, top, right, bottom;
    };
    std::vector<Box> boxes;

    enum Kind { kEverything, kRockOnly };

    explicit Ground(const cLevel& level, Kind kind = kEverything)
    {
        std::vector<const cLayer*> under;
        for (uint32_t k = 0; k < level.mLayers.count; ++k) {
            const cLayer* layer = level.mLayers.items[k];
            if (layer == nullptr)
                continue;
            if (std::strcmp(layer->mName, "player") == 0)
                break;
            if (layer->mParallax[0] == 1.0f && layer->mParallax[1] == 1.0f)
                under.push_back(layer);
        }
        for (uint32_t i = 0; i < level.mObjects.count; ++i) {
            const cInstance* object = level.mObjects.items[i];
            if (object == nullptr || object->mProto == nullptr || object->mProto->mImage == nullptr ||
                std::find(under.begin(), under.end(), object->mLayer) == under.end()) {
                continue;
            }
            const float left = object->mPosition[0] + object->mBoxOffset[0];
            const float top = object->mPosition[1] + object->mBoxOffset[1];
            const Box box{left, top, left + object->mSize[0], top + object->mSize[1]};
            if (kind == kRockOnly && (OneWayTop(level, box) || !InsideSolidOutline(level, (box.left + box.right) / 2.0f,
                                                                                    (box.top + box.bottom) / 2.0f)))
                continue;
            boxes.push_back(box);
        }
    }

    // Whether the point lies inside the solid lines that outline the
    // ground: a ray from it to the right crosses them an odd number of
    // times. The walls at the level's sides, from its top to its bottom,
    // outline nothing (a block's own side may lie along them).
    static bool InsideSolidOutline(const cLevel& level, float x, float y)
    {
        const auto halfWidth = static_cast<float>(level.mWidth / 2);
        const auto halfHeight = static_cast<float>(level.mHeight / 2);
        bool inside = false;
        for (const cCollisionLine& line : level.mCollisionGrid.mLines) {
            const bool sideWall = line.x1 == line.x2 && std::fabs(line.x1) == halfWidth &&
                                  std::min(line.y1, line.y2) == -halfHeight && std::max(line.y1, line.y2) == halfHeight;
            if ((line.flags & kLineSolid) == 0 || sideWall || (line.y1 > y) == (line.y2 > y))
                continue;
            const float crossing = line.x1 + (y - line.y1) * (line.x2 - line.x1) / (line.y2 - line.y1);
            if (crossing > x)
                inside = !inside;
        }
        return inside;
    }

    static bool OneWayTop(const cLevel& level, const Box& box)
    {
        for (const cCollisionLine& line : level.mCollisionGrid.mLines) {
            if ((line.flags & kLineSolid) == 0 && line.y1 == box.top && line.y2 == box.top &&
                std::min(line.x1, line.x2) < box.right && std::max(line.x1, line.x2) > box.left) {
                return true;
            }
        }
        return false;
    }

    bool At(float x, float y) const
    {
        for (const Box& box : boxes) {
            if (x >= box.left && x < box.right && y >= box.top && y < box.bottom)
                return true;
        }
        return false;
    }

    // More than margin units inside the ground every way.
    bool Deep(float x, float y, float margin) const
    {
        return At(x, y) && At(x - margin, y) && At(x + margin, y) && At(x, y - margin) && At(x, y + margin);
    }
};

std::string Point(float x, float y)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", static_cast<double>(x), static_cast<double>(y));
    return text;
}

// A line along the level's left or right edge or its top or bottom: the
// level's bounds, which stand at no ground.
bool OnLevelBounds(const cLevel& level, const cCollisionLine& line)
{
    const auto halfWidth = static_cast<float>(level.mWidth / 2);
    const auto halfHeight = static_cast<float>(level.mHeight / 2);
    for (const float x : {-halfWidth, halfWidth}) {
        if (line.x1 == x && line.x2 == x)
            return true;
    }
    for (const float y : {-halfHeight, halfHeight}) {
        if (line.y1 == y && line.y2 == y)
            return true;
    }
    return false;
}

// What a wall may lie off the drawn ground's edge, in world units.
constexpr float kEdgeSlack = 2.0f;

// The cat's picture in one frame as the level draws it: every pixel of it
// that is opaque, handed on in world units. Fails the test when the
// picture has no pixels to read.
template <class Visit>
void CatPixels(cLevel& level, const cHero& hero, Visit visit)
{
    worldtest::LevelFrame frame;
    level.Draw(0, 0);
    Zest::Image* picture = hero.mPlayer.mAnimation != nullptr ? hero.mPlayer.mAnimation->image : nullptr;
    auto* pixels = dynamic_cast<Zest::MemoryImage*>(picture);
    ASSERT_NE(pixels, nullptr) << "the cat's picture has no pixels to read";
    for (const worldtest::QuadCall& quad : frame.mTarget.mQuads) {
        if (quad.image == picture) {
            drawnpicture::OpaquePixels(quad, *pixels,
                                       [&](float x, float y) { visit(x + level.mView[0], y + level.mView[1]); });
        }
    }
}

// A pixel of the cat's picture at (x, y) more than kEdgeSlack inside the
// rock: a failure, up to three of them.
void ExpectOutOfRock(const Ground& rock, const std::string& where, int update, const cHero& hero, float x, float y,
                     int& faults)
{
    if (!rock.Deep(x, y, kEdgeSlack) || faults >= 3)
        return;
    ADD_FAILURE() << where << ", after " << update << " updates: the cat at "
                  << Point(hero.mPosition[0], hero.mPosition[1]) << " shows its picture inside the rock at "
                  << Point(x, y);
    ++faults;
}

class SampleWallsTest : public sampletreeapp::SampleTreeLevelTest {};

// Every level: along every solid line, the nearest edge of the drawn ground
// across it lies within 2 units of it. Lines with ground on both sides for
// 24 units (where two blocks meet) or with none near them, and the level's
// own bounds, stand at no edge and are left alone.
TEST_F(SampleWallsTest, EverySolidLineLiesOnTheEdgeOfTheDrawnGround)
{
    std::vector<sampletreeapp::NumberedLevel> levels;
    ASSERT_NO_FATAL_FAILURE(BootForLevels("Walls", levels));
    int edges = 0;
    for (const sampletreeapp::NumberedLevel& numbered : levels) {
        const std::string& path = numbered.path;
        ASSERT_TRUE(OpenLevel(numbered)) << path;
        const Ground ground(*mGame->mLevel);
        ASSERT_FALSE(ground.boxes.empty()) << path << " draws no ground";
        for (const cCollisionLine& line : mGame->mLevel->mCollisionGrid.mLines) {
            if ((line.flags & kLineSolid) == 0 || OnLevelBounds(*mGame->mLevel, line))
                continue;
            const float dx = line.x2 - line.x1;
            const float dy = line.y2 - line.y1;
            const float length = std::sqrt(dx * dx + dy * dy);
            if (length < 8.0f)
                continue;
            const float along[2] = {dx / length, dy / length};
            const float across[2] = {-along[1], along[0]};
            int faults = 0;
            for (float s = 2.0f; s <= length - 2.0f && faults == 0; s += 4.0f) {
                const float x = line.x1 + along[0] * s;
                const float y = line.y1 + along[1] * s;
                // The ground across the line, a unit apart, from -24.5 to
                // 24.5 units; an edge lies between two that differ.
                constexpr int kReach = 24;
                bool previous = ground.At(x - across[0] * (kReach + 0.5f), y - across[1] * (kReach + 0.5f));
                float nearest = 1e9f;
                for (int step = -kReach; step <= kReach; ++step) {
                    const float d = static_cast<float>(step) + 0.5f;
                    const bool here = ground.At(x + across[0] * d, y + across[1] * d);
                    if (here != previous)
                        nearest = std::min(nearest, std::fabs(d - 0.5f));
                    previous = here;
                }
                if (nearest > static_cast<float>(kReach))
                    continue;
                ++edges;
                if (nearest > kEdgeSlack) {
                    ADD_FAILURE() << path << ": the solid line " << Point(line.x1, line.y1) << " - "
                                  << Point(line.x2, line.y2) << " lies " << nearest
                                  << " units off the drawn ground's edge at " << Point(x, y);
                    ++faults;
                }
            }
        }
        CloseLevel();
        ExpectNoBoxes(path);
    }
    EXPECT_GT(edges, 0) << "no solid line stands at the drawn ground";
}

// A wall the cat can walk up to: a solid line straight up and down with
// rock on one side and, on the other, open air down to a floor.
struct FootWall {
    float x = 0;      // the rock's face
    float floor = 0;  // the floor in front of it
    int open = 0;     // +1: the air is right of the face, -1: left of it
    float room = 0;   // open floor in front of it, up to kFootRoom
};

constexpr float kFootRoom = 400.0f;

std::vector<FootWall> WallsOnFoot(const cLevel& level, const Ground& rock)
{
    std::vector<FootWall> walls;
    for (const cCollisionLine& line : level.mCollisionGrid.mLines) {
        if ((line.flags & kLineSolid) == 0 || line.x1 != line.x2 || OnLevelBounds(level, line))
            continue;
        const float top = std::min(line.y1, line.y2);
        const float bottom = std::max(line.y1, line.y2);
        for (const int open : {-1, 1}) {
            FootWall wall;
            wall.x = line.x1;
            wall.open = open;
            const float inAir = wall.x + static_cast<float>(open);
            const float inRock = wall.x - static_cast<float>(open);
            // The floor: the highest rock in front of the face between the
            // line's ends.
            wall.floor = 1e9f;
            for (const Ground::Box& box : rock.boxes) {
                if (inAir >= box.left && inAir < box.right && box.top > top && box.top <= bottom)
                    wall.floor = std::min(wall.floor, box.top);
            }
            if (wall.floor == 1e9f || !rock.At(inRock, wall.floor - 4.0f) || rock.At(inAir, wall.floor - 4.0f))
                continue;
            while (wall.room < kFootRoom &&
                   !rock.At(wall.x + static_cast<float>(open) * (wall.room + 1.0f), wall.floor - 24.0f)) {
                wall.room += 1.0f;
            }
            const bool known = std::any_of(walls.begin(), walls.end(), [&](const FootWall& other) {
                return other.x == wall.x && other.floor == wall.floor && other.open == wall.open;
            });
            if (!known)
                walls.push_back(wall);
        }
    }
    return walls;
}

// What the cat's picture may stop short of a wall it stands against, in
// world units: its whiskers touch the rock, its head is a few units off.
constexpr float kShortSlack = 4.0f;

// Every level, every wall the cat can walk up to: from the floor in front
// of it the cat runs against it and presses on, stands there through its
// idle animations, turns away and comes back, and jumps and jumps again
// against it. In no
// frame does an opaque pixel of its picture lie more than 2 units inside
// the rock, and while it stands on the floor at the wall, its picture comes
// within 4 units of the rock's face: what collides is what is drawn. Walls
// the cat meets only swimming are the pool test's.
TEST_F(SampleWallsTest, TheCatOnFootAgainstAWallStaysOutOfTheRockAndMeetsIt)
{
    std::vector<sampletreeapp::NumberedLevel> levels;
    ASSERT_NO_FATAL_FAILURE(BootForLevels("Walls", levels));
    // What the player does, in turn: run against the wall and press on,
    // stand there through the idle animations (a frame of them lasts a
    // tenth of a second at least), turn away and come back, then jump and
    // jump again against it.
    enum Keys { kNone, kTowards, kAway };
    struct Step {
        int updates;
        Keys keys;
        bool jumps;
        int checkEvery;
    };
    constexpr Step kSteps[] = {{200, kTowards, false, 1}, {800, kNone, false, 5}, {12, kAway, false, 1},
                               {60, kTowards, false, 1},  {240, kTowards, true, 1}};
    int walls = 0;
    for (const sampletreeapp::NumberedLevel& numbered : levels) {
        const std::string& path = numbered.path;
        ASSERT_TRUE(OpenLevel(numbered)) << path;
        const std::vector<FootWall> found = WallsOnFoot(*mGame->mLevel, Ground(*mGame->mLevel, Ground::kRockOnly));
        for (const FootWall& wall : found) {
            // Each wall in a level of its own, as it starts.
            ASSERT_TRUE(OpenLevel(numbered)) << path;
            cLevel& level = *mGame->mLevel;
            const Ground rock(level, Ground::kRockOnly);
            // The cat comes into the level first, then it is put on the
            // floor in front of the wall.
            cHero* hero = EnterLevel();
            ASSERT_NE(hero, nullptr) << path << ": the cat never came into the level, or the story never ended";
            const std::string where = path + ": the wall at x = " + std::to_string(static_cast<int>(wall.x)) +
                                      " on the floor at y = " + std::to_string(static_cast<int>(wall.floor)) +
                                      (wall.open > 0 ? ", from its right" : ", from its left");
            // A bite of a dog near the wall throws the cat about as it
            // would, but never ends its life (the typed code that keeps its
            // health): rolling over as it dies is no walk against a wall.
            gGodMode = 1;
            const float open = static_cast<float>(wall.open);
            hero->mPosition[0] = wall.x + open * std::min(150.0f, wall.room / 2.0f);
            hero->mPosition[1] = wall.floor;
            hero->mVelocity[0] = 0.0f;
            hero->mVelocity[1] = 0.0f;
            const int towards = wall.open > 0 ? plat::VK_LEFT_ : plat::VK_RIGHT_;
            const int away = wall.open > 0 ? plat::VK_RIGHT_ : plat::VK_LEFT_;
            bool swam = false;
            bool reached = false;
            int atWall = 0;
            int faults = 0;
            int update = 0;
            for (const Step& step : kSteps) {
                mGame->KeyUp(towards);
                mGame->KeyUp(away);
                if (step.keys != kNone)
                    mGame->KeyDown(step.keys == kTowards ? towards : away);
                for (int k = 1; k <= step.updates && !swam; ++k) {
                    ++update;
                    // A jump, and a second one near its top, every 80
                    // updates.
                    if (step.jumps && (k % 80 == 1 || k % 80 == 31))
                        mGame->KeyDown(' ');
                    if (step.jumps && (k % 80 == 21 || k % 80 == 51))
                        mGame->KeyUp(' ');
                    mGame->Update();
                    swam = hero->mSwimming != 0;
                    if (k % step.checkEvery != 0)
                        continue;
                    const float boxEdge = hero->mPosition[0] + hero->mCollisionOffset[0] +
                                          (wall.open < 0 ? hero->mCollisionSize[0] : 0.0f);
                    const bool touching = std::fabs(boxEdge - wall.x) <= 1.0f;
                    reached = reached || touching;
                    // How far the picture reaches past the face into the
                    // rock's side (negative: short of it); none while the
                    // cat blinks unseen.
                    bool seen = false;
                    float reach = 0.0f;
                    CatPixels(level, *hero, [&](float x, float y) {
                        reach = seen ? std::max(reach, (wall.x - x) * open) : (wall.x - x) * open;
                        seen = true;
                        ExpectOutOfRock(rock, where, update, *hero, x, y, faults);
                    });
                    if (HasFatalFailure())
                        return;
                    if (!seen || !touching || step.keys == kAway || step.jumps || hero->mGroundlessTicks != 0)
                        continue;
                    ++atWall;
                    if (reach < -kShortSlack && faults < 3) {
                        ADD_FAILURE() << where << ", after " << update << " updates: the cat at "
                                      << Point(hero->mPosition[0], hero->mPosition[1])
                                      << " stands against the wall with its picture " << -reach
                                      << " units short of it";
                        ++faults;
                    }
                }
                mGame->KeyUp(' ');
            }
            mGame->KeyUp(away);
            mGame->KeyUp(towards);
            if (swam)
                continue;
            ++walls;
            EXPECT_TRUE(reached) << where << ": the cat never came to the wall";
            EXPECT_GT(atWall, 0) << where << ": the cat never stood at the wall";
        }
        CloseLevel();
        ExpectNoBoxes(path);
    }
    EXPECT_GT(walls, 0) << "no wall the cat walks up to";
}

// The cat swims from the middle of the pool of 2-1 against its left wall,
// then against its right one, near the surface, half way down and near the
// floor, pressing on for a while and then floating there: in no frame does
// an opaque pixel of its picture lie more than 2 units inside the rock.
TEST_F(SampleWallsTest, TheCatSwimmingAgainstAPoolWallStaysOutOfTheRock)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Walls"));
    mGame = sampletreeapp::LevelScreen(mApp, "DATA\\MAPS\\map2-1.map", 2, 1);
    ASSERT_NE(mGame, nullptr);
    cLevel& level = *mGame->mLevel;
    auto* hero = dynamic_cast<cHero*>(level.FindHero());
    ASSERT_NE(hero, nullptr);
    const Ground ground(level);
    using sampletreeapp::kPoolWall;
    constexpr int kPressing = 300;
    constexpr int kFloating = 100;
    for (const float depth : {24.0f, 100.0f, 188.0f}) {
        for (const int side : {-1, 1}) {
            const std::string where = sampletreeapp::PutInPool(*hero, side, depth);
            const int key = side < 0 ? plat::VK_LEFT_ : plat::VK_RIGHT_;
            mGame->KeyDown(key);
            bool reached = false;
            int swum = 0;
            int faults = 0;
            for (int update = 1; update <= kPressing + kFloating && faults < 3; ++update) {
                if (update == kPressing + 1)
                    mGame->KeyUp(key);
                mGame->Update();
                if (hero->mSwimming == 0)
                    continue;
                ++swum;
                const float boxEdge = hero->mPosition[0] + hero->mCollisionOffset[0] +
                                      (side > 0 ? hero->mCollisionSize[0] : 0.0f);
                reached = reached || std::fabs(boxEdge - static_cast<float>(side) * kPoolWall) <= 1.0f;
                CatPixels(level, *hero,
                          [&](float x, float y) { ExpectOutOfRock(ground, where, update, *hero, x, y, faults); });
                if (HasFatalFailure())
                    return;
            }
            mGame->KeyUp(key);
            EXPECT_GT(swum, 0) << where << ": the cat did not swim";
            EXPECT_TRUE(reached) << where << ": the cat never came to the wall";
        }
    }
}

} // namespace samplewalls
