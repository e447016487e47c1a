/*
 * Checks the base image's cel grid, its default drawing calls, the timing that ImageAnim computes,
 * and the handles that count references to shared images. The first groups work on bare objects:
 * they set public fields, call one method and compare what it returned or left behind. The last
 * group goes through a fixture that owns an application object, because registration and release
 * leave their traces in that object's image set and cleanup flag.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "media/images/Image.h"
#include "media/images/MemoryImage.h"
#include "tests/core/AppFixture.h"

using Zest::Color;
using Zest::Image;
using Zest::ImageAnim;
using Zest::Rect;

namespace {

// Writes down the rectangles its fills receive.
class FillRecorder : public Image {
public:
    std::vector<Rect> mFills;
    // DrawRect and FillSpans both end up in this virtual call, so the tests can compare geometry
    // without having any pixels.
    void FillRect(const Rect& rect, const Color&, Zest::DrawMode) override { mFills.push_back(rect); }
};

TEST(ImageTest, FreshImageHasOneEmptyCel)
{
    Image image;
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.mNumRows, 1);
    EXPECT_EQ(image.mNumCols, 1);
    EXPECT_EQ(image.GetCelWidth(), 0);
    EXPECT_EQ(image.GetCelHeight(), 0);
    EXPECT_EQ(image.mAnimInfo, nullptr);
    EXPECT_FALSE(image.mDrawn);
}

TEST(ImageTest, CelSizeDividesTruncating)
{
    Image image;
    image.mWidth = 100;
    image.mHeight = 50;
    image.mNumCols = 3;
    image.mNumRows = 4;
    // Integer division drops the remainder: 100 / 3 = 33 and 50 / 4 = 12, which leaves one column
    // and two rows that belong to no cel.
    EXPECT_EQ(image.GetCelWidth(), 33);
    EXPECT_EQ(image.GetCelHeight(), 12);
}

TEST(ImageTest, DrawRectOutlinesWithCornersOnTopAndBottomRows)
{
    FillRecorder image;
    image.DrawRect(Rect(2, 3, 10, 5), Color::White, 0);
    // A width of 10 covers columns 2 to 12 and a height of 5 covers rows 3 to 8, both ends
    // included. The side strips start at row 4 and are 4 high, so no corner pixel is filled twice;
    // a translucent colour would show the overlap.
    std::vector<Rect> expected = {Rect(2, 3, 11, 1), Rect(2, 8, 11, 1), Rect(2, 4, 1, 4), Rect(12, 4, 1, 4)};
    EXPECT_EQ(image.mFills, expected);
}

TEST(ImageTest, FillSpansIsOneFillPerSpanInOrder)
{
    FillRecorder image;
    // A span holds its row first, then its start column and its width: {7, 1, 4} becomes Rect(1,
    // 7, 4, 1). The rows go down here to show that spans are not sorted.
    const Zest::Span spans[] = {{7, 1, 4}, {3, 0, 2}};
    image.FillSpans(spans, 2, Color::White, 0);
    std::vector<Rect> expected = {Rect(1, 7, 4, 1), Rect(0, 3, 2, 1)};
    EXPECT_EQ(image.mFills, expected);
}

TEST(ImageTest, PlainImageDrawsNothingAndFillsNoPolygon)
{
    Image image;
    image.mWidth = 4;
    image.mHeight = 4;
    // The null argument lets the image be made in a plain test, where no application object
    // exists.
    Zest::MemoryImage source(nullptr);
    source.Create(2, 2);
    image.FillRect(Rect(0, 0, 4, 4), Color::White, 0);
    image.Blt(&source, 0, 0, Rect(0, 0, 2, 2), Color::White, 0);
    // The points are x, y pairs, and the count passed below is the number of points, 3, not the 6
    // array elements.
    const int32_t points[] = {0, 0, 3, 0, 3, 3};
    EXPECT_FALSE(image.FillPoly(points, 3, nullptr, Color::White, 0, 0, 0));
    // The drawn-from flag belongs to the images that copy.
    EXPECT_FALSE(source.mDrawn);
}

TEST(ImageTest, CopyTakesSizeGridAndAnimationButNotThePath)
{
    Image image;
    image.mWidth = 8;
    image.mHeight = 6;
    image.mNumCols = 4;
    image.mNumRows = 2;
    image.mFilePath = "images/a.png";
    image.mDrawn = true;
    image.mAnimInfo = new ImageAnim;
    image.mAnimInfo->mFrameMap = {1, 0};

    Image copy(image);
    EXPECT_EQ(copy.mWidth, 8);
    EXPECT_EQ(copy.mHeight, 6);
    EXPECT_EQ(copy.mNumCols, 4);
    EXPECT_EQ(copy.mNumRows, 2);
    EXPECT_TRUE(copy.mFilePath.empty());
    EXPECT_FALSE(copy.mDrawn);
    ASSERT_NE(copy.mAnimInfo, nullptr);
    // The copy needs an ImageAnim of its own; with a shared pointer, a change to one image's
    // timing would show up in the other.
    EXPECT_NE(copy.mAnimInfo, image.mAnimInfo);
    EXPECT_EQ(copy.mAnimInfo->mFrameMap, (std::vector<int32_t>{1, 0}));
}

TEST(ImageTest, CopyCelGridReplacesTheTargetsGridAndAnimation)
{
    Image source;
    source.mNumCols = 5;
    source.mNumRows = 3;
    source.mAnimInfo = new ImageAnim;
    source.mAnimInfo->mAnimType = Zest::AnimType_Loop;

    Image target;
    // The target starts with an animation so that the copy has to replace one, not just fill an
    // empty pointer.
    target.mAnimInfo = new ImageAnim;
    source.CopyCelGrid(&target);
    EXPECT_EQ(target.mNumCols, 5);
    EXPECT_EQ(target.mNumRows, 3);
    ASSERT_NE(target.mAnimInfo, nullptr);
    EXPECT_NE(target.mAnimInfo, source.mAnimInfo);
    EXPECT_EQ(target.mAnimInfo->mAnimType, Zest::AnimType_Loop);

    Image still;
    // A source without an animation clears the target's, so the target cannot keep timing that was
    // meant for its former grid.
    still.CopyCelGrid(&target);
    EXPECT_EQ(target.mAnimInfo, nullptr);
}

// One row of the table: the fields up to end are loaded into an ImageAnim or passed to Compute,
// and the rest is what Compute must leave in it.
struct AnimCase {
    const char* name;
    int32_t type;
    int32_t frameDelay;
    std::vector<int32_t> delays;
    std::vector<int32_t> frameMap;
    int32_t cels;
    int32_t begin;
    int32_t end;
    // results
    int32_t frames;
    std::vector<int32_t> expectedDelays;
    std::vector<int32_t> expectedMap;
    int32_t total;
    int32_t expectedFrameDelay;
};

TEST(ImageAnimTest, ComputeTable)
{
    // Ping-pong over n cels gives 2n - 2 frames, since neither end is shown twice: 4 cels make 0 1
    // 2 3 2 1. One cel needs no map. With delays {0, 5} and a frame delay of 3, three cels take 3
    // + 5 + 3 = 11.
    const AnimCase cases[] = {
        {"pingpong over 4", Zest::AnimType_PingPong, 2, {}, {}, 4, 0, 0, 6, {}, {0, 1, 2, 3, 2, 1}, 12, 2},
        {"pingpong over 1", Zest::AnimType_PingPong, 2, {}, {}, 1, 0, 0, 1, {}, {}, 2, 2},
        {"pingpong over 2", Zest::AnimType_PingPong, 1, {}, {}, 2, 0, 0, 2, {}, {0, 1}, 2, 1},
        {"zero delays take the frame delay", Zest::AnimType_Loop, 3, {0, 5}, {}, 3, 0, 0, 3, {3, 5, 3}, {}, 11, 3},
        {"begin and end delays", Zest::AnimType_Once, 2, {}, {}, 4, 10, 20, 4, {10, 2, 2, 20}, {}, 34, 2},
        {"frame map sets the frame count", Zest::AnimType_Loop, 1, {}, {4, 2, 0}, 5, 0, 0, 3, {}, {4, 2, 0}, 3, 1},
        {"extra delays are cut", Zest::AnimType_Loop, 1, {1, 2, 3, 4}, {}, 2, 0, 0, 2, {1, 2}, {}, 3, 1},
        {"no cels is one frame", Zest::AnimType_Loop, 0, {}, {}, 0, 0, 0, 1, {}, {}, 1, 1},
        {"negative delay becomes 1", Zest::AnimType_Loop, -4, {}, {}, 3, 0, 0, 3, {}, {}, 3, 1},
    };
    for (const auto& c : cases) {
        ImageAnim anim;
        anim.mAnimType = c.type;
        anim.mFrameDelay = c.frameDelay;
        anim.mPerFrameDelay = c.delays;
        anim.mFrameMap = c.frameMap;
        anim.Compute(c.cels, c.begin, c.end);
        // After Compute this field counts frames, not cels: ping-pong over 4 cels leaves 6 here.
        EXPECT_EQ(anim.mNumCels, c.frames) << c.name;
        EXPECT_EQ(anim.mPerFrameDelay, c.expectedDelays) << c.name;
        EXPECT_EQ(anim.mFrameMap, c.expectedMap) << c.name;
        // The total is the sum of the per-frame delays when that list is filled, as in 10 + 2 + 2
        // + 20 = 34, and otherwise frames times the frame delay, as in 6 x 2 = 12.
        EXPECT_EQ(anim.mTotalAnimTime, c.total) << c.name;
        EXPECT_EQ(anim.mFrameDelay, c.expectedFrameDelay) << c.name;
    }
}

TEST(ImageAnimTest, SetFrameDelayGrowsWithZeros)
{
    ImageAnim anim;
    // The delay comes first and the frame index second. The gaps are filled with 0, which Compute
    // later replaces with the common frame delay.
    anim.SetFrameDelay(7, 3);
    EXPECT_EQ(anim.mPerFrameDelay, (std::vector<int32_t>{0, 0, 0, 7}));
    anim.SetFrameDelay(4, 1);
    EXPECT_EQ(anim.mPerFrameDelay, (std::vector<int32_t>{0, 4, 0, 7}));
}

// --- with an application object -------------------------------------------------

class ImageAppTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the application is built, and TearDown undoes the two
        // in the opposite order.
        AppTest::SetUp();
        mApp = std::make_unique<Zest::ZestAppBase>();
    }
    void TearDown() override
    {
        mApp.reset();
        AppTest::TearDown();
    }
    std::unique_ptr<Zest::ZestAppBase> mApp;
};

TEST_F(ImageAppTest, SoftwareImagesRegisterForTheirLifetime)
{
    // The set is compared with its size at the start, so the test does not depend on it being
    // empty.
    size_t before = mApp->mImageSet.size();
    Zest::MemoryImage* image;
    {
        auto owned = std::make_unique<Zest::MemoryImage>();
        image = owned.get();
        EXPECT_EQ(image->mApp, mApp.get());
        EXPECT_EQ(mApp->mImageSet.count(image), 1u);
        Zest::MemoryImage copy(*owned);
        EXPECT_EQ(mApp->mImageSet.count(&copy), 1u);
        EXPECT_EQ(mApp->mImageSet.size(), before + 2);
    }
    // The object is gone by now, so the pointer serves only as a key to look up.
    EXPECT_EQ(mApp->mImageSet.count(image), 0u);
    EXPECT_EQ(mApp->mImageSet.size(), before);
}

TEST_F(ImageAppTest, HandlesCountReferencesOnTheEntry)
{
    Zest::SharedImageEntry entry;
    Image image;
    entry.mImage = &image;
    {
        // The handles live in an inner scope so that their destructors run while the entry still
        // exists and its count can be read.
        Zest::SharedImageHandle a;
        a = &entry;
        EXPECT_EQ(entry.mRefCount, 1);
        Zest::SharedImageHandle b(a);
        EXPECT_EQ(entry.mRefCount, 2);
        Zest::SharedImageHandle c;
        c = b;
        EXPECT_EQ(entry.mRefCount, 3);
        Zest::SharedImageHandle& same = c;
        // Self-assignment must leave the count at 3, whatever order the handle uses to let go of
        // the old entry and take the new one.
        c = same;
        EXPECT_EQ(entry.mRefCount, 3);
        EXPECT_EQ(c.GetImage(), &image);
        EXPECT_EQ(c.GetEntryImage(), &image);
    }
    EXPECT_EQ(entry.mRefCount, 0);
}

TEST_F(ImageAppTest, LastReleaseOnlyRaisesTheCleanupFlag)
{
    Zest::SharedImageEntry entry;
    auto* image = new Image;
    entry.mImage = image;
    Zest::SharedImageHandle a;
    a = &entry;
    Zest::SharedImageHandle b(a);
    // The flag is cleared first, so a true value further down can only come from the releases in
    // this test.
    mApp->mCleanupSharedImages = false;
    a.Release();
    EXPECT_FALSE(mApp->mCleanupSharedImages);
    EXPECT_EQ(a.GetImage(), nullptr);
    b.Release();
    EXPECT_TRUE(mApp->mCleanupSharedImages);
    EXPECT_EQ(entry.mRefCount, 0);
    // Still there: the application deletes it later, not the handle.
    EXPECT_EQ(entry.mImage, image);
    delete image;
}

TEST_F(ImageAppTest, UnsharedImageIsUsedFirstAndNeverCopiedByAssignment)
{
    Zest::SharedImageEntry entry;
    Image shared;
    Image own;
    entry.mImage = &shared;

    Zest::SharedImageHandle a;
    a = &own;
    EXPECT_EQ(a.GetImage(), &own);
    EXPECT_EQ(a.GetEntryImage(), nullptr);

    Zest::SharedImageHandle withEntry;
    withEntry = &entry;
    Zest::SharedImageHandle copied(a);
    EXPECT_EQ(copied.GetImage(), &own);
    Zest::SharedImageHandle assigned;
    assigned = a;
    // Copy construction carries the unshared image over, but assignment carries only the entry.
    // Since this source has no entry, the target ends up empty.
    EXPECT_EQ(assigned.GetImage(), nullptr);
    assigned = withEntry;
    EXPECT_EQ(assigned.GetImage(), &shared);
    // Only withEntry and assigned refer to the entry; the handles on the unshared image add
    // nothing to its count.
    EXPECT_EQ(entry.mRefCount, 2);
}

} // namespace
