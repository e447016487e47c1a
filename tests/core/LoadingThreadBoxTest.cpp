// The loading thread's error box is a window, and windows are the main
// thread's: the frame loop shows it, or the wait for the loading thread at
// the end of the run does, and the loading thread gets the answer. The back
// end is the headless one dressed as one with windows, whose boxes note the
// thread they are shown on.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Backend.h"
#include "tests/core/AppFixture.h"

using testsupport::AppTest;

namespace {

std::vector<std::thread::id> gBoxShownOn;

int CancelTheBox(std::string_view, std::string_view, uint32_t, const plat::BoxButton*, size_t)
{
    gBoxShownOn.push_back(std::this_thread::get_id());
    return plat::kIdCancel;
}

class BoxAskingLoader : public Zest::ZestAppBase {
public:
    std::atomic<int> mAnswer{0};

    void LoadingThreadBody() override
    {
        mAnswer = plat::ShowMessageBox("A resource did not load.", "FATAL ERROR", plat::kMbOkCancel | plat::kMbIconError);
    }
};

class LoadingThreadBoxTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        mBackend = plat::kHeadlessBackend;
        mBackend.headless = false;
        mBackend.showButtonBox = &CancelTheBox;
        plat::SetBackend(&mBackend);
        gBoxShownOn.clear();
        mApp = std::make_unique<BoxAskingLoader>();
        mApp->mAutoStartLoadingThread = false;
        mApp->mProgramFolder = mTempDir;
        mApp->Init();
        mApp->mInMainLoop = true;
    }
    void TearDown() override
    {
        mApp.reset();
        plat::SetBackend(nullptr);
        AppTest::TearDown();
    }

    void ExpectOneBoxOnThisThreadAnswered()
    {
        const std::vector<std::thread::id> here(1, std::this_thread::get_id());
        EXPECT_EQ(gBoxShownOn, here);
        EXPECT_EQ(mApp->mAnswer.load(), plat::kIdCancel);
    }

    plat::Backend mBackend{};
    std::unique_ptr<BoxAskingLoader> mApp;
};

TEST_F(LoadingThreadBoxTest, TheFrameLoopShowsIt)
{
    mApp->StartLoadingThread();
    // A bound on the wall clock only so that a box nobody shows fails
    // instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!mApp->mLoadingThreadCompleted) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the loading thread's box was never shown";
        ASSERT_TRUE(mApp->RunLoopStep(nullptr));
    }
    ExpectOneBoxOnThisThreadAnswered();
}

TEST_F(LoadingThreadBoxTest, WaitingForTheLoadingThreadShowsIt)
{
    mApp->StartLoadingThread();
    mApp->WaitForLoadingThread();
    ExpectOneBoxOnThisThreadAnswered();
}

} // namespace
