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

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHeadless.h"
#include "bench/FrameReplay.h"
#include "bench/FrameReport.h"
#include "bench/PixmanSide.h"
#include "base/Random.h"
#include "core/app/ZestAppBase.h"
#include "game/screens/WinMenu.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/files/Settings.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"
#include "world/RandomSeed.h"

namespace {

using Zest::MemoryImage;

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
        folder = benchheadless::StartHeadlessPlatform("win");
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

void BM_PixmanComposesTheSameFrame(benchmark::State& state)
{
    std::unique_ptr<Scene> s = BusyScene();
    s->Update();
    framereplay::DrawRecorder recorder(kWidth, kHeight);
    Zest::Graphics g(&recorder);
    s->system.Draw(g);

    framereplay::PixmanFrame p(recorder.calls, kWidth, kHeight);
    framereplay::TimeReplay(state, p);
}
BENCHMARK(BM_PixmanComposesTheSameFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    framereplay::FrameReporter reporter;
    if (!framereplay::RunBenchmarks(argc, argv, reporter))
        return 1;

    const double frame = reporter.At("BM_WinScreenFrame");
    const double draw = reporter.At("BM_WinScreenDrawOnly");
    const double pixman = reporter.At("BM_PixmanComposesTheSameFrame");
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
