// The rule the frame benchmarks hold their live frames to before a ratio
// against a library replaying recorded frames counts: a live frame draws,
// kind by kind and in all, no less than the recorded frame that drew least
// of it, and never goes without a kind every recorded frame drew. Frames
// made up here, kinds named as a screen's draws would be.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/DrawCensus.h"

namespace {

using drawcensus::Allowance;
using drawcensus::Census;
using drawcensus::Shortfall;
using drawcensus::Spread;

struct Kind {
    const char* name;
    int64_t draws;
    double pixels;
};

Census FrameOf(std::vector<Kind> kinds)
{
    Census census;
    for (const Kind& k : kinds)
        census.kinds[k.name] = {k.draws, k.pixels};
    return census;
}

// A screen's frames: a full-screen background every frame, sparks that
// come and go in number, a burst only some frames have.
const Census kBusy = FrameOf({{"background", 1, 480000}, {"sparks", 60, 8640}, {"burst", 12, 3000}});
const Census kCalm = FrameOf({{"background", 1, 480000}, {"sparks", 40, 5760}});
const Census kBetween = FrameOf({{"background", 1, 480000}, {"sparks", 50, 7200}, {"burst", 3, 700}});
// Sparks so few that the busy frame draws more of them over this one than
// this one draws at all.
const Census kFew = FrameOf({{"background", 1, 480000}, {"sparks", 8, 1152}});

TEST(DrawCensus, ALiveFrameStandsAmongTheRecordedOnesOrFallsShortNamingHow)
{
    struct Case {
        const char* name;
        std::vector<Census> recorded;
        Census live;
        Allowance slack;
        const char* shortfall;  // a word the reason holds; nullptr where it passes
    };
    const Case cases[] = {
        {"the very frame recorded", {kBusy}, kBusy, {}, nullptr},
        {"one recorded frame, a kind dropped", {kBusy},
         FrameOf({{"background", 1, 480000}, {"sparks", 60, 8640}}), {}, "\"burst\""},
        {"one recorded frame, a draw fewer", {kBusy},
         FrameOf({{"background", 1, 480000}, {"sparks", 59, 8640}, {"burst", 12, 3000}}), {}, "draws of \"sparks\""},
        {"one recorded frame, the draws over fewer pixels", {kBusy},
         FrameOf({{"background", 1, 480000}, {"sparks", 60, 8000}, {"burst", 12, 3000}}), {}, "pixels of \"sparks\""},
        {"a frame like the thinnest recorded", {kBusy, kCalm, kBetween}, kCalm, {}, nullptr},
        {"a frame among the recorded ones", {kBusy, kCalm, kBetween},
         FrameOf({{"background", 1, 480000}, {"sparks", 45, 6480}}), {}, nullptr},
        {"sparks fewer than any recorded frame drew", {kBusy, kCalm, kBetween},
         FrameOf({{"background", 1, 480000}, {"sparks", 39, 5760}, {"burst", 20, 6000}}), {}, "draws of \"sparks\""},
        {"sparks over fewer pixels than any recorded frame", {kBusy, kCalm, kBetween},
         FrameOf({{"background", 1, 480000}, {"sparks", 40, 5000}, {"burst", 20, 6000}}), {},
         "pixels of \"sparks\""},
        // More of another kind, and more in all, stands in for none of a
        // kind every recorded frame drew, however widely its count swung.
        {"no sparks where every recorded frame had some", {kBusy, kCalm, kBetween},
         FrameOf({{"background", 1, 480000}, {"burst", 80, 20000}}), {}, "\"sparks\""},
        {"no sparks where a recorded frame drew few", {kBusy, kFew},
         FrameOf({{"background", 1, 480000}, {"burst", 20, 6000}}), {}, "\"sparks\""},
        {"no background where every recorded frame had one", {kBusy, kCalm, kBetween},
         FrameOf({{"sparks", 200, 500000}}), {}, "\"background\""},
        {"the burst some recorded frames went without", {kBusy, kCalm, kBetween}, kCalm, {}, nullptr},
        {"the frame without the burst recorded first", {kCalm, kBusy, kBetween}, kCalm, {}, nullptr},
        {"a frame that draws more, and of a kind never recorded", {kCalm},
         FrameOf({{"background", 1, 480000}, {"sparks", 41, 5900}, {"letters", 30, 9000}}), {}, nullptr},
        // Each kind no less than some recorded frame drew, but less in all
        // than any of them.
        {"each kind among the recorded ones, less in all",
         {FrameOf({{"sparks", 10, 1000}}), FrameOf({{"puffs", 10, 1000}})},
         FrameOf({{"sparks", 5, 500}, {"puffs", 4, 400}}), {}, "\"every kind\""},
        {"within the slack below the thinnest frame", {kBusy, kCalm},
         FrameOf({{"background", 1, 480000}, {"sparks", 38, 5000}}), {2, 1000}, nullptr},
        {"past the slack in draws", {kBusy, kCalm},
         FrameOf({{"background", 1, 480000}, {"sparks", 37, 5000}}), {2, 1000}, "draws of \"sparks\""},
        {"past the slack in pixels", {kBusy, kCalm},
         FrameOf({{"background", 1, 480000}, {"sparks", 38, 4700}}), {2, 1000}, "pixels of \"sparks\""},
        {"the slack does not let that kind go", {FrameOf({{"shade", 1, 2000}, {"sparks", 40, 5760}})},
         FrameOf({{"sparks", 40, 5760}}), {2, 2400}, "\"shade\""},
        {"nor cover no pixels", {FrameOf({{"shade", 1, 2000}, {"sparks", 40, 5760}})},
         FrameOf({{"shade", 1, 0}, {"sparks", 40, 5760}}), {2, 2400}, "\"shade\""},
        {"a kind every frame drew over no pixels, drawn", {FrameOf({{"offscreen", 2, 0}})},
         FrameOf({{"offscreen", 1, 0}}), {1, 0}, nullptr},
        {"nothing recorded", {}, Census(), {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spread spread;
        for (const Census& frame : c.recorded)
            spread.Add(frame);
        const std::string found = Shortfall(spread, c.live, c.slack);
        if (c.shortfall == nullptr)
            EXPECT_EQ(found, "");
        else
            EXPECT_NE(found.find(c.shortfall), std::string::npos) << found;
    }
}

TEST(DrawCensus, OneRecordedFrameHoldsTheLiveOneAsASpreadOfItAlone)
{
    const std::pair<Census, bool> lives[] = {
        {kBusy, true},
        {kBetween, false},
        {FrameOf({{"background", 1, 480000}, {"sparks", 61, 9000}, {"burst", 12, 3000}}), true},
        {FrameOf({{"background", 1, 480000}, {"sparks", 60, 8640}}), false},
    };
    for (const auto& [live, passes] : lives) {
        Spread alone;
        alone.Add(kBusy);
        EXPECT_EQ(Shortfall(kBusy, live).empty(), passes);
        EXPECT_EQ(Shortfall(kBusy, live), Shortfall(alone, live));
    }
}

TEST(DrawCensus, TheThinnestFrameIsCountedKindByKindAndInAll)
{
    Spread spread;
    spread.Add(kBusy);
    spread.Add(kBetween);
    spread.Add(kCalm);
    EXPECT_EQ(spread.Frames(), 3);
    const auto& least = spread.Least();
    ASSERT_EQ(least.size(), 3u);
    EXPECT_EQ(least.at("sparks").draws, 40);
    EXPECT_EQ(least.at("sparks").pixels, 5760);
    EXPECT_EQ(least.at("burst").draws, 0);
    EXPECT_EQ(least.at("burst").pixels, 0);
    EXPECT_EQ(least.at("background").draws, 1);
    EXPECT_EQ(spread.LeastTotal().draws, 41);
    EXPECT_EQ(spread.LeastTotal().pixels, 485760);
}

} // namespace
