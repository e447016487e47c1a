/*
 * Checks the letterbox arithmetic on plain numbers, then the reverse mapping of window points into
 * picture pixels on a real SDL window.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/sdl/SdlPresenter.h"

namespace {

TEST(SdlPicture, TheLetterboxIsTheLargestFitOfThePictureCentred)
{
    struct Case {
        int windowWidth, windowHeight, pictureWidth, pictureHeight;
        plat::PictureRect expected;
    };
    // The smaller of the two ratios sets the scale: for 1280x720, min(1280/800, 720/600) = 1.2
    // gives 960x720, and the 320 columns left over split into 160 on each side.
    const Case cases[] = {
        {800, 600, 800, 600, {0, 0, 800, 600}},
        {1024, 768, 800, 600, {0, 0, 1024, 768}},
        {1280, 720, 800, 600, {160, 0, 960, 720}},   // bars beside
        {800, 800, 800, 600, {0, 100, 800, 600}},    // bars above and below
    };
    for (const Case& c : cases) {
        const plat::PictureRect r = plat::LetterboxRect(c.windowWidth, c.windowHeight, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

// A window whose presenter shows the picture scaled without SDL's renderer
// gets its points in the picture's pixels; any other window keeps them.
TEST(SdlPicture, PointsOfAWindowWithAScaledPictureAreThePictures)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("picture", 0, 0, 1280, 720, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    int x = 640, y = 360;
    // Until a picture size is set for the window, the call returns false and leaves both
    // coordinates untouched.
    EXPECT_FALSE(plat::WindowToPicture(window, x, y));
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 360);

    plat::SetWindowPictureSize(window, 800, 600);
    struct Case {
        int x, y, pictureX, pictureY;
    };
    // The bar's 160 columns come off before dividing by 1.2: 1119 gives 959 / 1.2 = 799.17, cut to
    // 799, the picture's last column.
    for (const Case& c : {Case{640, 360, 400, 300}, Case{160, 0, 0, 0}, Case{1119, 719, 799, 599}}) {
        x = c.x;
        y = c.y;
        EXPECT_TRUE(plat::WindowToPicture(window, x, y));
        EXPECT_EQ(x, c.pictureX) << c.x;
        EXPECT_EQ(y, c.pictureY) << c.y;
    }
    SDL_DestroyWindow(window);
    // Balances the start above, as SDL counts them.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
