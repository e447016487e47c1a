// Software image drawing rates: fills (opaque and translucent), copies of an
// opaque image, of one with translucent pixels and of one with transparent
// runs, additive copies, bilinear rotation and the two stretches, each over a
// whole 800 x 600 frame and as many 32 x 32 or 64 x 64 sprites. Beside each,
// pixman does the same work into an a8r8g8b8 frame in the same run.
//
// Before anything is timed both sides draw the scene once onto the same
// background and the pictures are compared (pixman's premultiplied result is
// un-premultiplied first). The program prints each check and exits non-zero
// when one fails, then prints a table of both rates and their ratio.
//
// Every work but the rotation is held to at least half pixman's rate at
// every size; the table marks each "met" or "BELOW".
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/Color.h"
#include "media/Rect.h"
#include "media/images/DrawMode.h"
#include "media/images/MemoryImage.h"

#include "bench/PixmanSide.h"

namespace {

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;
using namespace pixside;

// The frame size stands for "a whole frame"; the other two are sprite sizes.
constexpr int kSizes[] = {0, 32, 64};

enum class Op {
    FillOpaque,
    FillTranslucent,
    BltOpaque,
    BltTranslucent,
    BltRuns,
    BltAdditive,
    Rotated,
    StretchFast,
    StretchFiltered,
};

struct OpInfo {
    Op op;
    const char* name;
    bool goal;  // held to "no less than half pixman's rate"
};

const OpInfo kOps[] = {
    {Op::FillOpaque, "FillOpaque", true},         {Op::FillTranslucent, "FillTranslucent", true},
    {Op::BltOpaque, "BltOpaque", true},           {Op::BltTranslucent, "BltTranslucent", true},
    {Op::BltRuns, "BltRuns", true},               {Op::BltAdditive, "BltAdditive", true},
    {Op::Rotated, "BltRotated", false},           {Op::StretchFast, "StretchFast", true},
    {Op::StretchFiltered, "StretchFiltered", true},
};

const Color kOpaqueFill(40, 120, 200, 255);
const Color kTranslucentFill(230, 90, 20, 120);
constexpr double kFrameAngle = 0.2;   // radians
constexpr double kSpriteAngle = 0.5;

// --- pictures ----------------------------------------------------------------------

// Sprites as the game has them: round shapes, opaque inside, transparent
// outside, with a soft rim of two pixels. Large pictures hold a grid of them.
std::vector<uint32_t> RunsPicture(int w, int h)
{
    std::vector<uint32_t> p = OpaquePicture(w, h);
    const int cell = std::min({w, h, 64});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = (x % cell) - cell / 2.0 + 0.5, dy = (y % cell) - cell / 2.0 + 0.5;
            double r = std::sqrt(dx * dx + dy * dy);
            double inner = cell * 0.42 - 2.0, outer = cell * 0.42;
            uint32_t a = r <= inner ? 255 : r >= outer ? 0 : static_cast<uint32_t>((outer - r) / 2.0 * 254.0) + 1;
            uint32_t& q = p[static_cast<size_t>(y) * w + x];
            q = (q & 0x00FFFFFFu) | std::min<uint32_t>(a, 255) << 24;
        }
    return p;
}

uint32_t Unpremultiply(uint32_t p)
{
    uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    auto c = [&](int shift) { return std::min<uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
    return Argb(a, c(16), c(8), c(0));
}

// --- scenes --------------------------------------------------------------------------

// One unit of work: the source picture and the places it is drawn at (or
// the rectangles filled), identical for both sides.
struct Scene {
    Op op;
    int size = 0;            // 0: the whole frame
    int srcW = 0, srcH = 0;  // source picture
    int drawW = 0, drawH = 0;  // destination size of one draw
    std::vector<uint32_t> source;  // straight ARGB
    std::vector<std::pair<int, int>> places;
    double angle = 0;
    double pixels = 0;  // destination pixels one pass touches
    // Ours divides by 256 where pixman divides by 255, and pixman's
    // premultiplied inputs and result are rounded once more each way: a few
    // steps per channel apart at most.
    int tolerance = 4;
    const char* checkNote = "whole picture";
};

bool IsFill(Op op)
{
    return op == Op::FillOpaque || op == Op::FillTranslucent;
}

bool IsStretch(Op op)
{
    return op == Op::StretchFast || op == Op::StretchFiltered;
}

// Where our rotation samples destination pixel (X, Y) of a sprite placed
// at (x, y) and turned about its centre: (u, v) in source pixels.
void RotatedSample(const Scene& s, double X, double Y, double x, double y, double& u, double& v)
{
    float a = static_cast<float>(s.angle);
    double c = std::cos(a), sn = std::sin(a);
    double cx = s.srcW / 2.0, cy = s.srcH / 2.0;
    double ax = X - cx - x, by = Y - cy - y;
    u = cx + ax * c - by * sn;
    v = cy + ax * sn + by * c;
}

Scene MakeScene(Op op, int size)
{
    Scene s;
    s.op = op;
    s.size = size;
    bool frame = size == 0;
    s.drawW = frame ? kFrameW : size;
    s.drawH = frame ? kFrameH : size;
    s.srcW = IsStretch(op) ? s.drawW / 2 : s.drawW;
    s.srcH = IsStretch(op) ? s.drawH / 2 : s.drawH;
    switch (op) {
    case Op::FillOpaque:
    case Op::FillTranslucent:
        break;
    case Op::BltOpaque:
    case Op::StretchFiltered:
        // The filtered stretch blends straight colours where pixman blends
        // premultiplied ones; an opaque source keeps the two comparable.
        s.source = OpaquePicture(s.srcW, s.srcH);
        break;
    case Op::BltTranslucent:
    case Op::BltAdditive:
        s.source = TranslucentPicture(s.srcW, s.srcH);
        break;
    case Op::BltRuns:
    case Op::Rotated:
    case Op::StretchFast:
        s.source = RunsPicture(s.srcW, s.srcH);
        break;
    }
    if (op == Op::Rotated)
        s.angle = frame ? kFrameAngle : kSpriteAngle;

    s.places = Places(size);

    if (op == Op::Rotated) {
        // The pixels our rotation writes: those whose sample and its right
        // and lower neighbours lie inside the source.
        int m = RotatedMargin(s);
        for (auto [px, py] : s.places)
            for (int Y = std::max(0, py - m); Y < std::min(kFrameH, py + s.srcH + m); ++Y)
                for (int X = std::max(0, px - m); X < std::min(kFrameW, px + s.srcW + m); ++X) {
                    double u, v;
                    RotatedSample(s, X, Y, px, py, u, v);
                    if (u >= 0 && v >= 0 && u < s.srcW - 1 && v < s.srcH - 1)
                        s.pixels += 1;
                }
        // The edges differ on purpose (ours skips the last source line,
        // pixman fades into transparent), ours takes a coverage of 251 or
        // more as opaque and pixman interpolates with 7-bit weights: the
        // interior only, with a wider tolerance.
        s.tolerance = 8;
        s.checkNote = "interior only: samples 1 px or more inside the source";
    } else {
        s.pixels = static_cast<double>(s.places.size()) * s.drawW * s.drawH;
    }
    if (op == Op::StretchFiltered)
        s.checkNote = "whole picture, opaque source";
    return s;
}

// --- our side ------------------------------------------------------------------------

struct Ours {
    std::unique_ptr<MemoryImage> dest;
    std::unique_ptr<MemoryImage> src;
};

Ours MakeOurs(const Scene& s, const std::vector<uint32_t>& background)
{
    Ours o;
    o.dest = std::make_unique<MemoryImage>(nullptr);
    o.dest->SetBits(background.data(), kFrameW, kFrameH, true);
    if (!s.source.empty()) {
        o.src = std::make_unique<MemoryImage>(nullptr);
        o.src->SetBits(s.source.data(), s.srcW, s.srcH, true);
    }
    return o;
}

void DrawOurs(const Scene& s, Ours& o)
{
    MemoryImage& d = *o.dest;
    const Rect frame(0, 0, kFrameW, kFrameH);
    const Rect whole(0, 0, s.srcW, s.srcH);
    for (auto [x, y] : s.places) {
        switch (s.op) {
        case Op::FillOpaque:
            d.FillRect(Rect(x, y, s.drawW, s.drawH), kOpaqueFill, Zest::DRAWMODE_NORMAL);
            break;
        case Op::FillTranslucent:
            d.FillRect(Rect(x, y, s.drawW, s.drawH), kTranslucentFill, Zest::DRAWMODE_NORMAL);
            break;
        case Op::BltOpaque:
        case Op::BltTranslucent:
        case Op::BltRuns:
            d.Blt(o.src.get(), x, y, whole, Color::White, Zest::DRAWMODE_NORMAL);
            break;
        case Op::BltAdditive:
            d.Blt(o.src.get(), x, y, whole, Color::White, Zest::DRAWMODE_ADDITIVE);
            break;
        case Op::Rotated:
            d.BltRotated(o.src.get(), static_cast<float>(x), static_cast<float>(y), whole, frame, Color::White,
                         Zest::DRAWMODE_NORMAL, s.angle, s.srcW / 2.0f, s.srcH / 2.0f);
            break;
        case Op::StretchFast:
        case Op::StretchFiltered:
            d.StretchBlt(o.src.get(), Rect(x, y, s.drawW, s.drawH), whole, frame, Color::White,
                         Zest::DRAWMODE_NORMAL, s.op == Op::StretchFast);
            break;
        }
    }
}

// --- pixman's side -------------------------------------------------------------------

struct Pixman {
    std::vector<uint32_t> destBits;
    std::vector<uint32_t> srcBits;
    pixman_image_t* dest = nullptr;
    pixman_image_t* src = nullptr;
    int srcOffset = 0;  // src_x - dest_x of each draw, for the turned boxes
    int boxGrow = 0;    // how far a draw's box reaches past its square

    Pixman() = default;
    Pixman(const Pixman&) = delete;
    Pixman& operator=(const Pixman&) = delete;
    Pixman(Pixman&& o) noexcept { *this = std::move(o); }
    Pixman& operator=(Pixman&& o) noexcept
    {
        std::swap(destBits, o.destBits);
        std::swap(srcBits, o.srcBits);
        std::swap(dest, o.dest);
        std::swap(src, o.src);
        srcOffset = o.srcOffset;
        boxGrow = o.boxGrow;
        return *this;
    }
    ~Pixman()
    {
        if (src != nullptr)
            pixman_image_unref(src);
        if (dest != nullptr)
            pixman_image_unref(dest);
    }
};

Pixman MakePixman(const Scene& s, const std::vector<uint32_t>& background)
{
    Pixman p;
    p.destBits = background;  // opaque: straight and premultiplied agree
    p.dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kFrameW, kFrameH, p.destBits.data(), kFrameW * 4);
    if (IsFill(s.op)) {
        pixman_color_t c = PixmanColor(s.op == Op::FillOpaque ? kOpaqueFill : kTranslucentFill);
        p.src = pixman_image_create_solid_fill(&c);
        return p;
    }
    p.srcBits = Premultiply(s.source);
    p.src = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.srcW, s.srcH, p.srcBits.data(), s.srcW * 4);

    // pixman samples at pixel centres, (i + 0.5); our copies sample pixel i
    // at coordinate i. Each transform below maps a destination point,
    // relative to the draw's position, to the source point ours samples.
    if (s.op == Op::Rotated) {
        float af = static_cast<float>(s.angle);
        double c = std::cos(af), sn = std::sin(af);
        double cx = s.srcW / 2.0, cy = s.srcH / 2.0;
        // T(P) = centre + 0.5 + R * (P - 0.5 - centre), R = [c -s; s c].
        double ox = 0.5 + cx, oy = 0.5 + cy;
        SetTransform(p.src, c, -sn, ox - c * ox + sn * oy, sn, c, oy - sn * ox - c * oy);
        pixman_image_set_filter(p.src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(p.src, PIXMAN_REPEAT_NONE);
        p.boxGrow = RotatedMargin(s);
        p.srcOffset = -p.boxGrow;
    } else if (s.op == Op::StretchFast) {
        // Ours takes source pixel trunc(i * srcW / drawW); pixman's nearest
        // takes floor(T(i + 0.5) - epsilon), which a plain scale matches.
        SetTransform(p.src, static_cast<double>(s.srcW) / s.drawW, 0, 0, 0, static_cast<double>(s.srcH) / s.drawH,
                     0);
        pixman_image_set_filter(p.src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(p.src, PIXMAN_REPEAT_NONE);
    } else if (s.op == Op::StretchFiltered) {
        // Ours enlarges with the end pixels on the end pixels: sample
        // i * (srcW - 1) / (drawW - 1); T(P) = g * (P - 0.5) + 0.5.
        double gx = (s.srcW - 1.0) / (s.drawW - 1.0), gy = (s.srcH - 1.0) / (s.drawH - 1.0);
        SetTransform(p.src, gx, 0, 0.5 - 0.5 * gx, 0, gy, 0.5 - 0.5 * gy);
        pixman_image_set_filter(p.src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(p.src, PIXMAN_REPEAT_PAD);
    }
    return p;
}

void DrawPixman(const Scene& s, Pixman& p)
{
    pixman_op_t op = s.op == Op::BltAdditive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
    int g = p.boxGrow;
    for (auto [x, y] : s.places) {
        if (IsFill(s.op)) {
            pixman_image_composite32(op, p.src, nullptr, p.dest, 0, 0, 0, 0, x, y, s.drawW, s.drawH);
        } else {
            int bx = x - g, by = y - g;
            int bw = s.drawW + 2 * g, bh = s.drawH + 2 * g;
            pixman_image_composite32(op, p.src, nullptr, p.dest, p.srcOffset, p.srcOffset, 0, 0, bx, by, bw, bh);
        }
    }
}

// --- the picture check ---------------------------------------------------------------

bool Compared(const Scene& s, int X, int Y)
{
    if (s.op != Op::Rotated)
        return true;
    for (auto [px, py] : s.places) {
        double u, v;
        RotatedSample(s, X, Y, px, py, u, v);
        if (u >= 1.0 && v >= 1.0 && u <= s.srcW - 2.0 && v <= s.srcH - 2.0)
            return true;
    }
    return false;
}

CheckResult Check(const Scene& s, const std::vector<uint32_t>& background)
{
    Ours o = MakeOurs(s, background);
    Pixman p = MakePixman(s, background);
    DrawOurs(s, o);
    DrawPixman(s, p);
    const uint32_t* ours = o.dest->GetBits();
    CheckResult r;
    for (int Y = 0; Y < kFrameH; ++Y)
        for (int X = 0; X < kFrameW; ++X) {
            size_t i = static_cast<size_t>(Y) * kFrameW + X;
            if (ours[i] == p.destBits[i] && s.op != Op::Rotated) {
                ++r.compared;
                continue;
            }
            if (!Compared(s, X, Y))
                continue;
            ++r.compared;
            uint32_t a = ours[i], b = Unpremultiply(p.destBits[i]);
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                 static_cast<int>((b >> shift) & 0xFF)));
            r.maxDiff = std::max(r.maxDiff, worst);
            if (worst > s.tolerance)
                ++r.over;
        }
    r.ok = r.over == 0 && r.compared > 0;
    return r;
}

// --- the benchmarks --------------------------------------------------------------------

void RunOurs(benchmark::State& state, const Scene* s, const std::vector<uint32_t>* background)
{
    RunSide(state, *s, MakeOurs(*s, *background), DrawOurs);
}

void RunPixman(benchmark::State& state, const Scene* s, const std::vector<uint32_t>* background)
{
    RunSide(state, *s, MakePixman(*s, *background), DrawPixman);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<uint32_t> background = Background();
    std::vector<Scene> scenes;
    for (const OpInfo& info : kOps)
        for (int size : kSizes)
            scenes.push_back(MakeScene(info.op, size));

    // The pictures first: the speeds compare only if the work is the same.
    std::printf("Picture check, ours against pixman (un-premultiplied), per-channel difference:\n");
    bool allOk = true;
    size_t k = 0;
    for (const OpInfo& info : kOps)
        for (int size : kSizes) {
            const Scene& s = scenes[k++];
            CheckResult r = Check(s, background);
            allOk = allOk && r.ok;
            std::printf("  %-16s %-8s max %3d, limit %d, %7zu pixels compared (%s): %s\n", info.name,
                        SizeName(size).c_str(), r.maxDiff, s.tolerance, r.compared, s.checkNote,
                        r.ok ? "ok" : "FAILED");
        }
    std::printf("Picture check: %s\n\n", allOk ? "all match" : "MISMATCH, the rates below do not compare");
    std::fflush(stdout);

    k = 0;
    for (const OpInfo& info : kOps)
        for (int size : kSizes) {
            const Scene* s = &scenes[k++];
            std::string suffix = std::string(info.name) + "/" + SizeName(size);
            benchmark::RegisterBenchmark(("Ours/" + suffix).c_str(), RunOurs, s, &background);
            benchmark::RegisterBenchmark(("Pixman/" + suffix).c_str(), RunPixman, s, &background);
        }

    // Short runs by default so the whole program takes seconds; a later
    // --benchmark_min_time on the command line wins.
    std::vector<char*> args(argv, argv + argc);
    static char minTime[] = "--benchmark_min_time=0.1";
    args.insert(args.begin() + 1, minTime);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-16s %-8s %12s %12s %8s  %s\n", "work", "size", "ours Mpix/s", "pixman", "ratio",
                "goal (>= 0.5 of pixman)");
    for (const OpInfo& info : kOps)
        for (int size : kSizes) {
            std::string suffix = std::string(info.name) + "/" + SizeName(size);
            auto ours = reporter.rates.find("Ours/" + suffix);
            auto theirs = reporter.rates.find("Pixman/" + suffix);
            if (ours == reporter.rates.end() || theirs == reporter.rates.end())
                continue;
            double ratio = theirs->second > 0 ? ours->second / theirs->second : 0;
            const char* goal = !info.goal ? "-" : ratio >= 0.5 ? "met" : "BELOW";
            std::printf("%-16s %-8s %12.1f %12.1f %8.2f  %s\n", info.name, SizeName(size).c_str(), ours->second,
                        theirs->second, ratio, goal);
        }
    if (!allOk)
        std::printf("\nA picture check failed.\n");
    return allOk ? 0 : 1;
}
