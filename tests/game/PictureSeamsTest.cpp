// Every level of the sample tree drawn by the display on the software 3-D
// device, the camera over the whole level, across and up, and moved by
// every eighth of a pixel, across and down: where its pictures meet (a
// ground's top over its fill, fills beside and over one another, the rock
// and the sand, the pool's walls and its water, the platforms drawn in
// pieces, the beams against the rock, the world map's picture in pieces)
// nothing behind them shows (PictureSeams.h). The same on the GL device:
// tests/xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/widgets/WidgetManager.h"
#include "game/map/MapMenu.h"
#include "game/play/Game.h"
#include "game/screens/ScreenSlots.h"
#include "platform/surface/Surface.h"
#include "tests/game/PictureSeams.h"
#include "tests/game/SampleTreeAppFixture.h"

namespace pictureseamstest {

// The widget drawn alone in a frame of the application's display, read back
// as the window would show it into frame; false when there is none.
bool DrawAlone(Zest::ZestAppBase& app, Zest::Widget& widget, pictureseams::Frame& frame)
{
    Zest::WidgetManager* manager = app.mWidgetManager;
    manager->AddWidget(&widget);
    manager->BringToFront(&widget);
    manager->MarkAllDirty();
    app.DrawFrame();
    manager->RemoveWidget(&widget);
    auto* surfaces = dynamic_cast<plat::HeadlessSurfaceLibrary*>(&plat::GetSurfaceLibrary());
    if (surfaces == nullptr)
        return false;
    const plat::PresentedFrame shown = surfaces->GetLastFrame();
    // Each channel's place and width in the frame's pixels, once.
    struct Channel {
        int shift = 0;
        uint32_t top = 0;  // the channel's largest value
    };
    auto channelOf = [](uint32_t mask) {
        Channel c;
        if (mask == 0)
            return c;
        while (((mask >> c.shift) & 1u) == 0)
            ++c.shift;
        c.top = mask >> c.shift;
        return c;
    };
    const Channel red = channelOf(shown.format.redMask);
    const Channel green = channelOf(shown.format.greenMask);
    const Channel blue = channelOf(shown.format.blueMask);
    const size_t count = static_cast<size_t>(std::max(shown.width, 0)) * static_cast<size_t>(std::max(shown.height, 0));
    const size_t bytes = shown.pixels.size() / std::max<size_t>(count, 1);
    if (bytes < 2 || bytes > 4 || shown.pixels.size() != count * bytes || red.top == 0 || green.top == 0 ||
        blue.top == 0)
        return false;
    frame.width = shown.width;
    frame.height = shown.height;
    frame.pixels.resize(count);
    const bool eightBits = red.top == 255u && green.top == 255u && blue.top == 255u;
    const uint8_t* from = shown.pixels.data();
    uint32_t* to = frame.pixels.data();
    for (size_t i = 0; i < count; ++i, from += bytes) {
        // Little-endian, as the frame holds it.
        uint32_t value = static_cast<uint32_t>(from[0]) | static_cast<uint32_t>(from[1]) << 8;
        if (bytes > 2)
            value |= static_cast<uint32_t>(from[2]) << 16;
        if (bytes > 3)
            value |= static_cast<uint32_t>(from[3]) << 24;
        if (eightBits) {
            to[i] = ((value >> red.shift) & 255u) << 16 | ((value >> green.shift) & 255u) << 8 |
                    ((value >> blue.shift) & 255u);
            continue;
        }
        to[i] = ((value >> red.shift) & red.top) * 255u / red.top << 16 |
                ((value >> green.shift) & green.top) * 255u / green.top << 8 |
                ((value >> blue.shift) & blue.top) * 255u / blue.top;
    }
    return true;
}

class PictureSeamsTest : public sampletreeapp::SampleTreeLevelTest {};

TEST_F(PictureSeamsTest, NothingShowsWherePicturesMeetWhereverTheCameraStands)
{
    std::vector<sampletreeapp::NumberedLevel> levels;
    ASSERT_NO_FATAL_FAILURE(BootForLevels("Seams", levels));
    ASSERT_TRUE(mApp->Is3DAccelerated()) << "the level's pictures are drawn in 3-D mode only";
    ASSERT_GE(levels.size(), 7u) << "DATA\\MAPS";
    // The pointer's picture, which the display draws over the frame, stays
    // out of it.
    mApp->SetCustomCursors(false);
    int frames = 0;
    const auto draw = [&](Zest::Widget& widget, pictureseams::Frame& frame) {
        return DrawAlone(*mApp, widget, frame);
    };
    for (const sampletreeapp::NumberedLevel& numbered : levels) {
        ASSERT_TRUE(OpenLevel(numbered)) << numbered.path;
        frames += pictureseams::ExpectNoSeams(numbered.path, *mGame->mLevel, mGame->mCamera, draw);
    }
    CloseLevel();
    // The world map's picture, in three pieces side by side.
    Zest::SwitchScreen(Zest::SLOT_MAP, mApp.get(), Zest::SLOT_MAP);
    auto* map = dynamic_cast<Zest::CMapMenu*>(Screen(Zest::SLOT_MAP));
    ASSERT_NE(map, nullptr) << "the world map screen";
    ASSERT_NE(map->mLevel, nullptr) << "DATA\\MAPS\\map.map";
    frames += pictureseams::ExpectNoSeams("the world map", *map->mLevel, map->mCamera, draw);
    EXPECT_GT(frames, 0);
}

} // namespace pictureseamstest
