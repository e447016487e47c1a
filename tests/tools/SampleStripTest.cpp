// The sample data generator's animation strips, tried on cels of the test's
// own: a drawing is stacked whole, and one that reaches a cel's first or
// last row, which a filtered draw shows over or under the cel next to it,
// stops the generator with the image and the cel named, rather than being
// cut to fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/sampledata/ObjectsCommon.h"

namespace {

using sampledata::Canvas;
using sampledata::RgbaOf;
using sampledata::objects::Strip;

constexpr int kWidth = 8;
constexpr int kHeight = 10;

// A cel with a bar across rows [top, bottom).
Canvas Bar(int top, int bottom)
{
    Canvas cel(kWidth, kHeight);
    cel.Rect(1, static_cast<float>(top), kWidth - 2, static_cast<float>(bottom - top), RgbaOf(0x804020));
    return cel;
}

bool SamePixels(const Canvas& strip, const Canvas& cel, int top)
{
    for (int y = 0; y < cel.Height(); ++y) {
        for (int x = 0; x < cel.Width(); ++x) {
            const auto a = strip.Get(x, top + y);
            const auto b = cel.Get(x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a)
                return false;
        }
    }
    return true;
}

// Cels whose drawings keep off their edge rows, and a lone cel, which has
// no neighbour to show, drawn to its very edges: each stacked as drawn.
TEST(SampleStrip, EveryCelIsStackedAsItIsDrawn)
{
    struct Case {
        const char* what;
        std::vector<Canvas> cels;
    };
    const Case cases[] = {
        {"two cels inked from their second row to their last but one", {Bar(1, kHeight - 1), Bar(3, kHeight - 1)}},
        {"a lone cel inked over its whole height", {Bar(0, kHeight)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Canvas strip = Strip("data\\objects\\test\\walk.tga", c.cels);
        ASSERT_EQ(strip.Width(), kWidth);
        ASSERT_EQ(strip.Height(), kHeight * static_cast<int>(c.cels.size()));
        for (size_t k = 0; k < c.cels.size(); ++k)
            EXPECT_TRUE(SamePixels(strip, c.cels[k], kHeight * static_cast<int>(k))) << "cel " << k;
    }
}

// A cel of several whose drawing reaches its first or last row.
TEST(SampleStripDeathTest, ACelWhoseDrawingReachesItsEdgeRowStopsTheGeneratorNamingIt)
{
    struct Case {
        const char* what;
        std::vector<Canvas> cels;
        const char* message;
    };
    const Case cases[] = {
        {"the second cel's first row", {Bar(2, 8), Bar(0, 8), Bar(2, 8)},
         "walk\\.tga\", cel 2 of 3: the drawing reaches the cel's first row"},
        {"the last cel's last row", {Bar(2, 8), Bar(2, kHeight)},
         "walk\\.tga\", cel 2 of 2: the drawing reaches the cel's last row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(Strip("data\\objects\\test\\walk.tga", c.cels), c.message);
    }
}

} // namespace
