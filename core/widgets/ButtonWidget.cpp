/*
 * Draws a push button and passes its mouse events to a listener. The mouse handlers and Update
 * change the strength of the over face and mark the widget dirty; Draw then chooses what to show
 * from that strength and from the down, over and disabled flags. The down and over flags are only
 * read here. A button with neither a normal nor a down image is drawn as a bevelled box, whatever
 * other faces it has. The listener may be null, so each call to it is guarded.
 */
#include "core/widgets/ButtonWidget.h"

#include "core/widgets/WidgetFonts.h"
#include "core/widgets/WidgetManager.h"
#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"

namespace Zest {

ButtonWidget::ButtonWidget(int32_t id, ButtonListener* listener) : mId(id), mButtonListener(listener)
{
    mSeeThrough = true;
    // In ButtonColor order. Both label colours start black, so hovering an idle button without an
    // over face causes no repaint until one of them is changed.
    mColors = {Color(0, 0, 0), Color(0, 0, 0), Color(0, 0, 0), Color(255, 255, 255), Color(132, 132, 132),
               Color(212, 212, 212)};
}

ButtonWidget::~ButtonWidget()
{
    delete mFont;
}

bool ButtonWidget::HaveButtonImage(Image* image, const Rect& rect) const
{
    return image != nullptr || rect.mWidth != 0;
}

bool ButtonWidget::IsButtonDown()
{
    // Dragging the mouse off a held button makes it look released, though mIsDown stays set.
    return mIsDown && mIsOver && !mDisabled;
}

void ButtonWidget::SetFont(Font* font)
{
    // Null drops the font; the next Draw then makes the default one if there is a label.
    delete mFont;
    mFont = font != nullptr ? font->Duplicate() : nullptr;
}

void ButtonWidget::EnsureFont(int32_t pointSize, int32_t charSet)
{
    // A font already set is kept, whatever size is asked for here.
    if (mFont == nullptr && !mLabel.empty())
        mFont = CreateSystemFont("Arial Unicode MS", pointSize, charSet);
}

void ButtonWidget::DrawButtonImage(Graphics* g, Image* image, const Rect& rect, int32_t x, int32_t y)
{
    if (rect.mWidth != 0)
        g->DrawImage(image, x, y, rect);
    else
        g->DrawImage(image, x, y);
}

void ButtonWidget::DrawFace(Graphics* g, Image* image, const Rect& rect, int32_t x, int32_t y)
{
    // A face given only by a rect has no image to cut it from here.
    if (image != nullptr)
        DrawButtonImage(g, image, rect, x, y);
}

void ButtonWidget::DrawFaceBlended(Graphics* g, Image* image, const Rect& rect, double alpha)
{
    if (image == nullptr)
        return;
    // The strength travels as the alpha of a white tint, which leaves the image's own colours
    // alone: 0.5 gives alpha 127. Tint flag and colour are put back because Draw goes on using the
    // same Graphics.
    bool tint = g->GetTintImages();
    Color color = g->GetColor();
    g->SetTintImages(true);
    g->SetColor(Color(255, 255, 255, static_cast<int32_t>(alpha * 255)));
    DrawButtonImage(g, image, rect, 0, 0);
    g->SetColor(color);
    g->SetTintImages(tint);
}

void ButtonWidget::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    EnsureFont(10, ANSI_CHARSET);
    // An inverted button looks pressed while it is up and raised while it is held.
    const bool pressed = IsButtonDown() != mInverted;

    int32_t labelX = 0;
    int32_t labelY = 0;
    if (mFont != nullptr) {
        int32_t labelWidth = mFont->StringWidth(mLabel);
        if (mLabelJustify == BUTTON_LABEL_CENTER)
            labelX = (mWidth - labelWidth) / 2;
        else if (mLabelJustify == BUTTON_LABEL_RIGHT)
            labelX = mWidth - labelWidth;
        // Centres the label by its ascent, less a sixth of it. With ascent 12 and height 30 this
        // is (12 + 30 - 2 - 1) / 2 = 19.
        int32_t ascent = mFont->GetAscent();
        labelY = (ascent + mHeight - ascent / 6 - 1) / 2;
    }
    g->SetFont(mFont);

    const int32_t w = mWidth;
    const int32_t h = mHeight;
    if (mButtonImage == nullptr && mDownImage == nullptr) {
        if (!mFrameNoDraw) {
            g->SetColor(GetColor(COLOR_BKG));
            g->FillRect(0, 0, w, h);
        }
        // Swapping the two outline colours is what makes the box look sunken.
        const int32_t topLeft = pressed ? COLOR_DARK_OUTLINE : COLOR_LIGHT_OUTLINE;
        const int32_t bottomRight = pressed ? COLOR_LIGHT_OUTLINE : COLOR_DARK_OUTLINE;
        if (!mFrameNoDraw) {
            g->SetColor(GetColor(topLeft));
            // These two strips stop one pixel short, leaving the top right and bottom left corners
            // to the other colour.
            g->FillRect(0, 0, w - 1, 1);
            g->FillRect(0, 0, 1, h - 1);
            g->SetColor(GetColor(bottomRight));
            g->FillRect(0, h - 1, w, 1);
            g->FillRect(w - 1, 0, 1, h);
            // The medium line lies just inside the dark edges, so it changes sides with them.
            g->SetColor(GetColor(COLOR_MEDIUM_OUTLINE));
            if (pressed) {
                g->FillRect(1, 1, w - 3, 1);
                g->FillRect(1, 1, 1, h - 3);
            } else {
                g->FillRect(1, h - 2, w - 2, 1);
                g->FillRect(w - 2, 1, 1, h - 2);
            }
        }
        const int32_t shift = pressed ? 1 : 0;
        g->SetColor(GetColor(mIsOver ? COLOR_LABEL_OVER : COLOR_LABEL));
        g->DrawString(mLabel, labelX + mLabelOffsetX + shift, labelY + mLabelOffsetY + shift);
        return;
    }

    if (mColorizeImages) {
        g->SetTintImages(true);
        g->SetColor(mOverColor);
    }
    // Without a down image the over or normal face is drawn one pixel down and right, so the press
    // still shows. The last case has an image, since the box branch has already taken buttons with
    // neither.
    if (pressed) {
        if (mDownImage != nullptr)
            DrawFace(g, mDownImage, mDownRect, 0, 0);
        else if (mOverImage != nullptr)
            DrawFace(g, mOverImage, mOverRect, 1, 1);
        else
            DrawFace(g, mButtonImage, mNormalRect, 1, 1);
        g->SetColor(GetColor(COLOR_LABEL_OVER));
        g->DrawString(mLabel, labelX + mLabelOffsetX + 1, labelY + mLabelOffsetY + 1);
    } else {
        // The first match wins. A disabled button without a disabled face falls through and is
        // drawn like an enabled one.
        if (mDisabled && HaveButtonImage(mDisabledImage, mDisabledRect)) {
            DrawFace(g, mDisabledImage, mDisabledRect, 0, 0);
        } else if (mOverAlpha > 0 && HaveButtonImage(mOverImage, mOverRect)) {
            // A half-faded over face needs the normal one beneath it; at full strength it is drawn
            // alone.
            if (mOverAlpha < 1 && HaveButtonImage(mButtonImage, mNormalRect))
                DrawFace(g, mButtonImage, mNormalRect, 0, 0);
            DrawFaceBlended(g, mOverImage, mOverRect, mOverAlpha);
        } else if ((mIsOver || mIsDown) && HaveButtonImage(mOverImage, mOverRect)) {
            DrawFace(g, mOverImage, mOverRect, 0, 0);
        } else if (HaveButtonImage(mButtonImage, mNormalRect)) {
            DrawFace(g, mButtonImage, mNormalRect, 0, 0);
        }
        g->SetColor(GetColor(mIsOver ? COLOR_LABEL_OVER : COLOR_LABEL));
        g->DrawString(mLabel, labelX + mLabelOffsetX, labelY + mLabelOffsetY);
    }
    if (mColorizeImages)
        g->SetTintImages(false);
}

void ButtonWidget::SetDisabled(bool disabled)
{
    Widget::SetDisabled(disabled);
    if (HaveButtonImage(mDisabledImage, mDisabledRect))
        MarkDirty();
}

void ButtonWidget::MouseEnter()
{
    // With no fade-in, strength left over from a fade-out is cleared; otherwise Draw would keep
    // blending at that value instead of showing the full over face.
    if (mOverAlphaFadeInSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    if (mIsDown || HaveButtonImage(mOverImage, mOverRect) || GetColor(COLOR_LABEL) != GetColor(COLOR_LABEL_OVER))
        MarkDirty();
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseEnter(mId);
}

void ButtonWidget::MouseLeave()
{
    // With no fade-out the strength drops at once. With one, a strength still at 0 (no fade-in
    // raised it) has to be lifted first, or Update would have nothing to lower.
    if (mOverAlphaSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    else if (mOverAlphaSpeed > 0 && mOverAlpha == 0)
        mOverAlpha = 1;  // the fade-out starts from full
    if (mIsDown || HaveButtonImage(mOverImage, mOverRect) || GetColor(COLOR_LABEL) != GetColor(COLOR_LABEL_OVER))
        MarkDirty();
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseLeave(mId);
}

void ButtonWidget::MouseMove(int32_t x, int32_t y)
{
    if (mButtonListener != nullptr)
        mButtonListener->ButtonMouseMove(mId, x, y);
}

void ButtonWidget::MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    (void)x;
    (void)y;
    (void)button;
    if (mButtonListener != nullptr)
        mButtonListener->ButtonPress(mId, clickCount);
    MarkDirty();
}

void ButtonWidget::MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    (void)x;
    (void)y;
    (void)button;
    (void)clickCount;
    // A click counts only when released over the button while the window is
    // the active one.
    if (mIsOver && mWidgetManager != nullptr && mWidgetManager->mHasFocus && mButtonListener != nullptr)
        mButtonListener->ButtonDepress(mId);
    MarkDirty();
}

void ButtonWidget::Update()
{
    Widget::Update();
    // Repeats on each update while held, and pauses while the mouse is off the button.
    if (mIsDown && mIsOver && mButtonListener != nullptr)
        mButtonListener->ButtonDownTick(mId);

    // A speed of 0.25 takes the strength from 1 to 0 in four updates. A button held with the mouse
    // off it meets neither branch, so its strength stays put until the release.
    if (!mIsDown && !mIsOver && mOverAlpha > 0) {
        if (mOverAlphaSpeed > 0) {
            mOverAlpha -= mOverAlphaSpeed;
            if (mOverAlpha < 0)
                mOverAlpha = 0;
        } else {
            mOverAlpha = 0;
        }
        MarkDirty();
    } else if (mIsOver && mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1) {
        mOverAlpha += mOverAlphaFadeInSpeed;
        if (mOverAlpha > 1)
            mOverAlpha = 1;
        MarkDirty();
    }
}

} // namespace Zest
