// The GL device's surfaces in a real X display: where a blit onto the
// primary in a window lands, what a texture the device does not own costs
// at each draw, and what presenting a 16-bit picture takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/surface/Surface.h"
#include "platform/window/Window.h"
#include "platform/device3d/Device3D.h"
#include "platform/gl/GlDevice3D.h"
#include "tests/xvfb/GlDevicePair.h"

namespace {

// Each test gets a fresh GL device and a fresh software device, so it can mix surfaces of both.
// Windows made through MakeWindow are kept in mWindows and destroyed at the end, so a test need
// not clean up after a failed assertion. Paint and PixelAt reach pixels only through Lock, and
// both take four bytes a pixel for granted.
class GlSurfaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        CATGAME_SKIP_WITHOUT_GL();
        ASSERT_NO_FATAL_FAILURE(xvfbgame::CreateGlAndSoftwareDevices(mGl, mSoftware));
    }

    // GoogleTest runs this after a skip or a fatal failure in SetUp too, so both pointers may be
    // empty; resetting an empty one does nothing.
    void TearDown() override
    {
        // The fixture lets go of its devices before the windows go, because a test may have tied a
        // device to one of them with SetCooperativeLevel.
        mGl.reset();
        mSoftware.reset();
        for (plat::WindowHandle w : mWindows)
            plat::GetWindowSystem().DestroyWindow(w);
        plat::ResetDevice3DConfig();
    }

    plat::WindowHandle MakeWindow(int x, int y)
    {
        plat::WindowDesc desc;
        desc.className = "MainWindow";
        desc.title = "gl surfaces";
        desc.style = plat::WS_POPUP_ | plat::WS_VISIBLE_;
        desc.x = x;
        desc.y = y;
        desc.width = 160;
        desc.height = 120;
        plat::WindowHandle w = plat::GetWindowSystem().CreateWindow(desc);
        // A failed window is not recorded, so TearDown never destroys a null handle; the caller
        // checks the result.
        if (w != nullptr)
            mWindows.push_back(w);
        return w;
    }

    // A failed creation is reported with EXPECT_GE, as the ASSERT macros cannot be used in a
    // function that returns a value. The test goes on after it, so callers check the pointer
    // before using it.
    static std::shared_ptr<plat::Surface> MakeSurface(plat::SurfaceDevice& device, int32_t w, int32_t h,
                                                      uint32_t caps)
    {
        plat::SurfaceDesc desc;
        desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_ | plat::DDSD_PIXELFORMAT_;
        desc.width = w;
        desc.height = h;
        desc.caps = caps;
        desc.pixelFormat = plat::kFormatX8R8G8B8;
        std::shared_ptr<plat::Surface> out;
        EXPECT_GE(device.CreateSurface(desc, out), 0);
        return out;
    }

    static void Paint(plat::Surface& surface, uint32_t colour)
    {
        plat::SurfaceDesc desc;
        ASSERT_GE(surface.Lock(nullptr, desc, plat::DDLOCK_WAIT_), 0);
        // Rows are stepped by the pitch Lock reports, which may be more than width * 4. With a
        // pitch of 64, pixel (3, 2) lies at 2 * 64 + 3 * 4 = 140 bytes.
        for (int32_t y = 0; y < desc.height; ++y)
            for (int32_t x = 0; x < desc.width; ++x)
                std::memcpy(static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch + x * 4u,
                            &colour, 4);
        surface.Unlock(nullptr);
    }

    static uint32_t PixelAt(plat::Surface& surface, int32_t x, int32_t y)
    {
        plat::SurfaceDesc desc;
        // The value for a failed lock has its top byte set, while a pixel read has it masked off,
        // so the two can't be confused.
        if (surface.Lock(nullptr, desc, plat::DDLOCK_WAIT_ | plat::DDLOCK_READONLY_) < 0)
            return 0xDEADBEEFu;
        uint32_t v = 0;
        std::memcpy(&v, static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch + x * 4u, 4);
        surface.Unlock(nullptr);
        // The top byte of an X8R8G8B8 pixel carries no colour and may hold anything, so it is
        // dropped before comparing.
        return v & 0x00FFFFFFu;
    }

    std::shared_ptr<plat::SurfaceDevice> mGl;
    std::shared_ptr<plat::SurfaceDevice> mSoftware;
    std::vector<plat::WindowHandle> mWindows;
};

// A primary in a window is addressed in screen coordinates relative to its
// clipper's window; a copy from a surface on the card lands there as a copy
// through memory does.
TEST_F(GlSurfaces, ABlitOntoTheWindowedPrimaryLandsRelativeToTheClippersWindow)
{
    plat::WindowHandle device = MakeWindow(40, 30);
    // The clipper's window stands well apart from the device's: a blit measured from the wrong one
    // would miss the pixels checked below.
    plat::WindowHandle clipped = MakeWindow(420, 260);
    ASSERT_TRUE(device && clipped);
    ASSERT_GE(mGl->SetCooperativeLevel(device, plat::DDSCL_NORMAL_), 0);
    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS_;
    desc.caps = plat::DDSCAPS_PRIMARYSURFACE_;
    std::shared_ptr<plat::Surface> primary;
    ASSERT_GE(mGl->CreateSurface(desc, primary), 0);
    std::shared_ptr<plat::Clipper> clipper;
    ASSERT_GE(mGl->CreateClipper(0, clipper), 0);
    ASSERT_GE(clipper->SetHWnd(0, clipped), 0);
    ASSERT_GE(primary->SetClipper(clipper), 0);
    Paint(*primary, 0x000000u);

    // Both sources: one the card draws into, one in memory alone.
    struct Source {
        const char* name;
        uint32_t caps;
        uint32_t colour;
        int32_t at;  // place in the clipper window's client area
    };
    // The two places keep the squares apart: 8 to 23 and 40 to 55. The second source is therefore
    // checked against pixels the first never touched.
    const Source sources[] = {
        {"a surface on the card", plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_3DDEVICE_, 0x20C040u, 8},
        {"a surface in memory", plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_SYSTEMMEMORY_, 0xC04020u, 40},
    };
    const plat::RectI client = plat::GetWindowSystem().GetClientRectOnScreen(clipped);
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        auto source = MakeSurface(*mGl, 16, 16, s.caps);
        ASSERT_TRUE(source);
        Paint(*source, s.colour);
        // The blit takes screen coordinates, while the pixels are read back in client coordinates.
        // With the client area at (420, 260), the first square goes to (428, 268) and is looked
        // for at (8, 8).
        const plat::RectI onScreen{client.left + s.at, client.top + s.at, client.left + s.at + 16,
                                   client.top + s.at + 16};
        ASSERT_GE(primary->Blt(&onScreen, source.get(), nullptr, plat::DDBLT_WAIT_, nullptr), 0);
        EXPECT_EQ(PixelAt(*primary, s.at, s.at), s.colour);
        EXPECT_EQ(PixelAt(*primary, s.at + 15, s.at + 15), s.colour);
        // The right and bottom edges are exclusive: for a square at 8, pixel 23 is the last one
        // painted and 24 keeps the black laid down before.
        EXPECT_EQ(PixelAt(*primary, s.at + 16, s.at + 16), 0u);
    }
}

// A texture of another surface device has no copy on the card: each draw
// sends it, and the traffic counts show every send.
TEST_F(GlSurfaces, ATextureOfAnotherDeviceIsCountedAtEveryDraw)
{
    auto target = MakeSurface(*mGl, 32, 32, plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_3DDEVICE_);
    ASSERT_TRUE(target);
    std::shared_ptr<plat::Direct3D> d3d;
    ASSERT_GE(plat::QueryDirect3D(*mGl, d3d), 0);
    std::shared_ptr<plat::Device3D> device;
    ASSERT_GE(d3d->CreateDevice(plat::DeviceKind::kHal, target, device), 0);

    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_ | plat::DDSD_PIXELFORMAT_;
    desc.width = 8;
    desc.height = 4;
    desc.caps = plat::DDSCAPS_TEXTURE_;
    desc.pixelFormat = plat::kTextureFormatA8R8G8B8;
    std::shared_ptr<plat::Surface> foreign;
    ASSERT_GE(mSoftware->CreateSurface(desc, foreign), 0);
    std::shared_ptr<plat::Surface> own;
    ASSERT_GE(mGl->CreateSurface(desc, own), 0);

    // A textured quad over the target, corners half a pixel off.
    constexpr uint32_t fvf = plat::D3DFVF_XYZRHW_ | plat::D3DFVF_DIFFUSE_ | plat::D3DFVF_TEX1_;
    // Each vertex is x, y, z, rhw, diffuse, u, v: seven 4-byte values, 28 bytes. The zero in the
    // fifth place only holds room for the colour. Edges from -0.5 to 31.5 take in the pixel
    // centres 0 to 31, the whole target.
    const float quad[4][7] = {{-0.5f, -0.5f, 0, 1, 0, 0, 0},
                              {-0.5f, 31.5f, 0, 1, 0, 0, 1},
                              {31.5f, -0.5f, 0, 1, 0, 1, 0},
                              {31.5f, 31.5f, 0, 1, 0, 1, 1}};
    std::vector<uint8_t> bytes(sizeof quad);
    std::memcpy(bytes.data(), quad, sizeof quad);
    for (int i = 0; i < 4; ++i) {
        const uint32_t white = 0xFFFFFFFFu;
        // The colour is an integer among floats, so it is copied in as raw bytes at offset 16 of
        // its vertex; for vertex 2 that is 2 * 28 + 16 = 72.
        std::memcpy(bytes.data() + i * 28 + 16, &white, 4);
    }
    auto drawWith = [&](const std::shared_ptr<plat::Surface>& texture) {
        ASSERT_GE(device->SetTexture(0, texture), 0);
        ASSERT_GE(device->BeginScene(), 0);
        ASSERT_GE(device->DrawPrimitive(plat::PrimitiveType::kTriangleStrip, fvf, bytes.data(), 4, 0), 0);
        ASSERT_GE(device->EndScene(), 0);
    };

    // The device's own texture goes up once.
    drawWith(own);
    // Taken after the first draw, so that the one upload is left out. Only differences between
    // snapshots are compared, so earlier traffic does not matter.
    plat::GlTraffic before = plat::GetGlTraffic();
    drawWith(own);
    drawWith(own);
    plat::GlTraffic after = plat::GetGlTraffic();
    EXPECT_EQ(after.texelsSent, before.texelsSent);
    EXPECT_EQ(after.foreignTextureSends, before.foreignTextureSends);

    before = after;
    for (int i = 0; i < 3; ++i)
        drawWith(foreign);
    after = plat::GetGlTraffic();
    EXPECT_EQ(after.foreignTextureSends - before.foreignTextureSends, 3u);
    // The whole 8 x 4 texture goes each time: 3 draws of 32 texels make 96.
    EXPECT_EQ(after.texelsSent - before.texelsSent, 3u * 8u * 4u);
}

// A 16-bit display mode's picture is converted in memory on its way to the
// card: into one buffer the window's present keeps, not memory taken anew
// at every present; and it shows as it is.
TEST_F(GlSurfaces, SixteenBitPicturesArePresentedThroughOneKeptBuffer)
{
    plat::WindowHandle window = MakeWindow(40, 30);
    ASSERT_TRUE(window);
    ASSERT_GE(mGl->SetCooperativeLevel(window, plat::DDSCL_EXCLUSIVE_ | plat::DDSCL_FULLSCREEN_), 0);
    ASSERT_GE(mGl->SetDisplayMode(160, 120, 16), 0);
    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS_;
    desc.caps = plat::DDSCAPS_PRIMARYSURFACE_;
    std::shared_ptr<plat::Surface> primary;
    ASSERT_GE(mGl->CreateSurface(desc, primary), 0);
    plat::SurfaceDesc primaryDesc;
    ASSERT_GE(primary->GetSurfaceDesc(primaryDesc), 0);
    // The rest needs a 16-bit primary: the source takes over its format and is filled two bytes a
    // pixel.
    ASSERT_EQ(primaryDesc.pixelFormat.bitCount, 16u);

    desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_ | plat::DDSD_PIXELFORMAT_;
    desc.width = 160;
    desc.height = 120;
    desc.caps = plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_SYSTEMMEMORY_;
    desc.pixelFormat = primaryDesc.pixelFormat;
    std::shared_ptr<plat::Surface> source;
    ASSERT_GE(mGl->CreateSurface(desc, source), 0);
    // Pure red in 5-6-5, the same in every format.
    ASSERT_GE(source->Lock(nullptr, desc, plat::DDLOCK_WAIT_), 0);
    // Lock has filled desc again, so the size and pitch used here are the locked surface's own.
    for (int32_t y = 0; y < desc.height; ++y)
        for (int32_t x = 0; x < desc.width; ++x) {
            const uint16_t red = 0xF800;
            std::memcpy(static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch + x * 2u, &red, 2);
        }
    source->Unlock(nullptr);

    const plat::GlTraffic before = plat::GetGlTraffic();
    for (int i = 0; i < 5; ++i)
        ASSERT_GE(primary->Blt(nullptr, source.get(), nullptr, plat::DDBLT_WAIT_, nullptr), 0);
    const plat::GlTraffic after = plat::GetGlTraffic();
    EXPECT_EQ(after.memoryPresents - before.memoryPresents, 5u);
    // One buffer may be taken at the first present, or none if a fitting one is already kept; five
    // would mean one for each present.
    EXPECT_LE(after.conversionBuffers - before.conversionBuffers, 1u) << "a buffer was taken at every present";

    plat::PresentedFrame frame;
    ASSERT_TRUE(plat::GetSurfaceLibrary().ReadWindowPixels(window, frame));
    ASSERT_GT(frame.width, 0);
    // The middle is worked out from the frame's own size, which need not be 160 x 120. Red's five
    // bits are all set, so they widen to exactly 0xFF.
    EXPECT_EQ(frame.PixelAt(frame.width / 2, frame.height / 2) & 0xFFFFFFu, 0xFF0000u);
    // Exclusive full screen is given up while the window still exists, before TearDown destroys
    // it.
    mGl->SetCooperativeLevel(window, plat::DDSCL_NORMAL_);
}

} // namespace
