/*
 * Turns drawing calls made in local coordinates into calls on a destination Image, which does the
 * pixel work. A typical image draw checks the source rectangle, adds the translation, and then
 * either cuts the piece against the clip here or hands the clip on for the destination to apply.
 * The clip is kept in destination coordinates, so a later translation does not move it. Cel,
 * nine-slice and transform draws work out rectangles and pass them to the basic image draws. State
 * can be saved on a stack or branched off by copying the object.
 */
#include "media/images/Graphics.h"

#include <cmath>
#include <utility>

#include "display/surface/DDImage.h"
#include "media/fonts/Font.h"

namespace Zest {

namespace {

Image sNullImage;
D3DDrawTargetTest sD3DDrawTargetTest = nullptr;

// Rounds towards zero: 7.75 gives 7 and -2.5 gives -2. The value must fit an int32_t, because the
// cast is undefined outside that range.
int32_t Trunc(double value)
{
    return static_cast<int32_t>(value);
}

// Source rectangles are checked whole: a negative origin or size reads
// outside the image as surely as an end past it.
bool SourceInside(const Image* image, const Rect& src)
{
    if (src.mX < 0 || src.mY < 0 || src.mWidth < 0 || src.mHeight < 0)
        return false;
    // The sums are 64-bit because an origin near INT32_MAX plus a width would overflow 32 bits. A
    // rectangle of zero size passes; callers that care test for it themselves.
    return static_cast<int64_t>(src.mX) + src.mWidth <= image->GetWidth() &&
           static_cast<int64_t>(src.mY) + src.mHeight <= image->GetHeight();
}

Rect WholeImage(const Image* image)
{
    return Rect(0, 0, image->GetWidth(), image->GetHeight());
}

} // namespace

// Stands in for a null destination in the Graphics constructor, so the draws can use mDestImage
// without testing it.
Image* const gNullImage = &sNullImage;
// The context that DrawColoredQuad and DrawColoredQuadDual draw through. Nothing here sets or
// deletes it, and while it is null both draw nothing.
Graphics* gLevelGraphics = nullptr;

void SetD3DDrawTargetTest(D3DDrawTargetTest test)
{
    sD3DDrawTargetTest = test;
}

// An installed test has the final word, even for a DDImage. Without one, only a DDImage can answer
// true, and null is answered before either is asked.
bool IsD3DDrawTarget(Image* image)
{
    if (image == nullptr)
        return false;
    if (sD3DDrawTargetTest != nullptr)
        return sD3DDrawTargetTest(image);
    auto* surfaceImage = dynamic_cast<DDImage*>(image);
    return surfaceImage != nullptr && surfaceImage->IsD3DDrawTarget();
}

// The caller owns the returned object and must delete it. It keeps a plain pointer to this image,
// so the image has to outlive it.
Graphics* Image::CreateGraphics()
{
    return new Graphics(this);
}

// --- state -------------------------------------------------------------------

void GraphicsState::CopyFrom(const GraphicsState& other)
{
    *this = other;
}

Graphics::Graphics(Image* dest)
{
    mDestImage = dest != nullptr ? dest : gNullImage;
    mClipRect = WholeImage(mDestImage);
    mIs3D = IsD3DDrawTarget(mDestImage);
}

// Only the GraphicsState part is taken over, through CopyFrom. A copy can then change its clip or
// translation without touching the original, which the nine-slice drawing relies on.
Graphics::Graphics(const Graphics& other) : GraphicsState()
{
    CopyFrom(other);
}

Graphics::~Graphics() = default;

Graphics* Graphics::CreateCopy() const
{
    return new Graphics(*this);
}

void Graphics::PushState()
{
    mStateStack.push_back(*this);
}

void Graphics::PopState()
{
    if (mStateStack.empty())
        return;
    // Copy before popping: back() refers into the vector and dangles once the entry is gone. A pop
    // without a matching push leaves the state as it is.
    CopyFrom(mStateStack.back());
    mStateStack.pop_back();
}

int32_t Graphics::TransX(int32_t x) const
{
    // The sum is made in double, which holds every int32_t exactly, while a float starts losing
    // whole numbers above 2^24. Truncation comes after the addition, so a translation of 10.75 and
    // an x of -3 give 7.
    return Trunc(static_cast<double>(mTransX) + x);
}

int32_t Graphics::TransY(int32_t y) const
{
    return Trunc(static_cast<double>(mTransY) + y);
}

void Graphics::Translate(int32_t dx, int32_t dy)
{
    mTransX += static_cast<float>(dx);
    mTransY += static_cast<float>(dy);
}

// Can only narrow the clip. With a translation of 10 and a clip spanning 0 to 30, a request for x
// 5 and width 20 becomes 15 to 35 and is cut to 15 to 30. To widen the clip again, use
// ClearClipRect or pop a state pushed earlier.
void Graphics::ClipRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    mClipRect = Rect(TransX(x), TransY(y), width, height).Intersection(mClipRect);
}

// Goes back to the whole destination rather than to the previous clip, so limits set by an outer
// caller are lost too unless the state was pushed first.
void Graphics::ClearClipRect()
{
    mClipRect = WholeImage(mDestImage);
}

// --- shapes and text -----------------------------------------------------------

void Graphics::FillRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (mColor.mAlpha == 0)
        return;
    // Handed on even when empty: the destination decides what that means.
    Rect rect = Rect(TransX(x), TransY(y), width, height).Intersection(mClipRect);
    mDestImage->FillRect(rect, mColor, mDrawMode);
}

void Graphics::DrawRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (mColor.mAlpha == 0)
        return;
    int32_t left = TransX(x);
    int32_t top = TransY(y);
    // An outline covers one pixel more than its size each way: width 4 at x 10 touches columns 10
    // to 14. The box has that full extent, and only when it lies wholly inside the clip may the
    // destination draw the outline by itself, as that call carries no clip.
    Rect box(left, top, width + 1, height + 1);
    if (box.Intersection(mClipRect) == box) {
        mDestImage->DrawRect(Rect(left, top, width, height), mColor, mDrawMode);
        return;
    }
    FillRect(x, y, width + 1, 1);
    FillRect(x, y + height, width + 1, 1);
    // The sides start one row down and are two pixels shorter than the full box, so the corners
    // belong to the horizontal strips. Drawing them twice would show with a translucent or
    // additive colour.
    FillRect(x, y + 1, 1, height - 1);
    FillRect(x + width, y + 1, 1, height - 1);
}

void Graphics::DrawRect(const Rect& rect)
{
    DrawRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Graphics::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // The ends stay in double, so a fractional translation still affects the slope and the
    // clipping.
    double ax = static_cast<double>(mTransX) + x0;
    double ay = static_cast<double>(mTransY) + y0;
    double bx = static_cast<double>(mTransX) + x1;
    double by = static_cast<double>(mTransY) + y1;
    if (ClipLine(ax, ay, bx, by))
        mDestImage->DrawLine(ax, ay, bx, by, mColor, mDrawMode);
}

// Trims the line to the clip in place and returns false when nothing is left. The ends may come
// back swapped, as they are ordered by x for the first half and by y for the second. The vertical
// tests work on ends already trimmed horizontally, which is how a line passing outside a corner
// gets rejected.
bool Graphics::ClipLine(double& x0, double& y0, double& x1, double& y1)
{
    double left = mClipRect.mX;
    double top = mClipRect.mY;
    double right = static_cast<double>(mClipRect.mX) + mClipRect.mWidth;
    double bottom = static_cast<double>(mClipRect.mY) + mClipRect.mHeight;

    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (x0 < left) {
        if (x1 < left)
            return false;
        // Here x0 < left <= x1, so the divisor cannot be zero; a vertical line left of the clip
        // has already returned. With left at 0, the line (-10,0)-(10,20) has slope 1 and now
        // starts at (0,10).
        y0 += (y1 - y0) / (x1 - x0) * (left - x0);
        x0 = left;
    }
    if (x1 >= right) {
        if (x0 >= right)
            return false;
        // The right edge is exclusive, so the end moves to the last column inside. With right at
        // 100, the line (90,0)-(110,20) ends at x 99 and y 20 + 1 * (99 - 110) = 9. The bottom
        // edge is handled the same way.
        y1 += (y1 - y0) / (x1 - x0) * ((right - 1) - x1);
        x1 = right - 1;
    }

    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y0 < top) {
        if (y1 < top)
            return false;
        x0 += (x1 - x0) / (y1 - y0) * (top - y0);
        y0 = top;
    }
    if (y1 >= bottom) {
        if (y0 >= bottom)
            return false;
        x1 += (x1 - x0) / (y1 - y0) * ((bottom - 1) - y1);
        y1 = bottom - 1;
    }
    return true;
}

void Graphics::DrawString(const std::string& text, int32_t x, int32_t y)
{
    // The position goes on untranslated together with this context, while the clip is already in
    // destination coordinates. Without a font nothing is drawn.
    if (mFont != nullptr)
        mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

// --- images ----------------------------------------------------------------------

void Graphics::DrawImage(Image* image, int32_t x, int32_t y)
{
    // The overload with a source rectangle holds the scaling code, so a scaled draw goes there
    // with the whole image as its source.
    if (mScaleX != 1.0f || mScaleY != 1.0f) {
        DrawImage(image, x, y, WholeImage(image));
        return;
    }
    int32_t left = TransX(x);
    int32_t top = TransY(y);
    Rect dest = Rect(left, top, image->GetWidth(), image->GetHeight()).Intersection(mClipRect);
    if (dest.mWidth < 1 || dest.mHeight < 1)
        return;
    // The source moves by as much as the clip cut off the left and top. A 20-pixel-wide image at
    // -4 with a clip starting at 0 is drawn at 0 from source column 4, 16 pixels wide.
    Rect src(dest.mX - left, dest.mY - top, dest.mWidth, dest.mHeight);
    mDestImage->Blt(image, dest.mX, dest.mY, src, GetImageColor(), mDrawMode);
}

void Graphics::DrawImage(Image* image, int32_t x, int32_t y, const Rect& srcRect)
{
    if (!SourceInside(image, srcRect))
        return;
    int32_t left = TransX(x);
    int32_t top = TransY(y);

    if (mScaleX != 1.0f || mScaleY != 1.0f) {
        // Scales about the scale origin, which is in destination coordinates because the
        // translation is already in left and top. With origin 100 and scale 2, a left of 110
        // becomes 120. Positions round down and sizes round up, so with a whole-number origin
        // adjoining pieces may overlap by a pixel but leave no gap between them: a width of 15 at
        // 1.5 becomes 23.
        Rect dest(Trunc(std::floor((static_cast<float>(left) - mScaleOrigX) * mScaleX) + mScaleOrigX),
                  Trunc(std::floor((static_cast<float>(top) - mScaleOrigY) * mScaleY) + mScaleOrigY),
                  Trunc(std::ceil(static_cast<float>(srcRect.mWidth) * mScaleX)),
                  Trunc(std::ceil(static_cast<float>(srcRect.mHeight) * mScaleY)));
        mDestImage->StretchBlt(image, dest, srcRect, mClipRect, GetImageColor(), mDrawMode, mUnfilteredStretch);
        return;
    }

    Rect dest = Rect(left, top, srcRect.mWidth, srcRect.mHeight).Intersection(mClipRect);
    if (dest.mWidth < 1 || dest.mHeight < 1)
        return;
    Rect src(srcRect.mX + dest.mX - left, srcRect.mY + dest.mY - top, dest.mWidth, dest.mHeight);
    mDestImage->Blt(image, dest.mX, dest.mY, src, GetImageColor(), mDrawMode);
}

void Graphics::DrawImageF(Image* image, float x, float y)
{
    DrawImageF(image, x, y, WholeImage(image));
}

void Graphics::DrawImageF(Image* image, float x, float y, const Rect& srcRect)
{
    if (!SourceInside(image, srcRect))
        return;
    // The position stays fractional, so the clip is handed to the destination instead of being cut
    // to whole pixels here. The context's scale does not apply to this draw.
    mDestImage->BltF(image, mTransX + x, mTransY + y, srcRect, mClipRect, GetImageColor(), mDrawMode);
}

void Graphics::DrawImageMirror(Image* image, int32_t x, int32_t y, const Rect& srcRect)
{
    if (!SourceInside(image, srcRect))
        return;
    int32_t left = TransX(x);
    int32_t top = TransY(y);
    // Take a 10-pixel-wide source starting at column 0, drawn at -3 with a clip from 0. The
    // destination keeps 7 pixels, and the source column becomes 0 + 10 - 3 - 0 - 7 = 0. Columns 7
    // to 9, which would have landed left of the clip, are the ones dropped.
    Rect dest = Rect(left, top, srcRect.mWidth, srcRect.mHeight).Intersection(mClipRect);
    if (dest.mWidth < 1 || dest.mHeight < 1)
        return;
    // What the clip cuts on the left of the destination comes off the right
    // of the source.
    Rect src(srcRect.mX + srcRect.mWidth + left - dest.mX - dest.mWidth, srcRect.mY + dest.mY - top, dest.mWidth,
             dest.mHeight);
    mDestImage->BltMirror(image, dest.mX, dest.mY, src, GetImageColor(), mDrawMode);
}

void Graphics::DrawImageStretched(Image* image, const Rect& destRect, const Rect& srcRect)
{
    if (!SourceInside(image, srcRect))
        return;
    // Only the position is translated. The clip goes along uncut, because trimming a stretched
    // destination here could call for a source edge between two pixels, which an integer Rect
    // cannot hold.
    Rect dest(TransX(destRect.mX), TransY(destRect.mY), destRect.mWidth, destRect.mHeight);
    mDestImage->StretchBlt(image, dest, srcRect, mClipRect, GetImageColor(), mDrawMode, mUnfilteredStretch);
}

void Graphics::DrawImageStretchedMirror(Image* image, const Rect& destRect, const Rect& srcRect, bool mirror)
{
    if (!mirror) {
        DrawImageStretched(image, destRect, srcRect);
        return;
    }
    if (!SourceInside(image, srcRect))
        return;
    Rect dest(TransX(destRect.mX), TransY(destRect.mY), destRect.mWidth, destRect.mHeight);
    mDestImage->StretchBltMirror(image, dest, srcRect, mClipRect, GetImageColor(), mDrawMode, mUnfilteredStretch);
}

void Graphics::DrawImageRotated(Image* image, int32_t x, int32_t y, double angle, int32_t centerX, int32_t centerY,
                                const Rect* srcRect)
{
    DrawImageRotatedF(image, static_cast<float>(x), static_cast<float>(y), angle, static_cast<float>(centerX),
                      static_cast<float>(centerY), srcRect);
}

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                                 const Rect* srcRect)
{
    // A null source rectangle means the whole image. The centre is passed on untranslated, since
    // it is measured within the source piece and not on the destination.
    Rect src = srcRect != nullptr ? *srcRect : WholeImage(image);
    if (!SourceInside(image, src))
        return;
    mDestImage->BltRotated(image, mTransX + x, mTransY + y, src, mClipRect, GetImageColor(), mDrawMode, angle,
                           centerX, centerY);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix3& matrix, float x, float y)
{
    DrawImageMatrix(image, matrix, WholeImage(image), x, y);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x, float y)
{
    if (!SourceInside(image, srcRect))
        return;
    mDestImage->BltTransformed(image, mTransX + x, mTransY + y, matrix, mClipRect, GetImageColor(), mDrawMode,
                               srcRect, mBilinear);
}

void Graphics::DrawImageTransform(Image* image, Transform& transform, float x, float y)
{
    DrawImageTransformCore(WholeImage(image), transform, image, x, y, false);
}

void Graphics::DrawImageTransform(Image* image, Transform& transform, const Rect& srcRect, float x, float y)
{
    DrawImageTransformCore(srcRect, transform, image, x, y, false);
}

void Graphics::DrawImageTransformF(Image* image, Transform& transform, float x, float y)
{
    DrawImageTransformCore(WholeImage(image), transform, image, x, y, true);
}

void Graphics::DrawImageTransformF(Image* image, Transform& transform, const Rect& srcRect, float x, float y)
{
    DrawImageTransformCore(srcRect, transform, image, x, y, true);
}

// Draws the source centred on (x, y), choosing the simplest draw that can express the transform.
// The matrix serves complex transforms, and also every float-form draw onto a 3-D target. The
// remaining branches handle rotation, a pure horizontal flip, scaling, and plain translation,
// tested in that order.
void Graphics::DrawImageTransformCore(const Rect& srcRect, Transform& t, Image* image, float x, float y,
                                      bool floatForm)
{
    float hw = static_cast<float>(srcRect.mWidth) * 0.5f;
    float hh = static_cast<float>(srcRect.mHeight) * 0.5f;

    if (t.mComplex || (floatForm && IsD3DDrawTarget(mDestImage))) {
        DrawImageMatrix(image, t.GetMatrix(), srcRect, x, y);
    } else if (t.mRotated) {
        // The translation made before the rotation moves the pivot within the image. For a width
        // of 32 and mTransX of 4, the pivot is at 16 - 4 = 12, and with x 100 the left edge goes
        // to 88.5, which puts the pivot back at x apart from the half pixel.
        float cx = hw - t.mTransX;
        float cy = hh - t.mTransY;
        float px = x + t.mPostTransX - cx + 0.5f;
        float py = y + t.mPostTransY - cy + 0.5f;
        if (floatForm)
            DrawImageRotatedF(image, px, py, t.mAngle, cx, cy, &srcRect);
        else
            DrawImageRotated(image, Trunc(px), Trunc(py), t.mAngle, Trunc(cx), Trunc(cy), &srcRect);
    } else if (t.mScaled && t.mScaleX == -1.0f && t.mScaleY == 1.0f) {
        // A flip at original size needs no stretching, so it is drawn pixel for pixel.
        DrawImageMirror(image, Trunc(x + t.mTransX + t.mPostTransX - hw + 0.5f),
                        Trunc(y + t.mTransY + t.mPostTransY - hh + 0.5f), srcRect);
    } else if (t.mScaled) {
        // Any negative horizontal scale is a flip of the positive one, so the
        // destination keeps a positive width.
        float sw = std::fabs(t.mScaleX) * hw;
        float sh = t.mScaleY * hh;
        // sw and sh are half the scaled size. A 32-pixel-wide source at a horizontal scale of -2
        // has sw 32, so at x 100 it covers 68 to 132 and is drawn mirrored.
        Rect dest(Trunc(x + t.mPostTransX - sw), Trunc(y + t.mPostTransY - sh), Trunc(2 * sw), Trunc(2 * sh));
        DrawImageStretchedMirror(image, dest, srcRect, t.mScaleX < 0);
    } else {
        // The added half turns the later truncation into rounding to the nearest pixel for
        // positive positions. A 33-pixel-wide source at x 100 gives 100 - 16.5 + 0.5 = 84. The
        // float form passes the half on as it is.
        float px = x + t.mTransX + t.mPostTransX - hw + 0.5f;
        float py = y + t.mTransY + t.mPostTransY - hh + 0.5f;
        if (floatForm)
            DrawImageF(image, px, py, srcRect);
        else
            DrawImage(image, Trunc(px), Trunc(py), srcRect);
    }
}

// --- cels ------------------------------------------------------------------------

void Graphics::DrawImageCel(Image* image, int32_t x, int32_t y, int32_t cel)
{
    // Guards the division and remainder below against an image with no columns.
    if (image->mNumCols < 1)
        return;
    // Cels count along each row first: with 4 columns, cel 7 is column 3 of row 1. A negative cel
    // gives a negative column or row, and one past the end gives too high a row, so the overload's
    // range check drops both.
    DrawImageCel(image, x, y, cel % image->mNumCols, cel / image->mNumCols);
}

void Graphics::DrawImageCel(Image* image, int32_t x, int32_t y, int32_t column, int32_t row)
{
    if (column < 0 || row < 0 || column >= image->mNumCols || row >= image->mNumRows)
        return;
    int32_t w = image->GetCelWidth();
    int32_t h = image->GetCelHeight();
    DrawImage(image, x, y, Rect(column * w, row * h, w, h));
}

void Graphics::DrawImageCel(Image* image, const Rect& destRect, int32_t cel)
{
    if (image->mNumCols < 1)
        return;
    DrawImageCel(image, destRect, cel % image->mNumCols, cel / image->mNumCols);
}

void Graphics::DrawImageCel(Image* image, const Rect& destRect, int32_t column, int32_t row)
{
    if (column < 0 || row < 0 || column >= image->mNumCols || row >= image->mNumRows)
        return;
    int32_t w = image->GetCelWidth();
    int32_t h = image->GetCelHeight();
    DrawImageStretched(image, destRect, Rect(column * w, row * h, w, h));
}

// The float cel draws take only a row and use the first column, so they suit images whose cels are
// stacked in a single column.
void Graphics::DrawImageCelF(Image* image, float x, float y, int32_t row)
{
    if (row < 0 || row >= image->mNumRows || image->mNumCols <= 0)
        return;
    int32_t h = image->GetCelHeight();
    DrawImageF(image, x, y, Rect(0, row * h, image->GetCelWidth(), h));
}

void Graphics::DrawImageCelRotatedF(Image* image, float x, float y, int32_t row, double angle, int32_t centerX,
                                    int32_t centerY)
{
    if (row < 0 || row >= image->mNumRows || image->mNumCols <= 0)
        return;
    int32_t h = image->GetCelHeight();
    Rect src(0, row * h, image->GetCelWidth(), h);
    DrawImageRotatedF(image, x, y, angle, static_cast<float>(centerX), static_cast<float>(centerY), &src);
}

void Graphics::DrawImageCelTransformF(Image* image, Transform& transform, float x, float y, int32_t row)
{
    if (row < 0 || row >= image->mNumRows || image->mNumCols <= 0)
        return;
    int32_t h = image->GetCelHeight();
    DrawImageTransformF(image, transform, Rect(0, row * h, image->GetCelWidth(), h), x, y);
}

// --- nine-slice ------------------------------------------------------------------

void Graphics::DrawImageNineSlice(Image* image, const Rect& destRect)
{
    DrawImageNineSlice(image, destRect, WholeImage(image));
}

void Graphics::DrawImageNineSlice(Image* image, const Rect& d, const Rect& s)
{
    if (s.mWidth <= 0 || s.mHeight <= 0)
        return;
    // Corners take a third of the source, rounded down, and the middle takes the rest. A width of
    // 10 splits into 3, 4 and 3. For any positive width the middle is at least 1, so the divisions
    // by mw and mh below are sound.
    int32_t cw = s.mWidth / 3;
    int32_t ch = s.mHeight / 3;
    int32_t mw = s.mWidth - 2 * cw;
    int32_t mh = s.mHeight - 2 * ch;

    DrawImage(image, d.mX, d.mY, Rect(s.mX, s.mY, cw, ch));
    DrawImage(image, d.mX + d.mWidth - cw, d.mY, Rect(s.mX + cw + mw, s.mY, cw, ch));
    DrawImage(image, d.mX, d.mY + d.mHeight - ch, Rect(s.mX, s.mY + ch + mh, cw, ch));
    DrawImage(image, d.mX + d.mWidth - cw, d.mY + d.mHeight - ch, Rect(s.mX + cw + mw, s.mY + ch + mh, cw, ch));

    // Rounds up so that the tiles fill the whole gap. With 3, 4 and 3 and a destination width of
    // 20, the gap is 14 and (14 + 3) / 4 = 4 tiles cover 16; the clip cuts off the extra 2. If the
    // corners leave no gap, the count is zero or negative and the loops do not run.
    int32_t across = (d.mWidth - 2 * cw + mw - 1) / mw;
    int32_t down = (d.mHeight - 2 * ch + mh - 1) / mh;

    // Each group of tiles is drawn through its own copy, whose narrower clip keeps the last tile
    // off the corners and borders. This context's clip stays unchanged.
    Graphics edges(*this);
    edges.ClipRect(d.mX + cw, d.mY, d.mWidth - 2 * cw, d.mHeight);
    for (int32_t i = 0; i < across; ++i) {
        edges.DrawImage(image, d.mX + cw + i * mw, d.mY, Rect(s.mX + cw, s.mY, mw, ch));
        edges.DrawImage(image, d.mX + cw + i * mw, d.mY + d.mHeight - ch, Rect(s.mX + cw, s.mY + ch + mh, mw, ch));
    }

    Graphics sides(*this);
    sides.ClipRect(d.mX, d.mY + ch, d.mWidth, d.mHeight - 2 * ch);
    for (int32_t j = 0; j < down; ++j) {
        sides.DrawImage(image, d.mX, d.mY + ch + j * mh, Rect(s.mX, s.mY + ch, cw, mh));
        sides.DrawImage(image, d.mX + d.mWidth - cw, d.mY + ch + j * mh, Rect(s.mX + cw + mw, s.mY + ch, cw, mh));
    }

    Graphics centre(*this);
    centre.ClipRect(d.mX + cw, d.mY + ch, d.mWidth - 2 * cw, d.mHeight - 2 * ch);
    for (int32_t j = 0; j < down; ++j) {
        for (int32_t i = 0; i < across; ++i)
            centre.DrawImage(image, d.mX + cw + i * mw, d.mY + ch + j * mh, Rect(s.mX + cw, s.mY + ch, mw, mh));
    }
}

// --- triangles and textures ------------------------------------------------------

void Graphics::DrawTexturedTriangles(Image* image, const TriVertex* triangles, int32_t triangleCount)
{
    // The vertices go on untranslated, with the translation and the clip as separate arguments for
    // the destination to apply.
    mDestImage->BltTriangles(image, triangles, triangleCount, mClipRect, GetImageColor(), mDrawMode, mTransX,
                             mTransY, mBilinear);
}

void Graphics::DrawImageDualTexture(Image* image, int32_t x, int32_t y, Image* second, float left2, float top2,
                                    float right2, float bottom2)
{
    int32_t left = TransX(x);
    int32_t top = TransY(y);
    Rect dest = Rect(left, top, image->GetWidth(), image->GetHeight()).Intersection(mClipRect);
    if (dest.mWidth < 1 || dest.mHeight < 1)
        return;
    Rect src(dest.mX - left, dest.mY - top, dest.mWidth, dest.mHeight);
    // Only the source rectangle reflects the clip. The full size of the first image and the
    // texture range of the second are passed uncut.
    mDestImage->BltDualTexture(image, static_cast<float>(dest.mX), static_cast<float>(dest.mY),
                               static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight()), src,
                               GetImageColor(), mDrawMode, second, left2, top2, right2, bottom2, 0);
}

void Graphics::DrawImageStretchedUV(Image* image, float x, float y, float width, float height, float left, float top,
                                    float right, float bottom)
{
    float dx = mTransX + x;
    float dy = mTransY + y;
    RectF clip(static_cast<float>(mClipRect.mX), static_cast<float>(mClipRect.mY),
               static_cast<float>(mClipRect.mWidth), static_cast<float>(mClipRect.mHeight));
    RectF visible = RectF(dx, dy, width, height).Intersection(clip);
    // Drops pieces no more than a tenth of a pixel wide or high before anything is divided by the
    // size. Written as a negated test, it also drops NaN, for which every comparison is false.
    if (!(visible.mWidth > 0.1f && visible.mHeight > 0.1f))
        return;
    // The texture range follows the part that stays visible.
    float l = left + (right - left) * (visible.mX - dx) / width;
    // For a width of 100 at -25 and a clip from 0, the visible part is 0 to 75. A texture range of
    // 0 to 1 then becomes 25 / 100 = 0.25 on the left and (0 + 75 + 25) / 100 = 1 on the right.
    float r = left + (right - left) * (visible.mX + visible.mWidth - dx) / width;
    float t = top + (bottom - top) * (visible.mY - dy) / height;
    float b = top + (bottom - top) * (visible.mY + visible.mHeight - dy) / height;
    mDestImage->StretchBltUV(image, visible.mX, visible.mY, visible.mWidth, visible.mHeight, GetImageColor(),
                             mDrawMode, mBilinear, l, t, r, b);
}

// Takes clip, translation, colour and draw mode from gLevelGraphics rather than from the caller.
// The array must hold two whole triangles, as the count is fixed at 2.
void DrawColoredQuad(Image* image, const ColoredTriVertex* vertices)
{
    Graphics* g = gLevelGraphics;
    if (g == nullptr)
        return;
    g->mDestImage->BltColoredTriangles(image, vertices, 2, g->mClipRect, g->GetImageColor(), g->mDrawMode,
                                       g->mTransX, g->mTransY, g->mBilinear);
}

// Works as DrawColoredQuad does, with the second image and the flag passed through untouched.
void DrawColoredQuadDual(Image* image, const DualTriVertex* vertices, Image* second, int32_t flag)
{
    Graphics* g = gLevelGraphics;
    if (g == nullptr)
        return;
    g->mDestImage->BltColoredTrianglesDual(image, vertices, 2, g->mClipRect, g->GetImageColor(), g->mDrawMode,
                                           g->mTransX, g->mTransY, g->mBilinear, second, flag);
}

} // namespace Zest
