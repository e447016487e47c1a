#include "enemies/Spike.h"

#include "actors/ParticleNames.h"
#include "actors/hero/Hero.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleShape.h"
#include "world/particles/ParticleSystem.h"
#include "world/objects/PropertyStream.h"

namespace {

constexpr int16_t kKindProperty = 145;

// One emitter of a kind: what it sends, how long its particles live at
// least, where they start (the whole box, or the disc about its centre) and
// the disc their velocity comes from.
struct EmitterSetup {
    ParticleName type;
    int32_t lifeMin;  // ms
    bool fromCentre;
    float velocityCentreY;
    float velocityRadius;
};

// Kind 1 lets sparks and embers rise slowly from all of the zone.
constexpr EmitterSetup kRisingSetups[2] = {
    {ParticleName::SpikeRisingSparks, 200, false, -1.0f, 0.5f},
    {ParticleName::SpikeRisingEmbers, 400, false, -0.5f, 0.5f},
};
// Kind 2 throws sparks, smoke and embers up from around its centre.
constexpr EmitterSetup kSpoutSetups[3] = {
    {ParticleName::SpikeSpoutSparks, 400, true, -2.0f, 1.0f},
    {ParticleName::SpikeSpoutSmoke, 400, true, -1.0f, 0.5f},
    {ParticleName::SpikeSpoutEmbers, 400, true, -2.0f, 1.0f},
};

} // namespace

int32_t cSpike::EmittersOfKind(uint8_t kind)
{
    if (kind == 1)
        return 2;
    if (kind == 2)
        return 3;
    return 0;
}

bool cSpike::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    if (id == kKindProperty) {
        TransferByte(reading, text, stream, &mKind);
        return true;
    }
    return cInstance::TransferProperty(id, reading, text, stream, typeCode);
}

void cSpike::Init()
{
    UpdateBounds();
    mClassWord = kClassHazard;

    const int32_t count = EmittersOfKind(mKind);
    if (count == 0)
        return;
    const EmitterSetup* setups = mKind == 1 ? kRisingSetups : kSpoutSetups;
    // The box as it is now: the zone never moves.
    const float min[2] = {mPosition[0] + mCollisionOffset[0], mPosition[1] + mCollisionOffset[1]};
    const float max[2] = {min[0] + mCollisionSize[0], min[1] + mCollisionSize[1]};
    const float centre[2] = {mPosition[0] + mCollisionOffset[0] + mCollisionSize[0] / 2.0f,
                             mPosition[1] + mCollisionOffset[1] + mCollisionSize[1] / 2.0f};
    cParticleSystem* system = mLevel != nullptr ? mLevel->mParticles.get() : nullptr;
    for (int32_t k = 0; k < count; ++k) {
        const EmitterSetup& setup = setups[k];
        cEmitterShape where;
        if (setup.fromCentre)
            where.SetRing(centre[0], centre[1], kSpoutRadius, 0.0f, 1.0f, 1.0f);
        else
            where.SetRect(min[0], min[1], max[0], max[1]);
        cEmitterShape velocity;
        velocity.SetRing(0.0f, setup.velocityCentreY, setup.velocityRadius, 0.0f, 1.0f, 1.0f);
        mEmitters[k].Start(-1, where, velocity, kEmitterRate, FindParticleType(setup.type), setup.lifeMin,
                           kLifeRange, 0);
        mEmitters[k].mOwner = system;
    }
}

void cSpike::Update()
{
    const int32_t count = EmittersOfKind(mKind);
    for (int32_t k = 0; k < count; ++k)
        mEmitters[k].Update();
}

void cSpike::OnTouch(cInstance* other)
{
    if (other == nullptr)
        return;
    float push[2] = {0.0f, 0.0f};
    if (other->mProto != nullptr && other->mProto->mType == cHero::kTypeId) {
        if (mKind != 1) {
            float position[2];
            float offset[2];
            float size[2];
            other->GetPosition(position);
            other->GetBox(offset, size);
            const float heroCentreX = position[0] + offset[0] + size[0] / 2.0f;
            const float heroBottom = position[1] + offset[1] + size[1];
            const float zoneCentre[2] = {mPosition[0] + mCollisionOffset[0] + mCollisionSize[0] / 2.0f,
                                         mPosition[1] + mCollisionOffset[1] + mCollisionSize[1] / 2.0f};
            if (heroCentreX > zoneCentre[0])
                push[0] = kPush;
            else if (heroCentreX < zoneCentre[0])
                push[0] = -kPush;
            // Feet above the zone's middle: thrown up and off; otherwise
            // (touching it from below or inside) pushed down.
            push[1] = zoneCentre[1] > heroBottom ? -kPush : kPush;
        }
        other->OnDamage(-1.0f, this, push, true);
        return;
    }
    if ((other->mClassWord & kClassEnemy) != 0)
        other->OnDamage(-1.0f, this, push, true);
}
