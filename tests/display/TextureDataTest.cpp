// Texture grids: the piece-size rule, the layout of pieces, the texel format
// an image gets, the upload with its repeated edge texels, re-upload against
// rebuild, the palette of palette textures and the read-back into bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "display/d3d/D3DInterface.h"
#include "display/d3d/TextureData.h"
#include "media/images/MemoryImage.h"
#include "platform/device3d/Device3D.h"
#include "tests/display/D3DDisplayFixture.h"

namespace {

using Zest::DDInterface;

// The texture limits of a test, put back afterwards.
class TextureCapsScope {
public:
    // The members are initialised before the body runs, so mSaved holds the old limits by the time
    // the new ones are written. One maxSide serves both width and height, and so does minSide. The
    // other fields of TextureCaps, such as the supported formats, stay as they were.
    TextureCapsScope(int32_t maxSide, int32_t minSide, int32_t aspect) : mSaved(Zest::TextureCaps)
    {
        Zest::TextureCaps.mMaxWidth = maxSide;
        Zest::TextureCaps.mMaxHeight = maxSide;
        Zest::TextureCaps.mMinWidth = minSide;
        Zest::TextureCaps.mMinHeight = minSide;
        Zest::TextureCaps.mMaxAspectRatio = aspect;
    }
    // Runs on every way out of the scope, also when an ASSERT returns early, so a test's limits do
    // not leak into the next one. Copying is deleted because a copy would write the saved limits
    // back a second time.
    ~TextureCapsScope() { Zest::TextureCaps = mSaved; }
    TextureCapsScope(const TextureCapsScope&) = delete;
    TextureCapsScope& operator=(const TextureCapsScope&) = delete;

private:
    Zest::TextureCapsInfo mSaved;
};

// --- piece sizes ---------------------------------------------------------------------------

struct PieceCase {
    const char* name;
    // The device limits for the case, handed to TextureCapsScope in this order. maxSide and
    // minSide bound both directions; aspect is the greatest allowed ratio of the longer side to
    // the shorter.
    int32_t maxSide, minSide, aspect;
    int32_t width, height;
    // When set, each side goes to the next power of two instead of being divided into pieces: 44
    // becomes 64.
    bool exact;
    // 1 prefers one bigger piece to a division, and 2 asks for fixed 64 x 64 pieces.
    int32_t flags;
    int32_t wantWidth, wantHeight;
};

TEST(ChoosePieceSize, FollowsTheTableTheLimitsAndTheFlags)
{
    // 100 rounds up to 128 with 28 to spare, so one piece will do. 300 would waste 212 of 512, so
    // it takes 256 and leaves 44; 400 takes 128, as 3 * 128 leaves just 16. Fixed pieces stay 64 x
    // 64 even where the maximum is 16. For the ratio the shorter side doubles until it fits: 1024
    // x 16 under 8 goes to 32, 64 and then 128, and 4 x 32 under 2 ends at 16 x 32.
    const PieceCase cases[] = {
        // At most 64 texels to spare: one power-of-two piece.
        {"100", 1024, 1, 65536, 100, 100, false, 0, 128, 128},
        {"200 spares 56", 1024, 1, 65536, 200, 200, false, 0, 256, 256},
        // Else regular pieces with a small or power-of-two remainder.
        {"300", 1024, 1, 65536, 300, 300, false, 0, 256, 256},
        {"400", 1024, 1, 65536, 400, 400, false, 0, 128, 128},
        {"1500 over the maximum", 1024, 1, 65536, 1500, 1500, false, 0, 1024, 1024},
        {"exact rounds up", 1024, 1, 65536, 44, 16, true, 0, 64, 16},
        {"minsubdivide", 1024, 1, 65536, 300, 300, false, 1, 512, 512},
        {"fixed pieces", 1024, 1, 65536, 300, 5, false, 2, 64, 64},
        {"fixed pieces even exact", 16, 16, 1, 3, 3, true, 2, 64, 64},
        {"minimum raised", 1024, 8, 65536, 2, 3, true, 0, 8, 8},
        {"aspect doubles the height", 1024, 1, 8, 1024, 16, false, 0, 1024, 128},
        {"aspect doubles the width", 1024, 1, 2, 4, 32, true, 0, 16, 32},
        {"small device", 64, 64, 1, 100, 10, false, 0, 64, 64},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextureCapsScope caps(c.maxSide, c.minSide, c.aspect);
        int32_t width = c.width;
        int32_t height = c.height;
        // Width and height go in as the image size and come back as the piece size, hence the
        // local copies of the constant case.
        Zest::ChoosePieceSize(width, height, c.exact, c.flags);
        EXPECT_EQ(width, c.wantWidth);
        EXPECT_EQ(height, c.wantHeight);
    }
}

// The edges are zero and the exact powers. NextPowerOfTwo(0) gives 1 although zero itself does not
// count as a power of two, an exact power such as 64 is returned unchanged, and 384, being 256 +
// 128, is refused.
TEST(ChoosePieceSize, PowersOfTwo)
{
    EXPECT_EQ(Zest::NextPowerOfTwo(0), 1);
    EXPECT_EQ(Zest::NextPowerOfTwo(1), 1);
    EXPECT_EQ(Zest::NextPowerOfTwo(3), 4);
    EXPECT_EQ(Zest::NextPowerOfTwo(64), 64);
    EXPECT_EQ(Zest::NextPowerOfTwo(65), 128);
    EXPECT_FALSE(Zest::IsPowerOfTwo(0));
    EXPECT_TRUE(Zest::IsPowerOfTwo(1));
    EXPECT_TRUE(Zest::IsPowerOfTwo(256));
    EXPECT_FALSE(Zest::IsPowerOfTwo(384));
}

struct LayoutCase {
    const char* name;
    int32_t width, height, flags;
    int32_t columns, rows;
    int32_t pieceWidth, pieceHeight;
    // The last column and row may be smaller than a regular piece, since they hold just the
    // remainder rounded up to a power of two.
    int32_t lastColumnWidth, lastRowHeight;
    int32_t cornerWidth, cornerHeight;
    // The image width divided by the regular piece width, without rounding, so a 300 wide image in
    // pieces of 256 gives about 1.17 and not 2.
    float widthInPieces;
};

TEST(TextureLayout, PiecesCoverTheImageWithSmallLastPieces)
{
    // 300 x 400 gives columns of 256 and 64, as the remaining 44 rounds up to 64, and rows of 128,
    // 128, 128 and 16. For 1500 the remainder 476 becomes 512. With flag 2 the last pieces stay 64
    // x 64 though 100 x 70 leaves just 36 and 6. A width of 512 fits exactly and must not add an
    // empty second column.
    const LayoutCase cases[] = {
        {"100 x 100 one piece", 100, 100, 0, 1, 1, 128, 128, 128, 128, 128, 128, 0.78125f},
        {"300 x 400", 300, 400, 0, 2, 4, 256, 128, 64, 16, 64, 16, 300.0f / 256.0f},
        {"1500 wide", 1500, 10, 0, 2, 1, 1024, 16, 512, 16, 512, 16, 1500.0f / 1024.0f},
        {"fixed pieces", 100, 70, 2, 2, 2, 64, 64, 64, 64, 64, 64, 100.0f / 64.0f},
        {"exact multiple", 512, 256, 0, 1, 1, 512, 256, 512, 256, 512, 256, 1.0f},
    };
    TextureCapsScope caps(1024, 1, 65536);
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Zest::MemoryImage image(nullptr);
        image.Create(c.width, c.height);
        Zest::TextureData data;
        data.mTextureFlags = c.flags;
        // The flags have to be set before this call, because they decide the piece size. The image
        // has no application behind it, which is enough for a layout.
        data.LayOutPieces(&image);
        // The counts are asserted, not just expected, because the Piece calls below index the grid
        // with them.
        ASSERT_EQ(data.mColumns, c.columns);
        ASSERT_EQ(data.mRows, c.rows);
        ASSERT_EQ(data.mPieces.size(), static_cast<size_t>(c.columns * c.rows));
        EXPECT_EQ(data.mPieceWidth, c.pieceWidth);
        EXPECT_EQ(data.mPieceHeight, c.pieceHeight);
        // With a single column the first piece is also the last one, so it has the corner's size
        // instead of the regular one. The next two checks make the same distinction for the top
        // right and bottom left pieces.
        EXPECT_EQ(data.Piece(0, 0).mWidth, c.columns > 1 ? c.pieceWidth : c.cornerWidth);
        EXPECT_EQ(data.Piece(c.columns - 1, 0).mWidth, c.rows > 1 ? c.lastColumnWidth : c.cornerWidth);
        EXPECT_EQ(data.Piece(0, c.rows - 1).mHeight, c.columns > 1 ? c.lastRowHeight : c.cornerHeight);
        EXPECT_EQ(data.Piece(c.columns - 1, c.rows - 1).mWidth, c.cornerWidth);
        EXPECT_EQ(data.Piece(c.columns - 1, c.rows - 1).mHeight, c.cornerHeight);
        EXPECT_FLOAT_EQ(data.mWidthInPieces, c.widthInPieces);
        // Laying out works out sizes alone. The surfaces stay null until the renderer asks for the
        // texture, so this test needs no device.
        for (const Zest::TexturePiece& piece : data.mPieces) {
            EXPECT_EQ(piece.mSurface, nullptr);
        }
    }
}

TEST(TextureLayout, PieceForRectCutsAtPieceBorders)
{
    TextureCapsScope caps(1024, 1, 65536);
    Zest::MemoryImage image(nullptr);
    image.Create(300, 100);
    Zest::TextureData data;
    data.LayOutPieces(&image);  // pieces of 256 x 128, the last column 64 wide
    ASSERT_EQ(data.mColumns, 2);

    // Both are read and written by PieceForRect: the wanted size goes in, and the part that one
    // piece can supply comes out.
    int32_t width = 100;
    int32_t height = 20;
    float left = 0, top = 0, right = 0, bottom = 0;
    // The rectangle spans x 200 to 300, but the first piece ends at 256, so the width is cut to 56
    // and right becomes 1. The height of 20 ends at row 30 of 128 and is left whole.
    data.PieceForRect(200, 10, width, height, left, top, right, bottom);
    EXPECT_EQ(width, 56);
    EXPECT_EQ(height, 20);
    EXPECT_FLOAT_EQ(left, 200.0f / 256.0f);
    EXPECT_FLOAT_EQ(top, 10.0f / 128.0f);
    EXPECT_FLOAT_EQ(right, 1.0f);
    EXPECT_FLOAT_EQ(bottom, 30.0f / 128.0f);

    // The rest lies in the last column's 64-wide piece.
    width = 44;
    height = 20;
    // A caller continues at x 256 with the remaining 100 - 56 = 44. The coordinates are relative
    // to the piece found, so right is divided by its own width of 64, not by the regular 256.
    data.PieceForRect(256, 10, width, height, left, top, right, bottom);
    EXPECT_EQ(width, 44);
    EXPECT_FLOAT_EQ(left, 0.0f);
    EXPECT_FLOAT_EQ(right, 44.0f / 64.0f);
}

// --- on the device ----------------------------------------------------------------------------

class TextureDataTest : public d3dtest::D3DDisplayTest {
protected:
    // Starts the display in 3-D with the formats the device offers (all four
    // when empty).
    void StartWith(std::vector<plat::PixelFormat> formats = {}, bool alphaPalette = true,
                   std::vector<std::string> failing = {})
    {
        // The configuration is complete before Start3D, since the display learns the formats, caps
        // and failures of the device as it starts.
        plat::Device3DConfig config;
        config.textureFormats = std::move(formats);
        // Clearing the triangle texture caps takes alpha palettes away, while PAL8 itself may
        // still be among the offered formats.
        if (!alphaPalette)
            config.caps.triTextureCaps = 0;
        // Names of device calls that are to fail, such as "CreatePalette" or "CreateTexture".
        // Start3D below must still succeed with them.
        config.failingCalls = std::move(failing);
        plat::SetDevice3DConfig(config);
        ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
        ASSERT_TRUE(Renderer().PreDraw());
    }

    // The grid hangs on the image itself. The pointer is null again after FreeTextureData, but a
    // grid whose textures were refused still exists with format 0.
    Zest::TextureData* Grid(Zest::MemoryImage* image) { return image->mD3DData; }

    // Every texel of a piece as a number, row by row.
    static std::vector<uint32_t> Texels(plat::Surface* surface)
    {
        // Stays empty for a null surface or a failed lock, so callers check the size before they
        // index the result.
        std::vector<uint32_t> out;
        plat::SurfaceDesc d;
        if (surface == nullptr || plat::SurfaceFailed(surface->Lock(nullptr, d, plat::DDLOCK_WAIT_)))
            return out;
        // The texel size comes from the surface's own format: 1 byte for PAL8, 2 for R5G6B5 and
        // A4R4G4B4, 4 for A8R8G8B8.
        int32_t bytes = static_cast<int32_t>(d.pixelFormat.bitCount / 8);
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) {
                uint32_t v = 0;
                // Rows are stepped by the pitch, which may be larger than width times texel size.
                // The value starts at zero, so a texel of one or two bytes leaves the upper bytes
                // clear.
                std::memcpy(&v, static_cast<const uint8_t*>(d.surface) + y * d.pitch + x * bytes,
                            static_cast<size_t>(bytes));
                out.push_back(v);
            }
        surface->Unlock(nullptr);
        return out;
    }

    // Writes straight into the surface behind the image's back. The image does not count as
    // changed, so such a texel serves as a marker: it survives until an upload covers it.
    static void SetTexel(plat::Surface* surface, int32_t x, int32_t y, uint32_t value)
    {
        plat::SurfaceDesc d;
        ASSERT_FALSE(plat::SurfaceFailed(surface->Lock(nullptr, d, plat::DDLOCK_WAIT_)));
        int32_t bytes = static_cast<int32_t>(d.pixelFormat.bitCount / 8);
        // Copies the low bytes of the value, so 0x1234 fills a 16-bit texel completely.
        std::memcpy(static_cast<uint8_t*>(d.surface) + y * d.pitch + x * bytes, &value, static_cast<size_t>(bytes));
        surface->Unlock(nullptr);
    }

    // A palettized software image of the pixels (at most 256 values).
    Zest::MemoryImage* MakePalettized(int32_t width, int32_t height, const std::vector<uint32_t>& argb)
    {
        // Built as a plain image first and then reduced to indices. With more than 256 different
        // values there would be no palette to hold them, and the checks below would report it.
        Zest::MemoryImage* image = MakeMemoryImage(width, height, argb);
        EXPECT_TRUE(image->Palletize());
        EXPECT_NE(image->mColorIndices, nullptr);
        return image;
    }
};

struct TextureFormatCase {
    const char* name;
    uint32_t pixel;       // every pixel of the image
    bool palettized;
    // The image's texture flags: 4 asks for A4R4G4B4, 8 for A8R8G8B8 and 0 leaves the choice to
    // the renderer.
    int32_t flags;
    std::vector<plat::PixelFormat> offered;  // empty: all four
    bool alphaPalette;
    int32_t want;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name on a
// failure instead of the raw bytes of the struct.
void PrintTo(const TextureFormatCase& c, std::ostream* os) { *os << c.name; }

class TextureFormatTest : public TextureDataTest, public ::testing::WithParamInterface<TextureFormatCase> {};

TEST_P(TextureFormatTest, TheImageGetsItsFormat)
{
    const TextureFormatCase& c = GetParam();
    StartWith(c.offered, c.alphaPalette);
    std::vector<uint32_t> pixels(12, c.pixel);
    pixels[5] = (c.pixel & 0xFF000000u) | 0x00123456u;  // a second colour of the same alpha
    Zest::MemoryImage* image = c.palettized ? MakePalettized(4, 3, pixels) : MakeMemoryImage(4, 3, pixels);
    // Set before the texture is asked for, because the format is chosen there from the flags, the
    // pixels and the offered formats.
    image->mD3DFlags = c.flags;
    ASSERT_TRUE(Renderer().GetTextureData(image));
    EXPECT_EQ(Grid(image)->mFormat, c.want);
    plat::SurfaceDesc desc;
    // The flags say which part of the description is wanted. The format is then checked twice, as
    // the grid notes it and as the surface was really created.
    desc.flags = plat::DDSD_PIXELFORMAT_;
    Grid(image)->PieceSurface(0, 0)->GetSurfaceDesc(desc);
    EXPECT_EQ(Zest::TexturePixelFormatCode(desc.pixelFormat), c.want);
}

// Devices with a single format, on which the usual choice or the wish of an image has to fall back
// to the other alpha format.
const std::vector<plat::PixelFormat> kOnlyA4{plat::kTextureFormatA4R4G4B4};
const std::vector<plat::PixelFormat> kOnlyA8{plat::kTextureFormatA8R8G8B8};

// An opaque image takes the 16-bit format unless it asks for 8888. Alpha 0x80 and alpha 0 both
// count as transparent and prefer 8888, with 4444 taken on request or when nothing better is
// offered. Palettized pixels need alpha palettes on the device, otherwise they are expanded to
// 8888. The lambda turns the case names into test names, so they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Choice, TextureFormatTest,
    ::testing::Values(
        TextureFormatCase{"OpaqueIs565", 0xFF336699u, false, 0, {}, true, Zest::TEXFMT_R5G6B5},
        TextureFormatCase{"OpaqueAskingFor8888", 0xFF336699u, false, 8, {}, true, Zest::TEXFMT_A8R8G8B8},
        TextureFormatCase{"AlphaIs8888", 0x80336699u, false, 0, {}, true, Zest::TEXFMT_A8R8G8B8},
        TextureFormatCase{"AlphaAskingFor4444", 0x80336699u, false, 4, {}, true, Zest::TEXFMT_A4R4G4B4},
        TextureFormatCase{"AlphaAskingFor4444Without4444", 0x80336699u, false, 4, kOnlyA8, true, Zest::TEXFMT_A8R8G8B8},
        TextureFormatCase{"AlphaWithout8888", 0x80336699u, false, 0, kOnlyA4, true, Zest::TEXFMT_A4R4G4B4},
        TextureFormatCase{"TransparentIs8888", 0x00336699u, false, 0, {}, true, Zest::TEXFMT_A8R8G8B8},
        TextureFormatCase{"PalettizedIsPal8", 0x80336699u, true, 0, {}, true, Zest::TEXFMT_PAL8},
        TextureFormatCase{"PalettizedWithoutAlphaPalettes", 0x80336699u, true, 0, {}, false, Zest::TEXFMT_A8R8G8B8}),
    [](const ::testing::TestParamInfo<TextureFormatCase>& param) { return std::string(param.param.name); });

TEST_F(TextureDataTest, PalettizedImageWithoutPal8GetsTexelsFromItsPalette)
{
    StartWith({plat::kTextureFormatA8R8G8B8, plat::kTextureFormatR5G6B5}, true);
    // Unused palette entries have alpha 0, so a palettized image counts as
    // transparent.
    Zest::MemoryImage* image = MakePalettized(2, 1, {0xFF112233u, 0x80445566u});
    ASSERT_TRUE(Renderer().GetTextureData(image));
    ASSERT_EQ(Grid(image)->mFormat, Zest::TEXFMT_A8R8G8B8);
    std::vector<uint32_t> texels = Texels(Grid(image)->PieceSurface(0, 0).get());
    // Reading entries 0 and 1 needs two texels. The comparison shows that the colours of the
    // palette were uploaded and not the indices.
    ASSERT_GE(texels.size(), 2u);
    EXPECT_EQ(texels[0], 0xFF112233u);
    EXPECT_EQ(texels[1], 0x80445566u);
}

TEST_F(TextureDataTest, AFailedPaletteSwitchesPal8OffForTheRun)
{
    StartWith({}, true, {"CreatePalette"});
    // The device does offer PAL8 here. The bit is lost later, when the first palette cannot be
    // created, so it has to be seen set before the request.
    ASSERT_NE(Zest::TextureCaps.mSupportedFormats & Zest::TEXFMT_PAL8, 0);
    Zest::MemoryImage* image = MakePalettized(2, 2, {0xFF112233u, 0x80445566u, 0xFF112233u, 0xFF112233u});
    // The failure does not reach the caller: the same request goes on with a format that needs no
    // palette.
    ASSERT_TRUE(Renderer().GetTextureData(image));
    EXPECT_EQ(Grid(image)->mFormat, Zest::TEXFMT_A8R8G8B8);
    // The cleared bit is in the shared limits, not in this grid, so later images skip PAL8 as
    // well.
    EXPECT_EQ(Zest::TextureCaps.mSupportedFormats & Zest::TEXFMT_PAL8, 0);
    EXPECT_EQ(Grid(image)->mPalette, nullptr);
}

TEST_F(TextureDataTest, EdgeTexelsRepeatTheLastColumnAndRow)
{
    StartWith();
    // 5 x 5 in one 8 x 8 piece; every pixel different.
    std::vector<uint32_t> pixels;
    // Each step adds 1, 2 and 3 to the channels. The largest is 24 * 3 = 72, so no channel carries
    // into the next and the 25 pixels all differ.
    for (uint32_t i = 0; i < 25; ++i)
        pixels.push_back(0xFF000000u | (i * 0x010203u));
    Zest::MemoryImage* image = MakeMemoryImage(5, 5, pixels);
    // With 8888 a texel equals its ARGB pixel, so a wrong neighbour cannot hide behind dropped low
    // bits.
    image->mD3DFlags = 8;
    ASSERT_TRUE(Renderer().GetTextureData(image));
    Zest::TextureData* grid = Grid(image);
    ASSERT_EQ(grid->mFormat, Zest::TEXFMT_A8R8G8B8);
    ASSERT_EQ(grid->Piece(0, 0).mWidth, 8);
    ASSERT_EQ(grid->Piece(0, 0).mHeight, 8);
    std::shared_ptr<plat::Surface> piece = grid->PieceSurface(0, 0);

    // Marks beyond the repeated column and row; an upload must keep them.
    const uint32_t kMark = 0x5A5A5A5Au;
    // The image fills columns and rows 0 to 4 and the repeated edge is number 5. Numbers 6 and 7
    // are marked, as an upload does not write them.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            if (x > 5 || y > 5)
                SetTexel(piece.get(), x, y, kMark);
    image->GetBits()[0] = 0xFFFFFFFFu;
    // Without this call the next request would upload nothing, and the marks would survive for the
    // wrong reason.
    image->OnBitsChanged();
    pixels[0] = 0xFFFFFFFFu;
    ASSERT_TRUE(Renderer().GetTextureData(image));

    std::vector<uint32_t> texels = Texels(piece.get());
    ASSERT_EQ(texels.size(), 64u);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            uint32_t got = texels[static_cast<size_t>(y * 8 + x)];
            if (x > 5 || y > 5) {
                EXPECT_EQ(got, kMark);
            } else {
                // The indices are held at 4, so texel (5, 0) repeats pixel 4 and the corner texel
                // (5, 5) repeats pixel 24, the last of the image.
                EXPECT_EQ(got, pixels[static_cast<size_t>(std::min(y, 4) * 5 + std::min(x, 4))]);
            }
        }
}

TEST_F(TextureDataTest, RowConvertersPackTheTopBits)
{
    StartWith();
    struct Case {
        int32_t flags;
        uint32_t pixel;
        uint32_t texel;
    };
    // Low bits are cut off, not rounded: 0x80F1E2D3 keeps the nibbles 8, F, E and D. 0xFF102030 in
    // 565 becomes 2 << 11, 8 << 5 and 6, together 0x1106. With 0xF8, 0xFC and 0xF8 the kept bits
    // of each channel are all ones, which gives 0xFFFF.
    const Case cases[] = {
        {4, 0x80F1E2D3u, 0x8FEDu},  // A4R4G4B4
        {0, 0xFFF8FCF8u, 0xFFFFu},  // R5G6B5
        {0, 0xFF102030u, (0x10u >> 3 << 11) | (0x20u >> 2 << 5) | (0x30u >> 3)},
        {8, 0x80F1E2D3u, 0x80F1E2D3u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel);
        Zest::MemoryImage* image = MakeMemoryImage(1, 1, {c.pixel});
        image->mD3DFlags = c.flags;
        ASSERT_TRUE(Renderer().GetTextureData(image));
        std::vector<uint32_t> texels = Texels(Grid(image)->PieceSurface(0, 0).get());
        ASSERT_FALSE(texels.empty());
        EXPECT_EQ(texels[0], c.texel);
    }
}

TEST_F(TextureDataTest, ChangedPixelsReuploadButANewSizeRebuilds)
{
    StartWith();
    // 300 * 20 = 6000 opaque pixels, so two columns of 16-bit texels.
    Zest::MemoryImage* image = MakeMemoryImage(300, 20, std::vector<uint32_t>(6000, 0xFF0000FFu));
    ASSERT_TRUE(Renderer().GetTextureData(image));
    Zest::TextureData* grid = Grid(image);
    ASSERT_EQ(grid->mColumns, 2);
    std::shared_ptr<plat::Surface> first = grid->PieceSurface(0, 0);
    std::shared_ptr<plat::Surface> last = grid->PieceSurface(1, 0);
    const int32_t bytes = grid->mTextureBytes;
    // The height of 20 goes into 32 rows. The columns are 256 and 64 wide at 2 bytes a texel,
    // which makes 20480 bytes.
    EXPECT_EQ(bytes, (256 * 32 + 64 * 32) * 2);

    // Nothing changed: nothing is uploaded.
    SetTexel(first.get(), 0, 0, 0x1234u);
    // The first texel was overwritten on the surface by hand. If this request uploaded the piece
    // again, the mark 0x1234 would be gone.
    ASSERT_TRUE(Renderer().GetTextureData(image));
    EXPECT_EQ(Texels(first.get())[0], 0x1234u);

    // One pixel in the last column changes: the same surfaces get it.
    image->GetBits()[299] = 0xFF00FF00u;
    image->OnBitsChanged();
    ASSERT_TRUE(Renderer().GetTextureData(image));
    EXPECT_EQ(Grid(image), grid);
    EXPECT_EQ(grid->PieceSurface(0, 0), first);
    EXPECT_EQ(grid->PieceSurface(1, 0), last);
    EXPECT_EQ(grid->mTextureBytes, bytes);
    // After an upload the stamp equals the image's change count, so the grid counts as up to date
    // until the next OnBitsChanged.
    EXPECT_EQ(grid->mChangeStamp, image->mBitsChangedCount);
    // Pixel 299 of the first row lies at x 43 of the second piece. Pure green in 565 is 0x3F << 5,
    // or 0x07E0.
    EXPECT_EQ(Texels(last.get())[299 - 256], static_cast<uint32_t>((0xFFu >> 2) << 5));

    // A new size rebuilds the pieces.
    image->SetBits(std::vector<uint32_t>(200 * 20, 0xFF0000FFu).data(), 200, 20, true);
    ASSERT_TRUE(Renderer().GetTextureData(image));
    // 200 fits one piece of 256 with 56 to spare, so the second column goes away.
    EXPECT_EQ(grid->mColumns, 1);
    // The test still holds the old surface, so its address cannot be taken by a new one, and
    // different pointers really mean different surfaces.
    EXPECT_NE(grid->PieceSurface(0, 0), first);
    // The byte count is that of the new pieces alone: 16384, with nothing left over from the old
    // 20480.
    EXPECT_EQ(grid->mTextureBytes, 256 * 32 * 2);

    // So do new texture flags.
    std::shared_ptr<plat::Surface> rebuilt = grid->PieceSurface(0, 0);
    image->mD3DFlags = 8;
    // No OnBitsChanged is called here; the changed flags alone are enough to rebuild the grid.
    ASSERT_TRUE(Renderer().GetTextureData(image));
    EXPECT_EQ(grid->mFormat, Zest::TEXFMT_A8R8G8B8);
    EXPECT_NE(grid->PieceSurface(0, 0), rebuilt);
}

TEST_F(TextureDataTest, AChangedPaletteReachesTheKeptPieces)
{
    StartWith();
    Zest::MemoryImage* image = MakePalettized(2, 2, {0xFF112233u, 0x80445566u, 0xFF112233u, 0xFF112233u});
    ASSERT_TRUE(Renderer().GetTextureData(image));
    Zest::TextureData* grid = Grid(image);
    ASSERT_EQ(grid->mFormat, Zest::TEXFMT_PAL8);
    // Four texels of one byte plus a palette of 256 entries of 4 bytes, 1028 in all. The same sum
    // after the change shows that the palette is not counted twice.
    EXPECT_EQ(grid->mTextureBytes, 2 * 2 * 1 + 1024);
    std::shared_ptr<plat::Surface> piece = grid->PieceSurface(0, 0);

    // Just the colour table changes and the indices stay, so the piece can be kept while its
    // palette gets the new colour.
    image->mColorTable[0] = 0xFF778899u;
    image->OnBitsChanged();
    ASSERT_TRUE(Renderer().GetTextureData(image));
    EXPECT_EQ(grid->PieceSurface(0, 0), piece);
    EXPECT_EQ(grid->mTextureBytes, 2 * 2 * 1 + 1024);

    std::shared_ptr<plat::Palette> attached;
    // Asks the surface for its palette, because a new colour in a palette that is not attached to
    // the piece would not show.
    ASSERT_FALSE(plat::SurfaceFailed(piece->GetPalette(attached)));
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached, grid->mPalette);
    plat::PaletteEntry entry;
    ASSERT_FALSE(plat::SurfaceFailed(attached->GetEntries(0, 0, 1, &entry)));
    EXPECT_EQ(entry.red, 0x77);
    EXPECT_EQ(entry.green, 0x88);
    EXPECT_EQ(entry.blue, 0x99);
    // The alpha of the colour travels in the flags byte of the entry: 0xFF778899 gives 0xFF there.
    EXPECT_EQ(entry.flags, 0xFF);
}

struct ReadBackCase {
    const char* name;
    int32_t flags;
    bool palettized;
    int32_t format;
    std::vector<uint32_t> pixels;
    // What GetBits returns afterwards. It differs from the pixels where the texture format has
    // fewer bits.
    std::vector<uint32_t> readBack;
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class TextureReadBackTest : public TextureDataTest, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(TextureReadBackTest, ReleasedBitsComeBackFromTheTextures)
{
    const ReadBackCase& c = GetParam();
    StartWith();
    Zest::MemoryImage* image = c.palettized ? MakePalettized(2, 2, c.pixels) : MakeMemoryImage(2, 2, c.pixels);
    image->mD3DFlags = c.flags;
    // Set before the first request, because it is the creation of the grid that lets the software
    // bits go.
    image->mPurgeBits = true;
    ASSERT_TRUE(Renderer().GetTextureData(image));
    ASSERT_EQ(Grid(image)->mFormat, c.format);
    // The first grid takes over the pixels: the bits go.
    EXPECT_EQ(image->mBits, nullptr);

    // Asking for the bits reads them back through the application's display.
    const uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(bits, bits + 4), c.readBack);
}

// In 4444 a channel keeps its upper nibble and gets it twice: 0x80 comes back as 0x88 and 0x2F as
// 0x22. In 565 the lost low bits come back as zero, so 0xFF0F0F0F returns as 0xFF080C08, with full
// alpha. 8888 and PAL8 return the pixels unchanged.
INSTANTIATE_TEST_SUITE_P(
    Formats, TextureReadBackTest,
    ::testing::Values(
        ReadBackCase{"A8R8G8B8", 8, false, Zest::TEXFMT_A8R8G8B8,
                     {0xFF102030u, 0x80405060u, 0x00000000u, 0xFFFFFFFFu},
                     {0xFF102030u, 0x80405060u, 0x00000000u, 0xFFFFFFFFu}},
        // Each nibble times 17: full and no alpha come back exactly.
        ReadBackCase{"A4R4G4B4", 4, false, Zest::TEXFMT_A4R4G4B4,
                     {0xFFFFFFFFu, 0x80F1E2D3u, 0x00000000u, 0x7F0F1F2Fu},
                     {0xFFFFFFFFu, 0x88FFEEDDu, 0x00000000u, 0x77001122u}},
        ReadBackCase{"R5G6B5", 0, false, Zest::TEXFMT_R5G6B5,
                     {0xFFFFFFFFu, 0xFF102030u, 0xFF000000u, 0xFF0F0F0Fu},
                     {0xFFF8FCF8u, 0xFF102030u, 0xFF000000u, 0xFF080C08u}},
        ReadBackCase{"Pal8", 0, true, Zest::TEXFMT_PAL8,
                     {0xFF102030u, 0x80405060u, 0x80405060u, 0xFF102030u},
                     {0xFF102030u, 0x80405060u, 0x80405060u, 0xFF102030u}}),
    [](const ::testing::TestParamInfo<ReadBackCase>& param) { return std::string(param.param.name); });

TEST_F(TextureDataTest, ReadBackNeedsAnUpToDateGrid)
{
    StartWith();
    Zest::MemoryImage* image = MakeMemoryImage(2, 1, {0xFF102030u, 0xFF405060u});
    image->mD3DFlags = 8;
    // The image has no grid yet, so there is nothing to read back.
    EXPECT_FALSE(Renderer().RecoverBits(image));
    ASSERT_TRUE(Renderer().GetTextureData(image));
    // The pixel is changed without OnBitsChanged. The grid therefore still counts as current, and
    // the read-back puts the uploaded colour over the zero.
    image->GetBits()[0] = 0;
    EXPECT_TRUE(Renderer().RecoverBits(image));
    EXPECT_EQ(image->GetBits()[0], 0xFF102030u);
    // Now the image is marked newer than its grid. Reading back would replace newer pixels with
    // older ones, so it is refused.
    image->OnBitsChanged();
    EXPECT_FALSE(Renderer().RecoverBits(image));
}

TEST_F(TextureDataTest, AnEmptyImageOrARefusedTextureDrawsNothing)
{
    StartWith({}, true, {"CreateTexture"});
    Zest::MemoryImage* image = MakeMemoryImage(4, 4, std::vector<uint32_t>(16, 0xFF102030u));
    EXPECT_FALSE(Renderer().GetTextureData(image));
    // The refused request leaves a grid behind. Its format 0 tells that it has no textures to draw
    // with.
    ASSERT_NE(Grid(image), nullptr);
    EXPECT_EQ(Grid(image)->mFormat, 0);
    // No error is kept for it.
    EXPECT_EQ(Zest::LastD3DErrorText, "");

    Zest::MemoryImage* empty = MakeMemoryImage(0, 0, {});
    // An image without pixels fails in the same way, with format 0 and no pieces.
    EXPECT_FALSE(Renderer().GetTextureData(empty));
    EXPECT_EQ(Grid(empty)->mFormat, 0);
    EXPECT_TRUE(Grid(empty)->mPieces.empty());
}

TEST_F(TextureDataTest, ImagesLeaveTheRendererWhenDestroyedOrDroppingTheirData)
{
    StartWith();
    Zest::MemoryImage* kept = MakeMemoryImage(2, 2, std::vector<uint32_t>(4, 0xFF102030u));
    ASSERT_TRUE(Renderer().GetTextureData(kept));
    {
        // Destroyed at the end of the block while the renderer still runs. It must leave the image
        // set by then, or the set would keep a dangling pointer.
        Zest::MemoryImage temporary(mApp.get());
        temporary.SetBits(std::vector<uint32_t>(4, 0xFF102030u).data(), 2, 2, true);
        ASSERT_TRUE(Renderer().GetTextureData(&temporary));
        EXPECT_EQ(Renderer().mImageSet.size(), 2u);
    }
    EXPECT_EQ(Renderer().mImageSet.size(), 1u);

    // A living image can drop its grid too: its pointer is cleared and it leaves the set at once,
    // without being destroyed.
    kept->FreeTextureData();
    EXPECT_EQ(kept->mD3DData, nullptr);
    EXPECT_TRUE(Renderer().mImageSet.empty());
}

} // namespace
