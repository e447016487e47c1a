// Memory over mode switches on the common monitor, a full-HD screen: the
// game program itself, in a process of its own on a copy of the sample tree,
// switched between full screen and a window with Alt+Enter from the X
// server's own keyboard, its resident memory read between switches. Each
// switch frees and makes again the screen-sized buffers (ours and the GL
// driver's, 8 MB each), so whatever is not given back shows in steps of
// that size. Runs on a 1920 x 1080 screen (see CMakeLists.txt); on any
// other it is skipped.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/SampleTreeKit.h"
#include "tests/xvfb/GameProgram.h"
#include "tests/xvfb/XInput.h"
#include "tests/xvfb/XvfbGameFixture.h"

namespace {

constexpr const char* kTitle = "catgame - 1.0";

// The process's resident memory in kB; 0 once it is gone.
long ResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

using xvfbgame::WaitFor;

class XvfbModeSwitchMemory : public ::testing::TestWithParam<bool> {
protected:
    // true: the GL device (Mesa told it is a card); false: the software one.
    bool Gl() const { return GetParam(); }

    void SetUp() override
    {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w != 1920 || mode.h != 1080)
            GTEST_SKIP() << "a case of the full-HD screen";
        ASSERT_TRUE(mInput.Usable());
        std::string tree;
        ASSERT_NO_FATAL_FAILURE(xvfbgame::CopySampleTree("/tmp/catgame-switches-XXXXXX", mDir, tree));

        // The sanitizer's quarantine of freed blocks would count as kept
        // memory; the leak report at the end is not this test's question.
        xvfbgame::GameProgramStart start;
        start.tree = tree;
        start.folder = mDir;
        start.dropEnv = {"force_gl_renderer="};
        start.extraEnv = {"ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=0"};
        if (Gl())
            start.extraEnv.push_back("force_gl_renderer=Test Card");
        else
            start.args = {"-software3d"};
        ASSERT_TRUE(xvfbgame::StartGameProgram(start, mChild));
    }

    void TearDown() override { xvfbgame::EndGameProgram(mChild, mDir); }

    bool FullScreen(bool& full)
    {
        int x = 0, y = 0, w = 0, h = 0;
        if (!mInput.FindWindow(kTitle, x, y, w, h))
            return false;
        full = w == 1920 && h == 1080;
        return true;
    }

    // Resident memory once it has held still for half a second: the
    // loading thread done, or a switch's frees and draws behind it.
    long SettledKb()
    {
        long last = ResidentKb(mChild);
        for (int i = 0; i < 120; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const long now = ResidentKb(mChild);
            if (std::labs(now - last) < 1024)
                return now;
            last = now;
        }
        return last;
    }

    // Alt+Enter, and back once the window has changed.
    bool Switch()
    {
        bool full = false;
        if (!FullScreen(full))
            return false;
        mInput.Key("Alt_L", true);
        mInput.Key("Return", true);
        mInput.Key("Return", false);
        mInput.Key("Alt_L", false);
        bool now = full;
        return WaitFor([&] { return FullScreen(now) && now != full; }, std::chrono::seconds(60));
    }

    xinput::XInput mInput;
    std::string mDir;
    pid_t mChild = 0;
};

// Twenty switches keep the memory the game had before them within 10 MB,
// and do not creep: what the full-screen game holds over the second ten
// switches is, reading for reading, what it held over the first ten. (The
// heap keeps up to 8 MB of free space at its top, as much as the GL driver's
// buffers of one frame, so a single reading moves by that much.) Before the
// mend the screen-sized buffers' holes raised the game by 8 MB at a time.
TEST_P(XvfbModeSwitchMemory, TwentySwitchesKeepTheMemoryWhereItWas)
{
    bool full = false;
    ASSERT_TRUE(WaitFor([&] { return FullScreen(full) && full; }, std::chrono::seconds(120)))
        << "no full-screen window";
    SettledKb();
    // The first window and its way back are made once.
    ASSERT_TRUE(Switch());
    ASSERT_TRUE(Switch());
    const long before = SettledKb();
    std::vector<long> firstTen;
    std::vector<long> secondTen;
    long after = before;
    for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(Switch()) << "switch " << i << " did not happen";
        const long now = SettledKb();
        std::fprintf(stderr, "after %d switches: %ld kB\n", i, now);
        if (i % 2 != 0)
            continue;
        (i <= 10 ? firstTen : secondTen).push_back(now);
        after = now;
    }
    // The middle reading of each five: one reading caught while the
    // allocator holds a few megabytes more or less moves neither, where a
    // creep of 8 MB steps moves the second.
    const auto middle = [](std::vector<long> readings) {
        std::nth_element(readings.begin(), readings.begin() + readings.size() / 2, readings.end());
        return readings[readings.size() / 2];
    };
    const long firstMiddle = middle(firstTen);
    const long secondMiddle = middle(secondTen);
    std::fprintf(stderr, "before %ld kB, after twenty %ld kB; in full screen: %ld kB, then %ld kB\n", before, after,
                 firstMiddle, secondMiddle);
    EXPECT_LT(after - before, 10 * 1024) << "twenty switches kept " << (after - before) << " kB";
    EXPECT_LT(secondMiddle - firstMiddle, 4 * 1024) << "the memory in full screen rose by "
                                                    << (secondMiddle - firstMiddle)
                                                    << " kB from the first ten switches to the second";
}

INSTANTIATE_TEST_SUITE_P(Devices, XvfbModeSwitchMemory, ::testing::Values(true, false),
                         [](const auto& device) { return std::string(device.param ? "Gl" : "Software"); });

} // namespace
