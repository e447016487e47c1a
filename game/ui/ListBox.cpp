/*
 * Lays text rows out from one scroll offset, mScroll, which drawing, hit testing and scrolling
 * share, so a row is drawn where the mouse finds it. Mouse movement sets mHover, and a press turns
 * that row into the selection and reports it to the listener. Adding, removing and selecting items
 * all end in Select, which scrolls the row into view but sends no event. OnLoaded has to supply a
 * font first, since its height is the row height.
 */
#include "game/ui/ListBox.h"

#include <cstdint>

#include "game/ui/LytValue.h"
#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "world/ResourceIds.h"

namespace {

// Rectangles come from the layout file and may sit at the ends of the int
// range; sums are taken in 64 bits and brought back into it.
int32_t ClampToInt(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

} // namespace

// The cast is unchecked, so the object must be an sListBox. Red, green and blue stay as loaded.
void SetLytListBoxFadeAlpha(sObject* object, int32_t alpha)
{
    auto* box = static_cast<sListBox*>(object);
    box->mNormalColor.mAlpha = alpha;
    box->mHoverColor.mAlpha = alpha;
    box->mSelectedColor.mAlpha = alpha;
}

void sListBox::OnLoaded()
{
    // These defaults have alpha 0; a colour property or a later fade replaces it.
    mNormalColor = Zest::Color(255, 255, 255, 0);
    mHoverColor = Zest::Color(255, 0, 0, 0);
    mSelectedColor = Zest::Color(0, 255, 0, 0);
    for (const auto& [key, value] : mProperties) {
        if (key == "_intX") {
            mX = LytParseInt(value);
        } else if (key == "_intY") {
            mY = LytParseInt(value);
        } else if (key == "_intWidth") {
            mWidth = LytParseInt(value);
        } else if (key == "_intHeight") {
            mHeight = LytParseInt(value);
        } else if (key == "_colorItem") {
            mNormalColor = LytParseColor(value);
        } else if (key == "_colorItemSel") {
            mHoverColor = LytParseColor(value);
        } else if (key == "_colorItemPres") {
            mSelectedColor = LytParseColor(value);
        } else if (key == "_strFontName") {
            // An unknown font ends the reading: what follows stays unread.
            const ResourceId id = ResourceIdByName(value.c_str());
            // mFont is then still null unless an earlier font key set it, and Draw shows nothing
            // without a font.
            if (id == RESOURCE_ID_COUNT)
                return;
            mFont = ResourceFont(id);
            mLineHeight = mFont != nullptr ? mFont->GetHeight() : 0;
        }
    }
}

// Needs a valid index, and the clip, font and colour already set by Draw. With mY 100, mScroll -10
// and rows of 20, row 2 starts at 100 - 10 + 40 = 130.
void sListBox::DrawRow(Zest::Graphics* g, int32_t index, bool outline)
{
    const int32_t rowY = ClampToInt(int64_t{mY} + mScroll + int64_t{index} * mLineHeight);
    g->DrawWrappedString(Zest::Rect(mX, rowY, mWidth, mLineHeight), mItems[static_cast<size_t>(index)], mLineHeight,
                         0);
    if (outline)
        g->DrawRect(mX, rowY, mWidth - 2, mLineHeight - 2);
}

void sListBox::Draw(Zest::Graphics* g)
{
    if (!mVisible || mFont == nullptr)
        return;
    // Rows outside the box are still drawn below; this clip is what hides them.
    g->ClipRect(mX, mY, mWidth, mHeight);
    g->SetFont(mFont);
    g->SetColor(mNormalColor);
    for (int32_t i = 0; i < Count(); ++i)
        DrawRow(g, i, false);
    // The selected and hovered rows are drawn again over their normal text. A row that is both
    // keeps the selected colour.
    if (mSelected >= 0 && mSelected < Count()) {
        g->SetColor(mSelectedColor);
        DrawRow(g, mSelected, true);
    }
    if (mHover >= 0 && mHover < Count() && mHover != mSelected) {
        g->SetColor(mHoverColor);
        DrawRow(g, mHover, true);
    }
    g->ClearClipRect();
}

void sListBox::MouseMove(int x, int y)
{
    if (!mVisible || !HitTestRect(Zest::Rect(mX, mY, mWidth, mHeight), x, y)) {
        // MouseDown goes by mHover alone, so clearing it keeps a press outside from selecting.
        mHover = -1;
        return;
    }
    HoverAt(y);
    if (mParent != nullptr && mParent->mFocusedChild != nullptr)
        mParent->mFocusedChild->FocusIfSibling(this);
}

bool sListBox::MouseDown(int /*x*/, int /*y*/, int /*clickCount*/)
{
    // Any button selects.
    if (mHover < 0)
        return false;
    Select(mHover);
    // Told after Select, so the listener gets the new item's text.
    if (mSelected >= 0 && mListener != nullptr)
        mListener->OnSelect(mName, GetSelectedText());
    return true;
}

void sListBox::MouseWheel(int /*x*/, int /*y*/, int delta)
{
    // Negating INT32_MIN would overflow, so that delta becomes INT32_MAX.
    if (delta > 0)
        ScrollUp(delta);
    else if (delta < 0)
        ScrollDown(delta == INT32_MIN ? INT32_MAX : -delta);
}

void sListBox::AddItem(std::string text)
{
    if (text.empty())
        return;
    mItems.push_back(std::move(text));
    Select(Count() - 1);
}

void sListBox::RemoveItem(int index)
{
    if (index < 0 || index >= Count())
        return;
    mItems.erase(mItems.begin() + index);
    if (!mItems.empty()) {
        Select(Count() - 1);
    } else {
        mSelected = -1;
        mHover = -1;
    }
}

void sListBox::RemoveItemByName(std::string text)
{
    // Only the first match goes; with no match FindItem gives -1, which RemoveItem ignores.
    RemoveItem(FindItem(text));
}

int sListBox::RowOffset(int index)
{
    // With mScroll 0, rows of 20 and a box 50 high, row 2 spans 40 to 60 and gives 10;
    // EnsureVisible then sets mScroll to -10 and the row ends at 50.
    const int64_t top = int64_t{mScroll} + int64_t{index} * mLineHeight;
    if (top < 0)
        return ClampToInt(top);
    if (top + mLineHeight > mHeight)
        return ClampToInt(top + mLineHeight - mHeight);
    return 0;
}

int sListBox::EnsureVisible(int index)
{
    const int d = RowOffset(index);
    if (d != 0)
        mScroll = ClampToInt(int64_t{mScroll} - d);
    return d;
}

int sListBox::ScrollUp(int pixels)
{
    if (mItems.empty())
        return 0;
    // The overhang is measured before the move: at mScroll -3, one pixel up returns -3 and leaves
    // -2.
    const int r = RowOffset(0);
    if (r < 0)
        mScroll = ClampToInt(int64_t{mScroll} + pixels);
    return r;
}

int sListBox::ScrollDown(int pixels)
{
    if (mItems.empty())
        return 0;
    const int r = RowOffset(Count() - 1);
    if (r > 0)
        mScroll = ClampToInt(int64_t{mScroll} - pixels);
    return r;
}

void sListBox::Select(int index)
{
    // Also catches the -1 of a failed FindItem, leaving the old selection in place.
    if (index < 0 || index >= Count())
        return;
    mSelected = index;
    EnsureVisible(index);
}

void sListBox::SelectByName(std::string text)
{
    Select(FindItem(text));
}

std::string sListBox::GetSelectedText()
{
    if (mSelected < 0 || mSelected >= Count())
        return std::string();
    return mItems[static_cast<size_t>(mSelected)];
}

void sListBox::HoverAt(int y)
{
    // Without a font the rows have no height and nothing is under the mouse.
    if (mLineHeight <= 0) {
        mHover = -1;
        return;
    }
    // With mY 100, mScroll -10 and rows of 20, y 125 gives 35 / 20, row 1.
    const int64_t row = (int64_t{y} - mScroll - mY) / mLineHeight;
    mHover = row >= 0 && row < Count() ? static_cast<int32_t>(row) : -1;
}

int sListBox::FindItem(std::string text)
{
    for (int32_t i = 0; i < Count(); ++i) {
        if (mItems[static_cast<size_t>(i)] == text)
            return i;
    }
    return -1;
}

int sListBox::Clear()
{
    mItems.clear();
    mSelected = -1;
    mHover = -1;
    return -1;
}
