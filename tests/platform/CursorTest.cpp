/*
 * Tests the headless cursor service and the conversion of Windows cursor masks to SDL ones. The
 * service hands out handles it owns, remembers the one shown last and counts the calls that show
 * one; the arrow stands in at the start and after the shown cursor is destroyed. Hot spots, sizes
 * and mask lengths that do not fit together are refused with a null handle.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/Cursor.h"
#include "platform/sdl/SdlCursors.h"

namespace {

// One bit a pixel: 32 pixels take 4 bytes a row, so 32 rows take 128 bytes, the length the refused
// cases below start from.
std::vector<uint8_t> Mask(uint8_t fill) { return std::vector<uint8_t>(plat::CursorMaskBytes(32, 32), fill); }

TEST(HeadlessCursors, SystemCursorsAreKeptOnePerKind)
{
    auto cursors = plat::CreateHeadlessCursorService();
    EXPECT_TRUE(cursors->IsHeadless());
    plat::CursorHandle wait = cursors->GetSystemCursor(plat::SystemCursor::Wait);
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->system);
    EXPECT_EQ(wait->kind, plat::SystemCursor::Wait);
    EXPECT_EQ(cursors->GetSystemCursor(plat::SystemCursor::Wait), wait);
    EXPECT_NE(cursors->GetSystemCursor(plat::SystemCursor::IBeam), wait);
}

TEST(HeadlessCursors, TheArrowShowsUntilSomethingElseIsShown)
{
    auto cursors = plat::CreateHeadlessCursorService();
    EXPECT_EQ(cursors->GetCursor(), cursors->GetSystemCursor(plat::SystemCursor::Arrow));
    EXPECT_EQ(cursors->SetCursorCount(), 0);
}

TEST(HeadlessCursors, ShowingRecordsTheCursorAndNullHidesThePointer)
{
    auto cursors = plat::CreateHeadlessCursorService();
    plat::CursorHandle no = cursors->GetSystemCursor(plat::SystemCursor::No);
    plat::CursorHandle arrow = cursors->GetSystemCursor(plat::SystemCursor::Arrow);
    // SetCursor returns the cursor shown before it, which is how the arrow comes back here
    // although it was never set.
    EXPECT_EQ(cursors->SetCursor(no), arrow);
    EXPECT_EQ(cursors->GetCursor(), no);
    EXPECT_EQ(cursors->SetCursor(nullptr), no);
    EXPECT_EQ(cursors->GetCursor(), nullptr);
    // Both SetCursor calls count, the one with null too; fetching system cursors does not.
    EXPECT_EQ(cursors->SetCursorCount(), 2);
}

TEST(HeadlessCursors, AHandleTheServiceNeverMadeHidesInsteadOfBeingFollowed)
{
    auto cursors = plat::CreateHeadlessCursorService();
    plat::CursorObject stranger;
    cursors->SetCursor(&stranger);
    EXPECT_EQ(cursors->GetCursor(), nullptr);
}

TEST(HeadlessCursors, MaskedCursorKeepsItsSizeHotSpotAndMasks)
{
    auto cursors = plat::CreateHeadlessCursorService();
    std::vector<uint8_t> andMask = Mask(0xFF);
    std::vector<uint8_t> xorMask = Mask(0x00);
    // One bit that differs from the rest makes the two masks tell apart from uniform ones when
    // they are compared below.
    andMask[0] = 0x7F;  // the top-left pixel black
    plat::CursorHandle cursor = cursors->CreateCursor(11, 4, 32, 32, andMask, xorMask);
    ASSERT_NE(cursor, nullptr);
    EXPECT_FALSE(cursor->system);
    EXPECT_EQ(cursor->width, 32);
    EXPECT_EQ(cursor->height, 32);
    EXPECT_EQ(cursor->hotX, 11);
    EXPECT_EQ(cursor->hotY, 4);
    EXPECT_EQ(cursor->andMask, andMask);
    EXPECT_EQ(cursor->xorMask, xorMask);
    cursors->DestroyCursor(cursor);
}

// Each case breaks a single rule of an otherwise valid 32 x 32 cursor whose masks take 128 bytes
// apiece, so a refusal can come from that rule alone.
struct BadCursorCase {
    int hotX, hotY, width, height;
    size_t andBytes, xorBytes;
};

class BadCursorTest : public ::testing::TestWithParam<BadCursorCase> {};

TEST_P(BadCursorTest, IsRefused)
{
    const BadCursorCase& c = GetParam();
    auto cursors = plat::CreateHeadlessCursorService();
    std::vector<uint8_t> andMask(c.andBytes, 0xFF);
    std::vector<uint8_t> xorMask(c.xorBytes, 0);
    EXPECT_EQ(cursors->CreateCursor(c.hotX, c.hotY, c.width, c.height, andMask, xorMask), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cursors, BadCursorTest,
                         ::testing::Values(BadCursorCase{0, 0, 0, 32, 128, 128},     // no width
                                           BadCursorCase{0, 0, 32, -1, 128, 128},    // negative height
                                           BadCursorCase{0, 0, 32, 32, 127, 128},    // short AND mask
                                           BadCursorCase{0, 0, 32, 32, 128, 0},      // no XOR mask
                                           BadCursorCase{32, 0, 32, 32, 128, 128},   // hot spot right of it
                                           BadCursorCase{0, -1, 32, 32, 128, 128})); // hot spot above it

TEST(HeadlessCursors, DestroyingTheShownCursorShowsTheArrow)
{
    auto cursors = plat::CreateHeadlessCursorService();
    plat::CursorHandle cursor = cursors->CreateCursor(0, 0, 32, 32, Mask(0xFF), Mask(0));
    ASSERT_NE(cursor, nullptr);
    cursors->SetCursor(cursor);
    // The handle is gone after this, so the service must stop showing it and fall back to the
    // arrow.
    cursors->DestroyCursor(cursor);
    EXPECT_EQ(cursors->GetCursor(), cursors->GetSystemCursor(plat::SystemCursor::Arrow));
}

TEST(HeadlessCursors, SystemCursorsCannotBeDestroyed)
{
    auto cursors = plat::CreateHeadlessCursorService();
    plat::CursorHandle wait = cursors->GetSystemCursor(plat::SystemCursor::Wait);
    // Destroying a system cursor or null does nothing: the handle stays the one kept for its kind
    // and can still be read below.
    cursors->DestroyCursor(wait);
    cursors->DestroyCursor(nullptr);
    EXPECT_EQ(cursors->GetSystemCursor(plat::SystemCursor::Wait), wait);
    EXPECT_EQ(wait->kind, plat::SystemCursor::Wait);
}

// The table works out as: the SDL mask bit is the inverse of the AND bit, and the data bit is 1
// when the AND and XOR bits are equal. For white, AND 0 and XOR 1 give mask 1 and data 0.
struct MaskPixel {
    uint8_t andBit, xorBit;  // Windows
    uint8_t dataBit, maskBit;  // SDL
};

class SdlCursorMaskTest : public ::testing::TestWithParam<MaskPixel> {};

TEST_P(SdlCursorMaskTest, WindowsPixelKindsKeepTheirLook)
{
    const MaskPixel& p = GetParam();
    // The pixel in the leftmost place (the top bit) and in the rightmost one.
    std::vector<uint8_t> andMask{static_cast<uint8_t>(p.andBit << 7), p.andBit};
    // For a bit of 1 the bytes are 0x80 and 0x01, so a conversion that reversed the bit order
    // within a byte would put the pixel at the wrong end.
    std::vector<uint8_t> xorMask{static_cast<uint8_t>(p.xorBit << 7), p.xorBit};
    std::vector<uint8_t> data;
    std::vector<uint8_t> mask;
    plat::CursorMasksToSdl(andMask, xorMask, data, mask);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0] >> 7, p.dataBit);
    EXPECT_EQ(mask[0] >> 7, p.maskBit);
    EXPECT_EQ(data[1] & 1, p.dataBit);
    EXPECT_EQ(mask[1] & 1, p.maskBit);
}

INSTANTIATE_TEST_SUITE_P(Cursors, SdlCursorMaskTest,
                         ::testing::Values(MaskPixel{1, 0, 0, 0},    // transparent
                                           MaskPixel{0, 0, 1, 1},    // black
                                           MaskPixel{0, 1, 0, 1},    // white
                                           MaskPixel{1, 1, 1, 0}));  // inverted

} // namespace
