// What a newer SDL does better, and the fallbacks that do it where the game
// is built on an older one: the display under a point from the displays'
// bounds, a video driver asked for and then let go, a window's close that is
// not a request to end as well. The fallbacks are built on every SDL, so
// they are tried here whatever SDL the tests are built with.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/sdl/SdlNewerCalls.h"
#include "tests/platform/TempFolder.h"

namespace {

using plat::RectI;

TEST(DisplayUnderPoint, TheDisplayHoldingThePointElseTheNearest)
{
    // Full HD with a second one to its right; a smaller one above the first
    // (its left part) and one to the left of everything, in negative
    // coordinates.
    const std::vector<RectI> sideBySide = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    const std::vector<RectI> stacked = {{0, 0, 1280, 1024}, {0, 1024, 1920, 2104}};
    const std::vector<RectI> leftOfPrimary = {{-1280, 0, 0, 1024}, {0, 0, 1920, 1080}};
    // Two with a gap of 101 columns between them (the second begins at 201).
    const std::vector<RectI> apart = {{0, 0, 100, 100}, {201, 0, 301, 100}};
    // A mirror shows the same pixels on two displays.
    const std::vector<RectI> mirrored = {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
    struct Case {
        const char* name;
        const std::vector<RectI>* displays;
        int x, y;
        int display;
    };
    const std::vector<RectI> none;
    const Case cases[] = {
        {"no displays", &none, 10, 10, -1},
        {"the first's top left pixel", &sideBySide, 0, 0, 0},
        {"the first's last column", &sideBySide, 1919, 500, 0},
        {"the second's first column", &sideBySide, 1920, 500, 1},
        {"the second's bottom right pixel", &sideBySide, 3839, 1079, 1},
        {"left of both", &sideBySide, -50, 500, 0},
        {"right of both", &sideBySide, 4000, 100, 1},
        {"below the first", &sideBySide, 1900, 2000, 0},
        {"below the second", &sideBySide, 1930, 2000, 1},
        {"on the seam's row under both", &sideBySide, 1919, 1080, 0},
        {"right of the smaller, nearer to it", &stacked, 1500, 500, 0},
        {"right of the smaller, nearer the wider below", &stacked, 1500, 1000, 1},
        {"the wider's own part", &stacked, 1500, 1500, 1},
        {"the first row of the lower one", &stacked, 100, 1024, 1},
        {"just left of the primary", &leftOfPrimary, -1, 10, 0},
        {"the primary's first column", &leftOfPrimary, 0, 10, 1},
        {"as near to both: the first", &apart, 150, 50, 0},
        {"one nearer to the second", &apart, 151, 50, 1},
        {"a mirrored point", &mirrored, 100, 100, 0},
        {"far off, past any sum of squares in 32 bits", &sideBySide, -2000000000, -2000000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::DisplayUnderPoint(*c.displays, c.x, c.y), c.display);
    }
}

// SDL's video on the tests' driver (SDL_VIDEODRIVER, dummy), started and
// stopped by the test; nothing where the program runs it already.
class SdlVideoOfTheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "SDL's video runs in the test program already";
    }
};

TEST_F(SdlVideoOfTheTest, TheDisplayUnderAPointFromSdlsBounds)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_GE(SDL_GetNumVideoDisplays(), 1);
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    const SDL_Point points[] = {{bounds.x, bounds.y},
                                {bounds.x + bounds.w - 1, bounds.y + bounds.h - 1},
                                {bounds.x + bounds.w + 500, bounds.y - 500}};
    for (const SDL_Point& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(plat::SdlDisplayUnderPointFromBounds(p.x, p.y), 0);
        EXPECT_EQ(plat::SdlDisplayUnderPoint(p.x, p.y), 0);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(plat::SdlDisplayUnderPointFromBounds(0, 0), -1) << "without video there is no display";
}

// The driver SDL's video starts on, as the game starts it.
std::string StartedDriver()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return std::string("(none: ") + SDL_GetError() + ")";
    const std::string driver = SDL_GetCurrentVideoDriver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return driver;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

bool SdlHasVideoDriver(const std::string& name)
{
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        if (name == SDL_GetVideoDriver(i))
            return true;
    }
    return false;
}

TEST_F(SdlVideoOfTheTest, ADriverAskedForIsTheOneUntilItIsLetGo)
{
    struct Case {
        const char* name;
        plat::SdlDriverNaming way;
    };
    const Case ways[] = {{"the hint", plat::SdlDriverNaming::Hint},
                         {"the environment", plat::SdlDriverNaming::Environment}};
    // SDL's stand-in drivers that start anywhere: dummy in every SDL,
    // offscreen where SDL was built with it (SDL 2.0.20 builds it only when
    // asked). A driver asked for that SDL lacks is tried alone all the same:
    // the start fails, naming it.
    std::vector<std::string> standIns = {"dummy"};
    if (SdlHasVideoDriver("offscreen"))
        standIns.push_back("offscreen");
    const std::string none = "no-such-driver";
    for (const std::string& environment : standIns) {
        testutil::ScopedEnv driver("SDL_VIDEODRIVER", environment.c_str());
        std::vector<std::string> asked = {none};
        for (const std::string& other : standIns) {
            if (other != environment)
                asked.push_back(other);
        }
        for (const std::string& other : asked) {
            for (const Case& c : ways) {
                SCOPED_TRACE(std::string(c.name) + ", SDL_VIDEODRIVER=" + environment + ", asked for " + other);
                {
                    const plat::SdlVideoDriverNamed named(other.c_str(), c.way);
                    if (other == none) {
                        const std::string started = StartedDriver();
                        EXPECT_EQ(started.rfind("(none: ", 0), 0u) << started;
                        EXPECT_NE(started.find(none), std::string::npos) << started;
                    } else {
                        EXPECT_EQ(StartedDriver(), other);
                        EXPECT_EQ(StartedDriver(), other) << "a second start";
                    }
                }
                EXPECT_EQ(StartedDriver(), environment);
                EXPECT_EQ(Environment("SDL_VIDEODRIVER"), environment);
            }
        }
    }
    // Unset, it stays unset.
    testutil::ScopedEnv unset("SDL_VIDEODRIVER", nullptr);
    for (const Case& c : ways) {
        SCOPED_TRACE(c.name);
        {
            const plat::SdlVideoDriverNamed named("dummy", c.way);
            EXPECT_EQ(StartedDriver(), "dummy");
        }
        EXPECT_EQ(Environment("SDL_VIDEODRIVER"), "(unset)");
        EXPECT_EQ(SDL_GetHint("SDL_VIDEODRIVER"), nullptr);
    }
}

// The events SDL sends as a window closes, before SDL 2.0.22 and after it
// by default: the window's close, then a quit where it was SDL's last
// window, hidden ones counted; the close alone where SDL has another. SDL
// never gives a window's id again, and a hidden window tells no event: one
// alive may lie past the ids of windows made and destroyed.
TEST_F(SdlVideoOfTheTest, TheQuitThatFollowsTheLastWindowsCloseIsDroppedAnyOtherComes)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // What is sent, of the windows the case makes in its order.
    enum Sent { CloseFirst, CloseLast, ShownFirst, Motion, Quit };
    // The windows the case makes in its order; the gone ones are hidden
    // and destroyed at once, leaving free ids between the others'.
    enum Made { shown, hidden, hiddenGone, manyHiddenGone };
    struct Case {
        const char* name;
        std::vector<Made> windows;
        std::vector<Sent> sent;
        bool quitComes;
    };
    const Case cases[] = {
        {"the last window's close", {shown}, {CloseFirst, Quit}, false},
        {"the last window's close, a hidden one", {hidden}, {CloseFirst, Quit}, false},
        {"a quit alone (a signal)", {shown}, {Quit}, true},
        {"a quit after another window event", {shown}, {ShownFirst, Quit}, true},
        {"a quit after a close and a move", {shown}, {CloseFirst, Motion, Quit}, true},
        {"a close, its quit, a quit of its own", {shown}, {CloseFirst, Quit, Quit}, true},
        {"the older of two windows closes, a quit of its own", {shown, shown}, {CloseFirst, Quit}, true},
        {"the newer of two windows closes, a quit of its own", {shown, shown}, {CloseLast, Quit}, true},
        {"a hidden window made before the one closing", {hidden, shown}, {CloseLast, Quit}, true},
        {"a hidden window made after the one closing", {shown, hidden}, {CloseFirst, Quit}, true},
        {"a hidden window made after the one closing and one gone",
         {shown, hiddenGone, hidden},
         {CloseFirst, Quit},
         true},
        {"a hidden window made after the one closing and many gone",
         {shown, manyHiddenGone, hiddenGone, hidden},
         {CloseFirst, Quit},
         true},
        {"the last window's close, many gone before and after it",
         {manyHiddenGone, shown, manyHiddenGone},
         {CloseFirst, Quit},
         false},
    };
    SDL_Event waiting{};
    waiting.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&waiting), 1);
    plat::SdlDropQuitAfterClose(true);
    EXPECT_TRUE(SDL_HasEvent(SDL_USEREVENT)) << "an event that waited as the filter came was lost";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SDL_Window*> windows;
        for (Made made : c.windows) {
            const int count = made == manyHiddenGone ? 1000 : 1;
            for (int i = 0; i < count; ++i) {
                SDL_Window* window =
                    SDL_CreateWindow("quit", 0, 0, 32, 32, made == shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
                ASSERT_NE(window, nullptr) << SDL_GetError();
                if (made == shown || made == hidden)
                    windows.push_back(window);
                else
                    SDL_DestroyWindow(window);
            }
        }
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (Sent sent : c.sent) {
            SDL_Event e{};
            if (sent == Quit) {
                e.type = SDL_QUIT;
            } else if (sent == Motion) {
                e.type = SDL_MOUSEMOTION;
            } else {
                e.type = SDL_WINDOWEVENT;
                e.window.event = sent == ShownFirst ? SDL_WINDOWEVENT_SHOWN : SDL_WINDOWEVENT_CLOSE;
                e.window.windowID = SDL_GetWindowID(sent == CloseLast ? windows.back() : windows.front());
            }
            SDL_PushEvent(&e);
        }
        EXPECT_EQ(SDL_HasEvent(SDL_QUIT), c.quitComes);
        EXPECT_EQ(SDL_HasEvent(SDL_WINDOWEVENT), c.sent.front() != Quit);
        for (SDL_Window* window : windows)
            SDL_DestroyWindow(window);
    }
    plat::SdlDropQuitAfterClose(false);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Window* window = SDL_CreateWindow("quit", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(window);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&close);
    SDL_PushEvent(&quit);
    EXPECT_TRUE(SDL_HasEvent(SDL_QUIT)) << "let go, SDL's events are as they were";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
