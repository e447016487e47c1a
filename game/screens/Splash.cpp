/*
 * Plays a series of pictures on a timer, then hands over to the loading screen. The constructor
 * reads the timing and loads the first picture; Update steps through the phases, and Draw takes
 * the alpha from the same phase and timer. The following picture is loaded when the current one
 * reaches full strength, and a null current picture ends the sequence.
 */
#include "game/screens/Splash.h"

#include <cstdio>
#include <string>

#include "base/Strings.h"
#include "game/screens/GameApp.h"
#include "game/screens/ScreenSlots.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "platform/files/Files.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"

namespace Zest {

namespace {

// The picture area, whatever the window size.
constexpr int32_t kSplashWidth = 800;
constexpr int32_t kSplashHeight = 600;

// The named pictures come first, each only when its file exists.
constexpr const char* kNamedPictures[] = {"distr", "pub", "dev"};
constexpr int32_t kNamedPictureCount = 3;

// A failed read gives 0, so without the file the background is black and the phases pass almost at
// once.
int32_t ReadParam(const char* section, const char* key)
{
    return IniReadInt(kSplashParamPath, section, key) ? gIniInt : 0;
}

bool CanOpen(const std::string& path)
{
    FILE* file = plat::OpenFile(path, "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

} // namespace

cIntroSplash::cIntroSplash() : CBaseMenu("mnSplash")
{
    mShowTime = ReadParam("main", "show_time");
    mFadeTime = ReadParam("main", "fade_time");
    mBackColor = Color(ReadParam("back_color", "red"), ReadParam("back_color", "green"),
                       ReadParam("back_color", "blue"), 255);
    mCurrent.reset(LoadNextPicture());
}

cIntroSplash::~cIntroSplash() = default;

// mCounter runs over both lists: 0 to 2 pick the named pictures, 3 gives splash00.jpg. It is
// raised before the file test, so a missing named picture is skipped, while a missing numbered one
// ends the sequence.
Image* cIntroSplash::LoadNextPicture()
{
    for (;;) {
        std::string path;
        if (mCounter < kNamedPictureCount) {
            path = FormatString("DATA\\SPLASH\\%s.jpg", kNamedPictures[mCounter]);
            ++mCounter;
            if (!CanOpen(path))
                continue;
        } else {
            path = FormatString("DATA\\SPLASH\\%s%02d.jpg", "splash", mCounter - kNamedPictureCount);
            ++mCounter;
            if (!CanOpen(path))
                return nullptr;
        }
        return LoadCacheImage(path.c_str());
    }
}

void cIntroSplash::Update()
{
    CBaseMenu::Update();
    if (mCurrent == nullptr) {
        // The screen keeps updating while the fade runs; one request is enough.
        if (!mDone) {
            mDone = true;
            FadeToScreen(SLOT_SPLASH, gGameApp, SLOT_LOADING);
        }
        return;
    }
    if (mPhase == SPLASH_FADE_IN) {
        // The timer must pass the limit, so with steps of 10 a fade time of 500 ends at 510.
        if (mTimer > mFadeTime) {
            mPhase = SPLASH_SHOW;
            mTimer = 0;
            mNext.reset(LoadNextPicture());
        }
    } else if (mPhase == SPLASH_SHOW) {
        if (mTimer > mShowTime) {
            mPhase = SPLASH_FADE_OUT;
            mTimer = 0;
        }
    } else if (mPhase == SPLASH_FADE_OUT) {
        if (mTimer > mFadeTime) {
            mPhase = SPLASH_FADE_IN;
            mTimer = 0;
            // If no picture was left, mCurrent becomes null here and the next update requests the
            // switch.
            mCurrent = std::move(mNext);
        }
    }
    mTimer += 10;
    MarkDirty();
}

int32_t cIntroSplash::PictureAlpha() const
{
    // Times come from a file: the product is taken in 64 bits.
    const int64_t fade = mFadeTime;
    // The comparison also guards the division when the fade time is 0. With a fade time of 500, a
    // timer of 250 gives 250 * 255 / 500 = 127.
    if (mPhase == SPLASH_FADE_IN)
        return mTimer < mFadeTime ? static_cast<int32_t>(int64_t{mTimer} * 255 / fade) : 255;
    if (mPhase == SPLASH_FADE_OUT)
        return mTimer < mFadeTime ? static_cast<int32_t>((fade - mTimer) * 255 / fade) : 0;
    return 255;
}

void cIntroSplash::Draw(Graphics* g)
{
    CBaseMenu::Draw(g);
    g->SetDrawMode(DRAWMODE_NORMAL);
    g->SetTintImages(true);
    g->SetColor(mBackColor);
    g->FillRect(0, 0, kSplashWidth, kSplashHeight);
    if (mCurrent != nullptr) {
        g->SetColor(Color(255, 255, 255, PictureAlpha()));
        g->DrawImage(mCurrent.get(), (kSplashWidth - mCurrent->GetWidth()) / 2,
                     (kSplashHeight - mCurrent->GetHeight()) / 2);
    }
    g->SetTintImages(false);
}

} // namespace Zest
