// The objects of layout items: the factory table, the property vocabulary
// per type, the sprite's draw callbacks and stretched drawing, the hit test,
// the focus rules and the dialog fade.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "game/ui/DecorSprites.h"
#include "game/ui/LytFactory.h"
#include "game/ui/LytFade.h"
#include "game/ui/LytFile.h"
#include "game/ui/Sprite.h"
#include "game/ui/Text.h"
#include "game/ui/WaterSprites.h"
#include "media/images/Graphics.h"
#include "platform/files/Files.h"
#include "tests/core/AppFixture.h"
#include "tests/core/WidgetTestSupport.h"
#include "tests/media/RecordingImage.h"
#include "tools/ImageFixtures.h"
#include "tools/LytWriter.h"

namespace {

using testsupport::RecordingImage;
using testsupport::SizedImage;

// Checks how layout items turn into objects and how those objects draw, take the focus and fade.
// Make runs the factory alone, while Built repeats the steps of a read: create the object, record
// its type and subtype, store the property pairs, then apply them. Tests that look up a text or
// image key use LytPropertiesTest, which writes a small layout and two images to disk and loads
// them into global tables; the other tests need no layout. Drawing goes to a RecordingImage, whose
// call strings hold the rectangles, the clip, the colour and the mode, so results are compared as
// text.
std::unique_ptr<sObject> Make(uint32_t type, uint32_t subtype)
{
    // The caller owns the object. A null from the factory becomes an empty pointer, which the
    // tests compare with nullptr.
    return std::unique_ptr<sObject>(CreateLytObject(type, subtype));
}

// An object as the reader leaves it before the properties are applied.
template <class T = sObject>
std::unique_ptr<T> Built(uint32_t type, uint32_t subtype, std::vector<std::pair<std::string, std::string>> props)
{
    // Type 0 is made here because the factory returns null for it. A type the factory does not
    // know must not be passed in, since the next lines write through the pointer without a check.
    sObject* object = type == 0 ? new sMain() : CreateLytObject(type, subtype);
    object->mType = static_cast<int32_t>(type);
    object->mSubtype = static_cast<int32_t>(subtype);
    object->mProperties = std::move(props);
    // Has to come last: the call gets nothing but the object, so the type and the property pairs
    // must already be stored in it.
    ApplyLytProperties(object);
    // The cast is unchecked, so T must fit the class that the type and subtype give, as in
    // Built<sText>(4, 0, ...).
    return std::unique_ptr<T>(static_cast<T*>(object));
}

// Gives red, green, blue and alpha in decimal, so a failed comparison prints the colour itself:
// opaque red reads "255,0,0,255".
std::string ColorText(const Zest::Color& c)
{
    return std::to_string(c.mRed) + "," + std::to_string(c.mGreen) + "," + std::to_string(c.mBlue) + "," +
           std::to_string(c.mAlpha);
}

TEST(LytFactoryTest, TypeAndSubtypeChooseTheClass)
{
    struct Case {
        uint32_t type;
        uint32_t subtype;
        const std::type_info* made;  // null: nothing is made
    };
    // A subtype without a row of its own falls back to the plain class of its type: 3/15 gives
    // cAnimSprite, but 3/16 gives sSprite. The type is compared as an unsigned number, so
    // 0xffffffff is just another unknown type.
    const Case cases[] = {
        {0, 0, nullptr},  // the settings item is built by the reader
        {1, 0, &typeid(sMenu)},
        {1, 9, &typeid(sMenu)},
        {2, 3, &typeid(sDialog)},
        {3, 0, &typeid(sSprite)},
        {3, 2, &typeid(Zest::sSpriteLeaf)},
        {3, 15, &typeid(Zest::cAnimSprite)},
        {3, 8, &typeid(Zest::sSpriteCaustic)},
        {3, 16, &typeid(sSprite)},
        {4, 0, &typeid(sText)},
        {4, 7, &typeid(sText)},
        {6, 0, &typeid(sUnkn)},
        {6, 3, &typeid(sUnkn)},
        {7, 0, nullptr},
        {0xffffffffu, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subtype));
        std::unique_ptr<sObject> object = Make(c.type, c.subtype);
        if (c.made == nullptr) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        // The typeid below dereferences the object, so an empty pointer has to end the test here.
        ASSERT_NE(object, nullptr);
        // typeid compares the exact dynamic class. A subclass made in place of sSprite fails here,
        // where a dynamic_cast would let it pass.
        EXPECT_EQ(typeid(*object), *c.made);
    }
}

TEST(LytFactoryTest, AnExactRowWinsOverTheTypesFallbackWhereverItStands)
{
    for (const LytClassRow& row : LytClasses()) {
        // A fallback row holds a marker instead of a real subtype, so it cannot be looked up as an
        // exact pair.
        if (row.subtype == kLytAnySubtype)
            continue;
        const LytClassRow* found = FindLytClass(row.type, static_cast<uint32_t>(row.subtype));
        // Compares the addresses of the rows, not their contents. Two rows with the same type and
        // subtype could therefore not both pass, because one lookup returns one row.
        EXPECT_EQ(found, &row) << row.type << "/" << row.subtype;
    }
    // Every type 1 to 6 has a fallback, so no subtype of theirs goes
    // unbuilt; a button or check box is built whatever its classes are.
    for (uint32_t type = 1; type <= 6; ++type) {
        // 12345 has no row of its own for these types; the check of the found row's subtype below
        // would fail if it had one.
        const LytClassRow* row = FindLytClass(type, 12345);
        ASSERT_NE(row, nullptr) << type;
        EXPECT_EQ(row->subtype, kLytAnySubtype);
        EXPECT_NE(Make(type, 12345), nullptr);
    }
    EXPECT_NE(Make(5, 0), nullptr);
    EXPECT_NE(Make(5, 1), nullptr);
    EXPECT_EQ(FindLytClass(7, 0), nullptr);
}

TEST(LytFactoryTest, AnObjectWhoseRecordNamesAnotherKindGetsOnlyVisibility)
{
    // A sprite recorded as the settings item, and a plain object recorded as
    // a sprite and as a text: nothing is read into a class it does not have.
    sSprite sprite;
    sprite.mProperties = {{"_intXResolution", "800"}, {"_intX", "4"}};
    ApplyLytProperties(&sprite);
    EXPECT_TRUE(sprite.mVisible);
    EXPECT_EQ(sprite.mX, 0);
    EXPECT_EQ(sprite.mDrawFn, nullptr);
    for (int32_t type : {3, 4}) {
        sUnkn plain;
        plain.mType = type;
        plain.mProperties = {{"_intX", "4"}, {"_colorItemSpr", "255"}};
        ApplyLytProperties(&plain);
        EXPECT_TRUE(plain.mVisible);
        EXPECT_EQ(plain.mX, 0);
        EXPECT_EQ(LytObjectImageSlot(&plain), nullptr);
        // No check follows. The call itself is the test: the object is recorded as a sprite or
        // text but is neither, so the function must not treat it as one.
        SetLytFadeAlpha(&plain, 10);
    }
}

// Property tests that look texts and images up in a layout file.
class LytPropertiesTest : public testsupport::AppTest {
protected:
    // The order matters: the layout and its images are written first, then the resolver cache is
    // cleared, and then the directory is loaded from the new files.
    void SetUp() override
    {
        AppTest::SetUp();
        ResetLytGlobals();
        mApp = std::make_unique<Zest::ZestAppBase>();
        plat::CreateDirectory("data");
        lyttools::Layout layout;
        layout.items.push_back({"Menu", lyttools::Object("root", 1, 0)});
        // The order of the entries counts, since tests read "first" as LytResources()[0] and
        // "second" as [1]. The paths are stored with a backslash while the files are written below
        // with a slash, so loading an image also relies on the two being matched.
        layout.resources = {{{"key", "first"}, {"path", "data\\first.tga"}, {"preload", "0"}},
                            {{"key", "second"}, {"path", "data\\second.tga"}, {"preload", "0"}}};
        layout.texts = {{{"key", "hello"}, {"text", "Hello there"}}};
        std::vector<uint8_t> bytes;
        // A fatal failure in SetUp makes the test framework skip the test body, so no property
        // test runs against a half-written layout.
        ASSERT_TRUE(lyttools::WriteLyt(layout, bytes));
        ASSERT_TRUE(plat::WriteFileAtomic("data/resources.lyt", bytes.data(), bytes.size()));
        for (const char* name : {"data/first.tga", "data/second.tga"}) {
            fixtures::TgaLayout tga;
            tga.width = 4;
            tga.height = 2;
            // Three bytes for each pixel: 4 * 2 * 3 makes 24 bytes, all 90.
            tga.pixels.assign(4 * 2 * 3, 90);
            const std::vector<uint8_t> image = fixtures::MakeTga(tga);
            ASSERT_TRUE(plat::WriteFileAtomic(name, image.data(), image.size()));
        }
        plat::ClearResolverCache();
        ASSERT_TRUE(LoadLytDirectory());
    }
    // Undoes SetUp in reverse: the layout globals go while the application still exists, then the
    // application, then what the base class set up.
    void TearDown() override
    {
        ResetLytGlobals();
        mApp.reset();
        AppTest::TearDown();
    }

    std::unique_ptr<Zest::ZestAppBase> mApp;
};

TEST_F(LytPropertiesTest, SettingsTakeTheirFiveKeys)
{
    auto settings = Built<sMain>(0, 0,
                                 {{"_strNameGame", "Cat"},
                                  {"_strCompany", "Co"},
                                  {"_strVersion", "1.2"},
                                  {"_intXResolution", "800"},
                                  {"_intYResolution", " 600px"},
                                  {"_intX", "5"},
                                  {"_intXResolution", "1024"}});
    EXPECT_TRUE(settings->mVisible);
    EXPECT_EQ(settings->mGameName, "Cat");
    EXPECT_EQ(settings->mCompany, "Co");
    EXPECT_EQ(settings->mVersion, "1.2");
    EXPECT_EQ(settings->mXResolution, 1024);  // the later one
    // The leading space is skipped and reading stops at the first character that is not a digit,
    // so " 600px" gives 600.
    EXPECT_EQ(settings->mYResolution, 600);
    EXPECT_EQ(settings->mX, 0);  // not a settings key
}

TEST_F(LytPropertiesTest, RootsAndContainersAreOnlyMadeVisible)
{
    for (uint32_t type : {1u, 2u, 6u}) {
        // These are keys that a sprite or a text does read, and "hello" exists in the text table.
        // The zeros below thus show that the type ignores the keys, not that the values were bad.
        auto object = Built(type, 0, {{"_intX", "5"}, {"_intWidth", "9"}, {"_keyText", "hello"}});
        EXPECT_TRUE(object->mVisible) << type;
        EXPECT_EQ(object->mX, 0) << type;
        EXPECT_EQ(object->mWidth, 0) << type;
    }
}

// The callbacks follow from the final colour and mode, not from the places of the keys. The tint
// pair is there when the colour is not opaque white, the additive pair when the mode is exactly
// "ADD", and tint comes first even if the mode key was read first.
TEST_F(LytPropertiesTest, SpriteColourModeAndCallbacksFollowThePropertyOrder)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> props;
        std::string colour;
        std::vector<SpriteDrawFn> pre;
        std::vector<SpriteDrawFn> post;
    };
    // The colour number holds red in its lowest byte: 1193046 is 0x123456, so red is 0x56 or 86,
    // green 0x34 or 52 and blue 0x12 or 18. In the same way 255 is pure red and 16777215,
    // 0xFFFFFF, is white.
    const Case cases[] = {
        {"no colour, no alpha", {}, "255,255,255,255", {}, {}},
        {"alpha alone", {{"_intAlphaSpr", "128"}}, "255,255,255,128", {BeginTint}, {EndTint}},
        // The colour notation makes the colour opaque again.
        {"white after alpha", {{"_intAlphaSpr", "128"}, {"_colorItemSpr", "16777215"}}, "255,255,255,255", {}, {}},
        {"alpha after colour", {{"_colorItemSpr", "255"}, {"_intAlphaSpr", "64"}}, "255,0,0,64", {BeginTint}, {EndTint}},
        {"colour as 0x00BBGGRR", {{"_colorItemSpr", "1193046"}}, "86,52,18,255", {BeginTint}, {EndTint}},
        {"lower-case add is normal", {{"_strModeDraw", "add"}}, "255,255,255,255", {}, {}},
        {"additive", {{"_strModeDraw", "ADD"}}, "255,255,255,255", {BeginAdditive}, {EndAdditive}},
        {"later mode wins", {{"_strModeDraw", "ADD"}, {"_strModeDraw", "NORMAL"}}, "255,255,255,255", {}, {}},
        {"tint before additive",
         {{"_strModeDraw", "ADD"}, {"_colorItemSpr", "0"}},
         "0,0,0,255",
         {BeginTint, BeginAdditive},
         {EndTint, EndAdditive}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sprite = Built<sSprite>(3, 0, c.props);
        EXPECT_TRUE(sprite->mVisible);
        EXPECT_EQ(ColorText(sprite->mColor), c.colour);
        EXPECT_EQ(sprite->mPreDraw, c.pre);
        EXPECT_EQ(sprite->mPostDraw, c.post);
        // The draw function is set in all cases, even those without callbacks; a sprite that lacks
        // it draws nothing.
        EXPECT_EQ(sprite->mDrawFn, &DrawSpriteStretched);
    }
}

TEST_F(LytPropertiesTest, SpriteRectangleImageAndForeignKeys)
{
    auto sprite = Built<sSprite>(3, 4,
                                 {{"_intX", "10"},
                                  {"_intY", "-20"},
                                  {"_intWidth", "30"},
                                  {"_intHeight", "40"},
                                  {"_intX", "11"},
                                  {"_keyText", "hello"},
                                  {"_keyImg", "nothing"}});
    EXPECT_EQ(sprite->mX, 11);
    EXPECT_EQ(sprite->mY, -20);
    EXPECT_EQ(sprite->mWidth, 30);
    EXPECT_EQ(sprite->mHeight, 40);
    EXPECT_EQ(sprite->mImage, nullptr);  // an unknown key, silently
    // The slot itself exists and is empty. That differs from an object without a slot, for which
    // LytObjectImageSlot returns null, so the dereference is valid for a sprite only.
    EXPECT_EQ(*LytObjectImageSlot(sprite.get()), nullptr);
}

TEST_F(LytPropertiesTest, ASpriteHoldsOnlyTheImageOfItsLastKey)
{
    sObjectVector objects;
    objects.push_back(Built<sSprite>(3, 0, {{"_keyImg", "first"}, {"_keyImg", "second"}}).release());
    auto* sprite = static_cast<sSprite*>(objects[0]);
    // A reference to the live table, so the checks after the unload see the changed counts and
    // pointers without fetching it again.
    const std::vector<LytResource>& table = LytResources();
    ASSERT_NE(sprite->mImage, nullptr);
    EXPECT_EQ(sprite->mImage, table[1].image);
    EXPECT_EQ(LytImageKey(sprite), "second");
    // The first key was never fetched, so nothing holds it.
    EXPECT_EQ(table[0].image, nullptr);
    EXPECT_EQ(table[0].users, 0);
    // One sprite uses the image, so the count is 1. UnloadLytImages takes it down to 0, and at 0
    // the table gives up its image pointer as well.
    EXPECT_EQ(table[1].users, 1);
    UnloadLytImages(objects);
    EXPECT_EQ(table[1].users, 0);
    EXPECT_EQ(table[1].image, nullptr);
}

TEST_F(LytPropertiesTest, TextTakesItsKeysAndStartsWhiteAndTransparent)
{
    auto plain = Built<sText>(4, 0, {});
    // Without "_colorItem" the alpha stays 0, so the text cannot be seen until something raises
    // it; the faded drawing does so by writing the fade's alpha into the colour.
    EXPECT_EQ(ColorText(plain->mColor), "255,255,255,0");
    EXPECT_EQ(plain->mAlign, -1);
    EXPECT_EQ(plain->mLineSpacing, -1);

    auto text = Built<sText>(4, 0,
                             {{"_intX", "1"},
                              {"_intY", "2"},
                              {"_intWidth", "300"},
                              {"_intHeight", "40"},
                              {"_keyText", "hello"},
                              {"_intAlign", "1"},
                              {"_strFontName", "FONT_GENERAL"},
                              {"_intLineSpacing", "18"},
                              {"_colorItem", "65280"},
                              {"_colorItemSpr", "255"},
                              {"_keyImg", "first"}});
    EXPECT_EQ(text->mX, 1);
    EXPECT_EQ(text->mHeight, 40);
    EXPECT_EQ(text->mText, "Hello there");
    EXPECT_EQ(text->mAlign, 1);
    EXPECT_EQ(text->mFontName, "FONT_GENERAL");
    EXPECT_EQ(text->mLineSpacing, 18);
    // 65280 is 0x00FF00, which is green, and reading it also sets the alpha to 255. Had the
    // sprite's key "_colorItemSpr" counted here, the later 255 would have made the text red.
    EXPECT_EQ(ColorText(text->mColor), "0,255,0,255");
    EXPECT_EQ(LytObjectImageSlot(text.get()), nullptr);
    EXPECT_EQ(LytResources()[0].users, 0);  // a text fetches no image

    auto missing = Built<sText>(4, 0, {{"_keyText", "nothing"}});
    EXPECT_EQ(missing->mText, "");
}

TEST_F(LytPropertiesTest, TextsDrawOnlyWithTextAndFont)
{
    RecordingImage dest(400, 100);
    Zest::Graphics g(&dest);
    testsupport::FixedFont font;

    auto unknownKey = Built<sText>(4, 0, {{"_keyText", "nothing"}});
    // The font is set by hand, so the empty text is the one reason left for drawing nothing.
    unknownKey->SetFont(&font);
    unknownKey->Draw(&g);
    auto unknownFont = Built<sText>(4, 0, {{"_keyText", "hello"}, {"_strFontName", "NO_SUCH_FONT"}});
    // OnLoaded is the step that turns the font name into a font. An unknown name leaves mFont
    // null, and Draw has to cope with that.
    unknownFont->OnLoaded();
    EXPECT_EQ(unknownFont->mFont, nullptr);
    unknownFont->Draw(&g);
    EXPECT_TRUE(font.mDrawn.empty());

    auto text = Built<sText>(4, 0,
                             {{"_keyText", "hello"},
                              {"_intX", "10"},
                              {"_intY", "5"},
                              {"_intWidth", "200"},
                              {"_intHeight", "50"},
                              {"_colorItem", "255"}});
    text->SetFont(&font);
    text->Draw(&g);
    // The text starts at the item's own x of 10, as the unset alignment of -1 does not move it.
    // The recorded y of 14 lies 9 below the item's y of 5.
    EXPECT_EQ(font.mDrawn, (std::vector<std::string>{"Hello there@10,14"}));
    EXPECT_EQ(g.GetFont(), &font);
    // Draw leaves its font and colour set on the graphics object, so whatever is drawn next must
    // set its own.
    EXPECT_EQ(ColorText(g.GetColor()), "255,0,0,255");
    text->SetVisible(false);
    text->Draw(&g);
    EXPECT_EQ(font.mDrawn.size(), 1u);
}

// --- sprites drawn ------------------------------------------------------------

struct SpriteDraw {
    RecordingImage dest{400, 300};
    // The graphics object keeps the address of dest, and members are built in the order they are
    // declared, so dest has to stay above it.
    Zest::Graphics g{&dest};
    SizedImage picture{8, 4};
    sSprite sprite;

    SpriteDraw()
    {
        // The type must be set before the properties are applied. With the type left unset the
        // sprite would get no draw function, and the drawing tests would record nothing.
        sprite.mType = 3;
        ApplyLytProperties(&sprite);
        // The sprite points at the picture beside it in the same struct, so the struct must not be
        // copied: a copy's sprite would still point into the original.
        sprite.mImage = &picture;
    }
};

TEST(SpriteDrawTest, TintAndAdditiveCallbacksWrapTheDrawAndUndoIt)
{
    SpriteDraw d;
    d.sprite.mX = 10;
    d.sprite.mY = 20;
    d.sprite.mWidth = 16;
    d.sprite.mHeight = 8;
    d.sprite.mColor = Zest::Color(10, 20, 30, 128);
    // The callbacks are listed by hand because the properties were applied before the colour was
    // changed, and setting mColor alone adds no tint.
    d.sprite.mPreDraw = {BeginTint, BeginAdditive};
    d.sprite.mPostDraw = {EndTint, EndAdditive};
    // A colour unlike the sprite's, so the recorded call shows which of the two was used.
    d.g.SetColor(Zest::Color(1, 2, 3, 4));
    d.sprite.Draw(&d.g);
    ASSERT_EQ(d.dest.mCalls.size(), 1u);
    // 800a141e is alpha, red, green and blue in hex: 128, 10, 20 and 30. The m1 marks additive
    // mode, and the whole 8 by 4 picture is stretched to 16 by 8.
    EXPECT_EQ(d.dest.mCalls[0], "StretchBlt 10,20,16,8 src 0,0,8,4 clip 0,0,400,300 800a141e m1");
    // Tinting and the mode are off again; the colour stays the sprite's.
    EXPECT_FALSE(d.g.GetTintImages());
    EXPECT_EQ(d.g.GetDrawMode(), Zest::DRAWMODE_NORMAL);
    EXPECT_EQ(ColorText(d.g.GetColor()), "10,20,30,128");

    // Without callbacks the image is drawn in white, whatever the colour.
    SpriteDraw plain;
    plain.sprite.mWidth = 8;
    plain.sprite.mHeight = 4;
    plain.g.SetColor(Zest::Color(1, 2, 3, 4));
    plain.sprite.Draw(&plain.g);
    ASSERT_EQ(plain.dest.mCalls.size(), 1u);
    EXPECT_EQ(plain.dest.mCalls[0], "StretchBlt 0,0,8,4 src 0,0,8,4 clip 0,0,400,300 ffffffff m0");
}

TEST(SpriteDrawTest, NothingIsDrawnWithoutImageDrawFunctionOrVisibility)
{
    SpriteDraw noImage;
    noImage.sprite.mImage = nullptr;
    noImage.sprite.Draw(&noImage.g);
    SpriteDraw hidden;
    hidden.sprite.SetVisible(false);
    hidden.sprite.Draw(&hidden.g);
    SpriteDraw noFunction;
    noFunction.sprite.mDrawFn = nullptr;
    // There is no matching callback after the draw, so if this one ran, the graphics would stay in
    // additive mode. The normal mode checked at the end therefore proves that it was skipped too.
    noFunction.sprite.mPreDraw = {BeginAdditive};
    noFunction.sprite.Draw(&noFunction.g);
    for (SpriteDraw* d : {&noImage, &hidden, &noFunction})
        EXPECT_TRUE(d->dest.mCalls.empty());
    EXPECT_EQ(noFunction.g.GetDrawMode(), Zest::DRAWMODE_NORMAL);  // no callback ran
}

TEST(SpriteDrawTest, EnableTintAddsThePairOnce)
{
    SpriteDraw d;
    d.sprite.mPreDraw = {BeginAdditive};
    d.sprite.mPostDraw = {EndAdditive};
    d.sprite.EnableTint();
    d.sprite.EnableTint();
    // EnableTint appends, so tint comes after additive here, whereas applying the properties puts
    // tint first.
    EXPECT_EQ(d.sprite.mPreDraw, (std::vector<SpriteDrawFn>{BeginAdditive, BeginTint}));
    EXPECT_EQ(d.sprite.mPostDraw, (std::vector<SpriteDrawFn>{EndAdditive, EndTint}));
}

// A negative size first moves the corner by its amount, then the scale applies. For x 3, width -5
// and scale 0.5, the corner goes to 8 and scales to 4, and the width of -2.5 rounds up to -2. For
// y 20, height -15 and scale 2 about 6, the corner goes to 35 and ends at 6 + 29 * 2 = 64.
TEST(SpriteDrawTest, StretchedRectangleMirrorsByNegativeSizesAndFollowsTheScale)
{
    struct Case {
        int x, y, width, height;
        float scaleX, scaleY, originX, originY;
        const char* dest;
    };
    // A scaled corner is the origin plus the scaled distance from it. With scale 1.5 and 2 about
    // 4,6 the corner 10,20 goes to 4 + 6 * 1.5 = 13 and 6 + 14 * 2 = 34, and 30 by 15 becomes 45
    // by 30. At scale 0.5 the corner 3 gives 1.5 and rounds down to 1, while the size 5 gives 2.5
    // and rounds up to 3.
    const Case cases[] = {
        {50, 20, 100, 30, 1, 1, 0, 0, "50,20,100,30"},
        // Width -100 at x 50 covers x 50 to 150, mirrored.
        {50, 20, -100, 30, 1, 1, 0, 0, "150,20,-100,30"},
        {50, 20, 100, -30, 1, 1, 0, 0, "50,50,100,-30"},
        {50, 20, -100, -30, 1, 1, 0, 0, "150,50,-100,-30"},
        // The corner rounds down about the origin, the size up.
        {10, 20, 30, 15, 1.5f, 2, 4, 6, "13,34,45,30"},
        {3, 3, 5, 5, 0.5f, 0.5f, 0, 0, "1,1,3,3"},
        {10, 20, 30, -15, 1.5f, 2, 4, 6, "13,64,45,-30"},
        {3, 0, -5, 4, 0.5f, 1, 0, 0, "4,0,-2,4"},
        // Only x scaled still scales through the whole rule.
        {7, 9, 10, 10, 2, 1, 1, 1, "13,9,20,10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dest);
        SpriteDraw d;
        d.sprite.mX = c.x;
        d.sprite.mY = c.y;
        d.sprite.mWidth = c.width;
        d.sprite.mHeight = c.height;
        d.g.mScaleX = c.scaleX;
        d.g.mScaleY = c.scaleY;
        d.g.mScaleOrigX = c.originX;
        d.g.mScaleOrigY = c.originY;
        // The rectangle is checked on its own and then through a real draw against the same text,
        // so the two cannot drift apart.
        EXPECT_EQ(RecordingImage::R(SpriteDestRect(&d.sprite, &d.g)), c.dest);
        DrawSpriteStretched(&d.sprite, &d.g);
        ASSERT_EQ(d.dest.mCalls.size(), 1u);
        // The source stays the whole picture with positive sizes; the mirroring is carried by the
        // signs of the destination's width and height.
        EXPECT_EQ(d.dest.mCalls[0], std::string("StretchBlt ") + c.dest + " src 0,0,8,4 clip 0,0,400,300 ffffffff m0");
    }
}

// --- hit test and focus -----------------------------------------------------

TEST(HitTestRectTest, EveryEdgeIsInside)
{
    // The far edges are 10 + 30 = 40 and 20 + 40 = 60, and both still count as inside, so 40,60
    // hits while 41,20 and 10,61 miss.
    const Zest::Rect rect(10, 20, 30, 40);
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        {10, 20, true},  {40, 60, true},  {10, 60, true},  {40, 20, true},  {25, 40, true},
        {9, 20, false},  {41, 20, false}, {10, 19, false}, {10, 61, false}, {-10, -20, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestRect(rect, c.x, c.y), c.inside) << c.x << "," << c.y;
    // Since the far edge is included, a rectangle of size zero still holds one point, its corner.
    EXPECT_TRUE(HitTestRect(Zest::Rect(5, 5, 0, 0), 5, 5));
    EXPECT_FALSE(HitTestRect(Zest::Rect(5, 5, 0, 0), 6, 5));
    // A negative size holds nothing, not even its corner.
    EXPECT_FALSE(HitTestRect(Zest::Rect(10, 0, -5, 5), 10, 0));
    EXPECT_FALSE(HitTestRect(Zest::Rect(10, 0, -5, 5), 7, 0));
    // Far edges that would pass the end of the int range.
    EXPECT_TRUE(HitTestRect(Zest::Rect(2147483600, 0, 100, 1), 2147483647, 1));
}

TEST(FocusTest, TakeFocusAndFocusIfSibling)
{
    sMenu root;
    sMenu other;
    // a and b are siblings under root, and c belongs to other. The parent pointer is all that is
    // set, as the focus is written to the parent's mFocusedChild.
    sUnkn a, b, c;
    a.mParent = &root;
    b.mParent = &root;
    c.mParent = &other;

    // An object without a parent has nowhere to record the focus, so the call reports failure and
    // changes nothing.
    EXPECT_FALSE(root.TakeFocus());
    EXPECT_EQ(root.mFocusedChild, nullptr);

    EXPECT_TRUE(a.TakeFocus());
    EXPECT_EQ(root.mFocusedChild, &a);
    // A refused call must leave the focus of both parents as it was, which the next two checks
    // confirm.
    EXPECT_FALSE(a.FocusIfSibling(&c));  // another parent
    EXPECT_EQ(root.mFocusedChild, &a);
    EXPECT_EQ(other.mFocusedChild, nullptr);
    EXPECT_FALSE(a.FocusIfSibling(nullptr));
    EXPECT_TRUE(a.FocusIfSibling(&b));
    EXPECT_EQ(root.mFocusedChild, &b);
    EXPECT_TRUE(b.FocusIfSibling(&b));
    EXPECT_EQ(root.mFocusedChild, &b);
    // Two roots share "no parent", but a root cannot take a focus.
    EXPECT_FALSE(root.FocusIfSibling(&other));
}

// --- the fade ---------------------------------------------------------------

class CommandLog : public sListener {
public:
    void OnCommand(std::string name) override { mCommands.push_back(name); }
    std::vector<std::string> mCommands;
};

TEST(LytFadeTest, FadeInShadesInTwentyUpdatesAndShowsInFiftyOne)
{
    LytFade fade;
    // A direction of -1 fades in, 1 fades out and 0 is at rest. Alpha and shade start from their
    // defaults.
    fade.direction = -1;
    fade.active = 1;
    int updates = 0;
    while (fade.shade < 100) {
        StepLytFade(fade);
        ++updates;
    }
    // The shade rises by 5 an update and reaches 100 after 20. The alpha takes the same steps, so
    // it stands at 100 too.
    EXPECT_EQ(updates, 20);
    EXPECT_EQ(fade.alpha, 100);
    // The shade stays at its limit of 100 while the alpha goes on to 255, which takes 255 / 5 = 51
    // updates. The direction going back to 0 marks the end.
    while (fade.direction != 0) {
        StepLytFade(fade);
        ++updates;
    }
    EXPECT_EQ(updates, 51);
    EXPECT_EQ(fade.alpha, 255);
    EXPECT_EQ(fade.shade, 100);
}

TEST(LytFadeTest, FadeOutSendsThePendingNameOnceAtAlphaZero)
{
    CommandLog log;
    const std::string pending = "btnOk";
    LytFade fade;
    fade.listener = &log;
    // The fade holds a pointer to the name, so the string has to outlive the fade.
    fade.command = &pending;
    fade.direction = 1;
    fade.active = 1;
    fade.alpha = 255;
    fade.shade = 100;
    // 50 updates take 250 off the alpha and leave 5. The shade was down to 0 after 20 updates and
    // stays there, so reaching shade 0 alone does not send the name.
    for (int i = 0; i < 50; ++i)
        StepLytFade(fade);
    EXPECT_EQ(fade.alpha, 5);
    EXPECT_EQ(fade.shade, 0);
    EXPECT_TRUE(log.mCommands.empty());
    StepLytFade(fade);
    EXPECT_EQ(fade.alpha, 0);
    EXPECT_EQ(fade.direction, 0);
    EXPECT_EQ(log.mCommands, (std::vector<std::string>{"btnOk"}));
    StepLytFade(fade);  // still: nothing more
    EXPECT_EQ(log.mCommands.size(), 1u);
}

TEST(LytFadeTest, WithoutTheAlphaPartOnlyTheShadeMoves)
{
    CommandLog log;
    LytFade fade;
    fade.listener = &log;
    // The active flag is not set, so the alpha stays at 40. The fade ends when the alpha reaches
    // 0, hence the direction stays 1 and no command is sent however many updates follow.
    fade.direction = 1;
    fade.alpha = 40;
    // 12 is not a multiple of the step, so the shade goes 12, 7, 2 and must then stop at 0 instead
    // of passing it.
    fade.shade = 12;
    for (int i = 0; i < 60; ++i)
        StepLytFade(fade);
    EXPECT_EQ(fade.shade, 0);
    EXPECT_EQ(fade.alpha, 40);
    EXPECT_EQ(fade.direction, 1);
    EXPECT_TRUE(log.mCommands.empty());
}

TEST(LytFadeTest, FadedDrawingGivesTheAlphaToImagesAndTexts)
{
    RecordingImage dest(100, 100);
    Zest::Graphics g(&dest);
    SizedImage picture(2, 2);
    // Makes a sprite on the heap that the test deletes at the end. The image is set after the
    // properties because no image key is given, and the sprites share one picture that they do not
    // own.
    auto spriteAt = [&](int x, bool ownTint) {
        auto* sprite = new sSprite();
        sprite->mType = 3;
        sprite->mProperties = {{"_intX", std::to_string(x)}, {"_intWidth", "2"}, {"_intHeight", "2"}};
        if (ownTint)
            sprite->mProperties.push_back({"_colorItemSpr", "255"});
        ApplyLytProperties(sprite);
        sprite->mImage = &picture;
        return sprite;
    };
    // This text has no words and no font, so it adds no call to the recording; what it shows is
    // the alpha written into its colour.
    auto* text = new sText();
    text->mType = 4;
    ApplyLytProperties(text);
    // The order matters: the sprite with its own tint stands between two plain ones, so its effect
    // on the sprite after it can be seen.
    sObjectVector objects = {spriteAt(0, false), text, spriteAt(10, true), spriteAt(20, false)};

    LytFade fade;
    fade.objects = &objects;
    fade.alpha = 200;
    DrawLytObjectsFaded(&g, fade);  // not active: nothing
    EXPECT_TRUE(dest.mCalls.empty());
    EXPECT_EQ(text->mColor.mAlpha, 0);

    fade.active = 1;
    // The first sprite is drawn white with the fade's alpha, 200 or c8. The second brings its own
    // red with alpha 255, and its closing callback turns tinting off, so the third is drawn as
    // plain ffffffff.
    DrawLytObjectsFaded(&g, fade);
    EXPECT_EQ(text->mColor.mAlpha, 200);
    // The tinted sprite switches tinting off for the sprite after it.
    EXPECT_EQ(dest.mCalls, (std::vector<std::string>{
                               "StretchBlt 0,0,2,2 src 0,0,2,2 clip 0,0,100,100 c8ffffff m0",
                               "StretchBlt 10,0,2,2 src 0,0,2,2 clip 0,0,100,100 ffff0000 m0",
                               "StretchBlt 20,0,2,2 src 0,0,2,2 clip 0,0,100,100 ffffffff m0",
                           }));
    for (sObject* object : objects)
        delete object;
}

} // namespace
