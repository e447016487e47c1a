// The full-screen present of the software device on the common wide screens
// (1920 x 1080 and 2560 x 1440): the game's 800 x 600 frame shown pillar-
// boxed in an SDL window's own pixels. Measured:
// - Ours/FullScreen: what a full-screen frame of the 3-D mode costs after it
//   is drawn: the frame stretched onto the desktop-sized back buffer in
//   memory, the flip's copy to the front, and the present of that into the
//   window (a copy, the sizes agree);
// - Ours/Scaled: the present scaling the frame itself straight into the
//   window, as it does for a display mode smaller than the screen;
// - SDL: SDL's own scaled blit (SDL_BlitScaled) of the frame into the
//   window's pixels, and the window's update;
// - Pixman: pixman's nearest-filter scaled composite of the frame onto a
//   screen-sized image.
// Each is one frame per iteration; the rates are frames per second, and the
// table at the end gives ours beside the libraries'. SDL runs on its dummy
// video driver, whose window pixels are plain memory: the X server's copy
// of a real window is not in these figures, and GL has no context there, so
// the GL device's present (a texture drawn by the card) is not measured.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface/Surface.h"
#include "platform/surface/Presenter.h"
#include "platform/sdl/SdlPresenter.h"

namespace {

constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;

struct Screen {
    const char* name;
    int width;
    int height;
};
const Screen kScreens[] = {{"1920x1080", 1920, 1080}, {"2560x1440", 2560, 1440}};

uint32_t FramePixel(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ (static_cast<uint32_t>(y) + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    return h & 0x00FFFFFFu;
}

plat::RectI PillarBox(const Screen& screen)
{
    const plat::PictureRect r = plat::LetterboxRect(screen.width, screen.height, kFrameWidth, kFrameHeight);
    return plat::RectI{r.x, r.y, r.x + r.width, r.y + r.height};
}

// The software device's surfaces: the frame, and a back and a front buffer
// of the screen's size.
struct MemorySide {
    std::shared_ptr<plat::SurfaceDevice> device;
    std::shared_ptr<plat::Surface> frame, back, front;

    std::shared_ptr<plat::Surface> Make(int width, int height)
    {
        plat::SurfaceDesc desc;
        desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_ | plat::DDSD_PIXELFORMAT_;
        desc.caps = plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_SYSTEMMEMORY_;
        desc.width = width;
        desc.height = height;
        desc.pixelFormat = plat::kFormatX8R8G8B8;
        std::shared_ptr<plat::Surface> surface;
        device->CreateSurface(desc, surface);
        return surface;
    }

    bool Init(const Screen& screen)
    {
        static std::unique_ptr<plat::SurfaceLibrary> library = plat::CreateHeadlessSurfaceLibrary();
        if (library->CreateDeviceEx(device) < 0 || device->SetCooperativeLevel(nullptr, plat::DDSCL_NORMAL_) < 0)
            return false;
        frame = Make(kFrameWidth, kFrameHeight);
        back = Make(screen.width, screen.height);
        front = Make(screen.width, screen.height);
        if (!frame || !back || !front)
            return false;
        plat::SurfaceDesc locked;
        if (frame->Lock(nullptr, locked, plat::DDLOCK_WAIT_) < 0)
            return false;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                const uint32_t v = FramePixel(x, y);
                std::memcpy(static_cast<uint8_t*>(locked.surface) + y * locked.pitch + x * 4, &v, 4);
            }
        frame->Unlock(nullptr);
        return true;
    }
};

struct WindowSide {
    SDL_Window* window = nullptr;
    std::unique_ptr<plat::Presenter> presenter;

    bool Init(const Screen& screen)
    {
        window = SDL_CreateWindow("present", 0, 0, screen.width, screen.height, SDL_WINDOW_HIDDEN);
        if (window == nullptr)
            return false;
        presenter = plat::CreateSdlPresenter(window);
        return presenter != nullptr;
    }
    ~WindowSide()
    {
        presenter.reset();
        if (window != nullptr)
            SDL_DestroyWindow(window);
    }
};

void Present(plat::Presenter& presenter, plat::Surface& surface)
{
    plat::SurfaceDesc locked;
    if (surface.Lock(nullptr, locked, plat::DDLOCK_WAIT_ | plat::DDLOCK_READONLY_) < 0)
        return;
    presenter.Present(static_cast<const uint8_t*>(locked.surface), locked.pitch, locked.width, locked.height,
                      locked.pixelFormat);
    surface.Unlock(nullptr);
}

void RunFullScreen(benchmark::State& state, const Screen* screen)
{
    MemorySide memory;
    WindowSide window;
    if (!memory.Init(*screen) || !window.Init(*screen)) {
        state.SkipWithError("no surfaces or window");
        return;
    }
    plat::RectI to = PillarBox(*screen);
    for (auto _ : state) {
        memory.back->Blt(&to, memory.frame.get(), nullptr, plat::DDBLT_WAIT_, nullptr);
        memory.front->Blt(nullptr, memory.back.get(), nullptr, plat::DDBLT_WAIT_, nullptr);
        Present(*window.presenter, *memory.front);
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RunScaled(benchmark::State& state, const Screen* screen)
{
    MemorySide memory;
    WindowSide window;
    if (!memory.Init(*screen) || !window.Init(*screen)) {
        state.SkipWithError("no surfaces or window");
        return;
    }
    for (auto _ : state)
        Present(*window.presenter, *memory.frame);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RunSdl(benchmark::State& state, const Screen* screen)
{
    SDL_Window* window = SDL_CreateWindow("sdl", 0, 0, screen->width, screen->height, SDL_WINDOW_HIDDEN);
    SDL_Surface* target = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32, SDL_PIXELFORMAT_RGB888);
    if (target == nullptr || frame == nullptr) {
        state.SkipWithError("no SDL window surface");
    } else {
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                const uint32_t v = FramePixel(x, y);
                std::memcpy(static_cast<uint8_t*>(frame->pixels) + y * frame->pitch + x * 4, &v, 4);
            }
        SDL_FillRect(target, nullptr, 0);
        const plat::RectI r = PillarBox(*screen);
        for (auto _ : state) {
            SDL_Rect to{r.left, r.top, r.right - r.left, r.bottom - r.top};
            SDL_BlitScaled(frame, nullptr, target, &to);
            SDL_UpdateWindowSurface(window);
        }
        state.counters["frames"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    if (frame != nullptr)
        SDL_FreeSurface(frame);
    if (window != nullptr)
        SDL_DestroyWindow(window);
}

void RunPixman(benchmark::State& state, const Screen* screen)
{
    std::vector<uint32_t> framePixels(static_cast<size_t>(kFrameWidth) * kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            framePixels[static_cast<size_t>(y) * kFrameWidth + x] = FramePixel(x, y);
    std::vector<uint32_t> screenPixels(static_cast<size_t>(screen->width) * screen->height, 0);
    pixman_image_t* source =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kFrameWidth, kFrameHeight, framePixels.data(), kFrameWidth * 4);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, screen->width, screen->height,
                                                      screenPixels.data(), screen->width * 4);
    const plat::RectI r = PillarBox(*screen);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(kFrameWidth) / (r.right - r.left)),
                                pixman_double_to_fixed(static_cast<double>(kFrameHeight) / (r.bottom - r.top)));
    pixman_image_set_transform(source, &transform);
    pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    pixman_image_unref(source);
    pixman_image_unref(target);
}

class FrameRates : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("frames");
            if (it != run.counters.end() && !run.error_occurred &&
                (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median"))
                rates[run.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    for (const Screen& screen : kScreens) {
        const std::string name = screen.name;
        benchmark::RegisterBenchmark(("Ours/FullScreen/" + name).c_str(), RunFullScreen, &screen)->UseRealTime();
        benchmark::RegisterBenchmark(("Ours/Scaled/" + name).c_str(), RunScaled, &screen)->UseRealTime();
        benchmark::RegisterBenchmark(("SDL/" + name).c_str(), RunSdl, &screen)->UseRealTime();
        benchmark::RegisterBenchmark(("Pixman/" + name).c_str(), RunPixman, &screen)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FrameRates reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    SDL_Quit();

    std::printf("\n%-10s %14s %14s %10s %10s %12s %12s %14s\n", "screen", "ours full fps", "ours scaled", "SDL",
                "pixman", "full/SDL", "scaled/SDL", "scaled/pixman");
    for (const Screen& screen : kScreens) {
        const std::string name = screen.name;
        const double full = reporter.rates["Ours/FullScreen/" + name];
        const double scaled = reporter.rates["Ours/Scaled/" + name];
        const double sdl = reporter.rates["SDL/" + name];
        const double pixman = reporter.rates["Pixman/" + name];
        std::printf("%-10s %14.0f %14.0f %10.0f %10.0f %12.2f %12.2f %14.2f\n", screen.name, full, scaled, sdl, pixman,
                    sdl > 0 ? full / sdl : 0.0, sdl > 0 ? scaled / sdl : 0.0, pixman > 0 ? scaled / pixman : 0.0);
    }
    return 0;
}
