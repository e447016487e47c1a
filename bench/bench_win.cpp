// One frame of the win screen's fireworks at their busiest: the screen's
// update (launches, falling rockets, bursts), the particle system's step and
// its drawing into an 800 x 600 software frame. The frame is the one, of the
// first four launches from fixed generator states, with the most live
// particles; several bursts are in the air there.
//
// Beside it, pixman composes the same frame's particle draws (each particle
// picture with its transform, colour and mode as our drawing received it)
// onto a frame of the same size; the ratio of our whole frame (update
// included) to pixman's drawing is printed at the end.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/PixmanSide.h"
#include "core/Common.h"
#include "core/ZestAppBase.h"
#include "game/screens/WinMenu.h"
#include "media/Graphics.h"
#include "media/Matrix.h"
#include "media/MemoryImage.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Settings.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "world/ParticleSystem.h"
#include "world/ParticleTypes.h"
#include "world/RandomSeed.h"

namespace {

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kSeed = 7;
constexpr uint32_t kLcgState = 125423;
constexpr int kSearchFrames = 4 * 151;

// A soft round picture: white, alpha falling from the centre.
std::unique_ptr<MemoryImage> GlowPicture(int size)
{
    auto image = std::make_unique<MemoryImage>();
    image->Create(size, size);
    uint32_t* bits = image->GetBits();
    const float half = static_cast<float>(size) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float d = std::sqrt(dx * dx + dy * dy);
            const int alpha = d >= 1.0f ? 0 : static_cast<int>((1.0f - d) * 255.0f);
            bits[y * size + x] = static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu;
        }
    }
    image->OnBitsChanged();
    image->UpdateAlphaFlags();
    return image;
}

// The headless application (pictures register with it) and the particle
// looks with their pictures.
struct WinWorld {
    std::string folder;
    std::unique_ptr<Zest::ZestAppBase> app;
    std::map<std::string, std::unique_ptr<MemoryImage>> pictures;

    WinWorld()
    {
        char pattern[] = "/tmp/catgame-bench-win-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        folder = pattern;
        plat::SetCurrentDirectory(folder);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        plat::SetWindowSystem(plat::CreateHeadlessWindowSystem());
        plat::SetSettingsStore(std::make_unique<plat::MemorySettingsStore>());
        plat::SetSingleInstanceEnabled(false);
        plat::SetUserDataFolderOverride(folder + "/userdata");
        plat::SetMessageBoxQuiet(true);
        plat::SetProcessCommandLine("catgame");
        app = std::make_unique<Zest::ZestAppBase>();
        app->mWidth = kWidth;
        app->mHeight = kHeight;
        pictures["glow_spot"] = GlowPicture(32);
        pictures["fall_star"] = GlowPicture(8);
        pictures["rocket_spark"] = GlowPicture(12);
        pictures["firework_spark"] = GlowPicture(16);
        sPictures = &pictures;
        CreateParticleTypes(&Lookup);
    }
    ~WinWorld()
    {
        DeleteParticleTypes();
        pictures.clear();
        app.reset();
        plat::SetWindowSystem(nullptr);
        plat::SetSettingsStore(nullptr);
        plat::RemoveTree(folder);
    }

    static Zest::Image* Lookup(const char* key);
    // Set before the looks are made, while the world is still being built.
    static std::map<std::string, std::unique_ptr<MemoryImage>>* sPictures;
};

std::map<std::string, std::unique_ptr<MemoryImage>>* WinWorld::sPictures = nullptr;

WinWorld& World()
{
    static WinWorld world;
    return world;
}

Zest::Image* WinWorld::Lookup(const char* key)
{
    auto found = sPictures->find(key);
    return found != sPictures->end() ? found->second.get() : nullptr;
}

// The screen with the firework host's pools as a layout file gives them;
// the screen steps and draws the system as the host object would.
struct Scene {
    std::unique_ptr<Zest::CWinMenu> menu;
    cParticleSystem system;
    std::unique_ptr<MemoryImage> frame;
    std::unique_ptr<Zest::Graphics> graphics;

    Scene()
    {
        World();
        menu = std::make_unique<Zest::CWinMenu>();
        system.Init(200, 4000);
        menu->mFireworkSystem = &system;
        frame = std::make_unique<MemoryImage>();
        frame->Create(kWidth, kHeight);
        graphics = std::make_unique<Zest::Graphics>(frame.get());
        Zest::SeedRandom(kSeed);
        gRandomSeed.state = kLcgState;
    }

    void Update()
    {
        menu->Update();
        system.Update();
    }
};

int LiveParticles(const cParticleSystem& system)
{
    int n = 0;
    for (const cParticle* p = system.mHead; p != nullptr; p = p->next)
        ++n;
    return n;
}

// Bursts started in the last update: sixteen fresh spoke emitters each.
int FreshBursts(const cParticleSystem& system)
{
    int spokes = 0;
    for (int32_t i = 0; i < system.mEmitterCount; ++i) {
        const cParticleEmitter& e = system.mEmitters[i];
        spokes += e.IsActive() && e.mTypes[0] == gParticleTypes[58] && e.mClock == 10 ? 1 : 0;
    }
    return spokes / 16;
}

// Sparks of a burst live up to 900 ms.
constexpr int kBurstAirUpdates = 90;
int gBurstsInAir = 0;

// The frame number (updates run before it) with the most live particles,
// and how many bursts went off within a spark's life before it.
int BusiestFrame()
{
    static int busiest = -1;
    if (busiest >= 0)
        return busiest;
    Scene s;
    int most = -1;
    std::vector<int> bursts;
    for (int f = 0; f < kSearchFrames; ++f) {
        s.Update();
        bursts.push_back(FreshBursts(s.system));
        const int live = LiveParticles(s.system);
        if (live > most) {
            most = live;
            busiest = f + 1;
            gBurstsInAir = 0;
            for (int k = f; k >= 0 && k > f - kBurstAirUpdates; --k)
                gBurstsInAir += bursts[static_cast<size_t>(k)];
        }
    }
    return busiest;
}

std::unique_ptr<Scene> BusyScene()
{
    auto s = std::make_unique<Scene>();
    for (int f = 0; f < BusiestFrame(); ++f)
        s->Update();
    return s;
}

void BM_WinScreenFrame(benchmark::State& state)
{
    int particles = 0;
    int emitters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Scene> s = BusyScene();
        state.ResumeTiming();
        s->Update();
        s->system.Draw(*s->graphics);
        benchmark::DoNotOptimize(s->frame->GetBits());
        state.PauseTiming();
        particles = LiveParticles(s->system);
        emitters = 0;
        for (int32_t i = 0; i < s->system.mEmitterCount; ++i)
            emitters += s->system.mEmitters[i].IsActive() ? 1 : 0;
        s.reset();
        state.ResumeTiming();
    }
    state.counters["particles"] = particles;
    state.counters["emitters"] = emitters;
    state.counters["at_update"] = BusiestFrame();
    state.counters["bursts"] = gBurstsInAir;
}
BENCHMARK(BM_WinScreenFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_WinScreenDrawOnly(benchmark::State& state)
{
    std::unique_ptr<Scene> s = BusyScene();
    s->Update();
    for (auto _ : state) {
        s->system.Draw(*s->graphics);
        benchmark::DoNotOptimize(s->frame->GetBits());
    }
    state.counters["particles"] = LiveParticles(s->system);
}
BENCHMARK(BM_WinScreenDrawOnly)->Unit(benchmark::kMicrosecond);

// --- pixman composing the same frame ------------------------------------------------------

struct DrawCall {
    Zest::Image* source = nullptr;
    Rect src;
    Color color;
    int mode = 0;
    float x = 0;
    float y = 0;
    Zest::Matrix3 matrix;
    bool transformed = false;
};

// Keeps the particle draws the system makes (every win-screen look is drawn
// through a transform; a plain copy is kept as one without).
class DrawRecorder : public Zest::Image {
public:
    DrawRecorder()
    {
        mWidth = kWidth;
        mHeight = kHeight;
    }
    void BltF(Zest::Image* src, float x, float y, const Rect& s, const Rect&, const Color& color,
              Zest::DrawMode mode) override
    {
        DrawCall c;
        c.source = src;
        c.src = s;
        c.color = color;
        c.mode = mode;
        c.x = x;
        c.y = y;
        calls.push_back(c);
    }
    void BltTransformed(Zest::Image* src, float x, float y, const Zest::Matrix3& m, const Rect&, const Color& color,
                        Zest::DrawMode mode, const Rect& s, bool) override
    {
        DrawCall c;
        c.source = src;
        c.src = s;
        c.color = color;
        c.mode = mode;
        c.x = x;
        c.y = y;
        c.matrix = m;
        c.transformed = true;
        calls.push_back(c);
    }
    std::vector<DrawCall> calls;
};

struct PixmanFrame {
    std::vector<DrawCall> calls;
    std::vector<uint32_t> frameBits;
    pixman_image_t* frame = nullptr;
    std::map<Zest::Image*, std::pair<std::vector<uint32_t>, pixman_image_t*>> sources;

    ~PixmanFrame()
    {
        for (auto& [image, entry] : sources)
            pixman_image_unref(entry.second);
        if (frame != nullptr)
            pixman_image_unref(frame);
    }

    pixman_image_t* Source(Zest::Image* image)
    {
        auto found = sources.find(image);
        if (found != sources.end())
            return found->second.second;
        auto* memory = dynamic_cast<MemoryImage*>(image);
        const int w = image->GetWidth();
        const int h = image->GetHeight();
        std::vector<uint32_t> bits(static_cast<size_t>(w) * h, 0xFF808080u);
        if (memory != nullptr)
            bits.assign(memory->GetBits(), memory->GetBits() + static_cast<size_t>(w) * h);
        auto& entry = sources[image];
        entry.first = pixside::Premultiply(bits);
        entry.second = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, entry.first.data(), w * 4);
        return entry.second;
    }
};

void Replay(PixmanFrame& p)
{
    for (const DrawCall& c : p.calls) {
        const pixman_op_t op = c.mode == 1 ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
        pixman_image_t* src = p.Source(c.source);
        pixman_image_t* mask = nullptr;
        if (c.color.mRed != 255 || c.color.mGreen != 255 || c.color.mBlue != 255 || c.color.mAlpha != 255) {
            const pixman_color_t colour = pixside::PixmanColor(c.color);
            mask = pixman_image_create_solid_fill(&colour);
        }
        if (!c.transformed) {
            pixman_image_composite32(op, src, mask, p.frame, c.src.mX, c.src.mY, 0, 0, static_cast<int>(c.x),
                                     static_cast<int>(c.y), c.src.mWidth, c.src.mHeight);
        } else {
            // The frame-to-source map of the picture turned and scaled about
            // its centre, and the box its corners reach on the frame.
            const Zest::Matrix3& m = c.matrix;
            const double det = m.m[0] * m.m[4] - m.m[1] * m.m[3];
            const double inv = std::fabs(det) > 1e-9 ? 1.0 / det : 0.0;
            const double a = m.m[4] * inv;
            const double b = -m.m[1] * inv;
            const double d = -m.m[3] * inv;
            const double e = m.m[0] * inv;
            const double ox = c.x + m.m[2];
            const double oy = c.y + m.m[5];
            const double tx = c.src.mX + c.src.mWidth / 2.0 - (a * ox + b * oy);
            const double ty = c.src.mY + c.src.mHeight / 2.0 - (d * ox + e * oy);
            pixside::SetTransform(src, a, b, tx, d, e, ty);
            pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
            const double det2 = a * e - b * d;
            const double inv2 = std::fabs(det2) > 1e-9 ? 1.0 / det2 : 0.0;
            double minX = 1e9;
            double minY = 1e9;
            double maxX = -1e9;
            double maxY = -1e9;
            for (int corner = 0; corner < 4; ++corner) {
                const double qx = c.src.mX + ((corner & 1) != 0 ? c.src.mWidth : 0) - tx;
                const double qy = c.src.mY + ((corner & 2) != 0 ? c.src.mHeight : 0) - ty;
                const double fx = (e * qx - b * qy) * inv2;
                const double fy = (-d * qx + a * qy) * inv2;
                minX = std::min(minX, fx);
                minY = std::min(minY, fy);
                maxX = std::max(maxX, fx);
                maxY = std::max(maxY, fy);
            }
            const int left = static_cast<int>(std::floor(minX));
            const int top = static_cast<int>(std::floor(minY));
            pixman_image_composite32(op, src, mask, p.frame, left, top, 0, 0, left, top,
                                     static_cast<int>(std::ceil(maxX)) - left, static_cast<int>(std::ceil(maxY)) - top);
            pixman_image_set_transform(src, nullptr);
        }
        if (mask != nullptr)
            pixman_image_unref(mask);
    }
}

void BM_PixmanComposesTheSameFrame(benchmark::State& state)
{
    std::unique_ptr<Scene> s = BusyScene();
    s->Update();
    DrawRecorder recorder;
    Zest::Graphics g(&recorder);
    s->system.Draw(g);

    PixmanFrame p;
    p.calls = recorder.calls;
    p.frameBits.assign(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
    p.frame = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, p.frameBits.data(), kWidth * 4);
    Replay(p);
    for (auto _ : state) {
        Replay(p);
        benchmark::DoNotOptimize(p.frameBits.data());
    }
    state.counters["draws"] = static_cast<double>(p.calls.size());
}
BENCHMARK(BM_PixmanComposesTheSameFrame)->Unit(benchmark::kMicrosecond);

class FrameReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred)
                perFrame[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perFrame;  // microseconds
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto at = [&](const std::string& prefix) {
        for (const auto& [name, time] : reporter.perFrame) {
            if (name.rfind(prefix, 0) == 0)
                return time;
        }
        return -1.0;
    };
    const double frame = at("BM_WinScreenFrame");
    const double draw = at("BM_WinScreenDrawOnly");
    const double pixman = at("BM_PixmanComposesTheSameFrame");
    if (frame > 0) {
        std::printf("\none win-screen frame at its busiest: %.1f us = %.1f %% of the 10 ms step\n", frame,
                    frame / 10000.0 * 100.0);
        if (pixman > 0)
            std::printf("  pixman composing the same draws: %.1f us; our whole frame / pixman's draws = %.2f, "
                        "our draw / pixman's = %.2f\n",
                        pixman, frame / pixman, draw > 0 ? draw / pixman : 0.0);
        // Goal: the whole frame, update included, within 1.5 times pixman's
        // drawing of the same particles.
        if (pixman > 0)
            std::printf("  goal: whole frame / pixman <= 1.5: %s\n", frame / pixman <= 1.5 ? "met" : "not met");
    }
    return 0;
}
