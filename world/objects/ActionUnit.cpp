/*
 * Plays one entry of an animation table on a unit and keeps the unit's boxes in step with what is
 * shown. SetAnimation and SetAnimationTable choose the entry, and they, the scale setters and
 * SetFacing end in RefreshFrameGeometry when they change something, because the boxes come from
 * the player's frame. The template's mirror flag is the lasting record of the facing, and the
 * player's mirror bits are copied from it.
 */
#include "world/objects/ActionUnit.h"

#include "world/objects/ObjectFlags.h"

void cActionUnit::Init()
{
    UpdateBounds();
    mStartPosition[0] = mPosition[0];
    mStartPosition[1] = mPosition[1];
    for (int k = 0; k < 4; ++k) {
        mCornerColour[k] = 0xFFFFFFFFu;
        mCornerSecondColour[k] = 0;
    }
}

void cActionUnit::Draw()
{
    cAnimation* animation = mPlayer.mAnimation;
    if (animation == nullptr || animation->image == nullptr || mProto == nullptr)
        return;
    DrawImageQuad(animation->image, animation->frames, mPlayer.GetFrame(), false);
}

void cActionUnit::Update()
{
    mPlayer.Advance();
}

cAnimation* cActionUnit::CurrentTableEntry() const
{
    if (mAnimations == nullptr || mAnimationIndex >= mAnimationCount)
        return nullptr;
    return &mAnimations[mAnimationIndex];
}

bool cActionUnit::RefreshFrameGeometry()
{
    // The player writes straight into the unit's drawn and collision boxes; the last argument says
    // whether the collision box is to follow as well.
    return mPlayer.GetFrameGeometry(mBoxOffset, mSize, mCollisionOffset, mCollisionSize, mBoxFromFrame != 0);
}

bool cActionUnit::SetAnimation(uint8_t index, bool loop, bool reverse, bool force)
{
    if (mAnimations == nullptr || index >= mAnimationCount)
        return false;
    const bool playsLoop = (mPlayer.mFlags & kAnimLoop) != 0;
    const bool playsReverse = (mPlayer.mFlags & kAnimReverse) != 0;
    // An unforced request for what is already selected leaves the phase alone, so a caller may
    // repeat it every tick without restarting the animation.
    if (!force && index == mAnimationIndex && playsReverse == reverse && playsLoop == loop)
        return playsLoop;
    mAnimationIndex = index;
    mPlayer.mLoops = 0;
    mPlayer.mLoopsBeforeStep = 0;
    mPlayer.mAnimation = &mAnimations[index];
    mPlayer.UpdateStep(mPlayer.mAnimation);
    mPlayer.Start(0, loop, reverse);
    const uint16_t flags = mProto != nullptr ? mProto->mFlags : 0;
    // Both mirror bits are cleared first and then set from the template, so a facing chosen
    // earlier carries over to the new animation.
    mPlayer.mFlags = static_cast<uint8_t>(mPlayer.mFlags & ~(kAnimMirrorX | kAnimMirrorY));
    if ((flags & kProtoMirrorX) != 0)
        mPlayer.mFlags |= kAnimMirrorX;
    if ((flags & kProtoMirrorY) != 0)
        mPlayer.mFlags |= kAnimMirrorY;
    return RefreshFrameGeometry();
}

void cActionUnit::SetAnimationTable(cAnimation* table, int32_t count)
{
    // The count is stored before the early return, so the same table with a new count still takes
    // effect. A null table or a negative count gives 0, which makes CurrentTableEntry answer null.
    mAnimationCount = table != nullptr && count > 0 ? count : 0;
    if (table == mAnimations)
        return;
    mAnimations = table;
    mPlayer.SetAnimation(CurrentTableEntry(), false);
    RefreshFrameGeometry();
}

void cActionUnit::SetAnimScale(float scale)
{
    mPlayer.mScale[0] = scale;
    mPlayer.mScale[1] = scale;
    RefreshFrameGeometry();
}

void cActionUnit::SetAnimScaleX(float scale)
{
    mPlayer.mScale[0] = scale;
    RefreshFrameGeometry();
}

void cActionUnit::SetAnimScaleY(float scale)
{
    mPlayer.mScale[1] = scale;
    RefreshFrameGeometry();
}

void cActionUnit::SetFacing(bool mirrored)
{
    if (mProto == nullptr)
        return;
    const bool facesMirrored = (mProto->mFlags & kProtoMirrorX) != 0;
    if (facesMirrored == mirrored)
        return;
    if (mirrored) {
        // Template and player change together: SetAnimation reads the template's flag again, and
        // with only the player's bit set the turn would be lost at the next animation.
        mProto->mFlags |= kProtoMirrorX;
        mPlayer.mFlags |= kAnimMirrorX;
    } else {
        mProto->mFlags = static_cast<uint16_t>(mProto->mFlags & ~kProtoMirrorX);
        mPlayer.mFlags = static_cast<uint8_t>(mPlayer.mFlags & ~kAnimMirrorX);
    }
    RefreshFrameGeometry();
}

void cActionUnit::SetAnimSpeed(float speed)
{
    mPlayer.mSpeed = speed;
    // The step depends on the speed, so it is worked out again after the new factor is stored.
    mPlayer.UpdateStep(CurrentTableEntry());
}
