// The surface image's storage side: its surface, the counted lock, the trade
// between the memory copy and the surface, and the colour key of images
// with transparent pixels.
#include "display/surface/DDImage.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "display/surface/D3DRoute.h"
#include "media/images/PixelBlend.h"

namespace Zest {

namespace {

size_t PixelCount(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

using pixel::ShiftDown;
using pixel::ShiftUp;

// ARGB into the surface's layout: the low bits of each channel dropped, the
// alpha dropped. Bit counts and shifts are the display's, the masks the
// surface's own.
struct NativeConverter {
    const NativeDisplay& mDisplay;
    uint32_t mRedMask;
    uint32_t mGreenMask;
    uint32_t mBlueMask;

    uint32_t operator()(uint32_t p) const
    {
        return (ShiftUp(ShiftDown(p, 8 - mDisplay.mBlueBits), mDisplay.mBlueShift) & mBlueMask) |
               (ShiftUp(ShiftDown(p, 16 - mDisplay.mGreenBits), mDisplay.mGreenShift) & mGreenMask) |
               (ShiftUp(ShiftDown(p, 24 - mDisplay.mRedBits), mDisplay.mRedShift) & mRedMask);
    }
};

// A surface pixel back into ARGB: opaque, the low bits of each channel zero.
uint32_t NativeToOpaqueARGB(uint32_t v, const NativeDisplay& d)
{
    uint32_t red = ShiftUp(ShiftDown(v, d.mRedShift), 8 - d.mRedBits) & 0xFFu;
    uint32_t green = ShiftUp(ShiftDown(v, d.mGreenShift), 8 - d.mGreenBits) & 0xFFu;
    uint32_t blue = ShiftUp(ShiftDown(v, d.mBlueShift), 8 - d.mBlueBits) & 0xFFu;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

uint32_t ReadPixel(const uint8_t* at, int32_t bytes)
{
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

void WritePixel(uint8_t* at, int32_t bytes, uint32_t value)
{
    if (bytes == 2) {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(at, &v, 2);
    } else {
        std::memcpy(at, &value, 4);
    }
}

// The lowest 16-bit value that no visible pixel converts to; the candidate
// when every value is taken.
uint32_t FreeKey16(const std::vector<uint32_t>& native, const uint32_t* bits, uint32_t candidate)
{
    std::vector<uint64_t> used(65536 / 64, 0);
    for (size_t i = 0; i < native.size(); ++i) {
        if ((bits[i] >> 24) != 0)
            used[(native[i] & 0xFFFFu) / 64] |= uint64_t{1} << (native[i] % 64);
    }
    for (uint32_t word = 0; word < used.size(); ++word) {
        if (used[word] != ~uint64_t{0})
            return word * 64 + static_cast<uint32_t>(std::countr_one(used[word]));
    }
    return candidate;
}

// The same for 32-bit surfaces: the lowest value that no visible pixel
// converts to. The values are compared after conversion through the
// surface's masks, so the key is right for every channel order.
uint32_t FreeKey32(const std::vector<uint32_t>& native, const uint32_t* bits, uint32_t candidate)
{
    std::vector<uint32_t> used;
    used.reserve(native.size());
    for (size_t i = 0; i < native.size(); ++i) {
        if ((bits[i] >> 24) != 0)
            used.push_back(native[i]);
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    uint32_t next = 0;
    for (uint32_t value : used) {
        if (value != next)
            return next;
        if (next == UINT32_MAX)
            return candidate;
        ++next;
    }
    return next;
}

} // namespace

DDImage::DDImage(DDInterface* display) : MemoryImage(display != nullptr ? display->mApp : nullptr), mDDInterface(display)
{
    if (mDDInterface != nullptr)
        mDDInterface->AddDDImage(this);
}

DDImage::~DDImage()
{
    mSurface.reset();
    if (mDDInterface != nullptr)
        mDDInterface->RemoveDDImage(this);
}

D3DRoute* DDImage::D3DTarget() const
{
    if (mDDInterface == nullptr || !mDDInterface->mIs3D || !mSurface)
        return nullptr;
    if (mSurface.get() != mDDInterface->mDrawSurface.get())
        return nullptr;
    return mDDInterface->Renderer();
}

bool DDImage::IsD3DDrawTarget() const
{
    return D3DTarget() != nullptr;
}

plat::Surface* DDImage::GetSurface()
{
    if (!mSurface)
        GenerateDDSurface();
    return mSurface.get();
}

bool DDImage::GenerateDDSurface()
{
    if (mSurface)
        return true;
    UpdateAlphaFlags();
    // Partial alpha needs the memory copy and its caches to draw.
    if (mHasAlpha)
        return false;
    if (mDDInterface == nullptr)
        return false;

    mWantDDSurface = true;
    if (mColorTable != nullptr)
        GetBits();

    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS_ | plat::DDSD_HEIGHT_ | plat::DDSD_WIDTH_;
    desc.width = mWidth;
    desc.height = mHeight;
    desc.caps = mVideoMemory ? plat::DDSCAPS_VIDEOMEMORY_ : plat::DDSCAPS_SYSTEMMEMORY_;

    CritSectLock lock(mDDInterface->mCritSect);
    std::shared_ptr<plat::Surface> surface;
    if (mDDInterface->CreateSurface(desc, surface) < 0 || !surface)
        return false;
    mSurface = std::move(surface);
    if (!LockSurface())
        return false;
    WriteSurfacePixels(mLockedSurfaceDesc);
    UnlockSurface();
    return true;
}

// Fills a freshly locked surface from the bits. Transparent pixels get a
// colour key that no visible pixel has: the first transparent pixel's own
// colour when no visible pixel shares it, otherwise the lowest free value.
void DDImage::WriteSurfacePixels(const plat::SurfaceDesc& locked)
{
    const int32_t bitCount = static_cast<int32_t>(locked.pixelFormat.bitCount);
    if (bitCount != 16 && bitCount != 32)
        return;
    const int32_t bytes = bitCount / 8;
    const uint32_t* bits = mBits;
    const size_t count = PixelCount(mWidth, mHeight);
    const bool keyed = mHasTrans;

    uint32_t key = 0;
    if (bits != nullptr && count > 0 && locked.surface != nullptr) {
        NativeConverter convert{*mDDInterface, locked.pixelFormat.redMask, locked.pixelFormat.greenMask,
                                locked.pixelFormat.blueMask};
        std::vector<uint32_t> native(count);
        bool haveCandidate = false;
        for (size_t i = 0; i < count; ++i) {
            native[i] = convert(bits[i]);
            if (!haveCandidate && (bits[i] >> 24) < 255) {
                key = native[i];
                haveCandidate = true;
            }
        }
        if (keyed) {
            bool taken = false;
            for (size_t i = 0; i < count && !taken; ++i)
                taken = (bits[i] >> 24) == 255 && native[i] == key;
            if (taken)
                key = bytes == 2 ? FreeKey16(native, bits, key) : FreeKey32(native, bits, key);
        }
        auto* row = static_cast<uint8_t*>(locked.surface);
        for (int32_t y = 0; y < mHeight; ++y, row += locked.pitch) {
            const size_t first = static_cast<size_t>(y) * static_cast<size_t>(mWidth);
            for (int32_t x = 0; x < mWidth; ++x) {
                const size_t i = first + static_cast<size_t>(x);
                const uint32_t value = keyed && (bits[i] >> 24) < 255 ? key : native[i];
                WritePixel(row + static_cast<ptrdiff_t>(x) * bytes, bytes, value);
            }
        }
    }
    // A 16-bit surface without bits still gets its key (0); a 32-bit one
    // only when there were pixels to key.
    if (keyed && (bytes == 2 || bits != nullptr)) {
        plat::ColorKey colorKey{key, key};
        mSurface->SetColorKey(plat::DDCKEY_SRCBLT_, &colorKey);
    }
}

void DDImage::DeleteDDSurface()
{
    if (!mSurface)
        return;
    if (mColorTable == nullptr && mBits == nullptr && mD3DData == nullptr)
        GetBits();
    mSurface.reset();
}

void DDImage::DeleteMemoryBuffers()
{
    // Without a surface the memory copy is the only one: a route that drew
    // nothing (a mode it does not draw) must not lose the pixels.
    if (!mSurface)
        return;
    delete[] mBits;
    mBits = nullptr;
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
    delete[] mRLAlphaData;
    mRLAlphaData = nullptr;
    delete[] mColorTable;
    mColorTable = nullptr;
    delete[] mColorIndices;
    mColorIndices = nullptr;
}

bool DDImage::LockSurface()
{
    if (IsD3DDrawTarget())
        return false;
#ifndef NDEBUG
    // One image is drawn by one thread at a time: a nested lock comes from
    // the thread that holds the outer one.
    assert(mLockCount == 0 || mLockThread == std::this_thread::get_id());
#endif
    if (mLockCount == 0) {
        mLockedSurfaceDesc = plat::SurfaceDesc();
        plat::Surface* surface = GetSurface();
        if (surface == nullptr)
            return false;
        if (surface->Lock(nullptr, mLockedSurfaceDesc, plat::DDLOCK_WAIT_) < 0)
            return false;
#ifndef NDEBUG
        mLockThread = std::this_thread::get_id();
#endif
    }
    ++mLockCount;
    return true;
}

bool DDImage::UnlockSurface()
{
    if (IsD3DDrawTarget())
        return false;
#ifndef NDEBUG
    assert(mLockCount > 0 && mLockThread == std::this_thread::get_id());
#endif
    --mLockCount;
    if (mLockCount == 0 && mSurface) {
        mSurface->Unlock(nullptr);
#ifndef NDEBUG
        mLockThread = std::thread::id();
#endif
    }
    return true;
}

void DDImage::SetSurface(std::shared_ptr<plat::Surface> surface)
{
    mExternalSurface = true;
    mSurface = std::move(surface);
    if (mSurface) {
        plat::SurfaceDesc desc;
        desc.flags = plat::DDSD_HEIGHT_ | plat::DDSD_WIDTH_;
        mSurface->GetSurfaceDesc(desc);
        mWidth = desc.width;
        mHeight = desc.height;
    }
    mNoLock = false;
}

void DDImage::SetVideoMemory(bool on)
{
    if (on == mVideoMemory)
        return;
    mVideoMemory = on;
    GetBits();
    DeleteDDSurface();
}

bool DDImage::ResetColorKey()
{
    return GenerateDDSurface();
}

uint32_t* DDImage::GetBits()
{
    if (mBits != nullptr)
        return mBits;
    if (!mSurface)
        return MemoryImage::GetBits();
    if (mNoLock || !LockSurface())
        return nullptr;

    const plat::SurfaceDesc& locked = mLockedSurfaceDesc;
    const int32_t bytes = static_cast<int32_t>(locked.pixelFormat.bitCount / 8);
    const size_t count = PixelCount(mWidth, mHeight);
    mBits = new uint32_t[count + 1];
    mBits[count] = kBitsSentinel;
    const int32_t width = std::min(mWidth, locked.width);
    const int32_t height = std::min(mHeight, locked.height);
    std::fill(mBits, mBits + count, 0xFF000000u);
    if ((bytes == 2 || bytes == 4) && locked.surface != nullptr) {
        const auto* row = static_cast<const uint8_t*>(locked.surface);
        for (int32_t y = 0; y < height; ++y, row += locked.pitch) {
            uint32_t* out = mBits + static_cast<size_t>(y) * static_cast<size_t>(mWidth);
            for (int32_t x = 0; x < width; ++x)
                out[x] = NativeToOpaqueARGB(ReadPixel(row + static_cast<ptrdiff_t>(x) * bytes, bytes), *mDDInterface);
        }
    }
    UnlockSurface();
    return mBits;
}

void DDImage::UpdateAlphaFlags()
{
    // While the surface holds the pixels, the flags it was made with stand.
    if (mSurface)
        return;
    MemoryImage::UpdateAlphaFlags();
}

void DDImage::OnBitsChanged()
{
    MemoryImage::OnBitsChanged();
    mSurface.reset();
}

void DDImage::Create(int32_t width, int32_t height)
{
    delete[] mBits;
    mBits = nullptr;
    delete[] mColorTable;
    mColorTable = nullptr;
    delete[] mColorIndices;
    mColorIndices = nullptr;
    mWidth = width;
    mHeight = height;
    // The alpha flags are left: the next refresh finds no pixels and counts
    // the image transparent.
    OnBitsChanged();
}

void DDImage::ReleaseBits()
{
    if (mExternalSurface)
        return;
    mPurgeBits = true;
    UpdateAlphaFlags();
    if (mApp != nullptr && mApp->Is3DAccelerated()) {
        // In 3-D the texture becomes the copy, so the surface goes.
        if (mSurface) {
            GetBits();
            DeleteDDSurface();
        }
        MemoryImage::ReleaseBits();
        return;
    }
    if (mWantDDSurface && GenerateDDSurface()) {
        delete[] mBits;
        mBits = nullptr;
        delete[] mColorIndices;
        mColorIndices = nullptr;
        delete[] mColorTable;
        mColorTable = nullptr;
        return;
    }
    MemoryImage::ReleaseBits();
}

void DDImage::FreeNativeData()
{
    if (mExternalSurface)
        return;
    MemoryImage::FreeNativeData();
    DeleteDDSurface();
}

void DDImage::FreeAllCaches()
{
    if (mExternalSurface)
        return;
    MemoryImage::FreeAllCaches();
    DeleteDDSurface();
}

void DDImage::ApplyLoadOptions()
{
    MemoryImage::ApplyLoadOptions();
    if (mWantDDSurface)
        GenerateDDSurface();
}

bool DDImage::Palletize()
{
    if (!MemoryImage::Palletize())
        return false;
    // The palette and the indices hold the pixels now.
    DeleteDDSurface();
    return true;
}

bool DDImage::FillPoly(const int32_t* points, int32_t count, const Rect* clip, const Color& color, DrawMode drawMode,
                       int32_t offsetX, int32_t offsetY)
{
    D3DRoute* renderer = D3DTarget();
    if (renderer == nullptr)
        return false;
    renderer->FillPoly(points, count, clip, color, drawMode, offsetX, offsetY);
    return true;
}

bool DDImage::HasSoftwarePixels()
{
    return GetBits() != nullptr;
}

// --- what fonts and the resource manager ask ---------------------------------------------

bool DDImageHasSurface(Image* image)
{
    auto* surfaceImage = dynamic_cast<DDImage*>(image);
    return surfaceImage != nullptr && surfaceImage->mSurface != nullptr;
}

void DDImageRequestSurface(Image* image)
{
    if (auto* surfaceImage = dynamic_cast<DDImage*>(image))
        surfaceImage->mWantDDSurface = true;
}

bool DrawOnDDImageSurface(Image* image, const std::function<void(const plat::SurfaceDesc& locked)>& draw)
{
    auto* surfaceImage = dynamic_cast<DDImage*>(image);
    if (surfaceImage == nullptr)
        return false;
    plat::Surface* surface = surfaceImage->GetSurface();
    if (surface == nullptr)
        return false;
    DDInterface* display = surfaceImage->mDDInterface;
    const bool locked = surfaceImage->mLockCount > 0;
    if (locked)
        surface->Unlock(nullptr);
    if (display != nullptr && display->mIs3D && display->GetScreenImage() == surfaceImage)
        display->FlushRenderer();
    plat::SurfaceDesc desc;
    if (surface->Lock(nullptr, desc, plat::DDLOCK_WAIT_) >= 0) {
        draw(desc);
        surface->Unlock(nullptr);
        surfaceImage->DeleteMemoryBuffers();
    }
    if (locked)
        surface->Lock(nullptr, surfaceImage->mLockedSurfaceDesc, plat::DDLOCK_WAIT_);
    return true;
}

} // namespace Zest
