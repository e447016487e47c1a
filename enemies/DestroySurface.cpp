/*
 * Counts the hits on a breakable piece, grows its crack and switches off its group once the crack
 * is full. OnDamage lowers the hit count and raises a crack target, Update walks the clock up to
 * it, and Draw picks the overlay row from the clock. Init has to run first, because the hit count
 * starts at zero.
 */
#include "enemies/DestroySurface.h"

#include "world/objects/Folder.h"
#include "world/ImageCache.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"

void cDestroySurface::Init()
{
    UpdateBounds();
    // The crack's nine rows are this class's own cut of the image: passed
    // to the drawing, never written into the shared cached image.
    mCrackImage = gImageCache != nullptr ? gImageCache->GetImage(kCrackImage, 0)->image : nullptr;
    mHitsLeft = kHits;
    mCrackClock = 0;
    mCrackTarget = 0;
}

bool cDestroySurface::OnDamage(float amount, cInstance* source, float* push, bool propagate)
{
    // A piece with a parent counts nothing here. The hit must come back from the topmost folder
    // with propagation off, or it would climb again.
    if (propagate && mParent != nullptr) {
        cInstance* top = mParent;
        while (top->mParent != nullptr)
            top = top->mParent;
        top->OnDamage(amount, source, push, true);
        PlaySound("BREAK_SURFACE", 1.0f);
        return false;
    }
    --mHitsLeft;
    // With 2, 1 and 0 hits left the target is 167, 334 and 500. Steps of 10 stop the clock at 170,
    // 340 and 500, which CrackRow turns into rows 3, 6 and 8.
    mCrackTarget = kCrackComplete - mHitsLeft * kCrackComplete / kHits;
    return false;
}

void cDestroySurface::Update()
{
    if (mCrackTarget > mCrackClock) {
        mCrackClock += 10;
        return;
    }
    if (mHitsLeft <= 0 && mCrackTarget >= kCrackComplete && mCrackClock >= kCrackComplete && mParent != nullptr)
        BreakGroup();
}

void cDestroySurface::BreakGroup()
{
    cFolder* folder = mParent->AsFolder();
    if (folder == nullptr)
        return;
    // Only the direct children of this piece's own parent are switched off, although the hits were
    // shared from the topmost folder.
    for (uint32_t k = 0; k < folder->mChildren.count; ++k) {
        cInstance* child = folder->mChildren.items[k];
        if (child == nullptr)
            continue;
        if (child->mProto != nullptr && (child->mProto->mFlags & kProtoFindable) != 0 && mLevel != nullptr)
            mLevel->DisableCollisionUnder(child);
        child->mState = static_cast<uint16_t>(child->mState & ~kStateEnabled);
    }
    PlaySound("DESTROY_SURFACE", 1.0f);
}

int32_t cDestroySurface::CrackRow() const
{
    if (mCrackClock >= kCrackComplete)
        return kCrackRows - 1;
    return mCrackClock * kCrackRows / kCrackComplete;
}

void cDestroySurface::Draw()
{
    cInstance::Draw();
    if (mProto == nullptr || (mProto->mFlags & kCrackOverlayFlag) == 0 || mCrackImage == nullptr)
        return;
    DrawImageQuad(mCrackImage, kCrackRows, CrackRow(), true);
}
