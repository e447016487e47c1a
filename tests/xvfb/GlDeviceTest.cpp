// The GL device beside the software device, in a real X display where Mesa
// gives GL: the device list, the start-up 3-D test on the GL device, and a
// table of draws made by both devices and compared pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/d3d/D3DTester.h"
#include "platform/device3d/Device3D.h"
#include "platform/files/Settings.h"
#include "platform/surface/Surface.h"
#include "platform/gl/GlDevice3D.h"
#include "tests/xvfb/GlDevicePair.h"

namespace {

// Side of the square target. Read gives its pixels row by row, 48 * 48 = 2304 values, so index i
// is the pixel (i % kSide, i / kSide).
constexpr int32_t kSide = 48;

// The bytes are copied out through memcpy because the packed vertices are a plain byte stream,
// with no struct whose alignment or padding could be relied on.
void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    out.insert(out.end(), b, b + 4);
}

void PutWord(std::vector<uint8_t>& out, uint32_t w)
{
    uint8_t b[4];
    std::memcpy(b, &w, 4);
    out.insert(out.end(), b, b + 4);
}

// One vertex with every attribute a case may use. The defaults let a case give position and colour
// alone: white diffuse leaves a modulated texel as it is, and the zero specular adds nothing. Pack
// drops what the layout does not name.
struct Vertex {
    float x, y;
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t specular = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Packed in the layout fvf.
std::vector<uint8_t> Pack(uint32_t fvf, const std::vector<Vertex>& vertices)
{
    // The attributes follow in the fixed order that D3D gives a vertex format, whatever the order
    // of the flags: position, diffuse, specular, coordinate sets. A kTex1 vertex takes 16 + 4 + 8
    // = 28 bytes. The positions are already transformed, so x and y are target pixels, with z 0
    // and a reciprocal w of 1.
    std::vector<uint8_t> out;
    for (const Vertex& v : vertices) {
        PutFloat(out, v.x);
        PutFloat(out, v.y);
        PutFloat(out, 0.0f);
        PutFloat(out, 1.0f);
        if (fvf & plat::D3DFVF_DIFFUSE_)
            PutWord(out, v.diffuse);
        if (fvf & plat::D3DFVF_SPECULAR_)
            PutWord(out, v.specular);
        // The number of coordinate sets stands in the bits from 8 up, so TEX1 gives 1 and TEX2
        // gives 2. Two sets are the most written here, and fvf must not name more.
        uint32_t sets = (fvf & plat::D3DFVF_TEXCOUNT_MASK_) >> 8;
        if (sets >= 1) {
            PutFloat(out, v.u0);
            PutFloat(out, v.v0);
        }
        if (sets >= 2) {
            PutFloat(out, v.u1);
            PutFloat(out, v.v1);
        }
    }
    return out;
}

// A pseudo-random but fixed value for texel and background patterns.
uint32_t Noise(uint32_t x, uint32_t y, uint32_t salt)
{
    // Unsigned arithmetic wraps modulo 2^32, so the same x, y and salt give the same value on
    // every run and for both devices. That is what lets their pictures be compared.
    uint32_t h = x * 374761393u + y * 668265263u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// How Render makes and fills one texture. The salt picks the pattern: equal salts and sizes give
// equal texels on both devices.
struct TextureSpec {
    plat::PixelFormat format;
    int32_t width = 8;
    int32_t height = 8;
    uint32_t salt = 1;
    // An 8-bit texture's palette, made by the drawing device or the other one.
    uint32_t paletteCaps = plat::DDPCAPS_8BIT_ | plat::DDPCAPS_ALLOW256_ | plat::DDPCAPS_ALPHA_;
    // Read for palette formats only: the palette is then made by the device that does not draw.
    bool otherDevicesPalette = false;
};

// What one case draws: states set on top of the device's defaults, the
// textures of both stages, and the primitive.
struct DrawCase {
    // Shown by SCOPED_TRACE, so a failure names its case.
    std::string name;
    // Zero asks for equal pixels. Any other value is raised to at least one step of the channel
    // when the target has fewer than eight bits for it.
    int tolerance = 0;  // per channel
    plat::PixelFormat target = plat::kFormatX8R8G8B8;
    // Set in list order after the device is created, so of two entries for one state the later one
    // holds.
    std::vector<std::pair<plat::RenderState, uint32_t>> renderStates;
    // Stage, state and value, set in list order as well. Cases rely on this to override what
    // RendererCase put in, by appending.
    std::vector<std::tuple<int32_t, plat::StageState, uint32_t>> stageStates;
    // The position in the list is the stage the texture is set on.
    std::vector<TextureSpec> textures;  // stage 0, then stage 1
    plat::PrimitiveType type = plat::PrimitiveType::kTriangleStrip;
    uint32_t fvf = plat::D3DFVF_XYZRHW_ | plat::D3DFVF_DIFFUSE_;
    std::vector<Vertex> vertices;
};

// A quad over most of the target as a strip, corners half a pixel off so
// its texels land on whole pixels.
std::vector<Vertex> Quad(float left, float top, float right, float bottom, uint32_t c0, uint32_t c1, float u0,
                         float v0, float u1, float v1)
{
    // Strip order: top left, bottom left, top right, bottom right. c0 colours the two top corners
    // and c1 the two bottom ones, so colours run from top to bottom. Both coordinate sets get the
    // same values; a case that wants a different second set changes it afterwards.
    return {Vertex{left, top, c0, 0, u0, v0, u0, v0}, Vertex{left, bottom, c1, 0, u0, v1, u0, v1},
            Vertex{right, top, c0, 0, u1, v0, u1, v0}, Vertex{right, bottom, c1, 0, u1, v1, u1, v1}};
}

// Holds one device of each kind for a test and draws the same DrawCase on either. Everything a
// draw needs (target, textures, palettes, 3-D device) is made anew inside Render, so no state set
// by one case reaches the next.
class GlDeviceTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The macro returns from the function it stands in, so it has to be here in SetUp itself.
        // googletest then leaves out the test body but still runs TearDown.
        CATGAME_SKIP_WITHOUT_GL();
        // An ASSERT inside the helper only returns from the helper. This wrapper ends SetUp too,
        // before the lines below would use a device that was not made.
        ASSERT_NO_FATAL_FAILURE(xvfbgame::CreateGlAndSoftwareDevices(mGl, mSoftware));
        mGl->SetCooperativeLevel(nullptr, plat::DDSCL_NORMAL_);
        mSoftware->SetCooperativeLevel(nullptr, plat::DDSCL_NORMAL_);
    }

    // The 3-D configuration belongs to the process, not to the fixture. SetUp changes it, and one
    // test makes draws fail through it, so it is put back after each test, failed or not.
    void TearDown() override { plat::ResetDevice3DConfig(); }

    // Reports a failed creation but still returns, as ASSERT cannot be used in a function with a
    // return value. Callers check the pointer for null.
    static std::shared_ptr<plat::Surface> MakeSurface(plat::SurfaceDevice& device, int32_t w, int32_t h,
                                                      uint32_t caps, const plat::PixelFormat& format)
    {
        plat::SurfaceDesc desc;
        desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_ | plat::DDSD_PIXELFORMAT_;
        desc.width = w;
        desc.height = h;
        desc.caps = caps;
        desc.pixelFormat = format;
        std::shared_ptr<plat::Surface> out;
        EXPECT_GE(device.CreateSurface(desc, out), 0);
        return out;
    }

    // Fills a surface's bytes from the pattern (the palette's indices for an
    // 8-bit texture).
    static void Fill(plat::Surface& surface, uint32_t salt)
    {
        // Lock fills desc in, so size, pitch and pixel format below are the surface's own and not
        // what the caller asked for.
        plat::SurfaceDesc desc;
        ASSERT_GE(surface.Lock(nullptr, desc, plat::DDLOCK_WAIT_), 0);
        // Whole bytes per pixel: 4 for 32 bits, 2 for 16, 1 for a palette index. The lower bound
        // of 1 keeps the copy below from being empty.
        int32_t bytes = std::max<int32_t>(1, static_cast<int32_t>(desc.pixelFormat.bitCount / 8));
        for (int32_t y = 0; y < desc.height; ++y) {
            // Rows are found by the pitch, since a row in memory may be longer than width * bytes.
            auto* row = static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
            for (int32_t x = 0; x < desc.width; ++x) {
                uint32_t v = Noise(static_cast<uint32_t>(x), static_cast<uint32_t>(y), salt);
                std::memcpy(row + static_cast<size_t>(x) * bytes, &v, static_cast<size_t>(bytes));
            }
        }
        surface.Unlock(nullptr);
    }

    // Returns an empty vector when the lock fails. Callers check the size before they compare, as
    // two empty results would otherwise count as equal.
    static std::vector<uint32_t> Read(plat::Surface& surface)
    {
        plat::SurfaceDesc desc;
        std::vector<uint32_t> out;
        if (surface.Lock(nullptr, desc, plat::DDLOCK_WAIT_ | plat::DDLOCK_READONLY_) < 0)
            return out;
        int32_t bytes = static_cast<int32_t>(desc.pixelFormat.bitCount / 8);
        for (int32_t y = 0; y < desc.height; ++y) {
            const auto* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
            for (int32_t x = 0; x < desc.width; ++x) {
                // Cleared for each pixel, since a 16-bit pixel overwrites only two of the four
                // bytes and the rest has to be zero for the comparison.
                uint32_t v = 0;
                std::memcpy(&v, row + static_cast<size_t>(x) * bytes, static_cast<size_t>(bytes));
                out.push_back(v);
            }
        }
        surface.Unlock(nullptr);
        return out;
    }

    // The case drawn by one device onto a patterned background; the target's
    // pixel values after it.
    std::vector<uint32_t> Render(plat::SurfaceDevice& device, const DrawCase& c)
    {
        // The target is a surface of the drawing device, in the case's format, and both devices
        // get the same size.
        auto target = MakeSurface(device, kSide, kSide, plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_3DDEVICE_,
                                  c.target);
        if (!target)
            return {};
        // The same salt for every render gives both devices one background. The pattern also
        // matters to the blend: factors that use the destination meet many different colours, and
        // pixels left undrawn are compared too.
        Fill(*target, 77);
        std::shared_ptr<plat::Direct3D> d3d;
        EXPECT_GE(plat::QueryDirect3D(device, d3d), 0);
        std::shared_ptr<plat::Device3D> d;
        EXPECT_GE(d3d->CreateDevice(plat::DeviceKind::kHal, target, d), 0);
        if (!d)
            return {};
        // The index is the stage: textures[0] goes to stage 0, textures[1] to stage 1.
        for (size_t s = 0; s < c.textures.size(); ++s) {
            const TextureSpec& spec = c.textures[s];
            auto texture = MakeSurface(device, spec.width, spec.height, plat::DDSCAPS_TEXTURE_, spec.format);
            if (!texture)
                return {};
            Fill(*texture, spec.salt);
            if (spec.format.flags & plat::DDPF_PALETTEINDEXED8_) {
                plat::PaletteEntry entries[256];
                // The 256 entries come from the same noise for both devices. The fourth byte is
                // varied as well, so a device that took it for alpha when the palette's caps do
                // not say so would draw other pixels.
                for (uint32_t i = 0; i < 256; ++i) {
                    uint32_t n = Noise(i, 0, 99);
                    entries[i] = plat::PaletteEntry{static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                                    static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
                }
                std::shared_ptr<plat::Palette> palette;
                // Without the flag the drawing device makes the palette. With it the other one
                // does: the software device when GL draws, the GL device when software draws.
                plat::SurfaceDevice& maker =
                    !spec.otherDevicesPalette ? device : &device == mGl.get() ? *mSoftware : *mGl;
                EXPECT_GE(maker.CreatePalette(spec.paletteCaps, entries, palette), 0);
                EXPECT_GE(texture->SetPalette(palette), 0);
            }
            EXPECT_GE(d->SetTexture(static_cast<int32_t>(s), texture), 0);
        }
        // The states go on top of the new device's defaults, so a case lists only what differs
        // from them.
        for (const auto& [state, value] : c.renderStates)
            d->SetRenderState(state, value);
        for (const auto& [stage, state, value] : c.stageStates)
            d->SetTextureStageState(stage, state, value);
        // The draw stands between BeginScene and EndScene, and the target is locked for reading
        // only after the scene has ended.
        EXPECT_GE(d->BeginScene(), 0);
        // A named buffer, because DrawPrimitive is given a bare pointer to the bytes and they have
        // to outlive the call.
        std::vector<uint8_t> packed = Pack(c.fvf, c.vertices);
        // The count is of vertices, not primitives: a strip of four vertices passes 4 and draws
        // two triangles.
        EXPECT_GE(d->DrawPrimitive(c.type, c.fvf, packed.data(), static_cast<int32_t>(c.vertices.size()), 0), 0);
        EXPECT_GE(d->EndScene(), 0);
        return Read(*target);
    }

    std::shared_ptr<plat::SurfaceDevice> mGl;
    std::shared_ptr<plat::SurfaceDevice> mSoftware;
};

using plat::RenderState;
using plat::StageState;

// Layouts for textured cases, with 28, 32 and 36 bytes a vertex in this order. The layout has to
// match the textures: the dual-texture case needs the second coordinate set of kTex2.
constexpr uint32_t kTex1 = plat::D3DFVF_XYZRHW_ | plat::D3DFVF_DIFFUSE_ | plat::D3DFVF_TEX1_;
constexpr uint32_t kTex1Spec = kTex1 | plat::D3DFVF_SPECULAR_;
constexpr uint32_t kTex2 = plat::D3DFVF_XYZRHW_ | plat::D3DFVF_DIFFUSE_ | plat::D3DFVF_TEX2_;

std::vector<std::tuple<int32_t, StageState, uint32_t>> Filter(uint32_t filter)
{
    // One value serves both states, which works because D3D numbers point and linear alike for
    // magnifying and minifying.
    return {{0, StageState::kMagFilter, filter}, {0, StageState::kMinFilter, filter}};
}

// What the renderer sets at the start of every scene.
DrawCase RendererCase(const std::string& name, uint32_t src, uint32_t dest)
{
    // The base that the later cases copy and change. Specular is enabled, but kTex1 carries no
    // specular colour, so only the case that switches to kTex1Spec adds one. Vertex alpha runs
    // from 0xC0 at the top to 0x80 at the bottom, so a blend by source alpha changes down the
    // quad.
    DrawCase c;
    c.name = name;
    c.tolerance = 2;
    c.fvf = kTex1;
    c.renderStates = {{RenderState::kAlphaBlendEnable, 1}, {RenderState::kSrcBlend, src},
                      {RenderState::kDestBlend, dest}, {RenderState::kCullMode, plat::D3DCULL_NONE_},
                      {RenderState::kSpecularEnable, 1}};
    c.stageStates = {{0, StageState::kMinFilter, plat::D3DTFN_LINEAR_},
                     {0, StageState::kMagFilter, plat::D3DTFG_LINEAR_},
                     {0, StageState::kAddressU, plat::D3DTADDRESS_CLAMP_},
                     {0, StageState::kAddressV, plat::D3DTADDRESS_CLAMP_},
                     {0, StageState::kColorOp, plat::D3DTOP_MODULATE_},
                     {0, StageState::kColorArg1, plat::D3DTA_TEXTURE_},
                     {0, StageState::kColorArg2, plat::D3DTA_DIFFUSE_},
                     {0, StageState::kAlphaOp, plat::D3DTOP_MODULATE_},
                     {0, StageState::kAlphaArg1, plat::D3DTA_TEXTURE_},
                     {0, StageState::kAlphaArg2, plat::D3DTA_DIFFUSE_}};
    c.textures = {TextureSpec{plat::kTextureFormatA8R8G8B8, 16, 16, 5}};
    // Scaled and off the texel grid, so the filter has work to do.
    c.vertices = Quad(3.3f, 2.7f, 44.6f, 45.2f, 0xC0FF8040u, 0x80A0FFE0u, 0.0f, 0.0f, 1.0f, 1.0f);
    return c;
}

std::vector<DrawCase> Cases()
{
    std::vector<DrawCase> cases;
    const uint32_t flat = 0xFF3080C0u;
    // Every primitive type in a flat colour: exact.
    {
        // One DrawCase is changed and pushed again and again. push_back copies it, and what is not
        // set anew carries over, so the order of these cases matters: moving one can change its
        // states or its vertices.
        DrawCase c;
        c.name = "triangle list";
        c.type = plat::PrimitiveType::kTriangleList;
        c.vertices = {{2.0f, 3.0f, flat}, {40.0f, 7.5f, flat}, {11.25f, 44.0f, flat},
                      {30.0f, 30.0f, flat}, {46.0f, 20.0f, flat}, {44.0f, 46.0f, flat}};
        cases.push_back(c);
        c.name = "triangle list culled clockwise";
        // Both triangles run clockwise on the screen, where y points down. Culling clockwise
        // therefore drops both, and the case compares an untouched background.
        c.renderStates = {{RenderState::kCullMode, plat::D3DCULL_CW_}};
        cases.push_back(c);
        c.name = "triangle list without culling";
        c.renderStates = {{RenderState::kCullMode, plat::D3DCULL_NONE_}};
        cases.push_back(c);
        c.name = "triangle strip";
        // Culling stays off from here on, so the winding of the strip and fan below does not
        // decide what is drawn.
        c.renderStates = {{RenderState::kCullMode, plat::D3DCULL_NONE_}};
        c.type = plat::PrimitiveType::kTriangleStrip;
        c.vertices = {{1.0f, 1.0f, flat}, {5.0f, 40.0f, flat}, {20.0f, 4.0f, flat},
                      {24.5f, 44.5f, flat}, {44.0f, 2.0f, flat}, {47.0f, 47.0f, flat}};
        cases.push_back(c);
        c.name = "triangle fan";
        c.type = plat::PrimitiveType::kTriangleFan;
        // The first vertex is the hub, and the last repeats the second to close the ring: six
        // vertices, four triangles.
        c.vertices = {{24.0f, 24.0f, flat}, {2.0f, 2.0f, flat}, {46.0f, 3.5f, flat},
                      {45.0f, 45.0f, flat}, {3.0f, 44.0f, flat}, {2.0f, 2.0f, flat}};
        cases.push_back(c);
        c.name = "line list";
        c.type = plat::PrimitiveType::kLineList;
        // A list takes the vertices in pairs, so this is two separate lines; the strip below joins
        // its four into three.
        c.vertices = {{1.0f, 1.0f, flat}, {46.0f, 30.0f, flat}, {40.0f, 2.0f, flat}, {3.0f, 45.0f, flat}};
        cases.push_back(c);
        c.name = "line strip";
        c.type = plat::PrimitiveType::kLineStrip;
        c.vertices = {{1.0f, 1.0f, flat}, {46.0f, 30.0f, flat}, {10.0f, 44.0f, flat}, {30.2f, 3.7f, flat}};
        cases.push_back(c);
        c.name = "point list";
        c.type = plat::PrimitiveType::kPointList;
        // The fractions .4, .6, .2 and .7 make both devices choose a pixel for a point that lies
        // between pixels.
        c.vertices = {{1.0f, 1.0f, flat}, {46.0f, 30.4f, flat}, {10.6f, 44.0f, flat}, {30.2f, 3.7f, flat}};
        cases.push_back(c);
    }
    // Gouraud shading interpolates in other steps: within 2.
    {
        DrawCase c;
        c.name = "gouraud triangle";
        c.tolerance = 2;
        c.renderStates = {{RenderState::kCullMode, plat::D3DCULL_NONE_}};
        c.type = plat::PrimitiveType::kTriangleList;
        c.vertices = {{2.0f, 3.0f, 0xFFFF0000u}, {46.0f, 7.5f, 0x8000FF00u}, {11.25f, 46.0f, 0x200000FFu}};
        cases.push_back(c);
        // The same three vertices and tolerance, now as two joined lines with colours running
        // along them.
        c.name = "gouraud line strip";
        c.type = plat::PrimitiveType::kLineStrip;
        cases.push_back(c);
    }
    // Every texture format, texels on whole pixels, point sampled: exact.
    for (const auto& [name, format] :
         std::vector<std::pair<std::string, plat::PixelFormat>>{{"A8R8G8B8", plat::kTextureFormatA8R8G8B8},
                                                                {"A4R4G4B4", plat::kTextureFormatA4R4G4B4},
                                                                {"R5G6B5", plat::kTextureFormatR5G6B5},
                                                                {"palette", plat::kTextureFormatPal8}}) {
        DrawCase c;
        c.name = "texture " + name;
        c.fvf = kTex1;
        c.renderStates = {{RenderState::kCullMode, plat::D3DCULL_NONE_}};
        c.textures = {TextureSpec{format, 32, 32, 3}};
        // 32 texels over 35.5 - 3.5 = 32 pixels is one to one. Pixel 4 lies half a pixel inside
        // the left edge, at the centre of texel 0, so no rounding can pick a neighbour. White
        // vertices leave the texel unchanged.
        c.vertices = Quad(3.5f, 5.5f, 35.5f, 37.5f, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
        cases.push_back(c);
    }
    // Clamp, wrap and mirror, point sampled and bilinear, scaled up.
    for (uint32_t address : {plat::D3DTADDRESS_CLAMP_, plat::D3DTADDRESS_WRAP_, plat::D3DTADDRESS_MIRROR_}) {
        for (uint32_t filter : {plat::D3DTFG_POINT_, plat::D3DTFG_LINEAR_}) {
            DrawCase c;
            c.name = std::string(address == plat::D3DTADDRESS_CLAMP_ ? "clamp"
                                 : address == plat::D3DTADDRESS_WRAP_ ? "wrap"
                                                                      : "mirror") +
                     (filter == plat::D3DTFG_POINT_ ? " point" : " bilinear");
            // Point sampling copies a texel and must agree exactly; bilinear weights are rounded
            // and may differ by 2.
            c.tolerance = filter == plat::D3DTFG_POINT_ ? 0 : 2;
            c.fvf = kTex1;
            c.renderStates = {{RenderState::kCullMode, plat::D3DCULL_NONE_}};
            c.stageStates = Filter(filter);
            c.stageStates.push_back({0, StageState::kAddressU, address});
            c.stageStates.push_back({0, StageState::kAddressV, address});
            c.textures = {TextureSpec{plat::kTextureFormatA8R8G8B8, 8, 8, 9}};
            // The coordinates leave 0 to 1 on both sides, which is where the address modes differ.
            // Across, -1.25 to 2.25 is 3.5 repeats of 8 texels, 28 texels over 44 pixels.
            c.vertices = Quad(1.5f, 1.5f, 45.5f, 45.5f, 0xFFFFFFFFu, 0xFFFFFFFFu, -1.25f, -0.75f, 2.25f, 1.75f);
            cases.push_back(c);
        }
    }
    // Each blend factor as the source and as the destination factor.
    for (uint32_t f = plat::D3DBLEND_ZERO_; f <= plat::D3DBLEND_INVDESTCOLOR_; ++f) {
        // The factor under test takes one side while the other keeps its usual source-alpha
        // factor, so a mismatch points to one factor on one side.
        for (bool asSource : {true, false}) {
            DrawCase c;
            c.name = "blend factor " + std::to_string(f) + (asSource ? " source" : " destination");
            c.tolerance = 2;
            // A target with alpha: the factors that read destination alpha then find the varied
            // alpha of the background, and the alpha written is compared too.
            c.target = plat::kFormatA8R8G8B8;
            c.renderStates = {{RenderState::kCullMode, plat::D3DCULL_NONE_},
                              {RenderState::kAlphaBlendEnable, 1},
                              {RenderState::kSrcBlend, asSource ? f : plat::D3DBLEND_SRCALPHA_},
                              {RenderState::kDestBlend, asSource ? plat::D3DBLEND_INVSRCALPHA_ : f}};
            c.vertices = Quad(2.5f, 2.5f, 45.5f, 45.5f, 0x9060A0F0u, 0x9060A0F0u, 0, 0, 1, 1);
            cases.push_back(c);
        }
    }
    // The renderer's four draw modes with its scene states.
    cases.push_back(RendererCase("renderer normal", plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_INVSRCALPHA_));
    cases.push_back(RendererCase("renderer additive", plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_ONE_));
    // Zero times source plus source times destination leaves the plain product of the two.
    cases.push_back(RendererCase("renderer multiply", plat::D3DBLEND_ZERO_, plat::D3DBLEND_SRCCOLOR_));
    {
        // Source times destination, added twice: a source one off after
        // filtering comes out two off, and the card rounds each product.
        DrawCase c = RendererCase("renderer double multiply", plat::D3DBLEND_DESTCOLOR_, plat::D3DBLEND_SRCCOLOR_);
        c.tolerance = 3;
        cases.push_back(c);
    }
    {
        DrawCase c = RendererCase("renderer on a 5-6-5 target", plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_INVSRCALPHA_);
        // With fewer bits a channel, the tolerance of 2 grows to one step of the channel in the
        // comparison.
        c.target = plat::kFormatR5G6B5;
        cases.push_back(c);
        // The specular colour added after the stages.
        c = RendererCase("specular add", plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_INVSRCALPHA_);
        c.fvf = kTex1Spec;
        // The vertices were made with specular 0. This adds 0x40 red, 0x20 green and 0x10 blue to
        // every corner alike.
        for (Vertex& v : c.vertices)
            v.specular = 0x00402010u;
        cases.push_back(c);
        // Two textures: stage 1 modulates with a wrapped, filtered texture on
        // the second coordinate set, as dual-texture drawing does.
        c = RendererCase("dual texture", plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_INVSRCALPHA_);
        c.fvf = kTex2;
        c.textures.push_back(TextureSpec{plat::kTextureFormatA8R8G8B8, 8, 8, 11});
        // Stage 1 takes the current colour, the result of stage 0, as its second argument, so the
        // second texture multiplies what the first has made.
        c.stageStates.insert(c.stageStates.end(), {{1, StageState::kMinFilter, plat::D3DTFN_LINEAR_},
                                                   {1, StageState::kMagFilter, plat::D3DTFG_LINEAR_},
                                                   {1, StageState::kAddressU, plat::D3DTADDRESS_WRAP_},
                                                   {1, StageState::kAddressV, plat::D3DTADDRESS_WRAP_},
                                                   {1, StageState::kColorOp, plat::D3DTOP_MODULATE_},
                                                   {1, StageState::kColorArg1, plat::D3DTA_TEXTURE_},
                                                   {1, StageState::kColorArg2, plat::D3DTA_CURRENT_},
                                                   {1, StageState::kAlphaOp, plat::D3DTOP_MODULATE_},
                                                   {1, StageState::kAlphaArg1, plat::D3DTA_TEXTURE_},
                                                   {1, StageState::kAlphaArg2, plat::D3DTA_CURRENT_}});
        for (Vertex& v : c.vertices) {
            // The second set runs from -0.3 to 2.7 across and from 0.6 to 2.6 down, so the wrap
            // set for stage 1 is used on both axes.
            v.u1 = v.u0 * 3.0f - 0.3f;
            v.v1 = v.v0 * 2.0f + 0.6f;
        }
        cases.push_back(c);
        // Stage operations beyond modulate, with argument modifiers.
        for (uint32_t op : {plat::D3DTOP_SELECTARG1_, plat::D3DTOP_SELECTARG2_, plat::D3DTOP_MODULATE2X_,
                            plat::D3DTOP_MODULATE4X_, plat::D3DTOP_ADD_}) {
            // A new RendererCase replaces c whole, so nothing of the dual-texture case or the
            // previous operation stays in it.
            c = RendererCase("stage operation " + std::to_string(op), plat::D3DBLEND_SRCALPHA_,
                             plat::D3DBLEND_INVSRCALPHA_);
            // Appended after the modulate entries of RendererCase. Render sets the states in
            // order, so these later ones hold.
            c.stageStates.push_back({0, StageState::kColorOp, op});
            c.stageStates.push_back({0, StageState::kColorArg2, plat::D3DTA_DIFFUSE_ | 0x10u});
            c.stageStates.push_back({0, StageState::kAlphaOp, op});
            c.stageStates.push_back({0, StageState::kAlphaArg1, plat::D3DTA_TEXTURE_ | 0x20u});
            // Doubling and quadrupling scale the filter's rounding with them.
            c.tolerance = op == plat::D3DTOP_MODULATE2X_ ? 4 : op == plat::D3DTOP_MODULATE4X_ ? 8 : 2;
            cases.push_back(c);
        }
    }
    return cases;
}

TEST_F(GlDeviceTable, EachDrawMatchesTheSoftwareDevice)
{
    for (const DrawCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> expected = Render(*mSoftware, c);
        std::vector<uint32_t> actual = Render(*mGl, c);
        // ASSERT, because the loop below indexes both vectors: an empty result from a failed
        // Render ends the test here. The EXPECT after the loop lets the remaining cases run.
        ASSERT_EQ(expected.size(), static_cast<size_t>(kSide * kSide));
        ASSERT_EQ(actual.size(), expected.size());
        plat::PixelFormat f = c.target;
        // Without alpha in the format its mask is 0 and the channel is left out, so the unused
        // byte of an X8R8G8B8 pixel may differ.
        uint32_t masks[4] = {f.redMask, f.greenMask, f.blueMask, (f.flags & plat::DDPF_ALPHAPIXELS_) ? f.alphaMask : 0u};
        int differing = 0;
        int worst = 0;
        int firstAt = -1;
        for (size_t i = 0; i < expected.size(); ++i) {
            // The largest channel difference beyond the tolerance at this pixel, 0 while all
            // channels are within it. A pixel counts once, however many channels are off.
            int off = 0;
            for (uint32_t m : masks) {
                if (m == 0)
                    continue;
                // The builtins have no defined result for 0, which the check above keeps out. For
                // a green mask of 0x07E0, shift is 5 and bits is 32 - 21 - 5 = 6.
                int shift = __builtin_ctz(m);
                int bits = 32 - __builtin_clz(m) - shift;
                // Channels compared at eight bits.
                int a = static_cast<int>((actual[i] & m) >> shift) << (8 - bits);
                // The channel is moved to the top of eight bits without filling the low ones, so
                // one step of a 5-bit channel counts as 8.
                int e = static_cast<int>((expected[i] & m) >> shift) << (8 - bits);
                // A tolerance of 2 becomes max(2, 8) = 8 for a 5-bit channel and max(2, 4) = 4 for
                // a 6-bit one, since a smaller difference than one step cannot occur. An exact
                // case stays at 0.
                int tolerance = c.tolerance == 0 ? 0 : std::max(c.tolerance, 1 << (8 - bits));
                if (std::abs(a - e) > tolerance)
                    off = std::max(off, std::abs(a - e));
            }
            if (off > 0) {
                if (firstAt < 0)
                    firstAt = static_cast<int>(i);
                ++differing;
                worst = std::max(worst, off);
            }
        }
        // Positions come from the row order of Read: index 100 is 4 across and 2 down.
        EXPECT_EQ(differing, 0) << "worst " << worst << ", first at (" << firstAt % kSide << ", "
                                << firstAt / kSide << "): software " << std::hex
                                << (firstAt >= 0 ? expected[static_cast<size_t>(firstAt)] : 0) << ", GL "
                                << (firstAt >= 0 ? actual[static_cast<size_t>(firstAt)] : 0);
    }
}

// Whether a palette's flags are alpha is the palette's own: one made by the
// other device draws as the device's own does.
TEST_F(GlDeviceTable, APaletteDrawsAlikeWhicheverDeviceMadeIt)
{
    for (uint32_t alpha : {0u, static_cast<uint32_t>(plat::DDPCAPS_ALPHA_)}) {
        SCOPED_TRACE(alpha != 0 ? "with alpha" : "without alpha");
        DrawCase c = RendererCase("palette", plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_INVSRCALPHA_);
        c.textures = {TextureSpec{plat::kTextureFormatPal8, 16, 16, 5}};
        // Set before the copy below, so the two cases differ only in which device makes the
        // palette.
        c.textures[0].paletteCaps = plat::DDPCAPS_8BIT_ | plat::DDPCAPS_ALLOW256_ | alpha;
        DrawCase foreign = c;
        foreign.textures[0].otherDevicesPalette = true;
        for (plat::SurfaceDevice* device : {mSoftware.get(), mGl.get()}) {
            std::vector<uint32_t> own = Render(*device, c);
            // Without this check two failed renders, both empty, would pass as equal.
            ASSERT_EQ(own.size(), static_cast<size_t>(kSide * kSide));
            // Whole pixel values are compared with no tolerance, as the same device makes both
            // pictures.
            EXPECT_EQ(Render(*device, foreign), own) << (device == mGl.get() ? "GL" : "software");
        }
    }
}

TEST_F(GlDeviceTable, TheStartUpTestPassesOnTheGlDevice)
{
    // The store is shared by the process, so it is replaced by one in memory here and taken away
    // at the end. The checks between are EXPECTs, so a failed one still reaches that last line.
    plat::SetSettingsStore(std::make_unique<plat::MemorySettingsStore>());
    Zest::D3DTester tester;
    tester.mApp = nullptr;
    tester.TestD3D(mGl, nullptr);
    EXPECT_EQ(tester.FailureReason, "");
    EXPECT_EQ(tester.Warning, "");
    // rfind from position 0 is a test for the beginning: the description has to start with the
    // device's name.
    EXPECT_EQ(tester.mDescription.rfind("OpenGL: ", 0), 0u) << tester.mDescription;
    plat::SetSettingsStore(nullptr);
}

TEST_F(GlDeviceTable, ADriverThatDrawsNothingFailsTheStartUpTest)
{
    // Replaces the whole configuration SetUp made, softwareGl included. That does not matter to
    // mGl, which exists already, and the failing call comes into force only after the device was
    // made. TearDown resets it.
    plat::Device3DConfig config;
    config.failingCalls = {"GlDrawPrimitive"};
    plat::SetDevice3DConfig(config);
    plat::SetSettingsStore(std::make_unique<plat::MemorySettingsStore>());
    Zest::D3DTester tester;
    tester.mApp = nullptr;
    tester.TestD3D(mGl, nullptr);
    EXPECT_EQ(tester.FailureReason, "Alpha blend Not Supported");
    plat::SetSettingsStore(nullptr);
}

TEST(GlDeviceList, ForcingTheSoftwareDeviceListsItAlone)
{
    // The switch is for the whole process. It is turned back on before the ASSERT, which would
    // return early and leave the hardware devices off for later tests.
    plat::SetHardwareDevicesAllowed(false);
    std::vector<plat::DeviceChoice> list = plat::GetSurfaceLibrary().EnumerateDevices();
    plat::SetHardwareDevicesAllowed(true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].hardware);
}

TEST(GlDeviceList, WithoutAContextOnlyTheSoftwareDeviceIsListed)
{
    plat::Device3DConfig config;
    config.failingCalls = {"GlCreateContext"};
    // With the processor's GL allowed, the failing context is the only reason set here for the GL
    // device to be missing from the list.
    config.softwareGl = true;
    plat::SetDevice3DConfig(config);
    std::vector<plat::DeviceChoice> list = plat::GetSurfaceLibrary().EnumerateDevices();
    plat::ResetDevice3DConfig();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].hardware);
}

// A GL that rasterises on the processor is no card: the software device is
// listed alone, unless the GL device is asked for anyway.
TEST(GlDeviceList, AGlOnTheProcessorGivesWayToTheSoftwareDevice)
{
    // softwareGl has to be at its default, or a GL on the processor would be listed and the first
    // half of the test would prove nothing.
    plat::ResetDevice3DConfig();
    CATGAME_SKIP_WITHOUT_GL();
    std::string description;
    ASSERT_TRUE(plat::GlDeviceAvailable(description));
    std::vector<plat::DeviceChoice> list = plat::GetSurfaceLibrary().EnumerateDevices();
    // On a display with a real card both devices are listed and the rest of the test does not
    // apply.
    if (!plat::GlRendererIsSoftware(description)) {
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].name, "OpenGL");
        return;
    }
    ASSERT_EQ(list.size(), 1u) << description;
    EXPECT_FALSE(list[0].hardware);
    plat::Device3DConfig config;
    // The same GL as above, now asked for, so it comes back to the front of the list.
    config.softwareGl = true;
    plat::SetDevice3DConfig(config);
    list = plat::GetSurfaceLibrary().EnumerateDevices();
    // Reset before the assertions, so a failure leaves no changed configuration behind.
    plat::ResetDevice3DConfig();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "OpenGL");
}

} // namespace
