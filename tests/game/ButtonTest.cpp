/*
 * Drives buttons and check boxes by calling their mouse and draw methods directly, then checks the
 * widget's state, the root's focused child and the lines the listener logged. A shared helper
 * builds the widgets and puts them under one root, whose focus ties the hover of siblings
 * together. Order matters in the mouse tests: a press is taken only after a move has hovered the
 * widget. Taking the log also empties it, so each check covers just the events since the one
 * before. Drawing is compared as text recorded by the target image and the font.
 */
#include "game/ui/ObjButton.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/ui/ObjCheckbox.h"
#include "game/ui/ObjectBar.h"
#include "media/images/Graphics.h"
#include "tests/game/WidgetKit.h"
#include "tests/media/RecordingImage.h"

namespace {

using Zest::Rect;
using Events = std::vector<std::string>;

class ButtonTest : public widgetkit::WidgetTest {
protected:
    // A button over (x, y, width, height), its listener set so its state
    // rectangles and hit rectangle are known.
    template <class T = sObjButton>
    T* Make(const std::string& name, int x, int y, int width, int height, Zest::Image* image = nullptr)
    {
        auto button = std::make_unique<T>();
        button->mName = name;
        button->mX = x;
        button->mY = y;
        button->mWidth = width;
        button->mHeight = height;
        button->mImage = image;
        // The fixture takes ownership here; the raw pointer is what the tests go on using.
        T* raw = Adopt(std::move(button));
        // Comes after the position, size and image are filled in, because the rectangles are
        // worked out from them at this call.
        raw->SetListener(&mLog);
        return raw;
    }
};

TEST_F(ButtonTest, StateRectanglesFollowTheImagesColumnCount)
{
    struct Case {
        int columns;
        int width;
        Rect disabled, normal, over, pressed;
    };
    // A cel is the image width over the columns in whole pixels: 91 / 2 gives 45, 92 / 3 gives 30,
    // 83 / 4 gives 20. Two columns share the second cel between over and pressed, and only four
    // columns supply a disabled cel. With 1 or 5 columns the whole image serves each state but
    // disabled.
    const Case cases[] = {
        {1, 90, {}, {0, 0, 90, 10}, {0, 0, 90, 10}, {0, 0, 90, 10}},
        {2, 91, {}, {0, 0, 45, 10}, {45, 0, 45, 10}, {45, 0, 45, 10}},
        {3, 90, {}, {0, 0, 30, 10}, {30, 0, 30, 10}, {60, 0, 30, 10}},
        {3, 92, {}, {0, 0, 30, 10}, {30, 0, 30, 10}, {60, 0, 30, 10}},
        {4, 83, {0, 0, 20, 10}, {20, 0, 20, 10}, {40, 0, 20, 10}, {60, 0, 20, 10}},
        {5, 90, {}, {0, 0, 90, 10}, {0, 0, 90, 10}, {0, 0, 90, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("columns " + std::to_string(c.columns) + " width " + std::to_string(c.width));
        testsupport::SizedImage image(c.width, 10);
        // Has to be set before the button is made, since the cels are cut at that point.
        image.mNumCols = c.columns;
        sObjButton* button = Make("b", 5, 6, -40, -20, &image);
        EXPECT_EQ(button->mStateRects[0], c.disabled);
        EXPECT_EQ(button->mStateRects[1], c.normal);
        EXPECT_EQ(button->mStateRects[2], c.over);
        EXPECT_EQ(button->mStateRects[3], c.pressed);
        // The hit rectangle takes the size without its sign.
        EXPECT_EQ(button->mHitRect, Rect(5, 6, 40, 20));
        // The image dies at the end of this pass while the fixture still holds the button, so the
        // pointer must not outlive it.
        button->mImage = nullptr;
    }
    // Without an image every rectangle stays empty.
    sObjButton* bare = Make("bare", 0, 0, 10, 10);
    for (const Rect& rect : bare->mStateRects)
        EXPECT_EQ(rect, Rect());
}

TEST_F(ButtonTest, AClickIsAPressAndAReleaseWithoutLeaving)
{
    sObjButton* button = Make("btnPlay", 10, 10, 50, 20);
    EXPECT_FALSE(button->MouseDown(20, 20, 1));  // not hovered yet
    // 10 + 50 and 10 + 20: both far edges belong to the button, which makes 61 the first x
    // outside.
    button->MouseMove(60, 30);                   // the far corner counts
    EXPECT_EQ(button->mState, sObjButton::kOver);
    EXPECT_EQ(mRoot.mFocusedChild, button);
    EXPECT_FALSE(button->MouseUp(20, 20, 1));  // nothing pressed
    EXPECT_TRUE(button->MouseDown(20, 20, 1));
    EXPECT_EQ(button->mState, sObjButton::kPressed);
    button->MouseMove(21, 21);  // moving inside keeps the press
    EXPECT_EQ(button->mState, sObjButton::kPressed);
    // The pointer is still inside, so the state falls back to over, not to normal.
    EXPECT_TRUE(button->MouseUp(21, 21, 1));
    EXPECT_EQ(button->mState, sObjButton::kOver);
    EXPECT_EQ(mLog.Take(), Events{"click btnPlay"});

    // Leaving cancels the press; coming back and releasing sends nothing.
    EXPECT_TRUE(button->MouseDown(20, 20, 2));
    button->MouseMove(61, 20);
    EXPECT_EQ(button->mState, sObjButton::kNormal);
    button->MouseMove(20, 20);
    EXPECT_EQ(button->mState, sObjButton::kOver);
    // Re-entering gave over, not pressed, so this release has no press to complete.
    EXPECT_FALSE(button->MouseUp(20, 20, 1));
    EXPECT_TRUE(mLog.Take().empty());

    // The middle button clicks too.
    EXPECT_TRUE(button->MouseDown(20, 20, 3));
    EXPECT_TRUE(button->MouseUp(20, 20, 3));
    EXPECT_EQ(mLog.Take(), Events{"click btnPlay"});
}

TEST_F(ButtonTest, TheRightButtonNeitherPressesNorToggles)
{
    sObjButton* button = Make("b", 0, 0, 10, 10);
    auto* box = Make<sObjCheckbox>("c", 20, 0, 10, 10);
    for (int count : {-1, -2}) {
        // Hover first, so that the refusal below can only come from the negative count.
        button->MouseMove(5, 5);
        EXPECT_FALSE(button->MouseDown(5, 5, count));
        EXPECT_EQ(button->mState, sObjButton::kOver);
        box->MouseMove(25, 5);
        EXPECT_FALSE(box->MouseDown(25, 5, count));
        EXPECT_FALSE(box->IsChecked());
    }
    EXPECT_TRUE(mLog.Take().empty());
}

TEST_F(ButtonTest, HoverMovesTheParentsFocusBetweenSiblings)
{
    sObjButton* left = Make("left", 0, 0, 10, 10);
    // Starts at 11 because x 10 still belongs to the left button.
    sObjButton* right = Make("right", 11, 0, 10, 10);
    left->MouseMove(5, 5);
    // A move outside an unfocused button must not take the focus from its sibling.
    right->MouseMove(5, 5);
    EXPECT_EQ(mRoot.mFocusedChild, left);
    // The owner sends every move to every object.
    for (sObjButton* b : {left, right})
        b->MouseMove(15, 5);
    EXPECT_EQ(mRoot.mFocusedChild, right);
    EXPECT_EQ(left->mState, sObjButton::kNormal);
    EXPECT_EQ(right->mState, sObjButton::kOver);

    // A dragging bar keeps the focus: the button stays normal.
    auto bar = std::make_unique<sObjectBar>();
    bar->mParent = &mRoot;
    bar->mDragging = true;
    mRoot.mFocusedChild = bar.get();
    // The same point hovered this button at the start of the test; now the dragging bar holds it
    // off.
    left->MouseMove(5, 5);
    EXPECT_EQ(mRoot.mFocusedChild, bar.get());
    EXPECT_EQ(left->mState, sObjButton::kNormal);

    // Without a parent hovering changes nothing.
    sObjButton orphan;
    // Visible and sized by hand, so the missing parent is the one thing left to stop the hover.
    orphan.mVisible = true;
    orphan.mWidth = orphan.mHeight = 10;
    orphan.SetListener(&mLog);
    orphan.MouseMove(5, 5);
    EXPECT_EQ(orphan.mState, sObjButton::kNormal);
}

TEST_F(ButtonTest, DraggingOutGivesUpTheFocus)
{
    sObjButton* button = Make("b", 0, 0, 10, 10);
    button->MouseMove(5, 5);
    button->MouseDrag(6, 6);  // inside: nothing
    EXPECT_EQ(mRoot.mFocusedChild, button);
    // Pressed first, so the drag out has to undo a press as well as the focus.
    button->MouseDown(6, 6, 1);
    button->MouseDrag(30, 6);
    EXPECT_EQ(mRoot.mFocusedChild, nullptr);
    EXPECT_EQ(button->mState, sObjButton::kNormal);
}

TEST_F(ButtonTest, HiddenAndDisabledButtonsIgnoreTheMouse)
{
    sObjButton* hidden = Make("h", 0, 0, 10, 10);
    hidden->mVisible = false;
    hidden->MouseMove(5, 5);
    EXPECT_EQ(hidden->mState, sObjButton::kNormal);
    EXPECT_EQ(mRoot.mFocusedChild, nullptr);

    sObjButton* disabled = Make("d", 0, 0, 10, 10);
    disabled->mState = sObjButton::kDisabled;
    disabled->MouseMove(5, 5);
    EXPECT_FALSE(disabled->MouseDown(5, 5, 1));
    // Leaving must not reset the state to normal, or a disabled button would come alive after one
    // pass of the pointer.
    disabled->MouseMove(50, 5);
    EXPECT_EQ(disabled->mState, sObjButton::kDisabled);
    EXPECT_EQ(mRoot.mFocusedChild, nullptr);
}

TEST_F(ButtonTest, ACheckBoxTogglesOnThePress)
{
    auto* box = Make<sObjCheckbox>("chkFull", 0, 0, 10, 10);
    EXPECT_FALSE(box->MouseDown(5, 5, 1));  // not hovered
    box->MouseMove(5, 5);
    EXPECT_TRUE(box->mHovered);
    EXPECT_EQ(mRoot.mFocusedChild, box);
    EXPECT_TRUE(box->MouseDown(5, 5, 1));
    EXPECT_TRUE(box->IsChecked());
    // The state field holds the check mark here, which is why hover is tracked separately in
    // mHovered.
    EXPECT_EQ(box->mState, sObjButton::kOver);  // the checked cel
    // The press already did the work and sent the event, so the release reports nothing.
    EXPECT_FALSE(box->MouseUp(5, 5, 1));
    EXPECT_TRUE(box->MouseDown(5, 5, 2));
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(mLog.Take(), (Events{"check chkFull on", "check chkFull off"}));

    // Setting it sends nothing; leaving keeps the state but ends the hover.
    box->SetChecked(true);
    EXPECT_TRUE(box->IsChecked());
    box->MouseDrag(20, 5);
    box->MouseMove(20, 5);
    EXPECT_EQ(mRoot.mFocusedChild, nullptr);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_FALSE(box->mHovered);
    // The point is inside, but the hover has ended and needs a new move before a press counts.
    EXPECT_FALSE(box->MouseDown(5, 5, 1));
    EXPECT_TRUE(mLog.Take().empty());
}

TEST_F(ButtonTest, DrawsTheStateCelAndTheCentredLabel)
{
    testsupport::RecordingImage target(200, 100);
    Zest::Graphics g(&target);
    testsupport::SizedImage image(90, 10);
    image.mNumCols = 3;
    sObjButton* button = Make("b", 20, 30, 60, 20, &image);
    button->mLabel = "Go";  // 12 pixels wide
    button->mFont = &mFont;
    button->mLabelOffsetX = 2;
    button->mLabelOffsetY = -1;
    button->mLabelColor = Zest::Color(1, 2, 3, 200);

    // x: 20 + (60 - 12) / 2 + 2; y: 30 + (12 + 20 - 2 - 1) / 2 - 1, and one
    // pixel further each way while pressed.
    const struct {
        int state;
        std::string src;
        // Text, position and alpha as the font logs them. Unpressed, x is 20 + 24 + 2 = 46 and y
        // is 30 + 14 - 1 = 43, where 29 / 2 drops its half.
        std::string label;
    } cases[] = {
        {sObjButton::kNormal, "0,0,30,10", "Go@46,43 a200"},
        {sObjButton::kOver, "30,0,30,10", "Go@46,43 a200"},
        {sObjButton::kPressed, "60,0,30,10", "Go@47,44 a200"},
    };
    for (const auto& c : cases) {
        button->mState = c.state;
        // Both logs pile up across draws, so they are emptied for the count of one to hold.
        target.mCalls.clear();
        mFont.mDrawn.clear();
        button->Draw(&g);
        ASSERT_EQ(target.mCalls.size(), 1u);
        // A match at position 0 means the line starts with this text; the clip and colour after it
        // are ignored. The closing space keeps a height of 10 from matching 100.
        EXPECT_EQ(target.mCalls[0].rfind("StretchBlt 20,30,60,20 src " + c.src + " ", 0), 0u) << target.mCalls[0];
        EXPECT_EQ(mFont.mDrawn, Events{c.label});
    }

    // Without a font the label goes to (0, 0) plus its offset, which the
    // Graphics then draws with no font: nothing. Hidden draws nothing at all.
    button->mVisible = false;
    target.mCalls.clear();
    mFont.mDrawn.clear();
    button->Draw(&g);
    EXPECT_TRUE(target.mCalls.empty());
    EXPECT_TRUE(mFont.mDrawn.empty());
}

} // namespace
