/*
 * Paints a dialog's button either from an image stretched as nine slices with the label centred on
 * top, or through ButtonWidget when no image is set. A normal face rect with a width marks the
 * image as a sheet with a face per state; otherwise the whole image serves every state.
 */
#include "core/widgets/DialogButton.h"

#include "core/widgets/WidgetFonts.h"
#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"

namespace Zest {

DialogButton::DialogButton(int32_t id, ButtonListener* listener) : ButtonWidget(id, listener)
{
    mHandCursor = true;
    mColors = {Color(255, 255, 255), Color(255, 255, 255), Color(0, 0, 0), Color(255, 255, 255),
               Color(132, 132, 132), Color(212, 212, 212)};
}

DialogButton::~DialogButton() = default;

void DialogButton::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    if (mComponentImage == nullptr) {
        ButtonWidget::Draw(g);
        return;
    }
    EnsureFont(12, DEFAULT_CHARSET);
    const bool pressed = IsButtonDown();
    const Rect whole(0, 0, mWidth, mHeight);

    bool shifted = false;
    if (mNormalRect.mWidth != 0) {
        // A disabled button without a usable disabled face falls through to the pressed, hovered
        // or normal face.
        if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0) {
            g->DrawImageNineSlice(mComponentImage, whole, mDisabledRect);
        } else if (pressed) {
            g->DrawImageNineSlice(mComponentImage, whole, mDownRect);
        } else if (mOverAlpha > 0) {
            // While the hover face is only partly faded in, the normal face goes underneath; at an
            // alpha of 0.5 the hover face is laid over it with alpha 127.
            if (mOverAlpha < 1)
                g->DrawImageNineSlice(mComponentImage, whole, mNormalRect);
            bool tint = g->GetTintImages();
            Color color = g->GetColor();
            g->SetTintImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int32_t>(mOverAlpha * 255)));
            g->DrawImageNineSlice(mComponentImage, whole, mOverRect);
            g->SetColor(color);
            g->SetTintImages(tint);
        } else if (mIsOver) {
            g->DrawImageNineSlice(mComponentImage, whole, mOverRect);
        } else {
            g->DrawImageNineSlice(mComponentImage, whole, mNormalRect);
        }
        if (pressed) {
            g->Translate(mTranslateX, mTranslateY);
            shifted = true;
        }
    } else {
        // The shift comes before the image here, so face and label move together; with a sheet
        // only the label moves.
        if (pressed) {
            g->Translate(mTranslateX, mTranslateY);
            shifted = true;
        }
        g->DrawImageNineSlice(mComponentImage, whole);
    }

    if (mFont != nullptr) {
        g->SetFont(mFont);
        g->SetColor(GetColor(mIsOver ? COLOR_LABEL_OVER : COLOR_LABEL));
        int32_t ascent = mFont->GetAscent();
        int32_t x = (mWidth - mFont->StringWidth(mLabel)) / 2 + mTextOffsetX;
        // With height 24, ascent 12 and no padding or offset, y is (12 + 24 - 2 - 0 - 1) / 2 = 16.
        int32_t y = mTextOffsetY + (ascent + mHeight - ascent / 6 - mFont->GetAscentPadding() - 1) / 2;
        g->DrawString(mLabel, x, y);
    }
    if (shifted)
        g->Translate(-mTranslateX, -mTranslateY);
}

} // namespace Zest
