// A demo recorded in the real window replays headless to the same states.
// The game plays on a copy of the sample tree in an SDL window on the
// virtual display, with SDL's sound device: a first start, a new player,
// the intro story with frames presented in the window, the first level's
// start with the cat standing idle (its idle moves roll the game
// generator). The game generator, the level's score and generator and the
// cat's place are written down after every update. The headless game
// tests' replay (test_game, DemoDeterminismReplay) then plays the demo with
// no frames and no sound device, and must write the same lines and the
// same players' file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "actors/hero/Hero.h"
#include "core/widgets/WidgetManager.h"
#include "core/app/ZestAppBase.h"
#include "enemies/EnemyTypes.h"
#include "game/dialogs/BaseDialog.h"
#include "game/map/MapTypes.h"
#include "game/play/Game.h"
#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/LoadingScreens.h"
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
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "tests/game/SampleTreeKit.h"
#include "tests/xvfb/XvfbGameFixture.h"
#include "world/RandomSeed.h"
#include "world/WorldGlobals.h"

namespace {

class XvfbDemoReplay : public ::testing::Test, protected xvfbgame::GameInWindow {
protected:
    // A copy without a player's files: a first start, as the headless
    // replay's own copy is.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareTree("/tmp/catgame-xvfb-demo-XXXXXX", &mClock)); }
    void TearDown() override { Restore(); }

    void Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        Zest::ZestAppBase::WindowProc(mApp->mHWnd, message, wParam, lParam);
        while (mApp->ProcessDeferredMessages()) {
        }
    }
    void PressKey(int key, int character = 0)
    {
        Send(plat::WM_KEYDOWN_, static_cast<uintptr_t>(key));
        if (character != 0)
            Send(plat::WM_CHAR_, static_cast<uintptr_t>(character));
        Send(plat::WM_KEYUP_, static_cast<uintptr_t>(key));
    }

    // One update as the loop runs it, the clock a real machine's 10 ms on,
    // a frame presented in the window when asked, the state written down.
    bool StepOnce(bool present)
    {
        if (mApp->mShutdown)
            return false;
        mClock.Advance(10);
        while (mApp->ProcessDeferredMessages()) {
        }
        if (!mApp->UpdateOnce())
            return !mApp->mShutdown;
        mApp->ProcessDeferredDeletes();
        mApp->UpdateFraction(1.0);
        mApp->ProcessDeferredDeletes();
        if (present) {
            mApp->mWidgetManager->MarkAllDirty();
            mApp->mForcePresent = true;
            mApp->DrawFrame();
        }
        NoteState();
        return !mApp->mShutdown;
    }

    template <class Pred>
    bool StepUntil(Pred pred, int limit, int presentEvery = 0)
    {
        for (int n = 0; n <= limit; ++n) {
            if (pred())
                return true;
            const bool present = presentEvery > 0 && (mApp->mUpdateCount + 1) % presentEvery == 0;
            if (n == limit || !StepOnce(present))
                return false;
        }
        return false;
    }

    void NoteState()
    {
        mStates.push_back(sampletreekit::DemoStateLine(mApp->mUpdateCount,
                                                       dynamic_cast<Zest::cGame*>(mApp->mScreens[Zest::SLOT_GAME])));
    }

    plat::TestClock mClock{1000};
    std::vector<std::string> mStates;
};

TEST_F(XvfbDemoReplay, ARecordingInTheWindowReplaysHeadlessToTheSameStates)
{
    const std::string demo = mTempDir + "/window.dmo";
    plat::SetProcessCommandLine("catgame -record -demofile=" + demo);
    ASSERT_NO_FATAL_FAILURE(StartGame(false, false));
    ASSERT_TRUE(StepUntil([&] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone() &&
                                       CurrentScreen() == Zest::SLOT_LOADING; }, 500, 25));
    PressKey(13);
    ASSERT_TRUE(StepUntil([&] { return CurrentScreen() == Zest::SLOT_MAIN_MENU && Zest::GameFadeDone(); }, 500));
    ASSERT_TRUE(StepUntil([&] { return mApp->FindDialog(Zest::DIALOG_NAME) != nullptr; }, 100));
    PressKey('T', 'T');
    PressKey('O', 'o');
    PressKey('M', 'm');
    PressKey(13);
    ASSERT_TRUE(StepUntil([&] { return mApp->FindDialog(Zest::DIALOG_NAME) == nullptr; }, 100));
    ASSERT_TRUE(StepOnce(false));
    PressKey(13);  // Start: the intro story, presented in the window, then the first level
    ASSERT_TRUE(StepUntil([&] { return CurrentScreen() == Zest::SLOT_LOAD_LEVEL; }, 2000, 6));
    ASSERT_TRUE(StepUntil([&] {
        auto* level = dynamic_cast<Zest::CLoadLevel*>(mApp->mScreens[Zest::SLOT_LOAD_LEVEL]);
        return level != nullptr && level->mState == Zest::LOADLEVEL_LOADED;
    }, 1000));
    PressKey(13);
    ASSERT_TRUE(StepUntil([&] { return CurrentScreen() == Zest::SLOT_GAME; }, 500));
    // The cat stands: its idle moves roll the game generator.
    for (int n = 0; n < 400; ++n)
        ASSERT_TRUE(StepOnce(n % 40 == 0));
    Send(plat::WM_CLOSE_);
    for (int n = 0; n < 2000 && StepOnce(false); ++n) {
    }
    mApp.reset();
    ASSERT_TRUE(plat::FileExists(demo));
    // The road reached the level, the cat in it.
    ASSERT_GT(mStates.size(), 1000u);
    EXPECT_NE(mStates[mStates.size() - 100].find(" cat "), std::string::npos) << mStates[mStates.size() - 100];
    std::vector<std::string> expected = mStates;
    expected.push_back("profile " + sampletreekit::HexBytes(sampletreekit::FileBytes(mTreeDir + "/" + kProfileFileName)));

    // The headless replay: no display, no sound device, no frames.
    const std::string out = mTempDir + "/replayed.txt";
    const std::string log = mTempDir + "/replayed.log";
    const std::string command = "env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DEMO_DETERMINISM_DEMO='" +
                                demo + "' DEMO_DETERMINISM_OUT='" + out + "' DEMO_DETERMINISM_LEG=1 '" +
                                CATGAME_TEST_GAME + "' --gtest_filter=DemoDeterminismReplay.* > '" + log +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream logFile(log);
    std::stringstream logText;
    logText << logFile.rdbuf();
    ASSERT_EQ(status, 0) << logText.str();
    std::ifstream in(out);
    std::vector<std::string> replayed;
    for (std::string line; std::getline(in, line);)
        replayed.push_back(line);
    size_t same = 0;
    while (same < replayed.size() && same < expected.size() && replayed[same] == expected[same])
        ++same;
    EXPECT_EQ(same, expected.size()) << "recorded: " << (same < expected.size() ? expected[same] : "(end)")
                                     << "\nreplayed: " << (same < replayed.size() ? replayed[same] : "(end)");
    EXPECT_EQ(replayed.size(), expected.size());
}

} // namespace
