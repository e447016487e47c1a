/*
 * Turns an emitter's settings into particles taken from its owner's pool. Start checks its
 * arguments and resets the emitter, so AddType and changes to the optional settings have to come
 * after it. Each Update advances the clock by 10 ms, moves the emitter, works out how many
 * particles are due and fills them in through SpawnParticle. Position and direction tables, the
 * spawn offset and inherited velocity are then added on top of what the shapes gave. An emitter
 * whose time is up clears its own active bit.
 */
#include "world/particles/ParticleEmitter.h"

#include <cmath>
#include <limits>

#include "base/Random.h"
#include "world/particles/ParticleSystem.h"

namespace {

// A particle dies when its age passes its lifetime and ages by 10 ms a step,
// so the age stays representable.
constexpr int64_t kLongestLifetime = std::numeric_limits<int32_t>::max() - 10;

bool CanRunType(const cParticleType* type)
{
    return type != nullptr && type->CanRun();
}

// Halves to even, limited to the int32 range (a huge rate is as good as an
// endless supply: the pool runs out first).
int64_t Nearest(float value)
{
    // In the default rounding mode 0.5 gives 0, while 1.5 and 2.5 both give 2.
    float rounded = std::nearbyint(value);
    // The negated comparison also catches NaN, which becomes the smallest int32; the count is then
    // negative and nothing is emitted.
    if (!(rounded >= static_cast<float>(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    // The largest int32 has no exact float and rounds up to 2^31, so the test has to include
    // equality.
    if (rounded >= static_cast<float>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int64_t>(rounded);
}

float Clamp01(float value)
{
    if (value > 1.0f)
        return 1.0f;
    return value >= 0.0f ? value : 0.0f;  // NaN too
}

} // namespace

bool cParticleEmitter::Start(int32_t duration, const cEmitterShape& positionShape, const cEmitterShape& velocityShape,
                             float rate, const cParticleType* type, int32_t lifetimeMin, int32_t lifetimeRange,
                             int32_t delay)
{
    // Writing the rate test as a negation rejects NaN along with negative rates. A refused start
    // leaves the emitter inactive with no types, so CanEmit answers false even if it was running
    // before.
    if (!CanRunType(type) || lifetimeMin < 1 || !(rate >= 0.0f) || std::isinf(rate)) {
        mActive = 0;
        mTypeCount = 0;
        return false;
    }
    mPositionShape = positionShape;
    mVelocityShape = velocityShape;
    mPositionShape.GetCentre(mPosition);
    mVelocity[0] = 0;
    mVelocity[1] = 0;
    mColour[0] = 1;
    mColour[1] = 1;
    mColour[2] = 1;
    mClock = 0;
    mDuration = duration;
    mHeadType = nullptr;
    mActive = 1;
    mDelay = delay;
    mRate = rate;
    mLifetimeMin = lifetimeMin;
    mLifetimeRange = lifetimeRange;
    mTypeCount = 1;
    mTypes[0] = type;
    for (int32_t i = 1; i < kEmitterMaxTypes; ++i)
        mTypes[i] = nullptr;
    mEmitted = 0;
    mAcceleration[0] = 0;
    mAcceleration[1] = 0;
    mDamping = 1;
    mSpawnOffset[0] = 0;
    mSpawnOffset[1] = 0;
    mColourRange[0] = 0;
    mColourRange[1] = 0;
    mColourRange[2] = 0;
    // Tables and ranges from an earlier use are dropped here, so a reused emitter starts from the
    // plain shapes.
    mPositionTable = nullptr;
    mPositionCount = 0;
    mDirectionTable = nullptr;
    mDirectionCount = 0;
    mSpeedMin = 0;
    mSpeedRange = 0;
    mRotationMin = 0;
    mRotationRange = kEmitterFullTurn;
    mInherit = 0;
    return true;
}

bool cParticleEmitter::AddType(const cParticleType* type)
{
    if (mTypeCount < 0 || mTypeCount >= kEmitterMaxTypes || !CanRunType(type))
        return false;
    mTypes[mTypeCount++] = type;
    return true;
}

bool cParticleEmitter::CanEmit() const
{
    if (!IsActive() || mOwner == nullptr || mTypeCount < 1 || mTypeCount > kEmitterMaxTypes)
        return false;
    // The types are checked again at every step, and a single one that cannot run holds back the
    // whole emitter.
    for (int32_t i = 0; i < mTypeCount; ++i) {
        if (!CanRunType(mTypes[i]))
            return false;
    }
    return true;
}

void cParticleEmitter::Update()
{
    if (!CanEmit())
        return;
    // The emitted count restarts with the clock because the number due is measured from elapsed
    // time; keeping the old count would hold back new particles until the clock caught up.
    if (mClock < 0) {
        mClock = 0;
        mEmitted = 0;
    }
    // An endless emitter's clock wraps after some weeks; the next step then
    // starts it over.
    mClock = static_cast<int32_t>(static_cast<uint32_t>(mClock) + 10u);
    // Widened to 64 bits so that the subtraction cannot overflow. With a delay of 100 the first
    // active step is the tenth, at elapsed 0. A negative delay starts with a backlog: -1000 at
    // rate 100 makes 101 particles due in the first step.
    int64_t elapsed = static_cast<int64_t>(mClock) - mDelay;
    if (elapsed < 0)
        return;

    // The shape moves along with the position so that new particles appear around the moved
    // emitter. Damping comes before acceleration: velocity 10, damping 0.5 and acceleration 1 move
    // it by 10 now and leave 6 for the next step.
    mPosition[0] += mVelocity[0];
    mPosition[1] += mVelocity[1];
    mPositionShape.Move(mVelocity);
    mVelocity[0] *= mDamping;
    mVelocity[1] *= mDamping;
    mVelocity[0] += mAcceleration[0];
    mVelocity[1] += mAcceleration[1];

    // With a nonzero duration the rate is particles per second, and the total due so far less
    // those already emitted is spawned. At rate 30, elapsed 10 gives 0.3 and none, elapsed 20
    // gives 0.6 and one, and elapsed 50 gives 1.5, rounded to 2, and one more. Working from the
    // total keeps rounding errors from adding up.
    int64_t count = mDuration != 0 ? Nearest(mRate * static_cast<float>(elapsed) / 1000.0f) - mEmitted
                                   : Nearest(mRate);
    int64_t spawned = 0;
    for (int64_t i = 0; i < count; ++i) {
        cParticle* particle = mOwner->TakeFreeParticle();
        if (particle == nullptr)
            break;  // the pool is full; a rate emitter makes the backlog up later
        float red = Clamp01(mColour[0] + mColourRange[0] * ParticleRand01());
        float green = Clamp01(mColour[1] + mColourRange[1] * ParticleRand01());
        float blue = Clamp01(mColour[2] + mColourRange[2] * ParticleRand01());
        // CanEmit has made sure that there is at least one type, so the remainder never divides by
        // zero.
        const cParticleType* type = mTypes[Zest::RandomInt() % mTypeCount];
        SpawnParticle(*particle, type, red, green, blue);

        bool hasPositions = mPositionTable != nullptr && mPositionCount >= 1;
        int32_t index = 0;
        if (hasPositions) {
            index = Zest::RandomInt() % mPositionCount;
            particle->x += mPositionTable[2 * index];
            particle->y += mPositionTable[2 * index + 1];
        }
        if (mDirectionTable != nullptr && mDirectionCount >= 1) {
            // Tables of one length pair up: each position has its direction.
            if (!hasPositions || mPositionCount != mDirectionCount)
                index = Zest::RandomInt() % mDirectionCount;
            // One speed scales both components, so the table's direction is kept. The result adds
            // to the velocity drawn from the shape and does not replace it.
            float speed = mSpeedMin + mSpeedRange * ParticleRand01();
            particle->velocity[0] += mDirectionTable[2 * index] * speed;
            particle->velocity[1] += mDirectionTable[2 * index + 1] * speed;
        }
        particle->x += mSpawnOffset[0];
        particle->y += mSpawnOffset[1];
        // The emitter's velocity has already been damped and accelerated in this step, so
        // particles inherit the new value.
        particle->velocity[0] += mVelocity[0] * mInherit;
        particle->velocity[1] += mVelocity[1] * mInherit;
        ++spawned;
    }
    // Only particles really taken from the pool are counted; the rest stay due. The sum is capped
    // so that it cannot wrap.
    int64_t emitted = static_cast<int64_t>(mEmitted) + spawned;
    mEmitted = static_cast<int32_t>(emitted < std::numeric_limits<int32_t>::max() ? emitted
                                                                                  : std::numeric_limits<int32_t>::max());

    // A negative duration never ends. The test follows the spawning, so the step that reaches the
    // duration still emits, and duration 0 gets its one step.
    if (mDuration >= 0 && elapsed >= mDuration)
        mActive &= static_cast<uint8_t>(~1u);
}

void cParticleEmitter::SpawnParticle(cParticle& particle, const cParticleType* type, float red, float green,
                                     float blue)
{
    if (type == nullptr)
        return;  // left without a type, the particle dies at the next step
    particle.type = type;
    particle.flags = type->mFlags;
    particle.age = 0;
    int64_t lifetime = mLifetimeMin;
    // A minimum of 250 with a range of 150 gives 250 to 399. The sum is made in 64 bits and
    // limited afterwards, so large settings cannot overflow.
    if (mLifetimeRange >= 1)
        lifetime += Zest::RandomInt() % mLifetimeRange;
    particle.lifetime = static_cast<int32_t>(lifetime < 1 ? 1 : (lifetime > kLongestLifetime ? kLongestLifetime
                                                                                               : lifetime));
    particle.colour[0] = red;
    particle.colour[1] = green;
    particle.colour[2] = blue;
    particle.velocity[0] = 0;
    particle.velocity[1] = 0;
    // The velocity is drawn before the position because SampleArc is handed it as well.
    mVelocityShape.Sample(particle.velocity);

    float position[2] = {0, 0};
    if (mPositionShape.type == kShapeArc) {
        float angle = mPositionShape.SampleArc(position, particle.velocity);
        particle.x = position[0];
        particle.y = position[1];
        // With this flag the angle on the arc becomes the rotation, and the return keeps the
        // random rotation below from overwriting it.
        if ((type->mFlags & kParticleArcAngle) != 0) {
            particle.rotation = angle;
            return;
        }
    } else {
        mPositionShape.Sample(position);
        particle.x = position[0];
        particle.y = position[1];
    }
    particle.rotation = mRotationMin + mRotationRange * ParticleRand01();
}
