#include "game/ui/ListBox.h"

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
using Items = std::vector<std::string>;

class ListBoxTest : public widgetkit::WidgetTest {
protected:
    // A box over (10, 20, 120, 100) in the test font (rows of 20 pixels).
    sListBox* Make(std::vector<std::pair<std::string, std::string>> extra = {})
    {
        auto box = std::make_unique<sListBox>();
        box->mName = "listPlayers";
        box->mProperties = {{"_intX", "10"}, {"_intY", "20"}, {"_intWidth", "120"}, {"_intHeight", "100"},
                            {"_strFontName", "FONT_GENERAL"}};
        box->mProperties.insert(box->mProperties.end(), extra.begin(), extra.end());
        box->OnLoaded();
        return Adopt(std::move(box));
    }
};

TEST_F(ListBoxTest, LoadingReadsItsOwnKeysAndStopsAtAnUnknownFont)
{
    sListBox* box = Make({{"_colorItemSel", "255"}});
    EXPECT_EQ(box->mX, 10);
    EXPECT_EQ(box->mHeight, 100);
    EXPECT_EQ(box->mFont, &mFont);
    EXPECT_EQ(box->mLineHeight, 20);
    EXPECT_EQ(box->mNormalColor, Zest::Color(255, 255, 255, 0));
    EXPECT_EQ(box->mHoverColor, Zest::Color(255, 0, 0, 255));
    EXPECT_EQ(box->mSelectedColor, Zest::Color(0, 255, 0, 0));

    sListBox unknown;
    unknown.mProperties = {{"_intX", "5"}, {"_strFontName", "FONT_NOPE"}, {"_intY", "7"}};
    unknown.OnLoaded();
    EXPECT_EQ(unknown.mX, 5);
    EXPECT_EQ(unknown.mY, 0);  // after the unknown font: not read
    EXPECT_EQ(unknown.mFont, nullptr);
    EXPECT_EQ(unknown.mLineHeight, 0);
    // Rows without height: nothing is ever under the mouse.
    unknown.mItems = {"a"};
    unknown.HoverAt(5);
    EXPECT_EQ(unknown.mHover, -1);
}

TEST_F(ListBoxTest, AddingSelectsTheNewItemAndRemovingSelectsTheLast)
{
    sListBox* box = Make();
    box->AddItem("");
    EXPECT_TRUE(box->mItems.empty());
    for (const char* name : {"Ann", "Bob", "Cy"})
        box->AddItem(name);
    EXPECT_EQ(box->mSelected, 2);
    EXPECT_EQ(box->GetSelectedText(), "Cy");
    EXPECT_EQ(box->FindItem("Bob"), 1);
    EXPECT_EQ(box->FindItem("bob"), -1);

    box->RemoveItem(0);
    EXPECT_EQ(box->mItems, (Items{"Bob", "Cy"}));
    EXPECT_EQ(box->mSelected, 1);
    box->SelectByName("Bob");
    EXPECT_EQ(box->mSelected, 0);
    box->SelectByName("Nobody");  // changes nothing
    box->Select(5);
    EXPECT_EQ(box->mSelected, 0);
    box->RemoveItem(-1);
    box->RemoveItem(2);
    box->RemoveItemByName("Nobody");
    EXPECT_EQ(box->mItems.size(), 2u);

    box->mHover = 1;
    box->RemoveItemByName("Cy");
    box->RemoveItemByName("Bob");
    EXPECT_TRUE(box->mItems.empty());
    EXPECT_EQ(box->mSelected, -1);
    EXPECT_EQ(box->mHover, -1);
    EXPECT_EQ(box->GetSelectedText(), "");
    EXPECT_TRUE(mLog.Take().empty());  // none of this is an event
}

TEST_F(ListBoxTest, SelectingScrollsTheRowIntoTheBox)
{
    sListBox* box = Make();
    for (int i = 0; i < 10; ++i)
        box->mItems.push_back("p" + std::to_string(i));
    EXPECT_EQ(box->RowOffset(4), 0);
    EXPECT_EQ(box->RowOffset(5), 20);  // ends 20 below the bottom
    box->Select(7);
    EXPECT_EQ(box->mScroll, -60);  // row 7 now ends at the bottom
    EXPECT_EQ(box->RowOffset(7), 0);
    EXPECT_EQ(box->RowOffset(0), -60);
    box->Select(0);
    EXPECT_EQ(box->mScroll, 0);
    EXPECT_EQ(box->EnsureVisible(3), 0);

    box->Clear();
    EXPECT_EQ(box->mSelected, -1);
    box->mScroll = -10;
    EXPECT_EQ(box->Clear(), -1);
    EXPECT_EQ(box->mScroll, -10);  // the scroll stays
}

TEST_F(ListBoxTest, ScrollingStepsWhileAnEndRowSticksOut)
{
    sListBox* box = Make();
    EXPECT_EQ(box->ScrollUp(32), 0);  // no items
    EXPECT_EQ(box->ScrollDown(32), 0);
    for (int i = 0; i < 10; ++i)
        box->mItems.push_back("p" + std::to_string(i));

    // The first row 10 pixels above the top: one step overshoots to 22 below.
    box->mScroll = -10;
    EXPECT_EQ(box->ScrollUp(32), -10);
    EXPECT_EQ(box->mScroll, 22);
    EXPECT_EQ(box->ScrollUp(32), 0);
    EXPECT_EQ(box->mScroll, 22);

    box->mScroll = 0;
    EXPECT_EQ(box->ScrollDown(32), 100);  // the last row ends 100 below
    EXPECT_EQ(box->mScroll, -32);
    for (int i = 0; i < 3; ++i)
        box->ScrollDown(32);
    EXPECT_EQ(box->mScroll, -128);
    EXPECT_EQ(box->ScrollDown(32), 0);  // inside now: stays
    EXPECT_EQ(box->mScroll, -128);

    // The wheel: one pixel per notch, up for positive notches.
    box->MouseWheel(0, 0, 3);
    EXPECT_EQ(box->mScroll, -125);
    box->MouseWheel(0, 0, -5);
    EXPECT_EQ(box->mScroll, -125);  // the last row is inside
    box->mScroll = 0;
    box->MouseWheel(0, 0, -5);
    EXPECT_EQ(box->mScroll, -5);
    box->MouseWheel(0, 0, 0);
    EXPECT_EQ(box->mScroll, -5);
}

TEST_F(ListBoxTest, TheMouseHoversAndAnyButtonSelects)
{
    sListBox* box = Make();
    for (const char* name : {"Ann", "Bob", "Cy"})
        box->AddItem(name);
    box->MouseMove(50, 45);  // (45 - 20) / 20: row 1
    EXPECT_EQ(box->mHover, 1);
    EXPECT_EQ(mRoot.mFocusedChild, nullptr);  // nobody held the focus
    EXPECT_TRUE(box->MouseDown(50, 45, -1));
    EXPECT_EQ(box->mSelected, 1);
    EXPECT_EQ(mLog.Take(), Events{"select listPlayers Bob"});

    // Empty space below the last row: nothing under the mouse, not taken.
    box->MouseMove(50, 100);
    EXPECT_EQ(box->mHover, -1);
    EXPECT_FALSE(box->MouseDown(50, 100, 1));
    EXPECT_EQ(box->mSelected, 1);
    // Outside the box, or hidden, nothing is hovered.
    box->MouseMove(50, 30);
    box->MouseMove(131, 30);
    EXPECT_EQ(box->mHover, -1);
    box->MouseMove(50, 30);
    box->mVisible = false;
    box->MouseMove(50, 30);
    EXPECT_EQ(box->mHover, -1);
    box->mVisible = true;

    // Rows follow the scroll.
    box->mScroll = -10;
    box->MouseMove(50, 51);  // (51 + 10 - 20) / 20: row 2
    EXPECT_EQ(box->mHover, 2);
    EXPECT_TRUE(mLog.Take().empty());

    // A focused sibling hands its focus over.
    auto button = std::make_unique<sObjButton>();
    sObjButton* other = Adopt(std::move(button));
    mRoot.mFocusedChild = other;
    box->MouseMove(50, 51);
    EXPECT_EQ(mRoot.mFocusedChild, box);
}

TEST_F(ListBoxTest, DrawsEveryRowThenTheSelectedAndHoveredOnesOutlined)
{
    sListBox* box = Make({{"_colorItem", "16777215"}, {"_colorItemSel", "255"}, {"_colorItemPres", "65280"}});
    for (const char* name : {"Ann", "Bob", "Cy"})
        box->AddItem(name);
    box->Select(0);
    box->mHover = 2;
    testsupport::RecordingImage target(300, 200);
    Zest::Graphics g(&target);
    g.ClipRect(0, 0, 200, 150);
    box->Draw(&g);

    std::vector<std::string> texts;
    for (const std::string& drawn : mFont.mDrawn)
        texts.push_back(drawn.substr(0, drawn.find('@')));
    EXPECT_EQ(texts, (Items{"Ann", "Bob", "Cy", "Ann", "Cy"}));
    using testsupport::RecordingImage;
    EXPECT_EQ(target.mCalls, (Items{"DrawRect 10,20,118,18" + RecordingImage::Tail(Zest::Color(0, 255, 0), Zest::DRAWMODE_NORMAL),
                                "DrawRect 10,60,118,18" + RecordingImage::Tail(Zest::Color(255, 0, 0), Zest::DRAWMODE_NORMAL)}));
    // The clip afterwards is the whole destination, not the one before.
    EXPECT_EQ(g.mClipRect, Zest::Rect(0, 0, 300, 200));

    // The hovered row is the selected one: no second outline.
    box->mHover = 0;
    target.mCalls.clear();
    box->Draw(&g);
    EXPECT_EQ(target.mCalls.size(), 1u);

    // Without a font, or hidden, nothing is drawn.
    box->mVisible = false;
    target.mCalls.clear();
    mFont.mDrawn.clear();
    box->Draw(&g);
    EXPECT_TRUE(target.mCalls.empty());
    EXPECT_TRUE(mFont.mDrawn.empty());
}

} // namespace
