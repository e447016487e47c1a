/*
 * Draws small scenes with a software 3D device into headless surfaces and compares the pixels read
 * back with worked-out values or with a second rendering. The fixture builds a new surface device
 * per test; a test makes a target, a device on it and often a texture, sets states, draws within a
 * scene and reads the target. Pixel centres lie on whole coordinates, so a quad from -0.5 to 7.5
 * covers pixels 0 to 7. Fast-path switches, recording and configuration are process-wide, so the
 * fixture's destructor resets them.
 */
#include "platform/device3d/Device3D.h"
#include "platform/system/Process.h"
#include "platform/device3d/Device3DTestHooks.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace plat;
namespace fs = std::filesystem;

// Position with rhw, two colours and one texture coordinate pair: 16 + 4 + 4 + 8 = 32 bytes a
// vertex. The second layout adds another pair and takes 40.
constexpr uint32_t kFvf1 = D3DFVF_XYZRHW_ | D3DFVF_DIFFUSE_ | D3DFVF_SPECULAR_ | D3DFVF_TEX1_;
constexpr uint32_t kFvf2 = D3DFVF_XYZRHW_ | D3DFVF_DIFFUSE_ | D3DFVF_SPECULAR_ | D3DFVF_TEX2_;

// A vertex as the tests write it, opaque white without specular unless told otherwise. Depth and
// rhw are left out because Pack puts in the same values for every vertex.
struct V {
    float x = 0, y = 0;
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t specular = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Lays the vertices out back to back as the device reads them: four position floats, then the
// colours the layout names, then its coordinate pairs. Fields the layout does not name are
// skipped, so one V list can serve both layouts.
std::vector<uint8_t> Pack(uint32_t fvf, const std::vector<V>& vertices)
{
    std::vector<uint8_t> out;
    auto put = [&out](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    for (const V& v : vertices) {
        // Depth 0 and rhw 1 on all vertices leave no perspective, so colours and coordinates run
        // linearly over the screen and the expected pixels can be worked out by hand.
        float pos[4] = {v.x, v.y, 0.0f, 1.0f};
        put(pos, sizeof pos);
        if (fvf & D3DFVF_DIFFUSE_)
            put(&v.diffuse, 4);
        if (fvf & D3DFVF_SPECULAR_)
            put(&v.specular, 4);
        // The number of coordinate pairs sits above bit 8 of the layout: kFvf1 gives 1 and 8
        // bytes, kFvf2 gives 2 and 16. The array holds two pairs, so a layout passed here must not
        // ask for more.
        uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK_) >> 8;
        float uv[4] = {v.u0, v.v0, v.u1, v.v1};
        put(uv, sets * 8);
    }
    return out;
}

// A strip of four vertices covering x0..x1, y0..y1 (clockwise on screen),
// colours top-left, top-right, bottom-left, bottom-right.
std::vector<V> Quad(float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1,
                    uint32_t c00 = 0xFFFFFFFFu, uint32_t c10 = 0xFFFFFFFFu, uint32_t c01 = 0xFFFFFFFFu,
                    uint32_t c11 = 0xFFFFFFFFu)
{
    // Both coordinate pairs get the same values, so a second stage samples like the first until a
    // test changes u1 and v1. The order is that of a strip: triangles 0-1-2 and 1-2-3 share the
    // diagonal from top right to bottom left.
    return {V{x0, y0, c00, 0, u0, v0, u0, v0}, V{x1, y0, c10, 0, u1, v0, u1, v0}, V{x0, y1, c01, 0, u0, v1, u0, v1},
            V{x1, y1, c11, 0, u1, v1, u1, v1}};
}

// The corners turned by the angle (radians) about (x0, y0).
void Turn(std::vector<V>& quad, float x0, float y0, float turn)
{
    for (V& corner : quad) {
        // Both offsets are taken before either coordinate is written, since the new y needs the
        // old x. With y pointing down, a positive angle turns clockwise on screen. Texture
        // coordinates stay with their corners, so a turned quad has rows along which v changes.
        const float x = corner.x - x0, y = corner.y - y0;
        corner.x = x0 + x * std::cos(turn) - y * std::sin(turn);
        corner.y = y0 + x * std::sin(turn) + y * std::cos(turn);
    }
}

// The corner colours of a random draw: white, one opaque colour, one colour
// or four.
void RandomCorners(std::mt19937& random, uint32_t corners[4])
{
    // This number is drawn whichever case follows, so three of the cases use up two random numbers
    // and the last uses six. Changing that shifts all later rounds of a seeded test.
    const uint32_t one = static_cast<uint32_t>(random());
    switch (static_cast<uint32_t>(random() % 4)) {
    case 0: std::fill(corners, corners + 4, 0xFFFFFFFFu); break;
    case 1: std::fill(corners, corners + 4, one | 0xFF000000u); break;
    // Here the alpha stays random too, unlike the case before, so one see-through colour over the
    // whole quad also occurs.
    case 2: std::fill(corners, corners + 4, one); break;
    default:
        for (int k = 0; k < 4; ++k)
            corners[k] = static_cast<uint32_t>(random());
    }
}

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFFu); }
// Division by 255 rounded to the nearest whole, for products of two channels, so x must not be
// negative. 0x80 times 0x80 is 16384, and (16384 + 127) / 255 gives 64; 255 times 255 gives back
// 255.
int Round255(int x) { return (x + 127) / 255; }

// Gives each test its own window system, surface library and surface device, with the runtime
// directory pointed at a new temporary folder. The helpers make surfaces and devices, write and
// read raw pixels and draw vertex lists.
class Device3DTest : public ::testing::Test {
public:  // the shared comparison below uses the fixture
    Device3DTest()
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a string
        // of its own that can be written to.
        std::string pattern = (fs::temp_directory_path() / "zestd3d-XXXXXX").string();
        mFolder = mkdtemp(pattern.data());
        // The old value is copied before setenv, because the pointer from getenv need not stay
        // valid once the variable changes.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            mOldRuntimeDir = old;
        setenv("XDG_RUNTIME_DIR", mFolder.c_str(), 1);
        SetWindowSystem(CreateHeadlessWindowSystem());
        mLibrary = CreateHeadlessSurfaceLibrary();
        EXPECT_EQ(mLibrary->CreateDeviceEx(mDevice), DD_OK_);
        ResetDevice3DConfig();
    }

    // Undoes the setup and puts the process-wide switches back to their usual positions. A test
    // that leaves early through a failed ASSERT may have left recording on, calls configured to
    // fail or the fast paths off, and the next test in the process would inherit that.
    ~Device3DTest() override
    {
        SetDevice3DRecording(false);
        // Taking the calls empties the list, so nothing recorded by this test shows up in the next
        // one.
        TakeDevice3DCalls();
        ResetDevice3DConfig();
        SetDevice3DFastPaths(true);
        SetDevice3DWideRows(true);
        // The device goes before the library that created it, and the window system last, the
        // reverse of the constructor's order.
        mDevice.reset();
        mLibrary.reset();
        SetWindowSystem(nullptr);
        if (mOldRuntimeDir)
            setenv("XDG_RUNTIME_DIR", mOldRuntimeDir->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        // With an error code the removal reports trouble instead of throwing, which a destructor
        // must not do. A folder left behind does not fail the test.
        std::error_code ec;
        fs::remove_all(mFolder, ec);
    }

    // The flags name the fields of the description that are filled in. A refused surface is
    // reported by EXPECT, which does not stop the test, so callers still have to look at the
    // returned pointer before using it.
    std::shared_ptr<Surface> MakeSurface(int32_t w, int32_t h, const PixelFormat& format, uint32_t caps)
    {
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS_ | DDSD_WIDTH_ | DDSD_HEIGHT_ | DDSD_PIXELFORMAT_;
        desc.width = w;
        desc.height = h;
        desc.caps = caps;
        desc.pixelFormat = format;
        std::shared_ptr<Surface> surface;
        EXPECT_EQ(mDevice->CreateSurface(desc, surface), DD_OK_);
        return surface;
    }

    std::shared_ptr<Surface> Target(int32_t w = 16, int32_t h = 16, const PixelFormat& format = kFormatX8R8G8B8)
    {
        // The 3D capability is what lets CreateDevice accept the surface; a plain offscreen
        // surface without it is refused, as the render target test shows.
        return MakeSurface(w, h, format, DDSCAPS_3DDEVICE_ | DDSCAPS_OFFSCREENPLAIN_);
    }

    // A texture filled with the given values (row-major, width w).
    std::shared_ptr<Surface> Texture(int32_t w, int32_t h, const PixelFormat& format,
                                     const std::vector<uint32_t>& values)
    {
        auto t = MakeSurface(w, h, format, DDSCAPS_TEXTURE_);
        if (t)
            Fill(*t, values);
        return t;
    }

    std::shared_ptr<Surface> Solid(uint32_t argb, int32_t w = 4, int32_t h = 4)
    {
        // Same value in each texel, so the sampled colour does not depend on coordinates, filter
        // or addressing, and a test can look at the combining alone.
        return Texture(w, h, kTextureFormatA8R8G8B8, std::vector<uint32_t>(static_cast<size_t>(w * h), argb));
    }

    // Goes the way a program does: ask the surface device for the 3D interface, then create a
    // device on the target. The interface is released on return, so the device has to work on
    // without its creator being held here. Returns null after a failure, which callers catch with
    // ASSERT_TRUE.
    std::shared_ptr<Device3D> MakeDevice(const std::shared_ptr<Surface>& target)
    {
        std::shared_ptr<Direct3D> d3d;
        EXPECT_EQ(QueryDirect3D(*mDevice, d3d), DD_OK_);
        std::shared_ptr<Device3D> device;
        if (d3d) {
            EXPECT_EQ(d3d->CreateDevice(DeviceKind::kHal, target, device), DD_OK_);
        }
        return device;
    }

    // Writes one value a pixel, row after row, in the surface's own format without conversion. The
    // low bytes are copied, as this relies on a little-endian machine: for a 16-bit surface
    // 0x12345678 is stored as 0x5678. Rows are stepped by the pitch, which may be larger than the
    // width in bytes.
    static void Fill(Surface& surface, const std::vector<uint32_t>& values)
    {
        SurfaceDesc d;
        ASSERT_EQ(surface.Lock(nullptr, d, DDLOCK_WAIT_), DD_OK_);
        int32_t bytes = BytesPerPixel(d.pixelFormat);
        ASSERT_EQ(static_cast<size_t>(d.width * d.height), values.size());
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x)
                std::memcpy(static_cast<uint8_t*>(d.surface) + y * d.pitch + x * bytes, &values[y * d.width + x],
                            static_cast<size_t>(bytes));
        ASSERT_EQ(surface.Unlock(nullptr), DD_OK_);
    }

    // The counterpart of Fill: returns raw pixel values row by row, with narrower formats filled
    // up with zero bits. It returns a value, so it can use EXPECT but not ASSERT, which needs a
    // void function.
    static std::vector<uint32_t> Read(Surface& surface)
    {
        SurfaceDesc d;
        // A read-only lock, so that looking at a surface does not pass for writing to it.
        EXPECT_EQ(surface.Lock(nullptr, d, DDLOCK_WAIT_ | DDLOCK_READONLY_), DD_OK_);
        int32_t bytes = BytesPerPixel(d.pixelFormat);
        std::vector<uint32_t> values;
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, static_cast<const uint8_t*>(d.surface) + y * d.pitch + x * bytes,
                            static_cast<size_t>(bytes));
                values.push_back(v);
            }
        EXPECT_EQ(surface.Unlock(nullptr), DD_OK_);
        return values;
    }

    static uint32_t At(const std::vector<uint32_t>& pixels, int32_t w, int32_t x, int32_t y)
    {
        return pixels[static_cast<size_t>(y * w + x)];
    }

    static SurfaceResult Draw(Device3D& device, PrimitiveType type, uint32_t fvf, const std::vector<V>& vertices)
    {
        // The packed bytes live until this call returns, so the device must be done with them, or
        // have copied them, by then.
        std::vector<uint8_t> bytes = Pack(fvf, vertices);
        return device.DrawPrimitive(type, fvf, bytes.data(), static_cast<int32_t>(vertices.size()), D3DDP_WAIT_);
    }

    // Clears to the colour and draws in one scene with culling off.
    static void DrawScene(Device3D& device, PrimitiveType type, uint32_t fvf, const std::vector<V>& vertices,
                          uint32_t clear = 0xFF000000u)
    {
        // A failed ASSERT in here ends this helper alone; the calling test goes on and then fails
        // on its pixels as well.
        ASSERT_EQ(device.BeginScene(), DD_OK_);
        ASSERT_EQ(device.Clear(0, nullptr, D3DCLEAR_TARGET_, clear, 1.0f, 0), DD_OK_);
        // The start value drops counter-clockwise triangles, so without this a mirrored or turned
        // shape would vanish. The state stays set on the device for later draws.
        device.SetRenderState(RenderState::kCullMode, D3DCULL_NONE_);
        ASSERT_EQ(Draw(device, type, fvf, vertices), DD_OK_);
        ASSERT_EQ(device.EndScene(), DD_OK_);
    }

    std::string mFolder;
    // Empty when the variable was not set at all, which the destructor has to tell from a variable
    // set to an empty string: one is unset again, the other restored.
    std::optional<std::string> mOldRuntimeDir;
    std::unique_ptr<HeadlessSurfaceLibrary> mLibrary;
    std::shared_ptr<SurfaceDevice> mDevice;
};

// --- coverage ----------------------------------------------------------------------

TEST_F(Device3DTest, QuadsCoverTheirPixelsOnceByTheTopLeftRule)
{
    // A quad and the pixels it must cover, with right and bottom exclusive as usual for a
    // rectangle.
    struct Case {
        float x0, y0, x1, y1;
        RectI expected;  // empty: only check that no pixel is drawn twice
    };
    // A pixel belongs to the quad when its whole-number centre lies inside. From 1.2 to 7.9 that
    // is 2 to 7, and from 1.7 to 8.3 it is 2 to 8, so the rectangle reads 2, 2, 8, 9. A centre
    // right on the right or bottom edge is left out: 2.0 to 6.0 covers 2 to 5.
    const Case cases[] = {
        {-0.5f, -0.5f, 9.5f, 9.5f, {0, 0, 10, 10}},
        {2.5f, 3.5f, 6.5f, 5.5f, {3, 4, 7, 6}},
        {2.0f, 3.0f, 6.0f, 5.0f, {2, 3, 6, 5}},  // centres on the left and top edges belong
        {1.2f, 1.7f, 7.9f, 8.3f, {2, 2, 8, 9}},
        {0.25f, 0.75f, 11.1f, 3.3f, {1, 1, 12, 4}},
    };
    auto target = Target();
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    // Additive colour: a pixel drawn twice comes out twice as bright.
    device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
    device->SetRenderState(RenderState::kSrcBlend, D3DBLEND_ONE_);
    device->SetRenderState(RenderState::kDestBlend, D3DBLEND_ONE_);
    for (const Case& c : cases) {
        for (PrimitiveType type : {PrimitiveType::kTriangleStrip, PrimitiveType::kTriangleList,
                                   PrimitiveType::kTriangleFan}) {
            SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << static_cast<int>(type));
            std::vector<V> q = Quad(c.x0, c.y0, c.x1, c.y1, 0, 0, 1, 1, 0xFF404040u, 0xFF404040u, 0xFF404040u,
                                    0xFF404040u);
            // The strip's own order. As a list its triangles are 0-1-2 and 2-1-3, cut along the
            // same diagonal; as a fan they are 0-1-3 and 0-3-2, cut along the other one. The
            // covered pixels must not depend on where the cut runs.
            std::vector<V> vertices = q;
            if (type == PrimitiveType::kTriangleList)
                vertices = {q[0], q[1], q[2], q[2], q[1], q[3]};
            else if (type == PrimitiveType::kTriangleFan)
                vertices = {q[0], q[1], q[3], q[2]};
            DrawScene(*device, type, kFvf1, vertices);
            auto pixels = Read(*target);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    bool inside = x >= c.expected.left && x < c.expected.right && y >= c.expected.top &&
                                  y < c.expected.bottom;
                    // The top byte of an X8R8G8B8 pixel carries no colour and is masked off. A
                    // pixel on the cut that both triangles drew would read 0x808080, one that
                    // neither drew would read 0.
                    EXPECT_EQ(At(pixels, 16, x, y) & 0xFFFFFFu, inside ? 0x404040u : 0u) << x << "," << y;
                }
        }
    }
}

TEST_F(Device3DTest, NeighbouringTrianglesShareNoPixel)
{
    // A fan of thin triangles around a point that lies off the pixel grid.
    auto target = Target(32, 32);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
    device->SetRenderState(RenderState::kSrcBlend, D3DBLEND_ONE_);
    device->SetRenderState(RenderState::kDestBlend, D3DBLEND_ONE_);
    std::vector<V> fan{V{15.3f, 16.1f, 0xFF404040u}};
    // Fourteen rim points for thirteen triangles: the last angle is a full turn, which brings the
    // fan back to its first rim point and closes it.
    for (int i = 0; i <= 13; ++i) {
        double angle = i * 6.283185307179586 / 13;
        fan.push_back(V{static_cast<float>(15.3 + 14 * std::cos(angle)), static_cast<float>(16.1 + 14 * std::sin(angle)),
                        0xFF404040u});
    }
    DrawScene(*device, PrimitiveType::kTriangleFan, kFvf1, fan);
    int covered = 0;
    for (uint32_t p : Read(*target)) {
        // Under the additive blend a pixel claimed by two neighbours would read 0x808080, and the
        // hub, where thirteen triangles meet, could come out brighter still.
        EXPECT_TRUE((p & 0xFFFFFFu) == 0 || (p & 0xFFFFFFu) == 0x404040u) << std::hex << p;
        covered += (p & 0xFFFFFFu) == 0x404040u;
    }
    EXPECT_GT(covered, 500);  // the polygon's area is about 590 pixels
}

TEST_F(Device3DTest, CullModeDropsTheNamedWinding)
{
    // A cull mode and whether a triangle of either winding must still appear under it.
    struct Case {
        uint32_t cull;
        bool clockwiseDrawn, counterDrawn;
    };
    const Case cases[] = {{D3DCULL_NONE_, true, true}, {D3DCULL_CCW_, true, false}, {D3DCULL_CW_, false, true}};
    auto target = Target();
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    std::vector<V> clockwise{V{-0.5f, -0.5f}, V{8.5f, -0.5f}, V{-0.5f, 8.5f}};
    // Swapping two corners keeps the triangle's area and reverses its winding, so both versions
    // cover the same pixels and differ in nothing but the culling.
    std::vector<V> counter{clockwise[0], clockwise[2], clockwise[1]};
    for (const Case& c : cases) {
        for (bool cw : {true, false}) {
            device->BeginScene();
            device->Clear(0, nullptr, D3DCLEAR_TARGET_, 0, 1.0f, 0);
            device->SetRenderState(RenderState::kCullMode, c.cull);
            // Drawn here without DrawScene, because that helper turns culling off.
            Draw(*device, PrimitiveType::kTriangleList, kFvf1, cw ? clockwise : counter);
            device->EndScene();
            // Pixel (0, 0) lies inside the triangle and was cleared to 0, so any other value means
            // the white triangle was drawn.
            EXPECT_EQ(Read(*target)[0] != 0, cw ? c.clockwiseDrawn : c.counterDrawn) << c.cull << " " << cw;
        }
    }
}

TEST_F(Device3DTest, CornerColoursInterpolate)
{
    // With 17 pixels over a quad 17 wide, pixel 8 sits exactly half way: (8 + 0.5) / 17 = 1/2,
    // while pixel 0 sits at 0.5 / 17 = 1/34.
    auto target = Target(17, 17);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf1,
              Quad(-0.5f, -0.5f, 16.5f, 16.5f, 0, 0, 1, 1, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu));
    auto p = Read(*target);
    // The corner pixels sit half a pixel inside: 1/34 of the way along.
    auto near = [](uint32_t got, uint32_t want) {
        // The tolerance follows from that half pixel. At the top-left corner the red weight is 1 -
        // 1/34 - 1/34, which gives 240, 15 short of full, while green and blue have risen to about
        // 7. A limit of 16 lets this pass and little more.
        for (int s : {0, 8, 16})
            if (std::abs(Channel(got, s) - Channel(want, s)) > 16)
                return false;
        return true;
    };
    EXPECT_TRUE(near(At(p, 17, 0, 0), 0xFF0000u)) << std::hex << At(p, 17, 0, 0);
    EXPECT_TRUE(near(At(p, 17, 16, 0), 0x00FF00u)) << std::hex << At(p, 17, 16, 0);
    EXPECT_TRUE(near(At(p, 17, 0, 16), 0x0000FFu)) << std::hex << At(p, 17, 0, 16);
    EXPECT_TRUE(near(At(p, 17, 16, 16), 0xFFFFFFu)) << std::hex << At(p, 17, 16, 16);
    // Along the top edge red falls and green rises evenly.
    for (int x = 1; x < 17; ++x) {
        EXPECT_LE(Channel(At(p, 17, x, 0), 16), Channel(At(p, 17, x - 1, 0), 16));
        EXPECT_GE(Channel(At(p, 17, x, 0), 8), Channel(At(p, 17, x - 1, 0), 8));
    }
    // Pixel (8, 0) lies in the upper-left triangle, half way across and
    // 1/34 down: red 255 (1 - 1/2 - 1/34), green 255 / 2.
    EXPECT_NEAR(Channel(At(p, 17, 8, 0), 16), 120, 1);
    EXPECT_NEAR(Channel(At(p, 17, 8, 0), 8), 128, 2);
}

// --- fragment stage --------------------------------------------------------------

TEST_F(Device3DTest, TextureTimesDiffuseAndTheAlphaOps)
{
    // One texel, one diffuse colour and the two operations that combine them, alpha having an
    // operation of its own.
    struct Case {
        uint32_t texel, diffuse, colorOp, alphaOp;
        uint32_t expected;  // A8R8G8B8 target
    };
    // The expected product, channel by channel, rounded to the nearest value as the device is
    // required to do.
    auto mul = [](uint32_t a, uint32_t b) {
        uint32_t out = 0;
        for (int s : {0, 8, 16, 24})
            out |= static_cast<uint32_t>(Round255(Channel(a, s) * Channel(b, s))) << s;
        return out;
    };
    // Add saturates per channel: 0x80 + 0x40 is 0xC0, 0xFF + 0x40 stays 0xFF, 0x80 + 0x60 is 0xE0.
    // Doubling the product with a half grey gives the texel back: 0x40 times 0x80 over 255 is 32,
    // twice that is 0x40. The second argument is the current colour, which in the first stage is
    // the diffuse one.
    const Case cases[] = {
        {0x80FF8040u, 0xFF808080u, D3DTOP_MODULATE_, D3DTOP_SELECTARG1_, (mul(0x80FF8040u, 0xFF808080u) & 0xFFFFFFu) | 0x80000000u},
        {0x80FF8040u, 0x40808080u, D3DTOP_MODULATE_, D3DTOP_MODULATE_, mul(0x80FF8040u, 0x40808080u)},
        {0x80FF8040u, 0x40123456u, D3DTOP_SELECTARG1_, D3DTOP_SELECTARG1_, 0x80FF8040u},
        {0x80FF8040u, 0x40123456u, D3DTOP_SELECTARG2_, D3DTOP_SELECTARG2_, 0x40123456u},
        {0x80FF8040u, 0x40406080u, D3DTOP_ADD_, D3DTOP_ADD_, 0xC0FFE0C0u},
        {0x80804020u, 0xFF808080u, D3DTOP_MODULATE2X_, D3DTOP_SELECTARG1_, 0x80804020u},
    };
    auto target = Target(8, 8, kFormatA8R8G8B8);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    for (const Case& c : cases) {
        device->SetTexture(0, Solid(c.texel));
        device->SetTextureStageState(0, StageState::kColorOp, c.colorOp);
        device->SetTextureStageState(0, StageState::kAlphaOp, c.alphaOp);
        DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf1,
                  Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0, 0, 1, 1, c.diffuse, c.diffuse, c.diffuse, c.diffuse));
        // Pixel 27 is column 3 of row 3 in the 8-wide target, well inside the quad.
        EXPECT_EQ(Read(*target)[27], c.expected) << std::hex << c.texel << " " << c.diffuse << " " << c.colorOp;
    }
}

TEST_F(Device3DTest, BlendFactorsCombineSourceAndDestination)
{
    struct Case {
        uint32_t src, dst;      // factors
        uint32_t color, back;   // source (texture x white) and the cleared target
        uint32_t expected;      // RGB
    };
    // Both products are summed before the single rounding, and the sum is then capped at 255.
    // Rounding each product by itself could come out one off.
    auto blend = [](uint32_t s, uint32_t d, int fs, int fd) { return std::min(255, Round255(s * fs + d * fd)); };
    // For the half red over blue, alpha 0x80 leaves red at 128 and weights blue by 255 - 128 =
    // 127, hence 0x80007F. In the plain additive case 0xC0 + 0x80 and 0x40 + 0xC0 both pass 255
    // and stop at 0xFF, while 0x20 + 0x10 gives 0x30.
    const Case cases[] = {
        // The start-up test's alpha blend: half red over blue.
        {D3DBLEND_SRCALPHA_, D3DBLEND_INVSRCALPHA_, 0x80FF0000u, 0xFF0000FFu, 0x80007Fu},
        // Additive light.
        {D3DBLEND_SRCALPHA_, D3DBLEND_ONE_, 0x80808080u, 0xFF404040u,
         static_cast<uint32_t>(0x010101 * (0x40 + Round255(0x80 * 0x80)))},
        {D3DBLEND_ONE_, D3DBLEND_ONE_, 0xFFC04020u, 0xFF80C010u, 0xFFFF30u},
        // Multiply: the target darkened by the source colour.
        {D3DBLEND_ZERO_, D3DBLEND_SRCCOLOR_, 0xFF80FF40u, 0xFFC0C0C0u,
         static_cast<uint32_t>((Round255(0xC0 * 0x80) << 16) | (0xC0 << 8) | Round255(0xC0 * 0x40))},
        // Multiply twice: source times target plus target times source.
        {D3DBLEND_DESTCOLOR_, D3DBLEND_SRCCOLOR_, 0xFF808040u, 0xFF4080C0u,
         static_cast<uint32_t>((blend(0x80, 0x40, 0x40, 0x80) << 16) | (blend(0x80, 0x80, 0x80, 0x80) << 8) |
                               blend(0x40, 0xC0, 0xC0, 0x40))},
        {D3DBLEND_INVDESTCOLOR_, D3DBLEND_INVSRCCOLOR_, 0xFF804000u, 0xFF204080u,
         static_cast<uint32_t>((blend(0x80, 0x20, 255 - 0x20, 255 - 0x80) << 16) |
                               (blend(0x40, 0x40, 255 - 0x40, 255 - 0x40) << 8) | blend(0x00, 0x80, 255 - 0x80, 255))},
        {D3DBLEND_SRCCOLOR_, D3DBLEND_ZERO_, 0xFF80FF10u, 0xFFFFFFFFu,
         static_cast<uint32_t>((Round255(0x80 * 0x80) << 16) | (0xFF << 8) | Round255(0x10 * 0x10))},
    };
    auto target = Target(8, 8);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    // Both paths are held to the worked-out numbers, not just to each other, so an error they
    // shared would still show.
    for (bool fast : {true, false}) {
        SetDevice3DFastPaths(fast);
        for (const Case& c : cases) {
            device->SetTexture(0, Solid(c.color));
            device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
            device->SetRenderState(RenderState::kSrcBlend, c.src);
            device->SetRenderState(RenderState::kDestBlend, c.dst);
            // The quad's diffuse colour is white, so the source that reaches the blend is the
            // texture colour with the texture's alpha.
            DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf1, Quad(-0.5f, -0.5f, 7.5f, 7.5f), c.back);
            EXPECT_EQ(Read(*target)[9] & 0xFFFFFFu, c.expected)
                << std::hex << c.src << " " << c.dst << " " << c.color << " fast " << fast;
        }
    }
}

TEST_F(Device3DTest, BilinearBlendsNeighboursWherePointPicksOne)
{
    // Two texels, black and white, stretched over eight pixels.
    struct Case {
        uint32_t mag, min;
        int expected[8];
    };
    // Pixel x samples at (x + 0.5) / 4 - 0.5 texels from the first centre. Pixel 2 lands at 0.125
    // and reads 255 / 8, about 32; pixel 3 at 0.375 reads 96; from pixel 6 on the second texel
    // fills the result. The last row asks for linear in the minify filter alone and expects the
    // same blend on a magnified picture, so either filter turns it on.
    const Case cases[] = {
        {D3DTFG_POINT_, D3DTFN_POINT_, {0, 0, 0, 0, 255, 255, 255, 255}},
        {D3DTFG_LINEAR_, D3DTFN_POINT_, {0, 0, 32, 96, 159, 223, 255, 255}},
        {D3DTFG_POINT_, D3DTFN_LINEAR_, {0, 0, 32, 96, 159, 223, 255, 255}},
    };
    auto target = Target(8, 1);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    device->SetTexture(0, Texture(2, 1, kTextureFormatA8R8G8B8, {0xFF000000u, 0xFFFFFFFFu}));
    // Clamping keeps the ends pure. Wrapped, pixel 0 at -0.375 would take three eighths of the
    // white texel from the far side.
    device->SetTextureStageState(0, StageState::kAddressU, D3DTADDRESS_CLAMP_);
    device->SetTextureStageState(0, StageState::kAddressV, D3DTADDRESS_CLAMP_);
    for (bool fast : {true, false}) {
        SetDevice3DFastPaths(fast);
        for (const Case& c : cases) {
            device->SetTextureStageState(0, StageState::kMagFilter, c.mag);
            device->SetTextureStageState(0, StageState::kMinFilter, c.min);
            DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf1, Quad(-0.5f, -0.5f, 7.5f, 0.5f));
            auto p = Read(*target);
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(Channel(p[x], 0), c.expected[x]) << x << " mag " << c.mag << " fast " << fast;
        }
    }
}

TEST_F(Device3DTest, BilinearOnAnUnscaledQuadCopiesTheTexture)
{
    std::vector<uint32_t> texels;
    // Multiples of 0x030507 up to 63 stay below 2^24, so the 64 colours are all different and a
    // texel fetched from a neighbouring place cannot go unnoticed.
    for (int i = 0; i < 64; ++i)
        texels.push_back(0xFF000000u | static_cast<uint32_t>(i * 0x030507));
    auto target = Target(8, 8);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    device->SetTexture(0, Texture(8, 8, kTextureFormatA8R8G8B8, texels));
    device->SetTextureStageState(0, StageState::kMagFilter, D3DTFG_LINEAR_);
    device->SetTextureStageState(0, StageState::kMinFilter, D3DTFN_LINEAR_);
    // Each pixel centre falls on a texel centre, for instance pixel 0 at u = 0.5 / 8, so the
    // neighbours get weight 0. A sample point half a texel off would mix two colours.
    DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf1, Quad(-0.5f, -0.5f, 7.5f, 7.5f));
    auto p = Read(*target);
    // The whole value is compared, so this also asks for a zero top byte where an X8R8G8B8 target
    // is drawn on.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], texels[i] & 0xFFFFFFu) << i;
}

TEST_F(Device3DTest, WrapRepeatsAndClampStretchesTheEdge)
{
    // Four grey texels; u runs from 0 to 2 over eight pixels.
    struct Case {
        uint32_t address;
        int texel[8];
    };
    // Pixel x samples texel x + 0.5 of a picture four texels wide. Pixel 5 is thus one past the
    // first texel of the repeat: wrap gives 5 - 4 = 1, clamp stays at 3, and mirror counts back
    // from the end to 2.
    const Case cases[] = {
        {D3DTADDRESS_WRAP_, {0, 1, 2, 3, 0, 1, 2, 3}},
        {D3DTADDRESS_CLAMP_, {0, 1, 2, 3, 3, 3, 3, 3}},
        {D3DTADDRESS_MIRROR_, {0, 1, 2, 3, 3, 2, 1, 0}},
    };
    const uint32_t greys[4] = {0x101010u, 0x202020u, 0x303030u, 0x404040u};
    auto target = Target(8, 1);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    std::vector<uint32_t> texels;
    for (uint32_t g : greys)
        texels.push_back(0xFF000000u | g);
    device->SetTexture(0, Texture(4, 1, kTextureFormatA8R8G8B8, texels));
    for (bool fast : {true, false}) {
        SetDevice3DFastPaths(fast);
        for (const Case& c : cases) {
            device->SetTextureStageState(0, StageState::kAddressU, c.address);
            device->SetTextureStageState(0, StageState::kAddressV, c.address);
            DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf1, Quad(-0.5f, -0.5f, 7.5f, 0.5f, 0, 0, 2, 1));
            auto p = Read(*target);
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(p[x], greys[c.texel[x]]) << x << " mode " << c.address << " fast " << fast;
        }
    }
}

TEST_F(Device3DTest, StageOneCombinesItsOwnTexture)
{
    // The second stage's two operations and the pixel that must come out when it follows a first
    // stage whose result is the texel a, as the diffuse colour is white.
    struct Case {
        uint32_t colorOp, alphaOp;
        uint32_t expected;
    };
    const uint32_t a = 0x80804020u;  // stage 0
    const uint32_t b = 0x40FF8080u;  // stage 1
    // The modulated row in channels: alpha 0x80 times 0x40 gives 0x20, red 0x80 times 0xFF stays
    // 0x80, green 0x40 times 0x80 gives 0x20 and blue 0x20 times 0x80 gives 0x10. A disabled alpha
    // operation hands on the first stage's 0x80 while the colours are still combined. Selecting
    // the second argument passes the first stage through.
    const Case cases[] = {
        {D3DTOP_DISABLE_, D3DTOP_DISABLE_, a},
        {D3DTOP_SELECTARG1_, D3DTOP_SELECTARG1_, b},
        {D3DTOP_SELECTARG2_, D3DTOP_DISABLE_, a},
        {D3DTOP_MODULATE_, D3DTOP_MODULATE_, 0x20802010u},
        {D3DTOP_ADD_, D3DTOP_ADD_, 0xC0FFC0A0u},
        {D3DTOP_MODULATE_, D3DTOP_DISABLE_, 0x80802010u},
    };
    auto target = Target(4, 4, kFormatA8R8G8B8);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    device->SetTexture(0, Solid(a));
    device->SetTexture(1, Solid(b));
    for (const Case& c : cases) {
        device->SetTextureStageState(1, StageState::kColorOp, c.colorOp);
        device->SetTextureStageState(1, StageState::kAlphaOp, c.alphaOp);
        DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf2, Quad(-0.5f, -0.5f, 3.5f, 3.5f));
        EXPECT_EQ(Read(*target)[5], c.expected) << c.colorOp;
    }
}

TEST_F(Device3DTest, StageOneUsesItsCoordinateSetAndAddressing)
{
    // Stage 1 samples a two-texel ramp with the second coordinate set, which
    // runs the other way; stage 0 has no texture and passes white.
    auto target = Target(4, 1);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    device->SetTexture(1, Texture(2, 1, kTextureFormatA8R8G8B8, {0xFF102030u, 0xFF405060u}));
    device->SetTextureStageState(1, StageState::kColorOp, D3DTOP_MODULATE_);
    // Without clamping, the coordinates would still stay within 0 to 1 here; clamping is set for
    // this stage by itself while the first stage keeps its own mode.
    device->SetTextureStageState(1, StageState::kAddressU, D3DTADDRESS_CLAMP_);
    std::vector<V> q = Quad(-0.5f, -0.5f, 3.5f, 0.5f);
    for (V& v : q)
        v.u1 = 1.0f - v.u0;
    DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf2, q);
    auto p = Read(*target);
    // The leftmost pixel has u0 = 1/8 and therefore u1 = 7/8, which falls in the second texel.
    // Once the stage is told to use the first pair, the same vertices give the first texel there.
    EXPECT_EQ(p[0], 0x405060u);
    EXPECT_EQ(p[3], 0x102030u);
    device->SetTextureStageState(1, StageState::kTexCoordIndex, 0);
    DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf2, q);
    p = Read(*target);
    EXPECT_EQ(p[0], 0x102030u);
    EXPECT_EQ(p[3], 0x405060u);
}

TEST_F(Device3DTest, SpecularIsAddedOnlyWhenEnabled)
{
    auto target = Target(4, 4);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    device->SetTexture(0, Solid(0xFF80C020u));
    for (bool enabled : {false, true}) {
        device->SetRenderState(RenderState::kSpecularEnable, enabled ? 1 : 0);
        std::vector<V> q = Quad(-0.5f, -0.5f, 3.5f, 3.5f);
        for (V& v : q)
            v.specular = 0x00406080u;
        DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf1, q);
        // The sum saturates per channel: 0x80 + 0x40 = 0xC0, 0xC0 + 0x60 passes 255 and stops at
        // 0xFF, 0x20 + 0x80 = 0xA0.
        EXPECT_EQ(Read(*target)[5], enabled ? 0xC0FFA0u : 0x80C020u);
    }
}

TEST_F(Device3DTest, SixteenBitTargetsPackAndBlend)
{
    // A target format, the clear colour and source in 8-bit channels, and the packed 16-bit value
    // that must be stored.
    struct Case {
        PixelFormat format;
        uint32_t clear, color;
        bool blend;
        uint32_t expected;
    };
    // 0xFF8040 packs to 31, 32 and 8 in 5-6-5; with five bits for green, 0x80 becomes 16 instead
    // of 32. Half black over white leaves 127 in each channel, which is 15 in five bits and 31 in
    // six.
    const Case cases[] = {
        {kFormatR5G6B5, 0xFF000000u, 0xFFFF8040u, false, (0x1Fu << 11) | (0x20u << 5) | 0x08u},
        {kFormatX1R5G5B5, 0xFF000000u, 0xFFFF8040u, false, (0x1Fu << 10) | (0x10u << 5) | 0x08u},
        // Half white over white-cleared 5-6-5 stays white.
        {kFormatR5G6B5, 0xFFFFFFFFu, 0x80FFFFFFu, true, 0xFFFFu},
        // Half black over white: the read-back widens 5 bits by repeating them.
        {kFormatR5G6B5, 0xFFFFFFFFu, 0x80000000u, true, (0x0Fu << 11) | (0x1Fu << 5) | 0x0Fu},
    };
    for (const Case& c : cases) {
        auto target = Target(4, 4, c.format);
        auto device = MakeDevice(target);
        ASSERT_TRUE(device);
        device->SetTexture(0, Solid(c.color));
        device->SetRenderState(RenderState::kAlphaBlendEnable, c.blend ? 1 : 0);
        device->SetRenderState(RenderState::kSrcBlend, D3DBLEND_SRCALPHA_);
        device->SetRenderState(RenderState::kDestBlend, D3DBLEND_INVSRCALPHA_);
        DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf1, Quad(-0.5f, -0.5f, 3.5f, 3.5f), c.clear);
        EXPECT_EQ(Read(*target)[5], c.expected) << std::hex << c.color;
    }
}

TEST_F(Device3DTest, TextureFormatsDecodeToEightBitChannels)
{
    PaletteEntry entries[256] = {};
    // The fields are red, green, blue and flags; the last holds the alpha when the palette was
    // made with that capability.
    entries[1] = PaletteEntry{0xFF, 0x80, 0x00, 0x80};
    entries[2] = PaletteEntry{0x10, 0x20, 0x30, 0x00};
    struct Case {
        const char* name;
        PixelFormat format;
        uint32_t texel;
        uint32_t paletteCaps;  // 0: no palette
        uint32_t expected;     // RGB after the alpha blend over black
    };
    // The target is cleared to black, so a colour comes out multiplied by its alpha. Texel 0xFF40
    // splits into the nibbles F, F, 4, 0 and reads 0xFF4400 at full alpha. Palette entry 1 has
    // alpha 0x80, so 0xFF becomes 0x80 and 0x80 becomes 0x40. Entry 2 vanishes with its alpha of 0
    // but is opaque when the palette carries no alpha.
    const Case cases[] = {
        {"A4R4G4B4", kTextureFormatA4R4G4B4, 0xFF40u, 0, 0xFF4400u},
        // Alpha nibble 8 reads as 0x88: red and blue 0xFF weighted by it.
        {"A4R4G4B4 half", kTextureFormatA4R4G4B4, 0x8F0Fu, 0, 0x880088u},
        // 10000 100000 11111: the bits repeat into the low bits.
        {"R5G6B5", kTextureFormatR5G6B5, 0x841Fu, 0, 0x8482FFu},
        {"palette with alpha", kTextureFormatPal8, 1, DDPCAPS_8BIT_ | DDPCAPS_ALPHA_, 0x804000u},
        {"palette entry of alpha zero", kTextureFormatPal8, 2, DDPCAPS_8BIT_ | DDPCAPS_ALPHA_, 0x000000u},
        {"palette without alpha", kTextureFormatPal8, 2, DDPCAPS_8BIT_, 0x102030u},
    };
    auto target = Target(4, 4, kFormatA8R8G8B8);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
    device->SetRenderState(RenderState::kSrcBlend, D3DBLEND_SRCALPHA_);
    device->SetRenderState(RenderState::kDestBlend, D3DBLEND_INVSRCALPHA_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = Texture(4, 4, c.format, std::vector<uint32_t>(16, c.texel));
        ASSERT_TRUE(texture);
        if (c.paletteCaps != 0) {
            std::shared_ptr<Palette> palette;
            ASSERT_EQ(mDevice->CreatePalette(c.paletteCaps, entries, palette), DD_OK_);
            ASSERT_EQ(texture->SetPalette(palette), DD_OK_);
            // Reading the palette back must give the same object and not a copy, since later
            // changes to its entries have to reach the texture.
            std::shared_ptr<Palette> attached;
            EXPECT_EQ(texture->GetPalette(attached), DD_OK_);
            EXPECT_EQ(attached, palette);
        }
        ASSERT_EQ(device->SetTexture(0, texture), DD_OK_);
        DrawScene(*device, PrimitiveType::kTriangleStrip, kFvf1, Quad(-0.5f, -0.5f, 3.5f, 3.5f));
        uint32_t got = Read(*target)[5];
        // The alpha is masked off because the blend changes the target's alpha as well, and the
        // table lists colours.
        EXPECT_EQ(got & 0xFFFFFFu, c.expected) << std::hex << got;
    }
}

TEST_F(Device3DTest, PaletteEntriesRoundTrip)
{
    std::shared_ptr<Palette> palette;
    // Without entries a palette can still be made and filled later through SetEntries.
    ASSERT_EQ(mDevice->CreatePalette(DDPCAPS_8BIT_ | DDPCAPS_ALPHA_, nullptr, palette), DD_OK_);
    EXPECT_TRUE(palette->CarriesAlpha());
    PaletteEntry set[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // Whatever is made from the entries is kept by this number.
    const uint64_t version = palette->ContentVersion();
    EXPECT_NE(version, 0u);
    ASSERT_EQ(palette->SetEntries(0, 100, 3, set), DD_OK_);
    // Writing entries must change the number, or something converted with the old colours would
    // still pass for current.
    EXPECT_NE(palette->ContentVersion(), version);
    std::shared_ptr<Palette> opaque;
    ASSERT_EQ(mDevice->CreatePalette(DDPCAPS_8BIT_, nullptr, opaque), DD_OK_);
    EXPECT_FALSE(opaque->CarriesAlpha());
    // Two palettes differ in their numbers too, so what was made from one is not taken for the
    // other when a texture changes its palette.
    EXPECT_NE(opaque->ContentVersion(), palette->ContentVersion());
    PaletteEntry got[3];
    ASSERT_EQ(palette->GetEntries(0, 100, 3, got), DD_OK_);
    EXPECT_EQ(got[2].blue, 11);
    EXPECT_EQ(got[2].flags, 12);
    // A range has to fit within the 256 entries: starting at 255, two entries would run one past
    // the end. A negative start is refused in the same way.
    EXPECT_EQ(palette->GetEntries(0, 255, 2, got), DDERR_INVALIDPARAMS_);
    EXPECT_EQ(palette->SetEntries(0, -1, 1, set), DDERR_INVALIDPARAMS_);

    // Only palettized surfaces take one.
    auto rgb = MakeSurface(4, 4, kTextureFormatA8R8G8B8, DDSCAPS_TEXTURE_);
    EXPECT_EQ(rgb->SetPalette(palette), DDERR_INVALIDPIXELFORMAT_);
    auto indexed = MakeSurface(4, 4, kTextureFormatPal8, DDSCAPS_TEXTURE_);
    std::shared_ptr<Palette> none;
    // Having no palette is reported as an error of its own, though the surface is of a format that
    // takes one.
    EXPECT_EQ(indexed->GetPalette(none), DDERR_NOPALETTEATTACHED_);
    // An 8-bit palettized plain surface is no texture and is refused.
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS_ | DDSD_WIDTH_ | DDSD_HEIGHT_ | DDSD_PIXELFORMAT_;
    desc.width = desc.height = 4;
    desc.caps = DDSCAPS_OFFSCREENPLAIN_;
    desc.pixelFormat = kTextureFormatPal8;
    std::shared_ptr<Surface> plain;
    EXPECT_EQ(mDevice->CreateSurface(desc, plain), DDERR_INVALIDPIXELFORMAT_);
}

TEST_F(Device3DTest, LineStripDrawsEachSegmentWithoutItsLastPixel)
{
    auto target = Target(8, 8);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    // The three segments light 5 + 5 + 4 = 14 pixels. The first covers x = 0 to 4 and leaves (5,
    // 0) to the second, which stops before (5, 5); the diagonal starts there and ends at (2, 2),
    // so (1, 1) stays dark.
    std::vector<V> strip{V{0, 0, 0xFFFF0000u}, V{5, 0, 0xFF0000FFu}, V{5, 5, 0xFF0000FFu}, V{1, 1, 0xFF00FF00u}};
    DrawScene(*device, PrimitiveType::kLineStrip, kFvf1, strip);
    auto p = Read(*target);
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (At(p, 8, x, y) != 0)
                lit.push_back({x, y});
    std::vector<std::pair<int, int>> expected{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {2, 2},
                                              {5, 1}, {3, 3}, {5, 2}, {4, 4}, {5, 3}, {5, 4}, {5, 5}};
    // The scan collects pixels row by row, so the expected ones are sorted by y first and x second
    // before the lists are compared.
    std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
    EXPECT_EQ(lit, expected);
    // Red fades into blue along the first segment; the diagonal back is blue
    // turning green.
    EXPECT_EQ(At(p, 8, 0, 0), 0xFF0000u);
    EXPECT_GT(Channel(At(p, 8, 1, 0), 16), Channel(At(p, 8, 4, 0), 16));
    EXPECT_LT(Channel(At(p, 8, 1, 0), 0), Channel(At(p, 8, 4, 0), 0));
    EXPECT_EQ(At(p, 8, 5, 5), 0x0000FFu);
    EXPECT_GT(Channel(At(p, 8, 2, 2), 8), Channel(At(p, 8, 4, 4), 8));
}

TEST_F(Device3DTest, DrawingStopsAtTheViewportAndTheTargetEdges)
{
    // Vertices given for an area of 16 x 12 pixels, and how many of its pixels must light up.
    struct Case {
        std::vector<V> vertices;
        PrimitiveType type;
        int expectedLit;
    };
    // The quad from (13.5, 9.5) has the centres 14, 15 and 10, 11 inside the area, hence 2 x 2. Of
    // the four points just (15, 3) lies inside, as 16 is already past the last column. The
    // coordinates in the millions and beyond must be cut to the area without overflowing on the
    // way to pixel numbers.
    const Case cases[] = {
        {Quad(-20.5f, -20.5f, 40.5f, 40.5f), PrimitiveType::kTriangleStrip, 16 * 12},
        {Quad(-1e6f, -3e6f, 2e6f, 1e7f), PrimitiveType::kTriangleStrip, 16 * 12},
        {Quad(13.5f, 9.5f, 30.5f, 30.5f), PrimitiveType::kTriangleStrip, 2 * 2},
        {{V{-30, 5}, V{50, 5}}, PrimitiveType::kLineStrip, 16},
        {{V{3, -1e8f}, V{3, 1e8f}}, PrimitiveType::kLineList, 12},
        {{V{-1, 3}, V{15, 3}, V{16, 3}, V{4, 20}}, PrimitiveType::kPointList, 1},
    };
    for (bool viewport : {false, true}) {
        // 16 x 12 pixels, with one row and column of guard around them that
        // the viewport keeps clear.
        auto target = Target(viewport ? 18 : 16, viewport ? 14 : 12);
        auto device = MakeDevice(target);
        ASSERT_TRUE(device);
        if (viewport) {
            ASSERT_EQ(device->SetViewport(Viewport{1, 1, 16, 12, 0, 1}), DD_OK_);
            Viewport got;
            device->GetViewport(got);
            EXPECT_EQ(got.x, 1);
            EXPECT_EQ(got.width, 16);
        }
        for (const Case& c : cases) {
            // Positions are counted from the target's corner and not the viewport's, so the
            // vertices move along by one with the viewport to keep the counts the same.
            std::vector<V> vertices = c.vertices;
            if (viewport)
                for (V& v : vertices) {
                    v.x += 1;
                    v.y += 1;
                }
            device->BeginScene();
            // Filled by hand because Clear stays within the viewport and would leave the guard
            // pixels of the case before.
            Fill(*target, std::vector<uint32_t>(Read(*target).size(), 0));
            device->SetRenderState(RenderState::kCullMode, D3DCULL_NONE_);
            Draw(*device, c.type, kFvf1, vertices);
            device->EndScene();
            auto p = Read(*target);
            // White is counted, the colour of vertices that name none, over a target that was just
            // set to 0.
            int lit = static_cast<int>(std::count(p.begin(), p.end(), 0xFFFFFFu));
            EXPECT_EQ(lit, c.expectedLit) << static_cast<int>(c.type) << " viewport " << viewport;
            if (viewport) {
                // Rows 0 and 13 and columns 0 and 17 are the guard; a single pixel drawn one too
                // far in either direction shows up here.
                for (int x = 0; x < 18; ++x)
                    EXPECT_EQ(p[x] | p[13 * 18 + x], 0u);
                for (int y = 0; y < 14; ++y)
                    EXPECT_EQ(p[y * 18] | p[y * 18 + 17], 0u);
            }
        }
    }
}

TEST_F(Device3DTest, ClearFillsTheViewportOrTheRectangles)
{
    auto target = Target(8, 8, kFormatR5G6B5);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET_, 0xFFFF0000u, 1.0f, 0), DD_OK_);
    EXPECT_EQ(Read(*target)[63], 0xF800u);
    // Right and bottom are exclusive, so the first rectangle is the pixels 9 and 10 and stops
    // before 11. The second reaches past the 8 x 8 target and has to be cut there, with pixel 63
    // as the last one filled.
    RectI rects[2] = {{1, 1, 3, 2}, {6, 6, 20, 20}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET_, 0xFF0000FFu, 1.0f, 0), DD_OK_);
    auto p = Read(*target);
    EXPECT_EQ(p[9], 0x1Fu);
    EXPECT_EQ(p[10], 0x1Fu);
    EXPECT_EQ(p[11], 0xF800u);
    EXPECT_EQ(p[63], 0x1Fu);
    EXPECT_EQ(p[0], 0xF800u);
    // Only the target is cleared; a z clear alone changes nothing.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER_, 0, 1.0f, 0), DD_OK_);
    EXPECT_EQ(Read(*target)[0], 0xF800u);
}

// --- the general path and the fast spans agree ----------------------------------

// The texture of a comparison and whether slivers follow its 96 rounds.
struct CompareShape {
    int32_t width = 32;
    int32_t height = 16;
    bool slivers = false;
};

// The addressing down for a round whose addressing across is given: every
// third round wraps one way and clamps the other (a picture repeated across
// but not down, whose spans take the wrapped or the clamped loop, or the
// general path, by the texels each reads), the others the same both ways.
uint32_t OneWayOnly(int round, uint32_t across)
{
    // Rounds 2, 5, 8 and so on get the opposite mode down, which mixes wrap and clamp in one draw.
    if (round % 3 != 2)
        return across;
    return across == D3DTADDRESS_WRAP_ ? D3DTADDRESS_CLAMP_ : D3DTADDRESS_WRAP_;
}

// Seeded random triangles and quads (unscaled, stretched, mirrored) with
// random colours, addressing, filters, alpha operations and blends, drawn
// once through the general path and once with the fast paths on, from a
// texture of the given format and shape, into each target format. Slivers
// are triangles one to two pixels across over which u, v or both run
// across some 30000 texels: their steps come near 2^31.
void CompareFastWithGeneral(Device3DTest& test, const PixelFormat& textureFormat, uint32_t seed, bool whiteQuads = false,
                            CompareShape shape = {})
{
    // A fixed seed gives the same run of numbers each time, so a round named in a failure can be
    // drawn again. An extra call to the generator changes all rounds after it.
    std::mt19937 random(seed);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    const float tw = static_cast<float>(shape.width), th = static_cast<float>(shape.height);
    // Made once before the loop over the target formats, so those share one picture, while the
    // shapes drawn differ because the generator runs on.
    std::vector<uint32_t> texels(static_cast<size_t>(shape.width * shape.height));
    for (uint32_t& t : texels)
        t = static_cast<uint32_t>(random());
    // Source and destination factors in pairs: plain copy, alpha blend, alpha-weighted light,
    // plain light, and two ways to multiply the target by the source.
    const uint32_t blends[][2] = {{D3DBLEND_ONE_, D3DBLEND_ZERO_},        {D3DBLEND_SRCALPHA_, D3DBLEND_INVSRCALPHA_},
                                  {D3DBLEND_SRCALPHA_, D3DBLEND_ONE_},    {D3DBLEND_ONE_, D3DBLEND_ONE_},
                                  {D3DBLEND_ZERO_, D3DBLEND_SRCCOLOR_},   {D3DBLEND_DESTCOLOR_, D3DBLEND_SRCCOLOR_}};
    for (const PixelFormat& format : {kFormatX8R8G8B8, kFormatA8R8G8B8, kFormatR5G6B5, kFormatX1R5G5B5}) {
        auto target = test.Target(64, 48, format);
        auto device = test.MakeDevice(target);
        ASSERT_TRUE(device);
        auto texture = test.Texture(shape.width, shape.height, textureFormat, texels);
        ASSERT_TRUE(texture);
        if (textureFormat.flags & DDPF_PALETTEINDEXED8_) {
            PaletteEntry entries[256];
            // The alpha is random as well, since the palette is created with the capability that
            // makes it count.
            for (PaletteEntry& e : entries) {
                const auto c = static_cast<uint32_t>(random());
                e = PaletteEntry{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                                 static_cast<uint8_t>(c >> 24)};
            }
            std::shared_ptr<Palette> palette;
            ASSERT_EQ(test.mDevice->CreatePalette(DDPCAPS_8BIT_ | DDPCAPS_ALPHA_, entries, palette), DD_OK_);
            ASSERT_EQ(texture->SetPalette(palette), DD_OK_);
        }
        device->SetTexture(0, texture);
        device->SetRenderState(RenderState::kCullMode, D3DCULL_NONE_);
        // Random colours in the target, so a span that reads the wrong target pixel while
        // blending, or writes one too many, changes the result. For 16-bit targets the values are
        // cut to what Read returns; otherwise each round would seem to have drawn something.
        std::vector<uint32_t> background(64 * 48);
        for (uint32_t& b : background)
            b = static_cast<uint32_t>(random()) & (format.bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu);
        int drawn = 0;
        int slivers = 0;
        // The first 96 rounds are ordinary shapes; a shape with slivers adds 32 rounds of those.
        for (int round = 0; round < (shape.slivers ? 128 : 96); ++round) {
            uint32_t address = next(2) ? D3DTADDRESS_WRAP_ : D3DTADDRESS_CLAMP_;
            const uint32_t addressV = OneWayOnly(round, address);
            uint32_t filter = next(2) ? D3DTFG_LINEAR_ : D3DTFG_POINT_;
            uint32_t alphaOp = next(2) ? D3DTOP_MODULATE_ : D3DTOP_SELECTARG1_;
            const uint32_t* blend = blends[next(6)];
            // Some rounds draw without a texture (white), some with the
            // specular colour switched on but zero in every vertex.
            bool textured = next(4) != 0;
            bool specular = next(3) == 0;
            // Odd rounds draw axis-aligned quads, whose rows keep v fixed (a
            // span loop of its own), magnified, minified or mirrored.
            auto coordinate = [&] { return (static_cast<float>(next(400)) - 100.0f) / 64.0f; };
            // A whole number less the offset plus a fraction in 1/256 steps: position(60, 2) runs
            // from -2 to just under 58. Negative values and ones past the 64 x 48 target make the
            // spans start and end at the target's edge.
            auto position = [&](int range, float offset) {
                return static_cast<float>(next(range)) - offset + next(256) / 256.0f;
            };
            std::vector<V> tri;
            PrimitiveType type = PrimitiveType::kTriangleList;
            if (round >= 96) {
                // Pointed left or right; u, v or both from far below the
                // texture to far beyond it and back.
                const float x = position(60, 2), y = position(40, 4);
                const float across = (next(2) ? 1.0f : -1.0f) * (1.0f + static_cast<float>(next(101)) / 100.0f);
                const float along = static_cast<float>(next(30) + 2);
                // 0 lets u run and keeps v fixed, 1 does the opposite, 2 lets both run.
                const uint32_t runs = next(3);
                // In texels, divided by the texture's size below to give coordinates, so the
                // distance covered is some 30000 texels whatever shape the texture has.
                const float reach = static_cast<float>(15000 + next(1000));
                const float u0 = runs != 1 ? -reach / tw : coordinate(), u1 = runs != 1 ? reach / tw : u0;
                const float v0 = runs != 0 ? -reach / th : coordinate(), v1 = runs != 0 ? reach / th : v0;
                const uint32_t c = static_cast<uint32_t>(random());
                // The first and last corners share their coordinates and the middle one, one to
                // two pixels to the side, has the far ones. The whole run is therefore squeezed
                // into that width.
                tri = {V{x, y, c, 0, u0, v0}, V{x + across, y + along / 2, c, 0, u1, v1}, V{x, y + along, c, 0, u0, v0}};
            } else if (round % 2 == 0) {
                for (int i = 0; i < 3; ++i)
                    tri.push_back(V{position(90, 13), position(70, 11), static_cast<uint32_t>(random()), 0,
                                    coordinate(), coordinate()});
            } else if (round % 4 == 3) {
                // An unscaled image at whole pixels, texel centres on pixel
                // centres.
                float x0 = static_cast<float>(next(60)) - 8.5f, y0 = static_cast<float>(next(40)) - 8.5f;
                // The width in pixels divided by the texture's width in texels makes one texel
                // fall on one pixel. The start is a multiple of 1/32 across and 1/16 down, a whole
                // texel for the default 32 x 16 shape and a fraction for some of the others.
                float w = static_cast<float>(next(40) + 1), h = static_cast<float>(next(30) + 1);
                float u0 = (static_cast<float>(next(64)) - 16.0f) / 32.0f;
                float v0 = (static_cast<float>(next(32)) - 8.0f) / 16.0f;
                tri = Quad(x0, y0, x0 + w, y0 + h, u0, v0, u0 + w / tw, v0 + h / th,
                           static_cast<uint32_t>(random()), static_cast<uint32_t>(random()),
                           static_cast<uint32_t>(random()), static_cast<uint32_t>(random()));
                type = PrimitiveType::kTriangleStrip;
            } else {
                float x0 = position(60, 8), y0 = position(40, 8);
                // An offset of -2 makes the width and height at least 2 pixels. The four texture
                // coordinates are independent, so the second may be smaller than the first, which
                // mirrors the picture.
                tri = Quad(x0, y0, x0 + position(50, -2), y0 + position(40, -2), coordinate(), coordinate(),
                           coordinate(), coordinate(), static_cast<uint32_t>(random()), static_cast<uint32_t>(random()),
                           static_cast<uint32_t>(random()), static_cast<uint32_t>(random()));
                type = PrimitiveType::kTriangleStrip;
            }
            // Sprites at full colour, unscaled or stretched (the diffuse
            // colour leaves the texels as they are), and at one colour.
            if (whiteQuads && round % 2 == 1)
                for (V& corner : tri)
                    corner.diffuse = (round / 4) % 2 == 0 ? 0xFFFFFFFFu : tri[0].diffuse;
            std::vector<uint32_t> results[2];
            for (int fast = 0; fast < 2; ++fast) {
                SetDevice3DFastPaths(fast == 1);
                // Both passes start from the same pixels, as a blend would otherwise build on the
                // result of the pass before.
                Device3DTest::Fill(*target, background);
                device->SetTextureStageState(0, StageState::kAddressU, address);
                device->SetTextureStageState(0, StageState::kAddressV, addressV);
                device->SetTextureStageState(0, StageState::kMagFilter, filter);
                device->SetTextureStageState(0, StageState::kAlphaOp, alphaOp);
                device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
                device->SetRenderState(RenderState::kSrcBlend, blend[0]);
                device->SetRenderState(RenderState::kDestBlend, blend[1]);
                device->SetRenderState(RenderState::kSpecularEnable, specular ? 1 : 0);
                // The texture is set inside the pass since the round before may have drawn without
                // one.
                device->SetTexture(0, textured ? texture : nullptr);
                device->BeginScene();
                Device3DTest::Draw(*device, type, kFvf1, tri);
                device->EndScene();
                results[fast] = Device3DTest::Read(*target);
            }
            // The raw pixels are compared without a mask, so the bytes outside the colour channels
            // must agree as well.
            EXPECT_EQ(results[0], results[1]) << "round " << round;
            (round < 96 ? drawn : slivers) += results[0] != background;
        }
        // Two empty results agree too, so at least 81 of the 96 rounds must have changed the
        // target for the comparison to mean something.
        EXPECT_GT(drawn, 80);
        if (shape.slivers) {
            // The same guard for the slivers, more than 24 out of 32, as a shape one or two pixels
            // wide can easily miss the pixel centres.
            EXPECT_GT(slivers, 24);
        }
    }
}

TEST_F(Device3DTest, FastSpansMatchTheGeneralPathBitForBit)
{
    CompareFastWithGeneral(*this, kTextureFormatA8R8G8B8, 20);
}

// The other texture formats run the same loops through a copy of the rows
// the spans read.
TEST_F(Device3DTest, FastSpansMatchTheGeneralPathForEveryTextureFormat)
{
    for (const PixelFormat& format : {kTextureFormatR5G6B5, kTextureFormatA4R4G4B4, kTextureFormatPal8}) {
        SCOPED_TRACE(format.bitCount);
        // The last argument gives the odd rounds white or one-coloured corners, which the plain
        // 32-bit run above does not ask for.
        CompareFastWithGeneral(*this, format, 21, true);
    }
}

// Textures of one texel across or down, of odd sizes (their wrapped draws
// stay on the general path) and of a power of two, with slivers.
TEST_F(Device3DTest, FastSpansMatchTheGeneralPathOnThinAndOddTexturesAndSlivers)
{
    const CompareShape shapes[] = {{1, 1, true}, {1, 16, true}, {16, 1, true}, {1, 7, true}, {7, 5, true}};
    uint32_t seed = 40;
    for (const CompareShape& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height);
        // The seeds count up from 40 and the even ones get the one-coloured quads, so the shapes 1
        // x 1, 16 x 1 and 7 x 5 are drawn that way and the two between them with varied corners.
        CompareFastWithGeneral(*this, kTextureFormatA8R8G8B8, seed, seed % 2 == 0, shape);
        ++seed;
    }
    CompareFastWithGeneral(*this, kTextureFormatR5G6B5, seed, true, {5, 1, true});
}

// The water's draw: stage 1 takes its colour from a second, wrapped and
// filtered texture (selected or modulated) and multiplies the alphas.
TEST_F(Device3DTest, TwoStageFastSpansMatchTheGeneralPathBitForBit)
{
    std::mt19937 random(22);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    std::vector<uint32_t> texels0(32 * 16);
    std::vector<uint32_t> texels1(16 * 32);
    for (uint32_t& t : texels0)
        t = static_cast<uint32_t>(random());
    for (uint32_t& t : texels1)
        t = static_cast<uint32_t>(random());
    for (const PixelFormat& format : {kFormatX8R8G8B8, kFormatA8R8G8B8}) {
        auto target = Target(64, 48, format);
        auto device = MakeDevice(target);
        ASSERT_TRUE(device);
        auto texture0 = Texture(32, 16, kTextureFormatA8R8G8B8, texels0);
        // Both versions are filled from the same numbers; the 16-bit one keeps the low half of
        // each and has no alpha of its own.
        std::shared_ptr<Surface> textures1[] = {Texture(16, 32, kTextureFormatR5G6B5, texels1),
                                                Texture(16, 32, kTextureFormatA8R8G8B8, texels1)};
        device->SetRenderState(RenderState::kCullMode, D3DCULL_NONE_);
        device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
        device->SetRenderState(RenderState::kSrcBlend, D3DBLEND_SRCALPHA_);
        device->SetRenderState(RenderState::kDestBlend, D3DBLEND_INVSRCALPHA_);
        device->SetTexture(0, texture0);
        device->SetTextureStageState(0, StageState::kColorArg2, D3DTA_DIFFUSE_);
        device->SetTextureStageState(0, StageState::kAlphaArg2, D3DTA_DIFFUSE_);
        // The second stage takes its texture as first argument and the first stage's result as
        // second. Selecting the first argument replaces the colour by the second texture's,
        // modulating multiplies the two.
        device->SetTextureStageState(1, StageState::kColorArg1, D3DTA_TEXTURE_);
        device->SetTextureStageState(1, StageState::kColorArg2, D3DTA_CURRENT_);
        device->SetTextureStageState(1, StageState::kAlphaOp, D3DTOP_MODULATE_);
        device->SetTextureStageState(1, StageState::kMagFilter, D3DTFG_LINEAR_);
        std::vector<uint32_t> background(64 * 48);
        for (uint32_t& b : background)
            b = static_cast<uint32_t>(random());
        int drawn = 0;
        for (int round = 0; round < 128; ++round) {
            const uint32_t address = next(2) ? D3DTADDRESS_WRAP_ : D3DTADDRESS_CLAMP_;
            const uint32_t addressV = OneWayOnly(round, address);
            const uint32_t filter = next(2) ? D3DTFG_LINEAR_ : D3DTFG_POINT_;
            const uint32_t alphaOp = next(2) ? D3DTOP_MODULATE_ : D3DTOP_SELECTARG1_;
            const uint32_t colorOp1 = next(2) ? D3DTOP_SELECTARG1_ : D3DTOP_MODULATE_;
            const auto& texture1 = textures1[next(2)];
            auto coordinate = [&] { return (static_cast<float>(next(400)) - 100.0f) / 64.0f; };
            auto position = [&](int range, float offset) {
                return static_cast<float>(next(range)) - offset + next(256) / 256.0f;
            };
            std::vector<V> shape;
            PrimitiveType type = PrimitiveType::kTriangleStrip;
            if (round % 2 == 0) {
                type = PrimitiveType::kTriangleList;
                for (int i = 0; i < 3; ++i)
                    shape.push_back(V{position(90, 13), position(70, 11), static_cast<uint32_t>(random()), 0,
                                      coordinate(), coordinate(), coordinate(), coordinate()});
            } else {
                // An unscaled image at whole pixels with the second texture
                // scrolled across it.
                // Or the first texture stretched, a fraction of a pixel off.
                const bool stretched = round % 4 == 3;
                const float x0 = static_cast<float>(next(60)) - 8.5f + (stretched ? next(256) / 256.0f : 0.0f);
                const float y0 = static_cast<float>(next(40)) - 8.5f;
                const float w = static_cast<float>(next(40) + 1), h = static_cast<float>(next(30) + 1);
                // From 0.3 to 1.99 texels a pixel across, so stretched and shrunk pictures both
                // occur; down the picture it stays one texel a row.
                const float scale = stretched ? static_cast<float>(next(170) + 30) / 100.0f : 1.0f;
                const uint32_t c = next(2) ? 0xFFFFFFFFu : static_cast<uint32_t>(random());
                shape = Quad(x0, y0, x0 + w, y0 + h, 0, 0, w * scale / 32.0f, h / 16.0f, c, c, c, c);
                // Offsets in 1/4096ths, so every blend weight occurs, and
                // the second texture magnified or minified a little across.
                const float s = coordinate() + static_cast<float>(next(256)) / 4096.0f;
                // Across the 16 texels of the second texture a step of 1/4096 is 1/256 of a texel,
                // down its 32 texels it is 1/128.
                const float t = coordinate() + static_cast<float>(next(256)) / 4096.0f;
                const float across = next(2) ? 2.0f : 1.37f;
                for (V& v : shape) {
                    // The first texture is 32 texels wide and the second 16, so for the unscaled
                    // image a factor of 2 gives one texel a pixel in both, and 1.37 gives about
                    // 0.69. Down, 16 against 32 texels makes the factor 0.5 for one texel a row.
                    v.u1 = s + v.u0 * across;
                    v.v1 = t + v.v0 * 0.5f;
                }
            }
            std::vector<uint32_t> results[2];
            for (int fast = 0; fast < 2; ++fast) {
                SetDevice3DFastPaths(fast == 1);
                Fill(*target, background);
                device->SetTextureStageState(0, StageState::kAddressU, address);
                device->SetTextureStageState(0, StageState::kAddressV, addressV);
                device->SetTextureStageState(0, StageState::kMagFilter, filter);
                device->SetTextureStageState(0, StageState::kAlphaOp, alphaOp);
                device->SetTextureStageState(1, StageState::kColorOp, colorOp1);
                device->SetTexture(1, texture1);
                device->BeginScene();
                Draw(*device, type, kFvf2, shape);
                device->EndScene();
                results[fast] = Read(*target);
            }
            // The same seed, background and states stand behind both results, so the switch of
            // paths is the one difference between them.
            EXPECT_EQ(results[0], results[1]) << "round " << round;
            drawn += results[0] != background;
        }
        // More than 112 of the 128 rounds must have left a mark, so that the agreement is not one
        // of empty targets.
        EXPECT_GT(drawn, 112);
    }
}

TEST_F(Device3DTest, FastSpansMatchTheGeneralPathForEveryChannelPair)
{
    // Texel x has x in every channel, the diffuse colour runs from 0 to 255
    // down the rows and the target holds y in every channel: every product
    // and every blend of two 8-bit values occurs.
    std::vector<uint32_t> texels(256);
    // Multiplying by 0x01010101 repeats the number in all four bytes, alpha included.
    for (uint32_t x = 0; x < 256; ++x)
        texels[x] = x * 0x01010101u;
    std::vector<uint32_t> background(256 * 256);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            background[y * 256 + x] = y * 0x01010101u;
    const uint32_t blends[][2] = {{D3DBLEND_ONE_, D3DBLEND_ZERO_},
                                  {D3DBLEND_SRCALPHA_, D3DBLEND_INVSRCALPHA_},
                                  {D3DBLEND_SRCALPHA_, D3DBLEND_ONE_},
                                  {D3DBLEND_ONE_, D3DBLEND_ONE_},
                                  {D3DBLEND_ZERO_, D3DBLEND_SRCCOLOR_}};
    auto target = Target(256, 256, kFormatA8R8G8B8);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    device->SetTexture(0, Texture(256, 1, kTextureFormatA8R8G8B8, texels));
    device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
    for (const auto& blend : blends) {
        // With the texture's alpha selected the source alpha is x itself, so the blend weight goes
        // through all 256 values along a row. Modulated, it is the product of x and the row's
        // diffuse alpha.
        for (uint32_t alphaOp : {D3DTOP_SELECTARG1_, D3DTOP_MODULATE_}) {
            std::vector<uint32_t> results[2];
            for (int fast = 0; fast < 2; ++fast) {
                SetDevice3DFastPaths(fast == 1);
                Fill(*target, background);
                device->SetRenderState(RenderState::kSrcBlend, blend[0]);
                device->SetRenderState(RenderState::kDestBlend, blend[1]);
                device->SetTextureStageState(0, StageState::kAlphaOp, alphaOp);
                device->BeginScene();
                // The texture is 256 wide, so pixel x meets the centre of texel x. The two top
                // corners are 0 and the bottom ones full, which keeps the diffuse colour the same
                // along a row and steps it down the target.
                Draw(*device, PrimitiveType::kTriangleStrip, kFvf1,
                     Quad(-0.5f, -0.5f, 255.5f, 255.5f, 0, 0, 1, 1, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu));
                device->EndScene();
                results[fast] = Read(*target);
            }
            EXPECT_EQ(results[0], results[1]) << blend[0] << " " << blend[1] << " alpha op " << alphaOp;
        }
    }
}

// Axis-aligned quads stretched over more pixels than their texture has (and
// some over fewer, mirrored or turned) at one diffuse colour or a gradient, from
// textures with and without alpha, through the blends the four-pixel rows
// know and some they leave to the pair loop: the fast paths give the general
// path's pixels.
TEST_F(Device3DTest, StretchedQuadsMatchTheGeneralPathBitForBit)
{
    std::mt19937 random(23);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    // Alphas of 0, 255 and in between, so runs of four see each.
    auto alpha = [&] { return next(3) == 0 ? 0u : (next(2) ? 255u : next(256)); };
    // A texture to draw from. The palette flag is read for the palettized format alone and decides
    // whether the random alphas of its entries count.
    struct Source {
        PixelFormat format;
        int32_t w, h;
        bool paletteAlpha;
    };
    // The last entry, 12 x 10, is the one whose sides are not powers of two, where wrapping cannot
    // be done by masking bits.
    const Source sources[] = {{kTextureFormatA8R8G8B8, 16, 8, false}, {kTextureFormatR5G6B5, 16, 8, false},
                              {kTextureFormatA4R4G4B4, 8, 16, false}, {kTextureFormatPal8, 16, 16, true},
                              {kTextureFormatPal8, 16, 8, false},     {kTextureFormatR5G6B5, 12, 10, false}};
    const uint32_t blends[][2] = {{D3DBLEND_ONE_, D3DBLEND_ZERO_}, {D3DBLEND_SRCALPHA_, D3DBLEND_INVSRCALPHA_},
                                  {D3DBLEND_SRCALPHA_, D3DBLEND_ONE_}, {D3DBLEND_ONE_, D3DBLEND_ONE_},
                                  {D3DBLEND_ZERO_, D3DBLEND_SRCCOLOR_}};
    for (const PixelFormat& format : {kFormatX8R8G8B8, kFormatA8R8G8B8, kFormatR5G6B5}) {
        auto target = Target(64, 48, format);
        auto device = MakeDevice(target);
        ASSERT_TRUE(device);
        device->SetRenderState(RenderState::kCullMode, D3DCULL_NONE_);
        std::vector<uint32_t> background(64 * 48);
        for (uint32_t& b : background)
            b = static_cast<uint32_t>(random()) & (format.bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu);
        for (const Source& source : sources) {
            SCOPED_TRACE(testing::Message() << "texture " << source.format.bitCount << " bits " << source.w << "x"
                                            << source.h << " target " << format.bitCount);
            std::vector<uint32_t> texels(static_cast<size_t>(source.w * source.h));
            // The chosen alpha goes in the top byte, which matters for the 32-bit texture. The
            // 16-bit formats keep the low half of the value and get their alpha, if they have one,
            // from random bits there.
            for (uint32_t& t : texels)
                t = (static_cast<uint32_t>(random()) & 0xFFFFFFu) | (alpha() << 24);
            if (source.format.flags & DDPF_PALETTEINDEXED8_)
                for (uint32_t& t : texels)
                    t &= 0xFFu;
            auto texture = Texture(source.w, source.h, source.format, texels);
            if (source.format.flags & DDPF_PALETTEINDEXED8_) {
                PaletteEntry entries[256];
                for (PaletteEntry& e : entries) {
                    const auto c = static_cast<uint32_t>(random());
                    // Drawn from the same mix as the texels, so palettized rows have fully clear,
                    // fully opaque and partly clear pixels next to each other.
                    e = PaletteEntry{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                     static_cast<uint8_t>(c), static_cast<uint8_t>(alpha())};
                }
                std::shared_ptr<Palette> palette;
                ASSERT_EQ(mDevice->CreatePalette(DDPCAPS_8BIT_ | (source.paletteAlpha ? DDPCAPS_ALPHA_ : 0u), entries,
                                                 palette),
                          DD_OK_);
                ASSERT_EQ(texture->SetPalette(palette), DD_OK_);
            }
            int drawn = 0;
            for (int round = 0; round < 48; ++round) {
                const uint32_t address = next(2) ? D3DTADDRESS_WRAP_ : D3DTADDRESS_CLAMP_;
                const uint32_t addressV = OneWayOnly(round, address);
                const uint32_t filter = next(4) ? D3DTFG_LINEAR_ : D3DTFG_POINT_;
                const uint32_t alphaOp = next(2) ? D3DTOP_MODULATE_ : D3DTOP_SELECTARG1_;
                const uint32_t* blend = blends[next(5)];
                // In one round of five blending is off while the factors stay set, and those must
                // then make no difference.
                const bool blendOn = next(5) != 0;
                // From a fifth of a texel per pixel up to two, a tenth of
                // them mirrored.
                const float x0 = static_cast<float>(next(48)) - 8.0f + next(256) / 256.0f;
                const float y0 = static_cast<float>(next(40)) - 8.0f + next(256) / 256.0f;
                const float w = static_cast<float>(next(70) + 3) + next(256) / 256.0f;
                const float h = static_cast<float>(next(40) + 1) + next(256) / 256.0f;
                // 0.2 to 1.09, doubled in a fifth of the rounds, which then reach just past two
                // texels a pixel.
                const float texelsPerPixel = static_cast<float>(next(90) + 20) / 100.0f * (next(5) == 0 ? 2.0f : 1.0f);
                const float u0 = (static_cast<float>(next(64)) - 16.0f) / 32.0f;
                const float v0 = (static_cast<float>(next(64)) - 16.0f) / 32.0f;
                float du = w * texelsPerPixel / static_cast<float>(source.w);
                // The step down has its own random size, so a quad may be stretched one way and
                // kept or shrunk the other.
                const float dv = h * static_cast<float>(next(90) + 20) / 100.0f / static_cast<float>(source.h);
                if (next(10) == 0)
                    du = -du;
                uint32_t corners[4];
                RandomCorners(random, corners);
                std::vector<V> quad = Quad(x0, y0, x0 + w, y0 + h, u0, v0, u0 + du, v0 + dv, corners[0], corners[1],
                                           corners[2], corners[3]);
                // A quarter turned a little: rows along which v moves.
                if (next(4) == 0) {
                    // Between -0.25 and just under 0.25 radians, at most about 14 degrees either
                    // way.
                    Turn(quad, x0, y0, static_cast<float>(next(200)) / 400.0f - 0.25f);
                }
                std::vector<uint32_t> results[2];
                for (int fast = 0; fast < 2; ++fast) {
                    SetDevice3DFastPaths(fast == 1);
                    Fill(*target, background);
                    device->SetTexture(0, texture);
                    device->SetTextureStageState(0, StageState::kAddressU, address);
                    device->SetTextureStageState(0, StageState::kAddressV, addressV);
                    device->SetTextureStageState(0, StageState::kMagFilter, filter);
                    // Both filters get the same value, so a picture drawn smaller than its texture
                    // is filtered like an enlarged one.
                    device->SetTextureStageState(0, StageState::kMinFilter, filter);
                    device->SetTextureStageState(0, StageState::kAlphaOp, alphaOp);
                    device->SetRenderState(RenderState::kAlphaBlendEnable, blendOn ? 1 : 0);
                    device->SetRenderState(RenderState::kSrcBlend, blend[0]);
                    device->SetRenderState(RenderState::kDestBlend, blend[1]);
                    device->BeginScene();
                    Draw(*device, PrimitiveType::kTriangleStrip, kFvf1, quad);
                    device->EndScene();
                    results[fast] = Read(*target);
                }
                EXPECT_EQ(results[0], results[1]) << "round " << round;
                drawn += results[0] != background;
            }
            // Checked for each texture and target pair by itself, so one pair that drew nothing
            // cannot hide behind the others.
            EXPECT_GT(drawn, 40);
        }
    }
}

// Triangles go through the rasterizer two at a time, and a quad's halves
// that share their shading go as one span a row. Drawing a strip or a list
// in one call must give the pixels of drawing its triangles one call each:
// quads straight, stretched, turned and with their corners apart, and
// triangles that overlap under a blend (order per pixel kept).
TEST_F(Device3DTest, TrianglesDrawnTogetherMatchDrawnOneByOne)
{
    std::mt19937 random(31);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    auto target = Target(64, 48, kFormatX8R8G8B8);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState::kCullMode, D3DCULL_NONE_);
    std::vector<uint32_t> texels(16 * 8);
    for (uint32_t& t : texels)
        t = static_cast<uint32_t>(random());
    auto texture = Texture(16, 8, kTextureFormatA8R8G8B8, texels);
    std::vector<uint32_t> background(64 * 48);
    for (uint32_t& b : background)
        b = static_cast<uint32_t>(random()) | 0xFF000000u;
    int merged = 0;
    for (int round = 0; round < 120; ++round) {
        // Half of the values are whole numbers, which puts edges right on pixel centres, where the
        // rule for shared edges decides; the other half fall in between.
        const float x0 = static_cast<float>(next(48)) - 8.0f + (next(2) ? 0.0f : next(256) / 256.0f);
        const float y0 = static_cast<float>(next(40)) - 8.0f + (next(2) ? 0.0f : next(256) / 256.0f);
        const float w = static_cast<float>(next(60) + 1) + (next(2) ? 0.0f : next(256) / 256.0f);
        const float h = static_cast<float>(next(40) + 1) + (next(2) ? 0.0f : next(256) / 256.0f);
        const uint32_t one = static_cast<uint32_t>(random());
        // The factors 1/2, 1 and 3/2 are texels a pixel, chosen separately for each direction. In
        // half of the rounds the bottom-left corner gets the inverted colour, so the two halves of
        // the quad shade along different planes and cannot be drawn as one.
        std::vector<V> quad = Quad(x0, y0, x0 + w, y0 + h, 0.0f, 0.0f, w / 16.0f * (next(3) + 1) / 2.0f,
                                   h / 8.0f * (next(3) + 1) / 2.0f, one, one, next(2) ? one : ~one, one);
        switch (next(4)) {
        case 0: {  // turned
            Turn(quad, x0, y0, static_cast<float>(next(200)) / 200.0f - 0.5f);
            break;
        }
        case 1:  // one corner moved: two planes that differ
            quad[3].x += static_cast<float>(next(9)) - 4.0f;
            quad[3].u0 += 0.25f;
            break;
        default: break;
        }
        // As a list: the quad's two halves, then two more triangles laid
        // over it.
        std::vector<V> list = {quad[0], quad[1], quad[2], quad[2], quad[1], quad[3]};
        // Six corners make two triangles more. Each is a quad corner moved by up to 15 pixels with
        // its own colour, so they lie over the quad, and with a blend the order in which they land
        // shows.
        for (int extra = 0; extra < 6; ++extra) {
            V corner = quad[next(4)];
            corner.x += static_cast<float>(next(30)) - 15.0f;
            corner.y += static_cast<float>(next(30)) - 15.0f;
            corner.diffuse = static_cast<uint32_t>(random());
            list.push_back(corner);
        }
        const bool blend = next(3) != 0;
        // The setting is the same for both passes: what is compared here is drawing together
        // against drawing apart, with the general path taken in a quarter of the rounds.
        const bool fastPaths = next(4) != 0;
        const PrimitiveType type = next(2) ? PrimitiveType::kTriangleList : PrimitiveType::kTriangleStrip;
        // The extra triangles are part of the list; a strip is the four corners of the quad alone.
        const std::vector<V>& together = type == PrimitiveType::kTriangleList ? list : quad;
        std::vector<uint32_t> results[2];
        for (int apart = 0; apart < 2; ++apart) {
            SetDevice3DFastPaths(fastPaths);
            Fill(*target, background);
            device->SetTexture(0, texture);
            device->SetTextureStageState(0, StageState::kMagFilter, next(2) ? D3DTFG_LINEAR_ : D3DTFG_POINT_);
            device->SetTextureStageState(0, StageState::kMinFilter, D3DTFG_LINEAR_);
            device->SetRenderState(RenderState::kAlphaBlendEnable, blend ? 1 : 0);
            device->SetRenderState(RenderState::kSrcBlend, D3DBLEND_SRCALPHA_);
            device->SetRenderState(RenderState::kDestBlend, D3DBLEND_INVSRCALPHA_);
            device->BeginScene();
            if (apart == 0) {
                Draw(*device, type, kFvf1, together);
            } else if (type == PrimitiveType::kTriangleList) {
                for (size_t i = 0; i + 2 < together.size(); i += 3)
                    Draw(*device, PrimitiveType::kTriangleList, kFvf1, {together[i], together[i + 1], together[i + 2]});
            } else {
                // A strip's triangle i is made of the corners i, i + 1 and i + 2. Sent as a list,
                // the second one has the opposite winding, which does no harm because culling is
                // off.
                for (size_t i = 0; i + 2 < together.size(); ++i)
                    Draw(*device, PrimitiveType::kTriangleList, kFvf1, {together[i], together[i + 1], together[i + 2]});
            }
            device->EndScene();
            results[apart] = Read(*target);
        }
        EXPECT_EQ(results[0], results[1]) << "round " << round;
        merged += results[0] != background;
    }
    SetDevice3DFastPaths(true);
    // More than 100 of the 120 rounds must have changed the target. The name counts rounds that
    // drew something, not triangles that were joined.
    EXPECT_GT(merged, 100);
}

// Where the processor has AVX2 the rows go eight pixels at a time: on
// seeded random quads (stretched either way up to two texels a pixel,
// unscaled, turned, untextured) over rows of every length, with runs of
// alpha 0, 255 and in between, at white, one or a stepped diffuse colour,
// clamped or wrapped, into targets with and without bits outside the
// channels, the eight-pixel rows give the four-pixel rows' pixels and the
// general path's.
TEST_F(Device3DTest, EightPixelRowsMatchTheFourPixelRowsAndTheGeneralPath)
{
    if (!Device3DWideRowsAvailable())
        GTEST_SKIP() << "no AVX2 here: the four-pixel rows are the only ones";
    std::mt19937 random(25);
    auto next = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    constexpr int32_t kW = 160, kH = 40;
    // Texel rows in runs of one alpha kind, so that whole runs of eight
    // pixels see no alpha, full alpha or a mixture.
    auto texelsWithRuns = [&](int32_t w, int32_t h) {
        std::vector<uint32_t> texels(static_cast<size_t>(w * h));
        uint32_t kind = 0;
        int32_t left = 0;
        for (uint32_t& t : texels) {
            // The counter is tested before it drops, so a run is one longer than the number drawn,
            // 1 to 24 texels. It starts at 0, which makes the first texel choose a kind.
            if (left-- == 0) {
                kind = next(3);
                left = static_cast<int32_t>(next(24));
            }
            // Kind 0 is fully clear, kind 1 fully opaque, and kind 2 picks an alpha for each
            // texel.
            const uint32_t alpha = kind == 0 ? 0u : kind == 1 ? 255u : next(256);
            t = (static_cast<uint32_t>(random()) & 0xFFFFFFu) | (alpha << 24);
        }
        return texels;
    };
    const uint32_t blends[][2] = {{D3DBLEND_ONE_, D3DBLEND_ZERO_},
                                  {D3DBLEND_SRCALPHA_, D3DBLEND_INVSRCALPHA_},
                                  {D3DBLEND_SRCALPHA_, D3DBLEND_ONE_}};
    for (const PixelFormat& format : {kFormatX8R8G8B8, kFormatA8R8G8B8}) {
        auto target = Target(kW, kH, format);
        auto device = MakeDevice(target);
        ASSERT_TRUE(device);
        device->SetRenderState(RenderState::kCullMode, D3DCULL_NONE_);
        // Random top bytes: an X8R8G8B8 target's must be cleared wherever a
        // pixel is written, and only there.
        std::vector<uint32_t> background(static_cast<size_t>(kW * kH));
        for (uint32_t& b : background)
            b = static_cast<uint32_t>(random());
        // A large and a small texture with the runs of alpha, and one of 16 bits, which keeps no
        // alpha and so draws opaque texels.
        std::shared_ptr<Surface> textures[] = {Texture(64, 32, kTextureFormatA8R8G8B8, texelsWithRuns(64, 32)),
                                               Texture(16, 8, kTextureFormatA8R8G8B8, texelsWithRuns(16, 8)),
                                               Texture(32, 16, kTextureFormatR5G6B5, texelsWithRuns(32, 16))};
        int drawn = 0;
        for (int round = 0; round < 160; ++round) {
            const auto& texture = textures[next(3)];
            SurfaceDesc desc;
            // The size is asked from the surface, as the three textures differ and the steps below
            // are given in texels a pixel.
            ASSERT_EQ(texture->GetSurfaceDesc(desc), DD_OK_);
            const auto tw = static_cast<float>(desc.width), th = static_cast<float>(desc.height);
            const uint32_t address = next(2) ? D3DTADDRESS_WRAP_ : D3DTADDRESS_CLAMP_;
            const uint32_t addressV = OneWayOnly(round, address);
            const uint32_t filter = next(4) ? D3DTFG_LINEAR_ : D3DTFG_POINT_;
            const uint32_t alphaOp = next(2) ? D3DTOP_MODULATE_ : D3DTOP_SELECTARG1_;
            const uint32_t* blend = blends[next(3)];
            const bool textured = next(8) != 0;
            // Rows from a pixel up to the target's width and past its edges.
            const float x0 = static_cast<float>(next(kW + 20)) - 20.0f + next(256) / 256.0f;
            const float y0 = static_cast<float>(next(kH)) - 4.0f + next(256) / 256.0f;
            const float w = static_cast<float>(next(kW) + 1) + next(256) / 256.0f;
            const float h = static_cast<float>(next(12) + 1) + next(256) / 256.0f;
            const float u0 = (static_cast<float>(next(64)) - 16.0f) / 32.0f;
            const float v0 = (static_cast<float>(next(64)) - 16.0f) / 32.0f;
            float du = 0, dv = 0;
            std::vector<V> quad;
            // Shape 0 is the unscaled image; half of the shapes 1 go to the exact sizes; the
            // others are stretched freely, and shape 3 is also turned further down.
            const uint32_t shape = next(4);
            if (shape == 0) {
                // An unscaled image at whole pixels.
                const float x = std::floor(x0) - 0.5f, y = std::floor(y0) - 0.5f, ww = std::floor(w);
                quad = Quad(x, y, x + ww, y + h, u0, v0, u0 + ww / tw, v0 + h / th);
            } else if (shape == 1 && next(2) == 0) {
                // At twice or once the texture's size, a fraction of a texel
                // off: the rows that load their columns a register at a time.
                const float ww = std::floor(w) + 1.0f;
                // Half a texel a pixel shows the picture at twice its size, one texel a pixel at
                // its own. The width is a whole number of pixels, so the step stays exact.
                du = ww * (next(2) ? 0.5f : 1.0f) / tw;
                dv = h * static_cast<float>(next(150) + 10) / 100.0f / th;
                quad = Quad(x0, y0, x0 + ww, y0 + h, u0, v0, u0 + du, v0 + dv);
            } else {
                // Up to two texels a pixel across, some mirrored; v fixed
                // along each row.
                du = w * static_cast<float>(next(200) + 1) / 100.0f / tw;
                if (next(4) == 0)
                    du = -du;
                dv = h * static_cast<float>(next(150) + 10) / 100.0f / th;
                quad = Quad(x0, y0, x0 + w, y0 + h, u0, v0, u0 + du, v0 + dv);
            }
            uint32_t corners[4];
            RandomCorners(random, corners);
            // The quads above were built with white corners, so the colours are put in afterwards,
            // the same way for each shape.
            for (int k = 0; k < 4; ++k)
                quad[static_cast<size_t>(k)].diffuse = corners[k];
            // Some turned a little: rows along which v moves.
            if (shape == 3) {
                Turn(quad, x0, y0, static_cast<float>(next(200)) / 400.0f - 0.25f);
            }
            // The general path, the four-pixel rows, the eight-pixel rows.
            std::vector<uint32_t> results[3];
            for (int way = 0; way < 3; ++way) {
                // Way 0 has the fast paths off, way 1 has them on without the wide rows, way 2 has
                // both.
                SetDevice3DFastPaths(way > 0);
                SetDevice3DWideRows(way == 2);
                Fill(*target, background);
                device->SetTexture(0, textured ? texture : nullptr);
                device->SetTextureStageState(0, StageState::kAddressU, address);
                device->SetTextureStageState(0, StageState::kAddressV, addressV);
                device->SetTextureStageState(0, StageState::kMagFilter, filter);
                device->SetTextureStageState(0, StageState::kMinFilter, filter);
                device->SetTextureStageState(0, StageState::kAlphaOp, alphaOp);
                device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
                device->SetRenderState(RenderState::kSrcBlend, blend[0]);
                device->SetRenderState(RenderState::kDestBlend, blend[1]);
                device->BeginScene();
                Draw(*device, PrimitiveType::kTriangleStrip, kFvf1, quad);
                device->EndScene();
                results[way] = Read(*target);
            }
            // Puts the switch back for the next round and for whatever follows; the fast paths are
            // already on after the last way.
            SetDevice3DWideRows(true);
            // Compared in a chain, so a failure tells which step broke: the first line sets the
            // four-pixel rows against the general path, the second the eight-pixel rows against
            // the four-pixel ones.
            EXPECT_EQ(results[1], results[0]) << "four-pixel rows, round " << round;
            EXPECT_EQ(results[2], results[1]) << "eight-pixel rows, round " << round;
            drawn += results[2] != background;
        }
        EXPECT_GT(drawn, 140);
    }
}

// The fast paths keep a texture's converted texels across draws; a lock
// that writes, a blit onto the texture or new palette colours must show in
// the next draw as the general path shows it.
TEST_F(Device3DTest, KeptTextureCopiesFollowTheTexture)
{
    std::mt19937 random(24);
    auto target = Target(64, 48, kFormatX8R8G8B8);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    device->SetRenderState(RenderState::kCullMode, D3DCULL_NONE_);
    device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
    device->SetRenderState(RenderState::kSrcBlend, D3DBLEND_SRCALPHA_);
    device->SetRenderState(RenderState::kDestBlend, D3DBLEND_INVSRCALPHA_);
    device->SetTextureStageState(0, StageState::kMagFilter, D3DTFG_LINEAR_);
    // The mask cuts the values to the bits the texture format stores.
    auto randomTexels = [&](size_t n, uint32_t mask) {
        std::vector<uint32_t> t(n);
        for (uint32_t& x : t)
            x = static_cast<uint32_t>(random()) & mask;
        return t;
    };
    // A stretched draw, fast then general from the same start.
    auto compare = [&](const std::shared_ptr<Surface>& texture, const char* what) {
        device->SetTexture(0, texture);
        std::vector<uint32_t> results[2];
        // The fast pass goes first, so it meets the change to the texture itself and gets no help
        // from a general draw in between. Results are stored by path, not by order.
        for (int fast = 1; fast >= 0; --fast) {
            SetDevice3DFastPaths(fast == 1);
            Fill(*target, std::vector<uint32_t>(64 * 48, 0xFF204060u));
            device->BeginScene();
            // Sixteen by eight texels over about 62 by 47 pixels, with linear filtering, so most
            // pixels mix neighbouring texels and one stale texel spreads over many of them.
            Draw(*device, PrimitiveType::kTriangleStrip, kFvf1, Quad(-0.5f, 0.25f, 61.5f, 47.0f, 0, 0, 1, 1));
            device->EndScene();
            results[fast] = Read(*target);
        }
        SetDevice3DFastPaths(true);
        EXPECT_EQ(results[0], results[1]) << what;
    };

    for (const PixelFormat& format : {kTextureFormatR5G6B5, kTextureFormatA4R4G4B4}) {
        SCOPED_TRACE(format.bitCount);
        auto texture = Texture(16, 8, format, randomTexels(16 * 8, 0xFFFFu));
        compare(texture, "first draw");
        // Nothing has changed since the first draw, so this is where a kept copy may be used
        // again.
        compare(texture, "again, unchanged");
        Fill(*texture, randomTexels(16 * 8, 0xFFFFu));
        compare(texture, "after a lock that wrote");
        auto other = Texture(16, 8, format, randomTexels(16 * 8, 0xFFFFu));
        // Null rectangles copy the whole of the other texture, which is of the same size and
        // format. The texture's contents change without a lock by the test.
        ASSERT_EQ(texture->Blt(nullptr, other.get(), nullptr, 0, nullptr), DD_OK_);
        compare(texture, "after a blit onto it");
        // Drawing the source and then the first texture again switches between two textures, and a
        // copy kept for one must not serve the other.
        compare(other, "the blit's source");
        compare(texture, "back to the first");
    }

    auto texture = Texture(16, 8, kTextureFormatPal8, randomTexels(16 * 8, 0xFFu));
    PaletteEntry entries[256];
    for (PaletteEntry& e : entries)
        e = PaletteEntry{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                         static_cast<uint8_t>(random())};
    std::shared_ptr<Palette> palette;
    ASSERT_EQ(mDevice->CreatePalette(DDPCAPS_8BIT_ | DDPCAPS_ALPHA_, entries, palette), DD_OK_);
    ASSERT_EQ(texture->SetPalette(palette), DD_OK_);
    compare(texture, "palette");
    // Adding 77 and cutting to a byte changes the red of each entry, also where it passes 255: 200
    // becomes 21.
    for (PaletteEntry& e : entries)
        e.red = static_cast<uint8_t>(e.red + 77);
    // The texture's bytes and its attached palette object stay the same here; the new entries
    // alone must make the next draw convert again.
    ASSERT_EQ(palette->SetEntries(0, 0, 256, entries), DD_OK_);
    compare(texture, "after new palette colours");
}

// --- states, scenes, recording, configuration ---------------------------------------

TEST_F(Device3DTest, StatesStartAtTheDirect3DDefaults)
{
    auto device = MakeDevice(Target());
    ASSERT_TRUE(device);
    struct RenderCase {
        RenderState state;
        uint32_t value;
    };
    const RenderCase render[] = {
        {RenderState::kAlphaBlendEnable, 0}, {RenderState::kSrcBlend, D3DBLEND_ONE_},
        {RenderState::kDestBlend, D3DBLEND_ZERO_}, {RenderState::kCullMode, D3DCULL_CCW_},
        {RenderState::kSpecularEnable, 0}, {RenderState::kLighting, 1},
    };
    for (const RenderCase& c : render) {
        // 99 is none of the expected values, so a getter that reports success without writing
        // fails the next check.
        uint32_t value = 99;
        EXPECT_EQ(device->GetRenderState(c.state, value), DD_OK_);
        EXPECT_EQ(value, c.value) << static_cast<uint32_t>(c.state);
    }
    struct StageCase {
        int32_t stage;
        StageState state;
        uint32_t value;
    };
    // The second stage starts disabled and reads the second coordinate pair; the first multiplies
    // the colours and takes its alpha from the texture alone.
    const StageCase stages[] = {
        {0, StageState::kColorOp, D3DTOP_MODULATE_},    {0, StageState::kColorArg1, D3DTA_TEXTURE_},
        {0, StageState::kColorArg2, D3DTA_CURRENT_},    {0, StageState::kAlphaOp, D3DTOP_SELECTARG1_},
        {0, StageState::kAlphaArg1, D3DTA_TEXTURE_},    {0, StageState::kTexCoordIndex, 0},
        {1, StageState::kColorOp, D3DTOP_DISABLE_},     {1, StageState::kAlphaOp, D3DTOP_DISABLE_},
        {1, StageState::kTexCoordIndex, 1},             {1, StageState::kAddressU, D3DTADDRESS_WRAP_},
        {0, StageState::kMagFilter, D3DTFG_POINT_},     {0, StageState::kMinFilter, D3DTFN_POINT_},
        {0, StageState::kMipFilter, D3DTFP_NONE_},
    };
    for (const StageCase& c : stages) {
        uint32_t value = 99;
        EXPECT_EQ(device->GetTextureStageState(c.stage, c.state, value), DD_OK_);
        EXPECT_EQ(value, c.value) << c.stage << " " << static_cast<uint32_t>(c.state);
    }
    uint32_t value = 0;
    // There are two stages, 0 and 1, so asking for a third is an error.
    EXPECT_EQ(device->GetTextureStageState(2, StageState::kColorOp, value), D3DERR_INVALIDCALL_);
    ASSERT_EQ(device->SetTextureStageState(1, StageState::kAddressV, D3DTADDRESS_CLAMP_), DD_OK_);
    EXPECT_EQ(device->GetTextureStageState(1, StageState::kAddressV, value), DD_OK_);
    EXPECT_EQ(value, D3DTADDRESS_CLAMP_);
}

TEST_F(Device3DTest, DrawingNeedsAScene)
{
    auto device = MakeDevice(Target());
    ASSERT_TRUE(device);
    std::vector<V> tri{V{0, 0}, V{4, 0}, V{0, 4}};
    // Outside a scene neither a draw nor an EndScene is accepted, and within one a second
    // BeginScene is refused without ending the first, as the draw after it shows.
    EXPECT_EQ(Draw(*device, PrimitiveType::kTriangleList, kFvf1, tri), D3DERR_SCENE_NOT_IN_SCENE_);
    EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE_);
    ASSERT_EQ(device->BeginScene(), DD_OK_);
    EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE_);
    EXPECT_EQ(Draw(*device, PrimitiveType::kTriangleList, kFvf1, tri), DD_OK_);
    EXPECT_EQ(Draw(*device, static_cast<PrimitiveType>(9), kFvf1, tri), D3DERR_INVALIDPRIMITIVETYPE_);
    std::vector<uint8_t> bytes = Pack(kFvf1, tri);
    // A layout without the transformed position is refused, even though the bytes were packed for
    // a complete one.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::kTriangleList, D3DFVF_DIFFUSE_, bytes.data(), 3, 0),
              D3DERR_INVALIDVERTEXTYPE_);
    // The refused draws leave the scene open, so it still ends normally.
    EXPECT_EQ(device->EndScene(), DD_OK_);
}

TEST_F(Device3DTest, VertexStridesOfTheLayouts)
{
    struct Case {
        uint32_t fvf;
        int32_t stride;
    };
    // The position takes 16 bytes, a colour 4 and a coordinate pair 8, so position and diffuse
    // make 20. A stride of 0 marks a layout that cannot be drawn: one without the position, or one
    // asking for three coordinate pairs.
    const Case cases[] = {
        {D3DFVF_XYZRHW_ | D3DFVF_DIFFUSE_, 20},
        {kFvf1, 32},
        {kFvf2, 40},
        {D3DFVF_XYZRHW_, 16},
        {D3DFVF_DIFFUSE_ | D3DFVF_TEX1_, 0},
        {D3DFVF_XYZRHW_ | 0x300u, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VertexStride(c.fvf), c.stride) << std::hex << c.fvf;
}

TEST_F(Device3DTest, RecordingKeepsCallsAndCanLeaveTheSurfacesAlone)
{
    auto target = Target(8, 8);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    auto texture = Solid(0xFFFFFFFFu);
    for (bool draw : {false, true}) {
        // A marker colour that neither the clear nor the quad produces, so a target that still
        // holds it was not touched.
        Fill(*target, std::vector<uint32_t>(64, 0x123456u));
        // The second argument says whether recorded calls are carried out as well; the recorded
        // list must be the same either way.
        SetDevice3DRecording(true, draw);
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET_, 0xFF000000u, 1.0f, 0);
        device->SetRenderState(RenderState::kCullMode, D3DCULL_NONE_);
        device->SetTextureStageState(1, StageState::kColorOp, D3DTOP_DISABLE_);
        device->SetTexture(0, texture);
        std::vector<V> q = Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0.25f, 0.5f, 1, 1, 0x80112233u);
        q[0].specular = 0x00445566u;
        Draw(*device, PrimitiveType::kTriangleStrip, kFvf1, q);
        device->EndScene();
        // Recording stops before the target is read, and the calls gathered so far stay available
        // until they are taken.
        SetDevice3DRecording(false);
        auto calls = TakeDevice3DCalls();
        using K = Device3DCall::Kind;
        std::vector<K> kinds;
        for (const auto& c : calls)
            kinds.push_back(c.kind);
        EXPECT_EQ(kinds, (std::vector<K>{K::kBeginScene, K::kClear, K::kSetRenderState, K::kSetTextureStageState,
                                         K::kSetTexture, K::kDrawPrimitive, K::kEndScene}));
        ASSERT_EQ(calls.size(), 7u);
        // The value field depends on the kind of call: the colour for a clear, the new setting for
        // a state and the primitive type for a draw.
        EXPECT_EQ(calls[1].value, 0xFF000000u);
        EXPECT_EQ(calls[2].state, static_cast<uint32_t>(RenderState::kCullMode));
        EXPECT_EQ(calls[2].value, D3DCULL_NONE_);
        EXPECT_EQ(calls[3].stage, 1);
        EXPECT_EQ(calls[4].texture, texture.get());
        const Device3DCall& d = calls[5];
        EXPECT_EQ(d.value, static_cast<uint32_t>(PrimitiveType::kTriangleStrip));
        EXPECT_EQ(d.fvf, kFvf1);
        EXPECT_EQ(d.vertexCount, 4);
        // The recording keeps the vertices, so a corner can be read after the packed bytes handed
        // to the draw are gone.
        RecordedVertex v0 = ReadRecordedVertex(d, 0);
        EXPECT_FLOAT_EQ(v0.x, -0.5f);
        EXPECT_FLOAT_EQ(v0.rhw, 1.0f);
        EXPECT_EQ(v0.diffuse, 0x80112233u);
        EXPECT_EQ(v0.specular, 0x00445566u);
        EXPECT_FLOAT_EQ(v0.u0, 0.25f);
        EXPECT_FLOAT_EQ(v0.v0, 0.5f);
        EXPECT_FLOAT_EQ(ReadRecordedVertex(d, 3).x, 7.5f);
        EXPECT_FLOAT_EQ(ReadRecordedVertex(d, 4).x, 0.0f);  // past the end
        // The target changes exactly when drawing was asked for; without it the marker colour is
        // still there.
        EXPECT_EQ(Read(*target)[0] != 0x123456u, draw);
    }
    // Taking the calls in the loop emptied the list, and with recording off nothing was added
    // since.
    EXPECT_TRUE(TakeDevice3DCalls().empty());
}

TEST_F(Device3DTest, CapsAndTextureFormatsComeFromTheConfiguration)
{
    auto device = MakeDevice(Target());
    ASSERT_TRUE(device);
    DeviceCaps caps;
    ASSERT_EQ(device->GetCaps(caps), DD_OK_);
    EXPECT_EQ(caps.maxTextureWidth, 2048u);
    EXPECT_EQ(caps.maxTextureAspectRatio, 0u);
    EXPECT_EQ(caps.triTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE_, D3DPTEXTURECAPS_ALPHAPALETTE_);
    std::vector<PixelFormat> formats;
    // The callback returns true to be given the next format and false to stop.
    ASSERT_EQ(device->EnumTextureFormats([&](const PixelFormat& f) {
        formats.push_back(f);
        return true;
    }),
              DD_OK_);
    // The order is compared too, since a program that takes the first format it can use depends on
    // it.
    EXPECT_EQ(formats, (std::vector<PixelFormat>{kTextureFormatA8R8G8B8, kTextureFormatA4R4G4B4,
                                                 kTextureFormatR5G6B5, kTextureFormatPal8}));
    // Stopping early.
    formats.clear();
    device->EnumTextureFormats([&](const PixelFormat& f) {
        formats.push_back(f);
        return false;
    });
    EXPECT_EQ(formats.size(), 1u);

    Device3DConfig config;
    config.caps.maxTextureWidth = 256;
    config.caps.maxTextureAspectRatio = 2;
    config.textureFormats = {kTextureFormatA4R4G4B4};
    // The device was created before this call and still reports the new values, so it reads the
    // configuration when asked and not at its creation.
    SetDevice3DConfig(config);
    ASSERT_EQ(device->GetCaps(caps), DD_OK_);
    EXPECT_EQ(caps.maxTextureWidth, 256u);
    EXPECT_EQ(caps.maxTextureAspectRatio, 2u);
    formats.clear();
    device->EnumTextureFormats([&](const PixelFormat& f) {
        formats.push_back(f);
        return true;
    });
    EXPECT_EQ(formats, (std::vector<PixelFormat>{kTextureFormatA4R4G4B4}));
}

TEST_F(Device3DTest, ConfiguredCallsFail)
{
    auto target = Target();
    auto texture = Solid(0xFFFFFFFFu);
    std::shared_ptr<Direct3D> d3d;
    ASSERT_EQ(QueryDirect3D(*mDevice, d3d), DD_OK_);
    auto device = MakeDevice(target);
    ASSERT_TRUE(device);
    // The scene stays open through all cases, because a draw outside one would fail for a reason
    // of its own.
    ASSERT_EQ(device->BeginScene(), DD_OK_);
    std::vector<V> tri{V{0, 0}, V{4, 0}, V{0, 4}};
    // A name by which the configuration knows a call, and the call itself with what it needs
    // caught by reference.
    struct Case {
        const char* name;
        std::function<SurfaceResult()> call;
    };
    const Case cases[] = {
        {"QueryDirect3D", [&] { std::shared_ptr<Direct3D> out; return QueryDirect3D(*mDevice, out); }},
        {"CreateDevice", [&] { std::shared_ptr<Device3D> out; return d3d->CreateDevice(DeviceKind::kHal, target, out); }},
        {"GetCaps", [&] { DeviceCaps caps; return device->GetCaps(caps); }},
        {"EnumTextureFormats", [&] { return device->EnumTextureFormats([](const PixelFormat&) { return true; }); }},
        {"SetRenderTarget", [&] { return device->SetRenderTarget(target, 0); }},
        {"SetTexture", [&] { return device->SetTexture(0, texture); }},
        {"DrawPrimitive", [&] { return Draw(*device, PrimitiveType::kTriangleList, kFvf1, tri); }},
        {"CreatePalette", [&] { std::shared_ptr<Palette> out; return mDevice->CreatePalette(DDPCAPS_8BIT_, nullptr, out); }},
        {"CreateTexture", [&] {
             // Creating a surface with the texture capability goes by a name of its own in the
             // configuration, so plain surfaces are not named by it.
             SurfaceDesc desc;
             desc.flags = DDSD_CAPS_ | DDSD_WIDTH_ | DDSD_HEIGHT_ | DDSD_PIXELFORMAT_;
             desc.width = desc.height = 8;
             desc.caps = DDSCAPS_TEXTURE_;
             desc.pixelFormat = kTextureFormatA8R8G8B8;
             std::shared_ptr<Surface> out;
             return mDevice->CreateSurface(desc, out);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call has to succeed first; the failure after it can then come from the
        // configuration alone.
        EXPECT_EQ(c.call(), DD_OK_);
        Device3DConfig config;
        config.failingCalls = {c.name};
        SetDevice3DConfig(config);
        EXPECT_EQ(c.call(), DDERR_GENERIC_);
        // Reset before the next case, so that one name at a time is set to fail and the first call
        // of that case works again.
        ResetDevice3DConfig();
    }
    device->EndScene();
}

TEST_F(Device3DTest, RenderTargetsAreSixteenOrThirtyTwoBitThreeDSurfaces)
{
    std::shared_ptr<Direct3D> d3d;
    ASSERT_EQ(QueryDirect3D(*mDevice, d3d), DD_OK_);
    std::shared_ptr<Device3D> device;
    EXPECT_EQ(d3d->CreateDevice(DeviceKind::kHal, nullptr, device), D3DERR_INVALIDCALL_);
    auto plain = MakeSurface(8, 8, kFormatX8R8G8B8, DDSCAPS_OFFSCREENPLAIN_);
    EXPECT_EQ(d3d->CreateDevice(DeviceKind::kHal, plain, device), D3DERR_INVALIDCALL_);
    // The texture capability is needed for the palettized surface to be created at all; the
    // refusal below is then about its format and not its capabilities.
    auto palettized = MakeSurface(8, 8, kTextureFormatPal8, DDSCAPS_TEXTURE_ | DDSCAPS_3DDEVICE_);
    EXPECT_EQ(d3d->CreateDevice(DeviceKind::kHal, palettized, device), DDERR_INVALIDPIXELFORMAT_);
    for (const PixelFormat& f : {kFormatX8R8G8B8, kFormatA8R8G8B8, kFormatR5G6B5, kFormatX1R5G5B5}) {
        EXPECT_EQ(d3d->CreateDevice(DeviceKind::kHal, Target(8, 8, f), device), DD_OK_);
        ASSERT_TRUE(device);
    }
    // A new target resets the viewport to its size.
    ASSERT_EQ(device->SetRenderTarget(Target(5, 7), 0), DD_OK_);
    Viewport v;
    device->GetViewport(v);
    EXPECT_EQ(v.width, 5);
    EXPECT_EQ(v.height, 7);
    // The target is 5 wide, so a viewport of 6 does not fit and is refused instead of being cut.
    EXPECT_EQ(device->SetViewport(Viewport{0, 0, 6, 7, 0, 1}), D3DERR_INVALIDCALL_);
}

TEST_F(Device3DTest, AdapterIdentityNamesTheSoftwareDeviceAndThisProgram)
{
    DeviceIdentifier id;
    ASSERT_EQ(mDevice->GetDeviceIdentifier(id, 0), DD_OK_);
    // The driver field names the running program itself, which also makes it a file that exists.
    EXPECT_EQ(id.driver, GetExecutablePath());
    EXPECT_TRUE(fs::exists(id.driver));
    std::string lower = id.description;
    // Taking the character as unsigned char matters, as tolower is undefined for negative values
    // other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The names are written in small letters to match the lowered description. The space that ends
    // the last one keeps words such as rasterization from matching.
    for (const char* vendor : {"nvidia", "radeon", "ati "})
        EXPECT_EQ(lower.find(vendor), std::string::npos) << vendor;
    DeviceIdentifier again;
    mDevice->GetDeviceIdentifier(again, 0);
    // Asking twice gives the same 16 bytes, so a program can use them to recognise the device
    // again.
    EXPECT_EQ(std::memcmp(id.guid, again.guid, 16), 0);
    uint32_t total = 0, free = 0;
    ASSERT_EQ(mDevice->GetAvailableVidMem(DDSCAPS_VIDEOMEMORY_, total, free), DD_OK_);
    // At least 64 MiB, written as 64 shifted by 20 bits.
    EXPECT_GE(total, 64u << 20);
}

} // namespace
