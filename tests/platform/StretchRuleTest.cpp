// One stretch rule everywhere: a memory surface's stretched blit and the SDL
// window's present both give each destination pixel the source pixel under
// its centre, whatever the sizes, the pixel format or the part clipped; the
// present puts the picture where the letterbox rule says, in the window's own
// pixels, with black bars beside it, whatever the width of the window's
// pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/surface/Surface.h"
#include "platform/surface/Presenter.h"
#include "platform/surface/StretchRule.h"
#include "platform/sdl/SdlPresenter.h"
#include "platform/surface/WindowPixels.h"

namespace {

using plat::PixelFormat;
using plat::RectI;

// Pixel values that differ from one source pixel to the next and fit the
// format's bits.
uint32_t PatternPixel(int x, int y, int bytes)
{
    const uint32_t v = static_cast<uint32_t>(x * 7919 + y * 104729 + 12345) * 2654435761u;
    return bytes == 2 ? (v >> 16) & 0xFFFFu : v & 0x00FFFFFFu;
}

struct StretchCase {
    const char* name;
    int srcWidth, srcHeight;
    RectI to;    // the destination rectangle the whole source maps onto
    RectI clip;  // the destination surface's size cuts it here
    int bytes;
};

class StretchRule : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchRule, AMemoryStretchTakesThePixelUnderEachCentre)
{
    const StretchCase& c = GetParam();
    const PixelFormat format = c.bytes == 2 ? plat::kFormatR5G6B5 : plat::kFormatX8R8G8B8;
    auto headless = plat::CreateHeadlessSurfaceLibrary();
    std::shared_ptr<plat::SurfaceDevice> device;
    ASSERT_EQ(headless->CreateDeviceEx(device), plat::DD_OK_);
    ASSERT_EQ(device->SetCooperativeLevel(nullptr, plat::DDSCL_NORMAL_), plat::DD_OK_);
    auto make = [&](int width, int height) {
        plat::SurfaceDesc desc;
        desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_ | plat::DDSD_PIXELFORMAT_;
        desc.caps = plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_SYSTEMMEMORY_;
        desc.width = width;
        desc.height = height;
        desc.pixelFormat = format;
        std::shared_ptr<plat::Surface> surface;
        EXPECT_EQ(device->CreateSurface(desc, surface), plat::DD_OK_);
        return surface;
    };
    auto source = make(c.srcWidth, c.srcHeight);
    auto target = make(c.clip.right, c.clip.bottom);
    ASSERT_TRUE(source && target);
    plat::SurfaceDesc locked;
    ASSERT_EQ(source->Lock(nullptr, locked, plat::DDLOCK_WAIT_), plat::DD_OK_);
    for (int y = 0; y < c.srcHeight; ++y)
        for (int x = 0; x < c.srcWidth; ++x) {
            const uint32_t v = PatternPixel(x, y, c.bytes);
            std::memcpy(static_cast<uint8_t*>(locked.surface) + y * locked.pitch + x * c.bytes, &v, c.bytes);
        }
    source->Unlock(nullptr);
    auto clipper = std::make_shared<plat::Clipper>();
    target->SetClipper(clipper);
    RectI to = c.to;
    ASSERT_EQ(target->Blt(&to, source.get(), nullptr, plat::DDBLT_WAIT_, nullptr), plat::DD_OK_);

    ASSERT_EQ(target->Lock(nullptr, locked, plat::DDLOCK_WAIT_ | plat::DDLOCK_READONLY_), plat::DD_OK_);
    int wrong = 0;
    for (int y = 0; y < c.clip.bottom; ++y)
        for (int x = 0; x < c.clip.right; ++x) {
            uint32_t shown = 0;
            std::memcpy(&shown, static_cast<const uint8_t*>(locked.surface) + y * locked.pitch + x * c.bytes, c.bytes);
            uint32_t expected = 0;
            if (x >= c.to.left && x < c.to.right && y >= c.to.top && y < c.to.bottom)
                expected = PatternPixel(plat::NearestSource(x - c.to.left, c.srcWidth, c.to.right - c.to.left),
                                        plat::NearestSource(y - c.to.top, c.srcHeight, c.to.bottom - c.to.top),
                                        c.bytes);
            if (shown != expected && ++wrong <= 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shown << " for " << expected;
        }
    target->Unlock(nullptr);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StretchRule,
    ::testing::Values(StretchCase{"PillarBox32", 80, 60, {24, 0, 168, 108}, {0, 0, 192, 108}, 4},
                      StretchCase{"PillarBox16", 80, 60, {24, 0, 168, 108}, {0, 0, 192, 108}, 2},
                      StretchCase{"OddScale32", 80, 60, {3, 5, 130, 102}, {0, 0, 140, 110}, 4},
                      StretchCase{"Shrink16", 80, 60, {0, 0, 33, 27}, {0, 0, 40, 30}, 2},
                      StretchCase{"CutAtTheEdge32", 80, 60, {-10, -7, 150, 113}, {0, 0, 120, 90}, 4}),
    [](const auto& stretchCase) { return std::string(stretchCase.param.name); });

// The window's pixels after a present of an 80 x 60 picture.
class SdlWindowPresent : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        mWindow = SDL_CreateWindow("present", 0, 0, 192, 108, 0);
        ASSERT_NE(mWindow, nullptr) << SDL_GetError();
        mPresenter = plat::CreateSdlPresenter(mWindow);
        ASSERT_NE(mPresenter, nullptr);
    }
    void TearDown() override
    {
        mPresenter.reset();
        if (mWindow != nullptr)
            SDL_DestroyWindow(mWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A picture in the format, and what each of its pixels is in 8-bit
    // channels.
    void Present(int width, int height, const PixelFormat& format)
    {
        const int bytes = plat::BytesPerPixel(format);
        const int pitch = (width * bytes + 3) & ~3;
        std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * height);
        mExpected.assign(static_cast<size_t>(width) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t v = PatternPixel(x, y, bytes);
                std::memcpy(pixels.data() + y * pitch + x * bytes, &v, bytes);
                mExpected[static_cast<size_t>(y) * width + x] = bytes == 4 ? v & 0xFFFFFFu : Rgb565To888(v);
            }
        mWidth = width;
        mHeight = height;
        mPresenter->Present(pixels.data(), pitch, width, height, format);
    }

    static uint32_t Rgb565To888(uint32_t v)
    {
        const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    }

    // Pixels of the window that differ from the picture placed by the
    // letterbox rule, black elsewhere.
    int WrongPixels()
    {
        SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
        EXPECT_NE(surface, nullptr);
        if (surface == nullptr)
            return -1;
        std::vector<uint32_t> argb(static_cast<size_t>(surface->w) * surface->h);
        EXPECT_EQ(SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                                    SDL_PIXELFORMAT_ARGB8888, argb.data(), surface->w * 4),
                  0);
        const plat::PictureRect r = plat::LetterboxRect(surface->w, surface->h, mWidth, mHeight);
        int wrong = 0;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x) {
                uint32_t expected = 0;
                if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
                    expected = mExpected[static_cast<size_t>(plat::NearestSource(y - r.y, mHeight, r.height)) * mWidth +
                                         plat::NearestSource(x - r.x, mWidth, r.width)];
                const uint32_t shown = argb[static_cast<size_t>(y) * surface->w + x] & 0xFFFFFFu;
                if (shown != expected && ++wrong <= 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shown << " for " << expected;
            }
        return wrong;
    }

    SDL_Window* mWindow = nullptr;
    std::unique_ptr<plat::Presenter> mPresenter;
    std::vector<uint32_t> mExpected;
    int mWidth = 0;
    int mHeight = 0;
};

TEST_F(SdlWindowPresent, ThePictureIsScaledIntoTheWindowBetweenBlackBars)
{
    for (const PixelFormat& format : {plat::kFormatX8R8G8B8, plat::kFormatR5G6B5, plat::kFormatX8R8G8B8}) {
        SCOPED_TRACE(format.bitCount);
        Present(80, 60, format);
        EXPECT_EQ(WrongPixels(), 0);
    }
}

// A smaller picture, then a window of another size: where the picture was
// before is a bar now, black.
TEST_F(SdlWindowPresent, BarsAreMadeAnewForAnotherPictureOrWindowSize)
{
    Present(80, 60, plat::kFormatX8R8G8B8);
    ASSERT_EQ(WrongPixels(), 0);
    Present(40, 40, plat::kFormatX8R8G8B8);
    EXPECT_EQ(WrongPixels(), 0);
    Present(80, 60, plat::kFormatX8R8G8B8);
    SDL_SetWindowSize(mWindow, 100, 150);
    SDL_PumpEvents();
    Present(80, 60, plat::kFormatX8R8G8B8);
    EXPECT_EQ(WrongPixels(), 0);
}

// --- windows whose pixels are not 32-bit -------------------------------------

// A window's pixels as SDL lays them out for one of its formats.
plat::WindowPixelLayout LayoutOf(Uint32 sdlFormat)
{
    int bits = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    EXPECT_TRUE(SDL_PixelFormatEnumToMasks(sdlFormat, &bits, &r, &g, &b, &a)) << SDL_GetPixelFormatName(sdlFormat);
    return plat::WindowPixelLayout{static_cast<int32_t>(SDL_BYTESPERPIXEL(sdlFormat)), r, g, b};
}

// The value of a window pixel, its bytes read little-endian as SDL's masks
// take them.
uint32_t ReadPixel(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// An 8-bit channel narrowed to a mask's width and put in its place.
uint32_t Narrowed(uint32_t channel8, uint32_t mask)
{
    const int bits = __builtin_popcount(mask);
    return (channel8 >> (8 - bits)) << __builtin_ctz(mask);
}

// A picture written into the window's pixels in 16-bit (the display's depth
// on a 16-bit X visual) or 24-bit (three bytes a pixel) layouts shows the
// same picture as in 32-bit ones, each channel narrowed to the window's
// bits; the pixels beside the rectangle shown stay as they were.
TEST(WindowPixelLayouts, EveryWidthOfWindowPixelShowsTheSamePicture)
{
    const plat::PictureRect shown{3, 2, 10, 8};
    constexpr int kWindowWidth = 16, kWindowHeight = 12;
    for (const PixelFormat& format : {plat::kFormatX8R8G8B8, plat::kFormatR5G6B5}) {
        SCOPED_TRACE(format.bitCount);
        const int sourceBytes = plat::BytesPerPixel(format);
        constexpr int kWidth = 7, kHeight = 5;
        const int pitch = kWidth * sourceBytes + 4;
        std::vector<uint8_t> picture(static_cast<size_t>(pitch) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t v = PatternPixel(x, y, sourceBytes);
                std::memcpy(picture.data() + y * pitch + x * sourceBytes, &v, sourceBytes);
            }
        // The 32-bit window's picture, which the present tests above check.
        plat::WindowPictureWriter reference;
        ASSERT_TRUE(reference.Init(format, LayoutOf(SDL_PIXELFORMAT_RGB888)));
        std::vector<uint8_t> argb(kWindowWidth * 4 * kWindowHeight, 0);
        reference.Write(argb.data(), kWindowWidth * 4, shown, picture.data(), pitch, kWidth, kHeight);

        for (Uint32 sdlFormat : {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB555, SDL_PIXELFORMAT_BGR565,
                                 SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_BGR888}) {
            SCOPED_TRACE(SDL_GetPixelFormatName(sdlFormat));
            const plat::WindowPixelLayout layout = LayoutOf(sdlFormat);
            // Rows wider than the pixels, as a window's often are.
            const int windowPitch = kWindowWidth * layout.bytes + 6;
            constexpr uint8_t kUntouched = 0xA5;
            std::vector<uint8_t> window(static_cast<size_t>(windowPitch) * kWindowHeight, kUntouched);
            plat::WindowPictureWriter writer;
            ASSERT_TRUE(writer.Init(format, layout)) << "nothing is written into these pixels";
            writer.Write(window.data(), windowPitch, shown, picture.data(), pitch, kWidth, kHeight);
            int wrong = 0;
            for (int y = 0; y < kWindowHeight; ++y)
                for (int x = 0; x < kWindowWidth; ++x) {
                    const uint8_t* at = window.data() + y * windowPitch + x * layout.bytes;
                    const bool inside =
                        x >= shown.x && x < shown.x + shown.width && y >= shown.y && y < shown.y + shown.height;
                    uint32_t expected = 0;
                    if (inside) {
                        const uint32_t rgb = ReadPixel(argb.data() + y * kWindowWidth * 4 + x * 4, 4);
                        expected = Narrowed(rgb >> 16 & 0xFF, layout.redMask) |
                                   Narrowed(rgb >> 8 & 0xFF, layout.greenMask) | Narrowed(rgb & 0xFF, layout.blueMask);
                    } else {
                        expected = ReadPixel(std::vector<uint8_t>(4, kUntouched).data(), layout.bytes);
                    }
                    const uint32_t got = ReadPixel(at, layout.bytes);
                    if (got != expected && ++wrong <= 3)
                        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " for " << expected;
                }
            EXPECT_EQ(wrong, 0);
            for (int y = 0; y < kWindowHeight; ++y)
                for (int i = kWindowWidth * layout.bytes; i < windowPitch; ++i)
                    ASSERT_EQ(window[static_cast<size_t>(y) * windowPitch + i], kUntouched) << "past row " << y;
        }
    }
}

} // namespace
