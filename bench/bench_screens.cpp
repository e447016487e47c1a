// What the player waits for between the screens of the game:
//
// - Start-up to the loading screen's offer to continue: the game's
//   application built from its layout file, its Init (players, music,
//   fade, the fonts of the group "Loading"), and the loading thread
//   through the group "Game" of 135 sounds and 200 pictures and the
//   game's tables, until the resource-loading screen offers to continue
//   (test mode, so it is the first screen). The frame loop's sleeps skip
//   ahead but for the main thread's beside the loading thread, which rest
//   for real as in the game (bench/StartClock.h): what is measured is the
//   work and the loading, not the pacing. Beside it, SDL loads the same
//   data: SDL_LoadWAV of the same wave files and SDL_LoadBMP of the same
//   pictures (as BMP, the format SDL reads without add-ons), each
//   converted to the screen's pixel format. SDL has no font loader of its
//   own, so the eight system fonts are on our side only.
// - One change of screen: a menu of a hundred objects (a background, 59
//   sprites, 20 texts, 20 buttons) built from its item, sized to the
//   window and drawn once into an 800 x 600 frame. Beside it, SDL blends
//   the same hundred pictures at the same places into a frame of the same
//   size.
// - The same start-up on the sample data tree the build writes (a copy of
//   its "gamedata" folder, no test mode, so the splash comes first): its
//   fonts, sounds, music and pictures, until the loading screen offers to
//   continue, with the fades before it. Beside it, the public libraries do
//   the same work: SDL reads every file of the tree once and decodes its
//   waves and TGA pictures, libpng and libjpeg its PNG and JPEG pictures,
//   pixman composes the frames the start drew (from its 3-D device's
//   recorded calls) and SDL copies each presented one into a window-sized
//   surface (bench/SampleTreeBench.h).
//
// The goals, each with its reason, stand in the table at the end.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHeadless.h"
#include "bench/SampleTreeBench.h"
#include "bench/StartClock.h"
#include "core/app/ZestAppBase.h"
#include "game/dialogs/BaseMenu.h"
#include "game/screens/GameApp.h"
#include "game/screens/Music.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/files/Settings.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "tools/ImageFixtures.h"
#include "tools/IniWriter.h"
#include "tools/LytWriter.h"
#include "tools/SoundWriter.h"
#include "world/ResourceIds.h"
#include "world/WorldGlobals.h"

namespace {

using lyttools::Object;
using lyttools::Properties;
using lyttools::Record;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kGamePictures = 200;
constexpr int kMenuPictures = 12;

Properties Rect(int x, int y, int width, int height)
{
    return {{"_intX", std::to_string(x)},
            {"_intY", std::to_string(y)},
            {"_intWidth", std::to_string(width)},
            {"_intHeight", std::to_string(height)}};
}

Properties With(Properties base, const Properties& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!fixtures::WriteGameFile(path, bytes))
        std::abort();
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;  // rows top first
};

Picture MakePicture(int width, int height, int seed)
{
    Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.bgr.push_back(static_cast<uint8_t>(x * 3 + seed));
            p.bgr.push_back(static_cast<uint8_t>(y * 5 + seed * 7));
            p.bgr.push_back(static_cast<uint8_t>((x ^ y) + seed * 13));
        }
    }
    return p;
}

void WriteTga(const std::string& path, const Picture& p)
{
    fixtures::TgaLayout tga;
    tga.width = static_cast<uint16_t>(p.width);
    tga.height = static_cast<uint16_t>(p.height);
    tga.descriptor = 0x20;  // rows top first
    tga.pixels = p.bgr;
    Write(path, fixtures::MakeTga(tga));
}

// The same pixels as a 24-bit BMP, for SDL.
void WriteBmp(const std::string& path, const Picture& p)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 24, SDL_PIXELFORMAT_BGR24);
    if (surface == nullptr)
        std::abort();
    for (int y = 0; y < p.height; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, &p.bgr[static_cast<size_t>(y) * p.width * 3],
                    static_cast<size_t>(p.width) * 3);
    if (SDL_SaveBMP(surface, path.c_str()) != 0)
        std::abort();
    SDL_FreeSurface(surface);
}

std::string Sound(int id)
{
    return "data/sounds/s" + std::to_string(id);
}

std::string GamePicture(int i)
{
    return "data/images/g" + std::to_string(i);
}

std::string MenuPicture(int i)
{
    return "data/menu/m" + std::to_string(i % kMenuPictures);
}

// A hundred objects: a background, and 33 rows of sprite, text, button
// (the last row a sprite only... counted to make exactly a hundred).
Record HundredObjectMenu()
{
    std::vector<Record> children;
    children.push_back(Object("back", 3, 0, With(Rect(0, 0, kWidth, kHeight), {{"_keyImg", "menu_back"}})));
    int sprites = 0;
    int texts = 0;
    int buttons = 0;
    for (int i = 0; static_cast<int>(children.size()) < 99; ++i) {
        const int x = (i % 10) * 78 + 8;
        const int y = (i / 10) * 70 + 20;
        if (sprites < 59) {
            children.push_back(
                Object("spr" + std::to_string(i), 3, 0, With(Rect(x, y, 64, 32), {{"_keyImg", "m" + std::to_string(i % kMenuPictures)}})));
            ++sprites;
        }
        if (texts < 20 && i % 3 == 0) {
            children.push_back(Object("txt" + std::to_string(i), 4, 0, With(Rect(x, y + 34, 64, 14), {{"_keyText", "hello"}})));
            ++texts;
        }
        if (buttons < 20 && i % 3 == 1) {
            children.push_back(
                Object("btn" + std::to_string(i), 5, 0, With(Rect(x, y + 34, 64, 32), {{"_keyImg", "m" + std::to_string((i + 5) % kMenuPictures)}})));
            ++buttons;
        }
    }
    return Object("root", 1, 0, Rect(0, 0, kWidth, kHeight), children);
}

lyttools::Layout GameLayout()
{
    lyttools::Layout layout;
    layout.items.push_back({"Trellis", Object("sMain", 0, 0,
                                              {{"_intXResolution", std::to_string(kWidth)},
                                               {"_intYResolution", std::to_string(kHeight)},
                                               {"_strNameGame", "CatGameBench"},
                                               {"_strVersion", "1.0"},
                                               {"_strCompany", "Cats"}})});
    const Properties full = Rect(0, 0, kWidth, kHeight);
    layout.items.push_back({"mnSplash", Object("root", 1, 0, full)});
    layout.items.push_back(
        {"mnLoading", Object("root", 1, 0, full,
                             {Object("back", 3, 0, With(full, {{"_keyImg", "menu_back"}})),
                              Object("loadingBar", 3, 1, Rect(100, 500, 600, 20)),
                              Object("btnClickHere", 5, 0, Rect(300, 540, 200, 40)),
                              Object("txtLoading", 4, 0, Rect(300, 540, 200, 40))})});
    layout.items.push_back({"mnMenu100", HundredObjectMenu()});
    layout.resources.push_back({{"key", "menu_back"}, {"path", "data\\menu\\back.tga"}, {"preload", "1"}});
    for (int i = 0; i < kMenuPictures; ++i)
        layout.resources.push_back({{"key", "m" + std::to_string(i)}, {"path", MenuPicture(i) + ".tga"}, {"preload", "1"}});
    layout.texts.push_back({{"key", "hello"}, {"text", "Hello"}});
    return layout;
}

// A folder with the game's data and the same data for SDL, a headless
// window system, settings in memory and a clock that skips sleeps.
struct ScreensWorld {
    std::string folder;
    benchclock::StartClock clock{1000};
    std::vector<Picture> gamePictures;
    std::vector<Picture> menuPictures;
    Picture back;

    ScreensWorld()
    {
        folder = benchheadless::StartHeadlessPlatform("screens");
        plat::SetClock(&clock);
        if (SDL_Init(0) != 0)
            std::abort();

        std::vector<uint8_t> bytes;
        if (!lyttools::WriteLyt(GameLayout(), bytes))
            std::abort();
        Write("data\\resources.lyt", bytes);
        Write("test.map", {0});

        back = MakePicture(kWidth, kHeight, 0);
        WriteTga("data/menu/back.tga", back);
        WriteBmp("data/menu/back.bmp", back);
        for (int i = 0; i < kMenuPictures; ++i) {
            menuPictures.push_back(MakePicture(64, 32, i + 1));
            WriteTga(MenuPicture(i) + ".tga", menuPictures.back());
            WriteBmp(MenuPicture(i) + ".bmp", menuPictures.back());
        }

        std::string xml = "<ResourceManifest>\n<Resources id=\"Loading\">\n";
        for (ResourceId id = 0; id < kFirstSoundResource; ++id)
            xml += std::string("<Font id=\"") + ResourceName(id) + "\" path=\"!sys:Arial\" size=\"12\"/>\n";
        xml += "</Resources>\n<Resources id=\"Game\">\n";
        std::vector<int16_t> samples(4410);  // a tenth of a second
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
        const std::vector<uint8_t> wav = soundtools::BuildWav(1, 44100, 16, soundtools::Pcm16(samples));
        for (ResourceId id = kFirstSoundResource; id < RESOURCE_ID_COUNT; ++id) {
            Write(Sound(id) + ".wav", wav);
            xml += std::string("<Sound id=\"") + ResourceName(id) + "\" path=\"" + Sound(id) + "\"/>\n";
        }
        for (int i = 0; i < kGamePictures; ++i) {
            gamePictures.push_back(MakePicture(48, 48, i));
            WriteTga(GamePicture(i) + ".tga", gamePictures.back());
            WriteBmp(GamePicture(i) + ".bmp", gamePictures.back());
            xml += "<Image id=\"IMAGE_G" + std::to_string(i) + "\" path=\"" + GamePicture(i) + "\"/>\n";
        }
        xml += "</Resources>\n</ResourceManifest>\n";
        Write("data/data.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
        plat::ClearResolverCache();
        Zest::RegisterGameScreens();
    }
    ~ScreensWorld()
    {
        SDL_Quit();
        plat::SetClock(nullptr);
        plat::SetWindowSystem(nullptr);
        plat::SetSettingsStore(nullptr);
        plat::RemoveTree(folder);
    }
};

ScreensWorld& World()
{
    static ScreensWorld world;
    return world;
}

void ResetGame()
{
    Zest::ResetGameAppGlobals();
    ResetLytGlobals();
    ResetProfileGlobals();
    ResetWorldGlobals();
    plat::DeleteFile("profile.dat");
    plat::ClearResolverCache();
}

void BM_StartUpToTheOfferToContinue(benchmark::State& state)
{
    ScreensWorld& world = World();
    int32_t frames = 0;
    for (auto _ : state) {
        ResetGame();
        auto app = std::make_unique<Zest::GameApp>();
        app->mProgramFolder = world.folder;
        app->mAutoStartLoadingThread = false;
        app->Init();
        app->mInMainLoop = true;
        app->StartLoadingThread();
        while (Zest::gLoadingState.load() != 2) {
            if (!app->RunLoopStep(nullptr))
                std::abort();
        }
        state.PauseTiming();
        frames = app->mDrawCount;
        app.reset();
        state.ResumeTiming();
    }
    ResetGame();
    state.counters["frames"] = frames;
}
BENCHMARK(BM_StartUpToTheOfferToContinue)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SdlLoadsTheSameData(benchmark::State& state)
{
    World();
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    for (auto _ : state) {
        std::vector<SDL_Surface*> surfaces;
        std::vector<uint8_t*> sounds;
        for (ResourceId id = kFirstSoundResource; id < RESOURCE_ID_COUNT; ++id) {
            SDL_AudioSpec spec;
            uint8_t* buffer = nullptr;
            uint32_t length = 0;
            if (SDL_LoadWAV((Sound(id) + ".wav").c_str(), &spec, &buffer, &length) == nullptr)
                std::abort();
            sounds.push_back(buffer);
        }
        auto load = [&](const std::string& path) {
            SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
            if (loaded == nullptr)
                std::abort();
            surfaces.push_back(SDL_ConvertSurface(loaded, format, 0));
            SDL_FreeSurface(loaded);
        };
        load("data/menu/back.bmp");
        for (int i = 0; i < kMenuPictures; ++i)
            load(MenuPicture(i) + ".bmp");
        for (int i = 0; i < kGamePictures; ++i)
            load(GamePicture(i) + ".bmp");
        state.PauseTiming();
        for (SDL_Surface* surface : surfaces)
            SDL_FreeSurface(surface);
        for (uint8_t* buffer : sounds)
            SDL_FreeWAV(buffer);
        state.ResumeTiming();
    }
    SDL_FreeFormat(format);
}
BENCHMARK(BM_SdlLoadsTheSameData)->Unit(benchmark::kMillisecond);

// A copy of the sample tree in a folder of its own; the benchmarks on it
// work there and go back to the screens' folder after.
struct TreeWorld {
    std::string folder;
    TreeWorld()
    {
        World();
        folder = "/tmp/catgame-bench-screens-tree-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        sampletreebench::CopyTree(folder);
    }
    ~TreeWorld() { plat::RemoveTree(folder); }
};

TreeWorld& Tree()
{
    static TreeWorld tree;
    return tree;
}

void BM_StartUpToTheOfferToContinueOnTheSampleTree(benchmark::State& state)
{
    ScreensWorld& world = World();
    TreeWorld& tree = Tree();
    plat::SetCurrentDirectory(tree.folder);
    int32_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sampletreebench::ResetGame();
        state.ResumeTiming();
        auto app = sampletreebench::Boot(tree.folder);
        sampletreebench::RunToTheOffer(*app);
        state.PauseTiming();
        frames = app->mDrawCount;
        app.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    sampletreebench::ResetGame();
    plat::SetCurrentDirectory(world.folder);
    plat::ClearResolverCache();
}
BENCHMARK(BM_StartUpToTheOfferToContinueOnTheSampleTree)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LibrariesLoadAndComposeTheSampleTreeStart(benchmark::State& state)
{
    ScreensWorld& world = World();
    TreeWorld& tree = Tree();
    plat::SetCurrentDirectory(tree.folder);
    const sampletreebench::TreeFiles files = sampletreebench::ListTree(tree.folder);
    sampletreebench::RecordedStart start = sampletreebench::RecordStart(tree.folder, false, kWidth, kHeight);
    plat::SetCurrentDirectory(world.folder);
    plat::ClearResolverCache();
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    for (auto _ : state) {
        sampletreebench::LibraryLoad load;
        sampletreebench::LoadTreeWithLibraries(files, format, load);
        sampletreebench::ComposeTheSameFrames(start, window, kWidth, kHeight);
        state.PauseTiming();
        load.Free();
        state.ResumeTiming();
    }
    SDL_FreeSurface(window);
    SDL_FreeFormat(format);
    state.counters["files"] = static_cast<double>(files.all.size());
    state.counters["frames"] = start.presents;
}
BENCHMARK(BM_LibrariesLoadAndComposeTheSampleTreeStart)->Unit(benchmark::kMillisecond);

// A headless framework application of the window's size with the layout
// directory read and the menu pictures preloaded, as after start-up.
struct MenuWorld {
    std::unique_ptr<Zest::ZestAppBase> app;
    MenuWorld()
    {
        World();
        ResetGame();
        app = std::make_unique<Zest::ZestAppBase>();
        app->mWidth = kWidth;
        app->mHeight = kHeight;
        if (!LoadLytDirectory())
            std::abort();
        PreloadLytImages();
    }
    ~MenuWorld()
    {
        ResetLytGlobals();
        app.reset();
    }
};

void BM_ChangeOfScreenToAHundredObjectMenu(benchmark::State& state)
{
    MenuWorld world;
    Zest::MemoryImage screen;
    screen.Create(kWidth, kHeight);
    Zest::Graphics g(&screen);
    size_t objects = 0;
    for (auto _ : state) {
        auto menu = std::make_unique<Zest::CBaseMenu>("mnMenu100");
        menu->Resize(0, 0, kWidth, kHeight);
        menu->Draw(&g);
        objects = menu->mObjects.size();
        benchmark::DoNotOptimize(screen.GetBits());
    }
    if (objects != 101)  // the root and its hundred
        std::abort();
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_ChangeOfScreenToAHundredObjectMenu)->Unit(benchmark::kMicrosecond);

void BM_SdlBlitsTheSameHundredPictures(benchmark::State& state)
{
    ScreensWorld& world = World();
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    auto surfaceOf = [](const Picture& p) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 24, SDL_PIXELFORMAT_BGR24);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &p.bgr[static_cast<size_t>(y) * p.width * 3],
                        static_cast<size_t>(p.width) * 3);
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        // Blended by its alpha, as the menu draws every picture.
        SDL_SetSurfaceBlendMode(converted, SDL_BLENDMODE_BLEND);
        return converted;
    };
    SDL_Surface* back = surfaceOf(world.back);
    std::vector<SDL_Surface*> pictures;
    for (const Picture& p : world.menuPictures)
        pictures.push_back(surfaceOf(p));
    // The places of the menu's 59 sprites and 20 buttons.
    std::vector<std::pair<int, SDL_Rect>> blits;
    int sprites = 0;
    int buttons = 0;
    for (int i = 0; sprites < 59 || buttons < 20; ++i) {
        const int x = (i % 10) * 78 + 8;
        const int y = (i / 10) * 70 + 20;
        if (sprites < 59) {
            blits.push_back({i % kMenuPictures, SDL_Rect{x, y, 64, 32}});
            ++sprites;
        }
        if (buttons < 20 && i % 3 == 1) {
            blits.push_back({(i + 5) % kMenuPictures, SDL_Rect{x, y + 34, 64, 32}});
            ++buttons;
        }
    }
    for (auto _ : state) {
        SDL_BlitSurface(back, nullptr, screen, nullptr);
        for (auto& [index, rect] : blits) {
            SDL_Rect place = rect;
            SDL_BlitSurface(pictures[static_cast<size_t>(index)], nullptr, screen, &place);
        }
        benchmark::DoNotOptimize(screen->pixels);
    }
    for (SDL_Surface* p : pictures)
        SDL_FreeSurface(p);
    SDL_FreeSurface(back);
    SDL_FreeSurface(screen);
}
BENCHMARK(BM_SdlBlitsTheSameHundredPictures)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration, for the table of ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1000.0 : 1.0);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;  // microseconds
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Each goal is a ratio to the libraries doing the same work in the same
    // run (what that work leaves out is said at the top): past it, a step
    // of ours has grown. Beside it stands what the player waits for, the
    // bound the work is to stay within; on a machine busy with other work
    // that bound may pass while the ratio holds.
    struct Pair {
        const char* work;
        const char* ours;
        const char* theirs;
        double goal;
        double waitUs;  // the player's bound
    };
    const Pair pairs[] = {
        // SDL reads and decodes the same waves and pictures, the floor of
        // those bytes. Beside that we open the eight system fonts, make the
        // window and the 3-D device and run its start-up test, try each
        // picture as a palette, scan its alpha and upload it, and draw the
        // loading screen: ratio 4 to 6.5 measured on a shared machine, past
        // 8 a step has grown by a third of the whole (the frames drawn
        // unseen beside the loading and the TGA pictures' general scaled
        // copy took it to 10 to 15). The player: a tenth of a second, what
        // still feels immediate (40 ms measured on a quiet machine).
        {"start-up to the offer to continue", "BM_StartUpToTheOfferToContinue/iterations:5", "BM_SdlLoadsTheSameData",
         8.0, 100000.0},
        // The libraries read and decode the same tree and compose the same
        // frames; ours adds the resource manager, palettes, uploads, font
        // descriptions, the start-up 3-D test and a rasteriser that is not
        // pixman's: ratio 0.8 to 1.8 measured, past 2.5 one of those has
        // grown by half. The player watches the loading screen's fade in
        // whatever our speed (510 ms, counted on the game's fade,
        // bench/SampleTreeBench.h): work that fits in it is never waited
        // for, and a slower start does not lengthen it.
        {"start-up on the sample tree", "BM_StartUpToTheOfferToContinueOnTheSampleTree/iterations:5",
         "BM_LibrariesLoadAndComposeTheSampleTreeStart", 2.5, sampletreebench::OfferWaitUs()},
        // SDL blends the same hundred pictures at the same places, the floor
        // of those pixels; ours builds the hundred objects from their item
        // as well: ratio 0.9 to 1.3 measured, past 2 the drawing has lost
        // its unscaled path (5 to 7.5 before it had one). The player: the
        // change within one frame of the 10 ms loop.
        {"change of screen, 100 objects", "BM_ChangeOfScreenToAHundredObjectMenu", "BM_SdlBlitsTheSameHundredPictures",
         2.0, 10000.0},
    };
    std::printf("\n%-36s %12s %12s %7s %5s %8s %12s\n", "work", "ours us", "theirs us", "ratio", "goal", "", "player us");
    for (const Pair& p : pairs) {
        auto ours = reporter.times.find(p.ours);
        auto theirs = reporter.times.find(p.theirs);
        if (ours == reporter.times.end() || theirs == reporter.times.end())
            continue;
        const double ratio = theirs->second > 0 ? ours->second / theirs->second : 0;
        const double wait = p.waitUs;
        std::printf("%-36s %12.1f %12.1f %7.2f %5.1f %8s %12.0f %s\n", p.work, ours->second, theirs->second, ratio,
                    p.goal, ratio <= p.goal ? "met" : "not met", wait, ours->second <= wait ? "within" : "over");
    }
    return 0;
}
