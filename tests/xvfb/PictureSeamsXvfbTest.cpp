// Every level of the sample tree drawn by the game in its window on the GL
// device, the camera over the whole level, across and up, and moved by
// eighths of a pixel, and the world map: where its pictures meet nothing
// behind them shows (tests/game/PictureSeams.h; the software device's run
// is in test_game).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/Strings.h"
#include "core/widgets/WidgetManager.h"
#include "display/DDInterface.h"
#include "game/map/MapMenu.h"
#include "game/play/Game.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "platform/files/Files.h"
#include "platform/surface/Surface.h"
#include "tests/game/PictureSeams.h"
#include "tests/xvfb/XvfbGameFixture.h"

namespace {

// A numbered level of the tree ("DATA\\MAPS\\map2-3.map": world 2, level 3).
struct SeamLevel {
    std::string path;
    int world = 0;
    int number = 0;
};

std::vector<SeamLevel> SeamLevels()
{
    std::vector<SeamLevel> levels;
    std::vector<plat::DirEntry> maps;
    if (!plat::FindFiles("DATA\\MAPS\\*.map", maps))
        return levels;
    for (const plat::DirEntry& map : maps) {
        SeamLevel level;
        if (std::sscanf(Zest::ToLowerCase(map.name).c_str(), "map%d-%d.map", &level.world, &level.number) == 2) {
            level.path = "DATA\\MAPS\\" + map.name;
            levels.push_back(level);
        }
    }
    return levels;
}

class XvfbPictureSeams : public ::testing::Test, protected xvfbgame::GameInWindow {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrepareTree("/tmp/catgame-seams-XXXXXX", &mClock));
        // A player on file, in a window, with the system's pointer.
        ASSERT_NO_FATAL_FAILURE(WritePlayer(0, 0));
    }

    void TearDown() override
    {
        mGame.reset();
        gCurrentGame = nullptr;
        Restore();
    }

    // The 3-D device the display ended up with, by its list's name.
    std::string DeviceName() const
    {
        const Zest::DDInterface* display = mApp->mDDInterface;
        if (display == nullptr || display->mDeviceChoice >= display->mDeviceChoices.size())
            return "";
        return display->mDeviceChoices[display->mDeviceChoice].name;
    }

    // The level's game screen as the level-loading screen makes it.
    bool OpenLevel(const SeamLevel& level)
    {
        mGame.reset();
        gCurrentGame = nullptr;
        if (gCurrentProfile != nullptr) {
            gCurrentProfile->world = level.world - 1;
            gCurrentProfile->level = level.number - 1;
        }
        Zest::gLevelMapName = level.path;
        Zest::gIsBonusLevel = false;
        Zest::gIsFinalLevel = false;
        Zest::gIsWorldEnd = false;
        Zest::Widget* screen = Zest::CreateGameScreen(*mApp);
        mGame.reset(dynamic_cast<Zest::cGame*>(screen));
        if (mGame == nullptr)
            delete screen;
        mApp->mScreens[Zest::SLOT_GAME] = nullptr;
        return mGame != nullptr && mGame->mLevel != nullptr;
    }

    // The widget drawn alone in a frame of the window, read back from it
    // into frame; false when there is none.
    bool DrawAlone(Zest::Widget& widget, pictureseams::Frame& frame)
    {
        Zest::WidgetManager* manager = mApp->mWidgetManager;
        manager->AddWidget(&widget);
        manager->BringToFront(&widget);
        manager->MarkAllDirty();
        mApp->mForcePresent = true;
        const bool presented = mApp->DrawFrame();
        manager->RemoveWidget(&widget);
        plat::PresentedFrame shown;
        if (!presented || !plat::GetSurfaceLibrary().ReadWindowPixels(mApp->mHWnd, shown) ||
            plat::BytesPerPixel(shown.format) != 4 ||
            shown.pixels.size() != static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height) * 4u)
            return false;
        frame.width = shown.width;
        frame.height = shown.height;
        frame.pixels.resize(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height));
        // X8R8G8B8, little-endian.
        const uint8_t* from = shown.pixels.data();
        uint32_t* to = frame.pixels.data();
        for (size_t i = 0; i < frame.pixels.size(); ++i, from += 4)
            to[i] = static_cast<uint32_t>(from[0]) | static_cast<uint32_t>(from[1]) << 8 |
                    static_cast<uint32_t>(from[2]) << 16;
        return true;
    }

    plat::TestClock mClock{1000};
    std::unique_ptr<Zest::cGame> mGame;
};

TEST_F(XvfbPictureSeams, OnTheGlDeviceNothingShowsWherePicturesMeetWhereverTheCameraStands)
{
    plat::Device3DConfig config = plat::GetDevice3DConfig();
    config.softwareGl = true;  // the virtual display's GL rasterises on the processor
    plat::SetDevice3DConfig(config);
    ASSERT_NO_FATAL_FAILURE(StartGame(false));
    if (DeviceName() != "OpenGL")
        GTEST_SKIP() << "no GL device on this display (the game drew on \"" << DeviceName() << "\")";
    ASSERT_TRUE(mApp->Is3DAccelerated());
    mApp->SetCustomCursors(false);
    const std::vector<SeamLevel> levels = SeamLevels();
    ASSERT_GE(levels.size(), 7u) << "DATA\\MAPS";
    int frames = 0;
    const auto draw = [&](Zest::Widget& widget, pictureseams::Frame& frame) { return DrawAlone(widget, frame); };
    for (const SeamLevel& numbered : levels) {
        ASSERT_TRUE(OpenLevel(numbered)) << numbered.path;
        frames += pictureseams::ExpectNoSeams(numbered.path, *mGame->mLevel, mGame->mCamera, draw);
    }
    mGame.reset();
    gCurrentGame = nullptr;
    // The world map's picture, in three pieces side by side.
    Zest::SwitchScreen(Zest::SLOT_MAP, mApp.get(), Zest::SLOT_MAP);
    auto* map = dynamic_cast<Zest::CMapMenu*>(mApp->mScreens[Zest::SLOT_MAP]);
    ASSERT_NE(map, nullptr) << "the world map screen";
    ASSERT_NE(map->mLevel, nullptr) << "DATA\\MAPS\\map.map";
    frames += pictureseams::ExpectNoSeams("the world map", *map->mLevel, map->mCamera, draw);
    EXPECT_EQ(DeviceName(), "OpenGL") << "the display left the GL device while drawing";
    EXPECT_GT(frames, 0);
}

} // namespace
