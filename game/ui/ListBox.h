#pragma once
// The list box of a layout item (type 6, subtype 1): a scrolling column of
// one-line text items with an item under the mouse and a selected item. A
// press on an item selects it and tells the owner through
// sListener::OnSelect. The box reads all its properties itself.
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/Object.h"
#include "media/Color.h"

namespace Zest {
class Font;
}

class sListBox : public sUnkn, public sListener {
public:
    sListBox() = default;
    ~sListBox() override = default;

    void OnLoaded() override;
    void Draw(Zest::Graphics* g) override;
    void MouseMove(int x, int y) override;
    bool MouseDown(int x, int y, int clickCount) override;
    // One notch scrolls one pixel; positive notches scroll up.
    void MouseWheel(int x, int y, int delta) override;

    // An empty text is ignored; a new item becomes selected and visible.
    virtual void AddItem(std::string text);
    // Selects the last remaining item afterwards.
    virtual void RemoveItem(int index);
    virtual void RemoveItemByName(std::string text);
    // Each scrolls by the given pixels while the first (last) row still
    // sticks out above (below) the box; they return that overhang.
    virtual int ScrollUp(int pixels);
    virtual int ScrollDown(int pixels);
    // Out-of-range indices change nothing; no event is sent.
    virtual void Select(int index);
    virtual void SelectByName(std::string text);
    virtual std::string GetSelectedText();
    virtual void HoverAt(int y);
    // Scrolls the row fully into the box; returns how far it stuck out.
    virtual int EnsureVisible(int index);
    // Negative: how far the row begins above the box; positive: how far it
    // ends below; 0 when it lies inside.
    virtual int RowOffset(int index);
    virtual int FindItem(std::string text);
    // Keeps the scroll position; returns -1.
    virtual int Clear();

    Zest::Color mNormalColor = Zest::Color(0, 0, 0, 255);
    Zest::Color mHoverColor = Zest::Color(0, 0, 0, 255);
    Zest::Color mSelectedColor = Zest::Color(0, 0, 0, 255);
    Zest::Font* mFont = nullptr;
    std::vector<std::string> mItems;
    int32_t mSelected = -1;
    int32_t mHover = -1;
    int32_t mLineHeight = 0;
    // Added to every row's y: 0, or negative once scrolled down.
    int32_t mScroll = 0;

private:
    int32_t Count() const { return static_cast<int32_t>(mItems.size()); }
    void DrawRow(Zest::Graphics* g, int32_t index, bool outline);
};

// A dialog's fade reaches all three item colours.
void SetLytListBoxFadeAlpha(sObject* object, int32_t alpha);
