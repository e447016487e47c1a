/*
 * Feeds mouse, key and focus events to a widget manager that has no application, and compares the
 * exact order of the calls its widgets receive. Widget A lies at the left edge and B starts 200
 * pixels to the right; both write to one log, so the order between widgets is checked too. Take
 * empties that log, so a comparison covers only what happened since the last one. The manager's
 * own hover, hold, focus and modal fields are read directly. Widgets that a test adds itself are
 * locals and are removed again before they are destroyed. The last group checks the mapping from
 * window points to widget coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/widgets/WidgetManager.h"
#include "platform/window/VirtualKeys.h"
#include "tests/core/WidgetTestSupport.h"

using testsupport::EventWidget;

namespace {

class WidgetManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Equal rectangles make window points and widget coordinates the same, so the tests can
        // use plain numbers.
        mManager.Resize(Zest::Rect(0, 0, 640, 480), Zest::Rect(0, 0, 640, 480));
        mA.Resize(0, 0, 100, 100);
        mB.Resize(200, 0, 100, 100);
        mManager.AddWidget(&mA);
        mManager.AddWidget(&mB);
        // Adding the widgets has already logged entries; each test starts from an empty log.
        mLog.clear();
    }
    // The widgets are declared after the manager and so destroyed before it. They are detached
    // here, while the manager, the widgets and the log all still exist.
    void TearDown() override { mManager.RemoveAllWidgets(false, false); }

    // Returns the entries so far and leaves the log empty, by swapping it with a new vector.
    // Called without using the result, it just discards what the preparation logged.
    std::vector<std::string> Take()
    {
        std::vector<std::string> log;
        log.swap(mLog);
        return log;
    }

    // Declared first, so that it outlives the widgets that hold a pointer to it.
    std::vector<std::string> mLog;
    Zest::WidgetManager mManager{nullptr};
    EventWidget mA{"A", &mLog};
    EventWidget mB{"B", &mLog};
};

// The widget that got the press holds the mouse until the release: it receives the drags wherever
// the mouse goes, and B hears nothing until the button is up.
TEST_F(WidgetManagerTest, PressOnOneWidgetAndReleaseOnAnotherStaysWithTheFirst)
{
    mManager.MouseMove(10, 10);
    mManager.MouseDown(10, 10, 1);
    EXPECT_EQ(mManager.mLastDownWidget, &mA);
    Take();
    // x = 250 is over B, but during a hold the over widget is either the holder or none.
    mManager.MouseMove(250, 20);
    EXPECT_EQ(mManager.mOverWidget, nullptr);  // over A only while the mouse is over A
    mManager.MouseMove(50, 50);
    EXPECT_EQ(mManager.mOverWidget, &mA);
    mManager.MouseMove(260, 30);
    mManager.MouseUp(260, 30, 1);
    // A's drag comes before its enter or leave. After the release the hover is worked out afresh,
    // so B gets an enter and a move at its own coordinates: 260 - 200 = 60.
    EXPECT_EQ(Take(), (std::vector<std::string>{"A drag 250,20", "A leave", "A drag 50,50", "A enter",
                                                "A drag 260,30", "A leave", "A up 260,30 b0 c1", "B enter",
                                                "B move 60,30"}));
    EXPECT_EQ(mManager.mLastDownWidget, nullptr);
    EXPECT_EQ(mManager.mOverWidget, &mB);
    EXPECT_FALSE(mA.mIsDown);
}

TEST_F(WidgetManagerTest, ARightPressWhileTheLeftIsHeldGoesToTheHolder)
{
    mManager.MouseDown(10, 10, 1);
    mManager.MouseDown(250, 10, -1);  // over B, but A holds the mouse
    // Only the release of the last held button ends the hold. mDownButtons is a bit mask: left is
    // 1 and right is 2, so 3 becomes 2 here.
    mManager.MouseUp(250, 10, 1);
    EXPECT_EQ(mManager.mLastDownWidget, &mA);  // the right button still holds
    EXPECT_EQ(mManager.mDownButtons, 2);
    mManager.MouseUp(250, 10, -1);
    EXPECT_EQ(mManager.mLastDownWidget, nullptr);
    std::vector<std::string> log = Take();
    std::vector<std::string> fromA;
    for (const std::string& entry : log) {
        // rfind with position 0 is a test for a prefix. Hover entries are left out, since only
        // presses and releases matter here, and B must have received none of them.
        if (entry.rfind("A down", 0) == 0 || entry.rfind("A up", 0) == 0)
            fromA.push_back(entry);
        EXPECT_TRUE(entry.rfind("B down", 0) != 0 && entry.rfind("B up", 0) != 0) << entry;
    }
    EXPECT_EQ(fromA, (std::vector<std::string>{"A down 10,10 b0 c1", "A down 250,10 b1 c1", "A up 250,10 b0 c1",
                                               "A up 250,10 b1 c1"}));
}

TEST_F(WidgetManagerTest, PressingOutsideEveryWidgetHoldsNothing)
{
    mManager.MouseDown(500, 400, 1);
    EXPECT_EQ(mManager.mLastDownWidget, nullptr);
    // The button is recorded as down even though no widget took the press.
    EXPECT_EQ(mManager.mDownButtons, 1);
    mManager.MouseDown(10, 10, -1);  // a later press on a widget takes the hold
    EXPECT_EQ(mManager.mLastDownWidget, &mA);
}

TEST_F(WidgetManagerTest, ClickCodesBecomeButtonsAndCounts)
{
    // The sign and size of the code give button and count: 1 and 2 are a single and a double left
    // click, -1 and -2 the same for the right button, and 3 is a single middle click.
    const int codes[] = {1, 2, -1, -2, 3};
    for (int code : codes) {
        mManager.MouseDown(10, 10, code);
        // A release has no double form, so 2 is released as 1 and -2 as -1.
        mManager.MouseUp(10, 10, code == 2 ? 1 : code == -2 ? -1 : code);
    }
    std::vector<std::string> downs;
    for (const std::string& entry : Take()) {
        if (entry.rfind("A down", 0) == 0)
            downs.push_back(entry);
    }
    EXPECT_EQ(downs, (std::vector<std::string>{"A down 10,10 b0 c1", "A down 10,10 b0 c2", "A down 10,10 b1 c1",
                                               "A down 10,10 b1 c2", "A down 10,10 b2 c1"}));
}

TEST_F(WidgetManagerTest, CancellingThePressReleasesEveryHeldButton)
{
    mManager.MouseDown(10, 10, 1);
    mManager.MouseDown(10, 10, 3);
    Take();
    // The holder gets one release for each button that is down, at the last mouse position,
    // although no button really came up.
    mManager.CancelMousePress();
    EXPECT_EQ(Take(), (std::vector<std::string>{"A up 10,10 b0 c1", "A up 10,10 b2 c1"}));
    EXPECT_EQ(mManager.mLastDownWidget, nullptr);
    EXPECT_EQ(mManager.mDownButtons, 0);
    EXPECT_FALSE(mA.mIsDown);
}

TEST_F(WidgetManagerTest, DisablingTheHolderReleasesItAndDropsItsHover)
{
    mManager.MouseDown(10, 10, 1);
    Take();
    // A disabled widget may keep neither the hover nor the hold, so both end at once, the leave
    // before the release.
    mA.SetDisabled(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A leave", "A up 10,10 b0 c1"}));
    EXPECT_EQ(mManager.mLastDownWidget, nullptr);
    EXPECT_EQ(mManager.mOverWidget, nullptr);
    // Enabling looks for the widget under the mouse again; no mouse event is needed.
    mA.SetDisabled(false);  // the mouse is over it again
    EXPECT_EQ(mManager.mOverWidget, &mA);
}

TEST_F(WidgetManagerTest, NestedWidgetsGetCoordinatesOfTheirOwn)
{
    EventWidget inner("I", &mLog);
    inner.Resize(20, 30, 10, 10);
    mB.AddWidget(&inner);
    Take();
    // The inner widget lies at 20,30 inside B, which starts at 200,0, so its origin in the window
    // is 220,30 and the press at 225,35 arrives as 5,5.
    mManager.MouseDown(225, 35, 1);
    mManager.MouseMove(226, 36);
    mManager.MouseUp(227, 37, 1);
    // In order: the press first moves the mouse onto the inner widget, and
    // the release is followed by a move where the button came up.
    EXPECT_EQ(Take(), (std::vector<std::string>{"I enter", "I move 5,5", "I down 5,5 b0 c1", "I drag 6,6",
                                                "I up 7,7 b0 c1", "I move 7,7"}));
    mB.RemoveWidget(&inner);
}

TEST_F(WidgetManagerTest, ABaseModalWidgetTakesTheMouseAndFocusAndGivesThemBack)
{
    // The press below moves the focus to A because of this flag; the modal part needs a focus that
    // can be taken away.
    mA.mWantsFocus = true;
    mManager.MouseDown(10, 10, 1);
    mManager.MouseUp(10, 10, 1);
    ASSERT_EQ(mManager.mFocusWidget, &mA);
    ASSERT_EQ(mManager.mOverWidget, &mA);
    EventWidget modal("M", &mLog);
    // Away from the mouse at 10,10, so adding the widget leaves A as the over widget.
    modal.Resize(300, 300, 100, 100);
    mManager.AddWidget(&modal);
    Take();

    mManager.AddBaseModal(&modal);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A leave", "A lostfocus"}));
    EXPECT_EQ(mManager.mFocusWidget, nullptr);
    // Widgets below the modal one are no longer found, even at points the modal widget does not
    // cover, so the click that follows reaches nobody.
    EXPECT_EQ(mManager.GetWidgetAt(10, 10, nullptr, nullptr), nullptr);
    EXPECT_EQ(mManager.GetWidgetAt(310, 310, nullptr, nullptr), &modal);
    mManager.MouseDown(10, 10, 1);
    mManager.MouseUp(10, 10, 1);
    EXPECT_TRUE(Take().empty());

    // The focus taken when the modal hold began goes back to A, and A can be found at its point
    // again.
    mManager.RemoveBaseModal(&modal);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A gotfocus"}));
    EXPECT_EQ(mManager.mFocusWidget, &mA);
    EXPECT_EQ(mManager.GetWidgetAt(10, 10, nullptr, nullptr), &mA);
    mManager.RemoveWidget(&modal);
}

// A modal widget shuts the others out of input only. Updates and draws still go through the
// widgets in the order they were added, the modal one last.
TEST_F(WidgetManagerTest, WidgetsBelowTheModalOneStillUpdateAndDraw)
{
    EventWidget modal("M", &mLog);
    modal.Resize(300, 300, 100, 100);
    mManager.AddWidget(&modal);
    mManager.AddBaseModal(&modal);
    Take();
    mManager.UpdateFrame();
    mManager.DrawScreen();
    EXPECT_EQ(Take(), (std::vector<std::string>{"A update", "B update", "M update", "A draw", "B draw", "M draw"}));
    mManager.RemoveBaseModal(&modal);
    mManager.RemoveWidget(&modal);
}

TEST_F(WidgetManagerTest, ALowerModalRemovedFirstIsPoppedWithTheUpperOne)
{
    EventWidget first("1", &mLog);
    EventWidget second("2", &mLog);
    mManager.AddWidget(&first);
    mManager.AddWidget(&second);
    mManager.AddBaseModal(&first);
    mManager.AddBaseModal(&second);
    // The lower modal widget leaves the manager while the upper one still holds. When the upper
    // hold ends, it must not go back to a widget that is no longer there, so both levels end and
    // the flags for widgets below are cleared.
    mManager.RemoveWidget(&first);
    mManager.RemoveBaseModal(&second);
    EXPECT_TRUE(mManager.mPreModalInfoList.empty());
    EXPECT_EQ(mManager.mBaseModalWidget, nullptr);
    EXPECT_EQ(mManager.mBelowModalFlagsMod.mRemoveFlags, 0);
    mManager.RemoveWidget(&second);
}

TEST_F(WidgetManagerTest, RemovingAModalThatIsNotOnTopChangesNothing)
{
    EventWidget first("1", &mLog);
    EventWidget second("2", &mLog);
    mManager.AddWidget(&first);
    mManager.AddWidget(&second);
    mManager.AddBaseModal(&first);
    mManager.AddBaseModal(&second);
    // Only the top hold can be ended. This call names the lower one, so both entries stay; ending
    // them from the top down then gives the hold back to the first.
    mManager.RemoveBaseModal(&first);
    EXPECT_EQ(mManager.mPreModalInfoList.size(), 2u);
    EXPECT_EQ(mManager.mBaseModalWidget, &second);
    mManager.RemoveBaseModal(&second);
    EXPECT_EQ(mManager.mBaseModalWidget, &first);
    mManager.RemoveBaseModal(&first);
    EXPECT_EQ(mManager.mBaseModalWidget, nullptr);
    mManager.RemoveWidget(&first);
    mManager.RemoveWidget(&second);
}

// Key releases that happen while another window has the focus never arrive here, so keys still
// down are released when the focus goes.
TEST_F(WidgetManagerTest, LosingTheWindowFocusReleasesHeldKeys)
{
    mManager.SetFocus(&mA);
    mManager.KeyDown('W');
    mManager.KeyDown(plat::VK_SHIFT_);
    mManager.KeyUp('W');
    mManager.KeyDown(38);
    Take();
    mManager.LostFocus();
    // W was already up, so only Shift (16) and 38 are released, and that happens before the widget
    // loses the focus.
    EXPECT_EQ(Take(), (std::vector<std::string>{"A keyup 16", "A keyup 38", "A lostfocus"}));
    EXPECT_FALSE(mManager.mKeyDown[plat::VK_SHIFT_]);
    EXPECT_FALSE(mManager.mHasFocus);
    // A second loss in a row does nothing. The focus widget is remembered meanwhile, so it alone
    // hears when the window gets the focus back.
    mManager.LostFocus();
    EXPECT_TRUE(Take().empty());
    mManager.GotFocus();
    EXPECT_EQ(Take(), (std::vector<std::string>{"A gotfocus"}));
}

TEST_F(WidgetManagerTest, CtrlTabGoesToTheDefaultTabWidgetOnly)
{
    mManager.SetFocus(&mA);
    mManager.mDefaultTab = &mB;
    mManager.KeyDown(plat::VK_CONTROL_);
    Take();
    // While Ctrl is down the Tab character goes to mDefaultTab instead of the focus widget, and
    // the key-up that follows is logged by neither.
    mManager.KeyChar(plat::VK_TAB_);
    mManager.KeyUp(plat::VK_TAB_);
    EXPECT_EQ(Take(), (std::vector<std::string>{"B char 9"}));
    // With Ctrl (17) up again, Tab is an ordinary character for the focus widget.
    mManager.KeyUp(plat::VK_CONTROL_);
    mManager.KeyChar(plat::VK_TAB_);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A keyup 17", "A char 9"}));
}

TEST_F(WidgetManagerTest, TabAndShiftTabFollowTheTabOrder)
{
    mA.mTabNext = &mB;
    mB.mTabPrev = &mA;
    mManager.SetFocus(&mA);
    mManager.KeyDown(plat::VK_TAB_);
    EXPECT_EQ(mManager.mFocusWidget, &mB);
    // Shift has to be down already when Tab arrives, as its held state picks mTabPrev over
    // mTabNext.
    mManager.KeyDown(plat::VK_SHIFT_);
    mManager.KeyDown(plat::VK_TAB_);
    EXPECT_EQ(mManager.mFocusWidget, &mA);
}

// mKeyDown is indexed by key code, so codes too large or negative must not be recorded there, only
// passed on.
TEST_F(WidgetManagerTest, KeysOutsideTheTableStillReachTheFocusWidget)
{
    mManager.SetFocus(&mA);
    Take();
    mManager.KeyDown(300);
    mManager.KeyDown(-4);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A keydown 300", "A keydown -4"}));
}

TEST_F(WidgetManagerTest, FocusGoesOnlyToWidgetsOfThisManager)
{
    EventWidget stranger("S", &mLog);
    mManager.SetFocus(&mA);
    // Asking for a widget that was not added clears the focus: A loses it and the stranger is told
    // nothing.
    mManager.SetFocus(&stranger);
    EXPECT_EQ(mManager.mFocusWidget, nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A gotfocus", "A lostfocus"}));
}

TEST_F(WidgetManagerTest, LeavingTheWindowDropsTheHover)
{
    mManager.MouseMove(10, 10);
    EXPECT_EQ(mManager.mOverWidget, &mA);
    mManager.MouseExit();
    EXPECT_EQ(mManager.mOverWidget, nullptr);
    EXPECT_FALSE(mManager.mMouseIn);
    mManager.MouseWheel(2);  // no focus widget: goes nowhere
    mManager.SetFocus(&mA);
    Take();
    // The wheel follows the focus, not the hover: A receives it though the mouse has left the
    // window.
    mManager.MouseWheel(-1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A wheel -1"}));
}

// Adding or removing a widget works out the hover again at the last mouse position, here 400,400,
// without a mouse event.
TEST_F(WidgetManagerTest, AWidgetAddedUnderTheMouseBecomesTheOverWidget)
{
    mManager.MouseMove(400, 400);
    EventWidget late("L", &mLog);
    late.Resize(350, 350, 100, 100);
    mManager.AddWidget(&late);
    EXPECT_EQ(mManager.mOverWidget, &late);
    mManager.RemoveWidget(&late);
    EXPECT_EQ(mManager.mOverWidget, nullptr);
}

// A modal dialog opened and closed under a still mouse: the widget below
// hears at once that the mouse is over it again, with its position, so a
// hover state it kept from before the dialog is set right without waiting
// for the mouse to move.
TEST_F(WidgetManagerTest, TheWidgetUnderAStillMouseHasItBackWhenAModalOneCloses)
{
    mManager.MouseMove(10, 10);
    EXPECT_EQ(mManager.mOverWidget, &mA);
    EventWidget modal("M", &mLog);
    modal.Resize(0, 0, 640, 480);
    mManager.AddWidget(&modal);
    mManager.AddBaseModal(&modal);
    // Moves the mouse while the dialog covers everything, so the position A hears later must be
    // 20,30 and not the 10,10 it last saw.
    mManager.MouseMove(20, 30);
    Take();

    // As the application closes a dialog: out of the tree, then its modal
    // hold ends.
    mManager.RemoveWidget(&modal);
    mManager.RemoveBaseModal(&modal);
    std::vector<std::string> log = Take();
    // Entries begin with the widget's name; the dialog's own are dropped, as only what A hears
    // matters.
    log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& line) { return line[0] == 'M'; }),
              log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"A enter", "A move 20,30"}));
    EXPECT_EQ(mManager.mOverWidget, &mA);
}

// A window rectangle, the widget area it shows, a point in the window, and where that point must
// land.
struct RemapCase {
    Zest::Rect source, dest;
    int x, y, outX, outY;
};

class RemapMouseTest : public ::testing::TestWithParam<RemapCase> {};

TEST_P(RemapMouseTest, WindowPointsMapOntoTheWidgetArea)
{
    const RemapCase& c = GetParam();
    Zest::WidgetManager manager(nullptr);
    manager.Resize(c.source, c.dest);
    int x = c.x;
    int y = c.y;
    // The point is taken relative to the source, scaled, and moved to the destination: for 720 in
    // the letterboxed case, (720 - 80) * 620 / 640 + 10 = 630.
    manager.RemapMouse(x, y);
    EXPECT_EQ(x, c.outX);
    EXPECT_EQ(y, c.outY);
    // The manager's size includes the margin on both sides: 620 + 2 * 10 = 640 and 440 + 2 * 20 =
    // 480.
    EXPECT_EQ(manager.mWidth, c.dest.mWidth + 2 * c.dest.mX);
    EXPECT_EQ(manager.mHeight, c.dest.mHeight + 2 * c.dest.mY);
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, RemapMouseTest,
    ::testing::Values(RemapCase{{0, 0, 640, 480}, {0, 0, 640, 480}, 17, 23, 17, 23},
                      // a window twice the size: halves, truncating
                      RemapCase{{0, 0, 1280, 960}, {0, 0, 640, 480}, 3, 5, 1, 2},
                      // letterboxed presentation with a centred draw area
                      RemapCase{{80, 0, 640, 480}, {10, 20, 620, 440}, 80, 0, 10, 20},
                      RemapCase{{80, 0, 640, 480}, {10, 20, 620, 440}, 720, 480, 630, 460},
                      // left of the source: negative, truncated toward zero
                      RemapCase{{100, 0, 200, 100}, {0, 0, 100, 100}, 99, 0, 0, 0},
                      // no display yet: nothing to divide by
                      RemapCase{{0, 0, 0, 0}, {0, 0, 640, 480}, 12, 34, 12, 34}));

} // namespace
