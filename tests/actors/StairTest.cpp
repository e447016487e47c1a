// Hanging stairs on their own: the rope ladder's damped chain, the bridge's
// springy sag, fixed stairs, the hero's skip flag, other objects in a
// stair's folder, and the strip drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actors/Stair.h"
#include "tests/actors/TestLevel.h"
#include "tools/AnimationStrip.h"
#include "world/CameraGlobals.h"
#include "world/objects/Folder.h"
#include "world/objects/ObjectFlags.h"
#include "world/level/ObjectGrid.h"

namespace actortest {
namespace {

using worldtest::LevelFrame;

constexpr const char* kRopeImage = "data\\objects\\stair\\rope.tga";

class StairTest : public LevelTest {
protected:
    // A folder at the origin; its 1-based index for its children.
    uint16_t AddFolder()
    {
        ObjectSpec spec;
        spec.type = kFolderType;
        AddObject(spec);
        return static_cast<uint16_t>(mLevel->mObjects.count);
    }

    // A segment whose 10 x 10 box is centred on its position.
    cStair* AddSegment(uint16_t folder, float x, float y, uint16_t flags)
    {
        ObjectSpec spec;
        spec.type = cStair::kTypeId;
        spec.flags = kProtoUpdated;
        spec.image = kRopeImage;
        spec.frameCount = 1;
        spec.position[0] = x;
        spec.position[1] = y;
        spec.boxOffset[0] = spec.boxOffset[1] = -5.0f;
        spec.size[0] = spec.size[1] = 10.0f;
        spec.parentIndex = folder;
        spec.properties.Byte(100, (flags & cHeroStair::kFixed) != 0 ? 1 : 0)
            .Byte(101, (flags & cHeroStair::kHanging) != 0 ? 1 : 0);
        auto* segment = dynamic_cast<cStair*>(AddObject(spec));
        EXPECT_NE(segment, nullptr);
        // Its centre is that of its collision box.
        segment->mCollisionOffset[0] = segment->mCollisionOffset[1] = -5.0f;
        segment->mCollisionSize[0] = segment->mCollisionSize[1] = 10.0f;
        return segment;
    }

    // A stair of segments at the points, in a folder of its own.
    std::vector<cStair*> AddStair(const std::vector<std::pair<float, float>>& points, uint16_t flags)
    {
        const uint16_t folder = AddFolder();
        std::vector<cStair*> segments;
        for (const auto& point : points)
            segments.push_back(AddSegment(folder, point.first, point.second, flags));
        return segments;
    }

    void SetUp() override
    {
        LevelTest::SetUp();
        ASSERT_TRUE(fixtures::WriteAnimationStrip(kRopeImage, 1));
    }

    // No hero: the view stays on the stairs.
    void Start()
    {
        StartLevel();
        MoveView(100.0f, 0.0f);
    }
};

} // namespace

TEST_F(StairTest, PropertiesFlagsAndSlopeByKind)
{
    auto ladder = AddStair({{0, 0}, {0, 20}, {0, 40}}, cHeroStair::kHanging);
    auto fixedLadder = AddStair({{50, 0}, {50, 20}}, cHeroStair::kHanging | cHeroStair::kFixed);
    auto bridge = AddStair({{0, 100}, {40, 150}, {100, 130}}, 0);
    // Ends one above the other: no slope to take, the bridge is level.
    auto upright = AddStair({{300, 100}, {290, 80}, {300.005f, 200}}, 0);
    Start();

    EXPECT_EQ(ladder[0]->mClassWord, 0x8);
    EXPECT_EQ(ladder[1]->StairFlags(), cHeroStair::kHanging);
    EXPECT_EQ(fixedLadder[1]->StairFlags(), cHeroStair::kHanging | cHeroStair::kFixed);
    EXPECT_EQ(bridge[1]->StairFlags(), 0);
    EXPECT_FLOAT_EQ(ladder[2]->mSlope, 1.0f);
    EXPECT_EQ(ladder[1]->mIndex, 1);
    EXPECT_FLOAT_EQ(ladder[0]->mSegmentLength, 20.0f);
    for (cStair* segment : bridge)
        EXPECT_FLOAT_EQ(segment->mSlope, 0.3f);
    // The middle segment starts on the line between the ends, and stays
    // there across a reset.
    EXPECT_FLOAT_EQ(bridge[1]->mPosition[1], 112.0f);
    EXPECT_FLOAT_EQ(bridge[1]->mStartPosition[1], 112.0f);
    for (cStair* segment : upright)
        EXPECT_EQ(segment->mSlope, 0.0f);
    EXPECT_FLOAT_EQ(upright[1]->mPosition[1], 100.0f);
}

TEST_F(StairTest, ARopeLadderLeftAloneSettlesStraightDownBelowItsAnchor)
{
    // Held out sideways, level with the anchor.
    auto rope = AddStair({{100, -100}, {120, -100}, {140, -100}, {160, -100}}, cHeroStair::kHanging);
    Start();
    const float anchor[2] = {rope[0]->mPosition[0], rope[0]->mPosition[1]};
    Tick(1);
    // It swings down towards the vertical at once.
    EXPECT_GT(rope[1]->mPosition[1], -100.0f);
    EXPECT_LT(rope[1]->mPosition[0], 120.0f);
    float peak = 0.0f;
    for (int k = 0; k < 200; ++k) {
        Tick(1);
        peak = std::max(peak, std::fabs(rope[3]->mPosition[0] - 100.0f));
    }
    for (int k = 0; k < 1500; ++k)
        Tick(1);
    EXPECT_FLOAT_EQ(rope[0]->mPosition[0], anchor[0]);
    EXPECT_FLOAT_EQ(rope[0]->mPosition[1], anchor[1]);
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(rope[k]->mPosition[0], 100.0f, 0.05f);
        EXPECT_NEAR(rope[k]->mPosition[1], -100.0f + 20.0f * static_cast<float>(k), 0.05f);
        EXPECT_NEAR(rope[k]->mSwingAngle, 0.0f, 0.01f);
    }
    // Damped: no swing once settled comes near the first sweep.
    EXPECT_GT(peak, 1.0f);
}

TEST_F(StairTest, ABridgeSpringsBackToItsLineAndItsEndsNeverMove)
{
    auto bridge = AddStair({{0, 0}, {50, 99}, {100, 0}, {150, 7}, {200, 20}}, 0);
    Start();
    // The middles start on the line from the first end to the last.
    EXPECT_FLOAT_EQ(bridge[1]->mPosition[1], 5.0f);
    EXPECT_FLOAT_EQ(bridge[2]->mPosition[1], 10.0f);
    EXPECT_FLOAT_EQ(bridge[3]->mPosition[1], 15.0f);
    // At rest it stays on the line.
    Tick(10);
    EXPECT_FLOAT_EQ(bridge[2]->mPosition[1], 10.0f);
    // Pressed down as the hero would leave it.
    bridge[2]->mPosition[1] += 25.0f;
    Tick(1);
    EXPECT_LT(bridge[2]->mPosition[1], 35.0f);
    EXPECT_LT(bridge[2]->mSpeed, 0.0f);
    bool overshot = false;
    for (int k = 0; k < 2000; ++k) {
        Tick(1);
        overshot = overshot || bridge[2]->mPosition[1] < 10.0f - 1.0f;
        ASSERT_EQ(bridge[0]->mPosition[1], 0.0f);
        ASSERT_EQ(bridge[4]->mPosition[1], 20.0f);
    }
    EXPECT_TRUE(overshot);  // springy, not creeping
    EXPECT_NEAR(bridge[2]->mPosition[1], 10.0f, 0.01f);
    EXPECT_FLOAT_EQ(bridge[0]->mPosition[0], 0.0f);
    EXPECT_FLOAT_EQ(bridge[4]->mPosition[0], 200.0f);
    // Segments move only inside the update: no velocity is left after the
    // integration.
    EXPECT_EQ(bridge[2]->mVelocity[1], 0.0f);
}

TEST_F(StairTest, FixedStairsNeverMove)
{
    auto ladder = AddStair({{0, 0}, {30, 0}, {60, 0}}, cHeroStair::kHanging | cHeroStair::kFixed);
    auto bridge = AddStair({{0, 100}, {50, 140}, {100, 100}}, cHeroStair::kFixed);
    Start();
    Tick(300);
    EXPECT_EQ(ladder[1]->mPosition[0], 30.0f);
    EXPECT_EQ(ladder[2]->mPosition[1], 0.0f);
    // A fixed bridge still starts its middles on the line.
    EXPECT_EQ(bridge[1]->mPosition[1], 100.0f);
}

TEST_F(StairTest, ASegmentThatTheHeroPlacedSkipsOneStep)
{
    struct Row {
        const char* name;
        uint16_t flags;
    };
    const Row rows[] = {{"rope ladder", cHeroStair::kHanging}, {"bridge", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both kinds are off their rest shape, so a step moves them.
        auto stair = AddStair({{0, 0}, {20, 30}, {40, 0}}, row.flags);
        Start();
        stair[1]->mPosition[1] = 30.0f;
        stair[1]->mSkip = 1;
        stair[1]->mVelocity[0] = 3.0f;
        stair[0]->Update();
        EXPECT_EQ(stair[1]->mSkip, 0);
        EXPECT_EQ(stair[1]->mVelocity[0], 0.0f);
        EXPECT_EQ(stair[1]->mVelocity[1], 0.0f);
        EXPECT_EQ(stair[1]->mPosition[0], 20.0f);
        EXPECT_EQ(stair[1]->mPosition[1], 30.0f);
        stair[0]->Update();
        EXPECT_NE(stair[1]->mPosition[1], 30.0f);
    }
}

TEST_F(StairTest, OtherObjectsInAStairsFolderAreSkipped)
{
    const uint16_t folder = AddFolder();
    cStair* anchor = AddSegment(folder, 0, 0, cHeroStair::kHanging);
    ObjectSpec plain;
    plain.position[0] = 20.0f;
    plain.size[0] = plain.size[1] = 10.0f;
    plain.boxOffset[0] = plain.boxOffset[1] = -5.0f;
    plain.parentIndex = folder;
    cInstance* other = AddObject(plain);
    cStair* after = AddSegment(folder, 40, 0, cHeroStair::kHanging);
    cStair* last = AddSegment(folder, 60, 0, cHeroStair::kHanging);
    Start();
    Tick(50);
    EXPECT_EQ(other->mPosition[0], 20.0f);
    EXPECT_EQ(other->mPosition[1], 0.0f);
    // A segment hung from something that is no segment stays put; the
    // chain goes on below it.
    EXPECT_EQ(after->mPosition[0], 40.0f);
    EXPECT_EQ(after->mPosition[1], 0.0f);
    EXPECT_GT(last->mPosition[1], 0.0f);
    EXPECT_EQ(anchor->mPosition[0], 0.0f);
}

TEST_F(StairTest, AResetPutsTheChainBackAtRest)
{
    auto rope = AddStair({{0, 0}, {20, 0}}, cHeroStair::kHanging);
    Start();
    Tick(20);
    ASSERT_NE(rope[1]->mPosition[0], 20.0f);
    rope[1]->mSkip = 1;
    rope[1]->Reset();
    EXPECT_EQ(rope[1]->mPosition[0], 20.0f);
    EXPECT_EQ(rope[1]->mPosition[1], 0.0f);
    EXPECT_EQ(rope[1]->mSpeed, 0.0f);
    EXPECT_EQ(rope[1]->mSwingAngle, 0.0f);
    EXPECT_EQ(rope[1]->mSkip, 0);
}

TEST_F(StairTest, TheChainDrawsAsOneTenPixelBandThroughTheCentres)
{
    // A right angle: along x, then down.
    auto rope = AddStair({{0, 0}, {40, 0}, {40, 30}}, cHeroStair::kHanging);
    Start();
    gCameraCentre[0] = gCameraCentre[1] = 0.0f;
    gScreenHalfSize[0] = 400.0f;
    gScreenHalfSize[1] = 300.0f;
    gDrawOffset[0] = gDrawOffset[1] = 0.0f;

    LevelFrame first;
    rope[0]->Draw();
    EXPECT_TRUE(first.mTarget.mQuads.empty());

    const int corner[4] = {0, 1, 2, 4};  // vertices of the four corners
    struct Row {
        int segment;
        float corners[4][2];
    };
    // Segment 1 (A (0,0), B (40,0), next (40,30)): n = (-1, 0), g = (0, -1).
    // Segment 2 (A (40,0), B (40,30), no next): g = n = (0, -1).
    const Row rows[] = {
        {1, {{400, 305}, {435, 300}, {445, 300}, {400, 295}}},
        // Its first corners are the previous strip's last: one band.
        {2, {{435, 300}, {435, 330}, {445, 330}, {445, 300}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.segment);
        LevelFrame frame;
        rope[row.segment]->Draw();
        ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
        const auto& v = frame.mTarget.mQuads[0].vertices;
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(v[corner[k]].mX, row.corners[k][0], 1e-4) << k;
            EXPECT_NEAR(v[corner[k]].mY, row.corners[k][1], 1e-4) << k;
        }
    }
    // On a straight stretch the band is 10 pixels across.
    auto straight = AddStair({{0, 100}, {30, 140}}, cHeroStair::kHanging);
    LinkFolders(*mLevel);
    for (cStair* segment : straight)
        segment->Init();
    LevelFrame frame;
    straight[1]->Draw();
    ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
    const auto& v = frame.mTarget.mQuads[0].vertices;
    EXPECT_NEAR(std::hypot(v[0].mX - v[4].mX, v[0].mY - v[4].mY), 10.0f, 1e-4);
    EXPECT_NEAR(std::hypot(v[1].mX - v[2].mX, v[1].mY - v[2].mY), 10.0f, 1e-4);
}

TEST_F(StairTest, AFixedStairDrawsEverySegmentAsItsOwnPicture)
{
    auto ladder = AddStair({{0, 0}, {0, 20}}, cHeroStair::kHanging | cHeroStair::kFixed);
    Start();
    gCameraCentre[0] = gCameraCentre[1] = 0.0f;
    gScreenHalfSize[0] = 400.0f;
    gScreenHalfSize[1] = 300.0f;
    gDrawOffset[0] = gDrawOffset[1] = 0.0f;
    for (cStair* segment : ladder) {
        LevelFrame frame;
        segment->Draw();
        ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
        const auto& v = frame.mTarget.mQuads[0].vertices;
        // Its own box, 10 x 10 about its position.
        EXPECT_NEAR(v[0].mX, 395.0f, 1e-4);
        EXPECT_NEAR(v[0].mY, segment->mPosition[1] + 295.0f, 1e-4);
        EXPECT_NEAR(v[2].mX - v[0].mX, 10.0f, 1e-4);
    }
}

} // namespace actortest
