// The pointer's place as the SDL back end hears it from its windows: only
// a change of its place on the screen is a move of it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/PointerPlaceMemory.h"

namespace pointerplacetest {

struct Report {
    plat::PointI window;  // the client area's place on the screen
    plat::PointI at;      // the pointer in the window
    bool move;            // told to the application as a move
};

struct Case {
    const char* name;
    std::vector<Report> reports;
};

TEST(PointerPlaceMemory, OnlyAChangeOfThePlaceOnTheScreenIsAMove)
{
    const Case cases[] = {
        {"the first report is a move, also at the screen's corner", {{{0, 0}, {0, 0}, true}}},
        {"the player moves it, by a pixel and back",
         {{{100, 50}, {10, 10}, true}, {{100, 50}, {11, 10}, true}, {{100, 50}, {10, 10}, true}}},
        {"reported twice at one place", {{{100, 50}, {10, 10}, true}, {{100, 50}, {10, 10}, false}}},
        // Full screen to a window and back: the window made again under the
        // resting pointer reports it in its own coordinates.
        {"a new window under the resting pointer",
         {{{0, 0}, {1300, 300}, true}, {{560, 240}, {740, 60}, false}, {{0, 0}, {1300, 300}, false}}},
        {"a window moved under the resting pointer",
         {{{100, 50}, {10, 10}, true}, {{90, 40}, {20, 20}, false}, {{90, 40}, {20, 21}, true}}},
        {"left and entered again elsewhere", {{{100, 50}, {10, 10}, true}, {{100, 50}, {0, 300}, true}}},
        {"outside the window while captured", {{{100, 50}, {10, 10}, true}, {{100, 50}, {-30, 10}, true},
                                                {{100, 50}, {-30, 10}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::PointerPlaceMemory memory;
        for (size_t i = 0; i < c.reports.size(); ++i) {
            const Report& r = c.reports[i];
            EXPECT_EQ(memory.MovedTo(plat::PointI{r.window.x + r.at.x, r.window.y + r.at.y}), r.move)
                << "report " << i;
        }
    }
}

} // namespace pointerplacetest
