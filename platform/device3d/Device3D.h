#pragma once
// The 3-D service: a Direct3D-7-like device that draws pre-transformed,
// lit vertices in software into the surfaces of platform/surface/Surface.h. It offers
// what the display's renderer and its start-up test call: caps, texture
// formats, render and texture-stage states with the usual defaults, textures
// on two stages, strips, fans, lists and line strips, clear and the scene
// bracket. The numbering of states, values, flags and results is Direct3D 7's,
// so the states a test reads back and the error names logged above this layer
// are the familiar ones.
//
// Rasterisation: pixel centres lie at integer coordinates and edges follow
// the top-left fill rule, so a quad whose corners sit half a pixel before
// its first and after its last pixel covers exactly those pixels. A stage
// without a texture samples opaque white. Fragment arithmetic is integer:
// texture x diffuse (channel products / 255, rounded), the specular colour
// added with saturation, stage 1 combined as its colour and alpha operations
// say, then the frame-buffer blend with 8-bit factors.
//
// Textures are surfaces made with DDSCAPS_TEXTURE_ in A8R8G8B8, A4R4G4B4,
// R5G6B5 or an 8-bit palette format (a palette attached with
// Surface::SetPalette, its entries' flags byte being the alpha). Render
// targets are 32-bit or 16-bit RGB surfaces.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface/Surface.h"

namespace plat {

// --- results -------------------------------------------------------------------
constexpr SurfaceResult D3DERR_INVALIDCALL_ = DDERR_INVALIDPARAMS_;
constexpr SurfaceResult D3DERR_INVALIDPRIMITIVETYPE_ = DirectDrawError(736);
constexpr SurfaceResult D3DERR_INVALIDVERTEXTYPE_ = DirectDrawError(737);
constexpr SurfaceResult D3DERR_SCENE_IN_SCENE_ = DirectDrawError(780);
constexpr SurfaceResult D3DERR_SCENE_NOT_IN_SCENE_ = DirectDrawError(781);

// --- palettes --------------------------------------------------------------------
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;  // with DDPCAPS_ALPHA_ the entry's alpha
};

enum : uint32_t {
    DDPCAPS_8BIT_ = 0x00000004u,
    DDPCAPS_ALLOW256_ = 0x00000040u,
    DDPCAPS_ALPHA_ = 0x00080000u,
};

class Palette {
public:
    virtual ~Palette() = default;
    virtual SurfaceResult GetEntries(uint32_t flags, int32_t first, int32_t count, PaletteEntry* out) const = 0;
    virtual SurfaceResult SetEntries(uint32_t flags, int32_t first, int32_t count, const PaletteEntry* entries) = 0;
    // Whether the entries' flags bytes are their alpha (made with
    // DDPCAPS_ALPHA_). A palette that cannot tell is taken at its flags.
    virtual bool CarriesAlpha() const { return true; }
    // A number that changes whenever the entries may have changed, never
    // shared by two palettes; 0 when the palette cannot tell, so nothing
    // made from its entries may be kept.
    virtual uint64_t ContentVersion() const { return 0; }
};

// 256 entries; every surface device's CreatePalette makes one of these.
std::shared_ptr<Palette> CreateMemoryPalette(uint32_t caps, const PaletteEntry* entries);

// --- primitives and vertices -----------------------------------------------------
enum class PrimitiveType : uint32_t {
    kPointList = 1,
    kLineList = 2,
    kLineStrip = 3,
    kTriangleList = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6,
};

// Vertex layout flags. Only pre-transformed vertices are drawn: x, y, z, rhw
// floats, then the diffuse and specular ARGB words when flagged, then one or
// two (u, v) float pairs.
enum : uint32_t {
    D3DFVF_XYZRHW_ = 0x004u,
    D3DFVF_DIFFUSE_ = 0x040u,
    D3DFVF_SPECULAR_ = 0x080u,
    D3DFVF_TEX1_ = 0x100u,
    D3DFVF_TEX2_ = 0x200u,
    D3DFVF_TEXCOUNT_MASK_ = 0xF00u,
};
// Bytes one vertex of the layout takes; 0 for a layout the device cannot draw.
int32_t VertexStride(uint32_t fvf);

enum : uint32_t { D3DDP_WAIT_ = 0x00000001u };
enum : uint32_t { D3DCLEAR_TARGET_ = 0x00000001u, D3DCLEAR_ZBUFFER_ = 0x00000002u };

// --- states ----------------------------------------------------------------------
enum class RenderState : uint32_t {
    kZEnable = 7,
    kZWriteEnable = 14,
    kSrcBlend = 19,
    kDestBlend = 20,
    kCullMode = 22,
    kDitherEnable = 26,
    kAlphaBlendEnable = 27,
    kSpecularEnable = 29,
    kLighting = 137,
    kDiffuseMaterialSource = 145,
    kSpecularMaterialSource = 146,
    kAmbientMaterialSource = 147,
    kEmissiveMaterialSource = 148,
    kVertexBlend = 151,
};

enum : uint32_t {
    D3DBLEND_ZERO_ = 1,
    D3DBLEND_ONE_ = 2,
    D3DBLEND_SRCCOLOR_ = 3,
    D3DBLEND_INVSRCCOLOR_ = 4,
    D3DBLEND_SRCALPHA_ = 5,
    D3DBLEND_INVSRCALPHA_ = 6,
    D3DBLEND_DESTALPHA_ = 7,
    D3DBLEND_INVDESTALPHA_ = 8,
    D3DBLEND_DESTCOLOR_ = 9,
    D3DBLEND_INVDESTCOLOR_ = 10,
};

enum : uint32_t { D3DCULL_NONE_ = 1, D3DCULL_CW_ = 2, D3DCULL_CCW_ = 3 };
enum : uint32_t { D3DMCS_MATERIAL_ = 0, D3DMCS_COLOR1_ = 1, D3DMCS_COLOR2_ = 2 };
enum : uint32_t { D3DVBLEND_DISABLE_ = 0 };

enum class StageState : uint32_t {
    kColorOp = 1,
    kColorArg1 = 2,
    kColorArg2 = 3,
    kAlphaOp = 4,
    kAlphaArg1 = 5,
    kAlphaArg2 = 6,
    kTexCoordIndex = 11,
    kAddressU = 13,
    kAddressV = 14,
    kMagFilter = 16,
    kMinFilter = 17,
    kMipFilter = 18,
};

enum : uint32_t {
    D3DTOP_DISABLE_ = 1,
    D3DTOP_SELECTARG1_ = 2,
    D3DTOP_SELECTARG2_ = 3,
    D3DTOP_MODULATE_ = 4,
    D3DTOP_MODULATE2X_ = 5,
    D3DTOP_MODULATE4X_ = 6,
    D3DTOP_ADD_ = 7,
};
enum : uint32_t { D3DTA_DIFFUSE_ = 0, D3DTA_CURRENT_ = 1, D3DTA_TEXTURE_ = 2 };
enum : uint32_t { D3DTADDRESS_WRAP_ = 1, D3DTADDRESS_MIRROR_ = 2, D3DTADDRESS_CLAMP_ = 3 };
enum : uint32_t { D3DTFG_POINT_ = 1, D3DTFG_LINEAR_ = 2 };  // magnification
enum : uint32_t { D3DTFN_POINT_ = 1, D3DTFN_LINEAR_ = 2 };  // minification
enum : uint32_t { D3DTFP_NONE_ = 1, D3DTFP_POINT_ = 2, D3DTFP_LINEAR_ = 3 };  // mip levels

constexpr int32_t kTextureStages = 2;

// --- caps ------------------------------------------------------------------------
enum : uint32_t { D3DPTEXTURECAPS_ALPHAPALETTE_ = 0x00000080u };

struct DeviceCaps {
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t minTextureWidth = 0;
    uint32_t minTextureHeight = 0;
    uint32_t maxTextureAspectRatio = 0;  // 0: any
    uint32_t triTextureCaps = 0;         // D3DPTEXTURECAPS_*
};

struct Viewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

// Return false to stop the enumeration.
using TextureFormatCallback = std::function<bool(const PixelFormat&)>;

// --- the device --------------------------------------------------------------------
enum class DeviceKind { kHal, kRgb };

class Device3D {
public:
    virtual ~Device3D() = default;

    virtual SurfaceResult GetCaps(DeviceCaps& out) = 0;
    virtual SurfaceResult EnumTextureFormats(const TextureFormatCallback& callback) = 0;

    virtual SurfaceResult SetRenderTarget(std::shared_ptr<Surface> target, uint32_t flags) = 0;
    virtual SurfaceResult SetViewport(const Viewport& viewport) = 0;
    virtual SurfaceResult GetViewport(Viewport& out) = 0;
    // Fills the viewport (or the given rectangles) of the render target with
    // an ARGB colour in the target's format.
    virtual SurfaceResult Clear(int32_t rectCount, const RectI* rects, uint32_t flags, uint32_t color, float z,
                                uint32_t stencil) = 0;
    virtual SurfaceResult BeginScene() = 0;
    virtual SurfaceResult EndScene() = 0;

    virtual SurfaceResult SetRenderState(RenderState state, uint32_t value) = 0;
    virtual SurfaceResult GetRenderState(RenderState state, uint32_t& value) = 0;
    virtual SurfaceResult SetTextureStageState(int32_t stage, StageState state, uint32_t value) = 0;
    virtual SurfaceResult GetTextureStageState(int32_t stage, StageState state, uint32_t& value) = 0;
    // Null takes the stage's texture away.
    virtual SurfaceResult SetTexture(int32_t stage, std::shared_ptr<Surface> texture) = 0;

    // Draws between BeginScene and EndScene; vertexCount vertices of the
    // layout fvf, packed at VertexStride(fvf) bytes.
    virtual SurfaceResult DrawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices,
                                        int32_t vertexCount, uint32_t flags) = 0;
};

class Direct3D {
public:
    virtual ~Direct3D() = default;
    // The render target must be a 16- or 32-bit RGB surface made with
    // DDSCAPS_3DDEVICE_.
    virtual SurfaceResult CreateDevice(DeviceKind kind, std::shared_ptr<Surface> target,
                                       std::shared_ptr<Device3D>& out) = 0;
};

// Asks a surface device for its 3-D side: DDERR_NOINTERFACE_ when it has none.
SurfaceResult QueryDirect3D(SurfaceDevice& device, std::shared_ptr<Direct3D>& out);

// --- what tests and the adapter probe control -------------------------------------
// What a made device reports and refuses. The defaults describe the software
// device: textures up to 2048 on a side (the renderer limits them to 1024),
// any aspect, all four texture formats with palettes that carry alpha, and
// nothing refused.
struct Device3DConfig {
    DeviceCaps caps{2048, 2048, 1, 1, 0, D3DPTEXTURECAPS_ALPHAPALETTE_};
    std::vector<PixelFormat> textureFormats;  // empty: the four the device draws
    // Calls that fail with DDERR_GENERIC_, by name: "QueryDirect3D",
    // "CreateDevice", "GetCaps", "EnumTextureFormats", "SetRenderTarget",
    // "SetTexture", "DrawPrimitive", "CreatePalette", "CreateTexture".
    std::vector<std::string> failingCalls;
    // The GL device is listed also where its renderer rasterises on the
    // processor (a virtual display's llvmpipe), for tests of that device.
    bool softwareGl = false;
};
void SetDevice3DConfig(const Device3DConfig& config);
Device3DConfig GetDevice3DConfig();
void ResetDevice3DConfig();

// The formats of the four texture kinds, as enumerated.
extern const PixelFormat kTextureFormatA8R8G8B8;
extern const PixelFormat kTextureFormatA4R4G4B4;
extern const PixelFormat kTextureFormatR5G6B5;
extern const PixelFormat kTextureFormatPal8;
// Whether a surface's format is one a texture may have: 32-bit and 16-bit
// RGB with or without alpha as listed above, and 8-bit palettes.
bool IsTextureFormat(const PixelFormat& f);

// --- recording ----------------------------------------------------------------------
// One call a device received, in the order received.
struct Device3DCall {
    enum class Kind {
        kSetRenderTarget,
        kSetViewport,
        kClear,
        kBeginScene,
        kEndScene,
        kSetRenderState,
        kSetTextureStageState,
        kSetTexture,
        kDrawPrimitive,
    };
    Kind kind = Kind::kBeginScene;
    uint32_t state = 0;  // RenderState or StageState
    int32_t stage = 0;
    uint32_t value = 0;  // state value, clear colour, primitive type
    uint32_t fvf = 0;
    int32_t vertexCount = 0;
    std::vector<uint8_t> vertices;  // the packed vertices as passed
    const Surface* texture = nullptr;
    Viewport viewport;
};

// Every device made while recording is on appends its calls to one process-
// wide log; with drawing off it only records (nothing reaches the surfaces).
void SetDevice3DRecording(bool record, bool draw = true);
std::vector<Device3DCall> TakeDevice3DCalls();

// Reads vertex i of a recorded draw: position, colours, texture coordinates
// of set 0 and 1 (zero where the layout has none).
struct RecordedVertex {
    float x = 0, y = 0, z = 0, rhw = 0;
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t specular = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};
RecordedVertex ReadRecordedVertex(const Device3DCall& call, int32_t index);

} // namespace plat
