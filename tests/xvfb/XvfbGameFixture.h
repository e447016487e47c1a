// The game in a real window on the virtual display, as the window tests
// start it: on a copy of the sample tree in a folder of the test's own,
// from the globals a fresh process has, with nothing of the player's
// machine (settings, user data, message boxes, single instance) reached.
// A test fixture inherits GameInWindow beside its gtest base, calls
// PrepareTree from SetUp and Restore from TearDown.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "core/widgets/WidgetManager.h"
#include "core/app/ZestAppBase.h"
#include "enemies/EnemyTypes.h"
#include "game/map/MapTypes.h"
#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "media/sound/MusicInterface.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/files/Settings.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "platform/window/WindowCommon.h"
#include "platform/device3d/Device3D.h"
#include "tests/core/LoopSteps.h"
#include "tests/game/SampleTreeKit.h"
#include "tests/xvfb/XInput.h"
#include "tools/ProfileWriter.h"
#include "world/WorldGlobals.h"

namespace xvfbgame {

// Music plays no part in what the window shows nor in the game's state; a
// silent interface keeps the decoder's threads out of the run.
class QuietGameApp : public Zest::GameApp {
public:
    Zest::MusicInterface* CreateMusicInterface(plat::WindowHandle) override { return new Zest::MusicInterface(); }
};

// The game's exit, thrown instead of ending the test program.
struct ExitCalled {
    int code;
};

// A folder of the test's own made from pattern (mkdtemp's), with a copy of
// the sample tree in its "tree": without a player's files, so nothing the
// game writes reaches the build's tree and nothing played there reaches
// the run.
inline void CopySampleTree(const char* pattern, std::string& tempDir, std::string& treeDir)
{
    std::string name = pattern;
    char* dir = mkdtemp(name.data());
    ASSERT_NE(dir, nullptr);
    tempDir = dir;
    treeDir = tempDir + "/tree";
    std::filesystem::create_directories(treeDir);
    std::string error;
    ASSERT_TRUE(sampletreekit::CopyTree(CATGAME_SAMPLE_TREE, treeDir, sampletreekit::TreeForm::Plain, error)) << error;
}

class GameInWindow {
protected:
    // The tree copied and made the working folder, the globals as a fresh
    // process has them (several games boot one after the other in a test
    // program), clock: the test's, or nullptr for the wall clock.
    void PrepareTree(const char* pattern, plat::Clock* clock)
    {
        ASSERT_NO_FATAL_FAILURE(CopySampleTree(pattern, mTempDir, mTreeDir));
        mOldCwd = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(mTreeDir));
        plat::ClearResolverCache();

        Zest::ResetGameAppGlobals();
        Zest::ResetLevelChoice();
        ResetLytGlobals();
        ResetProfileGlobals();
        ResetWorldGlobals();
        ResetActorGlobals();

        setenv("XDG_RUNTIME_DIR", mTempDir.c_str(), 1);
        plat::SetClock(clock);
        plat::SetSettingsStore(std::make_unique<plat::MemorySettingsStore>());
        plat::SetSingleInstanceEnabled(false);
        plat::SetUserDataFolderOverride(mTempDir + "/userdata");
        plat::SetMessageBoxQuiet(true);
        plat::SetProcessCommandLine("catgame");
        Zest::SetExitHandler([](int code) { throw ExitCalled{code}; });
    }

    // A player, Tom, on file in the working folder, who has not started yet
    // and plays in full screen and with the game's arrow as asked.
    static void WritePlayer(uint8_t fullScreen, uint8_t customCursors)
    {
        const profiletools::Bytes profile = profiletools::Join(
            {profiletools::ProfileHeader(1, "Tom"), profiletools::NewProfileRecord("Tom", fullScreen, customCursors)});
        ASSERT_TRUE(plat::WriteFileAtomic(kProfileFileName, profile.data(), profile.size()));
    }

    // The game gone and the next test's game starting from a fresh
    // process's globals; nothing to undo where no tree was made.
    void Restore()
    {
        if (mTempDir.empty())
            return;
        mApp.reset();
        plat::ResetDevice3DConfig();
        Zest::ClearScreenMakers();
        Zest::ResetGameAppGlobals();
        Zest::ResetLevelChoice();
        Zest::SetScreenFadeDoneTest(nullptr);
        ResetLytGlobals();
        ResetProfileGlobals();
        ResetWorldGlobals();
        Zest::SetExitHandler(nullptr);
        plat::SetSettingsStore(nullptr);
        plat::SetClock(nullptr);
        plat::SetUserDataFolderOverride("");
        plat::SetCurrentDirectory(mOldCwd);
        plat::RemoveTree(mTempDir);
        plat::ClearResolverCache();
    }

    // The game as the program starts it, its window shown (and made the
    // active one where activate), up to the end of its loading thread, which
    // is waited for on the wall clock: its work is not counted in updates.
    // Without waitForLoading the loading thread is only started.
    void StartGame(bool forceSoftware3D, bool activate = true, bool waitForLoading = true)
    {
        RegisterActorTypes();
        RegisterEnemyTypes();
        RegisterMapTypes();
        Zest::RegisterGameScreens();
        mApp = std::make_unique<QuietGameApp>();
        mApp->mProgramFolder = mTreeDir;
        mApp->mAutoStartLoadingThread = false;
        // The player's switch: the software device even where GL is there.
        mApp->mForceSoftware3D = forceSoftware3D;
        mApp->Init();
        ASSERT_FALSE(mApp->mShutdown) << "the game ended during start-up";
        mApp->mInMainLoop = true;
        ASSERT_NE(mApp->mHWnd, nullptr);
        plat::GetWindowSystem().ShowWindow(mApp->mHWnd, plat::SW_SHOW_);
        if (activate) {
            Zest::ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_ACTIVATEAPP_, 1, 0);
            while (mApp->ProcessDeferredMessages()) {
            }
        }
        mApp->StartLoadingThread();
        if (!waitForLoading)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!mApp->mLoadingThreadCompleted) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the loading thread did not finish";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The slot of the topmost screen shown, -1 for none.
    int CurrentScreen() const
    {
        int best = -1;
        for (Zest::Widget* widget : mApp->mWidgetManager->mWidgets) {
            for (int slot = 0; slot < Zest::kScreenSlotCount; ++slot) {
                if (mApp->mScreens[slot] == widget)
                    best = slot;
            }
        }
        return best;
    }

    // Updates as the loop runs them, without the frames between, until pred
    // holds; false when it does not within limit.
    bool RunUntil(const std::function<bool()>& pred, int limit)
    {
        for (int n = 0; n < limit; ++n) {
            if (pred())
                return true;
            if (!testsupport::RunUpdatesOnly(*mApp, 1))
                return false;
        }
        return pred();
    }

    // Loop steps as the running game makes them, each pumping the window's
    // events, until pred holds; false when it does not within the wall-clock
    // limit (the X server's events arrive in their own time).
    bool PumpUntil(const std::function<bool()>& pred, int limitMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            if (pred())
                return true;
            if (std::chrono::steady_clock::now() > deadline || mApp->mShutdown || !mApp->RunLoopStep(nullptr))
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    // Loop steps as the running game makes them, for ms of wall time.
    void PumpFor(int ms) { PumpUntil([] { return false; }, ms); }

    SDL_Window* NativeWindow() const { return static_cast<SDL_Window*>(mApp->mHWnd->native); }

    // Where a point of the game's 800 x 600 picture is on the X screen: the
    // picture scaled to fit the window and centred in it.
    plat::PointI ScreenPoint(plat::PointI game) const
    {
        int left = 0, top = 0, width = 0, height = 0;
        SDL_GetWindowPosition(NativeWindow(), &left, &top);
        SDL_GetWindowSize(NativeWindow(), &width, &height);
        const double scale = std::min(width / 800.0, height / 600.0);
        const double offsetX = (width - 800.0 * scale) / 2.0;
        const double offsetY = (height - 600.0 * scale) / 2.0;
        return plat::PointI{left + static_cast<int>(offsetX + (game.x + 0.5) * scale),
                            top + static_cast<int>(offsetY + (game.y + 0.5) * scale)};
    }

    // The middle of a named object of a screen's or dialog's layout.
    static plat::PointI Middle(const sObjectVector& objects, const char* name)
    {
        sObject* object = FindLytObject(name, objects);
        EXPECT_NE(object, nullptr) << name;
        if (object == nullptr)
            return plat::PointI{};
        return plat::PointI{object->mX + object->mWidth / 2, object->mY + object->mHeight / 2};
    }

    void MoveTo(xinput::XInput& input, plat::PointI game)
    {
        const plat::PointI p = ScreenPoint(game);
        input.MovePointer(p.x, p.y);
    }

    // Each half of the click is waited for until the game has it: the X
    // server's events come in their own time (late on a loaded machine), and
    // a test that runs updates alone after the click reads no more of them.
    void ClickAt(xinput::XInput& input, plat::PointI game)
    {
        MoveTo(input, game);
        PumpFor(50);
        const auto leftDown = [&] { return (mApp->mWidgetManager->mActualDownButtons & 1) != 0; };
        input.Button(1, true);
        EXPECT_TRUE(PumpUntil(leftDown)) << "the press did not reach the game";
        input.Button(1, false);
        EXPECT_TRUE(PumpUntil([&] { return !leftDown(); })) << "the release did not reach the game";
        PumpFor(50);
    }

    std::unique_ptr<QuietGameApp> mApp;
    std::string mTempDir;
    std::string mTreeDir;
    std::string mOldCwd;
};

} // namespace xvfbgame
