// The surfaces the card draws or composes (the draw surface, the primary
// and its back buffer): a memory surface and a framebuffer on the card, each
// brought up to date from the other only where it is used.
#include "platform/gl/GlInternal.h"

#include <algorithm>
#include <cstdio>

namespace plat {

namespace {

// A rectangle wholly outside comes back inverted, not zeroed: {700, 0, 800, 10} on a width of 640
// gives {700, 0, 640, 10}. Test the result with Empty before taking a width or height from it.
RectI Clip(const RectI& r, int32_t width, int32_t height)
{
    return RectI{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
}

bool Empty(const RectI& r) { return r.left >= r.right || r.top >= r.bottom; }

bool SameRect(const RectI& a, const RectI& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

uint64_t Area(const RectI& r)
{
    // Each side is widened before the product, and Empty comes first because the negative span of
    // an inverted rectangle would wrap to a huge count.
    return Empty(r) ? 0 : static_cast<uint64_t>(r.right - r.left) * static_cast<uint64_t>(r.bottom - r.top);
}

} // namespace

// Makes no GL call: the texture and framebuffer wait for the first PrepareForDrawing, so a surface
// used through memory alone costs the card nothing.
GlTargetSurface::GlTargetSurface(std::shared_ptr<Surface> inner, GlContext* gl, GlCardPresenter* presenter)
    : GlWrappedSurface(std::move(inner), gl), mPresenter(presenter)
{
    SurfaceDesc desc;
    if (!SurfaceFailed(mInner->GetSurfaceDesc(desc))) {
        mWidth = desc.width;
        mHeight = desc.height;
        mLayout.Init(desc.pixelFormat);
    }
}

GlTargetSurface::~GlTargetSurface()
{
    // Handed to the context instead of deleted here, so the destructor itself does not need the
    // context current.
    if (mTexture != 0 || mFramebuffer != 0)
        mGl->DeleteLater(mTexture, mFramebuffer);
}

// True where memory can serve the caller or the card can be read: the card holds nothing newer,
// its picture was given up after a failure, or this is the GL thread. The mutex is recursive
// because Lock and Blt ask this while holding it.
bool GlTargetSurface::ReachableFromThisThread()
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    return !mCardNewer || mGl->Failed() || mGl->OnOwnerThread();
}

// The mutex covers this call, not the time until Unlock. Memory is marked newer here, before the
// caller has written, so the writing must be over before PrepareForDrawing next sends the surface
// and clears the mark.
SurfaceResult GlTargetSurface::Lock(const RectI* rect, SurfaceDesc& out, uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (!ReachableFromThisThread())
        return DDERR_SURFACEBUSY_;
    // A read reads only its rectangle back; a write makes memory the
    // newer side, which needs all of it there.
    if (rect != nullptr && (flags & DDLOCK_READONLY_))
        CopyRectToMemory(Clip(*rect, mWidth, mHeight));
    else
        CopyToMemory();
    SurfaceResult result = mInner->Lock(rect, out, flags);
    if (!SurfaceFailed(result) && !(flags & DDLOCK_READONLY_))
        mMemoryNewer = true;
    return result;
}

SurfaceResult GlTargetSurface::Unlock(const RectI* rect) { return mInner->Unlock(rect); }

SurfaceResult GlTargetSurface::FinishDrawing()
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // The flush hands queued commands to the driver without waiting for them. With nothing newer
    // on the card there is nothing to hurry along.
    if (mCardNewer && !mGl->Failed() && mGl->MakeCurrent())
        glFlush();
    return DD_OK_;
}

SurfaceResult GlTargetSurface::SetClipper(std::shared_ptr<Clipper> clipper)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // BlitOnCard asks this to decide whether a destination reaching past the surface may be cut to
    // it.
    mClipped = clipper != nullptr;
    return mInner->SetClipper(std::move(clipper));
}

// Called with both surfaces' mutexes held. False sends the caller to the memory path; true means
// the blit is complete, including one whose clipped destination is empty. The source must lie
// wholly inside its surface.
bool GlTargetSurface::BlitOnCard(const RectI* dstRect, GlTargetSurface& src, const RectI* srcRect, uint32_t flags)
{
    // A framebuffer blit copies texels without comparing them to a colour key, so keyed copies go
    // through memory.
    if ((flags & DDBLT_KEYSRC_) || mGl->Failed() || !mGl->OnOwnerThread())
        return false;
    RectI s = srcRect != nullptr ? src.ToSurfaceSpace(*srcRect) : RectI{0, 0, src.mWidth, src.mHeight};
    RectI d = dstRect != nullptr ? ToSurfaceSpace(*dstRect) : RectI{0, 0, mWidth, mHeight};
    if (Empty(s) || Empty(d) || !SameRect(Clip(s, src.mWidth, src.mHeight), s))
        return false;
    // Memory stretches by the card's own nearest-pixel rule, so a stretch
    // (the picture on a screen wider than it) stays on the card; cutting a
    // stretched copy to the surface would move its rounding, and goes
    // through memory.
    const bool stretched = s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top;
    // An unstretched copy may be cut, and the source loses the same margins. Source {0, 0, 100,
    // 50} to {-20, 10, 80, 60} on 640 x 480 clips to {0, 10, 80, 60}, and the source becomes {20,
    // 0, 100, 50}: both 80 x 50.
    RectI clip = Clip(d, mWidth, mHeight);
    if (!SameRect(clip, d)) {
        if (!mClipped || stretched)
            return false;
        s = RectI{s.left + (clip.left - d.left), s.top + (clip.top - d.top), s.right - (d.right - clip.right),
                  s.bottom - (d.bottom - clip.bottom)};
        d = clip;
        if (Empty(d))
            return true;
    }
    // On the card every target is 8 bits a channel whatever its memory format. A blit between
    // unlike layouts would skip the conversion memory makes and leave shades the destination's
    // format cannot hold.
    if (!(src.mLayout.bytes == mLayout.bytes && src.mLayout.ch[0].mask == mLayout.ch[0].mask &&
          src.mLayout.ch[1].mask == mLayout.ch[1].mask && src.mLayout.ch[2].mask == mLayout.ch[2].mask))
        return false;
    // Makes both framebuffers exist and sends up whichever memory is newer. The destination is
    // prepared in full as well, since the copy may cover only part of it.
    if (SurfaceFailed(src.PrepareForDrawing()) || SurfaceFailed(PrepareForDrawing()))
        return false;
    // The destination's memory keeps what it had only where the copy does
    // not reach; the card is the newer side from here.
    if (mMemoryNewer)
        return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src.mFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFramebuffer);
    // The scissor test also cuts framebuffer blits, so a rectangle left from earlier drawing would
    // trim the copy.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The second row is the first plus the height on both sides, so the two spans run the same way
    // and the picture is not mirrored, whichever row order is in use.
    glBlitFramebuffer(s.left, GlRowOf(s.top, s.bottom, src.mHeight), s.right,
                      GlRowOf(s.top, s.bottom, src.mHeight) + (s.bottom - s.top), d.left,
                      GlRowOf(d.top, d.bottom, mHeight), d.right, GlRowOf(d.top, d.bottom, mHeight) + (d.bottom - d.top),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The read and draw bindings were split for the blit; this joins them on the destination
    // again, as PrepareForDrawing leaves them.
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    if (!mGl->CheckErrors("copying on the card"))
        return false;
    mCardNewer = true;
    return true;
}

void GlTargetSurface::PresentFromCard()
{
    // Draw surfaces and the back buffer have no presenter, so for them this does nothing.
    if (mPresenter != nullptr && mFramebuffer != 0 && !mGl->Failed()) {
        GlCountCardPresent();
        mPresenter->PresentTexture(mTexture, mWidth, mHeight);
    }
}

// Tries a copy on the card first, then falls back to a blit in memory. Locks are taken on this
// surface first and the source second, and Flip keeps the same order with its back buffer.
SurfaceResult GlTargetSurface::Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                                   const BltFx* fx)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    auto* card = dynamic_cast<GlTargetSurface*>(src);
    // Only the GL thread reaches a picture the card holds (the cursor
    // thread draws it at the next present instead).
    if (!ReachableFromThisThread() || (card != nullptr && card != this && !card->ReachableFromThisThread()))
        return DDERR_SURFACEBUSY_;
    // A copy within one surface goes through memory, because GL leaves a blit between overlapping
    // areas of the same buffer undefined.
    if (card != nullptr && card != this) {
        std::unique_lock<std::recursive_mutex> srcGuard(card->mMutex);
        if (BlitOnCard(dstRect, *card, srcRect, flags)) {
            PresentFromCard();
            return DD_OK_;
        }
    }
    // Where the card holds the picture, memory is brought up to date only
    // under the blit and sent back from there; a primary shows its memory,
    // so all of it comes back first.
    RectI d = dstRect != nullptr ? ToSurfaceSpace(*dstRect) : RectI{0, 0, mWidth, mHeight};
    RectI touched = Clip(d, mWidth, mHeight);
    // A 32 x 32 blit onto a 640 x 480 draw surface then moves 1,024 texels each way, not 307,200.
    // Copies from the surface itself are left out because their source may lie outside the touched
    // area, where memory is stale.
    bool partial = mCardNewer && mPresenter == nullptr && src != this && !Empty(touched);
    if (partial)
        CopyRectToMemory(touched);
    else
        CopyToMemory();
    // GlUnwrap would read the card back for another target; for this surface CopyToMemory has just
    // done so.
    Surface* from = src == this ? mInner.get() : GlUnwrap(src, srcRect);
    if (!partial && mPresenter != nullptr)
        GlCountMemoryPresent();
    SurfaceResult result = mInner->Blt(dstRect, from, srcRect, flags, fx);
    if (!SurfaceFailed(result)) {
        // The card stays marked as newer after a partial blit, since memory outside the touched
        // area is still old. Otherwise memory holds the whole picture, and the next
        // PrepareForDrawing sends it.
        if (partial)
            SendRectToCard(touched);
        else
            mMemoryNewer = true;
    }
    return result;
}

SurfaceResult GlTargetSurface::GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>& out)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (!(caps & DDSCAPS_BACKBUFFER_) || mPresenter == nullptr)
        return mInner->GetAttachedSurface(caps, out);
    // The wrapper is kept and handed out each time, because the texture and the newer-side marks
    // live in it; a second wrapper would have its own and lose track of the first. It gets no
    // presenter, so drawing into it shows nothing.
    if (!mBack) {
        std::shared_ptr<Surface> back;
        SurfaceResult result = mInner->GetAttachedSurface(caps, back);
        if (SurfaceFailed(result)) {
            out.reset();
            return result;
        }
        mBack = std::make_shared<GlTargetSurface>(std::move(back), mGl);
    }
    out = mBack;
    return DD_OK_;
}

SurfaceResult GlTargetSurface::Flip(Surface* targetOverride, uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (mBack && (targetOverride == nullptr || targetOverride == mBack.get())) {
        std::unique_lock<std::recursive_mutex> backGuard(mBack->mMutex);
        // Copies the whole back buffer to the primary and leaves the back buffer's picture in
        // place. When the card is not the back buffer's newer side, the flip goes through memory.
        if (mBack->mCardNewer && BlitOnCard(nullptr, *mBack, nullptr, 0)) {
            PresentFromCard();
            return DD_OK_;
        }
        // The inner flip sees only memory, so both surfaces are read back first; its result is
        // then newer than the primary's texture.
        mBack->CopyToMemory();
        CopyToMemory();
        GlCountMemoryPresent();
        SurfaceResult result = mInner->Flip(mBack->Inner(), flags);
        if (!SurfaceFailed(result))
            mMemoryNewer = true;
        return result;
    }
    return mInner->Flip(targetOverride, flags);
}

// On success the context is current, this framebuffer is bound and the card is up to date. Code
// that then draws must mark the card as newer, as BlitOnCard does, or memory readers will miss the
// drawing.
SurfaceResult GlTargetSurface::PrepareForDrawing()
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (mGl->Failed() || !mGl->MakeCurrent())
        return DDERR_GENERIC_;
    if (mFramebuffer == 0) {
        glGenTextures(1, &mTexture);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // No pixels are given, so the texture's contents are undefined until memory is sent;
        // marking memory as newer once the framebuffer is made forces that.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, mWidth, mHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        glGenFramebuffers(1, &mFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTexture, 0);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (GlCallFails("GlFramebuffer"))
            status = GL_FRAMEBUFFER_UNSUPPORTED;
        if (status != GL_FRAMEBUFFER_COMPLETE || !mGl->CheckErrors("making a framebuffer")) {
            // Not kept: a framebuffer the card cannot draw into is no target.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &mFramebuffer);
            glDeleteTextures(1, &mTexture);
            mFramebuffer = 0;
            mTexture = 0;
            char text[96];
            std::snprintf(text, sizeof(text), "framebuffer of %d x %d incomplete (status 0x%04X)", mWidth, mHeight,
                          static_cast<unsigned>(status));
            mGl->Fail(text);
            return DDERR_GENERIC_;
        }
        mMemoryNewer = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    // The marks are settled only after the failure test, so a failed upload does not pass for an
    // up-to-date card.
    if (mMemoryNewer) {
        SendRectToCard(RectI{0, 0, mWidth, mHeight});
        if (mGl->Failed())
            return DDERR_GENERIC_;
        mMemoryNewer = false;
        mCardNewer = false;
    }
    return DD_OK_;
}

// Rows go up and come back in the order kGlRowsFlipped says, and the
// device's projection keeps to it. A target without alpha reads as opaque,
// as the software device reads it.
void GlTargetSurface::SendRectToCard(const RectI& r)
{
    if (mFramebuffer == 0 || Empty(r) || mGl->Failed())
        return;
    SurfaceDesc desc;
    // Locks the inner surface directly: this class's own Lock would first read the card back over
    // the pixels about to be sent.
    if (SurfaceFailed(mInner->Lock(nullptr, desc, DDLOCK_WAIT_ | DDLOCK_READONLY_)))
        return;
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    // One buffer serves both directions and keeps its capacity, so repeated copies of similar size
    // need no new allocation.
    mScratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const auto* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch +
                          static_cast<size_t>(r.left) * mLayout.bytes;
        int32_t line = kGlRowsFlipped ? r.bottom - 1 - y : y - r.top;
        uint32_t* out = mScratch.data() + static_cast<size_t>(line) * w;
        for (int32_t x = 0; x < w; ++x)
            out[x] = mLayout.ToArgb(mLayout.Load(row + static_cast<size_t>(x) * mLayout.bytes));
    }
    // The scratch buffer now holds everything the upload needs, so memory is not kept locked
    // during the GL calls.
    mInner->Unlock(nullptr);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, GlRowOf(r.top, r.bottom, mHeight), w, h, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, mScratch.data());
    GlCountSent(Area(r));
    mGl->CheckErrors("sending a target's pixels");
}

void GlTargetSurface::CopyToMemory()
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // Only a whole copy may clear the mark; after a partial one the card still holds newer pixels
    // elsewhere. A failed context clears it too, so later calls settle for memory instead of
    // waiting on a picture that is gone.
    if (CopyRectToMemory(RectI{0, 0, mWidth, mHeight}) || mGl->Failed())
        mCardNewer = false;
}

// True also when there was nothing to read, either because memory is current or because the
// clipped rectangle is empty. It leaves the marks alone, and CopyToMemory decides from the result.
bool GlTargetSurface::CopyRectToMemory(const RectI& rect)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // After a failure the card's picture is given up; memory keeps the last
    // one read.
    RectI r = Clip(rect, mWidth, mHeight);
    if (!mCardNewer || Empty(r))
        return true;
    if (mGl->Failed() || !mGl->MakeCurrent())
        return false;
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    mScratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // glReadPixels reads the bound framebuffer, which may by now be another surface's or the
    // window's.
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(r.left, GlRowOf(r.top, r.bottom, mHeight), w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 mScratch.data());
    GlCountRead(Area(r));
    if (!mGl->CheckErrors("reading a target back"))
        return false;
    SurfaceDesc desc;
    // Locked for writing only after the read succeeded, so a failed read leaves memory's last
    // picture whole.
    if (SurfaceFailed(mInner->Lock(nullptr, desc, DDLOCK_WAIT_)))
        return false;
    // Bits outside the channels keep what memory had there.
    uint32_t keep = ~mLayout.ChannelBits();
    for (int32_t y = r.top; y < r.bottom; ++y) {
        auto* row = static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
        int32_t line = kGlRowsFlipped ? r.bottom - 1 - y : y - r.top;
        const uint32_t* in = mScratch.data() + static_cast<size_t>(line) * w;
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = row + static_cast<size_t>(r.left + x) * mLayout.bytes;
            // With 8-bit red, green and blue in the low 24 bits and no alpha, memory's 0x12345678
            // and the card's 0xFFAABBCC give 0x12AABBCC.
            mLayout.Store(p, (mLayout.Load(p) & keep) | mLayout.FromArgb(in[x]));
        }
    }
    mInner->Unlock(nullptr);
    return true;
}

} // namespace plat
