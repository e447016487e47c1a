/*
 * Checks how an image font measures and draws text: small descriptors and a picture are written to
 * disk, a font is loaded from them, and widths, rectangles and pixels are compared with values
 * worked out by hand. One fixture supplies the picture and the helpers, and the other fixtures
 * derive from it, some adding a parameter. Drawing is observed either on a real canvas read back
 * as rows of letters, or on a recording image that lists its blits as text. The parsed data is
 * shared between a font and its copies, while the list of active layers is built on demand, and
 * the copy and thread tests depend on both.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "media/fonts/ImageFont.h"
#include "media/images/Graphics.h"
#include "tests/media/FontFixture.h"
#include "tests/media/RecordingImage.h"

using fonttest::FontAppTest;
using fonttest::MakeCanvas;
using fonttest::Picture;
using testsupport::RecordingImage;
using Zest::Color;
using Zest::ImageFont;
using Zest::Rect;

namespace {

constexpr uint32_t kFontBlack = 0xFF000000u;
constexpr uint32_t kFontRed = 0xFFFF0000u;
constexpr uint32_t kFontGreen = 0xFF00FF00u;
constexpr uint32_t kFontBlue = 0xFF0000FFu;
// Picture reads canvas pixels back as letters through these pairs. Black is the dot because Draw
// fills its canvas with black before drawing.
const std::vector<std::pair<uint32_t, char>> kLegend = {{kFontBlack, '.'}, {kFontRed, 'R'}, {kFontGreen, 'G'}, {kFontBlue, 'B'}};

// Three glyphs side by side in an 8 x 4 picture: A red, B green, V blue.
const char* const kFont =
    "SetDefaultPointSize 10;\n"
    "CreateLayer main;\n"
    "LayerSetImage main 'font.png';\n"
    "LayerSetImageMap main ('A', 'B', 'V', '\xE9') ((0, 0, 3, 4), (3, 0, 2, 4), (5, 0, 3, 4), (5, 0, 3, 4));\n"
    "LayerSetCharWidths main ('A', 'B', 'V', '\xE9') (4, 3, 4, 5);\n"
    "LayerSetAscent main 3;\n"
    "LayerSetSpacing main 1;\n"
    "LayerSetKerningPairs main ('AV') (-2);\n";

// Puts the picture that kFont refers to on disk before each test. The helpers load a font from a
// descriptor, draw with it, and list the layers it has chosen.
class ImageFontTest : public FontAppTest {
protected:
    void SetUp() override
    {
        FontAppTest::SetUp();
        // The column limits repeat the glyph rectangles of kFont: 0 to 2 for A, 3 and 4 for B, 5
        // to 7 for V. Change both together, or the expected rows no longer match.
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x)
                pixels.push_back(x < 3 ? kFontRed : (x < 5 ? kFontGreen : kFontBlue));
        }
        WritePng("fonts/font.png", 8, 4, pixels);
    }

    // The descriptor is written beside font.png, so the bare picture name inside it finds
    // fonts/font.png. The load is checked with EXPECT because ASSERT cannot be used in a function
    // that returns a value; a font that failed to load is therefore still returned. A second call
    // in one test overwrites the first descriptor.
    std::unique_ptr<ImageFont> Make(const std::string& descriptor)
    {
        WriteText("fonts/font.txt", descriptor);
        auto font = std::make_unique<ImageFont>(mApp.get(), "fonts/font.txt");
        EXPECT_TRUE(font->mFontData->mInitialized) << font->mFontData->mError;
        return font;
    }

    // Here y is the base line, not the top: with an ascent of 3 and y = 4 the glyphs start at row
    // 1. The canvas is new on each call, so nothing from an earlier draw shows through.
    std::vector<std::string> Draw(ImageFont& font, int width, int height, int x, int y, const std::string& text)
    {
        auto canvas = MakeCanvas(mApp.get(), width, height, kFontBlack);
        Zest::Graphics g(canvas.get());
        font.DrawString(&g, x, y, text, Color::White, Rect(0, 0, width, height));
        return Picture(canvas.get(), kLegend);
    }

    // The names of the active layers, in order.
    static std::vector<std::string> ActiveNames(ImageFont& font)
    {
        // The list is brought up to date before it is read, because a change of size or tags may
        // have altered the choice of layers.
        font.EnsureActiveLayers();
        std::vector<std::string> names;
        for (const Zest::ActiveFontLayer& active : font.mActiveLayerList) {
            // The name is found by comparing layer pointers against the map. The outer loop
            // follows the active list, so the result keeps its order rather than that of the map,
            // and the names come out in the upper case of the map keys.
            for (const auto& [name, layer] : font.mFontData->mFontLayerMap) {
                if (layer == active.mBaseFontLayer)
                    names.push_back(name);
            }
        }
        return names;
    }
};

struct WidthCase {
    const char* text;
    int32_t width;
};

class ImageFontWidthTest : public ImageFontTest, public ::testing::WithParamInterface<WidthCase> {};

// Spacing of 1 goes between glyphs and not after the last: "AB" is 4 + 1 + 3 = 8. Kerning depends
// on the order of the pair: "AV" is 4 + 1 - 2 + 4 = 7, while "VA" is 4 + 1 + 4 = 9.
TEST_P(ImageFontWidthTest, AddsWidthsKerningAndSpacing)
{
    auto font = Make(kFont);
    EXPECT_EQ(font->StringWidth(GetParam().text), GetParam().width);
}

// The \xE9 cases use a byte above 127, which is negative where char is signed, so a lookup by
// plain char would miss it.
INSTANTIATE_TEST_SUITE_P(Cases, ImageFontWidthTest,
                         ::testing::Values(WidthCase{"", 0}, WidthCase{"A", 4}, WidthCase{"AV", 7},
                                           WidthCase{"VA", 9}, WidthCase{"AB", 8}, WidthCase{"x", 0},
                                           WidthCase{"\xE9", 5}, WidthCase{"A\xE9", 10}));

TEST_F(ImageFontTest, MetricsComeFromTheLayer)
{
    auto font = Make(kFont);
    EXPECT_EQ(font->GetPointSize(), 10);
    EXPECT_EQ(font->GetDefaultPointSize(), 10);
    EXPECT_EQ(font->GetAscent(), 3);
    // kFont states no height: 4 is the height of the glyph rectangles, and the descent is what the
    // ascent leaves of it, 4 - 3 = 1.
    EXPECT_EQ(font->GetHeight(), 4);
    EXPECT_EQ(font->GetDescent(), 1);
    EXPECT_EQ(font->GetLineSpacing(), 4);
    EXPECT_EQ(font->CharWidth('B'), 3);
    // The second argument is the character before. V is 4 wide, the spacing adds 1 and the pair AV
    // takes off 2, giving 3.
    EXPECT_EQ(font->CharWidthKern('V', 'A'), 3);
}

TEST_F(ImageFontTest, DrawsGlyphsOnTheBaseLine)
{
    auto font = Make(kFont);
    // B starts at 1 + 4 + 1 = 6, because the pen moves by the character width of 4 and the
    // spacing, not by the 3 pixels of A's picture.
    EXPECT_EQ(Draw(*font, 12, 6, 1, 4, "AB"), (std::vector<std::string>{
                                                  "............",
                                                  ".RRR..GG....",
                                                  ".RRR..GG....",
                                                  ".RRR..GG....",
                                                  ".RRR..GG....",
                                                  "............",
                                              }));
}

TEST_F(ImageFontTest, KerningMovesTheNextGlyph)
{
    auto font = Make(kFont);
    std::vector<std::string> rows = Draw(*font, 8, 4, 0, 3, "AV");
    // V starts at 4 + 1 - 2 = 3, directly against the three pixels of A.
    EXPECT_EQ(rows[0], "RRRBBB..");
}

TEST_F(ImageFontTest, ReportsEachGlyphAndTheWidth)
{
    auto font = Make(kFont);
    auto canvas = MakeCanvas(mApp.get(), 20, 8, kFontBlack);
    Zest::Graphics g(canvas.get());
    // The stale rectangle and the -1 below show that both outputs are replaced rather than added
    // to.
    std::vector<Rect> rects{Rect(9, 9, 9, 9)};
    int32_t width = -1;
    font->DrawStringWithRects(&g, 1, 4, "AB", Color::White, Rect(), &rects, &width);
    // Both tops are 4 - 3 = 1, and the sizes are those of the pictures. The width of 8 is the sum
    // of the advances, 4 + 1 + 3, not the extent of the drawn pixels, which is 7.
    EXPECT_EQ(rects, (std::vector<Rect>{Rect(1, 1, 3, 4), Rect(6, 1, 2, 4)}));
    EXPECT_EQ(width, 8);
}

TEST_F(ImageFontTest, TheCharacterMapAppliesToMeasuringAndDrawing)
{
    // kFont has no glyph for the small letter, so the width of 4 and the red pixels can come only
    // from A through the map.
    auto font = Make(std::string(kFont) + "SetCharMap ('a') ('A');");
    EXPECT_EQ(font->CharWidth('a'), 4);
    EXPECT_EQ(Draw(*font, 4, 4, 0, 3, "a")[0], "RRR.");
}

TEST_F(ImageFontTest, CodesAboveAsciiUseTheirOwnGlyphs)
{
    auto font = Make(kFont);
    // The code shares V's rectangle, hence blue, although its width of 5 differs from V's 4.
    EXPECT_EQ(Draw(*font, 4, 4, 0, 3, "\xE9")[0], "BBB.");
}

// A character no layer holds still measures 0 and draws nothing, as the
// font's data says; but the first time it is drawn, the font and the
// character are named, once, whichever copy of the font draws it.
TEST_F(ImageFontTest, ACharacterTheFontLacksIsNamedOnceWhenDrawn)
{
    auto font = Make(kFont);
    std::unique_ptr<Zest::Font> copy(font->Duplicate());
    struct Step {
        Zest::Font* font;
        const char* text;
        const char* report;
    };
    // The steps build on each other and must stay in this order. The last one draws through the
    // copy and reports 120 but not 252, which the original has already reported, so the record of
    // reported characters is shared between them.
    const Step steps[] = {
        {font.get(), "AB", ""},
        {font.get(), "A\xFC" "B",  // the literal split so that B is no hex digit
         "font \"fonts/font.txt\" has no glyph for character 252 (0xFC); it is drawn as nothing\n"},
        {font.get(), "\xFC\xFC", ""},
        {copy.get(), "x\xFC", "font \"fonts/font.txt\" has no glyph for character 120 (0x78); it is drawn as nothing\n"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        auto canvas = MakeCanvas(mApp.get(), 12, 6, kFontBlack);
        Zest::Graphics g(canvas.get());
        ::testing::internal::CaptureStderr();
        step.font->DrawString(&g, 1, 4, step.text, Color::White, Rect(0, 0, 12, 6));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), step.report);
    }
    EXPECT_EQ(font->CharWidth('\xFC'), 0);
    EXPECT_EQ(Draw(*font, 4, 4, 0, 3, "\xFC"), std::vector<std::string>(4, "...."));
}

// Size 20 over a layer size of 10 doubles the widths, the spacing and the kerning: "AV" is 8 + 2 -
// 4 + 8 = 14.
TEST_F(ImageFontTest, APointSizeScalesGlyphsAndMetrics)
{
    auto font = Make(std::string(kFont) + "LayerSetPointSize main 10;");
    font->SetPointSize(20);
    EXPECT_EQ(font->CharWidth('A'), 8);
    EXPECT_EQ(font->StringWidth("AV"), 14);
    EXPECT_EQ(font->GetAscent(), 6);
    EXPECT_EQ(font->GetHeight(), 8);
    // The base line of 6 equals the doubled ascent, so the glyph fills rows 0 to 7 and row 8 stays
    // black.
    std::vector<std::string> rows = Draw(*font, 8, 9, 0, 6, "A");
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(rows[static_cast<size_t>(y)], "RRRRRR..") << "row " << y;
    EXPECT_EQ(rows[8], "........");
}

// With no layer point size the scale is the whole factor. The ascent of 3 becomes 1.5 and is cut
// to 1. Going back to 1.0 restores the width of 4, so scaling starts from the stored width, not
// from the last result.
TEST_F(ImageFontTest, AScaleWithoutALayerSizeScalesToo)
{
    auto font = Make(kFont);
    font->SetScale(0.5);
    EXPECT_EQ(font->CharWidth('A'), 2);
    EXPECT_EQ(font->GetAscent(), 1);
    font->SetScale(1.0);
    EXPECT_EQ(font->CharWidth('A'), 4);
}

// The descriptor creates a layer before it reaches the unknown command, yet the font counts as not
// initialized. It can still be called: it measures 0 and makes no blit. A null rectangle list is
// accepted, and the width is written even so, from -1 to 0.
TEST_F(ImageFontTest, AFailedDescriptorMeasuresAndDrawsNothing)
{
    WriteText("fonts/bad.txt", "CreateLayer main; Bogus;");
    ImageFont font(mApp.get(), "fonts/bad.txt");
    EXPECT_FALSE(font.mFontData->mInitialized);
    EXPECT_EQ(font.StringWidth("AB"), 0);
    EXPECT_EQ(font.GetHeight(), 0);
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    int32_t width = -1;
    font.DrawStringWithRects(&g, 0, 10, "AB", Color::White, Rect(), nullptr, &width);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(dest.mCalls.empty());
}

struct RangeCase {
    int32_t pointSize;
    std::vector<std::string> tags;
    std::vector<std::string> active;
};

class LayerSelectionTest : public ImageFontTest, public ::testing::WithParamInterface<RangeCase> {};

// Both ends of a point range are inside it: 12 still selects small and 13 does not, while 16 and
// 24 both select big. A layer without a range is open to each size tried here, even -1. Range and
// tags must both allow a layer: at 16 with the bold tag, big stays because it names no tags, heavy
// joins and plain drops out.
TEST_P(LayerSelectionTest, PointRangesAndTagsChooseLayers)
{
    auto font = Make(
        "SetDefaultPointSize 10;"
        "CreateLayer small; LayerPointRange small 0 12;"
        "CreateLayer big; LayerPointRange big 16 24;"
        "CreateLayer heavy; LayerRequireTags heavy ('bold');"
        "CreateLayer plain; LayerExcludeTags plain ('bold', 'italic');");
    font->SetPointSize(GetParam().pointSize);
    for (const std::string& tag : GetParam().tags)
        font->AddTag(tag);
    EXPECT_EQ(ActiveNames(*font), GetParam().active);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerSelectionTest,
    ::testing::Values(RangeCase{10, {}, {"SMALL", "PLAIN"}}, RangeCase{12, {}, {"SMALL", "PLAIN"}},
                      RangeCase{13, {}, {"PLAIN"}}, RangeCase{16, {}, {"BIG", "PLAIN"}},
                      RangeCase{24, {}, {"BIG", "PLAIN"}}, RangeCase{25, {}, {"PLAIN"}},
                      RangeCase{13, {"bold"}, {"HEAVY"}}, RangeCase{16, {"Bold"}, {"BIG", "HEAVY"}},
                      RangeCase{13, {"italic"}, {}}, RangeCase{-1, {}, {"PLAIN"}}));

// Each metric is combined over both layers on its own. A is the larger of 4 and 6, the ascent the
// larger of 3 and 2, the height the larger of 4 and 9. The ascent padding comes out as the smaller
// of 2 and 1, and the offset as the larger of -5 and -3, so the line spacing is 9 - 3 = 6.
TEST_F(ImageFontTest, TheWidestLayerSetsTheWidth)
{
    auto font = Make(std::string(kFont) +
                     "CreateLayer wide; LayerSetCharWidths wide ('A') (6); LayerSetAscent wide 2;"
                     "LayerSetHeight wide 9; LayerSetAscentPadding wide 1; LayerSetLineSpacingOffset wide -3;"
                     "LayerSetAscentPadding main 2; LayerSetLineSpacingOffset main -5;");
    EXPECT_EQ(font->CharWidth('A'), 6);
    EXPECT_EQ(font->CharWidth('B'), 3);
    EXPECT_EQ(font->GetAscent(), 3);
    EXPECT_EQ(font->GetHeight(), 9);
    EXPECT_EQ(font->GetAscentPadding(), 1);
    EXPECT_EQ(font->GetLineSpacingOffset(), -3);
    EXPECT_EQ(font->GetLineSpacing(), 6);
}

// Adding and removing convert the tag to upper case, but the check for an existing tag uses the
// text as given. So "bold" is accepted twice and stored twice, while "BOLD" is refused. Removing
// takes out a single entry, which leaves one of the two.
TEST_F(ImageFontTest, TagsAreStoredUpperCaseAndComparedExactly)
{
    auto font = Make(kFont);
    EXPECT_TRUE(font->AddTag("bold"));
    EXPECT_EQ(font->mTagVector, (std::vector<std::string>{"BOLD"}));
    EXPECT_TRUE(font->HasTag("BOLD"));
    EXPECT_FALSE(font->HasTag("bold"));
    EXPECT_TRUE(font->AddTag("bold"));
    EXPECT_EQ(font->mTagVector, (std::vector<std::string>{"BOLD", "BOLD"}));
    EXPECT_FALSE(font->AddTag("BOLD"));
    EXPECT_TRUE(font->RemoveTag("bold"));
    EXPECT_EQ(font->mTagVector, (std::vector<std::string>{"BOLD"}));
    EXPECT_FALSE(font->RemoveTag("italic"));
}

// Lookup ignores the case of the name. Lists come back in round brackets and strings in single
// quotes, and an unknown name gives an empty string.
TEST_F(ImageFontTest, DefinesReadBackAsDescriptorText)
{
    auto font = Make(std::string(kFont) + "Define Sizes (1, (2, 3)); Define Name 'x';");
    EXPECT_EQ(font->GetDefine("sizes"), "(1, (2, 3))");
    EXPECT_EQ(font->GetDefine("NAME"), "'x'");
    EXPECT_EQ(font->GetDefine("none"), "");
}

TEST_F(ImageFontTest, ACopySharesTheDataButOwnsItsPictures)
{
    auto font = Make(std::string(kFont) + "LayerSetPointSize main 10;");
    font->SetPointSize(20);
    // The active list is built before the copy is made, so that there is a scaled picture for the
    // copy to duplicate.
    font->EnsureActiveLayers();
    std::unique_ptr<Zest::Font> copy(font->Duplicate());
    auto* imageCopy = dynamic_cast<ImageFont*>(copy.get());
    ASSERT_NE(imageCopy, nullptr);
    EXPECT_EQ(imageCopy->mFontData, font->mFontData);
    EXPECT_EQ(font->mFontData->mRefCount, 2);
    ASSERT_EQ(imageCopy->mActiveLayerList.size(), 1u);
    EXPECT_TRUE(imageCopy->mActiveLayerList.front().mOwnsImage);
    EXPECT_NE(imageCopy->mActiveLayerList.front().mScaledImage, font->mActiveLayerList.front().mScaledImage);
    EXPECT_EQ(imageCopy->GetPointSize(), 20);

    // With the original gone, the copy must live on its own reference to the data and its own
    // scaled picture.
    font.reset();
    EXPECT_EQ(imageCopy->mFontData->mRefCount, 1);
    EXPECT_EQ(imageCopy->CharWidth('A'), 8);
    EXPECT_EQ(Draw(*imageCopy, 8, 8, 0, 6, "A")[0], "RRRRRR..");
}

// --- draw records -------------------------------------------------------------

class DrawRecordTest : public ImageFontTest {
protected:
    // Draws with the base line at 3, so with an ascent of 3 the blits land at y = 0. Afterwards
    // the graphics must be back at no tint, black and the normal mode, since a layer's colour and
    // mode must not leak into the caller's next drawing.
    std::vector<std::string> Record(ImageFont& font, const std::string& text, const Color& color)
    {
        RecordingImage dest(40, 20);
        Zest::Graphics g(&dest);
        font.DrawString(&g, 0, 3, text, color, Rect());
        EXPECT_FALSE(g.GetTintImages());
        EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
        EXPECT_EQ(g.GetDrawMode(), Zest::DRAWMODE_NORMAL);
        return dest.mCalls;
    }
};

// The base order decides before the position in the text, so both outline glyphs come before both
// fills. The second layer copies picture, widths and ascent from the first and changes order,
// colour and mode. No spacing is set, so b lands at 4.
TEST_F(DrawRecordTest, EveryOutlineLiesUnderEveryFill)
{
    auto font = Make(
        "CreateLayer outline; LayerSetImage outline 'font.png';"
        "LayerSetImageMap outline ('a', 'b') ((0, 0, 3, 4), (3, 0, 2, 4));"
        "LayerSetCharWidths outline ('a', 'b') (4, 3); LayerSetAscent outline 3;"
        "LayerSetColorMult outline (0, 0, 0, 1);"
        "CreateLayerFrom fill outline; LayerSetBaseOrder fill 1; LayerSetColorMult fill (1, 1, 1, 1);"
        "LayerSetDrawMode fill 1;");
    EXPECT_EQ(Record(*font, "ab", Color::White), (std::vector<std::string>{
                                                     "Blt 0,0 src 0,0,3,4 ff000000 m0",
                                                     "Blt 4,0 src 3,0,2,4 ff000000 m0",
                                                     "Blt 0,0 src 0,0,3,4 ffffffff m1",
                                                     "Blt 4,0 src 3,0,2,4 ffffffff m1",
                                                 }));
}

// The order -200 comes first. The order 300 shares the last place with 127, and within one place
// the text order holds, so A is drawn before V. The positions still follow the text: 0, then 4 + 1
// = 5, then 5 + 3 + 1 = 9.
TEST_F(DrawRecordTest, OrdersOutsideTheBucketsGoToTheEnds)
{
    auto font = Make(std::string(kFont) + "LayerSetCharOrders main ('A', 'B', 'V') (300, -200, 127);");
    EXPECT_EQ(Record(*font, "ABV", Color::White), (std::vector<std::string>{
                                                      "Blt 5,0 src 3,0,2,4 ffffffff m0",
                                                      "Blt 0,0 src 0,0,3,4 ffffffff m0",
                                                      "Blt 9,0 src 5,0,3,4 ffffffff m0",
                                                  }));
}

struct ColorCase {
    Color mult;
    Color add;
    Color color;
    const char* record;
};

class RecordColorTest : public DrawRecordTest, public ::testing::WithParamInterface<ColorCase> {};

// Each channel is the drawing colour times the multiplier over 255, plus the added value, stopped
// at 255. In the last case red is 255 * 128 / 255 = 128 (80), blue is 0 + 10 (0a) and alpha stays
// 64 (40). In the second case 255 + 100 stops at 255.
TEST_P(RecordColorTest, LayerColoursModulateTheDrawingColour)
{
    auto font = Make(kFont);
    Zest::FontLayer& layer = *font->mFontData->mFontLayerMap.at("MAIN");
    layer.mColorMult = GetParam().mult;
    layer.mColorAdd = GetParam().add;
    std::vector<std::string> calls = Record(*font, "A", GetParam().color);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::string("Blt 0,0 src 0,0,3,4 ") + GetParam().record + " m0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordColorTest,
    ::testing::Values(ColorCase{Color(255, 255, 255, 255), Color(0, 0, 0, 0), Color(255, 0, 0, 128), "80ff0000"},
                      ColorCase{Color(255, 255, 255, 255), Color(100, 0, 0, 0), Color(255, 0, 0, 128), "80ff0000"},
                      ColorCase{Color(255, 255, 255, 255), Color(100, 0, 0, 0), Color(100, 50, 0, 255), "ffc83200"},
                      ColorCase{Color(128, 255, 0, 255), Color(0, 0, 10, 0), Color(255, 255, 255, 64), "4080ff0a"}));

// Glyphs past the pool size are dropped, and the width stops with them. Each A that is kept counts
// 4 + 1 = 5, including the last one, because another character follows it in the text.
TEST_F(DrawRecordTest, OnePoolHoldsAtMostSoManyGlyphs)
{
    auto font = Make(kFont);
    std::string text(ImageFont::kDrawPoolSize + 3, 'A');
    auto canvas = MakeCanvas(mApp.get(), 4, 4, kFontBlack);
    Zest::Graphics g(canvas.get());
    std::vector<Rect> rects;
    int32_t width = 0;
    font->DrawStringWithRects(&g, 0, 3, text, Color::White, Rect(), &rects, &width);
    EXPECT_EQ(rects.size(), static_cast<size_t>(ImageFont::kDrawPoolSize));
    EXPECT_EQ(width, ImageFont::kDrawPoolSize * 5);
    EXPECT_EQ(rects.back(), Rect((ImageFont::kDrawPoolSize - 1) * 5, 0, 3, 4));
}

TEST_F(ImageFontTest, ThreadsShareTheDrawPoolSafely)
{
    auto font = Make(kFont);
    std::vector<std::string> expected = Draw(*font, 24, 4, 0, 3, "ABVAB");
    // Measured once here: only drawing may run on several threads.
    font->EnsureActiveLayers();
    // Each thread writes to its own element, and the vector is sized before the threads start, so
    // no element moves while they run.
    std::vector<std::vector<std::string>> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        // Canvas and graphics belong to the thread, which leaves the font and its drawing pool as
        // the shared state. Drawing the same text 50 times leaves the same pixels as drawing it
        // once.
        threads.emplace_back([&, t] {
            auto canvas = MakeCanvas(nullptr, 24, 4, kFontBlack);
            Zest::Graphics g(canvas.get());
            for (int i = 0; i < 50; ++i)
                font->DrawString(&g, 0, 3, "ABVAB", Color::White, Rect());
            results[t] = Picture(canvas.get(), kLegend);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}

TEST_F(ImageFontTest, AFontFromOnePictureAndAWidthFile)
{
    // Declared before the font, so it is destroyed after it.
    auto picture = MakeCanvas(nullptr, 8, 4, kFontRed);
    // The first line gives the width of a space and the ascent. "A B" is then 3 + 3 + 2 = 8 with
    // no spacing, and the small b takes the width of B.
    WriteText("fonts/widths.txt", "3 4\nA 3\nB 2\nV 3\n");
    ImageFont font(picture.get(), "fonts/widths.txt");
    ASSERT_TRUE(font.mFontData->mInitialized);
    EXPECT_EQ(font.CharWidth(' '), 3);
    EXPECT_EQ(font.CharWidth('b'), 2);
    EXPECT_EQ(font.StringWidth("A B"), 8);
    EXPECT_EQ(font.GetAscent(), 4);
    EXPECT_EQ(font.GetHeight(), 4);
}

} // namespace
