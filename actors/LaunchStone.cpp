#include "actors/LaunchStone.h"

#include "media/images/Image.h"
#include "world/objects/ObjectFlags.h"

namespace {

// Not pushed by boxes or enemy units: it passes through them.
constexpr uint16_t kLaunchTouchMask = 0x1077;
constexpr uint16_t kLaunchResponseMask = 0x1073;

} // namespace

cLaunchStone::cLaunchStone()
{
    mClassWord = kClassLaunchStone;
    mTouchMask = kLaunchTouchMask;
    mResponseMask = kLaunchResponseMask;
    ClearItemState();
}

void cLaunchStone::Init()
{
    if ((mState & kStateSpawned) != 0) {
        mProto->mFlags = static_cast<uint16_t>(mProto->mFlags | kProtoSolid | kProtoPersistent | kProtoNoImages |
                                               kProtoUpdated);
        mState = static_cast<uint16_t>(mState | kStateEnabled | kStateActive);
    }
    cRollingItem::Init();
}

void cLaunchStone::Integrate()
{
    cKinematic::Integrate();
    mLauncher.Get();  // forgets a launcher that was switched off
}

void cLaunchStone::OnTouch(cInstance* other)
{
    if (other != nullptr && other == mLauncher.Get())
        return;
    cBaseStone::OnTouch(other);
}

void cLaunchStone::Deactivate()
{
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
    mRollingSound.Stop();
}

void cLaunchStone::Reset()
{
    cUnit::Reset();
}

void cLaunchStone::SetScale(const float scale[2])
{
    if (mImageSize[0] == -1.0f && mImageSize[1] == -1.0f) {
        // The cel of the picture as the thrower cut it on this template;
        // without a picture the stone has no size.
        const Zest::Image* image = mProto != nullptr ? mProto->mImage : nullptr;
        if (image != nullptr && image->mNumCols > 0) {
            const int32_t rows = mProto->mFrameCount > 0 ? mProto->mFrameCount : image->mNumRows;
            mImageSize[0] = static_cast<float>(image->GetCelWidth());
            mImageSize[1] = rows > 0 ? static_cast<float>(image->mHeight / rows) : 0.0f;
        } else {
            mImageSize[0] = 0.0f;
            mImageSize[1] = 0.0f;
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        const float size = scale[axis] * mImageSize[axis];
        mSize[axis] = size;
        mCollisionSize[axis] = size;
        mBoxOffset[axis] = -size / 2.0f;
        mCollisionOffset[axis] = -size / 2.0f;
    }
}
