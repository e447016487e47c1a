/*
 * Gives a drawable its base behaviour: DrawRect and FillSpans break their shapes into calls of the
 * virtual FillRect, so a derived image that overrides FillRect gets both, while the other drawing
 * calls have no effect until overridden. ImageAnim::Compute turns the delays and frame map set
 * beforehand into a frame count and a total time, and has to run again after any of them change.
 * Shared handles keep a count in the entry they point at, raising it on copy and lowering it in
 * Release, which sets a flag on the application when the count reaches zero.
 */
#include "media/images/Image.h"

#include "core/app/ZestAppBase.h"

namespace Zest {

// --- Image -------------------------------------------------------------------

Image::Image(const Image& other)
    : mWidth(other.mWidth), mHeight(other.mHeight), mNumRows(other.mNumRows), mNumCols(other.mNumCols)
{
    // The animation is copied, not the pointer, because each image deletes its own in the
    // destructor.
    if (other.mAnimInfo != nullptr)
        mAnimInfo = new ImageAnim(*other.mAnimInfo);
}

Image::~Image()
{
    delete mAnimInfo;
}

bool Image::FillPoly(const int32_t*, int32_t, const Rect*, const Color&, DrawMode, int32_t, int32_t)
{
    return false;
}

void Image::FillRect(const Rect&, const Color&, DrawMode) {}

void Image::DrawRect(const Rect& rect, const Color& color, DrawMode drawMode)
{
    // A rect at (0, 0) of 4 x 3 fills x 0 to 4 in rows 0 and 3, then rows 1 and 2 at x 0 and x 4.
    // No pixel is filled twice, so a translucent or additive colour stays even at the corners.
    FillRect(Rect(rect.mX, rect.mY, rect.mWidth + 1, 1), color, drawMode);
    FillRect(Rect(rect.mX, rect.mY + rect.mHeight, rect.mWidth + 1, 1), color, drawMode);
    FillRect(Rect(rect.mX, rect.mY + 1, 1, rect.mHeight - 1), color, drawMode);
    FillRect(Rect(rect.mX + rect.mWidth, rect.mY + 1, 1, rect.mHeight - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}
void Image::DrawLine(double, double, double, double, const Color&, DrawMode) {}
void Image::DrawLineAA(double, double, double, double, const Color&, DrawMode) {}

void Image::FillSpans(const Span* spans, int32_t count, const Color& color, DrawMode drawMode)
{
    // Span stores y before x, while Rect takes x first. A count of zero or less draws nothing.
    for (int32_t i = 0; i < count; ++i)
        FillRect(Rect(spans[i].mX, spans[i].mY, spans[i].mWidth, 1), color, drawMode);
}

void Image::FillSpansMasked(const Span*, int32_t, const Color&, DrawMode, const uint8_t*, int32_t, int32_t, int32_t,
                            int32_t)
{
}

void Image::Blt(Image*, int32_t, int32_t, const Rect&, const Color&, DrawMode) {}
void Image::BltF(Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode) {}
void Image::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode, double, float, float) {}
void Image::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, DrawMode, bool) {}
void Image::BltTransformed(Image*, float, float, const Matrix3&, const Rect&, const Color&, DrawMode, const Rect&,
                           bool)
{
}
void Image::BltTriangles(Image*, const TriVertex*, int32_t, const Rect&, const Color&, DrawMode, float, float, bool) {}
void Image::BltMirror(Image*, int32_t, int32_t, const Rect&, const Color&, DrawMode) {}
void Image::StretchBltMirror(Image*, const Rect&, const Rect&, const Rect&, const Color&, DrawMode, bool) {}
void Image::BltDualTexture(Image*, float, float, float, float, const Rect&, const Color&, DrawMode, Image*, float,
                           float, float, float, int32_t)
{
}
void Image::StretchBltUV(Image*, float, float, float, float, const Color&, DrawMode, bool, float, float, float, float)
{
}
void Image::BltColoredTriangles(Image*, const ColoredTriVertex*, int32_t, const Rect&, const Color&, DrawMode, float,
                                float, bool)
{
}
void Image::BltColoredTrianglesDual(Image*, const DualTriVertex*, int32_t, const Rect&, const Color&, DrawMode, float,
                                    float, bool, Image*, int32_t)
{
}

void Image::CopyCelGrid(Image* target) const
{
    // Copying onto itself must stop here, or the delete below would free the animation that is
    // about to be copied.
    if (target == nullptr || target == this)
        return;
    target->mNumRows = mNumRows;
    target->mNumCols = mNumCols;
    delete target->mAnimInfo;
    target->mAnimInfo = mAnimInfo != nullptr ? new ImageAnim(*mAnimInfo) : nullptr;
}

// --- ImageAnim -----------------------------------------------------------------

void ImageAnim::SetFrameDelay(int32_t delay, int32_t frame)
{
    if (frame < 0)
        return;
    // Setting frame 5 on an empty list makes six entries. The zeros in 0 to 4 mean "not set" and
    // become mFrameDelay in Compute.
    if (static_cast<int32_t>(mPerFrameDelay.size()) < frame + 1)
        mPerFrameDelay.resize(static_cast<size_t>(frame) + 1, 0);
    mPerFrameDelay[static_cast<size_t>(frame)] = delay;
}

void ImageAnim::Compute(int32_t numCels, int32_t beginFrameDelay, int32_t endFrameDelay)
{
    // At least one frame and a delay of at least 1 keep the total time above zero even for empty
    // input.
    mNumCels = numCels > 0 ? numCels : 1;
    if (mFrameDelay <= 0)
        mFrameDelay = 1;

    if (mAnimType == AnimType_PingPong && numCels > 1) {
        // Each end cel once per cycle: 0 .. n-1, then n-2 .. 1.
        mFrameMap.clear();
        // Four cels give 0 1 2 3 2 1, six frames; two cels give just 0 1. A map set earlier is
        // replaced.
        for (int32_t i = 0; i < numCels; ++i)
            mFrameMap.push_back(i);
        for (int32_t i = numCels - 2; i >= 1; --i)
            mFrameMap.push_back(i);
    }
    // A frame map decides the frame count, whatever the number of cels.
    if (!mFrameMap.empty())
        mNumCels = static_cast<int32_t>(mFrameMap.size());

    // Done after the map has settled the frame count, since the end delay belongs to the last
    // frame. With a single frame both delays land on entry 0 and the end delay wins.
    if (beginFrameDelay > 0)
        SetFrameDelay(beginFrameDelay, 0);
    if (endFrameDelay > 0)
        SetFrameDelay(endFrameDelay, mNumCels - 1);

    if (!mPerFrameDelay.empty()) {
        // Trims or pads to one entry per frame, so the total counts no surplus delays. With three
        // frames, a frame delay of 10 and a begin delay of 50 the list becomes 50, 10, 10 and the
        // total 70.
        mPerFrameDelay.resize(static_cast<size_t>(mNumCels), 0);
        mTotalAnimTime = 0;
        for (int32_t& delay : mPerFrameDelay) {
            if (delay < 1)
                delay = mFrameDelay;
            mTotalAnimTime += delay;
        }
    } else {
        mTotalAnimTime = mNumCels * mFrameDelay;
    }

    if (!mFrameMap.empty())
        mFrameMap.resize(static_cast<size_t>(mNumCels));
}

// --- SharedImageHandle -----------------------------------------------------------

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
    : mEntry(other.mEntry), mUnsharedImage(other.mUnsharedImage)
{
    if (mEntry != nullptr)
        ++mEntry->mRefCount;
}

SharedImageHandle::~SharedImageHandle()
{
    Release();
}

void SharedImageHandle::Release()
{
    mUnsharedImage = nullptr;
    if (mEntry != nullptr) {
        // The application deletes unused entries at the end of an update;
        // the handle only asks for it.
        if (--mEntry->mRefCount == 0 && gAppBase != nullptr)
            gAppBase->mCleanupSharedImages = true;
        // Clearing the pointer lets Release run again, as in the destructor, without lowering the
        // count twice.
        mEntry = nullptr;
    }
}

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other)
{
    if (&other == this)
        return *this;
    // Taken first: releasing may drop the last reference of the same entry.
    SharedImageEntry* entry = other.mEntry;
    if (entry != nullptr)
        ++entry->mRefCount;
    Release();
    mEntry = entry;
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(SharedImageEntry* entry)
{
    // Counting first means that assigning the entry already held goes 1, 2, 1 and never touches
    // zero, which would ask for a cleanup.
    if (entry != nullptr)
        ++entry->mRefCount;
    Release();
    mEntry = entry;
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(Image* image)
{
    // Gives up any shared entry, so the handle then refers to the plain image alone; null leaves
    // it empty.
    Release();
    mUnsharedImage = image;
    return *this;
}

Image* SharedImageHandle::GetImage() const
{
    if (mUnsharedImage != nullptr)
        return mUnsharedImage;
    return GetEntryImage();
}

Image* SharedImageHandle::GetEntryImage() const
{
    return mEntry != nullptr ? mEntry->mImage : nullptr;
}

} // namespace Zest
