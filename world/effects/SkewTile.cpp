/*
 * Computes how far one edge of a quad leans and draws the quad with that lean. Update advances the
 * clock and, while the hero overlaps the tile, feeds a push into the spring state held in mBend
 * and mBendVelocity. GetDisplacement adds the sway read off the clock to that bend, and Draw gives
 * the sum to two of the four corners. Properties have to be read before Init, because the random
 * clock start is scaled by the sway periods.
 */
#include "world/effects/SkewTile.h"

#include <algorithm>
#include <cmath>

#include "world/CameraGlobals.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/objects/ObjectFlags.h"
#include "world/QuadDraw.h"
#include "world/RandomSeed.h"
#include "world/SinCos.h"
#include "world/collision/TurnedBox.h"

namespace {

// The sine-table step of a sway clock: nearest(clock x pi / period x
// 162.9748), low ten bits; the sway repeats every 2 x period ms.
int32_t SwayIndex(int32_t clock, int16_t period)
{
    // One period is half a turn: with a period of 1000, a clock of 500 gives 256 steps, a quarter
    // of the 1024-step wave.
    float steps = static_cast<float>(static_cast<uint32_t>(clock)) * 3.1415927f / static_cast<float>(period) *
                  162.9748f;
    // The negated test lets NaN and infinity in as well; the remainder by 1024 keeps the phase and
    // fits the later cast to int32_t.
    if (!(std::fabs(steps) < 1073741824.0f))
        steps = std::fmod(steps, 1024.0f);
    if (std::isnan(steps))
        return 0;
    return static_cast<int32_t>(std::nearbyint(steps)) & (kSinCosTableSize - 1);
}

} // namespace

bool cSkewTile::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    // The index is id - 82, so this order is tied to the property ids: id 86 reaches entry 4,
    // mPushFactor.
    float* floats[] = {&mSwayAmplitude[0], &mSwayAmplitude[1], &mBendLimit[0], &mBendLimit[1], &mPushFactor,
                       &mPushForce,        &mStiffness,        &mStep,         &mDamping};
    switch (id) {
    case 79: TransferByte(reading, text, stream, &mEdge); return true;
    case 80: TransferShort(reading, text, stream, &mSwayPeriod[0]); return true;
    case 81: TransferShort(reading, text, stream, &mSwayPeriod[1]); return true;
    default: break;
    }
    if (id >= 82 && id <= 90) {
        TransferFloatText(reading, text, stream, floats[id - 82]);
        return true;
    }
    return cDynamic::TransferProperty(id, reading, text, stream, typeCode);
}

void cSkewTile::Init()
{
    cDynamic::Init();
    mClock = (static_cast<int32_t>(mSwayPeriod[0]) + mSwayPeriod[1]) * gRandomSeed.Next() / 32768;
}

void cSkewTile::Update()
{
    // Comes before the return below, so a tile without a spring still sways.
    mClock += 10;
    if (mBendLimit[0] == 0.0f && mBendLimit[1] == 0.0f)
        return;

    float force[2] = {0, 0};
    cLevelHero* hero = mLevel != nullptr && mLevel->mContext != nullptr ? mLevel->mContext->mHero : nullptr;
    cInstance* body = hero != nullptr ? hero->HeroObject() : nullptr;
    if (body != nullptr) {
        int16_t box[4];
        hero->GetHeroBox(box);
        const float heroMin[2] = {body->mPosition[0] + box[0], body->mPosition[1] + box[1]};
        const float heroMax[2] = {heroMin[0] + box[2], heroMin[1] + box[3]};
        const float tileMin[2] = {mPosition[0] + mBoxOffset[0], mPosition[1] + mBoxOffset[1]};
        const float tileMax[2] = {tileMin[0] + mSize[0], tileMin[1] + mSize[1]};
        bool overlap = heroMin[0] < tileMax[0] && heroMax[0] > tileMin[0] && heroMin[1] < tileMax[1] &&
                       heroMax[1] > tileMin[1];
        if (overlap) {
            float velocity[2];
            body->GetVelocity(velocity);
            const float heroCentre[2] = {(heroMin[0] + heroMax[0]) / 2, (heroMin[1] + heroMax[1]) / 2};
            const float tileCentre[2] = {(tileMin[0] + tileMax[0]) / 2, (tileMin[1] + tileMax[1]) / 2};
            // The push points from the hero's centre to the tile's: hero at 40 and tile at 60 give
            // +mPushForce. Equal centres take the negative side.
            force[0] = mPushFactor * velocity[0] + (tileCentre[0] > heroCentre[0] ? mPushForce : -mPushForce);
            force[1] = mPushFactor * velocity[1] + (heroCentre[1] < tileCentre[1] ? mPushForce : -mPushForce);
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        // The new velocity moves the bend before damping cuts it. From rest, with force 10, mStep
        // 0.1 and mDamping 0.9, velocity and bend both become 1 and a velocity of 0.9 carries
        // over.
        mBendVelocity[axis] += mStep * (force[axis] - mStiffness * mBend[axis]);
        mBend[axis] += mBendVelocity[axis];
        mBendVelocity[axis] *= mDamping;
        // A negative limit would make an empty range; take it as its size.
        float limit = std::fabs(mBendLimit[axis]);
        mBend[axis] = std::clamp(mBend[axis], -limit, limit);
    }
}

void cSkewTile::GetDisplacement(float out[2]) const
{
    for (int axis = 0; axis < 2; ++axis) {
        out[axis] = mBend[axis];
        // A zero period is skipped because SwayIndex divides by it. The sway is added after the
        // clamp in Update, so the total can exceed mBendLimit.
        if (mSwayPeriod[axis] != 0)
            out[axis] += gSinTable[SwayIndex(mClock, mSwayPeriod[axis])] * mSwayAmplitude[axis];
    }
}

void cSkewTile::Draw()
{
    if (mProto == nullptr || mProto->mImage == nullptr)
        return;
    const uint16_t flags = mProto->mFlags;
    if ((flags & kProtoTiled) != 0) {
        DrawImageQuad(mProto->mImage, mProto->mFrameCount, mProto->mFrame, true);
        return;
    }

    float shift[2];
    GetDisplacement(shift);
    float offsets[4][2] = {};
    const int edge = mEdge & 3;
    const uint16_t facing = (edge == 0 || edge == 2) ? kProtoMirrorY : kProtoMirrorX;
    // Mirrored on the axis the edge faces, the picture's edge lies opposite.
    const int first = (flags & facing) != 0 ? (edge + 2) & 3 : edge;
    // Edge k joins corners k and k + 1, wrapping at 4, so edge 3 moves corners 3 and 0. Edge 0
    // under kProtoMirrorY starts at 2 and moves corners 2 and 3.
    for (int k : {first, (first + 1) & 3}) {
        offsets[k][0] = shift[0];
        offsets[k][1] = shift[1];
    }

    float parallax[2];
    GetParallax(parallax);
    QuadPoints screen;
    TurnedBoxToScreen(screen, mPosition, mBoxOffset, mSize, mAngle, offsets, parallax);
    DrawSpriteQuad(screen, mCornerColour, mCornerSecondColour, mProto->mImage, (flags & kProtoMirrorX) != 0 ? 1 : 0,
                   (flags & kProtoMirrorY) != 0 ? 1 : 0, (flags & kProtoAdditive) != 0 ? 1 : 0, mProto->mFrame,
                   mProto->mFrameCount);
}
