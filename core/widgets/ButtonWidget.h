#pragma once
// A push button drawn from images (normal, over, down and disabled faces,
// with a fading over face) or, without images, as a bevelled box from its
// colour table. It reports its events to a ButtonListener.
#include <cstdint>
#include <string>

#include "core/widgets/ButtonListener.h"
#include "core/widgets/Widget.h"
#include "media/Color.h"
#include "media/Rect.h"

namespace Zest {

class Font;
class Image;

class ButtonWidget : public Widget {
public:
    enum ButtonColor : int32_t {
        COLOR_LABEL = 0,
        COLOR_LABEL_OVER = 1,
        COLOR_DARK_OUTLINE = 2,
        COLOR_LIGHT_OUTLINE = 3,
        COLOR_MEDIUM_OUTLINE = 4,
        COLOR_BKG = 5,
        NUM_COLORS = 6,
    };
    // Label justification; any other value is left-aligned.
    enum : int32_t {
        BUTTON_LABEL_CENTER = 0,
        BUTTON_LABEL_RIGHT = 1,
        BUTTON_LABEL_LEFT = -1,
    };

    ButtonWidget(int32_t id, ButtonListener* listener);
    ~ButtonWidget() override;

    using Widget::MouseDown;
    using Widget::MouseUp;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;

    // With a non-zero rect width, that part of the image; else all of it.
    virtual void DrawButtonImage(Graphics* g, Image* image, const Rect& rect, int32_t x, int32_t y);
    // Keeps a duplicate of the font.
    virtual void SetFont(Font* font);
    // Held with the mouse over it and not disabled.
    virtual bool IsButtonDown();

    // A face exists when its image is set or its rect has a width.
    bool HaveButtonImage(Image* image, const Rect& rect) const;

    int32_t mId = 0;
    std::string mLabel;
    int32_t mLabelJustify = BUTTON_LABEL_CENTER;
    Font* mFont = nullptr;  // owned
    Image* mButtonImage = nullptr;
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Rect mNormalRect;
    Rect mOverRect;
    Rect mDownRect;
    Rect mDisabledRect;
    bool mInverted = false;
    bool mBtnNoDraw = false;
    bool mFrameNoDraw = false;
    ButtonListener* mButtonListener = nullptr;
    double mOverAlpha = 0.0;
    double mOverAlphaSpeed = 0.0;        // fade-out per update; 0 = none
    double mOverAlphaFadeInSpeed = 0.0;  // fade-in per update; 0 = none
    int32_t mLabelOffsetX = 0;
    int32_t mLabelOffsetY = 0;
    Color mOverColor{255, 255, 255, 255};
    bool mColorizeImages = false;

protected:
    // The default font, made on first draw when there is a label to draw.
    void EnsureFont(int32_t pointSize, int32_t charSet);
    void DrawFace(Graphics* g, Image* image, const Rect& rect, int32_t x, int32_t y);
    void DrawFaceBlended(Graphics* g, Image* image, const Rect& rect, double alpha);
};

} // namespace Zest
