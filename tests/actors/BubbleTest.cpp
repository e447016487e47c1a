// Bubble vents and big bubbles: where a vent's stream starts and which way
// it drifts, a bubble's growth, pulse and wobble, its boxes, its ever faster
// rise, and whom it hurts.
#include <algorithm>
#include <cmath>

#include "actors/Bubble.h"
#include "actors/ParticleNames.h"
#include "media/images/Image.h"
#include "tests/actors/HeroStandIns.h"
#include "tests/actors/TestLevel.h"
#include "tools/ImageFixtures.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleSystem.h"

namespace actortest {
namespace {

// The body image: 100 x 60 pixels.
constexpr int32_t kBodyWidth = 100;
constexpr int32_t kBodyHeight = 60;

class BubbleTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        // Objects of these two types now come out as DamageRecorder, so the hurt test can read
        // back the damage they were given.
        for (uint16_t type : {cBubble::kFishType, cBubble::kBirdType})
            RegisterObjectType(type, &CreateObjectOf<DamageRecorder>);
        fixtures::TgaLayout layout;
        layout.depth = 32;
        layout.width = kBodyWidth;
        layout.height = kBodyHeight;
        // In the TGA format 0x28 means 8 alpha bits and rows stored from the top, which fits the
        // four bytes a pixel filled in below.
        layout.descriptor = 0x28;
        layout.pixels.assign(static_cast<size_t>(kBodyWidth * kBodyHeight * 4), 0xFF);
        ASSERT_TRUE(fixtures::WriteGameFile("DATA\\FX\\bubble_body.tga", fixtures::MakeTga(layout)));
        ASSERT_TRUE(fixtures::WriteAnimationStrip(kBubbleDustImage, 1));
        ASSERT_TRUE(fixtures::WriteAnimationStrip(kBubbleGlowImage, 1));
    }

    cInstance* Place(uint16_t type, float x, float y, uint16_t flags = kProtoUpdated)
    {
        ObjectSpec spec;
        spec.type = type;
        spec.flags = flags;
        spec.position[0] = x;
        spec.position[1] = y;
        // The position is the middle of a 40 by 80 box, so an object at y 100 reaches from 60 to
        // 140.
        spec.boxOffset[0] = -20;
        spec.boxOffset[1] = -40;
        spec.size[0] = 40;
        spec.size[1] = 80;
        cInstance* object = AddObject(spec);
        // The collision box as the level file gives it: the drawn box.
        if (auto* bound = dynamic_cast<cBoundInstance*>(object)) {
            for (int axis = 0; axis < 2; ++axis) {
                bound->mCollisionOffset[axis] = spec.boxOffset[axis];
                bound->mCollisionSize[axis] = spec.size[axis];
            }
        }
        return object;
    }

    // A bubble alone in the level, its Init run, not yet updated.
    cBubble* LoneBubble()
    {
        auto* bubble = dynamic_cast<cBubble*>(Place(cBubble::kTypeId, 500, 500));
        EXPECT_NE(bubble, nullptr);
        // The EXPECT above records a failure but does not stop, so a null must be kept from
        // Init(); the callers assert on the result.
        if (bubble != nullptr)
            bubble->Init();
        return bubble;
    }
};

TEST_F(BubbleTest, VentStreamsFromNearItsBottomUpwardOrFromNearItsTopDownwardWhenFlipped)
{
    struct Case {
        uint16_t flags;
        // The vent stands at y 100 with a box from 60 to 140. Upright, the stream starts at 100 +
        // 40 - 16 = 124, 16 above the bottom, and drifts up (negative y); flipped, it starts at
        // 100 - 40 + 16 = 76, 16 below the top, and drifts down.
        float anchorY;
        float drift;
    };
    const Case cases[] = {
        {kProtoUpdated, 100 + 40 - 16, -0.7f},
        {kProtoUpdated | kProtoMirrorY, 100 - 40 + 16, 1.7f},
    };
    std::vector<cBubbleSource*> vents;
    for (const Case& c : cases)
        vents.push_back(dynamic_cast<cBubbleSource*>(Place(cBubbleSource::kTypeId, 200, 100, c.flags)));
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    AddHero(0, 0);
    // The emitters are checked directly after the start, before any Tick(), so starting the level
    // must already have set them up.
    StartLevel();

    const cParticleType* big = FindParticleType(ParticleName::SourceBubbleBig);
    const cParticleType* small = FindParticleType(ParticleName::SourceBubbleSmall);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    // The vent's big bubble needs a particle type of its own; if this name found the BubbleBig
    // type, the checks below would pass on the wrong one.
    EXPECT_NE(big, FindParticleType(ParticleName::BubbleBig));
    for (size_t k = 0; k < vents.size(); ++k) {
        SCOPED_TRACE(k);
        cBubbleSource* vent = vents[k];
        ASSERT_NE(vent, nullptr);
        EXPECT_EQ(vent->mClassWord, kClassBubble);
        const cParticleType* types[3] = {big, small, big};
        // Among the values checked here, the first and third emitters differ in this one alone;
        // both use the big type.
        const float scaleX[3] = {0.5f, 0.5f, 1.0f};
        for (int e = 0; e < cBubbleSource::kEmitterCount; ++e) {
            const cParticleEmitter& emitter = vent->mEmitters[e];
            EXPECT_TRUE(emitter.IsActive());
            EXPECT_EQ(emitter.mDuration, -1);
            EXPECT_EQ(emitter.mRate, 20.0f);
            EXPECT_EQ(emitter.mLifetimeMin, 700);
            EXPECT_EQ(emitter.mLifetimeRange, 500);
            EXPECT_EQ(emitter.mTypes[0], types[e]);
            EXPECT_EQ(emitter.mOwner, mLevel->mParticles.get());
            EXPECT_EQ(emitter.mPositionShape.type, kShapeRing);
            EXPECT_EQ(emitter.mPositionShape.s1, 200.0f);
            EXPECT_EQ(emitter.mPositionShape.s2, cases[k].anchorY);
            EXPECT_EQ(emitter.mPositionShape.s9, 24.0f);
            EXPECT_EQ(emitter.mPositionShape.s10, 0.0f);
            EXPECT_EQ(emitter.mVelocityShape.s1, 0.0f);
            EXPECT_EQ(emitter.mVelocityShape.s2, cases[k].drift);
            EXPECT_EQ(emitter.mVelocityShape.s5, scaleX[e]);
            EXPECT_EQ(emitter.mVelocityShape.s6, 1.0f);
            EXPECT_EQ(emitter.mVelocityShape.s9, 0.5f);
        }
    }
    // The stream runs for ever: 20 per second from each of the three.
    Tick(300);
    for (cBubbleSource* vent : vents)
        for (const cParticleEmitter& emitter : vent->mEmitters) {
            EXPECT_TRUE(emitter.IsActive());
            // A tick is 10 ms, so 300 ticks are 3 s, and 3 * 20 = 60 particles. One more or less
            // is allowed for the fraction left between ticks.
            EXPECT_NEAR(emitter.mEmitted, 60, 1);
        }
}

TEST_F(BubbleTest, GrowsPulsesAndWobblesWithBoxesAtSixTenthsOfTheDrawnSize)
{
    cBubble* bubble = LoneBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->mScale[0], 0.0f);
    EXPECT_EQ(bubble->mClock, 0u);
    // The wobble counts down by one per update: 150 are left at clock 500, and none at 2000.
    EXPECT_EQ(bubble->mWobble, 200);

    const float pi = 3.1415927f;
    struct Case {
        uint32_t clock;
        float sx, sy;
        int32_t width, height;  // drawn; -1: not checked
        int32_t boxWidth, boxHeight;
    };
    // Growth fits sin(pi / 2 * clock / 2000) up to clock 2000, times a pulse of 0.5 + 0.05 sin(pi
    // * clock / 1000). At clock 500 the pulse is 0.55 and the growth sin(pi / 8).
    const float grow500 = 0.55f * std::sin(pi / 8.0f);
    const Case cases[] = {
        // Growing, squashed by the wobble (150 ticks left: w = -0.075).
        {500, grow500 * 0.925f, grow500 * 1.075f, -1, -1, -1, -1},
        // Half-grown, the wobble at a node: 0.5 sin(pi / 4).
        {1000, 0.35355339f, 0.35355339f, -1, -1, -1, -1},
        // Full size at the pulse's middle, the wobble over.
        {2000, 0.5f, 0.5f, 50, 30, 30, 18},
        // The pulse's top.
        {2500, 0.55f, 0.55f, 55, 33, 33, 20},
        {3500, 0.45f, 0.45f, 45, 27, 27, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        // The clock is not reset between rows, so the rows must stand in ascending order of clock.
        while (bubble->mClock < c.clock)
            bubble->Update();
        EXPECT_NEAR(bubble->mScale[0], c.sx, 1e-4f);
        EXPECT_NEAR(bubble->mScale[1], c.sy, 1e-4f);
        EXPECT_EQ(bubble->mSize[0], std::nearbyint(kBodyWidth * bubble->mScale[0]));
        EXPECT_EQ(bubble->mSize[1], std::nearbyint(kBodyHeight * bubble->mScale[1]));
        EXPECT_EQ(bubble->mBoxOffset[0], -bubble->mSize[0] / 2.0f);
        // Rounded from the exact scaled width, not from mSize. At clock 500 the width is 19.47,
        // drawn as 19, and 19.47 * 0.6 = 11.68 gives 12, while 19 * 0.6 = 11.4 would give 11.
        EXPECT_EQ(bubble->mCollisionSize[0], std::nearbyint(kBodyWidth * bubble->mScale[0] * 0.6f));
        EXPECT_EQ(bubble->mCollisionSize[1], std::nearbyint(kBodyHeight * bubble->mScale[1] * 0.6f));
        if (c.width >= 0) {
            EXPECT_EQ(bubble->mSize[0], c.width);
            EXPECT_EQ(bubble->mSize[1], c.height);
            EXPECT_EQ(bubble->mCollisionSize[0], c.boxWidth);
            EXPECT_EQ(bubble->mCollisionSize[1], c.boxHeight);
        }
    }
    // At full size the boxes are exact: the collision box centred, at 0.6.
    while (bubble->mClock < 4000)
        bubble->Update();
    // At clock 4000 the pulse is back at its middle, scale 0.5, and rounding to whole pixels lets
    // these be compared exactly.
    EXPECT_EQ(bubble->mSize[0], 50.0f);
    EXPECT_EQ(bubble->mBoxOffset[0], -25.0f);
    EXPECT_EQ(bubble->mBoxOffset[1], -15.0f);
    EXPECT_EQ(bubble->mCollisionOffset[0], -15.0f);
    EXPECT_EQ(bubble->mCollisionOffset[1], -9.0f);
    // The glints circle at 32 pixels times the scale and take their base
    // colour.
    for (const cBubble::Glint& glint : bubble->mGlints) {
        EXPECT_NEAR(std::hypot(glint.offset[0], glint.offset[1]), 16.0f, 1e-3f);
        EXPECT_NEAR(glint.size[0], 32.0f, 1e-4f);
        EXPECT_EQ(glint.colour >> 24, 0xFFu);
        EXPECT_EQ((glint.colour >> 8) & 0xFF, 63u);  // 64 * 255 / 256
    }
}

TEST_F(BubbleTest, KeepsItsCelRowsOnItsOwnTemplateAndLeavesTheSharedImageAlone)
{
    // Another template cuts the cached body image into three rows.
    Zest::Image* shared = gImageCache->GetImage(kBubbleBodyImage, 0)->image;
    ASSERT_NE(shared, nullptr);
    // Set before the bubble is created, so that its Init meets the changed image. A cel height
    // taken from these rows would be 60 / 3 = 20, and 10 at half size instead of the 30 expected
    // below.
    shared->mNumRows = 3;
    cBubble* bubble = LoneBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->mProto->mImage, shared);
    EXPECT_EQ(bubble->mProto->mFrameCount, 1);
    EXPECT_EQ(shared->mNumRows, 3);
    while (bubble->mClock < 2000)
        bubble->Update();
    // Measured on one cel of the whole height.
    EXPECT_EQ(bubble->mSize[1], 30.0f);
    EXPECT_EQ(shared->mNumRows, 3);
}

TEST_F(BubbleTest, DrawsItsBodyFiveGlintsAndTheGlowInThatOrder)
{
    cBubble* bubble = LoneBubble();
    ASSERT_NE(bubble, nullptr);
    while (bubble->mClock < 2000)
        bubble->Update();
    Zest::Image* body = bubble->mProto->mImage;
    ASSERT_NE(body, nullptr);
    ASSERT_NE(bubble->mDustImage, nullptr);
    ASSERT_NE(bubble->mGlowImage, nullptr);
    LevelFrame frame;
    bubble->Draw();
    const auto& quads = frame.mTarget.mQuads;
    ASSERT_EQ(quads.size(), 7u);
    EXPECT_EQ(quads[0].image, body);
    for (size_t k = 1; k <= 5; ++k)
        EXPECT_EQ(quads[k].image, bubble->mDustImage);
    EXPECT_EQ(quads[6].image, bubble->mGlowImage);
    // The glow at clock 2000: (sin 2 + 1) / 2 of full brightness, 243.
    for (const Zest::ColoredTriVertex& v : quads[6].vertices)
        EXPECT_EQ(v.mDiffuse, 0xFFF3F3F3u);
    // Twice the drawn width on both axes: 100 x 100 screen units.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Zest::ColoredTriVertex& v : quads[6].vertices) {
        minX = std::min(minX, v.mX);
        maxX = std::max(maxX, v.mX);
        minY = std::min(minY, v.mY);
        maxY = std::max(maxY, v.mY);
    }
    EXPECT_NEAR(maxX - minX, 100.0f, 1e-3f);
    EXPECT_NEAR(maxY - minY, 100.0f, 1e-3f);
}

TEST_F(BubbleTest, RisesEverFasterWhereverItIs)
{
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    AddHero(0, 0);
    // It soon leaves the view, where a unit would stop.
    auto* bubble = dynamic_cast<cBubble*>(Place(cBubble::kTypeId, 300, 100));
    ASSERT_NE(bubble, nullptr);
    StartLevel();
    const float startY = bubble->mPosition[1];
    Tick(1000);
    EXPECT_EQ(bubble->mClock, 10000u);
    // 0.005 per tick: 1000 ticks give 5. The speed grows before the position moves, hence a sum
    // from 1 to 1000 below; moving first would sum 0 to 999 and end 5 units short, outside the
    // tolerance of 0.5.
    EXPECT_NEAR(bubble->mVelocity[1], -5.0f, 1e-3f);
    EXPECT_EQ(bubble->mVelocity[0], 0.0f);
    // 0.005 (1 + 2 + ... + 1000) upward.
    EXPECT_NEAR(bubble->mPosition[1], startY - 2502.5f, 0.5f);
}

TEST_F(BubbleTest, HurtsOnlyFishWarriorsAndBombBirdsOnceAndVanishes)
{
    struct Case {
        uint16_t type;
        bool hurt;
    };
    const Case cases[] = {
        {cBubble::kFishType, true},
        {cBubble::kBirdType, true},
        {kPlainObjectType, false},
        {cBubbleSource::kTypeId, false},
        {cBubble::kTypeId, false},
    };
    // A recorder that is neither fish nor bird, so that the absence of damage can be read from it.
    // Vents and bubbles are not recorders, and for them only the enabled flag is checked.
    RegisterObjectType(kPlainObjectType, &CreateObjectOf<DamageRecorder>);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        cBubble* bubble = LoneBubble();
        ASSERT_NE(bubble, nullptr);
        bubble->mState = static_cast<uint16_t>(bubble->mState | kStateEnabled);
        // 20 updates bring the bubble to 0.005 * 20 = 0.1 upward, from which the expected push of
        // 0.1 * 0.1 is worked out.
        for (int k = 0; k < 20; ++k)
            bubble->Update();
        cInstance* other = Place(c.type, 500, 500);
        bubble->OnTouch(other);
        auto* recorder = dynamic_cast<DamageRecorder*>(other);
        if (c.hurt) {
            ASSERT_NE(recorder, nullptr);
            // An ASSERT, since index 0 below needs an entry; a size of exactly one also rules out
            // a second hit from the same touch.
            ASSERT_EQ(recorder->mDamage.size(), 1u);
            EXPECT_EQ(recorder->mDamage[0], -1.0f);
            EXPECT_EQ(recorder->mSources[0], bubble);
            EXPECT_NEAR(recorder->mPushes[0], 0.1f * 0.1f, 1e-6f);  // its own velocity
            EXPECT_TRUE(recorder->mPropagate[0]);
            EXPECT_EQ(bubble->mState & kStateEnabled, 0);
        } else {
            if (recorder != nullptr) {
                EXPECT_TRUE(recorder->mDamage.empty());
            }
            EXPECT_NE(bubble->mState & kStateEnabled, 0);
        }
    }
}

TEST_F(BubbleTest, TheCatPassingThroughChangesNothingOnEitherSide)
{
    WriteHeroData();
    SetLines({{-1000, 0, 1000, 0, 0}});
    cHero* hero = AddHero(0, 0);
    // In the cat's way once it has floated down; it runs through.
    auto* bubble = dynamic_cast<cBubble*>(Place(cBubble::kTypeId, 30, 0));
    ASSERT_NE(bubble, nullptr);
    StartLevel();
    FinishRespawn();
    // The bubble may have risen during the start and the respawn. It is put back in the cat's path
    // and its speed cleared, so the next 30 ticks begin from a known state.
    bubble->mPosition[1] = -20.0f;
    bubble->mVelocity[1] = 0.0f;
    const float health = mContext->mHealth;
    Key(1, true);
    Tick(30);
    // Beyond the bubble at x 30, so the cat has gone through it. In 30 ticks the bubble rises only
    // 0.005 * 465 = 2.3, so it has not slipped out of the way.
    EXPECT_GT(hero->mPosition[0], 40.0f);
    EXPECT_NE(bubble->mState & kStateEnabled, 0);
    EXPECT_NEAR(bubble->mVelocity[1], -0.005f * 30, 1e-4f);
    EXPECT_EQ(bubble->mVelocity[0], 0.0f);
    EXPECT_EQ(bubble->mPosition[0], 30.0f);
    EXPECT_EQ(mContext->mHealth, health);
    EXPECT_EQ(hero->mInvulnerableTicks, 0);
    EXPECT_EQ(hero->mDeathState, 0);
}

} // namespace
} // namespace actortest
