// Storage side of the software image: construction and registration, the
// pixel buffer and its recreation, the palette, the alpha flags and the
// three draw caches.
#include "media/images/MemoryImage.h"

#include <algorithm>
#include <cstring>

#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "display/d3d/D3DInterface.h"
#include "media/images/PixelBlend.h"

namespace Zest {

namespace {

size_t PixelCount(int32_t width, int32_t height)
{
    // Negative sizes must stop here: cast to size_t they would become huge counts.
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// The application's image set lets the display drop and rebuild the images'
// display data whenever it is created again.
void RegisterImage(ZestAppBase* app, MemoryImage* image)
{
    if (app != nullptr)
        app->AddMemoryImage(image);
}

void UnregisterImage(ZestAppBase* app, MemoryImage* image)
{
    if (app != nullptr)
        app->RemoveMemoryImage(image);
}

// Copies the image's 3-D texture back into its bits, through the renderer
// of the application's display, which holds the textures.
bool RecoverBitsFromTexture(MemoryImage* image)
{
    // Any missing link, from the application to the renderer, gives false, and GetBits then falls
    // back to zero pixels.
    DDInterface* display = image->mApp != nullptr ? image->mApp->mDDInterface : nullptr;
    D3DInterface* renderer = display != nullptr ? display->GetD3DInterface() : nullptr;
    return renderer != nullptr && renderer->RecoverBits(image);
}

// The pixel format of the application's display, once the display carries
// one (it derives from NativeDisplay); null while there is none.
NativeDisplay* AppNativeDisplay(ZestAppBase* app)
{
    if (app == nullptr || app->mDDInterface == nullptr)
        return nullptr;
    return dynamic_cast<NativeDisplay*>(app->mDDInterface);
}

using pixel::ShiftDown;
using pixel::ShiftUp;

} // namespace

uint32_t ARGBToNative(uint32_t g, const NativeDisplay& d)
{
    // Colours are stored multiplied by alpha. Using alpha + 1 with a shift by 8 makes 255 an exact
    // factor of one and alpha 0 turn every channel to 0. Red 255 at alpha 128 gives 255 * 129 >> 8
    // = 128.
    uint32_t h = (g >> 24) + 1;
    // Each channel is cut to the display's bit count by dropping its low bits, then moved to its
    // place; the mask removes what lies outside it.
    uint32_t blue = ShiftUp(ShiftDown(((g & 0xFFu) * h) >> 8, 8 - d.mBlueBits), d.mBlueShift) &
                    static_cast<uint32_t>(d.mBlueMask);
    uint32_t red = ShiftUp(ShiftDown(((g & 0xFF0000u) * h) >> 8, 24 - d.mRedBits), d.mRedShift) &
                   static_cast<uint32_t>(d.mRedMask);
    uint32_t green = ShiftUp(ShiftDown(((g & 0xFF00u) * h) >> 8, 16 - d.mGreenBits), d.mGreenShift) &
                     static_cast<uint32_t>(d.mGreenMask);
    // Alpha stays unscaled in the top byte, where NativeToARGB and the run-length code read it.
    return red | green | blue | (g & 0xFF000000u);
}

// Every product is unsigned 32-bit: the red channel times 256 does not fit
// a signed word.
uint32_t NativeToARGB(uint32_t t, const NativeDisplay& d)
{
    // Undoes the multiplication by alpha, but not exactly: the 128 that red 255 became at alpha
    // 128 returns as 128 * 256 / 129 = 254. At alpha 0 the colour is gone and comes back black.
    uint32_t alpha = t >> 24;
    uint32_t u = alpha + 1;
    auto channel = [&](int32_t maskValue, int32_t shift, int32_t bits) {
        uint32_t mask = static_cast<uint32_t>(maskValue);
        // The inner mask drops the remainder that the division leaves below the channel. The final
        // shift widens to eight bits without filling the low ones, so a full 5-bit channel of 31
        // at alpha 255 becomes 31 * 256 >> 5 = 248.
        return ShiftDown((mask & ((mask & t) * 256u / u)) * 256u, shift + bits) & 0xFFu;
    };
    uint32_t red = channel(d.mRedMask, d.mRedShift, d.mRedBits);
    uint32_t green = channel(d.mGreenMask, d.mGreenShift, d.mGreenBits);
    uint32_t blue = channel(d.mBlueMask, d.mBlueShift, d.mBlueBits);
    return alpha << 24 | red << 16 | green << 8 | blue;
}

namespace {

// Run lengths along each row: the pixels from each one to the end of its
// run of the same class, itself included, capped at 255.
template <class ClassOf>
void BuildRunLengths(uint8_t* out, int32_t width, int32_t height, ClassOf classOf)
{
    for (int32_t y = 0; y < height; ++y) {
        size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
        int32_t count = 0;
        int nextClass = -1;
        // Walking right to left lets each pixel build on its right neighbour: classes 0 0 2 2 2
        // give 2 1 3 2 1. The count restarts at the last column, so a run never continues into the
        // next row.
        for (int32_t x = width - 1; x >= 0; --x) {
            int cls = classOf(row + static_cast<size_t>(x));
            count = (x == width - 1 || cls != nextClass) ? 1 : count + 1;
            nextClass = cls;
            // Only the stored value is capped; count keeps growing. In a run of 300 the first 46
            // pixels hold 255, so a reader that has stepped 255 pixels must look up the length
            // again.
            out[row + static_cast<size_t>(x)] = static_cast<uint8_t>(std::min(count, 255));
        }
    }
}

int AlphaClass(uint32_t alpha)
{
    // Clear is 0, translucent 1 and opaque 2. All partial alphas share a class, so a run of class
    // 1 may still vary in alpha from pixel to pixel.
    return alpha == 0 ? 0 : (alpha == 255 ? 2 : 1);
}

const uint8_t* BuiltInSaturationTable()
{
    static const auto table = [] {
        struct Table {
            uint8_t v[512];
        } t{};
        // Indexed by the sum of two bytes, at most 510, it clamps without a branch: 200 + 100 =
        // 300 reads 255.
        for (int i = 0; i < 512; ++i)
            t.v[i] = static_cast<uint8_t>(i < 256 ? i : 255);
        return t;
    }();
    return table.v;
}

} // namespace

// --- construction ---------------------------------------------------------------

MemoryImage::MemoryImage() : mApp(gAppBase)
{
    Init();
}

MemoryImage::MemoryImage(ZestAppBase* app) : mApp(app)
{
    Init();
}

void MemoryImage::Init()
{
    mBits = nullptr;
    mBitsChangedCount = 0;
    mD3DData = nullptr;
    mD3DFlags = 0;
    mColorTable = nullptr;
    mColorIndices = nullptr;
    mForcedMode = false;
    mHasTrans = false;
    mHasAlpha = false;
    mIsVolatile = false;
    mPurgeBits = false;
    mWantPal = false;
    mNativeAlphaData = nullptr;
    mRLAlphaData = nullptr;
    mRLAdditiveData = nullptr;
    mBitsChanged = false;
    // Registered last, so the application is handed an image whose members are already set.
    RegisterImage(mApp, this);
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other),
      mBitsChangedCount(other.mBitsChangedCount),
      mD3DFlags(other.mD3DFlags),
      mForcedMode(other.mForcedMode),
      mHasTrans(other.mHasTrans),
      mHasAlpha(other.mHasAlpha),
      mIsVolatile(other.mIsVolatile),
      mPurgeBits(other.mPurgeBits),
      mWantPal(other.mWantPal),
      mBitsChanged(other.mBitsChanged),
      mApp(other.mApp)
{
    // The cast is needed because GetBits may have to fill the source's buffer, although its
    // picture does not change.
    MemoryImage& source = const_cast<MemoryImage&>(other);
    size_t count = PixelCount(mWidth, mHeight);

    // A source whose pixels live only in native data or a texture makes its
    // bits for the copy and lets them go again.
    bool madeBits = false;
    // A palettized source is left out, since GetBits would expand it and delete its palette.
    if (source.mBits == nullptr && source.mColorTable == nullptr) {
        source.GetBits();
        madeBits = true;
    }
    if (source.mBits != nullptr) {
        mBits = new uint32_t[count + 1];
        // The extra word carries the sentinel behind the last pixel along with the copy.
        std::memcpy(mBits, source.mBits, (count + 1) * sizeof(uint32_t));
    }
    if (madeBits) {
        delete[] source.mBits;
        source.mBits = nullptr;
    }

    if (source.mColorTable != nullptr) {
        mColorTable = new uint32_t[256];
        std::memcpy(mColorTable, source.mColorTable, 256 * sizeof(uint32_t));
    }
    if (source.mColorIndices != nullptr) {
        mColorIndices = new uint8_t[count + 1];
        std::memcpy(mColorIndices, source.mColorIndices, count);
        mColorIndices[count] = 0;
    }
    if (source.mNativeAlphaData != nullptr) {
        // Native data has two shapes: 256 converted palette entries when there is a palette,
        // otherwise one word per pixel. Copying count words from the palette form could read past
        // its end.
        size_t words = source.mColorTable != nullptr ? 256 : count;
        mNativeAlphaData = new uint32_t[words];
        std::memcpy(mNativeAlphaData, source.mNativeAlphaData, words * sizeof(uint32_t));
    }
    if (source.mRLAlphaData != nullptr) {
        mRLAlphaData = new uint8_t[count];
        std::memcpy(mRLAlphaData, source.mRLAlphaData, count);
    }
    if (source.mRLAdditiveData != nullptr) {
        mRLAdditiveData = new uint8_t[count];
        std::memcpy(mRLAdditiveData, source.mRLAdditiveData, count);
    }
    RegisterImage(mApp, this);
}

MemoryImage::~MemoryImage()
{
    // The application forgets the image before its buffers are freed.
    UnregisterImage(mApp, this);
    delete[] mBits;
    delete[] mNativeAlphaData;
    delete[] mRLAlphaData;
    delete[] mRLAdditiveData;
    delete[] mColorIndices;
    delete[] mColorTable;
}

const uint8_t* MemoryImage::SaturationTable() const
{
    if (mApp != nullptr)
        return mApp->mSaturationTable;
    return BuiltInSaturationTable();
}

// --- pixels ---------------------------------------------------------------------

uint32_t* MemoryImage::GetBits()
{
    // The buffer stays owned by the image, and a pointer to it dies with Create, Palletize,
    // ReleaseBits or a SetBits of another size. Whoever writes through it must call OnBitsChanged
    // afterwards, as ClearBits does, or the caches keep showing the old pixels.
    if (mBits != nullptr)
        return mBits;

    size_t count = PixelCount(mWidth, mHeight);
    mBits = new uint32_t[count + 1];
    // The allocation has one word more than the pixels, so this write is in bounds even for an
    // empty image.
    mBits[count] = kBitsSentinel;

    NativeDisplay* display = AppNativeDisplay(mApp);
    if (mColorTable != nullptr && mColorIndices != nullptr) {
        for (size_t i = 0; i < count; ++i)
            mBits[i] = mColorTable[mColorIndices[i]];
        delete[] mColorIndices;
        mColorIndices = nullptr;
        delete[] mColorTable;
        mColorTable = nullptr;
        // With a palette this held 256 converted colours; left in place it would next be read as
        // one word per pixel. The run lengths may stay, because the pixels keep their values.
        delete[] mNativeAlphaData;
        mNativeAlphaData = nullptr;
    } else if (mNativeAlphaData != nullptr && display != nullptr) {
        // Pixels rebuilt this way can differ from the originals: clear ones return as black and
        // others carry the rounding of both conversions.
        for (size_t i = 0; i < count; ++i)
            mBits[i] = NativeToARGB(mNativeAlphaData[i], *display);
    } else if (mD3DData == nullptr || !RecoverBitsFromTexture(this)) {
        // Reached when there is no texture or it cannot be read back. mBits is already set during
        // that attempt, so a nested GetBits returns this buffer instead of starting over.
        std::memset(mBits, 0, count * sizeof(uint32_t));
    }
    return mBits;
}

void MemoryImage::SetBits(const uint32_t* bits, int32_t width, int32_t height, bool commit)
{
    // Handing the image its own buffer changes nothing here, neither caches nor flags. Null passes
    // on and gives zero pixels.
    if (bits != nullptr && bits == mBits)
        return;

    delete[] mColorTable;
    mColorTable = nullptr;
    delete[] mColorIndices;
    mColorIndices = nullptr;

    // With an unchanged size the buffer is reused and pointers from GetBits stay valid.
    if (mBits == nullptr || width != mWidth || height != mHeight) {
        delete[] mBits;
        mWidth = width;
        mHeight = height;
        mBits = new uint32_t[PixelCount(width, height) + 1];
    }
    size_t count = PixelCount(mWidth, mHeight);
    if (bits != nullptr)
        std::memcpy(mBits, bits, count * sizeof(uint32_t));
    else
        std::memset(mBits, 0, count * sizeof(uint32_t));
    mBits[count] = kBitsSentinel;
    // Must come before UpdateAlphaFlags, which returns at once unless mBitsChanged is set. Without
    // commit the scan waits until a cache is built or the image is palettized.
    OnBitsChanged();
    if (commit)
        UpdateAlphaFlags();
}

void MemoryImage::Create(int32_t width, int32_t height)
{
    delete[] mBits;
    mBits = nullptr;
    // The palette describes pixels of the old size; the next GetBits must
    // make fresh zero pixels, not read the old indices.
    delete[] mColorTable;
    mColorTable = nullptr;
    delete[] mColorIndices;
    mColorIndices = nullptr;
    // Both flags assume the worst until the next scan.
    mHasTrans = true;
    mHasAlpha = true;
    mWidth = width;
    mHeight = height;
    // Also drops the native data, which the next GetBits would otherwise decode as pixels of the
    // new size.
    OnBitsChanged();
}

void MemoryImage::ClearBits()
{
    // Fetching the bits first also expands a palette, so the clearing always works on one word per
    // pixel. The sentinel behind the pixels is not touched.
    uint32_t* bits = GetBits();
    std::memset(bits, 0, PixelCount(mWidth, mHeight) * sizeof(uint32_t));
    OnBitsChanged();
}

void MemoryImage::OnBitsChanged()
{
    // Only discards; each cache is built again when its getter is next called.
    ++mBitsChangedCount;
    mBitsChanged = true;
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    delete[] mRLAlphaData;
    mRLAlphaData = nullptr;
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
}

void MemoryImage::UpdateAlphaFlags()
{
    // A scan walks the whole picture, so it runs only after a change, and never over flags that
    // were forced.
    if (!mBitsChanged || mForcedMode)
        return;
    mHasAlpha = false;
    auto scan = [this](const uint32_t* words, size_t count) {
        mHasTrans = false;
        for (size_t i = 0; i < count; ++i) {
            uint32_t alpha = words[i] >> 24;
            if (alpha == 0)
                mHasTrans = true;
            else if (alpha != 255)
                mHasAlpha = true;
        }
    };
    // With a palette the 256 colours stand for the pixels, which is far shorter. With neither, as
    // after Create, the image counts as transparent without allocating a buffer.
    if (mBits != nullptr)
        scan(mBits, PixelCount(mWidth, mHeight));
    else if (mColorTable != nullptr)
        scan(mColorTable, 256);
    else
        mHasTrans = true;
    mBitsChanged = false;
}

void MemoryImage::ForceAlphaFlags(bool hasTrans, bool hasAlpha)
{
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
    // From here on UpdateAlphaFlags leaves the flags alone, even when the pixels change.
    mForcedMode = true;
}

void MemoryImage::SetVolatile(bool isVolatile)
{
    mIsVolatile = isVolatile;
}

// --- caches ---------------------------------------------------------------------

uint32_t* MemoryImage::GetNativeAlphaData(NativeDisplay* display)
{
    // The cached copy is returned whatever display is passed, so after a change of pixel format
    // FreeNativeData has to run first.
    if (mNativeAlphaData != nullptr)
        return mNativeAlphaData;
    if (display == nullptr)
        return nullptr;
    UpdateAlphaFlags();
    // Only the colours are converted, so readers must go through mColorIndices and not index this
    // array by pixel.
    if (mColorTable != nullptr) {
        mNativeAlphaData = new uint32_t[256];
        for (int i = 0; i < 256; ++i)
            mNativeAlphaData[i] = ARGBToNative(mColorTable[i], *display);
    } else {
        const uint32_t* bits = GetBits();
        size_t count = PixelCount(mWidth, mHeight);
        mNativeAlphaData = new uint32_t[count];
        for (size_t i = 0; i < count; ++i)
            mNativeAlphaData[i] = ARGBToNative(bits[i], *display);
    }
    return mNativeAlphaData;
}

uint8_t* MemoryImage::GetRLAlphaData()
{
    if (mRLAlphaData != nullptr)
        return mRLAlphaData;
    UpdateAlphaFlags();
    size_t count = PixelCount(mWidth, mHeight);
    mRLAlphaData = new uint8_t[count];
    // An empty image still gets a non-null array of no elements, which the next call returns from
    // the cache.
    if (count == 0)
        return mRLAlphaData;

    if (mColorTable != nullptr && mColorIndices != nullptr) {
        const uint32_t* palette = mColorTable;
        const uint8_t* indices = mColorIndices;
        BuildRunLengths(mRLAlphaData, mWidth, mHeight,
                        [&](size_t i) { return AlphaClass(palette[indices[i]] >> 24); });
    } else {
        // Native words serve as well as the bits because both keep the same alpha in the top byte.
        // Preferring them avoids rebuilding bits that were released.
        const uint32_t* words = mNativeAlphaData != nullptr ? mNativeAlphaData : GetBits();
        BuildRunLengths(mRLAlphaData, mWidth, mHeight, [&](size_t i) { return AlphaClass(words[i] >> 24); });
    }
    return mRLAlphaData;
}

uint8_t* MemoryImage::GetRLAdditiveData(NativeDisplay* display)
{
    if (mRLAdditiveData != nullptr)
        return mRLAdditiveData;
    // Null when nothing is cached and there is no display; no cache is stored then, so a later
    // call can succeed.
    const uint32_t* native = GetNativeAlphaData(display);
    if (native == nullptr)
        return nullptr;
    size_t count = PixelCount(mWidth, mHeight);
    mRLAdditiveData = new uint8_t[count];
    if (count == 0)
        return mRLAdditiveData;

    if (mColorTable != nullptr && mColorIndices != nullptr) {
        const uint8_t* indices = mColorIndices;
        // Class 0 is black in the display's format, which adds nothing when drawn additively;
        // alpha plays no part. With a palette, native holds colours, hence the step through the
        // index.
        BuildRunLengths(mRLAdditiveData, mWidth, mHeight,
                        [&](size_t i) { return (native[indices[i]] & 0xFFFFFFu) == 0 ? 0 : 1; });
    } else {
        BuildRunLengths(mRLAdditiveData, mWidth, mHeight,
                        [&](size_t i) { return (native[i] & 0xFFFFFFu) == 0 ? 0 : 1; });
    }
    return mRLAdditiveData;
}

void MemoryImage::FreeNativeData()
{
    // After ReleaseBits the native data may be the only copy of the pixels, so they are turned
    // back into bits before it goes.
    if (mBits == nullptr && mColorIndices == nullptr)
        GetBits();
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    // These runs depend on the display's format: blue 7 is 0 in a 5-bit channel (7 >> 3) but not
    // in an 8-bit one. The alpha runs do not, and stay.
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
}

void MemoryImage::FreeDrawCaches()
{
    FreeNativeData();
    delete[] mRLAlphaData;
    mRLAlphaData = nullptr;
}

void MemoryImage::FreeTextureData()
{
    if (mApp != nullptr)
        mApp->Remove3DData(this);
}

void MemoryImage::FreeAllCaches()
{
    // The draw caches go first, because freeing them may call GetBits, which can still read the
    // pixels back from the texture.
    FreeDrawCaches();
    FreeTextureData();
}

void MemoryImage::ApplyLoadOptions()
{
    // The palette is made while the bits are there. After a release Palletize would have to
    // rebuild them, with the losses of the native form.
    if (mWantPal)
        Palletize();
    if (mPurgeBits)
        ReleaseBits();
}

void MemoryImage::ReleaseBits()
{
    // Set even when the call returns early below, so the wish to release is remembered and passed
    // on to copies.
    mPurgeBits = true;
    if (mApp != nullptr && mApp->Is3DAccelerated()) {
        // No texture has been made yet, so the bits are still needed as its source.
        if (mD3DData == nullptr)
            return;
    } else {
        if (mBits == nullptr && mColorIndices == nullptr)
            return;
        // The pixels survive in the display's layout. Without a display to
        // build that copy for, the bits are the only copy and stay.
        if (GetNativeAlphaData(AppNativeDisplay(mApp)) == nullptr && mColorIndices == nullptr)
            return;
    }
    delete[] mBits;
    mBits = nullptr;
    if (mD3DData != nullptr) {
        delete[] mColorIndices;
        mColorIndices = nullptr;
        delete[] mColorTable;
        mColorTable = nullptr;
    }
}

// --- palette --------------------------------------------------------------------

bool BuildPalette(const uint32_t* bits, uint8_t* indices, int32_t width, int32_t height, uint32_t* palette)
{
    // The values found so far, sorted, each with its palette position.
    uint32_t sortedValues[256];
    // Positions are kept apart from the sorted values so that sorting never moves a palette entry
    // that earlier pixels already refer to.
    uint8_t sortedPositions[256];
    int32_t known = 0;

    size_t count = PixelCount(width, height);
    for (size_t i = 0; i < count; ++i) {
        uint32_t value = bits[i];
        // Pictures come in runs of one colour (a clear border, a flat
        // fill): a pixel like the one before takes its index at once.
        if (i > 0 && value == bits[i - 1]) {
            indices[i] = indices[i - 1];
            continue;
        }
        int32_t low = 0;
        int32_t high = known;
        // Ends at the first known value not below this one, which is either the match or the place
        // to insert.
        while (low < high) {
            int32_t mid = (low + high) / 2;
            if (sortedValues[mid] < value)
                low = mid + 1;
            else
                high = mid;
        }
        if (low < known && sortedValues[low] == value) {
            indices[i] = sortedPositions[low];
            continue;
        }
        // The 257th different colour ends the search. Indices and palette are then only partly
        // filled, and the caller has to discard them, as Palletize does.
        if (known == 256)
            return false;
        // Moves from the top down so no entry is overwritten before it is copied. Pixels 9, 4, 9
        // give the palette 9, 4 and the indices 0, 1, 0, while the sorted values are 4, 9 with
        // positions 1, 0.
        for (int32_t k = known; k > low; --k) {
            sortedValues[k] = sortedValues[k - 1];
            sortedPositions[k] = sortedPositions[k - 1];
        }
        sortedValues[low] = value;
        sortedPositions[low] = static_cast<uint8_t>(known);
        palette[known] = value;
        indices[i] = static_cast<uint8_t>(known);
        ++known;
    }
    return true;
}

bool MemoryImage::Palletize()
{
    // The flags are settled before the palette exists: a scan of the finished palette would count
    // its unused zero entries as transparent.
    UpdateAlphaFlags();
    if (mColorTable != nullptr) {
        mWantPal = true;
        return true;
    }
    const uint32_t* bits = GetBits();
    bool ok = false;
    if (bits != nullptr) {
        size_t count = PixelCount(mWidth, mHeight);
        // One index more than pixels: the filtered stretch may read one
        // past the last pixel with weight 0.
        mColorIndices = new uint8_t[count + 1];
        mColorIndices[count] = 0;
        mColorTable = new uint32_t[256];
        std::memset(mColorTable, 0, 256 * sizeof(uint32_t));
        ok = BuildPalette(bits, mColorIndices, mWidth, mHeight, mColorTable);
        if (ok) {
            // The indices now hold the picture, and earlier pointers from GetBits are dead. The
            // native data had one word per pixel and must be rebuilt as 256 colours; the run
            // lengths still fit.
            delete[] mBits;
            mBits = nullptr;
            delete[] mNativeAlphaData;
            mNativeAlphaData = nullptr;
        } else {
            // With too many colours the half-built palette goes and the bits, untouched, remain
            // the picture.
            delete[] mColorIndices;
            mColorIndices = nullptr;
            delete[] mColorTable;
            mColorTable = nullptr;
        }
    }
    // Records the outcome, so ApplyLoadOptions does not try again on an image that failed.
    mWantPal = ok;
    return ok;
}

} // namespace Zest
