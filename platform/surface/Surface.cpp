// Memory surfaces and the software device shared by both back ends.
#include "platform/surface/SoftwareDevice.h"
#include "platform/surface/StretchRule.h"
#include "platform/device3d/Device3DTestHooks.h"

#include "platform/Backend.h"
#include "platform/device3d/Device3D.h"
#include "platform/system/Process.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <new>

namespace plat {
namespace {

// Larger surfaces are refused rather than risk a size that overflows.
constexpr int32_t kMaxSurfaceSide = 16384;
// Reported as both the total and the free video memory: plenty for anything
// that asks whether there is enough.
constexpr uint32_t kVideoMemoryBytes = 256u * 1024u * 1024u;

// The bits a pixel of this format occupies: 16 bits give 0xFFFF. From 32 bits on the full mask is
// returned outright, since shifting a 32-bit one by 32 is undefined.
uint32_t ValueMask(const PixelFormat& format)
{
    return format.bitCount >= 32 ? 0xFFFFFFFFu : (1u << format.bitCount) - 1u;
}

// Puts the pixel together lowest byte first, whatever the host's byte order: bytes 0x34, 0x12 read
// as 0x1234. The count must not exceed four, the width of the value.
uint32_t ReadPixel(const uint8_t* p, int32_t bytes)
{
    uint32_t value = 0;
    for (int32_t i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(p[i]) << (8 * i);
    return value;
}

// Right and bottom are exclusive, so equal edges already mean no pixels; inverted rectangles count
// as empty too.
bool IsEmpty(const RectI& r) { return r.right <= r.left || r.bottom <= r.top; }

// The exclusive right and bottom edges may equal the size. Emptiness is not tested here, so
// callers check IsEmpty as well.
bool Inside(const RectI& r, int32_t width, int32_t height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

RectI Intersect(const RectI& a, const RectI& b)
{
    return RectI{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

bool IsPaletteFormat(const PixelFormat& format)
{
    return (format.flags & DDPF_PALETTEINDEXED8_) != 0 && format.bitCount == 8;
}

// A format the surfaces can hold: RGB in 16 or 32 bits, masks within the
// pixel and apart from each other; textures may also be 8-bit palettized.
bool IsUsableFormat(const PixelFormat& format, uint32_t caps)
{
    // A palettized format is accepted before the mask checks, which it need not pass, and only
    // together with the texture capability.
    if ((caps & DDSCAPS_TEXTURE_) && IsPaletteFormat(format))
        return true;
    if (!(format.flags & DDPF_RGB_) || (format.flags & DDPF_PALETTEINDEXED8_) ||
        (format.bitCount != 16 && format.bitCount != 32))
        return false;
    uint32_t limit = ValueMask(format);
    // The alpha mask counts only when the format says it has alpha; otherwise whatever stands
    // there is ignored.
    uint32_t masks[] = {format.redMask, format.greenMask, format.blueMask,
                        (format.flags & DDPF_ALPHAPIXELS_) ? format.alphaMask : 0u};
    uint32_t seen = 0;
    for (uint32_t m : masks) {
        // Each mask has to fit the pixel and share no bit with those before it. At 16 bits red
        // 0xF800, green 0x07E0 and blue 0x001F pass; a green of 0x0FE0 would share 0x0800 with red
        // and be refused.
        if ((m & ~limit) != 0 || (m & seen) != 0)
            return false;
        seen |= m;
    }
    // A zero mask passes the loop, so the three colours are checked here; a zero alpha mask is
    // allowed.
    return format.redMask != 0 && format.greenMask != 0 && format.blueMask != 0;
}

// Content versions come from one counter, so no two surfaces (nor a new
// surface and one gone before it) share one.
uint64_t NextContentVersion()
{
    // Counting starts at 1, which keeps 0 apart for surfaces that track no version
    // (Surface::ContentVersion). The counter is atomic because surfaces with different mutexes
    // draw from it.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

// A surface in ordinary memory. mMutex guards its state during a call, while mLocked lasts from
// Lock to Unlock and keeps blits and flips away from pixels the caller holds by pointer.
// Operations that may change pixels take a new content version, and the finished ones (Unlock
// after writing, Blt, Flip) hand the picture to the presenter, if there is one.
class MemorySurface final : public Surface {
public:
    MemorySurface(int32_t width, int32_t height, const PixelFormat& format, uint32_t caps, uint32_t caps2)
        : mWidth(width), mHeight(height), mFormat(format), mCaps(caps), mCaps2(caps2)
    {
        // BytesPerPixel gives 0 for bit counts that are not whole bytes; at least 1 keeps the
        // pitch and the offsets from collapsing to zero.
        mBytes = std::max<int32_t>(BytesPerPixel(format), 1);
        // Rows start on four-byte boundaries, as display memory does.
        mPitch = (width * mBytes + 3) & ~3;
        // The padding at the row ends is part of the buffer: 5 pixels of 2 bytes need 10 bytes and
        // take 12. The device limits each side to 16384, so at four bytes a pixel the largest
        // buffer is 65536 * 16384 = 2^30 bytes.
        mPixels.assign(static_cast<size_t>(mPitch) * static_cast<size_t>(height), 0);
    }

    // Hands out a pointer into mPixels and leaves the surface marked locked after the mutex is
    // released; a second Lock is refused until Unlock. The description covers the whole surface,
    // with just its pointer moved to the rectangle's corner, so callers step from row to row by
    // the pitch. An empty or outlying rectangle is refused before anything changes.
    SurfaceResult Lock(const RectI* rect, SurfaceDesc& out, uint32_t flags) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mLocked)
            return DDERR_SURFACEBUSY_;
        RectI r = rect ? *rect : RectI{0, 0, mWidth, mHeight};
        if (IsEmpty(r) || !Inside(r, mWidth, mHeight))
            return DDERR_INVALIDRECT_;
        mLocked = true;
        // Remembered for Unlock, which gets no flags of its own to tell a reading lock from a
        // writing one.
        mLockWrites = (flags & DDLOCK_READONLY_) == 0;
        // The caller writes through the pointer after this returns, so the version changes now and
        // again in Unlock: a copy taken in between does not pass for the finished picture.
        if (mLockWrites)
            mVersion = NextContentVersion();
        out = DescLocked();
        // With a pitch of 12 and 2 bytes a pixel, left 3 and top 2 give the offset 2 * 12 + 3 * 2
        // = 30.
        out.surface = mPixels.data() + static_cast<size_t>(r.top) * mPitch + static_cast<size_t>(r.left) * mBytes;
        return DD_OK_;
    }

    // The rectangle is ignored, as there is one lock at a time for the whole surface. After a
    // read-only lock nothing is presented and the version stays, which suits Blt when it locks its
    // source.
    SurfaceResult Unlock(const RectI*) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (!mLocked)
            return DDERR_NOTLOCKED_;
        mLocked = false;
        if (mLockWrites) {
            mVersion = NextContentVersion();
            PresentLocked();
        }
        return DD_OK_;
    }

    // Copies a rectangle of another surface, or of this one, stretching when the sizes differ. The
    // source is asked for its description and key before the guard below is taken: with src ==
    // this those calls take the same mutex, which is not recursive. Colours are not converted, so
    // the two formats have to be equal.
    SurfaceResult Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                      const BltFx*) override
    {
        if (src == nullptr)
            return DDERR_INVALIDPARAMS_;
        SurfaceDesc sd;
        SurfaceResult result = src->GetSurfaceDesc(sd);
        if (SurfaceFailed(result))
            return result;
        if (!(sd.pixelFormat == mFormat))
            return DDERR_INVALIDPIXELFORMAT_;

        // A primary read as the source is addressed in screen coordinates
        // too.
        auto* memorySource = dynamic_cast<MemorySurface*>(src);
        RectI s = srcRect ? (memorySource != nullptr ? memorySource->ToSurfaceSpace(*srcRect) : *srcRect)
                          : RectI{0, 0, sd.width, sd.height};
        if (IsEmpty(s) || !Inside(s, sd.width, sd.height))
            return DDERR_INVALIDRECT_;

        ColorKey key;
        bool keyed = (flags & DDBLT_KEYSRC_) != 0;
        // The key belongs to the source surface. Asking for a keyed blit without one is an error
        // and does not fall back to a plain copy.
        if (keyed && SurfaceFailed(src->GetColorKey(DDCKEY_SRCBLT_, key)))
            return DDERR_COLORKEYNOTSET_;

        std::lock_guard<std::mutex> guard(mMutex);
        if (mLocked)
            return DDERR_SURFACEBUSY_;

        RectI d = dstRect ? ToSurfaceSpace(*dstRect) : RectI{0, 0, mWidth, mHeight};
        if (IsEmpty(d))
            return DDERR_INVALIDRECT_;
        // d keeps its full extent for the scaling while clip limits the writing. With a clipper an
        // overhanging destination is cut to the surface; without one it is refused.
        RectI clip = d;
        if (mClipper)
            clip = Intersect(d, RectI{0, 0, mWidth, mHeight});
        else if (!Inside(d, mWidth, mHeight))
            return DDERR_INVALIDRECT_;
        // The destination lies wholly outside and a clipper is attached: success, with neither a
        // new version nor a present.
        if (IsEmpty(clip))
            return DD_OK_;

        // A blit within one surface reads from a copy, so overlapping
        // rectangles read what was there before.
        std::vector<uint8_t> copy;
        const uint8_t* srcPixels = nullptr;
        int32_t srcPitch = 0;
        bool srcLocked = false;
        if (src == this) {
            // mMutex is already held and Lock would take it again, so this path reads mPixels
            // directly.
            copy = mPixels;
            srcPixels = copy.data();
            srcPitch = mPitch;
        } else {
            SurfaceDesc locked;
            // Read-only, so a memory source keeps its version and is not presented. A failure
            // returns before any pixel here has changed.
            result = src->Lock(nullptr, locked, DDLOCK_WAIT_ | DDLOCK_READONLY_);
            if (SurfaceFailed(result))
                return result;
            srcPixels = static_cast<const uint8_t*>(locked.surface);
            srcPitch = locked.pitch;
            srcLocked = true;
        }

        CopyRect(srcPixels, srcPitch, s, d, clip, keyed ? &key : nullptr);
        mVersion = NextContentVersion();

        // Released before presenting, so the source is not held while the presenter works.
        if (srcLocked)
            src->Unlock(nullptr);
        PresentLocked();
        return DD_OK_;
    }

    // Shows the back buffer by copying it into this surface; the back buffer keeps its own
    // picture. The one target that may be named is that same back buffer, and neither surface may
    // be locked.
    SurfaceResult Flip(Surface* targetOverride, uint32_t) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (!(mCaps & DDSCAPS_FLIP_) || !mBackBuffer)
            return DDERR_NOTFLIPPABLE_;
        if (targetOverride != nullptr && targetOverride != mBackBuffer.get())
            return DDERR_INVALIDPARAMS_;
        if (mLocked)
            return DDERR_SURFACEBUSY_;
        // The front's mutex is taken first, then the back's, and both stay held for the copy.
        // MakePrimary gives the pair one size and format, so the two pixel vectors are equally
        // long.
        std::lock_guard<std::mutex> backGuard(mBackBuffer->mMutex);
        if (mBackBuffer->mLocked)
            return DDERR_SURFACEBUSY_;
        // Copying keeps every surface's memory where Lock said it is.
        std::copy(mBackBuffer->mPixels.begin(), mBackBuffer->mPixels.end(), mPixels.begin());
        mVersion = NextContentVersion();
        PresentLocked();
        return DD_OK_;
    }

    // Read without mMutex, which is why mVersion is atomic.
    uint64_t ContentVersion() const override { return mVersion; }

    // The back buffer is the one attachment there can be; a request that does not ask for it, or a
    // surface without one, gets null and an error.
    SurfaceResult GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>& out) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if ((caps & DDSCAPS_BACKBUFFER_) && mBackBuffer) {
            out = mBackBuffer;
            return DD_OK_;
        }
        out.reset();
        return DDERR_NOTFOUND_;
    }

    SurfaceResult GetSurfaceDesc(SurfaceDesc& out) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        out = DescLocked();
        return DD_OK_;
    }

    // Null takes the key away. The old value stays in mKey, but mHasKey hides it from GetColorKey
    // and from the description.
    SurfaceResult SetColorKey(uint32_t flags, const ColorKey* key) override
    {
        if (!(flags & DDCKEY_SRCBLT_))
            return DDERR_UNSUPPORTED_;
        std::lock_guard<std::mutex> guard(mMutex);
        mHasKey = key != nullptr;
        if (key)
            mKey = *key;
        return DD_OK_;
    }

    // Without a key this fails and leaves out as it was; Blt turns that failure into its own
    // error.
    SurfaceResult GetColorKey(uint32_t flags, ColorKey& out) override
    {
        if (!(flags & DDCKEY_SRCBLT_))
            return DDERR_UNSUPPORTED_;
        std::lock_guard<std::mutex> guard(mMutex);
        if (!mHasKey)
            return DDERR_NOCOLORKEY_;
        out = mKey;
        return DD_OK_;
    }

    // Null detaches the clipper. An attached one changes two things: Blt cuts overhanging
    // destinations to the surface, and on a windowed primary the clipper's window, if it has one,
    // replaces mPictureWindow for translating coordinates.
    SurfaceResult SetClipper(std::shared_ptr<Clipper> clipper) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mClipper = std::move(clipper);
        return DD_OK_;
    }

    // Only palettized surfaces take a palette; null detaches it.
    SurfaceResult SetPalette(std::shared_ptr<Palette> palette) override
    {
        if (!IsPaletteFormat(mFormat))
            return DDERR_INVALIDPIXELFORMAT_;
        std::lock_guard<std::mutex> guard(mMutex);
        mPalette = std::move(palette);
        return DD_OK_;
    }

    // With no palette attached out becomes null and the error says so.
    SurfaceResult GetPalette(std::shared_ptr<Palette>& out) override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        out = mPalette;
        return out ? DD_OK_ : DDERR_NOPALETTEATTACHED_;
    }

    // Moves a screen rectangle into the window's client area: with the client at x 100, 110..210
    // becomes 10..110. Without a picture window, as on plain surfaces, back buffers and
    // full-screen primaries, the rectangle comes back unchanged. It must not take mMutex, since
    // Blt calls it with the mutex held.
    RectI ToSurfaceSpace(const RectI& r) const override
    {
        if (mPictureWindow == nullptr)
            return r;
        WindowHandle window = mPictureWindow;
        if (mClipper && mClipper->GetHWnd() != nullptr)
            window = mClipper->GetHWnd();
        RectI client = GetWindowSystem().GetClientRectOnScreen(window);
        return RectI{r.left - client.left, r.top - client.top, r.right - client.left, r.bottom - client.top};
    }

    // Set once while the device builds the surface, before anyone else sees it.
    std::shared_ptr<MemorySurface> mBackBuffer;
    // Null on plain surfaces and back buffers. It is called with mMutex held, so a presenter must
    // not call back into the methods of this surface that lock.
    std::unique_ptr<Presenter> mPresenter;
    // A primary in a window is addressed in screen coordinates: blits land
    // relative to this window's client area.
    WindowHandle mPictureWindow = nullptr;
    bool mHasKey = false;
    ColorKey mKey;

private:
    // Called with mMutex held, since the key may change. It does not set the pointer to the
    // pixels; Lock does that. The back buffer count and the key are flagged only when they exist.
    SurfaceDesc DescLocked() const
    {
        SurfaceDesc d;
        d.flags = DDSD_CAPS_ | DDSD_HEIGHT_ | DDSD_WIDTH_ | DDSD_PITCH_ | DDSD_PIXELFORMAT_;
        d.width = mWidth;
        d.height = mHeight;
        d.pitch = mPitch;
        d.caps = mCaps;
        d.caps2 = mCaps2;
        d.pixelFormat = mFormat;
        if (mBackBuffer) {
            d.flags |= DDSD_BACKBUFFERCOUNT_;
            d.backBufferCount = 1;
        }
        if (mHasKey) {
            d.flags |= DDSD_CKSRCBLT_;
            d.srcBltKey = mKey;
        }
        return d;
    }

    // d is the whole destination the source maps onto; only clip is written.
    // A stretched pixel takes the source pixel under its centre, the rule a
    // graphics card's nearest-pixel copy follows, so a stretch gives the same
    // picture whichever side makes it.
    void CopyRect(const uint8_t* srcPixels, int32_t srcPitch, const RectI& s, const RectI& d, const RectI& clip,
                  const ColorKey* key)
    {
        int64_t sw = s.right - s.left;
        int64_t sh = s.bottom - s.top;
        int64_t dw = d.right - d.left;
        int64_t dh = d.bottom - d.top;
        uint32_t mask = ValueMask(mFormat);
        bool unscaled = sw == dw && sh == dh;
        const size_t rowBytes = static_cast<size_t>(clip.right - clip.left) * mBytes;
        // There are three ways through: an unkeyed stretch goes to StretchRect, an unkeyed copy of
        // equal size moves whole rows, and a keyed copy of either kind goes pixel by pixel.
        if (!unscaled && key == nullptr) {
            StretchRect(srcPixels, srcPitch, s, d, clip);
            return;
        }
        for (int32_t y = clip.top; y < clip.bottom; ++y) {
            // Offsets count from d, not from clip, so cutting an edge does not shift the picture.
            // With source 0..100 onto -50..150, destination 0 has offset 50 and takes (2 * 50 + 1)
            // * 100 / 400 = 25. Equal spans give the offset itself.
            int32_t sy = s.top + NearestSource(y - d.top, sh, dh);
            const uint8_t* srcRow = srcPixels + static_cast<size_t>(sy) * srcPitch;
            uint8_t* dstRow = mPixels.data() + static_cast<size_t>(y) * mPitch;
            if (unscaled && key == nullptr) {
                // With d starting at -10 and clip at 0, the first ten source columns are skipped.
                int32_t sx = s.left + (clip.left - d.left);
                std::memcpy(dstRow + static_cast<size_t>(clip.left) * mBytes, srcRow + static_cast<size_t>(sx) * mBytes,
                            rowBytes);
                continue;
            }
            for (int32_t x = clip.left; x < clip.right; ++x) {
                int32_t sx = s.left + NearestSource(x - d.left, sw, dw);
                const uint8_t* sp = srcRow + static_cast<size_t>(sx) * mBytes;
                if (key != nullptr) {
                    // The key is a range with both ends included, compared with the whole pixel
                    // value and not channel by channel. A pixel inside it leaves the destination
                    // as it was.
                    uint32_t value = ReadPixel(sp, mBytes) & mask;
                    if (value >= key->low && value <= key->high)
                        continue;
                }
                std::memcpy(dstRow + static_cast<size_t>(x) * mBytes, sp, static_cast<size_t>(mBytes));
            }
        }
    }

    // The unkeyed stretch (the whole frame onto a wider screen, every
    // present): the source column of each destination column is worked out
    // once, and a row that takes the same source row as the one above it is
    // a copy of that row.
    void StretchRect(const uint8_t* srcPixels, int32_t srcPitch, const RectI& s, const RectI& d, const RectI& clip)
    {
        const int64_t sw = s.right - s.left;
        const int64_t sh = s.bottom - s.top;
        const int64_t dw = d.right - d.left;
        const int64_t dh = d.bottom - d.top;
        const int32_t width = clip.right - clip.left;
        const size_t rowBytes = static_cast<size_t>(width) * mBytes;
        // The vector keeps its memory between calls, so repeated stretches of one width do not
        // allocate again. Being a member, it relies on the mutex Blt holds.
        mColumns.resize(static_cast<size_t>(width));
        // Four source columns onto eight give 0, 0, 1, 1, 2, 2, 3, 3. The index counts from
        // clip.left, while the entries are columns of the source surface with s.left already
        // added.
        for (int32_t x = 0; x < width; ++x)
            mColumns[static_cast<size_t>(x)] = s.left + NearestSource(clip.left + x - d.left, sw, dw);
        const int32_t* columns = mColumns.data();
        // The row pointer starts at clip.left and rowBytes covers the clipped columns alone, so
        // copying a repeated row leaves the pixels beside the clip untouched.
        StretchRowsNearest(
            clip.top, clip.bottom, d.top, dh, s.top, sh, rowBytes,
            [&](int32_t y) {
                return mPixels.data() + static_cast<size_t>(y) * mPitch + static_cast<size_t>(clip.left) * mBytes;
            },
            [&](uint8_t* dstRow, int32_t sy) {
                const uint8_t* srcRow = srcPixels + static_cast<size_t>(sy) * srcPitch;
                // A constant size lets the compiler turn each memcpy into a plain load and store.
                // The last branch handles other pixel sizes by the same rule.
                if (mBytes == 4) {
                    for (int32_t x = 0; x < width; ++x)
                        std::memcpy(dstRow + static_cast<size_t>(x) * 4u, srcRow + static_cast<size_t>(columns[x]) * 4u,
                                    4);
                } else if (mBytes == 2) {
                    for (int32_t x = 0; x < width; ++x)
                        std::memcpy(dstRow + static_cast<size_t>(x) * 2u, srcRow + static_cast<size_t>(columns[x]) * 2u,
                                    2);
                } else {
                    for (int32_t x = 0; x < width; ++x)
                        std::memcpy(dstRow + static_cast<size_t>(x) * mBytes,
                                    srcRow + static_cast<size_t>(columns[x]) * mBytes, static_cast<size_t>(mBytes));
                }
            });
    }

    // Runs with mMutex held, so no other lock, blit or flip can change the picture while the
    // presenter reads it.
    void PresentLocked()
    {
        if (mPresenter)
            mPresenter->Present(mPixels.data(), mPitch, mWidth, mHeight, mFormat);
    }

    // These five are fixed at construction, so they can be read without the mutex, as SetPalette
    // does with the format.
    const int32_t mWidth;
    const int32_t mHeight;
    const PixelFormat mFormat;
    const uint32_t mCaps;
    const uint32_t mCaps2;
    int32_t mBytes = 4;
    int32_t mPitch = 0;
    std::vector<uint8_t> mPixels;  // never reallocated: Lock's pointer stays valid
    std::vector<int32_t> mColumns;  // a stretch's source column per destination column

    std::mutex mMutex;
    bool mLocked = false;
    bool mLockWrites = false;
    std::atomic<uint64_t> mVersion{NextContentVersion()};
    std::shared_ptr<Clipper> mClipper;
    std::shared_ptr<Palette> mPalette;
};

// One device on the shared screen: it creates the surfaces and passes mode changes to
// ScreenBackEnd with its own address as the owner. mMutex guards the level, the window and the
// reference to the primary. The device has to be owned by a shared pointer, because QueryInterface
// uses shared_from_this.
class SoftwareDevice final : public SurfaceDevice, public std::enable_shared_from_this<SoftwareDevice> {
public:
    explicit SoftwareDevice(std::shared_ptr<ScreenBackEnd> screen) : mScreen(std::move(screen)) {}

    // Without this the screen would go on naming a device that is gone as its owner and refuse
    // exclusive mode to others.
    ~SoftwareDevice() override { mScreen->ReleaseExclusive(this); }

    // Whichever interface is asked for, the answer is this same object, with shared ownership.
    SurfaceResult QueryInterface(DeviceInterface, std::shared_ptr<SurfaceDevice>& out) override
    {
        out = shared_from_this();
        return DD_OK_;
    }

    // Takes or releases the screen first and stores the level and window after that has succeeded,
    // so a refused call leaves the previous ones in place.
    SurfaceResult SetCooperativeLevel(WindowHandle window, uint32_t flags) override
    {
        bool fullScreen = (flags & DDSCL_FULLSCREEN_) != 0;
        bool exclusive = (flags & DDSCL_EXCLUSIVE_) != 0;
        bool normal = (flags & DDSCL_NORMAL_) != 0;
        // Full-screen and exclusive have to come together, and exactly one of normal and
        // full-screen has to be set; both or neither is refused.
        if (fullScreen != exclusive || normal == fullScreen)
            return DDERR_INVALIDPARAMS_;
        // Going back to the normal level must work even after the window is
        // gone, so a dead window only matters for the exclusive level.
        if (window != nullptr && !GetWindowSystem().IsWindow(window)) {
            if (exclusive)
                return DDERR_INVALIDPARAMS_;
            window = nullptr;
        }
        if (exclusive) {
            if (window == nullptr)
                return DDERR_INVALIDPARAMS_;
            SurfaceResult result = mScreen->TakeExclusive(this, window);
            if (SurfaceFailed(result))
                return result;
        } else {
            // Does nothing unless this device is the owner, so asking for the normal level
            // repeatedly is fine.
            mScreen->ReleaseExclusive(this);
        }
        std::lock_guard<std::mutex> guard(mMutex);
        mLevelSet = true;
        mWindow = window;
        return DD_OK_;
    }

    // The screen refuses this unless the device holds it, so the exclusive level has to be set
    // first. A primary that already exists keeps its size and format.
    SurfaceResult SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) override
    {
        return mScreen->SetMode(this, width, height, bitsPerPixel);
    }

    SurfaceResult RestoreDisplayMode() override { return mScreen->RestoreMode(this); }

    // The capabilities choose between the two makers and count only when DDSD_CAPS_ is set. out is
    // cleared first, so a failure leaves it null.
    SurfaceResult CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out) override
    {
        out.reset();
        uint32_t caps = (desc.flags & DDSD_CAPS_) ? desc.caps : 0u;
        uint32_t caps2 = (desc.flags & DDSD_CAPS_) ? desc.caps2 : 0u;
        std::shared_ptr<MemorySurface> surface;
        SurfaceResult result = (caps & DDSCAPS_PRIMARYSURFACE_) ? MakePrimary(desc, caps, caps2, surface)
                                                                 : MakePlain(desc, caps, caps2, surface);
        if (SurfaceFailed(result))
            return result;
        out = surface;
        return DD_OK_;
    }

    SurfaceResult CreateClipper(uint32_t, std::shared_ptr<Clipper>& out) override
    {
        out = std::make_shared<Clipper>();
        return DD_OK_;
    }

    // Copies the window under the mutex and asks the screen after releasing it. The window is null
    // while no level has been set.
    SurfaceResult GetMonitorFrequency(uint32_t& hertz) override
    {
        WindowHandle window;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            window = mWindow;
        }
        return mScreen->MonitorFrequency(window, hertz);
    }

    // The full-screen picture is what the window shows in any case.
    SurfaceResult FlipToGDISurface() override { return DD_OK_; }

    // The figures are fixed, so the free amount does not go down as surfaces are made.
    SurfaceResult GetAvailableVidMem(uint32_t, uint32_t& total, uint32_t& free) override
    {
        total = kVideoMemoryBytes;
        free = kVideoMemoryBytes;
        return DD_OK_;
    }

    // The adapter is the software device. Its driver is the running
    // program, so a test of the driver file's age judges this build.
    SurfaceResult GetDeviceIdentifier(DeviceIdentifier& out, uint32_t) override
    {
        static constexpr uint8_t kGuid[16] = {0x5a, 0x65, 0x73, 0x74, 0x53, 0x75, 0x72, 0x66,
                                              0x61, 0x63, 0x65, 0x73, 0x00, 0x00, 0x00, 0x01};
        out.driver = GetExecutablePath();
        out.description = "Zest software 3-D device";
        std::memcpy(out.guid, kGuid, sizeof kGuid);
        return DD_OK_;
    }

    SurfaceResult CreatePalette(uint32_t caps, const PaletteEntry* entries, std::shared_ptr<Palette>& out) override
    {
        out.reset();
        if (Device3DCallFails("CreatePalette"))
            return DDERR_GENERIC_;
        out = CreateMemoryPalette(caps, entries);
        return out ? DD_OK_ : DDERR_OUTOFMEMORY_;
    }

    // Each call asks for a 3-D side anew; the device keeps no reference to it.
    SurfaceResult GetDirect3D(std::shared_ptr<Direct3D>& out) override
    {
        out.reset();
        if (Device3DCallFails("QueryDirect3D"))
            return DDERR_GENERIC_;
        out = CreateSoftwareDirect3D();
        return DD_OK_;
    }

private:
    // The format of a plain surface that names none. A mode set by another device is passed over,
    // since its owner differs, and the desktop's format is used.
    PixelFormat CurrentFormat() const
    {
        ScreenBackEnd::ModeState mode = mScreen->GetModeState();
        if (mode.owner == this && mode.modeSet)
            return mScreen->ModeFormat(mode.bitsPerPixel);
        return mScreen->DesktopFormat();
    }

    // Turns std::bad_alloc, from the object or from its pixel vector, into an error code, so it
    // does not pass through the device's methods. On failure out keeps the value it had.
    static SurfaceResult Allocate(int32_t width, int32_t height, const PixelFormat& format, uint32_t caps,
                                  uint32_t caps2, std::shared_ptr<MemorySurface>& out)
    {
        try {
            out = std::make_shared<MemorySurface>(width, height, format, caps, caps2);
        } catch (const std::bad_alloc&) {
            return DDERR_OUTOFMEMORY_;
        }
        return DD_OK_;
    }

    // Makes a surface that is not the primary, textures included. Both sides have to be given and
    // lie in 1 to kMaxSurfaceSide; the format is optional, and one the caller names has to pass
    // IsUsableFormat.
    SurfaceResult MakePlain(const SurfaceDesc& desc, uint32_t caps, uint32_t caps2,
                            std::shared_ptr<MemorySurface>& out)
    {
        if ((desc.flags & (DDSD_WIDTH_ | DDSD_HEIGHT_)) != (DDSD_WIDTH_ | DDSD_HEIGHT_) || desc.width <= 0 ||
            desc.height <= 0 || desc.width > kMaxSurfaceSide || desc.height > kMaxSurfaceSide)
            return DDERR_INVALIDPARAMS_;
        if ((caps & DDSCAPS_TEXTURE_) && Device3DCallFails("CreateTexture"))
            return DDERR_GENERIC_;
        PixelFormat format = CurrentFormat();
        if (desc.flags & DDSD_PIXELFORMAT_) {
            if (!IsUsableFormat(desc.pixelFormat, caps))
                return DDERR_INVALIDPIXELFORMAT_;
            format = desc.pixelFormat;
        }
        // A surface that names neither kind of memory is reported as video memory; the pixels lie
        // in ordinary memory either way.
        if ((caps & (DDSCAPS_SYSTEMMEMORY_ | DDSCAPS_VIDEOMEMORY_)) == 0)
            caps |= DDSCAPS_VIDEOMEMORY_;
        SurfaceResult result = Allocate(desc.width, desc.height, format, caps, caps2, out);
        if (SurfaceFailed(result))
            return result;
        if (desc.flags & DDSD_CKSRCBLT_) {
            // Set directly, without the surface's mutex, because nobody else has a reference to it
            // yet.
            out->mHasKey = true;
            out->mKey = desc.srcBltKey;
        }
        return DD_OK_;
    }

    // Makes the surface whose changes are shown. Size and format come from the set mode when
    // exclusive; a windowed primary takes the client area's size; the desktop supplies the rest.
    // mMutex is held throughout, so two calls at once cannot both find that there is no primary.
    SurfaceResult MakePrimary(const SurfaceDesc& desc, uint32_t caps, uint32_t caps2,
                              std::shared_ptr<MemorySurface>& out)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (!mLevelSet)
            return DDERR_NOCOOPERATIVELEVELSET_;
        // The reference is weak, so the check passes again once the previous primary has been
        // released; a back buffer the caller still holds does not count.
        if (!mPrimary.expired())
            return DDERR_PRIMARYSURFACEALREADYEXISTS_;

        ScreenBackEnd::ModeState mode = mScreen->GetModeState();
        bool exclusive = mode.owner == this;
        bool flipping = (caps & DDSCAPS_FLIP_) != 0;
        if (flipping) {
            if (!exclusive)
                return DDERR_NOEXCLUSIVEMODE_;
            // A chain is one front and exactly one back buffer: a missing count or one of 0 is
            // invalid, and a count above 1 is unsupported.
            if (!(caps & DDSCAPS_COMPLEX_) || !(desc.flags & DDSD_BACKBUFFERCOUNT_) || desc.backBufferCount < 1)
                return DDERR_INVALIDPARAMS_;
            if (desc.backBufferCount > 1)
                return DDERR_UNSUPPORTED_;
        }

        WindowSystem& windows = GetWindowSystem();
        // Starting values, kept by an exclusive device that set no mode and by a device without a
        // live window.
        int32_t width = windows.GetSystemMetric(SM_CXSCREEN_);
        int32_t height = windows.GetSystemMetric(SM_CYSCREEN_);
        PixelFormat format = mScreen->DesktopFormat();
        WindowHandle pictureWindow = nullptr;
        if (exclusive) {
            if (mode.modeSet) {
                width = mode.width;
                height = mode.height;
                format = mScreen->ModeFormat(mode.bitsPerPixel);
            }
        } else if (mWindow != nullptr && windows.IsWindow(mWindow)) {
            RectI client = windows.GetClientRectOnScreen(mWindow);
            // An empty client area leaves the desktop's size in place, since a surface needs at
            // least one pixel; the window still gives the origin for coordinates.
            if (!IsEmpty(client)) {
                width = client.right - client.left;
                height = client.bottom - client.top;
            }
            pictureWindow = mWindow;
        }
        if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
            return DDERR_INVALIDPARAMS_;

        uint32_t frontCaps = caps | DDSCAPS_VIDEOMEMORY_;
        if (flipping)
            frontCaps |= DDSCAPS_FRONTBUFFER_;
        SurfaceResult result = Allocate(width, height, format, frontCaps, caps2, out);
        if (SurfaceFailed(result))
            return result;
        if (flipping) {
            // The back buffer keeps the other capabilities, DDSCAPS_FLIP_ among them, but has no
            // back buffer of its own, so Flip called on it answers DDERR_NOTFLIPPABLE_.
            uint32_t backCaps = (frontCaps & ~(DDSCAPS_PRIMARYSURFACE_ | DDSCAPS_FRONTBUFFER_)) | DDSCAPS_BACKBUFFER_;
            result = Allocate(width, height, format, backCaps, caps2, out->mBackBuffer);
            if (SurfaceFailed(result)) {
                // Drops the front so that no half-made chain gets out. mPrimary has not been set
                // yet, so a later attempt is not refused.
                out.reset();
                return result;
            }
        }
        out->mPictureWindow = pictureWindow;
        // May be null, and the primary then works as plain memory. The back buffer gets neither
        // presenter nor picture window, so drawing into it stays unseen until Flip.
        out->mPresenter = mScreen->CreatePresenter(exclusive ? mode.window : mWindow);
        mPrimary = out;
        return DD_OK_;
    }

    std::shared_ptr<ScreenBackEnd> mScreen;
    std::mutex mMutex;
    bool mLevelSet = false;
    WindowHandle mWindow = nullptr;
    std::weak_ptr<MemorySurface> mPrimary;
};

BackendService<SurfaceLibrary> gLibrary{&Backend::createSurfaceLibrary};

} // namespace

bool SurfaceLibrary::ReadWindowPixels(WindowHandle, PresentedFrame&) { return false; }

// The list has the software device as its one entry, which is why the default CreateChosenDevice
// can ignore the index.
std::vector<DeviceChoice> SurfaceLibrary::EnumerateDevices()
{
    return {DeviceChoice{"Software", "Zest software 3-D device", false}};
}

SurfaceResult SurfaceLibrary::CreateChosenDevice(size_t, std::shared_ptr<SurfaceDevice>& out)
{
    return CreateDeviceEx(out);
}

namespace {
// Atomic, since the setter and the getter below take no lock.
std::atomic<bool> gHardwareDevicesAllowed{true};
} // namespace

void SetHardwareDevicesAllowed(bool allowed) { gHardwareDevicesAllowed = allowed; }
bool HardwareDevicesAllowed() { return gHardwareDevicesAllowed; }

// Surfaces and devices without a palette or a 3-D side say so.
SurfaceResult Surface::SetPalette(std::shared_ptr<Palette>) { return DDERR_UNSUPPORTED_; }
uint64_t Surface::ContentVersion() const { return 0; }
// By default a rectangle is taken to be in the surface's own coordinates already.
RectI Surface::ToSurfaceSpace(const RectI& rect) const { return rect; }
SurfaceResult Surface::GetPalette(std::shared_ptr<Palette>& out)
{
    out.reset();
    return DDERR_UNSUPPORTED_;
}
SurfaceResult SurfaceDevice::CreatePalette(uint32_t, const PaletteEntry*, std::shared_ptr<Palette>& out)
{
    out.reset();
    return DDERR_UNSUPPORTED_;
}
SurfaceResult SurfaceDevice::GetDirect3D(std::shared_ptr<Direct3D>& out)
{
    out.reset();
    return DDERR_NOINTERFACE_;
}

bool SurfaceDevice::HardwareFailed(std::string&) { return false; }

// Locks the whole surface for reading and unlocks it at once, returning what Lock answered. On a
// MemorySurface this changes neither version nor picture, and it fails while somebody holds the
// lock.
SurfaceResult Surface::FinishDrawing()
{
    SurfaceDesc desc;
    SurfaceResult result = Lock(nullptr, desc, DDLOCK_WAIT_ | DDLOCK_READONLY_);
    if (!SurfaceFailed(result))
        Unlock(nullptr);
    return result;
}

// Null is accepted and detaches the window; a handle that names no live window is refused and the
// old one stays.
SurfaceResult Clipper::SetHWnd(uint32_t, WindowHandle window)
{
    if (window != nullptr && !GetWindowSystem().IsWindow(window))
        return DDERR_INVALIDPARAMS_;
    std::lock_guard<std::mutex> guard(mMutex);
    mWindow = window;
    return DD_OK_;
}

// MemorySurface::ToSurfaceSpace may call this with the surface's mutex held, so nothing here may
// reach back into a surface.
WindowHandle Clipper::GetHWnd() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mWindow;
}

// 0 stands for a depth that is not a whole number of bytes from 1 to 4: 15 bits give 0, 24 give 3.
// MemorySurface raises that 0 to 1, and PixelAt answers 0 for it.
int32_t BytesPerPixel(const PixelFormat& format)
{
    if (format.bitCount == 0 || format.bitCount > 32 || format.bitCount % 8 != 0)
        return 0;
    return static_cast<int32_t>(format.bitCount / 8);
}

// Rows are packed without padding, unlike a surface's: in a frame 10 wide at 4 bytes a pixel, (3,
// 2) starts at (2 * 10 + 3) * 4 = 92. The 0 given for a position outside cannot be told from a
// pixel whose value is 0.
uint32_t PresentedFrame::PixelAt(int32_t x, int32_t y) const
{
    int32_t bytes = BytesPerPixel(format);
    if (x < 0 || y < 0 || x >= width || y >= height || bytes == 0)
        return 0;
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * bytes;
    // The vector may hold fewer bytes than width and height call for; this check keeps the read
    // inside it.
    if (at + bytes > pixels.size())
        return 0;
    return ReadPixel(pixels.data() + at, bytes);
}

// Takes over packed rows of four-byte pixels. The sizes are not compared with the vector's length;
// PixelAt checks that on each read.
void PresentedFrame::TakeWindowPixels(int32_t w, int32_t h, std::vector<uint8_t> rows)
{
    // Sets the fourth byte of each pixel, the unused one of this format, so that whatever the
    // source left there does not show in PixelAt. Two pixels have bytes 3 and 7 set.
    for (size_t i = 3; i < rows.size(); i += 4)
        rows[i] = 0xFF;
    width = w;
    height = h;
    format = kFormatX8R8G8B8;
    pixels = std::move(rows);
    presentCount = 0;
}

PixelFormat ScreenBackEnd::ModeFormat(int32_t bitsPerPixel) const
{
    PixelFormat desktop = DesktopFormat();
    // Matching the desktop first keeps its own masks, which may differ from the fixed layouts
    // below.
    if (static_cast<int32_t>(desktop.bitCount) == bitsPerPixel)
        return desktop;
    switch (bitsPerPixel) {
    case 8: return kFormatPalette8;
    case 16: return kFormatR5G6B5;
    case 24: return kFormatR8G8B8;
    // Serves 32 bits and any other count; SetMode lets no depth through but 8, 16, 24 and 32.
    default: return kFormatX8R8G8B8;
    }
}

// Returned by copy: the values belong together, but may be out of date once the mutex is released.
ScreenBackEnd::ModeState ScreenBackEnd::GetModeState() const
{
    std::lock_guard<std::mutex> guard(mModeMutex);
    return mMode;
}

// The same owner may call again: the window is replaced and a mode already set stays. The owner is
// compared as an address and not dereferenced.
SurfaceResult ScreenBackEnd::TakeExclusive(const void* owner, WindowHandle window)
{
    std::lock_guard<std::mutex> guard(mModeMutex);
    if (mMode.owner != nullptr && mMode.owner != owner)
        return DDERR_EXCLUSIVEMODEALREADYSET_;
    mMode.owner = owner;
    mMode.window = window;
    return DD_OK_;
}

// Does nothing for anyone but the holder. RestoreDisplayMode runs with mModeMutex held, so a back
// end must not call from it the methods here that take that mutex; the same goes for
// ApplyDisplayMode in SetMode.
void ScreenBackEnd::ReleaseExclusive(const void* owner)
{
    std::lock_guard<std::mutex> guard(mModeMutex);
    if (mMode.owner != owner)
        return;
    if (mMode.modeSet)
        RestoreDisplayMode(mMode.window);
    // Clears the owner along with the mode, which lets another device take the screen.
    mMode = ModeState();
}

SurfaceResult ScreenBackEnd::SetMode(const void* owner, int32_t width, int32_t height, int32_t bitsPerPixel)
{
    std::lock_guard<std::mutex> guard(mModeMutex);
    if (mMode.owner != owner)
        return DDERR_NOEXCLUSIVEMODE_;
    bool knownDepth = bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide || !knownDepth)
        return DDERR_INVALIDMODE_;
    SurfaceResult result = ApplyDisplayMode(mMode.window, width, height, bitsPerPixel);
    // A mode the back end refuses returns before the record changes, so an earlier mode stays on
    // record and is still undone later.
    if (SurfaceFailed(result))
        return result;
    mMode.modeSet = true;
    mMode.width = width;
    mMode.height = height;
    mMode.bitsPerPixel = bitsPerPixel;
    return DD_OK_;
}

// Unlike ReleaseExclusive this keeps the owner and the window. With no mode set it succeeds
// without touching the display.
SurfaceResult ScreenBackEnd::RestoreMode(const void* owner)
{
    std::lock_guard<std::mutex> guard(mModeMutex);
    if (mMode.owner != owner)
        return DDERR_NOEXCLUSIVEMODE_;
    if (mMode.modeSet)
        RestoreDisplayMode(mMode.window);
    // Width, height and depth keep their old values; MakePrimary and CurrentFormat use them only
    // while modeSet is true.
    mMode.modeSet = false;
    return DD_OK_;
}

std::shared_ptr<SurfaceDevice> CreateSoftwareDevice(std::shared_ptr<ScreenBackEnd> screen)
{
    return std::make_shared<SoftwareDevice>(std::move(screen));
}

SurfaceLibrary& GetSurfaceLibrary() { return gLibrary.Get(); }

void SetSurfaceLibrary(std::unique_ptr<SurfaceLibrary> library) { gLibrary.Install(std::move(library)); }

} // namespace plat
