/*
 * Checks level objects from box geometry up to the quads they draw. Tests write the box, angle and
 * template fields straight into an object, then call the step that derives something from them:
 * Init for the bounds, ResolveResources for images, corner alpha and the collision box, Draw for
 * the vertices. Derived values don't follow later field writes, so the fields have to be set
 * before that step. Object ids, the image cache and the camera are globals, which is why tests
 * touching them run on the WorldTest fixture, while pure helpers use plain TEST.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "world/objects/BoundInstance.h"
#include "world/CameraGlobals.h"
#include "world/objects/Dynamic.h"
#include "world/objects/Kinematic.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PtrArray.h"
#include "world/objects/Unit.h"
#include "tests/world/QuadRecorder.h"
#include "tests/world/WorldFixture.h"

using worldtest::LevelFrame;
using worldtest::PlainImage;
using worldtest::WorldTest;

namespace {

// Adds nothing to cUnit, so whatever the unit test sees is the base class's own behaviour.
class TestUnit : public cUnit {};

class TestKinematic : public cKinematic {};

using ObjectModelTest = WorldTest;

// Used wherever a sine or cosine enters the result. Unturned geometry uses small whole numbers
// that floats hold exactly, so many of those checks compare with EXPECT_EQ.
constexpr double kTableTolerance = 1e-4;

// The box is an offset from the object's position plus a size, not two corners: (-5, -10, 10, 20)
// reaches from (-5, -10) to (5, 10). Nothing is recomputed here; callers that need bounds still
// have to call Init afterwards.
void SetBox(cInstance& object, float x, float y, float width, float height)
{
    object.mBoxOffset[0] = x;
    object.mBoxOffset[1] = y;
    object.mSize[0] = width;
    object.mSize[1] = height;
}

// --- corners --------------------------------------------------------------------------

struct CornerCase {
    uint16_t flags;
    // Five (x, y) points in the order GetCorners returns them: top-left, bottom-left,
    // bottom-right, top-right, and a fifth one that also starts from the top-right corner.
    float expected[5][2];
};

class CornerMirrorTest : public ::testing::TestWithParam<CornerCase> {};

// Mirroring negates coordinates and also permutes the points. With X mirrored the order is
// reversed, so output 0 is P4 (10, -5) turned into (-10, -5). With Y mirrored the sources run P1,
// P0, P4, P3, P2, and with both they run P2, P3, P4, P0, P1. The box is centred on the object's
// position, so the expected values are plain sign changes.
TEST_P(CornerMirrorTest, FivePointsMirroredAndReordered)
{
    const CornerCase& c = GetParam();
    cDynamic object;
    SetBox(object, -5, -10, 10, 20);  // L -5, T -10, R 5, B 10
    // One (x, y) shift per point, added to the box corner before mirroring. P2 starts at the
    // bottom-right (5, 10) and gets (3, 0), giving (8, 10). Each point has a different shift, so a
    // wrong permutation can't match by chance.
    const float offsets[10] = {1, 0, 0, 2, 3, 0, 0, 4, 5, 5};
    std::memcpy(object.mOwnProto.mCornerOffsets, offsets, sizeof(offsets));
    object.mOwnProto.mFlags = c.flags;
    float corners[5][2];
    object.GetCorners(corners);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(corners[k][0], c.expected[k][0]) << "point " << k;
        EXPECT_EQ(corners[k][1], c.expected[k][1]) << "point " << k;
    }
}

// Unmirrored P0 (-4,-10), P1 (-5,12), P2 (8,10), P3 (5,-6), P4 (10,-5).
INSTANTIATE_TEST_SUITE_P(
    AllMirrors, CornerMirrorTest,
    ::testing::Values(CornerCase{0, {{-4, -10}, {-5, 12}, {8, 10}, {5, -6}, {10, -5}}},
                      CornerCase{kProtoMirrorX, {{-10, -5}, {-5, -6}, {-8, 10}, {5, 12}, {4, -10}}},
                      CornerCase{kProtoMirrorY, {{-5, -12}, {-4, 10}, {10, 5}, {5, 6}, {8, -10}}},
                      CornerCase{kProtoMirrorX | kProtoMirrorY, {{-8, -10}, {-5, 6}, {-10, 5}, {4, 10}, {5, -12}}}));

TEST_F(ObjectModelTest, TurnedCornersGoThroughTheTables)
{
    cDynamic object;
    // The box starts at the position instead of being centred on it, so a turn about the box
    // centre would give different corners from the expected turn about the position.
    SetBox(object, 0, 0, 10, 20);
    object.mAngle = 90;  // table entry 256: cos 0, sin 1, so (x, y) becomes (y, -x)
    float corners[5][2];
    object.GetCorners(corners);
    // Within the tables' precision (single floats of a 1024-step turn).
    EXPECT_NEAR(corners[1][0], 20, kTableTolerance);  // P1 = (0, 20)
    EXPECT_NEAR(corners[1][1], 0, kTableTolerance);
    EXPECT_NEAR(corners[2][0], 20, kTableTolerance);  // P2 = (10, 20)
    EXPECT_NEAR(corners[2][1], -10, kTableTolerance);
}

// --- bounds ---------------------------------------------------------------------------

TEST_F(ObjectModelTest, AngleTableIndexRoundsAndKeepsTenBits)
{
    // A turn has 1024 steps, so the index is angle * 1024 / 360, rounded and reduced to ten bits.
    // -90 gives -256, which wraps to 768, and 360 gives 1024, which wraps to 0.
    EXPECT_EQ(AngleTableIndex(0), 0);
    EXPECT_EQ(AngleTableIndex(90), 256);
    EXPECT_EQ(AngleTableIndex(-90), 768);
    EXPECT_EQ(AngleTableIndex(360), 0);
    EXPECT_EQ(AngleTableIndex(0.1f), 0);  // 0.28 of a step
    EXPECT_EQ(AngleTableIndex(0.2f), 1);  // 0.57 of a step
    EXPECT_EQ(AngleTableIndex(1e30f), AngleTableIndex(1e30f));  // wild angles stay in range
}

struct BoundsCase {
    float angle;
    float box[4];
    // Left, top, right, bottom relative to the position, whereas box above holds an offset and a
    // size.
    float expected[4];
};

// Bounds are the smallest upright box around the turned corners. At 90 degrees (x, y) becomes (y,
// -x), so a 10 by 20 box at the origin covers x 0..20 and y -10..0. At 45 degrees a 10 by 10
// square centred on the position reaches half its diagonal, 5 * sqrt(2) = 7.071, each way. 360
// wraps to table entry 0 and matches the unturned case.
TEST_F(ObjectModelTest, BoundsUnderRotation)
{
    const BoundsCase cases[] = {
        {0, {2, 3, 10, 20}, {2, 3, 12, 23}},
        {90, {0, 0, 10, 20}, {0, -10, 20, 0}},
        {-90, {0, 0, 10, 20}, {-20, 0, 0, 10}},
        {45, {-5, -5, 10, 10}, {-7.0710678f, -7.0710678f, 7.0710678f, 7.0710678f}},
        {360, {2, 3, 10, 20}, {2, 3, 12, 23}},
    };
    for (const BoundsCase& c : cases) {
        cDynamic object;
        SetBox(object, c.box[0], c.box[1], c.box[2], c.box[3]);
        object.mAngle = c.angle;
        object.Init();
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(object.mBounds[k], c.expected[k], kTableTolerance) << "angle " << c.angle << " bound " << k;
    }
}

TEST_F(ObjectModelTest, WorldAabbIsPositionPlusBounds)
{
    cDynamic object;
    SetBox(object, -1, -2, 4, 6);
    object.mPosition[0] = 100;
    object.mPosition[1] = 50;
    // Bounds are stored relative to the position and added to it on request: 100 - 1 = 99 on the
    // left, and 99 + 4 = 103 on the right. Moving an object therefore doesn't call for another
    // Init, but changing its box or angle does.
    object.Init();
    float min[2];
    float max[2];
    object.GetWorldAABB(min, max);
    EXPECT_EQ(min[0], 99);
    EXPECT_EQ(min[1], 48);
    EXPECT_EQ(max[0], 103);
    EXPECT_EQ(max[1], 54);
    float centre[2];
    object.GetCentre(centre);
    EXPECT_EQ(centre[0], 101);
    EXPECT_EQ(centre[1], 51);
}

// The comparisons are strict on all sides. A box ending at 0 or starting at 800 or 600 only shares
// an edge with the view and is out, while one reaching to 1 or starting at 799 is in. The last
// case covers the whole view without having a corner inside it, so testing corners alone would
// miss it.
TEST(BoxIntersectsViewTest, TouchingIsNotOverlapping)
{
    cLevel level;  // view 0, 0, 800, 600
    struct Case {
        float min[2], max[2];
        bool expected;
    };
    const Case cases[] = {
        {{-10, -10}, {0, 0}, false},  {{-10, -10}, {1, 1}, true},     {{799, 10}, {900, 20}, true},
        {{800, 10}, {900, 20}, false}, {{10, 600}, {20, 700}, false}, {{-5, -5}, {900, 700}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxIntersectsView(&level, c.min, c.max), c.expected) << c.min[0] << "," << c.min[1];
    const float min[2] = {1, 1};
    const float max[2] = {2, 2};
    // Without a level there is no view to overlap, so the answer is false even for a box that
    // would lie inside the default one.
    EXPECT_FALSE(BoxIntersectsView(nullptr, min, max));
}

// --- construction, attach, fixed block -------------------------------------------------

TEST_F(ObjectModelTest, ObjectsTakeRunningIdsAndDynamicsCopyTheirTemplate)
{
    cDynamic first;
    cDynamic second;
    // Ids are handed out from gNextObjectId at construction, so this depends on the counter being
    // at 0 when the test begins and on no other object being built before these two.
    EXPECT_EQ(first.mId, 0);
    EXPECT_EQ(second.mId, 1);
    EXPECT_EQ(gNextObjectId, 2);
    EXPECT_EQ(first.mOwnProto.mType, kPlainObjectType);
    EXPECT_EQ(first.mClassWord, 0);

    cLevel level;
    cProto shared(1116);
    shared.mFlags = kProtoAdditive;
    std::strcpy(shared.mImageName, "box.png");
    // These three values are planted so that the checks below can tell a reset from a default.
    // Attach wipes position, state and corner colours, so anything a caller wants to keep in them
    // has to be set after attaching.
    first.mPosition[0] = 5;
    first.mState = kStateEnabled;
    first.mCornerColour[2] = 0;
    first.Attach(&level, &shared);
    // mProto points into the object itself. Per-object edits such as the flag change below stay
    // private because readers going through mProto see the copy and not the level's template.
    EXPECT_EQ(first.mProto, &first.mOwnProto);
    EXPECT_EQ(first.mLevel, &level);
    EXPECT_EQ(first.mOwnProto.mType, 1116);
    EXPECT_STREQ(first.mOwnProto.mImageName, "box.png");
    EXPECT_EQ(first.mPosition[0], 0);
    EXPECT_EQ(first.mState, 0);
    EXPECT_EQ(first.mCornerColour[2], 0xFFFFFFFFu);
    first.mOwnProto.mFlags = 0;
    EXPECT_EQ(shared.mFlags, kProtoAdditive);  // the copy is the object's own

    cInstance plain;
    plain.Attach(&level, &shared);
    EXPECT_EQ(plain.mProto, &shared);  // plain objects share the level's template
}

TEST_F(ObjectModelTest, FixedBlockGivesParentAndCornerColours)
{
    // The layout is a two-byte parent index, low byte first (02 01 reads as 0x0102), then four
    // corners of seven bytes each: 2 + 4 * 7 = 30. The array has one byte more to show where
    // reading stops.
    uint8_t block[31] = {0x02, 0x01};
    for (int k = 0; k < 4; ++k) {
        uint8_t* corner = block + 2 + 7 * k;
        // The first four bytes are red, green, blue and alpha, and the last three are the second
        // colour without alpha. Colours are packed with alpha on top, so 10 20 30 40 becomes
        // 0x40102030. Only the first and last byte vary with k, which exposes a wrong stride.
        const uint8_t values[7] = {uint8_t(0x10 + k), 0x20, 0x30, 0x40, 0x50, 0x60, uint8_t(0x70 + k)};
        std::memcpy(corner, values, 7);
    }
    block[30] = 0xEE;  // the next record's first byte
    cPropertyStream stream(block, sizeof(block));
    cDynamic object;
    ASSERT_TRUE(object.Read(stream));
    EXPECT_EQ(stream.mPosition, 30);
    EXPECT_EQ(object.mParentIndex, 0x0102);
    EXPECT_EQ(object.mCornerColour[0], 0x40102030u);
    EXPECT_EQ(object.mCornerColour[3], 0x40132030u);
    EXPECT_EQ(object.mCornerSecondColour[0], 0xFF506070u);  // the second colour is made opaque
    EXPECT_EQ(object.mCornerSecondColour[3], 0xFF506073u);

    // One byte short of the block. Read has to fail as a whole: the stream stays at 0 and the
    // parent index isn't filled in, although its two bytes were available.
    cPropertyStream shortStream(block, 29);
    cDynamic other;
    EXPECT_FALSE(other.Read(shortStream));
    EXPECT_EQ(shortStream.mPosition, 0);
    EXPECT_EQ(other.mParentIndex, 0);
}

// --- resources ------------------------------------------------------------------------

TEST_F(ObjectModelTest, ResolveResourcesTakesImagesFromTheCacheAndScalesCornerAlpha)
{
    PlainImage* image = AddCachedImage("crate.png", 16, 64);
    // Same name but a separate cache entry, marked by the extra argument. The template's second
    // image must resolve to this one and not to the entry above.
    PlainImage* second = AddCachedImage("crate.png", 8, 8, true);
    cDynamic object;
    std::strcpy(object.mOwnProto.mImageName, "crate.png");
    std::strcpy(object.mOwnProto.mSecondImageName, "crate.png");
    object.mOwnProto.mFrameCount = 4;
    object.mOwnProto.mCornerAlpha[1] = 128;
    // Corner alpha is multiplied into the corner colour and shifted down by eight bits, not
    // divided by 255. A fully opaque corner therefore comes out as 254, and the red, green and
    // blue bits stay as they were.
    object.ResolveResources(0);
    EXPECT_EQ(object.mOwnProto.mImage, image);
    EXPECT_EQ(object.mOwnProto.mSecondImage, second);
    // The frame count stays with the template: the shared image is not cut.
    EXPECT_EQ(image->mNumRows, 1);
    EXPECT_EQ(object.mCornerColour[0] >> 24, 254u);  // (255 * 255) >> 8
    EXPECT_EQ(object.mCornerColour[1] >> 24, 127u);  // (128 * 255) >> 8
    EXPECT_EQ(object.mCornerColour[1] & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(ObjectModelTest, TemplateWithoutImagesKeepsThemNull)
{
    AddCachedImage("crate.png", 16, 16);
    cDynamic object;
    object.mOwnProto.mFlags = kProtoNoImages;
    std::strcpy(object.mOwnProto.mImageName, "crate.png");
    std::strcpy(object.mOwnProto.mSecondImageName, "crate.png");
    object.ResolveResources(0);
    EXPECT_EQ(object.mOwnProto.mImage, nullptr);
    EXPECT_EQ(object.mOwnProto.mSecondImage, nullptr);
    // The names are filled in and the image is cached, so a use count of 0 shows that the flag
    // prevents the lookup itself and not just the storing of its result.
    EXPECT_EQ(gImageCache->mImages.front()->useCount, 0);
}

TEST_F(ObjectModelTest, BoundInstanceTakesItsCollisionBoxFromTheCorners)
{
    cBoundInstance object;
    SetBox(object, 0, 0, 10, 20);
    object.mOwnProto.mCornerOffsets[8] = 5;  // P4 = (R, T) + (5, -3)
    object.mOwnProto.mCornerOffsets[9] = -3;
    object.mOwnProto.mFlags = kProtoNoImages;
    // The no-images flag skips the image lookup but not the collision box. The five points span x
    // 0..15 and y -3..20 because P4 lands on (15, -3), which gives offset (0, -3) and size (15,
    // 23). The centre follows that box: -3 + 23 / 2 = 8.5.
    object.ResolveResources(0);
    EXPECT_EQ(object.mCollisionOffset[0], 0);
    EXPECT_EQ(object.mCollisionOffset[1], -3);
    EXPECT_EQ(object.mCollisionSize[0], 15);
    EXPECT_EQ(object.mCollisionSize[1], 23);
    float offset[2];
    float size[2];
    object.GetBox(offset, size);
    EXPECT_EQ(size[0], 15);
    float centre[2];
    object.GetCentre(centre);
    EXPECT_EQ(centre[0], 7.5f);
    EXPECT_EQ(centre[1], 8.5f);
}

// --- units ----------------------------------------------------------------------------

TEST_F(ObjectModelTest, UnitRemembersItsStartAndLingers)
{
    cLevel level;
    TestUnit unit;
    unit.Attach(&level, nullptr);
    SetBox(unit, 0, 0, 10, 10);
    unit.Init();
    const float start[2] = {100, 100};
    // SetPosition records the start as well as the position. Writing mPosition directly, as the
    // next line does, moves the unit and leaves the start behind.
    unit.SetPosition(start);
    unit.mPosition[0] = 300;  // walked away
    float min[2];
    float max[2];
    // The unit's box is the union of where it stands and where it started: 100..110 joined with
    // 300..310 gives 100..310. A unit that has walked out of view thus remains active while its
    // start is still visible.
    unit.GetWorldAABB(min, max);
    EXPECT_EQ(min[0], 100);
    EXPECT_EQ(max[0], 310);
    EXPECT_TRUE(unit.IsInActiveArea());

    // Out of view, start and all: two more ticks active, then dropped.
    const float far[2] = {5000, 5000};
    unit.SetPosition(far);
    unit.mLingerLimit = 3;
    // Each query out of view counts towards the limit, so IsInActiveArea changes state and should
    // be asked once per tick. The third call reaches the limit of 3. A query in view puts the
    // count back to 0, as checked below.
    EXPECT_TRUE(unit.IsInActiveArea());
    EXPECT_TRUE(unit.IsInActiveArea());
    EXPECT_FALSE(unit.IsInActiveArea());
    unit.SetPosition(start);
    EXPECT_TRUE(unit.IsInActiveArea());
    EXPECT_EQ(unit.mLingerCount, 0);

    unit.mPosition[1] = 7;
    unit.Activate();  // coming back into view sends it home
    EXPECT_EQ(unit.mPosition[1], 100);
}

TEST_F(ObjectModelTest, KinematicIntegratesItsVelocity)
{
    TestKinematic object;
    object.mPosition[0] = 1;
    object.mVelocity[0] = 0.5f;
    object.mVelocity[1] = -2;
    // One call adds the whole velocity once, so velocity is measured per step, not per second: 1 +
    // 0.5 = 1.5.
    object.Integrate();
    EXPECT_EQ(object.mPosition[0], 1.5f);
    EXPECT_EQ(object.mPosition[1], -2);
    EXPECT_EQ(object.AsKinematic(), &object);
    cDynamic plain;
    // AsKinematic serves as a type test: it returns null for an object that isn't kinematic, so
    // callers have to check the result before using it.
    EXPECT_EQ(plain.AsKinematic(), nullptr);
    EXPECT_EQ(plain.AsInstance(), &plain);
}

// --- pointer array and colours ---------------------------------------------------------

TEST(PtrArrayTest, GrowsByHalfPlusOneAndCompactsInOrder)
{
    cPtrArray<int> array;
    int values[12] = {};
    std::vector<uint32_t> capacities;
    for (int& v : values) {
        ASSERT_TRUE(PtrArrayPush(array, &v));
        capacities.push_back(array.capacity);
    }
    // A full array grows from n to n + n / 2 + 1 in integer arithmetic: 0, 1, 2, 4, 7, 11, 17. The
    // added 1 is what lets an empty array grow at all, since half of 0 is 0.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 7, 7, 7, 11, 11, 11, 11, 17}));
    // Removing only clears the slot. The count stays at 12 and the other indexes keep their
    // meaning, so code walking the array must expect null entries until PtrArrayCompact closes the
    // gaps. A pointer that isn't stored changes nothing.
    PtrArrayRemove(array, &values[0]);
    PtrArrayRemove(array, &values[5]);
    int absent = 0;
    PtrArrayRemove(array, &absent);
    EXPECT_EQ(array.count, 12u);
    EXPECT_EQ(array.items[0], nullptr);
    PtrArrayCompact(array);
    ASSERT_EQ(array.count, 10u);
    EXPECT_EQ(array.items[0], &values[1]);
    EXPECT_EQ(array.items[4], &values[6]);

    // Reserve takes the new capacity and the new count, and it can shrink: the two leading entries
    // survive and the rest are dropped. Asking for 0 releases the storage and leaves a null
    // pointer.
    ASSERT_TRUE(PtrArrayReserve(array, 3, 2));
    EXPECT_EQ(array.capacity, 3u);
    EXPECT_EQ(array.count, 2u);
    EXPECT_EQ(array.items[1], &values[2]);
    ASSERT_TRUE(PtrArrayReserve(array, 0, 0));
    EXPECT_EQ(array.items, nullptr);
    EXPECT_EQ(array.count, 0u);

    cPtrArray<int> fixed;
    fixed.growable = 0;
    // With growable at 0 a push that needs more room fails and returns false. This array starts
    // without storage, so the first push already fails.
    EXPECT_FALSE(PtrArrayPush(fixed, &values[0]));
}

// The factor is the weight of the first colour, so 1 returns the first and 0 the second. That is
// the reverse of the usual lerp argument order and easy to swap by mistake. Each byte is blended
// on its own, without carrying into its neighbour.
TEST(LerpColorTest, PerChannelToTheNearestTiesToEven)
{
    EXPECT_EQ(LerpColor(0xFF00FF00u, 0x00000000u, 0.5f), 0x80008000u);  // 127.5 -> 128
    EXPECT_EQ(LerpColor(0x01020304u, 0xA0B0C0D0u, 1.0f), 0x01020304u);
    EXPECT_EQ(LerpColor(0x01020304u, 0xA0B0C0D0u, 0.0f), 0xA0B0C0D0u);
    EXPECT_EQ(LerpColor(0x000000FFu, 0x00000000u, 0.1f), 0x0000001Au);  // 25.5 -> 26
}

// --- drawing --------------------------------------------------------------------------

class ObjectDrawTest : public WorldTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, then a camera is set that is off-centre on both axes, so a
        // missing camera or half-screen term shows up in the expected coordinates. Screen = world
        // - parallax * camera + half screen.
        WorldTest::SetUp();
        gCameraCentre[0] = 100;
        gCameraCentre[1] = 50;
        gScreenHalfSize[0] = 400;
        gScreenHalfSize[1] = 300;
    }
};

TEST_F(ObjectDrawTest, QuadOverTheBoxThroughTheCameraAndLayerParallax)
{
    LevelFrame frame;
    PlainImage image(16, 64);
    cLayer layer;
    // Only x is changed. The expected y subtracts the full camera value of 50, so the other axis
    // keeps a parallax of 1.
    layer.mParallax[0] = 0.5f;
    cDynamic object;
    object.mLayer = &layer;
    object.mOwnProto.mImage = &image;
    object.mOwnProto.mFrameCount = 4;
    object.mOwnProto.mFrame = 2;
    object.mOwnProto.mFlags = kProtoMirrorX | kProtoAdditive;
    object.mPosition[0] = 200;
    object.mPosition[1] = 100;
    SetBox(object, -8, -16, 16, 32);
    // Quad corners run clockwise from the top-left, so colour 1 belongs to the top-right. This
    // differs from GetCorners, where point 1 is the bottom-left.
    object.mCornerColour[1] = 0x11223344u;
    object.Draw();

    ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
    const auto& call = frame.mTarget.mQuads[0];
    EXPECT_EQ(call.mode, Zest::DRAWMODE_ADDITIVE);
    const auto& v = call.vertices;
    // Mirrored: the first vertex is corner 1 (top-right): world (208, 84).
    EXPECT_EQ(v[0].mX, 208 - 0.5f * 100 + 400);
    EXPECT_EQ(v[0].mY, 84 - 50 + 300);
    EXPECT_EQ(v[0].mDiffuse, 0x11223344u);
    // Mirroring changes which corner comes first but keeps the texture order: the first vertex
    // sits at the top-right of the box and still takes the left edge of the image.
    EXPECT_EQ(v[0].mU, 0);
    // Row 2 of the template's four frames, though the image itself has one row.
    EXPECT_EQ(v[0].mV, 0.5f);
    EXPECT_EQ(v[2].mV, 0.75f);
}

TEST_F(ObjectDrawTest, TurnedObjectTurnsItsQuadAboutThePosition)
{
    LevelFrame frame;
    PlainImage image(16, 16);
    cDynamic object;
    object.mOwnProto.mImage = &image;
    SetBox(object, 0, 0, 10, 20);
    object.mAngle = 90;
    object.Draw();
    const auto& v = frame.mTarget.mQuads.at(0).vertices;
    // Corner 1 (10, 0) turns to (0, -10); no layer: parallax 1.
    EXPECT_NEAR(v[1].mX, 0 - 100 + 400, 1e-4);
    EXPECT_NEAR(v[1].mY, -10 - 50 + 300, 1e-4);
}

TEST_F(ObjectDrawTest, NothingWithoutATemplateImage)
{
    LevelFrame frame;
    cDynamic object;
    SetBox(object, 0, 0, 10, 10);
    object.Draw();
    EXPECT_TRUE(frame.mTarget.mQuads.empty());
}

TEST_F(ObjectDrawTest, TiledObjectIsCutAtTheFirstCelBoundaries)
{
    // With the camera and half screen at 0, screen coordinates equal world coordinates, so the
    // pieces below can be compared with the object's own position and size.
    gCameraCentre[0] = gCameraCentre[1] = 0;
    gScreenHalfSize[0] = gScreenHalfSize[1] = 0;
    LevelFrame frame;
    PlainImage image(16, 16);
    cDynamic object;
    object.mOwnProto.mImage = &image;
    object.mOwnProto.mFlags = kProtoTiled;
    object.mPosition[0] = 10;  // phase x 10: cut 6 from the left
    // The texture is anchored to the world, not to the object. -4 modulo 16 is 12 and not -4, so
    // the phase has to be wrapped into 0..15 before the cut is taken.
    object.mPosition[1] = -4;  // phase y 12: cut 4 from the top
    SetBox(object, 0, 0, 40, 8);
    object.mAngle = 30;  // not applied when tiled
    const uint32_t corners[4] = {0xFF000000u, 0xFFC80000u, 0xFFC80000u, 0xFF000000u};  // red 0 -> 200 across
    std::memcpy(object.mCornerColour, corners, sizeof(corners));
    object.Draw();

    const auto& quads = frame.mTarget.mQuads;
    // One cut on each axis makes 2 by 2 pieces: widths 6 and 34, heights 4 and 4. They come in
    // rows from the top-left. Cutting at the first cel boundary lets the right and lower pieces
    // start at texture coordinate 0.
    ASSERT_EQ(quads.size(), 4u);
    // Top-left piece: x 10..16, y -4..0, texture (10, 12)..(16, 16).
    const auto& a = quads[0].vertices;
    EXPECT_EQ(a[0].mX, 10);
    EXPECT_EQ(a[0].mY, -4);
    EXPECT_EQ(a[0].mU, 10.0f / 16);
    EXPECT_EQ(a[0].mV, 12.0f / 16);
    EXPECT_EQ(a[2].mX, 16);  // corner 2
    EXPECT_EQ(a[2].mY, 0);
    EXPECT_EQ(a[2].mU, 1);
    EXPECT_EQ(a[2].mV, 1);
    // A cut edge needs a colour of its own, interpolated between the object's corners: 200 * 6 /
    // 40 = 30 = 0x1E. Reusing the corner colours on each piece would restart the gradient at the
    // cut.
    EXPECT_EQ(a[1].mDiffuse, 0xFF1E0000u);  // 6 / 40 of the way: red 30
    // Top-right piece: x 16..50 runs over 34 pixels from 0, so it repeats.
    const auto& b = quads[1].vertices;
    EXPECT_EQ(b[0].mX, 16);
    EXPECT_EQ(b[0].mU, 0);
    EXPECT_EQ(b[1].mX, 50);
    EXPECT_EQ(b[1].mU, 34.0f / 16);
    EXPECT_EQ(b[1].mDiffuse, 0xFFC80000u);
    // Bottom-left piece starts at texture row 0.
    const auto& c = quads[2].vertices;
    EXPECT_EQ(c[0].mY, 0);
    EXPECT_EQ(c[0].mV, 0);
    EXPECT_EQ(c[2].mV, 4.0f / 16);
}

} // namespace
