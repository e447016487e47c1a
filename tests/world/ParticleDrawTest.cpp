/*
 * Checks how the particle system turns its live particles and emitter heads into image calls.
 * Tests place particles by hand with a chosen age, draw once into a recording image, and compare
 * the recorded text, so position, source frame, clip, colour and draw mode are checked together. A
 * particle's age selects both its animation frame and its point on the type's three keyframes.
 * Particles come first in list order, then emitter heads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Random.h"
#include "media/images/Graphics.h"
#include "world/particles/ParticleSystem.h"
#include "world/SinCos.h"
#include "world/WorldGlobals.h"
#include "tests/media/RecordingImage.h"

namespace {

// Passed to each type so that nothing moves a particle between being placed and being drawn.
constexpr float kStill[2] = {0, 0};
// The spaces at both ends are part of the recorded text; the expected strings are joined around it
// without adding their own.
const std::string kClip = " clip 0,0,800,600 ";

// A 32 x 64 sprite of four frames, each 32 x 16.
class ParticleDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset comes before the tables are built and the generator is seeded, and TearDown undoes
        // both globals, so a test's outcome doesn't depend on which one ran before it.
        ResetWorldGlobals();
        BuildSinCosTables();
        Zest::SeedRandom(9);
        mSprite.mNumRows = 4;
        mSystem.Init(4, 16);
        // Non-zero and different on each axis, so the expected positions show which drawing paths
        // apply the offset. A frame centred on (100, 50) lands at 100 - 10 - 16 = 74 and 50 - 20 -
        // 8 = 22.
        mSystem.mDrawOffset[0] = -10;
        mSystem.mDrawOffset[1] = -20;
    }
    void TearDown() override
    {
        ResetWorldGlobals();
        Zest::SeedRandom(0);
    }

    // Goes around the emitter, so each field drawing needs is filled in here. The particle keeps a
    // pointer to the type, which must outlive it; the flags are a copy taken at this moment. The
    // result isn't checked for null, so a test must stay within the 16 slots.
    cParticle* Place(const cParticleType& type, float x, float y, int32_t age, int32_t lifetime = 1000)
    {
        cParticle* p = mSystem.TakeFreeParticle();
        p->type = &type;
        p->flags = type.mFlags;
        p->x = x;
        p->y = y;
        p->age = age;
        p->lifetime = lifetime;
        p->rotation = 0;
        p->colour[0] = p->colour[1] = p->colour[2] = 1;
        return p;
    }
    // A null image means the default sprite. A type that really has no image has to be constructed
    // directly.
    cParticleType Type(uint16_t flags, Zest::Image* image = nullptr, float middle = 0.5f, int32_t cycles = 1)
    {
        return cParticleType(kStill, image != nullptr ? image : &mSprite, flags, 1, middle, cycles);
    }
    const std::vector<std::string>& Draw()
    {
        // Clearing first makes the list hold one frame only. The returned reference is to that
        // same list, so a second Draw overwrites what an earlier result refers to.
        mTarget.mCalls.clear();
        mSystem.Draw(mGraphics);
        return mTarget.mCalls;
    }

    testsupport::SizedImage mSprite{32, 64};
    testsupport::RecordingImage mTarget{800, 600};
    Zest::Graphics mGraphics{&mTarget};
    cParticleSystem mSystem;
};

struct RowCase {
    int32_t age;
    int32_t row;
};

class ParticleDrawRowTest : public ParticleDrawTest, public ::testing::WithParamInterface<RowCase> {};

// The row is age * 4 / lifetime rounded down: 249 gives 0 and 250 gives 1. At age 1000 the formula
// yields 4, one past the last row, so it has to be held at 3.
TEST_P(ParticleDrawRowTest, APlainParticleIsItsFrameCentredOnItsPointPlusTheOffset)
{
    cParticleType type = Type(kParticleAlive);
    Place(type, 100, 50, GetParam().age);
    std::string src = "src 0," + std::to_string(GetParam().row * 16) + ",32,16";
    EXPECT_EQ(Draw(), (std::vector<std::string>{"BltF 74,22 " + src + kClip + "ffffffff m0"}));
}

INSTANTIATE_TEST_SUITE_P(FramesOverTheLifetime, ParticleDrawRowTest,
                         ::testing::Values(RowCase{0, 0}, RowCase{249, 0}, RowCase{250, 1}, RowCase{500, 2},
                                           RowCase{999, 3},
                                           // On its last step it keeps the last frame.
                                           RowCase{1000, 3}));

TEST_F(ParticleDrawTest, ARotatingParticleTurnsByItsOwnAndTheKeyframesRotation)
{
    cParticleType type = Type(kParticleAlive | kParticleRotate);
    // Age 250 of 1000 is halfway to the middle key at 0.5, so the keyframes contribute 0.5. Adding
    // the particle's own 0.25 gives 0.75. The turn is about the centre of the 32 by 16 frame, not
    // of the whole sprite.
    type.mKeyframes[1].rotation = 1.0f;
    cParticle* p = Place(type, 100, 50, 250);
    p->rotation = 0.25f;
    EXPECT_EQ(Draw(), (std::vector<std::string>{"BltRotated 74,22 src 0,16,32,16" + kClip +
                                                "ffffffff m0 angle 0.75 centre 16,8"}));
}

TEST_F(ParticleDrawTest, ATintedAdditiveParticleTakesTheKeyframeColourTimesItsFactors)
{
    cParticleType type = Type(kParticleAlive | kParticleAdditive | kParticleTint);
    for (auto& key : type.mKeyframes)
        key.red = 253;
    type.mKeyframes[0].alpha = 0;
    type.mKeyframes[1].alpha = 200;
    type.mKeyframes[2].alpha = 0;
    // Halfway between alpha 0 and 200 is 100, or 0x64. Colour factors multiply the keyframe's
    // channels: red 253 * 0.5 is 126 (0x7e) and blue becomes 0, which makes 647eff00.
    cParticle* p = Place(type, 100, 50, 250);
    p->colour[0] = 0.5f;  // 126.5, halves to even: 126
    p->colour[2] = 0;
    EXPECT_EQ(Draw(), (std::vector<std::string>{"BltF 74,22 src 0,16,32,16" + kClip + "647eff00 m1"}));
    // Draw mode and tinting are back to their defaults afterwards, so an additive particle doesn't
    // affect what is drawn next.
    EXPECT_EQ(mGraphics.GetDrawMode(), 0);
    EXPECT_FALSE(mGraphics.GetTintImages());
    EXPECT_EQ(mGraphics.GetColor().mAlpha, 100);  // the colour stays as last set
}

struct PhaseCase {
    int32_t cycles;
    float middle;
    int32_t age;
    int32_t alpha;
};

class ParticleDrawPhaseTest : public ParticleDrawTest, public ::testing::WithParamInterface<PhaseCase> {};

// The phase is the fractional part of age * cycles / lifetime. Below the middle it blends keys 0
// and 1, above it keys 1 and 2: phase 0.75 lies halfway from 20 to 250, giving 135. Two cycles at
// age 750 make 1.5, which leaves phase 0.5 and the middle key. The alpha can be read from the
// graphics object because drawing doesn't restore the colour.
TEST_P(ParticleDrawPhaseTest, KeyframesRunCyclesTimesWithTheMiddleKeyAtItsPhase)
{
    const PhaseCase& c = GetParam();
    cParticleType type = Type(kParticleAlive | kParticleTint, nullptr, c.middle, c.cycles);
    type.mKeyframes[0].alpha = 10;
    type.mKeyframes[1].alpha = 20;
    type.mKeyframes[2].alpha = 250;
    Place(type, 100, 50, c.age);
    ASSERT_EQ(Draw().size(), 1u);
    EXPECT_EQ(mGraphics.GetColor().mAlpha, c.alpha);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, ParticleDrawPhaseTest,
    ::testing::Values(PhaseCase{1, 0.5f, 0, 10}, PhaseCase{1, 0.5f, 250, 15}, PhaseCase{1, 0.5f, 500, 20},
                      PhaseCase{1, 0.5f, 750, 135},
                      // With the middle at 1 the last key is never reached.
                      PhaseCase{1, 1.0f, 999, 20}, PhaseCase{1, 1.0f, 500, 15},
                      // The age equal to the lifetime shows the first key again.
                      PhaseCase{1, 0.5f, 1000, 10}, PhaseCase{2, 0.5f, 750, 20}, PhaseCase{3, 0.5f, 500, 20}));

TEST_F(ParticleDrawTest, AMatrixParticleTurnsAboutItsPivotAndIgnoresTheDrawOffset)
{
    cParticleType type = Type(kParticleAlive | kParticleMatrix);
    // Pivots are fractions of the whole image: 0.5 * 32 = 16 and 0.25 * 64 = 16.
    type.mPivot[0] = 0.5f;
    type.mPivot[1] = 0.25f;
    for (auto& key : type.mKeyframes)
        key.scale = 2;
    Place(type, 100, 50, 0);
    const auto& calls = Draw();
    ASSERT_EQ(calls.size(), 1u);
    // Translate (16, 16), then scale 2: the whole image, not a frame.
    EXPECT_EQ(calls[0].substr(0, 20), "BltTransformed 100,5");
    Zest::Matrix3 expected;
    expected.Translate(16, 16);
    // A turn by 0 changes nothing but keeps the order translate, rotate, scale. The order matters:
    // scaling after the translation doubles it too, so m[2] and m[5] are 32 and not 16.
    expected.Rotate(0);
    expected.Scale(2, 2);
    using testsupport::RecordingImage;
    std::string matrix = "matrix " + RecordingImage::N(expected.m[0]) + "," + RecordingImage::N(expected.m[1]) +
                         "," + RecordingImage::N(expected.m[2]) + "," + RecordingImage::N(expected.m[3]) + "," +
                         RecordingImage::N(expected.m[4]) + "," + RecordingImage::N(expected.m[5]);
    EXPECT_EQ(calls[0], "BltTransformed 100,50 " + matrix + " src 0,0,32,64" + kClip + "ffffffff m0");
    EXPECT_EQ(expected.m[0], 2);
    EXPECT_EQ(expected.m[2], 32);
    EXPECT_EQ(expected.m[5], 32);
}

TEST_F(ParticleDrawTest, ATransformParticleIsScaledAboutItsPoint)
{
    cParticleType type = Type(kParticleAlive | kParticleTransform);
    for (auto& key : type.mKeyframes)
        key.scale = 2;
    Place(type, 100, 50, 0);
    // Centred on (90, 30), twice the 32 x 16 frame.
    EXPECT_EQ(Draw(), (std::vector<std::string>{"StretchBlt 58,14,64,32 src 0,0,32,16" + kClip + "ffffffff m0"}));

    // The particle copied its flags before this change, so the switch to a matrix call shows that
    // drawing reads the type's flags and not the particle's copy.
    type.mFlags |= kParticleRotate;
    type.mKeyframes[0].rotation = 0.5f;
    const auto& calls = Draw();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].substr(0, 14), "BltTransformed");
    EXPECT_NE(calls[0].find("src 0,0,32,16"), std::string::npos);
}

TEST_F(ParticleDrawTest, ParticlesDrawOldestFirst)
{
    cParticleType type = Type(kParticleAlive);
    Place(type, 100, 50, 0, 5);  // slot 0 dies at the next step
    Place(type, 200, 50, 0);
    Place(type, 300, 50, 0);
    // A step adds 10 to the age, which passes the lifetime of 5 and frees slot 0. The next
    // particle reuses that slot but is still the youngest, so drawing in slot order would put it
    // first.
    mSystem.Update();
    Place(type, 400, 50, 0);  // takes slot 0, joins the end
    EXPECT_EQ(mSystem.mParticles[0].x, 400);
    const auto& calls = Draw();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].substr(0, 9), "BltF 174,");
    EXPECT_EQ(calls[1].substr(0, 9), "BltF 274,");
    EXPECT_EQ(calls[2].substr(0, 9), "BltF 374,");
}

TEST_F(ParticleDrawTest, WhatCannotBeDrawnIsSkippedAndTheRestStillDraws)
{
    // Built without Type(), which would replace the null image with the sprite.
    cParticleType missing(kStill, nullptr, kParticleAlive | kParticleAdditive, 1, 0.5f, 1);
    testsupport::SizedImage noRows(32, 64);
    noRows.mNumRows = 0;
    testsupport::SizedImage noColumns(32, 64);
    noColumns.mNumCols = 0;
    cParticleType rowless = Type(kParticleAlive | kParticleTint, &noRows);
    cParticleType columnless = Type(kParticleAlive | kParticleRotate, &noColumns);
    cParticleType plain = Type(kParticleAlive);

    // A type without an image (its key missing from the data) still runs.
    cEmitterShape point;
    cParticleEmitter* emitter = mSystem.FindFreeEmitter();
    // A burst of three, each with a randomly chosen type from the list. Together with the six
    // placed below that makes nine particles, within the pool of 16.
    ASSERT_TRUE(emitter->Start(0, point, point, 3, &missing, 1000, 0, 0));
    ASSERT_TRUE(emitter->AddType(&rowless));
    ASSERT_TRUE(emitter->AddType(&columnless));
    mSystem.Update();
    Place(missing, 0, 0, 0);
    Place(rowless, 0, 0, 0);
    Place(columnless, 0, 0, 0);
    Place(plain, std::numeric_limits<float>::quiet_NaN(), 50, 0);
    Place(plain, 100, std::numeric_limits<float>::infinity(), 0);
    Place(plain, 100, 50, 0);
    // Leaves the graphics in the opposite state on purpose. The one visible particle must still
    // come out in mode 0 and untinted, so drawing has to set both itself and not rely on what the
    // caller left.
    mGraphics.SetDrawMode(1);
    mGraphics.SetTintImages(true);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"BltF 74,22 src 0,0,32,16" + kClip + "ffffffff m0"}));
    EXPECT_EQ(mGraphics.GetDrawMode(), 0);
    EXPECT_FALSE(mGraphics.GetTintImages());
}

struct HeadCase {
    const char* name;
    int32_t duration;
    int32_t delay;
    int32_t steps;
    bool drawn;
    int32_t row;
    int32_t alpha;
};

class ParticleDrawHeadTest : public ParticleDrawTest, public ::testing::WithParamInterface<HeadCase> {};

// A head is drawn like a particle whose age is the emitter's clock and whose lifetime is its
// duration. After 25 steps the clock is 250 of 1000, which gives row 1 and alpha halfway from 40
// to 240, or 140. The clock includes the delay: at a delay of 100 the head already stands at a
// tenth, so its alpha is 80 and not 40.
TEST_P(ParticleDrawHeadTest, AnEmitterWithAHeadDrawsItselfAfterTheParticles)
{
    const HeadCase& c = GetParam();
    cParticleType spark = Type(kParticleAlive);
    cParticleType head = Type(kParticleAlive | kParticleTint);
    head.mKeyframes[0].alpha = 40;
    head.mKeyframes[1].alpha = 240;
    head.mKeyframes[2].alpha = 0;
    cEmitterShape at;
    // A rectangle with no extent, which pins the emitter's position to its centre, (200, 100).
    at.SetRect(200, 100, 200, 100);
    cParticleEmitter* emitter = mSystem.FindFreeEmitter();
    ASSERT_TRUE(emitter->Start(c.duration, at, at, 0, &spark, 100000, 0, c.delay));
    // Set after Start, because Start clears the head. A rate of 0 keeps the emitter from adding
    // particles, so a second call can only be the head.
    emitter->mHeadType = &head;
    Place(spark, 100, 50, 0, 100000);
    for (int i = 0; i < c.steps; ++i)
        mSystem.Update();

    const auto& calls = Draw();
    ASSERT_EQ(calls.size(), c.drawn ? 2u : 1u);
    EXPECT_EQ(calls[0].substr(0, 8), "BltF 74,");
    if (c.drawn) {
        EXPECT_EQ(calls[1], "BltF 174,72 src 0," + std::to_string(c.row * 16) + ",32,16" + kClip +
                                testsupport::RecordingImage::C(Zest::Color(255, 255, 255, c.alpha)) + " m0");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Durations, ParticleDrawHeadTest,
    ::testing::Values(HeadCase{"RateAtAQuarter", 1000, 0, 25, true, 1, 140},
                      HeadCase{"BeforeItsDelay", 1000, 100, 5, false, 0, 0},
                      HeadCase{"AtItsDelay", 1000, 100, 10, true, 0, 80},
                      HeadCase{"Finished", 1000, 0, 100, false, 0, 0},
                      // Without a positive duration the head has no course to run:
                      // it shows its first key and frame (and never divides by 0).
                      HeadCase{"BurstBeforeItsStep", 0, 0, 0, true, 0, 40},
                      HeadCase{"Endless", -1, 0, 50, true, 0, 40}),
    [](const ::testing::TestParamInfo<HeadCase>& test) { return std::string(test.param.name); });

} // namespace
