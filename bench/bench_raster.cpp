// Software triangle rates: a large rotated quad (fill rate) and many small
// triangles of 8 to 16 pixels (set-up cost), for the feature groups the game
// draws with, into 32-bit ARGB and 16-bit 5-6-5. Beside them SDL's software
// renderer draws the same textured, vertex-coloured triangles into a surface
// of the same format (its rounding differs; only the speed compares).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "media/Color.h"
#include "media/Rect.h"
#include "media/images/MemoryImage.h"
#include "raster/SWTri.h"
#include "raster/TriangleDispatch.h"

namespace {

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::SWTriVertex;

// The destination is wide enough that neither shape reaches its edge: the turned quad spans about
// 46 to 466 and the small triangles stay below 502. Clipping therefore never enters the rates;
// growing the quad or shrinking this would change that.
constexpr int kDestSize = 512;
constexpr int kTextureSize = 128;
constexpr int kSmallCount = 4096;

// A round sprite: opaque inside, transparent outside, a soft rim between.
std::vector<uint32_t> SpritePixels(bool withAlpha)
{
    std::vector<uint32_t> pixels(kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            // The half moves the sample to the pixel's centre, so the circle is symmetric: x runs
            // from -63.5 at column 0 to 63.5 at column 127. The corners lie at r of about 1.4 and
            // are fully transparent.
            double dx = x - kTextureSize / 2 + 0.5, dy = y - kTextureSize / 2 + 0.5;
            double r = std::sqrt(dx * dx + dy * dy) / (kTextureSize / 2);
            uint32_t alpha = 255;
            if (withAlpha)
                alpha = r < 0.85 ? 255 : r > 1.0 ? 0 : static_cast<uint32_t>((1.0 - r) / 0.15 * 255);
            // Doubling keeps the largest coordinate, 127, at 254, so each channel fits its byte
            // and the shifts below don't spill into the next one.
            uint32_t red = static_cast<uint32_t>(x * 2), green = static_cast<uint32_t>(y * 2);
            pixels[static_cast<size_t>(y * kTextureSize + x)] = alpha << 24 | red << 16 | green << 8 | 0x60;
        }
    }
    return pixels;
}

// One row of features to time. The flags drive both sides: the rasteriser gets them as the sprite,
// tint and call arguments, SDL as blend, scale and colour modes. The name becomes part of the
// benchmark's name.
struct Group {
    const char* name;
    bool textureAlpha;
    bool vertexColours;
    bool globalColour;
    bool bilinear;
};

// Vertex or global colour appears only together with texture alpha. SdlTarget relies on this, as
// it turns blending on from textureAlpha alone.
const Group kGroups[] = {
    {"T", false, false, false, false},   {"TA", true, false, false, false},  {"TAB", true, false, false, true},
    {"TAV", true, true, false, false},   {"TAG", true, false, true, false},  {"TAVB", true, true, false, true},
    {"TAVGB", true, true, true, true},
};

const Color kTint(255, 200, 150, 180);
// Alpha, red, green, blue from the top byte down. Its alpha is 0xC8, so groups with vertex colours
// are translucent even where the sprite is opaque.
constexpr uint32_t kVertexColour = 0xC8FFE0B0;

// The same pixel layout told three ways: the code goes to the rasteriser, the bytes set row pitch
// and SDL's bit depth, and sdlFormat names it for SDL. They must agree, or the two sides would
// draw into different formats.
struct Format {
    const char* name;
    int code;
    int bytes;
    Uint32 sdlFormat;
};

const Format kFormats[] = {{"8888", 0x8888, 4, SDL_PIXELFORMAT_ARGB8888}, {"565", 0x565, 2, SDL_PIXELFORMAT_RGB565}};

// The rotated quad: a strip of four corners, 30 degrees, 2.4 times the
// texture's size, centred in the destination.
std::vector<SWTriVertex> QuadStrip(uint32_t colour)
{
    const double angle = 0.5235987755982988;
    // 128 * 2.4 / 2 = 153.6, so the quad's side is 307.2 and it covers about 94,000 pixels.
    const double half = kTextureSize * 2.4 / 2;
    const double c = std::cos(angle), s = std::sin(angle);
    // Each row is x, y, u, v. The order is the strip's zigzag, two corners of one edge and then
    // two of the opposite one; the index list in SdlQuad depends on it.
    const double corners[4][4] = {{-half, -half, 0, 0}, {half, -half, 1, 0}, {-half, half, 0, 1}, {half, half, 1, 1}};
    std::vector<SWTriVertex> strip;
    for (const auto& k : corners) {
        float x = static_cast<float>(kDestSize / 2 + c * k[0] - s * k[1]);
        float y = static_cast<float>(kDestSize / 2 + s * k[0] + c * k[1]);
        strip.push_back(SWTriVertex{x, y, static_cast<float>(k[2]), static_cast<float>(k[3]), colour});
    }
    return strip;
}

// Small triangles of 8 to 16 pixels scattered over the destination.
std::vector<SWTriVertex> SmallTriangles(uint32_t colour)
{
    // The fixed seed makes every call return the same geometry whatever the colour. The timed
    // triangles, SDL's copy and the white set given to CoveredPixels match only because of this.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> where(8, kDestSize - 16);
    std::uniform_real_distribution<float> size(4.0f, 5.6f);
    // The offsets below add at most 0.05, so texture coordinates end at 0.85 and stay inside the
    // sprite.
    std::uniform_real_distribution<float> texel(0.1f, 0.8f);
    std::vector<SWTriVertex> triangles;
    for (int i = 0; i < kSmallCount; ++i) {
        float x = where(random), y = where(random), d = size(random), u = texel(random), v = texel(random);
        triangles.push_back({x, y, u, v, colour});
        triangles.push_back({x + d, y + 0.3f * d, u + 0.05f, v, colour});
        // With these factors the area is 0.47 * d * d, from about 7.5 pixels at d = 4 to 14.7 at d
        // = 5.6.
        triangles.push_back({x + 0.2f * d, y + d, u, v + 0.05f, colour});
    }
    return triangles;
}

// The rasteriser's texture. SdlTarget builds its own from the same SpritePixels, so both sides
// sample the same picture.
class Sprite : public MemoryImage {
public:
    explicit Sprite(bool withAlpha) : MemoryImage(nullptr)
    {
        std::vector<uint32_t> pixels = SpritePixels(withAlpha);
        SetBits(pixels.data(), kTextureSize, kTextureSize, true);
    }
};

// Pixels the rasteriser covers with these vertices, counted once.
int64_t CoveredPixels(const std::vector<SWTriVertex>& vertices, bool strip)
{
    // Starts at zero so that a non-zero pixel means a covered one. This needs vertices of a
    // non-zero colour; the callers pass opaque white. With no texture, pixels where the sprite
    // would be transparent count too, and a pixel under several small triangles counts once.
    std::vector<uint32_t> dest(kDestSize * kDestSize, 0);
    const Rect clip(0, 0, kDestSize, kDestSize);
    if (strip) {
        Zest::SWDrawTriangles(clip, Color::White, vertices.data(), static_cast<int>(vertices.size()), nullptr,
                              dest.data(), kDestSize * 4, 0x8888, false, true);
    } else {
        // Vertices in one call are taken as a strip, so separate triangles must go in three at a
        // time.
        for (size_t i = 0; i + 2 < vertices.size(); i += 3)
            Zest::SWDrawTriangles(clip, Color::White, &vertices[i], 3, nullptr, dest.data(), kDestSize * 4, 0x8888,
                                  false, true);
    }
    int64_t count = 0;
    for (uint32_t p : dest)
        count += p != 0;
    return count;
}

void RasterQuad(benchmark::State& state, Group group, Format format)
{
    Sprite sprite(group.textureAlpha);
    uint32_t colour = group.vertexColours ? kVertexColour : 0xFFFFFFFF;
    std::vector<SWTriVertex> strip = QuadStrip(colour);
    // The buffer is filled once and not cleared between iterations, so blending groups keep
    // drawing over their own earlier result.
    std::vector<uint8_t> dest(static_cast<size_t>(kDestSize * kDestSize * format.bytes), 0x40);
    const Rect clip(0, 0, kDestSize, kDestSize);
    const Color tint = group.globalColour ? kTint : Color::White;
    for (auto _ : state) {
        Zest::SWDrawTriangles(clip, tint, strip.data(), 4, &sprite, dest.data(), kDestSize * format.bytes,
                              format.code, group.bilinear, group.vertexColours);
        // Makes the compiler treat the written pixels as read, so the drawing can't be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    // Counted after the timed loop, so it costs the measurement nothing. kIsRate divides the total
    // by the measured time: 0.094 Mpix per iteration at 100 µs each reports about 940.
    double pixels = static_cast<double>(CoveredPixels(QuadStrip(0xFFFFFFFF), true));
    state.counters["Mpix/s"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void RasterSmall(benchmark::State& state, Group group, Format format)
{
    Sprite sprite(group.textureAlpha);
    uint32_t colour = group.vertexColours ? kVertexColour : 0xFFFFFFFF;
    std::vector<SWTriVertex> triangles = SmallTriangles(colour);
    std::vector<uint8_t> dest(static_cast<size_t>(kDestSize * kDestSize * format.bytes), 0x40);
    const Rect clip(0, 0, kDestSize, kDestSize);
    const Color tint = group.globalColour ? kTint : Color::White;
    for (auto _ : state) {
        // One call per triangle, so the fixed cost of a call is part of the result.
        for (size_t i = 0; i < triangles.size(); i += 3)
            Zest::SWDrawTriangles(clip, tint, &triangles[i], 3, &sprite, dest.data(), kDestSize * format.bytes,
                                  format.code, group.bilinear, group.vertexColours);
        benchmark::ClobberMemory();
    }
    double pixels = static_cast<double>(CoveredPixels(SmallTriangles(0xFFFFFFFF), false));
    double count = static_cast<double>(kSmallCount) * static_cast<double>(state.iterations());
    // The rate is billions of triangles per second, and kInvert turns it into nanoseconds per
    // triangle. 4096 triangles in 409.6 µs give 0.01, inverted to 100.
    state.counters["ns/tri"] = benchmark::Counter(count * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["Mpix/s"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
    state.counters["pix/tri"] = pixels / kSmallCount;
}

// --- SDL's software renderer on the same work --------------------------------

struct SdlTarget {
    // The renderer draws straight into this surface but doesn't own it, so the surface must
    // outlive it.
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    SdlTarget(Group group, Format format)
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kDestSize, kDestSize, format.bytes * 8, format.sdlFormat);
        renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        // Leaves texture null, which is the one thing callers check to learn that the set-up
        // failed.
        if (renderer == nullptr)
            return;
        std::vector<uint32_t> pixels = SpritePixels(group.textureAlpha);
        // This surface only borrows the pixels, so the vector must stay alive until the texture
        // has been made from it. The texture holds its own copy, and the surface can go at once.
        SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kTextureSize, kTextureSize, 32,
                                                                 kTextureSize * 4, SDL_PIXELFORMAT_ARGB8888);
        texture = SDL_CreateTextureFromSurface(renderer, sprite);
        SDL_FreeSurface(sprite);
        SDL_SetTextureBlendMode(texture, group.textureAlpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(texture, group.bilinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        if (group.globalColour) {
            SDL_SetTextureColorMod(texture, static_cast<Uint8>(kTint.mRed), static_cast<Uint8>(kTint.mGreen),
                                   static_cast<Uint8>(kTint.mBlue));
            SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(kTint.mAlpha));
        }
    }
    ~SdlTarget()
    {
        // Reverse order of creation: destroying a renderer also frees its textures, so the texture
        // has to go first, and the surface last.
        if (texture != nullptr)
            SDL_DestroyTexture(texture);
        if (renderer != nullptr)
            SDL_DestroyRenderer(renderer);
        if (surface != nullptr)
            SDL_FreeSurface(surface);
    }
};

SDL_Vertex ToSdl(const SWTriVertex& v)
{
    SDL_Vertex out;
    out.position = SDL_FPoint{v.x, v.y};
    // Unpacks ARGB; each cast keeps the low byte. 0xC8FFE0B0 becomes red 0xFF, green 0xE0, blue
    // 0xB0, alpha 0xC8.
    out.color = SDL_Color{static_cast<Uint8>(v.color >> 16), static_cast<Uint8>(v.color >> 8),
                          static_cast<Uint8>(v.color), static_cast<Uint8>(v.color >> 24)};
    out.tex_coord = SDL_FPoint{v.u, v.v};
    return out;
}

void SdlQuad(benchmark::State& state, Group group, Format format)
{
    SdlTarget target(group, format);
    if (target.texture == nullptr) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    std::vector<SDL_Vertex> vertices;
    for (const SWTriVertex& v : QuadStrip(group.vertexColours ? kVertexColour : 0xFFFFFFFF))
        vertices.push_back(ToSdl(v));
    // The strip's two triangles, sharing the diagonal between corners 1 and 2.
    const int indices[6] = {0, 1, 2, 1, 3, 2};
    for (auto _ : state) {
        SDL_RenderGeometry(target.renderer, target.texture, vertices.data(), 4, indices, 6);
        // SDL may only queue geometry; the flush makes it draw inside the timed loop.
        SDL_RenderFlush(target.renderer);
    }
    // SDL's rate uses the rasteriser's pixel count as well, so the two figures differ only by the
    // time taken.
    double pixels = static_cast<double>(CoveredPixels(QuadStrip(0xFFFFFFFF), true));
    state.counters["Mpix/s"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void SdlSmall(benchmark::State& state, Group group, Format format)
{
    SdlTarget target(group, format);
    if (target.texture == nullptr) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    std::vector<SDL_Vertex> vertices;
    for (const SWTriVertex& v : SmallTriangles(group.vertexColours ? kVertexColour : 0xFFFFFFFF))
        vertices.push_back(ToSdl(v));
    for (auto _ : state) {
        // Submitted one triangle per call as in RasterSmall, but flushed once per iteration, so
        // SDL may batch them.
        for (size_t i = 0; i < vertices.size(); i += 3)
            SDL_RenderGeometry(target.renderer, target.texture, &vertices[i], 3, nullptr, 0);
        SDL_RenderFlush(target.renderer);
    }
    double pixels = static_cast<double>(CoveredPixels(SmallTriangles(0xFFFFFFFF), false));
    double count = static_cast<double>(kSmallCount) * static_cast<double>(state.iterations());
    state.counters["ns/tri"] = benchmark::Counter(count * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["Mpix/s"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    // Done once, ahead of every benchmark that draws.
    Zest::InitTriangleDispatchTable();
    for (const Format& format : kFormats) {
        for (const Group& group : kGroups) {
            // Gives names such as Raster/Quad/TAVGB/565. Each SDL run is registered right after
            // its counterpart, so the pairs stand together in the report.
            std::string suffix = std::string(group.name) + "/" + format.name;
            benchmark::RegisterBenchmark(("Raster/Quad/" + suffix).c_str(), RasterQuad, group, format);
            benchmark::RegisterBenchmark(("SDL/Quad/" + suffix).c_str(), SdlQuad, group, format);
            benchmark::RegisterBenchmark(("Raster/Small/" + suffix).c_str(), RasterSmall, group, format);
            benchmark::RegisterBenchmark(("SDL/Small/" + suffix).c_str(), SdlSmall, group, format);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
