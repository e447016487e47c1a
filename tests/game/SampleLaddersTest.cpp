// The rope ladders of the sample tree's levels, used as a player uses them:
// the cat standing on the floor under a ladder jumps, with a tap of the key
// or a full press, takes hold of it, climbs to its top with the up key and
// jumps off onto the ground that the ladder leads up to. A ladder hung
// where the cat's hands never come (too near a wall for the cat's box, too
// high over the floor), or one whose top leads nowhere, shows here.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actors/Stair.h"
#include "actors/hero/Hero.h"
#include "game/play/Game.h"
#include "media/images/MemoryImage.h"
#include "platform/window/VirtualKeys.h"
#include "tests/game/SampleTreeAppFixture.h"
#include "world/collision/CollisionLine.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/Folder.h"
#include "world/objects/Instance.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/Proto.h"

namespace sampleladders {

// A hanging stair of a level: its first segment (the anchor) by its place in
// the level's object list, which is the same at every load of the level.
struct Ladder {
    sampletreeapp::NumberedLevel level;
    uint32_t anchorIndex = 0;
    float x = 0.0f;       // the anchor's centre
    float top = 0.0f;     // the anchor's centre y
    float bottom = 0.0f;  // the last segment's centre y
    float floor = 0.0f;   // the nearest ground line under the last segment
    bool hasFloor = false;
};

// The anchors of the level's hanging stairs (rope ladders and rigid ones);
// bridges are walked, not climbed.
std::vector<Ladder> LaddersOf(const cLevel& level, const sampletreeapp::NumberedLevel& numbered)
{
    std::vector<Ladder> ladders;
    for (uint32_t i = 0; i < level.mObjects.count; ++i) {
        cInstance* object = level.mObjects.items[i];
        if (object == nullptr || object->mProto == nullptr || object->mProto->mType != cStair::kTypeId)
            continue;
        const auto* stair = dynamic_cast<const cStair*>(object);
        const cFolder* folder = object->mParent;
        if (stair == nullptr || folder == nullptr || folder->mChildren.count < 2 ||
            folder->mChildren.items[0] != object || (stair->mFlags & cStair::kHanging) == 0) {
            continue;
        }
        Ladder ladder;
        ladder.level = numbered;
        ladder.anchorIndex = i;
        float centre[2];
        object->GetCentre(centre);
        ladder.x = centre[0];
        ladder.top = centre[1];
        folder->mChildren.items[folder->mChildren.count - 1]->GetCentre(centre);
        ladder.bottom = centre[1];
        for (const cCollisionLine& line : level.mCollisionGrid.mLines) {
            if (line.y1 != line.y2 || line.y1 <= ladder.bottom || std::fmin(line.x1, line.x2) >= ladder.x ||
                std::fmax(line.x1, line.x2) <= ladder.x) {
                continue;
            }
            if (!ladder.hasFloor || line.y1 < ladder.floor)
                ladder.floor = line.y1;
            ladder.hasFloor = true;
        }
        ladders.push_back(ladder);
    }
    return ladders;
}

// Whether a picture of the level that moves with it (not the sky) has an
// opaque texel at the point: a tiled one repeats from the level's origin, any
// other is stretched over its box.
bool PictureOpaqueAt(const cLevel& level, float x, float y)
{
    for (uint32_t i = 0; i < level.mObjects.count; ++i) {
        const cInstance* object = level.mObjects.items[i];
        if (object == nullptr || object->mProto == nullptr || object->mProto->mType != kPlainObjectType ||
            object->mLayer == nullptr || object->mLayer->mParallax[0] != 1.0f ||
            object->mLayer->mParallax[1] != 1.0f) {
            continue;
        }
        auto* picture = dynamic_cast<Zest::MemoryImage*>(object->mProto->mImage);
        if (picture == nullptr || picture->GetBits() == nullptr)
            continue;
        const float left = object->mPosition[0] + object->mBoxOffset[0];
        const float top = object->mPosition[1] + object->mBoxOffset[1];
        if (x < left || y < top || x >= left + object->mSize[0] || y >= top + object->mSize[1])
            continue;
        const int32_t width = picture->GetCelWidth();
        const int32_t height = picture->GetCelHeight();
        int32_t u = 0;
        int32_t v = 0;
        if ((object->mProto->mFlags & kProtoTiled) != 0) {
            u = static_cast<int32_t>(std::floor(x)) % width;
            v = static_cast<int32_t>(std::floor(y)) % height;
            u += u < 0 ? width : 0;
            v += v < 0 ? height : 0;
        } else {
            u = static_cast<int32_t>((x - left) / object->mSize[0] * static_cast<float>(width));
            v = static_cast<int32_t>((y - top) / object->mSize[1] * static_cast<float>(height));
        }
        if ((picture->GetBits()[static_cast<size_t>(v) * static_cast<size_t>(picture->mWidth) +
                                static_cast<size_t>(u)] >> 24) >= 128) {
            return true;
        }
    }
    return false;
}

std::string Where(const Ladder& ladder)
{
    std::ostringstream text;
    text << ladder.level.path << ": the ladder hanging at x = " << ladder.x << " from y = " << ladder.top
         << " to " << ladder.bottom;
    return text.str();
}

class SampleLaddersTest : public sampletreeapp::SampleTreeLevelTest {
protected:
    // The level started afresh, the cat come into it and the story before
    // it, if any, gone through (Space goes on).
    cHero* StartLevel(const sampletreeapp::NumberedLevel& level)
    {
        if (!OpenLevel(level))
            return nullptr;
        // An enemy near a ladder bites and throws the cat as it would, but
        // never ends its life (the typed code that keeps its health).
        gGodMode = 1;
        return EnterLevel();
    }

    static bool Holds(const cHero& hero, const cFolder* ladder)
    {
        return hero.mRideHeld != 0 && hero.mSeated != 0 && hero.mRide != nullptr && hero.mRide->mParent == ladder;
    }
};

TEST_F(SampleLaddersTest, TheCatJumpsOntoEveryLadderFromTheFloorClimbsToItsTopAndStepsOffOntoTheGroundThere)
{
    std::vector<sampletreeapp::NumberedLevel> levels;
    ASSERT_NO_FATAL_FAILURE(BootForLevels("Ladders", levels));
    std::vector<Ladder> ladders;
    for (const sampletreeapp::NumberedLevel& level : levels) {
        ASSERT_TRUE(OpenLevel(level)) << level.path;
        for (const Ladder& ladder : LaddersOf(*mGame->mLevel, level))
            ladders.push_back(ladder);
        CloseLevel();
    }

    // A tap of the jump key lets the cat take hold on the way up, low on the
    // ladder; a full press carries its hands over the top, and it takes
    // hold as it falls back. From the top it jumps off to one side, then,
    // in the other try, to the other.
    struct Try {
        int jumpUpdates;
        int side;
    };
    constexpr Try kTries[] = {{5, plat::VK_LEFT_}, {60, plat::VK_RIGHT_}};
    constexpr float kRung = 16.0f;
    for (const Ladder& ladder : ladders) {
        const std::string where = Where(ladder);
        if (!ladder.hasFloor) {
            ADD_FAILURE() << where << ": no ground under it";
            continue;
        }
        bool ledTo = false;
        float highestLanding = 0.0f;
        bool landed = false;
        for (const Try& attempt : kTries) {
            cHero* hero = StartLevel(ladder.level);
            ASSERT_NE(hero, nullptr) << where << ": the cat never came into the level";
            const cInstance* anchor = mGame->mLevel->mObjects.items[ladder.anchorIndex];
            ASSERT_NE(anchor, nullptr) << where;
            const cFolder* folder = anchor->mParent;
            // Under the ladder on the floor, where a player walks to; next
            // to a wall the wall puts the cat beside it.
            hero->mPosition[0] = ladder.x;
            hero->mPosition[1] = ladder.floor;
            hero->mVelocity[0] = hero->mVelocity[1] = 0.0f;
            for (int k = 0; k < 30; ++k)
                mGame->Update();
            ASSERT_EQ(hero->mGroundlessTicks, 0u) << where << ": the cat put at (" << ladder.x << ", "
                                                  << ladder.floor << ") does not stand there";
            const float standX = hero->mPosition[0];

            mGame->KeyDown(' ');
            int update = 0;
            bool reached = false;  // the hands met a segment
            for (update = 1; update <= 200 && !Holds(*hero, folder); ++update) {
                if (update == attempt.jumpUpdates + 1)
                    mGame->KeyUp(' ');
                mGame->Update();
                reached = reached || (hero->mRide != nullptr && hero->mRide->mParent == folder);
            }
            mGame->KeyUp(' ');
            if (!Holds(*hero, folder)) {
                float offset[2];
                float size[2];
                hero->GetBox(offset, size);
                std::ostringstream why;
                if (reached) {
                    why << "its hands came to it, but it was never put on it (something stops the cat from x = "
                        << standX << " to the ladder's line)";
                } else {
                    why << "its hands reach from x = " << standX + offset[0] / 4.0f << " to "
                        << standX + offset[0] / 4.0f + size[0] / 4.0f;
                }
                ADD_FAILURE() << where << ": the cat standing at x = " << standX << " jumped (the key held "
                              << attempt.jumpUpdates << " updates) and never took hold of it; " << why.str();
                continue;
            }

            mGame->KeyDown(plat::VK_UP_);
            for (update = 1; update <= 400 && Holds(*hero, folder) && hero->mHoldDistance > 0.0f; ++update)
                mGame->Update();
            mGame->KeyUp(plat::VK_UP_);
            const float handsY = hero->mPosition[1] + hero->mCollisionOffset[1];
            ASSERT_TRUE(Holds(*hero, folder)) << where << ": the cat let go of it while climbing up";
            EXPECT_LE(hero->mHoldDistance, 0.0f) << where << ": the cat climbing up never came to the top";
            EXPECT_NEAR(handsY, ladder.top, 1.0f) << where << ": the cat at the top holds it at y = " << handsY;

            // Jump, then the side key, as one steps off a ladder.
            mGame->KeyDown(' ');
            mGame->Update();
            mGame->KeyDown(attempt.side);
            bool down = false;
            for (update = 1; update <= 300 && !down; ++update) {
                if (update == 30)
                    mGame->KeyUp(' ');
                mGame->Update();
                down = !Holds(*hero, folder) && hero->mGroundlessTicks == 0;
            }
            mGame->KeyUp(' ');
            mGame->KeyUp(attempt.side);
            EXPECT_TRUE(down) << where << ": the cat that jumped off it never came down";
            if (!down)
                continue;
            if (!landed || hero->mPosition[1] < highestLanding)
                highestLanding = hero->mPosition[1];
            landed = true;
            // It leads to ground at the height of its top: the cat stands
            // no lower there than a rung under the anchor.
            ledTo = ledTo || hero->mPosition[1] <= ladder.top + kRung;
        }
        // A ladder the cat never came off has had its failure told.
        if (landed) {
            EXPECT_TRUE(ledTo) << where << ": jumping off its top to either side, the cat comes down no higher than y = "
                               << highestLanding << ", not on ground at its top";
        }
    }
    EXPECT_FALSE(ladders.empty()) << "no level of the sample tree has a ladder";
    ExpectNoBoxes("the ladders");
}

// A rope ladder hangs from something a player sees: where its rope starts,
// at its first segment's centre, a picture of the level (a beam, a branch,
// the rock) is opaque. A rope that starts in the sky hangs from nothing.
TEST_F(SampleLaddersTest, EveryLadderHangsFromSomethingDrawn)
{
    std::vector<sampletreeapp::NumberedLevel> levels;
    ASSERT_NO_FATAL_FAILURE(BootForLevels("Ladders", levels));
    int ladders = 0;
    for (const sampletreeapp::NumberedLevel& level : levels) {
        ASSERT_TRUE(OpenLevel(level)) << level.path;
        for (const Ladder& ladder : LaddersOf(*mGame->mLevel, level)) {
            ++ladders;
            EXPECT_TRUE(PictureOpaqueAt(*mGame->mLevel, ladder.x, ladder.top))
                << Where(ladder) << ": its rope starts where no picture of the level is drawn";
        }
        CloseLevel();
    }
    EXPECT_GT(ladders, 0) << "no level of the sample tree has a ladder";
    ExpectNoBoxes("the ladders");
}

} // namespace sampleladders
