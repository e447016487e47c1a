#pragma once
// The push button of a layout item (type 5): an image cut into state cels
// and a label. A click is a press and a release without leaving the button
// in between; the owner hears of it through sListener::OnClick.
#include <cstdint>
#include <string>

#include "game/ui/Object.h"
#include "media/Color.h"
#include "media/Rect.h"

namespace Zest {
class Font;
class Image;
} // namespace Zest

// A marker base shared by the clickable objects; it has no operations.
class sButton {};

class sObjButton : public sButton, public sObject {
public:
    enum State : int32_t { kDisabled = 0, kNormal = 1, kOver = 2, kPressed = 3 };

    sObjButton() = default;
    ~sObjButton() override = default;

    // Resolves the label's font name through the game's resource table.
    void OnLoaded() override;
    // Also cuts the image into the state rectangles and fixes the hit
    // rectangle: the screen sets the listener once, after the image is known.
    void SetListener(sListener* listener) override;
    void Draw(Zest::Graphics* g) override;
    void MouseMove(int x, int y) override;
    bool MouseDown(int x, int y, int clickCount) override;
    bool MouseUp(int x, int y, int clickCount) override;
    void MouseDrag(int x, int y) override;

    virtual void SetFont(Zest::Font* font) { mFont = font; }
    virtual void Click();

    Zest::Image* mImage = nullptr;
    std::string mLabel;
    std::string mFontName;
    int32_t mLabelOffsetX = 0;
    int32_t mLabelOffsetY = 0;
    Zest::Color mLabelColor = Zest::Color(0, 0, 0, 255);
    Zest::Font* mFont = nullptr;
    // Source rectangles of the image, indexed by state.
    Zest::Rect mStateRects[4];
    Zest::Rect mHitRect;
    int32_t mState = kNormal;

protected:
    // Hovering moves the parent's focus here: the focused sibling is asked to
    // hand over; a parent without a focused child gives it straight away.
    // False without a parent or when the sibling refuses.
    bool TakeFocusOnHover();
    bool HitTest(int x, int y) const;
};

// The layout file's keys for buttons and check boxes: rectangle, label text,
// image, label offset, label font name and label colour.
void ApplyLytButtonProperties(sObject* object);
// The button's "_keyImg" image, which releasing its vector gives back.
Zest::Image** LytButtonImageSlot(sObject* object);
// A dialog's fade reaches the label's colour.
void SetLytButtonFadeAlpha(sObject* object, int32_t alpha);
