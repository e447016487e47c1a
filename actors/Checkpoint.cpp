#include "actors/Checkpoint.h"

#include "actors/hero/Hero.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/objects/ObjectFlags.h"
#include "world/RandomSeed.h"

void cCheckpointPreset::Load(const char* name, const char* iniPath)
{
    cPreset::Load(name, iniPath);
    for (int32_t k = 0; k < kAnimationCount; ++k)
        LoadAnimation(iniPath, &mAnimations[k], kCheckpointSections[k]);
}

cCheckpoint::cCheckpoint()
{
    mClassWord = kClassStation;
}

cCheckpointPreset* cCheckpoint::FindCheckpointPreset() const
{
    if (mLevel == nullptr || mLevel->mContext == nullptr)
        return nullptr;
    return FindOrLoadPreset<cCheckpointPreset>(mLevel->mContext->mPresets, kCheckpointPresetName,
                                               kCheckpointIniPath);
}

void cCheckpoint::Init()
{
    cActionUnit::Init();
    mPreset = FindCheckpointPreset();
    if (mPreset != nullptr)
        SetAnimationTable(mPreset->mAnimations, cCheckpointPreset::kAnimationCount);
    SetAnimation(kCheckpointSleep, true, false, true);
    mAwake = 0;
}

void cCheckpoint::Update()
{
    cActionUnit::Update();
    if (mPlayer.mLoops == mPlayer.mLoopsBeforeStep)
        return;
    // An unforced start of what already plays with the same flags does
    // nothing: asleep, "sleep" plays once more unlooped and then holds its
    // last frame; awake, a drawn idle equal to the ended one holds it for a
    // tick.
    if (mAwake != 0) {
        const int32_t idle = gRandomSeed.NextInt(kCheckpointIdleCount);
        SetAnimation(static_cast<uint8_t>(kCheckpointFirstIdle + idle), false, false, false);
    } else {
        SetAnimation(kCheckpointSleep, false, false, false);
    }
}

void cCheckpoint::OnTouch(cInstance* other)
{
    if (other == nullptr || other->mProto == nullptr || other->mProto->mType != cHero::kTypeId || mAwake != 0)
        return;
    mAwake = 1;
    SetAnimation(kCheckpointWakeUp, false, false, false);
    cContext* context = mLevel != nullptr ? mLevel->mContext : nullptr;
    if (context != nullptr && context->mHero != nullptr) {
        // The respawn point is the hero's start position, where a reset
        // after a lost life puts him.
        if (auto* hero = dynamic_cast<cUnit*>(context->mHero->HeroObject())) {
            hero->mStartPosition[0] = mPosition[0];
            hero->mStartPosition[1] = mPosition[1];
        }
    }
    PlaySound("CHECKPOINT", 1.0f);
}
