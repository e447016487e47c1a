#include "game/ui/EditBox.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/ui/ObjButton.h"
#include "media/images/Graphics.h"
#include "tests/game/WidgetKit.h"
#include "tests/media/RecordingImage.h"

namespace {

class EditBoxTest : public widgetkit::WidgetTest {
protected:
    // A box over (100, 50, 120, 30) in the test font ('i' 4 pixels wide,
    // 'W' 10, everything else 6).
    sEditBox* Make(const std::string& maxChars = "3")
    {
        auto box = std::make_unique<sEditBox>();
        box->mName = "editName";
        box->mProperties = {{"_intX", "100"},          {"_intY", "50"},           {"_intWidth", "120"},
                            {"_intHeight", "30"},      {"_colorItem", "255"},     {"_strFontName", "FONT_GENERAL"},
                            {"_intNumChar", maxChars}};
        box->OnLoaded();
        return Adopt(std::move(box));
    }

    static void Type(sEditBox* box, const std::string& text)
    {
        for (char c : text)
            box->KeyChar(c);
    }
    // Text, caret index and caret x in one line.
    static std::string State(sEditBox* box)
    {
        return box->GetText() + " " + std::to_string(box->mCaretIndex) + " " + std::to_string(box->mCaretX);
    }
};

TEST_F(EditBoxTest, LoadingReadsItsKeysAndStopsAtAnUnknownFont)
{
    sEditBox* box = Make();
    EXPECT_EQ(box->mFont, &mFont);
    EXPECT_EQ(box->mMaxChars, 3);
    EXPECT_EQ(box->mColor, Zest::Color(255, 0, 0, 255));
    EXPECT_EQ(box->mCaretHeight, 30);
    EXPECT_EQ(box->mCaretWidth, 3);
    EXPECT_EQ(State(box), " -1 0");

    sEditBox unknown;
    unknown.mProperties = {{"_intHeight", "30"}, {"_strFontName", "FONT_NOPE"}, {"_intNumChar", "8"}};
    unknown.OnLoaded();
    EXPECT_EQ(unknown.mFont, nullptr);
    EXPECT_EQ(unknown.mMaxChars, 0);    // not read
    EXPECT_EQ(unknown.mCaretHeight, 0);  // loading ended before the caret
    EXPECT_EQ(unknown.mColor, Zest::Color(255, 255, 255, 0));
    unknown.KeyChar('a');  // no limit from the file: nothing can be typed
    EXPECT_EQ(unknown.GetText(), "");
}

TEST_F(EditBoxTest, TypingKeepsToTheLimitAndTheNameBytes)
{
    sEditBox* box = Make();
    Type(box, "Ann");
    EXPECT_EQ(State(box), "Ann 2 18");
    box->KeyChar('s');  // a fourth character
    EXPECT_EQ(State(box), "Ann 2 18");
    box->KeyDown(sEditBox::kKeyBackspace);
    EXPECT_EQ(State(box), "An 1 12");
    box->KeyDown(sEditBox::kKeyHome);
    EXPECT_EQ(State(box), "An -1 0");
    box->KeyDown(sEditBox::kKeyDelete);
    EXPECT_EQ(State(box), "n -1 0");

    // Only spaces, digits, ASCII letters and bytes 192 to 255 are typed;
    // the bytes stay as the platform delivered them (Windows-1252).
    sEditBox* name = Make("20");
    Type(name, "_!-.\t\x7f\xbf\x80");
    EXPECT_EQ(name->GetText(), "");
    Type(name, "Zo\xeb 9\xc0\xff");
    EXPECT_EQ(name->GetText(), "Zo\xeb 9\xc0\xff");
    EXPECT_EQ(name->mCaretIndex, 6);
    EXPECT_EQ(name->mCaretX, 42);
}

TEST_F(EditBoxTest, KeysMoveTheCaretAndEraseAroundIt)
{
    sEditBox* box = Make("10");
    box->SetText("WiW");  // 10 + 4 + 10
    EXPECT_EQ(State(box), "WiW 2 24");
    box->KeyDown(sEditBox::kKeyRight);  // at the end already
    box->KeyDown(sEditBox::kKeyDelete);  // nothing after the caret
    EXPECT_EQ(State(box), "WiW 2 24");
    box->KeyDown(sEditBox::kKeyLeft);
    EXPECT_EQ(State(box), "WiW 1 14");
    box->KeyDown(sEditBox::kKeyLeft);
    EXPECT_EQ(State(box), "WiW 0 10");
    box->KeyChar('a');  // inserted after the caret's character
    EXPECT_EQ(State(box), "WaiW 1 16");
    box->KeyDown(sEditBox::kKeyDelete);
    EXPECT_EQ(State(box), "WaW 1 16");
    box->KeyDown(sEditBox::kKeyHome);
    box->KeyDown(sEditBox::kKeyLeft);       // at the start already
    box->KeyDown(sEditBox::kKeyBackspace);  // nothing before the caret
    EXPECT_EQ(State(box), "WaW -1 0");
    box->KeyChar('i');
    EXPECT_EQ(State(box), "iWaW 0 4");
    box->KeyDown(sEditBox::kKeyRight);
    EXPECT_EQ(State(box), "iWaW 1 14");
    box->KeyDown(sEditBox::kKeyEnd);
    EXPECT_EQ(State(box), "iWaW 3 30");
    box->KeyDown(13);  // Enter and every other key: nothing
    box->KeyDown(38);
    EXPECT_EQ(State(box), "iWaW 3 30");
}

TEST_F(EditBoxTest, APointPutsTheCaretAtTheNearerEdgeOfItsCharacter)
{
    sEditBox* box = Make("10");
    box->SetText("WiW");  // edges at 0, 10, 14, 24 from x 100
    const struct {
        int px;
        int index;
        int caretX;
    } cases[] = {
        {90, -1, 0},  {100, -1, 0}, {104, -1, 0},  // left of the text, left half of 'W'
        {105, 0, 10}, {110, 0, 10},                // right half, its right edge
        {111, 0, 10}, {112, 1, 14},                // 'i': 4 wide, halves of 2
        {124, 2, 24}, {125, 2, 24}, {500, 2, 24},  // the end, and past it
    };
    for (const auto& c : cases) {
        box->KeyDown(sEditBox::kKeyEnd);
        box->PlaceCaretAt(c.px);
        EXPECT_EQ(box->mCaretIndex, c.index) << c.px;
        EXPECT_EQ(box->mCaretX, c.caretX) << c.px;
    }
}

TEST_F(EditBoxTest, TheMouseSelectsWithoutTakingThePress)
{
    sEditBox* box = Make("10");
    box->SetText("WiW");
    EXPECT_FALSE(box->MouseDown(101, 60, 1));
    EXPECT_TRUE(box->mSelecting);
    EXPECT_EQ(box->mCaretIndex, -1);
    box->MouseMove(112, 60);  // dragging inside moves the caret
    EXPECT_EQ(box->mCaretIndex, 1);

    // While selecting it keeps its parent's focus.
    auto button = std::make_unique<sObjButton>();
    sObjButton* other = Adopt(std::move(button));
    mRoot.mFocusedChild = box;
    EXPECT_FALSE(box->FocusIfSibling(other));
    EXPECT_FALSE(box->MouseUp(0, 0, 1));
    EXPECT_FALSE(box->mSelecting);
    EXPECT_TRUE(box->FocusIfSibling(other));
    EXPECT_EQ(mRoot.mFocusedChild, other);

    // Hovering takes the focus over from a sibling; a move without a press
    // leaves the caret alone, and leaving the box ends a selection.
    box->MouseMove(150, 60);
    EXPECT_EQ(mRoot.mFocusedChild, box);
    EXPECT_EQ(box->mCaretIndex, 1);
    box->MouseDown(150, 60, 1);
    box->MouseMove(300, 60);
    EXPECT_FALSE(box->mSelecting);
    EXPECT_EQ(box->mCaretIndex, 2);

    // Hidden, a press does nothing.
    box->mVisible = false;
    box->MouseDown(100, 60, 1);
    EXPECT_FALSE(box->mSelecting);
    EXPECT_EQ(box->mCaretIndex, 2);
}

TEST_F(EditBoxTest, DrawsTextAndCaretEvenWhenHidden)
{
    sEditBox* box = Make("10");
    box->SetText("Ann");
    box->mVisible = false;
    testsupport::RecordingImage target(300, 200);
    Zest::Graphics g(&target);
    box->Draw(&g);
    // y: 50 + (12 + 30 - 2 - 1) / 2.
    EXPECT_EQ(mFont.mDrawn, std::vector<std::string>{"Ann@100,69 a255"});
    using testsupport::RecordingImage;
    EXPECT_EQ(target.mCalls, std::vector<std::string>{"FillRect 118,50,3,30" +
                                                      RecordingImage::Tail(Zest::Color(255, 0, 0), 0)});
}

} // namespace
