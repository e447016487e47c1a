#include "actors/EntranceFlag.h"

namespace {

constexpr const char* kEntranceIni = "data\\objects\\entrance\\entrance.ini";
constexpr uint32_t kGrowMs = 500;
constexpr uint32_t kClimbMs = 1000;

} // namespace

cEntranceFlag::cEntranceFlag()
{
    mClassWord = 0;
}

void cEntranceFlag::Init()
{
    InitRememberPosition();
    // The cloth climbs from the bottom to the top of the collision box,
    // which no animation of the flag sets: it is the pole's outline.
    if (mCollisionSize[0] == 0.0f && mCollisionSize[1] == 0.0f)
        TakeCollisionBoxFromOutline();
    LoadAnimation(kEntranceIni, &mCloth, "flag");
    mPlayer.mAnimation = &mCloth;
    mPlayer.UpdateStep(&mCloth);
    mPlayer.Start(0, true, false);
    mPlayer.mScale[0] = 0.0f;
    mPlayer.mScale[1] = 0.0f;
    mCounter = 0;
    mRaised = 0;
}

void cEntranceFlag::Update()
{
    if (mRaised != 1)
        return;
    mPlayer.Advance();
    // The geometry takes the scale of the tick before: the cloth is still
    // of size 0 on the first two raised ticks.
    float boxOffset[2];
    float boxSize[2];
    mPlayer.GetFrameGeometry(mHotSpot, mFrameSize, boxOffset, boxSize, false);
    const float scale = mCounter < kGrowMs ? static_cast<float>(mCounter) / static_cast<float>(kGrowMs) : 1.0f;
    mPlayer.mScale[0] = scale;
    mPlayer.mScale[1] = scale;
    mCounter += 10;
}

void cEntranceFlag::Draw()
{
    if (mRaised == 1 && mCloth.image != nullptr && mProto != nullptr) {
        // The cloth starts with its bottom on the box's bottom and climbs
        // until its top meets the box's top.
        float yOffset = 0.0f;
        if (mCounter <= kClimbMs)
            yOffset = (mCollisionSize[1] - mFrameSize[1]) * static_cast<float>(kClimbMs - mCounter) /
                      static_cast<float>(kClimbMs);
        const float anchor[2] = {mPosition[0] + mCollisionOffset[0] + mCollisionSize[0] / 2.0f,
                                 mPosition[1] + mCollisionOffset[1] + yOffset};
        // The object's quad drawing over the cloth's rectangle: the drawn
        // box is lent to it for this one call.
        const float savedOffset[2] = {mBoxOffset[0], mBoxOffset[1]};
        const float savedSize[2] = {mSize[0], mSize[1]};
        mBoxOffset[0] = anchor[0] + mHotSpot[0] - mPosition[0];
        mBoxOffset[1] = anchor[1] + mHotSpot[1] - mPosition[1];
        mSize[0] = mFrameSize[0];
        mSize[1] = mFrameSize[1];
        DrawImageQuad(mCloth.image, mCloth.frames, mPlayer.GetFrame(), false);
        mBoxOffset[0] = savedOffset[0];
        mBoxOffset[1] = savedOffset[1];
        mSize[0] = savedSize[0];
        mSize[1] = savedSize[1];
    }
    cInstance::Draw();
}
