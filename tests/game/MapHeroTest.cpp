// The cat on the world map: made by the factory for type 1125 and spawned
// into a small level as the map screen does, it appears standing for 150
// updates in a falling rain of sparks, walks one pixel per update to its
// targets facing the way it goes, passes through walls, and vanishes in a
// rising burst for 150 updates when a level starts, after which it is
// neither moved nor drawn. The fades are drawn through a recording target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/map/MapHero.h"
#include "game/map/MapTypes.h"
#include "tests/actors/TestLevel.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"

namespace {

using actortest::LevelFrame;
using actortest::LevelTest;

constexpr int32_t kIdleFrames = 2;
constexpr int32_t kMoveFrames = 4;
// The collision box of both animations, from the "default" section.
constexpr int32_t kBox[4] = {-10, -30, 20, 30};

class MapHeroTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        RegisterMapTypes();
        WriteMapHeroData();
    }

    // "map_hero.ini": "idle" and "move" as image strips of their own, the
    // collision box and the frame offset in "default".
    void WriteMapHeroData()
    {
        fixtures::IniWriter ini;
        ini.Section("default")
            .Key("bbx", kBox[0])
            .Key("bby", kBox[1])
            .Key("bbxs", kBox[2])
            .Key("bbys", kBox[3])
            .Key("sprx", -8)
            .Key("spry", -32);
        const struct {
            const char* section;
            int32_t frames;
        } animations[] = {{"idle", kIdleFrames}, {"move", kMoveFrames}};
        for (const auto& animation : animations) {
            const std::string image = std::string("DATA\\OBJECTS\\MAP_HERO\\") + animation.section + ".tga";
            ASSERT_TRUE(fixtures::WriteAnimationStrip(image, animation.frames));
            ini.Section(animation.section)
                .Key("name", image)
                .Key("frames", animation.frames)
                .Key("time", animation.frames * 10);
        }
        ASSERT_TRUE(ini.Write(kMapHeroIniPath));
        IniFreeCache();
    }

    // As the map screen does it: spawned with type 1125 into the "player"
    // layer and placed; it joins the level, and runs its Init, in the next
    // update.
    cMapHero* SpawnHero(float x, float y)
    {
        cInstance* object = mLevel->SpawnObject(cMapHero::kTypeId);
        auto* hero = dynamic_cast<cMapHero*>(object);
        EXPECT_NE(hero, nullptr);
        if (hero == nullptr)
            return nullptr;
        hero->mLayer = mLevel->FindPlayerLayer();
        const float point[2] = {x, y};
        hero->SetPosition(point);
        return hero;
    }

    // Spawned and joined, then through its 150 appearing updates and the one
    // that ends them: standing, ready to walk.
    cMapHero* SpawnWalkingHero(float x, float y)
    {
        cMapHero* hero = SpawnHero(x, y);
        Tick(1);
        Tick(cMapHero::kFadeTicks + 1);
        EXPECT_EQ(hero->mHeroState, MapHeroWalking);
        return hero;
    }

    // The active pool emitters, by index.
    std::vector<int32_t> ActiveEmitters() const
    {
        std::vector<int32_t> active;
        const cParticleSystem& system = *mLevel->mParticles;
        for (int32_t k = 0; k < system.mEmitterCount; ++k) {
            if (system.mEmitters[k].IsActive())
                active.push_back(k);
        }
        return active;
    }

    // The particles born in the latest update (age 0), whose position and
    // velocity are still those their emitter gave them.
    std::vector<const cParticle*> NewParticles() const
    {
        std::vector<const cParticle*> born;
        for (const cParticle* p = mLevel->mParticles->mHead; p != nullptr; p = p->next) {
            if (p->age == 0)
                born.push_back(p);
        }
        return born;
    }

    // The one quad the hero draws in a frame of the level: the alphas of its
    // top and its bottom corners (the vertices above and below its middle),
    // which must agree pairwise.
    struct FadeQuad {
        int32_t count = 0;  // quads drawn
        int32_t top = -1;
        int32_t bottom = -1;
        uint32_t topColour = 0;
        uint32_t second = 0;
    };
    FadeQuad DrawHero()
    {
        LevelFrame frame;
        mLevel->Draw(0, 0);
        FadeQuad quad;
        quad.count = static_cast<int32_t>(frame.mTarget.mQuads.size());
        if (quad.count != 1)
            return quad;
        const auto& vertices = frame.mTarget.mQuads[0].vertices;
        float minY = vertices[0].mY;
        float maxY = vertices[0].mY;
        for (const auto& v : vertices) {
            minY = std::fmin(minY, v.mY);
            maxY = std::fmax(maxY, v.mY);
        }
        const float middle = (minY + maxY) / 2.0f;
        for (const auto& v : vertices) {
            const int32_t alpha = static_cast<int32_t>(v.mDiffuse >> 24);
            int32_t& slot = v.mY < middle ? quad.top : quad.bottom;
            if (slot >= 0 && slot != alpha)
                ADD_FAILURE() << "corners of one edge with alphas " << slot << " and " << alpha;
            slot = alpha;
            if (v.mY < middle)
                quad.topColour = v.mDiffuse;
            quad.second = v.mSpecular;
        }
        return quad;
    }
};

TEST_F(MapHeroTest, TheFactoryMakesItStandingAtItsUnsetTarget)
{
    cDynamic* object = CreateObjectByType(cMapHero::kTypeId);
    auto* hero = dynamic_cast<cMapHero*>(object);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->mTarget[0], 0.0f);
    EXPECT_EQ(hero->mTarget[1], 0.0f);
    EXPECT_EQ(hero->mHasArrived, 1);
    EXPECT_EQ(hero->mHeroAnimations[kMapHeroIdle].image, nullptr);
    EXPECT_EQ(hero->mHeroAnimations[kMapHeroMove].frames, 0);
    delete object;
}

TEST_F(MapHeroTest, JoiningTheLevelReadsItsAnimationsSwitchesItOnAndStartsTheAppearing)
{
    cMapHero* hero = SpawnHero(400.0f, 300.0f);
    hero->mCornerColour[2] = 0x12345678u;
    EXPECT_EQ(mLevel->mObjects.count, 0u);
    Tick(1);
    ASSERT_EQ(mLevel->mObjects.count, 1u);
    EXPECT_EQ(mLevel->mObjects.items[0], hero);
    EXPECT_EQ(hero->mHeroState, MapHeroAppearing);
    EXPECT_EQ(hero->mStateTicks, 0);
    // The animation table is its own pair, idle first, playing looped.
    EXPECT_EQ(hero->mAnimations, hero->mHeroAnimations);
    EXPECT_EQ(hero->mAnimationCount, 2);
    EXPECT_EQ(hero->mAnimationIndex, kMapHeroIdle);
    EXPECT_NE(hero->mPlayer.mFlags & kAnimLoop, 0);
    EXPECT_EQ(hero->mHeroAnimations[kMapHeroIdle].frames, kIdleFrames);
    EXPECT_EQ(hero->mHeroAnimations[kMapHeroMove].frames, kMoveFrames);
    ASSERT_NE(hero->mHeroAnimations[kMapHeroMove].image, nullptr);
    EXPECT_EQ(hero->mHeroAnimations[kMapHeroMove].image->mHeight, kMoveFrames);
    // Its collision box is the animation's; it collides with nothing.
    EXPECT_EQ(hero->mCollisionOffset[0], kBox[0]);
    EXPECT_EQ(hero->mCollisionOffset[1], kBox[1]);
    EXPECT_EQ(hero->mCollisionSize[0], kBox[2]);
    EXPECT_EQ(hero->mCollisionSize[1], kBox[3]);
    EXPECT_EQ(hero->mClassWord, 0);
    // A spawned object's flags, and the unit's own start.
    EXPECT_EQ(hero->mProto->mFlags & 0x0F, kProtoSolid | kProtoPersistent | kProtoNoImages | kProtoUpdated);
    EXPECT_EQ(hero->mState & (kStateEnabled | kStateActive | kStateSpawned),
              kStateEnabled | kStateActive | kStateSpawned);
    EXPECT_EQ(hero->mStartPosition[0], 400.0f);
    EXPECT_EQ(hero->mStartPosition[1], 300.0f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(hero->mCornerColour[k], 0xFFFFFFFFu);
        EXPECT_EQ(hero->mCornerSecondColour[k], 0u);
    }
}

TEST_F(MapHeroTest, ItStandsThrough150AppearingUpdatesAndWalksFromTheUpdateAfterThem)
{
    cMapHero* hero = SpawnHero(400.0f, 300.0f);
    Tick(1);
    // A target set during the appearing waits for it.
    const float target[2] = {420.0f, 300.0f};
    hero->WalkTo(target);
    for (int update = 1; update <= cMapHero::kFadeTicks; ++update) {
        Tick(1);
        ASSERT_EQ(hero->mHeroState, MapHeroAppearing) << update;
        ASSERT_EQ(hero->mStateTicks, update);
        ASSERT_EQ(hero->mPosition[0], 400.0f) << update;
        ASSERT_EQ(hero->mVelocity[0], 0.0f);
        ASSERT_EQ(hero->mAnimationIndex, kMapHeroIdle);
    }
    // The 151st ends the appearing, still standing.
    Tick(1);
    EXPECT_EQ(hero->mHeroState, MapHeroWalking);
    EXPECT_EQ(hero->mStateTicks, 0);
    EXPECT_EQ(hero->mPosition[0], 400.0f);
    // The next one is the first step.
    Tick(1);
    EXPECT_EQ(hero->mPosition[0], 401.0f);
    EXPECT_EQ(hero->mAnimationIndex, kMapHeroMove);
    EXPECT_TRUE(hero->IsWalking());
}

// A walk from (400, 300): the updates that move the hero, where it ends, the
// update on which it has arrived, and the way it faces.
struct WalkCase {
    const char* name;
    float target[2];
    int32_t movingUpdates;  // updates with a non-zero velocity
    float end[2];           // where it stands afterwards
    int32_t arrivalUpdate;  // the walking update that sets hasArrived
    bool facesLeft;         // while it moves
    bool endsFacingLeft;    // after the update that ends the walk
};

TEST_F(MapHeroTest, WalksOnePixelPerUpdateToItsTargetAndFacesItsWay)
{
    const WalkCase cases[] = {
        // Whole pixels: the last step lands on the target, the update after
        // it finds the target nearer than a pixel and ends the walk; its
        // velocity there is the zero difference, whose x of 0 turns the
        // hero to face right.
        {"right", {405.0f, 300.0f}, 5, {405.0f, 300.0f}, 6, false, false},
        {"left", {396.0f, 300.0f}, 4, {396.0f, 300.0f}, 5, true, false},
        // Straight down or up, x exactly 0: facing right.
        {"down", {400.0f, 303.0f}, 3, {400.0f, 303.0f}, 4, false, false},
        {"up", {400.0f, 297.0f}, 3, {400.0f, 297.0f}, 4, false, false},
        // Closer than a pixel: one whole step, past the target, ends it.
        {"half a pixel", {400.5f, 300.0f}, 1, {401.0f, 300.0f}, 1, false, false},
        {"half a pixel left", {399.5f, 300.0f}, 1, {399.0f, 300.0f}, 1, true, true},
        // A target closer than 0.001 is stepped onto exactly.
        {"a hair", {400.0f, 300.0005f}, 1, {400.0f, 300.0005f}, 1, false, false},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        cMapHero* hero = SpawnWalkingHero(400.0f, 300.0f);
        hero->WalkTo(c.target);
        int32_t moving = 0;
        int32_t arrival = 0;
        for (int32_t update = 1; update <= 50 && arrival == 0; ++update) {
            Tick(1);
            if (hero->mVelocity[0] != 0.0f || hero->mVelocity[1] != 0.0f) {
                ++moving;
                EXPECT_EQ((hero->mProto->mFlags & kProtoMirrorX) != 0, c.facesLeft) << update;
                const float speed = std::hypot(hero->mVelocity[0], hero->mVelocity[1]);
                if (std::fabs(c.target[1] - 300.0f) > 0.001f || std::fabs(c.target[0] - 400.0f) > 0.001f) {
                    EXPECT_NEAR(speed, 1.0f, 1e-5f);
                }
            }
            EXPECT_EQ(hero->mAnimationIndex, kMapHeroMove) << update;
            if (hero->mHasArrived != 0)
                arrival = update;
        }
        EXPECT_EQ(moving, c.movingUpdates);
        EXPECT_EQ(arrival, c.arrivalUpdate);
        EXPECT_FLOAT_EQ(hero->mPosition[0], c.end[0]);
        EXPECT_FLOAT_EQ(hero->mPosition[1], c.end[1]);
        EXPECT_FALSE(hero->IsWalking());
        // Arrived: standing idle, the move animation shown no longer.
        Tick(1);
        EXPECT_EQ(hero->mVelocity[0], 0.0f);
        EXPECT_EQ(hero->mVelocity[1], 0.0f);
        EXPECT_EQ(hero->mAnimationIndex, kMapHeroIdle);
        EXPECT_FLOAT_EQ(hero->mPosition[0], c.end[0]);
        EXPECT_EQ((hero->mProto->mFlags & kProtoMirrorX) != 0, c.endsFacingLeft);
    }
}

TEST_F(MapHeroTest, ADiagonalWalkEndsWithinAPixelPastItsTargetAndWallsDoNotStopIt)
{
    // A solid wall across the way.
    SetLines({{410, 0, 410, 1000, 0}});
    cMapHero* hero = SpawnWalkingHero(400.0f, 300.0f);
    const float target[2] = {430.0f, 340.0f};  // 50 pixels away: (0.6, 0.8) per update
    hero->WalkTo(target);
    int32_t updates = 0;
    while (hero->mHasArrived == 0 && updates < 100) {
        Tick(1);
        ++updates;
    }
    EXPECT_GE(updates, 50);
    EXPECT_LE(updates, 51);
    EXPECT_LT(std::hypot(hero->mPosition[0] - 430.0f, hero->mPosition[1] - 340.0f), 1.0f);
    EXPECT_GT(hero->mPosition[0], 410.0f);
}

TEST_F(MapHeroTest, ATargetWrittenWithoutClearingTheArrivalIsNotWalkedTo)
{
    cMapHero* hero = SpawnWalkingHero(400.0f, 300.0f);
    hero->mTarget[0] = 500.0f;
    hero->mTarget[1] = 300.0f;
    Tick(20);
    EXPECT_EQ(hero->mPosition[0], 400.0f);
    EXPECT_EQ(hero->mAnimationIndex, kMapHeroIdle);
    // A new walk turns it round, and a walk straight down turns it right.
    const float left[2] = {397.0f, 300.0f};
    hero->WalkTo(left);
    Tick(1);
    EXPECT_NE(hero->mProto->mFlags & kProtoMirrorX, 0);
    const float down[2] = {399.0f, 320.0f};
    hero->mPosition[0] = 399.0f;
    hero->WalkTo(down);
    Tick(1);
    EXPECT_EQ(hero->mVelocity[0], 0.0f);
    EXPECT_EQ(hero->mProto->mFlags & kProtoMirrorX, 0);
}

TEST_F(MapHeroTest, VanishingTakes150UpdatesThenTheHeroIsGoneForGood)
{
    cMapHero* hero = SpawnWalkingHero(400.0f, 300.0f);
    const float target[2] = {480.0f, 300.0f};
    hero->WalkTo(target);
    Tick(3);
    ASSERT_EQ(hero->mPosition[0], 403.0f);
    // A level starts mid-walk: the hero stops where it stands.
    EXPECT_TRUE(hero->StartVanishing());
    EXPECT_EQ(hero->mHeroState, MapHeroVanishing);
    EXPECT_EQ(hero->mStateTicks, 0);
    EXPECT_TRUE(hero->IsVanishing());
    EXPECT_FALSE(hero->IsGone());
    for (int update = 1; update <= cMapHero::kFadeTicks; ++update) {
        Tick(1);
        ASSERT_EQ(hero->mHeroState, MapHeroVanishing) << update;
        ASSERT_EQ(hero->mStateTicks, update);
        ASSERT_EQ(hero->mPosition[0], 403.0f);
        // A second start request restarts nothing.
        if (update == 40) {
            const std::vector<int32_t> before = ActiveEmitters();
            EXPECT_FALSE(hero->StartVanishing());
            EXPECT_EQ(hero->mStateTicks, 40);
            EXPECT_EQ(ActiveEmitters(), before);
        }
    }
    Tick(1);
    EXPECT_EQ(hero->mHeroState, MapHeroGone);
    EXPECT_EQ(hero->mStateTicks, 0);
    EXPECT_TRUE(hero->IsGone());
    EXPECT_FALSE(hero->StartVanishing());
    EXPECT_EQ(hero->mHeroState, MapHeroGone);
    // Gone: the animation still runs, but nothing moves it and nothing of it
    // is drawn.
    const int32_t phase = hero->mPlayer.mPosition;
    hero->WalkTo(target);
    Tick(1);
    EXPECT_NE(hero->mPlayer.mPosition, phase);
    Tick(5);
    EXPECT_EQ(hero->mPosition[0], 403.0f);
    EXPECT_EQ(hero->mHeroState, MapHeroGone);
    EXPECT_EQ(DrawHero().count, 0);
}

TEST_F(MapHeroTest, ScrollingTheMapAwayNeitherStopsNorTakesBackAWalk)
{
    // Placed at a first point, sent to the next one.
    cMapHero* hero = SpawnWalkingHero(400.0f, 300.0f);
    const float target[2] = {440.0f, 300.0f};
    hero->WalkTo(target);
    Tick(10);
    ASSERT_EQ(hero->mPosition[0], 410.0f);
    // The player scrolls to the far end of the map and back.
    const float farAway[2] = {3000.0f, 300.0f};
    SetCamera(*mLevel, farAway);
    Tick(20);
    EXPECT_EQ(hero->mPosition[0], 430.0f);
    const float back[2] = {400.0f, 300.0f};
    SetCamera(*mLevel, back);
    Tick(1);
    EXPECT_EQ(hero->mPosition[0], 431.0f);
    Tick(20);
    EXPECT_FLOAT_EQ(hero->mPosition[0], 440.0f);
    EXPECT_EQ(hero->mHasArrived, 1);
    // Nor does it stop the fade of a hero that vanishes out of view.
    hero->StartVanishing();
    SetCamera(*mLevel, farAway);
    Tick(cMapHero::kFadeTicks + 1);
    EXPECT_TRUE(hero->IsGone());
    SetCamera(*mLevel, back);
    Tick(1);
    EXPECT_FLOAT_EQ(hero->mPosition[0], 440.0f);
}

TEST_F(MapHeroTest, AHeroAppearingCanStartVanishingAtOnce)
{
    cMapHero* hero = SpawnHero(400.0f, 300.0f);
    Tick(10);
    ASSERT_EQ(hero->mHeroState, MapHeroAppearing);
    EXPECT_TRUE(hero->StartVanishing());
    EXPECT_EQ(hero->mHeroState, MapHeroVanishing);
    EXPECT_EQ(hero->mStateTicks, 0);
}

// The corner alphas of the fades by state and tick count (integer
// division), and the full colours of the walking hero.
struct FadeCase {
    int32_t state;
    int32_t ticks;
    int32_t top;
    int32_t bottom;
};

TEST_F(MapHeroTest, TheFadesDrawTheFrameWithTheirCornerAlphas)
{
    cMapHero* hero = SpawnHero(400.0f, 300.0f);
    Tick(1);
    const FadeCase cases[] = {
        // Appearing: the feet first, then the head.
        {MapHeroAppearing, 0, 0, 0},
        {MapHeroAppearing, 1, 0, 3},
        {MapHeroAppearing, 74, 0, 251},
        {MapHeroAppearing, 75, 0, 255},
        {MapHeroAppearing, 76, 3, 255},
        {MapHeroAppearing, 149, 251, 255},
        {MapHeroAppearing, 150, 255, 255},
        // Vanishing: the head first, then the feet.
        {MapHeroVanishing, 0, 255, 255},
        {MapHeroVanishing, 1, 252, 255},
        {MapHeroVanishing, 74, 4, 255},
        {MapHeroVanishing, 75, 0, 255},
        {MapHeroVanishing, 76, 0, 252},
        {MapHeroVanishing, 150, 0, 0},
    };
    const uint32_t ownColours[4] = {0x80102030u, 0x80405060u, 0x80708090u, 0x80A0B0C0u};
    for (int k = 0; k < 4; ++k) {
        hero->mCornerColour[k] = ownColours[k];
        hero->mCornerSecondColour[k] = 0x00010203u;
    }
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", ticks " << c.ticks);
        hero->mHeroState = c.state;
        hero->mStateTicks = c.ticks;
        int32_t top = -1;
        int32_t bottom = -1;
        hero->GetFadeAlphas(top, bottom);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
        const FadeQuad quad = DrawHero();
        ASSERT_EQ(quad.count, 1);
        EXPECT_EQ(quad.top, c.top);
        EXPECT_EQ(quad.bottom, c.bottom);
        // Opaque white but for the alpha; the second colours stay its own.
        EXPECT_EQ(quad.topColour & 0x00FFFFFFu, 0x00FFFFFFu);
        EXPECT_EQ(quad.second, 0x00010203u);
        // The fade is the drawing's, not the hero's.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(hero->mCornerColour[k], ownColours[k]);
    }
    // Walking, the hero draws with its own colours.
    hero->mHeroState = MapHeroWalking;
    hero->mStateTicks = 0;
    const FadeQuad quad = DrawHero();
    ASSERT_EQ(quad.count, 1);
    EXPECT_EQ(quad.top, 0x80);
    EXPECT_EQ(quad.bottom, 0x80);
}

TEST_F(MapHeroTest, TheAppearingFadeRunsWithTheUpdates)
{
    cMapHero* hero = SpawnHero(400.0f, 300.0f);
    Tick(1);
    EXPECT_EQ(DrawHero().bottom, 0);
    Tick(30);
    EXPECT_EQ(DrawHero().bottom, 30 * 255 / 75);
    EXPECT_EQ(DrawHero().top, 0);
    Tick(50);
    EXPECT_EQ(DrawHero().top, 5 * 255 / 75);
    Tick(71);
    ASSERT_EQ(hero->mHeroState, MapHeroWalking);
    const FadeQuad walking = DrawHero();
    EXPECT_EQ(walking.top, 255);
    EXPECT_EQ(walking.bottom, 255);
}

TEST_F(MapHeroTest, AppearingStartsARainOfRocketsAndFireworksAboveTheHero)
{
    cMapHero* hero = SpawnHero(400.0f, 300.0f);
    ASSERT_TRUE(ActiveEmitters().empty());
    Tick(1);
    ASSERT_EQ(ActiveEmitters(), (std::vector<int32_t>{0, 1}));
    const cParticleSystem& system = *mLevel->mParticles;
    // The box from x 390 to 410 and y 270 to 300.
    const float left = 400.0f - 10.0f;
    const float top = 300.0f - 30.0f;
    const cParticleType* types[2] = {gParticleTypes[55], gParticleTypes[56]};
    for (int k = 0; k < 2; ++k) {
        const cParticleEmitter& e = system.mEmitters[k];
        EXPECT_EQ(e.mTypeCount, 1);
        EXPECT_EQ(e.mTypes[0], types[k]);
        EXPECT_EQ(e.mDuration, 700);
        EXPECT_EQ(e.mRate, 70.0f);
        EXPECT_EQ(e.mLifetimeMin, 1000);
        EXPECT_EQ(e.mLifetimeRange, 500);
        EXPECT_EQ(e.mDelay, 0);
        EXPECT_EQ(e.mPositionShape.type, kShapeRect);
        EXPECT_EQ(e.mPositionShape.s1, left - 16.0f);
        EXPECT_EQ(e.mPositionShape.s2, top - 100.0f);
        EXPECT_EQ(e.mPositionShape.s3, left + 20.0f + 16.0f);
        EXPECT_EQ(e.mPositionShape.s4, top);
        EXPECT_EQ(e.mVelocityShape.type, kShapeLine);
        EXPECT_EQ(e.mVelocityShape.s1, 0.0f);
        EXPECT_EQ(e.mVelocityShape.s2, 0.5f);
        EXPECT_EQ(e.mVelocityShape.s3, 0.0f);
        EXPECT_EQ(e.mVelocityShape.s4, 0.5f);
    }
    EXPECT_EQ(hero->mHeroState, MapHeroAppearing);
    // Every spark is born in the band above the hero, falling at 0.5 to 1.
    int32_t born[2] = {0, 0};
    for (int update = 0; update < 80; ++update) {
        Tick(1);
        for (const cParticle* p : NewParticles()) {
            ASSERT_TRUE(p->type == types[0] || p->type == types[1]);
            ++born[p->type == types[0] ? 0 : 1];
            EXPECT_GE(p->x, left - 16.0f);
            EXPECT_LE(p->x, left + 36.0f);
            EXPECT_GE(p->y, top - 100.0f);
            EXPECT_LE(p->y, top);
            EXPECT_EQ(p->velocity[0], 0.0f);
            EXPECT_GE(p->velocity[1], 0.5f);
            EXPECT_LE(p->velocity[1], 1.0f);
            EXPECT_GE(p->lifetime, 1000);
            EXPECT_LT(p->lifetime, 1500);
        }
    }
    // About 70 a second for 0.7 seconds from each, and then no more.
    for (int k = 0; k < 2; ++k) {
        EXPECT_GE(born[k], 45);
        EXPECT_LE(born[k], 52);
    }
    EXPECT_TRUE(ActiveEmitters().empty());
}

TEST_F(MapHeroTest, VanishingStartsABurstRisingFromTheHerosFeet)
{
    cMapHero* hero = SpawnWalkingHero(400.0f, 300.0f);
    ASSERT_TRUE(ActiveEmitters().empty());
    ASSERT_TRUE(hero->StartVanishing());
    ASSERT_EQ(ActiveEmitters(), (std::vector<int32_t>{0, 1}));
    const cParticleSystem& system = *mLevel->mParticles;
    const float left = 390.0f;
    const float bottom = 300.0f;
    const cParticleType* types[2] = {gParticleTypes[55], gParticleTypes[56]};
    for (int k = 0; k < 2; ++k) {
        const cParticleEmitter& e = system.mEmitters[k];
        EXPECT_EQ(e.mTypes[0], types[k]);
        EXPECT_EQ(e.mDuration, 700);
        EXPECT_EQ(e.mRate, 70.0f);
        EXPECT_EQ(e.mLifetimeMin, 1000);
        EXPECT_EQ(e.mLifetimeRange, 500);
        EXPECT_EQ(e.mPositionShape.type, kShapeRect);
        EXPECT_EQ(e.mPositionShape.s1, left);
        EXPECT_EQ(e.mPositionShape.s2, bottom - 32.0f);
        EXPECT_EQ(e.mPositionShape.s3, left + 20.0f);
        EXPECT_EQ(e.mPositionShape.s4, bottom);
        EXPECT_EQ(e.mVelocityShape.type, kShapeRing);
        EXPECT_EQ(e.mVelocityShape.s1, 0.0f);
        EXPECT_EQ(e.mVelocityShape.s2, -2.0f);
        EXPECT_EQ(e.mVelocityShape.s5, 1.0f);
        EXPECT_EQ(e.mVelocityShape.s6, 1.0f);
        EXPECT_EQ(e.mVelocityShape.s9, 0.7f);
        EXPECT_EQ(e.mVelocityShape.s10, 0.0f);
    }
    int32_t born = 0;
    for (int update = 0; update < 30; ++update) {
        Tick(1);
        for (const cParticle* p : NewParticles()) {
            ++born;
            EXPECT_GE(p->x, left);
            EXPECT_LE(p->x, left + 20.0f);
            EXPECT_GE(p->y, bottom - 32.0f);
            EXPECT_LE(p->y, bottom);
            // Rising: within 0.7 of (0, -2).
            EXPECT_LE(std::hypot(p->velocity[0], p->velocity[1] + 2.0f), 0.7f + 1e-5f);
        }
    }
    EXPECT_GT(born, 20);
}

TEST_F(MapHeroTest, WithEveryEmitterBusyTheSparksTakeEmitterZero)
{
    cMapHero* hero = SpawnWalkingHero(400.0f, 300.0f);
    cParticleSystem& system = *mLevel->mParticles;
    cEmitterShape point;
    for (int32_t k = 0; k < system.mEmitterCount; ++k)
        ASSERT_TRUE(system.mEmitters[k].Start(-1, point, point, 1.0f, gParticleTypes[1], 100, 0, 0));
    ASSERT_TRUE(hero->StartVanishing());
    // Both starts took emitter 0: the fireworks, started last, hold it.
    EXPECT_EQ(system.mEmitters[0].mTypes[0], gParticleTypes[56]);
    EXPECT_EQ(system.mEmitters[0].mDuration, 700);
    EXPECT_EQ(system.mEmitters[1].mDuration, -1);
}

TEST_F(MapHeroTest, WithoutItsIniFileTheHeroStillAppearsWalksAndVanishes)
{
    fixtures::IniWriter ini;
    ini.Section("other").Key("name", "nothing");
    ASSERT_TRUE(ini.Write(kMapHeroIniPath));
    IniFreeCache();
    cMapHero* hero = SpawnWalkingHero(100.0f, 100.0f);
    EXPECT_EQ(hero->mHeroAnimations[kMapHeroIdle].image, nullptr);
    const float target[2] = {103.0f, 100.0f};
    hero->WalkTo(target);
    Tick(5);
    EXPECT_EQ(hero->mPosition[0], 103.0f);
    EXPECT_TRUE(hero->StartVanishing());
    Tick(cMapHero::kFadeTicks + 1);
    EXPECT_TRUE(hero->IsGone());
    EXPECT_EQ(DrawHero().count, 0);
}

} // namespace
