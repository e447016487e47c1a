// Texture grids: how an image is cut into texture pieces under the device's
// limits, which texel format it gets, the upload of its pixels (with one
// repeated texel column and row past its edge, for the clamped linear
// filter) and the read-back that lets an image drop its memory copy.
#include "display/d3d/TextureData.h"

#include <algorithm>
#include <cstring>

#include "display/DDInterface.h"
#include "display/d3d/D3DInterface.h"
#include "media/images/MemoryImage.h"

namespace Zest {

namespace {

// Keeps an image's pixels in a grid of Direct3D textures and copies them back on request.
// GetTextureData attaches a TextureData to the image and calls Refresh, which calls Upload only
// when size, flags, change counter or a zero format demand it. Upload picks a format, has
// LayOutPieces size the grid through ChoosePieceSize, then creates and fills the surfaces piece by
// piece in the same row-major order. The state shared between these steps is mFormat, where zero
// means no usable textures, and mChangeStamp, which ties the textures to one state of the pixels.
// RecoverBits relies on both before it reverses the conversion, and RemoveImageData ends the
// textures' life.
constexpr int32_t kTableSize = 1024;
// A size that rounds up to a power of two with at most this many texels to
// spare is one piece.
constexpr int32_t kMaxWaste = 64;
// 256 palette entries of four one-byte channels each.
constexpr int32_t kPaletteBytes = 1024;

// Bits of an image's mD3DFlags. Upload keeps a copy in mTextureFlags, so changing one of them
// makes Refresh upload again with a new grid.
enum : int32_t {
    // Rounds sizes up to the next power of two instead of asking the table, which gives fewer
    // pieces but more spare texels.
    kFlagMinSubdivide = 1,
    // Overrides the other size rules: ChoosePieceSize returns before it looks at the device's
    // limits.
    kFlagFixedPieces = 2,
    // Matters only once the choice has come down to a format with full alpha; an opaque image that
    // got R5G6B5 or a palette is not affected.
    kFlagA4R4G4B4 = 4,
    // Keeps an opaque image out of R5G6B5, but does not stop a palette from being used.
    kFlagA8R8G8B8 = 8,
};

// Built on first use, on the main thread's first 3-D draw.
int32_t PieceSizeTable[kTableSize];
bool PieceSizeTableBuilt = false;

// For each size, finds the piece size that keeps waste low. A size just under a power of two gets
// that power; otherwise smaller powers are tried until the remainder is under 64 or is itself a
// power of two. For 200, b is 256 with 56 to spare, so the entry is 256. For 400, 112 would be
// spare; 400 % 256 is 144, so c drops to 128, where the remainder 16 is accepted.
void BuildPieceSizeTable()
{
    int32_t b = 1;
    for (int32_t i = 0; i < kTableSize; ++i) {
        // Doubling once is enough because i grows by one, so b stays the smallest power of two not
        // below i. Size 0 gets the entry 1.
        if (i > b)
            b *= 2;
        if (b - i <= kMaxWaste) {
            PieceSizeTable[i] = b;
            continue;
        }
        int32_t c = b / 2;
        // Ends at 64 at the latest, since a remainder of 64 is always below kMaxWaste. Sizes
        // reaching this loop have b of at least 256, so c starts at 128 or more and never gets to
        // zero.
        while (i % c >= kMaxWaste && !IsPowerOfTwo(i % c))
            c /= 2;
        PieceSizeTable[i] = c;
    }
    PieceSizeTableBuilt = true;
}

// Needs the table to be built already; ChoosePieceSize sees to that. Negative sizes count as 0,
// and sizes past the table are simply rounded up.
int32_t TableSize(int32_t size)
{
    if (size < 0)
        size = 0;
    if (size >= kTableSize)
        return NextPowerOfTwo(size);
    return PieceSizeTable[size];
}

// --- upload row converters: count source pixels into texels ---------------------

uint32_t SourcePixel(const uint32_t* bits, const uint8_t* indices, const uint32_t* palette, size_t at)
{
    // A non-null indices pointer means palette must be non-null too. UploadPiece passes indices
    // only when the image has a colour table.
    if (indices != nullptr)
        return palette[indices[at]];
    return bits[at];
}

// The copy through memcpy puts no alignment demand on the row pointer.
void Store16(uint8_t* row, int32_t x, uint16_t v) { std::memcpy(row + 2 * x, &v, 2); }
void Store32(uint8_t* row, int32_t x, uint32_t v) { std::memcpy(row + 4 * x, &v, 4); }

void RowToA8R8G8B8(uint8_t* out, const uint32_t* bits, const uint8_t* indices, const uint32_t* palette, size_t at,
                   int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        Store32(out, i, SourcePixel(bits, indices, palette, at + static_cast<size_t>(i)));
}

void RowToA4R4G4B4(uint8_t* out, const uint32_t* bits, const uint8_t* indices, const uint32_t* palette, size_t at,
                   int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint32_t p = SourcePixel(bits, indices, palette, at + static_cast<size_t>(i));
        // Keeps the top four bits of each channel without rounding: 0x80FF4020 becomes 0x8F42.
        uint32_t v = ((p >> 28) << 12) | (((p >> 20) & 0xF) << 8) | (((p >> 12) & 0xF) << 4) | ((p >> 4) & 0xF);
        Store16(out, i, static_cast<uint16_t>(v));
    }
}

void RowToR5G6B5(uint8_t* out, const uint32_t* bits, const uint8_t* indices, const uint32_t* palette, size_t at,
                 int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint32_t p = SourcePixel(bits, indices, palette, at + static_cast<size_t>(i));
        // Keeps the top 5, 6 and 5 bits and drops alpha, which is why Upload picks this format
        // only for images without alpha or transparency. 0xFFFF8040 gives 31, 32 and 8, packed as
        // 0xFC08.
        uint32_t v = (((p >> 19) & 0x1F) << 11) | (((p >> 10) & 0x3F) << 5) | ((p >> 3) & 0x1F);
        Store16(out, i, static_cast<uint16_t>(v));
    }
}

// The indices go in unchanged; the colours come from the palette that Upload attaches to the
// surface.
void RowToPal8(uint8_t* out, const uint8_t* indices, size_t at, int32_t count)
{
    std::memcpy(out, indices + at, static_cast<size_t>(count));
}

// --- read-back row converters: count texels into ARGB pixels ---------------------

uint16_t Load16(const uint8_t* row, int32_t x)
{
    uint16_t v;
    std::memcpy(&v, row + 2 * x, 2);
    return v;
}

void RowFromA8R8G8B8(uint32_t* out, const uint8_t* in, int32_t count)
{
    std::memcpy(out, in, static_cast<size_t>(count) * 4);
}

// Each nibble times 17 spreads 0..15 over 0..255, so a texel made from a
// pixel of full (or no) alpha reads back exactly so.
void RowFromA4R4G4B4(uint32_t* out, const uint8_t* in, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint32_t v = Load16(in, i);
        uint32_t a = ((v >> 12) & 0xF) * 17;
        uint32_t r = ((v >> 8) & 0xF) * 17;
        uint32_t g = ((v >> 4) & 0xF) * 17;
        uint32_t b = (v & 0xF) * 17;
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

void RowFromR5G6B5(uint32_t* out, const uint8_t* in, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint32_t v = Load16(in, i);
        // The bits lost in the upload come back as zero, so white returns as 0xFFF8FCF8. Uploading
        // that value again gives the same texel, so repeated round trips lose nothing more.
        out[i] = 0xFF000000u | (((v >> 11) & 0x1F) << 19) | (((v >> 5) & 0x3F) << 10) | ((v & 0x1F) << 3);
    }
}

void RowFromPal8(uint32_t* out, const uint8_t* in, int32_t count, const plat::PaletteEntry* entries)
{
    for (int32_t i = 0; i < count; ++i) {
        const plat::PaletteEntry& e = entries[in[i]];
        // Alpha sits in the entry's flags byte, where Upload put it when it built the palette.
        out[i] = (static_cast<uint32_t>(e.flags) << 24) | (static_cast<uint32_t>(e.red) << 16) |
                 (static_cast<uint32_t>(e.green) << 8) | e.blue;
    }
}

// Returns null on failure, including when texture stage 0 cannot be unbound first. Upload takes
// null as the end of the whole upload.
std::shared_ptr<plat::Surface> CreateTextureSurface(plat::SurfaceDevice* directDraw, plat::Device3D* device,
                                                    int32_t width, int32_t height, int32_t format)
{
    if (CheckD3DResult("SetTexture NULL", device->SetTexture(0, nullptr)))
        return nullptr;
    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS_ | plat::DDSD_HEIGHT_ | plat::DDSD_WIDTH_ | plat::DDSD_PIXELFORMAT_;
    desc.width = width;
    desc.height = height;
    desc.pixelFormat = MakeTexturePixelFormat(format);
    desc.caps = plat::DDSCAPS_TEXTURE_;
    desc.caps2 = plat::DDSCAPS2_D3DTEXTUREMANAGE_;
    std::shared_ptr<plat::Surface> surface;
    if (plat::SurfaceFailed(directDraw->CreateSurface(desc, surface)))
        return nullptr;
    return surface;
}

// Copies the image's part at (x, y) into the piece. Where the image ends
// inside the piece, the texel column and row just past it repeat its edge,
// so a clamped linear filter never blends in texels that are not the
// image's; the rest of the piece is left as it was.
void UploadPiece(MemoryImage* image, plat::Surface* surface, int32_t x, int32_t y, int32_t pieceWidth,
                 int32_t pieceHeight, int32_t format)
{
    plat::SurfaceDesc locked;
    if (CheckD3DResult("Lock Texture", surface->Lock(nullptr, locked, plat::DDLOCK_WAIT_ | plat::DDLOCK_WRITEONLY_)))
        return;

    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    // The image's remaining part or the whole piece, whichever is smaller. For a 300-wide image in
    // 256-wide pieces, the piece at x = 256 is 64 wide and takes 44 columns.
    int32_t copyWidth = pieceWidth >= width - x ? width - x : pieceWidth;
    int32_t copyHeight = pieceHeight >= height - y ? height - y : pieceHeight;
    // Decided before the sizes are cut to the locked surface below, so that a smaller surface is
    // not mistaken for the image's edge.
    const bool extraColumn = copyWidth < pieceWidth;
    const bool extraRow = copyHeight < pieceHeight;
    // A piece never holds more than the surface was made for.
    copyWidth = std::min(copyWidth, locked.width);
    copyHeight = std::min(copyHeight, locked.height);

    if (copyWidth > 0 && copyHeight > 0) {
        const int32_t texelBytes = TextureBytesPerTexel(format);
        // Indices count only together with a colour table. With both present the ARGB bits are not
        // asked for at all.
        const uint8_t* indices = image->mColorTable != nullptr ? image->mColorIndices : nullptr;
        const uint32_t* palette = image->mColorTable;
        const uint32_t* bits = indices != nullptr ? nullptr : image->GetBits();
        auto* base = static_cast<uint8_t*>(locked.surface);
        // The repeated column also needs room in the surface itself, or the write would run past
        // the row.
        const bool fillColumn = extraColumn && copyWidth < locked.width;
        for (int32_t row = 0; row < copyHeight; ++row) {
            uint8_t* out = base + static_cast<ptrdiff_t>(row) * locked.pitch;
            // Index of the row's first source pixel in the whole image, widened before multiplying
            // so that large images do not overflow 32 bits.
            size_t at = static_cast<size_t>(y + row) * static_cast<size_t>(width) + static_cast<size_t>(x);
            switch (format) {
            case TEXFMT_A8R8G8B8: RowToA8R8G8B8(out, bits, indices, palette, at, copyWidth); break;
            case TEXFMT_A4R4G4B4: RowToA4R4G4B4(out, bits, indices, palette, at, copyWidth); break;
            case TEXFMT_R5G6B5: RowToR5G6B5(out, bits, indices, palette, at, copyWidth); break;
            case TEXFMT_PAL8: RowToPal8(out, image->mColorIndices, at, copyWidth); break;
            default: break;
            }
            // Repeats the last copied texel as stored, which works for every format here, palette
            // indices included. With 44 columns copied, texel 44 becomes a copy of texel 43.
            if (fillColumn)
                std::memmove(out + copyWidth * texelBytes, out + (copyWidth - 1) * texelBytes,
                             static_cast<size_t>(texelBytes));
        }
        if (extraRow && copyHeight < locked.height) {
            // Includes the repeated column, so the corner texel diagonal to the image's last pixel
            // is filled as well. This has to follow the row loop, because it copies the finished
            // last row.
            size_t rowBytes = static_cast<size_t>(copyWidth + (fillColumn ? 1 : 0)) * static_cast<size_t>(texelBytes);
            std::memcpy(base + static_cast<ptrdiff_t>(copyHeight) * locked.pitch,
                        base + static_cast<ptrdiff_t>(copyHeight - 1) * locked.pitch, rowBytes);
        }
    }
    CheckD3DResult("Texture Unlock", surface->Unlock(nullptr));
}

} // namespace

// Values of 1 or less give 1 and powers of two give themselves; 65 gives 128. The bound at 1 << 30
// keeps the doubling from overflowing, so larger values also return 1 << 30.
int32_t NextPowerOfTwo(int32_t value)
{
    int32_t p = 1;
    while (p < value && p < (1 << 30))
        p *= 2;
    return p;
}

// Subtracting one flips the lowest set bit and those below it, so the AND is zero only when a
// single bit was set. Zero and negatives are ruled out first.
bool IsPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

// Rewrites both sizes in place. LayOutPieces passes exact as false for the regular pieces and true
// for the last column, row and corner, which must hold their remainder in one piece. A width of
// 300 becomes 256 by the table but 512 when exact, if the device's limits allow it.
void ChoosePieceSize(int32_t& width, int32_t& height, bool exact, int32_t textureFlags)
{
    if (textureFlags & kFlagFixedPieces) {
        width = 64;
        height = 64;
        return;
    }
    if (!PieceSizeTableBuilt)
        BuildPieceSizeTable();

    const TextureCapsInfo& caps = TextureCaps;
    if (exact || (textureFlags & kFlagMinSubdivide)) {
        width = width >= caps.mMaxWidth ? caps.mMaxWidth : NextPowerOfTwo(width);
        height = height >= caps.mMaxHeight ? caps.mMaxHeight : NextPowerOfTwo(height);
    } else {
        width = width >= caps.mMaxWidth ? caps.mMaxWidth : TableSize(width);
        height = height >= caps.mMaxHeight ? caps.mMaxHeight : TableSize(height);
    }
    // The 1 keeps sizes positive even if the device reports a minimum of zero, since callers
    // divide by them and the loops below double them.
    width = std::max({width, caps.mMinWidth, 1});
    height = std::max({height, caps.mMinHeight, 1});

    // A reported ratio of zero counts as 1. The 64-bit type keeps the products below from
    // overflowing.
    const int64_t aspect = std::max(caps.mMaxAspectRatio, 1);
    if (height < width) {
        // The short side grows rather than the long one shrinking, so the piece still covers its
        // part. With a ratio of 8, 1024 x 16 goes through 32 and 64 to 1024 x 128.
        while (width > aspect * height)
            height *= 2;
    } else if (width < height) {
        while (height > aspect * width)
            width *= 2;
    }
}

TextureData::~TextureData()
{
    ReleasePieces();
}

// Serves one piece per call, so a rectangle that crosses pieces takes several calls, each starting
// where the returned size ended. With 256-wide pieces, x = 250 and width 40 give width 6, left
// 250/256 and right 1. Null means the point is outside the grid or the piece has no surface.
plat::Surface* TextureData::PieceForRect(int32_t x, int32_t y, int32_t& width, int32_t& height, float& left,
                                         float& top, float& right, float& bottom)
{
    if (x < 0 || y < 0 || mPieceWidth <= 0 || mPieceHeight <= 0)
        return nullptr;
    int32_t column = x / mPieceWidth;
    int32_t row = y / mPieceHeight;
    if (column >= mColumns || row >= mRows)
        return nullptr;
    // The grid is stepped by the regular piece size, but the texture coordinates divide by this
    // piece's own size, which can differ in the last column and row.
    const TexturePiece& piece = Piece(column, row);
    int32_t ox = x % mPieceWidth;
    int32_t oy = y % mPieceHeight;
    int32_t r = std::min(piece.mWidth, ox + width);
    int32_t b = std::min(piece.mHeight, oy + height);
    width = r - ox;
    height = b - oy;
    left = static_cast<float>(ox) / static_cast<float>(piece.mWidth);
    top = static_cast<float>(oy) / static_cast<float>(piece.mHeight);
    right = static_cast<float>(r) / static_cast<float>(piece.mWidth);
    bottom = static_cast<float>(b) / static_cast<float>(piece.mHeight);
    return piece.mSurface.get();
}

// Checks the range, which Piece does not, and shares ownership, so the surface outlives
// ReleasePieces while the caller holds it.
std::shared_ptr<plat::Surface> TextureData::PieceSurface(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= mColumns || row >= mRows)
        return nullptr;
    return Piece(column, row).mSurface;
}

// Plans the grid without creating surfaces; Upload does that. A 300 x 300 image gives 256 x 256
// pieces in two columns and two rows, with a last column of 64 x 256, a last row of 256 x 64 and a
// 64 x 64 corner, if the device's limits allow these sizes. mTextureFlags must be set beforehand.
void TextureData::LayOutPieces(MemoryImage* image)
{
    mPieces.clear();
    mColumns = 0;
    mRows = 0;
    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    if (width <= 0 || height <= 0)
        return;

    int32_t pieceWidth = width;
    int32_t pieceHeight = height;
    ChoosePieceSize(pieceWidth, pieceHeight, false, mTextureFlags);
    mPieceWidth = pieceWidth;
    mPieceHeight = pieceHeight;

    int32_t lastColumnWidth = pieceWidth;
    int32_t lastColumnHeight = pieceHeight;
    // Without a remainder the last column is a regular one and keeps the full size.
    if (width % pieceWidth > 0) {
        lastColumnWidth = width % pieceWidth;
        ChoosePieceSize(lastColumnWidth, lastColumnHeight, true, mTextureFlags);
    }
    int32_t lastRowWidth = pieceWidth;
    int32_t lastRowHeight = pieceHeight;
    if (height % pieceHeight > 0) {
        lastRowHeight = height % pieceHeight;
        ChoosePieceSize(lastRowWidth, lastRowHeight, true, mTextureFlags);
    }
    int32_t cornerWidth = lastColumnWidth;
    int32_t cornerHeight = lastRowHeight;
    ChoosePieceSize(cornerWidth, cornerHeight, true, mTextureFlags);

    // Rounded up, so a partly filled last column or row still counts.
    mColumns = (width + pieceWidth - 1) / pieceWidth;
    mRows = (height + pieceHeight - 1) / pieceHeight;
    mPieces.assign(static_cast<size_t>(mColumns) * static_cast<size_t>(mRows),
                   TexturePiece{nullptr, pieceWidth, pieceHeight});
    for (int32_t row = 0; row < mRows; ++row) {
        TexturePiece& last = mPieces[static_cast<size_t>(row * mColumns + mColumns - 1)];
        last.mWidth = lastColumnWidth;
        last.mHeight = lastColumnHeight;
    }
    // Overwrites the corner with the last row's size, so the corner's own size has to be set after
    // both loops.
    for (int32_t column = 0; column < mColumns; ++column) {
        TexturePiece& last = mPieces[static_cast<size_t>((mRows - 1) * mColumns + column)];
        last.mWidth = lastRowWidth;
        last.mHeight = lastRowHeight;
    }
    mPieces.back().mWidth = cornerWidth;
    mPieces.back().mHeight = cornerHeight;

    // Equal sizes divide to exactly 1.0, which FillsOnePiece tests for to let the sampler repeat
    // the picture.
    mWidthInPieces = static_cast<float>(width) / static_cast<float>(pieceWidth);
    mHeightInPieces = static_cast<float>(height) / static_cast<float>(pieceHeight);
}

void TextureData::Refresh(MemoryImage* image, plat::SurfaceDevice* directDraw, plat::Device3D* device)
{
    // A zero format, from a first use or a failed upload, never matches, so the next call tries
    // again.
    if (mFormat != 0 && image->GetWidth() == mImageWidth && image->GetHeight() == mImageHeight &&
        image->mBitsChangedCount == mChangeStamp && image->mD3DFlags == mTextureFlags)
        return;
    Upload(image, directDraw, device);
}

void TextureData::Upload(MemoryImage* image, plat::SurfaceDevice* directDraw, plat::Device3D* device)
{
    if (directDraw == nullptr || device == nullptr) {
        mFormat = 0;
        return;
    }
    image->FreeDrawCaches();
    // Must come before the format choice, which reads mHasAlpha and mHasTrans.
    image->UpdateAlphaFlags();

    const int32_t flags = image->mD3DFlags;
    // A reference to the shared capabilities: clearing a bit here also changes the choice for
    // images uploaded later.
    int32_t& supported = TextureCaps.mSupportedFormats;
    int32_t format = TEXFMT_A8R8G8B8;
    if (!image->mHasAlpha && !image->mHasTrans && (supported & TEXFMT_R5G6B5) && !(flags & kFlagA8R8G8B8))
        format = TEXFMT_R5G6B5;

    std::shared_ptr<plat::Palette> palette;
    // A palette takes precedence over the format picked above, because its entries carry alpha
    // too.
    if (image->mColorIndices != nullptr && image->mColorTable != nullptr && (supported & TEXFMT_PAL8)) {
        plat::PaletteEntry entries[256];
        for (int32_t i = 0; i < 256; ++i) {
            uint32_t c = image->mColorTable[i];
            entries[i].red = static_cast<uint8_t>(c >> 16);
            entries[i].green = static_cast<uint8_t>(c >> 8);
            entries[i].blue = static_cast<uint8_t>(c);
            entries[i].flags = static_cast<uint8_t>(c >> 24);
        }
        HResult made = directDraw->CreatePalette(plat::DDPCAPS_8BIT_ | plat::DDPCAPS_ALLOW256_ | plat::DDPCAPS_ALPHA_,
                                                 entries, palette);
        if (made >= 0 && palette) {
            format = TEXFMT_PAL8;
        } else {
            palette.reset();
            // The device refused the palette, so later uploads do not try one again. The format
            // chosen before stays in force.
            supported &= ~TEXFMT_PAL8;
        }
    }

    if (format == TEXFMT_A8R8G8B8) {
        bool haveA8R8G8B8 = (supported & TEXFMT_A8R8G8B8) != 0;
        bool haveA4R4G4B4 = (supported & TEXFMT_A4R4G4B4) != 0;
        // With the flag set, four-bit channels win if supported; without it they are only the
        // fallback when A8R8G8B8 is missing. If neither is supported the result is still A4R4G4B4.
        if ((flags & kFlagA4R4G4B4) ? (haveA4R4G4B4 || !haveA8R8G8B8) : !haveA8R8G8B8)
            format = TEXFMT_A4R4G4B4;
    }

    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    bool createSurfaces = false;
    // Pixel changes alone keep the surfaces and only refill them. After a failure mFormat is zero
    // and differs from the format chosen, so the grid is rebuilt from scratch.
    if (mImageWidth != width || mImageHeight != height || mFormat != format || mTextureFlags != flags) {
        // Comes before the palette accounting below: it drops the old palette and zeroes the byte
        // count together, so nothing is subtracted twice.
        ReleasePieces();
        mFormat = format;
        mTextureFlags = flags;
        LayOutPieces(image);
        createSurfaces = true;
        if (width <= 0 || height <= 0) {
            mFormat = 0;
            return;
        }
    }

    // A new palette replaces the one held; the memory count holds one
    // palette per grid however often it is remade.
    if (mPalette)
        mTextureBytes -= kPaletteBytes;
    mPalette = palette;
    if (mPalette)
        mTextureBytes += kPaletteBytes;

    const int32_t texelBytes = TextureBytesPerTexel(format);
    size_t index = 0;
    // Walks the image in the order LayOutPieces stored the pieces, so a running index finds the
    // right one.
    for (int32_t y = 0; y < height; y += mPieceHeight) {
        for (int32_t x = 0; x < width; x += mPieceWidth) {
            if (index >= mPieces.size())
                break;
            TexturePiece& piece = mPieces[index++];
            if (createSurfaces || !piece.mSurface) {
                piece.mSurface = CreateTextureSurface(directDraw, device, piece.mWidth, piece.mHeight, format);
                if (!piece.mSurface) {
                    // Pieces made so far stay until the next Upload, which releases them because
                    // the format no longer matches.
                    mFormat = 0;
                    return;
                }
                // Counts the whole piece, spare texels included: a 64 x 256 piece at two bytes
                // adds 32768.
                mTextureBytes += piece.mWidth * piece.mHeight * texelBytes;
            }
            // Attached on every upload, not only at creation, so that a
            // changed palette reaches pieces that are kept.
            if (mPalette)
                piece.mSurface->SetPalette(mPalette);
            UploadPiece(image, piece.mSurface.get(), x, y, piece.mWidth, piece.mHeight, format);
        }
    }

    mImageWidth = width;
    mImageHeight = height;
    // Recorded only after the pieces were gone through. Refresh compares it to skip work, and
    // RecoverBits to see whether the textures match the current pixels.
    mChangeStamp = image->mBitsChangedCount;
    mFormat = format;
}

void TextureData::ReleasePieces()
{
    for (TexturePiece& piece : mPieces)
        piece.mSurface.reset();
    mPieces.clear();
    mTextureBytes = 0;
    mPalette.reset();
}

// --- the renderer's side -----------------------------------------------------------

bool D3DInterface::GetTextureData(MemoryImage* image)
{
    if (image == nullptr)
        return false;
    bool made = false;
    if (image->mD3DData == nullptr) {
        image->mD3DData = new TextureData();
        made = true;
        // The image set is changed under the display's lock when there is a display.
        if (mDisplay != nullptr) {
            CritSectLock lock(mDisplay->mCritSect);
            mImageSet.insert(image);
        } else {
            mImageSet.insert(image);
        }
    }
    const bool releaseBits = image->mPurgeBits;
    image->mD3DData->Refresh(image, mDirectDraw.get(), mD3DDevice.get());
    // Only the call that created the texture data gives up the memory copy; later refreshes leave
    // it alone.
    if (made && releaseBits)
        image->ReleaseBits();
    return image->mD3DData != nullptr && image->mD3DData->mFormat != 0;
}

void D3DInterface::RemoveImageData(MemoryImage* image)
{
    if (image == nullptr)
        return;
    if (image->mD3DData != nullptr) {
        // The image holds this as a plain owning pointer. Clearing it lets a later GetTextureData
        // start over as a first use.
        delete image->mD3DData;
        image->mD3DData = nullptr;
    }
    if (mDisplay != nullptr) {
        CritSectLock lock(mDisplay->mCritSect);
        mImageSet.erase(image);
    } else {
        mImageSet.erase(image);
    }
}

// Fills the image's existing mBits, which the caller must have allocated for width times height
// pixels. It refuses when the textures are older than the pixels. On a failure partway, pieces
// already read stay written in mBits, so the contents count only when it returns true. The 16-bit
// formats return reduced colours.
bool D3DInterface::RecoverBits(MemoryImage* image)
{
    if (image == nullptr || image->mBits == nullptr)
        return false;
    TextureData* data = image->mD3DData;
    if (data == nullptr || data->mChangeStamp != image->mBitsChangedCount || data->mFormat == 0)
        return false;

    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    plat::PaletteEntry entries[256] = {};
    // The palette is read once, ahead of the loop, as one palette serves the whole grid.
    if (data->mFormat == TEXFMT_PAL8) {
        if (!data->mPalette || plat::SurfaceFailed(data->mPalette->GetEntries(0, 0, 256, entries)))
            return false;
    }

    for (int32_t row = 0; row < data->mRows; ++row) {
        for (int32_t column = 0; column < data->mColumns; ++column) {
            const TexturePiece& piece = data->Piece(column, row);
            if (!piece.mSurface)
                return false;
            plat::SurfaceDesc locked;
            if (CheckD3DResult("Lock Texture",
                               piece.mSurface->Lock(nullptr, locked, plat::DDLOCK_WAIT_ | plat::DDLOCK_READONLY_)))
                return false;
            const int32_t left = column * data->mPieceWidth;
            const int32_t top = row * data->mPieceHeight;
            // Stops at the image's edge, so the repeated column and row are not read back and do
            // not spill into the next row of mBits.
            const int32_t copyWidth = std::min({piece.mWidth, width - left, locked.width});
            const int32_t copyHeight = std::min({piece.mHeight, height - top, locked.height});
            const auto* base = static_cast<const uint8_t*>(locked.surface);
            // The width test keeps a negative count from reaching the converters, where a cast to
            // size_t would make it huge.
            for (int32_t y = 0; y < copyHeight && copyWidth > 0; ++y) {
                const uint8_t* in = base + static_cast<ptrdiff_t>(y) * locked.pitch;
                uint32_t* out = image->mBits + static_cast<size_t>(top + y) * static_cast<size_t>(width) +
                                static_cast<size_t>(left);
                switch (data->mFormat) {
                case TEXFMT_A8R8G8B8: RowFromA8R8G8B8(out, in, copyWidth); break;
                case TEXFMT_A4R4G4B4: RowFromA4R4G4B4(out, in, copyWidth); break;
                case TEXFMT_R5G6B5: RowFromR5G6B5(out, in, copyWidth); break;
                case TEXFMT_PAL8: RowFromPal8(out, in, copyWidth, entries); break;
                default: break;
                }
            }
            CheckD3DResult("Texture Unlock", piece.mSurface->Unlock(nullptr));
        }
    }
    return true;
}

} // namespace Zest
