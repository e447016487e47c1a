#pragma once
// Pixel routines that draw straight into a locked display surface, in the
// surface's own 16- or 32-bit layout: rectangle fills, lines, unscaled
// blits (alpha blended, colour-keyed, tinted, additive, mirrored), the
// bilinear rotated blit and the nearest-neighbour stretch.
//
// They know nothing of surface images: the surface image decides the route,
// locks its surface, hands the locked description in as SurfacePixels,
// unlocks afterwards and frees its memory copy. None of them locks, sets a
// source's drawn flag or frees anything. Every routine keeps its writes
// inside the surface and its reads inside the source, whatever rectangles
// it is given; a surface of another bit count than 16 or 32 is left as it
// was.
//
// Blits read the source's caches built for the display's layout (the
// premultiplied NativeAlpha words and the run-length bytes); the display
// passed in must describe the same layout as the surface, otherwise nothing
// is drawn.
#include <cstdint>

#include "media/Color.h"
#include "media/Rect.h"
#include "media/images/DrawMode.h"
#include "platform/surface/Surface.h"

namespace Zest {

class MemoryImage;
class NativeDisplay;

namespace SurfaceDraw {

// Where one colour channel lies in a pixel value.
struct Channel {
    uint32_t mMask = 0;
    int32_t mShift = 0;  // position of the mask's lowest bit
    int32_t mBits = 0;   // width of the mask
};

// A locked surface as the routines see it.
struct SurfacePixels {
    uint8_t* mBits = nullptr;  // pixel (0, 0)
    int32_t mPitch = 0;        // bytes from one row to the next
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mBitCount = 0;
    Channel mRed;
    Channel mGreen;
    Channel mBlue;
    // Blue lowest, red highest: the layouts the specialised loops are for.
    bool mRGBOrder = false;

    SurfacePixels() = default;
    // From the description a Lock of the whole surface filled in.
    explicit SurfacePixels(const plat::SurfaceDesc& locked);

    // Pixels present, 16 or 32 bits, a size.
    bool IsDrawable() const;
};

// --- fills and lines ------------------------------------------------------------
// The rectangle and end points are meant to be clipped already; what still
// lies outside the surface is not drawn.

// Opaque colours are written; translucent ones blended with the channel
// arithmetic of each bit count (an opaque 255 becomes 254 on 32 bits).
void NormalFillRect(const SurfacePixels& to, const Rect& rect, const Color& color);
// Adds alpha x colour / 255 to every channel, saturating.
void AdditiveFillRect(const SurfacePixels& to, const Rect& rect, const Color& color);
// The stepping line over real end points; every visited pixel is set
// (opaque) or blended.
void NormalDrawLine(const SurfacePixels& to, double x1, double y1, double x2, double y2, const Color& color);
// The same walk, each pixel added to as AdditiveFillRect does.
void AdditiveDrawLine(const SurfacePixels& to, double x1, double y1, double x2, double y2, const Color& color);
// The rectangle the line routes fill instead of walking a level (y1 == y2)
// or upright (x1 == x2) line: from the truncated smaller coordinate to the
// truncated larger one, one pixel thick. False for a sloped line.
bool StraightLineRect(double x1, double y1, double x2, double y2, Rect& out);
// Wu's line with 16.16 fractions. 32-bit surfaces blend through their own
// channel masks; 16-bit ones only in 5-6-5 and 5-5-5, others draw nothing.
void NormalDrawLineAA(const SurfacePixels& to, double x1, double y1, double x2, double y2, const Color& color);

// --- unscaled blits --------------------------------------------------------------
// The destination pixel (x, y) takes source pixel (srcRect.x, srcRect.y);
// the mirrored forms put it at (x + srcRect.width - 1, y) and go leftwards.

// How the normal blit draws a source.
enum class BltPath {
    kNone,         // nothing is drawn (the screen image in video memory)
    kVolatile,     // converted from the ARGB pixels, no caches built
    kCachedAlpha,  // blended run by run from the NativeAlpha and RLAlpha caches
    kOpaque,       // copied from the NativeAlpha cache, alpha-0 pixels left
    kHardware,     // the caller copies from the source's own surface with its colour key
};

// What the route knows of the two images besides the source's pixels.
struct BltFacts {
    bool mSourceHasSurface = false;          // the source is a surface image with a surface
    bool mSourceVideoMemory = false;         // ... made in video memory
    bool mDestVideoMemory = false;           // the destination's surfaces go to video memory
    bool mDestScreenInVideoMemory = false;   // the destination is the screen image in video memory
};

// Refreshes the source's alpha flags and picks the path: volatile for a
// volatile source without a surface drawn white; cached alpha for partial
// alpha or a tint; otherwise the software copy, unless the source's own
// surface can be copied.
BltPath ChooseNormalBltPath(MemoryImage& source, const Color& color, const BltFacts& facts);
// Draws with one of the software paths (kVolatile, kCachedAlpha, kOpaque);
// the others draw nothing here.
void NormalBlt(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, int32_t x, int32_t y,
               const Rect& srcRect, const Color& color, BltPath path);
// Always the cached alpha path, written right to left.
void NormalBltMirror(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, int32_t x, int32_t y,
                     const Rect& srcRect, const Color& color);
// Adds the premultiplied source (scaled by the tint), saturating; runs of
// black are skipped without touching the destination.
void AdditiveBlt(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, int32_t x, int32_t y,
                 const Rect& srcRect, const Color& color);
void AdditiveBltMirror(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, int32_t x, int32_t y,
                       const Rect& srcRect, const Color& color);

// --- rotated blit ----------------------------------------------------------------
// The surface code of the rotated (and float-positioned) blit: bilinear,
// premultiplied by the source's alpha, tinted, normal for draw mode 0 and
// additive for every other mode. destBox is GetRotatedDestRect's box for
// the same arguments, already cut to the clip rectangle; the caller has
// refreshed the source's alpha flags. The source's ARGB pixels (or palette)
// are read, not its caches.
void BltRotated(const SurfacePixels& to, MemoryImage& source, float x, float y, const Rect& srcRect,
                const RectD& destBox, const Color& color, DrawMode drawMode, double angle, float centerX,
                float centerY);

// --- stretched blit --------------------------------------------------------------
// The nearest-neighbour stretch of srcRect (from ClipStretchRects, or
// ClipStretchRectsMirror when mirrored) onto the clipped destination
// rectangle, stepping in 16.16 from the source's NativeAlpha cache. Draw
// mode 0 blends, every other mode adds; a colour other than white tints.
// Mirrored, each destination row is written from right to left. Refreshes
// the source's alpha flags.
void StretchBltNearest(const SurfacePixels& to, NativeDisplay& display, MemoryImage& source, const Rect& destRect,
                       const RectD& srcRect, const Color& color, DrawMode drawMode, bool mirror);

} // namespace SurfaceDraw
} // namespace Zest
