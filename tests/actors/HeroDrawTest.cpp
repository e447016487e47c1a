// The hero's drawing through the recording target: which pieces each state
// draws and in what order, the fades, the run bob, the turn about each
// pivot, and the water-attack wave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/Jumpad.h"
#include "actors/Rounding.h"
#include "tests/actors/TestLevel.h"
#include "world/CameraGlobals.h"
#include "world/objects/ObjectFlags.h"
#include "world/QuadDraw.h"

namespace actortest {
namespace {

using worldtest::PlainImage;

// VertexAt compares floats exactly, so another precision of pi could shift an expected turned
// corner by a rounding step and no vertex would be found.
constexpr float kPi = 3.1415927f;

struct Corner {
    float x, y;
};

// A test calls StartDrawing once, then Pose, sets the hero's state fields and calls Draw; Pieces,
// SpriteQuad and WaveQuad then read what that draw recorded. The hero stays the same between
// draws, so state left by one case is still there for the next.
class HeroDrawTest : public LevelTest {
protected:
    // The hero standing on a floor at y = 0 after its respawn float, with a
    // known drawn box, a 64 x 16 shadow and a 40 x 20 wave, drawn through a
    // camera that moves every point by (303, 254).
    cHero* StartDrawing(const HeroData& data = HeroData())
    {
        WriteHeroData(data);
        SetLines({{-1000, 0, 1000, 0, 0}});
        cHero* hero = AddHero(0.0f, 0.0f);
        StartLevel();
        FinishRespawn();
        // The fixture's own images replace the hero's, so a recorded call can be recognised by the
        // address of its image.
        hero->mShadowImage = &mShadow;
        hero->mWaveImage = &mWave;
        // The centre is subtracted, then the half size and the offset are added: x - 100 + 400 + 3
        // is x + 303, and y - 50 + 300 + 4 is y + 254.
        gCameraCentre[0] = 100.0f;
        gCameraCentre[1] = 50.0f;
        gScreenHalfSize[0] = 400.0f;
        gScreenHalfSize[1] = 300.0f;
        gDrawOffset[0] = 3.0f;
        gDrawOffset[1] = 4.0f;
        return hero;
    }

    // Selects an animation and gives the hero the drawn box (-16, -48) 32 x 48.
    void Pose(uint8_t animation)
    {
        // The animation comes first, so whatever selecting it does to the box is overwritten by
        // the known numbers below. The box ends at -48 + 48 = 0, which puts its lower edge at the
        // hero's position.
        mHero->SetAnimation(animation, true, false, true);
        mHero->mBoxOffset[0] = -16.0f;
        mHero->mBoxOffset[1] = -48.0f;
        mHero->mSize[0] = 32.0f;
        mHero->mSize[1] = 48.0f;
    }

    void Draw()
    {
        mFrame.reset();  // the old frame lets go of the level context first
        // Assignment alone would not do: make_unique builds the new frame before the old one is
        // deleted, so both would be alive at once.
        mFrame = std::make_unique<LevelFrame>();
        mHero->Draw();
    }

    // Maps a world point to the screen for the camera of StartDrawing; (-16, -48) becomes (287,
    // 206).
    static Corner Screen(float x, float y) { return {x - 100.0f + 403.0f, y - 50.0f + 304.0f}; }

    // The pieces of the last draw in order, runs of the same piece as one.
    std::vector<std::string> Pieces() const
    {
        struct Call {
            int32_t sequence;
            const Zest::Image* image;
        };
        // Quads and images are recorded in two separate lists, so their common order has to be
        // rebuilt from the sequence numbers.
        std::vector<Call> calls;
        for (const worldtest::QuadCall& q : mFrame->mTarget.mQuads)
            calls.push_back({q.sequence, q.image});
        for (const worldtest::ImageCall& i : mFrame->mTarget.mImages)
            calls.push_back({i.sequence, i.image});
        std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.sequence < b.sequence; });
        std::vector<std::string> pieces;
        for (const Call& call : calls) {
            // Whatever is neither the shadow nor the wave counts as the sprite, whichever
            // animation image it uses.
            const char* name = call.image == &mShadow ? "shadow" : call.image == &mWave ? "wave" : "sprite";
            if (pieces.empty() || pieces.back() != name)
                pieces.push_back(name);
        }
        return pieces;
    }

    // The one quad drawn with an image other than the shadow and the wave.
    const worldtest::QuadCall* SpriteQuad() const
    {
        // Null means that no sprite quad was drawn. A second one fails the test, since callers
        // rely on there being one. The pointer refers into the current frame and is dead after the
        // next Draw.
        const worldtest::QuadCall* found = nullptr;
        for (const worldtest::QuadCall& q : mFrame->mTarget.mQuads) {
            if (q.image != &mShadow && q.image != &mWave) {
                EXPECT_EQ(found, nullptr);
                found = &q;
            }
        }
        return found;
    }

    const worldtest::QuadCall* WaveQuad() const
    {
        for (const worldtest::QuadCall& q : mFrame->mTarget.mQuads)
            if (q.image == &mWave)
                return &q;
        return nullptr;
    }

    // The vertex of a quad at a screen point; fails when there is none.
    static const Zest::ColoredTriVertex* VertexAt(const worldtest::QuadCall& quad, Corner at)
    {
        // The comparison is exact, so expected points must be computed with the same float steps
        // as the drawing. Corners shared by the two triangles of a quad occur twice; the first
        // match is returned. The failure below does not stop the test, so callers check for null
        // before using the result.
        for (const Zest::ColoredTriVertex& v : quad.vertices)
            if (v.mX == at.x && v.mY == at.y)
                return &v;
        ADD_FAILURE() << "no vertex at " << at.x << ", " << at.y;
        return nullptr;
    }

    // Declared before mFrame and so destroyed after it: the recorded calls hold pointers to these
    // images.
    PlainImage mShadow{64, 16};
    PlainImage mWave{40, 20};
    std::unique_ptr<LevelFrame> mFrame;
};

// Turning and Still both seat the hero on a pad; they differ in the pad's rotation speed, and
// IsRidingJumpad is expected to be true for Turning alone.
enum class Ride { None, Turning, Still };

// The numeric fields are copied onto the hero before the draw, and pieces is what Pieces() must
// then return.
struct StateCase {
    const char* name;
    uint8_t animation;
    int32_t respawning;
    int32_t stateTicks;
    int32_t winState;
    int32_t deathState;
    int32_t invulnerable;
    int32_t blink;
    uint8_t swimming;
    uint32_t attackTicks;
    Ride ride;
    std::vector<std::string> pieces;
};

TEST_F(HeroDrawTest, EachStateDrawsItsPiecesInOrder)
{
    HeroData data;
    data.frames[kHeroAnimKick] = 0;  // an animation without an image
    StartDrawing(data);
    // Pads that turn and that stand still, as the hero's ride reads them.
    cProto jumpadProto(cJumpad::kTypeId);
    cJumpad turning;
    turning.mProto = &jumpadProto;
    turning.mRotationSpeed = 100;
    cJumpad still;
    still.mProto = &jumpadProto;

    const std::vector<std::string> none;
    const std::vector<std::string> sprite = {"sprite"};
    const std::vector<std::string> shadowSprite = {"shadow", "sprite"};
    const std::vector<std::string> all = {"shadow", "sprite", "wave"};
    // The rows pin down which state wins. Respawning and win state 3 drop both shadow and wave,
    // and win state 4 draws nothing at all. While invulnerable ticks remain, a blink phase of 0 or
    // 5 hides shadow and sprite but leaves the wave, and -1 shows them; with no ticks left the
    // phase has no effect. A turning pad removes the shadow. The wave needs swimming and more than
    // 50 attack ticks.
    const StateCase cases[] = {
        {"standing", kHeroAnimStand, 0, 0, 0, 0, 0, 0, 0, 0, Ride::None, shadowSprite},
        {"running", kHeroAnimRun, 0, 0, 0, 0, 0, 0, 0, 0, Ride::None, shadowSprite},
        {"double jump", kHeroAnimJumpDouble, 0, 0, 0, 0, 0, 0, 0, 0, Ride::None, shadowSprite},
        {"dying", kHeroAnimDie, 0, 0, 0, 1, 0, 0, 0, 0, Ride::None, shadowSprite},
        {"respawning", kHeroAnimStand, 1, 75, 0, 0, 0, 0, 0, 0, Ride::None, sprite},
        {"respawning while attacking", kHeroAnimSwimIdle, 1, 75, 0, 0, 0, 0, 1, 100, Ride::None, sprite},
        {"win stand", kHeroAnimStand, 0, 30, 3, 0, 0, 0, 0, 0, Ride::None, sprite},
        {"win done", kHeroAnimStand, 0, 150, 4, 0, 0, 0, 1, 100, Ride::None, none},
        {"win done while respawning", kHeroAnimStand, 1, 10, 4, 0, 0, 0, 0, 0, Ride::None, none},
        {"blink hidden", kHeroAnimStand, 0, 0, 0, 0, 40, 0, 0, 0, Ride::None, none},
        {"blink hidden while attacking", kHeroAnimSwim, 0, 0, 0, 0, 40, 5, 1, 80, Ride::None, {"wave"}},
        {"blink shown", kHeroAnimStand, 0, 0, 0, 0, 40, -1, 0, 0, Ride::None, shadowSprite},
        {"blink over", kHeroAnimStand, 0, 0, 0, 0, 0, 3, 0, 0, Ride::None, shadowSprite},
        {"turning jumpad", kHeroAnimJumpUp, 0, 0, 0, 0, 0, 0, 0, 0, Ride::Turning, sprite},
        {"still jumpad", kHeroAnimJumpUp, 0, 0, 0, 0, 0, 0, 0, 0, Ride::Still, shadowSprite},
        {"attack starts", kHeroAnimSwim, 0, 0, 0, 0, 0, 0, 1, 100, Ride::None, all},
        {"attack at 51", kHeroAnimSwim, 0, 0, 0, 0, 0, 0, 1, 51, Ride::None, all},
        {"attack at 50", kHeroAnimSwim, 0, 0, 0, 0, 0, 0, 1, 50, Ride::None, shadowSprite},
        {"attack out of water", kHeroAnimStand, 0, 0, 0, 0, 0, 0, 0, 100, Ride::None, shadowSprite},
        {"jumpad while attacking", kHeroAnimJumpUp, 0, 0, 0, 0, 0, 0, 1, 90, Ride::Turning, {"sprite", "wave"}},
        {"no frame image", kHeroAnimKick, 0, 0, 0, 0, 0, 0, 0, 0, Ride::None, {"shadow"}},
        {"no frame image while attacking", kHeroAnimKick, 0, 0, 0, 0, 0, 0, 1, 70, Ride::None, {"shadow", "wave"}},
        {"no frame image while respawning", kHeroAnimKick, 1, 75, 0, 0, 0, 0, 0, 0, Ride::None, none},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Pose and the assignments below set all the state that the table varies, so no case
        // inherits a value from the one before.
        Pose(c.animation);
        mHero->mRespawning = c.respawning;
        mHero->mStateTicks = c.stateTicks;
        mHero->mWinState = c.winState;
        mHero->mDeathState = c.deathState;
        mHero->mInvulnerableTicks = c.invulnerable;
        mHero->mBlinkPhase = c.blink;
        mHero->mSwimming = c.swimming;
        mHero->mWaterAttackTicks = c.attackTicks;
        mHero->mRide = c.ride == Ride::Turning ? &turning : c.ride == Ride::Still ? &still : nullptr;
        mHero->mRideHeld = c.ride != Ride::None ? 1 : 0;
        mHero->mSeated = c.ride != Ride::None ? 1 : 0;
        EXPECT_EQ(mHero->IsRidingJumpad(), c.ride == Ride::Turning);
        Draw();
        EXPECT_EQ(Pieces(), c.pieces);
        // Picks the rows with a sprite but no shadow and no pad, which are the respawning and win
        // stand rows.
        if (!c.pieces.empty() && c.pieces[0] == "sprite" && c.ride == Ride::None) {
            // Faded: the sprite's own image and frame.
            const worldtest::QuadCall* quad = SpriteQuad();
            ASSERT_NE(quad, nullptr);
            EXPECT_EQ(quad->image, mHero->mPlayer.mAnimation->image);
        }
    }
    // The pads are locals of this test while the hero belongs to the fixture, so the pointer must
    // go before they do.
    mHero->mRide = nullptr;
}

// A respawning hero appears from the feet: the lower corners rise to full alpha in ticks 0 to 75,
// then the upper ones in ticks 75 to 150. The win stand fades out from the head in the same two
// halves.
TEST_F(HeroDrawTest, FadesRunOverTheCornersFromFeetUpAndFromHeadDown)
{
    StartDrawing();
    struct Case {
        bool respawn;  // else the win stand
        int32_t t;
        int32_t top, bottom;
    };
    const Case cases[] = {
        {true, 0, 0, 0},       {true, 30, 0, 102},     {true, 74, 0, 251},    {true, 75, 0, 255},
        {true, 76, 3, 255},    {true, 112, 125, 255},  {true, 150, 255, 255}, {false, 0, 255, 255},
        {false, 30, 153, 255}, {false, 74, 4, 255},    {false, 75, 0, 255},   {false, 112, 0, 130},
        {false, 150, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.respawn ? "respawn " : "win ") + std::to_string(c.t));
        Pose(kHeroAnimStand);
        mHero->mRespawning = c.respawn ? 1 : 0;
        // The two fades exclude each other here, so one state is switched off whenever the other
        // is on.
        mHero->mWinState = c.respawn ? 0 : 3;
        mHero->mStateTicks = c.t;
        // The rule, with truncating division.
        int32_t top, bottom;
        // Respawn at tick 112 gives top = 37 * 255 / 75 = 125, cut from 125.8, and bottom = 255.
        // The win stand at the same tick gives top = 0 and bottom = 255 - 125 = 130. Multiplying
        // before dividing matters, as t / 75 alone would be 0 in integers.
        if (c.respawn) {
            top = c.t < 75 ? 0 : (c.t - 75) * 255 / 75;
            bottom = c.t < 75 ? c.t * 255 / 75 : 255;
        } else {
            top = c.t < 75 ? 255 - c.t * 255 / 75 : 0;
            bottom = c.t < 75 ? 255 : 255 - (c.t - 75) * 255 / 75;
        }
        // Holds the formula against the literal numbers of the table first, so a slip in the rule
        // above is not mistaken for a drawing error.
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
        Draw();
        const worldtest::QuadCall* quad = SpriteQuad();
        ASSERT_NE(quad, nullptr);
        // One quad is two triangles of three vertices.
        ASSERT_EQ(quad->vertices.size(), 6u);
        // Clockwise from the top left, the same order as the alphas below and the hero's corner
        // colour arrays.
        const Corner corners[4] = {Screen(-16, -48), Screen(16, -48), Screen(16, 0), Screen(-16, 0)};
        const int32_t alphas[4] = {top, top, bottom, bottom};
        for (int k = 0; k < 4; ++k) {
            const Zest::ColoredTriVertex* v = VertexAt(*quad, corners[k]);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->mDiffuse, PackColor(255, 255, 255, alphas[k])) << k;
            EXPECT_EQ(v->mSpecular, mHero->mCornerSecondColour[k]);
        }
    }
    mHero->mRespawning = 0;
    mHero->mWinState = 0;
}

// The lift is the absolute value of 8 * cos(2 * pi * position / length), so it peaks twice per
// animation cycle.
TEST_F(HeroDrawTest, TheRunBobLiftsSpriteAndShadowTogether)
{
    StartDrawing();
    Pose(kHeroAnimRun);
    const int32_t n = mHero->mPlayer.mLength;
    // The length divides the position below, so it must not be zero.
    ASSERT_GT(n, 0);
    // The bottom edge of the collision box. It has to lie on the floor line, because then the
    // shadow's distance to the floor is the bob alone.
    const float footY = mHero->mPosition[1] + mHero->mCollisionOffset[1] + mHero->mCollisionSize[1];
    ASSERT_EQ(footY, 0.0f);  // on the floor line
    struct Case {
        int32_t position;
        float roughly;
    };
    // The quarter positions use integer division, so the rows that expect 0 need a length
    // divisible by 4. With a length of 10, n / 4 is 2 and the bob would be about 2.5.
    const Case cases[] = {{0, 8.0f}, {n / 4, 0.0f}, {n / 2, 8.0f}, {3 * n / 4, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        mHero->mPlayer.mPosition = c.position;
        const float bob =
            std::fabs(8.0f * std::cos(2.0f * kPi * static_cast<float>(c.position) / static_cast<float>(n)));
        EXPECT_NEAR(bob, c.roughly, 1e-5f);
        Draw();
        const worldtest::QuadCall* quad = SpriteQuad();
        ASSERT_NE(quad, nullptr);
        // At a bob of 8 the top edge moves from -48 to -56, and the bottom edge checked next moves
        // from 0 to -8.
        EXPECT_NE(VertexAt(*quad, Screen(-16.0f, 0.0f - bob - 48.0f)), nullptr);
        EXPECT_NE(VertexAt(*quad, Screen(16.0f, 0.0f - bob)), nullptr);
        // The shadow's anchor rose by the bob: the floor is that far below it.
        ASSERT_EQ(mFrame->mTarget.mImages.size(), 1u);
        // The shadow fades linearly with height over 100 units: a bob of 8 gives 255 * 92 / 100 =
        // 234.6, rounded to 235.
        EXPECT_EQ(mFrame->mTarget.mImages[0].color.mAlpha, RoundHalfEven(255.0f * (100.0f - bob) / 100.0f));
    }
    // Other animations do not bob.
    Pose(kHeroAnimWalk);
    // Position 0 is where the run would be lifted by the full 8, so an unmoved corner and an alpha
    // of 255 show that walking has no bob.
    mHero->mPlayer.mPosition = 0;
    Draw();
    EXPECT_NE(VertexAt(*SpriteQuad(), Screen(-16.0f, -48.0f)), nullptr);
    EXPECT_EQ(mFrame->mTarget.mImages[0].color.mAlpha, 255);
}

TEST_F(HeroDrawTest, CornersTurnAboutEachPlacementsPivot)
{
    StartDrawing();
    const float bh = mHero->mCollisionSize[1];
    // Relative to the hero, but usable as a world point because the hero stands at the origin.
    const float boxCentre[2] = {mHero->mCollisionOffset[0] + mHero->mCollisionSize[0] / 2.0f,
                                mHero->mCollisionOffset[1] + bh / 2.0f};
    cProto jumpadProto(cJumpad::kTypeId);
    cJumpad turning;
    turning.mProto = &jumpadProto;
    turning.mRotationSpeed = 100;
    struct Case {
        const char* name;
        uint8_t animation;
        bool jumpad;
        Corner topLeft;  // the unturned rectangle's top-left, world
        Corner pivot;
    };
    // The normal sprite turns about the hero's position at its feet. The double jump centres the
    // 48 high box on the middle of the collision box: for a collision height of 40 its top is -20
    // - 24 = -44 and its pivot is at -20. On a turning pad the rectangle stays in the normal place
    // and just the pivot moves to the collision box's centre.
    const Case cases[] = {
        {"normal", kHeroAnimStand, false, {-16.0f, -48.0f}, {0.0f, 0.0f}},
        {"double jump", kHeroAnimJumpDouble, false, {-16.0f, -bh / 2.0f - 24.0f}, {0.0f, -bh / 2.0f}},
        {"jumpad", kHeroAnimJumpUp, true, {-16.0f, -48.0f}, {boxCentre[0], boxCentre[1]}},
    };
    for (const Case& c : cases) {
        for (float angle : {0.0f, 90.0f}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(angle));
            Pose(c.animation);
            mHero->mRide = c.jumpad ? &turning : nullptr;
            mHero->mRideHeld = mHero->mSeated = c.jumpad ? 1 : 0;
            mHero->mAngle = angle;
            Draw();
            const worldtest::QuadCall* quad = SpriteQuad();
            ASSERT_NE(quad, nullptr);
            const float l = c.topLeft.x;
            const float t = c.topLeft.y;
            const Corner plain[4] = {{l, t}, {l + 32.0f, t}, {l + 32.0f, t + 48.0f}, {l, t + 48.0f}};
            const float r = angle * kPi / 180.0f;
            const float cs = std::cos(r);
            const float sn = std::sin(r);
            for (int k = 0; k < 4; ++k) {
                Corner world = plain[k];
                // An angle of 0 skips the turn, so the expected corners carry no rounding from it.
                if (angle != 0.0f) {
                    const float dx = plain[k].x - c.pivot.x;
                    const float dy = plain[k].y - c.pivot.y;
                    // For the normal case the top left corner (-16, -48) ends up at about (-48,
                    // 16), since x takes dy and y takes -dx.
                    world = {c.pivot.x + dx * cs + dy * sn, c.pivot.y - dx * sn + dy * cs};
                    // A quarter turn: (dx, dy) goes to (dy, -dx).
                    EXPECT_NEAR(world.x, c.pivot.x + dy, 1e-4f);
                    EXPECT_NEAR(world.y, c.pivot.y - dx, 1e-4f);
                }
                const Zest::ColoredTriVertex* v = VertexAt(*quad, Screen(world.x, world.y));
                ASSERT_NE(v, nullptr);
                // Corner k keeps its own colour after the turn; the colours travel with the
                // corners.
                EXPECT_EQ(v->mDiffuse, mHero->mCornerColour[k]);
            }
        }
    }
    // The pad is a local, and the tiled part below needs a hero without a ride.
    mHero->mRide = nullptr;
    mHero->mAngle = 0.0f;

    // Tiled heroes are never turned: every tile lies inside the rectangle.
    Pose(kHeroAnimStand);
    mHero->mProto->mFlags = static_cast<uint16_t>(mHero->mProto->mFlags | kProtoTiled);
    mHero->mAngle = 90.0f;
    Draw();
    // Without this flag the bounds checks would also pass if no sprite vertex had been drawn.
    bool any = false;
    for (const worldtest::QuadCall& q : mFrame->mTarget.mQuads) {
        if (q.image == &mShadow)
            continue;
        for (const Zest::ColoredTriVertex& v : q.vertices) {
            any = true;
            // The rectangle spans 287 to 319 across and 206 to 254 down on the screen. A quarter
            // turn about the feet would cover -48 to 0 in world x and reach down to y = 16, so it
            // would break these bounds.
            EXPECT_GE(v.mX, Screen(-16, 0).x);
            EXPECT_LE(v.mX, Screen(16, 0).x);
            EXPECT_GE(v.mY, Screen(0, -48).y);
            EXPECT_LE(v.mY, Screen(0, 0).y);
        }
    }
    EXPECT_TRUE(any);
    EXPECT_EQ(mHero->mPosition[0], 0.0f);  // the drawing moved nothing for good
    EXPECT_EQ(mHero->mBoxOffset[1], -48.0f);
    mHero->mAngle = 0.0f;
}

// The attack ticks run from 100 downwards, so the wave is smallest and brightest at 100 and has
// gone at 50.
TEST_F(HeroDrawTest, TheWaveGrowsAndFadesOverTheFirstFiftyTicksOfAnAttack)
{
    StartDrawing();
    Pose(kHeroAnimSwim);
    // The wave is drawn just for a swimming hero; attack ticks alone are not enough.
    mHero->mSwimming = 1;
    // The wave is centred on the collision box, not on the hero's position or the drawn box.
    const float centre[2] = {mHero->mPosition[0] + mHero->mCollisionOffset[0] + mHero->mCollisionSize[0] / 2.0f,
                             mHero->mPosition[1] + mHero->mCollisionOffset[1] + mHero->mCollisionSize[1] / 2.0f};
    struct Case {
        uint32_t ticks;
        float angle;
        float width, height;  // roughly
        int32_t alpha;
    };
    const Case cases[] = {
        {100, 0.0f, 40.0f, 14.0f, 255}, {75, 0.0f, 70.0f, 26.0f, 127}, {51, 0.0f, 98.8f, 37.52f, 5},
        {90, 90.0f, 52.0f, 18.8f, 204}, {50, 0.0f, 0, 0, 0},            {0, 0.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        mHero->mWaterAttackTicks = c.ticks;
        mHero->mWaterAttackAngle = c.angle;
        Draw();
        const worldtest::QuadCall* wave = WaveQuad();
        // The limit itself belongs to the side without a wave. Leaving here also keeps the
        // unsigned ticks - 50 below from wrapping round.
        if (c.ticks <= 50) {
            EXPECT_EQ(wave, nullptr);
            continue;
        }
        ASSERT_NE(wave, nullptr);
        // Growth runs from 0 at 100 ticks towards 1 at 50. At 75 it is 0.5, so the width is 40 *
        // 1.75 = 70, the height 20 * 1.3 = 26 and the alpha 25 * 255 / 50 = 127, cut from 127.5.
        const float s = (100.0f - static_cast<float>(c.ticks)) / 50.0f;
        const float w = 40.0f * (1.0f + 1.5f * s);
        const float h = 20.0f * (0.7f + 1.2f * s);
        EXPECT_NEAR(w, c.width, 1e-4f);
        EXPECT_NEAR(h, c.height, 1e-4f);
        const int32_t alpha = static_cast<int32_t>((c.ticks - 50) * 255 / 50);
        EXPECT_EQ(alpha, c.alpha);
        EXPECT_EQ(wave->mode, Zest::DRAWMODE_ADDITIVE);
        const float r = c.angle * kPi / 180.0f;
        // Exact 1 and 0 for the unturned wave, free of rounding from the angle conversion.
        const float cs = c.angle != 0.0f ? std::cos(r) : 1.0f;
        const float sn = c.angle != 0.0f ? std::sin(r) : 0.0f;
        // The far edges are written as the near edge plus the size, because w / 2 could differ
        // from -w / 2 + w in the last bit and VertexAt needs an exact match.
        const float local[4][2] = {{-w / 2, -h / 2}, {-w / 2 + w, -h / 2}, {-w / 2 + w, -h / 2 + h}, {-w / 2, -h / 2 + h}};
        for (const auto& p : local) {
            Corner world = {centre[0] + p[0], centre[1] + p[1]};
            if (c.angle != 0.0f)
                world = {centre[0] + (p[0] * cs + p[1] * sn), centre[1] + (-p[0] * sn + p[1] * cs)};
            const Zest::ColoredTriVertex* v = VertexAt(*wave, Screen(world.x, world.y));
            ASSERT_NE(v, nullptr);
            // The four corners share one bluish tint and one alpha, unlike the sprite's fades,
            // which differ between top and bottom.
            EXPECT_EQ(v->mDiffuse, PackColor(200, 200, 255, alpha));
            EXPECT_EQ(v->mSpecular, 0u);
        }
    }
}

} // namespace
} // namespace actortest
