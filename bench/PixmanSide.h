// What the benchmarks that race a drawing path against pixman share: the
// frame and the pictures both sides draw, pixman's colour and transform
// set-up, the picture check's tally, the timing loop and the reporter that
// keeps each run's rate for the closing table of ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "media/Color.h"

namespace pixside {

constexpr int kFrameW = 800;
constexpr int kFrameH = 600;

// --- pictures ----------------------------------------------------------------------------

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// A cheap deterministic hash for texture noise.
inline uint32_t Hash(uint32_t x, uint32_t y)
{
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// The opaque frame everything is drawn onto.
inline std::vector<uint32_t> Background()
{
    std::vector<uint32_t> p(static_cast<size_t>(kFrameW) * kFrameH);
    for (int y = 0; y < kFrameH; ++y)
        for (int x = 0; x < kFrameW; ++x)
            p[static_cast<size_t>(y) * kFrameW + x] =
                Argb(255, (x * 255) / kFrameW, (y * 255) / kFrameH, (Hash(x, y) & 0x3F) + ((x ^ y) & 0x80));
    return p;
}

// Every pixel opaque, a smooth picture with some grain.
inline std::vector<uint32_t> OpaquePicture(int w, int h)
{
    std::vector<uint32_t> p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<size_t>(y) * w + x] = Argb(255, 40 + (x * 200) / w, 220 - (y * 180) / h,
                                                     100 + (Hash(x, y) & 0x1F) + ((x / 4 + y / 4) & 1) * 60);
    return p;
}

// Every pixel translucent: alpha 1 ... 254 varying over the picture.
inline std::vector<uint32_t> TranslucentPicture(int w, int h)
{
    std::vector<uint32_t> p = OpaquePicture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t a = 1 + (static_cast<uint32_t>(x * 7 + y * 3) + (Hash(y, x) & 0xF)) % 254;
            uint32_t& q = p[static_cast<size_t>(y) * w + x];
            q = (q & 0x00FFFFFFu) | a << 24;
        }
    return p;
}

// Straight to premultiplied, channel by channel, rounded.
inline std::vector<uint32_t> Premultiply(const std::vector<uint32_t>& in)
{
    std::vector<uint32_t> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        uint32_t a = in[i] >> 24;
        auto c = [&](int shift) { return (((in[i] >> shift) & 0xFF) * a + 127) / 255; };
        out[i] = Argb(a, c(16), c(8), c(0));
    }
    return out;
}

inline std::string SizeName(int size)
{
    return size == 0 ? "800x600" : std::to_string(size) + "x" + std::to_string(size);
}

// --- scenes ------------------------------------------------------------------------------

// Where a scene's draws go: the whole frame once (size 0), or a grid of
// sprites that do not overlap, turned ones included.
inline std::vector<std::pair<int, int>> Places(int size)
{
    if (size == 0)
        return {{0, 0}};
    std::vector<std::pair<int, int>> places;
    int step = size * 3 / 2 + 8;
    for (int y = 8; y + step <= kFrameH; y += step)
        for (int x = 8; x + step <= kFrameW; x += step)
            places.push_back({x, y});
    return places;
}

// How far a turned sprite's box reaches past its own square on each side.
template <class Scene>
int RotatedMargin(const Scene& s)
{
    double c = std::fabs(std::cos(s.angle)), sn = std::fabs(std::sin(s.angle));
    return static_cast<int>(std::ceil(std::max(s.srcW, s.srcH) * (c + sn - 1.0) / 2.0)) + 2;
}

// --- pixman's set-up ---------------------------------------------------------------------

// 16-bit premultiplied channels that come back as the same bytes.
inline pixman_color_t PixmanColor(const Zest::Color& c)
{
    auto pm = [&](int v) { return static_cast<uint16_t>(((v * c.mAlpha + 127) / 255) * 257); };
    return pixman_color_t{pm(c.mRed), pm(c.mGreen), pm(c.mBlue), static_cast<uint16_t>(c.mAlpha * 257)};
}

inline void SetTransform(pixman_image_t* image, double a, double b, double tx, double c, double d, double ty)
{
    pixman_f_transform ft;
    pixman_f_transform_init_identity(&ft);
    ft.m[0][0] = a;
    ft.m[0][1] = b;
    ft.m[0][2] = tx;
    ft.m[1][0] = c;
    ft.m[1][1] = d;
    ft.m[1][2] = ty;
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    pixman_image_set_transform(image, &t);
}

// --- the picture check and the timing ----------------------------------------------------

struct CheckResult {
    bool ok = false;
    int maxDiff = 0;
    size_t compared = 0;
    size_t over = 0;
};

// Times one side's draws of a scene; the draw before the clock runs builds
// whatever caches the side makes on first use.
template <class Scene, class Side>
void RunSide(benchmark::State& state, const Scene& s, Side side, void (*draw)(const Scene&, Side&))
{
    draw(s, side);
    for (auto _ : state) {
        draw(s, side);
        benchmark::ClobberMemory();
    }
    // Pixels per second; the console shows them as M/s or G/s, the closing
    // table in megapixels per second.
    state.counters["pixels"] =
        benchmark::Counter(s.pixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Keeps the console report and remembers each rate for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;  // megapixels per second by name

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("pixels");
            if (it == run.counters.end() || run.error_occurred)
                continue;
            std::string name = run.run_name.function_name;
            // With repetitions the median stands for the name; otherwise the run.
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    rates[name] = it->second.value / 1e6;
            } else if (!rates.count(name) || run.repetitions <= 1) {
                rates[name] = it->second.value / 1e6;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace pixside
