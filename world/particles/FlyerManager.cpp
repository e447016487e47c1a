/*
 * Flies sprites from a pool to their targets and sets off particles where they arrive. Add copies
 * a template into a pool slot through Start and lists it; Update then steps the listed flyers, and
 * one whose Step answers false bursts, gives up its in-use bit and leaves the list. The list holds
 * plain pointers into the pool, so the pool must outlive its entries. Images are tracked by cache
 * name as well as by pointer, so that a flyer can find its image again after a level load.
 */
#include "world/particles/FlyerManager.h"

#include <cmath>

#include "media/images/Graphics.h"
#include "world/ImageCache.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"
#include "world/QuadDraw.h"
#include "world/VectorMath.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// Direction from one point to another in [0, 2 pi).
float DirectionTo(const float from[2], float toX, float toY)
{
    // atan2 answers in -pi to pi, so negative angles are moved up by a full turn. A target
    // straight above has a smaller y and gives -pi/2, which becomes about 4.71.
    float angle = std::atan2(toY - from[1], toX - from[0]);
    if (angle < 0.0f)
        angle += kTwoPi;
    return angle;
}

cEmitterShape Point(const float at[2])
{
    cEmitterShape shape;
    shape.type = kShapePoint;
    shape.s1 = at[0];
    shape.s2 = at[1];
    return shape;
}

cEmitterShape Ring(const float at[2], float radius)
{
    cEmitterShape shape;
    shape.SetRing(at[0], at[1], 0.0f, radius, 1.0f, 1.0f);
    return shape;
}

// The name under which the cache holds the image; empty when it is none of
// the cache's.
std::string CacheNameOf(const Zest::Image* image)
{
    if (image == nullptr || gImageCache == nullptr)
        return std::string();
    for (const cImageCacheEntry* entry : gImageCache->mImages)
        if (entry->image == image)
            return entry->name;
    return std::string();
}

} // namespace

// Kind 0 gains 0.5 a step and reaches its top speed of 20 after 40 steps, or 400 ms; kind 1 needs
// about 160 steps to reach 8.
const cFlyerKind gFlyerKinds[kFlyerKindCount] = {
    {0.0f, 0.5f, 20.0f, {0.0f, 0.0f}, kTwoPi, 0},
    {0.0f, 0.05f, 8.0f, {400.0f, 300.0f}, 0.0f, 10000},
};

// --- cFlyer -----------------------------------------------------------------------

const cFlyerKind& cFlyer::Kind() const
{
    return mKind >= 0 && mKind < kFlyerKindCount ? gFlyerKinds[mKind] : gFlyerKinds[0];
}

void cFlyer::Start(const cFlyer& from)
{
    // This clears the in-use bit, so Add has to set it after Start returns.
    mInUse = 0;
    mAnimation = from.mAnimation;
    mPosition[0] = from.mPosition[0];
    mPosition[1] = from.mPosition[1];
    mTarget[0] = from.mTarget[0];
    mTarget[1] = from.mTarget[1];
    mColour = from.mColour;
    mSecondColour = from.mSecondColour;
    mStartFrame = from.mStartFrame;
    mClock = from.mClock;
    mKind = from.mKind;

    mImageName = CacheNameOf(mAnimation.image);
    mImageLoad = gLevelLoadCounter;

    // The player points at the animation inside this very flyer, so the flyer must keep its
    // address while it flies. The pool array never moves its elements.
    mPlayer.mAnimation = &mAnimation;
    mPlayer.UpdateStep(&mAnimation);
    mPlayer.Start(mStartFrame, true, false);
    TakeFrameGeometry();

    const cFlyerKind& kind = Kind();
    mSpeed = kind.startSpeed;
    if (kind.aim[0] == 0.0f && kind.aim[1] == 0.0f)
        mHeading = DirectionTo(mPosition, mTarget[0], mTarget[1]);
    else
        mHeading = DirectionTo(mPosition, kind.aim[0], kind.aim[1]);
}

void cFlyer::TakeFrameGeometry()
{
    // Without frame geometry the size becomes zero, and Draw's four corners fall together on one
    // point.
    if (!mPlayer.GetFrameGeometry(mFrameOffset, mFrameSize, nullptr, nullptr, false)) {
        mFrameOffset[0] = mFrameOffset[1] = 0.0f;
        mFrameSize[0] = mFrameSize[1] = 0.0f;
    }
}

void cFlyer::ResolveImage()
{
    if (mImageName.empty() || mImageLoad == gLevelLoadCounter)
        return;
    // Stamped before the lookup, so an image that cannot be found is not searched for again until
    // the next level load.
    mImageLoad = gLevelLoadCounter;
    Zest::Image* image = nullptr;
    if (gImageCache != nullptr) {
        // Look first without a request, so that the flyer does not stamp an
        // image the level uses as one of no level's.
        bool found = false;
        for (const cImageCacheEntry* entry : gImageCache->mImages) {
            if (entry->name == mImageName) {
                image = entry->image;
                found = true;
                break;
            }
        }
        // An entry that is present but holds a null image counts as found and causes no request.
        if (!found) {
            const cImageCacheEntry* entry = gImageCache->GetImage(mImageName.c_str(), 0);
            image = entry != nullptr ? entry->image : nullptr;
        }
    }
    mAnimation.image = image;
    TakeFrameGeometry();
}

bool cFlyer::Step()
{
    // The clock advances before the test, so a template clock of -20 waits out one step and moves
    // on the second.
    mClock += 10;
    if (mClock < 0)
        return true;
    ResolveImage();
    mPlayer.Advance();

    const cFlyerKind& kind = Kind();
    float limit = kTwoPi;
    if (kind.turnRamp > 0 && mClock < kind.turnRamp) {
        float t = static_cast<float>(mClock) / static_cast<float>(kind.turnRamp);
        // The limit grows with the square of the time. For kind 1 it is about 0.063 radians a step
        // at 1000 ms and a quarter turn, about 1.57, at 5000 ms.
        limit = kind.turnLimit + t * t * (kTwoPi - kind.turnLimit);
    }

    const float dx = mTarget[0] - mPosition[0];
    const float dy = mTarget[1] - mPosition[1];
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Arrival is tested before moving: at speed 20 a flyer closer than 21 pixels is done. It stays
    // where it is, which is why the burst is placed at the target and not at the flyer.
    if (distance - mSpeed < 1.0f)
        return false;

    float turn = AngleDiff(DirectionTo(mPosition, mTarget[0], mTarget[1]), mHeading);
    if (turn > limit)
        turn = limit;
    else if (turn < -limit)
        turn = -limit;
    // The turn is no less than minus a full turn, so adding one keeps the operand of fmod from
    // going negative. Heading 0.1 with turn -0.3 gives about 6.08.
    mHeading = std::fmod(mHeading + turn + kTwoPi, kTwoPi);

    // Speed rises before the move, so a flyer with start speed 0 already moves in its first step.
    // A speed at or past the top is set to exactly the top.
    if (kind.topSpeed > mSpeed)
        mSpeed += kind.acceleration;
    else
        mSpeed = kind.topSpeed;

    mPosition[0] += std::cos(mHeading) * mSpeed;
    mPosition[1] += std::sin(mHeading) * mSpeed;
    return true;
}

void cFlyer::Draw(Zest::Graphics& g)
{
    if (mClock < 0)
        return;
    ResolveImage();
    const float left = mPosition[0] + mFrameOffset[0];
    const float top = mPosition[1] + mFrameOffset[1];
    const float right = left + mFrameSize[0];
    const float bottom = top + mFrameSize[1];
    const QuadPoints corners = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const uint32_t colours[4] = {mColour, mColour, mColour, mColour};
    const uint32_t seconds[4] = {mSecondColour, mSecondColour, mSecondColour, mSecondColour};

    Zest::Graphics* frame = Zest::gLevelGraphics;
    Zest::gLevelGraphics = &g;
    // The shift drops the fraction bits of the player's position and leaves the whole frame
    // number.
    DrawSpriteQuad(corners, colours, seconds, mAnimation.image, 0, 0, 0, mPlayer.mPosition >> kAnimFractionBits,
                   mAnimation.frames);
    Zest::gLevelGraphics = frame;
}

// --- cFlyerManager -----------------------------------------------------------------

cFlyerManager::cFlyerManager()
{
    Init();
}

cFlyerManager::~cFlyerManager() = default;

void cFlyerManager::Init()
{
    // The list goes first because its pointers lead into the pool released next.
    mFlying.clear();
    mPool.reset();
    mParticles.reset();
    mPoolSize = kPoolSize;
    mPool = std::make_unique<cFlyer[]>(kPoolSize);
    mFlying.reserve(kPoolSize);
    mParticles = std::make_unique<cParticleSystem>();
    mParticles->Init(50, 300);
}

cFlyer* cFlyerManager::FindFree()
{
    for (int32_t i = 0; i < mPoolSize; ++i)
        if ((mPool[i].mInUse & 1) == 0)
            return &mPool[i];
    return nullptr;
}

void cFlyerManager::Add(const cFlyer& from)
{
    cFlyer* flyer = nullptr;
    if (static_cast<int32_t>(mFlying.size()) < mPoolSize) {
        flyer = FindFree();
        if (flyer == nullptr)
            return;
        mFlying.push_back(flyer);
    } else if (!mFlying.empty()) {
        // The restarted flyer keeps its slot at the front and its entry in the list, so nothing is
        // pushed and the list cannot outgrow the pool.
        flyer = mFlying.front();
    } else {
        return;
    }
    flyer->Start(from);
    flyer->mInUse |= 1;
}

void cFlyerManager::Burst(const float at[2])
{
    const float still[2] = {0.0f, 0.0f};
    // Duration 0 makes an emitter release its rate as a count in one step and then stop: one glow
    // particle living 150 ms, and two sparks from each of the others living 250 to 399 ms. The
    // shapes around the zero point supply the velocities. When no emitter is free, that part of
    // the burst is left out.
    if (cParticleEmitter* glow = mParticles->FindFreeEmitter())
        glow->Start(0, Point(at), Point(still), 1.0f, gParticleTypes[35], 150, 0, 0);
    if (cParticleEmitter* sparks = mParticles->FindFreeEmitter())
        sparks->Start(0, Ring(at, 24.0f), Ring(still, 1.5f), 2.0f, gParticleTypes[36], 250, 150, 0);
    if (cParticleEmitter* sparks = mParticles->FindFreeEmitter())
        sparks->Start(0, Ring(at, 24.0f), Ring(still, 1.5f), 2.0f, gParticleTypes[37], 250, 150, 0);
}

void cFlyerManager::Update()
{
    for (size_t i = 0; i < mFlying.size();) {
        cFlyer* flyer = mFlying[i];
        if (flyer->Step()) {
            ++i;
            continue;
        }
        Burst(flyer->mTarget);
        flyer->mInUse &= static_cast<uint8_t>(~1u);
        // Erasing moves the next flyer into index i, so i must not advance here or that flyer
        // would miss its step.
        mFlying.erase(mFlying.begin() + static_cast<std::ptrdiff_t>(i));
    }
    mParticles->Update();
}

void cFlyerManager::Draw(Zest::Graphics& g)
{
    for (cFlyer* flyer : mFlying)
        flyer->Draw(g);
    mParticles->Draw(g);
}
