// The display's software cursor: an image drawn centred on the mouse, into
// every presented frame and, between frames, by the cursor thread straight
// onto the primary. Two 64 x 64 buffers keep what lies under it: the old
// area holds the background under the cursor now shown, the new area is
// where a move composes the next picture before it reaches the screen.
//
// The cursor thread draws only from caches that the main thread built
// (SetCursorImage, and every present that draws the cursor): when they are
// missing it records the position and leaves the drawing to the next
// present, so the two threads never build or free the image's caches at the
// same time.
#include "display/DDInterface.h"

#include "display/surface/DDImage.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"

namespace Zest {

namespace {

Rect Moved(const Rect& r, plat::PointI by) { return Rect(r.mX + by.x, r.mY + by.y, r.mWidth, r.mHeight); }

} // namespace

bool DDInterface::SetCursorImage(Image* image)
{
    CritSectLock lock(mCritSect);
    if (mCursorImage == image)
        return false;
    mCursorImage = image;
    // The cursor buffers are surface images of the display's format; the
    // image is drawn onto them from its display-format caches.
    auto* memory = dynamic_cast<MemoryImage*>(image);
    auto* surfaceImage = dynamic_cast<DDImage*>(image);
    bool copiedBySurface = surfaceImage != nullptr && surfaceImage->mSurface && !surfaceImage->mHasAlpha;
    if (memory != nullptr && !copiedBySurface && mRGBBits != 0) {
        memory->UpdateAlphaFlags();
        memory->GetNativeAlphaData(this);
        memory->GetRLAlphaData();
        if (memory->mIsVolatile)
            memory->GetBits();
    }
    return true;
}

bool DDInterface::CursorDrawsFromCaches() const
{
    auto* memory = dynamic_cast<MemoryImage*>(mCursorImage);
    if (memory == nullptr)
        return true;  // no cursor, or an image that draws nothing
    auto* surfaceImage = dynamic_cast<DDImage*>(memory);
    if (surfaceImage != nullptr && surfaceImage->mSurface && !surfaceImage->mHasAlpha)
        return true;  // copied surface to surface
    bool flagsCurrent = !memory->mBitsChanged || memory->mForcedMode;
    bool pixels = memory->mBits != nullptr || (memory->mColorTable != nullptr && memory->mColorIndices != nullptr);
    return flagsCurrent && memory->mNativeAlphaData != nullptr && memory->mRLAlphaData != nullptr &&
           (!memory->mIsVolatile || pixels);
}

void DDInterface::MoveCursor(int x, int y)
{
    mNextCursorX = x;
    mNextCursorY = y;
    // The cursor thread must not queue behind a frame being presented.
    if (mPresenting)
        return;
    CritSectLock lock(mCritSect);
    if (!CursorDrawsFromCaches())
        return;
    if (mCursorShown) {
        MoveCursorOnScreen(mPrimarySurface.get(), x, y);
    } else {
        mCursorX = x;
        mCursorY = y;
        DrawCursor(mPrimarySurface.get(), true);
    }
}

Rect DDInterface::CursorArea(int32_t x, int32_t y) const
{
    return Rect(x - mCursorWidth / 2, y - mCursorHeight / 2, mCursorWidth, mCursorHeight);
}

plat::PointI DDInterface::CursorOrigin(bool screenCoordinates) const
{
    if (!screenCoordinates || mWindow == nullptr)
        return plat::PointI{0, 0};
    return plat::GetWindowSystem().ClientToScreen(mWindow, plat::PointI{0, 0});
}

// The cursor image centred in the area whose top-left corner is (x, y) on
// the target; an image of several rows steps through them, 0.3 of a row per
// drawing.
void DDInterface::DrawCursorImage(Image* target, int32_t x, int32_t y)
{
    Image* image = mCursorImage;
    if (image == nullptr || target == nullptr)
        return;
    Graphics g(target);
    int32_t left = x + (mCursorWidth - image->GetWidth()) / 2;
    int32_t top = y + (mCursorHeight - image->GetCelHeight()) / 2;
    if (image->mNumRows > 1) {
        mCursorFrame += 0.3f;
        if (static_cast<int32_t>(mCursorFrame) >= image->mNumRows)
            mCursorFrame = 0.0f;
        g.DrawImageCel(image, left, top, static_cast<int32_t>(mCursorFrame));
    } else {
        g.DrawImage(image, left, top);
    }
}

// Copies what lies under the area from the surface into the buffer. The
// visible part is the area inside the presentation rectangle; when the
// surface refuses it (a window partly off the screen), that part is cut to
// the primary's own rectangle too and tried once more. Nothing outside the
// presentation rectangle is ever saved, so nothing is drawn there: the bars
// beside a pillar-boxed picture are redrawn by no frame, and an arrow left
// in them would stay for good. False when no part of the area is on the
// picture. visible is set in the surface's coordinates, offset in the area's.
bool DDInterface::SaveUnderCursor(plat::Surface* buffer, plat::Surface* surface, const Rect& area,
                                  bool screenCoordinates, plat::RectI& visible, plat::RectI& offset)
{
    plat::PointI origin = CursorOrigin(screenCoordinates);
    Rect shown = mPresentationRect.Intersection(area);
    if (shown.mWidth <= 0 || shown.mHeight <= 0)
        return false;
    offset = ToRectI(Rect(shown.mX - area.mX, shown.mY - area.mY, shown.mWidth, shown.mHeight));
    visible = ToRectI(Moved(shown, origin));
    if (buffer->Blt(&offset, surface, &visible, plat::DDBLT_WAIT_, nullptr) >= 0)
        return true;

    plat::SurfaceDesc primary;
    primary.flags = plat::DDSD_HEIGHT_ | plat::DDSD_WIDTH_;
    mPrimarySurface->GetSurfaceDesc(primary);
    Rect onSurface = Moved(area, origin);
    Rect cut = Moved(shown, origin).Intersection(Rect(0, 0, primary.width, primary.height));
    if (cut.mWidth <= 0 || cut.mHeight <= 0)
        return false;
    offset = ToRectI(Rect(cut.mX - onSurface.mX, cut.mY - onSurface.mY, cut.mWidth, cut.mHeight));
    visible = ToRectI(cut);
    return buffer->Blt(&offset, surface, &visible, plat::DDBLT_WAIT_, nullptr) >= 0;
}

void DDInterface::DrawCursor(plat::Surface* surface, bool screenCoordinates)
{
    if (mCursorImage == nullptr || !mPrimarySurface || surface == nullptr || mOldCursorAreaImage == nullptr) {
        mCursorShown = false;
        return;
    }
    Rect area = CursorArea(mCursorX, mCursorY);
    plat::RectI visible;
    plat::RectI offset;
    mCursorShown = SaveUnderCursor(mOldCursorArea.get(), surface, area, screenCoordinates, visible, offset);
    // What could not be saved could not be restored either.
    if (!mCursorShown)
        return;

    if (surface == mDrawSurface.get() && !mIs3D && mScreenImage != nullptr) {
        DrawCursorImage(mScreenImage, area.mX, area.mY);
        return;
    }
    // Composed in the new buffer from the saved background, then copied up.
    mNewCursorArea->Blt(&offset, mOldCursorArea.get(), &offset, plat::DDBLT_WAIT_, nullptr);
    DrawCursorImage(mNewCursorAreaImage, 0, 0);
    surface->Blt(&visible, mNewCursorArea.get(), &offset, plat::DDBLT_WAIT_, nullptr);
}

void DDInterface::RestoreCursorArea(plat::Surface* surface)
{
    if (mCursorShown && mPrimarySurface && surface != nullptr) {
        Rect area = CursorArea(mCursorX, mCursorY);
        Rect part = area.Intersection(Rect(0, 0, mDrawWidth, mDrawHeight));
        plat::RectI to = ToRectI(part);
        plat::RectI from = ToRectI(Rect(part.mX - area.mX, part.mY - area.mY, part.mWidth, part.mHeight));
        surface->Blt(&to, mOldCursorArea.get(), &from, plat::DDBLT_WAIT_, nullptr);
    }
    mCursorShown = false;
}

void DDInterface::MoveCursorOnScreen(plat::Surface* surface, int x, int y)
{
    if (mCursorImage == nullptr || !mPrimarySurface || surface == nullptr || mOldCursorAreaImage == nullptr) {
        mCursorShown = false;
        return;
    }
    const int32_t oldX = mCursorX;
    const int32_t oldY = mCursorY;
    Rect oldArea = CursorArea(oldX, oldY);
    plat::PointI origin = CursorOrigin(true);
    Rect oldShown = mPresentationRect.Intersection(oldArea);
    plat::RectI oldScreen = ToRectI(Moved(oldShown, origin));
    plat::RectI oldOffset =
        ToRectI(Rect(oldShown.mX - oldArea.mX, oldShown.mY - oldArea.mY, oldShown.mWidth, oldShown.mHeight));

    plat::RectI newScreen;
    plat::RectI newOffset;
    bool saved = SaveUnderCursor(mNewCursorArea.get(), surface, CursorArea(x, y), true, newScreen, newOffset);

    // Where the two areas overlap, the new buffer caught the old cursor: the
    // old buffer has the true background there, and the old place is
    // restored already showing the new cursor.
    const int32_t dx = x - oldX;
    const int32_t dy = y - oldY;
    Rect overlap = Rect(dx, dy, mCursorWidth, mCursorHeight).Intersection(Rect(0, 0, mCursorWidth, mCursorHeight));
    if (saved && overlap.mWidth > 0 && overlap.mHeight > 0) {
        plat::RectI from = ToRectI(overlap);
        plat::RectI to = ToRectI(Rect(overlap.mX - dx, overlap.mY - dy, overlap.mWidth, overlap.mHeight));
        mNewCursorArea->Blt(&to, mOldCursorArea.get(), &from, plat::DDBLT_WAIT_, nullptr);
        DrawCursorImage(mOldCursorAreaImage, dx, dy);
    }
    surface->Blt(&oldScreen, mOldCursorArea.get(), &oldOffset, plat::DDBLT_WAIT_, nullptr);
    mCursorX = x;
    mCursorY = y;
    if (!saved) {
        // Nothing of the new place could be kept: the cursor is drawn afresh
        // on the next move.
        mCursorShown = false;
        return;
    }
    plat::RectI whole{0, 0, mCursorWidth, mCursorHeight};
    mOldCursorArea->Blt(&whole, mNewCursorArea.get(), &whole, plat::DDBLT_WAIT_, nullptr);
    DrawCursorImage(mNewCursorAreaImage, 0, 0);
    surface->Blt(&newScreen, mNewCursorArea.get(), &newOffset, plat::DDBLT_WAIT_, nullptr);
}

} // namespace Zest
