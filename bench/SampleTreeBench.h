// The sample data tree the build writes (its "gamedata" folder) for the
// benchmarks that start the game on it: a copy of the tree in a private
// folder (the player's files left out, so a run never writes into the
// build's tree), the whole application booted on it headless with a clock
// that skips its sleeps, the loop stepped until a condition holds, a key
// sent as the window sends it, and the yardstick SDL runs beside the
// start: the same tree's files read, its waves loaded and its pictures made
// into surfaces of the screen's format.
//
// The tree's folder comes from the compile definition CATGAME_SAMPLE_TREE.
#pragma once

#include <SDL.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchHeadless.h"
#include "core/app/ZestAppBase.h"
#include "game/screens/GameApp.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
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
// folder holding a copy of the tree, a clock that skips sleeps and the
// game's screens registered; the application, once booted, is taken down
// with every global the session set.
struct TreeSession {
    std::string folder;
    plat::TestClock clock{1000};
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
template <class Pred>
void StepUntil(Zest::GameApp& app, Pred pred, int limit, const char* what)
{
    for (int n = 0; !pred(); ++n) {
        if (n == limit || !app.RunLoopStep(nullptr)) {
            std::fprintf(stderr, "the game on the sample tree never reached %s\n", what);
            std::abort();
        }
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
inline void RunToTheOffer(Zest::GameApp& app)
{
    StepUntil(app, [] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone(); }, 20000,
              "the loading screen's offer to continue");
}

// On from the offer to the main menu's first drawn frame: Enter taken at
// once, the fade to the menu, one frame with the menu in it.
inline void ContinueToTheMainMenu(Zest::GameApp& app)
{
    PressKey(app, 13);
    StepUntil(app, [&] { return app.mScreens[Zest::SLOT_MAIN_MENU] != nullptr; }, 1000, "the main menu");
    if (!app.RunLoopStep(nullptr))
        std::abort();
}

// --- SDL's yardstick ------------------------------------------------------------
// Every file of the tree read through SDL's file streams, every wave
// loaded with SDL_LoadWAV and every uncompressed TGA picture made into a
// surface and converted to the screen's format: the plain part of what the
// start does with the same data (SDL decodes neither PNG, JPEG, Ogg nor
// fonts without add-ons; those files are only read).
struct TreeFiles {
    std::vector<std::string> all;
    std::vector<std::string> waves;
    std::vector<std::string> tgas;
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

// One load of the tree by SDL; returns the surfaces and waves it made, to
// be freed outside the timing.
struct SdlLoad {
    std::vector<SDL_Surface*> surfaces;
    std::vector<uint8_t*> waves;
    size_t bytes = 0;

    void Free()
    {
        for (SDL_Surface* s : surfaces)
            SDL_FreeSurface(s);
        for (uint8_t* w : waves)
            SDL_FreeWAV(w);
        surfaces.clear();
        waves.clear();
    }
};

inline void SdlLoadTree(const TreeFiles& files, SDL_PixelFormat* screenFormat, SdlLoad& out)
{
    for (const std::string& path : files.all)
        out.bytes += SdlReadAll(path).size();
    for (const std::string& path : files.waves) {
        SDL_AudioSpec spec;
        uint8_t* buffer = nullptr;
        uint32_t length = 0;
        if (SDL_LoadWAV(path.c_str(), &spec, &buffer, &length) != nullptr)
            out.waves.push_back(buffer);
    }
    for (const std::string& path : files.tgas) {
        std::vector<uint8_t> tga = SdlReadAll(path);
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
}

} // namespace sampletreebench
