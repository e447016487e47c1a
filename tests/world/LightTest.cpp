/*
 * Checks how two kinds of light colour the four corners of a box: a blinking light that recolours
 * its own corners, and point lights that recolour an object near them. Each test writes template
 * colours and settings straight into the fields, runs one update or one lighting pass, and
 * compares the packed corner colours, so rounding and clamping are pinned to exact bytes. The
 * point-light tests share the level's light list, which has to be filled after a light is set up
 * and emptied once its lights are gone. Further tests cover property reading, default values and
 * creation by type id.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/LevelWriter.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/effects/Light.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "tests/world/WorldFixture.h"

using worldtest::WorldTest;

namespace {

// Packs four channels with alpha in the top byte and blue in the lowest. Each argument must be 0
// to 255, since nothing is masked and a larger value would spill into the channel above it.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Takes the channels in r, g, b, a order but stores them through the index constants, so callers
// need not know the order of the bytes in the array.
void SetColour(uint8_t colour[4], uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    colour[kRed] = r;
    colour[kGreen] = g;
    colour[kBlue] = b;
    colour[kAlpha] = a;
}

// --- blinking light ----------------------------------------------------------

class BlinkLightTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The light is attached with a null level; these tests only need its template.
        mLight.Attach(nullptr, &mTemplate);
    }

    // Declared before mLight, so it is destroyed after the light that was attached to it.
    cProto mTemplate{cBlinkLight::kTypeId};
    cBlinkLight mLight;
};

// One row of inputs and the packed colours that all four corners should show when the light has no
// period.
struct SteadyCase {
    const char* what;
    uint8_t colour[4];   // template r, g, b, a
    uint8_t second[3];   // template second r, g, b
    int32_t amplitude[4];
    int32_t secondAmplitude[3];
    uint8_t dim;
    // The alpha byte is the summed alpha times 255, shifted right by 8, so it ends just below the
    // sum: 200 + 8 = 208 gives 207.
    uint32_t expectColour;  // without the corner alphas (all 255 here)
    uint32_t expectSecond;
};

// Each channel is template plus amplitude, held to 0..255 and then scaled by the dim factor. In
// the first row red is 10 + 255 = 265, held at 255; in the dimmed row alpha is 255 * 204 / 255 =
// 204, which the corner step turns into 203.
TEST_F(BlinkLightTest, WithoutAPeriodShowsTheFullAmplitudeDimmedAndClamped)
{
    const SteadyCase cases[] = {
        {"defaults: white plus 255 clamps", {10, 20, 30, 40}, {0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0}, 0,
         Argb(254, 255, 255, 255), Argb(0, 0, 0, 0)},
        {"plain sums", {10, 20, 30, 200}, {1, 2, 3}, {5, 6, 7, 8}, {10, 20, 30}, 0,
         Argb(207, 15, 26, 37), Argb(0, 11, 22, 33)},
        {"negative amplitudes clamp at 0", {10, 20, 30, 255}, {50, 0, 0}, {-20, -20, 0, 0}, {-60, 0, 0}, 0,
         Argb(254, 0, 0, 30), Argb(0, 0, 0, 0)},
        // K = 255 - 51 = 204: each value * 204 / 255, truncated.
        {"dimmed", {100, 200, 255, 255}, {100, 0, 0}, {0, 0, 0, 0}, {0, 0, 0}, 51,
         Argb(203, 80, 160, 204), Argb(0, 80, 0, 0)},
        {"fully dimmed", {100, 200, 255, 255}, {100, 0, 0}, {0, 0, 0, 0}, {0, 0, 0}, 255,
         Argb(0, 0, 0, 0), Argb(0, 0, 0, 0)},
    };
    // The same light serves all the rows, so every input is written again each time and nothing
    // carries over from the row before.
    for (const SteadyCase& c : cases) {
        SetColour(mLight.mOwnProto.mColour, c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
        SetColour(mLight.mOwnProto.mSecondColour, c.second[0], c.second[1], c.second[2], 0);
        for (int k = 0; k < 4; ++k)
            mLight.mAmplitude[k] = c.amplitude[k];
        for (int k = 0; k < 3; ++k)
            mLight.mSecondAmplitude[k] = c.secondAmplitude[k];
        mLight.mDim = c.dim;
        mLight.mPeriod = 0;
        mLight.Update();
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(mLight.mCornerColour[k], c.expectColour) << c.what << " corner " << k;
            EXPECT_EQ(mLight.mCornerSecondColour[k], c.expectSecond) << c.what << " corner " << k;
        }
    }
}

// Each corner has its own alpha, multiplied by the light's alpha and shifted right by 8: with 200,
// the corners come to 199, 100, 0 and 50. The amplitudes are zeroed because their default of 255
// would push the alpha to its limit.
TEST_F(BlinkLightTest, CornerAlphasScaleTheAlpha)
{
    SetColour(mLight.mOwnProto.mColour, 0, 0, 0, 200);
    const uint8_t cornerAlpha[4] = {255, 128, 0, 64};
    for (int k = 0; k < 4; ++k) {
        mLight.mOwnProto.mCornerAlpha[k] = cornerAlpha[k];
        mLight.mAmplitude[k] = 0;
    }
    mLight.Update();
    EXPECT_EQ(mLight.mCornerColour[0] >> 24, 255u * 200 >> 8);
    EXPECT_EQ(mLight.mCornerColour[1] >> 24, 128u * 200 >> 8);
    EXPECT_EQ(mLight.mCornerColour[2] >> 24, 0u);
    EXPECT_EQ(mLight.mCornerColour[3] >> 24, 64u * 200 >> 8);
}

// The expected values fit amplitude * (1 + sin(2 pi * (clock + phase) / period)) / 2, so the pulse
// swings between 0 and the full amplitude and never goes negative. With amplitude 100 and period
// 40, clock 10 gives 100, clock 20 gives 50 and clock 30 gives 0.
TEST_F(BlinkLightTest, PulsesOnASineOfClockAndPhase)
{
    SetColour(mLight.mOwnProto.mColour, 0, 0, 0, 255);
    mLight.mAmplitude[0] = 100;
    mLight.mAmplitude[1] = mLight.mAmplitude[2] = mLight.mAmplitude[3] = 0;
    mLight.mPeriod = 40;
    // The clock grows by 10 before each pulse: a quarter of the period on
    // the first update (the sine's top), half on the second, three quarters
    // on the third (its bottom), then round again.
    const int32_t expectRed[] = {100, 50, 0, 50, 100};
    for (int32_t step = 0; step < 5; ++step) {
        mLight.Update();
        EXPECT_EQ(mLight.mClock, 10 * (step + 1));
        EXPECT_EQ((mLight.mCornerColour[0] >> 16) & 0xFF, static_cast<uint32_t>(expectRed[step])) << step;
    }

    // A phase of a quarter period moves the pulse on by one update.
    cBlinkLight shifted;
    shifted.Attach(nullptr, &mTemplate);
    SetColour(shifted.mOwnProto.mColour, 0, 0, 0, 255);
    shifted.mAmplitude[0] = 100;
    shifted.mPeriod = 40;
    shifted.mPhase = 10;
    shifted.Update();
    // Clock 10 plus phase 10 is 20, half of the period, where the sine is 0 and half the amplitude
    // remains.
    EXPECT_EQ((shifted.mCornerColour[0] >> 16) & 0xFF, 50u);
}

// Gives every property a different value, some of them negative, so that swapped ids or a lost
// sign would show. Ids 147 to 150 fill the four amplitudes and 151 to 153 the three second ones.
TEST_F(BlinkLightTest, ReadsItsProperties)
{
    leveltools::PropertyRecords records;
    records.UInt(53, 250)
        .Byte(156, 17)
        .Int(147, -1)
        .Int(148, 2)
        .Int(149, -3)
        .Int(150, 4)
        .Int(151, 5)
        .Int(152, -6)
        .Int(153, 7)
        .UInt(155, 1000)
        .Float(39, 12.5f);  // a base id still reaches the object
    std::vector<uint8_t> bytes = records.Bytes();
    cPropertyStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    // A failed read ends the test here, as the field checks below would then mean nothing.
    ASSERT_TRUE(ReadPropertyList(static_cast<int32_t>(bytes.size()), stream, &mLight));
    EXPECT_EQ(mLight.mPhase, 250u);
    EXPECT_EQ(mLight.mDim, 17);
    EXPECT_EQ(mLight.mAmplitude[0], -1);
    EXPECT_EQ(mLight.mAmplitude[1], 2);
    EXPECT_EQ(mLight.mAmplitude[2], -3);
    EXPECT_EQ(mLight.mAmplitude[3], 4);
    EXPECT_EQ(mLight.mSecondAmplitude[0], 5);
    EXPECT_EQ(mLight.mSecondAmplitude[1], -6);
    EXPECT_EQ(mLight.mSecondAmplitude[2], 7);
    EXPECT_EQ(mLight.mPeriod, 1000u);
    EXPECT_EQ(mLight.mPosition[0], 12.5f);
}

// Uses a newly built light that is never attached, so the values come from construction alone.
TEST_F(BlinkLightTest, DefaultsBeforeAnyProperty)
{
    cBlinkLight light;
    EXPECT_EQ(light.mPhase, 0u);
    EXPECT_EQ(light.mDim, 0);
    EXPECT_EQ(light.mClock, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(light.mAmplitude[k], 255);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(light.mSecondAmplitude[k], 0);
    EXPECT_EQ(light.mPeriod, 0u);
}

TEST(LightFactoryTest, TheFactoryMakesBothLights)
{
    // The reset comes before the first creation, so both objects are made from a freshly reset
    // factory.
    ResetObjectFactory();
    std::unique_ptr<cDynamic> omni(CreateObjectByType(cOmni::kTypeId));
    std::unique_ptr<cDynamic> blink(CreateObjectByType(cBlinkLight::kTypeId));
    EXPECT_NE(dynamic_cast<cOmni*>(omni.get()), nullptr);
    // AsOmni gives back the object itself for a point light and null for a blinking one, so
    // callers can tell them apart without a cast.
    EXPECT_EQ(omni->AsOmni(), omni.get());
    EXPECT_NE(dynamic_cast<cBlinkLight*>(blink.get()), nullptr);
    EXPECT_EQ(blink->AsOmni(), nullptr);
}

// --- point lights -------------------------------------------------------------

// A lit object whose box is (0, 0) .. (100, 100), and point lights of width
// 400 centred on (0, 0) unless moved: the corners lie at d^2 0 (top-left),
// 10000 (top-right and bottom-left) and 20000 (bottom-right) of r^2 40000.
class PointLightTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        mLayer.mIndex = 1;
        mObject.Attach(&mLevel, &mObjectTemplate);
        mObject.mLayer = &mLayer;
        mObject.mSize[0] = mObject.mSize[1] = 100;
        cProto& proto = mObject.mOwnProto;
        // The object shares channel 1 with the lights from AddLight; without a shared channel they
        // would not affect it.
        proto.mFlags = kProtoLightChannel1;
        SetColour(proto.mColour, 200, 100, 50, 255);
        SetColour(proto.mSecondColour, 0, 0, 0, 255);
        // A third colour of 255 lets lights act at full strength, which keeps the expected numbers
        // in the other tests simple.
        SetColour(proto.mThirdColour, 255, 255, 255, 255);
    }
    void TearDown() override
    {
        // The list holds plain pointers, and mLights is destroyed before mLevel, so entries left
        // here would point at freed lights.
        mLevel.mLightList.count = 0;  // the lights belong to the test
        WorldTest::TearDown();
    }

    // A light of the given colour, second colour and falloff on channel 1.
    cOmni& AddLight(uint8_t r, uint8_t g, uint8_t b, uint8_t falloff, uint8_t r2 = 0, uint8_t g2 = 0, uint8_t b2 = 0)
    {
        // Each light is allocated separately, so the returned reference and the pointer in the
        // list stay valid when the vector grows.
        mLights.push_back(std::make_unique<cOmni>());
        cOmni& light = *mLights.back();
        light.Attach(&mLevel, &mLightTemplate);
        light.mLayer = &mLayer;
        light.mOwnProto.mFlags = kProtoLightChannel1 | kProtoLightChannel2;
        SetColour(light.mOwnProto.mColour, r, g, b, falloff);
        SetColour(light.mOwnProto.mSecondColour, r2, g2, b2, 0);
        light.mSize[0] = 400;
        // Must follow the setting of the width, because the height and the box offset are worked
        // out from it.
        light.ResolveResources(0);
        PtrArrayPush(mLevel.mLightList, static_cast<cInstance*>(&light));
        return light;
    }

    uint32_t Red(int corner) const { return (mObject.mCornerColour[corner] >> 16) & 0xFF; }

    // The level, layer and templates come before the object and the lights that point to them, so
    // they are destroyed last.
    cLevel mLevel;
    cLayer mLayer;
    cProto mObjectTemplate{kPlainObjectType};
    cProto mLightTemplate{cOmni::kTypeId};
    cDynamic mObject;
    std::vector<std::unique_ptr<cOmni>> mLights;
};

TEST_F(PointLightTest, AReachIsASquareOfTheWidthAroundThePosition)
{
    cOmni& light = AddLight(0, 0, 0, 8);
    EXPECT_EQ(light.mSize[1], 400.0f);
    EXPECT_EQ(light.mBoxOffset[0], -200.0f);
    EXPECT_EQ(light.mBoxOffset[1], -200.0f);
}

// The three cases fit a weight of (1 - d2 / r2) raised to falloff / 8. For falloff 16 at the
// top-right that is 0.75 squared, 0.5625, and 200 * 0.4375 = 87.5 rounds to 88.
TEST_F(PointLightTest, FalloffShapesTheWeightOfEachCorner)
{
    // A red light darkens the red channel by its weight: 200 * (1 - w).
    struct Case {
        uint8_t falloff;
        uint32_t red[4];  // top-left, top-right, bottom-right, bottom-left
    } const cases[] = {
        {8, {0, 50, 100, 50}},   // w = 1 - d2 / r2 exactly: 1, 0.75, 0.5, 0.75
        {16, {0, 88, 150, 88}},  // w squared: 1, 0.5625, 0.25
        {0, {0, 0, 0, 0}},       // every corner in reach at full weight
    };
    for (const auto& c : cases) {
        mLights.clear();
        // Emptied along with mLights, since lights left in the list would be dangling and the
        // weights of several lights add up.
        mLevel.mLightList.count = 0;
        AddLight(255, 0, 0, c.falloff);
        LightObjectCorners(&mObject);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Red(k), c.red[k]) << "falloff " << int(c.falloff) << " corner " << k;
            EXPECT_EQ((mObject.mCornerColour[k] >> 8) & 0xFF, 100u) << "green is not in the light";
            EXPECT_EQ(mObject.mCornerColour[k] >> 24, 254u) << "255 * 255 >> 8";
        }
    }
}

TEST_F(PointLightTest, CornersOutOfReachKeepTheTemplateColour)
{
    cOmni& light = AddLight(255, 0, 0, 8);
    light.mPosition[0] = -150;  // reach (-350 .. 50): the right-hand corners lie beyond 200
    LightObjectCorners(&mObject);
    // The top-left corner is 150 away, so the weight is 1 - 22500 / 40000 = 0.4375 and 200 *
    // 0.5625 = 112.5 rounds to 113. The right-hand corners are at least 250 away.
    EXPECT_EQ(Red(0), static_cast<uint32_t>(std::lround((1 - (1 - 22500.0f / 40000)) * 200)));
    EXPECT_EQ(Red(1), 200u);
    EXPECT_EQ(Red(2), 200u);
}

TEST_F(PointLightTest, TheThirdColourSetsHowStronglyLightsAct)
{
    SetColour(mObject.mOwnProto.mThirdColour, 128, 0, 0, 0);
    AddLight(255, 255, 0, 8);
    LightObjectCorners(&mObject);
    // round((1 - 128 / 255) * 200) for red; green has a third colour of 0.
    EXPECT_EQ(Red(0), 100u);
    EXPECT_EQ((mObject.mCornerColour[0] >> 8) & 0xFF, 100u);
}

// The summed weight is held at 1 before it darkens the colour; at the top-right, 1.5 would
// otherwise give 200 * (1 - 1.5) = -100.
TEST_F(PointLightTest, SumsOfSeveralLightsSaturate)
{
    AddLight(255, 0, 0, 8);
    AddLight(255, 0, 0, 8);
    LightObjectCorners(&mObject);
    // Bottom-right: 0.5 + 0.5 reaches 1; top-right: 0.75 + 0.75 is held at 1.
    EXPECT_EQ(Red(2), 0u);
    EXPECT_EQ(Red(1), 0u);
}

// Unlike the first colour, which lights darken, the second colour is raised by a light's own
// second colour. The light's first colour is black here, so only the glow is at work.
TEST_F(PointLightTest, TheSecondColourGlows)
{
    SetColour(mObject.mOwnProto.mSecondColour, 0, 40, 0, 77);
    AddLight(0, 0, 0, 8, 0, 0, 255);
    LightObjectCorners(&mObject);
    auto blue = [&](int k) { return mObject.mCornerSecondColour[k] & 0xFF; };
    // s + (a - s / 255) * q, the sum a starting at s / 255: 255 w here.
    EXPECT_EQ(blue(0), 255u);
    EXPECT_EQ(blue(1), 191u);  // 191.25
    EXPECT_EQ(blue(2), 128u);  // 127.5 rounds up
    // A channel the light has none of keeps its value.
    EXPECT_EQ((mObject.mCornerSecondColour[2] >> 8) & 0xFF, 40u);
    EXPECT_EQ(mObject.mCornerSecondColour[0] >> 24, 77u) << "the second colour's alpha stays";
}

// Each case breaks one condition for a light to count. The light is white with falloff 0, so if it
// did count, it would act at full weight and change the corners plainly.
TEST_F(PointLightTest, LightsThatDoNotCountLeaveTheTemplateColours)
{
    cLayer other;
    // Same index as the object's layer, so the parallax is the only difference.
    other.mIndex = 1;
    other.mParallax[0] = 0.5f;
    cLayer below;
    below.mIndex = 0;
    struct Case {
        const char* what;
        // The layers are passed in as arguments because only lambdas without captures convert to a
        // plain function pointer.
        void (*change)(cOmni& light, cLayer& other, cLayer& below);
    } const cases[] = {
        {"another parallax", [](cOmni& light, cLayer& o, cLayer&) { light.mLayer = &o; }},
        {"a layer below the object's", [](cOmni& light, cLayer&, cLayer& b) { light.mLayer = &b; }},
        {"no shared channel", [](cOmni& light, cLayer&, cLayer&) { light.mOwnProto.mFlags = kProtoLightChannel2; }},
        {"boxes apart", [](cOmni& light, cLayer&, cLayer&) { light.mPosition[0] = -300; }},
        {"boxes that only touch", [](cOmni& light, cLayer&, cLayer&) { light.mPosition[0] = -200; }},
    };
    for (const auto& c : cases) {
        mLights.clear();
        mLevel.mLightList.count = 0;
        c.change(AddLight(255, 255, 255, 0, 255, 255, 255), other, below);
        LightObjectCorners(&mObject);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(mObject.mCornerColour[k], Argb(254, 200, 100, 50)) << c.what;
            EXPECT_EQ(mObject.mCornerSecondColour[k], Argb(255, 0, 0, 0)) << c.what;
        }
    }
}

TEST_F(PointLightTest, ALightOnAHigherLayerCounts)
{
    cLayer above;
    above.mIndex = 2;
    AddLight(255, 0, 0, 0).mLayer = &above;
    LightObjectCorners(&mObject);
    EXPECT_EQ(Red(0), 0u);
}

// With a third colour of zero no light can act, yet the corners are still rewritten from the
// template, each with its own alpha: 128 * 255 >> 8 = 127 for corner 2.
TEST_F(PointLightTest, AnObjectWithoutAThirdColourOnlyGetsItsTemplateColours)
{
    SetColour(mObject.mOwnProto.mThirdColour, 0, 0, 0, 0);
    mObject.mOwnProto.mCornerAlpha[2] = 128;
    AddLight(255, 255, 255, 0, 255, 255, 255);
    mObject.mCornerColour[0] = 0x12345678u;  // whatever it had is replaced
    LightObjectCorners(&mObject);
    EXPECT_EQ(mObject.mCornerColour[0], Argb(254, 200, 100, 50));
    EXPECT_EQ(mObject.mCornerColour[2], Argb(128 * 255 >> 8, 200, 100, 50));
    EXPECT_EQ(mObject.mCornerSecondColour[1], Argb(255, 0, 0, 0));
}

// For type 150 the pass returns without writing even the template colours, so the marker value put
// in beforehand must survive.
TEST_F(PointLightTest, ObjectsOfTheLowTypesAreLeftAlone)
{
    cProto low(150);
    cDynamic object;
    object.Attach(&mLevel, &low);
    object.mCornerColour[0] = 0x01020304u;
    AddLight(255, 255, 255, 0);
    LightObjectCorners(&object);
    EXPECT_EQ(object.mCornerColour[0], 0x01020304u);
    LightObjectCorners(nullptr);  // nothing to do, nothing done
}

} // namespace
