// Every level of the sample tree drawn by the display on the software 3-D
// device, the camera across the level at its lowest view and moved by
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
// as the window would show it.
pictureseams::Frame DrawAlone(Zest::ZestAppBase& app, Zest::Widget& widget)
{
    pictureseams::Frame frame;
    Zest::WidgetManager* manager = app.mWidgetManager;
    manager->AddWidget(&widget);
    manager->BringToFront(&widget);
    manager->MarkAllDirty();
    app.DrawFrame();
    manager->RemoveWidget(&widget);
    auto* surfaces = dynamic_cast<plat::HeadlessSurfaceLibrary*>(&plat::GetSurfaceLibrary());
    if (surfaces == nullptr)
        return frame;
    const plat::PresentedFrame shown = surfaces->GetLastFrame();
    frame.width = shown.width;
    frame.height = shown.height;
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
    const Channel channels[3] = {channelOf(shown.format.redMask), channelOf(shown.format.greenMask),
                                 channelOf(shown.format.blueMask)};
    frame.pixels.resize(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height));
    const size_t bytes = shown.pixels.size() / std::max<size_t>(frame.pixels.size(), 1);
    if (bytes < 2 || bytes > 4 || shown.pixels.size() != frame.pixels.size() * bytes)
        return pictureseams::Frame{};
    const uint8_t* from = shown.pixels.data();
    for (uint32_t& rgb : frame.pixels) {
        uint32_t value = 0;  // little-endian, as the frame holds it
        for (size_t k = 0; k < bytes; ++k)
            value |= static_cast<uint32_t>(from[k]) << (8 * k);
        from += bytes;
        rgb = 0;
        for (const Channel& c : channels)
            rgb = rgb << 8 | (c.top == 0 ? 0u : ((value >> c.shift) & c.top) * 255u / c.top);
    }
    return frame;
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
    const auto draw = [&](Zest::Widget& widget) { return DrawAlone(*mApp, widget); };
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
