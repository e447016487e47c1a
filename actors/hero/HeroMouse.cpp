// Steering the hero with the pointer. The pointer's place relative to the
// hero's box on the screen pulls the hero: it walks towards the pointer while
// it is a little beside the hero, runs when it is far, and dead zones keep it
// still while the pointer rests on it or was just moved onto it. The mouse
// buttons act through key slots 5 and 7; here only the offsets and the
// choice between keyboard and mouse steering are kept.
#include <cmath>
#include <cstdlib>

#include "actors/Rounding.h"
#include "actors/hero/Hero.h"
#include "core/app/ZestAppBase.h"
#include "world/CameraGlobals.h"
#include "world/level/Layer.h"

namespace {

// A pointer move of more than this from where the keys took over hands the
// steering back to the mouse.
constexpr int32_t kKeyboardSlack = 25;
// The dead zones: how far the pointer must move from where it last lay over
// the hero's box before that axis steers again.
constexpr int32_t kDeadZoneX = 60;
constexpr int32_t kDeadZoneY = 25;

void ShowCursorKind(int kind)
{
    if (Zest::gAppBase != nullptr)
        Zest::gAppBase->SetCursorKind(kind);
}

int16_t Offset(int32_t value)
{
    return static_cast<int16_t>(value);
}

} // namespace

void cHero::OnMouse(int32_t mode, const int16_t point[2])
{
    cHeroControls& c = mControls;
    const int32_t px = point[0];
    const int32_t py = point[1];

    // A story holds the input: the keys are taken to steer, without asking
    // the application to hide the pointer.
    if (c.inputBlocked != 0) {
        c.keyboardMode = 1;
        c.anchor[0] = point[0];
        c.anchor[1] = point[1];
        c.steerOffset[0] = c.steerOffset[1] = 0;
        c.pointerOffset[0] = c.pointerOffset[1] = 0;
        mPointerFromHero[0] = mPointerFromHero[1] = 0;
        return;
    }

    if (mode > 0 && c.keyboardMode == 0) {
        c.keyboardMode = 1;
        ShowCursorKind(Zest::CURSOR_NONE);
        c.anchor[0] = point[0];
        c.anchor[1] = point[1];
    } else if (mode < 0 && c.keyboardMode != 0) {
        c.keyboardMode = 0;
        ShowCursorKind(Zest::CURSOR_ARROW);
        c.anchor[0] = point[0];
        c.anchor[1] = point[1];
    }

    if (c.keyboardMode != 0) {
        if (std::abs(px - c.anchor[0]) > kKeyboardSlack || std::abs(py - c.anchor[1]) > kKeyboardSlack) {
            c.keyboardMode = 0;
            ShowCursorKind(Zest::CURSOR_ARROW);
            c.anchor[0] = point[0];
            c.anchor[1] = point[1];
        } else {
            c.steerOffset[0] = c.steerOffset[1] = 0;
            c.pointerOffset[0] = c.pointerOffset[1] = 0;
            mPointerFromHero[0] = mPointerFromHero[1] = 0;
            return;
        }
    }

    if (std::abs(px - c.anchor[0]) > kDeadZoneX)
        c.latch[0] = 0;
    if (std::abs(py - c.anchor[1]) > kDeadZoneY)
        c.latch[1] = 0;

    // The hero's box on the screen, with its layer's parallax.
    float offset[2];
    float size[2];
    GetBox(offset, size);
    static const float kNoParallax[2] = {1.0f, 1.0f};
    const float* parallax = mLayer != nullptr ? mLayer->mParallax : kNoParallax;
    const float topLeft[2] = {mPosition[0] + offset[0], mPosition[1] + offset[1]};
    const float bottomRight[2] = {mPosition[0] + offset[0] + size[0], mPosition[1] + offset[1] + size[1]};
    float screen1[2];
    float screen2[2];
    WorldToScreen(screen1, topLeft, parallax);
    WorldToScreen(screen2, bottomRight, parallax);
    // Whole pixels as every screen point: halves away from zero.
    const int32_t low[2] = {RoundNearest(screen1[0]), RoundNearest(screen1[1])};
    const int32_t high[2] = {RoundNearest(screen2[0]), RoundNearest(screen2[1])};
    const int32_t centre[2] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2};

    // Radians, 0 to the right and pi / 2 straight up (screen y grows down).
    mAimAngle = -std::atan2(static_cast<float>(py - centre[1]), static_cast<float>(px - centre[0]));

    // Per axis: over the box the hero stays and the axis latches where the
    // pointer is; beside it the pointer steers unless the latch still holds.
    for (int axis = 0; axis < 2; ++axis) {
        const int32_t p = point[axis];
        if (low[axis] <= p && p <= high[axis]) {
            c.steerOffset[axis] = 0;
            c.pointerOffset[axis] = 0;
            c.latch[axis] = 1;
            c.anchor[axis] = point[axis];
        } else {
            c.steerOffset[axis] = c.latch[axis] != 0 ? 0 : Offset(p - centre[axis]);
            c.pointerOffset[axis] = Offset(p - centre[axis]);
        }
    }
    mPointerFromHero[0] = Offset(px - centre[0]);
    mPointerFromHero[1] = Offset(py - low[1]);
}
