/*
 * Feeds mouse events and frame updates through a widget manager to button and dialog widgets, then
 * compares what comes out as text. Listener calls, image calls and font calls each land in a log
 * of strings, so an expected list checks order and number as well as values. The fixtures give the
 * manager a recording screen and install a font of fixed metrics, which lets positions be worked
 * out by hand. A widget has to be added to the manager before events or drawing reach it, and has
 * to leave it before its owner destroys it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/widgets/ButtonWidget.h"
#include "core/widgets/Dialog.h"
#include "core/widgets/DialogButton.h"
#include "core/widgets/WidgetFonts.h"
#include "core/widgets/WidgetManager.h"
#include "tests/core/WidgetTestSupport.h"
#include "tests/media/RecordingImage.h"

using testsupport::FixedFont;
using testsupport::RecordingButtonListener;
using testsupport::RecordingDialogListener;
using testsupport::RecordingImage;
using testsupport::SizedImage;

namespace {

// Puts one button, id 7, at 20,20 with size 40 by 20 on a 640 by 480 screen. The point 30,30 used
// by the tests lies inside it and 200,200 outside. The listener and the screen are declared before
// the manager and the button that point at them, so they are destroyed after them.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The font maker is set for the whole process, so it is installed before a draw can ask
        // for a font, and TearDown takes it out again for the tests that follow.
        Zest::SetSystemFontMaker(testsupport::MakeFixedFont);
        mManager.Resize(Zest::Rect(0, 0, 640, 480), Zest::Rect(0, 0, 640, 480));
        mManager.mImage = &mScreen;
        mButton.Resize(20, 20, 40, 20);
        mManager.AddWidget(&mButton);
    }
    void TearDown() override
    {
        // The button is a member of the fixture, not a heap object, so the manager has to drop it
        // without deleting it.
        mManager.RemoveAllWidgets(false, false);
        Zest::SetSystemFontMaker(nullptr);
    }

    // Returns the calls of one repaint only: the log is emptied first, and marking the button
    // dirty asks for a repaint even when nothing changed since the last one. Labels are not in
    // this list, because text is logged by the font.
    std::vector<std::string> Draw()
    {
        mScreen.mCalls.clear();
        mButton.MarkDirty();
        mManager.DrawScreen();
        return mScreen.mCalls;
    }

    RecordingButtonListener mListener;
    RecordingImage mScreen{640, 480};
    Zest::WidgetManager mManager{nullptr};
    Zest::ButtonWidget mButton{7, &mListener};
};

TEST_F(ButtonTest, AClickIsAPressAndAReleaseOverTheButton)
{
    mManager.MouseMove(30, 30);
    mManager.MouseDown(30, 30, 1);
    mManager.MouseUp(30, 30, 1);
    EXPECT_EQ(mListener.mLog, (std::vector<std::string>{"enter 7", "press 7", "depress 7"}));
}

TEST_F(ButtonTest, ReleasingOutsideTheButtonIsNoClick)
{
    // No move comes before this press, yet the log starts with "enter 7": the manager works out
    // from the press itself that the mouse is now over the button.
    mManager.MouseDown(30, 30, 1);
    mManager.MouseMove(200, 200);
    mManager.MouseUp(200, 200, 1);
    EXPECT_EQ(mListener.mLog, (std::vector<std::string>{"enter 7", "press 7", "leave 7"}));
}

TEST_F(ButtonTest, ReleasingWhileTheWindowIsInactiveIsNoClick)
{
    mManager.MouseDown(30, 30, 1);
    // The mouse is still over the button at the release, so the missing "depress 7" can come only
    // from the lost focus.
    mManager.mHasFocus = false;
    mManager.MouseUp(30, 30, 1);
    EXPECT_EQ(mListener.mLog, (std::vector<std::string>{"enter 7", "press 7"}));
}

TEST_F(ButtonTest, HeldWithTheMouseOverItTicksEveryUpdate)
{
    mManager.MouseDown(30, 30, 1);
    mManager.UpdateFrame();
    mManager.UpdateFrame();
    // Leaving while still held stops the ticks: three updates run, but only the first two are
    // logged.
    mManager.MouseMove(200, 200);
    mManager.UpdateFrame();
    EXPECT_EQ(mListener.mLog,
              (std::vector<std::string>{"enter 7", "press 7", "tick 7", "tick 7", "leave 7"}));
}

// The light lines are 39 and 19 long, one short of the button's size, so the corners at 59,20 and
// 20,39 belong to the dark lines. The grey line lies one pixel further in, along the bottom and
// the right.
TEST_F(ButtonTest, ReleasedBevelIsLightAboveAndDarkBelow)
{
    EXPECT_EQ(Draw(), (std::vector<std::string>{
                          "FillRect 20,20,40,20 ffd4d4d4 m0", "FillRect 20,20,39,1 ffffffff m0",
                          "FillRect 20,20,1,19 ffffffff m0", "FillRect 20,39,40,1 ff000000 m0",
                          "FillRect 59,20,1,20 ff000000 m0", "FillRect 21,38,38,1 ff848484 m0",
                          "FillRect 58,21,1,18 ff848484 m0"}));
}

TEST_F(ButtonTest, PressedBevelIsDarkAboveAndShiftsTheLabel)
{
    mButton.mLabel = "OK";
    mManager.MouseDown(30, 30, 1);
    EXPECT_EQ(Draw(), (std::vector<std::string>{
                          "FillRect 20,20,40,20 ffd4d4d4 m0", "FillRect 20,20,39,1 ff000000 m0",
                          "FillRect 20,20,1,19 ff000000 m0", "FillRect 20,39,40,1 ffffffff m0",
                          "FillRect 59,20,1,20 ffffffff m0", "FillRect 21,21,37,1 ff848484 m0",
                          "FillRect 21,21,1,17 ff848484 m0"}));
    // The cast relies on the font maker installed in SetUp. The font is fetched only after Draw
    // has run.
    auto* font = static_cast<FixedFont*>(mButton.mFont);
    ASSERT_NE(font, nullptr);
    // (40 - 12) / 2 + 1 and (9 + 20 - 1 - 1) / 2 + 1
    EXPECT_EQ(font->mDrawn, (std::vector<std::string>{"OK@15,14"}));
}

// With the frame off, the label is the only output, and it goes to the font's log, so the screen's
// list is empty. Right justified, the 12 pixel wide "Go" starts at 40 - 12 = 28, and y is 13, one
// less than in the pressed case.
TEST_F(ButtonTest, FramelessDrawsOnlyTheLabel)
{
    mButton.mFrameNoDraw = true;
    mButton.mLabel = "Go";
    mButton.mLabelJustify = Zest::ButtonWidget::BUTTON_LABEL_RIGHT;
    EXPECT_TRUE(Draw().empty());
    EXPECT_EQ(static_cast<FixedFont*>(mButton.mFont)->mDrawn, (std::vector<std::string>{"Go@28,13"}));
    // This flag wins over the frame: nothing reaches the screen although the frame is switched
    // back on.
    mButton.mBtnNoDraw = true;
    mButton.mFrameNoDraw = false;
    EXPECT_TRUE(Draw().empty());
}

class ImageButtonTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        mButton.mButtonImage = &mNormal;
        mButton.mOverImage = &mOver;
    }
    SizedImage mNormal{40, 20};
    SizedImage mOver{38, 18};  // a size of its own tells the faces apart
};

// With only the fade-out speed set, the alpha stays 0 while the mouse is over the button and jumps
// to 1 when it leaves; updates then bring it down. At 0.9 the over face is blended with 0.9 * 255
// = 229.5, cut to 229, which is the e5 in the expected colour.
TEST_F(ImageButtonTest, FadeOutFromFullOneStepPerUpdateWithTheOverFaceBlendedOnTop)
{
    mButton.mOverAlphaSpeed = 0.1;
    mManager.MouseMove(30, 30);
    EXPECT_EQ(mButton.mOverAlpha, 0.0);
    mManager.MouseMove(200, 200);
    EXPECT_EQ(mButton.mOverAlpha, 1.0);

    mManager.UpdateFrame();
    EXPECT_NEAR(mButton.mOverAlpha, 0.9, 1e-9);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"Blt 20,20 src 0,0,40,20 ffffffff m0",
                                                "Blt 20,20 src 0,0,38,18 e5ffffff m0"}));
    double last = mButton.mOverAlpha;
    int steps = 1;
    // The limit of 20 keeps a fade that never reaches 0 from hanging the test.
    while (mButton.mOverAlpha > 0 && steps < 20) {
        mManager.UpdateFrame();
        EXPECT_LT(mButton.mOverAlpha, last);
        last = mButton.mOverAlpha;
        ++steps;
    }
    EXPECT_EQ(mButton.mOverAlpha, 0.0);
    // Eleven and not ten, because 0.1 has no exact binary form: ten subtractions from 1.0 can
    // leave a tiny rest above 0, which takes one more update to clear.
    EXPECT_LE(steps, 11);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"Blt 20,20 src 0,0,40,20 ffffffff m0"}));
}

TEST_F(ImageButtonTest, WithoutFadeTheOverFaceShowsAtOnce)
{
    mManager.MouseMove(30, 30);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"Blt 20,20 src 0,0,38,18 ffffffff m0"}));
    mManager.MouseMove(200, 200);
    EXPECT_EQ(mButton.mOverAlpha, 0.0);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"Blt 20,20 src 0,0,40,20 ffffffff m0"}));
}

// A speed of 0.25 is exact in binary, so the steps can be compared for equality. The fifth update
// shows that the value is held at 1.0.
TEST_F(ImageButtonTest, FadeInRisesWhileOverAndStopsAtFull)
{
    mButton.mOverAlphaFadeInSpeed = 0.25;
    mManager.MouseMove(30, 30);
    std::vector<double> seen;
    for (int i = 0; i < 5; ++i) {
        mManager.UpdateFrame();
        seen.push_back(mButton.mOverAlpha);
    }
    EXPECT_EQ(seen, (std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.0}));
}

// Without a face for the pressed state, the shift by one pixel to 21,21 is what shows the press.
// Once the button has a down image, that is drawn unshifted at 20,20.
TEST_F(ImageButtonTest, PressedWithoutADownFaceShowsTheOverFaceShifted)
{
    mManager.MouseDown(30, 30, 1);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"Blt 21,21 src 0,0,38,18 ffffffff m0"}));
    SizedImage down(40, 20);
    mButton.mDownImage = &down;
    EXPECT_EQ(Draw(), (std::vector<std::string>{"Blt 20,20 src 0,0,40,20 ffffffff m0"}));
    // The image is local to this test while the button lives on in the fixture, so the pointer is
    // cleared before the image goes away.
    mButton.mDownImage = nullptr;
}

TEST_F(ImageButtonTest, ADisabledFaceShowsWhileDisabled)
{
    SizedImage disabled(40, 20);
    mButton.mDisabledImage = &disabled;
    // Smaller than the 40 by 20 image, so the logged source proves that the rectangle is used and
    // not the whole image.
    mButton.mDisabledRect = Zest::Rect(0, 0, 30, 10);
    mButton.SetDisabled(true);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"Blt 20,20 src 0,0,30,10 ffffffff m0"}));
    mButton.mDisabledImage = nullptr;
}

// A 9 by 9 face is cut into thirds, so the first piece drawn is its 3 by 3 top left corner.
// Pressing moves the source down by 9 to the second face on the sheet; the corner's place on the
// screen stays 10,10. No MarkDirty is needed before the second draw, as the press itself causes
// the repaint.
TEST(DialogButton, FromASheetOfFacesItIsNineSlicedAndShiftedWhenPressed)
{
    RecordingButtonListener listener;
    RecordingImage screen(640, 480);
    Zest::WidgetManager manager(nullptr);
    manager.Resize(Zest::Rect(0, 0, 640, 480), Zest::Rect(0, 0, 640, 480));
    manager.mImage = &screen;
    Zest::DialogButton button(1000, &listener);
    EXPECT_TRUE(button.mHandCursor);
    SizedImage sheet(9, 18);
    button.mComponentImage = &sheet;
    button.mNormalRect = Zest::Rect(0, 0, 9, 9);
    button.mDownRect = Zest::Rect(0, 9, 9, 9);
    button.Resize(10, 10, 9, 9);
    manager.AddWidget(&button);
    manager.DrawScreen();
    ASSERT_FALSE(screen.mCalls.empty());
    EXPECT_EQ(screen.mCalls[0], "Blt 10,10 src 0,0,3,3 ffffffff m0");
    screen.mCalls.clear();
    manager.MouseDown(12, 12, 1);
    manager.DrawScreen();
    ASSERT_FALSE(screen.mCalls.empty());
    EXPECT_EQ(screen.mCalls[0], "Blt 10,10 src 0,9,3,3 ffffffff m0");
    manager.RemoveWidget(&button);
}

// --- dialogs -------------------------------------------------------------------

class CountingDialog : public Zest::Dialog {
public:
    using Zest::Dialog::Dialog;
    // Counts, then passes the call on so that the colours still take effect. Calls made while the
    // base constructor runs do not arrive here, since C++ dispatches those to the base's own
    // version; the count therefore covers only what happens after construction.
    void SetColor(int32_t index, const Zest::Color& color) override
    {
        ++mSetColorCalls;
        Zest::Dialog::SetColor(index, color);
    }
    int mSetColorCalls = 0;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Zest::SetSystemFontMaker(testsupport::MakeFixedFont);
        mManager.Resize(Zest::Rect(0, 0, 640, 480), Zest::Rect(0, 0, 640, 480));
        mManager.mImage = &mScreen;
    }
    void TearDown() override
    {
        mManager.RemoveAllWidgets(false, false);
        Zest::SetSystemFontMaker(nullptr);
    }

    // The dialog's id is 4, which is the first number in the listener's log entries. The caller
    // owns the dialog, so a test that adds it to the manager removes it again before the pointer
    // goes out of scope.
    std::unique_ptr<Zest::Dialog> Make(int mode, const std::string& header, const std::string& lines,
                                       const std::string& footer)
    {
        auto dialog = std::make_unique<Zest::Dialog>(4, true, header, lines, footer, mode);
        dialog->mDialogListener = &mListener;
        return dialog;
    }

    RecordingDialogListener mListener;
    RecordingImage mScreen{640, 480};
    Zest::WidgetManager mManager{nullptr};
};

TEST_F(DialogTest, ColoursGoThroughTheDialogsOwnSetColorAndReachTheButtons)
{
    // Seven different values show which entry ends up where: entry 3 becomes colour 0 of the
    // buttons and entry 4 their colour 1.
    const int32_t colors[7][3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
    CountingDialog dialog(1, false, "", "", "", Zest::Dialog::BUTTONS_YES_NO);
    dialog.SetColors(colors, 7);
    EXPECT_EQ(dialog.mSetColorCalls, 7);
    EXPECT_EQ(dialog.mYesButton->GetColor(0), Zest::Color(4, 4, 4));
    EXPECT_EQ(dialog.mNoButton->GetColor(1), Zest::Color(5, 5, 5));
}

TEST_F(DialogTest, ButtonsOfEachModeAndTheirLabels)
{
    auto yesNo = Make(Zest::Dialog::BUTTONS_YES_NO, "", "", "");
    EXPECT_EQ(yesNo->mYesButton->mLabel, "YES");
    EXPECT_EQ(yesNo->mNoButton->mLabel, "NO");
    EXPECT_EQ(yesNo->mYesButton->mId, 1000);
    EXPECT_EQ(yesNo->mNoButton->mId, 1001);
    // The dialog's default colours give its buttons black labels.
    EXPECT_EQ(yesNo->mYesButton->GetColor(0), Zest::Color(0, 0, 0));
    auto okCancel = Make(Zest::Dialog::BUTTONS_OK_CANCEL, "", "", "");
    EXPECT_EQ(okCancel->mYesButton->mLabel, "OK");
    EXPECT_EQ(okCancel->mNoButton->mLabel, "CANCEL");
    auto footer = Make(Zest::Dialog::BUTTONS_FOOTER, "", "", "Continue");
    EXPECT_EQ(footer->mYesButton->mLabel, "Continue");
    EXPECT_EQ(footer->mNoButton, nullptr);
    // A mode that matches none of the button sets gives no buttons, even though a footer text is
    // there to label one.
    auto none = Make(7, "", "", "Bye");
    EXPECT_EQ(none->mYesButton, nullptr);
    EXPECT_EQ(none->mNoButton, nullptr);
}

// "one two" is 7 * 6 = 42 pixels wide. The first width leaves 268 for it, the second only 30,
// which holds "one" at 18 but not both words.
TEST_F(DialogTest, PreferredHeightOfLinesAloneIsTheInsetsAndTheWrappedText)
{
    auto dialog = Make(Zest::Dialog::BUTTONS_NONE, "", "one two", "");
    // 6 pixels a character: "one two" fits on one line 320 - 48 - 4 wide.
    // One line of the fixed font is ascent 9 - padding 0 down to the line,
    // plus the descent 3.
    EXPECT_EQ(dialog->GetPreferredHeight(320), 24 + 24 + 12);
    // Too narrow for both words: two lines, 14 apart.
    EXPECT_EQ(dialog->GetPreferredHeight(48 + 4 + 30), 24 + 24 + 12 + 14);
}

TEST_F(DialogTest, PreferredHeightAddsHeaderFooterAndButtons)
{
    auto dialog = Make(Zest::Dialog::BUTTONS_YES_NO, "Head", "x", "Foot");
    // insets 48, header 12, space 10, lines 12, 8 + footer spacing 14,
    // 8 + button 24 + 8
    EXPECT_EQ(dialog->GetPreferredHeight(320), 48 + 12 + 10 + 12 + 8 + 14 + 8 + 24 + 8);
    // The footer text has become the button's label, so it adds no text height, and with nothing
    // above the button only one of the two gaps of 8 remains.
    auto footerButton = Make(Zest::Dialog::BUTTONS_FOOTER, "", "", "Foot");
    EXPECT_EQ(footerButton->GetPreferredHeight(320), 48 + 24 + 8);
}

TEST_F(DialogTest, TwoButtonsShareTheContentWidth)
{
    auto dialog = Make(Zest::Dialog::BUTTONS_YES_NO, "", "", "");
    dialog->mButtonSidePadding = 10;
    dialog->Resize(100, 50, 320, 200);
    // (320 - 20 - 48 - 8) / 2 = 122 wide, at 100 + 24 + 10
    EXPECT_EQ(dialog->mYesButton->GetRect(), Zest::Rect(134, 202, 122, 24));
    // The second button starts at 134 + 122 + 8 = 264. Both sit on the bottom inset: 50 + 200 - 24
    // - 24 = 202.
    EXPECT_EQ(dialog->mNoButton->GetRect(), Zest::Rect(264, 202, 122, 24));
}

TEST_F(DialogTest, AFooterButtonSpansTheContentAndTheFooterIsNotDrawnAsText)
{
    auto dialog = Make(Zest::Dialog::BUTTONS_FOOTER, "", "", "Continue");
    dialog->mButtonSidePadding = 10;  // one button ignores it
    dialog->Resize(100, 50, 320, 200);
    EXPECT_EQ(dialog->mYesButton->GetRect(), Zest::Rect(124, 202, 272, 24));
    mManager.AddWidget(dialog.get());
    mManager.DrawScreen();
    auto* headerFont = static_cast<FixedFont*>(dialog->mHeaderFont);
    ASSERT_NE(headerFont, nullptr);
    EXPECT_TRUE(headerFont->mDrawn.empty());
    auto* buttonFont = static_cast<FixedFont*>(dialog->mYesButton->mFont);
    ASSERT_NE(buttonFont, nullptr);
    ASSERT_EQ(buttonFont->mDrawn.size(), 1u);
    // Only the text and its separator are compared, nine characters, so the label's position is
    // left open.
    EXPECT_EQ(buttonFont->mDrawn[0].substr(0, 9), "Continue@");
    mManager.RemoveWidget(dialog.get());
}

// The box is set in by 12 from the dialog's 200 by 100, and the shadow fills the margin to the
// right and below, out to 300 and 150. The right strip ends at y 138, where the bottom one starts,
// so the two half transparent strips never overlap and darken a corner twice.
TEST_F(DialogTest, DrawsOutlineBackgroundAndShadowWithoutAnImage)
{
    auto dialog = Make(Zest::Dialog::BUTTONS_NONE, "", "", "");
    dialog->Resize(100, 50, 200, 100);
    mManager.AddWidget(dialog.get());
    mManager.DrawScreen();
    EXPECT_EQ(mScreen.mCalls, (std::vector<std::string>{
                                  "DrawRect 112,62,175,75 ffffffff m0", "FillRect 113,63,174,74 ff505050 m0",
                                  "FillRect 288,74,12,64 80000000 m0", "FillRect 124,138,176,12 80000000 m0"}));
    mManager.RemoveWidget(dialog.get());
}

// Later in the list means further in front. Raising the dialog takes its buttons along and swaps
// the pair, but both still follow it directly. Removing the dialog removes them as well, which
// leaves only the other widget.
TEST_F(DialogTest, ItsButtonsAreSiblingsDirectlyInFrontOfIt)
{
    auto dialog = Make(Zest::Dialog::BUTTONS_YES_NO, "", "", "");
    Zest::Widget other;
    mManager.AddWidget(dialog.get());
    mManager.AddWidget(&other);
    std::vector<Zest::Widget*> expected{dialog.get(), dialog->mYesButton, dialog->mNoButton, &other};
    EXPECT_EQ(std::vector<Zest::Widget*>(mManager.mWidgets.begin(), mManager.mWidgets.end()), expected);
    mManager.BringToFront(dialog.get());
    expected = {&other, dialog.get(), dialog->mNoButton, dialog->mYesButton};
    EXPECT_EQ(std::vector<Zest::Widget*>(mManager.mWidgets.begin(), mManager.mWidgets.end()), expected);
    mManager.RemoveWidget(dialog.get());
    EXPECT_EQ(mManager.mWidgets.size(), 1u);
    mManager.RemoveWidget(&other);
}

TEST_F(DialogTest, DraggingStopsEightPixelsPastTheEdges)
{
    auto dialog = Make(Zest::Dialog::BUTTONS_NONE, "", "", "");
    dialog->Resize(100, 100, 200, 100);
    mManager.AddWidget(dialog.get());
    mManager.MouseDown(150, 150, 1);  // grabbed at (50, 50)
    EXPECT_TRUE(dialog->mDragging);
    // The mouse asks for 10 - 50 = -40, which is held at -8.
    mManager.MouseMove(10, 150);
    EXPECT_EQ(dialog->mX, -8);
    // The clamp moved the grab point instead: the mouse at 10 is 18 into
    // the dialog now.
    EXPECT_EQ(dialog->mDragMouseX, 18);
    // With the grab point at 18 this asks for x 682, held at 448. The new grab point would be 700
    // - 448 = 252, beyond the dialog's width, so it is held at 191; y goes the same way, from 212
    // to 91.
    mManager.MouseMove(700, 600);
    EXPECT_EQ(dialog->mX, 640 - 200 + 8);
    EXPECT_EQ(dialog->mY, 480 - 100 + 8);
    EXPECT_EQ(dialog->mDragMouseX, 200 - 9);  // held inside the dialog
    EXPECT_EQ(dialog->mDragMouseY, 100 - 9);
    mManager.MouseUp(700, 600, 1);
    EXPECT_FALSE(dialog->mDragging);
    mManager.RemoveWidget(dialog.get());
}

TEST_F(DialogTest, AButtonReleasedOverItselfIsTheResultAndGoesToTheListener)
{
    auto dialog = Make(Zest::Dialog::BUTTONS_YES_NO, "", "", "");
    dialog->Resize(100, 100, 300, 200);
    mManager.AddWidget(dialog.get());
    // The place is read from the layout, so the test does not depend on the button's exact
    // position.
    Zest::Rect no = dialog->mNoButton->GetRect();
    mManager.MouseMove(no.mX + 2, no.mY + 2);
    mManager.MouseDown(no.mX + 2, no.mY + 2, 1);
    mManager.MouseUp(no.mX + 2, no.mY + 2, 1);
    EXPECT_EQ(dialog->mResult, 1001);
    EXPECT_EQ(mListener.mLog, (std::vector<std::string>{"press 4 1001", "depress 4 1001"}));
    // Other ids never reach the listener.
    dialog->ButtonPress(5);
    dialog->ButtonDepress(5);
    EXPECT_EQ(mListener.mLog.size(), 2u);
    EXPECT_EQ(dialog->mResult, 1001);
    mManager.RemoveWidget(dialog.get());
}

// The dialog was never added to a manager, so no event could ever give it a result; a wait that
// looped here would not end.
TEST_F(DialogTest, WaitingOutsideATreeReturnsAtOnce)
{
    auto dialog = Make(Zest::Dialog::BUTTONS_YES_NO, "", "", "");
    EXPECT_EQ(dialog->WaitForResult(false), Zest::Dialog::kNoResult);
}

} // namespace
