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

// How far a full-screen reading of a game whose memory stands still may lie
// from another, as the allocator the game runs on holds free memory.
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps nothing free for later (the quarantine is
// off, and blocks of a megabyte or more have mappings of their own, given
// back when freed): the readings of twenty switches lie within about 2 MB
// of each other. A single reading caught while a frame's buffers are out
// moves by a few megabytes; the middle of five readings does not.
constexpr long kReadingSpreadKb = 10 * 1024;
constexpr long kMiddleRiseKb = 4 * 1024;
#else
// glibc's (a player's build): the main heap gives back its top only once
// more than 8 MB is free there (the trim threshold the SDL back end sets),
// and keeps about 3 MB more free in blocks below the top. With the GL device
// the free space at the top grows by a megabyte or two a switch, so the
// heap climbs from about 32 MB to about 42 MB at full HD within five to
// forty switches and stays there, or drops back once the top passes 8 MB:
// it levels off at what the game uses plus those 11 MB. Over two hundred
// switches the full-screen game read 195.0 to 205.6 MB, never more, with
// Mesa's draw threads and without. The climb is slow, so all of the second
// ten may stand that much above the first: both bounds are those 11 MB and
// the 1 MB within which a reading settles.
constexpr long kReadingSpreadKb = 12 * 1024;
constexpr long kMiddleRiseKb = 12 * 1024;
#endif

// Twenty switches keep the memory the game had before them within the
// allocator's spread, and do not creep: what the full-screen game holds
// over the second ten switches is, reading for reading, what it held over
// the first ten. Before the mend the screen-sized buffers' holes raised the
// game by 8 MB at a time.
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
    long highest = before;
    for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(Switch()) << "switch " << i << " did not happen";
        const long now = SettledKb();
        std::fprintf(stderr, "after %d switches: %ld kB\n", i, now);
        if (i % 2 != 0)
            continue;
        (i <= 10 ? firstTen : secondTen).push_back(now);
        highest = std::max(highest, now);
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
    std::fprintf(stderr, "before %ld kB, at most %ld kB in full screen; middle of each ten: %ld kB, then %ld kB\n",
                 before, highest, firstMiddle, secondMiddle);
    EXPECT_LT(highest - before, kReadingSpreadKb) << "twenty switches kept " << (highest - before) << " kB";
    EXPECT_LT(secondMiddle - firstMiddle, kMiddleRiseKb) << "the memory in full screen rose by "
                                                         << (secondMiddle - firstMiddle)
                                                         << " kB from the first ten switches to the second";
}

INSTANTIATE_TEST_SUITE_P(Devices, XvfbModeSwitchMemory, ::testing::Values(true, false),
                         [](const auto& device) { return std::string(device.param ? "Gl" : "Software"); });

} // namespace
