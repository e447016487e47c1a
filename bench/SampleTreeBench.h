// The sample data tree the build writes (its "gamedata" folder) for the
// benchmarks that start the game on it: a copy of the tree in a private
// folder (the player's files left out, so a run never writes into the
// build's tree), the whole application booted on it headless with a clock
// that skips its sleeps, the loop stepped until a condition holds, a key
// sent as the window sends it, and the yardstick the public libraries run
// beside the start: the same tree's files read, its waves, TGA, PNG and
// JPEG pictures decoded (SDL, libpng, libjpeg) and the same frames composed
// (pixman, from the start's recorded device calls).
//
// The tree's folder comes from the compile definition CATGAME_SAMPLE_TREE.
#pragma once

#include <SDL.h>

#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// libjpeg's header wants FILE and size_t declared before it.
#include <jpeglib.h>
#include <png.h>

#include "bench/BenchHeadless.h"
#include "bench/DeviceCallReplay.h"
#include "bench/FrameReport.h"
#include "bench/StartClock.h"
#include "core/app/ZestAppBase.h"
#include "game/screens/GameApp.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "platform/device3d/Device3D.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"
#include "platform/files/Settings.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "tools/ProfileWriter.h"
#include "world/WorldGlobals.h"

namespace sampletreebench {

inline std::string TreeFolder()
{
    return CATGAME_SAMPLE_TREE;
}

// Copies every file of the tree but a player's ("profile.dat",
// "highscore.dat", "record.dat", demos) into the existing folder to.
inline void CopyTree(const std::string& to)
{
    namespace fs = std::filesystem;
    const std::string from = TreeFolder();
    if (!fs::exists(fs::path(from) / "data" / "resources.lyt")) {
        std::fprintf(stderr, "no sample tree at %s (build the gamedata target)\n", from.c_str());
        std::abort();
    }
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        const std::string name = it->path().filename().string();
        if (name == "profile.dat" || name == "highscore.dat" || name == "record.dat" ||
            it->path().extension() == ".dmo")
            continue;
        const fs::path target = fs::path(to) / fs::relative(it->path(), from);
        fs::create_directories(target.parent_path(), ec);
        if (ec || !fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec))
            std::abort();
    }
    if (ec)
        std::abort();
    plat::ClearResolverCache();
}

// Every global of the game back to its start, and no player file, as a
// fresh process on the tree.
inline void ResetGame()
{
    Zest::ResetGameAppGlobals();
    ResetLytGlobals();
    ResetProfileGlobals();
    ResetWorldGlobals();
    plat::DeleteFile("profile.dat");
    plat::ClearResolverCache();
}

// A player in the current folder, so the menu opens without asking for a name.
inline void WritePlayer()
{
    const profiletools::Bytes bytes = profiletools::Join(
        {profiletools::ProfileHeader(1, "Bench"), profiletools::NewProfileRecord("Bench", 0, 1)});
    if (!plat::WriteFileAtomic("profile.dat", bytes.data(), bytes.size()))
        std::abort();
}

// The game's application on the current folder, its Init done and its
// loading thread started, as the program's entry does.
inline std::unique_ptr<Zest::GameApp> Boot(const std::string& folder)
{
    auto app = std::make_unique<Zest::GameApp>();
    app->mProgramFolder = folder;
    app->mAutoStartLoadingThread = false;
    app->Init();
    app->mInMainLoop = true;
    app->StartLoadingThread();
    return app;
}

// A benchmark's session on the tree: the headless platform in a private
// folder holding a copy of the tree, a clock that skips sleeps (but for
// the main thread's beside the loading thread, bench/StartClock.h) and the
// game's screens registered; the application, once booted, is taken down
// with every global the session set.
struct TreeSession {
    std::string folder;
    benchclock::StartClock clock{1000};
    std::unique_ptr<Zest::GameApp> app;

    explicit TreeSession(const std::string& name)
    {
        folder = benchheadless::StartHeadlessPlatform(name);
        plat::SetClock(&clock);
        if (SDL_Init(0) != 0)
            std::abort();
        CopyTree(folder);
        Zest::RegisterGameScreens();
    }
    ~TreeSession()
    {
        app.reset();
        ResetGame();
        SDL_Quit();
        plat::SetClock(nullptr);
        plat::SetWindowSystem(nullptr);
        plat::SetSettingsStore(nullptr);
        plat::RemoveTree(folder);
    }
    TreeSession(const TreeSession&) = delete;
    TreeSession& operator=(const TreeSession&) = delete;
};

// Steps the loop until pred holds, at most limit steps; aborts when it
// does not (the benchmark would measure something else).
// A step's hook (the recording of the start's device calls) runs after each.
using AfterStep = std::function<void()>;

template <class Pred>
void StepUntil(Zest::GameApp& app, Pred pred, int limit, const char* what, const AfterStep& after = {})
{
    for (int n = 0; !pred(); ++n) {
        if (n == limit || !app.RunLoopStep(nullptr)) {
            std::fprintf(stderr, "the game on the sample tree never reached %s\n", what);
            std::abort();
        }
        if (after)
            after();
    }
}

// A key pressed and let go, through the window procedure.
inline void PressKey(Zest::GameApp& app, int key)
{
    Zest::ZestAppBase::WindowProc(app.mHWnd, plat::WM_KEYDOWN_, static_cast<uintptr_t>(key), 0);
    Zest::ZestAppBase::WindowProc(app.mHWnd, plat::WM_KEYUP_, static_cast<uintptr_t>(key), 0);
    while (app.ProcessDeferredMessages()) {
    }
}

// The screen of a slot is on top, its fade finished.
inline bool ScreenShown(const Zest::GameApp& app, int slot)
{
    return app.mScreens[slot] != nullptr && Zest::GameFadeDone();
}

// From nothing to the loading screen's offer to continue: the splash, the
// loading screen, the fonts and the loading thread through the tree.
inline void RunToTheOffer(Zest::GameApp& app, const AfterStep& after = {})
{
    StepUntil(app, [] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 20000,
              "the loading screen's offer to continue", after);
}

// On from the offer to the main menu's first presented frame: Enter taken
// at once, the fade to the menu, the first frame with the menu in it.
inline void ContinueToTheMainMenu(Zest::GameApp& app, const AfterStep& after = {})
{
    PressKey(app, 13);
    StepUntil(app, [&] { return app.mScreens[Zest::SLOT_MAIN_MENU] != nullptr; }, 1000, "the main menu", after);
    const int32_t presented = app.mDrawCount;
    StepUntil(app, [&] { return app.mDrawCount != presented; }, 100, "the main menu's first frame", after);
}

// --- what the player waits for -------------------------------------------------
// A start shows the player its fades whatever our speed: that wait is the
// game's, and work that fits in it is never waited for. One fade, counted
// on the game's own fade widget (CFade) at the loop's 10 ms step, in
// microseconds: out to black from the clear screen, or in from black. The
// sample tree has no splash pictures, so the splash hands over to the
// loading screen at once, under black. Counted with no application, the
// fade's global level put back after.
inline double FadeWaitUs(bool out)
{
    constexpr double kStepUs = 10000.0;
    Zest::GameApp* const app = Zest::gGameApp;
    const int32_t level = Zest::gFadeAlpha;
    Zest::gGameApp = nullptr;
    Zest::CFade fade(-1, -1);
    const int32_t state = out ? Zest::FADE_OUT : Zest::FADE_IN;
    fade.mState = state;
    Zest::gFadeAlpha = out ? 0 : 255;
    int updates = 0;
    for (; fade.mState == state && updates < 100000; ++updates)
        fade.Update();
    Zest::gFadeAlpha = level;
    Zest::gGameApp = app;
    return updates * kStepUs;
}

// To the loading screen's offer to continue: its fade in.
inline double OfferWaitUs()
{
    return FadeWaitUs(false);
}

// To the main menu's first frame, Enter pressed at the offer: the loading
// screen's fade in, then its fade out, at whose end the menu is made and
// drawn.
inline double MainMenuWaitUs()
{
    return FadeWaitUs(false) + FadeWaitUs(true);
}

// --- the same frames, for pixman --------------------------------------------------
// The start run once more, untimed, with every call the 3-D device gets
// recorded (the start-up 3-D test's among them), each draw's texture
// copied while it lives: pixman then composes the same draws, and the
// frames presented are counted.
struct RecordedStart {
    std::unique_ptr<devicereplay::Frame> frames;
    int32_t presents = 0;
};

inline RecordedStart RecordStart(const std::string& folder, bool toTheMainMenu, int width, int height)
{
    RecordedStart recorded;
    recorded.frames = std::make_unique<devicereplay::Frame>(width, height);
    ResetGame();
    if (toTheMainMenu)
        WritePlayer();
    plat::SetDevice3DRecording(true, true);
    const AfterStep keep = [&] { recorded.frames->Add(plat::TakeDevice3DCalls(), true); };
    auto app = Boot(folder);
    keep();
    RunToTheOffer(*app, keep);
    if (toTheMainMenu)
        ContinueToTheMainMenu(*app, keep);
    recorded.presents = app->mDrawCount;
    plat::SetDevice3DRecording(false, true);
    keep();
    app.reset();
    plat::TakeDevice3DCalls();
    ResetGame();
    return recorded;
}

// --- the libraries' yardstick -----------------------------------------------------
// The floor of the start's loading: every file of the tree read once
// through SDL's file streams, and from those bytes every wave decoded
// (SDL_LoadWAV), every uncompressed TGA picture made into a surface of the
// screen's format (SDL), every PNG (libpng) and JPEG (libjpeg) picture
// decoded to 32-bit pixels. Ogg music and the fonts' descriptions are only
// read: the music plays on its own thread, and no public library reads
// our font descriptions.
struct TreeFiles {
    std::vector<std::string> all;
    std::vector<std::string> waves;
    std::vector<std::string> tgas;
    std::vector<std::string> pngs;
    std::vector<std::string> jpegs;
};

inline TreeFiles ListTree(const std::string& folder)
{
    namespace fs = std::filesystem;
    TreeFiles files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string path = entry.path().string();
        std::string ext = entry.path().extension().string();
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        files.all.push_back(path);
        if (ext == ".wav")
            files.waves.push_back(path);
        else if (ext == ".tga")
            files.tgas.push_back(path);
        else if (ext == ".png")
            files.pngs.push_back(path);
        else if (ext == ".jpg" || ext == ".jpeg")
            files.jpegs.push_back(path);
    }
    return files;
}

inline std::vector<uint8_t> SdlReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (rw == nullptr)
        return bytes;
    const Sint64 size = SDL_RWsize(rw);
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        if (SDL_RWread(rw, bytes.data(), 1, bytes.size()) != bytes.size())
            bytes.clear();
    }
    SDL_RWclose(rw);
    return bytes;
}

// libpng's simple reader, to B, G, R, A bytes (the screen's word order).
inline bool DecodePng(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& pixels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(PNG_IMAGE_SIZE(image) / 4);
    const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg(-turbo) from memory, to B, G, R, A bytes.
inline bool DecodeJpeg(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& pixels)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegErrors*>(common->err)->jump, 1);
    };
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    pixels.resize(static_cast<size_t>(info.output_width) * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + static_cast<size_t>(info.output_scanline) *
                                                                      info.output_width);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// One load of the tree by the libraries; what it made is freed outside
// the timing.
struct LibraryLoad {
    std::vector<SDL_Surface*> surfaces;
    std::vector<uint8_t*> waves;
    std::vector<std::vector<uint32_t>> pictures;
    size_t bytes = 0;

    void Free()
    {
        for (SDL_Surface* s : surfaces)
            SDL_FreeSurface(s);
        for (uint8_t* w : waves)
            SDL_FreeWAV(w);
        surfaces.clear();
        waves.clear();
        pictures.clear();
    }
};

inline void LoadTreeWithLibraries(const TreeFiles& files, SDL_PixelFormat* screenFormat, LibraryLoad& out)
{
    std::map<std::string, std::vector<uint8_t>> read;
    for (const std::string& path : files.all) {
        std::vector<uint8_t>& bytes = read[path];
        bytes = SdlReadAll(path);
        out.bytes += bytes.size();
    }
    for (const std::string& path : files.waves) {
        const std::vector<uint8_t>& bytes = read[path];
        SDL_AudioSpec spec;
        uint8_t* buffer = nullptr;
        uint32_t length = 0;
        if (SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, &spec, &buffer,
                           &length) != nullptr)
            out.waves.push_back(buffer);
    }
    for (const std::string& path : files.tgas) {
        std::vector<uint8_t>& tga = read[path];
        if (tga.size() < 18 || tga[2] != 2)
            continue;
        const int width = tga[12] | tga[13] << 8;
        const int height = tga[14] | tga[15] << 8;
        const int bits = tga[16];
        const size_t start = 18u + tga[0];
        const size_t need = static_cast<size_t>(width) * height * (bits / 8);
        if ((bits != 24 && bits != 32) || tga.size() < start + need)
            continue;
        SDL_Surface* raw = SDL_CreateRGBSurfaceWithFormatFrom(
            tga.data() + start, width, height, bits, width * (bits / 8),
            bits == 32 ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_BGR24);
        if (raw == nullptr)
            continue;
        out.surfaces.push_back(SDL_ConvertSurface(raw, screenFormat, 0));
        SDL_FreeSurface(raw);
    }
    for (const std::string& path : files.pngs) {
        std::vector<uint32_t> pixels;
        if (DecodePng(read[path], pixels))
            out.pictures.push_back(std::move(pixels));
    }
    for (const std::string& path : files.jpegs) {
        std::vector<uint32_t> pixels;
        if (DecodeJpeg(read[path], pixels))
            out.pictures.push_back(std::move(pixels));
    }
}

// pixman composing the recorded start's draws, and each presented frame
// copied once into a window-sized surface as SDL presents a software frame.
inline void ComposeTheSameFrames(RecordedStart& start, SDL_Surface* window, int width, int height)
{
    start.frames->Replay();
    for (int32_t n = 0; n < start.presents; ++n)
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, start.frames->Bits(), width * 4,
                          window->format->format, window->pixels, window->pitch);
}

// The libraries' side of a start timed in turns with ours on the same
// folder: their load of the tree and their composing of the start's frames,
// recorded here before any turn. Timed in the processor time of the whole
// process, as our start must be for its loading thread, so both are counted
// alike. One turn runs untimed at once, so no timed turn pays for what only
// the process's first load does.
struct LibrarySide {
    TreeFiles files;
    RecordedStart start;
    SDL_PixelFormat* format;
    SDL_Surface* window;  // made at the frames' size, which a turn reads off it
    framereplay::TurnClock clock{framereplay::TurnClock::Cpu::Process};

    LibrarySide(const std::string& folder, bool toTheMainMenu, int width, int height)
        : files(ListTree(folder)),
          start(RecordStart(folder, toTheMainMenu, width, height)),
          format(SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888)),
          window(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888))
    {
        framereplay::TurnClock untimed;
        TurnOn(untimed);
    }
    ~LibrarySide()
    {
        SDL_FreeSurface(window);
        SDL_FreeFormat(format);
    }
    LibrarySide(const LibrarySide&) = delete;
    LibrarySide& operator=(const LibrarySide&) = delete;

    void Turn() { TurnOn(clock); }

    // As the run's counters "theirs us" and "theirs cpu", with the frames
    // they composed and the files they read.
    void Report(benchmark::State& state) const
    {
        clock.Report(state, "theirs");
        state.counters["their frames"] = start.presents;
        state.counters["files"] = static_cast<double>(files.all.size());
    }

private:
    // What the load made is freed outside the timing: our start's teardown
    // is not timed either.
    void TurnOn(framereplay::TurnClock& on)
    {
        LibraryLoad load;
        on([&] {
            LoadTreeWithLibraries(files, format, load);
            ComposeTheSameFrames(start, window, window->w, window->h);
        });
        load.Free();
    }
};

} // namespace sampletreebench
