#pragma once
// Headless surfaces in a chosen layout, software source images and the
// display layout their caches are built for, shared by the surface drawing
// tests. Also the straightforward per-pixel formulas the routines are
// checked against: one channel at a time through the masks, no runs, no
// specialised layouts.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display/surface/SurfaceDraw.h"
#include "media/images/MemoryImage.h"
#include "media/images/NativeDisplay.h"
#include "platform/surface/Surface.h"

namespace surfacetest {

using Zest::SurfaceDraw::SurfacePixels;

struct Format {
    const char* mName;
    plat::PixelFormat mFormat;
};

// The three layouts the display meets.
inline const Format kFormats[] = {
    {"x8r8g8b8", plat::kFormatX8R8G8B8},
    {"r5g6b5", plat::kFormatR5G6B5},
    {"x1r5g5b5", plat::kFormatX1R5G5B5},
};

// Layouts only the routines' general code draws: red and blue swapped.
inline const Format kSwappedFormats[] = {
    {"x8b8g8r8", {plat::DDPF_RGB_, 32, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0}},
    {"b5g6r5", {plat::DDPF_RGB_, 16, 0x001Fu, 0x07E0u, 0xF800u, 0}},
};

inline std::vector<Format> AllFormats()
{
    std::vector<Format> all(std::begin(kFormats), std::end(kFormats));
    all.insert(all.end(), std::begin(kSwappedFormats), std::end(kSwappedFormats));
    return all;
}

// The display's description of a layout, as the display reads it from its
// primary surface.
inline Zest::NativeDisplay DisplayFor(const plat::PixelFormat& f)
{
    Zest::NativeDisplay d;
    d.mRGBBits = static_cast<int32_t>(f.bitCount);
    auto layout = [](uint32_t mask, int32_t& mask32, int32_t& shift, int32_t& bits) {
        mask32 = static_cast<int32_t>(mask);
        shift = std::countr_zero(mask);
        bits = 32 - std::countl_zero(mask) - shift;
    };
    layout(f.redMask, d.mRedMask, d.mRedShift, d.mRedBits);
    layout(f.greenMask, d.mGreenMask, d.mGreenShift, d.mGreenBits);
    layout(f.blueMask, d.mBlueMask, d.mBlueShift, d.mBlueBits);
    return d;
}

// A memory surface of the headless service, locked for the test's life.
class TestSurface {
public:
    TestSurface(const plat::PixelFormat& format, int32_t width, int32_t height) : mFormat(format)
    {
        mLibrary = plat::CreateHeadlessSurfaceLibrary();
        EXPECT_FALSE(plat::SurfaceFailed(mLibrary->CreateDevice(mDevice)));
        plat::SurfaceDesc desc;
        desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_ | plat::DDSD_PIXELFORMAT_;
        desc.caps = plat::DDSCAPS_SYSTEMMEMORY_;
        desc.width = width;
        desc.height = height;
        desc.pixelFormat = format;
        EXPECT_FALSE(plat::SurfaceFailed(mDevice->CreateSurface(desc, mSurface)));
        EXPECT_FALSE(plat::SurfaceFailed(mSurface->Lock(nullptr, mLocked, plat::DDLOCK_WAIT_)));
        mPixels = SurfacePixels(mLocked);
    }
    ~TestSurface()
    {
        if (mSurface)
            mSurface->Unlock(nullptr);
    }
    TestSurface(const TestSurface&) = delete;
    TestSurface& operator=(const TestSurface&) = delete;

    const SurfacePixels& Pixels() const { return mPixels; }
    int32_t Width() const { return mPixels.mWidth; }
    int32_t Height() const { return mPixels.mHeight; }
    bool Is16() const { return mFormat.bitCount == 16; }

    uint32_t Get(int32_t x, int32_t y) const
    {
        const uint8_t* row = mPixels.mBits + static_cast<size_t>(y) * static_cast<size_t>(mPixels.mPitch);
        if (Is16())
            return reinterpret_cast<const uint16_t*>(row)[x];
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    void Set(int32_t x, int32_t y, uint32_t v)
    {
        uint8_t* row = mPixels.mBits + static_cast<size_t>(y) * static_cast<size_t>(mPixels.mPitch);
        if (Is16())
            reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
        else
            reinterpret_cast<uint32_t*>(row)[x] = v;
    }
    void FillWith(uint32_t v)
    {
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x)
                Set(x, y, v);
    }
    // Random pixel values, the unused top bits included.
    void FillRandom(std::mt19937& rng)
    {
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x)
                Set(x, y, static_cast<uint32_t>(rng()));
    }
    std::vector<uint32_t> Snapshot() const
    {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x)
                out.push_back(Get(x, y));
        return out;
    }

private:
    plat::PixelFormat mFormat;
    std::unique_ptr<plat::HeadlessSurfaceLibrary> mLibrary;
    std::shared_ptr<plat::SurfaceDevice> mDevice;
    std::shared_ptr<plat::Surface> mSurface;
    plat::SurfaceDesc mLocked;
    SurfacePixels mPixels;
};

inline std::unique_ptr<Zest::MemoryImage> MakeImage(int32_t width, int32_t height, const std::vector<uint32_t>& argb)
{
    auto image = std::make_unique<Zest::MemoryImage>(nullptr);
    image->SetBits(argb.data(), width, height, true);
    return image;
}

// Pictures with every alpha class, in runs of random lengths as sprites
// have them: transparent, translucent, opaque and (optionally) black.
inline std::vector<uint32_t> RandomPicture(std::mt19937& rng, int32_t width, int32_t height, bool withAlpha,
                                           bool withTrans)
{
    std::vector<uint32_t> p(static_cast<size_t>(width) * static_cast<size_t>(height));
    size_t i = 0;
    while (i < p.size()) {
        int kind = static_cast<int>(rng() % 4);
        if ((kind == 0 && !withTrans) || (kind == 1 && !withAlpha))
            kind = 2;
        size_t run = 1 + rng() % 40;
        for (size_t k = 0; k < run && i < p.size(); ++k, ++i) {
            uint32_t colour = rng() & 0xFFFFFFu;
            uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 1 + rng() % 254 : 255;
            if (kind == 3)
                colour = 0;  // opaque black: additive runs skip it
            p[i] = alpha << 24 | colour;
        }
    }
    return p;
}

// A channel of a layout as the formulas use it.
struct Chan {
    uint64_t m;
    int32_t sh;
    int32_t n;
};

inline Chan ChanOf(uint32_t mask)
{
    int32_t sh = std::countr_zero(mask);
    return Chan{mask, sh, 32 - std::countl_zero(mask) - sh};
}

inline std::vector<Chan> Channels(const plat::PixelFormat& f)
{
    return {ChanOf(f.redMask), ChanOf(f.greenMask), ChanOf(f.blueMask)};
}

inline uint64_t Clamp(uint64_t v, int32_t n)
{
    uint64_t top = (uint64_t{1} << n) - 1;
    return v < top ? v : top;
}

inline uint32_t SpreadOf(uint32_t greenMask)
{
    return greenMask == 0x07E0u ? 0x07E0F81Fu : greenMask == 0x03E0u ? 0x03E07C1Fu : 0u;
}

inline uint32_t SpreadPixel(uint32_t x, uint32_t s)
{
    x &= 0xFFFFu;
    return (x | x << 16) & s;
}

inline uint32_t FoldPixel(uint32_t x)
{
    return (x & 0xFFFFu) | (x >> 16);
}

inline uint32_t ValueMask(const plat::PixelFormat& f)
{
    return f.bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
}

inline std::string Describe(const Format& f, const std::string& what)
{
    return std::string(f.mName) + ": " + what;
}

} // namespace surfacetest
