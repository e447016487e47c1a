// Where each drawing operation of a surface image goes: the 3-D renderer,
// the surface code on the locked surface, or the software image's code on
// the memory copy; and the routes' own cases.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/surface/DDImage.h"
#include "media/Matrix.h"
#include "tests/display/DisplayImageFixture.h"

namespace {

using displaytest::DisplayImageTest;
using Zest::Color;
using Zest::Rect;

enum class Route { kRenderer, kSurface, kMemory, kNothing };

const char* RouteName(Route r)
{
    switch (r) {
    case Route::kRenderer: return "renderer";
    case Route::kSurface: return "surface";
    case Route::kMemory: return "memory";
    case Route::kNothing: return "nothing";
    }
    return "?";
}

constexpr uint32_t kRouteBackground = 0xFF404040u;
const Color kRouteWhite(255, 255, 255);

using Operation = std::function<void(Zest::Image* dest, Zest::Image* source)>;

// One row of the table: the operation, what the renderer is asked on the
// 3-D target, and the route on a plain image (no alpha, no transparency), on
// an image with a transparent pixel, and on a plain image while the display
// is in 3-D mode.
struct Row {
    const char* mName;
    Operation mRun;
    const char* mRendererCall;
    Route mPlain;
    Route mTransparent;
    Route mThreeD;
};

const Zest::TriVertex kTriangle[3] = {{1, 1, 0, 0, 0}, {7, 1, 1, 0, 0}, {1, 7, 0, 1, 0}};
const Zest::ColoredTriVertex kColoredTriangle[3] = {};
const Zest::DualTriVertex kDualTriangle[3] = {};
const Zest::Span kSpans[2] = {{2, 1, 4}, {3, 2, 3}};
const std::vector<uint8_t> kCoverage(64, 255);

const Row kTable[] = {
    {"FillRect", [](Zest::Image* d, Zest::Image*) { d->FillRect(Rect(1, 1, 3, 3), kRouteWhite, 0); }, "FillRect",
     Route::kSurface, Route::kMemory, Route::kMemory},
    {"DrawLine", [](Zest::Image* d, Zest::Image*) { d->DrawLine(1, 1, 6, 4, kRouteWhite, 0); }, "DrawLine",
     Route::kSurface, Route::kMemory, Route::kMemory},
    {"DrawLineAA", [](Zest::Image* d, Zest::Image*) { d->DrawLineAA(1, 1, 6, 4, kRouteWhite, 0); }, "DrawLine",
     Route::kSurface, Route::kMemory, Route::kMemory},
    {"Blt", [](Zest::Image* d, Zest::Image* s) { d->Blt(s, 2, 2, Rect(0, 0, 4, 4), kRouteWhite, 0); }, "Blt",
     Route::kSurface, Route::kMemory, Route::kMemory},
    {"BltMirror", [](Zest::Image* d, Zest::Image* s) { d->BltMirror(s, 2, 2, Rect(0, 0, 4, 4), kRouteWhite, 0); },
     "BltMirror", Route::kSurface, Route::kSurface, Route::kSurface},
    {"BltF",
     [](Zest::Image* d, Zest::Image* s) { d->BltF(s, 2.0f, 2.0f, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), kRouteWhite, 0); },
     "Blt", Route::kSurface, Route::kMemory, Route::kMemory},
    {"BltRotated",
     [](Zest::Image* d, Zest::Image* s) {
         d->BltRotated(s, 2.0f, 2.0f, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), kRouteWhite, 0, 0.5, 2.0f, 2.0f);
     },
     "BltRotated", Route::kSurface, Route::kMemory, Route::kMemory},
    {"StretchBlt fast",
     [](Zest::Image* d, Zest::Image* s) {
         d->StretchBlt(s, Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), kRouteWhite, 0, true);
     },
     "StretchBlt", Route::kSurface, Route::kSurface, Route::kSurface},
    {"StretchBlt filtered",
     [](Zest::Image* d, Zest::Image* s) {
         d->StretchBlt(s, Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), kRouteWhite, 0, false);
     },
     "StretchBlt", Route::kSurface, Route::kMemory, Route::kMemory},
    {"StretchBltMirror",
     [](Zest::Image* d, Zest::Image* s) {
         d->StretchBltMirror(s, Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), kRouteWhite, 0, false);
     },
     "StretchBlt mirrored", Route::kSurface, Route::kSurface, Route::kSurface},
    {"BltTransformed",
     [](Zest::Image* d, Zest::Image* s) {
         d->BltTransformed(s, 4.0f, 4.0f, Zest::Matrix3(), Rect(0, 0, 8, 8), kRouteWhite, 0, Rect(0, 0, 4, 4), false);
     },
     "BltTransformed centred", Route::kSurface, Route::kSurface, Route::kSurface},
    {"BltTriangles",
     [](Zest::Image* d, Zest::Image* s) { d->BltTriangles(s, kTriangle, 1, Rect(0, 0, 8, 8), kRouteWhite, 0, 0, 0, false); },
     "BltTriangles", Route::kSurface, Route::kSurface, Route::kSurface},
    {"FillSpansMasked",
     [](Zest::Image* d, Zest::Image*) { d->FillSpansMasked(kSpans, 2, kRouteWhite, 0, kCoverage.data(), 0, 0, 8, 8); },
     "Blt", Route::kSurface, Route::kSurface, Route::kSurface},
    {"FillPoly",
     [](Zest::Image* d, Zest::Image*) {
         const int32_t points[6] = {1, 1, 6, 1, 3, 6};
         d->FillPoly(points, 3, nullptr, kRouteWhite, 0, 0, 0);
     },
     "FillPoly", Route::kNothing, Route::kNothing, Route::kNothing},
    {"BltDualTexture",
     [](Zest::Image* d, Zest::Image* s) {
         d->BltDualTexture(s, 1, 1, 4, 4, Rect(0, 0, 4, 4), kRouteWhite, 0, s, 0, 0, 1, 1, 0);
     },
     "BltDualTexture", Route::kSurface, Route::kMemory, Route::kMemory},
    {"StretchBltUV",
     [](Zest::Image* d, Zest::Image* s) { d->StretchBltUV(s, 1, 1, 4, 4, kRouteWhite, 0, false, 0, 0, 1, 1); },
     "StretchBltUV", Route::kSurface, Route::kMemory, Route::kMemory},
    {"BltColoredTriangles",
     [](Zest::Image* d, Zest::Image* s) {
         d->BltColoredTriangles(s, kColoredTriangle, 1, Rect(0, 0, 8, 8), kRouteWhite, 0, 0, 0, false);
     },
     "BltColoredTriangles", Route::kNothing, Route::kNothing, Route::kNothing},
    {"BltColoredTrianglesDual",
     [](Zest::Image* d, Zest::Image* s) {
         d->BltColoredTrianglesDual(s, kDualTriangle, 1, Rect(0, 0, 8, 8), kRouteWhite, 0, 0, 0, false, s, 0);
     },
     "BltColoredTrianglesDual", Route::kNothing, Route::kNothing, Route::kNothing},
};

class RouteTable : public DisplayImageTest, public ::testing::WithParamInterface<displaytest::Format> {
protected:
    // A source of colours unlike the background, opaque.
    Zest::MemoryImage* Source()
    {
        std::vector<uint32_t> pixels(16);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFFC08020u + static_cast<uint32_t>(i) * 0x00040404u;
        return MakeMemoryImage(4, 4, pixels);
    }

    // Runs the row on a fresh 8 x 8 image and tells which way it went.
    Route Observe(const Row& row, bool transparent)
    {
        std::vector<uint32_t> pixels(64, kRouteBackground);
        if (transparent)
            pixels[63] = 0x00000000u;
        Zest::DDImage* dest = MakeImage(8, 8, pixels);
        mDisplay->mRoute.mCalls.clear();
        row.mRun(dest, Source());
        if (!mDisplay->mRoute.mCalls.empty())
            return Route::kRenderer;
        if (dest->mSurface != nullptr && dest->mBits == nullptr) {
            // Drawn on the surface: the colours there are no longer the
            // background alone.
            // (The transparent pixel holds the colour key.)
            std::vector<uint32_t> onSurface = ReadSurface(dest->mSurface.get());
            size_t compared = transparent ? onSurface.size() - 1 : onSurface.size();
            for (size_t i = 0; i < compared; ++i)
                if (onSurface[i] != Native(kRouteBackground))
                    return Route::kSurface;
            return Route::kNothing;
        }
        if (dest->mSurface == nullptr && dest->mBits != nullptr)
            return std::vector<uint32_t>(dest->mBits, dest->mBits + 64) == pixels ? Route::kNothing : Route::kMemory;
        ADD_FAILURE() << "both or neither copy kept";
        return Route::kNothing;
    }
};

TEST_P(RouteTable, OnImagesOutsideThreeDMode)
{
    Start(GetParam().mFormat);
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.mName);
        EXPECT_STREQ(RouteName(Observe(row, false)), RouteName(row.mPlain));
        EXPECT_STREQ(RouteName(Observe(row, true)), RouteName(row.mTransparent));
    }
}

TEST_P(RouteTable, InThreeDModeAndOnTheThreeDTarget)
{
    Start(GetParam().mFormat, true);
    Zest::DDImage* screen = mDisplay->GetScreenImage();
    ASSERT_TRUE(screen->IsD3DDrawTarget());
    PaintSurface(mDisplay->GetDrawSurface(), 0);
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.mName);
        EXPECT_STREQ(RouteName(Observe(row, false)), RouteName(row.mThreeD));

        mDisplay->mRoute.mCalls.clear();
        row.mRun(screen, Source());
        EXPECT_EQ(mDisplay->mRoute.mCalls, std::vector<std::string>{row.mRendererCall});
    }
    // Nothing drew on the renderer's target in software.
    for (uint32_t v : ReadSurface(mDisplay->GetDrawSurface()))
        ASSERT_EQ(v, 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, RouteTable, ::testing::ValuesIn(displaytest::kFormats), displaytest::FormatName);

// --- the routes' own cases ---------------------------------------------------------------

// The cursor buffers are drawn on their surfaces even in 3-D mode, where an
// ordinary image draws in software.
TEST_F(DisplayImageTest, CursorBuffersTakeTheSurfaceBlitInThreeDMode)
{
    Start(plat::kFormatR5G6B5, true);
    Zest::MemoryImage* source = MakeMemoryImage(2, 2, std::vector<uint32_t>(4, 0xFF0000FFu));
    for (Zest::DDImage* area : {mDisplay->mOldCursorAreaImage, mDisplay->mNewCursorAreaImage}) {
        PaintSurface(area->mSurface.get(), 0);
        area->Blt(source, 3, 4, Rect(0, 0, 2, 2), kRouteWhite, 0);
        EXPECT_EQ(SurfacePixel(area->mSurface.get(), 3, 4), 0x001Fu);
        EXPECT_EQ(SurfacePixel(area->mSurface.get(), 5, 4), 0u);
        EXPECT_EQ(area->mSurface.get(), area == mDisplay->mOldCursorAreaImage ? mDisplay->mOldCursorArea.get()
                                                                              : mDisplay->mNewCursorArea.get());
    }
    EXPECT_TRUE(mDisplay->mRoute.mCalls.empty());
}

// A surface image whose transparency is only fully transparent pixels,
// drawn plainly onto the 3-D target, is copied surface to surface with its
// colour key; tinted or added, it goes to the renderer.
TEST_F(DisplayImageTest, KeyedSurfaceCopyOntoTheThreeDTarget)
{
    Start(plat::kFormatX8R8G8B8, true);
    Zest::DDImage* screen = mDisplay->GetScreenImage();
    PaintSurface(mDisplay->GetDrawSurface(), 0x00808080u);
    Zest::DDImage* source = MakeImage(2, 1, {0x00000000u, 0xFF0000FFu});
    ASSERT_TRUE(source->GenerateDDSurface());

    screen->Blt(source, 10, 20, Rect(0, 0, 2, 1), kRouteWhite, 0);
    EXPECT_TRUE(mDisplay->mRoute.mCalls.empty());
    EXPECT_EQ(SurfacePixel(mDisplay->GetDrawSurface(), 10, 20), 0x00808080u);
    EXPECT_EQ(SurfacePixel(mDisplay->GetDrawSurface(), 11, 20), 0x000000FFu);

    screen->Blt(source, 10, 20, Rect(0, 0, 2, 1), Color(255, 0, 0), 0);
    screen->Blt(source, 10, 20, Rect(0, 0, 2, 1), kRouteWhite, 1);
    EXPECT_EQ(mDisplay->mRoute.mCalls, (std::vector<std::string>{"Blt", "Blt"}));
}

TEST_F(DisplayImageTest, FloatBlitOnTheThreeDTargetFollowsTheClip)
{
    Start(plat::kFormatX8R8G8B8, true);
    Zest::DDImage* screen = mDisplay->GetScreenImage();
    Zest::MemoryImage* source = MakeMemoryImage(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    struct Case {
        float mX;
        float mY;
        std::vector<std::string> mCalls;
    };
    const Case cases[] = {
        {10.0f, 10.0f, {"Blt"}},   // inside the clip
        {18.5f, 10.0f, {"BltF"}},  // partly outside
        {30.0f, 10.0f, {}},        // wholly outside
        {20.0f, 10.0f, {}},        // touching its edge
    };
    for (const Case& c : cases) {
        mDisplay->mRoute.mCalls.clear();
        screen->BltF(source, c.mX, c.mY, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), kRouteWhite, 0);
        EXPECT_EQ(mDisplay->mRoute.mCalls, c.mCalls) << c.mX;
    }
}

// The triangle rasteriser draws 5-6-5, 5-5-5 and 32-bit surfaces only.
TEST_F(DisplayImageTest, TransformedBlitOnAnUnknownSixteenBitLayoutDrawsNothing)
{
    Start(plat::PixelFormat{plat::DDPF_RGB_, 16, 0x001Fu, 0x07E0u, 0xF800u, 0});
    Zest::DDImage* dest = MakeFilled(8, 8, kRouteBackground);
    Zest::MemoryImage* source = MakeMemoryImage(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    dest->BltTransformed(source, 4.0f, 4.0f, Zest::Matrix3(), Rect(0, 0, 8, 8), kRouteWhite, 0, Rect(0, 0, 4, 4), false);
    ASSERT_NE(dest->mBits, nullptr);
    EXPECT_EQ(dest->mBits[27], kRouteBackground);
    EXPECT_EQ(dest->mLockCount, 0);
    for (uint32_t v : ReadSurface(dest->mSurface.get()))
        ASSERT_EQ(v, Native(kRouteBackground));
}

TEST_F(DisplayImageTest, MaskedSpansWithoutSpansDoNothingNotEvenALock)
{
    Start(plat::kFormatX1R5G5B5);
    Zest::DDImage* dest = MakeFilled(8, 8, kRouteBackground);
    dest->FillSpansMasked(kSpans, 0, kRouteWhite, 0, kCoverage.data(), 0, 0, 8, 8);
    EXPECT_EQ(dest->mSurface, nullptr);
    ASSERT_NE(dest->mBits, nullptr);
}

// On the 3-D target the spans are drawn into an image of their bounding box,
// which the renderer draws at the box's corner; the caller's spans are left
// as they were.
TEST_F(DisplayImageTest, MaskedSpansOnTheThreeDTargetGoAsOneImageOfTheirBox)
{
    Start(plat::kFormatX8R8G8B8, true);
    Zest::DDImage* screen = mDisplay->GetScreenImage();
    Zest::Span spans[2] = {{5, 3, 2}, {6, 2, 3}};
    const Zest::Span before[2] = {spans[0], spans[1]};
    // Coverage 255 under the spans' first pixels, 0 elsewhere.
    std::vector<uint8_t> coverage(10 * 10, 0);
    coverage[5 * 10 + 3] = 255;
    coverage[6 * 10 + 2] = 255;
    screen->FillSpansMasked(spans, 2, Color(255, 0, 0), 0, coverage.data(), 0, 0, 10, 10);

    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(spans[i].mX, before[i].mX);
        EXPECT_EQ(spans[i].mY, before[i].mY);
        EXPECT_EQ(spans[i].mWidth, before[i].mWidth);
    }
    ASSERT_EQ(mDisplay->mRoute.mCalls, std::vector<std::string>{"Blt"});
    EXPECT_EQ(mDisplay->mRoute.mBltX, 2.0f);
    EXPECT_EQ(mDisplay->mRoute.mBltY, 5.0f);
    ASSERT_EQ(mDisplay->mRoute.mBltPixels.size(), 6u);  // 3 x 2
    const std::vector<uint32_t>& box = mDisplay->mRoute.mBltPixels;
    EXPECT_EQ(box[0], 0u);           // (2, 5): no span
    EXPECT_NE(box[1], 0u);           // (3, 5): covered
    EXPECT_EQ(box[2] >> 24, 0u);     // (4, 5): in the span, no coverage
    EXPECT_NE(box[3], 0u);           // (2, 6): covered
    EXPECT_EQ(box[4] >> 24, 0u);
}

// Full coverage at full alpha weighs 255 of 256, so one part in 256 of the
// old pixel remains: white over black comes out short of the colour's own
// surface value.
TEST_P(RouteTable, MaskedSpansWeighFullCoverageAs255)
{
    Start(GetParam().mFormat);
    Zest::DDImage* dest = MakeFilled(8, 8, 0xFF000000u);
    dest->FillSpansMasked(kSpans, 2, kRouteWhite, 0, kCoverage.data(), 0, 0, 8, 8);
    const uint32_t masks[3] = {mFormat.redMask, mFormat.greenMask, mFormat.blueMask};
    uint32_t colour = 0;
    uint32_t expected = 0;
    for (uint32_t m : masks)
        colour |= ((255u * m) >> 8) & m;
    for (uint32_t m : masks)
        expected |= (((colour & m) * 255u) >> 8) & m;
    EXPECT_EQ(SurfacePixel(dest->mSurface.get(), 1, 2), expected);
    EXPECT_EQ(SurfacePixel(dest->mSurface.get(), 4, 2), expected);
    EXPECT_EQ(SurfacePixel(dest->mSurface.get(), 5, 2), 0u);
    EXPECT_EQ(SurfacePixel(dest->mSurface.get(), 1, 3), 0u);
    EXPECT_EQ(dest->mBits, nullptr);
}

// A blit in a mode the surface does not draw leaves the surface as it was
// and still frees the memory copy.
TEST_P(RouteTable, BlitInAnUnknownModeDrawsNothingAndFreesTheMemoryCopy)
{
    Start(GetParam().mFormat);
    Zest::DDImage* dest = MakeFilled(8, 8, kRouteBackground);
    ASSERT_TRUE(dest->GenerateDDSurface());
    dest->Blt(Source(), 0, 0, Rect(0, 0, 4, 4), kRouteWhite, 2);
    EXPECT_EQ(dest->mBits, nullptr);
    for (uint32_t v : ReadSurface(dest->mSurface.get()))
        ASSERT_EQ(v, Native(kRouteBackground));
}

} // namespace
