/*
 * Checks how a widget tree orders, updates, hit-tests, draws and releases its widgets, with the
 * manager as root and no application behind it. Fixture tests obtain widgets from Make, attach
 * them with AddWidget, then call the manager directly and compare public fields or the events that
 * the widgets append to the shared mLog. Tests that compare events clear the log just before the
 * call under study, so that entries from building the tree do not count. A container's mWidgets
 * runs from bottom to top, and the expectations on updating, drawing and hit testing rest on that
 * order. Widgets from Make belong to the fixture, never to the tree.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/widgets/Widget.h"
#include "core/widgets/WidgetManager.h"
#include "tests/core/WidgetTestSupport.h"

using testsupport::EventWidget;

namespace {

// Joins the names of the direct children from bottom to top; grandchildren do not appear. The cast
// is unchecked, so a container passed here may hold nothing but EventWidget children.
std::string Order(Zest::WidgetContainer& container)
{
    std::string text;
    for (Zest::Widget* w : container.mWidgets)
        text += static_cast<EventWidget*>(w)->mName;
    return text;
}

// A manager without an application: the root of a tree under test.
class WidgetTreeTest : public ::testing::Test {
protected:
    void SetUp() override { mManager.Resize(Zest::Rect(0, 0, 640, 480), Zest::Rect(0, 0, 640, 480)); }
    void TearDown() override
    {
        // The first argument keeps the widgets from being deleted, since mOwned or a test's own
        // scope frees them; the second descends, so nested widgets are detached as well.
        mManager.RemoveAllWidgets(false, true);
    }

    // Returns a widget that is not yet in any tree; the caller attaches it and must not delete it.
    // The default size of zero suits tests that look only at order or updates.
    EventWidget* Make(const std::string& name, int x = 0, int y = 0, int w = 0, int h = 0, int z = 0)
    {
        mOwned.push_back(std::make_unique<EventWidget>(name, &mLog));
        EventWidget* widget = mOwned.back().get();
        widget->Resize(x, y, w, h);
        // Set before the widget is added, because AddWidget picks the place in the list by this
        // priority.
        widget->mZPriority = z;
        return widget;
    }

    // The order of these three members matters: they are destroyed in reverse, so the widgets go
    // first, while the manager they may refer to and the log they write to still exist.
    std::vector<std::string> mLog;
    Zest::WidgetManager mManager{nullptr};
    std::vector<std::unique_ptr<EventWidget>> mOwned;
};

struct ZCase {
    const char* adds;  // name and z priority pairs, e.g. "a0b1"
    const char* order;
};

class ZOrderTest : public WidgetTreeTest, public ::testing::WithParamInterface<ZCase> {};

TEST_P(ZOrderTest, ChildrenStaySortedAndEqualPrioritiesStackInAddOrder)
{
    std::string adds = GetParam().adds;
    // Takes two characters per widget, a name and a priority. Comparing i + 1 with the size avoids
    // subtracting from an unsigned zero when the string is empty.
    for (size_t i = 0; i + 1 < adds.size(); i += 2) {
        // A priority is a single character: '-' means -1 and a digit means itself, so "c-" makes a
        // widget c that lies below those of priority 0.
        int z = adds[i + 1] == '-' ? -1 : adds[i + 1] - '0';
        mManager.AddWidget(Make(std::string(1, adds[i]), 0, 0, 0, 0, z));
    }
    EXPECT_EQ(Order(mManager), GetParam().order);
}

// In the last case b and d share priority 1 and a, c and e share priority 2. The lower group comes
// first, each group in the order it was added, which gives "bdace".
INSTANTIATE_TEST_SUITE_P(Widgets, ZOrderTest,
                         ::testing::Values(ZCase{"a0b0", "ab"},         // the second lies above the first
                                           ZCase{"a0b0c-", "cab"},      // lower priority added later lies below
                                           ZCase{"a5b0", "ba"},         // higher priority added first stays on top
                                           ZCase{"a1b0c1d0", "bdac"},   // each group in add order
                                           ZCase{"a2b1c2d1e2", "bdace"}));

TEST_F(WidgetTreeTest, ZOrderOperationsKeepPriorityGroups)
{
    EventWidget* a = Make("a");
    EventWidget* b = Make("b");
    EventWidget* c = Make("c");
    EventWidget* top = Make("t", 0, 0, 0, 0, 1);
    for (EventWidget* w : {a, b, c, top})
        mManager.AddWidget(w);
    EXPECT_EQ(Order(mManager), "abct");
    mManager.BringToFront(a);
    EXPECT_EQ(Order(mManager), "bcat");  // the end of its group, still below t
    mManager.BringToBack(c);
    EXPECT_EQ(Order(mManager), "cbat");
    // The widget moves directly below its reference, not to the back of the group: from "cbat", a
    // lands just under b, giving "cabt".
    mManager.PutBehind(a, b);
    EXPECT_EQ(Order(mManager), "cabt");
    mManager.PutInFront(c, b);
    EXPECT_EQ(Order(mManager), "abct");
    mManager.BringToBack(top);
    EXPECT_EQ(Order(mManager), "abct");  // a higher priority never goes below
    EventWidget stranger("s");
    // The stranger is not a child of the manager, so this call must leave the list alone. The
    // change from "abct" to "bcat" comes from the next call, which moves a.
    mManager.BringToFront(&stranger);
    mManager.PutInFront(a, &stranger);  // an unknown reference means the end of the group
    EXPECT_EQ(Order(mManager), "bcat");
}

TEST_F(WidgetTreeTest, AddingTwiceIsANoOpAndAWidgetHasOneParent)
{
    EventWidget* parent = Make("p");
    EventWidget* child = Make("c");
    mManager.AddWidget(parent);
    mManager.AddWidget(child);
    mManager.AddWidget(child);
    EXPECT_EQ(Order(mManager), "pc");
    // Adding to a second parent takes the child out of the first, so no widget is listed twice.
    // The child still ends up with the manager, this time through its new parent.
    parent->AddWidget(child);
    EXPECT_EQ(Order(mManager), "p");
    EXPECT_EQ(child->mParent, parent);
    EXPECT_EQ(child->mWidgetManager, &mManager);
}

TEST_F(WidgetTreeTest, AWidgetRemovedInItsOwnUpdateNeitherSkipsNorRepeatsASibling)
{
    EventWidget* a = Make("a");
    EventWidget* b = Make("b");
    EventWidget* c = Make("c");
    // Removes the widget from the very list that UpdateFrame is walking. A walk by plain index
    // would skip c after the removal, and one holding an iterator could be left with an invalid
    // one.
    b->mOnUpdate = [](EventWidget* w) { w->mParent->RemoveWidget(w); };
    for (EventWidget* w : {a, b, c})
        mManager.AddWidget(w);
    mLog.clear();
    mManager.UpdateFrame();
    EXPECT_EQ(mLog, (std::vector<std::string>{"a update", "b update", "b removed", "c update"}));
    EXPECT_EQ(Order(mManager), "ac");
    EXPECT_EQ(b->mParent, nullptr);
    EXPECT_EQ(b->mWidgetManager, nullptr);
}

TEST_F(WidgetTreeTest, AWidgetMovedToTheFrontDuringTheWalkUpdatesOnce)
{
    EventWidget* a = Make("a");
    EventWidget* b = Make("b");
    EventWidget* c = Make("c");
    // Moving a to the end puts it ahead of the walk again, as the list becomes "bca". The walk
    // must still visit a once and must not miss b, which slid into the first place.
    a->mOnUpdate = [](EventWidget* w) { w->mParent->BringToFront(w); };
    for (EventWidget* w : {a, b, c})
        mManager.AddWidget(w);
    mLog.clear();
    mManager.UpdateFrame();
    EXPECT_EQ(mLog, (std::vector<std::string>{"a update", "b update", "c update"}));
    EXPECT_EQ(Order(mManager), "bca");
}

TEST_F(WidgetTreeTest, UpdateFlagsOfAContainerReachItsChildren)
{
    EventWidget* parent = Make("p");
    EventWidget* child = Make("c");
    parent->AddWidget(child);
    mManager.AddWidget(parent);
    // The mask is set on the parent alone, yet the empty log shows that the child is not updated
    // either: flags are passed down the tree as it is walked.
    parent->mFlagsRemoveMask = Zest::WIDGETFLAGS_UPDATE;
    mLog.clear();
    mManager.UpdateFrame();
    EXPECT_TRUE(mLog.empty());
    parent->mFlagsRemoveMask = 0;
    parent->mFlagsAddMask = Zest::WIDGETFLAGS_MARK_DIRTY;
    // Drawing cleans the parent first, so that the dirty state found after UpdateFrame can only
    // come from the added flag.
    mManager.DrawScreen();
    EXPECT_FALSE(parent->mDirty);
    mLog.clear();
    mManager.UpdateFrame();
    EXPECT_EQ(mLog, (std::vector<std::string>{"p update", "c update"}));
    EXPECT_TRUE(parent->mDirty);
}

// The tree is searched from the bottom, each node before its children, here p, c, o. The first
// argument is below the second if it is met first; when neither is met, the answer is false.
TEST_F(WidgetTreeTest, IsBelowMeetsANodeBeforeItsChildren)
{
    EventWidget* parent = Make("p");
    EventWidget* child = Make("c");
    EventWidget* other = Make("o");
    parent->AddWidget(child);
    mManager.AddWidget(parent);
    mManager.AddWidget(other);
    EXPECT_FALSE(mManager.IsBelow(child, parent));
    EXPECT_TRUE(mManager.IsBelow(parent, child));
    EXPECT_TRUE(mManager.IsBelow(child, other));
    EXPECT_FALSE(mManager.IsBelow(other, child));
    EventWidget stranger("s");
    EXPECT_FALSE(mManager.IsBelow(&stranger, nullptr));
}

TEST_F(WidgetTreeTest, HitTestFindsTheTopmostVisibleWidgetWithRelativeCoordinates)
{
    EventWidget* below = Make("b", 10, 10, 100, 100);
    EventWidget* above = Make("a", 50, 50, 100, 100);
    EventWidget* child = Make("c", 5, 5, 10, 10);
    mManager.AddWidget(below);
    mManager.AddWidget(above);
    above->AddWidget(child);
    int32_t x = -1;
    int32_t y = -1;
    // Coordinates come back relative to the widget found: 70 - 50 = 20 and 75 - 50 = 25. The child
    // lies at 55, 55 on the screen, so the point 57, 58 below becomes 2, 3.
    EXPECT_EQ(mManager.GetWidgetAt(70, 75, &x, &y), above);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 25);
    EXPECT_EQ(mManager.GetWidgetAt(57, 58, &x, &y), child);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(mManager.GetWidgetAt(20, 20, &x, &y), below);
    // Right and bottom edges are outside.
    EXPECT_EQ(mManager.GetWidgetAt(149, 149, &x, &y), above);
    // Marker values: a miss must return null and leave both outputs as they were.
    x = y = 77;
    EXPECT_EQ(mManager.GetWidgetAt(150, 150, &x, &y), nullptr);
    EXPECT_EQ(x, 77);
    EXPECT_EQ(y, 77);
}

TEST_F(WidgetTreeTest, AHoleInTheTopWidgetShowsTheOneBelow)
{
    EventWidget* below = Make("b", 0, 0, 100, 100);
    EventWidget* above = Make("a", 0, 0, 100, 100);
    // The hole spans 10 to 29 on both axes. The point 15, 15 falls through it to the widget below,
    // while x = 35 is past its right edge and hits the upper widget.
    above->mHole = Zest::Rect(10, 10, 20, 20);
    mManager.AddWidget(below);
    mManager.AddWidget(above);
    EXPECT_EQ(mManager.GetWidgetAt(15, 15, nullptr, nullptr), below);
    EXPECT_EQ(mManager.GetWidgetAt(35, 15, nullptr, nullptr), above);
}

TEST_F(WidgetTreeTest, HiddenOrMouseBlindWidgetsAndTheirChildrenAreNeverFound)
{
    EventWidget* base = Make("b", 0, 0, 100, 100);
    EventWidget* hidden = Make("h", 0, 0, 100, 100);
    EventWidget* hiddenChild = Make("x", 0, 0, 50, 50);
    EventWidget* blind = Make("n", 0, 0, 100, 100);
    EventWidget* blindChild = Make("y", 0, 0, 50, 50);
    hidden->AddWidget(hiddenChild);
    blind->AddWidget(blindChild);
    mManager.AddWidget(base);
    mManager.AddWidget(hidden);
    mManager.AddWidget(blind);
    hidden->SetVisible(false);
    // Taking the mouse flag away blocks the whole branch, children included, whereas mMouseVisible
    // further down affects only the widget itself.
    blind->mFlagsRemoveMask = Zest::WIDGETFLAGS_ALLOW_MOUSE;
    EXPECT_EQ(mManager.GetWidgetAt(10, 10, nullptr, nullptr), base);
    // A widget that is not mouse visible still lets its children be found.
    blind->mFlagsRemoveMask = 0;
    blind->mMouseVisible = false;
    EXPECT_EQ(mManager.GetWidgetAt(10, 10, nullptr, nullptr), blindChild);
    // This point is outside the 50 by 50 child, so the search passes through its parent and
    // reaches the base.
    EXPECT_EQ(mManager.GetWidgetAt(60, 60, nullptr, nullptr), base);
}

TEST_F(WidgetTreeTest, InsetsShrinkTheHitAreaAndDisabledWidgetsAreNotEnabled)
{
    EventWidget* w = Make("w", 0, 0, 100, 100);
    // Given as left, top, right, bottom. On a widget of 100 by 100 this leaves x from 10 to 69 and
    // y from 20 to 59, and the points below probe both sides of those limits.
    w->mInsets = Zest::Insets{10, 20, 30, 40};
    mManager.AddWidget(w);
    EXPECT_EQ(mManager.GetWidgetAt(5, 50, nullptr, nullptr), nullptr);
    EXPECT_EQ(mManager.GetWidgetAt(10, 20, nullptr, nullptr), w);
    EXPECT_EQ(mManager.GetWidgetAt(69, 59, nullptr, nullptr), w);
    EXPECT_EQ(mManager.GetWidgetAt(70, 59, nullptr, nullptr), nullptr);
    w->SetDisabled(true);
    // A disabled widget is still found by the plain search; only the search for enabled widgets
    // answers null.
    EXPECT_EQ(mManager.GetWidgetAt(50, 50, nullptr, nullptr), w);
    EXPECT_EQ(mManager.GetEnabledWidgetAt(50, 50, nullptr, nullptr), nullptr);
}

struct DigitCase {
    int32_t number;
    int32_t digits;
};

class CountDigitsTest : public ::testing::TestWithParam<DigitCase> {};

TEST_P(CountDigitsTest, CountsDecimalDigitsOfNonNegativeNumbers)
{
    Zest::Widget w;
    EXPECT_EQ(w.CountDigits(GetParam().number), GetParam().digits);
}

// The cases sit on both sides of a change in length, such as 99999 and 100000, and at the largest
// int32_t. Zero counts as one digit, and so does -5.
INSTANTIATE_TEST_SUITE_P(Widgets, CountDigitsTest,
                         ::testing::Values(DigitCase{0, 1}, DigitCase{9, 1}, DigitCase{10, 2}, DigitCase{-5, 1},
                                           DigitCase{99999, 5}, DigitCase{100000, 6},
                                           DigitCase{2147483647, 10}));

TEST_F(WidgetTreeTest, DrawScreenDrawsOnlyDirtyTopLevelWidgetsAndCleansThem)
{
    EventWidget* a = Make("a", 0, 0, 100, 100);
    EventWidget* b = Make("b", 200, 0, 100, 100);
    mManager.AddWidget(a);
    mManager.AddWidget(b);
    mLog.clear();
    EXPECT_TRUE(mManager.DrawScreen());
    EXPECT_EQ(mLog, (std::vector<std::string>{"a draw", "b draw"}));
    EXPECT_FALSE(a->mDirty);
    mLog.clear();
    // The result tells whether anything was drawn. The first call cleaned both widgets, so a
    // second one without a change draws nothing and returns false.
    EXPECT_FALSE(mManager.DrawScreen());
    EXPECT_TRUE(mLog.empty());
    b->MarkDirty();
    EXPECT_TRUE(mManager.DrawScreen());
    EXPECT_EQ(mLog, (std::vector<std::string>{"b draw"}));
}

TEST_F(WidgetTreeTest, MarkingDirtyReachesWhatOverlapsAboveOrShowsThroughBelow)
{
    EventWidget* under = Make("u", 0, 0, 640, 480);
    EventWidget* floor = Make("f", 0, 0, 640, 480);
    EventWidget* apart = Make("p", 500, 400, 50, 50);
    EventWidget* middle = Make("m", 100, 100, 100, 100);
    EventWidget* cover = Make("c", 150, 150, 100, 100);
    // Added from bottom to top. The middle widget covers 100 to 199 on both axes and the cover 150
    // to 249, so they overlap, while the widget at 500, 400 touches neither.
    for (EventWidget* w : {under, floor, apart, middle, cover})
        mManager.AddWidget(w);
    mManager.DrawScreen();

    middle->MarkDirty();
    EXPECT_TRUE(middle->mDirty);
    EXPECT_TRUE(cover->mDirty);   // above and overlapping
    EXPECT_FALSE(floor->mDirty);  // below: an opaque widget hides it
    EXPECT_FALSE(apart->mDirty);
    mManager.DrawScreen();

    // A see-through widget needs what lies beneath, down to the opaque floor
    // that covers all of it; the floor's redraw in turn covers what lies on it.
    middle->mSeeThrough = true;
    middle->MarkDirty();
    EXPECT_TRUE(floor->mDirty);
    EXPECT_TRUE(cover->mDirty);
    EXPECT_TRUE(apart->mDirty);
    EXPECT_FALSE(under->mDirty);
}

TEST_F(WidgetTreeTest, NestedWidgetsPassDirtinessUpToTheirTopLevelWidget)
{
    EventWidget* top = Make("t", 0, 0, 100, 100);
    EventWidget* inner = Make("i", 10, 10, 20, 20);
    top->AddWidget(inner);
    mManager.AddWidget(top);
    mManager.DrawScreen();
    EXPECT_FALSE(top->mDirty);
    EXPECT_FALSE(inner->mDirty);
    mLog.clear();
    inner->MarkDirty();
    EXPECT_TRUE(top->mDirty);
    mManager.DrawScreen();
    // Marking the inner widget dirties its top-level widget, and the redraw runs parent first, so
    // that the child is painted over its parent's new picture.
    EXPECT_EQ(mLog, (std::vector<std::string>{"t draw", "i draw"}));
    EXPECT_FALSE(inner->mDirty);
}

TEST_F(WidgetTreeTest, ADeletedWidgetLeavesItsParentAndTheManagerForgetsIt)
{
    // Held here and not made with Make, because it has to be destroyed in the middle of the test
    // while still attached, hovered and focused.
    auto gone = std::make_unique<EventWidget>("g", &mLog);
    gone->Resize(0, 0, 100, 100);
    gone->mWantsFocus = true;
    mManager.AddWidget(gone.get());
    mManager.MouseMove(10, 10);
    mManager.SetFocus(gone.get());
    EXPECT_EQ(mManager.mOverWidget, gone.get());
    gone.reset();
    EXPECT_TRUE(mManager.mWidgets.empty());
    EXPECT_EQ(mManager.mOverWidget, nullptr);
    EXPECT_EQ(mManager.mFocusWidget, nullptr);
    // Input after the deletion must not reach the freed widget through a pointer the manager kept.
    mManager.MouseMove(20, 20);
    mManager.KeyDown(65);
}

// Adds one to a counter owned by the test when it is destroyed, so the counter must outlive the
// widget.
class CountedWidget : public Zest::Widget {
public:
    explicit CountedWidget(int* deaths) : mDeaths(deaths) {}
    ~CountedWidget() override { ++*mDeaths; }
    int* mDeaths;
};

TEST_F(WidgetTreeTest, RemoveAllWidgetsDeletesOnlyWhenAskedAndDescends)
{
    int deaths = 0;
    // Made with new and not freed here, because RemoveAllWidgets is asked to delete them: two
    // deaths show that it descended to the child and deleted neither twice.
    auto* parent = new CountedWidget(&deaths);
    auto* child = new CountedWidget(&deaths);
    parent->AddWidget(child);
    mManager.AddWidget(parent);
    mManager.RemoveAllWidgets(true, true);
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(mManager.mWidgets.empty());

    // Lives on the stack, so it may only be detached; asking for deletion here would free memory
    // that did not come from new.
    CountedWidget kept(&deaths);
    mManager.AddWidget(&kept);
    mManager.RemoveAllWidgets(false, false);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(kept.mParent, nullptr);
}

TEST_F(WidgetTreeTest, ColoursGrowOnDemandAndReadDefaultsOutsideTheTable)
{
    Zest::Widget w;
    EXPECT_EQ(w.GetColor(3), Zest::Color::Black);
    EXPECT_EQ(w.GetColor(3, Zest::Color(1, 2, 3)), Zest::Color(1, 2, 3));
    // Setting index 2 in an empty table grows it to three entries, and the skipped ones read as
    // black. A negative index, tried below, changes nothing.
    w.SetColor(2, Zest::Color(9, 9, 9));
    ASSERT_EQ(w.mColors.size(), 3u);
    EXPECT_EQ(w.GetColor(0), Zest::Color::Black);
    EXPECT_EQ(w.GetColor(2), Zest::Color(9, 9, 9));
    w.SetColor(-1, Zest::Color::White);
    EXPECT_EQ(w.mColors.size(), 3u);
    const int32_t table[][3] = {{1, 2, 3}};
    // Replaces the whole table instead of overwriting its start, so the size drops from 3 to 1.
    // The rows carry no alpha, and the colour reads back with 255.
    w.SetColors(table, 1);
    ASSERT_EQ(w.mColors.size(), 1u);
    EXPECT_EQ(w.GetColor(0), Zest::Color(1, 2, 3, 255));
}

} // namespace
