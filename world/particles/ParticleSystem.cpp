/*
 * Steps and draws pooled particles and the emitters that feed them. Init makes the pools; after
 * that a slot's flags tell free from live, and live slots are also linked from mHead to mTail.
 * TakeFreeParticle and Kill change flags, links and the free-slot hint together, and these must
 * stay in agreement. Update walks the list before it steps the emitters, and Draw passes particles
 * and emitter heads to DrawItem, which works out the look from the keyframes and picks the image
 * call from the type's flags.
 */
#include "world/particles/ParticleSystem.h"

#include <cmath>

#include "media/Color.h"
#include "media/Matrix.h"
#include "media/Transform.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "world/SinCos.h"

namespace {

// A keyframe value as a colour component: nearest, halves to even, kept to
// 0 .. 255 (NaN gives 0).
int32_t ColourByte(float value)
{
    float rounded = std::nearbyint(value);
    // The limits are tested while the value is still a float, because converting NaN or a value
    // outside the integer's range is undefined.
    if (rounded > 255.0f)
        return 255;
    return rounded >= 0.0f ? static_cast<int32_t>(rounded) : 0;
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// One particle, or an emitter's head, of type T at (x, y). The keyframes run
// cycles times over the lifetime; the cel rows once. A lifetime of 0 or less
// (the head of a burst or of an endless emitter) has no course to run, so it
// shows its start: keyframe 0 and cel row 0.
void DrawItem(Zest::Graphics& g, const cParticleType& T, float x, float y, float rotation, const float colour[3],
              int32_t age, int32_t lifetime, const float offset[2])
{
    if (!T.CanDraw())
        return;
    Zest::Image* image = T.mImage;
    int32_t rows = image->mNumRows;

    float phase = 0;
    int32_t row = 0;
    if (lifetime > 0) {
        // With 3 cycles, a lifetime of 1000 and an age of 500, q is 1.5 and the phase 0.5: halfway
        // through the second cycle. The product is 64-bit so that it cannot overflow.
        float q = static_cast<float>(static_cast<int64_t>(T.mCycles) * age) / static_cast<float>(lifetime);
        phase = q - std::floor(q);
        // The age equals the lifetime on a particle's last step; it keeps the
        // last frame rather than reading past the image.
        int64_t r = static_cast<int64_t>(rows) * age / lifetime;
        // With 8 rows and a lifetime of 400, age 150 gives row 3; age 400 gives 8, which is held
        // at 7.
        row = static_cast<int32_t>(r < 0 ? 0 : (r >= rows ? rows - 1 : r));
    }

    const cParticleKeyframe* from = &T.mKeyframes[0];
    const cParticleKeyframe* to = &T.mKeyframes[1];
    float t;
    // The middle splits the cycle into two stretches, each with t from 0 to 1. With a middle of
    // 0.25, phase 0.125 is halfway from keyframe 0 to 1, and phase 0.625 is halfway from 1 to 2.
    if (phase <= T.mMiddle) {
        t = T.mMiddle > 0.0f ? phase / T.mMiddle : 0.0f;
    } else {
        // Here the middle is below the phase and so below 1.
        from = &T.mKeyframes[1];
        to = &T.mKeyframes[2];
        t = (phase - T.mMiddle) / (1.0f - T.mMiddle);
    }
    float scale = Lerp(from->scale, to->scale, t);
    float turn = Lerp(from->rotation, to->rotation, t);
    float red = Lerp(from->red, to->red, t);
    float green = Lerp(from->green, to->green, t);
    float blue = Lerp(from->blue, to->blue, t);
    float alpha = Lerp(from->alpha, to->alpha, t);
    float angle = rotation + turn;

    float px = x + offset[0];
    float py = y + offset[1];
    // Colours need no such test, since ColourByte brings any value into range.
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(scale) || !std::isfinite(angle))
        return;

    // Mode and tinting persist in the context, so each item sets both and does not inherit those
    // of the item before.
    g.SetDrawMode((T.mFlags & kParticleAdditive) != 0 ? 1 : 0);
    if ((T.mFlags & kParticleTint) != 0) {
        g.SetTintImages(true);
        g.SetColor(Zest::Color(ColourByte(red * colour[0]), ColourByte(green * colour[1]),
                               ColourByte(blue * colour[2]), ColourByte(alpha)));
    } else {
        g.SetTintImages(false);
    }

    // The height is divided by the rows but the width is not divided by the columns, so a frame
    // spans the full image width.
    int32_t celHeight = image->GetHeight() / rows;
    int32_t halfWidth = image->GetWidth() / 2;
    // The matrix bit wins over the transform bit, and that over plain rotation. The matrix call is
    // given no row, so cel animation does not apply to it.
    if ((T.mFlags & kParticleMatrix) != 0) {
        Zest::Matrix3 matrix;
        matrix.Translate(static_cast<float>(image->GetWidth()) * T.mPivot[0],
                         static_cast<float>(image->GetHeight()) * T.mPivot[1]);
        matrix.Rotate(angle);
        matrix.Scale(scale, scale);
        // Matrix types place themselves: the draw offset is not theirs.
        g.DrawImageMatrix(image, matrix, x, y);
    } else if ((T.mFlags & kParticleTransform) != 0) {
        Zest::Transform transform;
        transform.Scale(scale, scale);
        if ((T.mFlags & kParticleRotate) != 0)
            transform.Rotate(angle);
        g.DrawImageCelTransformF(image, transform, px, py, row);
    } else if ((T.mFlags & kParticleRotate) != 0) {
        // This call and the next take the cel's top left corner, hence the half sizes subtracted:
        // a cel 64 wide at px 100 starts at 68. Neither applies the keyframe scale.
        g.DrawImageCelRotatedF(image, px - static_cast<float>(halfWidth),
                               py - static_cast<float>(celHeight) * 0.5f, row, angle, halfWidth, celHeight / 2);
    } else {
        g.DrawImageCelF(image, px - static_cast<float>(halfWidth), py - static_cast<float>(celHeight) * 0.5f, row);
    }
}

} // namespace

void cParticleSystem::Init(int32_t emitterCount, int32_t particleCount)
{
    // A negative count would turn into a huge size_t in the allocations below.
    mEmitterCount = emitterCount > 0 ? emitterCount : 0;
    mParticleCount = particleCount > 0 ? particleCount : 0;
    mEmitters = std::make_unique<cParticleEmitter[]>(static_cast<size_t>(mEmitterCount));
    mParticles = std::make_unique<cParticle[]>(static_cast<size_t>(mParticleCount));
    for (int32_t i = 0; i < mEmitterCount; ++i)
        mEmitters[i].mOwner = this;
    // The old pool has just been freed, so the list must not keep pointers into it.
    mHead = nullptr;
    mTail = nullptr;
    mLowestFree = 0;
    mDrawOffset[0] = 0;
    mDrawOffset[1] = 0;
}

void cParticleSystem::Clear()
{
    mHead = nullptr;
    mTail = nullptr;
    for (int32_t i = 0; i < mEmitterCount; ++i)
        mEmitters[i].mActive &= static_cast<uint8_t>(~1u);
    for (int32_t i = 0; i < mParticleCount; ++i) {
        mParticles[i].flags = 0;
        mParticles[i].next = nullptr;
        mParticles[i].previous = nullptr;
    }
    mLowestFree = 0;
}

cParticle* cParticleSystem::TakeFreeParticle()
{
    for (int32_t i = mLowestFree; i < mParticleCount; ++i) {
        cParticle* particle = &mParticles[i];
        if (particle->flags != 0)
            continue;
        // Every slot up to i is now in use, but slot i + 1 may be too. If slots 0 to 4 are live
        // and 1 is killed, the next take returns 1 and sets the hint to 2, and the search after
        // that passes over 2 to 4.
        mLowestFree = i + 1;
        particle->flags = kParticleAlive;
        particle->next = nullptr;
        particle->previous = mTail;
        if (mTail != nullptr)
            mTail->next = particle;
        else
            mHead = particle;
        mTail = particle;
        return particle;
    }
    // With the hint at the end, further calls on a full pool return at once until Kill lowers it.
    mLowestFree = mParticleCount;
    return nullptr;
}

// The particle must be live and from this pool: with both links null it is taken for the only one,
// and the list becomes empty. Its slot index comes from pointer subtraction.
void cParticleSystem::Kill(cParticle* particle)
{
    if (particle->previous != nullptr)
        particle->previous->next = particle->next;
    else
        mHead = particle->next;
    if (particle->next != nullptr)
        particle->next->previous = particle->previous;
    else
        mTail = particle->previous;
    particle->next = nullptr;
    particle->previous = nullptr;
    particle->flags = 0;
    int32_t index = static_cast<int32_t>(particle - mParticles.get());
    if (index < mLowestFree)
        mLowestFree = index;
}

void cParticleSystem::Update()
{
    cParticle* next = nullptr;
    for (cParticle* p = mHead; p != nullptr; p = next) {
        // Kill clears the links, so the successor is read first.
        next = p->next;
        const cParticleType* type = p->type;
        p->age += 10;
        // A lifetime of 100 allows ten moves, at ages 10 to 100; the eleventh step kills.
        if (type == nullptr || p->age > p->lifetime) {
            Kill(p);
            continue;
        }
        p->x += p->velocity[0];
        p->y += p->velocity[1];
        // A type's period was checked when its emitter took it; the check
        // here only keeps a type changed since from dividing by zero.
        if ((p->flags & kParticleWobble) != 0 && type->mWobblePeriod > 0) {
            // Maps the age to a table position: a quarter of the period gives a quarter of the
            // table. The mask wraps later cycles round, which needs a table size that is a power
            // of two.
            int64_t index = (static_cast<int64_t>(p->age) * kSinCosTableSize / type->mWobblePeriod) &
                            (kSinCosTableSize - 1);
            p->velocity[0] += gSinTable[index] * type->mWobbleAmplitude;
        }
        // A bounce leaves y exactly on the floor line, so the strict comparison for dying below it
        // does not fire afterwards.
        if ((p->flags & kParticleBounce) != 0 && p->y > type->mFloorY) {
            p->velocity[1] = -p->velocity[1];
            p->y = type->mFloorY;
        }
        if ((p->flags & kParticleDieAbove) != 0) {
            if (p->y < type->mFloorY) {
                Kill(p);
                continue;
            }
        } else if ((p->flags & kParticleDieBelow) != 0) {
            if (p->y > type->mFloorY) {
                Kill(p);
                continue;
            }
        }
        // Velocity changes after the move and so counts from the next step: velocity 2,
        // acceleration 1 and damping 0.5 move the particle 2 now and 1.5 next.
        p->velocity[0] += type->mAcceleration[0];
        p->velocity[1] += type->mAcceleration[1];
        p->velocity[0] *= type->mDamping;
        p->velocity[1] *= type->mDamping;
    }
    for (int32_t i = 0; i < mEmitterCount; ++i) {
        if (mEmitters[i].IsActive())
            mEmitters[i].Update();
    }
}

void cParticleSystem::Draw(Zest::Graphics& g)
{
    for (const cParticle* p = mHead; p != nullptr; p = p->next) {
        if (p->type != nullptr)
            DrawItem(g, *p->type, p->x, p->y, p->rotation, p->colour, p->age, p->lifetime, mDrawOffset);
    }
    for (int32_t i = 0; i < mEmitterCount; ++i) {
        const cParticleEmitter& e = mEmitters[i];
        // A head stays hidden while a restart is pending (negative clock) and until the delay has
        // passed.
        if (!e.IsActive() || e.mHeadType == nullptr || e.mClock < 0 ||
            static_cast<int64_t>(e.mClock) - e.mDelay < 0)
            continue;
        DrawItem(g, *e.mHeadType, e.mPosition[0], e.mPosition[1], e.mRotation, e.mColour, e.mClock, e.mDuration,
                 mDrawOffset);
    }
    g.SetDrawMode(0);
    g.SetTintImages(false);
}

cParticleEmitter* cParticleSystem::FindFreeEmitter()
{
    // Nothing is reserved here, so a second call before Start returns the same emitter.
    for (int32_t i = 0; i < mEmitterCount; ++i) {
        if (!mEmitters[i].IsActive())
            return &mEmitters[i];
    }
    return mEmitterCount > 0 ? &mEmitters[0] : nullptr;
}
