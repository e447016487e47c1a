/*
 * Checks how software images draw onto each other: plain copies, copies at fractional positions,
 * rotated copies and stretched ones, with tints, clips, palettes and additive drawing. The drawing
 * tests build small pictures from literal ARGB words, draw one on another, and compare pixel words
 * or the set of places that changed. The expected words are exact because the blends round down,
 * so a full channel of 255 often comes back as 254. Two groups also test the rectangle arithmetic
 * on its own, and a shared helper replays the same drawing with and without a clip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "media/images/MemoryImage.h"

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::RectD;

namespace {

// A software image made from literal pixels, with access by coordinates. The vector must hold
// width x height words, row after row.
class Picture : public MemoryImage {
public:
    Picture(int width, int height, const std::vector<uint32_t>& pixels) : MemoryImage(nullptr)
    {
        SetBits(pixels.data(), width, height, true);
    }
    Picture(int width, int height, uint32_t pixel)
        : Picture(width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), pixel))
    {
    }
    // There is no range check, so x and y must lie inside the picture.
    uint32_t At(int x, int y) { return GetBits()[y * mWidth + x]; }
    // Collects the places whose word differs from the background. A pixel that was drawn with
    // exactly the background's value does not show up, so the tests choose colours that differ
    // from it.
    std::set<std::pair<int, int>> Changed(uint32_t background)
    {
        std::set<std::pair<int, int>> changed;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                if (At(x, y) != background)
                    changed.insert({x, y});
        return changed;
    }
};

using Points = std::set<std::pair<int, int>>;

// Opaque, with red = 80 x and green = 80 y, so every pixel names its place.
std::vector<uint32_t> PixelRamp(int width, int height, uint32_t alpha = 0xFF)
{
    // Coordinates may go up to 3, where a channel reaches 240. At 4 the value 320 would no longer
    // fit in 8 bits and would spill into the next channel.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(alpha << 24 | static_cast<uint32_t>(80 * x) << 16 | static_cast<uint32_t>(80 * y) << 8);
    return pixels;
}

// The largest picture here is 20 by 20, so this clip never cuts anything off at the right or the
// bottom.
const Rect kWide(0, 0, 100, 100);

// Runs `draw` on two blank pictures, with no clip to speak of and with
// `clip`: outside the clip the clipped picture must keep its background;
// inside it, it must agree with the unclipped one when sampleByPlace (the
// filtered stretch starts its weights at the clip's edge instead). The clip
// must cut something off, and leave something drawn.
template <typename Draw>
void ExpectTheClipCutsCleanly(int width, int height, const Rect& clip, bool sampleByPlace, Draw draw)
{
    // Both pictures start as zero words, which lets the counts below treat any nonzero word as
    // drawn.
    Picture whole(width, height, 0u);
    Picture clipped(width, height, 0u);
    draw(whole, kWide);
    draw(clipped, clip);
    int keptInside = 0;
    int cutOutside = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The right and bottom edges are exclusive: a clip at 8 with width 5 covers columns 8
            // to 12.
            bool inside = x >= clip.mX && x < clip.mX + clip.mWidth && y >= clip.mY && y < clip.mY + clip.mHeight;
            if (inside) {
                if (sampleByPlace) {
                    EXPECT_EQ(clipped.At(x, y), whole.At(x, y)) << x << ", " << y << " inside the clip";
                }
                keptInside += clipped.At(x, y) != 0;
            } else {
                EXPECT_EQ(clipped.At(x, y), 0u) << x << ", " << y << " outside the clip";
                cutOutside += whole.At(x, y) != 0;
            }
        }
    }
    // Without these two counts, a draw that did nothing at all, or one that never reached past the
    // clip, would pass the pixel checks above.
    EXPECT_GT(keptInside, 0);
    EXPECT_GT(cutOutside, 0);
}

// --- plain copies ------------------------------------------------------------------

TEST(MemoryImageBltTest, OpaqueDestinationCopiesRunByRun)
{
    // A fresh image's flags say opaque: the run-length path.
    Picture dest(3, 1, 0xFF000080);
    dest.mHasAlpha = dest.mHasTrans = false;
    Picture source(3, 1, {0xFFFF0000, 0x8000FF00, 0x000000FF});
    dest.Blt(&source, 0, 0, Rect(0, 0, 3, 1), Color::White, 0);
    // The opaque pixel replaces the destination exactly. Half-transparent green over blue 0x80
    // gives green 0x7F and blue 0x40, and the destination's alpha stays at 0xFF. The transparent
    // pixel leaves the destination as it was.
    EXPECT_EQ(dest.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(dest.At(1, 0), 0xFF007F40u);
    EXPECT_EQ(dest.At(2, 0), 0xFF000080u);
    EXPECT_TRUE(source.mDrawn);
}

TEST(MemoryImageBltTest, RunsAreCutAtTheCopiedWidth)
{
    Picture dest(4, 2, 0xFF000000);
    dest.mHasAlpha = dest.mHasTrans = false;
    Picture source(6, 2, 0xFF123456);
    // Each source row is a single run of 6 equal pixels, but only 2 are wanted. Following the run
    // to its end would paint column 3 and go on past the end of the row.
    dest.Blt(&source, 1, 0, Rect(2, 1, 2, 1), Color::White, 0);
    EXPECT_EQ(dest.Changed(0xFF000000), (Points{{1, 0}, {2, 0}}));
    EXPECT_EQ(dest.At(2, 0), 0xFF123456u);
}

TEST(MemoryImageBltTest, TransparentDestinationTakesTheComposite)
{
    Picture dest(3, 1, 0u);
    ASSERT_TRUE(dest.mHasTrans);
    Picture source(3, 1, {0xFFFF0000, 0x8000FF00, 0x000000FF});
    dest.Blt(&source, 0, 0, Rect(0, 0, 3, 1), Color::White, 0);
    // This path also works out a new alpha and loses a step in the colour: 255 x 255 >> 8 = 254,
    // so red ends at 0xFE where the opaque path keeps 0xFF.
    EXPECT_EQ(dest.At(0, 0), 0xFFFE0000u);
    EXPECT_EQ(dest.At(1, 0), 0x8000FE00u);
    EXPECT_EQ(dest.At(2, 0), 0u);
}

TEST(MemoryImageBltTest, TintMultipliesTheChannelsAndTheAlpha)
{
    Picture dest(1, 1, 0u);
    Picture source(1, 1, 0xFFFFFFFFu);
    dest.Blt(&source, 0, 0, Rect(0, 0, 1, 1), Color(255, 128, 0, 128), 0);
    // Color takes red, green, blue and alpha. The alpha of 128 arrives as 0x80, while red 255 ends
    // at 0xFD and green 128 at 0x7E, each two steps lower from rounding down.
    EXPECT_EQ(dest.At(0, 0), 0x80FD7E00u);
}

TEST(MemoryImageBltTest, UnknownModeDrawsNothingButMarksTheSource)
{
    Picture dest(2, 2, 0u);
    Picture source(2, 2, 0xFFFFFFFFu);
    // For Blt, 0 is the normal mode and 1 the additive one; 2 is neither. BltF treats the same
    // value differently and adds.
    dest.Blt(&source, 0, 0, Rect(0, 0, 2, 2), Color::White, 2);
    EXPECT_TRUE(dest.Changed(0).empty());
    EXPECT_TRUE(source.mDrawn);
}

TEST(MemoryImageBltTest, AdditiveCopyKeepsTheDestinationAlpha)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> source;  // the first pixel lands on the test pixel
        uint32_t dest;
        Color color;
        uint32_t expected;
    };
    // The "white, alpha" row works out as 0xFF x 0x80 >> 8 = 0x7F, plus 0x10 = 0x8F. In "tint,
    // opaque" the tint's alpha first scales its channels: green 128 x 128 >> 8 = 64, then 255 x 64
    // >> 8 = 63 = 0x3F. The top byte of the destination is the same before and after in each row.
    const Case cases[] = {
        // No partial alpha: transparent pixels add their colour too.
        {"white, opaque", {0xFF102030, 0x00405060}, 0x80010101, Color::White, 0x80112131},
        {"white, transparent", {0x00405060, 0xFF000000}, 0x80010101, Color::White, 0x80415161},
        {"white, alpha", {0x80FF8040, 0x00000000}, 0xFF101010, Color::White, 0xFF8F5030},
        {"white, saturates", {0xFEFFFFFF}, 0xFFF0F0F0, Color::White, 0xFFFFFFFF},
        {"tint, opaque", {0xFFFFFFFF}, 0xFF000000, Color(255, 128, 64, 128), 0xFF7F3F1F},
        {"tint, alpha", {0x80FFFFFF}, 0x00000000, Color(255, 128, 64, 128), 0x003F1F0F},
    };
    for (const auto& c : cases) {
        Picture dest(1, 1, c.dest);
        // Only one pixel is copied. A second one in the list can matter only through what the
        // source as a whole knows about its alpha.
        Picture source(static_cast<int>(c.source.size()), 1, c.source);
        dest.Blt(&source, 0, 0, Rect(0, 0, 1, 1), c.color, 1);
        EXPECT_EQ(dest.At(0, 0), c.expected) << c.name;
    }
}

TEST(MemoryImageBltTest, SourceRectangleOutsideTheSourceIsCut)
{
    Picture dest(6, 6, 0u);
    Picture source(2, 2, 0xFF00FF00u);
    // Cutting the source at the top left also moves the destination: source pixel (0, 0) lands on
    // (1, 1), not on (0, 0).
    dest.Blt(&source, 0, 0, Rect(-1, -1, 4, 4), Color::White, 0);
    EXPECT_EQ(dest.Changed(0), (Points{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    Picture edge(3, 3, 0u);
    // Here the destination does the cutting: only one of the four pixels fits into the corner of a
    // 3 by 3 picture.
    edge.Blt(&source, 2, 2, Rect(0, 0, 2, 2), Color::White, 0);
    EXPECT_EQ(edge.Changed(0), (Points{{2, 2}}));
}

TEST(MemoryImageBltTest, PalettizedSourceIsReadThroughItsPalette)
{
    Picture source(2, 1, {0xFF0000FF, 0x80FF0000});
    ASSERT_TRUE(source.Palletize());
    Picture dest(2, 1, 0u);
    dest.Blt(&source, 0, 0, Rect(0, 0, 2, 1), Color::White, 0);
    EXPECT_EQ(dest.At(0, 0), 0xFF0000FEu);
    EXPECT_EQ(dest.At(1, 0), 0x80FE0000u);
    // The pixel array is still null after the copy, so the colours came straight from the palette
    // and the source was not expanded.
    EXPECT_EQ(source.mBits, nullptr);
}

// --- float and rotated copies -----------------------------------------------------

TEST(MemoryImageRotatedTest, IntegralPositionDropsFirstColumnAndLastRowAndColumn)
{
    Picture dest(10, 10, 0u);
    Picture source(4, 4, PixelRamp(4, 4));
    dest.BltF(&source, 2, 2, Rect(0, 0, 4, 4), kWide, Color::White, 0);
    // Destination (3, 2) shows source (1, 0), so source columns 1 and 2 and rows 0 to 2 arrive.
    // The last column and row are missing because each pixel is mixed with its right and lower
    // neighbours.
    Points expected = {{3, 2}, {4, 2}, {3, 3}, {4, 3}, {3, 4}, {4, 4}};
    EXPECT_EQ(dest.Changed(0), expected);
    // Weight 254 on the pixel itself: 254 x channel >> 8.
    EXPECT_EQ(dest.At(3, 2), 0xFF4F0000u);  // source (1, 0): red 80
    EXPECT_EQ(dest.At(4, 4), 0xFF9E9E00u);  // source (2, 2): red and green 160
    EXPECT_TRUE(source.mDrawn);
}

TEST(MemoryImageRotatedTest, HalfPixelPositionMixesNeighbours)
{
    Picture dest(10, 10, 0u);
    Picture source(4, 4, PixelRamp(4, 4));
    dest.BltF(&source, 2.5f, 2, Rect(0, 0, 4, 4), kWide, Color::White, 0);
    EXPECT_EQ(dest.Changed(0),
              (Points{{3, 2}, {4, 2}, {5, 2}, {3, 3}, {4, 3}, {5, 3}, {3, 4}, {4, 4}, {5, 4}}));
    // Weights 127 and 127 on the two neighbours of each row.
    EXPECT_EQ(dest.At(3, 2), 0xFF270000u);
    // Reds 80 and 160 give 127 x (80 + 160) >> 8 = 119 = 0x77. One row further down both
    // neighbours have green 80, which gives 254 x 80 >> 8 = 79 = 0x4F.
    EXPECT_EQ(dest.At(4, 2), 0xFF770000u);
    EXPECT_EQ(dest.At(5, 2), 0xFFC60000u);
    EXPECT_EQ(dest.At(3, 3), 0xFF274F00u);
}

TEST(MemoryImageRotatedTest, TranslucentSourceKeepsAStraightResult)
{
    Picture dest(10, 10, 0u);
    Picture source(4, 4, PixelRamp(4, 4, 0x80));
    dest.BltF(&source, 2.5f, 2, Rect(0, 0, 4, 4), kWide, Color::White, 0);
    // Weights 63 and 64: W = 127, N = 127.
    EXPECT_EQ(dest.At(3, 2), 0x7E280000u);
}

TEST(MemoryImageRotatedTest, EveryModeButNormalAdds)
{
    // Unlike Blt, which draws nothing for mode 2, this path adds for each of these values. Red is
    // 0x10 + 0x27 = 0x37, and the destination's alpha of 0x80 stays.
    for (int mode : {1, 2, 7}) {
        Picture dest(10, 10, 0x80101010u);
        Picture source(4, 4, PixelRamp(4, 4));
        dest.BltF(&source, 2.5f, 2, Rect(0, 0, 4, 4), kWide, Color::White, mode);
        EXPECT_EQ(dest.At(3, 2), 0x80371010u) << mode;
    }
}

TEST(MemoryImageRotatedTest, TintScalesWeightsAndChannels)
{
    Picture dest(10, 10, 0u);
    Picture source(4, 4, 0xFFFFFFFFu);
    dest.BltF(&source, 2, 2, Rect(0, 0, 4, 4), kWide, Color(255, 127, 0, 128), 0);
    // Weight 254 x 128 >> 8 = 127; channels (127 x 255 x (c + 1)) >> 16.
    EXPECT_EQ(dest.At(3, 2), 0x7EFD7E00u);
}

TEST(MemoryImageRotatedTest, ClipLimitsTheDrawnBox)
{
    Picture dest(10, 10, 0u);
    Picture source(4, 4, PixelRamp(4, 4));
    // Without the clip this copy covers columns 3 to 5 and rows 2 to 4, as in the half-pixel test;
    // the 1 by 1 clip leaves only its centre.
    dest.BltF(&source, 2.5f, 2, Rect(0, 0, 4, 4), Rect(4, 3, 1, 1), Color::White, 0);
    EXPECT_EQ(dest.Changed(0), (Points{{4, 3}}));
}

TEST(MemoryImageRotatedTest, QuarterTurnStaysInsideTheRotatedBox)
{
    Picture dest(20, 20, 0u);
    Picture source(6, 4, 0xFFFFFFFFu);
    // acos(-1) is pi, so the angle is a quarter turn, and the two zeros put the turning point at
    // the source's top left corner.
    dest.BltRotated(&source, 5, 5, Rect(0, 0, 6, 4), kWide, Color::White, 0, std::acos(-1.0) / 2, 0, 0);
    Points changed = dest.Changed(0);
    ASSERT_FALSE(changed.empty());
    // (x, y) of the source lands near (5 + y, 5 - x).
    for (const auto& p : changed) {
        // Source rows 0 to 3 land on columns 5 to 8, and the limits allow one more pixel on each
        // side for the filter. There is no lower limit for y because the picture itself ends at 0.
        EXPECT_GE(p.first, 4);
        EXPECT_LE(p.first, 9);
        EXPECT_LE(p.second, 5);
    }
}

TEST(MemoryImageRotatedTest, SourceRectangleOutsideTheSourceReadsNothingOutside)
{
    Picture dest(20, 20, 0u);
    Picture source(4, 4, 0xFFFFFFFFu);
    // The first rectangle runs over the far edges of the 4 by 4 source, from 2 to 11. The second
    // starts before its near edges, at -6, and ends on the last pixel, 3.
    dest.BltRotated(&source, 3, 3, Rect(2, 2, 10, 10), kWide, Color::White, 0, 0.3, 5, 5);
    dest.BltRotated(&source, 3, 3, Rect(-6, -6, 10, 10), kWide, Color::White, 1, -0.7, 5, 5);
    Points rotated = dest.Changed(0);
    // The last column and row have no neighbour to filter with: a source
    // rectangle that starts there draws nothing.
    dest.BltF(&source, 0, 0, Rect(3, 3, 5, 5), kWide, Color::White, 0);
    EXPECT_EQ(dest.Changed(0), rotated);

    // The same three draws are replayed under a clip. Rotated sampling depends only on where a
    // pixel lies, so the pixels inside must match exactly.
    ExpectTheClipCutsCleanly(20, 20, Rect(8, 10, 5, 5), true, [&](Picture& target, const Rect& clip) {
        target.BltRotated(&source, 3, 3, Rect(2, 2, 10, 10), clip, Color::White, 0, 0.3, 5, 5);
        target.BltRotated(&source, 3, 3, Rect(-6, -6, 10, 10), clip, Color::White, 1, -0.7, 5, 5);
        target.BltF(&source, 0, 0, Rect(3, 3, 5, 5), clip, Color::White, 0);
    });
}

TEST(MemoryImageRotatedTest, RotatedBoxOfTheSourceCorners)
{
    RectD box;
    ASSERT_TRUE(Zest::GetRotatedDestRect(kWide, Rect(0, 0, 4, 3), 1.5f, 2, 0.0, 0, 0, box));
    EXPECT_EQ(box, RectD(1.5, 2, 4, 3));
    // The box starts at (1.5, 2) and the clip ends at 3 both ways, which leaves 1.5 by 1. In the
    // next call the clip ends at 1, before the box begins, so the function returns false.
    ASSERT_TRUE(Zest::GetRotatedDestRect(Rect(0, 0, 3, 3), Rect(0, 0, 4, 3), 1.5f, 2, 0.0, 0, 0, box));
    EXPECT_EQ(box, RectD(1.5, 2, 1.5, 1));
    EXPECT_FALSE(Zest::GetRotatedDestRect(Rect(0, 0, 1, 1), Rect(0, 0, 4, 3), 1.5f, 2, 0.0, 0, 0, box));
    // Half a turn about (2, 1), the centre of the 4 by 2 rectangle, maps the box onto itself. The
    // comparison allows a tolerance because the sine of pi is not exactly 0 in floating point.
    ASSERT_TRUE(Zest::GetRotatedDestRect(kWide, Rect(0, 0, 4, 2), 10, 10, std::acos(-1.0), 2, 1, box));
    EXPECT_NEAR(box.mX, 10, 1e-5);
    EXPECT_NEAR(box.mY, 10, 1e-5);
    EXPECT_NEAR(box.mWidth, 4, 1e-5);
    EXPECT_NEAR(box.mHeight, 2, 1e-5);
}

// --- stretched copies -------------------------------------------------------------

TEST(MemoryImageStretchTest, ClipCutsTheSourceInProportion)
{
    struct Case {
        Rect dest, src, clip;
        bool ok;
        Rect clipped;
        RectD source;
        double mirrorX;
    };
    // In the first row the scale is 2, so cutting 5 destination columns cuts 10 source columns.
    // The mirrored x is measured from the other end of the source rectangle: 20 - (10 + 10) = 0,
    // and in the second row 20 - (0 + 10) = 10. The last two rows have nothing to draw: the clip
    // misses the destination, or the destination has no width.
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0, 20, 20}, {5, 0, 10, 10}, true, {5, 0, 5, 10}, {10, 0, 10, 20}, 0},
        {{0, 0, 10, 10}, {0, 0, 20, 20}, {0, 0, 5, 10}, true, {0, 0, 5, 10}, {0, 0, 10, 20}, 10},
        {{2, 0, 4, 4}, {1, 1, 2, 2}, {3, 1, 2, 2}, true, {3, 1, 2, 2}, {1.5, 1.5, 1, 1}, 1.5},
        {{0, 0, 10, 10}, {0, 0, 20, 20}, {20, 0, 5, 5}, false, {}, {}, 0},
        {{0, 0, 0, 10}, {0, 0, 20, 20}, {0, 0, 50, 50}, false, {}, {}, 0},
    };
    for (const auto& c : cases) {
        Rect clipped;
        RectD source;
        ASSERT_EQ(Zest::ClipStretchRects(c.dest, clipped, c.src, c.clip, source), c.ok);
        RectD mirrored;
        ASSERT_EQ(Zest::ClipStretchRectsMirror(c.dest, clipped, c.src, c.clip, mirrored), c.ok);
        // After a false result the output rectangles are not looked at, so callers should not
        // count on their contents.
        if (!c.ok)
            continue;
        EXPECT_EQ(clipped, c.clipped);
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(mirrored, RectD(c.mirrorX, c.source.mY, c.source.mWidth, c.source.mHeight));
    }
}

TEST(MemoryImageStretchTest, NearestFillsEveryPixelFromOneSource)
{
    Picture black(3, 3, 0u);
    Picture source(1, 1, 0xFF000000u);
    // The last argument chooses the sampling: true takes the nearest pixel, false filters. Opaque
    // black still counts as changed, because its alpha makes the word nonzero.
    black.StretchBlt(&source, Rect(0, 0, 3, 3), Rect(0, 0, 1, 1), kWide, Color::White, 0, true);
    EXPECT_EQ(black.Changed(0).size(), 9u);
    EXPECT_EQ(black.At(1, 1), 0xFF000000u);

    Picture coloured(3, 3, 0u);
    Picture tinted(1, 1, 0xFF102030u);
    coloured.StretchBlt(&tinted, Rect(0, 0, 3, 3), Rect(0, 0, 1, 1), kWide, Color::White, 0, true);
    // Laid over like the white copy: W = 255.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(coloured.At(x, y), 0xFF0F1F2Fu);
}

TEST(MemoryImageStretchTest, NearestSamplesByTruncatedPosition)
{
    Picture dest(4, 1, 0u);
    Picture source(2, 1, {0xFFFF0000, 0x00000000});
    Picture second(2, 1, {0xFF0000FF, 0xFF00FF00});
    dest.StretchBlt(&second, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), kWide, Color::White, 0, true);
    // Each destination pixel advances half a source pixel: x = 1 sits at 0.5 and truncates to
    // source 0, while x = 2 sits at 1.0 and takes source 1.
    EXPECT_EQ(dest.At(1, 0), 0xFF0000FEu);
    EXPECT_EQ(dest.At(2, 0), 0xFF00FE00u);
    // Transparent samples are skipped.
    dest.StretchBlt(&source, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), kWide, Color::White, 0, true);
    EXPECT_EQ(dest.At(1, 0), 0xFFFE0000u);
    EXPECT_EQ(dest.At(2, 0), 0xFF00FE00u);
}

TEST(MemoryImageStretchTest, FastStretchWithATintDrawsNothing)
{
    Picture dest(3, 3, 0u);
    Picture source(1, 1, 0xFFFFFFFFu);
    dest.StretchBlt(&source, Rect(0, 0, 3, 3), Rect(0, 0, 1, 1), kWide, Color(255, 0, 0), 0, true);
    EXPECT_TRUE(dest.Changed(0).empty());
    EXPECT_TRUE(source.mDrawn);
    // The filtered stretch ignores the tint.
    dest.StretchBlt(&source, Rect(0, 0, 3, 3), Rect(0, 0, 1, 1), kWide, Color(255, 0, 0), 0, false);
    // Had the red tint been applied, green and blue would be 0; instead all channels are 0xFE,
    // white less the usual step.
    EXPECT_EQ(dest.At(1, 1), 0xFFFEFEFEu);
}

TEST(MemoryImageStretchTest, NearestSkipsSamplesOutsideTheSource)
{
    Picture dest(8, 8, 0u);
    Picture source(2, 2, 0xFFFFFFFFu);
    // Rows and columns -2 .. 1.5 in steps of 0.5; truncation lands -0.5 on 0.
    dest.StretchBlt(&source, Rect(0, 0, 8, 8), Rect(-2, -2, 4, 4), kWide, Color::White, 0, true);
    // Column 2 maps to -2 + 2 x 0.5 = -1, which is outside. Column 3 maps to -0.5, which truncates
    // to 0 and so is drawn.
    EXPECT_EQ(dest.At(2, 2), 0u);
    EXPECT_EQ(dest.At(2, 5), 0u);
    EXPECT_NE(dest.At(3, 3), 0u);
    EXPECT_NE(dest.At(7, 7), 0u);
    dest.StretchBlt(&source, Rect(0, 0, 8, 8), Rect(1, 1, 6, 6), kWide, Color::White, 0, true);
    // Steps of 0.75 from 1: only the first two rows and columns sample the
    // source.
    Picture fresh(8, 8, 0u);
    // A blank picture is needed, as dest still holds pixels from the first stretch. Column 1
    // samples 1.75, which is source 1; column 2 samples 2.5, which is past the last source column.
    fresh.StretchBlt(&source, Rect(0, 0, 8, 8), Rect(1, 1, 6, 6), kWide, Color::White, 0, true);
    EXPECT_EQ(fresh.Changed(0), (Points{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));

    ExpectTheClipCutsCleanly(8, 8, Rect(1, 2, 5, 4), true, [&](Picture& target, const Rect& clip) {
        target.StretchBlt(&source, Rect(0, 0, 8, 8), Rect(-2, -2, 4, 4), clip, Color::White, 0, true);
        target.StretchBlt(&source, Rect(0, 0, 8, 8), Rect(1, 1, 6, 6), clip, Color::White, 0, true);
    });
}

TEST(MemoryImageStretchTest, FilteredSameSizeLosesOneStep)
{
    Picture dest(2, 2, 0u);
    Picture source(2, 2, 0xFFFF8064u);
    dest.StretchBlt(&source, Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), kWide, Color::White, 0, false);
    // Each channel is multiplied by 255 and shifted right by 8: 255 becomes 254, 128 becomes 127
    // and 100 becomes 99.
    EXPECT_EQ(dest.At(0, 0), 0xFFFE7F63u);
    EXPECT_EQ(dest.At(1, 1), 0xFFFE7F63u);
}

TEST(MemoryImageStretchTest, FilteredEnlargeMixesNeighbours)
{
    // The first and last destination pixels sit on the first and last source pixels, so the step
    // is 1/3 and not 1/2. Red therefore climbs in about equal parts: 0, 84, 170, 254.
    std::vector<uint32_t> expected = {0xFF000000, 0xFF540000, 0xFFAA0000, 0xFFFE0000};
    Picture source(2, 1, {0xFF000000, 0xFFFF0000});
    Picture dest(4, 1, 0u);
    // The last cell reads one word past the pixels, with weight 0.
    dest.StretchBlt(&source, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), kWide, Color::White, 0, false);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dest.At(x, 0), expected[static_cast<size_t>(x)]) << x;

    Picture palettized(2, 1, {0xFF000000, 0xFFFF0000});
    // A palettized source must give the same pixels, so the filter has to mix the palette's
    // colours and not the indices.
    ASSERT_TRUE(palettized.Palletize());
    Picture again(4, 1, 0u);
    again.StretchBlt(&palettized, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), kWide, Color::White, 0, false);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(again.At(x, 0), expected[static_cast<size_t>(x)]) << x;
}

TEST(MemoryImageStretchTest, FilteredShrinkAveragesPairs)
{
    Picture source(4, 1, {0xFF000000, 0xFFFF0000, 0xFF640000, 0xFF320000});
    Picture dest(2, 1, 0u);
    dest.StretchBlt(&source, Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), kWide, Color::White, 0, false);
    // The first pair averages (0 + 255) / 2 = 127 and the second (100 + 50) / 2 = 75. Each then
    // loses one step: 126 = 0x7E and 74 = 0x4A.
    EXPECT_EQ(dest.At(0, 0), 0xFF7E0000u);
    EXPECT_EQ(dest.At(1, 0), 0xFF4A0000u);
}

TEST(MemoryImageStretchTest, FilteredEnlargeVerticallyRepeatsTheLastRow)
{
    Picture source(1, 2, {0xFF000000, 0xFF0000FF});
    Picture dest(1, 4, 0u);
    dest.StretchBlt(&source, Rect(0, 0, 1, 4), Rect(0, 0, 1, 2), kWide, Color::White, 0, false);
    // Row weights of 256: 256, 170/86, 85/171, and the last row alone.
    EXPECT_EQ(dest.At(0, 0), 0xFF000000u);
    // A weight of 86 on the blue row gives 86 x 255 >> 8 = 85, and the final step takes it to 84 =
    // 0x54. In the next row 171 x 255 >> 8 = 170 becomes 169 = 0xA9.
    EXPECT_EQ(dest.At(0, 1), 0xFF000054u);
    EXPECT_EQ(dest.At(0, 2), 0xFF0000A9u);
    EXPECT_EQ(dest.At(0, 3), 0xFF0000FEu);
}

TEST(MemoryImageStretchTest, FilteredSourceOutsideTheImageStaysInBounds)
{
    Picture source(3, 3, 0xFFFFFFFFu);
    Picture dest(8, 8, 0u);
    // The three stretches leave the 3 by 3 source in different ways: past both sides from -2 to 5,
    // past the far side while shrinking, and past the far side while enlarging.
    dest.StretchBlt(&source, Rect(0, 0, 8, 8), Rect(-2, -2, 8, 8), kWide, Color::White, 0, false);
    dest.StretchBlt(&source, Rect(0, 0, 2, 2), Rect(1, 1, 9, 9), kWide, Color::White, 0, false);
    dest.StretchBlt(&source, Rect(0, 0, 8, 8), Rect(2, 2, 3, 3), kWide, Color::White, 0, false);
    // This shows only that something was drawn. The exact pixels are left open, since much of each
    // source rectangle has no pixels behind it.
    EXPECT_FALSE(dest.Changed(0).empty());

    // With false, the helper checks that nothing outside the clip changed and that something
    // inside was drawn, but does not compare the pixels inside.
    ExpectTheClipCutsCleanly(8, 8, Rect(2, 1, 3, 5), false, [&](Picture& target, const Rect& clip) {
        target.StretchBlt(&source, Rect(0, 0, 8, 8), Rect(-2, -2, 8, 8), clip, Color::White, 0, false);
        target.StretchBlt(&source, Rect(0, 0, 2, 2), Rect(1, 1, 9, 9), clip, Color::White, 0, false);
        target.StretchBlt(&source, Rect(0, 0, 8, 8), Rect(2, 2, 3, 3), clip, Color::White, 0, false);
    });
}

} // namespace
