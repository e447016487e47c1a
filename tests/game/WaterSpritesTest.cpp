/*
 * Checks four animated layout sprites, water, caustic, wave and skew, against positions and
 * colours worked out by hand. Make builds a sprite through the layout factory, applies its keys,
 * hands it the test's images and then runs its loading step, since loading builds meshes and
 * masked copies from those images. Tests call Update a number of times and draw into a Screen,
 * which records both call texts and raw numbers. Start phases come from the global gRandomSeed, so
 * tests that compare them set its state first and replay the same draws.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/ui/LytFactory.h"
#include "game/ui/WaterSprites.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "tests/game/LytSpriteFixture.h"
#include "tests/media/RecordingImage.h"
#include "tools/LytWriter.h"
#include "world/RandomSeed.h"
#include "world/water/WaveMesh.h"

namespace {

using Props = std::vector<std::pair<std::string, std::string>>;
using Zest::sSpriteCaustic;
using Zest::sSpriteSkew;
using Zest::sSpriteWater;
using Zest::sSpriteWave;

constexpr float kWaterPi = 3.14159265358979f;

// The recording target, which also keeps the numbers of the texture draws
// and the vertices of the triangle batches.
class Screen : public testsupport::RecordingImage {
public:
    Screen() : RecordingImage(200, 200) {}

    // Holds either kind of texture draw: second is the texture of a dual draw and stays null for a
    // stretched one. rect is x, y, width, height; range is the left, top, right and bottom texture
    // coordinate.
    struct UVCall {
        Zest::Image* image = nullptr;
        Zest::Image* second = nullptr;
        float rect[4] = {0, 0, 0, 0};
        float range[4] = {0, 0, 0, 0};
        Zest::Color color;
        Zest::DrawMode mode = 0;
    };
    struct TriangleCall {
        Zest::Image* image = nullptr;
        std::vector<Zest::TriVertex> vertices;
        Zest::Color color;
        Zest::DrawMode mode = 0;
    };

    void BltDualTexture(Zest::Image* src, float x, float y, float w, float h, const Zest::Rect& s,
                        const Zest::Color& color, Zest::DrawMode mode, Zest::Image* second, float l, float t, float r,
                        float b, int32_t flag) override
    {
        // The base records the call as text first, so mCalls stays complete and the numbers are
        // kept on top of it.
        RecordingImage::BltDualTexture(src, x, y, w, h, s, color, mode, second, l, t, r, b, flag);
        mUV.push_back(UVCall{src, second, {x, y, w, h}, {l, t, r, b}, color, mode});
    }
    void StretchBltUV(Zest::Image* src, float x, float y, float w, float h, const Zest::Color& color,
                      Zest::DrawMode mode, bool bilinear, float l, float t, float r, float b) override
    {
        RecordingImage::StretchBltUV(src, x, y, w, h, color, mode, bilinear, l, t, r, b);
        mUV.push_back(UVCall{src, nullptr, {x, y, w, h}, {l, t, r, b}, color, mode});
    }
    void BltTriangles(Zest::Image* src, const Zest::TriVertex* triangles, int32_t count, const Zest::Rect& clip,
                      const Zest::Color& color, Zest::DrawMode mode, float ox, float oy, bool bilinear) override
    {
        RecordingImage::BltTriangles(src, triangles, count, clip, color, mode, ox, oy, bilinear);
        // The vertices are copied, three per triangle, because the caller's array may change or
        // end after the call.
        mTriangles.push_back(TriangleCall{src, std::vector<Zest::TriVertex>(triangles, triangles + count * 3), color,
                                          mode});
    }

    std::vector<UVCall> mUV;
    std::vector<TriangleCall> mTriangles;
};

// A software picture whose every pixel is the given word.
std::unique_ptr<Zest::MemoryImage> SolidPicture(int32_t width, int32_t height, uint32_t pixel)
{
    auto image = std::make_unique<Zest::MemoryImage>(nullptr);
    image->Create(width, height);
    uint32_t* bits = image->GetBits();
    for (int32_t i = 0; i < width * height; ++i)
        bits[i] = pixel;
    // Tells the image that its pixels were written directly, so that anything it derived from them
    // is refreshed.
    image->OnBitsChanged();
    return image;
}

// An object made by the factory as the layout reader makes it. The images
// a test hands over stand for the ones the keys would name; the sprite's
// own loading then runs as the reader runs it.
template <class T>
std::unique_ptr<T> Make(uint32_t subtype, Props props, Zest::Image* image,
                        void (*beforeLoad)(T*, void*) = nullptr, void* context = nullptr)
{
    // The type is 3 for the sprites made here and the subtype picks the class. The keys are
    // applied in list order, so a later key can override an earlier one.
    sObject* object = CreateLytObject(3, subtype);
    object->mType = 3;
    object->mSubtype = static_cast<int32_t>(subtype);
    object->mProperties = std::move(props);
    ApplyLytProperties(object);
    auto* sprite = dynamic_cast<T*>(object);
    EXPECT_NE(sprite, nullptr);
    // The images have to be in place before OnLoaded, which reads them: water makes its masked
    // copy there, and the meshes are set up with the picture. The caller keeps ownership of the
    // images and must let them outlive the sprite.
    sprite->mImage = image;
    if (beforeLoad != nullptr)
        beforeLoad(sprite, context);
    object->OnLoaded();
    return std::unique_ptr<T>(sprite);
}

Props AreaProps(int x, int y, int w, int h)
{
    return {{"_intX", std::to_string(x)}, {"_intY", std::to_string(y)}, {"_intWidth", std::to_string(w)},
            {"_intHeight", std::to_string(h)}};
}

// The keys of b go behind those of a, which keeps the order in which they are applied. The left
// list is taken by value, so the caller's copy is unchanged.
Props operator+(Props a, const Props& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pins the subtype numbers to their classes, since Make and the layout files choose a sprite by
// number alone.
TEST(WaterSpritesTest, TheFactoryMakesTheFourKinds)
{
    std::unique_ptr<sObject> water(CreateLytObject(3, 4));
    std::unique_ptr<sObject> caustic(CreateLytObject(3, 8));
    std::unique_ptr<sObject> wave(CreateLytObject(3, 9));
    std::unique_ptr<sObject> skew(CreateLytObject(3, 10));
    EXPECT_NE(dynamic_cast<sSpriteWater*>(water.get()), nullptr);
    EXPECT_NE(dynamic_cast<sSpriteCaustic*>(caustic.get()), nullptr);
    EXPECT_NE(dynamic_cast<sSpriteWave*>(wave.get()), nullptr);
    EXPECT_NE(dynamic_cast<sSpriteSkew*>(skew.get()), nullptr);
    // The main menu finds the push through the mouse interface.
    EXPECT_NE(dynamic_cast<sMenuMouseSprite*>(skew.get()), nullptr);
}

// --- water ---------------------------------------------------------------------------------

struct WaterImages {
    Zest::Image* mask = nullptr;
    Zest::Image* texture = nullptr;
};

// Passed to Make as its beforeLoad step. The context is a plain pointer, so it must really be a
// WaterImages.
void GiveWaterImages(sSpriteWater* water, void* context)
{
    auto* images = static_cast<WaterImages*>(context);
    water->mMask = images->mask;
    water->mTexture = images->texture;
}

// The area matches the 40 by 20 picture that most water tests use, so the picture is drawn
// unscaled at 10, 20. The address of the local images is fine to pass, as Make uses it before it
// returns.
std::unique_ptr<sSpriteWater> Water(Props props, Zest::Image* image, WaterImages images)
{
    return Make<sSpriteWater>(4, AreaProps(10, 20, 40, 20) + props, image, GiveWaterImages, &images);
}

// The colour number has red in its lowest byte: 0x123456 gives red 0x56, green 0x34 and blue 0x12,
// and so ARGB 0xFF563412. Setting it also sets the alpha to opaque, so the 77 given before it is
// lost; an alpha key has to follow the colour to count. The angle is given in degrees and kept in
// radians.
TEST(WaterSpritesTest, WaterReadsItsKeys)
{
    auto picture = SolidPicture(40, 20, 0xFF808080u);
    auto texture = SolidPicture(20, 10, 0xFF0000FFu);
    auto water = Water({{"_floatTexScaleX", "1.5"},
                        {"_floatTexScaleY", "2"},
                        {"_intVelocity", "300"},
                        {"_intAlphaColor", "77"},
                        {"_colorItemWater", "1193046"},  // 0x123456: red 0x56, green 0x34, blue 0x12
                        {"_floatAngle", "45"}},
                       picture.get(), {nullptr, texture.get()});
    EXPECT_FLOAT_EQ(water->mTexScaleX, 1.5f);
    EXPECT_FLOAT_EQ(water->mTexScaleY, 2.0f);
    EXPECT_EQ(water->mVelocity, 300);
    // The colour that follows the alpha sets it back to opaque.
    EXPECT_EQ(water->mWaterColor.ToARGB(), 0xFF563412u);
    EXPECT_NEAR(water->mAngle, kWaterPi / 4, 1e-6);
    EXPECT_EQ(water->mCounter, 0);
    EXPECT_EQ(water->mMaskedImage, nullptr);  // no mask
}

// The range runs from A + du to 2A + du, and likewise with B and dv. du and dv are cos and sin of
// the angle times the distance travelled, whose whole turns are dropped: 150 updates at velocity
// 100 make 1.5, so du is 0.5. At 60 degrees 20 updates give 0.2 * 0.5 = 0.1 and 0.2 * 0.866 =
// 0.173. At 180 degrees the offset is negative.
TEST(WaterSpritesTest, WaterScrollsAlongItsAngle)
{
    // SolidPicture 40 x 20, texture 20 x 10, scale 1: A = 2, B = 2. The texture
    // travels one width every 100 updates along the angle.
    struct Case {
        const char* angle;
        int updates;
        float du;
        float dv;
    };
    const Case cases[] = {
        {"0", 0, 0.0f, 0.0f},      {"0", 25, 0.25f, 0.0f},   {"0", 150, 0.5f, 0.0f},
        {"90", 0, 0.0f, 0.0f},     {"90", 40, 0.0f, 0.4f},   {"90", 230, 0.0f, 0.3f},
        {"180", 30, -0.3f, 0.0f},  {"60", 20, 0.1f, 0.173205f},
    };
    auto picture = SolidPicture(40, 20, 0xFF808080u);
    auto texture = SolidPicture(20, 10, 0xFF0000FFu);
    auto mask = SolidPicture(40, 20, 0xFFFF0000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("angle ") + c.angle + " after " + std::to_string(c.updates));
        // Here the alpha key follows the colour key and so holds: red 255 with alpha 128 gives
        // 0x80FF0000.
        auto water = Water({{"_floatTexScaleX", "1"},
                            {"_floatTexScaleY", "1"},
                            {"_intVelocity", "100"},
                            {"_colorItemWater", "255"},
                            {"_intAlphaColor", "128"},
                            {"_floatAngle", c.angle}},
                           picture.get(), {mask.get(), texture.get()});
        for (int i = 0; i < c.updates; ++i)
            water->Update(0);
        Screen screen;
        Zest::Graphics g(&screen);
        water->Draw(&g);
        ASSERT_EQ(screen.mCalls.size(), 2u);
        // The picture first, plainly, then the texture through the mask in
        // the water colour.
        EXPECT_EQ(screen.mCalls[0], "Blt 10,20 src 0,0,40,20 ffffffff m0");
        ASSERT_EQ(screen.mUV.size(), 1u);
        const Screen::UVCall& call = screen.mUV[0];
        EXPECT_EQ(call.image, water->mMaskedImage.get());
        EXPECT_EQ(call.second, texture.get());
        EXPECT_EQ(call.color.ToARGB(), 0x80FF0000u);
        EXPECT_NEAR(call.range[0], 2 + c.du, 1e-4);
        EXPECT_NEAR(call.range[1], 2 + c.dv, 1e-4);
        EXPECT_NEAR(call.range[2], 4 + c.du, 1e-4);
        EXPECT_NEAR(call.range[3], 4 + c.dv, 1e-4);
        EXPECT_FALSE(g.GetTintImages());
    }
}

// The alpha is the mask's red byte: 0x40 in most pixels and 0xC0 in pixel 5, whose green and blue,
// 0x12 and 0x34, must not matter. Pixel 5 is the second one in the second row, so a copy that
// mixed up rows and columns would show.
TEST(WaterSpritesTest, TheMaskedCopyTakesItsAlphaFromAMaskOfTheSameSize)
{
    auto picture = SolidPicture(4, 2, 0xFF336699u);
    auto texture = SolidPicture(2, 2, 0xFFFFFFFFu);
    auto mask = SolidPicture(4, 2, 0xFF400000u);
    mask->GetBits()[5] = 0xFFC01234u;
    mask->OnBitsChanged();
    auto other = SolidPicture(3, 2, 0xFF400000u);

    // The picture drawn into a blank image of its size, as the copy is made.
    auto drawn = SolidPicture(4, 2, 0);
    {
        Zest::Graphics g(drawn.get());
        g.DrawImage(picture.get(), 0, 0);
    }
    // The colour is taken from an actual draw because blending may round by one step; comparing
    // with the source colour 0x336699 could fail for that reason alone.
    const uint32_t colour = drawn->GetBits()[0] & 0x00FFFFFFu;
    EXPECT_NEAR(static_cast<double>(colour & 0xFF), 0x99, 1);

    auto same = Water({{"_intVelocity", "10"}}, picture.get(), {mask.get(), texture.get()});
    ASSERT_NE(same->mMaskedImage, nullptr);
    auto* bits = dynamic_cast<Zest::MemoryImage*>(same->mMaskedImage.get())->GetBits();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bits[i], (i == 5 ? 0xC0000000u : 0x40000000u) | colour) << i;

    // A mask of another size: the copy keeps the picture's own alpha.
    auto sized = Water({{"_intVelocity", "10"}}, picture.get(), {other.get(), texture.get()});
    ASSERT_NE(sized->mMaskedImage, nullptr);
    EXPECT_EQ(sized->mMaskedImage->GetWidth(), 4);
    bits = dynamic_cast<Zest::MemoryImage*>(sized->mMaskedImage.get())->GetBits();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bits[i], 0xFF000000u | colour) << i;
}

TEST(WaterSpritesTest, WaterWithoutAMaskStretchesTheTextureOverThePicture)
{
    auto picture = SolidPicture(40, 20, 0xFF808080u);
    auto texture = SolidPicture(20, 10, 0xFF0000FFu);
    auto water = Water({{"_floatTexScaleX", "0.5"}, {"_floatTexScaleY", "3"}, {"_intVelocity", "50"}},
                       picture.get(), {nullptr, texture.get()});
    for (int i = 0; i < 10; ++i)
        water->Update(0);
    Screen screen;
    Zest::Graphics g(&screen);
    water->Draw(&g);
    ASSERT_EQ(screen.mUV.size(), 1u);
    const Screen::UVCall& call = screen.mUV[0];
    EXPECT_EQ(call.image, texture.get());
    EXPECT_EQ(call.second, nullptr);
    EXPECT_FLOAT_EQ(call.rect[0], 10);
    EXPECT_FLOAT_EQ(call.rect[1], 20);
    EXPECT_FLOAT_EQ(call.rect[2], 40);
    EXPECT_FLOAT_EQ(call.rect[3], 20);
    // A = 40 x 0.5 / 20 = 1, B = 20 x 3 / 10 = 6, du = 10 / 50.
    EXPECT_NEAR(call.range[0], 1.2f, 1e-5);
    EXPECT_NEAR(call.range[1], 6.0f, 1e-5);
    EXPECT_NEAR(call.range[2], 2.2f, 1e-5);
    EXPECT_NEAR(call.range[3], 12.0f, 1e-5);
    // The water colour defaults to opaque black.
    EXPECT_EQ(call.color.ToARGB(), 0xFF000000u);
}

// The texture's size and the velocity are both divisors. Without a picture or a texture, Update
// must leave the counter at 0 and Draw must do nothing. With velocity 0 the sprite is drawn with
// an offset of 0, so the range starts at A = 40 * 1 / 20 = 2.
TEST(WaterSpritesTest, WaterWithoutPictureTextureOrVelocity)
{
    auto picture = SolidPicture(40, 20, 0xFF808080u);
    auto texture = SolidPicture(20, 10, 0xFF0000FFu);
    struct Case {
        const char* name;
        Zest::Image* image;
        Zest::Image* texture;
        const char* velocity;
        bool draws;
    };
    const Case cases[] = {
        {"no picture", nullptr, texture.get(), "100", false},
        {"no texture", picture.get(), nullptr, "100", false},
        {"velocity 0", picture.get(), texture.get(), "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto water = Water({{"_intVelocity", c.velocity}, {"_floatTexScaleX", "1"}, {"_floatTexScaleY", "1"}},
                           c.image, {nullptr, c.texture});
        for (int i = 0; i < 30; ++i)
            water->Update(0);
        Screen screen;
        Zest::Graphics g(&screen);
        water->Draw(&g);
        if (!c.draws) {
            // Nothing to divide by: no draw and no travel.
            EXPECT_TRUE(screen.mCalls.empty());
            EXPECT_EQ(water->mCounter, 0);
            continue;
        }
        // The counter runs on, but the texture stands still.
        EXPECT_EQ(water->mCounter, 30);
        ASSERT_EQ(screen.mUV.size(), 1u);
        EXPECT_FLOAT_EQ(screen.mUV[0].range[0], 2.0f);
        EXPECT_FLOAT_EQ(screen.mUV[0].range[1], 2.0f);
    }
}

// --- caustic and wave ----------------------------------------------------------------------

// A vertex's sway: amplitude x sin((phase + clock) x pi / half period).
float Sway(float amplitude, int32_t phase, int32_t clock)
{
    // The sum is formed unsigned, so a large phase and clock wrap round instead of overflowing a
    // signed number. The half period is 2000: with phase + clock = 1000 the sine is 1 and the
    // vertex is moved by the full amplitude.
    return amplitude * std::sin(static_cast<float>(static_cast<uint32_t>(phase) + static_cast<uint32_t>(clock)) *
                                kWaterPi / 2000.0f);
}

// Two strips lie over the same area and run in opposite directions. The test replays the random
// phases with two reference meshes, then compares vertices after 0, 40, 80 and 120 updates. The
// outer vertices are held in place, so the sprite's outline stays still while its inside moves.
// The colour 65280 is 0x00FF00, pure green, with the default opaque alpha.
TEST(WaterSpritesTest, CausticSwaysTwoMirroredStripsAndDrawsThemAdditively)
{
    auto picture = SolidPicture(16, 16, 0xFFFFFFFFu);
    gRandomSeed.state = 777;
    auto caustic = Make<sSpriteCaustic>(8, AreaProps(10, 20, 100, 50) + Props{{"_colorItemSpr", "65280"}}, picture.get());

    // The same meshes built by hand from the same generator state: the
    // first mesh's phases are drawn before the second's.
    gRandomSeed.state = 777;
    const int32_t cells[2] = {5, 5};
    const float origin[2] = {10, 20};
    const float size[2] = {100, 50};
    // A negative size mirrors the strip within the same area. With origin 10 and width -100 column
    // 0 stands at 10 + 100 = 110 and column 5 at 10; the rows run from 70 up to 20.
    const float mirrored[2] = {-100, -50};
    const float offset[2] = {0, 0};
    cWaveMesh first;
    cWaveMesh second;
    first.SetupStrip(cells, picture.get(), origin, size, offset);
    second.SetupStrip(cells, picture.get(), origin, mirrored, offset);

    for (int step = 0; step <= 120; ++step) {
        if (step > 0) {
            caustic->Update(0);
            // The references take the same updates as the sprite, so that their phases can still
            // be compared later on.
            first.UpdateStrip(offset, origin, size, false);
            second.UpdateStrip(offset, origin, mirrored, false);
        }
        if (step % 40 != 0)
            continue;
        SCOPED_TRACE("after " + std::to_string(step) + " updates");
        for (int32_t row = 0; row <= 5; ++row) {
            for (int32_t column = 0; column <= 5; ++column) {
                const cWaveMesh::GridVertex& a = caustic->mMesh1.At(row, column);
                const cWaveMesh::GridVertex& b = caustic->mMesh2.At(row, column);
                EXPECT_EQ(a.phase, first.At(row, column).phase);
                EXPECT_EQ(b.phase, second.At(row, column).phase);
                // Inner vertices sway sideways by up to 20 pixels; the
                // mirrored strip runs from the right and bottom edges.
                const bool inner = row > 0 && row < 5 && column > 0 && column < 5;
                // Setup places the vertices on the plain grid; the sway first appears with an
                // update. It acts on x alone, so y is compared with the grid itself.
                const float swayA = inner && step > 0 ? Sway(20, a.phase, caustic->mMesh1.mClock) : 0.0f;
                const float swayB = inner && step > 0 ? Sway(20, b.phase, caustic->mMesh2.mClock) : 0.0f;
                EXPECT_NEAR(a.x, 10 + 20.0f * column + swayA, 1e-3);
                EXPECT_NEAR(a.y, 20 + 10.0f * row, 1e-3);
                EXPECT_NEAR(b.x, 110 - 20.0f * column + swayB, 1e-3);
                EXPECT_NEAR(b.y, 70 - 10.0f * row, 1e-3);
            }
        }
    }

    Screen screen;
    Zest::Graphics g(&screen);
    caustic->Draw(&g);
    ASSERT_EQ(screen.mTriangles.size(), 2u);
    // Comparing the first vertex of each batch with its mesh shows that the first mesh is drawn
    // before the second and that neither is drawn twice.
    EXPECT_EQ(screen.mTriangles[0].vertices.size(), static_cast<size_t>(caustic->mMesh1.mTriangleCount) * 3);
    EXPECT_EQ(screen.mTriangles[0].vertices[0].mX, caustic->mMesh1.Triangles()[0].mX);
    EXPECT_EQ(screen.mTriangles[1].vertices[0].mX, caustic->mMesh2.Triangles()[0].mX);
    for (const Screen::TriangleCall& call : screen.mTriangles) {
        EXPECT_EQ(call.image, picture.get());
        EXPECT_EQ(call.mode, Zest::DRAWMODE_ADDITIVE);
        EXPECT_EQ(call.color.ToARGB(), 0xFF00FF00u);
    }
    // The additive mode and the tint must not leak into whatever is drawn next with the same
    // graphics.
    EXPECT_EQ(g.GetDrawMode(), Zest::DRAWMODE_NORMAL);
    EXPECT_FALSE(g.GetTintImages());
}

// Unlike the caustic strips, the wave moves its edge vertices too, and up and down by as much as 8
// pixels instead of sideways. The 50 by 30 area is split into 5 columns of 10 pixels and a single
// row, which gives 2 * 6 = 12 vertices with a phase each.
TEST(WaterSpritesTest, WaveBobsEveryVertexOfItsGrid)
{
    auto picture = SolidPicture(16, 16, 0xFFFFFFFFu);
    gRandomSeed.state = 4242;
    auto wave = Make<sSpriteWave>(9, AreaProps(0, 100, 50, 30), picture.get());
    ASSERT_EQ(wave->mMesh.mColumns, 5);
    ASSERT_EQ(wave->mMesh.mRows, 1);

    // The phases come from the generator, one per vertex in grid order.
    gRandomSeed.state = 4242;
    cWaveMesh reference;
    const int32_t cells[2] = {5, 1};
    const float origin[2] = {0, 100};
    const float size[2] = {50, 30};
    const float offset[2] = {0, 0};
    // Uses the state just restored, so it draws the same phases as the sprite did. This mesh is
    // not updated, which shows that the sprite's phases stay fixed and that the clock alone moves
    // the wave.
    reference.Setup(cells, picture.get(), origin, size, offset);

    for (int step = 1; step <= 300; ++step) {
        wave->Update(0);
        if (step % 75 != 0)
            continue;
        SCOPED_TRACE("after " + std::to_string(step) + " updates");
        // The clock already stands at 10 after loading and gains 10 with each update, so after 75
        // updates it is 760.
        EXPECT_EQ(wave->mMesh.mClock, 10 + 10 * step);
        for (int32_t row = 0; row <= 1; ++row) {
            for (int32_t column = 0; column <= 5; ++column) {
                const cWaveMesh::GridVertex& v = wave->mMesh.At(row, column);
                EXPECT_EQ(v.phase, reference.At(row, column).phase);
                EXPECT_NEAR(v.x, 10.0f * column, 1e-4);
                EXPECT_NEAR(v.y, 100 + 30.0f * row + Sway(8, v.phase, wave->mMesh.mClock), 1e-3);
            }
        }
    }

    Screen screen;
    Zest::Graphics g(&screen);
    wave->Draw(&g);
    ASSERT_EQ(screen.mTriangles.size(), 1u);
    EXPECT_EQ(screen.mTriangles[0].vertices.size(), 30u);  // 5 cells, 2 triangles each
    EXPECT_EQ(screen.mTriangles[0].mode, Zest::DRAWMODE_NORMAL);
    EXPECT_EQ(screen.mTriangles[0].color.ToARGB(), 0xFFFFFFFFu);
    EXPECT_FALSE(g.GetTintImages());
}

// A null picture must be harmless through loading, updating and drawing. The empty record shows
// that no batch is sent, not even one without an image.
TEST(WaterSpritesTest, CausticAndWaveWithoutAPictureDrawNothing)
{
    auto caustic = Make<sSpriteCaustic>(8, AreaProps(0, 0, 100, 50), nullptr);
    auto wave = Make<sSpriteWave>(9, AreaProps(0, 0, 100, 50), nullptr);
    for (int i = 0; i < 5; ++i) {
        caustic->Update(0);
        wave->Update(0);
    }
    Screen screen;
    Zest::Graphics g(&screen);
    caustic->Draw(&g);
    wave->Draw(&g);
    EXPECT_TRUE(screen.mCalls.empty());
}

// --- skew ----------------------------------------------------------------------------------

std::unique_ptr<sSpriteSkew> Skew(Zest::Image* image, Props props)
{
    // The area spans x from 100 to 140 and y from 50 to 70; the push and corner tests are built on
    // these edges.
    return Make<sSpriteSkew>(10, AreaProps(100, 50, 40, 20) + props, image);
}

// One random number f between 0 and 1 serves both phases, each scaled by its own period and
// rounded, so the sprite advances the shared generator by a single step. A second draw would shift
// the random numbers of whatever is loaded after it.
TEST(WaterSpritesTest, SkewStartsAsTwoTrianglesWithPhasesFromOneDraw)
{
    auto picture = SolidPicture(8, 8, 0xFFFFFFFFu);
    gRandomSeed.state = 99;
    // A separate generator with the same start state gives the same number without touching the
    // global one.
    cRandomSeed expected{99};
    const float f = static_cast<float>(expected.Next()) / 32767.0f;
    auto skew = Skew(picture.get(), {{"_intNoisePeriodX", "1000"},
                                     {"_intNoisePeriodY", "3000"},
                                     {"_floatNoiseX", "4"},
                                     {"_floatNoiseY", "2.5"},
                                     {"_intSide", "2"},
                                     {"_colorItemSpr", "255"},
                                     {"_intAlphaSpr", "200"}});
    EXPECT_EQ(gRandomSeed.state, expected.state);  // a single draw
    EXPECT_EQ(skew->mPhaseAlong, std::lround(1000 * f));
    EXPECT_EQ(skew->mPhaseAcross, std::lround(3000 * f));
    EXPECT_EQ(skew->mSide, 2);
    EXPECT_FLOAT_EQ(skew->mNoiseAlong, 4);
    EXPECT_FLOAT_EQ(skew->mNoiseAcross, 2.5f);

    // Two triangles in the order top left, top right, bottom right, then bottom right, bottom
    // left, top left. Indexes 0 and 5 are the same corner, as are 2 and 3, so moving a corner
    // means moving both of its copies or the quad tears.
    const float corners[6][4] = {{100, 50, 0, 0}, {140, 50, 1, 0}, {140, 70, 1, 1},
                                 {140, 70, 1, 1}, {100, 70, 0, 1}, {100, 50, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(skew->mVertices[i].mX, corners[i][0]) << i;
        EXPECT_EQ(skew->mVertices[i].mY, corners[i][1]) << i;
        EXPECT_EQ(skew->mVertices[i].mU, corners[i][2]) << i;
        EXPECT_EQ(skew->mVertices[i].mV, corners[i][3]) << i;
        // Alpha 200 is hex C8, and it counts because its key follows the colour key.
        EXPECT_EQ(skew->mVertices[i].mColor, 0xC8FF0000u) << i;
    }
}

// A push adds to the impulse and leaves the offset alone; the movement comes from the updates that
// follow. The y parts stay exactly 0, which shows that the two axes do not influence each other.
TEST(WaterSpritesTest, APushInsideSetsTheSpringGoing)
{
    auto picture = SolidPicture(8, 8, 0xFFFFFFFFu);
    auto skew = Skew(picture.get(), {{"_intSide", "1"}});
    skew->Push(120, 60, 10, 0);
    EXPECT_FLOAT_EQ(skew->mImpulse[0], 10);
    EXPECT_FLOAT_EQ(skew->mImpulse[1], 0);

    // velocity += impulse x 0.00025 + spring x 0.01; offset += velocity;
    // impulse, velocity and offset x 0.98; spring = -offset.
    struct Row {
        float impulse;
        float velocity;
        float offset;
        float spring;
    };
    // First update: the velocity becomes 10 * 0.00025 = 0.0025 and so does the offset; times 0.98
    // both are 0.00245 and the impulse is 9.8. In the second the velocity gains 0.00245 from the
    // impulse and loses 0.0000245 to the spring, which gives 0.0048755, or 0.00477799 after
    // damping. The spring force lags one update behind the offset it comes from.
    const Row rows[] = {
        {9.8f, 0.00245f, 0.00245f, -0.00245f},
        {9.604f, 0.00477799f, 0.00717899f, -0.00717899f},
        {9.41192f, 0.0069650561f, 0.0140004663f, -0.0140004663f},
    };
    for (const Row& row : rows) {
        skew->Update(0);
        EXPECT_NEAR(skew->mImpulse[0], row.impulse, 1e-5);
        EXPECT_NEAR(skew->mVelocity[0], row.velocity, 1e-7);
        EXPECT_NEAR(skew->mOffset[0], row.offset, 1e-7);
        EXPECT_NEAR(skew->mSpring[0], row.spring, 1e-7);
        EXPECT_EQ(skew->mVelocity[1], 0.0f);
        EXPECT_EQ(skew->mOffset[1], 0.0f);
    }
}

// The four points miss the area by one pixel on a side each. Accepted pushes add up: 3 from the
// corner point and 1 from the last push make 4.
TEST(WaterSpritesTest, APushOutsideChangesNothing)
{
    auto picture = SolidPicture(8, 8, 0xFFFFFFFFu);
    auto skew = Skew(picture.get(), {{"_intSide", "0"}});
    // Outside each edge once, and on the edge (which counts as inside).
    skew->Push(99, 60, 10, 5);
    skew->Push(141, 60, 10, 5);
    skew->Push(120, 49, 10, 5);
    skew->Push(120, 71, 10, 5);
    EXPECT_EQ(skew->mImpulse[0], 0.0f);
    EXPECT_EQ(skew->mImpulse[1], 0.0f);
    skew->Push(100, 50, 3, -4);
    EXPECT_EQ(skew->mImpulse[0], 3.0f);
    EXPECT_EQ(skew->mImpulse[1], -4.0f);

    // The moved edge is where the push is tested: the left edge pulled 30
    // pixels left takes in a point that was outside.
    skew->mOffset[0] = -30;
    skew->Push(80, 60, 1, 1);
    EXPECT_EQ(skew->mImpulse[0], 4.0f);
}

// Sides 0 to 3 are left, right, top and bottom; another number moves nothing. The noise along the
// edge goes into y for left and right and into x for top and bottom, the noise across into the
// other axis. Left therefore moves by 1 + 100 = 101 and 2 + 10 = 12, top by 1 + 10 = 11 and 2 +
// 100 = 102. The four inputs differ so much that a swapped one shows.
TEST(WaterSpritesTest, EachSideMovesItsTwoCorners)
{
    auto picture = SolidPicture(8, 8, 0xFFFFFFFFu);
    // Offset (1, 2), along noise 10, across noise 100.
    struct Case {
        int side;
        bool moved[6];
        float dx;
        float dy;
    };
    const Case cases[] = {
        {0, {true, false, false, false, true, true}, 101, 12},
        {1, {false, true, true, true, false, false}, 101, 12},
        {2, {true, true, false, false, false, true}, 11, 102},
        {3, {false, false, true, true, true, false}, 11, 102},
        {5, {false, false, false, false, false, false}, 0, 0},
        {-1, {false, false, false, false, false, false}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side));
        auto skew = Skew(picture.get(), {{"_intSide", std::to_string(c.side)}});
        skew->mOffset[0] = 1;
        skew->mOffset[1] = 2;
        // No update runs before the draw, as it would work out the noise and the offset anew and
        // overwrite these values.
        skew->mCurNoiseAlong = 10;
        skew->mCurNoiseAcross = 100;
        Screen screen;
        Zest::Graphics g(&screen);
        skew->Draw(&g);
        ASSERT_EQ(screen.mTriangles.size(), 1u);
        ASSERT_EQ(screen.mTriangles[0].vertices.size(), 6u);
        EXPECT_EQ(screen.mTriangles[0].image, picture.get());
        for (int i = 0; i < 6; ++i) {
            const Zest::TriVertex& v = screen.mTriangles[0].vertices[static_cast<size_t>(i)];
            // The stored vertices stay at rest and the shift is applied to the copy that is drawn;
            // otherwise it would add up from draw to draw.
            EXPECT_EQ(v.mX, skew->mVertices[i].mX + (c.moved[i] ? c.dx : 0)) << i;
            EXPECT_EQ(v.mY, skew->mVertices[i].mY + (c.moved[i] ? c.dy : 0)) << i;
            EXPECT_EQ(v.mU, skew->mVertices[i].mU) << i;
        }
    }
}

// The noise is the amplitude times the cosine of the phase, where a full period is one turn. A
// period of 0 cannot be divided by, so its noise is held at 0 even though the amplitude is 7. With
// period 500 and 10 per update a turn takes 50 updates, so 120 updates cross the wrap back to 0 at
// least twice.
TEST(WaterSpritesTest, NoiseFollowsItsPeriodAndAPeriodOfZeroKeepsItStill)
{
    auto picture = SolidPicture(8, 8, 0xFFFFFFFFu);
    gRandomSeed.state = 5;
    auto skew = Skew(picture.get(), {{"_intNoisePeriodX", "0"},
                                     {"_intNoisePeriodY", "500"},
                                     {"_floatNoiseX", "7"},
                                     {"_floatNoiseY", "3"},
                                     {"_intSide", "3"}});
    int32_t phase = skew->mPhaseAcross;
    EXPECT_EQ(skew->mPhaseAlong, 0);
    for (int step = 1; step <= 120; ++step) {
        // Computed before the update, because the sprite takes the noise from the old phase and
        // moves the phase on afterwards.
        const float expected = std::cos(static_cast<float>(phase) * 2 * kWaterPi / 500.0f) * 3;
        skew->Update(0);
        phase = (phase + 10) % 500;
        EXPECT_EQ(skew->mCurNoiseAlong, 0.0f);
        EXPECT_NEAR(skew->mCurNoiseAcross, expected, 1e-5) << step;
        EXPECT_EQ(skew->mPhaseAcross, phase);
        EXPECT_EQ(skew->mPhaseAlong, 0);
    }
    // Both periods 0: no noise at all, and a still sprite draws undistorted.
    auto still = Skew(picture.get(), {{"_floatNoiseX", "7"}, {"_floatNoiseY", "3"}});
    for (int i = 0; i < 50; ++i)
        still->Update(0);
    Zest::TriVertex quad[6];
    // Returns the corners as they would be drawn, which lets the test compare them with the
    // resting ones without a screen.
    still->DistortedVertices(quad);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(quad[i].mX, still->mVertices[i].mX);
        EXPECT_EQ(quad[i].mY, still->mVertices[i].mY);
    }
}

// Without a picture Update returns before the spring and the noise are worked out, so the push has
// no visible effect and the offset stays 0.
TEST(WaterSpritesTest, SkewWithoutAPictureDrawsNothingAndStandsStill)
{
    auto skew = Skew(nullptr, {{"_intNoisePeriodX", "1000"}, {"_floatNoiseX", "5"}});
    skew->Push(120, 60, 10, 0);
    for (int i = 0; i < 10; ++i)
        skew->Update(0);
    EXPECT_EQ(skew->mOffset[0], 0.0f);
    EXPECT_EQ(skew->mCurNoiseAlong, 0.0f);
    Screen screen;
    Zest::Graphics g(&screen);
    skew->Draw(&g);
    EXPECT_TRUE(screen.mCalls.empty());
}

// Built by the reader, the water holds one use of its mask and its texture
// besides its picture's, and gives them all back with the object; a second
// mask key gives back the first one's use.
class WaterLytTest : public lytsprite::LytSpriteTest {};

// Runs the real layout reader instead of Make, because the use counts live in the layout's
// resource table. The picture and both mask candidates are written as .tga while the resources
// name .png files. The picture and the final mask have the same size, 8 by 4, so the masked copy
// can take its alpha from the mask.
TEST_F(WaterLytTest, WaterGivesBackItsMaskAndTextureWithTheObject)
{
    WriteImage("data/sea.tga", 8, 4);
    WriteImage("data/mask.tga", 8, 4);
    WriteImage("data/ripple.tga", 4, 4);
    lyttools::Layout layout;
    // The mask key appears twice with ripple first, and ripple is also the texture. Its count thus
    // goes up for the mask, down when the second mask key replaces it, and up again for the
    // texture, ending at 1. Without the return it would stay at 2 and the image would never be let
    // go.
    layout.items.push_back({"Menu", lyttools::Object("root", 1, 0, {},
                                                     {lyttools::Object("water", 3, 4,
                                                                       {{"_keyImg", "sea"},
                                                                        {"_keyImgMask", "ripple"},
                                                                        {"_keyImgMask", "mask"},
                                                                        {"_keyImgTexture", "ripple"},
                                                                        {"_intWidth", "8"},
                                                                        {"_intHeight", "4"},
                                                                        {"_intVelocity", "100"}})})});
    layout.resources = {{{"key", "sea"}, {"path", "data\\sea.png"}, {"preload", "0"}},
                        {{"key", "mask"}, {"path", "data\\mask.png"}, {"preload", "0"}},
                        {{"key", "ripple"}, {"path", "data\\ripple.png"}, {"preload", "0"}}};
    LoadMenu(layout);
    // A fatal failure inside LoadMenu leaves just that helper, so the test has to stop itself
    // before it looks at the objects.
    if (HasFatalFailure())
        return;
    // The root menu object comes first and its child, the water, second.
    ASSERT_EQ(mObjects.size(), 2u);
    auto* water = dynamic_cast<sSpriteWater*>(mObjects[1]);
    ASSERT_NE(water, nullptr);
    EXPECT_NE(water->mMaskedImage, nullptr);
    EXPECT_EQ(LytResources()[0].users, 1);
    EXPECT_EQ(LytResources()[1].users, 1);
    EXPECT_EQ(LytResources()[2].users, 1);  // the first mask key's use given back

    // With the last use gone the image pointer is reset as well, so a count of 0 means that the
    // resource no longer holds its picture.
    UnloadLytImages(mObjects);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(LytResources()[i].users, 0) << i;
        EXPECT_EQ(LytResources()[i].image, nullptr) << i;
    }
}

} // namespace
