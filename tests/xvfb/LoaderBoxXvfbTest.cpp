// A sound of the game's group that does not load: the game, on a copy of the
// sample tree with that sound damaged, tells it in a box that its loading
// thread asks for. The box takes the keyboard, Return from the X server's
// own keyboard closes it, and the game ends with the status of a fatal
// error: the game program itself in a process of its own, and the game in
// this process with its loop reading the event queue at every step. The box
// is the main thread's window: were it run on the loading thread, the main
// loop would read the same event queue and take the box's keys for the
// game's window, and the box would stay up.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/platform/TempFolder.h"
#include "tests/xvfb/GameProgram.h"
#include "tests/xvfb/XInput.h"
#include "tests/xvfb/XvfbGameFixture.h"

namespace {

constexpr const char* kBoxCaption = "FATAL ERROR";
constexpr const char* kDamagedSound = "/data/sound/hero_land.wav";

// Bytes no sound reader takes, where the game's group names a sound.
void DamageASoundOfTheGameGroup(const std::string& tree)
{
    std::ofstream damaged(tree + kDamagedSound, std::ios::binary | std::ios::trunc);
    damaged << "not a sound at all";
    ASSERT_TRUE(damaged.good());
}

using xvfbgame::WaitFor;

class XvfbLoaderBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
        std::string tree;
        ASSERT_NO_FATAL_FAILURE(xvfbgame::CopySampleTree("/tmp/catgame-loaderbox-XXXXXX", mDir, tree));
        ASSERT_NO_FATAL_FAILURE(DamageASoundOfTheGameGroup(tree));
        xvfbgame::GameProgramStart start;
        start.tree = tree;
        start.folder = mDir;
        start.args = {"-software3d"};
        start.errorsPath = mErrors = mDir + "/stderr.txt";
        ASSERT_TRUE(xvfbgame::StartGameProgram(start, mChild));
    }

    void TearDown() override { xvfbgame::EndGameProgram(mChild, mDir); }

    // True once the game has ended, its wait status in mStatus.
    bool Ended() { return xvfbgame::GameProgramEnded(mChild, mStatus); }

    bool BoxShown()
    {
        int x = 0, y = 0, width = 0, height = 0;
        return mInput.FindWindow(kBoxCaption, x, y, width, height);
    }

    std::string Errors() const { return testutil::ReadText(mErrors); }

    xinput::XInput mInput;
    std::string mDir;
    std::string mErrors;
    pid_t mChild = 0;
    int mStatus = 0;
};

TEST_F(XvfbLoaderBox, ReturnClosesTheBoxAndTheGameEndsWithAFailure)
{
    ASSERT_TRUE(WaitFor([&] { return BoxShown() || Ended(); }, std::chrono::seconds(240)))
        << "no box came up\n" << Errors();
    ASSERT_TRUE(BoxShown()) << "the game ended without its box, wait status " << mStatus << "\n" << Errors();
    // Return once the box has the keyboard, as a player presses it once the
    // box is up.
    EXPECT_TRUE(WaitFor([&] { return mInput.HasFocus(kBoxCaption); }, std::chrono::seconds(20)))
        << "the box did not take the keyboard";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    mInput.Key("Return", true);
    mInput.Key("Return", false);
    ASSERT_TRUE(WaitFor([&] { return Ended(); }, std::chrono::seconds(60)))
        << "the game is still running; its box " << (BoxShown() ? "is still up" : "is gone") << "\n" << Errors();
    ASSERT_TRUE(WIFEXITED(mStatus)) << "ended by signal " << WTERMSIG(mStatus) << "\n" << Errors();
    EXPECT_EQ(WEXITSTATUS(mStatus), 1) << Errors();
}

// The same game in this process, its loop stopped (the pause of the
// developer keys) and on the test's clock, so that every step reads the
// event queue and none waits: a box of another thread would lose its keys to
// it every time.
class XvfbLoaderBoxInProcess : public ::testing::Test, protected xvfbgame::GameInWindow {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
        ASSERT_NO_FATAL_FAILURE(PrepareTree("/tmp/catgame-loaderbox-XXXXXX", &mClock));
        ASSERT_NO_FATAL_FAILURE(DamageASoundOfTheGameGroup(mTreeDir));
    }
    void TearDown() override { Restore(); }

    plat::TestClock mClock{1000};
    xinput::XInput mInput;
};

TEST_F(XvfbLoaderBoxInProcess, ReturnClosesTheBoxWhileTheLoopReadsEveryEvent)
{
    ASSERT_NO_FATAL_FAILURE(StartGame(true, true, false));
    mApp->mPaused = true;
    std::atomic<bool> focused{false};
    std::atomic<bool> givenUp{false};
    std::thread hand([&] {
        xinput::XInput own;
        focused = WaitFor([&] { return own.HasFocus(kBoxCaption); }, std::chrono::seconds(240));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        own.Key("Return", true);
        own.Key("Return", false);
        givenUp = !WaitFor([&] { return mApp->mShutdown.load(); }, std::chrono::seconds(15));
    });
    // The loop as the game runs it, until the run ends.
    const bool ended = PumpUntil([&] { return mApp->mShutdown.load() || givenUp.load(); }, 300000) && !givenUp;
    const bool loaded = mApp->mLoadingThreadCompleted;
    hand.join();
    EXPECT_TRUE(focused.load()) << "the box did not take the keyboard";
    EXPECT_TRUE(ended) << "the run did not end after Return";
    EXPECT_TRUE(loaded) << "the loading thread still waits for its box";
    EXPECT_EQ(mApp->ExitStatus(), Zest::kFatalErrorExitCode);
    // A box that Return did not reach is closed by the keys it still reads
    // once the loop has stopped.
    for (int i = 0; i < 50 && !mApp->mLoadingThreadCompleted; ++i) {
        mInput.Key("Return", true);
        mInput.Key("Return", false);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

} // namespace
