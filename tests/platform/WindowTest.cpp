/*
 * Checks the headless window system through its public calls, with time moved by hand on a test
 * clock and each message read back from the queue with PeekMessage. The fixture installs the clock
 * and a private runtime folder before a test makes its systems, and takes both away afterwards.
 * Two systems in one process stand for two programs and reach each other through socket files in
 * that folder. The tests without the fixture cover lParam packing, the choice between the SDL and
 * headless back ends, and the conversion of typed UTF-8 to Windows-1252.
 */
#include "platform/system/Clock.h"
#include "platform/window/Window.h"
#include "platform/sdl/SdlKeys.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace plat;
namespace fs = std::filesystem;

using testutil::ScopedEnv;

// Every test gets a test clock and its own runtime folder, so broadcasts of
// tests running side by side in other processes never meet.
class WindowTest : public ::testing::Test {
protected:
    // The folder must exist and the variable must point at it before a test makes a system,
    // because the broadcast sockets are created there.
    WindowTest()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "zestwin-XXXXXX").string();
        mFolder = mkdtemp(pattern.data());
        mRuntimeDir.emplace("XDG_RUNTIME_DIR", mFolder.c_str());
        SetClock(&mClock);
    }
    ~WindowTest() override
    {
        // The clock was installed by address and is a member of this fixture, so it is withdrawn
        // before the member is destroyed.
        SetClock(nullptr);
        // Resetting restores the old variable while the folder still exists. The removal then uses
        // an error code, since an exception leaving a destructor would end the whole run.
        mRuntimeDir.reset();
        std::error_code ec;
        fs::remove_all(mFolder, ec);
    }

    static std::unique_ptr<HeadlessWindowSystem> MakeSystem()
    {
        // The factory hands out the base type. release() passes ownership on without a moment of
        // double ownership, and the unchecked cast holds only as long as the factory makes exactly
        // a HeadlessWindowSystem.
        return std::unique_ptr<HeadlessWindowSystem>(
            static_cast<HeadlessWindowSystem*>(CreateHeadlessWindowSystem().release()));
    }

    // The hidden flag also picks the class name. It marks the kind of window, not its state: a
    // window made with hidden false is still invisible until ShowWindow.
    static WindowDesc Desc(int x, int y, int w, int h, bool hidden = false)
    {
        WindowDesc d;
        d.className = hidden ? "InvisWindow" : "MainWindow";
        d.title = "Test";
        d.x = x;
        d.y = y;
        d.width = w;
        d.height = h;
        d.hidden = hidden;
        return d;
    }

    // Takes messages until none is ready. Due timers come out of PeekMessage too, so a drain uses
    // up what is due at the current tick; the loop ends because the test clock stands still
    // meanwhile.
    static std::vector<Message> Drain(WindowSystem& ws)
    {
        std::vector<Message> out;
        Message m;
        while (ws.PeekMessage(m))
            out.push_back(m);
        return out;
    }

    // directory_iterator gives no fixed order, so callers look only at the count, or at the name
    // when there is exactly one.
    std::vector<std::string> ChannelFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(mFolder))
            names.push_back(e.path().filename().string());
        return names;
    }

    std::string mFolder;
    // Optional because the folder name is known only inside the constructor body, and because the
    // destructor must end it before the folder goes.
    std::optional<ScopedEnv> mRuntimeDir;
    // Ticks start at 1000, so a timer of 10 set at the start of a test is due at 1010.
    TestClock mClock{1000};
};

// The timer is due at 1010 before anything is posted and still comes last. Posted and injected
// messages share one queue in call order, and a null window is accepted as a target.
TEST_F(WindowTest, PostedMessagesComeInOrderBeforeAnyTimer)
{
    auto ws = MakeSystem();
    WindowHandle a = ws->CreateWindow(Desc(0, 0, 100, 100));
    WindowHandle b = ws->CreateWindow(Desc(0, 0, 100, 100));
    ASSERT_TRUE(ws->SetTimer(a, 7, 10));
    mClock.Advance(10);
    ws->PostMessage(a, WM_KEYDOWN_, 65, 1);
    ws->InjectMessage(b, WM_CHAR_, 'a', 1);
    ws->PostMessage(nullptr, WM_NULL_, 3, 4);

    std::vector<Message> got = Drain(*ws);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].window, a);
    EXPECT_EQ(got[0].message, WM_KEYDOWN_);
    EXPECT_EQ(got[0].wParam, 65u);
    EXPECT_EQ(got[1].window, b);
    EXPECT_EQ(got[1].message, WM_CHAR_);
    EXPECT_EQ(got[2].window, nullptr);
    EXPECT_EQ(got[2].lParam, 4);
    EXPECT_EQ(got[3].window, a);
    EXPECT_EQ(got[3].message, WM_TIMER_);
    EXPECT_EQ(got[3].wParam, 7u);
}

TEST_F(WindowTest, TimerFiresOncePerPeriodAndCatchesUpFromNowWhenLate)
{
    auto ws = MakeSystem();
    WindowHandle w = ws->CreateWindow(Desc(0, 0, 10, 10));
    ASSERT_TRUE(ws->SetTimer(w, 1, 10));

    mClock.Advance(9);
    EXPECT_TRUE(Drain(*ws).empty());
    mClock.Advance(1);
    EXPECT_EQ(Drain(*ws).size(), 1u);
    // Slightly late: the cadence holds (next at 1020, not 1023 + 10).
    mClock.Advance(13);
    // At 1023 the timer due at 1020 fires and the next is due at 1030, which the step of 7 reaches
    // exactly. Counting from the late delivery would give 1033 and fail here.
    EXPECT_EQ(Drain(*ws).size(), 1u);
    mClock.Advance(7);
    EXPECT_EQ(Drain(*ws).size(), 1u);

    // Many periods missed: one message, then the period counts from now.
    mClock.Advance(55);
    // At 1085 the timer due at 1040 is more than a period late, so it fires once and restarts from
    // now: nothing at 1094, one message at 1095.
    EXPECT_EQ(Drain(*ws).size(), 1u);
    mClock.Advance(9);
    EXPECT_TRUE(Drain(*ws).empty());
    mClock.Advance(1);
    EXPECT_EQ(Drain(*ws).size(), 1u);
}

// The timers fall due at 1030, 1020, 1025 and 1500. At 1100 the first three have passed, and the
// order is by due time, not by the order of the calls or by id.
TEST_F(WindowTest, SeveralDueTimersYieldOneMessageEachMostOverdueFirst)
{
    auto ws = MakeSystem();
    WindowHandle a = ws->CreateWindow(Desc(0, 0, 10, 10));
    WindowHandle b = ws->CreateWindow(Desc(0, 0, 10, 10));
    ASSERT_TRUE(ws->SetTimer(a, 1, 30));
    ASSERT_TRUE(ws->SetTimer(b, 2, 20));
    ASSERT_TRUE(ws->SetTimer(a, 3, 25));
    ASSERT_TRUE(ws->SetTimer(a, 4, 500));
    mClock.Advance(100);

    std::vector<Message> got = Drain(*ws);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].wParam, 2u);
    EXPECT_EQ(got[0].window, b);
    EXPECT_EQ(got[1].wParam, 3u);
    EXPECT_EQ(got[2].wParam, 1u);
    for (const Message& m : got)
        EXPECT_EQ(m.message, WM_TIMER_);

    // A killed timer is silent; setting an existing id again restarts it
    // with the new period.
    ws->KillTimer(b, 2);
    // At 1100 timer 3 was put to 1125 and timer 1 to 1130; setting timer 1 again moves it to 1160.
    // So at 1149 only timer 3 fires, and being less than a period late it keeps its cadence with
    // 1150 next. At 1160 both are due, timer 3 first as the more overdue.
    ASSERT_TRUE(ws->SetTimer(a, 1, 60));
    mClock.Advance(49);
    got = Drain(*ws);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 3u);
    mClock.Advance(11);
    got = Drain(*ws);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, 3u);
    EXPECT_EQ(got[1].wParam, 1u);
}

TEST_F(WindowTest, TimerSurvivesTickWrapAround)
{
    // 0xFFFFFFF0 plus 32 wraps to 0x10 in 32 bits. A plain test of now against the due tick would
    // see the timer as long overdue at once; only a comparison of the wrapped difference waits the
    // full 32 ticks.
    mClock.Set(0xFFFFFFF0u);
    auto ws = MakeSystem();
    WindowHandle w = ws->CreateWindow(Desc(0, 0, 10, 10));
    ASSERT_TRUE(ws->SetTimer(w, 1, 32));
    mClock.Advance(31);
    EXPECT_TRUE(Drain(*ws).empty());
    mClock.Advance(1);
    EXPECT_EQ(Drain(*ws).size(), 1u);
    // A timer needs a window, unlike a posted message.
    EXPECT_FALSE(ws->SetTimer(nullptr, 1, 10));
}

TEST_F(WindowTest, DestroyWindowDeliversDestroyThenDropsEverythingForIt)
{
    auto ws = MakeSystem();
    WindowHandle keep = ws->CreateWindow(Desc(0, 0, 10, 10));
    WindowHandle gone = ws->CreateWindow(Desc(0, 0, 10, 10));
    int data = 0;
    ws->SetUserData(gone, &data);
    ws->SetCapture(gone);
    ws->SetActiveWindow(gone);
    ASSERT_TRUE(ws->SetTimer(gone, 1, 10));

    ws->PostMessage(gone, WM_KEYDOWN_, 1, 0);
    ws->PostMessage(keep, WM_KEYDOWN_, 2, 0);
    // Capture and activation end at once, but WM_DESTROY takes its place in the queue: after
    // message 2, before message 4. Message 1, already waiting for this window, message 3, posted
    // later, and the timer are all dropped.
    ws->DestroyWindow(gone);
    ws->PostMessage(gone, WM_KEYDOWN_, 3, 0);
    ws->PostMessage(keep, WM_KEYDOWN_, 4, 0);
    mClock.Advance(50);

    EXPECT_FALSE(ws->IsWindow(gone));
    EXPECT_TRUE(ws->IsWindow(keep));
    EXPECT_EQ(ws->GetCapture(), nullptr);
    EXPECT_EQ(ws->GetActiveWindow(), nullptr);
    // The procedure can still find its data while WM_DESTROY waits.
    EXPECT_EQ(ws->GetUserData(gone), &data);

    std::vector<Message> got = Drain(*ws);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].window, keep);
    EXPECT_EQ(got[0].wParam, 2u);
    EXPECT_EQ(got[1].window, gone);
    EXPECT_EQ(got[1].message, WM_DESTROY_);
    EXPECT_EQ(got[2].window, keep);
    EXPECT_EQ(got[2].wParam, 4u);

    // The user data lasts until WM_DESTROY has been taken from the queue. After that the handle is
    // dead, and destroying it again posts nothing.
    EXPECT_EQ(ws->GetUserData(gone), nullptr);
    ws->DestroyWindow(gone);
    EXPECT_TRUE(Drain(*ws).empty());
}

// A minimised window still counts as visible but not as active. The normal rectangle stays 64 +
// 640 = 704 by 32 + 480 = 512 even when maximised, since the placement keeps it apart from the
// shown state.
TEST_F(WindowTest, ShowCommandsSetPlacementVisibilityAndActivation)
{
    struct Case {
        int cmd;
        int showCmd;
        bool visible;
        bool active;
    } cases[] = {
        {SW_HIDE_, SW_SHOWNORMAL_, false, false},
        {SW_SHOWNORMAL_, SW_SHOWNORMAL_, true, true},
        {SW_SHOW_, SW_SHOWNORMAL_, true, true},
        {SW_RESTORE_, SW_SHOWNORMAL_, true, true},
        {SW_SHOWMAXIMIZED_, SW_SHOWMAXIMIZED_, true, true},
        {SW_SHOWMINIMIZED_, SW_SHOWMINIMIZED_, true, false},
        {SW_MINIMIZE_, SW_SHOWMINIMIZED_, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        // A new system for each case, so activation and placement left by one command can't help
        // the next one pass.
        auto ws = MakeSystem();
        WindowHandle w = ws->CreateWindow(Desc(64, 32, 640, 480));
        EXPECT_FALSE(ws->IsVisible(w));
        ws->ShowWindow(w, c.cmd);
        WindowPlacement p;
        ASSERT_TRUE(ws->GetWindowPlacement(w, p));
        EXPECT_EQ(p.showCmd, c.showCmd);
        EXPECT_EQ(p.normalPosition.left, 64);
        EXPECT_EQ(p.normalPosition.top, 32);
        EXPECT_EQ(p.normalPosition.right, 704);
        EXPECT_EQ(p.normalPosition.bottom, 512);
        EXPECT_EQ(ws->IsVisible(w), c.visible);
        EXPECT_EQ(ws->GetActiveWindow() == w, c.active);
    }
}

TEST_F(WindowTest, RestoringAMinimisedWindowAndMovingItKeepsTheNormalRectangle)
{
    auto ws = MakeSystem();
    WindowHandle hidden = ws->CreateWindow(Desc(0, 0, 0, 0, true));
    WindowHandle w = ws->CreateWindow(Desc(10, 20, 300, 200));
    ws->ShowWindow(w, SW_SHOWNORMAL_);
    ws->ShowWindow(w, SW_MINIMIZE_);
    // Moving a minimised window changes the rectangle it will be restored to. The size is kept, so
    // the bottom becomes 60 + 200 = 260.
    ws->MoveWindow(w, 50, 60);
    ws->ShowWindow(w, SW_RESTORE_);
    WindowPlacement p;
    ASSERT_TRUE(ws->GetWindowPlacement(w, p));
    EXPECT_EQ(p.showCmd, SW_SHOWNORMAL_);
    EXPECT_EQ(p.normalPosition.left, 50);
    EXPECT_EQ(p.normalPosition.bottom, 260);

    // The client area starts at the window's own corner, with no frame between: 55 - 50 = 5 and 58
    // - 60 = -2. Points outside the window give negative values and are not clamped.
    PointI client = ws->ScreenToClient(w, PointI{55, 58});
    EXPECT_EQ(client.x, 5);
    EXPECT_EQ(client.y, -2);
    PointI screen = ws->ClientToScreen(w, PointI{1, 2});
    EXPECT_EQ(screen.x, 51);
    EXPECT_EQ(screen.y, 62);

    // A window can be made active without ever having been shown.
    ws->SetActiveWindow(hidden);
    EXPECT_EQ(ws->GetActiveWindow(), hidden);
    ws->SetForegroundWindow(w);
    EXPECT_EQ(ws->GetActiveWindow(), w);
    WindowPlacement none;
    EXPECT_FALSE(ws->GetWindowPlacement(nullptr, none));
}

// Later windows lie in front of earlier ones, and rectangles leave out their right and bottom
// edges, so the back window ends at 199 and the front one at 299.
TEST_F(WindowTest, WindowFromPointFindsTheTopmostShownWindow)
{
    auto ws = MakeSystem();
    ws->CreateWindow(Desc(0, 0, 1024, 768, true));
    WindowHandle back = ws->CreateWindow(Desc(0, 0, 200, 200));
    WindowHandle front = ws->CreateWindow(Desc(100, 100, 200, 200));
    ws->CreateWindow(Desc(0, 0, 400, 400));  // never shown

    EXPECT_EQ(ws->WindowFromPoint({150, 150}), nullptr);
    ws->ShowWindow(back, SW_SHOW_);
    ws->ShowWindow(front, SW_SHOW_);

    struct Case {
        PointI p;
        WindowHandle expected;
    } cases[] = {
        {{0, 0}, back},
        {{199, 50}, back},
        {{200, 50}, nullptr},   // right edge is outside
        {{150, 150}, front},
        {{299, 299}, front},
        {{300, 150}, nullptr},
        {{-1, 0}, nullptr},
        {{350, 350}, nullptr},  // only the window never shown is there
    };
    for (const Case& c : cases)
        EXPECT_EQ(ws->WindowFromPoint(c.p), c.expected) << c.p.x << "," << c.p.y;

    ws->SetForegroundWindow(back);
    EXPECT_EQ(ws->WindowFromPoint({150, 150}), back);
    // Minimising takes a window out of the hit test even though IsVisible still reports it. That
    // is why hiding the front window afterwards leaves nothing at this point.
    ws->ShowWindow(back, SW_MINIMIZE_);
    EXPECT_EQ(ws->WindowFromPoint({150, 150}), front);
    ws->ShowWindow(front, SW_HIDE_);
    EXPECT_EQ(ws->WindowFromPoint({150, 150}), nullptr);

    // A maximised window covers the work area.
    ws->ShowWindow(front, SW_SHOWMAXIMIZED_);
    // The default work area is 1024 by 728 on a 768-line screen, so y 700 is inside the maximised
    // window and 730 is below it.
    EXPECT_EQ(ws->WindowFromPoint({1000, 700}), front);
    EXPECT_EQ(ws->WindowFromPoint({1000, 730}), nullptr);
}

TEST_F(WindowTest, ScreenMetricsFollowWhatTheTestSets)
{
    auto ws = MakeSystem();
    EXPECT_TRUE(ws->IsHeadless());
    EXPECT_EQ(ws->GetSystemMetric(SM_CXSCREEN_), 1024);
    EXPECT_EQ(ws->GetSystemMetric(SM_CYSCREEN_), 768);
    EXPECT_EQ(ws->GetSystemMetric(SM_CXFULLSCREEN_), 1024);
    // The full-screen height is the work area's height less 23: 728 - 23 = 705. With the work area
    // set below to start at 30, it is 1080 - 30 - 23 = 1027.
    EXPECT_EQ(ws->GetSystemMetric(SM_CYFULLSCREEN_), 705);
    EXPECT_EQ(ws->GetSystemMetric(SM_TABLETPC_), 0);
    RectI work = ws->GetWorkArea();
    EXPECT_EQ(work.right, 1024);
    EXPECT_EQ(work.bottom, 728);

    ws->SetScreenSize(1920, 1080);
    ws->SetWorkArea(RectI{0, 30, 1920, 1080});
    ws->SetTabletPc(true);
    EXPECT_EQ(ws->GetSystemMetric(SM_CXSCREEN_), 1920);
    EXPECT_EQ(ws->GetSystemMetric(SM_CYSCREEN_), 1080);
    EXPECT_EQ(ws->GetSystemMetric(SM_CXFULLSCREEN_), 1920);
    EXPECT_EQ(ws->GetSystemMetric(SM_CYFULLSCREEN_), 1050 - 23);
    EXPECT_EQ(ws->GetSystemMetric(SM_TABLETPC_), 1);

    // Headless windows have no border or caption, so the outer rectangle equals the client
    // rectangle.
    RectI outer = ws->AdjustWindowRect(RectI{0, 0, 800, 600}, 0x82CA0000u);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right, 800);
    EXPECT_EQ(outer.bottom, 600);

    // The cursor position is kept as given, even off the screen.
    ws->SetCursorPos({-5, 700});
    PointI cursor;
    ASSERT_TRUE(ws->GetCursorPos(cursor));
    EXPECT_EQ(cursor.x, -5);
    EXPECT_EQ(cursor.y, 700);
}

// Each value keeps its low 16 bits, x in the low word and y in the high word: (300, -2) packs to
// 0xFFFE012C. The two checks at the end make sure that a negative low word does not spill into the
// high one, and that a negative high word does not sign-extend a 64-bit result.
TEST(WindowLParam, PacksAndUnpacksSignedWords)
{
    struct Case {
        int lo, hi;
    } cases[] = {{0, 0}, {640, 480}, {-1, -1}, {-32768, 32767}, {-5, 12}, {300, -2}};
    for (const Case& c : cases) {
        intptr_t v = MakeLParam(c.lo, c.hi);
        EXPECT_EQ(LoWordSigned(v), c.lo);
        EXPECT_EQ(HiWordSigned(v), c.hi);
    }
    EXPECT_EQ(MakeLParam(-1, 0), 0xFFFF);
    EXPECT_EQ(MakeLParam(0, -1), static_cast<intptr_t>(0xFFFF0000u));
}

// Packets carry the number and not the name, so systems must arrive at the same number for a name,
// whatever its letter case. An empty name gives 0, which lies outside the registered range.
TEST_F(WindowTest, RegisteredMessageIsStableAcrossSystemsAndInRange)
{
    auto a = MakeSystem();
    auto b = MakeSystem();
    uint32_t id = a->RegisterWindowMessage("CatGameNotify");
    EXPECT_GE(id, 0xC000u);
    EXPECT_LE(id, 0xFFFFu);
    EXPECT_EQ(a->RegisterWindowMessage("CatGameNotify"), id);
    EXPECT_EQ(a->RegisterWindowMessage("catgamenotify"), id);
    EXPECT_EQ(b->RegisterWindowMessage("CatGameNotify"), id);
    EXPECT_NE(a->RegisterWindowMessage("OtherGameNotify"), id);
    EXPECT_EQ(a->RegisterWindowMessage(""), 0u);
}

// A hidden window gets the broadcast only while there is no main window; once there is one, it
// alone is told. The main window need not have been shown.
TEST_F(WindowTest, BroadcastReachesOwnMainWindowOnce)
{
    auto ws = MakeSystem();
    WindowHandle hidden = ws->CreateWindow(Desc(0, 0, 0, 0, true));
    uint32_t id = ws->RegisterWindowMessage("CatGameNotify");
    ws->BroadcastMessage(id, 0, 0);
    std::vector<Message> got = Drain(*ws);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].window, hidden);

    WindowHandle main = ws->CreateWindow(Desc(0, 0, 10, 10));
    ws->BroadcastMessage(id, 5, -6);
    got = Drain(*ws);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].window, main);
    EXPECT_EQ(got[0].message, id);
    EXPECT_EQ(got[0].wParam, 5u);
    EXPECT_EQ(got[0].lParam, -6);
}

TEST_F(WindowTest, BroadcastReachesAnotherSystemThatRegisteredTheMessage)
{
    auto first = MakeSystem();
    WindowHandle firstMain = first->CreateWindow(Desc(0, 0, 10, 10));
    uint32_t notify = first->RegisterWindowMessage("CatGameNotify");

    auto second = MakeSystem();
    second->CreateWindow(Desc(0, 0, 10, 10));
    ASSERT_EQ(second->RegisterWindowMessage("CatGameNotify"), notify);
    uint32_t unknown = second->RegisterWindowMessage("OnlySecondKnowsThis");

    // The first system never registered this name, so it must drop the packet; the sender still
    // receives both of its own broadcasts. The large wParam shows that all 64 bits cross the
    // socket.
    second->BroadcastMessage(unknown, 1, 1);
    second->BroadcastMessage(notify, 0x1122334455667788ull, -2);
    EXPECT_EQ(Drain(*second).size(), 2u);

    std::vector<Message> got = Drain(*first);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].window, firstMain);
    EXPECT_EQ(got[0].message, notify);
    EXPECT_EQ(got[0].wParam, static_cast<uintptr_t>(0x1122334455667788ull));
    EXPECT_EQ(got[0].lParam, -2);

    // Each channel removes its own socket when it goes.
    second.reset();
    first.reset();
    EXPECT_TRUE(ChannelFiles().empty());
}

TEST_F(WindowTest, BroadcastIgnoresMalformedPacketsAndRemovesDeadSockets)
{
    auto receiver = MakeSystem();
    WindowHandle main = receiver->CreateWindow(Desc(0, 0, 10, 10));
    uint32_t notify = receiver->RegisterWindowMessage("CatGameNotify");
    std::vector<std::string> files = ChannelFiles();
    // With one system alive, the only file in the folder is its socket, which is how the test
    // learns the path to send to.
    ASSERT_EQ(files.size(), 1u);
    std::string receiverPath = mFolder + "/" + files[0];

    // The structure starts zeroed and the copy leaves out the last byte, so the path is always
    // terminated.
    auto address = [](const std::string& path) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        return addr;
    };

    // A socket file left by a process that died, and an unrelated file.
    std::string dead = mFolder + "/zestmsg-" + std::to_string(getuid()) + "-999999999.sock";
    int deadFd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un deadAddr = address(dead);
    ASSERT_EQ(bind(deadFd, reinterpret_cast<sockaddr*>(&deadAddr), sizeof deadAddr), 0);
    // Closing a bound Unix socket does not remove its file. What remains is a path with nobody
    // listening, just as a killed process leaves it.
    close(deadFd);
    // This name shares the sockets' prefix but not their ending, so the clean-up must leave it
    // alone.
    std::string other = mFolder + "/zestmsg-notes.txt";
    std::FILE* f = std::fopen(other.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    // Packets of the wrong size, including a valid one with a byte more.
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un to = address(receiverPath);
    unsigned char packet[21] = {};
    packet[0] = static_cast<unsigned char>(notify);
    packet[1] = static_cast<unsigned char>(notify >> 8);
    // A valid packet has 20 bytes, so 19 and 21 test both sides of that size. The leading id is
    // the registered one, low byte first, so the longest packet can be refused only for its
    // length. An empty datagram is legal on this socket type and is really delivered.
    for (size_t size : {size_t{0}, size_t{3}, size_t{19}, size_t{21}})
        ASSERT_EQ(sendto(fd, packet, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(size));
    close(fd);
    EXPECT_TRUE(Drain(*receiver).empty());

    // One good broadcast after the bad packets shows that the receiver still listens, and the same
    // send clears away the dead socket.
    auto sender = MakeSystem();
    sender->BroadcastMessage(notify, 0, 0);
    std::vector<Message> got = Drain(*receiver);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].window, main);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(receiverPath));
}

TEST(WindowSystemChoice, SdlBackEndStepsAsideForHeadlessDrivers)
{
    for (const char* driver : {"dummy", "offscreen"}) {
        ScopedEnv env("SDL_VIDEODRIVER", driver);
        EXPECT_EQ(CreateSdlWindowSystem(), nullptr) << driver;
        // Dropping the current system makes GetWindowSystem choose again under this driver, rather
        // than return one left from before.
        SetWindowSystem(nullptr);
        EXPECT_TRUE(GetWindowSystem().IsHeadless()) << driver;
    }
    auto mine = CreateHeadlessWindowSystem();
    // The pointer is taken before the move, which leaves mine empty.
    WindowSystem* raw = mine.get();
    SetWindowSystem(std::move(mine));
    EXPECT_EQ(&GetWindowSystem(), raw);
    // The system is global to the process, so it is dropped here and not passed on to later tests.
    SetWindowSystem(nullptr);
}

// A character without a Windows-1252 byte is left out, with no question mark in its place, and a
// bad sequence costs only its own bytes: in the cut-short case the letter after the lone lead byte
// survives. That literal is split because the letter a would otherwise be read as another hex
// digit of the escape.
TEST(SdlText, TypedTextBecomesWindows1252Bytes)
{
    struct Case {
        const char* utf8;
        const char* expected;
    } cases[] = {
        {"abc 1!", "abc 1!"},
        {"\xC3\xA9\xC3\xBF", "\xE9\xFF"},                // e acute, y diaeresis
        {"\xE2\x82\xAC\xE2\x80\x94", "\x80\x97"},        // euro sign, em dash
        {"\xCE\xA9x\xF0\x9F\x98\x80", "x"},              // Greek omega and an emoji have no byte
        {"\xC2\x81", ""},                                // a C1 control is not a 1252 character
        {"\xC3" "a\x80\xE2\x82", "a"},                   // cut-short and stray bytes
        {"\xC0\xAF", ""},                                // overlong '/'
    };
    for (const Case& c : cases)
        EXPECT_EQ(Windows1252FromUtf8(c.utf8), c.expected) << c.utf8;
}

} // namespace
