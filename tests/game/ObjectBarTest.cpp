#include "game/ui/ObjectBar.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/ui/ObjButton.h"
#include "media/images/Graphics.h"
#include "tests/game/WidgetKit.h"
#include "tests/media/RecordingImage.h"

namespace {

using Events = std::vector<std::string>;

class ObjectBarTest : public widgetkit::WidgetTest {
protected:
    // A bar over (10, 20, 200, 40), loaded with the given type and delta.
    sObjectBar* Make(const std::string& type, const std::string& delta = "1")
    {
        auto bar = std::make_unique<sObjectBar>();
        bar->mName = "barVolume";
        bar->mX = 10;
        bar->mY = 20;
        bar->mWidth = 200;
        bar->mHeight = 40;
        bar->mProperties = {{"_floatDelta", delta}, {"_strTypeBar", type}};
        bar->OnLoaded();
        return Adopt(std::move(bar));
    }
};

TEST_F(ObjectBarTest, TheShownValueGlidesByDelta)
{
    sObjectBar* bar = Make("HOR_LEFT", "0.01");
    bar->SetValue(1.5f);
    EXPECT_EQ(bar->mTarget, 1.0f);
    EXPECT_EQ(bar->GetValue(), 0.0f);
    int updates = 0;
    while (!bar->IsFull() && updates < 1000) {
        const float before = bar->GetValue();
        bar->Update(0);
        ++updates;
        // Each step is one delta, except the last, which lands on the target.
        if (!bar->IsFull())
            EXPECT_EQ(bar->GetValue(), before + 0.01f);
        else
            EXPECT_LE(1.0f - before, 0.01f);
    }
    EXPECT_GE(updates, 99);
    EXPECT_LE(updates, 101);
    EXPECT_EQ(bar->GetValue(), 1.0f);

    // Down again, by the same steps, to a target clamped at 0.
    bar->SetValue(-2.0f);
    EXPECT_EQ(bar->mTarget, 0.0f);
    bar->Update(0);
    EXPECT_EQ(bar->GetValue(), 1.0f - 0.01f);
    EXPECT_FALSE(bar->IsFull());

    // With no delta the value never moves by itself; a negative one from
    // the file counts as none instead of walking away from the target.
    for (const char* delta : {"0", "-0.5"}) {
        sObjectBar* still = Make("HOR_LEFT", delta);
        EXPECT_EQ(still->mDelta, 0.0f);
        still->SetValue(0.5f);
        for (int i = 0; i < 10; ++i)
            still->Update(i);
        EXPECT_EQ(still->GetValue(), 0.0f);
    }
}

TEST_F(ObjectBarTest, FillAndKnobFollowTheOrientation)
{
    testsupport::SizedImage back(200, 40);
    testsupport::SizedImage image(200, 40);
    testsupport::SizedImage knob(15, 51);
    struct Case {
        std::string type;
        int fillX, fillY, fillWidth, fillHeight;  // at value 0.25
        std::string barBlit;
        int knobX, knobY;
    };
    // Halvings shift: (51 - 40) >> 1 = 5, 15 >> 1 = 7, (15 - 200) >> 1 = -93.
    const Case cases[] = {
        {"HOR_LEFT", 0, 0, 50, 40, "Blt 10,20 src 0,0,50,40", 10 + 50 - 7, 20 - 5},
        {"HOR_RIGHT", 150, 0, 50, 40, "Blt 160,20 src 150,0,50,40", 10 + 150 - 7, 20 - 5},
        {"VERT_TOP", 0, 0, 200, 10, "Blt 10,20 src 0,0,200,10", 10 + 93, 20 + 10 - 25},
        {"VERT_BOTTOM", 0, 30, 200, 10, "Blt 10,50 src 0,30,200,10", 10 + 93, 20 + 30 - 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        sObjectBar* bar = Make(c.type);
        // Loading empties the fill along the bar's axis only.
        const bool horizontal = c.type[0] == 'H';
        EXPECT_EQ(bar->mFillWidth, horizontal ? 0 : 200);
        EXPECT_EQ(bar->mFillHeight, horizontal ? 40 : 0);
        bar->mImage = &image;
        bar->mBackImage = &back;
        bar->mKnobImage = &knob;
        bar->mKnobWidth = 15;
        bar->mKnobHeight = 51;
        bar->SetValue(0.25f);
        bar->Update(0);
        EXPECT_EQ(bar->mFillX, c.fillX);
        EXPECT_EQ(bar->mFillY, c.fillY);
        EXPECT_EQ(bar->mFillWidth, c.fillWidth);
        EXPECT_EQ(bar->mFillHeight, c.fillHeight);

        testsupport::RecordingImage target(400, 200);
        Zest::Graphics g(&target);
        bar->Draw(&g);
        ASSERT_EQ(target.mCalls.size(), 3u);
        EXPECT_EQ(target.mCalls[0].rfind("Blt 10,20 src 0,0,200,40 ", 0), 0u) << target.mCalls[0];
        EXPECT_EQ(target.mCalls[1].rfind(c.barBlit + " ", 0), 0u) << target.mCalls[1];
        const std::string knobBlit =
            "Blt " + std::to_string(c.knobX) + "," + std::to_string(c.knobY) + " src 0,0,15,51 ";
        EXPECT_EQ(target.mCalls[2].rfind(knobBlit, 0), 0u) << target.mCalls[2];
        EXPECT_EQ(bar->mKnobX, c.knobX);
        EXPECT_EQ(bar->mKnobY, c.knobY);
        bar->mImage = bar->mBackImage = bar->mKnobImage = nullptr;
    }
}

TEST_F(ObjectBarTest, APointSetsValueAndTargetAtOnceByOrientation)
{
    const struct {
        std::string type;
        float value;
    } cases[] = {{"HOR_LEFT", 0.25f}, {"HOR_RIGHT", 0.75f}, {"VERT_TOP", 0.25f}, {"VERT_BOTTOM", 0.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        sObjectBar* bar = Make(c.type, "0");
        bar->SetFromPoint(60, 30);  // a quarter along both axes
        EXPECT_EQ(bar->GetValue(), c.value);
        EXPECT_EQ(bar->mTarget, c.value);
        EXPECT_EQ(mLog.Take(), Events{"bar barVolume " + std::to_string(c.value)});
    }
}

TEST_F(ObjectBarTest, ADragClampsAndReportsEveryMove)
{
    sObjectBar* bar = Make("HOR_LEFT", "0");
    // Not interactive: the mouse does nothing.
    EXPECT_FALSE(bar->MouseDown(60, 30, 1));
    bar->MouseMove(60, 30);
    EXPECT_TRUE(mLog.Take().empty());

    bar->mInteractive = true;
    EXPECT_FALSE(bar->MouseDown(300, 30, 1));  // outside
    EXPECT_FALSE(bar->MouseUp(300, 30, 1));
    EXPECT_TRUE(bar->MouseDown(210, 60, -1));  // any button, edges included
    EXPECT_TRUE(bar->mDragging);
    for (int x : {60, -50, -60, 400})
        bar->MouseMove(x, 100);  // far off the bar: still dragged
    EXPECT_EQ(bar->GetValue(), 1.0f);
    EXPECT_EQ(mLog.Take(), (Events{"bar barVolume 1.000000", "bar barVolume 0.250000", "bar barVolume 0.000000",
                                   "bar barVolume 0.000000", "bar barVolume 1.000000"}));
    EXPECT_TRUE(bar->MouseUp(0, 0, 1));
    EXPECT_FALSE(bar->mDragging);
    bar->MouseMove(60, 30);
    EXPECT_TRUE(mLog.Take().empty());
}

TEST_F(ObjectBarTest, ABarTakesTheFocusOnHoverAndKeepsItWhileDragging)
{
    sObjectBar* bar = Make("HOR_LEFT", "0");
    bar->MouseMove(60, 30);
    EXPECT_EQ(mRoot.mFocusedChild, nullptr);  // a progress bar takes nothing
    bar->mInteractive = true;
    bar->MouseMove(60, 30);
    EXPECT_EQ(mRoot.mFocusedChild, bar);  // nobody held it: the slider does
    mRoot.mFocusedChild = nullptr;

    auto button = std::make_unique<sObjButton>();
    sObjButton* other = Adopt(std::move(button));
    other->mWidth = other->mHeight = 5;
    other->SetListener(&mLog);
    other->MouseMove(1, 1);
    EXPECT_EQ(mRoot.mFocusedChild, other);
    bar->MouseMove(60, 30);
    EXPECT_EQ(mRoot.mFocusedChild, bar);

    // The knob's rectangle counts too, only with a knob image.
    testsupport::SizedImage knob(10, 10);
    bar->mKnobX = 300;
    bar->mKnobY = 300;
    bar->mKnobWidth = bar->mKnobHeight = 10;
    mRoot.mFocusedChild = other;
    bar->MouseMove(305, 305);
    EXPECT_EQ(mRoot.mFocusedChild, other);
    bar->mKnobImage = &knob;
    bar->MouseMove(305, 305);
    EXPECT_EQ(mRoot.mFocusedChild, bar);
    EXPECT_TRUE(bar->MouseDown(310, 310, 1));
    mLog.Take();

    // While dragging the bar refuses to hand over: the button, which the
    // moves to the knob had left, stays normal.
    other->MouseMove(305, 305);
    other->MouseMove(1, 1);
    EXPECT_EQ(mRoot.mFocusedChild, bar);
    EXPECT_EQ(other->mState, sObjButton::kNormal);
    bar->MouseUp(0, 0, 1);
    other->MouseMove(1, 1);
    EXPECT_EQ(mRoot.mFocusedChild, other);
    bar->mKnobImage = nullptr;
}

} // namespace
