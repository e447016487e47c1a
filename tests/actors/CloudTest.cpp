// Clouds: the drift speed read per second and moved per tick, the reach of
// a layer by its parallax and the wrap to the far side on both axes and in
// both directions, and the swing that moves only the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "actors/Cloud.h"
#include "tests/actors/TestLevel.h"
#include "world/CameraGlobals.h"
#include "world/objects/ObjectFlags.h"

namespace actortest {
namespace {

using worldtest::PlainImage;

struct CloudSetup {
    float drift[2] = {0, 0};  // units per second, as the level file gives them
    int32_t halfPeriod[2] = {0, 0};
    float amplitude[2] = {0, 0};
    float position[2] = {0, 0};
    float boxOffset[2] = {-20, -10};
    float size[2] = {64, 30};
};

// The top-left corner of what a draw put on the screen.
struct Drawn {
    float x;
    float y;
};

class CloudTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        mLevel->mWidth = 3000;
        mLevel->mHeight = 2000;
        mLevel->mScreenSize[0] = 800;
        mLevel->mScreenSize[1] = 600;
        gCameraCentre[0] = 0.0f;
        gCameraCentre[1] = 0.0f;
        gScreenHalfSize[0] = 400.0f;
        gScreenHalfSize[1] = 300.0f;
        gDrawOffset[0] = 0.0f;
        gDrawOffset[1] = 0.0f;
    }

    cCloud* AddCloud(const CloudSetup& setup)
    {
        ObjectSpec spec;
        spec.type = cCloud::kTypeId;
        spec.flags = kProtoUpdated;
        for (int axis = 0; axis < 2; ++axis) {
            spec.position[axis] = setup.position[axis];
            spec.boxOffset[axis] = setup.boxOffset[axis];
            spec.size[axis] = setup.size[axis];
        }
        spec.properties.FloatText(124, setup.drift[0])
            .FloatText(125, setup.drift[1])
            .Int(165, setup.halfPeriod[0])
            .Int(166, setup.halfPeriod[1])
            .FloatText(167, setup.amplitude[0])
            .FloatText(168, setup.amplitude[1]);
        auto* cloud = dynamic_cast<cCloud*>(AddObject(spec));
        EXPECT_NE(cloud, nullptr);
        return cloud;
    }

    Drawn DrawTopLeft(cInstance* object)
    {
        object->mProto->mImage = &mImage;
        auto frame = std::make_unique<LevelFrame>();
        object->Draw();
        EXPECT_EQ(frame->mTarget.mQuads.size(), 1u);
        Drawn corner{1e9f, 1e9f};
        if (frame->mTarget.mQuads.empty())
            return corner;
        for (const Zest::ColoredTriVertex& v : frame->mTarget.mQuads[0].vertices) {
            corner.x = std::min(corner.x, v.mX);
            corner.y = std::min(corner.y, v.mY);
        }
        return corner;
    }

    PlainImage mImage{64, 32};
};

TEST_F(CloudTest, DriftIsReadPerSecondAndMovesPerTick)
{
    struct Case {
        float perSecond;
        float perTick;
    };
    const Case cases[] = {{100.0f, 1.0f}, {-250.0f, -2.5f}, {0.0f, 0.0f}, {30.0f, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perSecond);
        CloudSetup setup;
        setup.drift[0] = c.perSecond;
        setup.drift[1] = -c.perSecond;
        cCloud* cloud = AddCloud(setup);
        EXPECT_FLOAT_EQ(cloud->mDrift[0], c.perTick);
        EXPECT_FLOAT_EQ(cloud->mDrift[1], -c.perTick);
    }

    // The level runs it: three ticks move it three steps and its clock 30 ms.
    CloudSetup setup;
    setup.drift[0] = 100.0f;
    setup.drift[1] = -50.0f;
    cCloud* cloud = AddCloud(setup);
    StartLevel();
    Tick(3);
    EXPECT_FLOAT_EQ(cloud->mPosition[0], 3.0f);
    EXPECT_FLOAT_EQ(cloud->mPosition[1], -1.5f);
    EXPECT_EQ(cloud->mClock, 30);
    EXPECT_EQ(cloud->mClassWord, 0);
}

TEST_F(CloudTest, WrapsAtTheReachOfItsLayerOnBothAxesInBothDirections)
{
    // Screen 800 x 600, map 3000 x 2000: the reach is 400 + 1100 p across and
    // 300 + 700 p down; the quad is (-20, -10) 64 x 30 from the position.
    struct Case {
        const char* name;
        float parallax;
        int axis;
        float drift;  // per second, on the axis
        float start;
        float expected;  // after one update
    };
    const Case cases[] = {
        // Right, reach 950: the left edge must pass it strictly; back a whole
        // quad width left of the left limit.
        {"right, edge on the limit", 0.5f, 0, 100.0f, 969.0f, 970.0f},
        {"right, past the limit", 0.5f, 0, 100.0f, 969.5f, -1014.0f},
        // Left: the right edge below -950 puts the left edge on +950.
        {"left, edge on the limit", 0.5f, 0, -100.0f, -993.0f, -994.0f},
        {"left, past the limit", 0.5f, 0, -100.0f, -994.0f, 970.0f},
        // Standing clouds count as leaving left.
        {"still, wholly left", 0.5f, 0, 0.0f, -1100.0f, 970.0f},
        {"still, wholly right", 0.5f, 0, 0.0f, 2000.0f, 2000.0f},
        // Parallax 0: the reach is half the screen, the cloud wraps at its
        // edges; parallax 1 the whole half map.
        {"right, parallax 0", 0.0f, 0, 100.0f, 420.0f, -464.0f},
        {"right, parallax 1", 1.0f, 0, 100.0f, 1519.5f, -1564.0f},
        {"right, parallax 1, inside", 1.0f, 0, 100.0f, 1518.0f, 1519.0f},
        // Down, reach 650: the top edge past it goes a quad height above -650.
        {"down, edge on the limit", 0.5f, 1, 50.0f, 659.5f, 660.0f},
        {"down, past the limit", 0.5f, 1, 50.0f, 660.0f, -680.0f},
        // Up: the bottom edge below -650 puts the top edge on +650.
        {"up, edge on the limit", 0.5f, 1, -50.0f, -669.5f, -670.0f},
        {"up, past the limit", 0.5f, 1, -50.0f, -670.0f, 660.0f},
        {"up, parallax 0", 0.0f, 1, -50.0f, -320.0f, 310.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLayer->mParallax[0] = c.parallax;
        mLayer->mParallax[1] = c.parallax;
        CloudSetup setup;
        setup.drift[c.axis] = c.drift;
        setup.position[c.axis] = c.start;
        cCloud* cloud = AddCloud(setup);
        cloud->Update();
        EXPECT_FLOAT_EQ(cloud->mPosition[c.axis], c.expected);
        EXPECT_EQ(cloud->mPosition[1 - c.axis], 0.0f);
    }
}

TEST_F(CloudTest, ReachFollowsTheLayerParallax)
{
    const float parallaxes[] = {0.0f, 0.5f, 1.0f};
    const float across[] = {400.0f, 950.0f, 1500.0f};
    const float down[] = {300.0f, 650.0f, 1000.0f};
    cCloud* cloud = AddCloud(CloudSetup());
    for (int k = 0; k < 3; ++k) {
        mLayer->mParallax[0] = parallaxes[k];
        mLayer->mParallax[1] = parallaxes[k];
        EXPECT_EQ(cloud->Reach(0), across[k]);
        EXPECT_EQ(cloud->Reach(1), down[k]);
    }
}

TEST_F(CloudTest, SwingDisplacesTheDrawingButNotThePosition)
{
    // Half-period 1000 ms and amplitude 20 across; 400 ms and -8 down.
    struct Case {
        int32_t clock;
        float dx;
        float dy;
    };
    const Case cases[] = {
        {0, 20.0f, -8.0f},
        {500, 0.0f, 5.656854f},
        {1000, -20.0f, 0.0f},
        {2000, 20.0f, 8.0f},
        // The clock as unsigned: -10 is 2^32 - 10, 1286 ms into the 2000 ms
        // swing across and 86 ms into the 800 ms swing down.
        {-10, -12.455756f, -6.2434432f},
    };
    CloudSetup setup;
    setup.halfPeriod[0] = 1000;
    setup.halfPeriod[1] = 400;
    setup.amplitude[0] = 20.0f;
    setup.amplitude[1] = -8.0f;
    setup.position[0] = 100.0f;
    setup.position[1] = 50.0f;
    cCloud* cloud = AddCloud(setup);
    cInstance* plain = nullptr;
    {
        ObjectSpec spec;
        spec.position[0] = 100.0f;
        spec.position[1] = 50.0f;
        spec.boxOffset[0] = setup.boxOffset[0];
        spec.boxOffset[1] = setup.boxOffset[1];
        spec.size[0] = setup.size[0];
        spec.size[1] = setup.size[1];
        plain = AddObject(spec);
    }
    const Drawn still = DrawTopLeft(plain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        cloud->mClock = c.clock;
        const Drawn drawn = DrawTopLeft(cloud);
        EXPECT_NEAR(drawn.x - still.x, c.dx, 1e-3f);
        EXPECT_NEAR(drawn.y - still.y, c.dy, 1e-3f);
        EXPECT_EQ(cloud->mPosition[0], 100.0f);
        EXPECT_EQ(cloud->mPosition[1], 50.0f);
    }

    // Ticks advance the clock: 50 of them reach 500 ms.
    cloud->mClock = 0;
    for (int k = 0; k < 50; ++k)
        cloud->Update();
    EXPECT_EQ(cloud->mClock, 500);
    EXPECT_EQ(cloud->mPosition[0], 100.0f);
    EXPECT_NEAR(DrawTopLeft(cloud).x - still.x, 0.0f, 1e-3f);
}

TEST_F(CloudTest, StillCloudWithoutSwingDrawsAsAPlainImageObject)
{
    CloudSetup setup;
    setup.amplitude[0] = 50.0f;  // no half-period: no swing whatever the amplitude
    setup.amplitude[1] = 50.0f;
    setup.position[0] = -30.0f;
    setup.position[1] = 12.0f;
    cCloud* cloud = AddCloud(setup);
    ObjectSpec spec;
    spec.position[0] = -30.0f;
    spec.position[1] = 12.0f;
    spec.boxOffset[0] = setup.boxOffset[0];
    spec.boxOffset[1] = setup.boxOffset[1];
    spec.size[0] = setup.size[0];
    spec.size[1] = setup.size[1];
    cInstance* plain = AddObject(spec);
    // Turned by the same angle about the same pivot.
    cloud->mAngle = 30.0f;
    plain->mAngle = 30.0f;
    for (int k = 0; k < 7; ++k)
        cloud->Update();
    EXPECT_EQ(cloud->mPosition[0], -30.0f);
    EXPECT_EQ(cloud->mPosition[1], 12.0f);

    cloud->mProto->mImage = &mImage;
    plain->mProto->mImage = &mImage;
    LevelFrame cloudFrame;
    cloud->Draw();
    std::vector<Zest::ColoredTriVertex> cloudVertices = cloudFrame.mTarget.mQuads.at(0).vertices;
    cloudFrame.mTarget.mQuads.clear();
    plain->Draw();
    const std::vector<Zest::ColoredTriVertex>& plainVertices = cloudFrame.mTarget.mQuads.at(0).vertices;
    ASSERT_EQ(cloudVertices.size(), plainVertices.size());
    for (size_t k = 0; k < cloudVertices.size(); ++k) {
        EXPECT_EQ(cloudVertices[k].mX, plainVertices[k].mX);
        EXPECT_EQ(cloudVertices[k].mY, plainVertices[k].mY);
        EXPECT_EQ(cloudVertices[k].mU, plainVertices[k].mU);
        EXPECT_EQ(cloudVertices[k].mV, plainVertices[k].mV);
        EXPECT_EQ(cloudVertices[k].mDiffuse, plainVertices[k].mDiffuse);
    }
}

TEST_F(CloudTest, OwnPropertiesTravelBothWays)
{
    CloudSetup setup;
    setup.drift[0] = 250.0f;
    setup.drift[1] = -40.0f;
    setup.halfPeriod[0] = 1500;
    setup.halfPeriod[1] = -7;
    setup.amplitude[0] = 12.5f;
    setup.amplitude[1] = 3.0f;
    cCloud* cloud = AddCloud(setup);
    const int16_t ids[] = {124, 125, 165, 166, 167, 168};
    cPropertyStream stream;
    for (int16_t id : ids)
        EXPECT_TRUE(cloud->TransferProperty(id, false, false, stream, 0));
    // Four bytes each, written as the fields hold them (the drift per tick).
    ASSERT_EQ(stream.mPosition, 24);

    cCloud copy;
    stream.mPosition = 0;
    const uint8_t codes[] = {kPropFloatText, kPropFloatText, kPropInt32, kPropInt32, kPropFloatText, kPropFloatText};
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(copy.TransferProperty(ids[k], true, false, stream, codes[k]));
    EXPECT_EQ(copy.mDrift[0], 2.5f);
    EXPECT_EQ(copy.mDrift[1], -0.4f);
    EXPECT_EQ(copy.mHalfPeriod[0], 1500);
    EXPECT_EQ(copy.mHalfPeriod[1], -7);
    EXPECT_EQ(copy.mAmplitude[0], 12.5f);
    EXPECT_EQ(copy.mAmplitude[1], 3.0f);
    EXPECT_EQ(copy.mClock, 0);
}

} // namespace
} // namespace actortest
