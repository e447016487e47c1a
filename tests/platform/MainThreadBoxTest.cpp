// A box or a form is a window, and windows are the main thread's: one that
// another thread asks for is shown on the main thread, also while the main
// thread waits for that very thread to end, and the answer goes back to the
// thread that asked. The back end is the headless one dressed as one with
// windows, whose boxes and forms note the thread they run on.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Backend.h"
#include "platform/window/FormWindow.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Thread.h"

namespace {

std::vector<std::thread::id> gWindowThreads;

int AnswerWithTheLastButton(std::string_view, std::string_view, uint32_t, const plat::BoxButton* buttons, size_t count)
{
    gWindowThreads.push_back(std::this_thread::get_id());
    return buttons[count - 1].id;
}

bool EndTheFormWithSeven(plat::FormModel& form)
{
    gWindowThreads.push_back(std::this_thread::get_id());
    form.End(7);
    return true;
}

class BoxesOfOtherThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        mBackend = plat::kHeadlessBackend;
        mBackend.headless = false;
        mBackend.showButtonBox = &AnswerWithTheLastButton;
        mBackend.runForm = &EndTheFormWithSeven;
        plat::SetBackend(&mBackend);
        plat::SetMessageBoxHandler(nullptr);
        gWindowThreads.clear();
    }
    void TearDown() override { plat::SetBackend(nullptr); }

    plat::Backend mBackend{};
};

TEST_F(BoxesOfOtherThreads, AreShownOnTheMainThreadWhileItJoinsTheAskerAndAnswerIt)
{
    int styled = 0;
    int ownButtons = 0;
    bool formShown = false;
    plat::FormModel form("Form", 100, 50);
    plat::Thread asker;
    ASSERT_TRUE(asker.Start([&] {
        styled = plat::ShowMessageBox("Retry the disk?", "Disk", plat::kMbRetryCancel);
        ownButtons = plat::ShowButtonBox("Report?", "Fatal Error!", plat::kMbIconError,
                                         {{11, "Send", false, false}, {12, "Close", true, true}});
        formShown = plat::RunFormWindow(form);
    }));
    asker.Join();

    const std::vector<std::thread::id> mainOnly(3, std::this_thread::get_id());
    EXPECT_EQ(gWindowThreads, mainOnly);
    EXPECT_EQ(styled, plat::kIdCancel);
    EXPECT_EQ(ownButtons, 12);
    EXPECT_TRUE(formShown);
    EXPECT_EQ(form.Result(), 7);
    EXPECT_EQ(plat::LastMessageBox().caption, "Fatal Error!");
    EXPECT_EQ(plat::LastMessageBox().answer, 12);
}

TEST_F(BoxesOfOtherThreads, TheMainThreadShowsItsOwnAtOnce)
{
    EXPECT_EQ(plat::ShowMessageBox("Sure?", "Quit", plat::kMbYesNo), plat::kIdNo);
    const std::vector<std::thread::id> mainOnly(1, std::this_thread::get_id());
    EXPECT_EQ(gWindowThreads, mainOnly);
}

} // namespace
