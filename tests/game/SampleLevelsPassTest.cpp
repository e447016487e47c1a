// Every level of the sample tree with an exit can be played to it by the
// plainest of players: it holds the right arrow, and wherever the cat stops
// it jumps, and jumps again near the top. The levels' gaps, walls and pool
// are made for the cat's box; a box or a level changed so that the cat no
// longer fits or reaches over them shows here.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "actors/hero/Hero.h"
#include "game/play/Game.h"
#include "platform/files/Files.h"
#include "platform/window/VirtualKeys.h"
#include "tests/game/SampleTreeAppFixture.h"
#include "world/level/Level.h"
#include "world/objects/Instance.h"
#include "world/objects/Proto.h"

namespace samplelevelspass {

constexpr uint16_t kExitType = 1105;

class SampleLevelsPassTest : public sampletreeapp::SampleTreeLevelTest {};

TEST_F(SampleLevelsPassTest, ARunRightJumpingWhereverTheCatStopsReachesEveryExit)
{
    std::vector<sampletreeapp::NumberedLevel> levels;
    ASSERT_NO_FATAL_FAILURE(BootForLevels("Pass", levels));
    int played = 0;
    for (const sampletreeapp::NumberedLevel& numbered : levels) {
        const std::string& path = numbered.path;
        ASSERT_TRUE(OpenLevel(numbered)) << path;
        bool hasExit = false;
        for (uint32_t i = 0; i < mGame->mLevel->mObjects.count; ++i) {
            const cInstance* object = mGame->mLevel->mObjects.items[i];
            hasExit = hasExit || (object != nullptr && object->mProto != nullptr && object->mProto->mType == kExitType);
        }
        // A bonus level ends when its coins are in or its time is up.
        if (!hasExit) {
            CloseLevel();
            continue;
        }
        ++played;
        // Enemies still bite and throw the cat back, but the run is about
        // the ground, not about dodging them: the typed code that keeps the
        // cat's health.
        gGodMode = 1;
        cHero* hero = EnterLevel();
        ASSERT_NE(hero, nullptr) << path << ": the cat never came into the level, or the story never ended";
        mGame->KeyDown(plat::VK_RIGHT_);
        float lastX = hero->mPosition[0];
        int still = 0;
        int jumping = -1;  // updates since the jump began
        int update = 0;
        for (update = 1; update <= 6000 && hero->mWinState == 0; ++update) {
            if (jumping >= 0) {
                ++jumping;
                if (jumping == 25)
                    mGame->KeyUp(' ');
                if (jumping == 30)
                    mGame->KeyDown(' ');
                if (jumping == 50)
                    mGame->KeyUp(' ');
                if (jumping > 90)
                    jumping = -1;
            } else if (still > 15) {
                mGame->KeyDown(' ');
                jumping = 0;
                still = 0;
            }
            mGame->Update();
            still = std::fabs(hero->mPosition[0] - lastX) < 0.5f ? still + 1 : 0;
            lastX = hero->mPosition[0];
        }
        EXPECT_NE(hero->mWinState, 0) << path << ": after " << update << " updates the cat stands at ("
                                      << hero->mPosition[0] << ", " << hero->mPosition[1] << "), not at the exit";
        mGame->KeyUp(plat::VK_RIGHT_);
        mGame->KeyUp(' ');
        CloseLevel();
        ExpectNoBoxes(path);
    }
    EXPECT_GE(played, 6) << "the sample tree's levels with an exit";
}

} // namespace samplelevelspass
