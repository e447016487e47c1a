// Decorative sprites that move on their own: the drifting cloud, the
// swinging sprite, the blinking eyes, the map's fading arrow, the button
// glow and the frame animation, each built through the layout factory,
// stepped update by update and drawn into a recording target.
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/Random.h"
#include "core/app/ZestAppBase.h"
#include "game/ui/DecorSprites.h"
#include "game/ui/LytFactory.h"
#include "media/Matrix.h"
#include "media/images/Graphics.h"
#include "tests/core/AppFixture.h"
#include "tests/media/RecordingImage.h"
#include "world/RandomSeed.h"

namespace {

using Props = std::vector<std::pair<std::string, std::string>>;
using testsupport::RecordingImage;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int32_t kScreenWidth = 800;

// The recording target, which also keeps the matrices of transformed draws
// so that they can be checked as numbers.
class Target : public RecordingImage {
public:
    Target() : RecordingImage(kScreenWidth, 600) {}

    void BltTransformed(Zest::Image* src, float x, float y, const Zest::Matrix3& m, const Zest::Rect& clip,
                        const Zest::Color& color, Zest::DrawMode mode, const Zest::Rect& s, bool bilinear) override
    {
        mMatrices.push_back(m);
        mPoints.push_back({x, y});
        RecordingImage::BltTransformed(src, x, y, m, clip, color, mode, s, bilinear);
    }

    std::vector<Zest::Matrix3> mMatrices;
    std::vector<std::pair<float, float>> mPoints;
};

// The calls a sprite makes when drawn once into a fresh target.
struct Drawn {
    std::vector<std::string> calls;
    std::vector<Zest::Matrix3> matrices;
    std::vector<std::pair<float, float>> points;
    bool tintAfter = false;
    Zest::DrawMode modeAfter = Zest::DRAWMODE_NORMAL;
};

Drawn DrawOnce(sObject* sprite)
{
    Target target;
    Zest::Graphics g(&target);
    sprite->Draw(&g);
    return {target.mCalls, target.mMatrices, target.mPoints, g.GetTintImages(), g.GetDrawMode()};
}

// The start of a recorded line up to the clip, which every call of these
// sprites leaves whole.
std::string Head(const std::string& call)
{
    return call.substr(0, call.find(" clip "));
}

// The colour and mode at the end of a recorded line.
std::string Tail(const std::string& call)
{
    return call.substr(call.size() - std::string("ffffffff m0").size());
}

class DecorSpritesTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        mApp = std::make_unique<Zest::ZestAppBase>();
        mApp->mWidth = kScreenWidth;
        ResetRandomSeedGlobals();
        Zest::SeedRandom(0);
    }
    void TearDown() override
    {
        mApp.reset();
        AppTest::TearDown();
    }

    // A sprite made as the layout reader makes it: by the factory from its
    // type and subtype, its properties applied, then loaded. The image stands
    // for what "_keyImg" would have fetched from the resource table.
    template <class T>
    std::unique_ptr<T> Make(uint32_t subtype, Props props, Zest::Image* image)
    {
        std::unique_ptr<sObject> object(CreateLytObject(3, subtype));
        EXPECT_NE(object, nullptr);
        object->mType = 3;
        object->mSubtype = static_cast<int32_t>(subtype);
        object->mProperties = std::move(props);
        ApplyLytProperties(object.get());
        auto* sprite = dynamic_cast<T*>(object.get());
        EXPECT_NE(sprite, nullptr) << "subtype " << subtype;
        if (sprite == nullptr)
            return nullptr;
        sprite->mImage = image;
        sprite->OnLoaded();
        object.release();
        return std::unique_ptr<T>(sprite);
    }

    static Props Box(int x, int y, int width, int height)
    {
        return {{"_intX", std::to_string(x)},
                {"_intY", std::to_string(y)},
                {"_intWidth", std::to_string(width)},
                {"_intHeight", std::to_string(height)}};
    }
    static Props With(Props props, const Props& more)
    {
        props.insert(props.end(), more.begin(), more.end());
        return props;
    }

    std::unique_ptr<Zest::ZestAppBase> mApp;
};

TEST_F(DecorSpritesTest, TheFactoryMakesEachClassForItsSubtype)
{
    auto is = [](uint32_t subtype, auto* typed) {
        std::unique_ptr<sObject> object(CreateLytObject(3, subtype));
        return dynamic_cast<decltype(typed)>(object.get()) != nullptr;
    };
    EXPECT_TRUE(is(2, static_cast<Zest::sSpriteLeaf*>(nullptr)));
    EXPECT_TRUE(is(3, static_cast<Zest::sSpriteOblako*>(nullptr)));
    EXPECT_TRUE(is(11, static_cast<Zest::sSpriteEyes*>(nullptr)));
    EXPECT_TRUE(is(13, static_cast<Zest::cMapArrow*>(nullptr)));
    EXPECT_TRUE(is(14, static_cast<Zest::cButtonGlow*>(nullptr)));
    EXPECT_TRUE(is(15, static_cast<Zest::cAnimSprite*>(nullptr)));
    // Each row keeps the common sprite keys and the image slot.
    for (uint32_t subtype : {2u, 3u, 11u, 13u, 14u, 15u}) {
        std::unique_ptr<sObject> object(CreateLytObject(3, subtype));
        object->mType = 3;
        object->mSubtype = static_cast<int32_t>(subtype);
        object->mProperties = {{"_intX", "7"}, {"_intAlphaSpr", "99"}};
        ApplyLytProperties(object.get());
        auto* sprite = dynamic_cast<sSprite*>(object.get());
        ASSERT_NE(sprite, nullptr) << subtype;
        EXPECT_EQ(sprite->mX, 7) << subtype;
        EXPECT_EQ(sprite->mColor.mAlpha, 99) << subtype;
        EXPECT_EQ(LytObjectImageSlot(object.get()), &sprite->mImage) << subtype;
    }
}

// --- cloud ---------------------------------------------------------------------------

TEST_F(DecorSpritesTest, ACloudWrapsAroundTheScreenAndJumpsWhenWhollyOff)
{
    struct Row {
        int updates;
        float centre;
        bool wrapping;
        std::vector<std::string> draws;  // the stretched copies, destination rectangles
    };
    struct Case {
        const char* what;
        const char* velocity;
        int x;
        std::vector<Row> rows;
    };
    // Width 100 over an image of 100 x 50: drawn at its own size, centred.
    const Case cases[] = {
        // Centre 40: over the left edge at once; at -52 (-52 + 50 < 0) it
        // jumps by the screen width and stops wrapping until it reaches the
        // edge again.
        {"left",
         "-2",
         -10,
         {{0, 40, false, {"-10,0,100,50"}},
          {1, 38, true, {"-12,0,100,50", "788,0,100,50"}},
          {45, -50, true, {"-100,0,100,50", "700,0,100,50"}},
          {46, -52 + kScreenWidth, false, {"698,0,100,50"}},
          {47, 746, false, {"696,0,100,50"}},
          {395, 50, false, {"0,0,100,50"}},
          {396, 48, true, {"-2,0,100,50", "798,0,100,50"}}}},
        // Centre 760 drifting right: over the right edge at 813, gone at 853.
        {"right",
         "3",
         710,
         {{0, 760, false, {"710,0,100,50"}},
          {1, 763, true, {"713,0,100,50", "-87,0,100,50"}},
          {30, 850, true, {"800,0,100,50", "0,0,100,50"}},
          {31, 853 - kScreenWidth, false, {"3,0,100,50"}}}},
    };
    testsupport::SizedImage image(100, 50);
    for (const Case& c : cases) {
        auto cloud = Make<Zest::sSpriteOblako>(3, With(Box(c.x, 0, 100, 50), {{"_floatVelocity", c.velocity}}),
                                               &image);
        ASSERT_NE(cloud, nullptr);
        int done = 0;
        for (const Row& row : c.rows) {
            for (; done < row.updates; ++done)
                cloud->Update(0);
            EXPECT_FLOAT_EQ(cloud->mCenterX, row.centre) << c.what << " after " << row.updates;
            EXPECT_FLOAT_EQ(cloud->mCenterY, 25) << c.what;
            EXPECT_EQ(cloud->mWrapping, row.wrapping) << c.what << " after " << row.updates;
            const Drawn drawn = DrawOnce(cloud.get());
            ASSERT_EQ(drawn.calls.size(), row.draws.size()) << c.what << " after " << row.updates;
            for (size_t i = 0; i < row.draws.size(); ++i)
                EXPECT_EQ(Head(drawn.calls[i]), "StretchBlt " + row.draws[i] + " src 0,0,100,50")
                    << c.what << " after " << row.updates;
        }
    }
}

TEST_F(DecorSpritesTest, ACloudAtRestNeverMovesNorWrapsAndDrawsWhenHidden)
{
    testsupport::SizedImage image(50, 25);
    // Half over the left edge, doubled in size; no velocity, or a zero one
    // given first and a later one that does not count.
    const Props velocities[] = {{}, {{"_floatVelocity", "0"}, {"_floatVelocity", "-4"}}};
    for (const Props& velocity : velocities) {
        auto cloud = Make<Zest::sSpriteOblako>(3, With(Box(-50, 10, 100, 50), velocity), &image);
        ASSERT_NE(cloud, nullptr);
        EXPECT_FLOAT_EQ(cloud->mVelocity, 0);
        EXPECT_FLOAT_EQ(cloud->mScaleX, 2);
        EXPECT_FLOAT_EQ(cloud->mScaleY, 2);
        cloud->SetVisible(false);
        for (int i = 0; i < 500; ++i)
            cloud->Update(0);
        EXPECT_FLOAT_EQ(cloud->mCenterX, 0);
        EXPECT_FLOAT_EQ(cloud->mCenterY, 35);
        EXPECT_FALSE(cloud->mWrapping);
        const Drawn drawn = DrawOnce(cloud.get());
        ASSERT_EQ(drawn.calls.size(), 1u);
        EXPECT_EQ(Head(drawn.calls[0]), "StretchBlt -50,10,100,50 src 0,0,50,25");
    }
}

TEST_F(DecorSpritesTest, OnlyTheFirstVelocityOfACloudCounts)
{
    testsupport::SizedImage image(10, 10);
    auto cloud = Make<Zest::sSpriteOblako>(
        3, With(Box(300, 0, 10, 10), {{"_floatVelocity", "-1.5"}, {"_floatVelocity", "7"}}), &image);
    ASSERT_NE(cloud, nullptr);
    EXPECT_FLOAT_EQ(cloud->mVelocity, -1.5f);
}

// --- swinging sprite --------------------------------------------------------------

TEST_F(DecorSpritesTest, ASwingingSpriteReadsItsKeys)
{
    struct Case {
        const char* what;
        Props props;
        float base;
        float swing;
        float pivotX;
        float pivotY;
        float step;  // pi over the period in updates
    };
    const Case cases[] = {
        {"nothing given: a swing of half a turn over 5000 updates", {}, 0, kPi, 0, 0, kPi / 5000},
        {"degrees and pivot",
         {{"_floatAngleBase", "90"}, {"_floatAngleDelta", "15"}, {"_intCenterX", "4"}, {"_intCenterY", "-6"}},
         kPi / 2,
         15 * kPi / 180,
         -4,
         6,
         kPi / 5000},
        {"period in ms, integer tenths", {{"_intPeriod", "1239"}}, 0, kPi, 0, 0, kPi / 123},
        {"a later key overrides", {{"_intPeriod", "100"}, {"_intPeriod", "200"}}, 0, kPi, 0, 0, kPi / 20},
        {"a period under 10 ms is none", {{"_intPeriod", "5"}}, 0, kPi, 0, 0, 0},
        {"a negative period is none", {{"_intPeriod", "-300"}}, 0, kPi, 0, 0, 0},
        {"a huge period does not overflow", {{"_intPeriod", "2147483647"}}, 0, kPi, 0, 0, kPi / 214748364},
    };
    testsupport::SizedImage image(20, 10);
    for (const Case& c : cases) {
        auto leaf = Make<Zest::sSpriteLeaf>(2, With(Box(0, 0, 40, 30), c.props), &image);
        ASSERT_NE(leaf, nullptr);
        EXPECT_FLOAT_EQ(leaf->mBaseAngle, c.base) << c.what;
        EXPECT_FLOAT_EQ(leaf->mSwing, c.swing) << c.what;
        EXPECT_FLOAT_EQ(leaf->mPivotX, c.pivotX) << c.what;
        EXPECT_FLOAT_EQ(leaf->mPivotY, c.pivotY) << c.what;
        EXPECT_FLOAT_EQ(leaf->mStep, c.step) << c.what;
        EXPECT_FLOAT_EQ(leaf->mScaleX, 2) << c.what;
        EXPECT_FLOAT_EQ(leaf->mScaleY, 3) << c.what;
        EXPECT_FLOAT_EQ(leaf->mCenterX, 20) << c.what;
        EXPECT_FLOAT_EQ(leaf->mCenterY, 15) << c.what;
    }
}

TEST_F(DecorSpritesTest, ASwingingSpriteSwingsBackAndForthOverTwicePeriod)
{
    // A period of 100 ms is 10 updates: a step of pi / 10, and a random start
    // phase of a whole number of steps from the program's generator.
    Zest::SeedRandom(77);
    const int32_t startSteps = Zest::RandomBelow(10);
    Zest::SeedRandom(77);
    testsupport::SizedImage image(20, 20);
    auto leaf = Make<Zest::sSpriteLeaf>(
        2, With(Box(100, 50, 20, 20), {{"_intPeriod", "100"}, {"_floatAngleDelta", "30"}, {"_floatAngleBase", "10"}}),
        &image);
    ASSERT_NE(leaf, nullptr);
    const float step = kPi / 10;
    const float swing = 30 * kPi / 180;
    const float base = 10 * kPi / 180;
    EXPECT_FLOAT_EQ(leaf->mPhase, static_cast<float>(startSteps) * step);

    // The angle after n updates: sin(phase + n steps) x swing + base; the
    // same again after 20 updates.
    for (int n = 0; n <= 45; ++n) {
        const float phase = static_cast<float>(startSteps + n) * step;
        EXPECT_NEAR(leaf->mAngle, std::sin(phase) * swing + base, 1e-4f) << "after " << n;
        EXPECT_GE(leaf->mPhase, 0) << n;
        EXPECT_LT(leaf->mPhase, 2 * kPi) << n;
        leaf->Update(0);
    }
}

TEST_F(DecorSpritesTest, ASwingingSpriteTurnsAboutItsPivot)
{
    // The image at its own size, turned about the point (4, -6) from its
    // centre ("_intCenterX", "_intCenterY"), which the matrix keeps in place.
    testsupport::SizedImage image(20, 20);
    auto leaf = Make<Zest::sSpriteLeaf>(
        2, With(Box(100, 50, 20, 20), {{"_intPeriod", "200"}, {"_intCenterX", "4"}, {"_intCenterY", "-6"}}),
        &image);
    ASSERT_NE(leaf, nullptr);
    leaf->SetVisible(false);  // drawn all the same
    for (int n = 0; n < 30; n += 7) {
        const Drawn drawn = DrawOnce(leaf.get());
        ASSERT_EQ(drawn.matrices.size(), 1u) << n;
        EXPECT_FLOAT_EQ(drawn.points[0].first, 110) << n;
        EXPECT_FLOAT_EQ(drawn.points[0].second, 60) << n;
        const Zest::Matrix3& m = drawn.matrices[0];
        EXPECT_NEAR(m.m[0], std::cos(leaf->mAngle), 1e-5f) << n;
        EXPECT_NEAR(m.m[1], std::sin(leaf->mAngle), 1e-5f) << n;
        const float pivot[2] = {4, -6};
        float out[2];
        m.TransformPoint(out, pivot);
        EXPECT_NEAR(out[0], 4, 1e-4f) << n;
        EXPECT_NEAR(out[1], -6, 1e-4f) << n;
        for (int i = 0; i < 7; ++i)
            leaf->Update(0);
    }
}

TEST_F(DecorSpritesTest, ASwingingSpriteWithAPeriodOfNoUpdatesStaysAtItsBaseAngle)
{
    testsupport::SizedImage image(20, 20);
    Zest::SeedRandom(5);
    const int32_t next = Zest::RandomInt();
    Zest::SeedRandom(5);
    auto leaf = Make<Zest::sSpriteLeaf>(2, With(Box(0, 0, 20, 20), {{"_intPeriod", "5"}, {"_floatAngleBase", "45"}}),
                                        &image);
    ASSERT_NE(leaf, nullptr);
    // No swing to start somewhere in: the program's generator is not drawn.
    EXPECT_EQ(Zest::RandomInt(), next);
    for (int n = 0; n < 50; ++n) {
        EXPECT_FLOAT_EQ(leaf->mAngle, 45 * kPi / 180) << n;
        EXPECT_FLOAT_EQ(leaf->mPhase, 0) << n;
        leaf->Update(0);
    }
}

// --- eyes ------------------------------------------------------------------------------

TEST_F(DecorSpritesTest, EyesToggleAfterTheirDelays)
{
    struct Case {
        const char* what;
        Props delays;
        std::vector<int> shown;  // after updates 0, 1, 2, ...
    };
    const Case cases[] = {
        {"all delays 0: toggle on every update", {}, {0, 1, 0, 1, 0, 1, 0}},
        {"hidden 30 ms, shown 20 ms",
         {{"_intHideBaseDelay", "30"}, {"_intShowBaseDelay", "20"}},
         // The timer counts 30, 20, 10, 0 and toggles on the update after it
         // reached 0.
         {0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0}},
    };
    testsupport::SizedImage image(8, 4);
    for (const Case& c : cases) {
        auto eyes = Make<Zest::sSpriteEyes>(11, With(Box(30, 40, 16, 16), c.delays), &image);
        ASSERT_NE(eyes, nullptr);
        eyes->SetVisible(false);  // not consulted
        for (size_t n = 0; n < c.shown.size(); ++n) {
            EXPECT_EQ(eyes->mShown, c.shown[n]) << c.what << " after " << n;
            const Drawn drawn = DrawOnce(eyes.get());
            if (c.shown[n] != 0) {
                // The whole image at its own size, the rectangle's size unused.
                ASSERT_EQ(drawn.calls.size(), 1u) << c.what << " after " << n;
                EXPECT_EQ(drawn.calls[0], "Blt 30,40 src 0,0,8,4 ffffffff m0") << c.what;
            } else {
                EXPECT_TRUE(drawn.calls.empty()) << c.what << " after " << n;
            }
            eyes->Update(0);
        }
    }
}

TEST_F(DecorSpritesTest, EyesDrawTheirNoiseFromTheGameGenerator)
{
    // Each delay is noise x r / 32768 + base with the generator's next r:
    // one draw when loaded (hidden), one at each toggle.
    cRandomSeed probe;
    const int32_t r1 = probe.Next();
    const int32_t r2 = probe.Next();
    const int32_t r3 = probe.Next();
    testsupport::SizedImage image(8, 4);
    auto eyes = Make<Zest::sSpriteEyes>(11,
                                        {{"_intHideBaseDelay", "100"},
                                         {"_intHideNoiseDelay", "3000"},
                                         {"_intShowBaseDelay", "50"},
                                         {"_intShowNoiseDelay", "200"}},
                                        &image);
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(eyes->mTimer, 3000 * r1 / 32768 + 100);
    while (eyes->mShown == 0)
        eyes->Update(0);
    EXPECT_EQ(eyes->mTimer, 200 * r2 / 32768 + 50);
    while (eyes->mShown == 1)
        eyes->Update(0);
    EXPECT_EQ(eyes->mTimer, 3000 * r3 / 32768 + 100);
    EXPECT_EQ(gRandomSeed.state, probe.state);
}

TEST_F(DecorSpritesTest, EyesDelaysAtTheEndsOfTheRangeDoNotOverflow)
{
    testsupport::SizedImage image(8, 4);
    auto eyes = Make<Zest::sSpriteEyes>(
        11, {{"_intHideBaseDelay", "2147483647"}, {"_intHideNoiseDelay", "2147483647"}}, &image);
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(eyes->mTimer, 2147483647);
}

// --- map arrow --------------------------------------------------------------------------

TEST_F(DecorSpritesTest, AnArrowFadesOutWhenFlaggedAndBackInWhenNot)
{
    testsupport::SizedImage image(16, 8);
    auto arrow = Make<Zest::cMapArrow>(13, Box(10, 20, 32, 16), &image);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->mFlags, 0);
    EXPECT_EQ(arrow->mLevel, 70);
    // Flagged while it is at level 30 (after 40 steps down from 70).
    arrow->mFlags = 1;
    for (int i = 0; i < 40; ++i)
        arrow->Update(0);
    ASSERT_EQ(arrow->mLevel, 30);

    struct Row {
        int updates;  // since level 30
        int flags;
        int level;
        const char* colour;  // drawing colour: white at level x 255 / 70; empty: nothing drawn
    };
    const Row rows[] = {
        {0, 1, 30, "6dffffff"},  {1, 1, 29, "69ffffff"}, {29, 1, 1, "03ffffff"}, {30, 1, 0, ""},
        {45, 1, 0, ""},          {45, 0, 0, ""},         {46, 0, 1, "03ffffff"}, {115, 0, 70, "ffffffff"},
        {130, 0, 70, "ffffffff"},
    };
    int done = 0;
    for (const Row& row : rows) {
        arrow->mFlags = row.flags;
        for (; done < row.updates; ++done)
            arrow->Update(0);
        EXPECT_EQ(arrow->mLevel, row.level) << row.updates;
        const Drawn drawn = DrawOnce(arrow.get());
        if (row.colour[0] == '\0') {
            EXPECT_TRUE(drawn.calls.empty()) << row.updates;
            continue;
        }
        ASSERT_EQ(drawn.calls.size(), 1u) << row.updates;
        EXPECT_EQ(Head(drawn.calls[0]), "StretchBlt 10,20,32,16 src 0,0,16,8") << row.updates;
        EXPECT_EQ(Tail(drawn.calls[0]), std::string(row.colour) + " m0") << row.updates;
        // Tinting stays on after the arrow.
        EXPECT_TRUE(drawn.tintAfter) << row.updates;
    }
}

TEST_F(DecorSpritesTest, AnArrowWithANegativeSizeMirrorsOverTheSameAreaUnscaled)
{
    testsupport::SizedImage image(16, 8);
    auto arrow = Make<Zest::cMapArrow>(13, Box(50, 20, -100, 16), &image);
    ASSERT_NE(arrow, nullptr);
    Target target;
    Zest::Graphics g(&target);
    g.mScaleX = 2;  // the map draws unscaled: the scale is not applied
    g.mScaleY = 2;
    arrow->Draw(&g);
    ASSERT_EQ(target.mCalls.size(), 1u);
    EXPECT_EQ(Head(target.mCalls[0]), "StretchBlt 150,20,-100,16 src 0,0,16,8");
}

// --- button glow ------------------------------------------------------------------------

TEST_F(DecorSpritesTest, AGlowPulsesBetweenItsAlphaAndTheExtreme)
{
    struct Row {
        int ms;
        const char* colour;
    };
    struct Case {
        const char* what;
        Props props;
        std::vector<Row> rows;
    };
    // Alpha = sprite alpha + (sin(t pi / P) / 2 + 1 / 2) x (extreme - sprite
    // alpha), with t = time mod 2P + phase.
    const Case cases[] = {
        {"opaque to invisible and back over two periods",
         {{"_intOpacityPeriod", "1000"}, {"_intOpacityMin", "0"}},
         {{0, "80ffffff"},
          {250, "25ffffff"},
          {500, "00ffffff"},
          {750, "25ffffff"},
          {1500, "ffffffff"},
          {1750, "daffffff"},
          {2000, "80ffffff"},
          {2500, "00ffffff"}}},
        {"a phase moves the pulse",
         {{"_intOpacityPeriod", "1000"}, {"_intOpacityMin", "0"}, {"_intOpacityPhase", "500"}},
         {{0, "00ffffff"}, {1000, "ffffffff"}}},
        {"from the sprite's alpha up to the extreme",
         {{"_intAlphaSpr", "55"}, {"_intOpacityPeriod", "200"}, {"_intOpacityMin", "255"}},
         {{100, "ffffffff"}, {300, "37ffffff"}}},
        {"an extreme beyond what a colour holds is held to it",
         {{"_intOpacityPeriod", "1000"}, {"_intOpacityMin", "1000"}},
         {{500, "ffffffff"}}},
        {"no period: the sprite's own colour", {{"_colorItemSpr", "255"}, {"_intOpacityMin", "0"}},
         {{0, "ffff0000"}, {730, "ffff0000"}}},
    };
    testsupport::SizedImage image(20, 10);
    for (const Case& c : cases) {
        auto glow = Make<Zest::cButtonGlow>(14, With(Box(100, 100, 20, 10), c.props), &image);
        ASSERT_NE(glow, nullptr);
        int done = 0;
        for (const Row& row : c.rows) {
            for (; done * 10 < row.ms; ++done)
                glow->Update(0);
            EXPECT_EQ(glow->mTime, row.ms) << c.what;
            const Drawn drawn = DrawOnce(glow.get());
            ASSERT_EQ(drawn.calls.size(), 1u) << c.what << " at " << row.ms;
            // Additive, at its own size, centred on the rectangle.
            EXPECT_EQ(Head(drawn.calls[0]), "StretchBlt 100,100,20,10 src 0,0,20,10") << c.what << " at " << row.ms;
            EXPECT_EQ(Tail(drawn.calls[0]), std::string(row.colour) + " m1") << c.what << " at " << row.ms;
            EXPECT_FALSE(drawn.tintAfter) << c.what;
            EXPECT_EQ(drawn.modeAfter, Zest::DRAWMODE_NORMAL) << c.what;
        }
    }
}

TEST_F(DecorSpritesTest, AGlowGrowsBetweenItsScales)
{
    // k = max + sin(t pi / Q) x (min - max), times the rectangle's size over
    // the image's: (40, 20) over (20, 10), centred on (120, 110).
    struct Row {
        int ms;
        const char* dest;
    };
    const Row rows[] = {
        {0, "80,90,80,40"},      // k 2
        {500, "100,100,40,20"},  // k 1
        {1500, "60,80,120,60"},  // k 3
        {2000, "80,90,80,40"},
    };
    testsupport::SizedImage image(20, 10);
    auto glow = Make<Zest::cButtonGlow>(
        14,
        With(Box(100, 100, 40, 20), {{"_intScalePeriod", "1000"}, {"_floatScaleMax", "2"}, {"_floatScaleMin", "1"}}),
        &image);
    ASSERT_NE(glow, nullptr);
    int done = 0;
    for (const Row& row : rows) {
        for (; done * 10 < row.ms; ++done)
            glow->Update(0);
        const Drawn drawn = DrawOnce(glow.get());
        ASSERT_EQ(drawn.calls.size(), 1u) << row.ms;
        EXPECT_EQ(Head(drawn.calls[0]), std::string("StretchBlt ") + row.dest + " src 0,0,20,10") << row.ms;
    }
}

TEST_F(DecorSpritesTest, AGlowTurnsOneWayOrTheOtherBySignOfItsPeriod)
{
    struct Row {
        int ms;
        float angle;
    };
    struct Case {
        const char* period;
        const char* phase;
        std::vector<Row> rows;
    };
    // Angle = (time mod 2|R| + phase) x pi / R.
    const Case cases[] = {
        {"1000", "0", {{0, 0}, {250, kPi / 4}, {1000, kPi}, {2500, kPi / 2}}},
        {"-1000", "0", {{250, -kPi / 4}, {1500, -1.5f * kPi}}},
        {"400", "100", {{0, kPi / 4}, {800, kPi / 4}}},
    };
    testsupport::SizedImage image(20, 10);
    for (const Case& c : cases) {
        auto glow = Make<Zest::cButtonGlow>(
            14, With(Box(100, 100, 20, 10), {{"_intRotatePeriod", c.period}, {"_intRotatePhase", c.phase}}), &image);
        ASSERT_NE(glow, nullptr);
        int done = 0;
        for (const Row& row : c.rows) {
            for (; done * 10 < row.ms; ++done)
                glow->Update(0);
            const Drawn drawn = DrawOnce(glow.get());
            ASSERT_EQ(drawn.matrices.size(), 1u) << c.period << " at " << row.ms;
            const Zest::Matrix3& m = drawn.matrices[0];
            EXPECT_NEAR(m.m[0], std::cos(row.angle), 1e-5f) << c.period << " at " << row.ms;
            EXPECT_NEAR(m.m[1], std::sin(row.angle), 1e-5f) << c.period << " at " << row.ms;
            EXPECT_NEAR(m.m[3], -std::sin(row.angle), 1e-5f) << c.period << " at " << row.ms;
            EXPECT_FLOAT_EQ(drawn.points[0].first, 110) << c.period;
            EXPECT_FLOAT_EQ(drawn.points[0].second, 105) << c.period;
            EXPECT_EQ(Tail(drawn.calls[0]), "ffffffff m1") << c.period;
        }
    }
}

TEST_F(DecorSpritesTest, AHiddenGlowDrawsNothingButKeepsTime)
{
    testsupport::SizedImage image(20, 10);
    auto glow = Make<Zest::cButtonGlow>(14, With(Box(0, 0, 20, 10), {{"_intOpacityPeriod", "100"}}), &image);
    ASSERT_NE(glow, nullptr);
    glow->SetVisible(false);
    glow->Update(0);
    EXPECT_EQ(glow->mTime, 10);
    EXPECT_TRUE(DrawOnce(glow.get()).calls.empty());
}

// --- frame animation ----------------------------------------------------------------------

TEST_F(DecorSpritesTest, AFrameAnimationShowsEachRowForItsShareOfThePeriod)
{
    // Period 1000 over 8 rows: each frame is shown for 125 ms. Updates come
    // every 10 ms, so a frame starts at the first update at or after its
    // 125 ms mark.
    struct Row {
        int ms;
        int frame;
    };
    const Row rows[] = {{0, 0},   {120, 0}, {130, 1}, {240, 1}, {250, 2}, {370, 2}, {380, 3}, {500, 4},
                        {620, 4}, {630, 5}, {750, 6}, {870, 6}, {880, 7}, {990, 7}, {1000, 0}, {1130, 1}};
    testsupport::SizedImage image(16, 64);
    image.mNumRows = 8;
    auto anim = Make<Zest::cAnimSprite>(15, With(Box(5, 6, 32, 16), {{"_intPeriod", "1000"}}), &image);
    ASSERT_NE(anim, nullptr);
    int done = 0;
    for (const Row& row : rows) {
        for (; done * 10 < row.ms; ++done)
            anim->Update(0);
        EXPECT_EQ(anim->mTime, row.ms % 1000) << row.ms;
        EXPECT_EQ(anim->CurrentFrame(), row.frame) << row.ms;
        const Drawn drawn = DrawOnce(anim.get());
        ASSERT_EQ(drawn.calls.size(), 1u) << row.ms;
        EXPECT_EQ(Head(drawn.calls[0]), "StretchBlt 5,6,32,16 src 0," + std::to_string(row.frame * 8) + ",16,8")
            << row.ms;
        EXPECT_FALSE(drawn.tintAfter);
    }
}

TEST_F(DecorSpritesTest, AFrameAnimationWalksItsCelsAcrossColumnsAndUsesOnlyRowsOfThem)
{
    // Two columns of four rows: frames 0 to 3 are the first four cels,
    // across then down; the last four cels are never shown.
    testsupport::SizedImage image(20, 40);
    image.mNumRows = 4;
    image.mNumCols = 2;
    auto anim = Make<Zest::cAnimSprite>(
        15, With(Box(0, 0, 10, 10), {{"_intPeriod", "400"}, {"_colorItemSpr", std::to_string(0x00ff00)}}), &image);
    ASSERT_NE(anim, nullptr);
    const char* sources[] = {"0,0,10,10", "10,0,10,10", "0,10,10,10", "10,10,10,10"};
    for (int frame = 0; frame < 4; ++frame) {
        const Drawn drawn = DrawOnce(anim.get());
        ASSERT_EQ(drawn.calls.size(), 1u) << frame;
        EXPECT_EQ(Head(drawn.calls[0]), std::string("StretchBlt 0,0,10,10 src ") + sources[frame]) << frame;
        // Tinted with the sprite's colour (green here), normal mode.
        EXPECT_EQ(Tail(drawn.calls[0]), "ff00ff00 m0") << frame;
        for (int i = 0; i < 10; ++i)
            anim->Update(0);
    }
    EXPECT_EQ(anim->mTime, 0);
}

TEST_F(DecorSpritesTest, AFrameAnimationWithoutAPeriodStaysOnItsFirstFrame)
{
    testsupport::SizedImage image(16, 64);
    image.mNumRows = 8;
    for (const char* period : {"0", "-500"}) {
        auto anim = Make<Zest::cAnimSprite>(15, With(Box(0, 0, 16, 8), {{"_intPeriod", period}}), &image);
        ASSERT_NE(anim, nullptr);
        for (int i = 0; i < 37; ++i)
            anim->Update(0);
        EXPECT_EQ(anim->mTime, 0) << period;
        EXPECT_EQ(anim->CurrentFrame(), 0) << period;
        anim->SetVisible(false);
        EXPECT_TRUE(DrawOnce(anim.get()).calls.empty()) << period;
    }
}

// --- without an image ------------------------------------------------------------------

TEST_F(DecorSpritesTest, WithoutAnImageNothingIsDrawnAndNothingMoves)
{
    // No "_keyImg": no size to scale by. Nothing is drawn, and the cloud and
    // the swinging sprite stay where they were loaded.
    const Props props = With(Box(-10, 0, 100, 50),
                             {{"_floatVelocity", "-2"},
                              {"_intPeriod", "100"},
                              {"_intOpacityPeriod", "100"},
                              {"_intScalePeriod", "100"},
                              {"_intRotatePeriod", "100"}});
    auto cloud = Make<Zest::sSpriteOblako>(3, props, nullptr);
    auto leaf = Make<Zest::sSpriteLeaf>(2, props, nullptr);
    std::vector<std::unique_ptr<sObject>> all;
    all.push_back(Make<Zest::sSpriteEyes>(11, props, nullptr));
    all.push_back(Make<Zest::cMapArrow>(13, props, nullptr));
    all.push_back(Make<Zest::cButtonGlow>(14, props, nullptr));
    all.push_back(Make<Zest::cAnimSprite>(15, props, nullptr));
    ASSERT_NE(cloud, nullptr);
    ASSERT_NE(leaf, nullptr);
    const float leafAngle = leaf->mAngle;
    const float leafPhase = leaf->mPhase;
    for (int i = 0; i < 100; ++i) {
        cloud->Update(0);
        leaf->Update(0);
        for (auto& object : all)
            object->Update(0);
        if (i % 25 != 0)
            continue;
        EXPECT_TRUE(DrawOnce(cloud.get()).calls.empty()) << i;
        EXPECT_TRUE(DrawOnce(leaf.get()).calls.empty()) << i;
        for (auto& object : all)
            EXPECT_TRUE(DrawOnce(object.get()).calls.empty()) << object->mSubtype << " at " << i;
    }
    EXPECT_FLOAT_EQ(cloud->mCenterX, 40);
    EXPECT_FALSE(cloud->mWrapping);
    EXPECT_FLOAT_EQ(cloud->mScaleX, 0);
    EXPECT_FLOAT_EQ(leaf->mAngle, leafAngle);
    EXPECT_FLOAT_EQ(leaf->mPhase, leafPhase);
    EXPECT_FLOAT_EQ(leaf->mScaleX, 0);

    // An image of no size is the same as none.
    testsupport::SizedImage empty(0, 0);
    auto emptyCloud = Make<Zest::sSpriteOblako>(3, props, &empty);
    ASSERT_NE(emptyCloud, nullptr);
    emptyCloud->Update(0);
    EXPECT_FLOAT_EQ(emptyCloud->mCenterX, 40);
    EXPECT_TRUE(DrawOnce(emptyCloud.get()).calls.empty());
}

} // namespace
