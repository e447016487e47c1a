/*
 * Gives widgets their default behaviour: state changes that mark the affected area for redrawing
 * and have the manager look at the mouse again, largely empty event handlers, and helpers for
 * drawing text and digits. SetVisible, SetDisabled and Resize return early when nothing changes,
 * so repeated calls cost no redraw. A mouse event given as a click code is split into button and
 * click count and passed on to the virtual form that takes both. Without a manager the state still
 * changes, but the focus, cursor and mouse steps are skipped.
 */
#include "core/widgets/Widget.h"

#include <algorithm>
#include <cstdlib>

#include "core/app/ZestAppBase.h"
#include "core/widgets/WidgetManager.h"
#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "platform/window/VirtualKeys.h"

namespace Zest {

Widget::Widget() = default;

Widget::~Widget()
{
    // By now the derived parts are destroyed, so the notifications sent during this removal reach
    // no override below Widget; a derived class that needs them must leave its parent in its own
    // destructor.
    if (mParent != nullptr)
        mParent->RemoveWidget(this);
}

void Widget::OrderInManagerChanged() {}

void Widget::SetVisible(bool visible)
{
    if (mVisible == visible)
        return;
    mVisible = visible;
    // Hiding uncovers whatever lies beneath, so it needs the full form, which marks the siblings
    // below as well.
    if (visible)
        MarkDirty();
    else
        MarkDirtyFull();
    if (mWidgetManager != nullptr)
        mWidgetManager->RehupMouse();
}

void Widget::SetColors(const int32_t colors[][4], int32_t count)
{
    mColors.clear();
    for (int32_t i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    MarkDirty();
}

void Widget::SetColors(const int32_t colors[][3], int32_t count)
{
    mColors.clear();
    for (int32_t i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], 255));
    MarkDirty();
}

void Widget::SetColor(int32_t index, const Color& color)
{
    if (index < 0)
        return;
    // The table grows on demand and fills the gap with black: setting index 4 in an empty table
    // makes five entries, of which 0 to 3 are black.
    if (static_cast<size_t>(index) >= mColors.size())
        mColors.resize(static_cast<size_t>(index) + 1, Color::Black);
    mColors[static_cast<size_t>(index)] = color;
    MarkDirty();
}

// The reference points into the table or at the caller's own default, so it holds only until the
// table is resized or that default goes away.
const Color& Widget::GetColor(int32_t index, const Color& defaultColor)
{
    if (index < 0 || static_cast<size_t>(index) >= mColors.size())
        return defaultColor;
    return mColors[static_cast<size_t>(index)];
}

const Color& Widget::GetColor(int32_t index)
{
    return GetColor(index, Color::Black);
}

void Widget::SetDisabled(bool disabled)
{
    if (mDisabled == disabled)
        return;
    mDisabled = disabled;
    if (disabled && mWidgetManager != nullptr)
        mWidgetManager->DisableWidget(this);
    MarkDirty();
    // The pointer may already rest on the widget with no new movement to report it, so the last
    // known position is handed in again.
    if (!disabled && mWidgetManager != nullptr &&
        Contains(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY))
        mWidgetManager->MousePosition(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
}

void Widget::ShowHandCursor(bool show)
{
    if (mWidgetManager != nullptr && mWidgetManager->mApp != nullptr)
        mWidgetManager->mApp->SetCursorKind(show ? CURSOR_HAND : CURSOR_ARROW);
}

void Widget::Resize(const Rect& rect)
{
    Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Widget::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (mX == x && mY == y && mWidth == width && mHeight == height)
        return;
    // The old area must be marked while the fields still describe it; once they are overwritten,
    // the siblings it overlapped can't be found.
    MarkDirtyFull();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();
    if (mWidgetManager != nullptr)
        mWidgetManager->RehupMouse();
}

void Widget::Move(int32_t x, int32_t y)
{
    // Runs through the virtual Resize, so an override that lays out its contents there, or moves
    // companions along, sees plain moves too.
    Resize(x, y, mWidth, mHeight);
}

bool Widget::WantsFocus()
{
    return mWantsFocus;
}

void Widget::DrawOverlay(Graphics* g, int32_t priority)
{
    (void)priority;
    DrawOverlay(g);
}

void Widget::DrawOverlay(Graphics* g)
{
    (void)g;
}

void Widget::GotFocus()
{
    mHasFocus = true;
}

void Widget::LostFocus()
{
    mHasFocus = false;
}

void Widget::KeyChar(int32_t character)
{
    (void)character;
}

void Widget::KeyDown(int32_t key)
{
    if (key != plat::VK_TAB_ || mWidgetManager == nullptr)
        return;
    // Tab follows mTabNext, and mTabPrev while Shift is held. An override of KeyDown that doesn't
    // call this one loses tab navigation.
    Widget* target = mWidgetManager->mKeyDown[plat::VK_SHIFT_] ? mTabPrev : mTabNext;
    if (target != nullptr)
        mWidgetManager->SetFocus(target);
}

void Widget::KeyUp(int32_t key)
{
    (void)key;
}

void Widget::MouseEnter() {}

void Widget::MouseLeave() {}

void Widget::MouseMove(int32_t x, int32_t y)
{
    (void)x;
    (void)y;
}

void Widget::MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    (void)x;
    (void)y;
    (void)button;
    (void)clickCount;
}

void Widget::MouseDown(int32_t x, int32_t y, int32_t clickCode)
{
    // Code 3 must be tested first, or it would pass as a left triple click. Code -2 becomes button
    // 1 with two clicks, code 2 button 0 with two clicks.
    if (clickCode == 3)
        MouseDown(x, y, 2, 1);
    else if (clickCode < 0)
        MouseDown(x, y, 1, -clickCode);
    else
        MouseDown(x, y, 0, clickCode);
}

void Widget::MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    (void)x;
    (void)y;
    (void)button;
    (void)clickCount;
}

void Widget::MouseUp(int32_t x, int32_t y, int32_t clickCode)
{
    // A release by click code reaches two handlers, the plain one first and then the one with
    // button and count; a class that overrides both gets both calls.
    MouseUp(x, y);
    if (clickCode == 3)
        MouseUp(x, y, 2, 1);
    else if (clickCode < 0)
        MouseUp(x, y, 1, -clickCode);
    else
        MouseUp(x, y, 0, clickCode);
}

void Widget::MouseUp(int32_t x, int32_t y)
{
    (void)x;
    (void)y;
}

void Widget::MouseDrag(int32_t x, int32_t y)
{
    (void)x;
    (void)y;
}

void Widget::MouseWheel(int32_t notches)
{
    (void)notches;
}

bool Widget::IsPointVisible(int32_t x, int32_t y)
{
    (void)x;
    (void)y;
    return true;
}

Rect Widget::DrawCenteredTextShadowed(Graphics* g, int32_t y, const std::string& text, const Color& textColor,
                                      const Color& shadowColor, const Point& shadowOffset)
{
    Font* font = g->GetFont();
    int32_t width = font != nullptr ? font->StringWidth(text) : 0;
    int32_t ascent = font != nullptr ? font->GetAscent() : 0;
    int32_t height = font != nullptr ? font->GetHeight() : 0;
    int32_t x = (mWidth - width) / 2;
    g->SetColor(shadowColor);
    g->DrawString(text, x + shadowOffset.mX, y + shadowOffset.mY);
    g->SetColor(textColor);
    g->DrawString(text, x, y);
    // The rect covers text and shadow together, with y as the baseline. For text 40 wide in a
    // widget 100 wide, ascent 12, height 16, y 50 and shadow offset (-2, 3), x is 30 and the
    // result is (28, 38, 42, 19).
    return Rect(x + std::min(shadowOffset.mX, 0), y + std::min(shadowOffset.mY, 0) - ascent,
                width + std::abs(shadowOffset.mX), height + std::abs(shadowOffset.mY));
}

Rect Widget::DrawCenteredText(Graphics* g, int32_t y, const std::string& text)
{
    Font* font = g->GetFont();
    int32_t width = font != nullptr ? font->StringWidth(text) : 0;
    int32_t ascent = font != nullptr ? font->GetAscent() : 0;
    int32_t height = font != nullptr ? font->GetHeight() : 0;
    int32_t x = (mWidth - width) / 2;
    g->DrawString(text, x, y);
    return Rect(x, y - ascent, width, height);
}

int32_t Widget::DrawEscapedText(Graphics* g, const std::string& text, int32_t x, int32_t y, int32_t width,
                                int32_t justification, bool draw, int32_t start, int32_t length)
{
    // Colour escapes are switched on for this call only; the caller's setting is put back
    // afterwards.
    bool escapes = g->mColorEscapes;
    g->mColorEscapes = true;
    int32_t result = g->DrawColoredString(text, x, y, width, justification, draw, start, length, -1);
    g->mColorEscapes = escapes;
    return result;
}

int32_t Widget::DrawWrappedText(Graphics* g, const Rect& rect, const std::string& text, int32_t lineSpacing,
                                int32_t justification)
{
    bool escapes = g->mColorEscapes;
    g->mColorEscapes = true;
    int32_t result = g->DrawWrappedString(rect, text, lineSpacing, justification);
    g->mColorEscapes = escapes;
    return result;
}

int32_t Widget::MeasureWrappedText(Graphics* g, int32_t width, const std::string& text, int32_t lineSpacing)
{
    return g->MeasureWrappedString(text, width, lineSpacing);
}

int32_t Widget::CountDigits(int32_t number)
{
    int32_t count = 1;
    // The power is 64-bit because for numbers from 1000000000 up it must reach 10000000000 to end
    // the loop. 305 passes 10 and 100 and gives 3; zero gives 1.
    for (int64_t power = 10; power <= number; power *= 10)
        ++count;
    return count;
}

void Widget::DrawDigitStrip(Graphics* g, int32_t number, int32_t x, int32_t y, Image* digits, int32_t spacing)
{
    if (digits == nullptr)
        return;
    const int32_t digitWidth = digits->GetWidth() / 10;
    const int32_t count = CountDigits(number);
    int32_t offset = 0;
    for (int32_t i = count - 1; i >= 0; --i) {
        int64_t power = 1;
        for (int32_t k = 0; k < i; ++k)
            power *= 10;
        // Digits come out from the left: 305 gives 305 / 100 % 10 = 3, then 30 % 10 = 0, then 5.
        int32_t digit = static_cast<int32_t>(number / power % 10);
        // A fresh copy for each digit keeps the clip regions from piling up. The strip is shifted
        // left until the wanted digit lies in the clipped cell: digit 3 at width 16 moves it by
        // 48.
        Graphics copy(*g);
        copy.ClipRect(x + offset, y, digitWidth, digits->GetHeight());
        copy.DrawImage(digits, x + offset - digitWidth * digit, y);
        offset += digitWidth + spacing;
    }
}

bool Widget::Contains(int32_t x, int32_t y)
{
    return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
}

Rect Widget::GetInsetRect()
{
    // The rect is in the parent's coordinates. FindWidgetAt tests the mouse against it, so insets
    // also shrink the area that takes clicks.
    return Rect(mX + mInsets.mLeft, mY + mInsets.mTop, mWidth - mInsets.mLeft - mInsets.mRight,
                mHeight - mInsets.mTop - mInsets.mBottom);
}

} // namespace Zest
