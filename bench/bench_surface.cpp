// Drawing rates straight onto display surfaces, in x8r8g8b8 and r5g6b5:
// fills (opaque, translucent, additive), copies of an opaque image, of a
// hard-edged sprite (colour-keyed by its transparent pixels), of sprites with
// soft rims (runs of transparent, translucent and opaque pixels), of a
// translucent image, the sprites under a grey tint, additive copies,
// bilinear rotation and the nearest-neighbour stretch, each over a whole
// 800 x 600 frame and as many 32 x 32 or 64 x 64 sprites. Beside each,
// pixman does the same work into a frame of the same format in the same run.
//
// Our copies read the source's cache in the surface's own layout, made
// once before timing; pixman is given its best source for the same picture:
// the destination's own format for opaque copies, premultiplied a8r8g8b8
// for everything with alpha, a solid mask of the tint's alpha for the grey
// tint.
//
// Before anything is timed both sides draw the scene once onto the same
// background and the pictures are compared channel by channel in the
// destination's own units. The program prints each check and exits non-zero
// when one fails, then prints a table of both rates and their ratio.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/surface/SurfaceDraw.h"
#include "media/Color.h"
#include "media/Rect.h"
#include "media/images/MemoryImage.h"
#include "media/images/NativeDisplay.h"
#include "platform/surface/Surface.h"

#include "bench/PixmanSide.h"

namespace {

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::RectD;
namespace draw = Zest::SurfaceDraw;
using namespace pixside;

// MakeScene turns 0 into kFrameW by kFrameH; the other entries are the side of a square sprite.
constexpr int kSizes[] = {0, 32, 64};  // 0: the whole frame

// The two format fields must describe one layout: both sides store the same ToSurface words in
// their frames, and Check applies the masks of the plat format to both.
struct Format {
    const char* name;
    plat::PixelFormat format;
    pixman_format_code_t pixman;
};

// Each Scene keeps a pointer to its row here, so the rows must outlive the scenes. ToSurface and
// DisplayFor tell the rows apart by bitCount alone, so a third layout would need branches of its
// own there.
const Format kFormats[] = {
    {"x8r8g8b8", plat::kFormatX8R8G8B8, PIXMAN_x8r8g8b8},
    {"r5g6b5", plat::kFormatR5G6B5, PIXMAN_r5g6b5},
};

// A new operation needs its row in kOps, its source picture in MakeScene, its case in DrawOurs
// and, unless it blends as OVER, its operator in DrawPixman.
enum class Op {
    FillOpaque,
    FillTranslucent,
    FillAdditive,
    BltOpaque,
    BltKeyed,
    BltRuns,
    BltTranslucent,
    BltTinted,
    BltAdditive,
    Rotated,
    Stretch,
};

struct OpInfo {
    Op op;
    const char* name;
};

// Main crosses this table with the formats and sizes: 11 operations, 2 formats and 3 sizes make 66
// scenes, each registered once for either side.
const OpInfo kOps[] = {
    {Op::FillOpaque, "FillOpaque"},   {Op::FillTranslucent, "FillTranslucent"}, {Op::FillAdditive, "FillAdditive"},
    {Op::BltOpaque, "BltOpaque"},     {Op::BltKeyed, "BltKeyed"},               {Op::BltRuns, "BltRuns"},
    {Op::BltTranslucent, "BltTranslucent"}, {Op::BltTinted, "BltTinted"},     {Op::BltAdditive, "BltAdditive"},
    {Op::Rotated, "BltRotated"},      {Op::Stretch, "StretchBlt"},
};

const Color kOpaqueFill(40, 120, 200, 255);
const Color kTranslucentFill(230, 90, 20, 120);
const Color kAdditiveFill(60, 30, 90, 200);
// The colour channels are full, so the tint only scales alpha, by 160/255. That is why a solid
// alpha mask can stand for it on pixman's side.
const Color kGreyTint(255, 255, 255, 160);
constexpr double kFrameAngle = 0.2;  // radians
constexpr double kSpriteAngle = 0.5;

// --- pictures ----------------------------------------------------------------------------

// Round sprites, opaque inside and transparent outside; soft rims of two
// pixels unless hard. Large pictures hold a grid of them.
std::vector<uint32_t> RunsPicture(int w, int h, bool hard)
{
    // The colours come from the opaque picture; the loop below replaces only the alpha byte.
    std::vector<uint32_t> p = OpaquePicture(w, h);
    // The cell never exceeds the picture, so a small sprite holds one whole disc: a 32 x 32
    // picture has one cell of 32, an 800 x 600 one repeats cells of 64, cut off at the right and
    // bottom edges.
    const int cell = std::min({w, h, 64});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The half moves the sample to the pixel's centre, which makes the disc symmetric: in
            // a cell of 64, columns 31 and 32 lie 0.5 to either side of the middle.
            double dx = (x % cell) - cell / 2.0 + 0.5, dy = (y % cell) - cell / 2.0 + 0.5;
            double r = std::sqrt(dx * dx + dy * dy);
            double inner = cell * 0.42 - 2.0, outer = cell * 0.42;
            // The rim's alpha falls linearly over two pixels. With a cell of 64, inner is 24.88
            // and outer 26.88; r = 25.38 gives 1.5 / 2 * 254 = 190.5, cut to 190, plus 1 = 191.
            // The added 1 keeps rim pixels from reaching 0, so they stay translucent.
            uint32_t a = r <= inner ? 255 : r >= outer ? 0 : static_cast<uint32_t>((outer - r) / 2.0 * 254.0) + 1;
            if (hard)
                a = r < (inner + outer) / 2 ? 255 : 0;
            uint32_t& q = p[static_cast<size_t>(y) * w + x];
            // Transparent pixels keep their colour, since the picture is straight ARGB;
            // Premultiply later clears it for pixman, while ours must ignore it by alpha.
            q = (q & 0x00FFFFFFu) | std::min<uint32_t>(a, 255) << 24;
        }
    return p;
}

// An opaque ARGB pixel in a surface layout: the top bits of each channel.
uint32_t ToSurface(uint32_t argb, const plat::PixelFormat& f)
{
    // The top byte is cleared, so both frames start from equal words.
    if (f.bitCount == 32)
        return argb & 0x00FFFFFFu;
    // The low bits are cut, not rounded: 0xFF2878C8 has red 40, green 120 and blue 200, which
    // become 5, 30 and 25, together 0x2BD9.
    return ((argb >> 8) & 0xF800u) | ((argb >> 5) & 0x07E0u) | ((argb >> 3) & 0x001Fu);
}

// The masks are taken from the format, but the bit counts and shifts are written out for 8-8-8 and
// 5-6-5. Another 16-bit layout would get masks that disagree with its shifts.
Zest::NativeDisplay DisplayFor(const plat::PixelFormat& f)
{
    Zest::NativeDisplay d;
    d.mRGBBits = static_cast<int32_t>(f.bitCount);
    d.mRedMask = static_cast<int32_t>(f.redMask);
    d.mGreenMask = static_cast<int32_t>(f.greenMask);
    d.mBlueMask = static_cast<int32_t>(f.blueMask);
    if (f.bitCount == 32) {
        d.mRedBits = d.mGreenBits = d.mBlueBits = 8;
        d.mRedShift = 16;
        d.mGreenShift = 8;
    } else {
        d.mRedBits = d.mBlueBits = 5;
        d.mGreenBits = 6;
        d.mRedShift = 11;
        d.mGreenShift = 5;
    }
    return d;
}

// --- scenes ------------------------------------------------------------------------------

struct Scene {
    // Selects the work on both sides; the remaining fields are derived from it, the format and the
    // size in MakeScene.
    Op op;
    const Format* format = nullptr;
    int size = 0;
    // The source's size, equal to the drawn size except for Stretch, where it is half in each
    // direction.
    int srcW = 0, srcH = 0;
    int drawW = 0, drawH = 0;
    // Stays empty for the fills; MakeOurs relies on that to make no image.
    std::vector<uint32_t> source;  // straight ARGB
    // The top left corner of each copy; both sides draw them in this order.
    std::vector<std::pair<int, int>> places;
    double angle = 0;
    // The destination pixels one drawing of all places covers, counted one by one for Rotated and
    // taken as the plain area otherwise.
    double pixels = 0;
    int tolerance = 0;  // in steps of the destination's channels
    const char* checkNote = "whole picture";
};

bool IsFill(Op op)
{
    return op == Op::FillOpaque || op == Op::FillTranslucent || op == Op::FillAdditive;
}

// Maps the destination pixel (X, Y) back into the source of a copy placed at (x, y), turning about
// the source's centre. At angle 0 it gives u = X - x and v = Y - y. The matrix in MakePixman must
// describe the same turn, as the pixel count and the choice of compared pixels rest on this one.
void RotatedSample(const Scene& s, double X, double Y, double x, double y, double& u, double& v)
{
    double c = std::cos(s.angle), sn = std::sin(s.angle);
    double cx = s.srcW / 2.0, cy = s.srcH / 2.0;
    double ax = X - cx - x, by = Y - cy - y;
    u = cx + ax * c - by * sn;
    v = cy + ax * sn + by * c;
}

// The scene stores the address of format, so the caller must pass an object that outlives it, as
// the rows of kFormats do.
Scene MakeScene(Op op, const Format& format, int size)
{
    Scene s;
    s.op = op;
    s.format = &format;
    s.size = size;
    const bool frame = size == 0;
    const bool is16 = format.format.bitCount == 16;
    s.drawW = frame ? kFrameW : size;
    s.drawH = frame ? kFrameH : size;
    // Stretch doubles its picture: a 400 x 300 source fills the 800 x 600 frame, a 16 x 16 one a
    // 32 x 32 sprite.
    s.srcW = op == Op::Stretch ? s.drawW / 2 : s.drawW;
    s.srcH = op == Op::Stretch ? s.drawH / 2 : s.drawH;
    // Ours divides by 256 where pixman divides by 255 and takes its
    // premultiplied source rounded. The 16-bit alpha blends weigh the
    // destination with five bits (up to 1/32 of a channel off: two steps of
    // the six-bit green) and truncate the premultiplied source and the kept
    // destination each on their own.
    const bool fiveBitWeights = op == Op::BltRuns || op == Op::BltTranslucent || op == Op::BltTinted;
    s.tolerance = is16 ? (fiveBitWeights ? 4 : 2) : 4;
    switch (op) {
    case Op::FillOpaque:
    case Op::FillTranslucent:
    case Op::FillAdditive:
        break;
    case Op::BltOpaque:
        s.source = OpaquePicture(s.srcW, s.srcH);
        break;
    case Op::BltKeyed:
        s.source = RunsPicture(s.srcW, s.srcH, true);
        break;
    case Op::BltTranslucent:
    case Op::BltAdditive:
        s.source = TranslucentPicture(s.srcW, s.srcH);
        break;
    case Op::BltRuns:
    case Op::BltTinted:
    case Op::Rotated:
    case Op::Stretch:
        s.source = RunsPicture(s.srcW, s.srcH, false);
        break;
    }
    if (op == Op::Rotated)
        s.angle = frame ? kFrameAngle : kSpriteAngle;

    s.places = Places(size);

    // A turned picture does not fill its rectangle, so the covered pixels are counted by mapping
    // each candidate back into the source.
    if (op == Op::Rotated) {
        // The corners of a turned picture reach past its upright rectangle; the search is widened
        // by this margin and then clamped to the frame, so nothing off screen is counted.
        int m = RotatedMargin(s);
        for (auto [px, py] : s.places)
            for (int Y = std::max(0, py - m); Y < std::min(kFrameH, py + s.srcH + m); ++Y)
                for (int X = std::max(0, px - m); X < std::min(kFrameW, px + s.srcW + m); ++X) {
                    double u, v;
                    RotatedSample(s, X, Y, px, py, u, v);
                    // A bilinear sample also reads the next column and row, hence the bound one
                    // short of the size: for a 32-wide source u runs from 0 to just under 31.
                    if (u >= 0 && v >= 0 && u < s.srcW - 1 && v < s.srcH - 1)
                        s.pixels += 1;
                }
        // The edges differ on purpose (ours leaves out the last source line
        // and takes no sample at the rectangle's first position); the
        // weights differ in their last bits: the interior only, wider.
        s.tolerance = is16 ? 4 : 8;
        s.checkNote = "interior only";
    } else {
        // No clipping is taken off here, so this holds only while every place lies wholly inside
        // the frame.
        s.pixels = static_cast<double>(s.places.size()) * s.drawW * s.drawH;
    }
    return s;
}

// --- our side ----------------------------------------------------------------------------

struct Ours {
    // The surface below points into this block, so it must not be resized after MakeOurs has set
    // it up. Moving an Ours keeps the block where it is, and the unique_ptr rules out copies.
    std::vector<uint32_t> storage;  // the surface's pixels, rows of whole words
    draw::SurfacePixels to;
    Zest::NativeDisplay display;
    std::unique_ptr<MemoryImage> src;

    // Returns the raw word; in 32 bits that includes the top byte, which Check masks off.
    uint32_t Get(int x, int y) const
    {
        const uint8_t* row = to.mBits + static_cast<size_t>(y) * static_cast<size_t>(to.mPitch);
        return to.mBitCount == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                  : reinterpret_cast<const uint32_t*>(row)[x];
    }
};

// Builds a fresh frame holding the background, plus the source image where the operation has one.
// DrawOurs changes the frame, so each check or run needs its own.
Ours MakeOurs(const Scene& s, const std::vector<uint32_t>& background)
{
    Ours o;
    const plat::PixelFormat& f = s.format->format;
    const int bytes = static_cast<int>(f.bitCount / 8);
    const int pitch = kFrameW * bytes;
    // The rows are counted in whole words: 1600 bytes make 400 words in 16 bits. The division is
    // exact only while the pitch is a multiple of 4, so an odd frame width in 16 bits would come
    // up short.
    o.storage.assign(static_cast<size_t>(pitch / 4) * kFrameH, 0);
    plat::SurfaceDesc desc;
    desc.width = kFrameW;
    desc.height = kFrameH;
    desc.pitch = pitch;
    desc.pixelFormat = f;
    // Taken after the assign above, which may move the block.
    desc.surface = o.storage.data();
    o.to = draw::SurfacePixels(desc);
    for (int y = 0; y < kFrameH; ++y)
        for (int x = 0; x < kFrameW; ++x) {
            uint32_t v = ToSurface(background[static_cast<size_t>(y) * kFrameW + x], f);
            uint8_t* row = o.to.mBits + static_cast<size_t>(y) * static_cast<size_t>(pitch);
            if (bytes == 2)
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
            else
                reinterpret_cast<uint32_t*>(row)[x] = v;
        }
    o.display = DisplayFor(f);
    // For the fills src stays null; DrawOurs dereferences it for all other operations.
    if (!s.source.empty()) {
        o.src = std::make_unique<MemoryImage>(nullptr);
        o.src->SetBits(s.source.data(), s.srcW, s.srcH, true);
    }
    return o;
}

void DrawOurs(const Scene& s, Ours& o)
{
    const Rect frame(0, 0, kFrameW, kFrameH);
    const Rect whole(0, 0, s.srcW, s.srcH);
    for (auto [x, y] : s.places) {
        switch (s.op) {
        case Op::FillOpaque:
            draw::NormalFillRect(o.to, Rect(x, y, s.drawW, s.drawH), kOpaqueFill);
            break;
        case Op::FillTranslucent:
            draw::NormalFillRect(o.to, Rect(x, y, s.drawW, s.drawH), kTranslucentFill);
            break;
        case Op::FillAdditive:
            draw::AdditiveFillRect(o.to, Rect(x, y, s.drawW, s.drawH), kAdditiveFill);
            break;
        case Op::BltOpaque:
        case Op::BltKeyed:
        case Op::BltRuns:
        case Op::BltTranslucent:
        case Op::BltTinted: {
            const Color& color = s.op == Op::BltTinted ? kGreyTint : Color::White;
            // The path is chosen anew for each place, so the cost of choosing belongs to every
            // copy drawn, as it does to the copying itself.
            draw::BltPath path = draw::ChooseNormalBltPath(*o.src, color, draw::BltFacts{});
            draw::NormalBlt(o.to, o.display, *o.src, x, y, whole, color, path);
            break;
        }
        case Op::BltAdditive:
            draw::AdditiveBlt(o.to, o.display, *o.src, x, y, whole, Color::White);
            break;
        case Op::Rotated: {
            RectD box;
            // The same centre as in RotatedSample, half the source's size; a different pivot would
            // shift our picture against pixman's.
            float cx = s.srcW / 2.0f, cy = s.srcH / 2.0f;
            // Computes the box the turned picture occupies within the frame; when it returns
            // false, nothing is drawn for this place.
            if (Zest::GetRotatedDestRect(frame, whole, static_cast<float>(x), static_cast<float>(y), s.angle, cx, cy,
                                         box))
                draw::BltRotated(o.to, *o.src, static_cast<float>(x), static_cast<float>(y), whole, box, Color::White,
                                 Zest::DRAWMODE_NORMAL, s.angle, cx, cy);
            break;
        }
        case Op::Stretch: {
            Rect dr;
            RectD sr;
            // Yields the clipped destination dr and the matching part sr of the source, and a
            // false result skips the place.
            if (Zest::ClipStretchRects(Rect(x, y, s.drawW, s.drawH), dr, whole, frame, sr))
                draw::StretchBltNearest(o.to, o.display, *o.src, dr, sr, Color::White, Zest::DRAWMODE_NORMAL, false);
            break;
        }
        }
    }
}

// --- pixman's side -----------------------------------------------------------------------

struct Pixman {
    // Pixman images made from bits use the caller's memory without copying it, so these two
    // vectors must live, unresized, as long as dest and src.
    std::vector<uint32_t> destBits;
    std::vector<uint32_t> srcBits;
    pixman_image_t* dest = nullptr;
    pixman_image_t* src = nullptr;
    // Null except for BltTinted; pixman takes a null mask as no mask.
    pixman_image_t* mask = nullptr;
    // Where in the source's coordinates the composited box begins: minus boxGrow for Rotated, 0
    // otherwise.
    int srcOffset = 0;
    int boxGrow = 0;

    Pixman() = default;
    // A copy would release the same images twice and leave them pointing into the other object's
    // vectors.
    Pixman(const Pixman&) = delete;
    Pixman& operator=(const Pixman&) = delete;
    // The members start out null and are swapped with the source's, so the moved-from object
    // releases nothing.
    Pixman(Pixman&& o) noexcept { *this = std::move(o); }
    // Swapping the vectors exchanges their blocks without moving a pixel, so the images still
    // point at valid memory. Images held before pass to the other object, whose destructor
    // releases them.
    Pixman& operator=(Pixman&& o) noexcept
    {
        std::swap(destBits, o.destBits);
        std::swap(srcBits, o.srcBits);
        std::swap(dest, o.dest);
        std::swap(src, o.src);
        std::swap(mask, o.mask);
        srcOffset = o.srcOffset;
        boxGrow = o.boxGrow;
        return *this;
    }
    // The body runs before the members are destroyed, so the images go while their pixels still
    // exist.
    ~Pixman()
    {
        for (pixman_image_t* image : {mask, src, dest})
            if (image != nullptr)
                pixman_image_unref(image);
    }

    // Clears the unused top byte in 32 bits, so the result holds channels only.
    uint32_t Get(const Scene& s, int x, int y) const
    {
        if (s.format->format.bitCount == 16)
            return reinterpret_cast<const uint16_t*>(destBits.data())[static_cast<size_t>(y) * kFrameW + x];
        return destBits[static_cast<size_t>(y) * kFrameW + x] & 0x00FFFFFFu;
    }
};

// Builds the same starting frame as MakeOurs, then the source in the form pixman needs. The fills
// and the opaque copy return early, and the rest share the premultiplied a8r8g8b8 source.
Pixman MakePixman(const Scene& s, const std::vector<uint32_t>& background)
{
    Pixman p;
    const plat::PixelFormat& f = s.format->format;
    const bool is16 = f.bitCount == 16;
    // In bytes, as pixman wants it, and necessarily a multiple of 4.
    const int destStride = kFrameW * (is16 ? 2 : 4);
    p.destBits.assign(static_cast<size_t>(destStride / 4) * kFrameH, 0);
    for (size_t i = 0; i < background.size(); ++i) {
        uint32_t v = ToSurface(background[i], f);
        if (is16)
            reinterpret_cast<uint16_t*>(p.destBits.data())[i] = static_cast<uint16_t>(v);
        else
            p.destBits[i] = v;
    }
    p.dest = pixman_image_create_bits(s.format->pixman, kFrameW, kFrameH, p.destBits.data(), destStride);
    if (IsFill(s.op)) {
        const Color& c = s.op == Op::FillOpaque ? kOpaqueFill : s.op == Op::FillTranslucent ? kTranslucentFill
                                                                                             : kAdditiveFill;
        pixman_color_t pc = PixmanColor(c);
        p.src = pixman_image_create_solid_fill(&pc);
        return p;
    }
    if (s.op == Op::BltOpaque) {
        // Opaque: the destination's own format, for a plain copy.
        const int stride = s.srcW * (is16 ? 2 : 4);
        // The loop below fills the pixels without gaps between rows, which matches the stride only
        // if a row is a whole number of words. The widths used, 800, 32 and 64, are even and meet
        // that in 16 bits too.
        p.srcBits.assign(static_cast<size_t>((stride + 3) / 4) * s.srcH, 0);
        for (size_t i = 0; i < s.source.size(); ++i) {
            uint32_t v = ToSurface(s.source[i], f);
            if (is16)
                reinterpret_cast<uint16_t*>(p.srcBits.data())[i] = static_cast<uint16_t>(v);
            else
                p.srcBits[i] = v;
        }
        p.src = pixman_image_create_bits(s.format->pixman, s.srcW, s.srcH, p.srcBits.data(), stride);
        return p;
    }
    // Pixman's OVER and ADD expect colours already multiplied by alpha, while the scene holds them
    // straight.
    p.srcBits = Premultiply(s.source);
    p.src = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.srcW, s.srcH, p.srcBits.data(), s.srcW * 4);
    if (s.op == Op::BltTinted) {
        // Times 257 widens 8 bits to 16 exactly: 255 becomes 65535, and 160 becomes 41120.
        pixman_color_t alpha{0, 0, 0, static_cast<uint16_t>(kGreyTint.mAlpha * 257)};
        p.mask = pixman_image_create_solid_fill(&alpha);
    }
    if (s.op == Op::Rotated) {
        double c = std::cos(s.angle), sn = std::sin(s.angle);
        double cx = s.srcW / 2.0, cy = s.srcH / 2.0;
        double ox = 0.5 + cx, oy = 0.5 + cy;
        // Pixman maps destination to source and samples at pixel centres, so the turn is about the
        // centre plus one half. For a 32-wide source that is 16.5: pixel 16 maps onto itself, just
        // as RotatedSample gives u = 16 there.
        SetTransform(p.src, c, -sn, ox - c * ox + sn * oy, sn, c, oy - sn * ox - c * oy);
        pixman_image_set_filter(p.src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // Outside the source pixman then reads transparent, so the corners of the widened box
        // leave the background untouched.
        pixman_image_set_repeat(p.src, PIXMAN_REPEAT_NONE);
        p.boxGrow = RotatedMargin(s);
        // Moves the source back by as much as the box grows: the pixel at x - g reads from -g, and
        // the one at x still from 0.
        p.srcOffset = -p.boxGrow;
    } else if (s.op == Op::Stretch) {
        // The matrix leads from destination to source, so doubling the picture takes a scale of
        // 0.5.
        SetTransform(p.src, static_cast<double>(s.srcW) / s.drawW, 0, 0, 0, static_cast<double>(s.srcH) / s.drawH,
                     0);
        pixman_image_set_filter(p.src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(p.src, PIXMAN_REPEAT_NONE);
    }
    return p;
}

void DrawPixman(const Scene& s, Pixman& p)
{
    // SRC replaces the destination and suits only the opaque copy. The opaque fill goes through
    // OVER, which at alpha 255 gives the same result as replacing.
    pixman_op_t op = s.op == Op::BltAdditive || s.op == Op::FillAdditive ? PIXMAN_OP_ADD
                     : s.op == Op::BltOpaque                            ? PIXMAN_OP_SRC
                                                                        : PIXMAN_OP_OVER;
    int g = p.boxGrow;
    for (auto [x, y] : s.places) {
        if (IsFill(s.op)) {
            pixman_image_composite32(op, p.src, nullptr, p.dest, 0, 0, 0, 0, x, y, s.drawW, s.drawH);
        } else {
            // For Rotated the box grows by g on every side, to hold the turned corners; for the
            // others g is 0 and it is the plain rectangle.
            int bx = x - g, by = y - g;
            int bw = s.drawW + 2 * g, bh = s.drawH + 2 * g;
            pixman_image_composite32(op, p.src, p.mask, p.dest, p.srcOffset, p.srcOffset, 0, 0, bx, by, bw, bh);
        }
    }
}

// --- the picture check -------------------------------------------------------------------

bool Compared(const Scene& s, int X, int Y)
{
    // Only the rotation has edges that differ on purpose; for the rest every pixel of the frame is
    // compared, the untouched background included.
    if (s.op != Op::Rotated)
        return true;
    for (auto [px, py] : s.places) {
        double u, v;
        RotatedSample(s, X, Y, px, py, u, v);
        // One source pixel tighter than the count in MakeScene: for a 32-wide source u must lie
        // from 1 to 30, so that the samples of both sides stay clear of the edge.
        if (u >= 1.0 && v >= 1.0 && u <= s.srcW - 2.0 && v <= s.srcH - 2.0)
            return true;
    }
    return false;
}

// Draws the scene once on each side, onto frames of its own, and measures how far the channels lie
// apart. It leaves nothing behind for the timed runs, which build their own frames.
CheckResult Check(const Scene& s, const std::vector<uint32_t>& background)
{
    Ours o = MakeOurs(s, background);
    Pixman p = MakePixman(s, background);
    DrawOurs(s, o);
    DrawPixman(s, p);
    const plat::PixelFormat& f = s.format->format;
    const uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    CheckResult r;
    for (int Y = 0; Y < kFrameH; ++Y)
        for (int X = 0; X < kFrameW; ++X) {
            if (!Compared(s, X, Y))
                continue;
            ++r.compared;
            // The top byte of a 32-bit surface is not a channel.
            uint32_t a = o.Get(X, Y) & (masks[0] | masks[1] | masks[2]), b = p.Get(s, X, Y);
            int worst = 0;
            for (uint32_t m : masks) {
                // Shifting by the mask's lowest bit turns the difference into steps of that
                // channel: green 0x03C0 against 0x0400, under the mask 0x07E0, is 30 against 32, a
                // difference of 2.
                int shift = std::countr_zero(m);
                worst = std::max(worst, std::abs(static_cast<int>((a & m) >> shift) - static_cast<int>((b & m) >> shift)));
            }
            r.maxDiff = std::max(r.maxDiff, worst);
            // Counts pixels, not channels: a pixel with three channels off still adds one.
            if (worst > s.tolerance)
                ++r.over;
        }
    // A check that compared no pixel fails, so that an empty comparison cannot pass for a match.
    r.ok = r.over == 0 && r.compared > 0;
    return r;
}

// --- the benchmarks ----------------------------------------------------------------------

void RunOurs(benchmark::State& state, const Scene* s, const std::vector<uint32_t>* background)
{
    // The frame and source are built as the argument, before RunSide is entered, and are new for
    // each run of the benchmark.
    RunSide(state, *s, MakeOurs(*s, *background), DrawOurs);
}

void RunPixman(benchmark::State& state, const Scene* s, const std::vector<uint32_t>* background)
{
    RunSide(state, *s, MakePixman(*s, *background), DrawPixman);
}

// Both the registration and the final table build their names through this; the lookup of the
// rates finds nothing if the two ever differ.
std::string Suffix(const Scene& s, const OpInfo& info)
{
    return std::string(s.format->name) + "/" + info.name + "/" + SizeName(s.size);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<uint32_t> background = Background();
    // Runs parallel to infos, entry by entry. The benchmarks keep pointers to its elements, so it
    // must be complete before the registration and must not grow afterwards.
    std::vector<Scene> scenes;
    std::vector<const OpInfo*> infos;
    for (const Format& format : kFormats)
        for (const OpInfo& info : kOps)
            for (int size : kSizes) {
                scenes.push_back(MakeScene(info.op, format, size));
                infos.push_back(&info);
            }

    std::printf("Picture check, ours against pixman, per-channel difference in the surface's own steps:\n");
    bool allOk = true;
    for (size_t k = 0; k < scenes.size(); ++k) {
        const Scene& s = scenes[k];
        CheckResult r = Check(s, background);
        // A mismatch does not stop the run: the other scenes are still checked and the rates
        // measured, and the failure shows in the exit code.
        allOk = allOk && r.ok;
        std::printf("  %-9s %-16s %-8s max %3d, limit %d, %7zu pixels compared (%s): %s\n", s.format->name,
                    infos[k]->name, SizeName(s.size).c_str(), r.maxDiff, s.tolerance, r.compared, s.checkNote,
                    r.ok ? "ok" : "FAILED");
    }
    std::printf("Picture check: %s\n\n", allOk ? "all match" : "MISMATCH, the rates below do not compare");
    // Brings the checks out before the long timed part begins.
    std::fflush(stdout);

    for (size_t k = 0; k < scenes.size(); ++k) {
        const Scene* s = &scenes[k];
        std::string suffix = Suffix(*s, *infos[k]);
        // The scene and the background are passed by address; both live in main until the
        // benchmarks have run.
        benchmark::RegisterBenchmark(("Ours/" + suffix).c_str(), RunOurs, s, &background);
        benchmark::RegisterBenchmark(("Pixman/" + suffix).c_str(), RunPixman, s, &background);
    }

    std::vector<char*> args(argv, argv + argc);
    // A writable array, since the library takes its arguments as char pointers, not const ones.
    static char minTime[] = "--benchmark_min_time=0.1";
    // Placed right after the program's name, ahead of the user's own arguments, so a minimum time
    // given on the command line is read later and wins.
    args.insert(args.begin() + 1, minTime);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-9s %-16s %-8s %12s %12s %8s\n", "surface", "work", "size", "ours Mpix/s", "pixman", "ratio");
    for (size_t k = 0; k < scenes.size(); ++k) {
        const Scene& s = scenes[k];
        std::string suffix = Suffix(s, *infos[k]);
        auto ours = reporter.rates.find("Ours/" + suffix);
        auto theirs = reporter.rates.find("Pixman/" + suffix);
        // A run filtered to some benchmarks has no rate for the others; a row needs both sides.
        if (ours == reporter.rates.end() || theirs == reporter.rates.end())
            continue;
        // Above 1 ours is the faster; a zero rate on pixman's side gives 0 in place of a division
        // by zero.
        double ratio = theirs->second > 0 ? ours->second / theirs->second : 0;
        std::printf("%-9s %-16s %-8s %12.1f %12.1f %8.2f\n", s.format->name, infos[k]->name, SizeName(s.size).c_str(),
                    ours->second, theirs->second, ratio);
    }
    if (!allOk)
        std::printf("\nA picture check failed.\n");
    // Only the picture checks decide the exit code; a poor ratio does not fail the program.
    return allOk ? 0 : 1;
}
