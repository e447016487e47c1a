// The software 3-D device on a level-like frame: an 800 x 600 X8R8G8B8 target,
// a full-screen bilinear background quad, then 400 corner-coloured,
// bilinear-filtered 64 x 64 sprite quads, 30 % of them additive (source alpha
// onto the target) and the rest alpha-blended, a quarter of them rotated.
// Beside it SDL's software renderer draws the same triangles with
// SDL_RenderGeometry into a surface of the same size (its filtering and
// rounding differ; only the speed compares). Each runs five times; the
// summary at the end gives the best milliseconds per frame of both (the
// machine's other work only ever adds time) and their ratio.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/device3d/Device3D.h"
#include "platform/surface/Surface.h"

namespace {

using namespace plat;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The sprite's pixels hold x * 4 and y * 4 in one byte each, so 64 is the largest size that fits:
// 63 * 4 = 252, while 64 * 4 = 256 would spill into the next channel.
constexpr int kSpriteSize = 64;
constexpr int kBackgroundSize = 256;
constexpr int kQuadCount = 400;

// Positions take whole coordinates as pixel centres, as Direct3D does; SdlScene shifts them by
// half a pixel. The colour is packed as 0xAARRGGBB.
struct Corner {
    float x, y, u, v;
    uint32_t colour;
};

struct Quad {
    Corner corners[4];  // strip order: top-left, top-right, bottom-left, bottom-right
    bool additive;
};

// A round sprite: opaque inside, a soft rim, transparent outside.
std::vector<uint32_t> SpritePixels()
{
    std::vector<uint32_t> pixels(kSpriteSize * kSpriteSize);
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x) {
            // The added 0.5 measures from the pixel's own centre, so the sprite is symmetric: x =
            // 0 gives -31.5 and x = 63 gives 31.5.
            double dx = x - kSpriteSize / 2 + 0.5, dy = y - kSpriteSize / 2 + 0.5;
            double r = std::sqrt(dx * dx + dy * dy) / (kSpriteSize / 2);
            // With r in units of the radius, the rim falls linearly from 0.8 to 1.0: r = 0.9 gives
            // 127. The test for r > 1.0 comes before the cast, so a negative value is never turned
            // into an unsigned one.
            uint32_t alpha = r < 0.8 ? 255 : r > 1.0 ? 0 : static_cast<uint32_t>((1.0 - r) / 0.2 * 255);
            pixels[static_cast<size_t>(y * kSpriteSize + x)] =
                alpha << 24 | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 4) << 8 | 0x80u;
        }
    return pixels;
}

std::vector<uint32_t> BackgroundPixels()
{
    std::vector<uint32_t> pixels(kBackgroundSize * kBackgroundSize);
    for (int y = 0; y < kBackgroundSize; ++y)
        for (int x = 0; x < kBackgroundSize; ++x)
            pixels[static_cast<size_t>(y * kBackgroundSize + x)] =
                0xFF000000u | static_cast<uint32_t>((x ^ y) & 0xFF) << 16 | static_cast<uint32_t>(x) << 8 |
                static_cast<uint32_t>(y);
    return pixels;
}

Quad Background()
{
    // From -0.5 to 799.5 across and -0.5 to 599.5 down, the quad covers every pixel centre of the
    // target, so a frame needs no clearing first.
    const float r = kWidth - 0.5f, b = kHeight - 0.5f;
    return Quad{{{-0.5f, -0.5f, 0, 0, 0xFFFFFFFFu},
                 {r, -0.5f, 1, 0, 0xFFFFFFFFu},
                 {-0.5f, b, 0, 1, 0xFFFFFFFFu},
                 {r, b, 1, 1, 0xFFFFFFFFu}},
                false};
}

std::vector<Quad> Sprites()
{
    // The fixed seed gives both scenes the same quads. The draws below come from one sequence, so
    // adding or moving one changes all the sprites after it.
    std::mt19937 random(2020);
    // These are ranges of the top-left corner, 0 to 736 and 0 to 536, so an unrotated sprite stays
    // within the target. A rotated one reaches about 45 pixels from its centre instead of 32 and
    // can cross the edge by some 13.
    std::uniform_real_distribution<float> x(0, kWidth - kSpriteSize), y(0, kHeight - kSpriteSize);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<Quad> quads;
    for (int i = 0; i < kQuadCount; ++i) {
        Quad q{};
        q.additive = unit(random) < 0.3f;
        float cx = x(random) + kSpriteSize / 2, cy = y(random) + kSpriteSize / 2;
        float angle = unit(random) < 0.25f ? unit(random) * 6.2831853f : 0.0f;
        float c = std::cos(angle), s = std::sin(angle), h = kSpriteSize / 2.0f;
        const float offsets[4][4] = {{-h, -h, 0, 0}, {h, -h, 1, 0}, {-h, h, 0, 1}, {h, h, 1, 1}};
        for (int k = 0; k < 4; ++k) {
            // Each colour channel keeps seven random bits and has its top bit set, so it lies
            // between 128 and 255 (0x35 becomes 0xB5). Alpha is full, which leaves transparency to
            // the texture.
            uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(random()) & 0x7F7F7Fu) | 0x808080u;
            // The offset is rotated about the centre, then moved half a pixel to Direct3D's
            // centres: unrotated, cx = 100 puts the left edge at 67.5. The texture coordinates
            // stay with their corner, so the picture turns too.
            q.corners[k] = Corner{cx + c * offsets[k][0] - s * offsets[k][1] - 0.5f,
                                  cy + s * offsets[k][0] + c * offsets[k][1] - 0.5f, offsets[k][2], offsets[k][3],
                                  colour};
        }
        quads.push_back(q);
    }
    return quads;
}

// --- the software device ---------------------------------------------------------

struct DeviceScene {
    // Members are released in reverse order of declaration: the device before the surfaces it
    // draws with, and the library last. Keep that in mind when reordering them.
    std::unique_ptr<HeadlessSurfaceLibrary> library;
    std::shared_ptr<SurfaceDevice> surfaces;
    std::shared_ptr<Surface> target, background, sprite;
    std::shared_ptr<Device3D> device;
    Quad backgroundQuad = Background();
    std::vector<Quad> sprites = Sprites();

    std::shared_ptr<Surface> MakeSurface(int w, int h, const PixelFormat& format, uint32_t caps)
    {
        SurfaceDesc desc;
        // The flags say which fields of the description are filled in; a field added below needs
        // its flag here.
        desc.flags = DDSD_CAPS_ | DDSD_WIDTH_ | DDSD_HEIGHT_ | DDSD_PIXELFORMAT_;
        desc.width = w;
        desc.height = h;
        desc.caps = caps;
        desc.pixelFormat = format;
        std::shared_ptr<Surface> surface;
        surfaces->CreateSurface(desc, surface);
        return surface;
    }

    std::shared_ptr<Surface> MakeTexture(int size, const std::vector<uint32_t>& pixels)
    {
        auto t = MakeSurface(size, size, kTextureFormatA8R8G8B8, DDSCAPS_TEXTURE_);
        SurfaceDesc d;
        if (t && !SurfaceFailed(t->Lock(nullptr, d, DDLOCK_WAIT_))) {
            // Rows are copied one by one because the surface's pitch may be wider than the
            // picture's own row, which is 256 bytes for a 64-pixel sprite.
            for (int y = 0; y < size; ++y)
                std::memcpy(static_cast<uint8_t*>(d.surface) + y * d.pitch, &pixels[static_cast<size_t>(y * size)],
                            static_cast<size_t>(size) * 4);
            t->Unlock(nullptr);
        }
        return t;
    }

    bool Init()
    {
        library = CreateHeadlessSurfaceLibrary();
        if (SurfaceFailed(library->CreateDeviceEx(surfaces)))
            return false;
        target = MakeSurface(kWidth, kHeight, kFormatX8R8G8B8, DDSCAPS_3DDEVICE_ | DDSCAPS_OFFSCREENPLAIN_);
        background = MakeTexture(kBackgroundSize, BackgroundPixels());
        sprite = MakeTexture(kSpriteSize, SpritePixels());
        std::shared_ptr<Direct3D> d3d;
        // The order of the tests matters: the surfaces must exist and QueryDirect3D must have
        // filled d3d before CreateDevice is called through it.
        if (!target || !background || !sprite || SurfaceFailed(QueryDirect3D(*surfaces, d3d)) ||
            SurfaceFailed(d3d->CreateDevice(DeviceKind::kHal, target, device)))
            return false;
        // The display's fixed states: culling off, specular on (its vertices
        // carry a zero specular colour), texture times diffuse in colour and
        // alpha.
        device->SetRenderState(RenderState::kCullMode, D3DCULL_NONE_);
        device->SetRenderState(RenderState::kSpecularEnable, 1);
        device->SetTextureStageState(0, StageState::kColorArg2, D3DTA_DIFFUSE_);
        device->SetTextureStageState(0, StageState::kAlphaArg2, D3DTA_DIFFUSE_);
        device->SetTextureStageState(0, StageState::kAlphaOp, D3DTOP_MODULATE_);
        device->SetTextureStageState(0, StageState::kMagFilter, D3DTFG_LINEAR_);
        device->SetTextureStageState(0, StageState::kMinFilter, D3DTFN_LINEAR_);
        // Clamping keeps the bilinear filter from mixing in texels of the opposite edge where u or
        // v reaches 0 or 1.
        device->SetTextureStageState(0, StageState::kAddressU, D3DTADDRESS_CLAMP_);
        device->SetTextureStageState(0, StageState::kAddressV, D3DTADDRESS_CLAMP_);
        return true;
    }

    void DrawQuad(const Quad& q)
    {
        // The field order must match the vertex format flags passed to DrawPrimitive: position
        // with rhw, diffuse, specular, one texture pair. An rhw of 1 means screen coordinates
        // without perspective.
        struct Vertex {
            float x, y, z, rhw;
            uint32_t diffuse, specular;
            float u, v;
        } v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = Vertex{q.corners[k].x, q.corners[k].y, 0, 1, q.corners[k].colour, 0, q.corners[k].u, q.corners[k].v};
        device->DrawPrimitive(PrimitiveType::kTriangleStrip,
                              D3DFVF_XYZRHW_ | D3DFVF_DIFFUSE_ | D3DFVF_SPECULAR_ | D3DFVF_TEX1_, v, 4, D3DDP_WAIT_);
    }

    void Frame()
    {
        device->BeginScene();
        // The previous frame left blending on, so it is switched off again for the background.
        device->SetRenderState(RenderState::kAlphaBlendEnable, 0);
        device->SetTexture(0, background);
        DrawQuad(backgroundQuad);
        device->SetRenderState(RenderState::kAlphaBlendEnable, 1);
        device->SetRenderState(RenderState::kSrcBlend, D3DBLEND_SRCALPHA_);
        device->SetTexture(0, sprite);
        // This flag mirrors the blend state set on the next line. Both are reset each frame, since
        // the last frame may have ended on an additive sprite.
        bool additive = false;
        device->SetRenderState(RenderState::kDestBlend, D3DBLEND_INVSRCALPHA_);
        for (const Quad& q : sprites) {
            // The state changes only where the kind of sprite does. The quads are not sorted by
            // kind, because overlapping blended sprites depend on their drawing order.
            if (q.additive != additive) {
                additive = q.additive;
                device->SetRenderState(RenderState::kDestBlend, additive ? D3DBLEND_ONE_ : D3DBLEND_INVSRCALPHA_);
            }
            DrawQuad(q);
        }
        device->EndScene();
    }
};

// --- SDL's software renderer ------------------------------------------------------

struct SdlScene {
    // The handles start as null so that the destructor can clean up after an Init that stopped at
    // any step.
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* background = nullptr;
    SDL_Texture* blended = nullptr;
    SDL_Texture* added = nullptr;
    Quad backgroundQuad = Background();
    std::vector<Quad> sprites = Sprites();

    SDL_Texture* MakeTexture(int size, std::vector<uint32_t> pixels, SDL_BlendMode mode)
    {
        // This surface only borrows the pixels, which therefore have to live until the texture has
        // its own copy; the by-value parameter sees to that.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size, size, 32, size * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        if (t) {
            SDL_SetTextureBlendMode(t, mode);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
        return t;
    }

    bool Init()
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!renderer)
            return false;
        background = MakeTexture(kBackgroundSize, BackgroundPixels(), SDL_BLENDMODE_NONE);
        // SDL keeps the blend mode with the texture, so the same picture is made twice and Frame
        // switches modes by choosing between them.
        blended = MakeTexture(kSpriteSize, SpritePixels(), SDL_BLENDMODE_BLEND);
        added = MakeTexture(kSpriteSize, SpritePixels(), SDL_BLENDMODE_ADD);
        return background && blended && added;
    }

    ~SdlScene()
    {
        // Textures go before their renderer, because SDL destroys a renderer's remaining textures
        // with it, and the surface goes last as the renderer draws into it.
        for (SDL_Texture* t : {background, blended, added})
            if (t)
                SDL_DestroyTexture(t);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_FreeSurface(surface);
    }

    void DrawQuad(SDL_Texture* texture, const Quad& q)
    {
        SDL_Vertex v[4];
        for (int k = 0; k < 4; ++k) {
            const Corner& c = q.corners[k];
            // SDL's pixel centres lie at half coordinates.
            v[k].position = SDL_FPoint{c.x + 0.5f, c.y + 0.5f};
            v[k].color = SDL_Color{static_cast<Uint8>(c.colour >> 16), static_cast<Uint8>(c.colour >> 8),
                                   static_cast<Uint8>(c.colour), static_cast<Uint8>(c.colour >> 24)};
            v[k].tex_coord = SDL_FPoint{c.u, c.v};
        }
        // These are the two triangles of the device's strip, split along the same diagonal from
        // corner 1 to corner 2, so the corner colours blend across the quad alike.
        static const int indices[6] = {0, 1, 2, 2, 1, 3};
        SDL_RenderGeometry(renderer, texture, v, 4, indices, 6);
    }

    void Frame()
    {
        DrawQuad(background, backgroundQuad);
        for (const Quad& q : sprites)
            DrawQuad(q.additive ? added : blended, q);
        // SDL may queue draw calls; flushing carries them out inside the frame being timed.
        SDL_RenderFlush(renderer);
    }
};

// Best time so far in milliseconds per frame; 0 means that no run has finished yet.
double gDeviceMs = 0;
double gSdlMs = 0;

template <typename Scene>
void RunFrames(benchmark::State& state, double& msOut)
{
    // The library calls this function anew for each repetition and for its shorter trial runs, so
    // the scene is built each time, outside the timed loop.
    Scene scene;
    if (!scene.Init()) {
        state.SkipWithError("set-up failed");
        return;
    }
    scene.Frame();  // warm the caches
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        scene.Frame();
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    if (state.iterations() == 0)
        return;
    double ms = elapsed.count() / static_cast<double>(state.iterations());
    // The smallest time over all calls is kept: 5.2, 4.9 and 5.0 leave 4.9.
    if (msOut == 0 || ms < msOut)
        msOut = ms;
    state.counters["ms/frame"] = ms;
}

void DeviceFrame(benchmark::State& state) { RunFrames<DeviceScene>(state, gDeviceMs); }
void SdlFrame(benchmark::State& state) { RunFrames<SdlScene>(state, gSdlMs); }

} // namespace

int main(int argc, char** argv)
{
    // The summary's text says "best of five", so it has to change along with the repetitions.
    benchmark::RegisterBenchmark("Device3D/LevelFrame", DeviceFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RegisterBenchmark("SDL/LevelFrame", SdlFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A filter on the command line can leave one side at 0, and then there is no ratio to print.
    // Device 4 ms and SDL 6 ms give 1.50; above 1 the device is the faster.
    if (gDeviceMs > 0 && gSdlMs > 0)
        std::printf("\nlevel frame 800 x 600, best of five: device %.2f ms, SDL %.2f ms, device rate %.2f x SDL's\n",
                    gDeviceMs, gSdlMs, gSdlMs / gDeviceMs);
    return 0;
}
