#pragma once
// The game's whole application, headless: a small data folder written by
// the test (a layout file with the settings item and plain screen and
// dialog items, a resource manifest whose group "Loading" holds the game's
// fonts as system fonts and whose group "Game" gives every sound of the
// game one tiny wave file), a Zest::GameApp built on it with a music
// interface that writes down every call, the loading thread waited for
// through the framework's own completion flag, and the frame loop run on
// the test clock with keys, characters and the mouse sent through the
// window procedure as the window sends them.
//
// Screen tests extend the layout through AddLayoutItems and fill the slots
// they need with SetScreenMaker (or RegisterGameScreens) before Boot.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "core/widgets/WidgetManager.h"
#include "game/dialogs/BaseMenu.h"
#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Music.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "media/resources/ResourceManager.h"
#include "media/sound/MusicInterface.h"
#include "platform/files/Files.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "tests/core/AppFixture.h"
#include "tests/core/LoopSteps.h"
#include "tools/ImageFixtures.h"
#include "tools/IniWriter.h"
#include "tools/LytWriter.h"
#include "tools/ProfileWriter.h"
#include "tools/SoundWriter.h"
#include "world/ResourceIds.h"
#include "world/WorldGlobals.h"

namespace gameapptest {

using lyttools::Object;
using lyttools::Properties;
using lyttools::Record;

// Every call of the music interface as one line: "load 0 data/music/menu.ogg",
// "in 0 0 0.005 loop", "out 3 stop 0.005", "outall stop 0.005". Loading
// succeeds, so the game sees its tracks; with mCheckFiles it succeeds only
// when the plain file is there (streams are never read from the archive).
class RecordingMusic : public Zest::MusicInterface {
public:
    bool LoadMusic(int songId, const std::string& fileName) override
    {
        mCalls.push_back("load " + std::to_string(songId) + " " + fileName);
        return !mCheckFiles || plat::FileExists(fileName);
    }
    void FadeIn(int songId, int offset, double speed, bool noLoop) override
    {
        mCalls.push_back("in " + std::to_string(songId) + " " + std::to_string(offset) + " " + Speed(speed) +
                         (noLoop ? " once" : " loop"));
    }
    void FadeOut(int songId, bool stopWhenFaded, double speed) override
    {
        mCalls.push_back("out " + std::to_string(songId) + (stopWhenFaded ? " stop " : " keep ") + Speed(speed));
    }
    void FadeOutAll(bool stopWhenFaded, double speed) override
    {
        mCalls.push_back(std::string("outall") + (stopWhenFaded ? " stop " : " keep ") + Speed(speed));
    }

    static std::string Speed(double speed)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", speed);
        return text;
    }

    std::vector<std::string> mCalls;
    bool mCheckFiles = false;
};

// The resource manager with a look at the loading thread's steps: the bar
// value the application had published before each step of the group
// "Game", and a pause before one step until the test lets it go on.
class ObservingResources : public Zest::ResourceManager {
public:
    explicit ObservingResources(Zest::GameApp* app) : Zest::ResourceManager(app), mGameApp(app) {}

    bool LoadNextResource() override
    {
        if (mObserve) {
            mBarValues.push_back(mGameApp->mLoadingBarValue.load());
            if (static_cast<int>(mBarValues.size()) == mPauseAt) {
                mPaused = true;
                while (!mRelease)
                    std::this_thread::yield();
            }
        }
        return Zest::ResourceManager::LoadNextResource();
    }

    Zest::GameApp* mGameApp;
    std::atomic<bool> mObserve{false};  // set once the loading thread starts
    std::vector<float> mBarValues;      // the thread's; read after it ended
    int mPauseAt = -1;                  // step number (1-based) to pause before
    std::atomic<bool> mPaused{false};
    std::atomic<bool> mRelease{false};
};

// The game's application with the recording music interface in place of
// the streaming one.
class TestGameApp : public Zest::GameApp {
public:
    Zest::MusicInterface* CreateMusicInterface(plat::WindowHandle) override
    {
        mMusic = new RecordingMusic();
        mMusic->mCheckFiles = mMusicChecksFiles;
        return mMusic;
    }
    RecordingMusic* mMusic = nullptr;  // owned by the application
    bool mMusicChecksFiles = false;    // set before Init
};

// A plain screen for slots whose real screen is not the subject: a menu of
// the item, counting what reaches it.
class StandInScreen : public Zest::CBaseMenu {
public:
    explicit StandInScreen(const std::string& item, int32_t from = -1) : CBaseMenu(item), mFrom(from) {}
    void KeyDown(int32_t key) override
    {
        mKeys.push_back(key);
        CBaseMenu::KeyDown(key);
    }
    void Update() override
    {
        ++mUpdates;
        CBaseMenu::Update();
    }
    int32_t mFrom = -1;
    int32_t mUpdates = 0;
    std::vector<int32_t> mKeys;
};

// A maker of stand-in screens of an item, for SetScreenMaker.
inline Zest::ScreenMaker StandIn(const std::string& item)
{
    return [item](Zest::GameApp&, int32_t from) -> Zest::Widget* { return new StandInScreen(item, from); };
}

inline Properties Rect(int x, int y, int w, int h)
{
    return {{"_intX", std::to_string(x)}, {"_intY", std::to_string(y)}, {"_intWidth", std::to_string(w)},
            {"_intHeight", std::to_string(h)}};
}

// What the data folder holds; the defaults make a start that works.
// Every update of the loop is followed by a drawn frame, and the display
// draws in software: long runs that do not need the full window take a
// small one (SmallWindow).
struct GameData {
    int width = 800;
    int height = 600;
    std::string name = "CatGame";
    std::string version = "1.2";
    std::string company = "Cats";
    bool settingsItem = true;
    bool layout = true;
    bool manifest = true;
    bool fonts = true;         // the game's fonts in group "Loading"
    bool gameSounds = true;    // every sound of the game in group "Game"
    int extraImages = 0;       // further pictures in group "Game"
    bool cursor = true;        // a "cursor" picture in the layout's resources
    bool soundsInLoading = false;  // the sounds in group "Loading" instead
};

inline GameData SmallWindow()
{
    GameData data;
    data.width = 320;
    data.height = 240;
    return data;
}

class GameAppTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ResetAll();
        plat::CreateDirectory("data");
        plat::ClearResolverCache();
    }

    void TearDown() override
    {
        mApp.reset();
        ResetAll();
        AppTest::TearDown();
    }

    static void ResetAll()
    {
        Zest::ClearScreenMakers();
        Zest::ResetGameAppGlobals();
        Zest::ResetLevelChoice();
        Zest::SetScreenFadeDoneTest(nullptr);
        ResetLytGlobals();
        ResetProfileGlobals();
        ResetWorldGlobals();
    }

    // Further items for the layout file (screens and dialogs under test).
    virtual void AddLayoutItems(lyttools::Layout& layout) { (void)layout; }

    // The layout with the settings item, a plain item per screen and dialog
    // the start and the menus open, and the texts and pictures they name.
    lyttools::Layout BuildLayout(const GameData& data)
    {
        lyttools::Layout layout;
        if (data.settingsItem) {
            layout.items.push_back(
                {"Trellis", Object("sMain", 0, 0,
                                   {{"_intXResolution", std::to_string(data.width)},
                                    {"_intYResolution", std::to_string(data.height)},
                                    {"_strNameGame", data.name},
                                    {"_strVersion", data.version},
                                    {"_strCompany", data.company}})});
        }
        const Properties full = Rect(0, 0, data.width, data.height);
        auto plain = [&](const char* item) { layout.items.push_back({item, Object("root", 1, 0, full)}); };
        plain("mnSplash");
        layout.items.push_back(
            {"mnLoading", Object("root", 1, 0, full,
                                 {Object("loadingBar", 3, 1, Rect(100, 500, 600, 20)),
                                  Object("btnClickHere", 5, 0, Rect(300, 540, 200, 40)),
                                  Object("txtLoading", 4, 0, Rect(300, 540, 200, 40))})});
        plain("mnMainMenu");
        plain("mnLoadLevel");
        plain("mnGameOver");
        for (const char* dialog : {"dlgExit", "dlgName", "dlgPlayer", "dlgDelete", "dlgDublicate", "dlgOptions",
                                   "dlgControls", "dlgScore", "dlgGameMenu"})
            layout.items.push_back({dialog, Object("root", 2, 0, Rect(200, 150, 400, 300))});
        if (data.cursor)
            layout.resources.push_back({{"key", "cursor"}, {"path", "data\\ui\\cursor.tga"}});
        AddLayoutItems(layout);
        return layout;
    }

    // Writes the data folder into the test's folder (the start folder).
    void WriteGameData(const GameData& data = GameData())
    {
        if (data.layout) {
            std::vector<uint8_t> bytes;
            std::string error;
            ASSERT_TRUE(lyttools::WriteLyt(BuildLayout(data), bytes, &error)) << error;
            ASSERT_TRUE(fixtures::WriteGameFile("data\\resources.lyt", bytes));
        }
        if (data.cursor)
            WritePicture("data\\ui\\cursor.tga", 4, 4);
        if (data.manifest) {
            ASSERT_TRUE(soundtools::WriteBytes("data/sounds/tick.wav",
                                               soundtools::BuildWav(1, 22050, 16, soundtools::Pcm16({0, 100, -100, 0}))));
            std::string xml = "<ResourceManifest>\n<Resources id=\"Loading\">\n";
            if (data.fonts) {
                for (ResourceId id = 0; id < kFirstSoundResource; ++id)
                    xml += std::string("<Font id=\"") + ResourceName(id) + "\" path=\"!sys:Arial\" size=\"10\"/>\n";
            }
            std::string sounds;
            if (data.gameSounds) {
                for (ResourceId id = kFirstSoundResource; id < RESOURCE_ID_COUNT; ++id)
                    sounds += std::string("<Sound id=\"") + ResourceName(id) + "\" path=\"data/sounds/tick\"/>\n";
            }
            if (data.soundsInLoading)
                xml += sounds;
            xml += "</Resources>\n<Resources id=\"Game\">\n";
            if (!data.soundsInLoading)
                xml += sounds;
            for (int i = 0; i < data.extraImages; ++i) {
                WritePicture("data/images/pic" + std::to_string(i) + ".tga", 8, 8);
                xml += "<Image id=\"IMAGE_PIC" + std::to_string(i) + "\" path=\"data/images/pic" + std::to_string(i) +
                       "\"/>\n";
            }
            xml += "</Resources>\n</ResourceManifest>\n";
            ASSERT_TRUE(fixtures::WriteGameFile("data/data.xml", std::vector<uint8_t>(xml.begin(), xml.end())));
        }
        plat::ClearResolverCache();
    }

    static void WritePicture(const std::string& gamePath, uint16_t width, uint16_t height)
    {
        fixtures::TgaLayout tga;
        tga.width = width;
        tga.height = height;
        for (int i = 0; i < width * height; ++i)
            tga.pixels.insert(tga.pixels.end(), {10, 20, 30});
        ASSERT_TRUE(fixtures::WriteGameFile(gamePath, fixtures::MakeTga(tga)));
    }

    // "profile.dat" with these players, the first one current.
    static void WriteProfiles(const std::vector<profiletools::Bytes>& records, const std::string& current,
                              uint32_t recordSize = kProfileRecordSize)
    {
        profiletools::Bytes bytes =
            profiletools::ProfileHeader(static_cast<uint32_t>(records.size()), current, recordSize);
        for (const auto& record : records)
            bytes.insert(bytes.end(), record.begin(), record.end());
        ASSERT_TRUE(fixtures::WriteGameFile(kProfileFileName, bytes));
    }

    // Builds the application in the start folder (the constructor reads the
    // layout file here) and runs its Init; the loading thread is not started.
    void Construct()
    {
        mApp = std::make_unique<TestGameApp>();
        mApp->mProgramFolder = mTempDir;
        mApp->mAutoStartLoadingThread = false;
        delete mApp->mResourceManager;
        mResources = new ObservingResources(mApp.get());
        mApp->mResourceManager = mResources;
    }

    void Init()
    {
        mApp->Init();
        mApp->mInMainLoop = true;
        mWindow = mApp->mHWnd;
        if (mWindow != nullptr)
            plat::GetWindowSystem().ShowWindow(mWindow, plat::SW_SHOW_);
    }

    // Starts the loading thread and waits until the framework says it has
    // finished, at most a generous real-time bound.
    void RunLoadingThread()
    {
        mResources->mObserve = true;
        mApp->StartLoadingThread();
        WaitForLoadingThread();
    }

    // Starts the loading thread and waits until it holds before its step
    // number `at` (1-based), at most a generous real-time bound.
    void LoadUntilPausedAt(int at)
    {
        mResources->mPauseAt = at;
        mResources->mObserve = true;
        mApp->StartLoadingThread();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!mResources->mPaused) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the loading thread did not pause";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void WaitForLoadingThread()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!mApp->mLoadingThreadCompleted) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the loading thread did not finish";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Data, application, Init, the loading thread, and the one update that
    // hands its end to the main thread (OnLoadingDone).
    void Boot(const GameData& data = GameData())
    {
        WriteGameData(data);
        Construct();
        Init();
        RunLoadingThread();
        Tick(1);
    }

    // Runs the frame loop until n more updates have run (draws come between
    // them as the loop decides). False when the run ended (shutdown) first.
    bool Tick(int n)
    {
        bool stalled = false;
        if (testsupport::RunLoopUpdates(*mApp, n, &stalled))
            return true;
        if (stalled)
            ADD_FAILURE() << "the loop made no update";
        return false;
    }

    // n updates as the loop runs them, without the frames between: for
    // long runs where only the updates matter (drawing is in software).
    bool UpdateOnly(int n) { return testsupport::RunUpdatesOnly(*mApp, n); }

    // Updates (with frames, or without when drawn is false) until the fade
    // has finished; how many ran, or -1 when it did not finish within limit.
    int RunUntilFadeDone(int limit = 1000, bool drawn = true)
    {
        for (int n = 0; n < limit; ++n) {
            if (Zest::GameFadeDone())
                return n;
            if (!(drawn ? Tick(1) : UpdateOnly(1)))
                return -1;
        }
        return -1;
    }

    // --- input, as the window delivers it ----------------------------------
    void Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        Zest::ZestAppBase::WindowProc(mWindow, message, wParam, lParam);
        while (mApp->ProcessDeferredMessages()) {
        }
    }
    void KeyDown(int key) { Send(plat::WM_KEYDOWN_, static_cast<uintptr_t>(key)); }
    void KeyUp(int key) { Send(plat::WM_KEYUP_, static_cast<uintptr_t>(key)); }
    void Char(int character) { Send(plat::WM_CHAR_, static_cast<uintptr_t>(character)); }
    // Down and up of a key with its character between, as typing gives.
    void PressKey(int key, int character = 0)
    {
        KeyDown(key);
        if (character != 0)
            Char(character);
        KeyUp(key);
    }
    void MouseMove(int x, int y) { Send(plat::WM_MOUSEMOVE_, 0, plat::MakeLParam(x, y)); }
    void MouseDown(int x, int y) { Send(plat::WM_LBUTTONDOWN_, plat::MK_LBUTTON_, plat::MakeLParam(x, y)); }
    void MouseUp(int x, int y) { Send(plat::WM_LBUTTONUP_, 0, plat::MakeLParam(x, y)); }
    void Click(int x, int y)
    {
        MouseMove(x, y);
        MouseDown(x, y);
        MouseUp(x, y);
    }
    void Activate(bool active) { Send(plat::WM_ACTIVATEAPP_, active ? 1 : 0); }

    // --- what the test looks at --------------------------------------------
    // The slot of the screen on top (the last one added that is still in a
    // slot), or -1 when no slot holds a screen.
    int CurrentScreen() const
    {
        int best = -1;
        Zest::WidgetManager* manager = mApp->mWidgetManager;
        if (manager == nullptr)
            return -1;
        for (Zest::Widget* widget : manager->mWidgets) {
            for (int slot = 0; slot < Zest::kScreenSlotCount; ++slot) {
                if (mApp->mScreens[slot] == widget)
                    best = slot;
            }
        }
        return best;
    }
    Zest::Widget* Screen(int slot) const { return mApp->mScreens[slot]; }
    std::vector<std::string>& MusicCalls() { return mApp->mMusic->mCalls; }

    std::unique_ptr<TestGameApp> mApp;
    ObservingResources* mResources = nullptr;  // owned by the application
    plat::WindowHandle mWindow = nullptr;
};

} // namespace gameapptest
