// What the game screen draws each frame: the level, the HUD, the plates,
// the messages, the story and the flying bonus icons.
//
// The whole HUD is drawn anew every frame; its texts are formatted into
// small buffers each time. A missing picture is not drawn and a missing
// font draws no text, so a HUD layout file without some keys still draws
// the rest.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "actors/Rounding.h"
#include "game/play/Game.h"
#include "game/play/StoryState.h"
#include "game/screens/GameApp.h"
#include "game/screens/ScreenSlots.h"
#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "world/CameraGlobals.h"
#include "world/particles/FlyerManager.h"
#include "world/level/Level.h"
#include "world/ResourceIds.h"

namespace Zest {

namespace {

// HUD texts are short: the longest is a score of ten digits and a sign.
constexpr size_t kHudTextSize = 32;
constexpr int32_t kOxygenFadeSteps = 20;
constexpr float kNoAir = 0.001f;

void DrawHudImage(Graphics* g, Image* image, int32_t x, int32_t y)
{
    if (image != nullptr)
        g->DrawImage(image, x, y);
}

// The left part of a picture, width pixels of its full height.
void DrawHudImageLeft(Graphics* g, Image* image, int32_t x, int32_t y, int32_t width)
{
    if (image == nullptr || width <= 0)
        return;
    if (width > image->GetWidth())
        width = image->GetWidth();
    g->DrawImage(image, x, y, Rect(0, 0, width, image->GetHeight()));
}

// Justification -1 from x, 0 centred in width from x, 1 ending at x + width.
void DrawHudText(Graphics* g, Font* font, const char* text, int32_t x, int32_t y, int32_t width,
                 int32_t justification)
{
    if (font == nullptr)
        return;
    g->SetFont(font);
    g->DrawColoredString(text, x, y, width, justification, true, 0, -1, -1);
}

// Outside test mode the game screen stays dark while the level-loading
// screen, still in its slot, fades out over it.
bool LoadingScreenFadingOut()
{
    if (!gTestMapName.empty() || gGameApp == nullptr)
        return false;
    return gGameApp->mScreens[SLOT_LOAD_LEVEL] != nullptr && gGameApp->mFade != nullptr &&
           gGameApp->mFade->mState == FADE_OUT;
}

} // namespace

void cGame::Draw(Graphics* g)
{
    if (g == nullptr || LoadingScreenFadingOut())
        return;

    g->SetColor(Color(0, 0, 0));
    g->FillRect(0, 0, mWidth, mHeight);

    // The level's objects, the tutorial plate and DrawWorldText draw into
    // the level frame's context; it is valid only while this frame draws.
    Graphics* levelGraphics = gLevelGraphics;
    gLevelGraphics = g;
    if (mLevel != nullptr)
        mLevel->Draw(0, 0);

    g->SetTintImages(false);
    g->SetDrawMode(DRAWMODE_NORMAL);
    g->SetColor(Color::White);

    char text[kHudTextSize];
    const cProfile& profile = Profile();

    // Score: seven digits at least; the sum is taken wide, so a score of
    // any size prints in full.
    DrawHudImage(g, mHud.scores.icon, mHud.scores.iconX, mHud.scores.iconY);
    std::snprintf(text, sizeof text, "%07lld",
                  static_cast<long long>(mScore) + static_cast<long long>(profile.score));
    DrawHudText(g, mHud.scores.font, text, mHud.scores.textX, mHud.scores.textY, -1, -1);

    // The level label ends one pixel left of its point.
    g->SetColor(Color::White);
    DrawHudImage(g, mHud.level.icon, mHud.level.iconX, mHud.level.iconY);
    // The level being played: the player's world and level as the level
    // began. The profile moves on when the level is won, while the level
    // still shows behind its statistics. They come from the player's file:
    // any value prints.
    std::snprintf(text, sizeof text, "%lld-%lld", static_cast<long long>(mPlayWorld) + 1,
                  static_cast<long long>(mPlayLevel) + 1);
    DrawHudText(g, mHud.level.font, text, mHud.level.textX, mHud.level.textY, -1, 1);

    DrawHudImage(g, mHud.life.icon, mHud.life.iconX, mHud.life.iconY);
    std::snprintf(text, sizeof text, "x %d", mLives);
    DrawHudText(g, mHud.life.font, text, mHud.life.textX, mHud.life.textY, -1, -1);

    // The air panel fades in while the hero swims and out after.
    if (mOxygenFade > 0) {
        g->SetTintImages(true);
        g->SetColor(Color(255, 255, 255, mOxygenFade * 255 / kOxygenFadeSteps));
        DrawHudImage(g, mHud.oxygen.back, mHud.oxygen.backX, mHud.oxygen.backY);
        if (mAir > kNoAir && mMaxAir > 0.0f && mHud.oxygen.bar != nullptr) {
            const float width = static_cast<float>(mHud.oxygen.bar->GetWidth());
            DrawHudImageLeft(g, mHud.oxygen.bar, mHud.oxygen.barX, mHud.oxygen.barY,
                             RoundNearest(width * mAir / mMaxAir));
        }
        g->SetColor(Color::White);
        g->SetTintImages(false);
    }

    int32_t place[2] = {mHud.bonus.x, mHud.bonus.y};
    for (TimedBonusHud* record : mRunningBonuses) {
        if (record == nullptr)
            continue;
        DrawTimedBonusHud(*record, place, g);
        place[1] += mHud.bonus.step;
    }

    // Health: a whole picture per point, then the left part of one for the
    // fraction.
    if (Image* hit = mHud.hit.image; hit != nullptr) {
        const float health = mHealth > 0.0f ? mHealth : 0.0f;
        const int32_t whole = static_cast<int32_t>(std::floor(health));
        int32_t x = mHud.hit.x;
        for (int32_t i = 0; i < whole; ++i) {
            g->DrawImage(hit, x, mHud.hit.y);
            x += hit->GetWidth() + mHud.hit.space;
        }
        const float fraction = health - static_cast<float>(whole);
        DrawHudImageLeft(g, hit, x, mHud.hit.y, RoundNearest(fraction * static_cast<float>(hit->GetWidth())));
    }

    if (mBonusLevel != 0)
        DrawConditionPlates(g);
    else
        DrawStarCounter(g);

    DrawTutorialPlate(mTutorial);

    for (LetterText& group : mLetterGroups) {
        g->SetTintImages(true);
        for (LetterSprite& letter : group.letters) {
            if (letter.state == LetterIdle || letter.state == LetterGone || letter.image == nullptr)
                continue;
            g->SetColor(letter.color);
            g->DrawImageTransformF(letter.image, letter.transform, letter.glyph,
                                   letter.baseX + 0.5f * static_cast<float>(letter.glyph.mWidth),
                                   letter.baseY + 0.5f * static_cast<float>(letter.glyph.mHeight));
        }
        g->SetTintImages(false);
    }

    if (gStoryState != nullptr)
        gStoryState->DrawStory(g);

    CBaseMenu::Draw(g);

    if (mFlyers != nullptr)
        mFlyers->Draw(*g);

    gLevelGraphics = levelGraphics;
}

void cGame::DrawConditionPlates(Graphics* g)
{
    if (mLevel == nullptr)
        return;
    const HudLayout::Condition& c = mHud.condition;
    const bool timed = mLevel->mSettings.timeLimit != 0;
    const bool coins = mLevel->mSettings.allCoins != 0 || mLevel->mSettings.dynamicCoinsAtOnce != 0;
    const int32_t plate[2] = {static_cast<int32_t>(c.plateX), static_cast<int32_t>(c.plateY)};
    const int32_t single[2] = {c.textX, c.textY};
    if (timed && coins) {
        DrawHudImage(g, c.timePlate, c.timePlateX, c.timePlateY);
        DrawHudImage(g, c.itemPlate, c.itemPlateX, c.itemPlateY);
        const int32_t time[2] = {c.timeX, c.timeY};
        const int32_t item[2] = {c.itemX, c.itemY};
        DrawTimeText(g, time);
        DrawItemText(g, item);
    } else if (timed) {
        DrawHudImage(g, c.timePlate, plate[0], plate[1]);
        DrawTimeText(g, single);
    } else if (coins) {
        DrawHudImage(g, c.itemPlate, plate[0], plate[1]);
        DrawItemText(g, single);
    }
}

void cGame::DrawStarCounter(Graphics* g)
{
    DrawHudImage(g, mHud.star.plate, mHud.star.plateX, mHud.star.plateY);
    char text[kHudTextSize];
    std::snprintf(text, sizeof text, "%lld",
                  static_cast<long long>(mExtraStarCount) + static_cast<long long>(mLuckyStarsCollected));
    DrawHudText(g, mHud.star.font, text, mHud.star.textX, mHud.star.textY, 0, 1);
}

void cGame::DrawTimeText(Graphics* g, const int32_t position[2])
{
    // At or after the limit the clock reads 00:00, never a negative time.
    const uint32_t limit = mLevel != nullptr ? static_cast<uint32_t>(mLevel->mSettings.timeLimit) * 1000u : 0u;
    const uint32_t seconds = limit > mGameTime ? (limit - mGameTime) / 1000u : 0u;
    char text[kHudTextSize];
    std::snprintf(text, sizeof text, "%02u:%02u", seconds / 60u, seconds % 60u);
    DrawHudText(g, mHud.condition.font, text, position[0], position[1], 0, -1);
}

void cGame::DrawItemText(Graphics* g, const int32_t position[2])
{
    char text[kHudTextSize];
    if (mLevel != nullptr && mLevel->mSettings.allCoins != 0)
        std::snprintf(text, sizeof text, "%02d/%02d", mCoinsCollected, mCoinsTotal);
    else
        std::snprintf(text, sizeof text, "%02d", mCoinsCollected);
    DrawHudText(g, mHud.condition.font, text, position[0], position[1], 0, -1);
}

void cGame::DrawWorldText(const float position[2], const char* text, const float parallax[2])
{
    Graphics* g = gLevelGraphics;
    if (g == nullptr || text == nullptr || position == nullptr || parallax == nullptr)
        return;
    g->SetColor(Color(255, 255, 255, 128));
    float screen[2];
    WorldToScreen(screen, position, parallax);
    DrawHudText(g, FONT_GENERAL, text, static_cast<int32_t>(screen[0]), static_cast<int32_t>(screen[1]), 0, 0);
}

} // namespace Zest
