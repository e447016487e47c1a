#include <atomic>
#include <thread>

#include "core/widgets/WidgetManager.h"
#include "tests/core/AppFixture.h"

using testsupport::AppTest;

namespace {

class LoopApp : public Zest::ZestAppBase {
public:
    int mDraws = 0;
    std::vector<uint32_t> mPresentTimes;
    std::atomic<bool> mReleaseLoading{false};

    void LoadingThreadBody() override
    {
        // Waits without the clock: the test clock only moves with the loop.
        while (!mReleaseLoading)
            std::this_thread::yield();
    }
    bool mAlwaysPresent = false;

    bool DrawFrame() override
    {
        if (mAlwaysPresent)
            mForcePresent = true;
        int before = mDrawCount;
        bool presented = Zest::ZestAppBase::DrawFrame();
        if (mDrawCount != before)
            mPresentTimes.push_back(mLastPresentTime);
        ++mDraws;
        return presented;
    }
};

class FrameLoopTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        mApp = std::make_unique<LoopApp>();
        mApp->mAutoStartLoadingThread = false;
        mApp->mProgramFolder = mTempDir;
        mApp->Init();
        mApp->mInMainLoop = true;
    }
    void TearDown() override
    {
        if (mApp)
            mApp->mReleaseLoading = true;
        mApp.reset();
        AppTest::TearDown();
    }

    // Runs loop steps until the test clock has moved on by ms.
    void RunFor(uint32_t ms)
    {
        uint32_t end = mClock.Ticks() + ms;
        while (static_cast<int32_t>(mClock.Ticks() - end) < 0)
            ASSERT_TRUE(mApp->RunLoopStep(nullptr));
    }

    // Marks the loading thread as done and handled, as after start-up.
    void FinishLoading()
    {
        mApp->mLoadingThreadHandled = true;
        mApp->mYieldMainThread = false;
    }

    std::unique_ptr<LoopApp> mApp;
};

TEST_F(FrameLoopTest, RunsOneHundredUpdatesPerSecond)
{
    FinishLoading();
    RunFor(100);  // settle
    int before = mApp->mUpdateCount;
    RunFor(1000);
    EXPECT_EQ(mApp->mUpdateCount - before, 100);
}

TEST_F(FrameLoopTest, StallCatchesUpOnlyTheAccumulatorCap)
{
    FinishLoading();
    RunFor(100);
    int before = mApp->mUpdateCount;
    int sleepsBefore = mApp->mSleepCount;
    mClock.Advance(1000);
    // Run until the loop is idle again: it sleeps once the backlog is gone.
    while (mApp->mSleepCount == sleepsBefore)
        ASSERT_TRUE(mApp->RunLoopStep(nullptr));
    int caughtUp = mApp->mUpdateCount - before;
    EXPECT_EQ(caughtUp, 20);
}

TEST_F(FrameLoopTest, MultiplierChangesPeriodAndUpdatesPerDraw)
{
    struct Case {
        double multiplier;
        int perSecond;
        int maxPerDraw;
    };
    for (Case c : {Case{1.0, 100, 10}, Case{2.0, 200, 20}, Case{0.5, 50, 5}}) {
        SCOPED_TRACE(c.multiplier);
        FinishLoading();
        mApp->mUpdateMultiplier = c.multiplier;
        RunFor(100);
        int before = mApp->mUpdateCount;
        RunFor(1000);
        EXPECT_EQ(mApp->mUpdateCount - before, c.perSecond);

        // After a stall, a draw is forced once the cap of updates ran: the
        // turn that reaches the cap draws instead of updating, so cap - 1
        // updates lie between two draws.
        mClock.Advance(200);
        int draws = mApp->mDraws;
        while (mApp->mDraws == draws)
            ASSERT_TRUE(mApp->RunLoopStep(nullptr));
        int start = mApp->mUpdateCount;
        while (mApp->mDraws == draws + 1)
            ASSERT_TRUE(mApp->RunLoopStep(nullptr));
        EXPECT_EQ(mApp->mUpdateCount - start, c.maxPerDraw - 1);
    }
}

TEST_F(FrameLoopTest, MultiplierZeroStopsUpdatesAndDrawsButStillPumps)
{
    FinishLoading();
    mApp->mUpdateMultiplier = 0.0;
    int updates = mApp->mUpdateCount;
    int draws = mApp->mDraws;
    plat::GetWindowSystem().PostMessage(mApp->mHWnd, plat::WM_TIMER_, 100, 0);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(mApp->RunLoopStep(nullptr));
        mClock.Advance(10);
    }
    EXPECT_EQ(mApp->mUpdateCount, updates);
    EXPECT_EQ(mApp->mDraws, draws);
    EXPECT_TRUE(mApp->mDeferredMessages.empty());
}

struct Tracked {
    explicit Tracked(int* counter) : mCounter(counter) {}
    virtual ~Tracked() { ++*mCounter; }
    int* mCounter;
};

TEST_F(FrameLoopTest, DeferredDeleteWaitsForItsLoopDepth)
{
    int deleted = 0;
    // Queued at depth 1 (inside a loop step) it survives a nested loop at
    // depth 2 and goes when depth 1 processes its deletes.
    mApp->mLoopDepth = 1;
    mApp->DeferDelete(new Tracked(&deleted));
    mApp->mLoopDepth = 2;
    mApp->ProcessDeferredDeletes();
    EXPECT_EQ(deleted, 0);
    mApp->mLoopDepth = 1;
    mApp->ProcessDeferredDeletes();
    EXPECT_EQ(deleted, 1);

    // Queued inside a nested loop, it goes when the outer level processes.
    mApp->mLoopDepth = 2;
    mApp->DeferDelete(new Tracked(&deleted));
    mApp->mLoopDepth = 1;
    mApp->ProcessDeferredDeletes();
    EXPECT_EQ(deleted, 2);
}

TEST_F(FrameLoopTest, ObjectQueuedDuringUpdateGoesAtEndOfTheSameStep)
{
    struct DeletingApp : LoopApp {
        int* mDeleted = nullptr;
        int mQueuedAt = -1;
        void UpdateWidgets() override
        {
            LoopApp::UpdateWidgets();
            if (mQueuedAt < 0) {
                mQueuedAt = mUpdateCount;
                DeferDelete(new Tracked(mDeleted));
                EXPECT_EQ(*mDeleted, 0);
            }
        }
    };
    mApp.reset();
    int deleted = 0;
    auto app = std::make_unique<DeletingApp>();
    app->mDeleted = &deleted;
    app->mAutoStartLoadingThread = false;
    app->mProgramFolder = mTempDir;
    app->Init();
    app->mLoadingThreadHandled = true;
    while (app->mQueuedAt < 0)
        ASSERT_TRUE(app->RunLoopStep(nullptr));
    EXPECT_EQ(deleted, 1);  // the timed part of the step deleted it
}

TEST_F(FrameLoopTest, LoadingThreadSpacesPresentsAndYieldsTheMainThread)
{
    mApp->StartLoadingThread();
    ASSERT_TRUE(mApp->mYieldMainThread);
    mApp->mAlwaysPresent = true;
    uint64_t sleptBefore = mClock.SleptMs();
    RunFor(1000);
    ASSERT_GE(mApp->mPresentTimes.size(), 2u);
    for (size_t i = 1; i < mApp->mPresentTimes.size(); ++i)
        EXPECT_GE(mApp->mPresentTimes[i] - mApp->mPresentTimes[i - 1], 50u);
    // Every step rested; the main thread never outran the clock.
    EXPECT_GT(mClock.SleptMs() - sleptBefore, 0u);

    mApp->mReleaseLoading = true;
    while (!mApp->mLoadingThreadCompleted)
        std::this_thread::yield();
    RunFor(50);
    EXPECT_TRUE(mApp->mLoadingThreadHandled);
    EXPECT_FALSE(mApp->mYieldMainThread);
    EXPECT_EQ(mApp->GetLoadingProgress(), 1.0);
}

// A widget that asks to be drawn again at every update and counts how
// often it is.
class DrawnEveryUpdate : public Zest::Widget {
public:
    int mDrawn = 0;
    void Update() override
    {
        Zest::Widget::Update();
        MarkDirty();
    }
    void Draw(Zest::Graphics*) override { ++mDrawn; }
};

TEST_F(FrameLoopTest, WhileLoadingOnlyThePresentedFramesAreDrawn)
{
    DrawnEveryUpdate widget;
    widget.Resize(0, 0, 16, 16);
    mApp->mWidgetManager->AddWidget(&widget);
    mApp->StartLoadingThread();
    const int32_t presentsBefore = mApp->mDrawCount;
    const int32_t updatesBefore = mApp->mUpdateCount;
    RunFor(1000);
    const int32_t presents = mApp->mDrawCount - presentsBefore;
    // A present at most every 50 ms, an update every 10: the frames between
    // would be drawn over unseen.
    ASSERT_GE(presents, 2);
    ASSERT_GE(mApp->mUpdateCount - updatesBefore, 4 * presents);
    EXPECT_EQ(widget.mDrawn, presents);

    // Loaded, every frame is presented and drawn again.
    mApp->mReleaseLoading = true;
    while (!mApp->mLoadingThreadCompleted)
        std::this_thread::yield();
    RunFor(50);
    const int32_t drawn = widget.mDrawn;
    const int32_t presented = mApp->mDrawCount;
    RunFor(100);
    EXPECT_EQ(widget.mDrawn - drawn, mApp->mDrawCount - presented);
    EXPECT_GE(mApp->mDrawCount - presented, 9);
    mApp->mWidgetManager->RemoveWidget(&widget);
}

TEST_F(FrameLoopTest, ShutdownFromAnotherThreadEndsTheLoopAtTheNextStep)
{
    FinishLoading();
    std::thread other([this] { mApp->Shutdown(); });
    other.join();
    EXPECT_FALSE(mApp->mShutdown);
    EXPECT_TRUE(mApp->mShutdownFromOtherThread);
    // Pumping, then the timed step that notices the request.
    for (int i = 0; i < 3 && !mApp->mShutdown; ++i)
        mApp->RunLoopStep(nullptr);
    EXPECT_TRUE(mApp->mShutdown);
    EXPECT_FALSE(mApp->RunLoopStep(nullptr));
}

TEST_F(FrameLoopTest, CloseMessageEndsTheMainLoop)
{
    FinishLoading();
    plat::GetWindowSystem().PostMessage(mApp->mHWnd, plat::WM_CLOSE_, 0, 0);
    mApp->MainLoop();
    EXPECT_TRUE(mApp->mShutdown);
}

TEST_F(FrameLoopTest, TimerMessagesAreNeverQueuedTwiceInARow)
{
    using Zest::ZestAppBase;
    ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_TIMER_, 100, 0);
    ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_TIMER_, 100, 0);
    ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_KEYDOWN_, 65, 0);
    ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_TIMER_, 100, 0);
    ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_CLOSE_, 0, 0);
    ZestAppBase::WindowProc(mApp->mHWnd, plat::WM_KEYDOWN_, 66, 0);
    std::vector<uint32_t> kinds;
    for (const auto& m : mApp->mDeferredMessages)
        kinds.push_back(m.mMessage);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{plat::WM_TIMER_, plat::WM_KEYDOWN_, plat::WM_TIMER_, plat::WM_CLOSE_}));
}

TEST_F(FrameLoopTest, SaturationTableClampsChannelSums)
{
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(mApp->mSaturationTable[i], i < 256 ? i : 255) << i;
}

} // namespace
