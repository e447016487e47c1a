// Boxes of ours in real windows, with and without a window manager: a box
// of many lines lies wholly on the screen, frame and all; a box whose text
// is one long line shows every row of it; a box whose rows fit is as tall
// as they are, without a scroll bar; a path in UTF-8 shows as written. Each box is looked at from inside its own run (a timer of the
// form, once the window manager has framed it) and then closed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/FormWindow.h"
#include "platform/window/MessageBox.h"
#include "platform/SystemFont.h"
#include "tests/platform/UnsavedBoxText.h"
#include "tests/xvfb/XFrames.h"

namespace {

using plat::FormControl;
using plat::FormModel;
using plat::RectI;

constexpr int kLookTimer = 77;
// Long enough for a window manager to have framed and placed the window.
constexpr uint32_t kLookAfterMs = 700;

SDL_Window* WindowTitled(const std::string& title)
{
    for (Uint32 id = 1; id < 4096; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window != nullptr && title == SDL_GetWindowTitle(window) && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN))
            return window;
    }
    return nullptr;
}

struct Look {
    bool seen = false;
    RectI outer;     // the window with its frame, on the screen
    int rows = 0;    // the text's rows, as the window's fonts wrap them
    int inView = 0;  // how many of them show at once
    bool scrollBar = false;
    RectI inner;     // where the text's first row is drawn
    int lineHeight = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // the client area, 0xRRGGBB
};

// The box made as a message box makes it, shown until it has been looked at.
Look ShowAndLook(const std::string& text, const std::string& caption)
{
    SDL_Rect usable;
    EXPECT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    const std::vector<plat::BoxButton> ok = {{plat::kIdOk, "OK", true, true}};
    FormModel form = plat::MakeButtonBoxForm(text, caption, ok.data(), ok.size(),
                                             RectI{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h});
    Look look;
    form.SetTimer(kLookTimer, kLookAfterMs);
    form.onTimer = [&](FormModel& f, int) {
        SDL_Window* window = WindowTitled(caption);
        const FormControl& field = f.Controls()[0];
        look.rows = f.LineCount(field);
        look.inView = f.VisibleLines(field);
        look.scrollBar = field.scrollBar;
        look.inner = f.Inner(field);
        look.lineHeight = f.LineHeight(field.font);
        int x = 0, y = 0, w = 0, h = 0;
        if (window != nullptr && xframes::OuterRect(xframes::XWindowOf(window), x, y, w, h)) {
            look.seen = true;
            look.outer = RectI{x, y, x + w, y + h};
            SDL_Surface* surface = SDL_GetWindowSurface(window);
            if (surface != nullptr) {
                look.width = surface->w;
                look.height = surface->h;
                look.pixels.resize(static_cast<size_t>(surface->w) * surface->h);
                SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                                  SDL_PIXELFORMAT_RGB888, look.pixels.data(), surface->w * 4);
            }
        }
        f.End(plat::kIdOk);
    };
    EXPECT_TRUE(plat::RunFormWindow(form));
    return look;
}

RectI Screen()
{
    SDL_Rect bounds;
    EXPECT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    return RectI{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
}

// The 120-line box of a bad command line came up under openbox on a
// 1024 x 768 screen with its bottom at 784, OK half off the screen.
TEST(BoxLayoutUnderX, ABoxOfManyLinesLiesWhollyOnTheScreen)
{
    std::string text = "Invalid command line parameter:\n";
    for (int i = 0; i < 120; ++i)
        text += "-Zeile " + std::to_string(i) + ": Gr\xC3\xB6\xC3\x9F" "e \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 " +
                std::string(static_cast<size_t>(i) * 3, 'x') + "\n";
    const Look look = ShowAndLook(text, "FATAL ERROR");
    ASSERT_TRUE(look.seen) << "the box never showed";
    const RectI screen = Screen();
    EXPECT_GE(look.outer.left, screen.left);
    EXPECT_GE(look.outer.top, screen.top);
    EXPECT_LE(look.outer.right, screen.right);
    EXPECT_LE(look.outer.bottom, screen.bottom) << "the box runs off the screen's foot";
    EXPECT_GT(look.rows, look.inView) << "a text taller than the screen scrolls";
}

// "Could Not Save" for a 1,870-byte folder path came up sized for one row,
// showing 4 of its 25; what failed and that the old file is kept lay below.
TEST(BoxLayoutUnderX, AOneLineBoxShowsEveryRowOfItsReason)
{
    const Look look = ShowAndLook(testutil::UnsavedFileBoxText(), "Could Not Save");
    ASSERT_TRUE(look.seen) << "the box never showed";
    EXPECT_GT(look.rows, 4);
    EXPECT_GE(look.inView, look.rows) << "rows hidden below the field";
    const RectI screen = Screen();
    EXPECT_LE(look.outer.bottom, screen.bottom);
    EXPECT_GE(look.outer.top, screen.top);
}

// The box telling of a cut player file showed its one row in a field three
// rows tall, beside an empty scroll bar.
TEST(BoxLayoutUnderX, ABoxOfAFewRowsIsAsTallAsTheyAreWithoutAScrollBar)
{
    const std::string folder = "/home/player/games/catgame-1.0/a_folder_name_that_goes_on_and_on_without_a_break";
    const std::string cut = folder + "/profile.dat could not be read in full: it is kept as " + folder +
                            "/profile.dat.bad, and the game starts without players.";
    for (const std::string& text : {std::string("Could not write profile.dat."), cut}) {
        SCOPED_TRACE(text);
        const Look look = ShowAndLook(text, "catgame");
        ASSERT_TRUE(look.seen) << "the box never showed";
        EXPECT_FALSE(look.scrollBar) << look.rows << " rows";
        EXPECT_EQ(look.inner.bottom - look.inner.top, look.rows * look.lineHeight) << look.rows << " rows";
        EXPECT_EQ(look.inView, look.rows);
    }
}

// A path in UTF-8 came up as Windows-1252 ("GrÃ¶ÃŸe"): its first row is
// drawn as the font draws the path's own characters.
TEST(BoxLayoutUnderX, AUtf8PathShowsAsWritten)
{
    const std::string utf8 = "/home/spieler/Gr\xC3\xB6\xC3\x9F" "e/Spielst\xC3\xA4nde/profile.dat";
    // The same characters, one byte each, as the font's own reading takes them.
    const std::string expected = "/home/spieler/Gr\xF6\xDF" "e/Spielst\xE4nde/profile.dat";
    const Look look = ShowAndLook(utf8, "Could Not Save");
    ASSERT_TRUE(look.seen) << "the box never showed";
    ASSERT_FALSE(look.pixels.empty());

    plat::FontDesc desc;
    desc.face = "Courier New";
    desc.height = -11;
    std::unique_ptr<plat::SystemFont> font = plat::SystemFont::Create(desc);
    ASSERT_FALSE(font->IsEmpty()) << "no system font";
    std::vector<uint32_t> drawn(look.pixels.size(), 0xF0F0F0);  // the face colour of a text
    plat::TextTarget target;
    target.bits = drawn.data();
    target.pitch = look.width * 4;
    target.width = look.width;
    target.height = look.height;
    const RectI row{look.inner.left, look.inner.top, look.inner.right,
                    std::min(look.inner.bottom, look.inner.top + look.lineHeight)};
    font->DrawText(target, row.left, row.top, expected, 0x000000, row);
    int differ = 0;
    for (int y = row.top; y < row.bottom; ++y) {
        for (int x = row.left; x < row.right; ++x) {
            const size_t at = static_cast<size_t>(y) * look.width + x;
            differ += (look.pixels[at] & 0xFFFFFF) != (drawn[at] & 0xFFFFFF);
        }
    }
    EXPECT_EQ(differ, 0) << "the path's row is not drawn as the path reads";
}

} // namespace
