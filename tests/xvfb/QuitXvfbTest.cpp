// SIGTERM while the game program shows a box in a real window: the box that
// tells of a player file read only in part, which comes up as the game
// starts and waits for the player. The game ends as closing its window
// ends it, the box answered as closed: status 0, the player it read saved.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "tests/platform/TempFolder.h"
#include "tests/xvfb/GameProgram.h"
#include "tests/xvfb/XFrames.h"
#include "tests/xvfb/XInput.h"
#include "tests/xvfb/XvfbGameFixture.h"
#include "tools/ProfileWriter.h"

namespace {

// The sample tree's settings item names the game and its version: the
// main window and its boxes take that title.
constexpr const char* kGameTitle = "catgame - 1.0";

class XvfbQuit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xframes::ScreenIs(1024, 768))
            GTEST_SKIP() << "runs on a 1024 x 768 screen";
        ASSERT_TRUE(mInput.Usable()) << "no XTest on the display";
        ASSERT_NO_FATAL_FAILURE(xvfbgame::CopySampleTree("/tmp/catgame-quit-XXXXXX", mDir, mTree));
    }

    void TearDown() override { xvfbgame::EndGameProgram(mChild, mDir); }

    bool Ended() { return xvfbgame::GameProgramEnded(mChild, mStatus); }

    std::vector<std::string> SavedPlayers() const
    {
        std::vector<uint8_t> bytes;
        if (!plat::ReadWholeFile(mTree + "/profile.dat", bytes) || bytes.size() < 28)
            return {};
        const uint32_t count = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
        std::vector<std::string> names;
        for (uint32_t i = 0; i < count && 28 + (i + 1) * 1760 <= bytes.size(); ++i) {
            const char* name = reinterpret_cast<const char*>(&bytes[28 + i * 1760]);
            names.emplace_back(name, strnlen(name, 20));
        }
        return names;
    }

    xinput::XInput mInput;
    std::string mDir;
    std::string mTree;
    pid_t mChild = 0;
    int mStatus = 0;
};

TEST_F(XvfbQuit, SigtermWhileTheUnreadablePlayerFileBoxWaitsEndsTheGameAndSaves)
{
    // Two players said, one whole record (a player who plays in a window)
    // and a piece of the next there.
    profiletools::Bytes cut =
        profiletools::Join({profiletools::ProfileHeader(2, "Anna"), profiletools::NewProfileRecord("Anna", 0, 1)});
    cut.resize(cut.size() + 100, 0x5A);
    ASSERT_TRUE(plat::WriteFileAtomic(mTree + "/profile.dat", cut.data(), cut.size()));

    xvfbgame::GameProgramStart start;
    start.tree = mTree;
    start.folder = mDir;
    start.args = {"-software3d"};
    start.errorsPath = mDir + "/stderr.txt";
    ASSERT_TRUE(xvfbgame::StartGameProgram(start, mChild));
    const auto errors = [&] { return testutil::ReadText(start.errorsPath); };

    // The box, which comes before the game's window shows (both take the
    // game's title; the box is the lower: a few lines, each naming the
    // files by their whole paths, as wide as the screen lets them be).
    const auto boxUp = [&] {
        int x = 0, y = 0, width = 0, height = 0;
        return mInput.FindWindow(kGameTitle, x, y, width, height) && height < 600;
    };
    ASSERT_TRUE(xvfbgame::WaitFor([&] { return boxUp() || Ended(); }, std::chrono::seconds(120)))
        << "no box came up\n" << errors();
    ASSERT_FALSE(Ended()) << "the game ended without its box, wait status " << mStatus << "\n" << errors();
    kill(mChild, SIGTERM);
    const bool ended = xvfbgame::WaitFor([&] { return Ended(); }, std::chrono::seconds(30));
    ASSERT_TRUE(ended) << "the game still runs; its box is " << (boxUp() ? "still up" : "gone") << "\n" << errors();
    ASSERT_TRUE(WIFEXITED(mStatus)) << "ended by signal " << WTERMSIG(mStatus) << "\n" << errors();
    EXPECT_EQ(WEXITSTATUS(mStatus), 0) << errors();
    EXPECT_EQ(SavedPlayers(), (std::vector<std::string>{"Anna"})) << errors();
    EXPECT_TRUE(std::filesystem::exists(mTree + "/profile.dat.bad"));
}

} // namespace
