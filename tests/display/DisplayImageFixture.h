/*
 * Supports tests that draw surface images and check the resulting pixels or renderer calls. SetUp
 * installs the headless surface library and creates the application; Start must then run before
 * images are made, because it creates the display and stores the pixel format used by later
 * helpers. Tests usually build images from ARGB data, draw, and compare ReadSurface or
 * SurfacePixel with a colour converted by Native. In 3-D mode the display hands out its
 * RecordingRoute, so drawing sent to the renderer shows up as recorded call names instead.
 */
#pragma once
// A started headless display in a chosen desktop format, with a renderer
// stand-in that records what the surface images hand it, and helpers to make
// surface images and read their surfaces.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "display/surface/D3DRoute.h"
#include "display/surface/DDImage.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageBox.h"
#include "platform/files/Settings.h"
#include "platform/surface/Surface.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "tests/display/HeadlessWorld.h"

namespace displaytest {

// Pairs a desktop layout with the label that appears in parameterised test names and failure
// messages.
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

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Format;
// without it, a failing parameter would be dumped as raw bytes.
inline void PrintTo(const Format& f, std::ostream* os) { *os << f.mName; }

// Meant as the name generator of INSTANTIATE_TEST_SUITE_P. GoogleTest needs names that are unique
// and made of letters, digits or underscores, so a new entry in kFormats must keep to that.
inline std::string FormatName(const ::testing::TestParamInfo<Format>& info) { return info.param.mName; }

// Records the renderer's calls by name.
class RecordingRoute final : public Zest::D3DRoute {
public:
    // Holds names in call order. Nothing here clears it, so entries build up over a test until the
    // test empties it.
    std::vector<std::string> mCalls;
    // What the last Blt drew, for the routes that hand over a temporary image.
    std::vector<uint32_t> mBltPixels;
    float mBltX = 0;
    float mBltY = 0;

    void Blt(Zest::Image* src, float x, float y, const Zest::Rect&, const Zest::Color&, Zest::DrawMode) override
    {
        // The position and pixels below describe the latest Blt alone, while mCalls keeps the
        // whole sequence.
        mCalls.push_back("Blt");
        mBltX = x;
        mBltY = y;
        mBltPixels.clear();
        // Pixels are copied during the call because a temporary source may be gone once it
        // returns. A null source, or one that is not a MemoryImage, leaves mBltPixels empty, as
        // the clear above has dropped the previous drawing's pixels.
        if (auto* image = dynamic_cast<Zest::MemoryImage*>(src)) {
            const uint32_t* bits = image->GetBits();
            mBltPixels.assign(bits, bits + static_cast<size_t>(image->mWidth) * static_cast<size_t>(image->mHeight));
        }
    }
    void BltMirror(Zest::Image*, float, float, const Zest::Rect&, const Zest::Color&, Zest::DrawMode) override
    {
        mCalls.push_back("BltMirror");
    }
    void BltF(Zest::Image*, float, float, const Zest::Rect&, const Zest::Rect&, const Zest::Color&,
              Zest::DrawMode) override
    {
        mCalls.push_back("BltF");
    }
    void StretchBlt(Zest::Image*, const Zest::Rect&, const Zest::Rect&, const Zest::Rect&, const Zest::Color&,
                    Zest::DrawMode, bool mirror) override
    {
        // The mirror flag is folded into the recorded name, so a test can tell both variants apart
        // by comparing strings.
        mCalls.push_back(mirror ? "StretchBlt mirrored" : "StretchBlt");
    }
    void BltRotated(Zest::Image*, float, float, const Zest::Rect&, const Zest::Rect&, const Zest::Color&,
                    Zest::DrawMode, float, float, double) override
    {
        mCalls.push_back("BltRotated");
    }
    void BltTransformed(Zest::Image*, const Zest::Rect*, const Zest::Color&, Zest::DrawMode, const Zest::Rect&,
                        const Zest::Matrix3&, float, float, bool centred) override
    {
        // As with StretchBlt, the flag becomes part of the name; matrix and offsets are not
        // recorded.
        mCalls.push_back(centred ? "BltTransformed centred" : "BltTransformed");
    }
    void DrawLine(double, double, double, double, const Zest::Color&, Zest::DrawMode) override
    {
        mCalls.push_back("DrawLine");
    }
    void FillRect(const Zest::Rect&, const Zest::Color&, Zest::DrawMode) override { mCalls.push_back("FillRect"); }
    void FillPoly(const int32_t*, int32_t, const Zest::Rect*, const Zest::Color&, Zest::DrawMode, int32_t,
                  int32_t) override
    {
        mCalls.push_back("FillPoly");
    }
    void BltTriangles(Zest::Image*, const Zest::TriVertex*, int32_t, const Zest::Color&, Zest::DrawMode, float,
                      float) override
    {
        mCalls.push_back("BltTriangles");
    }
    void BltColoredTriangles(Zest::Image*, const Zest::ColoredTriVertex*, int32_t, const Zest::Color&,
                             Zest::DrawMode, float, float) override
    {
        mCalls.push_back("BltColoredTriangles");
    }
    void BltColoredTrianglesDual(Zest::Image*, Zest::Image*, const Zest::DualTriVertex*, int32_t, const Zest::Color&,
                                 Zest::DrawMode, float, float, int32_t) override
    {
        mCalls.push_back("BltColoredTrianglesDual");
    }
    void BltDualTexture(Zest::Image*, Zest::Image*, float, float, const Zest::Rect&, const Zest::Color&,
                        Zest::DrawMode, float, float, float, float, int32_t) override
    {
        mCalls.push_back("BltDualTexture");
    }
    void StretchBltUV(Zest::Image*, float, float, float, float, const Zest::Color&, Zest::DrawMode, float, float,
                      float, float) override
    {
        mCalls.push_back("StretchBltUV");
    }
};

// The display with a renderer that starts whenever 3-D mode is asked for.
class RoutedDisplay : public Zest::DDInterface {
public:
    using DDInterface::DDInterface;
    using DDInterface::DrawCursor;
    using DDInterface::RestoreCursorArea;

    RecordingRoute mRoute;

    // The mode is read on every call, so changing mIs3D switches between the recorder and null at
    // once. The const_cast is needed because a const method must return a mutable route; it is
    // valid as long as the display object itself is not const, as with the one Start makes.
    Zest::D3DRoute* Renderer() const override { return mIs3D ? const_cast<RecordingRoute*>(&mRoute) : nullptr; }

protected:
    // Reports success without creating anything, since mRoute already exists as a member.
    bool InitRenderer() override { return true; }
};

// An application in a headless world and its display, started windowed on
// a desktop of the chosen format. The window stands away from the screen's
// corner, so coordinates on the primary are screen coordinates.
class DisplayImageTest : public ::testing::Test, protected displaytest::HeadlessWorld {
protected:
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 120;
    static constexpr int32_t kWindowX = 100;
    static constexpr int32_t kWindowY = 50;

    void SetUp() override
    {
        EnterHeadlessWorld("zestsurface");
        auto headless = plat::CreateHeadlessSurfaceLibrary();
        // The raw pointer is taken before the move gives ownership away; Start needs it later to
        // set the desktop format.
        mSurfaces = headless.get();
        plat::SetSurfaceLibrary(std::move(headless));
        mApp = std::make_unique<Zest::ZestAppBase>();
        // Matches the size of the window that Start creates.
        mApp->mWidth = kWidth;
        mApp->mHeight = kHeight;
    }

    void TearDown() override
    {
        // Teardown runs against the order of construction: images were built on the display or the
        // application, and the display on the application, so each goes before what it was given.
        // The headless world is left last.
        mImages.clear();
        mMemoryImages.clear();
        mDisplay.reset();
        mApp.reset();
        LeaveHeadlessWorld();
    }

    // Starts the display on a desktop of the format; in 3-D mode its
    // renderer is the recording stand-in.
    void Start(const plat::PixelFormat& format, bool threeD = false)
    {
        // The desktop format is set before the display is created and initialised, so that Init
        // already meets the chosen layout.
        mSurfaces->SetDesktopFormat(format);
        mFormat = format;
        mDisplay = std::make_unique<RoutedDisplay>(mApp.get());
        // Set before Init, so the mode is in place while the display starts up.
        mDisplay->mIs3D = threeD;
        plat::WindowDesc desc;
        desc.className = "MainWindow";
        desc.style = plat::WS_POPUP_ | plat::WS_VISIBLE_;
        desc.x = kWindowX;
        desc.y = kWindowY;
        desc.width = kWidth;
        desc.height = kHeight;
        mWindow = plat::GetWindowSystem().CreateWindow(desc);
        // A failed ASSERT_EQ leaves only Start. When Start is called from SetUp, GoogleTest then
        // skips the test body; when called from a test body, the lines after the call still run.
        ASSERT_EQ(mDisplay->Init(mWindow, true), Zest::DDInterface::RESULT_OK) << mDisplay->mErrorString;
    }

    // Depends on the format stored by Start, so it has meaning only afterwards.
    bool Is16() const { return mFormat.bitCount == 16; }

    // A surface image of the display holding the ARGB pixels.
    Zest::DDImage* MakeImage(int32_t width, int32_t height, const std::vector<uint32_t>& argb)
    {
        // The fixture owns the image and the caller gets a borrowed pointer, valid until TearDown.
        // Later growth of mImages moves the owning pointers, not the images. Only the data pointer
        // is passed on, so argb must hold at least width * height entries.
        auto image = std::make_unique<Zest::DDImage>(mDisplay.get());
        image->SetBits(argb.data(), width, height, true);
        mImages.push_back(std::move(image));
        return mImages.back().get();
    }

    Zest::DDImage* MakeFilled(int32_t width, int32_t height, uint32_t argb)
    {
        return MakeImage(width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), argb));
    }

    // A software image (no surface) holding the pixels.
    Zest::MemoryImage* MakeMemoryImage(int32_t width, int32_t height, const std::vector<uint32_t>& argb)
    {
        // Built on the application rather than the display, so it does not need Start. Ownership
        // and the required pixel count are as in MakeImage.
        auto image = std::make_unique<Zest::MemoryImage>(mApp.get());
        image->SetBits(argb.data(), width, height, true);
        mMemoryImages.push_back(std::move(image));
        return mMemoryImages.back().get();
    }

    // An ARGB colour in the surface's layout, the low bits of each channel
    // dropped.
    uint32_t Native(uint32_t argb) const
    {
        // Keeps the top bits of an 8-bit channel and shifts them to the mask's position. With
        // masks F800, 07E0 and 001F, 0xFFFF8040 gives red 1F << 11 = F800, green 20 << 5 = 0400
        // and blue 08, together FC08. Each mask must be one unbroken run of one to eight bits.
        // Alpha is ignored.
        auto channel = [](uint32_t value, uint32_t mask) {
            int bits = std::popcount(mask);
            return ((value >> (8 - bits)) << std::countr_zero(mask)) & mask;
        };
        return channel((argb >> 16) & 0xFF, mFormat.redMask) | channel((argb >> 8) & 0xFF, mFormat.greenMask) |
               channel(argb & 0xFF, mFormat.blueMask);
    }

    // Every pixel value of a surface, row by row.
    static std::vector<uint32_t> ReadSurface(plat::Surface* surface)
    {
        // A null surface or a failed lock yields an empty vector rather than a test failure, so
        // callers must check the size.
        std::vector<uint32_t> out;
        plat::SurfaceDesc d;
        if (surface == nullptr || plat::SurfaceFailed(surface->Lock(nullptr, d, plat::DDLOCK_WAIT_)))
            return out;
        int32_t bytes = plat::BytesPerPixel(d.pixelFormat);
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) {
                // Starting from zero keeps the upper bytes clear when a pixel has only two bytes,
                // so on a little-endian machine the result compares directly with Native. Rows are
                // stepped by pitch because they may be padded beyond width * bytes.
                uint32_t v = 0;
                std::memcpy(&v, static_cast<const uint8_t*>(d.surface) + y * d.pitch + x * bytes,
                            static_cast<size_t>(bytes));
                out.push_back(v);
            }
        surface->Unlock(nullptr);
        return out;
    }

    // Copies the whole surface for each call, so use ReadSurface once when checking many pixels.
    static uint32_t SurfacePixel(plat::Surface* surface, int32_t x, int32_t y)
    {
        if (surface == nullptr) {
            ADD_FAILURE() << "no surface";
            return 0;
        }
        plat::SurfaceDesc d;
        d.flags = plat::DDSD_WIDTH_;
        surface->GetSurfaceDesc(d);
        std::vector<uint32_t> pixels = ReadSurface(surface);
        // Same row-by-row order as ReadSurface: on a surface 160 wide, x = 3 and y = 2 give index
        // 323. Callers must keep x below the width, since a larger x would address a later row.
        size_t at = static_cast<size_t>(y * d.width + x);
        // Also catches a failed read, where the vector is empty and every index is out of range.
        if (at >= pixels.size()) {
            ADD_FAILURE() << "surface could not be read at " << x << ", " << y;
            return 0;
        }
        return pixels[at];
    }

    // The value must already be in the surface's layout, for example from Native, as its bytes are
    // copied unconverted. The surface must not be null. The return type has to stay void for
    // ASSERT_FALSE to compile.
    static void PaintSurface(plat::Surface* surface, uint32_t value)
    {
        plat::SurfaceDesc d;
        ASSERT_FALSE(plat::SurfaceFailed(surface->Lock(nullptr, d, plat::DDLOCK_WAIT_)));
        int32_t bytes = plat::BytesPerPixel(d.pixelFormat);
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x)
                std::memcpy(static_cast<uint8_t*>(d.surface) + y * d.pitch + x * bytes, &value,
                            static_cast<size_t>(bytes));
        surface->Unlock(nullptr);
    }

    // Borrowed: the library is owned by whoever received it through SetSurfaceLibrary.
    plat::HeadlessSurfaceLibrary* mSurfaces = nullptr;
    // Members are destroyed in reverse order of declaration, so keeping application, display and
    // images in this sequence gives the same safe order as TearDown.
    std::unique_ptr<Zest::ZestAppBase> mApp;
    std::unique_ptr<RoutedDisplay> mDisplay;
    plat::WindowHandle mWindow = nullptr;
    plat::PixelFormat mFormat;
    std::vector<std::unique_ptr<Zest::MemoryImage>> mMemoryImages;
    std::vector<std::unique_ptr<Zest::DDImage>> mImages;
};

// Runs each test once per format supplied at instantiation, with the display already started in
// 2-D mode, so test bodies need not call Start.
class DisplayImageFormatTest : public DisplayImageTest, public ::testing::WithParamInterface<Format> {
protected:
    void SetUp() override
    {
        // The base must come first, because Start uses the surface library and application that it
        // creates.
        DisplayImageTest::SetUp();
        Start(GetParam().mFormat);
    }
};

} // namespace displaytest
