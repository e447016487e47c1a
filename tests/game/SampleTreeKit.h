#pragma once
// The sample data tree the build writes (its "gamedata" folder), played
// whole: a copy of it in a test's folder, plain or as "main.pak" with only
// the files the archive does not hold beside it; the game booted on that
// copy headless (the whole application, its own loading thread, its own
// screens); keys sent at given updates; every screen that comes on top
// written down with the update it came at; frames hashed; every look for a
// file that is not there collected through the resolver's hook.
//
// The tree's folder comes from the compile definition SAMPLE_TREE_DIR;
// without it TreeFolder() is empty and the tests that need it skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "actors/ActorTypes.h"
#include "actors/hero/Hero.h"
#include "enemies/EnemyTypes.h"
#include "game/map/MapTypes.h"
#include "game/play/Game.h"
#include "game/screens/GameApp.h"
#include "game/screens/ScreenSlots.h"
#include "media/archive/PakInterface.h"
#include "platform/files/Files.h"
#include "platform/system/Process.h"
#include "platform/surface/Surface.h"
#include "tests/core/LoopSteps.h"
#include "tests/game/GameAppFixture.h"
#include "world/RandomSeed.h"

namespace sampletreekit {

// The build's tree, or "" when the test program was built without it.
inline std::string TreeFolder()
{
#ifdef SAMPLE_TREE_DIR
    return SAMPLE_TREE_DIR;
#else
    return std::string();
#endif
}

enum class TreeForm {
    Plain,   // every plain file, no archive
    Packed,  // "main.pak" and only the files it does not hold
};

// Bytes as lowercase hex digits, two a byte: files compared as text lines.
inline std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A float's bits, so a place compares exactly, not as printed.
inline uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The line a demo's run writes down after an update: the game generator,
// and where a level plays (game: its screen, or nullptr) its score and
// generator and the cat's place. A recording and its replay, wherever each
// runs, write the same lines.
inline std::string DemoStateLine(int32_t update, Zest::cGame* game)
{
    std::string line = std::to_string(update) + " seed " + std::to_string(gRandomSeed.state);
    if (game != nullptr) {
        line += " score " + std::to_string(game->mScore) + " level " + std::to_string(game->mRandom.state);
        if (auto* hero = dynamic_cast<cHero*>(game->mHero)) {
            line += " cat " + std::to_string(FloatBits(hero->mPosition[0])) + " " +
                    std::to_string(FloatBits(hero->mPosition[1]));
        }
    }
    return line;
}

// A file's bytes, or none when it cannot be read.
inline std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    plat::ReadWholeFile(path, bytes);
    return bytes;
}

inline const char* FormName(TreeForm form) { return form == TreeForm::Plain ? "plain" : "packed"; }

// The index keys of an archive ("DATA\\MAPS\\MAP1-1.MAP"), read with the
// game's own archive layer (a private one: the process's layer is left as
// it was). False when the archive does not mount.
inline bool ArchiveKeys(const std::string& pakPath, std::set<std::string>& keys)
{
    PakInterface layer;
    if (!layer.AddArchive(pakPath))
        return false;
    keys.clear();
    for (const auto& [key, entry] : layer.GetIndex())
        keys.insert(key);
    return true;
}

// The archive key of a path relative to the tree's root ("data/x.png" gives
// "DATA\\X.PNG").
inline std::string KeyOf(const std::string& relative)
{
    std::string key = StringToUpper(relative);
    for (char& c : key) {
        if (c == '/')
            c = '\\';
    }
    return key;
}

// A player's files and recordings are never copied: every copy is a first
// start.
inline bool IsPlayerFile(const std::string& key)
{
    std::string base = key.substr(key.find_last_of('\\') + 1);
    return base == "PROFILE.DAT" || base == "HIGHSCORE.DAT" || base == "RECORD.DAT" ||
           (base.size() > 4 && base.compare(base.size() - 4, 4, ".DMO") == 0);
}

// Copies the tree at from into the existing folder to, in the given form.
// error says what failed.
inline bool CopyTree(const std::string& from, const std::string& to, TreeForm form, std::string& error)
{
    namespace fs = std::filesystem;
    std::set<std::string> packed;
    if (form == TreeForm::Packed && !ArchiveKeys((fs::path(from) / "main.pak").string(), packed)) {
        error = "main.pak of " + from + " does not mount";
        return false;
    }
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        const std::string relative = fs::relative(it->path(), from).generic_string();
        const std::string key = KeyOf(relative);
        if (IsPlayerFile(key))
            continue;
        const bool isArchive = key == "MAIN.PAK";
        if (form == TreeForm::Plain ? isArchive : (!isArchive && packed.count(key) != 0))
            continue;
        const fs::path target = fs::path(to) / relative;
        fs::create_directories(target.parent_path(), ec);
        if (ec || !fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec)) {
            error = "cannot copy " + relative + ": " + ec.message();
            return false;
        }
    }
    if (ec) {
        error = "cannot list " + from + ": " + ec.message();
        return false;
    }
    plat::ClearResolverCache();
    return true;
}

// --- looks for files that are not there ---------------------------------------
// The resolver's hook is a plain function: the paths go to one list for the
// process, locked, since the loading thread reads files too.
struct MissLog {
    std::mutex lock;
    std::vector<std::string> paths;
};
inline MissLog& Misses()
{
    static MissLog log;
    return log;
}
inline void NoteMiss(std::string_view path)
{
    MissLog& log = Misses();
    std::lock_guard<std::mutex> hold(log.lock);
    log.paths.emplace_back(path);
}
// Collects from construction to Take (or destruction).
class MissRecorder {
public:
    MissRecorder()
    {
        {
            std::lock_guard<std::mutex> hold(Misses().lock);
            Misses().paths.clear();
        }
        plat::SetMissingFileHook(&NoteMiss);
    }
    ~MissRecorder() { plat::SetMissingFileHook(nullptr); }
    MissRecorder(const MissRecorder&) = delete;
    MissRecorder& operator=(const MissRecorder&) = delete;
    std::vector<std::string> Take()
    {
        plat::SetMissingFileHook(nullptr);
        std::lock_guard<std::mutex> hold(Misses().lock);
        return std::move(Misses().paths);
    }
};

// The image and sound readers try a name with each extension they know
// ("x.tga", then "x.jpg", then "x.png"): a miss is such a try when a file of
// the same folder and name with another extension is in the copy (plain or
// in its archive). A miss of a name the archive holds is no try: that file
// was asked for as a plain file, which the archive never serves. What
// stays is what the data lacks.
inline std::string StemKey(const std::string& path)
{
    std::string key = NormalizePakPath(path);
    const size_t slash = key.find_last_of('\\');
    const size_t dot = key.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        key.erase(dot);
    return key;
}

// Every file of the copy in the folder (the current folder of the run),
// the archive's entries included: the full keys by stem key.
inline std::map<std::string, std::set<std::string>> FilesOfCopy(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::set<std::string>> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file()) {
            const std::string relative = fs::relative(it->path(), folder).generic_string();
            files[StemKey(relative)].insert(NormalizePakPath(relative));
        }
    }
    std::set<std::string> packed;
    if (ArchiveKeys((fs::path(folder) / "main.pak").string(), packed)) {
        for (const std::string& key : packed)
            files[StemKey(key)].insert(key);
    }
    return files;
}

// The misses no other file of the copy explains and no pattern of optional
// names (wildcards as plat::WildcardMatch, matched on the archive key of
// the path) allows, each once, in the order first seen.
inline std::vector<std::string> UnexplainedMisses(const std::vector<std::string>& misses, const std::string& folder,
                                                  const std::vector<std::string>& optional)
{
    const std::map<std::string, std::set<std::string>> files = FilesOfCopy(folder);
    std::vector<std::string> left;
    std::set<std::string> seen;
    for (const std::string& path : misses) {
        const std::string key = NormalizePakPath(path);
        if (!seen.insert(key).second)
            continue;
        auto found = files.find(StemKey(path));
        bool explained = false;
        if (found != files.end()) {
            for (const std::string& other : found->second)
                explained = explained || other != key;
        }
        if (explained)
            continue;
        bool allowed = false;
        for (const std::string& pattern : optional)
            allowed = allowed || plat::WildcardMatch(pattern, key);
        if (!allowed)
            left.push_back(path);
    }
    return left;
}

using testsupport::HashFrame;

// A key pressed or let go at an update of the run.
struct KeyEvent {
    int32_t update;  // sent before this update runs (the update count is update - 1)
    int32_t key;     // virtual-key code
    bool down;
};

// --- the game on a copy of the tree -------------------------------------------
// The whole game in the test's folder, on a copy of the tree: the fixture's
// application (the music interface writes its calls down and asks the
// resolver for each track, so a missing stream is a miss), its real screens,
// the layout's own window size.
class SampleTreeGame : public gameapptest::GameAppTest {
protected:
    void SetUp() override
    {
        GameAppTest::SetUp();
        if (TreeFolder().empty())
            GTEST_SKIP() << "built without the sample tree (SAMPLE_TREE_DIR)";
    }

    // Copies the tree into the test's folder in the given form.
    void CopyTreeHere(TreeForm form)
    {
        std::string error;
        ASSERT_TRUE(CopyTree(TreeFolder(), mTempDir, form, error)) << error;
        mForm = form;
    }

    // Builds the game on the test's folder with this command line ("catgame
    // -record -demofile=/x/y.dmo"), runs its Init and starts the loading
    // thread without waiting for it: the splash and the loading screen run
    // as a player sees them.
    void BootOnCopy(const std::string& commandLine = "catgame")
    {
        plat::SetProcessCommandLine(commandLine);
        // As the program's entry does: the world's factory learns the
        // classes above it, the screen switch its screens.
        RegisterActorTypes();
        RegisterEnemyTypes();
        RegisterMapTypes();
        Zest::RegisterGameScreens();
        Construct();
        mApp->mMusicChecksFiles = true;
        Init();
        NoteScreen();
        mResources->mObserve = true;
        mApp->StartLoadingThread();
    }

    // One update as the loop runs it (a replayed demo's events first, then
    // the update and its fraction), without the frame: the display draws
    // in software, far too slowly under the sanitizers to draw every one.
    // Keys due before it are sent first; a frame is drawn and hashed at
    // every update in mDrawAt; the screen on top is noted after it. False
    // when the run ended.
    bool Step()
    {
        const int32_t next = mApp->mUpdateCount + 1;
        while (mNextKey < mKeys.size() && mKeys[mNextKey].update <= next) {
            const KeyEvent& event = mKeys[mNextKey++];
            if (event.down)
                KeyDown(event.key);
            else
                KeyUp(event.key);
        }
        if (!Advance())
            return false;
        if (mDrawAt.count(mApp->mUpdateCount) != 0) {
            mApp->DrawFrame();
            NoteFrame();
        }
        NoteScreen();
        return true;
    }

    // The update itself. A replay holds it back until the demo's events of
    // the previous update are in and, at the start, until the loading
    // thread has finished where the recording saw it finish.
    bool Advance()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (mApp->mShutdown)
                return false;
            mApp->PlayDemoStep();
            while (mApp->ProcessDeferredMessages()) {
            }
            if (mApp->mShutdown)
                return false;
            if (mApp->UpdateOnce()) {
                mApp->ProcessDeferredDeletes();
                mApp->UpdateFraction(1.0);
                mApp->ProcessDeferredDeletes();
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no update after " << mApp->mUpdateCount;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Steps until pred holds (checked before each step), at most limit
    // steps; false when it did not hold or the run ended.
    template <class Pred>
    bool StepUntil(Pred pred, int limit)
    {
        for (int n = 0; n <= limit; ++n) {
            if (pred())
                return true;
            if (n == limit || !Step())
                return false;
        }
        return false;
    }

    // Keys to send, sorted by update.
    void ScheduleKeys(std::vector<KeyEvent> keys)
    {
        mKeys.insert(mKeys.end(), keys.begin(), keys.end());
        std::stable_sort(mKeys.begin() + static_cast<std::ptrdiff_t>(mNextKey), mKeys.end(),
                         [](const KeyEvent& a, const KeyEvent& b) { return a.update < b.update; });
    }

    // Closes the window and runs the loop until the run ends, as a player
    // closing the game does (the players' file is written then); the
    // application is destroyed (a recording is written then).
    void CloseAndEnd()
    {
        Send(plat::WM_CLOSE_);
        for (int n = 0; n < 2000 && Step(); ++n) {
        }
        mApp.reset();
    }

    void NoteScreen()
    {
        const int slot = CurrentScreen();
        if (mScreens.empty() || mScreens.back().second != slot)
            mScreens.emplace_back(mApp->mUpdateCount, slot);
    }

    // The presented frame's hash, by the update it shows.
    void NoteFrame()
    {
        auto* surfaces = dynamic_cast<plat::HeadlessSurfaceLibrary*>(&plat::GetSurfaceLibrary());
        if (surfaces == nullptr)
            return;
        mFrames[mApp->mUpdateCount] = HashFrame(surfaces->GetLastFrame());
    }

    TreeForm mForm = TreeForm::Plain;
    std::vector<KeyEvent> mKeys;
    size_t mNextKey = 0;
    std::vector<std::pair<int32_t, int>> mScreens;  // (update count, slot) at each change
    std::set<int32_t> mDrawAt;            // updates whose frame is drawn and hashed
    std::map<int32_t, uint64_t> mFrames;  // update count -> frame hash
};

} // namespace sampletreekit
