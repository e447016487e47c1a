/*
 * Checks story scenes from file to screen: each test writes scene files as ini text and loads them
 * into a SceneList. The list is then stepped with updates of 10 ms, drawn, or handed straight to
 * the interpolation and span functions. Drawing goes to a recording screen that keeps every
 * transformed picture as numbers and logs all calls in order, so tests can check positions,
 * frames, colours and layering. The fixture owns the screen, the graphics, the font and the list.
 * It also resets the global random generator, because the shake values depend on its state.
 */
#include "game/play/SceneList.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/Matrix.h"
#include "media/images/Graphics.h"
#include "tests/game/PlayFixture.h"
#include "tools/IniWriter.h"
#include "world/RandomSeed.h"
#include "world/ResourceIds.h"

namespace {

constexpr float kScenePi = 3.14159265358979f;

// One key of a scene file; scale and type can be left out of the file.
struct Key {
    float x = 0;
    float y = 0;
    float angle = 0;  // degrees, as written
    float scale = 1;
    float alpha = 255;
    int32_t frame = 0;
    float noiseX = 0;
    float noiseY = 0;
    const char* type = "";  // empty: not written
    bool writeScale = true;
};

// Key 0 is the start of a span and key 1 its end, so the start's x is written as "(0)x" and the
// end's as "(1)x".
void WriteKey(fixtures::IniWriter& ini, int n, const Key& k)
{
    const std::string p = "(" + std::to_string(n) + ")";
    ini.Key(p + "x", k.x).Key(p + "y", k.y).Key(p + "angle", k.angle).Key(p + "alpha", k.alpha);
    // The y noise goes under "nois_y", spelled like that. The impulse test loads its noise from a
    // file and expects y to shake by it, so the name has to stay the one the loader reads.
    ini.Key(p + "frame", k.frame).Key(p + "noise_x", k.noiseX).Key(p + "nois_y", k.noiseY);
    // Leaving the scale out is not the same as writing the default of 1: the loader then gives the
    // key a scale of 0.
    if (k.writeScale)
        ini.Key(p + "scale", k.scale);
    ini.Key(p + "type", std::string(k.type));
}

// A section with a span and its two keys; further keys go to it.
fixtures::IniWriter& Section(fixtures::IniWriter& ini, const std::string& name, int32_t start, int32_t finish,
                             const Key& from, const Key& to)
{
    ini.Section(name).Key("start_time", start).Key("finish_time", finish);
    WriteKey(ini, 0, from);
    WriteKey(ini, 1, to);
    return ini;
}

// One transformed picture draw, with its matrix kept as numbers.
struct PictureDraw {
    // Where the picture's centre lands on the screen, not its corner: a 20 x 10 picture at (100,
    // 200) is recorded at (110, 205).
    float x = 0;
    float y = 0;
    // The first six matrix values. With no rotation, m[0] is the horizontal scale and m[4] the
    // vertical one.
    float m[6] = {};
    Zest::Rect source;
    // The alpha is the top byte and white fills the rest, so an alpha of 100 reads 0x64ffffff.
    uint32_t argb = 0;
};

// The 800 x 600 size is part of the expected numbers: the camera zooms about (400, 300), and the
// lower bar starts at 450.
class SceneTarget : public testsupport::RecordingImage {
public:
    SceneTarget() : RecordingImage(800, 600) {}
    void BltTransformed(Zest::Image* src, float x, float y, const Zest::Matrix3& m, const Zest::Rect& clip,
                        const Zest::Color& color, Zest::DrawMode mode, const Zest::Rect& s, bool bilinear) override
    {
        PictureDraw draw;
        draw.x = x;
        draw.y = y;
        for (int i = 0; i < 6; ++i)
            draw.m[i] = m.m[i];
        draw.source = s;
        draw.argb = color.ToARGB();
        mPictures.push_back(draw);
        // The base class still has to see the call. It puts the picture into mCalls among the bars
        // and texts, and CallKinds reads the drawing order from there.
        RecordingImage::BltTransformed(src, x, y, m, clip, color, mode, s, bilinear);
    }
    std::vector<PictureDraw> mPictures;
};

// Sets up the font, two texts and two pictures that the scene files refer to by name, and wraps
// loading, updating and drawing of the one list under test.
class SceneListTest : public playtest::PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        FONT_STORY = &mSceneFont;
        WriteLayout({{"t0", "Hello"}, {"t1", "World"}});
        // The scene files ask for these pictures with a .png ending, and the loader finds the .tga
        // files all the same.
        WritePicture("data\\story\\pic.tga", 20, 10);
        WritePicture("data\\story\\strip.tga", 20, 40);  // four frames of 20 x 10
        // The generator is global, so without this the values would depend on which tests ran
        // earlier.
        gRandomSeed.state = kRandomSeedStart;
    }
    void TearDown() override
    {
        // The list goes first, while the base fixture is still set up.
        ClearSceneList(mList);
        PlayTest::TearDown();
    }

    // The base is the path without its number: "DATA\\STORY\\two" loads two_0.ini, then two_1.ini,
    // and so on up to the first number that has no file. The tests write the files under a
    // lower-case path, so the lookup must ignore case.
    void Load(const char* base) { LoadSceneList(mList, base); }
    // One update moves the time on by 10 ms, so Update(249) reaches 2490.
    void Update(int times)
    {
        for (int i = 0; i < times; ++i)
            UpdateSceneList(mList);
    }
    // Both records are emptied first, so the checks after a draw see that draw alone and can count
    // on fixed indexes in mCalls.
    void Draw()
    {
        mScreen.mCalls.clear();
        mScreen.mPictures.clear();
        DrawSceneList(mList, &mSceneGraphics);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const std::string& call : mScreen.mCalls) {
            if (call.rfind("Text ", 0) == 0)
                texts.push_back(call);
        }
        return texts;
    }
    // The first letter of each call: P(icture), B(ar), T(ext).
    std::string CallKinds() const
    {
        // Calls of other kinds are passed over, so the result shows only how pictures, bars and
        // texts follow each other.
        std::string kinds;
        for (const std::string& call : mScreen.mCalls) {
            if (call.rfind("BltTransformed", 0) == 0)
                kinds += 'P';
            else if (call.rfind("FillRect", 0) == 0)
                kinds += 'B';
            else if (call.rfind("Text ", 0) == 0)
                kinds += 'T';
        }
        return kinds;
    }
    // A picture with a text from 0 to finish at (x, y).
    static void PictureScene(const std::string& path, int32_t finish, int32_t nextSceneTime, float x, float y,
                             const char* text)
    {
        fixtures::IniWriter ini;
        ini.Section("main").Key("next_scene_time", nextSceneTime);
        // Both keys are the same, so the picture stands still, and the section's finish time
        // becomes the length of the scene. The text is a layout name, not the words shown: "t0"
        // draws "Hello".
        Section(ini, "pic", 0, finish, Key{.x = x, .y = y}, Key{.x = x, .y = y})
            .Key("image", "data\\story\\pic.png")
            .Key("font", "FONT_STORY")
            .Key("text", text)
            .Key("text_sx", 200.0f)
            .Key("text_sy", 40.0f);
        WriteIni(ini, path);
    }

    // Declared before the graphics and the font, which both take its address, so it is built
    // before them and destroyed after them.
    SceneTarget mScreen;
    Zest::Graphics mSceneGraphics{&mScreen};
    playtest::LoggingFont mSceneFont{&mScreen.mCalls};
    SceneList mList;
};

TEST_F(SceneListTest, TheNextSceneStartsItsNextSceneTimeBeforeTheEndAndBothAreDrawn)
{
    PictureScene("data\\story\\two_0.ini", 3000, 500, 100, 200, "t0");
    PictureScene("data\\story\\two_1.ini", 1000, 0, 300, 250, "t1");
    Load("DATA\\STORY\\two");
    ASSERT_EQ(mList.scenes.size(), 2u);
    EXPECT_EQ(mList.scenes[0]->duration, 3000u);
    EXPECT_EQ(mList.scenes[0]->nextSceneTime, 500u);
    EXPECT_TRUE(mList.scenes[0]->active);
    EXPECT_FALSE(mList.scenes[1]->active);
    EXPECT_FALSE(mList.finished);

    // 249 x 10 = 2490, one step short of the handover at 2500.
    Update(249);
    EXPECT_EQ(mList.scenes[0]->timer, 2490u);
    EXPECT_FALSE(mList.scenes[1]->active);
    Draw();
    EXPECT_EQ(CallKinds(), "PBBT");

    Update(1);  // 2500 = 3000 - 500
    // Done means that the scene has handed over, not that it has stopped: its timer runs on and it
    // is still drawn below.
    EXPECT_TRUE(mList.scenes[0]->done);
    EXPECT_TRUE(mList.scenes[1]->active);
    EXPECT_EQ(mList.current, 1u);
    EXPECT_EQ(mList.timer, 2500u);

    // Both scenes for the last 500 ms of the first: pictures of every scene,
    // then the bars, then the texts of every scene.
    Update(50);
    EXPECT_EQ(mList.scenes[0]->timer, 3000u);
    // The second scene became active at 0 without moving in that same update, so 50 further
    // updates bring it to exactly 500.
    EXPECT_EQ(mList.scenes[1]->timer, 500u);
    Draw();
    EXPECT_EQ(CallKinds(), "PPBBTT");
    ASSERT_EQ(mScreen.mPictures.size(), 2u);
    EXPECT_FLOAT_EQ(mScreen.mPictures[0].x, 110.0f);  // 100 + 20 / 2
    EXPECT_FLOAT_EQ(mScreen.mPictures[1].x, 310.0f);
    // Calls 0 and 1 are the two pictures. Each bar is 150 high, and the lower one starts at 600 -
    // 150 = 450.
    EXPECT_EQ(mScreen.mCalls[2], "FillRect 0,0,800,150 ff000000 m0");
    EXPECT_EQ(mScreen.mCalls[3], "FillRect 0,450,800,150 ff000000 m0");
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("\"Hello\""), std::string::npos);
    EXPECT_NE(texts[1].find("\"World\""), std::string::npos);

    // The first scene stays active past its end, its object outside its span.
    Update(1);
    EXPECT_TRUE(mList.scenes[0]->active);
    Draw();
    EXPECT_EQ(CallKinds(), "PBBT");

    // The second scene stood at 510, and 49 x 10 brings it to 1000. Its next scene time is 0, so
    // the handover falls on its very end, and with no scene left the list is finished.
    Update(49);  // the second scene at 1000: the last one hands over
    EXPECT_TRUE(mList.finished);
    EXPECT_TRUE(mList.scenes[1]->done);
    // Drawing must leave tinting switched off on the graphics it was given, or later draws through
    // them would be coloured.
    EXPECT_FALSE(mSceneGraphics.GetTintImages());
}

TEST_F(SceneListTest, ALinearKeyIsHalfWayAtMidSpanAndTheObjectOnlyShowsInItsSpan)
{
    fixtures::IniWriter ini;
    ini.Section("main").Key("next_scene_time", 0);
    Section(ini, "strip", 1000, 2000, Key{.x = 100, .y = 200, .scale = 1, .alpha = 0, .frame = 0},
            Key{.x = 300, .y = 400, .scale = 3, .alpha = 200, .frame = 2})
        .Key("image", "data\\story\\strip.png")
        .Key("max_frame", 4);
    WriteIni(ini, "data\\story\\half_0.ini");
    Load("DATA\\STORY\\half");
    ASSERT_EQ(mList.scenes.size(), 1u);
    const SceneObject& strip = *mList.scenes[0]->objects[0];
    // The picture is 20 x 40 and max_frame is 4, so the frames are stacked downwards and each is
    // 40 / 4 = 10 high.
    EXPECT_EQ(strip.frames, 4);
    EXPECT_EQ(strip.frameWidth, 20);
    EXPECT_EQ(strip.frameHeight, 10);
    // Unlocked: the slide screens purge their pictures when they go.
    ASSERT_NE(CacheEntryOf(strip.image), nullptr);
    EXPECT_EQ(CacheEntryOf(strip.image)->lock, 0);

    // Just before the span opens at 1000, nothing may be drawn.
    Update(99);  // 990
    Draw();
    EXPECT_TRUE(mScreen.mPictures.empty());

    Update(51);  // 1500
    Draw();
    ASSERT_EQ(mScreen.mPictures.size(), 1u);
    const PictureDraw& d = mScreen.mPictures[0];
    // The offset is half the unscaled frame even at scale 2, since the matrix scales the picture
    // about its centre.
    EXPECT_FLOAT_EQ(d.x, 210.0f);  // x 200, plus half the frame width
    EXPECT_FLOAT_EQ(d.y, 305.0f);  // y 300, plus half the frame height
    EXPECT_FLOAT_EQ(d.m[0], 2.0f);
    EXPECT_FLOAT_EQ(d.m[4], 2.0f);
    EXPECT_EQ(d.source, Zest::Rect(0, 10, 20, 10));  // frame 1
    EXPECT_EQ(d.argb, 0x64ffffffu);                   // alpha 100

    Update(50);  // 2000: the last moment of the span
    Draw();
    ASSERT_EQ(mScreen.mPictures.size(), 1u);
    EXPECT_FLOAT_EQ(mScreen.mPictures[0].x, 310.0f);
    EXPECT_EQ(mScreen.mPictures[0].source, Zest::Rect(0, 20, 20, 10));

    Update(1);  // 2010
    Draw();
    EXPECT_TRUE(mScreen.mPictures.empty());
}

// Names are matched exactly, so "Sin" is not "sin" and falls back to linear, as an empty name
// does.
TEST_F(SceneListTest, KeyTypesByNameWithAnythingElseLinear)
{
    const struct {
        const char* name;
        int32_t type;
        // The frame column follows from this share of 4 frames: sin gives 0.383 x 4 = 1.53,
        // rounded to 2, cos gives 0.076 x 4 = 0.30, rounded to 0, and tan gives 0.146 x 4 = 0.59,
        // rounded to 1.
        float eased;  // the share of the way at a quarter of the span
        int32_t frame;  // of 0 to 4, rounded
    } cases[] = {
        {"linear", SceneKeyLinear, 0.25f, 1},
        {"", SceneKeyLinear, 0.25f, 1},
        {"Sin", SceneKeyLinear, 0.25f, 1},
        {"sin", SceneKeySin, std::sin(kScenePi / 8), 2},
        {"cos", SceneKeyCos, 1 - std::cos(kScenePi / 8), 0},
        {"tan", SceneKeyTan, (1 - std::sin(kScenePi / 4)) / 2, 1},
    };
    fixtures::IniWriter ini;
    ini.Section("main");
    for (const auto& c : cases) {
        // Only the start key names a type, so it is the start key that picks the curve for the
        // whole span. "o_Sin" and "o_sin" must also stay two sections, or the object count below
        // would be one short.
        Section(ini, std::string("o_") + c.name, 0, 1000,
                Key{.x = 0, .y = 40, .angle = 0, .scale = 1, .alpha = 0, .frame = 0, .type = c.name},
                Key{.x = 100, .y = 40, .angle = 180, .scale = 5, .alpha = 200, .frame = 4});
    }
    WriteIni(ini, "data\\story\\types_0.ini");
    Load("DATA\\STORY\\types");
    ASSERT_EQ(mList.scenes.size(), 1u);
    ASSERT_EQ(mList.scenes[0]->objects.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const SceneObject& o = *mList.scenes[0]->objects[i];
        EXPECT_EQ(o.startKey.type, c.type);
        EXPECT_FLOAT_EQ(o.endKey.angle, kScenePi);  // degrees to radians
        SceneKey out;
        // The end key is passed before the start key. Swapping them would run the movement
        // backwards.
        InterpolateSceneKey(o.endKey, o.startKey, out, 0.25f, gRandomSeed);
        EXPECT_NEAR(out.x, 100 * c.eased, 1e-4);
        EXPECT_FLOAT_EQ(out.y, 40.0f);
        EXPECT_NEAR(out.angle, kScenePi * c.eased, 1e-5);
        EXPECT_NEAR(out.scale, 1 + 4 * c.eased, 1e-5);
        EXPECT_NEAR(out.alpha, 200 * c.eased, 1e-3);
        EXPECT_EQ(out.frame, c.frame);
        // Every type but the impulse reaches the end key at the end.
        InterpolateSceneKey(o.endKey, o.startKey, out, 1.0f, gRandomSeed);
        EXPECT_NEAR(out.x, 100.0f, 1e-4);
        EXPECT_EQ(out.frame, 4);
    }
}

TEST_F(SceneListTest, AnImpulseKeyHoldsItsStartValuesForTheWholeSpan)
{
    fixtures::IniWriter ini;
    ini.Section("main");
    const Key start{.x = 100, .y = 200, .angle = 90, .scale = 2, .alpha = 100, .frame = 1, .type = "impulse"};
    // The end key differs in every value that is checked below, so any blending towards it would
    // show.
    Section(ini, "still", 0, 1000, start, Key{.x = 500, .y = 500, .scale = 4, .alpha = 255, .frame = 3})
        .Key("image", "data\\story\\strip.png")
        .Key("max_frame", 4);
    Key shaking = start;
    shaking.noiseX = 64;
    shaking.noiseY = 32;
    // The large noise on the end key must have no effect: the shake is taken from the start key's
    // 64 and 32.
    Section(ini, "shaking", 0, 1000, shaking, Key{.x = 500, .y = 500, .noiseX = 1000, .noiseY = 1000});
    WriteIni(ini, "data\\story\\impulse_0.ini");
    Load("DATA\\STORY\\impulse");
    ASSERT_EQ(mList.scenes[0]->objects.size(), 2u);
    const SceneObject& still = *mList.scenes[0]->objects[0];
    const SceneObject& shake = *mList.scenes[0]->objects[1];

    for (float t : {0.0f, 0.5f, 0.99f, 1.0f}) {
        SCOPED_TRACE(t);
        SceneKey out;
        InterpolateSceneKey(still.endKey, still.startKey, out, t, gRandomSeed);
        EXPECT_FLOAT_EQ(out.x, 100.0f);
        EXPECT_FLOAT_EQ(out.y, 200.0f);
        EXPECT_FLOAT_EQ(out.angle, kScenePi / 2);
        EXPECT_FLOAT_EQ(out.scale, 2.0f);
        EXPECT_FLOAT_EQ(out.alpha, 100.0f);
        EXPECT_EQ(out.frame, 1);

        // The start key's noise shakes it, two values of the generator it
        // is given each time.
        cRandomSeed copy = gRandomSeed;
        const float r1 = static_cast<float>(copy.NextSigned());
        const float r2 = static_cast<float>(copy.NextSigned());
        InterpolateSceneKey(shake.endKey, shake.startKey, out, t, gRandomSeed);
        // The values are signed 16-bit, so dividing by 32768 keeps the shake within 64 pixels in x
        // and 32 in y. The first value goes to x and the second to y.
        EXPECT_FLOAT_EQ(out.x, 100.0f + r1 * 64.0f / 32768.0f);
        EXPECT_FLOAT_EQ(out.y, 200.0f + r2 * 32.0f / 32768.0f);
        // Equal states show that exactly two values were taken.
        EXPECT_EQ(gRandomSeed.state, copy.state);
    }

    // Drawing shakes the pictures with the drawing's own noise: the game
    // generator, which the updates roll with, stays where it was however
    // many frames are drawn.
    Update(70);
    // Read after the updates, so that any change from here on can only come from the draw.
    const uint32_t updated = gRandomSeed.state;
    const uint32_t noise = gDrawNoise.state;
    Draw();
    EXPECT_EQ(gRandomSeed.state, updated);
    EXPECT_NE(gDrawNoise.state, noise);
    // The shaking object has no image, so the still one is the only picture.
    ASSERT_EQ(mScreen.mPictures.size(), 1u);
    EXPECT_FLOAT_EQ(mScreen.mPictures[0].x, 110.0f);
    EXPECT_FLOAT_EQ(mScreen.mPictures[0].y, 205.0f);
    EXPECT_EQ(mScreen.mPictures[0].source, Zest::Rect(0, 10, 20, 10));
    EXPECT_EQ(mScreen.mPictures[0].argb, 0x64ffffffu);
}

TEST_F(SceneListTest, TheShakeIsTheGeneratorsHighHalfAsASignedValue)
{
    // From the generator's start: 0x40115cf6 then 0xf385dfe1, so the second
    // value is negative (-3195), where a 15-bit mask would give 29573.
    gRandomSeed.state = kRandomSeedStart;
    SceneKey start;
    start.x = 10;
    start.y = 20;
    // A noise of 32768 cancels the division by 32768, so the raw signed value is added to the
    // position unchanged.
    start.noiseX = 32768;
    start.noiseY = 32768;
    SceneKey end = start;
    end.x = 30;
    SceneKey out;
    InterpolateSceneKey(end, start, out, 0.5f, gRandomSeed);
    // Halfway from 10 to 30 is 20, and the high half 0x4011 is 16401. The shake is added on top of
    // the interpolated position, not in place of it.
    EXPECT_FLOAT_EQ(out.x, 20.0f + 16401.0f);
    EXPECT_FLOAT_EQ(out.y, 20.0f - 3195.0f);
    EXPECT_EQ(gRandomSeed.state, 0xf385dfe1u);
}

TEST_F(SceneListTest, AMissingStartScaleIsInvisibleAtTheStart)
{
    fixtures::IniWriter ini;
    ini.Section("main");
    Key noScale{.x = 100, .y = 100};
    noScale.writeScale = false;
    Section(ini, "grow", 0, 1000, noScale, Key{.x = 100, .y = 100, .scale = 1})
        .Key("image", "data\\story\\pic.png");
    WriteIni(ini, "data\\story\\grow_0.ini");
    Load("DATA\\STORY\\grow");
    // The loader's value for a missing scale is 0, unlike the default of 1 in Key.
    EXPECT_EQ(mList.scenes[0]->objects[0]->startKey.scale, 0.0f);

    Draw();
    ASSERT_EQ(mScreen.mPictures.size(), 1u);
    // The picture is still drawn, but a scale of 0 makes its whole matrix zero, so nothing of it
    // can be seen.
    for (float v : mScreen.mPictures[0].m)
        EXPECT_EQ(v, 0.0f);

    // At 1000, the last moment of the span, the end key's scale of 1 is reached in full.
    Update(100);
    Draw();
    ASSERT_EQ(mScreen.mPictures.size(), 1u);
    EXPECT_FLOAT_EQ(mScreen.mPictures[0].m[0], 1.0f);
    EXPECT_FLOAT_EQ(mScreen.mPictures[0].m[4], 1.0f);
}

TEST_F(SceneListTest, TheCameraScaleMovesAndZoomsPicturesButNotTexts)
{
    const struct {
        const char* base;
        float scale;
        // The pan is taken off before the zoom, so it grows with the scale: in cam_c the 50 moves
        // the picture by 50 x 2 = 100, from -180 to -280.
        float x;  // camera pan
        float pictureX, pictureY, matrixScale;
    } cases[] = {
        // (100 - 400 + 10) x scale + 400 and (100 - 300 + 5) x scale + 300
        {"cam_a", 1, 0, 110, 105, 1},
        {"cam_b", 2, 0, -180, -90, 2},
        {"cam_c", 2, 50, -280, -90, 2},
    };
    std::vector<std::string> firstTexts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        fixtures::IniWriter ini;
        ini.Section("main");
        const Key camera{.x = c.x, .scale = c.scale, .alpha = 255};
        // A section whose name begins with "camera" is kept among the scene's cameras and does not
        // count as an object.
        Section(ini, "camera", 0, 1000, camera, camera);
        Section(ini, "pic", 0, 1000, Key{.x = 100, .y = 100}, Key{.x = 100, .y = 100})
            .Key("image", "data\\story\\pic.png")
            .Key("font", "FONT_STORY")
            .Key("text", "t0")
            .Key("text_x", 20.0f)
            .Key("text_y", 10.0f)
            .Key("text_sx", 200.0f)
            .Key("text_sy", 40.0f);
        WriteIni(ini, std::string("data\\story\\") + c.base + "_0.ini");
        Load((std::string("DATA\\STORY\\") + c.base).c_str());
        ASSERT_EQ(mList.scenes[0]->cameras.size(), 1u);
        ASSERT_EQ(mList.scenes[0]->objects.size(), 1u);
        EXPECT_FLOAT_EQ(mList.scenes[0]->camera.scale, c.scale);  // set at load from the span at 0

        Update(10);
        Draw();
        ASSERT_EQ(mScreen.mPictures.size(), 1u);
        EXPECT_FLOAT_EQ(mScreen.mPictures[0].x, c.pictureX);
        EXPECT_FLOAT_EQ(mScreen.mPictures[0].y, c.pictureY);
        EXPECT_FLOAT_EQ(mScreen.mPictures[0].m[0], c.matrixScale);
        EXPECT_FLOAT_EQ(mScreen.mPictures[0].m[4], c.matrixScale);
        const std::vector<std::string> texts = Texts();
        ASSERT_EQ(texts.size(), 1u);
        // The first case has neither zoom nor pan, so its text serves as the reference for the
        // other two.
        if (firstTexts.empty())
            firstTexts = texts;
        EXPECT_EQ(texts, firstTexts);
        // Each case then loads into an empty list, and scenes[0] is the scene of that case.
        ClearSceneList(mList);
    }
}

TEST_F(SceneListTest, TheCameraFollowsTheFirstSegmentContainingTheTimeAndItsAlphaFadesAll)
{
    fixtures::IniWriter ini;
    ini.Section("main");
    Section(ini, "camera_a", 0, 1000, Key{.x = 0, .alpha = 255}, Key{.x = 100, .alpha = 0});
    Section(ini, "camera_b", 500, 2000, Key{.x = 900, .alpha = 255}, Key{.x = 900, .alpha = 255});
    // Names beginning with "main" are not objects. If this one counted, the scene would last 9000
    // instead of 2000.
    Section(ini, "main_extra", 0, 9000, Key{}, Key{});  // skipped
    Section(ini, "pic", 0, 2000, Key{.x = 400, .y = 300}, Key{.x = 400, .y = 300})
        .Key("image", "data\\story\\pic.png");
    WriteIni(ini, "data\\story\\pan_0.ini");
    Load("DATA\\STORY\\pan");
    const StoryScene& scene = *mList.scenes[0];
    EXPECT_EQ(scene.cameras.size(), 2u);
    EXPECT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.duration, 2000u);

    Update(75);  // 750: both segments hold the time, the first in the file wins
    EXPECT_FLOAT_EQ(scene.camera.x, 75.0f);
    // Three quarters of the way from 255 to 0 leaves 255 x 0.25 = 63.75. The picture's own alpha
    // is 255, so this fades it alone.
    EXPECT_FLOAT_EQ(scene.camera.alpha, 63.75f);
    Draw();
    ASSERT_EQ(mScreen.mPictures.size(), 1u);
    EXPECT_FLOAT_EQ(mScreen.mPictures[0].x, 335.0f);  // 400 - 75 + 10
    EXPECT_EQ(mScreen.mPictures[0].argb, 0x40ffffffu);  // 63.75 rounds to 64

    Update(50);  // 1250: only the second
    EXPECT_FLOAT_EQ(scene.camera.x, 900.0f);
}

TEST_F(SceneListTest, TheFirstFileMissingFinishesTheListAtOnce)
{
    PictureScene("data\\story\\gap_1.ini", 1000, 0, 0, 0, "t0");  // never reached
    Load("DATA\\STORY\\gap");
    // Loading stops at the first missing number, so gap_1.ini is not looked at even though it
    // exists.
    EXPECT_TRUE(mList.scenes.empty());
    EXPECT_TRUE(mList.finished);
    EXPECT_FALSE(mList.paused);
    // Updating and skipping must both cope with a list that has no scenes.
    Update(3);
    SkipScene(mList);
    EXPECT_TRUE(mList.finished);
    Draw();
    // The bars belong to the list rather than to a scene, so they appear even when there is
    // nothing else to draw.
    EXPECT_EQ(CallKinds(), "BB");
}

TEST_F(SceneListTest, APausedListStandsStillAndASkipHandsOverAtOnce)
{
    PictureScene("data\\story\\skip_0.ini", 3000, 0, 0, 0, "t0");
    PictureScene("data\\story\\skip_1.ini", 3000, 0, 0, 0, "t1");
    Load("DATA\\STORY\\skip");
    mList.paused = true;
    Update(5);
    // A pause holds the list's own timer as well as those of the scenes.
    EXPECT_EQ(mList.timer, 0u);
    EXPECT_EQ(mList.scenes[0]->timer, 0u);
    mList.paused = false;

    // The skip takes effect in the call itself, with no update in between.
    SkipScene(mList);
    EXPECT_TRUE(mList.scenes[0]->done);
    EXPECT_TRUE(mList.scenes[1]->active);
    EXPECT_FALSE(mList.finished);
    SkipScene(mList);
    EXPECT_TRUE(mList.finished);
    SkipScene(mList);  // nothing left
    // Once the list is finished, current equals the number of scenes, and further skips must not
    // push it beyond that.
    EXPECT_EQ(mList.current, 2u);
}

TEST_F(SceneListTest, AnEmptySpanIsAtItsEndRatherThanDividingByZero)
{
    const struct {
        uint32_t time, start, finish;
        float t;
    } cases[] = {
        {500, 500, 500, 1.0f}, {0, 0, 0, 1.0f}, {750, 500, 1000, 0.5f}, {500, 500, 1000, 0.0f},
    };
    // For an ordinary span the share is (750 - 500) / (1000 - 500) = 0.5. When start and finish
    // are equal the divisor would be 0, and the result is 1 instead.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SceneSpanFraction(c.time, c.start, c.finish), c.t) << c.start << ".." << c.finish;

    fixtures::IniWriter ini;
    ini.Section("main");
    Section(ini, "camera", 20, 20, Key{.x = 0}, Key{.x = 40});
    Section(ini, "flash", 20, 20, Key{.x = 0, .y = 0, .alpha = 0}, Key{.x = 200, .y = 100, .alpha = 255})
        .Key("image", "data\\story\\pic.png");
    WriteIni(ini, "data\\story\\empty_0.ini");
    Load("DATA\\STORY\\empty");
    // At 10 the span has not begun, so the flash stays hidden.
    Update(1);
    Draw();
    EXPECT_TRUE(mScreen.mPictures.empty());
    // At 20 both spans open and close at once. The share is 1, so camera and picture take their
    // end keys, and the flash shows for this single moment.
    Update(1);  // 20
    EXPECT_FLOAT_EQ(mList.scenes[0]->camera.x, 40.0f);
    Draw();
    ASSERT_EQ(mScreen.mPictures.size(), 1u);
    EXPECT_FLOAT_EQ(mScreen.mPictures[0].x, 170.0f);  // 200 - 40 + 10
    EXPECT_FLOAT_EQ(mScreen.mPictures[0].y, 105.0f);
    EXPECT_EQ(mScreen.mPictures[0].argb, 0xffffffffu);
}

// Frames past the end wrap round, so 5 of 4 frames is frame 1 at y 10. Negative ones do not wrap:
// -1 and -6 both give frame 0.
TEST_F(SceneListTest, ANegativeFrameSelectsTheFirstFrame)
{
    const struct {
        int32_t frame;
        int32_t sourceY;
    } cases[] = {{0, 0}, {3, 30}, {5, 10}, {-1, 0}, {-3, 0}, {-4, 0}, {-6, 0}};
    fixtures::IniWriter ini;
    ini.Section("main");
    for (const auto& c : cases) {
        // Both keys hold the same frame, so interpolation leaves it alone and a draw at time 0 is
        // enough.
        Section(ini, "f" + std::to_string(c.frame), 0, 1000, Key{.frame = c.frame}, Key{.frame = c.frame})
            .Key("image", "data\\story\\strip.png")
            .Key("max_frame", 4);
    }
    WriteIni(ini, "data\\story\\frames_0.ini");
    Load("DATA\\STORY\\frames");
    Draw();
    ASSERT_EQ(mScreen.mPictures.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(mScreen.mPictures[i].source, Zest::Rect(0, cases[i].sourceY, 20, 10)) << cases[i].frame;
}

TEST_F(SceneListTest, ANextSceneTimeBeyondTheDurationStartsTheNextSceneAtOnce)
{
    PictureScene("data\\story\\early_0.ini", 1000, 5000, 0, 0, "t0");
    PictureScene("data\\story\\early_1.ini", 1000, 1000, 0, 0, "t1");  // equal: at once too
    PictureScene("data\\story\\early_2.ini", 1000, 0, 0, 0, "t1");
    Load("DATA\\STORY\\early");
    ASSERT_EQ(mList.scenes.size(), 3u);
    // The handover happens in the first update, not during loading, and each update here hands
    // over one scene only.
    Update(1);
    EXPECT_TRUE(mList.scenes[0]->done);
    EXPECT_TRUE(mList.scenes[1]->active);
    Update(1);
    EXPECT_TRUE(mList.scenes[1]->done);
    EXPECT_TRUE(mList.scenes[2]->active);
    EXPECT_EQ(mList.current, 2u);
    Update(1);
    // The last scene has a next scene time of 0, so it must run its full 1000 and is not done
    // after one step.
    EXPECT_FALSE(mList.scenes[2]->done);
    EXPECT_FALSE(mList.finished);
}

} // namespace
