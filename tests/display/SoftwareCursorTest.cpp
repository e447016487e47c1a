// The display's software cursor: drawn into every presented frame and taken
// out of the draw buffer again, stepped through the rows of an animated
// image, clipped to the presentation rectangle, and moved on the screen by
// the cursor thread between frames.
#include <gtest/gtest.h>

#include <vector>

#include "tests/display/DisplayImageFixture.h"

namespace {


constexpr uint32_t kCursorBackground = 0xFF203040u;
constexpr uint32_t kSentinel = 0xFF00FF00u;
const uint32_t kRows[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};

class SoftwareCursorTest : public displaytest::DisplayImageTest, public ::testing::WithParamInterface<displaytest::Format> {
protected:
    void SetUp() override
    {
        DisplayImageTest::SetUp();
        Start(GetParam().mFormat);
        PaintSurface(mDisplay->GetDrawSurface(), Native(kCursorBackground));
    }

    // An 8 x 8 cursor of one colour per row of cels.
    Zest::MemoryImage* Cursor(int32_t rows)
    {
        std::vector<uint32_t> pixels;
        for (int32_t row = 0; row < rows; ++row)
            pixels.insert(pixels.end(), 64, kRows[row]);
        Zest::MemoryImage* image = MakeMemoryImage(8, 8 * rows, pixels);
        image->mNumRows = rows;
        return image;
    }

    void PlaceMouse(int x, int y)
    {
        mDisplay->mNextCursorX = x;
        mDisplay->mNextCursorY = y;
    }

    // The colour of a pixel of the last frame. (Opaque copies onto a 32-bit
    // surface carry the source's alpha into the unused top byte.)
    uint32_t Shown(int32_t x, int32_t y)
    {
        return mSurfaces->GetLastFrame().PixelAt(x, y) & (mFormat.redMask | mFormat.greenMask | mFormat.blueMask);
    }
};

TEST_P(SoftwareCursorTest, ThePresentedFrameCarriesTheCursorAndTheDrawBufferDoesNot)
{
    Zest::MemoryImage* cursor = Cursor(1);
    EXPECT_TRUE(mDisplay->SetCursorImage(cursor));
    EXPECT_FALSE(mDisplay->SetCursorImage(cursor));
    PlaceMouse(50, 40);
    ASSERT_TRUE(mDisplay->Redraw(nullptr));
    // The image is centred on the mouse: columns and rows 46 to 53, 36 to 43.
    EXPECT_EQ(Shown(46, 36), Native(kRows[0]));
    EXPECT_EQ(Shown(53, 43), Native(kRows[0]));
    EXPECT_EQ(Shown(45, 36), Native(kCursorBackground));
    EXPECT_EQ(Shown(54, 44), Native(kCursorBackground));
    EXPECT_TRUE(mDisplay->mCursorShown);
    EXPECT_EQ(SurfacePixel(mDisplay->GetDrawSurface(), 50, 40), Native(kCursorBackground));

    // Without an image the next frame has no cursor.
    EXPECT_TRUE(mDisplay->SetCursorImage(nullptr));
    ASSERT_TRUE(mDisplay->Redraw(nullptr));
    EXPECT_EQ(Shown(50, 40), Native(kCursorBackground));
    EXPECT_FALSE(mDisplay->mCursorShown);
}

// The frame counter grows by 0.3 in single precision before each drawing
// and is 2.9999998 after ten steps, so the third row shows four times.
TEST_P(SoftwareCursorTest, AThreeRowCursorStepsThroughItsCels)
{
    mDisplay->SetCursorImage(Cursor(3));
    PlaceMouse(50, 40);
    const int expected[11] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 0};
    for (int draw = 0; draw < 11; ++draw) {
        ASSERT_TRUE(mDisplay->Redraw(nullptr));
        EXPECT_EQ(Shown(50, 40), Native(kRows[expected[draw]])) << "drawing " << draw;
        if (draw == 9) {
            EXPECT_EQ(mDisplay->mCursorFrame, 2.9999998f);
        }
    }
}

// Near a corner only the part of the cursor's area inside the presentation
// rectangle is saved, drawn and restored.
TEST_P(SoftwareCursorTest, TheCursorIsClippedToThePresentationRectangle)
{
    struct Corner {
        int32_t mX;
        int32_t mY;
        Zest::Rect mSaved;  // in the area's own coordinates
        plat::PointI mOnCursor;
        plat::PointI mBeside;
    };
    const Corner corners[] = {
        {5, 5, Zest::Rect(27, 27, 37, 37), {1, 1}, {9, 9}},
        {kWidth - 2, kHeight - 2, Zest::Rect(0, 0, 34, 34), {kWidth - 1, kHeight - 1}, {kWidth - 7, kHeight - 7}},
        {kWidth - 1, 3, Zest::Rect(0, 29, 33, 35), {kWidth - 1, 0}, {kWidth - 6, 0}},
    };
    mDisplay->SetCursorImage(Cursor(1));
    for (const Corner& c : corners) {
        SCOPED_TRACE(::testing::Message() << c.mX << ", " << c.mY);
        PaintSurface(mDisplay->mOldCursorArea.get(), Native(kSentinel));
        PlaceMouse(c.mX, c.mY);
        ASSERT_TRUE(mDisplay->Redraw(nullptr));

        std::vector<uint32_t> saved = ReadSurface(mDisplay->mOldCursorArea.get());
        ASSERT_EQ(saved.size(), 64u * 64u);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                bool inside = x >= c.mSaved.mX && x < c.mSaved.mX + c.mSaved.mWidth && y >= c.mSaved.mY &&
                              y < c.mSaved.mY + c.mSaved.mHeight;
                ASSERT_EQ(saved[static_cast<size_t>(y * 64 + x)], Native(inside ? kCursorBackground : kSentinel))
                    << x << ", " << y;
            }
        // The visible part of the cursor reached the frame; the draw buffer
        // is whole again.
        EXPECT_EQ(Shown(c.mOnCursor.x, c.mOnCursor.y), Native(kRows[0]));
        EXPECT_EQ(Shown(c.mBeside.x, c.mBeside.y), Native(kCursorBackground));
        for (uint32_t v : ReadSurface(mDisplay->GetDrawSurface()))
            ASSERT_EQ(v, Native(kCursorBackground));
    }
}

// Between frames the cursor thread moves the cursor on the screen itself:
// the old place shows the frame again and the new one the cursor.
TEST_P(SoftwareCursorTest, TheCursorThreadMovesTheCursorOnTheScreen)
{
    mDisplay->SetCursorImage(Cursor(1));
    PlaceMouse(50, 40);
    ASSERT_TRUE(mDisplay->Redraw(nullptr));

    mDisplay->MoveCursor(90, 70);
    EXPECT_EQ(mDisplay->mCursorX.load(), 90);
    EXPECT_EQ(Shown(90, 70), Native(kRows[0]));
    EXPECT_EQ(Shown(50, 40), Native(kCursorBackground));

    // An overlapping move: the part of the old place that the new cursor
    // does not cover shows the frame, none of the old cursor is left.
    mDisplay->MoveCursor(94, 72);
    EXPECT_EQ(Shown(86, 66), Native(kCursorBackground));
    EXPECT_EQ(Shown(89, 67), Native(kCursorBackground));
    EXPECT_EQ(Shown(90, 68), Native(kRows[0]));
    EXPECT_EQ(Shown(97, 75), Native(kRows[0]));
    EXPECT_EQ(Shown(98, 76), Native(kCursorBackground));
    // What lies under the cursor now is the frame.
    std::vector<uint32_t> under = ReadSurface(mDisplay->mOldCursorArea.get());
    for (uint32_t v : under)
        ASSERT_EQ(v, Native(kCursorBackground));

    // The next frame takes the cursor where the mouse is.
    ASSERT_TRUE(mDisplay->Redraw(nullptr));
    EXPECT_EQ(Shown(94, 72), Native(kRows[0]));
    EXPECT_EQ(Shown(86, 66), Native(kCursorBackground));
}

// The cursor thread never builds the image's caches: when the main thread
// has dropped them it records the mouse and the next frame draws the cursor.
TEST_P(SoftwareCursorTest, WithoutItsCachesTheCursorWaitsForTheNextFrame)
{
    Zest::MemoryImage* cursor = Cursor(1);
    mDisplay->SetCursorImage(cursor);
    EXPECT_NE(cursor->mNativeAlphaData, nullptr);
    EXPECT_NE(cursor->mRLAlphaData, nullptr);
    PlaceMouse(50, 40);
    ASSERT_TRUE(mDisplay->Redraw(nullptr));

    cursor->FreeDrawCaches();
    mDisplay->MoveCursor(90, 70);
    EXPECT_EQ(cursor->mNativeAlphaData, nullptr);
    EXPECT_EQ(mDisplay->mNextCursorX.load(), 90);
    EXPECT_EQ(mDisplay->mCursorX.load(), 50);
    EXPECT_EQ(Shown(50, 40), Native(kRows[0]));
    EXPECT_EQ(Shown(90, 70), Native(kCursorBackground));

    ASSERT_TRUE(mDisplay->Redraw(nullptr));
    EXPECT_EQ(Shown(90, 70), Native(kRows[0]));
    EXPECT_EQ(Shown(50, 40), Native(kCursorBackground));
}

INSTANTIATE_TEST_SUITE_P(Formats, SoftwareCursorTest, ::testing::ValuesIn(displaytest::kFormats), displaytest::FormatName);

} // namespace
