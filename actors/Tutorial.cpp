/*
 * Lets a placed character talk while the hero is near and idle otherwise. Init takes the
 * animations from a preset shared through the context and copies the talk sound. Each Update steps
 * the animation first, then compares boxes to choose between talking and idling, changing a
 * running talk animation only when its pass has ended.
 */
#include "actors/Tutorial.h"

#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/RandomSeed.h"

namespace {

// The random pick is 1 + NextInt(9): every entry but "idle".
constexpr int32_t kTalkAnimationCount = cTutorialPreset::kAnimationCount - 1;

} // namespace

void cTutorialPreset::Load(const char* name, const char* iniPath)
{
    cPreset::Load(name, iniPath);
    // Table position and section name share the index k, so the two arrays must keep the same
    // order.
    for (int32_t k = 0; k < kAnimationCount; ++k)
        LoadAnimation(iniPath, &mAnimations[k], kTutorialSections[k]);
    mTalkSound.Load(kTutorialTalkSection, iniPath);
}

bool cTutorial::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    if (id == kHintProperty) {
        TransferString(reading, text, stream, mHint);
        return true;
    }
    return cInstance::TransferProperty(id, reading, text, stream, typeCode);
}

// The preset lives in the context's list, so later characters find the one the first of them
// loaded.
cTutorialPreset* cTutorial::FindTutorialPreset() const
{
    if (mLevel == nullptr || mLevel->mContext == nullptr)
        return nullptr;
    return FindOrLoadPreset<cTutorialPreset>(mLevel->mContext->mPresets, kTutorialPresetName, kTutorialIniPath);
}

void cTutorial::Init()
{
    cActionUnit::Init();
    mPreset = FindTutorialPreset();
    if (mPreset != nullptr) {
        SetAnimationTable(mPreset->mAnimations, cTutorialPreset::kAnimationCount);
        mTalkSound = mPreset->mTalkSound;
    }
    SetAnimation(0, true, false, true);
}

// The hero must not be null; Update checks that. With a drawn box from 100 to 200 and a margin of
// 150 the range is -50 to 350: a hero box starting at 349 is near on that axis, one starting at
// 350 is not.
bool cTutorial::IsNear(cInstance* hero, float margin) const
{
    float position[2];
    float offset[2];
    float size[2];
    hero->GetPosition(position);
    hero->GetBox(offset, size);
    const float heroMin[2] = {position[0] + offset[0], position[1] + offset[1]};
    for (int axis = 0; axis < 2; ++axis) {
        const float low = mPosition[axis] + mBoxOffset[axis] - margin;
        const float high = mPosition[axis] + mBoxOffset[axis] + mSize[axis] + margin;
        if (!(heroMin[axis] < high && heroMin[axis] + size[axis] > low))
            return false;
    }
    return true;
}

void cTutorial::Update()
{
    cActionUnit::Update();
    cContext* context = mLevel != nullptr ? mLevel->mContext : nullptr;
    cInstance* hero = context != nullptr && context->mHero != nullptr ? context->mHero->HeroObject() : nullptr;
    if (hero == nullptr)
        return;
    const bool hintShown = context->IsHintShown();
    // The hint state is read before ShowHint below, so a gap of 160 does not start the talk but
    // does keep it going.
    const bool talking = IsNear(hero, hintShown ? kNearMarginWithHint : kNearMargin);
    // Compares the loop counts from before and after this tick's step, so it needs the base update
    // to have run.
    const bool passEnded = mPlayer.mLoops != mPlayer.mLoopsBeforeStep;
    if (talking) {
        mTalkSound.Play();
        context->ShowHint(mHint);
        // From idle the talk starts at once; a talk animation under way plays to its end before
        // the next pick.
        if (mAnimationIndex != 0 && !passEnded)
            return;
        // NextInt gives 0 to 8, so the pick is 1 to 9 and never idle. The same animation may come
        // twice running.
        const int32_t pick = 1 + gRandomSeed.NextInt(kTalkAnimationCount);
        SetAnimation(static_cast<uint8_t>(pick), false, false, false);
        return;
    }
    // Walking away does not cut an animation short: it ends, then idles.
    if (mAnimationIndex != 0 && passEnded)
        SetAnimation(0, true, false, false);
}
