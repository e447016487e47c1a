#pragma once
// A visible, interactive node of the widget tree: visibility, enabled state,
// focus, pressed and hovered state, a colour table, insets and tab order,
// with the empty event operations concrete widgets override. Mouse
// coordinates handed to a widget are relative to its own top-left corner.
#include <cstdint>
#include <string>
#include <vector>

#include "core/widgets/WidgetContainer.h"
#include "media/Color.h"
#include "media/Rect.h"

namespace Zest {

class Image;

struct Insets {
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
};

class Widget : public WidgetContainer {
public:
    Widget();
    // Leaves its parent first, so no container or manager keeps a pointer
    // to it.
    ~Widget() override;

    virtual void OrderInManagerChanged();
    virtual void SetVisible(bool visible);
    // Tables of red, green, blue, alpha quadruples and of red, green, blue
    // triples (alpha 255). The array is emptied first and every entry goes
    // through SetColor, so overrides see every index.
    virtual void SetColors(const int32_t colors[][4], int32_t count);
    virtual void SetColors(const int32_t colors[][3], int32_t count);
    virtual void SetColor(int32_t index, const Color& color);
    virtual const Color& GetColor(int32_t index, const Color& defaultColor);
    virtual const Color& GetColor(int32_t index);
    virtual void SetDisabled(bool disabled);
    virtual void ShowHandCursor(bool show);
    virtual void Resize(const Rect& rect);
    virtual void Resize(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void Move(int32_t x, int32_t y);
    virtual bool WantsFocus();
    virtual void DrawOverlay(Graphics* g, int32_t priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(int32_t character);
    virtual void KeyDown(int32_t key);
    virtual void KeyUp(int32_t key);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int32_t x, int32_t y);
    // Buttons: 0 left, 1 right, 2 middle.
    virtual void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount);
    // Click codes: 1 left, 2 left double, -1 right, -2 right double, 3 middle.
    virtual void MouseDown(int32_t x, int32_t y, int32_t clickCode);
    virtual void MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount);
    virtual void MouseUp(int32_t x, int32_t y, int32_t clickCode);
    virtual void MouseUp(int32_t x, int32_t y);
    virtual void MouseDrag(int32_t x, int32_t y);
    virtual void MouseWheel(int32_t notches);
    // A widget with holes says false where the mouse goes through it.
    virtual bool IsPointVisible(int32_t x, int32_t y);
    virtual Rect DrawCenteredTextShadowed(Graphics* g, int32_t y, const std::string& text, const Color& textColor,
                                          const Color& shadowColor, const Point& shadowOffset);
    virtual Rect DrawCenteredText(Graphics* g, int32_t y, const std::string& text);
    virtual int32_t DrawEscapedText(Graphics* g, const std::string& text, int32_t x, int32_t y, int32_t width,
                                    int32_t justification, bool draw, int32_t start, int32_t length);
    virtual int32_t DrawWrappedText(Graphics* g, const Rect& rect, const std::string& text, int32_t lineSpacing,
                                    int32_t justification);
    virtual int32_t MeasureWrappedText(Graphics* g, int32_t width, const std::string& text, int32_t lineSpacing);
    virtual int32_t CountDigits(int32_t number);
    // The image holds the digits 0 to 9 side by side.
    virtual void DrawDigitStrip(Graphics* g, int32_t number, int32_t x, int32_t y, Image* digits, int32_t spacing);
    // The point in the parent's coordinates; right and bottom edges exclusive.
    virtual bool Contains(int32_t x, int32_t y);
    virtual Rect GetInsetRect();

    bool mVisible = true;
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    bool mPartlyTransparent = false;  // never hides the siblings below it
    std::vector<Color> mColors;
    Insets mInsets;
    bool mHandCursor = false;
    bool mWantsFocus = false;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;
};

} // namespace Zest
