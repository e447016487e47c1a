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
//   own, so the eight system fonts are on our side only. A start of ours
//   and SDL's load take turns, each timed by itself in the processor time
//   of the whole process (the start's loading thread works beside its main
//   thread; bench/FrameReport.h, TurnClock), so the load of the shared
//   machine falls on both alike.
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
//   surface (bench/SampleTreeBench.h). The two take turns as above.
//
// Where the time of the start to the offer goes (sampled with perf, some
// 22 ms of processor time a start on a quiet machine, two thirds of it on
// the loading thread): two fifths in the pictures, half of that in looking
// for each one's alpha file (its name after "_") in six formats, every look
// a failed open, the rest in decoding the TGA files, trying each as a
// palette (a fifteenth), scanning its alpha and keeping its bits; three
// tenths in the 135 sounds, opening each (after a failed look for a cached
// copy) and reading its chunks, where every read seeks first, which throws
// the file's buffer away and costs an lseek and a fresh read; a
// thirteenth in the one frame drawn and presented (the screen's backdrop
// uploaded and stretched through the 3-D device, the copies to present
// it); a sixteenth in making the window's surfaces (the display is made
// twice, windowed as the settings say, then full screen for a player
// without a file); a twentieth in opening the eight system fonts
// (FreeType opens the same face eight times); a thirtieth in the
// manifest. Three tenths of it all is in the kernel, opening, seeking and
// reading files and faulting pages in; a sixteenth is getcwd, which every
// resolution of a path asks.
//
// On the sample tree (65 to 160 ms of processor time a start, with the
// machine's load): half in the 48 frames drawn under the loading screen's
// fade in (its stretched pictures two fifths of those, the fade's
// full-screen fill a sixth, the copies to present a fifth), a quarter in
// the loading group's fonts (their PNG pages decoded on the main thread),
// a sixth on the loading thread (sounds, pictures, the music, the
// particle types).
//
// The goals, each with its reason, stand in the table at the end.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchHeadless.h"
#include "bench/FrameReport.h"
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

// One start on the fixture, from nothing to the offer; the application is
// handed back to be taken down outside the timing.
std::unique_ptr<Zest::GameApp> StartToTheOffer(const ScreensWorld& world)
{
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
    return app;
}

// What SDL made of the fixture's data, freed outside the timing.
struct SdlLoad {
    std::vector<SDL_Surface*> surfaces;
    std::vector<uint8_t*> sounds;

    void Free()
    {
        for (SDL_Surface* surface : surfaces)
            SDL_FreeSurface(surface);
        for (uint8_t* buffer : sounds)
            SDL_FreeWAV(buffer);
        surfaces.clear();
        sounds.clear();
    }
};

void SdlLoadTheSameData(SDL_PixelFormat* format, SdlLoad& out)
{
    for (ResourceId id = kFirstSoundResource; id < RESOURCE_ID_COUNT; ++id) {
        SDL_AudioSpec spec;
        uint8_t* buffer = nullptr;
        uint32_t length = 0;
        if (SDL_LoadWAV((Sound(id) + ".wav").c_str(), &spec, &buffer, &length) == nullptr)
            std::abort();
        out.sounds.push_back(buffer);
    }
    auto load = [&](const std::string& path) {
        SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
        if (loaded == nullptr)
            std::abort();
        out.surfaces.push_back(SDL_ConvertSurface(loaded, format, 0));
        SDL_FreeSurface(loaded);
    };
    load("data/menu/back.bmp");
    for (int i = 0; i < kMenuPictures; ++i)
        load(MenuPicture(i) + ".bmp");
    for (int i = 0; i < kGamePictures; ++i)
        load(GamePicture(i) + ".bmp");
}

// A start of ours to the offer and SDL's load of the same data, in turns,
// each in the processor time of the whole process (the start's loading
// thread works beside its main thread). One of each runs untimed first,
// so no turn pays for what only the process's first run does (the files
// read into the system's cache, fontconfig's list of fonts read).
void BM_StartUpToTheOfferBesideSdl(benchmark::State& state)
{
    ScreensWorld& world = World();
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    framereplay::TurnClock ours(framereplay::TurnClock::Cpu::Process);
    framereplay::TurnClock sdl(framereplay::TurnClock::Cpu::Process);
    framereplay::TurnClock untimed;
    int32_t frames = 0;
    auto turns = [&](framereplay::TurnClock& ourClock, framereplay::TurnClock& sdlClock) {
        ResetGame();
        std::unique_ptr<Zest::GameApp> app;
        ourClock([&] { app = StartToTheOffer(world); });
        frames = app->mDrawCount;
        app.reset();
        SdlLoad load;
        sdlClock([&] { SdlLoadTheSameData(format, load); });
        load.Free();
    };
    turns(untimed, untimed);
    for (auto _ : state)
        turns(ours, sdl);
    ResetGame();
    SDL_FreeFormat(format);
    ours.Report(state, "ours");
    sdl.Report(state, "theirs");
    state.counters["frames"] = frames;
}
BENCHMARK(BM_StartUpToTheOfferBesideSdl)->Unit(benchmark::kMillisecond)->Iterations(20);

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

// A start of ours on the tree to the offer and the libraries' load and
// composing of the same, in turns, each in the processor time of the whole
// process. The recording of the start the libraries compose runs it once
// untimed before, as does one load by the libraries.
void BM_StartUpOnTheSampleTreeBesideTheLibraries(benchmark::State& state)
{
    ScreensWorld& world = World();
    TreeWorld& tree = Tree();
    plat::SetCurrentDirectory(tree.folder);
    sampletreebench::LibrarySide libraries(tree.folder, false, kWidth, kHeight);
    framereplay::TurnClock ours(framereplay::TurnClock::Cpu::Process);
    int32_t frames = 0;
    for (auto _ : state) {
        sampletreebench::ResetGame();
        std::unique_ptr<Zest::GameApp> app;
        ours([&] {
            app = sampletreebench::Boot(tree.folder);
            sampletreebench::RunToTheOffer(*app);
        });
        frames = app->mDrawCount;
        app.reset();
        libraries.Turn();
    }
    sampletreebench::ResetGame();
    ours.Report(state, "ours");
    libraries.Report(state);
    state.counters["frames"] = frames;
    plat::SetCurrentDirectory(world.folder);
    plat::ClearResolverCache();
}
BENCHMARK(BM_StartUpOnTheSampleTreeBesideTheLibraries)->Unit(benchmark::kMillisecond)->Iterations(10);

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

} // namespace

int main(int argc, char** argv)
{
    framereplay::FrameReporter reporter;
    if (!framereplay::RunBenchmarks(argc, argv, reporter))
        return 1;

    // Each goal is a ratio to the libraries doing the same work in the same
    // run (what that work leaves out is said at the top): past it, a step
    // of ours has grown. The starts take turns with the libraries, each
    // timed in processor time, and their ratio is of those; the change of
    // screen is timed apart, in real time. Beside it stands what the player
    // waits for, the bound the work's real time is to stay within; on a
    // machine busy with other work that bound may pass while the ratio
    // holds.
    struct Pair {
        const char* work;
        const char* run;     // a start in turns
        const char* ours;    // or ours and theirs timed apart
        const char* theirs;
        double goal;
        double waitUs;  // the player's bound
    };
    const Pair pairs[] = {
        // SDL reads and decodes the same waves and pictures, the floor of
        // those bytes. Beside that we open the eight system fonts, make the
        // window and the 3-D device and run its start-up test, look for
        // each picture's alpha file, try each as a palette, scan its alpha
        // and upload it, and draw the loading screen: ratio 2.20 to 2.98
        // measured in turns on a shared machine (load 2.5 to 14.5 on 8
        // cores, the higher ratios at the higher loads; timed apart, in
        // real time, 6.7 to 10 as the load fell on the two unequally).
        // Past 3.8 our start's processor time has grown by more than a
        // quarter beside SDL's, a step of it by a quarter of the whole (the
        // looks for alpha files alone are a fifth). The player: a tenth of
        // a second, what still feels immediate (22 ms measured on a quiet
        // machine, 37 ms at load 14).
        {"start-up to the offer, in turns", "BM_StartUpToTheOfferBesideSdl", nullptr, nullptr, 3.8, 100000.0},
        // The libraries read and decode the same tree and compose the same
        // frames; ours adds the resource manager, palettes, uploads, font
        // descriptions, the start-up 3-D test and a rasteriser that is not
        // pixman's, but reaches the offer with only a part of the tree's
        // pictures and waves decoded, where the libraries decode them all:
        // ratio 0.60 to 1.18 measured in turns on a shared machine (load
        // 2.5 to 14.5 on 8 cores; each side's turn swings with the load,
        // ours 65 to 157 ms, theirs 91 to 195 ms, and not always together;
        // timed apart, in real time, 0.15 to 1.8). Past 1.5 our start's
        // processor time has grown by more than a quarter beside theirs, a
        // step of it by a quarter of the whole (the frames under the fade
        // are half). The player watches the loading screen's fade in
        // whatever our speed (510 ms, counted on the game's fade,
        // bench/SampleTreeBench.h): work that fits in it is never waited
        // for, and a slower start does not lengthen it.
        {"start-up on the sample tree, in turns", "BM_StartUpOnTheSampleTreeBesideTheLibraries", nullptr, nullptr, 1.5,
         sampletreebench::OfferWaitUs()},
        // SDL blends the same hundred pictures at the same places, the floor
        // of those pixels; ours builds the hundred objects from their item
        // as well: ratio 0.9 to 1.3 measured, past 2 the drawing has lost
        // its unscaled path (5 to 7.5 before it had one). The player: the
        // change within one frame of the 10 ms loop.
        {"change of screen, 100 objects", nullptr, "BM_ChangeOfScreenToAHundredObjectMenu",
         "BM_SdlBlitsTheSameHundredPictures", 2.0, 10000.0},
    };
    std::printf("\n%-38s %11s %11s %11s %11s %6s %5s %8s %11s\n", "work", "ours us", "theirs us", "ours cpu",
                "theirs cpu", "ratio", "goal", "", "player us");
    for (const Pair& p : pairs) {
        const std::optional<framereplay::GoalFigures> figures =
            framereplay::GoalFiguresOf(reporter, p.run, p.ours, p.theirs);
        if (!figures)
            continue;
        std::printf("%-38s", p.work);
        figures->Print(p.goal);
        std::printf(" %11.0f %s\n", p.waitUs, figures->ours <= p.waitUs ? "within" : "over");
    }
    return 0;
}
