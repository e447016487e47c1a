// The 19 bonus kinds: what a section of bonus.ini loads into, that every
// level the context creates reads them, and the glow layers drawn behind
// placed items through the recording target.
#include <cmath>
#include <string>
#include <vector>

#include "actors/BonusKinds.h"
#include "tests/actors/TestLevel.h"
#include "world/CameraGlobals.h"

namespace {

using actortest::LevelFrame;
using actortest::LevelTest;
using worldtest::PlainImage;

// Tests that name this path must first write a strip there with WriteAnimationStrip if they expect
// the layer to get an image.
constexpr const char* kGlowImage = "data\\objects\\bonus\\glow.tga";

class BonusKindsTest : public LevelTest {
protected:
    // ASSERT_TRUE can only be used in a function returning void, and on failure it leaves this
    // helper before the cache is freed.
    void WriteIni(const fixtures::IniWriter& ini)
    {
        ASSERT_TRUE(ini.Write(kBonusIniPath));
        // Without this, a load after a second write in the same test could be answered from the
        // file parsed earlier.
        IniFreeCache();
    }
    // Takes the text byte for byte, so a case can end the file in the middle of a line, which the
    // empty glow key case below relies on.
    void WriteRaw(const std::string& text)
    {
        ASSERT_TRUE(fixtures::WriteGameFile(kBonusIniPath, std::vector<uint8_t>(text.begin(), text.end())));
        IniFreeCache();
    }
};

// Covers the conversions between file and record: times given in milliseconds are stored in ticks
// of 10 ms, and colour deltas lose their fraction.
TEST_F(BonusKindsTest, ASectionLoadsItsFields)
{
    ASSERT_TRUE(fixtures::WriteAnimationStrip(kGlowImage, 1));
    ASSERT_TRUE(fixtures::WriteAnimationStrip("data\\objects\\bonus\\ring.tga", 3));
    fixtures::IniWriter ini;
    ini.Section("ring")
        .Key("score", -5)
        .Key("sound", "PICK_RING")
        .Key("destroy_time", 3000)
        .Key("name", "data\\objects\\bonus\\ring.tga")
        .Key("frames", 3)
        .Key("time", 60)
        .Key("glow0", kGlowImage)
        .Key("glow_rotate_period0", 250)
        .Key("glow_r0", 10)
        .Key("glow_g0", 20)
        .Key("glow_b0", 30)
        .Key("glow_a0", 40)
        .Key("glow_delta_r0", "-2.7")
        .Key("glow_delta_g0", "2.7")
        .Key("glow_delta_b0", "-0.5")
        .Key("glow_delta_a0", "100")
        .Key("glow_color_period0", 9)
        .Key("glow_size0", "24.5");
    WriteIni(ini);

    cBonusInfo info;
    // The kind number comes from the caller and the section is found by name; nothing in the file
    // supplies the 7.
    LoadBonusInfo(7, "ring", &info);
    EXPECT_EQ(info.kind, 7);
    EXPECT_EQ(info.score, -5);
    EXPECT_STREQ(info.sound, "PICK_RING");
    EXPECT_EQ(info.destroyTime, 3000);
    EXPECT_NE(info.animation.image, nullptr);
    EXPECT_EQ(info.animation.frames, 3);
    // 60 ms in the file, so 60 / 10 = 6 ticks.
    EXPECT_EQ(info.animation.time, 6);

    const cBonusGlow& glow = info.glow[0];
    EXPECT_NE(glow.image, nullptr);
    EXPECT_EQ(glow.rotationPeriod, 25);  // 250 ms
    EXPECT_EQ(glow.colourPeriod, 0);     // 9 ms
    const int32_t colour[4] = {10, 20, 30, 40};
    // Fractions are cut towards zero: -2.7 gives -2 and -0.5 gives 0, where rounding down would
    // give -3 and -1.
    const int32_t delta[4] = {-2, 2, 0, 100};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(glow.colour[c], colour[c]) << c;
        EXPECT_EQ(glow.colourDelta[c], delta[c]) << c;
    }
    EXPECT_FLOAT_EQ(glow.size, 24.5f);
    // Only layer 0 is named: layer 1 has no image and draws nothing.
    EXPECT_EQ(info.glow[1].image, nullptr);
}

// What LoadBonusGlow answers and leaves for each way the keys can be.
TEST_F(BonusKindsTest, GlowKeysAgainstTheLoadedLayer)
{
    ASSERT_TRUE(fixtures::WriteAnimationStrip(kGlowImage, 1));
    // The answer and the layer's contents are separate results. With no size the answer is false,
    // yet the image and the period are already stored; with a missing image it is true, yet there
    // is nothing to draw.
    struct Case {
        const char* name;
        std::string text;  // the whole file
        bool answer;
        bool image;        // the layer has an image afterwards
        int32_t rotation;  // ticks
        float size;
    };
    // The suffix 1 matches the layer index passed to LoadBonusGlow below; a glow0 key must not
    // satisfy it.
    const std::string image = std::string("glow1=") + kGlowImage + "\n";
    const std::vector<Case> cases = {
        {"complete", "[k]\n" + image + "glow_rotate_period1=1000\nglow_size1=8\n", true, true, 100, 8.0f},
        {"no size", "[k]\n" + image + "glow_rotate_period1=99\n", false, true, 9, 0.0f},
        {"no glow key", "[k]\nglow_size1=8\nglow_rotate_period1=1000\n", false, false, -1, -1.0f},
        // An empty value (the last line of the file) reports true, changes nothing.
        {"empty glow key", "[k]\nglow_size1=8\nglow1=", true, false, -1, -1.0f},
        {"other layer only", "[k]\nglow0=" + std::string(kGlowImage) + "\n", false, false, -1, -1.0f},
        {"missing image", "[k]\nglow1=nothing.tga\nglow_size1=4\n", true, false, 0, 4.0f},
        // A size or period below zero, or a size that is no number, is held.
        {"negative size and period", "[k]\n" + image + "glow_rotate_period1=-1000\nglow_size1=-8\n", true, true, 0,
         0.0f},
        {"size not a number", "[k]\n" + image + "glow_rotate_period1=1000\nglow_size1=nan\n", true, true, 100, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw(c.text);
        // A fresh layer for each case, so that neither the image nor the numbers of the case
        // before can pass for loaded ones.
        cBonusGlow layer;
        layer.rotationPeriod = -1;  // marks what the loader leaves alone
        layer.size = -1.0f;
        EXPECT_EQ(LoadBonusGlow(&layer, "k", 1), c.answer);
        EXPECT_EQ(layer.image != nullptr, c.image);
        EXPECT_EQ(layer.rotationPeriod, c.rotation);
        // NaN compares unequal to everything, so this also proves that a size of nan was replaced
        // by 0.
        EXPECT_FLOAT_EQ(layer.size, c.size);
    }
}

TEST_F(BonusKindsTest, MissingFileOrSectionLoadsNothing)
{
    // Only its address matters: it marks the pointer so that a load that clears or replaces it is
    // noticed.
    PlainImage image(4, 4);
    // The missing file has to come first, because the second pass writes a file that would still
    // be there.
    for (bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "missing section" : "missing file");
        if (withFile)
            WriteRaw("[other]\nscore=7\n");
        cBonusInfo info;
        info.glow[0].image = &image;  // left as it was
        LoadBonusInfo(3, "diamond2", &info);
        EXPECT_EQ(info.kind, 3);
        EXPECT_EQ(info.score, 0);
        EXPECT_STREQ(info.sound, "");
        EXPECT_EQ(info.destroyTime, 0);
        EXPECT_EQ(info.animation.image, nullptr);
        EXPECT_EQ(info.glow[0].image, &image);
        EXPECT_EQ(info.glow[1].image, nullptr);
    }
}

TEST_F(BonusKindsTest, ALongSoundNameIsCutTo127Characters)
{
    // 127 is the longest name kept whole, 128 the first to lose a character, and 300 runs far past
    // the limit.
    for (size_t length : {size_t{127}, size_t{128}, size_t{300}}) {
        SCOPED_TRACE(length);
        // Parentheses pick the count-and-character constructor; braces would be taken as a list of
        // characters.
        const std::string name(length, 'S');
        WriteRaw("[eye]\nsound=" + name + "\nscore=3\n");
        cBonusInfo info;
        LoadBonusInfo(6, "eye", &info);
        EXPECT_EQ(std::string(info.sound), name.substr(0, 127));
        EXPECT_EQ(info.score, 3);  // the next key still reads
    }
}

TEST_F(BonusKindsTest, CreatingALevelLoadsEveryKindByIndexAndName)
{
    fixtures::IniWriter ini;
    // A different score for each kind, so a record filled from the wrong section shows up.
    for (int32_t kind = 0; kind < kBonusKindCount; ++kind)
        ini.Section(kBonusSectionNames[kind]).Key("score", 100 + kind);
    WriteIni(ini);
    // The loops write and read through the same name table, so they would still pass if it were
    // reordered; these two literals pin its ends.
    EXPECT_STREQ(kBonusSectionNames[0], "coin_small");
    EXPECT_STREQ(kBonusSectionNames[18], "lucky_star");
    mContext->CreateLevel();
    for (int32_t kind = 0; kind < kBonusKindCount; ++kind) {
        EXPECT_EQ(mContext->mBonusInfo[kind].kind, kind);
        EXPECT_EQ(mContext->mBonusInfo[kind].score, 100 + kind);
    }
    // The next level reads the file again.
    WriteIni(fixtures::IniWriter().Section("coin_small").Key("score", 1));
    mContext->CreateLevel();
    EXPECT_EQ(mContext->mBonusInfo[0].score, 1);
    // The rewritten file has no section for kind 1, so 0 here shows that its earlier score of 101
    // does not carry over to the new level.
    EXPECT_EQ(mContext->mBonusInfo[1].score, 0);
}

// --- glow drawing ------------------------------------------------------------------------

class BonusGlowTest : public BonusKindsTest {
protected:
    void SetUp() override
    {
        BonusKindsTest::SetUp();
        // With parallax 0 and no half screen or offset, screen = world.
        gCameraCentre[0] = 1000.0f;
        // Not zero, so that the parallax test has a camera position to shift the square by.
        gCameraCentre[1] = 1000.0f;
        gScreenHalfSize[0] = 0.0f;
        gScreenHalfSize[1] = 0.0f;
        gDrawOffset[0] = 0.0f;
        gDrawOffset[1] = 0.0f;
        mLayerData.image = &mImage;
        mLayerData.rotationPeriod = 100;
        mLayerData.colourPeriod = 40;
        const int32_t colour[4] = {100, 50, 20, 200};
        // Added to the colour in proportion to the pulse. Red is meant to overshoot, 100 + 200 =
        // 300, to exercise the limit of 255, while blue lands exactly on 0.
        const int32_t delta[4] = {200, 20, -20, -100};
        for (int c = 0; c < 4; ++c) {
            mLayerData.colour[c] = colour[c];
            mLayerData.colourDelta[c] = delta[c];
        }
        mLayerData.size = 20.0f;
    }

    PlainImage mImage{16, 16};
    cBonusGlow mLayerData;
};

// Each channel must be within 0 to 255, as a larger one would spill into its neighbour; expected
// values are therefore passed already limited.
uint32_t Argb(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// The expected pulses fit (1 + cos(180 degrees * t / colourPeriod)) / 2, so colourPeriod spans
// half a cycle: 1 at t 0, 0.5 at 20 and 0 at 40. Layer 1 runs 90 degrees ahead in both pulse and
// rotation.
TEST_F(BonusGlowTest, PulseAndAngleOfBothLayers)
{
    struct Case {
        int32_t d;
        uint32_t t;
        int32_t rotationPeriod;
        int32_t colourPeriod;
        uint32_t colour;  // packed
        float angle;      // degrees
    };
    // Pulse 1: 300 (drawn 255), 70, 0, 100; pulse 0.5: 200, 60, 10, 150;
    // pulse 0: the base.
    const uint32_t full = Argb(255, 70, 0, 100);
    // Halfway: 100 + 200 / 2 = 200, 50 + 20 / 2 = 60, 20 - 20 / 2 = 10 and 200 - 100 / 2 = 150.
    const uint32_t half = Argb(200, 60, 10, 150);
    const uint32_t base = Argb(100, 50, 20, 200);
    const std::vector<Case> cases = {
        {0, 0, 100, 40, full, 0.0f},
        {1, 0, 100, 40, half, 90.0f},
        {0, 20, 100, 40, half, 72.0f},   // 20 * 360 / 100
        {1, 20, 100, 40, base, 162.0f},  // a quarter pulse later
        {0, 40, 100, 40, base, 144.0f},
        {0, 3, 7, 40, Argb(255, 70, 0, 101), 154.0f},  // 1080 / 7 truncated; pulse 0.986
        // Periods of 0: the phase of clock 0, whatever the clock.
        {0, 37, 0, 0, full, 0.0f},
        {1, 37, 0, 0, half, 90.0f},
    };
    const float p[2] = {50.0f, 60.0f};
    const float parallax[2] = {0.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "d " << c.d << " t " << c.t);
        // Made anew for each case, so its target holds only the quad of this draw.
        LevelFrame frame;
        mLayerData.rotationPeriod = c.rotationPeriod;
        mLayerData.colourPeriod = c.colourPeriod;
        DrawBonusGlow(c.d, mLayerData, p, c.t, parallax);
        // An assertion that stops the test, since the next line indexes the first quad.
        ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
        const auto& call = frame.mTarget.mQuads[0];
        EXPECT_EQ(call.image, &mImage);
        EXPECT_EQ(call.mode, Zest::DRAWMODE_ADDITIVE);
        for (const auto& v : call.vertices) {
            EXPECT_EQ(v.mDiffuse, c.colour);
            EXPECT_EQ(v.mSpecular, 0u);
        }
        // The top-left corner (-10, -10) turned about p.
        const float r = c.angle * 3.14159265f / 180.0f;
        // Half of size 20 is 10. With y pointing down, a positive angle turns the corner
        // anticlockwise on screen: at 90 degrees (-10, -10) goes to (-10, 10), which is (40, 70)
        // about p.
        const float x = p[0] + (-10.0f * std::cos(r) + -10.0f * std::sin(r));
        const float y = p[1] + (10.0f * std::sin(r) + -10.0f * std::cos(r));
        EXPECT_NEAR(call.vertices[0].mX, x, 1e-3);
        EXPECT_NEAR(call.vertices[0].mY, y, 1e-3);
    }
}

TEST_F(BonusGlowTest, TheSquareFollowsTheCameraByTheParallax)
{
    LevelFrame frame;
    const float p[2] = {50.0f, 60.0f};
    const float parallax[2] = {0.5f, 1.0f};
    // A period of 0 holds layer 0 at angle 0, so the corners stay axis-aligned and can be checked
    // by plain sums.
    mLayerData.rotationPeriod = 0;
    DrawBonusGlow(0, mLayerData, p, 0, parallax);
    // The at call throws if no quad was recorded, instead of reading past the end.
    const auto& v = frame.mTarget.mQuads.at(0).vertices;
    EXPECT_FLOAT_EQ(v[0].mX, 40.0f - 500.0f);
    EXPECT_FLOAT_EQ(v[0].mY, 50.0f - 1000.0f);
    // Vertex 2 is the corner opposite vertex 0: 50 + 10 = 60, less the camera's 1000 times the
    // parallax of 0.5.
    EXPECT_FLOAT_EQ(v[2].mX, 60.0f - 500.0f);
    EXPECT_FLOAT_EQ(v[2].mY, 70.0f - 1000.0f);
}

TEST_F(BonusGlowTest, NoImageDrawsNothing)
{
    LevelFrame frame;
    mLayerData.image = nullptr;
    const float p[2] = {0.0f, 0.0f};
    // The zero pair p serves as both position and parallax.
    DrawBonusGlow(0, mLayerData, p, 5, p);
    DrawBonusGlow(1, mLayerData, p, 5, p);
    EXPECT_TRUE(frame.mTarget.mQuads.empty());
}

} // namespace
