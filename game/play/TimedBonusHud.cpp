#include "game/play/TimedBonusHud.h"

#include <cstdio>

#include "media/Color.h"
#include "media/images/Graphics.h"
#include "world/level/BonusInfo.h"
#include "world/QuadDraw.h"

namespace {

// A fresh bonus fades in over this many ms; in its last second it blinks
// with this half period.
constexpr int32_t kFadeInTime = 200;
constexpr int32_t kBlinkTime = 1000;
constexpr int32_t kBlinkHalfPeriod = 80;

int32_t TimedBonusAlpha(const TimedBonusHud& record)
{
    const int32_t age = record.total - record.remaining;
    if (age < kFadeInTime)
        return age * 255 / kFadeInTime;
    if (record.remaining < kBlinkTime)
        return (record.remaining / kBlinkHalfPeriod) % 2 != 0 ? 0 : 255;
    return 255;
}

} // namespace

void InitTimedBonusHud(const cBonusInfo& bonus, TimedBonusHud& record, const BonusHudLayout& layout)
{
    record.iconX = layout.iconX;
    record.iconY = layout.iconY;
    record.iconWidth = layout.iconWidth;
    record.iconHeight = layout.iconHeight;
    record.plateX = layout.plateX;
    record.plateY = layout.plateY;
    record.plate = layout.plate;
    record.textX = layout.fontX;
    record.textY = layout.fontY;
    record.font = layout.font;
    record.remaining = 0;
    record.total = 0;

    // The player only reads its animation; the descriptors belong to the
    // context, which outlives the records.
    cAnimPlayer& icon = record.icon;
    icon = cAnimPlayer();
    icon.mAnimation = const_cast<cAnimation*>(&bonus.animation);
    const cAnimation& animation = bonus.animation;
    icon.mLength = static_cast<int32_t>(animation.frames) * kAnimFrameUnit;
    // The time is a whole number of updates already: one loop lasts that many.
    const int32_t updates = static_cast<int32_t>(animation.time);
    icon.mStep = updates > 0 ? icon.mLength / updates : 0;
    icon.mFlags = kAnimPlaying | kAnimLoop;
    if (animation.reverse != 0) {
        icon.mFlags |= kAnimReverse;
        icon.mPosition = icon.mLength - 1;
    } else {
        icon.mPosition = 0;
    }
    icon.mLoops = 0;
    icon.mLoopsBeforeStep = 0;
    icon.mScale[0] = 1.0f;
    icon.mScale[1] = 1.0f;
    icon.mSpeed = 1.0f;
}

void StepTimedBonusIcon(TimedBonusHud& record)
{
    cAnimPlayer& icon = record.icon;
    if ((icon.mFlags & kAnimPlaying) == 0 || icon.mAnimation == nullptr || icon.mAnimation->frames == 0)
        return;
    const bool loop = (icon.mFlags & kAnimLoop) != 0;
    if ((icon.mFlags & kAnimReverse) != 0) {
        if (loop) {
            icon.AdvanceReverseLoop();
        } else {
            icon.mPosition -= icon.mStep;
            if (icon.mPosition < 0) {
                icon.mPosition = 0;
                ++icon.mLoops;
            }
        }
    } else if (loop) {
        icon.AdvanceLoop();
    } else {
        icon.AdvanceOnce();
    }
}

void DrawTimedBonusHud(TimedBonusHud& record, const int32_t position[2], Zest::Graphics* g)
{
    if (record.total == 0 || g == nullptr)
        return;
    const int32_t x = position[0];
    const int32_t y = position[1];
    const int32_t alpha = TimedBonusAlpha(record);
    g->SetTintImages(true);
    g->SetColor(Zest::Color(255, 255, 255, alpha));

    if (record.plate != nullptr)
        g->DrawImage(record.plate, x + record.plateX, y + record.plateY);

    if (record.font != nullptr) {
        const int32_t seconds = record.remaining / 1000;
        char text[32];
        std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
        g->SetFont(record.font);
        g->DrawColoredString(text, x + record.textX, y + record.textY, -1, 0, true, 0, -1, -1);
    }

    const cAnimation* animation = record.icon.mAnimation;
    if (animation != nullptr && animation->image != nullptr && animation->frames > 0) {
        const float left = static_cast<float>(x + record.iconX);
        const float top = static_cast<float>(y + record.iconY);
        const float right = left + static_cast<float>(record.iconWidth);
        const float bottom = top + static_cast<float>(record.iconHeight);
        const QuadPoints corners = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        const uint32_t white = PackColor(255, 255, 255, alpha);
        const uint32_t colours[4] = {white, white, white, white};
        const uint32_t none[4] = {0, 0, 0, 0};
        // The quad goes to the level frame's context: make it this one for
        // the icon, whoever calls.
        Zest::Graphics* levelGraphics = Zest::gLevelGraphics;
        Zest::gLevelGraphics = g;
        DrawSpriteQuad(corners, colours, none, animation->image, 0, 0, 0, record.icon.GetFrame(), animation->frames);
        Zest::gLevelGraphics = levelGraphics;
    }

    g->SetTintImages(false);
    // The texts drawn after the list take the current colour: a bonus
    // blinking out must not take them with it.
    g->SetColor(Zest::Color::White);
}
