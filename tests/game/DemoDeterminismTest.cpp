// A demo replays to the state its recording reached, whatever the replaying
// machine does between two updates. Real play on the sample tree is
// recorded (first start, a new player, the intro story, the first level
// walked and jumped in with the cat standing idle first, then steered by
// the pointer, which reads where the cat stands on the screen); second
// processes (this program again, one test chosen by filter) replay it
// drawing other frames than the recording drew (a loaded machine skips
// frames, an idle one draws more, fast forward draws none), with and
// without a sound device, and with the clock running or standing still, so
// that one-shot sounds either finish or keep every instance of the sound
// manager busy; and the game's own loop replays it with the playback keys
// (to the end, to the next marker, paused and stepped). Each run writes down, after
// every update, the game generator's state, the level's score and
// generator and where the cat stands; those and the players' file at the
// end must match the recording's, line by line.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "actors/hero/Hero.h"
#include "game/dialogs/BaseDialog.h"
#include "game/play/Game.h"
#include "game/screens/LoadingScreens.h"
#include "game/screens/Profiles.h"
#include "tests/game/SampleTreeKit.h"
#include "world/RandomSeed.h"

namespace {

using sampletreekit::TreeForm;

// How a run treats the time between updates.
struct ReplayLeg {
    const char* name;
    int drawEvery;          // a frame after every n-th update; 0 draws none
    int drawPhase;          // ... at updates whose remainder is this
    uint32_t msPerUpdate;   // the test clock's advance per update
    bool noSound;           // no sound device (the sound manager plays nothing)
    int32_t drawFrom = 0;   // frames only from this update on
    // Playback keys typed before the loop runs: the game's own loop then
    // plays the demo (fast forward draws a frame only where an update waits
    // for what a frame may ask, or once a second of the clock, which stands
    // still), and only the end state is compared.
    const char* playbackKeys = nullptr;
};

// The recording draws a frame every 20 updates with the clock running at
// a loaded machine's pace.
constexpr ReplayLeg kRecordingLeg{"recording", 20, 0, 25, false};

// Frames are drawn only until the level has run a while: the story and the
// level's first part are what drawing could reach, and drawing in software
// under the sanitizers is slow.
constexpr int32_t kDrawUntil = 2600;

const ReplayLeg kReplayLegs[] = {
    {"frames-every-7th-update-sound-clock-real-time", 7, 3, 10, false},
    {"no-frames-no-sound-device-clock-still", 0, 0, 0, true},
    // Through the level's part where the pointer steers the cat.
    {"a-frame-after-every-update", 1, 0, 10, true, kDrawUntil - 300},
    {"frames-every-2nd-update", 2, 1, 10, true, kDrawUntil - 700},
    {"fast-forward-to-the-end", 0, 0, 0, true, 0, "0"},
    {"fast-forward-to-the-next-marker", 0, 0, 0, true, 0, "m"},
    {"paused-stepped-then-fast-forward", 0, 0, 0, true, 0, "pnnnp0"},
};

class DemoDeterminism : public sampletreekit::SampleTreeGame {
protected:
    // The game under the leg's conditions: sound device or none, then its
    // Init and loading thread as the player's start runs them.
    void BootLeg(const ReplayLeg& leg, const std::string& commandLine)
    {
        mLeg = leg;
        plat::SetProcessCommandLine(commandLine);
        RegisterActorTypes();
        RegisterEnemyTypes();
        RegisterMapTypes();
        Zest::RegisterGameScreens();
        Construct();
        mApp->mMusicChecksFiles = true;
        mApp->mNoSound = leg.noSound;
        Init();
        NoteScreen();
        mApp->StartLoadingThread();
    }

    cHero* Hero()
    {
        auto* game = dynamic_cast<Zest::cGame*>(Screen(Zest::SLOT_GAME));
        return game != nullptr ? dynamic_cast<cHero*>(game->mHero) : nullptr;
    }

    // One update, the clock moved on by the leg's pace, a frame when the
    // leg draws one here, and the state written down.
    bool LegStep()
    {
        const int32_t next = mApp->mUpdateCount + 1;
        mDrawAt.clear();
        if (mLeg.drawEvery > 0 && next >= mLeg.drawFrom && next < kDrawUntil && next % mLeg.drawEvery == mLeg.drawPhase)
            mDrawAt.insert(next);
        mClock.Advance(mLeg.msPerUpdate);
        if (!Step())
            return false;
        NoteState();
        return true;
    }

    template <class Pred>
    bool LegStepUntil(Pred pred, int limit)
    {
        for (int n = 0; n <= limit; ++n) {
            if (pred())
                return true;
            if (n == limit || !LegStep())
                return false;
        }
        return false;
    }

    void NoteState()
    {
        mStates.push_back(sampletreekit::DemoStateLine(mApp->mUpdateCount,
                                                       dynamic_cast<Zest::cGame*>(Screen(Zest::SLOT_GAME))));
    }

    // The road with its keys, recorded; the window is closed at the end,
    // which writes the players and the demo.
    void PlayAndRecord(const std::string& demo)
    {
        BootLeg(kRecordingLeg, "catgame -record -demofile=" + demo);
        WaitForLoadingThread();
        ASSERT_TRUE(LegStepUntil([&] { return Zest::gLoadingState.load() == 2 && Zest::GameFadeDone() &&
                                              CurrentScreen() == Zest::SLOT_LOADING; }, 500));
        PressKey(13);
        ASSERT_TRUE(LegStepUntil([&] { return CurrentScreen() == Zest::SLOT_MAIN_MENU && Zest::GameFadeDone(); },
                                 500));
        ASSERT_TRUE(LegStepUntil([&] { return mApp->FindDialog(Zest::DIALOG_NAME) != nullptr; }, 100));
        for (char c : std::string("Tom"))
            PressKey(std::toupper(static_cast<unsigned char>(c)), static_cast<unsigned char>(c));
        PressKey(13);
        ASSERT_TRUE(LegStepUntil([&] { return mApp->FindDialog(Zest::DIALOG_NAME) == nullptr; }, 100));
        LegStep();
        PressKey(13);  // Start: the intro story, drawn, then the first level
        ASSERT_TRUE(LegStepUntil([&] { return CurrentScreen() == Zest::SLOT_LOAD_LEVEL; }, 2000));
        ASSERT_TRUE(LegStepUntil([&] {
            auto* level = dynamic_cast<Zest::CLoadLevel*>(Screen(Zest::SLOT_LOAD_LEVEL));
            return level != nullptr && level->mState == Zest::LOADLEVEL_LOADED;
        }, 1000));
        PressKey(13);
        ASSERT_TRUE(LegStepUntil([&] { return CurrentScreen() == Zest::SLOT_GAME; }, 500));
        // The cat stands (its idle moves roll the game generator), then
        // walks right and jumps the step.
        const int32_t base = mApp->mUpdateCount;
        ScheduleKeys({{base + 400, 39, true}, {base + 690, 32, true}, {base + 710, 32, false}});
        for (int n = 0; n < 800; ++n)
            ASSERT_TRUE(LegStep());
        KeyUp(39);
        LegStep();
        // Then the pointer steers: the cat walks to it, stops under it and
        // turns back, by where it stands on the screen.
        for (const auto& [x, y] : {std::pair{650, 250}, std::pair{400, 320}, std::pair{120, 300}, std::pair{420, 300}}) {
            MouseMove(x, y);
            for (int n = 0; n < 100; ++n)
                ASSERT_TRUE(LegStep());
        }
        Send(plat::WM_CLOSE_);
        for (int n = 0; n < 2000 && LegStep(); ++n) {
        }
        mApp.reset();
    }

    // The replay of the demo under the leg, to its recorded close.
    void Replay(const ReplayLeg& leg, const std::string& demo)
    {
        BootLeg(leg, "catgame -play -demofile=" + demo);
        ASSERT_TRUE(mApp->mPlayingDemo);
        if (leg.playbackKeys != nullptr) {
            mApp->mInMainLoop = true;
            // Each key a few hundred loop steps after the last, while the
            // clock stands still: the playback waits at speed, runs one
            // update on a step ("n"), or runs ahead ("0", "m").
            for (const char* key = leg.playbackKeys; *key != 0; ++key) {
                Char(*key);
                for (int n = 0; n < 300 && !mApp->mShutdown; ++n)
                    mApp->RunLoopStep(nullptr);
            }
            for (int n = 0; n < 5000000 && !mApp->mShutdown; ++n)
                mApp->RunLoopStep(nullptr);
            EXPECT_TRUE(mApp->mShutdown.load());
            NoteState();
            mApp->ProcessDeferredDeletes();
            mApp->mInMainLoop = false;
            mApp->PreTerminate();
            mApp->SaveSettings();
        } else {
            for (int n = 0; n < 20000 && LegStep(); ++n) {
            }
        }
        mApp.reset();
    }

    ReplayLeg mLeg = kRecordingLeg;
    std::vector<std::string> mStates;
};

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(DemoDeterminism, ReplaysReachTheRecordedStateWhateverFramesSoundAndClock)
{
    CopyTreeHere(TreeForm::Plain);
    const std::string demo = mTempDir + "/play.dmo";
    PlayAndRecord(demo);
    ASSERT_TRUE(plat::FileExists(demo));
    const std::string expectedProfile =
        "profile " + sampletreekit::HexBytes(sampletreekit::FileBytes(mTempDir + "/" + kProfileFileName));
    std::vector<std::string> expected;
    // The road reached the level and the cat moved in it.
    ASSERT_GT(mStates.size(), 1500u);

    // The legs replay side by side, each in a process of its own.
    std::string command;
    for (size_t i = 0; i < std::size(kReplayLegs); ++i) {
        const std::string stem = mTempDir + "/replay-" + std::to_string(i);
        command += "(DEMO_DETERMINISM_DEMO='" + demo + "' DEMO_DETERMINISM_OUT='" + stem +
                   ".txt' DEMO_DETERMINISM_LEG=" + std::to_string(i) + " /proc/" + std::to_string(getpid()) +
                   "/exe --gtest_filter=DemoDeterminismReplay.* > '" + stem + ".log' 2>&1; echo $? > '" + stem +
                   ".status') & ";
    }
    command += "wait";
    ASSERT_EQ(std::system(command.c_str()), 0);

    for (size_t i = 0; i < std::size(kReplayLegs); ++i) {
        const ReplayLeg& leg = kReplayLegs[i];
        SCOPED_TRACE(leg.name);
        const std::string stem = mTempDir + "/replay-" + std::to_string(i);
        const std::string out = stem + ".txt";
        const std::string log = stem + ".log";
        const std::vector<std::string> statusLines = ReadLines(stem + ".status");
        const int status = statusLines.empty() ? -1 : std::atoi(statusLines[0].c_str());
        std::ifstream logFile(log);
        std::stringstream logText;
        logText << logFile.rdbuf();
        ASSERT_EQ(status, 0) << logText.str();
        std::vector<std::string> replayed = ReadLines(out);
        if (leg.playbackKeys != nullptr) {
            // The game's loop: the state it ended in, and the players' file.
            expected = {mStates.back(), expectedProfile};
        } else {
            expected = mStates;
            expected.push_back(expectedProfile);
        }
        // The first line that differs says where the runs parted.
        size_t same = 0;
        while (same < replayed.size() && same < expected.size() && replayed[same] == expected[same])
            ++same;
        EXPECT_EQ(same, expected.size()) << "recorded: " << (same < expected.size() ? expected[same] : "(end)")
                                         << "\nreplayed: " << (same < replayed.size() ? replayed[same] : "(end)");
        EXPECT_EQ(replayed.size(), expected.size());
    }
}

// The second process: replays DEMO_DETERMINISM_DEMO on a fresh plain copy
// under the leg DEMO_DETERMINISM_LEG and writes its states and players'
// file to DEMO_DETERMINISM_OUT. Skipped without them.
class DemoDeterminismReplay : public DemoDeterminism {};

TEST_F(DemoDeterminismReplay, ReplaysTheDemoNamedByTheEnvironment)
{
    const char* demo = std::getenv("DEMO_DETERMINISM_DEMO");
    const char* out = std::getenv("DEMO_DETERMINISM_OUT");
    const char* leg = std::getenv("DEMO_DETERMINISM_LEG");
    if (demo == nullptr || out == nullptr || leg == nullptr)
        GTEST_SKIP() << "run by DemoDeterminism.ReplaysReachTheRecordedStateWhateverFramesSoundAndClock";
    const size_t index = static_cast<size_t>(std::atoi(leg));
    ASSERT_LT(index, std::size(kReplayLegs));
    CopyTreeHere(TreeForm::Plain);
    Replay(kReplayLegs[index], demo);
    std::ofstream file(out);
    for (const std::string& line : mStates)
        file << line << "\n";
    file << "profile " << sampletreekit::HexBytes(sampletreekit::FileBytes(mTempDir + "/" + kProfileFileName)) << "\n";
}

} // namespace
