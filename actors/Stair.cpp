/*
 * Moves and draws a stair made of the segments in one folder. Init derives the slope and lines up
 * a bridge's middle segments. Each tick the folder's first child steps the segments in folder
 * order, writing their positions directly and leaving the displacement in mVelocity until
 * Integrate clears it. mSpeed and mSwingAngle carry the motion from tick to tick, and mSkip lets
 * the hero's placement of a segment stand for one step. Draw reads the neighbours' centres so that
 * the links join into one band.
 */
#include "actors/Stair.h"

#include <cmath>

#include "world/CameraGlobals.h"
#include "world/objects/Folder.h"
#include "world/level/Layer.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"
#include "world/QuadDraw.h"
#include "world/VectorMath.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = kPi / 2.0f;
// Ends closer than this horizontally give a bridge no slope.
constexpr float kMinSpan = 0.01f;
// Applied once per step: after ten steps with no pull about 35 percent of the swing speed is left.
constexpr float kSwingDamping = 0.9f;
// The pull at a full quarter turn; smaller angles get a proportional share.
constexpr float kSwingPull = 0.02f;
constexpr float kSagDamping = 0.95f;
constexpr float kSagSpring = 0.05f;
constexpr float kHalfBand = 5.0f;  // the drawn band is 10 pixels wide

// Gives 0 for a null object or one without a prototype, so callers can compare types without
// checking first.
uint16_t TypeOf(const cInstance* object)
{
    return object != nullptr && object->mProto != nullptr ? object->mProto->mType : 0;
}

} // namespace

// SwingSegment passes mIndex - 1 here, so the sign is tested before the cast to unsigned; -1 would
// otherwise become a huge index.
cStair* StairInFolder(cFolder* folder, int32_t index)
{
    if (folder == nullptr || index < 0 || static_cast<uint32_t>(index) >= folder->mChildren.count)
        return nullptr;
    cInstance* child = folder->mChildren.items[index];
    return TypeOf(child) == cStair::kTypeId ? dynamic_cast<cStair*>(child) : nullptr;
}

cStair::cStair()
{
    mClassWord = 0x8;
}

bool cStair::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case 100: TransferFlagBit(reading, text, stream, &mFlags, kFixed); return true;
    case 101: TransferFlagBit(reading, text, stream, &mFlags, kHanging); return true;
    default: return cWayPoint::TransferProperty(id, reading, text, stream, typeCode);
    }
}

// With the first segment at (0, 100) and the last at (200, 150) the slope is 0.25, and a middle
// segment at x 80 is put at y 120.
void cStair::Init()
{
    cWayPoint::Init();
    if ((mFlags & kHanging) != 0) {
        mSlope = 1.0f;
        return;
    }
    // Ends that stand one above the other leave the bridge level.
    mSlope = 0.0f;
    if (mParent == nullptr || mParent->mChildren.count == 0)
        return;
    const cPtrArray<cInstance>& children = mParent->mChildren;
    const cInstance* first = children.items[0];
    const cInstance* last = children.items[children.count - 1];
    if (first == nullptr || last == nullptr)
        return;
    const float x0 = first->mPosition[0];
    const float y0 = first->mPosition[1];
    const float dx = last->mPosition[0] - x0;
    if (std::fabs(dx) > kMinSpan)
        mSlope = (last->mPosition[1] - y0) / dx;
    // The two ends stay as placed because the line is measured from them; so the result does not
    // depend on which segment is initialised first. The start position is written again so that it
    // matches the moved segment.
    if (mIndex > 0 && static_cast<uint32_t>(mIndex) + 1 < children.count) {
        mPosition[1] = (mPosition[0] - x0) * mSlope + y0;
        mStartPosition[0] = mPosition[0];
        mStartPosition[1] = mPosition[1];
    }
}

// Only the folder's first child gets past this test, so the chain is stepped once per tick and not
// once per segment. If that child is not a moving stair, nothing in the folder moves.
void cStair::Update()
{
    if ((mFlags & kFixed) != 0 || mParent == nullptr || mParent->mChildren.count == 0 ||
        mParent->mChildren.items[0] != this)
        return;
    const bool hanging = (mFlags & kHanging) != 0;
    // Ascending order matters for a hanging stair: each segment hangs from a predecessor that has
    // already moved in this pass.
    for (uint32_t k = 0; k < mParent->mChildren.count; ++k) {
        cStair* segment = StairInFolder(mParent, static_cast<int32_t>(k));
        if (segment == nullptr)
            continue;
        if (hanging)
            SwingSegment(*segment);
        else
            SagSegment(*segment);
    }
}

// Turns the segment about the previous one's centre as a damped pendulum, keeping it at the
// previous segment's length.
void cStair::SwingSegment(cStair& segment)
{
    if (segment.mIndex == 0)
        return;
    // The hero has just placed this segment, so its position is kept for this step. mSpeed is left
    // alone and carries on afterwards.
    if (segment.mSkip != 0) {
        segment.mSkip = 0;
        segment.mVelocity[0] = segment.mVelocity[1] = 0.0f;
        return;
    }
    // A segment hangs only from a segment of its own stair.
    cStair* previous = StairInFolder(mParent, segment.mIndex - 1);
    if (previous == nullptr)
        return;
    segment.mSpeed *= kSwingDamping;
    float p[2];
    float m[2];
    previous->GetCentre(p);
    segment.GetCentre(m);
    const float length = previous->mSegmentLength;
    // The angle from straight down, with y growing downwards: a segment right below gives 0, one
    // level with the hinge on the right gives half pi.
    float b = kHalfPi - std::atan2(m[1] - p[1], m[0] - p[0]);
    if (b > kPi)
        b = kPi - b;
    // Limits the swing to a quarter turn either way, which also limits the pull below to
    // kSwingPull.
    if (std::fabs(b) > kHalfPi)
        b = b > 0.0f ? kHalfPi : -kHalfPi;
    segment.mSpeed -= kSwingPull * b / kHalfPi;
    // Smooths the angle: 60 percent of the old one, 40 percent of the measured one, plus the
    // speed. At rest with both at 0.5, the pull makes the speed about -0.006 and the new angle
    // about 0.494.
    segment.mSwingAngle = segment.mSpeed + 0.6f * segment.mSwingAngle + 0.4f * b;
    const float target[2] = {p[0] + length * std::cos(kHalfPi - segment.mSwingAngle),
                             p[1] + length * std::sin(kHalfPi - segment.mSwingAngle)};
    // The step is the difference of two centres, so it can be added to mPosition whatever the
    // offset between position and centre.
    segment.mVelocity[0] = target[0] - m[0];
    segment.mVelocity[1] = target[1] - m[1];
    segment.mPosition[0] += segment.mVelocity[0];
    segment.mPosition[1] += segment.mVelocity[1];
}

// Pulls a middle segment back to the line through the first segment's centre with a damped spring.
// It moves vertically only and uses this segment as the line's origin, so it must be called on the
// first one.
void cStair::SagSegment(cStair& segment)
{
    if (segment.mIndex == 0 || static_cast<uint32_t>(segment.mIndex) + 1 >= mParent->mChildren.count)
        return;
    if (segment.mSkip != 0) {
        segment.mSkip = 0;
        segment.mVelocity[0] = segment.mVelocity[1] = 0.0f;
        return;
    }
    segment.mSpeed *= kSagDamping;
    float f[2];
    float m[2];
    GetCentre(f);
    segment.GetCentre(m);
    // Positive when the segment is above the line. With the first centre at (0, 100), slope 0.25
    // and the segment at (80, 110), the line is at 120, the result is 10 and the speed gains 0.5
    // downwards.
    const float above = (m[0] - f[0]) * mSlope + f[1] - m[1];
    segment.mSpeed += kSagSpring * above;
    segment.mVelocity[1] = segment.mSpeed;
    segment.mPosition[1] += segment.mSpeed;
}

// Adds nothing to the position, because the physics step has already moved the segment; adding the
// velocity here would move it twice.
void cStair::Integrate()
{
    mVelocity[0] = mVelocity[1] = 0.0f;
}

// Leaves mSlope as it is, since it comes from the placed ends and not from the motion.
void cStair::Reset()
{
    cWayPoint::Reset();
    mVelocity[0] = mVelocity[1] = 0.0f;
    mSwingAngle = 0.0f;
    mSkip = 0;
    mSpeed = 0.0f;
}

void cStair::Draw()
{
    if ((mFlags & kFixed) != 0 || mParent == nullptr) {
        cInstance::Draw();
        return;
    }
    const cPtrArray<cInstance>& children = mParent->mChildren;
    // The first segment draws nothing of its own; the link from it belongs to the second one.
    if (mIndex <= 0 || static_cast<uint32_t>(mIndex) >= children.count || children.items[mIndex - 1] == nullptr)
        return;
    if (mProto == nullptr || mProto->mImage == nullptr)
        return;
    float a[2];
    float b[2];
    children.items[mIndex - 1]->GetCentre(a);
    GetCentre(b);
    float n[2] = {a[0] - b[0], a[1] - b[1]};
    VecNormalize(n);
    // The last segment has no next link, so its lower edge is squared to its own link.
    float g[2] = {n[0], n[1]};
    if (static_cast<uint32_t>(mIndex) + 1 < children.count && children.items[mIndex + 1] != nullptr) {
        float next[2];
        children.items[mIndex + 1]->GetCentre(next);
        // The same direction the next segment computes for its upper edge, so both links share two
        // corners at the joint and the band has no gap when it bends.
        g[0] = b[0] - next[0];
        g[1] = b[1] - next[1];
        VecNormalize(g);
    }
    // Perpendiculars of half the band's width. For a link hanging straight down n is (0, -1),
    // which gives (-5, 0), so the corners lie 5 pixels to each side.
    const float pn[2] = {n[1] * kHalfBand, -n[0] * kHalfBand};
    const float pg[2] = {g[1] * kHalfBand, -g[0] * kHalfBand};
    const float world[4][2] = {{a[0] + pn[0], a[1] + pn[1]},
                               {b[0] + pg[0], b[1] + pg[1]},
                               {b[0] - pg[0], b[1] - pg[1]},
                               {a[0] - pn[0], a[1] - pn[1]}};
    float parallax[2];
    GetParallax(parallax);
    QuadPoints screen;
    for (int k = 0; k < 4; ++k)
        WorldToScreen(screen[k], world[k], parallax);
    DrawSpriteQuad(screen, mCornerColour, mCornerSecondColour, mProto->mImage, 0, 0,
                   (mProto->mFlags & kProtoAdditive) != 0 ? 1 : 0, 0, 1);
}
