#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/Random.h"
#include "core/crash/CrashCatcher.h"
#include "core/files/Folders.h"
#include "core/transfer/HTTPTransfer.h"
#include "core/widgets/WidgetManager.h"
#include "media/images/Graphics.h"
#include "platform/window/PromptBox.h"
#include "platform/surface/Surface.h"
#include "platform/window/VirtualKeys.h"
#include "tests/core/AppFixture.h"
#include "tests/core/ChildWait.h"
#include "tests/core/LoopSteps.h"
#include "tests/core/WidgetTestSupport.h"
#include "tests/platform/TempFolder.h"
#include "tools/DemoWriter.h"

using testsupport::AppTest;
using testsupport::EventWidget;
using Zest::ZestAppBase;

namespace {

using testsupport::HashFrame;

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(plat::ReadWholeFile(path, bytes)) << path;
    return bytes;
}

// The headless display with the presented frames in reach, settings in
// memory, quiet prompts.
class DemoTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        auto surfaces = plat::CreateHeadlessSurfaceLibrary();
        mSurfaces = surfaces.get();
        plat::SetSurfaceLibrary(std::move(surfaces));
        plat::SetPromptsQuiet(true);
        plat::ClearScriptedPrompts();
        mStore->CreateKey(kKey);
    }
    void TearDown() override
    {
        plat::ClearScriptedPrompts();
        plat::SetSurfaceLibrary(nullptr);
        AppTest::TearDown();
    }

    std::string DemoPath(const std::string& name) const { return mTempDir + "/" + name; }

    void SetInt(const std::string& name, int32_t v)
    {
        plat::RegValue value;
        value.type = plat::kRegDword;
        for (int i = 0; i < 4; ++i)
            value.data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        mStore->WriteValue(kKey, name, value);
    }
    int32_t GetInt(const std::string& name)
    {
        plat::RegValue value;
        if (!mStore->ReadValue(kKey, name, value) || value.data.size() != 4)
            return -1;
        return static_cast<int32_t>(value.data[0] | value.data[1] << 8 | value.data[2] << 16 | value.data[3] << 24);
    }

    static constexpr const char* kKey = "SOFTWARE\\Demo Game";
    plat::HeadlessSurfaceLibrary* mSurfaces = nullptr;
};

class ScriptedGame;

// Takes input as it comes and applies it at the next update, as game code
// does; draws only what the updates made, so a frame depends on the update
// count and the input before it. Every event is logged with the update count
// it arrived after.
class PaintWidget : public EventWidget {
public:
    PaintWidget(ScriptedGame* game, std::vector<std::string>* log) : EventWidget("u0", log), mGame(game) {}

    void MouseMove(int32_t x, int32_t y) override
    {
        EventWidget::MouseMove(x, y);
        mPendingX = x;
        mPendingY = y;
    }
    void MouseDrag(int32_t x, int32_t y) override
    {
        EventWidget::MouseDrag(x, y);
        mPendingX = x;
        mPendingY = y;
    }
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t count) override
    {
        EventWidget::MouseDown(x, y, button, count);
        mPendingClicks += count;
    }
    void MouseWheel(int32_t notches) override
    {
        EventWidget::MouseWheel(notches);
        mPendingWheel += notches;
    }
    void KeyChar(int32_t c) override
    {
        EventWidget::KeyChar(c);
        mPendingChars += c;
    }
    void Update() override;
    void Draw(Zest::Graphics* g) override
    {
        g->SetColor(Zest::Color((mColour >> 16) & 0xFF, (mColour >> 8) & 0xFF, mColour & 0xFF));
        g->FillRect(0, 0, 160, 120);
        g->SetColor(Zest::Color(255, mNoise & 0xFF, mChars & 0xFF));
        g->FillRect(mX % 150, mY % 110, 6, 6);
        g->SetColor(Zest::Color((mKeys * 40) & 0xFF, 255, mTick & 0xFF));
        g->FillRect(0, 110, (mClicks * 7 + mWheel * 3 + mTick) % 160, 4);
        DrawnSettingsWrite();
    }
    // Drawing that writes a setting, as a display that fails while it
    // presents writes down why: once, in the first frame from that update on.
    void DrawnSettingsWrite();

    ScriptedGame* mGame;
    int32_t mPendingX = 0, mPendingY = 0, mPendingClicks = 0, mPendingWheel = 0, mPendingChars = 0;
    int32_t mX = 0, mY = 0, mClicks = 0, mWheel = 0, mChars = 0, mKeys = 0, mTick = 0;
    int32_t mColour = 0x000000;
    int32_t mNoise = 0;
    std::string mSynced;
    int32_t mWriteWhileDrawingFrom = -1;
    bool mWroteWhileDrawing = false;
};

// An application that plays a script of outside-world actions (messages,
// cursor, settings changes) at given update counts, logs what its widget
// got and hashes every presented frame by the update count it shows.
class ScriptedGame : public ZestAppBase {
public:
    struct Action {
        int32_t update;
        std::function<void(ScriptedGame&)> act;
    };

    ScriptedGame(plat::HeadlessSurfaceLibrary* surfaces) : mSurfaces(surfaces)
    {
        mRegKey = "Demo Game";
        mProductName = "Demo Game";
        mWidth = 160;
        mHeight = 120;
        mAutoStartLoadingThread = false;
    }
    ~ScriptedGame() override
    {
        if (mWidget != nullptr) {
            mWidgetManager->RemoveWidget(mWidget);
            delete mWidget;
        }
    }

    void PostInit() override
    {
        mWidget = new PaintWidget(this, &mLog);
        mWidget->Resize(0, 0, 160, 120);
        mWidgetManager->AddWidget(mWidget);
        mWidgetManager->SetFocus(mWidget);
    }
    void UpdateWidgets() override
    {
        ZestAppBase::UpdateWidgets();
        mWidget->mName = "u" + std::to_string(mUpdateCount);
    }
    void UpdateFraction(double) override
    {
        while (mNext < mScript.size() && mScript[mNext].update <= mUpdateCount)
            mScript[mNext++].act(*this);
    }
    bool DrawFrame() override
    {
        int32_t before = mDrawCount;
        bool presented = ZestAppBase::DrawFrame();
        if (mDrawCount != before)
            mFrames[mUpdateCount] = HashFrame(mSurfaces->GetLastFrame());
        return presented;
    }
    void OnLoadingDone() override { mLog.push_back("u" + std::to_string(mUpdateCount) + " loading done"); }
    bool OnDebugKey(int key) override
    {
        if (key != 'K')
            return false;
        mDebugKeys.push_back(mUpdateCount);
        return true;
    }

    void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        plat::GetWindowSystem().PostMessage(mHWnd, message, wParam, lParam);
    }

    // The loop as Start runs it, until the run ends.
    void Run()
    {
        mInMainLoop = true;
        int steps = 0;
        while (!mShutdown && ++steps < 200000)
            RunLoopStep(nullptr);
        ASSERT_TRUE(mShutdown);
        ProcessDeferredDeletes();
        mInMainLoop = false;
        PreTerminate();
        SaveSettings();
    }

    plat::HeadlessSurfaceLibrary* mSurfaces;
    PaintWidget* mWidget = nullptr;
    std::vector<Action> mScript;
    size_t mNext = 0;
    std::vector<std::string> mLog;
    std::map<int32_t, uint64_t> mFrames;
    std::vector<int32_t> mColoursRead;
    std::vector<int32_t> mDebugKeys;  // updates at which a debug key was used
};

void PaintWidget::Update()
{
    EventWidget::Update();
    mX = mPendingX;
    mY = mPendingY;
    mClicks = mPendingClicks;
    mWheel = mPendingWheel;
    mChars = mPendingChars;
    mKeys = 0;
    for (int k = 0; k < 255; ++k)
        mKeys += mGame->mWidgetManager->mKeyDown[k] ? 1 : 0;
    ++mTick;
    mNoise = Zest::RandomInt();
    int32_t update = mGame->mUpdateCount;
    // Settings read and written while the game runs.
    if (update == 5 || update == 150) {
        int32_t colour = 0;
        if (Zest::ReadRegInt("Colour", colour))
            mColour = colour;
        mGame->mColoursRead.push_back(mColour);
    }
    if (update == 120)
        Zest::WriteRegInt("Clicks", mClicks);
    if (update == 50) {
        mSynced = "live " + std::to_string(plat::GetTicks());
        mGame->SyncStringWithDemo(mSynced);
    }
    MarkDirty();
}

void PaintWidget::DrawnSettingsWrite()
{
    if (mWriteWhileDrawingFrom < 0 || mWroteWhileDrawing || mGame->mUpdateCount < mWriteWhileDrawingFrom)
        return;
    mWroteWhileDrawing = true;
    Zest::WriteRegInt("Fallback", 7);
}

// --- the whole road: record a run, replay it ----------------------------------

TEST_F(DemoTest, ARecordedRunReplaysToTheSameFramesEventsAndSettings)
{
    SetInt("Colour", 0x203040);
    SetInt("Clicks", 7);
    const std::string demo = DemoPath("run.dmo");
    auto* headless = static_cast<plat::HeadlessWindowSystem*>(&plat::GetWindowSystem());

    std::vector<std::string> recordedLog;
    std::map<int32_t, uint64_t> recordedFrames;
    std::vector<int32_t> recordedColours;
    std::string recordedSync;
    int32_t recordedUpdates = 0;
    int32_t recordedClicks = 0;
    std::vector<int32_t> recordedDebugKeys;
    {
        plat::SetProcessCommandLine("catgame -record -demofile=" + demo);
        ScriptedGame game(mSurfaces);
        game.Init();
        ASSERT_TRUE(game.mRecordingDemo);
        using G = ScriptedGame;
        auto at = [&game](int32_t update, std::function<void(G&)> act) { game.mScript.push_back({update, act}); };
        auto clientPoint = [&game](int x, int y) {
            plat::RectI client = plat::GetWindowSystem().GetClientRectOnScreen(game.mHWnd);
            return plat::PointI{client.left + x, client.top + y};
        };
        at(1, [&](G& g) {
            headless->SetCursorPos(clientPoint(5, 5));
            headless->SetActiveWindow(g.mHWnd);
            g.Post(plat::WM_ACTIVATEAPP_, 1);
        });
        at(3, [](G& g) { g.Post(plat::WM_MOUSEMOVE_, 0, plat::MakeLParam(20, 30)); });
        at(4, [](G& g) {
            g.Post(plat::WM_MOUSEMOVE_, 0, plat::MakeLParam(25, 28));  // short move
            g.Post(plat::WM_MOUSEMOVE_, 0, plat::MakeLParam(120, 90));  // long move
        });
        at(6, [](G& g) {
            g.Post(plat::WM_LBUTTONDOWN_, plat::MK_LBUTTON_, plat::MakeLParam(120, 90));  // no move first
            g.Post(plat::WM_MOUSEMOVE_, plat::MK_LBUTTON_, plat::MakeLParam(-20, 30));  // captured: clamped
            g.Post(plat::WM_MOUSEMOVE_, plat::MK_LBUTTON_, plat::MakeLParam(40, 5000));
        });
        at(7, [](G& g) { g.Post(plat::WM_LBUTTONUP_, 0, plat::MakeLParam(40, 60)); });
        at(9, [](G& g) {
            g.Post(plat::WM_RBUTTONDOWN_, plat::MK_RBUTTON_, plat::MakeLParam(50, 60));
            g.Post(plat::WM_RBUTTONUP_, 0, plat::MakeLParam(50, 60));
            g.Post(plat::WM_RBUTTONDBLCLK_, plat::MK_RBUTTON_, plat::MakeLParam(50, 60));
            g.Post(plat::WM_RBUTTONUP_, 0, plat::MakeLParam(50, 60));
        });
        at(11, [](G& g) {
            g.Post(plat::WM_MBUTTONDBLCLK_, 0, plat::MakeLParam(70, 20));  // moves, no click
            g.Post(plat::WM_MOUSEWHEEL_, static_cast<uintptr_t>(240) << 16, plat::MakeLParam(70, 20));
            g.Post(plat::WM_MOUSEWHEEL_, static_cast<uintptr_t>(static_cast<uint16_t>(-360)) << 16,
                   plat::MakeLParam(70, 20));
        });
        at(12, [](G& g) {
            g.Post(plat::WM_KEYDOWN_, 'A');
            g.Post(plat::WM_CHAR_, 'a');
            g.Post(plat::WM_CHAR_, 0x263A);
        });
        at(14, [](G& g) { g.Post(plat::WM_KEYUP_, 'A'); });
        at(20, [](G& g) {
            g.mLoadingThreadStarted = true;
            g.mLoadingThreadCompleted = true;
        });
        // Ctrl+Alt+D turns the debug keys on; K is then a debug key the
        // widgets never see, recorded nowhere.
        at(25, [](G& g) {
            g.Post(plat::WM_KEYDOWN_, plat::VK_CONTROL_);
            g.Post(plat::WM_SYSKEYDOWN_, plat::VK_MENU_);
            g.Post(plat::WM_SYSKEYDOWN_, 'D');
            g.Post(plat::WM_SYSKEYUP_, 'D');
            g.Post(plat::WM_SYSKEYUP_, plat::VK_MENU_);
            g.Post(plat::WM_KEYUP_, plat::VK_CONTROL_);
        });
        at(26, [](G& g) {
            g.Post(plat::WM_KEYDOWN_, 'K');
            g.Post(plat::WM_KEYUP_, 'K');
        });
        at(40, [&](G&) { headless->SetCursorPos(clientPoint(400, 5)); });  // leaves the window
        at(45, [&](G&) { headless->SetCursorPos(clientPoint(10, 10)); });
        at(60, [&](G& g) {
            headless->SetActiveWindow(nullptr);
            g.Post(plat::WM_ACTIVATEAPP_, 0);
        });
        at(70, [&](G& g) {
            headless->SetActiveWindow(g.mHWnd);
            g.Post(plat::WM_ACTIVATEAPP_, 1);
        });
        at(80, [](G& g) { g.Post(plat::WM_SIZE_, plat::SIZE_MINIMIZED_); });
        at(90, [](G& g) { g.Post(plat::WM_SIZE_, plat::SIZE_RESTORED_); });
        at(100, [this](G&) { SetInt("Colour", 0x405060); });
        at(130, [](G& g) { g.Post(plat::WM_KEYDOWN_, plat::VK_SPACE_); });
        at(171, [](G& g) { g.Post(plat::WM_KEYUP_, plat::VK_SPACE_); });  // a gap of 41 updates
        at(200, [](G& g) { g.Post(plat::WM_CLOSE_); });
        game.Run();

        recordedLog = game.mLog;
        recordedFrames = game.mFrames;
        recordedColours = game.mColoursRead;
        recordedSync = game.mWidget->mSynced;
        recordedUpdates = game.mUpdateCount;
        recordedClicks = game.mWidget->mClicks;
        recordedDebugKeys = game.mDebugKeys;
    }
    ASSERT_TRUE(plat::FileExists(demo));
    EXPECT_EQ(recordedColours, (std::vector<int32_t>{0x203040, 0x405060}));
    EXPECT_GT(recordedClicks, 0);
    EXPECT_EQ(GetInt("Clicks"), recordedClicks);

    // What the recording holds never reached the widgets: the debug key,
    // and a move where the mouse already was.
    for (const std::string& entry : recordedLog) {
        EXPECT_EQ(entry.find("keydown 75"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("move 120,90"), entry.rfind("move 120,90")) << entry;
    }
    EXPECT_NE(std::find(recordedLog.begin(), recordedLog.end(), "u6 drag 0,30"), recordedLog.end());
    EXPECT_NE(std::find(recordedLog.begin(), recordedLog.end(), "u6 drag 40,4095"), recordedLog.end());
    EXPECT_NE(std::find(recordedLog.begin(), recordedLog.end(), "u11 move 70,20"), recordedLog.end());
    EXPECT_NE(std::find(recordedLog.begin(), recordedLog.end(), "u20 loading done"), recordedLog.end());
    EXPECT_EQ(recordedDebugKeys, (std::vector<int32_t>{26}));

    // The world changes before the replay; the replay must not notice.
    SetInt("Colour", 0x112233);
    SetInt("Clicks", 99);
    headless->SetCursorPos({0, 0});
    mStore->mLog.clear();
    {
        plat::SetProcessCommandLine("catgame -play -demofile=" + demo);
        ScriptedGame game(mSurfaces);
        // Loading ends at once this time; the demo says when the run saw it.
        game.mLoadingThreadStarted = true;
        game.mLoadingThreadCompleted = true;
        game.Init();
        ASSERT_TRUE(game.mPlayingDemo);
        game.Run();

        EXPECT_EQ(game.mUpdateCount, recordedUpdates);
        EXPECT_EQ(game.mLog, recordedLog);
        EXPECT_TRUE(game.mDebugKeys.empty());  // a used debug key is no input
        EXPECT_EQ(game.mColoursRead, recordedColours);
        EXPECT_EQ(game.mWidget->mSynced, recordedSync);
        EXPECT_LT(game.mDemoBuffer.BitsLeft(), 10);  // every event was used

        int compared = 0;
        std::set<uint64_t> distinct;
        for (const auto& [update, hash] : game.mFrames) {
            auto it = recordedFrames.find(update);
            if (it == recordedFrames.end())
                continue;
            EXPECT_EQ(hash, it->second) << "frame of update " << update;
            ++compared;
            distinct.insert(hash);
        }
        EXPECT_GE(compared, 20);
        EXPECT_GE(distinct.size(), 10u);
    }
    // Settings written during the replay were answered by the demo: only the
    // start-up mark, set before the command line is read, reached the store.
    std::vector<std::string> writes;
    for (const std::string& entry : mStore->mLog) {
        if (entry.rfind("write ", 0) == 0)
            writes.push_back(entry);
    }
    EXPECT_EQ(writes, (std::vector<std::string>{"write InProgress"}));
    EXPECT_EQ(GetInt("Clicks"), 99);
}

// --- a damaged recording: the playback ends, fails and says where ---------------

TEST_F(DemoTest, ADamagedRecordingEndsWithAFailureAndSaysWhere)
{
    using G = ScriptedGame;
    const std::vector<G::Action> script = {
        {3, [](G& g) { g.Post(plat::WM_MOUSEMOVE_, 0, plat::MakeLParam(20, 30)); }},
        {6, [](G& g) { g.Post(plat::WM_LBUTTONDOWN_, plat::MK_LBUTTON_, plat::MakeLParam(22, 31)); }},
        {7, [](G& g) { g.Post(plat::WM_LBUTTONUP_, 0, plat::MakeLParam(120, 90)); }},
        {12,
         [](G& g) {
             g.Post(plat::WM_KEYDOWN_, 'A');
             g.Post(plat::WM_CHAR_, 'a');
         }},
        {14, [](G& g) { g.Post(plat::WM_KEYUP_, 'A'); }},
        {20,
         [](G& g) {
             g.mLoadingThreadStarted = true;
             g.mLoadingThreadCompleted = true;
         }},
        {90, [](G& g) { g.Post(plat::WM_MOUSEWHEEL_, static_cast<uintptr_t>(120) << 16, plat::MakeLParam(9, 9)); }},
        {130, [](G& g) { g.Post(plat::WM_KEYDOWN_, plat::VK_SPACE_); }},
        {171, [](G& g) { g.Post(plat::WM_KEYUP_, plat::VK_SPACE_); }},
        {200, [](G& g) { g.Post(plat::WM_CLOSE_); }},
    };
    const std::string demo = DemoPath("whole.dmo");
    int32_t recordedUpdates = 0;
    {
        plat::SetProcessCommandLine("catgame -record -demofile=" + demo);
        G recorder(mSurfaces);
        recorder.mScript = script;
        recorder.Init();
        ASSERT_TRUE(recorder.mRecordingDemo);
        recorder.Run();
        recordedUpdates = recorder.mUpdateCount;
    }
    const std::vector<uint8_t> whole = ReadBytes(demo);
    // Where the fields lie: the product version after its 16-bit length,
    // the marker block after its size, then the last update and the events.
    ASSERT_GE(whole.size(), 22u);
    auto le32 = [](const std::vector<uint8_t>& b, size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
    };
    const size_t blockAt = 14 + (whole[12] | whole[13] << 8);
    const size_t lastUpdateAt = blockAt + 4 + le32(whole, blockAt);
    const size_t eventsAt = lastUpdateAt + 4;
    ASSERT_EQ(le32(whole, lastUpdateAt), static_cast<uint32_t>(recordedUpdates));
    ASSERT_GT(whole.size(), eventsAt + 32);
    const size_t eventBytes = whole.size() - eventsAt;

    struct Copy {
        std::string what;
        std::vector<uint8_t> bytes;
        std::string told;  // how the message starts
    };
    const std::string where = "Invalid demo file at byte ";
    const std::string dataEnd = "The demo's recorded data ends here, at update ";
    std::vector<Copy> copies;
    auto damaged = [&](std::string what, std::function<void(std::vector<uint8_t>&)> damage, std::string told) {
        std::vector<uint8_t> bytes = whole;
        damage(bytes);
        copies.push_back({std::move(what), std::move(bytes), std::move(told)});
    };
    damaged("the magic", [](std::vector<uint8_t>& b) { b[0] ^= 0x01; }, "Invalid demo file.");
    damaged("the last update halved", [&](std::vector<uint8_t>& b) {
        const uint32_t half = static_cast<uint32_t>(recordedUpdates / 2);
        for (int i = 0; i < 4; ++i)
            b[lastUpdateAt + static_cast<size_t>(i)] = static_cast<uint8_t>(half >> (8 * i));
    }, where);
    damaged("eight bytes in the middle", [&](std::vector<uint8_t>& b) {
        for (size_t i = 0; i < 8; ++i)
            b[eventsAt + eventBytes / 2 + i] ^= 0xA5;
    }, where);
    // Cut inside an event, or between two.
    damaged("cut to half its events", [&](std::vector<uint8_t>& b) { b.resize(eventsAt + eventBytes / 2); }, "");
    damaged("cut to a quarter of its events", [&](std::vector<uint8_t>& b) { b.resize(eventsAt + eventBytes / 4); },
            "");
    // Eight bytes of the events changed at random places, with a fixed seed.
    uint32_t state = 20261216u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int copy = 0; copy < 10; ++copy) {
        damaged("random bytes, copy " + std::to_string(copy), [&](std::vector<uint8_t>& b) {
            for (int n = 0; n < 8; ++n)
                b[eventsAt + next() % eventBytes] ^= static_cast<uint8_t>(1 + next() % 255);
        }, "");
    }

    for (const Copy& copy : copies) {
        SCOPED_TRACE(copy.what);
        ASSERT_TRUE(plat::WriteFileAtomic(demo, copy.bytes.data(), copy.bytes.size()));
        plat::SetProcessCommandLine("catgame -play -demofile=" + demo);
        const int boxes = plat::MessageBoxCount();
        // Once the run is ending no box shows: the reason goes to standard
        // error only.
        testing::internal::CaptureStderr();
        ScriptedGame game(mSurfaces);
        game.mLoadingThreadStarted = true;
        game.mLoadingThreadCompleted = true;
        int status = -1;
        try {
            game.Init();
        } catch (const testsupport::ExitCalled& e) {
            status = e.code;  // refused at start-up
        }
        if (status < 0) {
            // The loop as the program runs it: at most a few dozen steps an
            // update, never past the recorded length.
            game.mInMainLoop = true;
            for (int steps = 0; !game.mShutdown && steps < 50 * (recordedUpdates + 10); ++steps)
                game.RunLoopStep(nullptr);
            game.mInMainLoop = false;
            EXPECT_TRUE(game.mShutdown.load()) << "still playing at update " << game.mUpdateCount;
            status = game.ExitStatus();
        }
        const std::string errorOutput = testing::internal::GetCapturedStderr();
        EXPECT_LE(game.mUpdateCount, recordedUpdates);
        EXPECT_EQ(status, Zest::kFatalErrorExitCode);
        const std::string told = plat::MessageBoxCount() > boxes ? plat::LastMessageBox().text : errorOutput;
        if (!copy.told.empty())
            EXPECT_EQ(told.rfind(copy.told, 0), 0u) << told;
        else
            EXPECT_TRUE(told.rfind(where, 0) == 0 || told.rfind(dataEnd, 0) == 0) << told;
    }
}

// --- the stream as a reader independent of the player sees it ------------------

// Decodes an event stream into lines such as "u3 key down 65", "u18 filler".
std::vector<std::string> DecodeEvents(const uint8_t* data, int32_t bytes)
{
    Zest::Buffer b;
    b.SetBytes(data, bytes);
    std::vector<std::string> out;
    int32_t update = 0;
    while (b.BitsLeft() >= 10) {
        update += b.GetBits(4, false);
        std::string u = "u" + std::to_string(update) + " ";
        if (b.GetBits(1, false) == 1) {
            if (b.GetBits(1, false) == 0) {
                int32_t dx = b.GetBits(6, true);
                int32_t dy = b.GetBits(6, true);
                out.push_back(u + "move by " + std::to_string(dx) + "," + std::to_string(dy));
            } else {
                bool down = b.GetBits(1, false) != 0;
                int32_t code = b.GetBits(3, true);
                out.push_back(u + (down ? "button down " : "button up ") + std::to_string(code));
            }
            continue;
        }
        int32_t command = b.GetBits(5, false);
        switch (command) {
        case 0: {
            int32_t x = b.GetBits(12, false);
            int32_t y = b.GetBits(12, false);
            out.push_back(u + "move to " + std::to_string(x) + "," + std::to_string(y));
            break;
        }
        case 1:
            out.push_back(u + "active " + std::to_string(b.GetBits(1, false)));
            break;
        case 2:
            out.push_back(u + "minimised " + std::to_string(b.GetByte()));
            break;
        case 3:
        case 4:
            out.push_back(u + (command == 3 ? "key down " : "key up ") + std::to_string(b.GetBits(8, false)));
            break;
        case 5: {
            int32_t wide = b.GetBits(1, false);
            out.push_back(u + "char " + std::to_string(b.GetBits(wide ? 16 : 8, false)));
            break;
        }
        case 11: {
            bool ok = b.GetBits(1, false) != 0;
            std::string line = u + "read " + (ok ? "ok" : "failed");
            if (ok) {
                b.GetBits(32, false);
                int32_t size = b.GetBits(32, false);
                for (int32_t i = 0; i < size; ++i)
                    b.GetBits(8, false);
                line += " " + std::to_string(size);
            }
            out.push_back(line);
            break;
        }
        case 12:
            out.push_back(u + "write " + std::to_string(b.GetBits(1, false)));
            break;
        case 21:
            out.push_back(u + "wheel " + std::to_string(b.GetBits(8, true)));
            break;
        case 23: {
            int32_t windowed = b.GetByte();
            out.push_back(u + "display " + std::to_string(windowed) + " " + std::to_string(b.GetByte()));
            break;
        }
        case 31:
            out.push_back(u + "filler");
            break;
        default:
            out.push_back(u + "command " + std::to_string(command));
            break;
        }
    }
    return out;
}

std::vector<std::string> DecodeEvents(const Zest::Buffer& b)
{
    return DecodeEvents(b.Data(), b.ByteCount());
}

// --- the file --------------------------------------------------------------------

TEST_F(DemoTest, TheFileIsWrittenByteForByteThroughATemporaryFile)
{
    ZestAppBase app;
    app.mProductVersion = "1.2";
    app.mRandomSeed = 0x11223344;
    app.mUpdateCount = 0x0102;
    app.mDemoFileName = DemoPath("sub/dir/head.dmo");  // the folders are made on the way
    app.mDemoMarkers = {{"go", 5}};
    app.mDemoBuffer.PutBits(0x2A5, 11);
    ASSERT_TRUE(app.WriteDemoFile());

    const std::vector<uint8_t> expected = {
        0x78, 0xEF, 0xBE, 0x42,  // magic
        2, 0, 0, 0,              // version
        0x44, 0x33, 0x22, 0x11,  // random seed
        3, 0, '1', '.', '2',     // product version
        12, 0, 0, 0,             // marker block: count, then name and update
        1, 0, 0, 0, 2, 0, 'g', 'o', 5, 0, 0, 0,
        0x02, 0x01, 0, 0,        // last update
        0xA5, 0x02,              // the 11 bits of events
    };
    EXPECT_EQ(ReadBytes(app.mDemoFileName), expected);
    std::vector<plat::DirEntry> entries;
    ASSERT_TRUE(plat::FindFiles(DemoPath("sub/dir/*"), entries));
    ASSERT_EQ(entries.size(), 1u);  // no temporary file stayed beside it
    EXPECT_EQ(entries[0].name, "head.dmo");
}

TEST_F(DemoTest, AFailedWriteIsReportedNotTakenForSuccess)
{
    // The name is taken by a folder: the rename cannot put the file there.
    ASSERT_TRUE(plat::CreateDirectory(DemoPath("taken.dmo")));
    int boxes = plat::MessageBoxCount();
    {
        ZestAppBase app;
        app.mDemoFileName = DemoPath("taken.dmo");
        app.mRecordingDemo = true;
        app.RecordDemoKey(Zest::DEMO_KEY_DOWN, 'A');
        EXPECT_FALSE(app.WriteDemoFile());
        EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
        EXPECT_EQ(plat::LastMessageBox().text, "Could not write the demo file: " + DemoPath("taken.dmo"));
    }
    // The application writes its recording when it goes, and says so again.
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 2);
    EXPECT_TRUE(plat::DirectoryExists(DemoPath("taken.dmo")));
    std::vector<plat::DirEntry> entries;
    ASSERT_TRUE(plat::FindFiles(DemoPath("*"), entries));
    for (const plat::DirEntry& entry : entries)
        EXPECT_EQ(entry.name.find(".taken"), std::string::npos) << entry.name;
}

TEST_F(DemoTest, ReadingRefusesWithTheReasonOrTakesTheFile)
{
    demotools::EventStream events;
    events.Key(0, true, 'A').Filler(15);
    auto layout = [&] {
        demotools::DemoLayout l;
        l.seed = 777;
        l.productVersion = "1.2";
        l.lastUpdate = 15;
        l.events = events.Bytes();
        return l;
    };
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;  // null: no file at all
        std::string error;
        size_t markers;
    };
    const std::string invalid = "Invalid demo file.";
    const Case cases[] = {
        {"no file", nullptr, "Demo file not found: " + DemoPath("case.dmo"), 0},
        {"empty", [] { return std::vector<uint8_t>{}; }, invalid, 0},
        {"other magic",
         [&] {
             auto l = layout();
             l.magic = 0x42BEEF79;
             return demotools::BuildDemo(l);
         },
         invalid, 0},
        {"version one character off",
         [&] {
             auto l = layout();
             l.productVersion = "1.3";
             return demotools::BuildDemo(l);
         },
         "This demo file appears to be for '1.3'", 0},
        {"version longer than 255",
         [&] {
             auto l = layout();
             l.productVersion = std::string(300, 'v');
             return demotools::BuildDemo(l);
         },
         "This demo file appears to be for '" + std::string(255, 'v') + "'", 0},
        {"fewer markers than counted",
         [&] {
             auto l = layout();
             l.markers = {{"one", 3}};
             l.declaredMarkerCount = 2;
             return demotools::BuildDemo(l);
         },
         invalid, 0},
        {"marker block as large as the rest",
         [&] {
             auto l = layout();
             l.declaredBlockSize = static_cast<uint32_t>(4 + 4 + events.Bytes().size());
             return demotools::BuildDemo(l);
         },
         invalid, 0},
        {"no event bytes",
         [&] {
             auto l = layout();
             l.events.clear();
             return demotools::BuildDemo(l);
         },
         invalid, 0},
        {"a last update no run reaches",
         [&] {
             auto l = layout();
             l.lastUpdate = 0x80000000u;
             return demotools::BuildDemo(l);
         },
         invalid, 0},
        {"cut inside the header",
         [&] {
             auto b = demotools::BuildDemo(layout());
             b.resize(10);
             return b;
         },
         invalid, 0},
        {"version 1 has no marker block", [&] {
             auto l = layout();
             l.version = 1;
             l.markers = {{"ignored", 1}};
             return demotools::BuildDemo(l);
         },
         "", 0},
        {"markers", [&] {
             auto l = layout();
             l.markers = {{"start", 1}, {"", 9}};
             return demotools::BuildDemo(l);
         },
         "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::DeleteFile(DemoPath("case.dmo"));
        if (c.bytes) {
            std::vector<uint8_t> bytes = c.bytes();
            ASSERT_TRUE(plat::WriteFileAtomic(DemoPath("case.dmo"), bytes.data(), bytes.size()));
        }
        ZestAppBase app;
        app.mProductVersion = "1.2";
        app.mDemoFileName = DemoPath("case.dmo");
        std::string error;
        bool ok = app.ReadDemoFile(error);
        EXPECT_EQ(ok, c.error.empty());
        EXPECT_EQ(error, c.error);
        if (!ok)
            continue;
        EXPECT_EQ(app.mRandomSeed, 777u);
        EXPECT_EQ(app.mDemoLength, 15);
        EXPECT_EQ(app.mDemoMarkers.size(), c.markers);
        EXPECT_EQ(DecodeEvents(app.mDemoBuffer), (std::vector<std::string>{"u0 key down 65", "u15 filler"}));
        // The seed drives the framework's random numbers.
        int32_t first = Zest::RandomInt();
        Zest::SeedRandom(777);
        EXPECT_EQ(first, Zest::RandomInt());
    }
}

// --- playback of streams written by hand ----------------------------------------

class StreamPlayback : public DemoTest {
protected:
    // A plain application playing the events, as after start-up.
    void Play(const demotools::EventStream& events, uint32_t lastUpdate = 50)
    {
        demotools::DemoLayout layout;
        layout.productVersion = "1.2";
        layout.lastUpdate = lastUpdate;
        layout.events = events.Bytes();
        ASSERT_TRUE(demotools::WriteDemo(DemoPath("hand.dmo"), layout));
        mApp = std::make_unique<ZestAppBase>();
        mApp->mRegKey = "Demo Game";
        mApp->mProductVersion = "1.2";
        mApp->mDemoFileName = DemoPath("hand.dmo");
        std::string error;
        ASSERT_TRUE(mApp->ReadDemoFile(error)) << error;
        mApp->mPlayingDemo = true;
    }
    // Pump and update as the loop does, until the demo holds the updates.
    void RunToHold(int limit = 1000)
    {
        for (int i = 0; i < limit; ++i) {
            mApp->PlayDemoStep();
            if (!mApp->UpdateOnce())
                return;
        }
    }

    std::unique_ptr<ZestAppBase> mApp;
};

TEST_F(StreamPlayback, FillersCarryAnEventFortyUpdatesOnAndCountAsEvents)
{
    demotools::EventStream s;
    s.Key(0, true, 'A').Filler(15).Filler(15).Key(10, false, 'A');
    Play(s);
    Zest::WidgetManager& widgets = *mApp->mWidgetManager;
    int32_t releasedAt = -1;
    for (int i = 0; i < 100 && releasedAt < 0; ++i) {
        mApp->PlayDemoStep();
        if (!widgets.mKeyDown['A'])
            releasedAt = mApp->mUpdateCount;
        mApp->UpdateOnce();
    }
    EXPECT_EQ(releasedAt, 40);
    EXPECT_EQ(mApp->mDemoCmdOrder, 3);  // four events, counted from -1
    RunToHold();
    EXPECT_EQ(mApp->mUpdateCount, 40);  // no events left: the run stands still
    EXPECT_TRUE(mApp->mDemoEnded);
}

TEST_F(StreamPlayback, TheEndOfTheRecordedDataEndsThePlayback)
{
    struct Case {
        const char* what;
        uint32_t lastUpdate;
        int32_t endsAt;        // the update the run stands at
        bool invalid;          // ended as a demo that makes no sense
        std::string told;      // empty: the playback ends without a word
    };
    const Case cases[] = {
        {"data cut short", 6000, 40, false,
         "The demo's recorded data ends here, at update 40 (00:00:00); the recording ran to update 6000 "
         "(00:01:00)."},
        {"data to the recorded end", 40, 40, false, ""},
        // Nothing is played past the recorded end.
        {"events after the recorded end", 7, 0, true,
         "Invalid demo file at byte 31 (update 15): a filler after the recorded end at update 7."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        demotools::EventStream s;
        s.Key(0, true, 'A').Filler(15).Filler(15).Key(10, false, 'A');
        Play(s, c.lastUpdate);
        const int boxes = plat::MessageBoxCount();
        RunToHold();
        EXPECT_EQ(mApp->mUpdateCount, c.endsAt);
        // Every event replayed; or the key and the filler after the end.
        EXPECT_EQ(mApp->mDemoCmdOrder, c.invalid ? 1 : 3);
        if (!c.invalid) {
            EXPECT_FALSE(mApp->mWidgetManager->mKeyDown['A']);
        }
        EXPECT_TRUE(mApp->mShutdown.load());
        EXPECT_EQ(mApp->mDemoStopped, c.invalid);
        // A playback that does not reach its recorded end fails the run.
        EXPECT_EQ(mApp->ExitStatus(), c.told.empty() ? 0 : Zest::kFatalErrorExitCode);
        EXPECT_EQ(plat::MessageBoxCount(), boxes + (c.told.empty() ? 0 : 1));
        if (!c.told.empty()) {
            EXPECT_EQ(plat::LastMessageBox().text, c.told);
            EXPECT_EQ(plat::LastMessageBox().caption, c.invalid ? "FATAL ERROR" : "Demo Playback");
        }
        // Told once, however often the loop asks.
        RunToHold();
        EXPECT_EQ(plat::MessageBoxCount(), boxes + (c.told.empty() ? 0 : 1));
        EXPECT_EQ(mApp->mUpdateCount, c.endsAt);
        mApp.reset();
    }
}

TEST_F(StreamPlayback, ThePaddingOfTheLastByteIsNoEvent)
{
    demotools::EventStream s;
    s.Move(0, 50, 60).Key(2, true, 'Z');
    ASSERT_EQ(s.BitCount() % 8, 4);  // four bits of padding follow
    Play(s, 2);  // the recording's end: no word about data ending early
    RunToHold();
    Zest::WidgetManager& widgets = *mApp->mWidgetManager;
    EXPECT_TRUE(widgets.mKeyDown['Z']);
    EXPECT_EQ(mApp->mDemoBuffer.BitsLeft(), 4);
    EXPECT_TRUE(mApp->mDemoEnded);
    EXPECT_EQ(mApp->mUpdateCount, 2);
    // Read as an event, the padding would have been a move to 0, 0.
    EXPECT_EQ(widgets.mLastMouseX, 50);
    EXPECT_EQ(mApp->mDemoMouseX, 50);
    EXPECT_EQ(mApp->mDemoMouseY, 60);
}

TEST_F(StreamPlayback, ARecordedSettingComesBackBoundedOrEndsThePlayback)
{
    const std::vector<uint8_t> four = {0x21, 0, 0, 0};
    const std::vector<uint8_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* what;
        std::function<void(demotools::EventStream&)> events;
        bool read;
        int32_t value;
        std::string told;  // empty: the playback goes on
    };
    // The events start at byte 29 of the file, the one under test at 30.
    const Case cases[] = {
        {"the recorded value", [&](demotools::EventStream& s) { s.RegistryRead(0, &four); }, true, 0x21, ""},
        {"a recorded failure", [&](demotools::EventStream& s) { s.RegistryRead(0, nullptr); }, false, -1, ""},
        {"a value larger than the buffer", [&](demotools::EventStream& s) { s.RegistryRead(0, &eight); }, false, -1,
         "Invalid demo file at byte 30 (update 0): a settings value of 8 bytes where the run reads at most 4."},
        {"a value cut short",
         [&](demotools::EventStream& s) {
             s.Long(0, demotools::kRegistryRead).Bits(1, 1);
             s.Bits(4, 32);
             s.Bits(4, 32);
             s.Byte(0x21);
         },
         false, -1,
         "Invalid demo file at byte 30 (update 0): the settings read is cut short by the end of the data."},
        {"a key where a read was recorded", [&](demotools::EventStream& s) { s.Key(0, true, 'Q'); }, false, -1,
         "Invalid demo file at byte 34 (update 0): the data ends where the run expects a settings read."},
        {"a write where a read was recorded", [&](demotools::EventStream& s) { s.RegistryWrite(0, true); }, false,
         -1, "Invalid demo file at byte 30 (update 0): a settings write where the run expects a settings read."},
        {"no events left", [&](demotools::EventStream&) {}, false, -1,
         "Invalid demo file at byte 32 (update 0): the data ends where the run expects a settings read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        demotools::EventStream s;
        s.Filler(0);
        c.events(s);
        s.Filler(0);
        Play(s);
        mApp->PlayDemoStep();  // the first filler, and what the pump replays after it
        SetInt("Colour", 0x55);  // what the store says plays no part
        int boxes = plat::MessageBoxCount();
        int32_t value = -1;
        EXPECT_EQ(Zest::ReadRegInt("Colour", value), c.read);
        EXPECT_EQ(value, c.value);
        const bool mismatch = !c.told.empty();
        EXPECT_EQ(plat::MessageBoxCount(), boxes + (mismatch ? 1 : 0));
        EXPECT_EQ(mApp->mDemoStopped, mismatch);
        EXPECT_EQ(mApp->mShutdown.load(), mismatch);
        EXPECT_EQ(mApp->ExitStatus(), mismatch ? Zest::kFatalErrorExitCode : 0);
        if (mismatch) {
            EXPECT_EQ(plat::LastMessageBox().text, c.told);
            // Nothing more is taken from the demo.
            EXPECT_FALSE(Zest::ReadRegInt("Colour", value));
        }
        mApp.reset();
    }
}

TEST_F(StreamPlayback, EventsOfOtherReadersWaitForThemAndUpdatesWaitWithThem)
{
    demotools::EventStream s;
    s.Key(0, true, 'A').RegistryWrite(0, true).Key(0, true, 'B').Key(1, true, 'C');
    Play(s);
    mApp->PlayDemoStep();
    Zest::WidgetManager& widgets = *mApp->mWidgetManager;
    EXPECT_TRUE(widgets.mKeyDown['A']);
    EXPECT_FALSE(widgets.mKeyDown['B']);  // behind the write, which is the game's to read
    EXPECT_FALSE(mApp->UpdateOnce());
    EXPECT_TRUE(Zest::WriteRegInt("Clicks", 3));
    mApp->PlayDemoStep();
    EXPECT_TRUE(widgets.mKeyDown['B']);
    EXPECT_TRUE(mApp->UpdateOnce());
    mApp->PlayDemoStep();
    EXPECT_TRUE(widgets.mKeyDown['C']);
    EXPECT_EQ(GetInt("Clicks"), -1);  // answered by the demo, never written
}

TEST_F(StreamPlayback, AnEventOfAnotherReaderThatNobodyAsksForEndsThePlayback)
{
    // Left pending, such an event would hold the update for ever: it gets
    // one round of the loop after the pump that reached it, then the
    // playback ends. Each lies after a key at update 2, at byte 31.
    struct Case {
        const char* what;
        std::function<void(demotools::EventStream&)> event;
        std::string told;
    };
    const Case cases[] = {
        {"a settings read", [](demotools::EventStream& s) { s.RegistryRead(0, nullptr); },
         "Invalid demo file at byte 31 (update 2): a settings read that the run never asks for."},
        {"a settings write", [](demotools::EventStream& s) { s.RegistryWrite(0, true); },
         "Invalid demo file at byte 31 (update 2): a settings write that the run never asks for."},
        {"a synchronised value", [](demotools::EventStream& s) { s.Long(0, demotools::kSync).Bits(0, 32); },
         "Invalid demo file at byte 31 (update 2): a synchronised value that the run never asks for."},
        {"a transfer result",
         [](demotools::EventStream& s) {
             s.Long(0, Zest::DEMO_HTTP_RESULT).Bits(2, 32);
             s.Byte(Zest::HTTP_RESULT_DONE);
             s.Bits(0, 16);
         },
         "Invalid demo file at byte 31 (update 2): a transfer result that the run never asks for."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        demotools::EventStream s;
        s.Key(2, true, 'A');
        c.event(s);
        s.Key(1, true, 'B');
        Play(s);
        int rounds = 0;
        while (!mApp->mShutdown && rounds < 100) {
            ++rounds;
            mApp->PlayDemoStep();
            mApp->UpdateOnce();
        }
        EXPECT_TRUE(mApp->mShutdown.load());
        EXPECT_EQ(rounds, 4);  // updates 1 and 2, the round that waits, the round that ends it
        EXPECT_EQ(mApp->mUpdateCount, 2);
        EXPECT_EQ(mApp->mDemoCmdOrder, 1);  // the key after it is never replayed
        EXPECT_TRUE(mApp->mDemoStopped);
        EXPECT_EQ(mApp->ExitStatus(), Zest::kFatalErrorExitCode);
        EXPECT_EQ(plat::LastMessageBox().text, c.told);
        mApp.reset();
    }
}

// A command no recorder writes has no body: it is passed over and the
// events after it are replayed as recorded.
TEST_F(StreamPlayback, ACommandNoRecorderWritesIsConsumedWithoutEffect)
{
    for (int32_t command : {10, 13, 19, 22, 30}) {
        SCOPED_TRACE(command);
        demotools::EventStream s;
        s.Key(0, true, 'A').Long(3, command).Key(1, false, 'A');
        Play(s, 4);
        RunToHold();
        EXPECT_EQ(mApp->mUpdateCount, 4);
        EXPECT_EQ(mApp->mDemoCmdOrder, 2);  // both keys replayed
        EXPECT_NE(mApp->ExitStatus(), Zest::kFatalErrorExitCode);
        mApp.reset();
    }
}

TEST_F(StreamPlayback, AnEventThatMakesNoSenseEndsThePlaybackSayingWhere)
{
    struct Case {
        const char* what;
        std::function<void(demotools::EventStream&)> events;
        int32_t endsAt;
        std::string told;
    };
    // Each after a key at update 0: the event under test starts at byte 31.
    const Case cases[] = {
        {"a mouse button without a button", [](demotools::EventStream& s) { s.Button(3, true, 0); }, 3,
         "Invalid demo file at byte 31 (update 3): a mouse button with code 0."},
        {"a mouse button of code -3", [](demotools::EventStream& s) { s.Button(3, false, -3); }, 3,
         "Invalid demo file at byte 31 (update 3): a mouse button with code -3."},
        {"a minimise flag of 2", [](demotools::EventStream& s) { s.Long(3, demotools::kSize).Byte(2); }, 3,
         "Invalid demo file at byte 31 (update 3): a minimise or restore with a flag byte of 2."},
        {"a windowed flag of 7",
         [](demotools::EventStream& s) {
             s.Long(3, demotools::kDisplay).Byte(7);
             s.Byte(60);
         },
         3, "Invalid demo file at byte 31 (update 3): a display mode with a flag byte of 7."},
        {"a key cut short", [](demotools::EventStream& s) { s.Long(3, demotools::kKeyDown).Bits(1, 3); }, 3,
         "Invalid demo file at byte 31 (update 3): the key down is cut short by the end of the data."},
        {"a wide character cut short",
         [](demotools::EventStream& s) {
             s.Long(3, demotools::kChar).Bits(1, 1);
             s.Byte(0x41);
         },
         3, "Invalid demo file at byte 31 (update 3): the character is cut short by the end of the data."},
        // Six whole bytes of events, then a byte too short for any event.
        {"a header cut short",
         [](demotools::EventStream& s) {
             s.Filler(1).Filler(1).Filler(1);
             s.Byte(0xFF);
         },
         3, "Invalid demo file at byte 35 (update 3): an event cut short by the end of the data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        demotools::EventStream s;
        s.Key(0, true, 'A');
        c.events(s);
        Play(s);
        for (int rounds = 0; !mApp->mShutdown && rounds < 100; ++rounds) {
            mApp->PlayDemoStep();
            mApp->UpdateOnce();
        }
        EXPECT_TRUE(mApp->mShutdown.load());
        EXPECT_TRUE(mApp->mDemoStopped);
        EXPECT_EQ(mApp->mUpdateCount, c.endsAt);
        EXPECT_EQ(mApp->ExitStatus(), Zest::kFatalErrorExitCode);
        EXPECT_EQ(plat::LastMessageBox().text, c.told);
        mApp.reset();
    }
}

// --- recording: what the widgets got, nothing else --------------------------------

class RecordingTest : public DemoTest {
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        plat::SetProcessCommandLine("catgame -record -demofile=" + DemoPath("rec.dmo"));
        mApp = std::make_unique<ScriptedGame>(mSurfaces);
        mApp->Init();
        mApp->BeginDemoRecording();  // as Start does
        mApp->mInMainLoop = true;
        mApp->mMouseIn = true;  // the mouse-enter event is not under test here
        mApp->mDemoBuffer.Reset();
        mApp->mLastDemoUpdateCnt = mApp->mUpdateCount;
        plat::Message m;
        while (plat::GetWindowSystem().PeekMessage(m)) {
        }
        mApp->mDeferredMessages.clear();
    }
    void TearDown() override
    {
        mApp->mRecordingDemo = false;
        mApp.reset();
        DemoTest::TearDown();
    }
    void Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        ZestAppBase::WindowProc(mApp->mHWnd, message, wParam, lParam);
        while (mApp->ProcessDeferredMessages()) {
        }
    }
    std::vector<std::string> Events() const { return DecodeEvents(mApp->mDemoBuffer); }
    // Runs end in a child process, which must end the run fatally, and
    // keeps the demo it wrote under the case's name in written; no
    // temporary file is left beside it. The files are read once every run
    // has ended: an application object made meanwhile would be the one a
    // fatal end saves for.
    void EndInAChild(const std::string& name, void (*end)(), std::vector<std::string>& written)
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            Zest::SetExitHandler(nullptr);
            end();
            _exit(90);
        }
        const testutil::ChildEnd ended = testutil::WaitForChildOrKill(child, std::chrono::seconds(60));
        EXPECT_TRUE(ended.ended) << ended.failure;
        EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == Zest::kFatalErrorExitCode);
        written.push_back(DemoPath(name + ".dmo"));
        std::error_code noFile;
        std::filesystem::rename(DemoPath("rec.dmo"), written.back(), noFile);
        std::vector<plat::DirEntry> entries;
        ASSERT_TRUE(plat::FindFiles(DemoPath("*.crash"), entries));
        EXPECT_TRUE(entries.empty());
    }

    std::unique_ptr<ScriptedGame> mApp;
};

TEST_F(RecordingTest, SwallowedKeysAreNotRecorded)
{
    Send(plat::WM_SYSKEYDOWN_, plat::VK_RETURN_);  // Alt+Enter: the screen mode, not a key
    for (const std::string& e : Events())
        EXPECT_EQ(e.find("key"), std::string::npos) << e;
    mApp->mDemoBuffer.Reset();
    mApp->mLastDemoUpdateCnt = mApp->mUpdateCount;

    mApp->mDebugKeysEnabled = true;
    Send(plat::WM_KEYDOWN_, 'K');  // a debug key the application used
    Send(plat::WM_KEYDOWN_, 'J');  // one it did not
    EXPECT_EQ(Events(), (std::vector<std::string>{"u0 key down 74"}));
}

TEST_F(RecordingTest, PositionsAreRecordedAsDispatchedAfterRemappingAndLongFormsClamped)
{
    Zest::WidgetManager& widgets = *mApp->mWidgetManager;
    // The window shows the game at half size: window positions double.
    widgets.mMouseSourceRect = Zest::Rect(0, 0, 320, 240);
    widgets.mMouseDestRect = Zest::Rect(0, 0, 160, 120);
    struct Case {
        int x;
        int y;
        std::vector<std::string> events;
        int gotX;
        int gotY;
    };
    const Case cases[] = {
        {100, 60, {"u0 move to 50,30"}, 50, 30},
        {110, 70, {"u0 move by 5,5"}, 55, 35},
        {-40, 70, {"u0 move to 0,35"}, 0, 35},
        {-80, 70, {}, 0, 35},  // clamped to where the demo already is: nothing to send
        {-20, 70, {"u0 move by -10,0"}, -10, 35},  // a short step may go below 0
        {9000, 20000, {"u0 move to 4095,4095"}, 4095, 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        mApp->mDemoBuffer.Reset();
        Send(plat::WM_MOUSEMOVE_, 0, plat::MakeLParam(c.x, c.y));
        EXPECT_EQ(Events(), c.events);
        EXPECT_EQ(widgets.mLastMouseX, c.gotX);
        EXPECT_EQ(widgets.mLastMouseY, c.gotY);
    }
    // A middle double-click moves the mouse and clicks nothing.
    mApp->mDemoBuffer.Reset();
    Send(plat::WM_MBUTTONDBLCLK_, 0, plat::MakeLParam(20, 20));
    EXPECT_EQ(Events(), (std::vector<std::string>{"u0 move to 10,10"}));
    // A click where the mouse is: the button alone.
    mApp->mDemoBuffer.Reset();
    Send(plat::WM_LBUTTONDOWN_, plat::MK_LBUTTON_, plat::MakeLParam(20, 20));
    Send(plat::WM_LBUTTONUP_, 0, plat::MakeLParam(20, 20));
    EXPECT_EQ(Events(), (std::vector<std::string>{"u0 button down 1", "u0 button up 1"}));
}

// The file of a recording closed at update 40 after a key at update 3,
// read back: its length, seed and events, fillers included.
void ExpectClosedAtUpdate40(const std::string& demo, const ZestAppBase& recorder)
{
    ZestAppBase reader;
    reader.mProductVersion = recorder.mProductVersion;
    reader.mDemoFileName = demo;
    std::string error;
    ASSERT_TRUE(reader.ReadDemoFile(error)) << error;
    EXPECT_EQ(reader.mDemoLength, 40);
    EXPECT_EQ(reader.mRandomSeed, recorder.mRandomSeed);
    EXPECT_EQ(DecodeEvents(reader.mDemoBuffer),
              (std::vector<std::string>{"u3 key down 65", "u18 filler", "u33 filler", "u40 filler"}));
}

TEST_F(RecordingTest, AFaultClosesTheRecordingWithAFillerAndWritesIt)
{
    mApp->mUpdateCount = 3;
    Send(plat::WM_KEYDOWN_, 'A');
    mApp->mUpdateCount = 40;
    const int32_t recordedBits = mApp->mDemoBuffer.BitCount();
    EXPECT_TRUE(mApp->WriteDemoFileOnCrash());
    EXPECT_FALSE(mApp->mRecordingDemo);
    EXPECT_FALSE(mApp->mPlayingDemo);
    EXPECT_EQ(mApp->mDemoBuffer.BitCount(), recordedBits);  // the recording itself is left alone
    EXPECT_FALSE(mApp->WriteDemoFileOnCrash());  // nothing is recording now

    ExpectClosedAtUpdate40(DemoPath("rec.dmo"), *mApp);
    std::vector<plat::DirEntry> entries;
    ASSERT_TRUE(plat::FindFiles(DemoPath("*.crash"), entries));
    EXPECT_TRUE(entries.empty());
}

// A fatal end (the display lost, an X error about the game's own window, a
// resource error) loses no more of a recording than a fault does: the run
// ends in a child process, on the main thread, which records.
TEST_F(RecordingTest, AFatalEndClosesTheRecordingWithAFillerAndWritesIt)
{
    mApp->mUpdateCount = 3;
    Send(plat::WM_KEYDOWN_, 'A');
    mApp->mUpdateCount = 40;
    const struct {
        const char* name;
        void (*end)();
    } cases[] = {
        {"the display lost", [] { plat::EndProcessAtOnce(1, "catgame: the connection to the display was lost\n"); }},
        {"a resource error", [] { Zest::RestoreDisplayAndExit(Zest::kFatalErrorExitCode); }},
    };
    std::vector<std::string> written;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndInAChild(c.name, c.end, written);
        if (HasFatalFailure())
            return;
    }
    for (const std::string& demo : written) {
        SCOPED_TRACE(demo);
        ExpectClosedAtUpdate40(demo, *mApp);
    }
}

// A fatal end met first by another thread than the main one (the display
// lost where the loading thread met it, a resource error there) keeps the
// recording as one on the main thread does: the main thread, which alone
// adds to it, is asked to add nothing more, and the recording is written
// once what it was adding is in. It may be waiting for the end, or still
// adding events as it comes.
TEST_F(RecordingTest, AFatalEndOnAnotherThreadClosesTheRecordingOnceTheMainThreadStopsAddingToIt)
{
    mApp->mUpdateCount = 3;
    Send(plat::WM_KEYDOWN_, 'A');
    // Run by the update step, which the thread that writes the recording
    // out knows of.
    while (mApp->mUpdateCount < 40)
        mApp->UpdateWidgets();
    static ScriptedGame* recording = nullptr;
    recording = mApp.get();
    static constexpr auto kLost = [] { plat::EndProcessAtOnce(1, "catgame: the connection to the display was lost\n"); };
    const struct {
        const char* name;
        void (*end)();
    } cases[] = {
        {"on the main thread",
         [] {
             plat::SetClock(nullptr);
             kLost();
         }},
        {"on another thread, the main thread waiting",
         [] {
             plat::SetClock(nullptr);
             std::thread(kLost).join();
         }},
        {"on another thread, the main thread recording keys",
         [] {
             plat::SetClock(nullptr);
             std::thread other(kLost);
             for (;;)
                 recording->RecordDemoKey(Zest::DEMO_KEY_DOWN, 'B');
         }},
    };
    std::vector<std::string> written;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndInAChild(c.name, c.end, written);
        if (HasFatalFailure())
            return;
    }
    std::vector<std::vector<std::string>> events;
    for (const std::string& demo : written) {
        SCOPED_TRACE(demo);
        ZestAppBase reader;
        reader.mProductVersion = mApp->mProductVersion;
        reader.mDemoFileName = demo;
        std::string error;
        ASSERT_TRUE(reader.ReadDemoFile(error)) << error;
        EXPECT_EQ(reader.mDemoLength, 40);
        EXPECT_EQ(reader.mRandomSeed, mApp->mRandomSeed);
        events.push_back(DecodeEvents(reader.mDemoBuffer));
    }
    // The recording up to update 40, closed there by a filler.
    const std::vector<std::string>& recorded = events[0];
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(recorded.front(), "u3 key down 65");
    EXPECT_EQ(recorded.back(), "u40 filler");
    EXPECT_EQ(events[1], recorded);
    // Whatever keys the main thread added before it stopped are there
    // whole, at update 40, between the recording and its close.
    const std::vector<std::string>& withKeys = events[2];
    ASSERT_GE(withKeys.size(), recorded.size());
    EXPECT_EQ(std::vector<std::string>(withKeys.begin(), withKeys.begin() + recorded.size() - 1),
              std::vector<std::string>(recorded.begin(), recorded.end() - 1));
    EXPECT_EQ(withKeys.back(), "u40 filler");
    for (size_t e = recorded.size() - 1; e + 1 < withKeys.size(); ++e)
        ASSERT_EQ(withKeys[e], "u40 key down 66") << "event " << e;
}

// --- which recordings an end keeps ----------------------------------------------

// A recording is kept at every end of the run (a normal end, a fatal end, a
// fault) however it began, except one the command line asked for whose
// start has not passed: an application whose own start ends (its data
// missing, a second copy stepping aside, a fault there) leaves the player's
// last demo as it was. Each run is a child process with the crash catcher
// installed; the start ends in the application's PostInit, where a game
// reads its data, and a run that started ends at its third update.
enum class RecordingBegun { ByTheCommandLineStartFailing, ByTheCommandLine, ByTheProgramBeforeInit,
                            ByTheProgramWithoutInit, ByTheProgramAfterInit };
enum class RunEnd { Normal, Fatal, Fault };

class EndingGame : public ScriptedGame {
public:
    EndingGame(plat::HeadlessSurfaceLibrary* surfaces, RunEnd end) : ScriptedGame(surfaces), mEnd(end) {}
    void PostInit() override
    {
        ScriptedGame::PostInit();
        if (mEndInPostInit)
            EndNow(mEnd);
    }
    static void EndNow(RunEnd end)
    {
        switch (end) {
        case RunEnd::Normal: Zest::RestoreDisplayAndExit(0); break;  // as a second copy steps aside
        case RunEnd::Fatal: Zest::RestoreDisplayAndExit(Zest::kFatalErrorExitCode); break;
        case RunEnd::Fault: std::raise(SIGSEGV); break;
        }
    }
    RunEnd mEnd;
    bool mEndInPostInit = false;
};

TEST_F(DemoTest, ARecordingIsKeptAtEveryEndUnlessTheCommandLineAskedForItAndTheStartFailed)
{
    const std::string demo = DemoPath("kept.dmo");
    const std::string last = "the player's last demo";
    const RecordingBegun begins[] = {RecordingBegun::ByTheCommandLineStartFailing, RecordingBegun::ByTheCommandLine,
                                     RecordingBegun::ByTheProgramBeforeInit, RecordingBegun::ByTheProgramWithoutInit,
                                     RecordingBegun::ByTheProgramAfterInit};
    const char* const beginNames[] = {"asked by the command line, the start failing", "asked by the command line",
                                      "set by the program before Init", "set by the program without Init",
                                      "set by the program after Init"};
    const char* const endNames[] = {"a normal end", "a fatal end", "a fault"};
    int run = 0;
    for (RecordingBegun begun : begins) {
        for (RunEnd end : {RunEnd::Normal, RunEnd::Fatal, RunEnd::Fault}) {
            SCOPED_TRACE(std::string(beginNames[static_cast<int>(begun)]) + ", " + endNames[static_cast<int>(end)]);
            testutil::MakeFile(demo, last);
            const std::string errPath = DemoPath("stderr" + std::to_string(++run) + ".txt");
            plat::SetProcessCommandLine(begun == RecordingBegun::ByTheCommandLine ||
                                                begun == RecordingBegun::ByTheCommandLineStartFailing
                                            ? "catgame -record -demofile=" + demo
                                            : "catgame");
            const pid_t child = testsupport::StartAppChild(errPath, [&] {
                plat::SetClock(nullptr);
                if (!Zest::InstallCrashCatcher())
                    _exit(90);
                auto* game = new EndingGame(mSurfaces, end);
                game->mEndInPostInit = begun == RecordingBegun::ByTheCommandLineStartFailing;
                auto recordByTheProgram = [&] {
                    game->mDemoFileName = demo;
                    game->mRecordingDemo = true;
                };
                if (begun == RecordingBegun::ByTheProgramBeforeInit || begun == RecordingBegun::ByTheProgramWithoutInit)
                    recordByTheProgram();
                if (begun != RecordingBegun::ByTheProgramWithoutInit)
                    game->Init();
                if (begun == RecordingBegun::ByTheProgramAfterInit)
                    recordByTheProgram();
                if (begun == RecordingBegun::ByTheCommandLine || begun == RecordingBegun::ByTheProgramBeforeInit) {
                    // Started: the run ends at its third update.
                    game->mScript.push_back({3, [end](ScriptedGame& g) {
                        if (end == RunEnd::Normal)
                            g.Post(plat::WM_CLOSE_);
                        else
                            EndingGame::EndNow(end);
                    }});
                    game->Start();
                } else if (begun != RecordingBegun::ByTheCommandLineStartFailing) {
                    // Not started: what the program recorded, and the end.
                    game->RecordDemoKey(Zest::DEMO_KEY_DOWN, 'A');
                    if (end != RunEnd::Normal)
                        EndingGame::EndNow(end);
                }
                const int status = game->ExitStatus();
                delete game;
                _exit(status);
            });
            const testutil::ChildEnd ended = testutil::WaitForChildOrKill(child, std::chrono::seconds(60));
            const std::string said = testutil::ReadText(errPath);
            ASSERT_TRUE(ended.ended) << ended.failure << "\n" << said;
            const int status = end == RunEnd::Normal ? 0 : Zest::kFatalErrorExitCode;
            EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == status)
                << testutil::HowItEnded(ended) << "\n" << said;
            if (begun == RecordingBegun::ByTheCommandLineStartFailing) {
                EXPECT_EQ(testutil::ReadText(demo), last);
                continue;
            }
            Zest::ZestAppBase reader;
            reader.mDemoFileName = demo;
            std::string error;
            EXPECT_TRUE(reader.ReadDemoFile(error)) << error << "\n" << said;
            const bool started =
                begun == RecordingBegun::ByTheCommandLine || begun == RecordingBegun::ByTheProgramBeforeInit;
            EXPECT_EQ(reader.mDemoLength, started ? 3 : 0);
            std::vector<plat::DirEntry> temporaries;
            ASSERT_TRUE(plat::FindFiles(DemoPath(".*.crash"), temporaries));
            EXPECT_TRUE(temporaries.empty());
        }
    }
}

// --- demos a failing run closed --------------------------------------------------

// How the loading thread of a LoadingGame goes: as the recorded run's went,
// or whole on another tree.
enum class Load { Whole, Fails, Faults, Holds };

// A game whose loading thread takes a while (a tenth of a second unless
// told) and then ends as told: whole, with a resource error (told from the thread, as the game
// tells its own), with a fault, or held until the run ends (a resource that
// never comes), saying so on a pipe. It saves a setting as it ends.
class LoadingGame : public ScriptedGame {
public:
    LoadingGame(plat::HeadlessSurfaceLibrary* surfaces, Load load) : ScriptedGame(surfaces), mLoad(load)
    {
        mAutoStartLoadingThread = true;
    }
    void LoadingThreadBody() override
    {
        plat::SleepMs(mLoadMs);
        switch (mLoad) {
        case Load::Whole: break;
        case Load::Fails:
            NoteFatalError();
            plat::ShowMessageBox("Failed to load sound: data/sound/gone", "FATAL ERROR", plat::kMbOk);
            mShutdownFromOtherThread = true;
            break;
        case Load::Faults: std::raise(SIGSEGV); break;
        case Load::Holds:
            if (mHeldPipe >= 0 && write(mHeldPipe, "h", 1) != 1)
                _exit(95);
            while (!mShutdown)
                plat::SleepMs(5);
            break;
        }
    }
    // As a game saves its options on the way out.
    void SaveSettings() override
    {
        ScriptedGame::SaveSettings();
        Zest::WriteRegInt("Volume", 7);
    }
    Load mLoad;
    uint32_t mLoadMs = 100;
    int mHeldPipe = -1;
};

TEST_F(DemoTest, ADemoAFailingRunClosedReplaysToWhereItEndedAndEnds)
{
    constexpr int32_t kMainThreadEndsAt = 30;
    struct Run {
        int status = -1;
        std::string said;
    };
    // A run of a LoadingGame in a child, to its end: recording or playing
    // the demo, a fatal end on the main thread at update 30 when asked,
    // SIGTERM once the loading thread holds when asked.
    auto runInAChild = [&](const std::string& commandLine, Load load, bool endOnTheMainThread, bool terminate,
                           uint32_t loadMs = 100) {
        const std::string errPath = DemoPath("stderr.txt");
        int held[2] = {-1, -1};
        EXPECT_EQ(pipe(held), 0);
        plat::SetProcessCommandLine(commandLine);
        const pid_t child = testsupport::StartAppChild(errPath, [&] {
            close(held[0]);
            plat::SetClock(nullptr);
            plat::SetMessageBoxQuiet(false);  // a headless box says its text on standard error
            if (!Zest::InstallCrashCatcher())
                _exit(90);
            auto* game = new LoadingGame(mSurfaces, load);
            game->mHeldPipe = held[1];
            game->mLoadMs = loadMs;
            if (endOnTheMainThread) {
                game->mScript.push_back({kMainThreadEndsAt, [](ScriptedGame& g) {
                    g.ShowError("Failed to draw the level");
                    Zest::RestoreDisplayAndExit(Zest::kFatalErrorExitCode);
                }});
            }
            game->Init();
            game->Start();
            const int status = game->ExitStatus();
            delete game;
            _exit(status);
        });
        close(held[1]);
        if (terminate) {
            char byte = 0;
            EXPECT_EQ(read(held[0], &byte, 1), 1);
            // The playback reaches the recorded end of loading and waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(child, SIGTERM);
        }
        close(held[0]);
        const testutil::ChildEnd ended = testutil::WaitForChildOrKill(child, std::chrono::seconds(30));
        Run run;
        run.said = testutil::ReadText(errPath);
        EXPECT_TRUE(ended.ended) << ended.failure << "\n" << run.said;
        if (ended.ended && WIFEXITED(ended.status))
            run.status = WEXITSTATUS(ended.status);
        return run;
    };

    const struct {
        const char* what;
        Load load;
        bool endOnTheMainThread;
        const char* ownError;  // what the run says of its own end
    } cases[] = {
        {"a resource error on the loading thread", Load::Fails, false, "Failed to load sound"},
        {"a fault while loading", Load::Faults, false, "Access Violation"},
        {"a fatal end on the main thread", Load::Whole, true, "Failed to draw the level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string demo = DemoPath("closed.dmo");
        const Run recorded = runInAChild("catgame -record -demofile=" + demo, c.load, c.endOnTheMainThread, false);
        ASSERT_EQ(recorded.status, Zest::kFatalErrorExitCode) << recorded.said;
        Zest::ZestAppBase reader;
        reader.mDemoFileName = demo;
        std::string error;
        ASSERT_TRUE(reader.ReadDemoFile(error)) << error;
        const int32_t length = reader.mDemoLength;
        const std::string endsThere = "The demo ends here, at update " + std::to_string(length) + " ";

        // Where nothing fails, the replay plays to where the recorded run
        // ended and ends there, saying so.
        const Run whole = runInAChild("catgame -play -demofile=" + demo, Load::Whole, false, false);
        EXPECT_EQ(whole.status, 0) << whole.said;
        EXPECT_NE(whole.said.find(endsThere), std::string::npos) << whole.said;

        // As recorded, the replay ends there too, or with the run's own
        // error where it meets that first: here the load fails at once.
        const Run again = runInAChild("catgame -play -demofile=" + demo, c.load, c.endOnTheMainThread, false, 0);
        if (again.status == 0)
            EXPECT_NE(again.said.find(endsThere), std::string::npos) << again.said;
        else
            EXPECT_EQ(again.status, Zest::kFatalErrorExitCode) << again.said;
        EXPECT_TRUE(again.status == 0 || again.said.find(c.ownError) != std::string::npos) << again.said;
        // What the failing replay does on its way out is none of the demo's.
        EXPECT_EQ(again.said.find("Invalid demo file"), std::string::npos) << again.said;

        // A playback held for a load that never ends hears a request to end.
        if (c.endOnTheMainThread) {
            const Run held = runInAChild("catgame -play -demofile=" + demo, Load::Holds, false, true);
            EXPECT_EQ(held.status, 0) << held.said;
        }
    }
}

// --- numbered demos and the playback keys ---------------------------------------

// Records a short run: a key at the given update, the close at 30.
void RecordShortRun(plat::HeadlessSurfaceLibrary* surfaces, const std::string& commandLine, int key, int32_t at,
                    std::vector<Zest::DemoMarker> markers = {}, int32_t closeAt = 30)
{
    plat::SetProcessCommandLine(commandLine);
    ScriptedGame game(surfaces);
    game.Init();
    game.mScript.push_back({at, [key](ScriptedGame& g) { g.Post(plat::WM_KEYDOWN_, static_cast<uintptr_t>(key)); }});
    game.mScript.push_back({closeAt, [](ScriptedGame& g) { g.Post(plat::WM_CLOSE_); }});
    game.Run();
    for (const Zest::DemoMarker& marker : markers)
        game.mDemoMarkers.push_back(marker);
}

// Both ways of a demo draw on the software device: "-software3d" changes
// nothing a demo holds, so one recorded with it plays without it and the
// other way round, whatever the setting behind the switch says.
TEST_F(DemoTest, TheSoftware3DSwitchChangesNothingADemoHolds)
{
    const std::string demo = DemoPath("switch.dmo");
    for (int32_t setting : {0, 1}) {
        for (bool recordedWithTheSwitch : {false, true}) {
            SCOPED_TRACE(testing::Message() << "setting " << setting << ", recorded "
                                            << (recordedWithTheSwitch ? "with" : "without") << " the switch");
            SetInt("Software3D", setting);
            const std::string with = recordedWithTheSwitch ? " -software3d" : "";
            const std::string without = recordedWithTheSwitch ? "" : " -software3d";
            RecordShortRun(mSurfaces, "catgame -record -demofile=" + demo + with, 'A', 5);
            plat::SetProcessCommandLine("catgame -play -demofile=" + demo + without);
            ScriptedGame game(mSurfaces);
            game.Init();
            ASSERT_TRUE(game.mPlayingDemo);
            game.Run();
            EXPECT_EQ(game.ExitStatus(), 0) << plat::LastMessageBox().text;
            EXPECT_EQ(game.mUpdateCount, 30);
            EXPECT_NE(std::find(game.mLog.begin(), game.mLog.end(), "u5 keydown 65"), game.mLog.end());
        }
    }
}

// A child run with the crash catcher installed that records as the command
// line says and, at its third update, does what `atUpdate3` does; how it
// ended and what it said on standard error.
struct RecordingChild {
    testutil::ChildEnd ended;
    std::string said;
};

RecordingChild RunChildToUpdate3(plat::HeadlessSurfaceLibrary* surfaces, const std::string& errPath,
                                 const std::function<void(ScriptedGame&)>& atUpdate3)
{
    const pid_t child = testsupport::StartAppChild(errPath, [&] {
        plat::SetClock(nullptr);
        if (!Zest::InstallCrashCatcher())
            _exit(90);
        auto* game = new EndingGame(surfaces, RunEnd::Normal);
        game->Init();
        game->mScript.push_back({3, atUpdate3});
        game->Start();
        const int status = game->ExitStatus();
        delete game;
        _exit(status);
    });
    RecordingChild run;
    run.ended = testutil::WaitForChildOrKill(child, std::chrono::seconds(60));
    run.said = testutil::ReadText(errPath);
    return run;
}

// A recording that cannot be written is told on standard error, naming the
// file, at every end where no box can be seen: a request to end answers
// every box as closed, and a fatal end and a fault show none (a fault says
// it once the report's first line is out). Each end is a child run.
TEST_F(DemoTest, ARecordingLostWhereNoBoxCanBeSeenIsToldOnStandardError)
{
    const std::string folder = DemoPath("folder.dmo");
    ASSERT_TRUE(plat::CreateDirectory(folder));
    enum class End { RequestToEnd, Fatal, Fault };
    struct Case {
        const char* name;
        End end;
        int status;
    };
    const Case cases[] = {{"a request to end", End::RequestToEnd, 0},
                          {"a fatal end", End::Fatal, Zest::kFatalErrorExitCode},
                          {"a fault", End::Fault, Zest::kFatalErrorExitCode}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string errPath = DemoPath("lost" + std::to_string(++run) + ".txt");
        plat::SetProcessCommandLine("catgame -record -demofile=" + folder);
        const RecordingChild child = RunChildToUpdate3(mSurfaces, errPath, [&c](ScriptedGame& g) {
            if (c.end != End::RequestToEnd) {
                EndingGame::EndNow(c.end == End::Fault ? RunEnd::Fault : RunEnd::Fatal);
                return;
            }
            plat::RequestQuit();
            g.Post(plat::WM_CLOSE_);
        });
        const std::string& said = child.said;
        ASSERT_TRUE(child.ended.ended) << child.ended.failure << "\n" << said;
        EXPECT_TRUE(WIFEXITED(child.ended.status) && WEXITSTATUS(child.ended.status) == c.status)
            << testutil::HowItEnded(child.ended) << "\n" << said;
        const size_t lost = said.find("Could not write the demo file: " + folder + "\n");
        EXPECT_NE(lost, std::string::npos) << said;
        if (c.end == End::Fault) {
            EXPECT_LT(said.find("Exception: "), lost) << said;
        }
        EXPECT_TRUE(std::filesystem::is_directory(folder));
    }
}

// With -recnum the oldest numbered demo makes room only once the new one is
// written: a run killed while it records, or one whose demo cannot be
// written, leaves every numbered demo as it was, and every end that writes
// the demo leaves the newest three. Each run is a child that records until
// its third update and ends there.
TEST_F(DemoTest, TheOldestNumberedDemoMakesRoomOnlyOnceTheNewOneIsWritten)
{
    const std::string folder = mTempDir + "/userdata/Demo Game/";
    enum class End { Killed, Normal, Fatal, Fault, NormalUnwritable };
    struct Case {
        const char* name;
        End end;
    };
    const Case cases[] = {{"killed", End::Killed},
                          {"a normal end", End::Normal},
                          {"a fatal end", End::Fatal},
                          {"a fault", End::Fault},
                          {"a normal end whose demo cannot be written", End::NormalUnwritable}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::RemoveTree(folder);
        Zest::MakeDirectories(folder);
        for (int n = 1; n <= 3; ++n)
            testutil::MakeFile(folder + "zestapp" + std::to_string(n) + ".dmo", "demo " + std::to_string(n));
        // Numbered demos are files: a folder in the new one's place is passed
        // over as a number, and the write fails.
        if (c.end == End::NormalUnwritable) {
            ASSERT_TRUE(plat::CreateDirectory(folder + "zestapp4.dmo"));
        }
        const std::string errPath = DemoPath("numbered" + std::to_string(++run) + ".txt");
        plat::SetProcessCommandLine("catgame -recnum=3");
        const RecordingChild child = RunChildToUpdate3(mSurfaces, errPath, [&c](ScriptedGame& g) {
            switch (c.end) {
            case End::Killed: std::raise(SIGKILL); break;
            case End::Normal:
            case End::NormalUnwritable: g.Post(plat::WM_CLOSE_); break;
            case End::Fatal: EndingGame::EndNow(RunEnd::Fatal); break;
            case End::Fault: EndingGame::EndNow(RunEnd::Fault); break;
            }
        });
        const std::string& said = child.said;
        ASSERT_TRUE(child.ended.ended) << child.ended.failure << "\n" << said;
        if (c.end == End::Killed) {
            EXPECT_TRUE(WIFSIGNALED(child.ended.status) && WTERMSIG(child.ended.status) == SIGKILL)
                << testutil::HowItEnded(child.ended);
        }
        const bool written = c.end != End::Killed && c.end != End::NormalUnwritable;
        if (written) {
            EXPECT_FALSE(plat::FileExists(folder + "zestapp1.dmo"));
            Zest::ZestAppBase reader;
            reader.mDemoFileName = folder + "zestapp4.dmo";
            std::string error;
            EXPECT_TRUE(reader.ReadDemoFile(error)) << error << "\n" << said;
            EXPECT_EQ(reader.mDemoLength, 3);
        } else {
            EXPECT_EQ(testutil::ReadText(folder + "zestapp1.dmo"), "demo 1") << said;
            EXPECT_FALSE(std::filesystem::is_regular_file(folder + "zestapp4.dmo"));
        }
        EXPECT_EQ(testutil::ReadText(folder + "zestapp2.dmo"), "demo 2");
        EXPECT_EQ(testutil::ReadText(folder + "zestapp3.dmo"), "demo 3");
    }
}

TEST_F(DemoTest, NumberedDemosRecordTheNextNumberAndPlayCountingBack)
{
    for (int run = 1; run <= 3; ++run)
        RecordShortRun(mSurfaces, "catgame -recnum=2", 'A' + run, run);
    std::string folder = mTempDir + "/userdata/Demo Game/";
    EXPECT_FALSE(plat::FileExists(folder + "zestapp1.dmo"));  // the oldest made room
    EXPECT_TRUE(plat::FileExists(folder + "zestapp2.dmo"));
    EXPECT_TRUE(plat::FileExists(folder + "zestapp3.dmo"));

    struct Case {
        const char* args;
        int key;
        int32_t at;
    };
    for (Case c : {Case{"-playnum=1", 'D', 3}, Case{"-playnum=2", 'C', 2}}) {
        SCOPED_TRACE(c.args);
        plat::SetProcessCommandLine(std::string("catgame ") + c.args);
        ScriptedGame game(mSurfaces);
        game.Init();
        ASSERT_TRUE(game.mPlayingDemo);
        game.Run();
        std::string expected = "u" + std::to_string(c.at) + " keydown " + std::to_string(c.key);
        EXPECT_NE(std::find(game.mLog.begin(), game.mLog.end(), expected), game.mLog.end()) << expected;
    }
}

class PlaybackKeysTest : public DemoTest {
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        RecordShortRun(mSurfaces, "catgame -record -demofile=" + DemoPath("keys.dmo"), 'A', 250,
                       {{"early", 20}, {"boss", 200}}, 300);
        plat::SetProcessCommandLine("catgame -play -demofile=" + DemoPath("keys.dmo"));
        mApp = std::make_unique<ScriptedGame>(mSurfaces);
        mApp->Init();
        ASSERT_TRUE(mApp->mPlayingDemo);
        mApp->mInMainLoop = true;
    }
    void TearDown() override
    {
        mApp.reset();
        plat::SetPromptHandlers({});
        DemoTest::TearDown();
    }
    void Char(int c) { ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_CHAR_, static_cast<uintptr_t>(c), 0); }
    // Through the message queue, as the keyboard sends it.
    void PostChar(int c) { plat::GetWindowSystem().PostMessage(mApp->mHWnd, plat::WM_CHAR_, static_cast<uintptr_t>(c), 0); }
    void RunUntilUpdate(int32_t update)
    {
        for (int i = 0; i < 100000 && mApp->mUpdateCount < update && !mApp->mShutdown; ++i)
            mApp->RunLoopStep(nullptr);
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            mApp->RunLoopStep(nullptr);
    }

    std::unique_ptr<ScriptedGame> mApp;
};

TEST_F(PlaybackKeysTest, KeysSetSpeedTargetsPauseAndSound)
{
    ASSERT_EQ(mApp->mDemoLength, 300);
    mApp->mUpdateCount = 7;
    mApp->SetMusicVolume(0.5);
    mApp->SetSfxVolume(0.25);
    struct Case {
        int key;
        double multiplier;
        int32_t target;
    };
    const Case cases[] = {
        {'+', 1.5, 0},         {'+', 2.25, 0},       {'-', 1.5, 0},        {'=', 1.0, 0},
        {'0', 1.0, 300},       {'4', 1.0, 300 - 12000}, {'6', 1.0, 300 - 6000}, {'9', 1.0, 300 - 500},
        {'n', 1.0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.key));
        mApp->mTargetUpdate = 0;
        Char(c.key);
        EXPECT_DOUBLE_EQ(mApp->mUpdateMultiplier, c.multiplier);
        EXPECT_EQ(mApp->mTargetUpdate, c.target);
    }
    EXPECT_TRUE(mApp->mRedrawRequest);
    Char('P');
    EXPECT_TRUE(mApp->mPaused);
    Char('p');
    EXPECT_FALSE(mApp->mPaused);
    Char('m');
    EXPECT_TRUE(mApp->mRunToMarker);
    Char('s');
    EXPECT_EQ(mApp->GetMusicVolume(), 0.0);
    EXPECT_EQ(mApp->GetSfxVolume(), 0.0);
    Char('S');
    EXPECT_EQ(mApp->GetMusicVolume(), 0.5);
    EXPECT_EQ(mApp->GetSfxVolume(), 0.25);
    // The playback keys are all the real keyboard does.
    EXPECT_EQ(std::count_if(mApp->mLog.begin(), mApp->mLog.end(),
                            [](const std::string& e) { return e.find("char") != std::string::npos; }),
              0);
}

TEST_F(PlaybackKeysTest, AStepWhilePausedRunsOneUpdateAndDrawsOneFrame)
{
    RunUntilUpdate(40);
    PostChar('p');
    Steps(50);
    int32_t updates = mApp->mUpdateCount;
    int32_t draws = mApp->mDrawCount;
    Steps(200);
    EXPECT_EQ(mApp->mUpdateCount, updates);  // paused
    EXPECT_EQ(mApp->mDrawCount, draws);
    // The keys still arrive while paused.
    PostChar('n');
    Steps(200);
    EXPECT_EQ(mApp->mUpdateCount, updates + 1);
    EXPECT_EQ(mApp->mDrawCount, draws + 1);
    PostChar('p');
    RunUntilUpdate(updates + 10);
    EXPECT_EQ(mApp->mUpdateCount, updates + 10);
}

TEST_F(PlaybackKeysTest, FastForwardRunsToTheEndWithoutWaiting)
{
    RunUntilUpdate(10);
    uint32_t before = mClock.Ticks();
    Char('0');
    Steps(50);
    EXPECT_TRUE(mApp->mShutdown);  // the recorded close at update 300 was reached
    EXPECT_EQ(mApp->mUpdateCount, 300);
    EXPECT_LT(mClock.Ticks() - before, 1000u);  // far less than the 2.9 s the run took
    auto key = std::find(mApp->mLog.begin(), mApp->mLog.end(), "u250 keydown 65");
    EXPECT_NE(key, mApp->mLog.end());
}

TEST_F(PlaybackKeysTest, TheMarkerListOffersMarkersAheadAndJumpsToTheChosenOne)
{
    ASSERT_EQ(mApp->mDemoMarkers.size(), 2u);
    RunUntilUpdate(50);
    std::vector<std::string> shown;
    plat::PromptHandlers handlers;
    handlers.list = [&shown](const std::string& title, const std::vector<std::string>& lines) {
        shown = lines;
        EXPECT_EQ(title, "Marker List");
        return 0;
    };
    plat::SetPromptHandlers(handlers);
    Char('l');
    // Only "boss" lies ahead; its time counts back from the end: 100 updates.
    EXPECT_EQ(shown, (std::vector<std::string>{"boss (00:00:01)"}));
    EXPECT_EQ(mApp->mTargetUpdate, 200);
    uint32_t before = mClock.Ticks();
    RunUntilUpdate(200);
    EXPECT_EQ(mApp->mUpdateCount, 200);
    EXPECT_LT(mClock.Ticks() - before, 500u);  // 150 updates, fast-forwarded
}

TEST_F(PlaybackKeysTest, JumpToTimeCountsBackFromTheEndAndRemembersTheText)
{
    std::vector<std::string> offered;
    plat::PromptHandlers handlers;
    handlers.text = [&offered](const std::string& title, std::string& text) {
        EXPECT_EQ(title, "Jump To Time");
        offered.push_back(text);
        text = offered.size() == 1 ? "0:1" : "cancelled";
        return offered.size() == 1;
    };
    plat::SetPromptHandlers(handlers);
    Char('j');
    // 0 minutes and 1 second, plus one second, back from update 300.
    EXPECT_EQ(mApp->mTargetUpdate, 300 - 200);
    plat::RegValue stored;
    ASSERT_TRUE(mStore->ReadValue(kKey, "DemoJumpTime", stored));
    EXPECT_EQ(stored.data, (std::vector<uint8_t>{'0', ':', '1', 0}));
    Char('J');
    EXPECT_EQ(offered, (std::vector<std::string>{"", "0:1"}));
    EXPECT_EQ(mApp->mTargetUpdate, 100);  // cancelled: unchanged
}

// A recording that the display's loss ended: no close in it, its data simply
// ends at its recorded length of six seconds, after a key at update 560.
// Made once, by the first test that needs it: the recording takes longer
// than the playbacks.
class PausedPlaybackTest : public DemoTest {
protected:
    static constexpr int32_t kLength = 600;

    void SetUp() override
    {
        DemoTest::SetUp();
        mDemo = DemoPath("lost.dmo");
        static std::vector<uint8_t> recorded;
        if (recorded.empty()) {
            Record();
            recorded = ReadBytes(mDemo);
        } else {
            ASSERT_TRUE(plat::WriteFileAtomic(mDemo, recorded.data(), recorded.size()));
        }
    }
    void Record()
    {
        plat::SetProcessCommandLine("catgame -record -demofile=" + mDemo);
        ScriptedGame game(mSurfaces);
        game.Init();
        game.mDemoMarkers = {{"early", 20}, {"boss", 200}, {"last steps", kLength - 3}};
        game.mScript.push_back({560, [](ScriptedGame& g) { g.Post(plat::WM_KEYDOWN_, 'A'); }});
        game.mScript.push_back({kLength, [](ScriptedGame& g) {
                                    EXPECT_TRUE(g.WriteDemoFileOnCrash());
                                    g.Shutdown();
                                }});
        game.Run();
    }

    std::unique_ptr<ScriptedGame> Play()
    {
        plat::SetProcessCommandLine("catgame -play -demofile=" + mDemo);
        auto game = std::make_unique<ScriptedGame>(mSurfaces);
        game->Init();
        EXPECT_TRUE(game->mPlayingDemo);
        game->mInMainLoop = true;
        return game;
    }
    static void Steps(ScriptedGame& game, int n)
    {
        for (int i = 0; i < n && !game.mShutdown; ++i)
            game.RunLoopStep(nullptr);
    }
    static void StepsTo(ScriptedGame& game, int32_t update)
    {
        for (int i = 0; i < 100000 && game.mUpdateCount < update && !game.mShutdown; ++i)
            game.RunLoopStep(nullptr);
    }
    // Typed through the message queue, each once the loop has done what the
    // last one asked: a run ahead pumps at every recorded event, fillers
    // included, so a few steps for every 15 updates.
    static void Type(ScriptedGame& game, const std::string& keys)
    {
        for (char key : keys) {
            game.Post(plat::WM_CHAR_, static_cast<uintptr_t>(key));
            Steps(game, 200);
        }
    }

    std::string mDemo;
};

// However a jump is asked for while paused, the picture on the screen is
// the moment it reached, and the playback stays paused there.
TEST_F(PausedPlaybackTest, AJumpWhilePausedShowsTheMomentItReached)
{
    struct Case {
        const char* keys;
        std::function<void()> answer;  // to the prompt the key opens
        int32_t reached;
    };
    const Case cases[] = {
        {"J", [] { plat::PushScriptedText("0:2"); }, kLength - 300},
        {"9", {}, kLength - 500},
        {"l", [] { plat::PushScriptedListChoice(0); }, 200},  // "boss", the first marker ahead
        {"0", {}, kLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::unique_ptr<ScriptedGame> game = Play();
        StepsTo(*game, 40);
        Type(*game, "p");
        ASSERT_TRUE(game->mPaused);
        ASSERT_EQ(game->mUpdateCount, 40);
        if (c.answer)
            c.answer();
        Type(*game, c.keys);
        EXPECT_EQ(game->mUpdateCount, c.reached);
        ASSERT_FALSE(game->mFrames.empty());
        EXPECT_EQ(game->mFrames.rbegin()->first, c.reached);
        EXPECT_EQ(HashFrame(mSurfaces->GetLastFrame()), game->mFrames.rbegin()->second);
        if (c.reached < kLength) {
            const int32_t draws = game->mDrawCount;
            Steps(*game, 100);
            EXPECT_TRUE(game->mPaused);
            EXPECT_EQ(game->mUpdateCount, c.reached);
            EXPECT_EQ(game->mDrawCount, draws);
        }
        plat::ClearScriptedPrompts();
    }
}

// Where its data ends, at its recorded length, the playback ends, saying
// that its recorded run ended there: paused or not.
TEST_F(PausedPlaybackTest, ADemoWithoutARecordedCloseEndsAtItsLengthPausedOrNot)
{
    struct Case {
        const char* how;
        const char* keys;
        bool paused;
    };
    const Case cases[] = {
        {"playing, run to the end", "0", false},
        {"paused, run to the end", "p0", true},
        {"paused, sent to three updates before the end and stepped there", "plnnn", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::unique_ptr<ScriptedGame> game = Play();
        StepsTo(*game, 40);
        plat::PushScriptedListChoice(1);  // "last steps", where the marker list is asked for
        const int boxes = plat::MessageBoxCount();
        Type(*game, c.keys);
        EXPECT_TRUE(game->mShutdown);
        EXPECT_EQ(game->mPaused, c.paused);
        EXPECT_EQ(game->mUpdateCount, kLength);
        EXPECT_FALSE(game->mDemoStopped);
        EXPECT_EQ(game->ExitStatus(), 0);
        EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
        EXPECT_EQ(plat::LastMessageBox().text.rfind("The demo ends here, at update " + std::to_string(kLength) + " ", 0),
                  0u)
            << plat::LastMessageBox().text;
        EXPECT_NE(std::find(game->mLog.begin(), game->mLog.end(), "u560 keydown 65"), game->mLog.end());
        plat::ClearScriptedPrompts();
    }
}

} // namespace

namespace {

// A frame can be what asks for a settings event. A replay at any speed, sent
// to the end or the next marker, paused and stepped, gives that frame at the
// update where a run at speed gives it, reads the event and ends as the
// recording did; before, a fast replay ended there as an invalid demo.
TEST_F(DemoTest, AReplayAtAnySpeedGivesDrawingTheSettingsEventItAsksFor)
{
    const std::string demo = DemoPath("drawn.dmo");
    std::vector<std::string> recordedLog;
    {
        plat::SetProcessCommandLine("catgame -record -demofile=" + demo);
        ScriptedGame game(mSurfaces);
        game.Init();
        game.mWidget->mWriteWhileDrawingFrom = 100;
        game.mScript.push_back({40, [](ScriptedGame& g) { g.Post(plat::WM_KEYDOWN_, 'A'); }});
        game.mScript.push_back({200, [](ScriptedGame& g) { g.Post(plat::WM_KEYDOWN_, 'B'); }});
        game.mScript.push_back({300, [](ScriptedGame& g) { g.Post(plat::WM_CLOSE_); }});
        game.Run();
        game.mDemoMarkers.push_back({"late", 250});
        ASSERT_TRUE(game.mWidget->mWroteWhileDrawing);
        recordedLog = game.mLog;
    }
    ASSERT_EQ(GetInt("Fallback"), 7);
    mStore->DeleteValue(kKey, "Fallback");

    struct Case {
        const char* how;
        std::vector<std::pair<int32_t, std::string>> keys;  // playback keys typed after an update
    };
    const Case cases[] = {
        {"at speed", {}},
        {"run to the end", {{1, "0"}}},
        {"run to the marker", {{1, "m"}}},
        {"paused, stepped, then run to the end", {{30, "pn"}, {31, "n"}, {32, "n"}, {33, "p0"}}},
        {"run to the end from the frame that asks", {{99, "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        plat::SetProcessCommandLine("catgame -play -demofile=" + demo);
        ScriptedGame game(mSurfaces);
        game.Init();
        ASSERT_TRUE(game.mPlayingDemo);
        game.mWidget->mWriteWhileDrawingFrom = 100;
        for (const auto& [update, keys] : c.keys) {
            game.mScript.push_back({update, [keys](ScriptedGame& g) {
                                        for (char k : keys)
                                            g.Post(plat::WM_CHAR_, static_cast<uintptr_t>(k));
                                    }});
        }
        game.Run();
        EXPECT_NE(game.ExitStatus(), Zest::kFatalErrorExitCode) << plat::LastMessageBox().text;
        EXPECT_FALSE(game.mDemoStopped);
        EXPECT_EQ(game.mUpdateCount, 300);
        EXPECT_TRUE(game.mWidget->mWroteWhileDrawing);
        EXPECT_EQ(game.mLog, recordedLog);
        EXPECT_EQ(GetInt("Fallback"), -1);  // answered by the demo, never written
    }
}

} // namespace
