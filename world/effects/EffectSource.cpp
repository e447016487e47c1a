/*
 * Runs two smoke emitters at the centre of an object's collision box. Init starts them unless the
 * off flag, property 145, is set; Update then steps as many as mEmitterCount says. The flag has to
 * be loaded before Init, since Update does not look at it.
 */
#include "world/effects/EffectSource.h"

#include <memory>

#include "world/level/Level.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"

namespace {

// Smoke rising straight up, at a random speed up to the given one.
cEmitterShape Upward(float speed)
{
    cEmitterShape shape;
    shape.type = kShapeLine;
    shape.s3 = 0.0f;
    shape.s4 = -speed;
    return shape;
}

// A flat ellipse about the centre: smoke comes from a band, not a disc.
cEmitterShape Band(const float centre[2], float radius)
{
    cEmitterShape shape;
    shape.SetRing(centre[0], centre[1], 0.0f, radius, 1.0f, 0.3f);
    return shape;
}

} // namespace

bool cEffectSource::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    if (id == 145) {
        TransferByte(reading, text, stream, &mOff);
        return true;
    }
    return cInstance::TransferProperty(id, reading, text, stream, typeCode);
}

void cEffectSource::Init()
{
    // Comes before the off check, so a source that is switched off still has its bounds.
    UpdateBounds();
    if (mOff != 0)
        return;
    const float centre[2] = {
        mPosition[0] + mCollisionOffset[0] + mCollisionSize[0] / 2,
        mPosition[1] + mCollisionOffset[1] + mCollisionSize[1] / 2,
    };
    // Without a level the emitters are started all the same, with a null owner.
    cParticleSystem* owner = mLevel != nullptr ? mLevel->mParticles.get() : nullptr;
    mEmitters[0].Start(-1, Band(centre, 32.0f), Upward(1.5f), 50.0f, gParticleTypes[65], 500, 500, 0);
    mEmitters[0].mOwner = owner;
    mEmitters[1].Start(-1, Band(centre, 64.0f), Upward(2.0f), 20.0f, gParticleTypes[66], 1000, 1000, 0);
    mEmitters[1].mOwner = owner;
    // Stays 0 when Init returns early, which is what keeps Update idle for a source that is off.
    mEmitterCount = 2;
}

void cEffectSource::Update()
{
    for (int32_t i = 0; i < mEmitterCount; ++i)
        mEmitters[i].Update();
}
