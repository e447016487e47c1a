// SIGTERM, SIGINT and SIGHUP (a session ending, kill, Ctrl+C, the terminal
// closing) end the game as closing its window does without asking: a
// dialog waiting for its answer is left unanswered, the run ends with
// status 0 and the players are saved. Headless too: in this process while a
// dialog's own loop runs or a box is over the full-screen display, and the
// game program itself, signalled once it has told of a player file it
// could read only in part.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/widgets/Dialog.h"
#include "core/widgets/Widget.h"
#include "core/widgets/WidgetManager.h"
#include "platform/window/MessageBox.h"
#include "tests/game/GameAppFixture.h"
#include "tests/game/SampleTreeKit.h"
#include "tests/platform/TempFolder.h"
#include "tests/xvfb/GameProgram.h"
#include "tools/ProfileWriter.h"

using gameapptest::GameAppTest;
using gameapptest::StandIn;

namespace {

// A widget whose first update sends the process a signal, as a terminal or
// a session manager would while the game runs.
class SignalOnUpdate : public Zest::Widget {
public:
    explicit SignalOnUpdate(int signal) : mSignal(signal) {}
    void Update() override
    {
        Zest::Widget::Update();
        if (!mSent) {
            mSent = true;
            raise(mSignal);
        }
        // A wait the signal did not end stops here instead of hanging.
        if (++mUpdates > 3000)
            mWidgetManager->mApp->Shutdown();
    }
    int mSignal;
    bool mSent = false;
    int mUpdates = 0;
};

std::vector<std::string> SavedNames(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes) || bytes.size() < kProfileHeaderSize)
        return {};
    const uint32_t count = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = kProfileHeaderSize + size_t(i) * kProfileRecordSize;
        if (at + kProfileRecordSize > bytes.size())
            return {};
        const char* name = reinterpret_cast<const char*>(&bytes[at]);
        names.emplace_back(name, strnlen(name, 20));
    }
    return names;
}

TEST_F(GameAppTest, ASignalWhileADialogWaitsEndsTheRunAndSavesThePlayers)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        mApp.reset();
        ResetAll();
        plat::ForgetQuitRequests();
        SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
        WriteProfiles({profiletools::NewProfileRecord("Anna")}, "Anna");
        Boot();
        ASSERT_TRUE(AddProfile("Bert"));  // a change the run must keep

        Zest::Dialog* dialog = mApp->OpenDialog(31, true, "", "Leave the level?", "", Zest::Dialog::BUTTONS_YES_NO);
        ASSERT_NE(dialog, nullptr);
        SignalOnUpdate signaller(signal);
        mApp->mWidgetManager->AddWidget(&signaller);
        const int32_t answer = dialog->WaitForResult(true);
        mApp->mWidgetManager->RemoveWidget(&signaller);
        EXPECT_TRUE(signaller.mSent);
        EXPECT_LT(signaller.mUpdates, 3000) << "the wait went on after the signal";
        EXPECT_EQ(answer, Zest::Dialog::kNoResult) << "no button answered it";
        EXPECT_TRUE(mApp->mShutdown.load());
        EXPECT_EQ(mApp->ExitStatus(), 0);
        // Boxes on the way out answer as closed and wait for nobody.
        plat::PushScriptedAnswer(plat::kIdYes);
        EXPECT_EQ(mApp->MessageBoxNarrow("Keep the changes?", "Question", plat::kMbYesNoCancel), plat::kIdCancel);
        plat::ClearScriptedAnswers();

        mApp.reset();
        EXPECT_EQ(SavedNames(mTempDir + "/" + kProfileFileName), (std::vector<std::string>{"Anna", "Bert"}));
    }
}

// A box of the loading thread over the full-screen display: while it is
// up the window's input goes to the box, not to the game, but a request to
// end that comes meanwhile still ends the run, the players saved.
TEST_F(GameAppTest, ARequestWhileABoxIsOverTheFullScreenDisplayEndsTheRunAndSavesThePlayers)
{
    plat::ForgetQuitRequests();
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    WriteProfiles({profiletools::NewProfileRecord("Anna", 1)}, "Anna");
    Boot();
    ASSERT_FALSE(mApp->mIsWindowed);
    ASSERT_TRUE(AddProfile("Bert"));  // a change the run must keep

    // The box stays up until the test lets it go, as a player would leave it.
    std::atomic<bool> shown{false};
    std::atomic<bool> release{false};
    plat::SetMessageBoxHandler([&](std::string_view, std::string_view, uint32_t) {
        shown = true;
        while (!release)
            std::this_thread::yield();
        return plat::kIdOk;
    });
    std::thread loader([&] { mApp->MessageBoxNarrow("A picture could not be read.", "Error", plat::kMbOk); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!shown && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool boxUp = shown;
    EXPECT_TRUE(boxUp);
    EXPECT_TRUE(mApp->mNoDefer) << "the box is not over the full-screen display";

    raise(SIGTERM);
    bool stalled = false;
    const bool wentOnUnderTheBox = boxUp && testsupport::RunLoopUpdates(*mApp, 5, &stalled);
    release = true;
    loader.join();
    plat::SetMessageBoxHandler(nullptr);
    const bool wentOnAfterTheBox = testsupport::RunLoopUpdates(*mApp, 50, &stalled);
    EXPECT_FALSE(wentOnUnderTheBox || wentOnAfterTheBox) << "the request was lost";
    EXPECT_FALSE(stalled);
    EXPECT_TRUE(mApp->mShutdown.load());
    EXPECT_EQ(mApp->ExitStatus(), 0);

    mApp.reset();
    EXPECT_EQ(SavedNames(mTempDir + "/" + kProfileFileName), (std::vector<std::string>{"Anna", "Bert"}));
}

// The signal while the loading thread is in the middle of the game's group:
// the loop reads the request at its next step, the thread stops after the
// resource it is on, and the players are saved.
TEST_F(GameAppTest, ASignalWhileTheLoadingThreadRunsEndsTheRunAndSavesThePlayers)
{
    WriteProfiles({profiletools::NewProfileRecord("Anna")}, "Anna");
    SetScreenMaker(Zest::SLOT_SPLASH, StandIn("mnSplash"));
    WriteGameData();
    Construct();
    Init();
    LoadUntilPausedAt(2);
    if (HasFatalFailure())
        return;
    raise(SIGTERM);
    bool stalled = false;
    EXPECT_FALSE(testsupport::RunLoopUpdates(*mApp, 50, &stalled)) << "the loop went on after the signal";
    EXPECT_FALSE(stalled);
    EXPECT_TRUE(mApp->mShutdown.load());
    EXPECT_EQ(mApp->ExitStatus(), 0);
    mResources->mRelease = true;
    WaitForLoadingThread();
    EXPECT_EQ(mApp->mCompletedLoadingThreadTasks.load(), 2);

    ASSERT_TRUE(plat::DeleteFile(kProfileFileName));
    mApp.reset();
    EXPECT_EQ(SavedNames(mTempDir + "/" + kProfileFileName), (std::vector<std::string>{"Anna"}));
}

// Whether the process ignores the signal, as the kernel tells of it.
bool IgnoresSignal(pid_t process, int signal)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigIgn:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

// The game program on a copy of the sample tree, headless as asked for
// with SDL's stand-in video driver, started with a player file cut short:
// it tells of it (on standard error, headless), reads the whole record it
// holds and goes on. A signal then ends it with status 0, the player it
// read saved. A game started under nohup keeps SIGHUP ignored: the
// terminal closing is not for it.
class HeadlessQuitSignal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mFolder.Path().empty());
        mTree = mFolder / "tree";
        std::filesystem::create_directories(mTree);
        std::string error;
        ASSERT_TRUE(sampletreekit::CopyTree(SAMPLE_TREE_DIR, mTree, sampletreekit::TreeForm::Plain, error)) << error;
    }

    testutil::TempFolder mFolder;
    std::string mTree;
};

TEST_F(HeadlessQuitSignal, ASignalAfterTheUnreadablePlayerFileBoxEndsWithStatusZeroAndSaves)
{
    // Two players said, one whole record and a piece of the next there.
    profiletools::Bytes cut =
        profiletools::Join({profiletools::ProfileHeader(2, "Anna"), profiletools::NewProfileRecord("Anna", 0, 1)});
    cut.resize(cut.size() + 100, 0x5A);
    struct Case {
        const char* name;
        int signal;  // the one that ends it
        std::vector<int> ignored;  // from the start, each sent before the end
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, {}},
        {"SIGINT", SIGINT, {}},
        {"SIGHUP", SIGHUP, {}},
        {"SIGHUP ignored from the start, then SIGTERM", SIGTERM, {SIGHUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* stale : {"profile.dat", "profile.dat.bad", "stderr.txt"})
            std::filesystem::remove(mTree + "/" + stale);
        ASSERT_TRUE(plat::WriteFileAtomic(mTree + "/profile.dat", cut.data(), cut.size()));

        xvfbgame::GameProgramStart start;
        start.tree = mTree;
        start.folder = mFolder.Path();
        start.extraEnv = {"SDL_VIDEODRIVER=dummy"};
        start.errorsPath = mTree + "/stderr.txt";
        start.ignoredSignals = c.ignored;
        pid_t child = 0;
        ASSERT_TRUE(xvfbgame::StartGameProgram(start, child));
        int status = 0;
        bool ended = false;
        const auto endedNow = [&] {
            ended = ended || waitpid(child, &status, WNOHANG) == child;
            return ended;
        };
        // Its box, written out headless, comes before its first screen.
        const bool told = xvfbgame::WaitFor(
            [&] {
                return endedNow() ||
                       testutil::ReadText(start.errorsPath).find("could be read only in part") != std::string::npos;
            },
            std::chrono::seconds(120));
        ASSERT_TRUE(told && !ended) << "the game did not tell of the file\n" << testutil::ReadText(start.errorsPath);
        for (const int ignored : c.ignored) {
            EXPECT_TRUE(IgnoresSignal(child, ignored)) << strsignal(ignored) << " is no longer ignored";
            kill(child, ignored);
        }
        kill(child, c.signal);
        const bool gone = xvfbgame::WaitFor(endedNow, std::chrono::seconds(60));
        if (!gone) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        const std::string errors = testutil::ReadText(start.errorsPath);
        ASSERT_TRUE(gone) << "the game went on after the signal\n" << errors;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << errors;
        EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
        EXPECT_EQ(SavedNames(mTree + "/profile.dat"), (std::vector<std::string>{"Anna"})) << errors;
        EXPECT_TRUE(std::filesystem::exists(mTree + "/profile.dat.bad"));
    }
}

} // namespace
