/*
 * Runs two underwater props, a vent that emits particles and a large rising bubble. The vent sets
 * up its three emitters once in Init and afterwards only steps them. The bubble works out its look
 * anew on every Update: the clock gives a scale, and the scale gives the drawn size, the collision
 * box and the places of the glints, which Draw then uses as they are. Update also speeds up the
 * rise, while Integrate applies that velocity to the position. Init has to come before the first
 * Update, as it fetches the images and restarts the clock.
 */
#include "actors/Bubble.h"

#include <cmath>

#include "actors/ParticleNames.h"
#include "actors/Rounding.h"
#include "media/images/Image.h"
#include "world/ImageCache.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/particles/ParticleSystem.h"
#include "world/QuadDraw.h"
#include "world/RandomSeed.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// --- vent ---
constexpr float kAnchorInset = 16.0f;
constexpr float kSpread = 24.0f;        // particles start within this of the anchor
constexpr float kDriftUp = -0.7f;
constexpr float kDriftDown = 1.7f;      // flipped: the stream runs downward
constexpr float kVentRate = 20.0f;      // particles per second per emitter
constexpr int32_t kVentLifeMin = 700;   // ms
constexpr int32_t kVentLifeRange = 500;

// --- bubble ---
constexpr int32_t kWobbleTicks = 200;
constexpr float kRise = 0.005f;          // upward acceleration per tick, without limit
constexpr float kBoxShare = 0.6f;        // the collision box against the drawn size
constexpr float kPhaseStep = 0.009424779f;
constexpr float kGlintSpacing = 1.2566371f;  // a fifth of a turn
constexpr float kGlintTurn = 0.0031415929f;
constexpr float kGlintRadius = 32.0f;
constexpr float kGlintSize = 64.0f;

// One step of the game generator as an angle in [0, 2 pi).
float RandomAngle()
{
    // For rolls of 0 to 32767 the result stays below a full turn; a roll of 8192 gives pi / 2.
    return static_cast<float>(gRandomSeed.Next()) * kTwoPi / 32768.0f;
}

Zest::Image* CachedImage(const char* name)
{
    if (gImageCache == nullptr)
        return nullptr;
    cImageCacheEntry* entry = gImageCache->GetImage(name, 0);
    return entry != nullptr ? entry->image : nullptr;
}

uint16_t TypeOf(const cInstance* object)
{
    // The answer 0 stands for a missing object or one without a template, so callers can compare
    // types without a null test of their own.
    return object != nullptr && object->mProto != nullptr ? object->mProto->mType : 0;
}

} // namespace

// --- vent ------------------------------------------------------------------------

cBubbleSource::cBubbleSource()
{
    mVelocity[0] = mVelocity[1] = 0.0f;
    mLingerCount = 0;
    mLingerLimit = 0;
}

// Takes the horizontal middle of the collision box and a height just inside one edge. With the
// box's top at 100 and a height of 80, the stream starts at 100 + 80 - 16 = 164, or at 116 when
// flipped.
void cBubbleSource::Anchor(float out[2]) const
{
    const bool flipped = mProto != nullptr && (mProto->mFlags & kProtoMirrorY) != 0;
    out[0] = mPosition[0] + mCollisionOffset[0] + mCollisionSize[0] / 2.0f;
    const float top = mPosition[1] + mCollisionOffset[1];
    out[1] = flipped ? top + kAnchorInset : top + mCollisionSize[1] - kAnchorInset;
}

void cBubbleSource::Init()
{
    InitRememberPosition();
    mClassWord = kClassBubble;
    const bool flipped = mProto != nullptr && (mProto->mFlags & kProtoMirrorY) != 0;
    const float drift = flipped ? kDriftDown : kDriftUp;
    float anchor[2];
    Anchor(anchor);
    // One ring of start positions serves all three emitters. The two velocity rings share the
    // centre (0, drift), which sends the stream up or down, and differ only in their fifth
    // argument.
    cEmitterShape positions;
    positions.SetRing(anchor[0], anchor[1], kSpread, 0.0f, 1.0f, 1.0f);
    cEmitterShape narrow;
    narrow.SetRing(0.0f, drift, 0.5f, 0.0f, 0.5f, 1.0f);
    cEmitterShape wide;
    wide.SetRing(0.0f, drift, 0.5f, 0.0f, 1.0f, 1.0f);
    const cParticleType* big = FindParticleType(ParticleName::SourceBubbleBig);
    const cParticleType* small = FindParticleType(ParticleName::SourceBubbleSmall);
    // Types and velocities are paired by index: big and small bubbles with the narrow ring, then
    // big ones again with the wide ring. Both arrays need kEmitterCount entries.
    const cParticleType* types[kEmitterCount] = {big, small, big};
    const cEmitterShape* velocities[kEmitterCount] = {&narrow, &narrow, &wide};
    // The level keeps ownership of the particle system; the emitters only borrow the pointer,
    // which is null for a vent without a level.
    cParticleSystem* system = mLevel != nullptr ? mLevel->mParticles.get() : nullptr;
    for (int32_t k = 0; k < kEmitterCount; ++k) {
        mEmitters[k].Start(-1, positions, *velocities[k], kVentRate, types[k], kVentLifeMin, kVentLifeRange, 0);
        mEmitters[k].mOwner = system;
    }
}

void cBubbleSource::Update()
{
    for (cParticleEmitter& emitter : mEmitters)
        emitter.Update();
}

// --- bubble ------------------------------------------------------------------------

cBubble::cBubble()
{
    mClassWord = kClassBubble;
    mVelocity[0] = mVelocity[1] = 0.0f;
    // Each glint draws its colour and then its rotation, and the phase comes last: eleven steps of
    // the shared generator. Adding or reordering draws changes what every later user of
    // gRandomSeed gets.
    for (Glint& glint : mGlints) {
        // A roll of 0 to 32767 gives 0 to 254, so the glints range from blue to red, with what red
        // gains taken from blue.
        const int32_t c = gRandomSeed.Next() * 255 / 32768;
        glint.baseColour = PackColor(c, 64, 255 - c, 255);
        glint.colour = PackColor(0, 0, 0, 255);
        glint.rotation = RandomAngle();
    }
    mLife = 2000;
    mPhase = RandomAngle();
}

void cBubble::Init()
{
    // The cached body image may serve other templates: the cel rows are
    // this bubble's own template's business.
    if (mProto != nullptr) {
        mProto->mImage = CachedImage(kBubbleBodyImage);
        mProto->mFrameCount = 1;
        mProto->mFrame = 0;
    }
    InitRememberPosition();
    // Growth and wobble start over here, but the glint colours and the phase drawn in the
    // constructor are kept.
    mWobble = kWobbleTicks;
    mScale[0] = mScale[1] = 0.0f;
    mClock = 0;
    mDustImage = CachedImage(kBubbleDustImage);
    mGlowImage = CachedImage(kBubbleGlowImage);
    // The glints keep this copy of the parallax, whereas Draw asks for it again for the glow.
    float parallax[2];
    GetParallax(parallax);
    for (Glint& glint : mGlints) {
        glint.image = mDustImage;
        glint.parallax[0] = parallax[0];
        glint.parallax[1] = parallax[1];
    }
}

void cBubble::Update()
{
    mClock += 10;
    // The scale swings between 0.45 and 0.55 once every 2000 ms, so the full-grown bubble is about
    // half the size of its image.
    const float pulse = 0.5f + 0.05f * std::sin(static_cast<float>(mClock) * kPi / 1000.0f);
    mScale[0] = mScale[1] = pulse;
    mVelocity[1] -= kRise;
    // A quarter sine wave eases the growth: at 1000 of 2000 ms the factor is 0.71, and it nears 1
    // as the clock reaches mLife, so the size does not jump when this branch stops. An mLife of 0
    // never gets in here and so never divides by zero.
    if (mClock < mLife) {
        const float growth = std::sin(static_cast<float>(mClock) * (kPi / 2.0f) / static_cast<float>(mLife));
        mScale[0] *= growth;
        mScale[1] *= growth;
    }
    // The swing repeats every 40 ticks and fades with the count. At 190 ticks left w is -0.095,
    // making the bubble 9.5% narrower and 9.5% taller; at 0 the shape is even again.
    if (mWobble > 0) {
        --mWobble;
        const float c = static_cast<float>(mWobble);
        const float w = std::sin(c * kPi / 20.0f) * 0.1f * c / 200.0f;
        mScale[0] *= 1.0f + w;
        mScale[1] *= 1.0f - w;
    }

    // One cel of the body image: it is cut into one row on the template.
    Zest::Image* body = mProto != nullptr ? mProto->mImage : nullptr;
    const float cw = body != nullptr ? static_cast<float>(body->GetCelWidth()) : 0.0f;
    const float ch = body != nullptr ? static_cast<float>(body->GetHeight()) : 0.0f;
    const int32_t width = RoundHalfEven(cw * mScale[0]);
    const int32_t height = RoundHalfEven(ch * mScale[1]);
    mSize[0] = static_cast<float>(width);
    mSize[1] = static_cast<float>(height);
    mBoxOffset[0] = -static_cast<float>(width) / 2.0f;
    mBoxOffset[1] = -static_cast<float>(height) / 2.0f;
    // The collision box comes from the unrounded size, not from mSize. A cel 128 wide at scale 0.5
    // is drawn 64 wide and collides over 38 (38.4 rounded), starting 19 left of the centre.
    mCollisionSize[0] = static_cast<float>(RoundHalfEven(cw * mScale[0] * kBoxShare));
    mCollisionSize[1] = static_cast<float>(RoundHalfEven(ch * mScale[1] * kBoxShare));
    mCollisionOffset[0] = -static_cast<float>(RoundHalfEven(cw * mScale[0] * kBoxShare * 0.5f));
    mCollisionOffset[1] = -static_cast<float>(RoundHalfEven(ch * mScale[1] * kBoxShare * 0.5f));

    // The remainder keeps the phase within one turn, so it does not lose precision as the bubble
    // ages. A full circle takes about 667 ticks.
    mPhase = std::fmod(mPhase + kPhaseStep, kTwoPi);
    for (int32_t i = 0; i < kGlintCount; ++i) {
        Glint& glint = mGlints[i];
        const float a = mPhase + static_cast<float>(i) * kGlintSpacing;
        // Using the scale of each axis makes the glints' circle grow and squash along with the
        // body.
        glint.offset[0] = std::cos(a) * kGlintRadius * mScale[0];
        glint.offset[1] = std::sin(a) * kGlintRadius * mScale[1];
        glint.rotation += kGlintTurn;
        // The dimmed colour is always worked out from baseColour, which stays untouched; feeding
        // the result back in would darken the glint with every tick. A channel of 255 becomes 254,
        // and 64 becomes 63.
        const uint32_t base = glint.baseColour;
        const int32_t red = static_cast<int32_t>((base >> 16) & 0xFF) * 255 / 256;
        const int32_t green = static_cast<int32_t>((base >> 8) & 0xFF) * 255 / 256;
        const int32_t blue = static_cast<int32_t>(base & 0xFF) * 255 / 256;
        glint.colour = PackColor(red, green, blue, 255);
        glint.size[0] = kGlintSize * mScale[0];
        glint.size[1] = kGlintSize * mScale[1];
    }
}

void cBubble::Integrate()
{
    mPosition[0] += mVelocity[0];
    mPosition[1] += mVelocity[1];
}

void cBubble::Draw()
{
    cInstance::Draw();
    for (const Glint& glint : mGlints) {
        const float offset[2] = {-glint.size[0] / 2.0f, -glint.size[1] / 2.0f};
        const float origin[2] = {mPosition[0] + glint.offset[0], mPosition[1] + glint.offset[1]};
        DrawGlowSprite(glint.image, offset, glint.size, origin, glint.rotation, glint.parallax, glint.colour, 0);
    }
    // The glow's grey level follows a sine of the clock in seconds, from 0 to 255 and back in
    // about 6.3 seconds. At clock 0 it is 127.5, rounded to the even 128.
    const int32_t k = RoundHalfEven((std::sin(static_cast<float>(mClock) / 1000.0f) + 1.0f) * 0.5f * 255.0f);
    const float size[2] = {2.0f * mSize[0], 2.0f * mSize[0]};
    const float offset[2] = {2.0f * mBoxOffset[0], 2.0f * mBoxOffset[1]};
    float parallax[2];
    GetParallax(parallax);
    DrawGlowSprite(mGlowImage, offset, size, mPosition, 0.0f, parallax, PackColor(k, k, k, 255), 0);
}

void cBubble::OnTouch(cInstance* other)
{
    const uint16_t type = TypeOf(other);
    // This also turns away a null toucher, whose type reads as 0, so the call below has an object
    // to work on.
    if (type != kFishType && type != kBirdType)
        return;
    other->OnDamage(-1.0f, this, mVelocity, true);
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
}

bool cBubble::IsInActiveArea()
{
    return true;
}
