// Where each drawing operation of the surface image goes: the 3-D renderer
// while the image is its draw target, the surface code (display/surface/
// SurfaceDraw.h) straight on the locked surface, or the software image's
// code on the ARGB bits. Surface drawing locks with the counted lock, so an
// enclosing lock (the widget manager's, for a whole frame) stays in place,
// and ends by freeing the memory copy, which no longer matches.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "display/DDInterface.h"
#include "display/surface/D3DRoute.h"
#include "display/surface/DDImage.h"
#include "display/surface/SurfaceDraw.h"
#include "media/images/UVDraw.h"

namespace Zest {

namespace {

// The triangle rasteriser's code for a locked surface; 0 for a layout it
// has no fillers for.
int32_t RasterFormat(const plat::SurfaceDesc& locked)
{
    const plat::PixelFormat& f = locked.pixelFormat;
    // For 32 bits the masks are not looked at, so any 32-bit layout gets the one code. The 16-bit
    // layouts must match all three masks exactly, and anything else, such as 24 bits, falls
    // through to 0, which LockForRasteriser turns into a refusal.
    if (f.bitCount == 32)
        return kPixelFormat888;
    if (f.bitCount == 16 && f.redMask == 0xF800u && f.greenMask == 0x07E0u && f.blueMask == 0x001Fu)
        return 0x565;
    if (f.bitCount == 16 && f.redMask == 0x7C00u && f.greenMask == 0x03E0u && f.blueMask == 0x001Fu)
        return 0x555;
    return 0;
}

// A surface pixel from a colour: each channel scaled into its mask.
uint32_t PackColor(const Color& color, const plat::PixelFormat& f)
{
    auto channel = [](int32_t value, uint32_t mask) {
        // Multiplying by the whole mask and dropping 8 bits scales the value in place, without
        // working out the channel's shift. The last mask cuts off bits that fall below the
        // channel. A value of 255 in mask 0xFF gives 255 * 255 >> 8 = 254, and 128 in mask 0xF800
        // gives 0x7C00, cut to 0x7800. With values up to 255 the product fits 32 bits for masks up
        // to 0xFF0000.
        return ((static_cast<uint32_t>(value) * mask) >> 8) & mask;
    };
    return channel(color.mRed, f.redMask) | channel(color.mGreen, f.greenMask) | channel(color.mBlue, f.blueMask);
}

} // namespace

// Copies a rectangle of the source's own surface onto this image's surface,
// with the source's colour key when it has transparent pixels. The copy
// needs the destination unlocked, so an enclosing lock is let go around it
// and taken again; false when that fails.
static bool CopySurfaceRect(DDImage& dest, plat::Surface& target, DDImage& source, const plat::RectI& to,
                            const plat::RectI& from)
{
    // The surface is unlocked directly and not through UnlockSurface, so mLockCount keeps its
    // value and the enclosing callers' own unlocks still pair up.
    if (dest.mLockCount > 0)
        target.Unlock(nullptr);
    // A surface copy cannot blend, but it can skip the pixels that match the source's colour key.
    // That is why callers keep sources with alpha away from here, while sources with plain
    // transparency may come.
    uint32_t flags = plat::DDBLT_WAIT_ | (source.mHasTrans ? plat::DDBLT_KEYSRC_ : 0u);
    plat::BltFx fx;
    target.Blt(&to, source.mSurface.get(), &from, flags, &fx);
    // Locking again fills mLockedSurfaceDesc afresh, so a pixel pointer or pitch read from it
    // before the copy must be read again. The return value speaks for this lock alone; the result
    // of the copy itself is not reported.
    if (dest.mLockCount > 0)
        return target.Lock(nullptr, dest.mLockedSurfaceDesc, plat::DDLOCK_WAIT_) >= 0;
    return true;
}

// Runs a surface drawing on the locked pixels, unless the image may not be
// locked (the video-memory screen) or the lock fails.
template <class Draw>
static void DrawOnLockedSurface(DDImage& dest, Draw draw)
{
    if (dest.mNoLock || !dest.LockSurface())
        return;
    // The pixel view is built after the lock because mLockedSurfaceDesc is valid only while the
    // lock count is above 0. For the same reason the drawing must not keep the view once it
    // returns.
    draw(SurfaceDraw::SurfacePixels(dest.mLockedSurfaceDesc));
    dest.UnlockSurface();
}

// Marks the source drawn and locks the surface for a software blit of it;
// null, with nothing locked, when the blit cannot run.
static MemoryImage* LockForSoftwareBlt(DDImage& dest, Image* src)
{
    // The source is marked even when the blit is then refused, for instance because the
    // destination may not be locked.
    if (src != nullptr)
        src->mDrawn = true;
    auto* source = dynamic_cast<MemoryImage*>(src);
    // LockSurface stands last in the chain, so each earlier refusal leaves the lock count
    // untouched. A caller that gets a source back owes one UnlockSurface and may use mDDInterface
    // without testing it; a caller that gets null must not unlock.
    if (dest.mNoLock || source == nullptr || dest.mDDInterface == nullptr || !dest.LockSurface())
        return nullptr;
    return source;
}

// Images with alpha or transparency, and every image while the display is
// in 3-D mode, draw with the software image's code on the memory copy.
static bool DrawsInSoftware(const DDImage& image)
{
    // The flags are read as they stand, so FillRect, BltRotated and the texture-coordinate draws
    // run UpdateAlphaFlags before they ask. An image without a display counts as not being in 3-D
    // mode.
    return image.mHasAlpha || image.mHasTrans || (image.mDDInterface != nullptr && image.mDDInterface->mIs3D);
}

// Locks the surface for the triangle rasteriser and gives its format code;
// 0, with nothing locked, when the lock fails or the rasteriser has no
// fillers for the layout.
static int32_t LockForRasteriser(DDImage& dest)
{
    if (!dest.LockSurface())
        return 0;
    // The layout is known only from the descriptor that the lock fills in, so the surface has to
    // be locked before its format can be judged. A result other than 0 leaves it locked, and the
    // caller has to unlock it.
    int32_t format = RasterFormat(dest.mLockedSurfaceDesc);
    if (format == 0)
        dest.UnlockSurface();
    return format;
}

// --- fills and lines ----------------------------------------------------------------------

void DDImage::FillRect(const Rect& rect, const Color& color, DrawMode drawMode)
{
    // The alpha flags help to choose the route below, so they are brought up to date first.
    UpdateAlphaFlags();
    if (D3DRoute* renderer = D3DTarget()) {
        renderer->FillRect(rect, color, drawMode);
        return;
    }
    if (DrawsInSoftware(*this)) {
        // When the memory copy neither exists nor can be read back, the fill is dropped without
        // any sign to the caller.
        if (HasSoftwarePixels())
            MemoryImage::FillRect(rect, color, drawMode);
        return;
    }
    if (drawMode == DRAWMODE_NORMAL)
        NormalFillRect(rect, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
        AdditiveFillRect(rect, color);
    // This runs whatever the mode was: a mode other than normal or additive draws nothing, yet the
    // memory copy is given up all the same.
    DeleteMemoryBuffers();
}

void DDImage::DrawLine(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode)
{
    RouteLine(x0, y0, x1, y1, color, drawMode, false);
}

void DDImage::DrawLineAA(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode)
{
    RouteLine(x0, y0, x1, y1, color, drawMode, true);
}

// The renderer draws both kinds of line alike; elsewhere the kind picks the
// software or surface line code.
void DDImage::RouteLine(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode,
                        bool antiAliased)
{
    if (D3DRoute* renderer = D3DTarget()) {
        renderer->DrawLine(x0, y0, x1, y1, color, drawMode);
        return;
    }
    if (DrawsInSoftware(*this)) {
        if (!HasSoftwarePixels())
            return;
        if (antiAliased)
            MemoryImage::DrawLineAA(x0, y0, x1, y1, color, drawMode);
        else
            MemoryImage::DrawLine(x0, y0, x1, y1, color, drawMode);
        return;
    }
    // Level and upright lines are rectangles, drawn by the fill route.
    Rect straight;
    if (SurfaceDraw::StraightLineRect(x0, y0, x1, y1, straight)) {
        // FillRect picks its own route, refreshes the alpha flags and frees the memory copy, so
        // nothing is left to do here. Anti-aliased lines take this way too, and only slanted lines
        // reach the line code below.
        FillRect(straight, color, drawMode);
        return;
    }
    UpdateAlphaFlags();
    if (drawMode == DRAWMODE_NORMAL) {
        if (antiAliased)
            NormalDrawLineAA(x0, y0, x1, y1, color);
        else
            NormalDrawLine(x0, y0, x1, y1, color);
    } else if (drawMode == DRAWMODE_ADDITIVE) {
        if (antiAliased)
            AdditiveDrawLineAA(x0, y0, x1, y1, color);
        else
            AdditiveDrawLine(x0, y0, x1, y1, color);
    }
    DeleteMemoryBuffers();
}

// Called on its own, this changes the surface and leaves the memory copy as it was; FillRect is
// what frees the copy afterwards. The same split holds for the additive fill and for the line
// methods that RouteLine calls.
void DDImage::NormalFillRect(const Rect& rect, const Color& color)
{
    // Capturing by reference is sound because the lambda runs, if at all, before
    // DrawOnLockedSurface returns, while the rectangle and the colour still exist.
    DrawOnLockedSurface(*this, [&](const SurfaceDraw::SurfacePixels& pixels) {
        SurfaceDraw::NormalFillRect(pixels, rect, color);
    });
}

void DDImage::AdditiveFillRect(const Rect& rect, const Color& color)
{
    DrawOnLockedSurface(*this, [&](const SurfaceDraw::SurfacePixels& pixels) {
        SurfaceDraw::AdditiveFillRect(pixels, rect, color);
    });
}

void DDImage::NormalDrawLine(double x0, double y0, double x1, double y1, const Color& color)
{
    DrawOnLockedSurface(*this, [&](const SurfaceDraw::SurfacePixels& pixels) {
        SurfaceDraw::NormalDrawLine(pixels, x0, y0, x1, y1, color);
    });
}

void DDImage::AdditiveDrawLine(double x0, double y0, double x1, double y1, const Color& color)
{
    DrawOnLockedSurface(*this, [&](const SurfaceDraw::SurfacePixels& pixels) {
        SurfaceDraw::AdditiveDrawLine(pixels, x0, y0, x1, y1, color);
    });
}

void DDImage::NormalDrawLineAA(double x0, double y0, double x1, double y1, const Color& color)
{
    if (!LockSurface())
        return;
    SurfaceDraw::NormalDrawLineAA(SurfaceDraw::SurfacePixels(mLockedSurfaceDesc), x0, y0, x1, y1, color);
    UnlockSurface();
}

void DDImage::AdditiveDrawLineAA(double, double, double, double, const Color&) {}

// --- unscaled blits -----------------------------------------------------------------------

void DDImage::NormalBlt(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color)
{
    // The cast gives null both for a null source and for an image of another kind, so one test
    // covers the two.
    auto* source = dynamic_cast<MemoryImage*>(src);
    if (source == nullptr || mDDInterface == nullptr)
        return;
    source->mDrawn = true;
    auto* surfaceSource = dynamic_cast<DDImage*>(source);
    SurfaceDraw::BltFacts facts;
    // A source that is a plain software image leaves both source facts false, so the path is
    // chosen as for a source with no surface of its own.
    facts.mSourceHasSurface = surfaceSource != nullptr && surfaceSource->mSurface != nullptr;
    facts.mSourceVideoMemory = surfaceSource != nullptr && surfaceSource->mVideoMemory;
    facts.mDestVideoMemory = mVideoMemory;
    // On the screen image in video memory the pixels cannot be read or written by the software
    // loops, so the choice of path has to know about it.
    facts.mDestScreenInVideoMemory = mNoLock;
    SurfaceDraw::BltPath path = SurfaceDraw::ChooseNormalBltPath(*source, color, facts);
    if (path == SurfaceDraw::BltPath::kNone)
        return;
    if (path == SurfaceDraw::BltPath::kHardware) {
        // GetSurface makes this image's surface from the memory copy when there is none yet, and
        // gives null when that cannot be done; the blit is then dropped.
        plat::Surface* target = GetSurface();
        // The destination takes its size from the source rectangle, so the copy is not scaled.
        // Drawn at (10, 20), a 32 by 16 source rectangle becomes the edges 10, 20, 42, 36.
        if (target != nullptr && surfaceSource != nullptr)
            CopySurfaceRect(*this, *target, *surfaceSource, ToRectI(Rect(x, y, srcRect.mWidth, srcRect.mHeight)),
                            ToRectI(srcRect));
        return;
    }
    if (!LockSurface())
        return;
    // The chosen path is passed on because the surface code has more than one way to draw a normal
    // blit. The view is built inside the lock, like every view of mLockedSurfaceDesc.
    SurfaceDraw::NormalBlt(SurfaceDraw::SurfacePixels(mLockedSurfaceDesc), *mDDInterface, *source, x, y, srcRect,
                           color, path);
    UnlockSurface();
}

void DDImage::AdditiveBlt(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color)
{
    // Additive blits have no hardware path: a surface copy replaces pixels and cannot add to them.
    // Every additive blit therefore goes through the locked pixels.
    MemoryImage* source = LockForSoftwareBlt(*this, src);
    if (source == nullptr)
        return;
    SurfaceDraw::AdditiveBlt(SurfaceDraw::SurfacePixels(mLockedSurfaceDesc), *mDDInterface, *source, x, y, srcRect,
                             color);
    UnlockSurface();
}

void DDImage::NormalBltMirror(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color)
{
    // Mirrored blits go straight to the locked pixels as well, with no choice of path as in
    // NormalBlt. The helper has already ruled out a null display, which the call below
    // dereferences.
    MemoryImage* source = LockForSoftwareBlt(*this, src);
    if (source == nullptr)
        return;
    SurfaceDraw::NormalBltMirror(SurfaceDraw::SurfacePixels(mLockedSurfaceDesc), *mDDInterface, *source, x, y,
                                 srcRect, color);
    UnlockSurface();
}

void DDImage::AdditiveBltMirror(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color)
{
    MemoryImage* source = LockForSoftwareBlt(*this, src);
    if (source == nullptr)
        return;
    SurfaceDraw::AdditiveBltMirror(SurfaceDraw::SurfacePixels(mLockedSurfaceDesc), *mDDInterface, *source, x, y,
                                   srcRect, color);
    UnlockSurface();
}

// The surface blit of Blt: normal or additive, nothing for other modes; the
// memory copy goes in every case.
void DDImage::SurfaceBlt(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                         DrawMode drawMode)
{
    if (drawMode == DRAWMODE_NORMAL)
        NormalBlt(src, x, y, srcRect, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
        AdditiveBlt(src, x, y, srcRect, color);
    DeleteMemoryBuffers();
}

void DDImage::Blt(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color, DrawMode drawMode)
{
    if (src == nullptr)
        return;
    // The mark is set before the route is chosen, so it holds whichever route draws the source.
    src->mDrawn = true;
    UpdateAlphaFlags();
    if (D3DRoute* renderer = D3DTarget()) {
        // An opaque surface image drawn plainly is copied surface to
        // surface, with its colour key; everything else is the renderer's.
        auto* surfaceSource = dynamic_cast<DDImage*>(src);
        // A surface copy can neither tint, add nor blend, so it stands in for the renderer only
        // with a white colour, normal mode and a source without alpha. Transparent pixels are no
        // hindrance, since the colour key takes care of them.
        if (surfaceSource != nullptr && surfaceSource->mSurface && drawMode == DRAWMODE_NORMAL && color.IsWhite() &&
            !surfaceSource->mHasAlpha) {
            // This image's own surface can be used without a test because being the renderer's
            // draw target means wrapping the display's draw surface.
            CopySurfaceRect(*this, *mSurface, *surfaceSource, ToRectI(Rect(x, y, srcRect.mWidth, srcRect.mHeight)),
                            ToRectI(srcRect));
            return;
        }
        renderer->Blt(src, static_cast<float>(x), static_cast<float>(y), srcRect, color, drawMode);
        return;
    }
    // Both flags must be clear for the surface route, for cursor buffers too: one with alpha or
    // transparency is drawn by the software code at the end.
    bool plain = !mHasAlpha && !mHasTrans;
    bool is3D = mDDInterface != nullptr && mDDInterface->mIs3D;
    // The cursor buffers are drawn on their surfaces even in 3-D mode.
    if (plain && (!is3D || (mDDInterface != nullptr && mDDInterface->IsCursorAreaImage(this)))) {
        SurfaceBlt(src, x, y, srcRect, color, drawMode);
        return;
    }
    // What arrives here is an image with alpha or transparency, or any image other than a cursor
    // buffer while the display is in 3-D mode. If its pixels cannot be had in memory, the blit is
    // dropped.
    if (HasSoftwarePixels())
        MemoryImage::Blt(src, x, y, srcRect, color, drawMode);
}

void DDImage::BltMirror(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                        DrawMode drawMode)
{
    UpdateAlphaFlags();
    if (D3DRoute* renderer = D3DTarget()) {
        renderer->BltMirror(src, static_cast<float>(x), static_cast<float>(y), srcRect, color, drawMode);
        return;
    }
    // A null source needs no test on this route, because LockForSoftwareBlt turns it away before
    // anything is locked.
    if (drawMode == DRAWMODE_NORMAL)
        NormalBltMirror(src, x, y, srcRect, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
        AdditiveBltMirror(src, x, y, srcRect, color);
    DeleteMemoryBuffers();
}

void DDImage::BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
                   DrawMode drawMode)
{
    if (src == nullptr)
        return;
    src->mDrawn = true;
    if (D3DRoute* renderer = D3DTarget()) {
        RectD dest(x, y, srcRect.mWidth, srcRect.mHeight);
        RectD inside = dest.Intersection(RectD(clipRect));
        // An intersection lies inside the destination, so equal size means that nothing is cut and
        // the plain blit will do. For a 32 by 16 blit at (10, 10), a clip ending at x = 20 leaves
        // a width of 10 and takes the clipped call. A clip that misses the destination leaves no
        // size and draws nothing.
        if (inside.mWidth == dest.mWidth && inside.mHeight == dest.mHeight)
            renderer->Blt(src, x, y, srcRect, color, drawMode);
        else if (inside.mWidth != 0 && inside.mHeight != 0)
            renderer->BltF(src, x, y, srcRect, clipRect, color, drawMode);
        return;
    }
    // Away from the renderer, a blit at a fractional position is a rotation by 0 around (0, 0).
    // BltRotated then brings the clipping and the choice between memory copy and surface, so
    // neither is repeated here.
    BltRotated(src, x, y, srcRect, clipRect, color, drawMode, 0.0, 0.0f, 0.0f);
}

// --- rotated and stretched blits ----------------------------------------------------------

void DDImage::BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect,
                         const Color& color, DrawMode drawMode, double angle, float centerX, float centerY)
{
    if (src == nullptr)
        return;
    src->mDrawn = true;
    // This test stands before the choice of route, so an image with mNoLock set gets no rotated
    // blit by any route, the renderer's included.
    if (mNoLock)
        return;
    UpdateAlphaFlags();
    if (D3DRoute* renderer = D3DTarget()) {
        renderer->BltRotated(src, x, y, srcRect, clipRect, color, drawMode, centerX, centerY, angle);
        return;
    }
    if (DrawsInSoftware(*this)) {
        if (HasSoftwarePixels())
            MemoryImage::BltRotated(src, x, y, srcRect, clipRect, color, drawMode, angle, centerX, centerY);
        return;
    }

    // The surface code. What the clip leaves is cut to the image too, so no
    // row reaches past the surface.
    Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    RectD box;
    // Returning here leaves the memory copy alone, which is right because no surface pixel has
    // changed.
    if (!GetRotatedDestRect(clip, srcRect, x, y, angle, centerX, centerY, box))
        return;
    auto* source = dynamic_cast<MemoryImage*>(src);
    if (source == nullptr) {
        DeleteMemoryBuffers();
        return;
    }
    source->UpdateAlphaFlags();
    if (!LockSurface())
        return;
    // The box is passed in place of the clip rectangle: it comes from the clip already cut to the
    // image, so the surface code has a single limit to keep to.
    SurfaceDraw::BltRotated(SurfaceDraw::SurfacePixels(mLockedSurfaceDesc), *source, x, y, srcRect, box, color,
                            drawMode, angle, centerX, centerY);
    UnlockSurface();
    // A refused lock has returned before this point, so the memory copy is freed only after the
    // drawing code has run.
    DeleteMemoryBuffers();
}

void DDImage::StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                         const Color& color, DrawMode drawMode, bool fastStretch)
{
    if (src == nullptr)
        return;
    src->mDrawn = true;
    UpdateAlphaFlags();
    if (D3DRoute* renderer = D3DTarget()) {
        // The last argument is the mirror switch: StretchBltMirror makes the same call with true.
        // The fastStretch choice is not passed on and matters only for the routes below.
        renderer->StretchBlt(src, destRect, srcRect, clipRect, color, drawMode, false);
        return;
    }
    Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    Rect dest;
    RectD source;
    // The cut destination is in whole pixels, but the matching source part is kept in doubles
    // because its edges can fall between pixels. With 25 source pixels stretched over 100, cutting
    // 10 from the destination's left corresponds to 2.5 source pixels.
    if (!ClipStretchRects(destRect, dest, srcRect, clip, source))
        return;
    bool is3D = mDDInterface != nullptr && mDDInterface->mIs3D;

    if (!fastStretch) {
        if (mHasAlpha || mHasTrans || is3D) {
            // The software code gets the caller's uncut rectangles along with clipRect, since it
            // does its own clipping; dest and source serve the surface routes only.
            if (HasSoftwarePixels())
                MemoryImage::StretchBlt(src, destRect, srcRect, clipRect, color, drawMode, false);
            return;
        }
        // Filtered once into a software image, which the surface blit then
        // tints and draws in the mode.
        auto scaled = std::make_unique<MemoryImage>(mApp);
        // The temporary image has the size of the cut destination, so only the visible part is
        // filtered, however large the full stretch would be.
        scaled->Create(dest.mWidth, dest.mHeight);
        Rect whole(0, 0, dest.mWidth, dest.mHeight);
        scaled->StretchBltFiltered(src, whole, source);
        // The colour and mode are applied here and not in the filtering step, so they take effect
        // once. Alpha, transparency and 3-D mode have been dealt with above, so Blt goes on to
        // SurfaceBlt.
        Blt(scaled.get(), dest.mX, dest.mY, whole, color, drawMode);
        scaled.reset();
        DeleteMemoryBuffers();
        return;
    }

    auto* surfaceSource = dynamic_cast<DDImage*>(src);
    // GetSurface is asked last because it may have to build the source's surface, work that is
    // wasted if one of the cheaper tests already rules out the copy. A source whose surface cannot
    // be made falls through to the nearest-pixel code below.
    if (surfaceSource != nullptr && color.IsWhite() && drawMode == DRAWMODE_NORMAL && !surfaceSource->mHasAlpha &&
        surfaceSource->GetSurface() != nullptr) {
        plat::Surface* target = GetSurface();
        if (target == nullptr)
            return;
        // A surface copy takes whole-pixel edges, so fractions are dropped: a source from 2.5 with
        // a width of 25 becomes the edges 2 and 27. The copy itself scales when the two rectangles
        // differ in size.
        plat::RectI from{static_cast<int>(source.mX), static_cast<int>(source.mY),
                         static_cast<int>(source.mX + source.mWidth), static_cast<int>(source.mY + source.mHeight)};
        if (!CopySurfaceRect(*this, *target, *surfaceSource, ToRectI(dest), from))
            return;
        DeleteMemoryBuffers();
        return;
    }
    auto* memorySource = dynamic_cast<MemoryImage*>(src);
    if (memorySource == nullptr) {
        DeleteMemoryBuffers();
        return;
    }
    if (!LockSurface())
        return;
    SurfaceDraw::StretchBltNearest(SurfaceDraw::SurfacePixels(mLockedSurfaceDesc), *mDDInterface, *memorySource,
                                   dest, source, color, drawMode, false);
    UnlockSurface();
    DeleteMemoryBuffers();
}

void DDImage::StretchBltMirror(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                               const Color& color, DrawMode drawMode, bool)
{
    if (src == nullptr)
        return;
    src->mDrawn = true;
    UpdateAlphaFlags();
    if (D3DRoute* renderer = D3DTarget()) {
        // The true at the end asks for the mirrored stretch. The unnamed last parameter, the
        // fast-stretch choice, has no effect in this method: its surface route uses the
        // nearest-pixel code in either case.
        renderer->StretchBlt(src, destRect, srcRect, clipRect, color, drawMode, true);
        return;
    }
    Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    Rect dest;
    RectD source;
    // Mirroring needs its own clipping: cutting the left side of the destination has to take
    // pixels off the right side of the source, and the other way round.
    if (!ClipStretchRectsMirror(destRect, dest, srcRect, clip, source))
        return;
    auto* memorySource = dynamic_cast<MemoryImage*>(src);
    if (memorySource == nullptr || mDDInterface == nullptr) {
        DeleteMemoryBuffers();
        return;
    }
    if (!LockSurface())
        return;
    // The same code as in StretchBlt draws this one; the true at the end turns the source around.
    SurfaceDraw::StretchBltNearest(SurfaceDraw::SurfacePixels(mLockedSurfaceDesc), *mDDInterface, *memorySource,
                                   dest, source, color, drawMode, true);
    UnlockSurface();
    DeleteMemoryBuffers();
}

// --- transformed copies, triangles and masked spans ---------------------------------------

void DDImage::BltTransformed(Image* src, float x, float y, const Matrix3& matrix, const Rect& clipRect,
                             const Color& color, DrawMode drawMode, const Rect& srcRect, bool bilinear)
{
    if (src == nullptr)
        return;
    src->mDrawn = true;
    if (D3DRoute* renderer = D3DTarget()) {
        // The renderer is not given the bilinear choice, which matters only for the surface route
        // below.
        renderer->BltTransformed(src, &clipRect, color, drawMode, srcRect, matrix, x, y, true);
        return;
    }
    // A format other than 0 means that the surface is now locked, so every way out after the test
    // below must pass UnlockSurface.
    int32_t format = LockForRasteriser(*this);
    if (format == 0)
        return;
    // The rasteriser blends normally whatever the mode.
    Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    BltTransformedToBits(srcRect, src, x, y, matrix, clip, color, mLockedSurfaceDesc.surface,
                         mLockedSurfaceDesc.pitch, format, bilinear);
    UnlockSurface();
    DeleteMemoryBuffers();
}

void DDImage::BltTriangles(Image* src, const TriVertex* triangles, int32_t triangleCount, const Rect& clipRect,
                           const Color& color, DrawMode drawMode, float offsetX, float offsetY, bool bilinear)
{
    if (src != nullptr)
        src->mDrawn = true;
    if (D3DRoute* renderer = D3DTarget()) {
        // Neither clipRect nor bilinear is passed to the renderer; on this route the triangles are
        // drawn as given, moved by the offset.
        renderer->BltTriangles(src, triangles, triangleCount, color, drawMode, offsetX, offsetY);
        return;
    }
    int32_t format = LockForRasteriser(*this);
    if (format == 0)
        return;
    Rect clip = clipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    // As in BltTransformed, the mode is not handed to the rasteriser. It writes through the raw
    // pointer and pitch of the lock, so the clip is first cut to the image.
    BltTrianglesToBits(src, triangleCount, triangles, clip, color, mLockedSurfaceDesc.surface,
                       mLockedSurfaceDesc.pitch, format, offsetX, offsetY, bilinear);
    UnlockSurface();
    DeleteMemoryBuffers();
}

void DDImage::FillSpansMasked(const Span* spans, int32_t count, const Color& color, DrawMode drawMode,
                              const uint8_t* coverage, int32_t maskX, int32_t maskY, int32_t maskWidth,
                              int32_t maskHeight)
{
    if (count <= 0 || spans == nullptr)
        return;

    if (D3DTarget() != nullptr) {
        // The renderer draws whole images: the spans are drawn in software
        // into an image of their bounding box, which is then drawn here. The
        // caller's spans are left as they were.
        int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
        for (int32_t i = 0; i < count; ++i) {
            if (spans[i].mWidth <= 0)
                continue;
            left = std::min(left, spans[i].mX);
            // The right and bottom limits are inclusive. A span at 5 with a width of 3 covers 5 to
            // 7, and the box width below comes out as 7 - 5 + 1 = 3.
            right = std::max(right, spans[i].mX + spans[i].mWidth - 1);
            top = std::min(top, spans[i].mY);
            bottom = std::max(bottom, spans[i].mY);
        }
        // When no span has a positive width, the limits keep their starting values, left stays
        // above right, and nothing is drawn.
        if (left > right || top > bottom)
            return;
        // All spans are copied, empty ones included, so that count still fits the moved list.
        std::vector<Span> moved(spans, spans + count);
        for (Span& span : moved) {
            span.mX -= left;
            span.mY -= top;
        }
        auto box = std::make_unique<MemoryImage>(mApp);
        int32_t width = right - left + 1;
        int32_t height = bottom - top + 1;
        box->Create(width, height);
        // The mask's origin moves by the same amount as the spans, so each pixel keeps its
        // coverage value. With left = 35 and maskX = 30, a pixel at 40 moves to 5 and the mask to
        // -5, and the distance between them stays 10.
        box->FillSpansMasked(moved.data(), count, color, drawMode, coverage, maskX - left, maskY - top, maskWidth,
                             maskHeight);
        // The colour is white because the spans already carry the tint. The box is a plain
        // software image without a surface, so Blt passes it to the renderer.
        Blt(box.get(), left, top, Rect(0, 0, width, height), Color::White, drawMode);
        return;
    }

    if (!LockSurface())
        return;
    const plat::SurfaceDesc& locked = mLockedSurfaceDesc;
    const int32_t bytes = static_cast<int32_t>(locked.pixelFormat.bitCount / 8);
    // Pixels of other sizes are left undrawn, but the lock is still released below.
    if ((bytes == 2 || bytes == 4) && locked.surface != nullptr) {
        const plat::PixelFormat& f = locked.pixelFormat;
        const uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
        uint32_t pixel = PackColor(color, f);
        if (bytes == 2)
            pixel &= 0xFFFFu;
        // The smaller of the image's and the surface's size is the limit, so a surface smaller
        // than the image is not written past its edge.
        const int32_t width = std::min(mWidth, locked.width);
        const int32_t height = std::min(mHeight, locked.height);
        for (int32_t i = 0; i < count; ++i) {
            const Span& span = spans[i];
            const int32_t my = span.mY - maskY;
            // Rows and columns outside the mask have no coverage.
            if (span.mY < 0 || span.mY >= height || my < 0 || my >= maskHeight)
                continue;
            // The pitch is in bytes and may be wider than the row's pixels, so rows are stepped by
            // it and not by the width. The mask has no such padding: its rows follow each other
            // every maskWidth bytes.
            uint8_t* row = static_cast<uint8_t*>(locked.surface) + static_cast<ptrdiff_t>(span.mY) * locked.pitch;
            const uint8_t* maskRow = coverage + static_cast<ptrdiff_t>(my) * maskWidth;
            // A span that starts left of the image is entered at column 0: one at -3 with a width
            // of 5 draws columns 0 and 1.
            for (int32_t x = std::max(span.mX, 0); x < span.mX + span.mWidth && x < width; ++x) {
                const int32_t mx = x - maskX;
                if (mx < 0 || mx >= maskWidth)
                    continue;
                // Adding 1 lets full coverage pass the colour's alpha unchanged: 256 * 255 >> 8 =
                // 255, while no coverage gives 255 >> 8 = 0. With alpha up to 255 the weight never
                // reaches 256, so 256 - w below stays positive.
                const uint32_t w = ((maskRow[mx] + 1u) * static_cast<uint32_t>(color.mAlpha)) >> 8;
                uint8_t* at = row + static_cast<ptrdiff_t>(x) * bytes;
                // The pixel starts at 0 because a 16-bit surface fills only two of its four bytes.
                // Copying bytes avoids any demand on the address's alignment.
                uint32_t d = 0;
                std::memcpy(&d, at, static_cast<size_t>(bytes));
                uint32_t out = 0;
                // Each channel is blended where it lies, without shifting it down; the mask cuts
                // off what falls into the bits below. In mask 0xFF, 254 over 0 at weight 128 gives
                // 254 * 128 >> 8 = 127. The mode is not consulted here, and bits outside the three
                // masks are written as 0.
                for (uint32_t m : masks)
                    out |= (((pixel & m) * w + (d & m) * (256 - w)) >> 8) & m;
                std::memcpy(at, &out, static_cast<size_t>(bytes));
            }
        }
    }
    UnlockSurface();
    DeleteMemoryBuffers();
}

// --- texture-coordinate draws ----------------------------------------------------------------

namespace {

// Blends one shaded pixel onto the locked surface in its own 16- or 32-bit
// layout (opaque, so the source alpha weighs the two colours): each
// channel cut to its mask's width, then (source x alpha + old x (255 -
// alpha)) / 255, so full alpha writes the colour itself.
struct PlotSurface {
    // This is a reference to the image's lock descriptor, so the object may be used only while the
    // surface stays locked.
    const plat::SurfaceDesc& locked;
    DrawMode mode;
    int32_t bytes;

    static uint64_t Place(uint32_t value, uint32_t mask)
    {
        // An empty mask has no lowest bit to shift to, so a channel the surface lacks gives 0 at
        // once.
        if (mask == 0)
            return 0;
        const int width = std::popcount(mask);
        // The 8-bit value is brought to the channel's width from the top, keeping its highest
        // bits. In mask 0x07E0 the width is 6, so 200 becomes 200 >> 2 = 50, then 50 << 5 =
        // 0x0640. Channels wider than 8 bits are filled up with zeros below.
        const uint64_t cut = width >= 8 ? static_cast<uint64_t>(value) << (width - 8) : value >> (8 - width);
        return (cut << std::countr_zero(mask)) & mask;
    }

    void operator()(int32_t x, int32_t y, uint32_t r, uint32_t g, uint32_t b, uint32_t a) const
    {
        // With no alpha both formulas below give back the old pixel, so this only saves the read
        // and the write.
        if (a == 0)
            return;
        const plat::PixelFormat& f = locked.pixelFormat;
        const uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
        const uint32_t values[3] = {r, g, b};
        // The position is not checked here: the drawing code has to keep x and y inside the w and
        // h limits it is given.
        uint8_t* at = static_cast<uint8_t*>(locked.surface) + static_cast<ptrdiff_t>(y) * locked.pitch +
                      static_cast<ptrdiff_t>(x) * bytes;
        uint32_t d = 0;
        std::memcpy(&d, at, static_cast<size_t>(bytes));
        // Bits that belong to no channel, such as the spare byte of a 32-bit pixel, keep their old
        // value.
        uint32_t out = d & ~(masks[0] | masks[1] | masks[2]);
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = masks[c];
            const uint64_t s = Place(values[c], m);
            const uint64_t old = d & m;
            uint64_t v = 0;
            // In mask 0xFF, 200 over 100 with alpha 51 gives (200 * 51 + 100 * 204) / 255 = 120.
            // Any other mode adds: the weighted source is cut to the channel, then the sum is held
            // at the mask, the channel's highest value, so that 200 + 100 gives 255 and does not
            // carry into the next channel. The 64-bit sums leave room for a mask in the top byte.
            if (mode == DRAWMODE_NORMAL)
                v = ((s * a + old * (255 - a)) / 255) & m;
            else
                v = std::min<uint64_t>(old + ((s * a / 255) & m), m);
            out |= static_cast<uint32_t>(v);
        }
        std::memcpy(at, &out, static_cast<size_t>(bytes));
    }
};

// Locks the surface for the shaded draws; false, with nothing locked, for a
// layout other than 16 or 32 bits.
bool LockForShading(DDImage& dest, int32_t& bytes)
{
    if (!dest.LockSurface())
        return false;
    // On success the lock is kept for the caller, which must release it; the byte count is what
    // PlotSurface uses to step and copy pixels.
    bytes = static_cast<int32_t>(dest.mLockedSurfaceDesc.pixelFormat.bitCount / 8);
    if ((bytes == 2 || bytes == 4) && dest.mLockedSurfaceDesc.surface != nullptr)
        return true;
    dest.UnlockSurface();
    return false;
}

} // namespace

// On a 2-D display these shade the pixels in software as the 3-D device
// would: on the ARGB copy for an image with alpha, else on the surface.
void DDImage::BltDualTexture(Image* src, float x, float y, float width, float height, const Rect& srcRect,
                             const Color& color, DrawMode drawMode, Image* second, float left2, float top2,
                             float right2, float bottom2, int32_t flag)
{
    if (src == nullptr)
        return;
    UpdateAlphaFlags();
    if (D3DRoute* renderer = D3DTarget()) {
        renderer->BltDualTexture(src, second, x, y, srcRect, color, drawMode, left2, top2, right2, bottom2, flag);
        return;
    }
    if (DrawsInSoftware(*this)) {
        if (HasSoftwarePixels())
            MemoryImage::BltDualTexture(src, x, y, width, height, srcRect, color, drawMode, second, left2, top2,
                                        right2, bottom2, flag);
        return;
    }
    src->mDrawn = true;
    auto* image = dynamic_cast<MemoryImage*>(src);
    auto* texture = dynamic_cast<MemoryImage*>(second);
    int32_t bytes = 0;
    // PlotSurface treats every mode other than normal as additive, so other modes have to be
    // stopped here. The lock comes last in the test, so a refusal for any reason leaves nothing
    // locked.
    if (image == nullptr || texture == nullptr || (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE) ||
        !LockForShading(*this, bytes))
        return;
    // The limits are read after the lock, since the descriptor holds the surface's size only then.
    const int32_t w = std::min(mWidth, mLockedSurfaceDesc.width);
    const int32_t h = std::min(mHeight, mLockedSurfaceDesc.height);
    // The position is rounded to the nearest whole pixel, halves away from zero: 2.5 becomes 3 and
    // -2.5 becomes -3. The width and height arguments are not used on this route, only by the
    // software image's code.
    uvdraw::DualTexture(*image, static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)), srcRect,
                        color, *texture, left2, top2, right2, bottom2, flag, w, h,
                        PlotSurface{mLockedSurfaceDesc, drawMode, bytes});
    UnlockSurface();
    DeleteMemoryBuffers();
}

void DDImage::StretchBltUV(Image* src, float x, float y, float width, float height, const Color& color,
                           DrawMode drawMode, bool bilinear, float left, float top, float right, float bottom)
{
    if (src == nullptr)
        return;
    UpdateAlphaFlags();
    if (D3DRoute* renderer = D3DTarget()) {
        // The bilinear choice reaches the software image's code alone; neither the renderer nor
        // the surface shading below is given it.
        renderer->StretchBltUV(src, x, y, width, height, color, drawMode, left, top, right, bottom);
        return;
    }
    if (DrawsInSoftware(*this)) {
        if (HasSoftwarePixels())
            MemoryImage::StretchBltUV(src, x, y, width, height, color, drawMode, bilinear, left, top, right, bottom);
        return;
    }
    src->mDrawn = true;
    auto* image = dynamic_cast<MemoryImage*>(src);
    int32_t bytes = 0;
    // As in BltDualTexture, the mode is checked before the lock is tried, because PlotSurface
    // would take an unknown mode for an additive one.
    if (image == nullptr || (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE) ||
        !LockForShading(*this, bytes))
        return;
    const int32_t w = std::min(mWidth, mLockedSurfaceDesc.width);
    const int32_t h = std::min(mHeight, mLockedSurfaceDesc.height);
    // Unlike BltDualTexture, this passes the fractional position and size on unrounded, and leaves
    // the mapping onto pixels to the shading code.
    uvdraw::StretchedUV(*image, x, y, width, height, color, left, top, right, bottom, w, h,
                        PlotSurface{mLockedSurfaceDesc, drawMode, bytes});
    UnlockSurface();
    DeleteMemoryBuffers();
}

// --- operations only the renderer carries out ----------------------------------------------

void DDImage::BltColoredTriangles(Image* src, const ColoredTriVertex* triangles, int32_t triangleCount,
                                  const Rect&, const Color& color, DrawMode drawMode, float offsetX, float offsetY,
                                  bool)
{
    if (src != nullptr)
        src->mDrawn = true;
    // When the image is not the renderer's draw target, the call ends here with the surface and
    // the memory copy untouched; the source has still been marked as drawn. The unnamed clip
    // rectangle and filter choice have no effect.
    if (D3DRoute* renderer = D3DTarget())
        renderer->BltColoredTriangles(src, triangles, triangleCount, color, drawMode, offsetX, offsetY);
}

void DDImage::BltColoredTrianglesDual(Image* src, const DualTriVertex* triangles, int32_t triangleCount,
                                      const Rect&, const Color& color, DrawMode drawMode, float offsetX,
                                      float offsetY, bool, Image* second, int32_t flag)
{
    if (src != nullptr)
        src->mDrawn = true;
    // The renderer takes the second texture right after the first, ahead of the triangles, unlike
    // this method's own order. Only the first texture is marked as drawn here.
    if (D3DRoute* renderer = D3DTarget())
        renderer->BltColoredTrianglesDual(src, second, triangles, triangleCount, color, drawMode, offsetX, offsetY,
                                          flag);
}

} // namespace Zest
