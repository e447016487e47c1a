// The screen image the widget manager draws into. The display's own screen
// image (a surface image over its draw surface) comes with the display
// surfaces; while the display offers none, the widgets draw into a software
// image of the game size, which is copied onto the display's draw surface
// before each present.
#include <algorithm>
#include <bit>

#include "core/WidgetManager.h"
#include "core/ZestAppBase.h"
#include "display/DDInterface.h"
#include "media/MemoryImage.h"
#include "platform/Surface.h"

namespace Zest {

namespace {

// One 8-bit channel into the bits of a channel mask.
uint32_t PackChannel(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t scaled = bits <= 8 ? value >> (8 - bits) : value << (bits - 8);
    return (scaled << shift) & mask;
}

} // namespace

Image* ZestAppBase::GetWidgetScreenImage()
{
    if (mDDInterface != nullptr && mDDInterface->GetScreenImage() != nullptr)
        return mDDInterface->GetScreenImage();
    if (mSoftwareScreenImage == nullptr || mSoftwareScreenImage->GetWidth() != mWidth ||
        mSoftwareScreenImage->GetHeight() != mHeight) {
        if (mWidgetManager != nullptr && mWidgetManager->mImage == mSoftwareScreenImage)
            mWidgetManager->mImage = nullptr;
        delete mSoftwareScreenImage;
        mSoftwareScreenImage = new MemoryImage(this);
        mSoftwareScreenImage->Create(mWidth, mHeight);
    }
    return mSoftwareScreenImage;
}

void ZestAppBase::CopySoftwareScreenToDisplay()
{
    if (mSoftwareScreenImage == nullptr || mDDInterface == nullptr)
        return;
    if (mWidgetManager == nullptr || mWidgetManager->mImage != mSoftwareScreenImage)
        return;
    plat::Surface* surface = mDDInterface->GetDrawSurface();
    if (surface == nullptr)
        return;
    const uint32_t* bits = mSoftwareScreenImage->GetBits();
    if (bits == nullptr)
        return;

    AutoCrit guard(mDDInterface->mCritSect);
    plat::SurfaceDesc desc;
    if (plat::SurfaceFailed(surface->Lock(nullptr, desc, plat::DDLOCK_WAIT_ | plat::DDLOCK_WRITEONLY_)))
        return;
    const plat::PixelFormat& format = desc.pixelFormat;
    const int32_t bytes = plat::BytesPerPixel(format);
    const int32_t width = std::min(desc.width, mSoftwareScreenImage->GetWidth());
    const int32_t height = std::min(desc.height, mSoftwareScreenImage->GetHeight());
    if (bytes >= 2 && desc.surface != nullptr) {
        auto* rows = static_cast<uint8_t*>(desc.surface);
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* from = bits + static_cast<size_t>(y) * static_cast<size_t>(mSoftwareScreenImage->GetWidth());
            uint8_t* to = rows + static_cast<ptrdiff_t>(y) * desc.pitch;
            for (int32_t x = 0; x < width; ++x) {
                uint32_t argb = from[x];
                uint32_t pixel = PackChannel((argb >> 16) & 0xFF, format.redMask) |
                                 PackChannel((argb >> 8) & 0xFF, format.greenMask) |
                                 PackChannel(argb & 0xFF, format.blueMask) | format.alphaMask;
                for (int32_t b = 0; b < bytes; ++b)
                    to[x * bytes + b] = static_cast<uint8_t>(pixel >> (8 * b));
            }
        }
    }
    surface->Unlock(nullptr);
}

} // namespace Zest
