#pragma once
// The first screen of a normal start: full-screen pictures, each fading in
// from a background colour, staying and fading out again, while the loading
// thread works behind it. After the last one it fades to the loading
// screen. It takes no input.
//
// Timing and background come from "DATA\SPLASH\param.ini"; the pictures are
// whichever of "DATA\SPLASH\distr.jpg", "pub.jpg" and "dev.jpg" exist, then
// "DATA\SPLASH\splash00.jpg", "splash01.jpg" … up to the first missing one.
#include <cstdint>
#include <memory>

#include "game/dialogs/BaseMenu.h"
#include "media/Color.h"

namespace Zest {

class Image;

inline constexpr const char* kSplashParamPath = "DATA\\SPLASH\\param.ini";

enum SplashPhase : int32_t {
    SPLASH_FADE_IN = 0,
    SPLASH_SHOW = 1,
    SPLASH_FADE_OUT = 2,
};

class cIntroSplash : public CBaseMenu {
public:
    cIntroSplash();
    ~cIntroSplash() override;

    void Update() override;
    void Draw(Graphics* g) override;

    // The next picture of the sequence, counting every name tried; null
    // once the numbered pictures run out.
    Image* LoadNextPicture();
    // The picture's alpha in the current phase and time.
    int32_t PictureAlpha() const;

    std::unique_ptr<Image> mCurrent;  // null when the sequence is over
    std::unique_ptr<Image> mNext;     // loaded when a picture starts showing
    int32_t mCounter = 0;             // picture names tried so far
    int32_t mShowTime = 0;            // ms at full strength
    int32_t mFadeTime = 0;            // ms of one fade
    int32_t mTimer = 0;               // ms in the current phase
    bool mDone = false;               // the switch to the loading screen is requested
    Color mBackColor{0, 0, 0};
    int32_t mPhase = SPLASH_FADE_IN;
};

} // namespace Zest
