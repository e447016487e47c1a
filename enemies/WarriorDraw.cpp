// The warrior's drawing: while it hits, its frame rolls about the centre of
// its drawn box the way it moves; otherwise it is drawn as any enemy.
#include <algorithm>
#include <cmath>

#include "enemies/Warrior.h"
#include "world/CameraGlobals.h"
#include "world/objects/ObjectFlags.h"
#include "world/QuadDraw.h"

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
// A spin rate at or below this counts as none, and the hit is then drawn by the plain enemy
// drawing.
constexpr float kLeastSpin = 0.0001f;

} // namespace

// Turns the hit time into an angle opposite in sign to the facing: at 360 degrees per second, 250
// ms into the hits and facing right, it gives -90.
float cWarrior::SpinAngle() const
{
    const float rotate = mWarriorPreset != nullptr ? mWarriorPreset->mAttackRotate : 0.0f;
    return -static_cast<float>(mDirection) * rotate * static_cast<float>(mHitTime) / 1000.0f;
}

void cWarrior::Draw()
{
    // The prefix, postfix and delay advance mHitTime too but are drawn upright, so after a 200 ms
    // prefix at 360 degrees per second the roll starts near 72 degrees, not at 0.
    const bool hitting = mWarriorState == kStateHitStart || mWarriorState == kStateHitProcess;
    const bool spins = hitting && mWarriorPreset != nullptr && mWarriorPreset->mAttackRotate > kLeastSpin;
    // A tiled template is drawn tiled and never turned.
    if (!spins || mProto == nullptr || (mProto->mFlags & kProtoTiled) != 0) {
        cEnemyUnit::Draw();
        return;
    }
    cAnimation* animation = mPlayer.mAnimation;
    if (animation == nullptr || animation->image == nullptr)
        return;

    // The freeze tint is written in place, so it works on copies and the warrior's own corner
    // colours survive the thaw.
    uint32_t colours[4];
    uint32_t seconds[4];
    std::copy(std::begin(mCornerColour), std::end(mCornerColour), colours);
    std::copy(std::begin(mCornerSecondColour), std::end(mCornerSecondColour), seconds);
    if (mFrozen != 0)
        for (int corner = 0; corner < 4; ++corner)
            ComputeFreezeTint(&colours[corner], &seconds[corner]);

    const float radians = SpinAngle() * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float centre[2] = {mPosition[0] + mBoxOffset[0] + mSize[0] / 2.0f,
                             mPosition[1] + mBoxOffset[1] + mSize[1] / 2.0f};
    const float halfW = mSize[0] / 2.0f;
    const float halfH = mSize[1] / 2.0f;
    const float corners[4][2] = {{-halfW, -halfH}, {halfW, -halfH}, {halfW, halfH}, {-halfW, halfH}};
    float parallax[2];
    GetParallax(parallax);
    QuadPoints screen;
    for (int k = 0; k < 4; ++k) {
        const float dx = corners[k][0];
        const float dy = corners[k][1];
        // With y growing downwards, -90 degrees (c = 0, s = -1) takes the corner (-halfW, -halfH)
        // to (halfH, -halfW): top left becomes top right, a clockwise roll for a warrior facing
        // right.
        const float world[2] = {centre[0] + dx * c + dy * s, centre[1] - dx * s + dy * c};
        WorldToScreen(screen[k], world, parallax);
    }
    const uint16_t flags = mProto->mFlags;
    DrawSpriteQuad(screen, colours, seconds, animation->image, (flags & kProtoMirrorX) != 0 ? 1 : 0,
                   (flags & kProtoMirrorY) != 0 ? 1 : 0, (flags & kProtoAdditive) != 0 ? 1 : 0, mPlayer.GetFrame(),
                   animation->frames);
}
