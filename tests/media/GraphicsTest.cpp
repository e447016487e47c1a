/*
 * Drives a Graphics context and checks what reaches the image beneath it. Most tests draw into a
 * RecordingImage, which keeps the calls it receives as text in mCalls, or the copied pixels as
 * letters in mGrid. A call's text holds its coordinates, the colour as aarrggbb, the draw mode
 * after an m and, where the image does the cutting itself, the source and clip rectangles.
 * Translation, clipping and the choice between plain, mirrored, stretched and matrix copies happen
 * in the context, so these texts show its decisions. Two globals, the 3D target test and the level
 * graphics, must be put back by the tests that set them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "tests/media/RecordingImage.h"

using testsupport::RecordingImage;
using testsupport::SizedImage;
using Calls = std::vector<std::string>;

namespace {

const Zest::Color kGraphicsRed(255, 0, 0, 255);

// --- state ------------------------------------------------------------------

TEST(GraphicsStateTest, NewContextCoversItsImage)
{
    RecordingImage dest(20, 10);
    Zest::Graphics g(&dest);
    EXPECT_EQ(g.mDestImage, &dest);
    // The clip starts as the whole image and drawing starts in opaque black, which is why
    // untouched contexts below report ff000000.
    EXPECT_EQ(g.mClipRect, Zest::Rect(0, 0, 20, 10));
    EXPECT_EQ(g.GetColor(), Zest::Color(0, 0, 0, 255));
    EXPECT_EQ(g.GetFont(), nullptr);
    EXPECT_EQ(g.GetDrawMode(), 0);
    EXPECT_FALSE(g.GetTintImages());
    EXPECT_TRUE(g.mColorEscapes);
    EXPECT_FALSE(g.mIs3D);
}

TEST(GraphicsStateTest, ContextWithoutImageDrawsIntoTheNullImage)
{
    Zest::Graphics g(nullptr);
    // A missing image is replaced by the shared null image. Its size of 0 x 0 leaves an empty
    // clip, so the calls below must return without touching any pixels, DrawString even with no
    // font set.
    EXPECT_EQ(g.mDestImage, Zest::gNullImage);
    EXPECT_EQ(g.mClipRect, Zest::Rect(0, 0, 0, 0));
    SizedImage src(4, 4);
    g.FillRect(0, 0, 5, 5);
    g.DrawLine(0, 0, 5, 5);
    g.DrawImage(&src, 0, 0);
    g.DrawString("text", 0, 0);
    EXPECT_EQ(Zest::gNullImage->GetWidth(), 0);
}

TEST(GraphicsStateTest, PopRestoresWhatPushSaved)
{
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    g.SetColor(kGraphicsRed);
    g.Translate(1, 1);
    g.ClipRect(0, 0, 5, 5);

    // Saves red together with the translation and clip set so far.
    g.PushState();
    g.SetColor(Zest::Color(0, 0, 255));
    // Saves the same state again but with blue, so the first pop must bring back blue and only the
    // second one red.
    g.PushState();
    g.Translate(2, 2);
    g.ClipRect(0, 0, 2, 2);
    g.SetDrawMode(Zest::DRAWMODE_ADDITIVE);
    g.SetTintImages(true);

    g.PopState();
    EXPECT_EQ(g.GetColor(), Zest::Color(0, 0, 255));
    EXPECT_EQ(g.mTransX, 1.0f);
    // The clip (0, 0, 5, 5) was moved by the translation (1, 1) when it was set, and it is stored
    // in the image's coordinates.
    EXPECT_EQ(g.mClipRect, Zest::Rect(1, 1, 5, 5));
    EXPECT_EQ(g.GetDrawMode(), 0);
    EXPECT_FALSE(g.GetTintImages());

    g.PopState();
    EXPECT_EQ(g.GetColor(), kGraphicsRed);

    // An empty stack leaves the state alone.
    g.SetColor(Zest::Color(1, 2, 3));
    g.PopState();
    EXPECT_EQ(g.GetColor(), Zest::Color(1, 2, 3));
}

TEST(GraphicsStateTest, CopyTakesTheStateButNotTheStack)
{
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    g.SetColor(kGraphicsRed);
    // Puts red on the stack of the original. If the copy had taken the stack too, its PopState
    // below would bring red back.
    g.PushState();
    g.Translate(3, 4);
    g.ClipRect(0, 0, 8, 8);

    Zest::Graphics* copy = g.CreateCopy();
    EXPECT_EQ(copy->mDestImage, &dest);
    EXPECT_EQ(copy->mTransX, 3.0f);
    EXPECT_EQ(copy->mTransY, 4.0f);
    EXPECT_EQ(copy->mClipRect, Zest::Rect(3, 4, 8, 8));
    copy->SetColor(Zest::Color(0, 255, 0));
    // The copy's own stack is empty, so this changes nothing and green stays.
    copy->PopState();
    EXPECT_EQ(copy->GetColor(), Zest::Color(0, 255, 0));
    // The caller owns the context that CreateCopy returns.
    delete copy;
}

TEST(GraphicsStateTest, ClipRectIsTranslatedAndOnlyShrinks)
{
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    g.Translate(3, 4);
    g.ClipRect(1, 1, 5, 5);
    EXPECT_EQ(g.mClipRect, Zest::Rect(4, 5, 5, 5));
    // Each new clip is intersected with the current one, so a larger rectangle cannot widen it.
    g.ClipRect(-10, -10, 100, 100);
    EXPECT_EQ(g.mClipRect, Zest::Rect(4, 5, 5, 5));
    // Moved by (3, 4) this starts at (6, 7). The old clip ends at (9, 10), which leaves 3 x 3.
    g.ClipRect(3, 3, 100, 100);
    EXPECT_EQ(g.mClipRect, Zest::Rect(6, 7, 3, 3));
    // Goes back to the full image without applying the translation, the only call here that makes
    // the clip larger.
    g.ClearClipRect();
    EXPECT_EQ(g.mClipRect, Zest::Rect(0, 0, 20, 20));
}

// --- translation ----------------------------------------------------------------

struct TranslationCase {
    // Used for x and y alike, so one value tests both axes.
    float trans;
    std::string expected;
};

class TranslationTest : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(TranslationTest, IntCoordinatesTruncateTowardZero)
{
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    // Set directly in the fields, as the cases need fractions.
    g.mTransX = GetParam().trans;
    g.mTransY = GetParam().trans;
    g.FillRect(0, 0, 10, 10);
    // With -1.5 the corner lands on -1, not -2: the rectangle spans -1 to 9 and the clip cuts it
    // to 9 x 9. Rounding down would leave 8 x 8. With -0.5 the corner becomes 0 and the full size
    // stays.
    EXPECT_EQ(dest.mCalls, Calls{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(Graphics, TranslationTest,
                         ::testing::Values(TranslationCase{0.5f, "FillRect 0,0,10,10 ff000000 m0"},
                                           TranslationCase{-0.5f, "FillRect 0,0,10,10 ff000000 m0"},
                                           TranslationCase{1.5f, "FillRect 1,1,10,10 ff000000 m0"},
                                           TranslationCase{-1.5f, "FillRect 0,0,9,9 ff000000 m0"}));

// --- shapes -------------------------------------------------------------------------

struct ShapeCase {
    // Printed when a case fails, to tell the cases of a suite apart.
    const char* name;
    int x, y, w, h;
    // The complete list of calls, so an unexpected extra call fails as well.
    Calls expected;
};

class FillRectTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(FillRectTest, ClipsAndHandsOn)
{
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    // Covers the pixels 2 to 11 in both directions.
    g.ClipRect(2, 2, 10, 10);
    const ShapeCase& c = GetParam();
    g.FillRect(c.x, c.y, c.w, c.h);
    EXPECT_EQ(dest.mCalls, c.expected) << c.name;
}

// From (0, 0, 5, 5) the clip leaves 2 to 5, which is 3 x 3. A rectangle that starts at 12, one
// past the last clip pixel, keeps its place with a width of 0, while one that lies farther out
// becomes all zeros.
INSTANTIATE_TEST_SUITE_P(
    Graphics, FillRectTest,
    ::testing::Values(ShapeCase{"inside", 3, 3, 4, 4, {"FillRect 3,3,4,4 ff000000 m0"}},
                      ShapeCase{"across the corner", 0, 0, 5, 5, {"FillRect 2,2,3,3 ff000000 m0"}},
                      // Handed on even when nothing is left.
                      ShapeCase{"outside", 15, 15, 3, 3, {"FillRect 0,0,0,0 ff000000 m0"}},
                      ShapeCase{"touching the edge", 12, 2, 3, 3, {"FillRect 12,2,0,3 ff000000 m0"}}));

TEST(GraphicsShapeTest, TransparentColourFillsAndOutlinesNothing)
{
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    // Red with an alpha of zero: fills and outlines return before they reach the image.
    g.SetColor(Zest::Color(255, 0, 0, 0));
    g.FillRect(0, 0, 5, 5);
    g.DrawRect(0, 0, 5, 5);
    EXPECT_TRUE(dest.mCalls.empty());
    // Lines ignore the alpha.
    g.DrawLine(0, 0, 5, 0);
    // The colour arrives with its alpha of 00, so it is left to the image what such a line looks
    // like.
    EXPECT_EQ(dest.mCalls, Calls{"DrawLine 0,0,5,0 00ff0000 m0"});
}

class DrawRectTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DrawRectTest, WholeOutlinesGoToTheImageCutOnesBecomeFills)
{
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    // The last pixel inside is 9, which decides whether an outline can be handed on whole.
    g.ClipRect(0, 0, 10, 10);
    const ShapeCase& c = GetParam();
    g.DrawRect(c.x, c.y, c.w, c.h);
    EXPECT_EQ(dest.mCalls, c.expected) << c.name;
}

// An outline of width w covers w + 1 pixels. From 5 with width 4 it ends on pixel 9 and still
// fits; with width 5 it would end on pixel 10. The context then sends four fills for top, bottom,
// left and right, each clipped by itself: the top shrinks from 6 to 5 pixels, the bottom and right
// ones become empty. The sides start one row lower and are h - 1 high, so the corners are not
// filled twice.
INSTANTIATE_TEST_SUITE_P(
    Graphics, DrawRectTest,
    ::testing::Values(ShapeCase{"inside", 2, 2, 4, 3, {"DrawRect 2,2,4,3 ff000000 m0"}},
                      ShapeCase{"outline reaching the clip's last pixel", 5, 5, 4, 4, {"DrawRect 5,5,4,4 ff000000 m0"}},
                      ShapeCase{"single pixel", 0, 0, 0, 0, {"DrawRect 0,0,0,0 ff000000 m0"}},
                      ShapeCase{"one pixel too wide",
                                5,
                                5,
                                5,
                                5,
                                {"FillRect 5,5,5,1 ff000000 m0", "FillRect 5,10,5,0 ff000000 m0",
                                 "FillRect 5,6,1,4 ff000000 m0", "FillRect 10,6,0,4 ff000000 m0"}},
                      // The side fills have height -1 and come out empty.
                      ShapeCase{"single pixel outside",
                                -1,
                                -1,
                                0,
                                0,
                                {"FillRect 0,0,0,0 ff000000 m0", "FillRect 0,0,0,0 ff000000 m0",
                                 "FillRect 0,0,0,0 ff000000 m0", "FillRect 0,0,0,0 ff000000 m0"}}));

TEST(GraphicsShapeTest, DrawRectTranslatesBothForms)
{
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    g.Translate(1, 1);
    // The version with four numbers and the one with a Rect must give the same call.
    g.DrawRect(2, 2, 3, 3);
    g.DrawRect(Zest::Rect(2, 2, 3, 3));
    EXPECT_EQ(dest.mCalls, (Calls{"DrawRect 3,3,3,3 ff000000 m0", "DrawRect 3,3,3,3 ff000000 m0"}));
}

class DrawLineTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DrawLineTest, ClipsToTheClipRectangle)
{
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    g.ClipRect(0, 0, 10, 10);
    const ShapeCase& c = GetParam();
    // x, y, w, h stand for the two ends here.
    g.DrawLine(c.x, c.y, c.w, c.h);
    EXPECT_EQ(dest.mCalls, c.expected) << c.name;
}

// Both ends are drawn, so a line is cut at pixel 9 and not at 10. Upright lines come out from top
// to bottom whichever end was given first. A line wholly outside makes no call at all, unlike
// FillRect, which hands on an empty rectangle.
INSTANTIATE_TEST_SUITE_P(Graphics, DrawLineTest,
                         ::testing::Values(ShapeCase{"upright", 5, -10, 5, 10, {"DrawLine 5,0,5,9 ff000000 m0"}},
                                           ShapeCase{"upright upward", 5, 10, 5, -10, {"DrawLine 5,0,5,9 ff000000 m0"}},
                                           ShapeCase{"level", -5, 3, 20, 3, {"DrawLine 0,3,9,3 ff000000 m0"}},
                                           ShapeCase{"diagonal", -5, -5, 15, 15, {"DrawLine 0,0,9,9 ff000000 m0"}},
                                           ShapeCase{"inside", 1, 2, 3, 4, {"DrawLine 1,2,3,4 ff000000 m0"}},
                                           ShapeCase{"right of the clip", 20, 0, 30, 5, {}},
                                           ShapeCase{"below the clip", 0, 20, 5, 30, {}}));

TEST(GraphicsShapeTest, DrawLineTranslatesItsEnds)
{
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    g.Translate(2, 3);
    g.SetDrawMode(Zest::DRAWMODE_ADDITIVE);
    // The translation goes to both ends: (0, 0) becomes (2, 3) and (4, 0) becomes (6, 3). The
    // trailing m1 is the additive mode set above.
    g.DrawLine(0, 0, 4, 0);
    EXPECT_EQ(dest.mCalls, Calls{"DrawLine 2,3,6,3 ff000000 m1"});
}

// The shapes on a software image: the pixels outside the clip stay as they
// were.
TEST(GraphicsShapeTest, SoftwareImageKeepsPixelsOutsideTheClip)
{
    Zest::MemoryImage image(nullptr);
    image.Create(8, 8);
    Zest::Graphics g(&image);
    g.SetColor(kGraphicsRed);
    // Leaves the pixels 2 to 5 in both directions, although the fill asks for the whole image.
    g.ClipRect(2, 2, 4, 4);
    g.FillRect(0, 0, 8, 8);
    // Column 7 lies in the image but right of the clip, and the ends lie outside the image, so
    // nothing may be written.
    g.DrawLine(7, -5, 7, 20);
    const uint32_t* bits = image.GetBits();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The clip's right and lower edges, 2 + 4 = 6, no longer belong to it.
            bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(bits[y * 8 + x], inside ? 0xFFFF0000u : 0u) << x << "," << y;
        }
    }
}

// --- plain and mirrored copies -----------------------------------------------------------

struct CopyCase {
    // Names the case in a failure message.
    const char* name;
    int x, y;
    Zest::Rect src;  // zero size: the whole-image form
    // One string per row of the destination: a letter for the source pixel that landed there, a
    // dot where nothing was drawn.
    std::vector<std::string> grid;
};

// A 4 x 4 source named a ... p row by row, drawn into a 6 x 6 image whose
// clip is (1, 1, 4, 4).
class DrawImageTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(DrawImageTest, ClipCutsTheSource)
{
    SizedImage src(4, 4);
    RecordingImage dest(6, 6);
    Zest::Graphics g(&dest);
    g.ClipRect(1, 1, 4, 4);
    const CopyCase& c = GetParam();
    // An empty source rectangle serves as the mark for the overload without one, so this suite
    // cannot test a source of zero size.
    if (c.src.mWidth == 0 && c.src.mHeight == 0)
        g.DrawImage(&src, c.x, c.y);
    else
        g.DrawImage(&src, c.x, c.y, c.src);
    EXPECT_EQ(dest.mGrid, c.grid) << c.name;
}

// At (0, 0) the clip takes away the first row and column, so the copy starts with f, the pixel at
// column 1 and row 1. With the source (1, 1, 3, 3) f itself falls outside and k comes first. A
// source rectangle that reaches beyond the image, or has a negative size, draws nothing, not even
// the part that would fit.
INSTANTIATE_TEST_SUITE_P(
    Graphics, DrawImageTest,
    ::testing::Values(
        CopyCase{"cut on the top left", 0, 0, {}, {"......", ".fgh..", ".jkl..", ".nop..", "......", "......"}},
        CopyCase{"cut on the bottom right", 3, 3, {}, {"......", "......", "......", "...ab.", "...ef.", "......"}},
        CopyCase{"outside", 5, 5, {}, {"......", "......", "......", "......", "......", "......"}},
        CopyCase{"source inside the clip", 2, 2, {1, 1, 2, 2}, {"......", "......", "..fg..", "..jk..", "......", "......"}},
        CopyCase{"source cut", 0, 0, {1, 1, 3, 3}, {"......", ".kl...", ".op...", "......", "......", "......"}},
        CopyCase{"source past the image", 1, 1, {2, 2, 3, 3}, {"......", "......", "......", "......", "......", "......"}},
        CopyCase{"source left of the image", 1, 1, {-1, 0, 2, 2}, {"......", "......", "......", "......", "......", "......"}},
        CopyCase{"negative source size", 1, 1, {2, 2, -1, 2}, {"......", "......", "......", "......", "......", "......"}}));

class DrawImageMirrorTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(DrawImageMirrorTest, ClipOnOneSideCutsTheOtherSideOfTheSource)
{
    SizedImage src(4, 4);
    RecordingImage dest(6, 6);
    Zest::Graphics g(&dest);
    g.ClipRect(1, 1, 4, 4);
    const CopyCase& c = GetParam();
    g.DrawImageMirror(&src, c.x, c.y, c.src);
    EXPECT_EQ(dest.mGrid, c.grid) << c.name;
}

// A mirrored row reads dcba, so a cut on the left of the destination removes the right end of the
// source. At x = 0 the second row is hgfe and loses h. At x = 3 only two columns fit in the clip,
// and the first row keeps dc.
INSTANTIATE_TEST_SUITE_P(
    Graphics, DrawImageMirrorTest,
    ::testing::Values(
        CopyCase{"cut on the left", 0, 0, {0, 0, 4, 4}, {"......", ".gfe..", ".kji..", ".onm..", "......", "......"}},
        CopyCase{"cut on the right", 3, 1, {0, 0, 4, 4}, {"......", "...dc.", "...hg.", "...lk.", "...po.", "......"}},
        CopyCase{"part of the source", 1, 1, {1, 1, 2, 1}, {"......", ".gf...", "......", "......", "......", "......"}},
        CopyCase{"source past the image", 1, 1, {3, 0, 2, 2}, {"......", "......", "......", "......", "......", "......"}},
        CopyCase{"source above the image", 1, 1, {0, -1, 2, 2}, {"......", "......", "......", "......", "......", "......"}},
        CopyCase{"outside", -4, 1, {0, 0, 4, 4}, {"......", "......", "......", "......", "......", "......"}}));

TEST(GraphicsImageTest, ImagesAreDrawnWhiteUnlessTinted)
{
    SizedImage src(4, 4);
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    // The colour has no effect on the first copy, which must be white, but the draw mode applies
    // whether tinting is on or not.
    g.SetColor(kGraphicsRed);
    g.SetDrawMode(Zest::DRAWMODE_ADDITIVE);
    g.DrawImage(&src, 0, 0);
    // From here on the current colour goes along with the copies, the mirrored one included.
    g.SetTintImages(true);
    g.DrawImage(&src, 0, 0);
    g.SetDrawMode(2);
    g.DrawImageMirror(&src, 0, 0, Zest::Rect(0, 0, 4, 4));
    EXPECT_EQ(dest.mCalls, (Calls{"Blt 0,0 src 0,0,4,4 ffffffff m1", "Blt 0,0 src 0,0,4,4 ffff0000 m1",
                                  "BltMirror 0,0 src 0,0,4,4 ffff0000 m2"}));
}

TEST(GraphicsImageTest, ScaleTurnsPlainCopiesIntoStretches)
{
    SizedImage src(4, 4);
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    g.mScaleX = 2;
    g.mScaleY = 2;
    // Scaling happens around this point: x becomes 10 + (3 - 10) * 2 = -4. The y origin is left
    // alone, so y becomes 1 * 2 = 2, and the size doubles to 8.
    g.mScaleOrigX = 10;
    g.DrawImage(&src, 3, 1);
    g.mScaleX = 1.5f;
    g.mScaleY = 1.5f;
    g.mScaleOrigX = 0;
    g.SetUnfilteredStretch(true);
    // Both edges are scaled: 3 * 1.5 = 4.5 is cut to 4 and 6 * 1.5 is 9, which makes the size 5.
    // Scaling the size of 3 alone and cutting it would give 4. The unfiltered setting shows as
    // "fast".
    g.DrawImage(&src, 3, 3, Zest::Rect(0, 0, 3, 3));
    EXPECT_EQ(dest.mCalls, (Calls{"StretchBlt -4,2,8,8 src 0,0,4,4 clip 0,0,20,20 ffffffff m0",
                                  "StretchBlt 4,4,5,5 src 0,0,3,3 clip 0,0,20,20 ffffffff m0 fast"}));
}

// --- stretched, float, rotated and matrix copies ---------------------------------

struct ForwardCase {
    // Names the drawing form and is printed when its case fails.
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*draw)(Zest::Graphics& g, Zest::Image* src);
    Calls expected;
};

class ForwardTest : public ::testing::TestWithParam<ForwardCase> {};

// Translation (1, 2), the clip (0, 0, 10, 10), a 4 x 4 source.
TEST_P(ForwardTest, HandsOnTranslatedWithTheClip)
{
    SizedImage src(4, 4);
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    // Must come before Translate, because a clip is moved by the translation in force when it is
    // set. The other way round the expected texts would say clip 1,2,10,10.
    g.ClipRect(0, 0, 10, 10);
    g.Translate(1, 2);
    GetParam().draw(g, &src);
    EXPECT_EQ(dest.mCalls, GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Graphics, ForwardTest,
    ::testing::Values(
        ForwardCase{"stretched",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        // Only the destination is translated. It is handed on uncut with the clip
                        // beside it, and the source ends exactly on the image's edge, 1 + 3 = 4,
                        // which is allowed.
                        g.DrawImageStretched(s, Zest::Rect(0, 0, 8, 8), Zest::Rect(1, 1, 3, 3));
                    },
                    {"StretchBlt 1,2,8,8 src 1,1,3,3 clip 0,0,10,10 ffffffff m0"}},
        ForwardCase{"stretched, unfiltered",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        g.SetUnfilteredStretch(true);
                        g.DrawImageStretched(s, Zest::Rect(0, 0, 8, 8), Zest::Rect(0, 0, 4, 4));
                    },
                    {"StretchBlt 1,2,8,8 src 0,0,4,4 clip 0,0,10,10 ffffffff m0 fast"}},
        ForwardCase{"stretched, source past the image",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        // One column wider than the image, so nothing is drawn rather than a
                        // shortened copy.
                        g.DrawImageStretched(s, Zest::Rect(0, 0, 8, 8), Zest::Rect(0, 0, 5, 4));
                    },
                    {}},
        ForwardCase{"stretched, source left of the image",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        g.DrawImageStretched(s, Zest::Rect(0, 0, 8, 8), Zest::Rect(-1, 0, 2, 2));
                    },
                    {}},
        ForwardCase{"stretched, negative source size",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        // A negative height is refused even though the corner lies inside the
                        // image.
                        g.DrawImageStretched(s, Zest::Rect(0, 0, 8, 8), Zest::Rect(2, 2, 2, -1));
                    },
                    {}},
        ForwardCase{"stretched mirror",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        g.DrawImageStretchedMirror(s, Zest::Rect(0, 0, 8, 8), Zest::Rect(0, 0, 4, 4), true);
                        // Without the mirror flag this is the same as the plain stretched copy.
                        g.DrawImageStretchedMirror(s, Zest::Rect(0, 0, 8, 8), Zest::Rect(0, 0, 4, 4), false);
                        // Five rows from an image of four: refused, so three calls leave two
                        // records.
                        g.DrawImageStretchedMirror(s, Zest::Rect(0, 0, 8, 8), Zest::Rect(0, 0, 4, 5), true);
                    },
                    {"StretchBltMirror 1,2,8,8 src 0,0,4,4 clip 0,0,10,10 ffffffff m0",
                     "StretchBlt 1,2,8,8 src 0,0,4,4 clip 0,0,10,10 ffffffff m0"}},
        ForwardCase{"float",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        g.DrawImageF(s, 0.25f, 0.5f);
                        g.DrawImageF(s, 0.25f, 0.5f, Zest::Rect(1, 1, 2, 2));
                        // Ends at 3 + 2 = 5, past the image, and leaves no record. Fractions in
                        // the position are kept, not cut off as with whole coordinates.
                        g.DrawImageF(s, 0.25f, 0.5f, Zest::Rect(3, 3, 2, 2));
                    },
                    {"BltF 1.25,2.5 src 0,0,4,4 clip 0,0,10,10 ffffffff m0",
                     "BltF 1.25,2.5 src 1,1,2,2 clip 0,0,10,10 ffffffff m0"}},
        ForwardCase{"rotated, float; the centre is not translated",
                    [](Zest::Graphics& g, Zest::Image* s) { g.DrawImageRotatedF(s, 2.5f, 3, 0.5, 1.5f, 2, nullptr); },
                    {"BltRotated 3.5,5 src 0,0,4,4 clip 0,0,10,10 ffffffff m0 angle 0.5 centre 1.5,2"}},
        ForwardCase{"rotated, ints",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        Zest::Rect part(1, 0, 3, 2);
                        g.DrawImageRotated(s, 2, 3, 1.0, 1, 1, &part);
                        // Ends at 1 + 4 = 5 and is refused, while the part above ends at 4 and
                        // passes.
                        Zest::Rect outside(1, 0, 4, 2);
                        g.DrawImageRotated(s, 2, 3, 1.0, 1, 1, &outside);
                    },
                    {"BltRotated 3,5 src 1,0,3,2 clip 0,0,10,10 ffffffff m0 angle 1 centre 1,1"}},
        ForwardCase{"matrix",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        // Left as the identity, so the record shows that the matrix is passed on
                        // unchanged and the translation is added to the position instead.
                        Zest::Matrix3 m;
                        g.DrawImageMatrix(s, m, 2.5f, 3.5f);
                        g.SetBilinear(true);
                        g.DrawImageMatrix(s, m, Zest::Rect(0, 0, 2, 2), 0, 0);
                        // Five rows are too many here as well, so only the two copies before it
                        // are recorded.
                        g.DrawImageMatrix(s, m, Zest::Rect(0, 0, 2, 5), 0, 0);
                    },
                    {"BltTransformed 3.5,5.5 matrix 1,0,0,0,1,0 src 0,0,4,4 clip 0,0,10,10 ffffffff m0",
                     "BltTransformed 1,2 matrix 1,0,0,0,1,0 src 0,0,2,2 clip 0,0,10,10 ffffffff m0 bilinear"}},
        ForwardCase{"triangles",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        // The vertices keep their own coordinates; the translation travels beside
                        // them as an offset. Their contents do not matter, as only the number of
                        // triangles is recorded.
                        Zest::TriVertex tri[3];
                        g.SetTintImages(true);
                        g.SetColor(kGraphicsRed);
                        g.DrawTexturedTriangles(s, tri, 1);
                    },
                    {"BltTriangles 1 clip 0,0,10,10 ffff0000 m0 offset 1,2"}},
        ForwardCase{"dual texture cut by the clip",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        // Moved to (8, -1). The clip leaves two columns on the right and cuts the
                        // top row, hence the source part 0,1,2,3.
                        g.DrawImageDualTexture(s, 7, -3, s, 0, 0, 1, 1);
                        // Moved to x = 10, which is the clip's right edge, so no pixel is left and
                        // no call is made.
                        g.DrawImageDualTexture(s, 9, 0, s, 0, 0, 1, 1);
                    },
                    {"BltDualTexture 8,0,4,4 src 0,1,2,3 ffffffff m0 range 0,0,1,1 flag 0"}},
        ForwardCase{"texture range follows the visible part",
                    [](Zest::Graphics& g, Zest::Image* s) {
                        // Moved to (5, 0) with a size of 10 x 10. The clip keeps the left half, so
                        // the horizontal range ends at 0.5 and the picture is cut, not squeezed.
                        // The second copy starts at 10.95, outside the clip.
                        g.DrawImageStretchedUV(s, 4, -2, 10, 10, 0, 0, 1, 1);
                        g.DrawImageStretchedUV(s, 9.95f, 0, 10, 10, 0, 0, 1, 1);
                    },
                    {"StretchBltUV 5,0,5,10 ffffffff m0 range 0,0,0.5,1"}}));

// --- transforms ------------------------------------------------------------------

struct TransformCase {
    const char* name;
    // Run once for each form, so that both start from a fresh transform.
    void (*build)(Zest::Transform& t);
    // The calls expected for whole coordinates, kept apart from those of the float form because
    // the two centre a copy differently.
    Calls intForm;
    Calls floatForm;
};

class TransformTest : public ::testing::TestWithParam<TransformCase> {};

// A 4 x 4 source centred on (10, 10).
TEST_P(TransformTest, PicksTheCheapestCopy)
{
    SizedImage src(4, 4);
    const TransformCase& c = GetParam();
    {
        // Each form has its own destination, so the calls of one do not appear in the list of the
        // other.
        RecordingImage dest(20, 20);
        Zest::Graphics g(&dest);
        Zest::Transform t;
        c.build(t);
        g.DrawImageTransform(&src, t, 10, 10);
        EXPECT_EQ(dest.mCalls, c.intForm) << c.name;
    }
    {
        RecordingImage dest(20, 20);
        Zest::Graphics g(&dest);
        Zest::Transform t;
        c.build(t);
        g.DrawImageTransformF(&src, t, 10, 10);
        EXPECT_EQ(dest.mCalls, c.floatForm) << c.name;
    }
}

// The whole form centres by half the size, 10 + 1 - 2 = 9, the float form by half of size minus
// one, 10 + 1 - 1.5 = 9.5. Flips and scales give the same call in both forms. Doubling makes 8
// pixels around 10 and so starts at 6.
INSTANTIATE_TEST_SUITE_P(
    Graphics, TransformTest,
    ::testing::Values(
        TransformCase{"translation", [](Zest::Transform& xf) { xf.Translate(1, 0); },
                      {"Blt 9,8 src 0,0,4,4 ffffffff m0"},
                      {"BltF 9.5,8.5 src 0,0,4,4 clip 0,0,20,20 ffffffff m0"}},
        TransformCase{"rotation", [](Zest::Transform& xf) { xf.Rotate(0.5f); },
                      {"BltRotated 8,8 src 0,0,4,4 clip 0,0,20,20 ffffffff m0 angle 0.5 centre 2,2"},
                      {"BltRotated 8.5,8.5 src 0,0,4,4 clip 0,0,20,20 ffffffff m0 angle 0.5 centre 2,2"}},
        TransformCase{"flip", [](Zest::Transform& xf) { xf.Scale(-1, 1); },
                      {"BltMirror 8,8 src 0,0,4,4 ffffffff m0"},
                      {"BltMirror 8,8 src 0,0,4,4 ffffffff m0"}},
        TransformCase{"scale", [](Zest::Transform& xf) { xf.Scale(2, 2); },
                      {"StretchBlt 6,6,8,8 src 0,0,4,4 clip 0,0,20,20 ffffffff m0"},
                      {"StretchBlt 6,6,8,8 src 0,0,4,4 clip 0,0,20,20 ffffffff m0"}},
        TransformCase{"flip and scale",
                      [](Zest::Transform& xf) {
                          // A flip followed by a scale is still recognised as a simple pair and
                          // needs no matrix.
                          xf.Scale(-1, 1);
                          xf.Scale(2, 2);
                      },
                      {"StretchBltMirror 6,6,8,8 src 0,0,4,4 clip 0,0,20,20 ffffffff m0"},
                      {"StretchBltMirror 6,6,8,8 src 0,0,4,4 clip 0,0,20,20 ffffffff m0"}},
        TransformCase{"matrix",
                      [](Zest::Transform& xf) {
                          // Moving before scaling doubles the move as well, so the matrix holds a
                          // shift of 2. This mix has no simpler copy and goes out as a matrix.
                          xf.Translate(1, 0);
                          xf.Scale(2, 2);
                      },
                      {"BltTransformed 10,10 matrix 2,0,2,0,2,0 src 0,0,4,4 clip 0,0,20,20 ffffffff m0"},
                      {"BltTransformed 10,10 matrix 2,0,2,0,2,0 src 0,0,4,4 clip 0,0,20,20 ffffffff m0"}}));

TEST(GraphicsImageTest, FloatTransformsOnThe3DTargetUseTheMatrix)
{
    SizedImage src(4, 4);
    RecordingImage dest(20, 20);
    // The hook must be in place before the context is made, since mIs3D is expected to be set
    // right after construction.
    Zest::SetD3DDrawTargetTest([](Zest::Image*) { return true; });
    Zest::Graphics g(&dest);
    EXPECT_TRUE(g.mIs3D);
    Zest::Transform t;
    t.Translate(1, 0);
    g.DrawImageTransformF(&src, t, 10, 10);
    // The whole form keeps its plain copy even on a 3D target; only the float form changes to the
    // matrix.
    g.DrawImageTransform(&src, t, 10, 10);
    // The hook is global, so it has to go before the next test. The check of mIs3D above is an
    // EXPECT for the same end: a failing ASSERT would leave the test early with the hook still
    // set.
    Zest::SetD3DDrawTargetTest(nullptr);
    EXPECT_FALSE(Zest::IsD3DDrawTarget(&dest));
    EXPECT_EQ(dest.mCalls, (Calls{"BltTransformed 10,10 matrix 1,0,1,0,1,0 src 0,0,4,4 clip 0,0,20,20 ffffffff m0",
                                  "Blt 9,8 src 0,0,4,4 ffffffff m0"}));
}

// --- cels -----------------------------------------------------------------------

struct CelCase {
    const char* name;
    // Receives the sheet with its columns and rows already set.
    void (*draw)(Zest::Graphics& g, Zest::Image* sheet);
    Calls expected;
};

class CelTest : public ::testing::TestWithParam<CelCase> {};

// An 8 x 4 sheet of 4 columns and 2 rows: cels of 2 x 2.
TEST_P(CelTest, DrawsTheCelOrNothing)
{
    SizedImage sheet(8, 4);
    // The image is 8 x 4, so four columns and two rows give cels of 2 x 2 with indexes 0 to 7.
    sheet.mNumCols = 4;
    sheet.mNumRows = 2;
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    GetParam().draw(g, &sheet);
    EXPECT_EQ(dest.mCalls, GetParam().expected) << GetParam().name;
}

// An index counts along the rows: 5 is column 1 of row 1 and starts at (2, 2), and 2 is column 2
// of row 0 and starts at (4, 0).
INSTANTIATE_TEST_SUITE_P(
    Graphics, CelTest,
    ::testing::Values(
        CelCase{"by index", [](Zest::Graphics& g, Zest::Image* s) { g.DrawImageCel(s, 1, 1, 5); },
                {"Blt 1,1 src 2,2,2,2 ffffffff m0"}},
        CelCase{"by column and row", [](Zest::Graphics& g, Zest::Image* s) { g.DrawImageCel(s, 1, 1, 3, 1); },
                {"Blt 1,1 src 6,2,2,2 ffffffff m0"}},
        CelCase{"outside the grid",
                [](Zest::Graphics& g, Zest::Image* s) {
                    // Column 4, row 2 and index 8 are each the first value past the end. These and
                    // the negative ones must draw nothing instead of reading beside the sheet.
                    g.DrawImageCel(s, 0, 0, 4, 0);
                    g.DrawImageCel(s, 0, 0, -1, 0);
                    g.DrawImageCel(s, 0, 0, 0, 2);
                    g.DrawImageCel(s, 0, 0, 8);
                    g.DrawImageCel(s, 0, 0, -1);
                    g.DrawImageCel(s, Zest::Rect(0, 0, 4, 4), 0, -1);
                },
                {}},
        CelCase{"stretched", [](Zest::Graphics& g, Zest::Image* s) { g.DrawImageCel(s, Zest::Rect(1, 1, 6, 6), 2); },
                {"StretchBlt 1,1,6,6 src 4,0,2,2 clip 0,0,20,20 ffffffff m0"}},
        CelCase{"row, float",
                [](Zest::Graphics& g, Zest::Image* s) {
                    // This form takes a row alone and draws its first cel, so row 1 starts at (0,
                    // 2). The rows 2 and -1 do not exist and leave no record.
                    g.DrawImageCelF(s, 1.5f, 2, 1);
                    g.DrawImageCelF(s, 1.5f, 2, 2);
                    g.DrawImageCelF(s, 1.5f, 2, -1);
                },
                {"BltF 1.5,2 src 0,2,2,2 clip 0,0,20,20 ffffffff m0"}},
        CelCase{"row, rotated",
                [](Zest::Graphics& g, Zest::Image* s) { g.DrawImageCelRotatedF(s, 1, 2, 1, 0.25, 1, 1); },
                {"BltRotated 1,2 src 0,2,2,2 clip 0,0,20,20 ffffffff m0 angle 0.25 centre 1,1"}},
        CelCase{"row, transformed",
                [](Zest::Graphics& g, Zest::Image* s) {
                    Zest::Transform identity;
                    // An identity transform only centres the cel: 5 - (2 - 1) / 2 = 4.5.
                    g.DrawImageCelTransformF(s, identity, 5, 5, 0);
                    g.DrawImageCelTransformF(s, identity, 5, 5, 2);
                },
                {"BltF 4.5,4.5 src 0,0,2,2 clip 0,0,20,20 ffffffff m0"}}));

// --- nine-slice ---------------------------------------------------------------------

TEST(GraphicsNineSliceTest, CornersOnceEdgesAndCentreTiled)
{
    SizedImage src(3, 3);  // a b c / d e f / g h i
    RecordingImage dest(7, 7);
    Zest::Graphics g(&dest);
    // Corners, edges and centre are one pixel each here. In a target of 5 x 5 the corners appear
    // once, and the three pixels between them are filled by repeating.
    g.DrawImageNineSlice(&src, Zest::Rect(1, 1, 5, 5));
    EXPECT_EQ(dest.mGrid,
              (std::vector<std::string>{".......", ".abbbc.", ".deeef.", ".deeef.", ".deeef.", ".ghhhi.", "......."}));
}

TEST(GraphicsNineSliceTest, LastTileIsCutAtTheEdge)
{
    SizedImage src(6, 3);  // abcdef / ghijkl / mnopqr: corners 2 x 1, middle 2 x 1
    RecordingImage dest(7, 3);
    Zest::Graphics g(&dest);
    // The target is 7 wide and the corners take 2 + 2, which leaves 3 for a middle piece of 2: one
    // full tile and one cut to its first column. The top row thus reads ab, cd, c, ef.
    g.DrawImageNineSlice(&src, Zest::Rect(0, 0, 7, 3));
    EXPECT_EQ(dest.mGrid, (std::vector<std::string>{"abcdcef", "ghijikl", "mnopoqr"}));
    // The copies that cut the tiles leave the context's own clip alone.
    EXPECT_EQ(g.mClipRect, Zest::Rect(0, 0, 7, 3));
}

// --- the level frame's quads -----------------------------------------------------------

TEST(GraphicsQuadTest, QuadsGoToTheLevelFrame)
{
    SizedImage src(4, 4);
    RecordingImage dest(20, 20);
    Zest::Graphics g(&dest);
    g.Translate(1, 2);
    // Set after Translate, so the clip moves to (1, 2, 10, 10), as the records below show.
    g.ClipRect(0, 0, 10, 10);
    // Six vertices make the two triangles that the records count for one quad.
    Zest::ColoredTriVertex quad[6];
    Zest::DualTriVertex dual[6];

    Zest::gLevelGraphics = nullptr;
    // Without a level context the quad is dropped, so three calls leave only two records.
    Zest::DrawColoredQuad(&src, quad);
    Zest::gLevelGraphics = &g;
    Zest::DrawColoredQuad(&src, quad);
    Zest::DrawColoredQuadDual(&src, dual, &src, 7);
    // The context is local to this test, so the global pointer must be cleared before it goes out
    // of scope.
    Zest::gLevelGraphics = nullptr;
    EXPECT_EQ(dest.mCalls, (Calls{"BltColoredTriangles 2 clip 1,2,10,10 ffffffff m0 offset 1,2",
                                  "BltColoredTrianglesDual 2 clip 1,2,10,10 ffffffff m0 offset 1,2 flag 7"}));
}

} // namespace
