/*
 * Tests the water objects from their loaded properties to the pictures they draw. An object is
 * attached to a level and a layer, given a box and an image, initialised and stepped by hand,
 * where one Update stands for 10 ms. Drawing goes to a recording target, so the tests compare
 * batches, rectangles and texture coordinates instead of pixels. Planes, mirrors and borders own a
 * wave mesh, the caustic moves a texture window in a circle, and the waterfall scrolls a second
 * image over its base. Property tests write an object to a byte stream and read it into a fresh
 * one.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/world/WorldFixture.h"
#include "world/CameraGlobals.h"
#include "world/objects/PropertyStream.h"
#include "world/effects/SkewTile.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/water/WaterObjects.h"
#include "world/water/Waterfall.h"

namespace {

using worldtest::LevelFrame;
using worldtest::PlainImage;

// The level frame's target, also keeping the textured triangle batches and
// the stretched copies the water draws.
class WaterTarget : public worldtest::QuadRecorder {
public:
    struct Stretch {
        float x, y, width, height, left, top, right, bottom;
        Zest::DrawMode mode;
        Zest::Color color;
    };
    // The source and the count are kept and the vertices dropped, so a test compares a batch with
    // the mesh that made it by its triangle count.
    void BltTriangles(Zest::Image* src, const Zest::TriVertex*, int32_t count, const Zest::Rect&,
                      const Zest::Color&, Zest::DrawMode, float, float, bool) override
    {
        mTriangleSources.push_back(src);
        mTriangleCounts.push_back(count);
    }
    void StretchBltUV(Zest::Image*, float x, float y, float width, float height, const Zest::Color& color,
                      Zest::DrawMode mode, bool, float left, float top, float right, float bottom) override
    {
        mStretches.push_back({x, y, width, height, left, top, right, bottom, mode, color});
    }
    std::vector<Zest::Image*> mTriangleSources;
    std::vector<int32_t> mTriangleCounts;
    std::vector<Stretch> mStretches;
};

// Makes a recording graphics the current one for as long as the frame lives. The objects' Draw
// takes no argument, so a frame must exist before it is called. Copying is ruled out because
// mGraphics holds the address of this frame's own target.
class WaterFrame {
public:
    WaterFrame() : mGraphics(&mTarget) { Zest::gLevelGraphics = &mGraphics; }
    ~WaterFrame() { Zest::gLevelGraphics = nullptr; }
    WaterFrame(const WaterFrame&) = delete;
    WaterFrame& operator=(const WaterFrame&) = delete;
    // Declared before mGraphics, as members are built in this order and the graphics is given the
    // target's address.
    WaterTarget mTarget;
    Zest::Graphics mGraphics;
};

// Writes the ids from source as a raw property list and reads it into copy;
// every id must be one the class takes.
void RoundTrip(cTransfer& source, cTransfer& copy, std::vector<int16_t> ids)
{
    cPropertyStream out;
    for (int16_t id : ids) {
        out.AppendShort(static_cast<uint16_t>(id));
        out.AppendByte(kPropUInt8);  // the handler decides the width
        // A failed ASSERT leaves RoundTrip alone, not the test that called it, so the caller's
        // comparisons still run afterwards.
        ASSERT_TRUE(source.TransferProperty(id, false, false, out, 0)) << id;
    }
    ASSERT_FALSE(out.mFailed);
    // The written bytes are copied out so that a second stream can read them from the start. No
    // count is stored in front, and the reader gets the length in bytes instead.
    std::vector<uint8_t> bytes(out.mData, out.mData + out.mPosition);
    cPropertyStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(ReadPropertyList(static_cast<int32_t>(bytes.size()), in, &copy));
}

class WaterTest : public worldtest::WorldTest {
protected:
    // The level is made after the base fixture is up and released before that is taken down, so it
    // lives entirely within the world the base sets up.
    void SetUp() override
    {
        WorldTest::SetUp();
        mLevel = std::make_unique<cLevel>();
        // With a parallax of 1 the layer follows the camera in full, so a point lands on the
        // screen at its position minus the camera centre plus half the screen.
        mLayer.mParallax[0] = 1;
        mLayer.mParallax[1] = 1;
    }
    void TearDown() override
    {
        mLevel.reset();
        WorldTest::TearDown();
    }

    // Attached to the level and the layer, box (x, y) .. (x + w, y + h).
    template <class T>
    void Place(T& object, float x, float y, float w, float h, Zest::Image* image)
    {
        object.Attach(mLevel.get(), nullptr);
        object.mLayer = &mLayer;
        object.mPosition[0] = x;
        object.mPosition[1] = y;
        object.mSize[0] = w;
        object.mSize[1] = h;
        // The image is written through the object's template, so mProto must be set by now even
        // though Attach was given none.
        object.mProto->mImage = image;
    }

    std::unique_ptr<cLevel> mLevel;
    cLayer mLayer;
    PlainImage mImage{64, 32};
    PlainImage mSecond{50, 20};
};

TEST_F(WaterTest, TheFactoryMakesEachClass)
{
    struct Case {
        uint16_t type;
        bool (*is)(cDynamic*);
    };
    // A dynamic_cast also accepts a derived class, so a row proves that the object can be used as
    // the class named, not that it is exactly that class.
    const Case cases[] = {
        {201, [](cDynamic* o) { return dynamic_cast<cWaterPlane*>(o) != nullptr; }},
        {202, [](cDynamic* o) { return dynamic_cast<cWaterMirror*>(o) != nullptr; }},
        {203, [](cDynamic* o) { return dynamic_cast<cWaterBorder*>(o) != nullptr; }},
        {205, [](cDynamic* o) { return dynamic_cast<cWaterfall*>(o) != nullptr; }},
        {1127, [](cDynamic* o) { return dynamic_cast<cWaterCaustic*>(o) != nullptr; }},
    };
    for (const Case& c : cases) {
        cDynamic* made = CreateObjectByType(c.type);
        EXPECT_TRUE(c.is(made)) << c.type;
        delete made;
    }
    cWaterPlane plane;
    EXPECT_EQ(plane.mDepth, 1.0f);
    cWaterCaustic caustic;
    EXPECT_EQ(caustic.mScale[0], 1.0f);
    EXPECT_EQ(caustic.mScale[1], 1.0f);
    // A period of zero is the resting state for caustic and waterfall alike: the first draws
    // nothing and the second keeps to its base image, as tests further down show.
    EXPECT_EQ(caustic.mPeriod, 0u);
    cWaterfall fall;
    EXPECT_EQ(fall.mPeriod, 0);
    EXPECT_EQ(fall.mAlpha, 0);
    EXPECT_EQ(fall.mScale[0], 0.0f);
}

TEST_F(WaterTest, APlaneBandReachesFromTheWaterLineToItsDepth)
{
    gCameraCentre[0] = 100;
    gCameraCentre[1] = 50;
    gScreenHalfSize[0] = 400;
    gScreenHalfSize[1] = 300;
    cWaterPlane plane;
    Place(plane, 0, 400, 200, 10, &mImage);
    plane.mDepth = 0.5f;
    float origin[2];
    float size[2];
    plane.GetScreenRect(origin, size);
    // Layer: (0 - 100 + 400, 400 - 50 + 300) .. x 500; far line: x 400 .. 600,
    // y 400 - 25 + 300.
    EXPECT_FLOAT_EQ(origin[0], 300.0f);
    EXPECT_FLOAT_EQ(origin[1], 650.0f);
    // The band's width takes in both lines: 300 .. 500 for the near one and 400 .. 600 for the far
    // one give 300 .. 600. Its height is the gap between them, 675 - 650 = 25.
    EXPECT_FLOAT_EQ(size[0], 300.0f);
    EXPECT_FLOAT_EQ(size[1], 25.0f);

    // A depth equal to the layer's vertical parallax gives a band of height 0.
    plane.mDepth = 1.0f;
    // Near and far line now shift by the same 50 and meet at y 650.
    plane.GetScreenRect(origin, size);
    EXPECT_FLOAT_EQ(size[1], 0.0f);

    // A mirror covers its box and pays no heed to the depth.
    cWaterMirror mirror;
    Place(mirror, 0, 400, 200, 10, &mImage);
    float a[2], b[2], c[2], d[2];
    mirror.GetScreenRect(a, b);
    // Changed between the two calls, so that any use of the depth would show as a difference
    // between the rectangles.
    mirror.mDepth = 0.25f;
    mirror.GetScreenRect(c, d);
    EXPECT_FLOAT_EQ(a[0], c[0]);
    EXPECT_FLOAT_EQ(a[1], c[1]);
    EXPECT_FLOAT_EQ(b[0], d[0]);
    EXPECT_FLOAT_EQ(b[1], d[1]);
    EXPECT_FLOAT_EQ(a[0], 300.0f);
    EXPECT_FLOAT_EQ(b[1], 10.0f);
}

TEST_F(WaterTest, MeshOwnersSetUpTheirGridsAndDraw)
{
    mLevel->mCameraCentre[0] = 16;  // the plane's and border's texture offset
    // The near line shifts by 200 and the far one by 0.5 x 200, which leaves 100 between them.
    // Camera and depth must be set before Init, since the mesh takes its size from this band.
    gCameraCentre[1] = 200;  // the plane's band: 100 high at depth 0.5
    cWaterPlane plane;
    Place(plane, 0, 100, 200, 10, &mImage);
    plane.mDepth = 0.5f;
    plane.Init();
    cWaterMirror mirror;
    Place(mirror, 0, 100, 200, 40, &mImage);
    mirror.Init();
    cWaterBorder border;
    Place(border, 0, 100, 200, 40, &mImage);
    border.Init();

    EXPECT_EQ(plane.mMesh.mColumns, 5);
    EXPECT_EQ(plane.mMesh.mRows, 5);
    EXPECT_EQ(plane.mMesh.mStyle, cWaveMesh::Style::Plane);
    EXPECT_FLOAT_EQ(plane.mMesh.mOffset[0], 16.0f);
    EXPECT_EQ(mirror.mMesh.mRows, 2);
    EXPECT_EQ(mirror.mMesh.mStyle, cWaveMesh::Style::Mirror);
    EXPECT_FLOAT_EQ(mirror.mMesh.mOffset[0], 0.0f);
    EXPECT_EQ(border.mMesh.mStyle, cWaveMesh::Style::Plain);
    EXPECT_FLOAT_EQ(border.mMesh.mOffset[0], 16.0f);
    EXPECT_EQ(plane.mStartPosition[1], 100.0f);
    // The mesh has the height of the band on the screen and not the object's own height of 10.
    EXPECT_FLOAT_EQ(plane.mMesh.mSize[1], 100.0f);

    for (int step = 0; step < 10; ++step) {
        plane.Update();
        mirror.Update();
        border.Update();
    }
    // Setting up a mesh leaves its clock at 10, and ten updates of 10 ms bring it to 110.
    EXPECT_EQ(plane.mMesh.mClock, 110);

    WaterFrame frame;
    plane.Draw();
    mirror.Draw();
    border.Draw();
    // The batches arrive in the order of the Draw calls, one for each object, so index 1 below is
    // the mirror's.
    EXPECT_EQ(frame.mTarget.mTriangleCounts, (std::vector<int32_t>{plane.mMesh.mTriangleCount,
                                                                     mirror.mMesh.mTriangleCount,
                                                                     border.mMesh.mTriangleCount}));
    EXPECT_GT(plane.mMesh.mTriangleCount, 0);
    EXPECT_EQ(frame.mTarget.mTriangleSources[1], &mImage);
}

TEST_F(WaterTest, MeshOwnersWithoutAnImageDrawNothing)
{
    PlainImage empty(0, 0);
    // There are two ways to have nothing to draw: no image at all, and an image of size 0 x 0, by
    // which texture coordinates could not be divided. Init and Update have to get through both as
    // well.
    for (Zest::Image* image : {static_cast<Zest::Image*>(nullptr), static_cast<Zest::Image*>(&empty)}) {
        cWaterPlane plane;
        Place(plane, 0, 100, 200, 10, image);
        plane.Init();
        plane.Update();
        cWaterBorder border;
        Place(border, 0, 100, 200, 10, image);
        border.Init();
        border.Update();
        WaterFrame frame;
        plane.Draw();
        border.Draw();
        EXPECT_TRUE(frame.mTarget.mTriangleCounts.empty());
    }
}

// The window's corner is amplitude x (1 + cos) and amplitude x (1 + sin) pixels, divided by the
// image size, with half a turn per period. It therefore stays between 0 and twice the amplitude.
TEST_F(WaterTest, ACausticCirclesOncePerTwoPeriods)
{
    cWaterCaustic caustic;
    Place(caustic, 0, 0, 128, 64, &mImage);
    caustic.mPeriod = 1000;
    caustic.mAmplitude = 8;
    // Half a period is a quarter turn, which puts the corner at 8 x (1 + 0) = 8 and 8 x (1 + 1) =
    // 16 pixels.
    caustic.mStartTime = 500;
    caustic.Init();
    EXPECT_EQ(caustic.mClock, 500);
    float window[4];
    caustic.GetTextureWindow(window);
    // A quarter turn on: cos 0, sin 1.
    EXPECT_NEAR(window[0], 8.0f / 64.0f, 1e-5f);
    EXPECT_NEAR(window[1], 16.0f / 32.0f, 1e-5f);
    // The last two values are the extent of the window, not its far corner: 128 / 64 and 64 / 32
    // repeats of the image.
    EXPECT_FLOAT_EQ(window[2], 2.0f);
    EXPECT_FLOAT_EQ(window[3], 2.0f);

    // 500 + 150 x 10 reaches 2000, two periods, where the circle closes.
    for (int step = 0; step < 150; ++step)
        caustic.Update();
    EXPECT_EQ(caustic.mClock, 0);  // 2000 wraps to 0
    for (int step = 0; step < 200; ++step)
        caustic.Update();
    EXPECT_EQ(caustic.mClock, 0);  // the same window every 2000 ms
    caustic.GetTextureWindow(window);
    EXPECT_NEAR(window[0], 16.0f / 64.0f, 1e-5f);
    EXPECT_NEAR(window[1], 8.0f / 32.0f, 1e-5f);

    WaterFrame frame;
    caustic.mProto->mColour[kRed] = 10;
    caustic.mProto->mColour[kGreen] = 20;
    caustic.mProto->mColour[kBlue] = 30;
    caustic.mProto->mColour[kAlpha] = 40;
    caustic.Draw();
    ASSERT_EQ(frame.mTarget.mStretches.size(), 1u);
    const auto& drawn = frame.mTarget.mStretches[0];
    EXPECT_EQ(drawn.mode, 3);
    EXPECT_EQ(drawn.color, Zest::Color(10, 20, 30, 40));
    EXPECT_FLOAT_EQ(drawn.width, 128.0f);
    EXPECT_FLOAT_EQ(drawn.left, 0.25f);
    // The left edge plus the extent, 0.25 + 2. Coordinates above 1 repeat the image.
    EXPECT_FLOAT_EQ(drawn.right, 2.25f);
    // Draw has to put mode and tint back, or whatever is drawn next through the same graphics
    // would inherit them.
    EXPECT_EQ(frame.mGraphics.mDrawMode, 0);
    EXPECT_FALSE(frame.mGraphics.mTintImages);
}

// The angle is the clock divided by the period, so a period of zero has no angle. Neither the
// clock nor the drawing may get as far as that division.
TEST_F(WaterTest, ACausticWithoutPeriodStandsStillAndDrawsNothing)
{
    cWaterCaustic caustic;
    Place(caustic, 0, 0, 128, 64, &mImage);
    caustic.mStartTime = 700;
    caustic.Init();
    for (int step = 0; step < 30; ++step)
        caustic.Update();
    EXPECT_EQ(caustic.mClock, 700);
    WaterFrame frame;
    caustic.Draw();
    // With a period set, the lack of an image alone must keep the caustic from drawing.
    caustic.mPeriod = 1000;
    caustic.mProto->mImage = nullptr;
    caustic.Draw();
    EXPECT_TRUE(frame.mTarget.mStretches.empty());
}

// The scroll is the elapsed time over the period, with whole lengths dropped, along the given
// direction. 130 updates are 1300 ms, so 1.3 lengths leave 0.3. At 180 degrees the same reckoning
// runs into negative u.
TEST_F(WaterTest, AWaterfallScrollsOneImageLengthPerPeriod)
{
    struct Case {
        float degrees;
        int32_t updates;
        float du, dv;
    };
    const Case cases[] = {
        {90, 25, 0.0f, 0.25f},
        {90, 100, 0.0f, 0.0f},  // a whole image height: back where it started
        {90, 130, 0.0f, 0.3f},
        {0, 40, 0.4f, 0.0f},
        {180, 25, -0.25f, 0.0f},  // backwards
    };
    for (const Case& c : cases) {
        // A new object for each row, so that the clock starts afresh and the number of updates
        // alone decides the scroll.
        cWaterfall fall;
        Place(fall, 0, 0, 100, 40, &mImage);
        fall.mProto->mSecondImage = &mSecond;
        fall.mDirection = c.degrees;
        fall.mPeriod = 1000;
        fall.mScale[0] = 2;
        fall.mScale[1] = 1;
        fall.mAlpha = 0x80;
        fall.ResolveResources(0);
        fall.mProto->mImage = &mImage;  // no cache entry: set again after the resolution
        fall.mProto->mSecondImage = &mSecond;
        fall.Init();
        for (int step = 0; step < c.updates; ++step)
            fall.Update();
        float scroll[2];
        fall.GetScroll(scroll);
        EXPECT_NEAR(scroll[0], c.du, 1e-4f) << c.degrees << " " << c.updates;
        EXPECT_NEAR(scroll[1], c.dv, 1e-4f) << c.degrees << " " << c.updates;

        LevelFrame frame;
        fall.Draw();
        // The base image comes first and the scrolling overlay on top of it, as a quad with two
        // sets of texture coordinates.
        ASSERT_EQ(frame.mTarget.mQuads.size(), 2u);
        const auto& overlay = frame.mTarget.mQuads[1];
        EXPECT_EQ(overlay.second, &mSecond);
        // These start outside any range the quad can have, so the first vertex replaces all four.
        float minU = 1e9f, minV = 1e9f, maxU = -1e9f, maxV = -1e9f;
        for (const auto& v : overlay.dualVertices) {
            minU = std::min(minU, v.mU2);
            maxU = std::max(maxU, v.mU2);
            minV = std::min(minV, v.mV2);
            maxV = std::max(maxV, v.mV2);
            // mAlpha fills the top byte over plain white, so it sets how strongly the overlay
            // shows and leaves its colours alone.
            EXPECT_EQ(v.mDiffuse, 0x80FFFFFFu);
            EXPECT_EQ(v.mSpecular, 0u);
        }
        // su = 2 x 100 / 50 = 4, sv = 1 x 40 / 20 = 2.
        EXPECT_NEAR(minU, 4.0f + scroll[0], 1e-4f);
        // The coordinates run from one times su to two times su, moved by the scroll. With a
        // scroll of -0.25 that is 3.75 .. 7.75, so the width stays at 4 repeats.
        EXPECT_NEAR(maxU, 8.0f + scroll[0], 1e-4f);
        EXPECT_NEAR(minV, 2.0f + scroll[1], 1e-4f);
        EXPECT_NEAR(maxV, 4.0f + scroll[1], 1e-4f);
    }
}

// Takes away one requirement at a time. Each block has its own frame, so the quads of an earlier
// block are not counted again, while changes to the waterfall carry over into the next.
TEST_F(WaterTest, AWaterfallThatCannotScrollDrawsItsBaseImageOnly)
{
    cWaterfall fall;
    Place(fall, 0, 0, 100, 40, &mImage);
    fall.Init();
    fall.Update();
    {
        LevelFrame frame;
        fall.mProto->mSecondImage = &mSecond;  // period 0
        fall.Draw();
        ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
        EXPECT_EQ(frame.mTarget.mQuads[0].second, nullptr);
    }
    {
        LevelFrame frame;
        // The period stays set from here on, so in the blocks that follow it is the images that
        // decide.
        fall.mPeriod = 1000;
        fall.mProto->mSecondImage = nullptr;
        fall.Draw();
        EXPECT_EQ(frame.mTarget.mQuads.size(), 1u);
    }
    {
        LevelFrame frame;
        // A width of 0 would be the divisor when the repeats across the box are worked out.
        PlainImage flat(0, 20);
        fall.mProto->mSecondImage = &flat;
        fall.Draw();
        EXPECT_EQ(frame.mTarget.mQuads.size(), 1u);
    }
    {
        LevelFrame frame;
        // The base image is needed for both layers: without it the overlay is left out too,
        // although it could scroll.
        fall.mProto->mImage = nullptr;
        fall.mProto->mSecondImage = &mSecond;
        fall.Draw();
        EXPECT_TRUE(frame.mTarget.mQuads.empty());
    }
}

TEST_F(WaterTest, PropertiesTravelUnderTheirIds)
{
    cWaterPlane plane;
    plane.mDepth = 0.75f;
    cWaterMirror mirror;
    // Source and copy are of different classes here, which works because both take id 72 for their
    // depth.
    RoundTrip(plane, mirror, {72});
    EXPECT_EQ(mirror.mDepth, 0.75f);

    cWaterCaustic caustic;
    // Too large for 16 bits: a narrower field would come back as 4464.
    caustic.mStartTime = 70000;
    caustic.mAmplitude = 12;
    caustic.mScale[0] = 0.5f;
    caustic.mScale[1] = 2.5f;
    caustic.mPeriod = 1500;
    cWaterCaustic causticCopy;
    RoundTrip(caustic, causticCopy, {53, 54, 93, 94, 95});
    EXPECT_EQ(causticCopy.mStartTime, 70000u);
    EXPECT_EQ(causticCopy.mAmplitude, 12);
    EXPECT_EQ(causticCopy.mScale[0], 0.5f);
    EXPECT_EQ(causticCopy.mScale[1], 2.5f);
    EXPECT_EQ(causticCopy.mPeriod, 1500u);

    cWaterfall fall;
    fall.mDirection = 90;
    fall.mScale[0] = 3;
    fall.mScale[1] = 4;
    // Above the largest signed 16-bit value, so reading it back with a sign would give -536. The
    // alpha of 200 tests the same for one byte, where it would turn into -56.
    fall.mPeriod = 65000;
    fall.mAlpha = 200;
    cWaterfall fallCopy;
    RoundTrip(fall, fallCopy, {92, 93, 94, 95, 96});
    EXPECT_EQ(fallCopy.mDirection, 90.0f);
    EXPECT_EQ(fallCopy.mScale[0], 3.0f);
    EXPECT_EQ(fallCopy.mScale[1], 4.0f);
    EXPECT_EQ(fallCopy.mPeriod, 65000);
    EXPECT_EQ(fallCopy.mAlpha, 200);

    cSkewTile tile;
    tile.mEdge = 3;
    // A negative period must keep its sign on the way through the stream.
    tile.mSwayPeriod[0] = -300;
    tile.mSwayPeriod[1] = 700;
    // Nine different values, so that two fields swapped between writing and reading cannot go
    // unnoticed.
    const float values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float* fields[9] = {&tile.mSwayAmplitude[0], &tile.mSwayAmplitude[1], &tile.mBendLimit[0],
                        &tile.mBendLimit[1],     &tile.mPushFactor,       &tile.mPushForce,
                        &tile.mStiffness,        &tile.mStep,             &tile.mDamping};
    for (int k = 0; k < 9; ++k)
        *fields[k] = values[k];
    cSkewTile tileCopy;
    RoundTrip(tile, tileCopy, {79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90});
    EXPECT_EQ(tileCopy.mEdge, 3);
    EXPECT_EQ(tileCopy.mSwayPeriod[0], -300);
    EXPECT_EQ(tileCopy.mSwayPeriod[1], 700);
    // Listed in the same order as fields above, since the message below works out the property id
    // as 82 plus the index.
    const float copied[9] = {tileCopy.mSwayAmplitude[0], tileCopy.mSwayAmplitude[1], tileCopy.mBendLimit[0],
                             tileCopy.mBendLimit[1],     tileCopy.mPushFactor,       tileCopy.mPushForce,
                             tileCopy.mStiffness,        tileCopy.mStep,             tileCopy.mDamping};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(copied[k], values[k]) << 82 + k;
}

} // namespace
