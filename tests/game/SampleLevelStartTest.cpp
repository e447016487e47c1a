// Every level of the sample tree that has tutorial characters, started as
// a player gets it: the level-loading screen's "Click to go on" leaves the
// pointer on that button, and the player, reading the hint, leaves it
// there. The cat then steers after the pointer and, standing, lets the
// camera look the way the pointer lies. While a hint's plate is on the
// screen, the plate must leave free the cat (on the ground and in the air),
// everything to collect on the screen and, while the cat is on the ground,
// every tutorial character: a plate over them hides what it explains or
// what the player came for, and the player stays near a hint a while. The
// levels are drawn as well as updated, as the window does: the cat steers
// from where the last frame put the camera.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actors/hero/Hero.h"
#include "game/play/Game.h"
#include "game/play/TutorialPlate.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "game/ui/Object.h"
#include "media/images/Graphics.h"
#include "platform/files/Files.h"
#include "tests/game/GameAppFixture.h"
#include "tests/game/PlateCover.h"
#include "tests/game/SampleTreeAppFixture.h"
#include "tests/media/RecordingImage.h"
#include "world/objects/Instance.h"
#include "world/level/Level.h"

namespace samplelevelstart {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Text(const Zest::Rect& r)
{
    std::ostringstream out;
    out << "(" << r.mX << ", " << r.mY << ", " << r.mWidth << " x " << r.mHeight << ")";
    return out.str();
}

class SampleLevelStartTest : public sampletreeapp::SampleTreeAppTest {
protected:
    // The game screen of a level as the level flow builds it.
    std::unique_ptr<Zest::cGame> LevelScreen(const std::string& path, int world, int level)
    {
        return sampletreeapp::LevelScreen(mApp, path, world, level);
    }

    // The centre of the level-loading screen's "Click to go on" button:
    // where the click that starts a level leaves the pointer.
    static bool ClickToGoOn(int32_t point[2])
    {
        sObjectVector objects;
        if (!LoadLytItem("mnLoadLevel", objects))
            return false;
        const sObject* button = FindLytObject("btnClickHere", objects);
        if (button != nullptr) {
            point[0] = button->mX + button->mWidth / 2;
            point[1] = button->mY + button->mHeight / 2;
        }
        UnloadLytImages(objects);
        return button != nullptr;
    }
};

TEST_F(SampleLevelStartTest, TheTutorialPlateLeavesTheCatAndWhatItCollectsFreeWhereTheClickLeftThePointer)
{
    constexpr int kUpdates = 800;
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Lint"));
    int32_t pointer[2] = {0, 0};
    ASSERT_TRUE(ClickToGoOn(pointer)) << "data\\resources.lyt: mnLoadLevel's btnClickHere";
    std::vector<plat::DirEntry> maps;
    ASSERT_TRUE(plat::FindFiles("DATA\\MAPS\\*.map", maps)) << "DATA\\MAPS";
    int shown = 0;
    for (const plat::DirEntry& map : maps) {
        int world = 0;
        int level = 0;
        if (std::sscanf(Lower(map.name).c_str(), "map%d-%d.map", &world, &level) != 2)
            continue;
        const std::string path = "DATA\\MAPS\\" + map.name;
        SCOPED_TRACE(path);
        std::unique_ptr<Zest::cGame> game = LevelScreen(path, world, level);
        ASSERT_NE(game, nullptr) << path;
        if (!game->mTutorial.hints.empty()) {
            ASSERT_NE(game->mTutorial.plate, nullptr) << "DATA\\TUTORIAL\\tutorial.ini";
            ASSERT_NE(game->mLevel->FindHero(), nullptr) << path;
            const Zest::Rect screen(0, 0, game->mLevel->mScreenSize[0], game->mLevel->mScreenSize[1]);
            game->MouseMove(pointer[0], pointer[1]);
            int faults = 0;
            // One picture for every frame (drawing reads nothing back from
            // it): a screen-sized one made anew per update was a good part
            // of the test's time under the sanitizers.
            testsupport::RecordingImage frame(screen.mWidth, screen.mHeight);
            for (int update = 1; update <= kUpdates && faults < 3; ++update) {
                // A frame before every update, as the window draws them:
                // the pointer steers from where the frame drew the cat.
                frame.mCalls.clear();
                Zest::Graphics g(&frame);
                game->Draw(&g);
                game->Update();
                if (game->mTutorial.current == nullptr || game->mTutorial.fade == 0)
                    continue;
                ++shown;
                for (const platecover::Covered& covered : platecover::PlateCovers(*game)) {
                    ADD_FAILURE() << path << " after " << update << " updates, the pointer at (" << pointer[0] << ", "
                                  << pointer[1] << "): the plate of " << game->mTutorial.current->name << " at "
                                  << Text(platecover::ShownPlate(*game)) << " covers " << covered.what << " at "
                                  << Text(covered.box);
                    ++faults;
                }
            }
        }
        game.reset();
        gCurrentGame = nullptr;
        ExpectNoBoxes(path);
    }
    EXPECT_GT(shown, 0) << "no tutorial plate came on the screen";
}

} // namespace samplelevelstart
