#include "game/ui/SpriteHorde.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "game/ui/LytFile.h"
#include "game/ui/LytValue.h"
#include "media/Color.h"
#include "media/Transform.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "world/RandomSeed.h"
#include "world/VectorMath.h"

namespace Zest {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;
// The heading turns by at most this much per update at scale 1.
constexpr float kMaxTurnPerScale = 0.03141593f;
constexpr float kPhaseStep = 0.0031415929f;
constexpr float kSeparationTurn = 0.0031415929f;
constexpr float kAvoidTurn = 0.015707964f;
constexpr float kAvoidRadiusSquared = 2500.0f;
// A squad whose fish lie within 80 pixels of their centre, and whose centre
// lies within 80 pixels of its target, has arrived.
constexpr float kGatheredSquared = 6400.0f;

// A fraction r / 32768 of the span, in the order the swarm has always drawn.
float Within(float lo, float hi, int32_t r)
{
    return lo + static_cast<float>(r) * (hi - lo) / 32768.0f;
}

} // namespace

// --- fish ---------------------------------------------------------------------

void HordeFish::Make(Image* image, Image* gloss, float heading, HordeSquad* squad, float scale, uint8_t alpha)
{
    mImage = image;
    mGlossImage = gloss;
    mHeading = heading;
    mSquad = squad;
    mScale = scale;
    mAlpha = alpha;
    mTurn = 0;
    mVx = 0;
    mVy = 0;
    // Without an image the fish has no size and so no personal space.
    mWidth = image != nullptr ? static_cast<float>(image->GetWidth()) * scale : 0.0f;
    mHeight = image != nullptr ? static_cast<float>(image->GetHeight()) * scale : 0.0f;
    mRadius = std::sqrt(mWidth * mWidth + mHeight * mHeight);
    mPhase = static_cast<float>(gRandomSeed.Next()) * kTwoPi / 32768.0f;
}

void HordeFish::Step()
{
    mTurn = mTurn * 0.9f;
    const float maxTurn = mScale * kMaxTurnPerScale;
    const float speed = ((std::cos(mPhase) * 0.5f + 0.5f) * 0.3f + 0.7f) * mScale * 1.1f;
    mPhase = std::fmod(mPhase + kPhaseStep, kTwoPi);

    const float dx = mSquad->TargetX() - mX;
    const float dy = mSquad->TargetY() - mY;
    const float wanted = std::fmod(std::atan2(dy, dx) + kTwoPi, kTwoPi);
    float steer = AngleDiff(wanted, mHeading);
    // Now and then a random jolt, up to half a turn either way.
    if (gRandomSeed.Next() * 100 / 32768 < 8)
        steer += static_cast<float>(gRandomSeed.NextSigned()) * kPi / 32768.0f;
    // Upper bound first: with a negative scale the two bounds cross, and the
    // lower one wins.
    if (steer > maxTurn)
        steer = maxTurn;
    if (steer < -maxTurn)
        steer = -maxTurn;

    // Neighbours inside the personal space push the turn away from their
    // side of the path.
    const float radiusSquared = mRadius * mRadius;
    for (int32_t i = 0; i < mSquad->mFishCount; ++i) {
        const HordeFish& other = mSquad->mFish[static_cast<size_t>(i)];
        if (&other == this)
            continue;
        const float ex = other.mX - mX;
        const float ey = other.mY - mY;
        const float d2 = ex * ex + ey * ey;
        if (d2 > 0.0f && d2 < radiusSquared) {
            if (ey * mVx - ex * mVy > 0.0f)
                mTurn = mTurn - kSeparationTurn;
            else
                mTurn = mTurn + kSeparationTurn;
        }
    }

    mTurn = mTurn + steer * 0.1f;
    mHeading = std::fmod(mTurn + mHeading + kTwoPi, kTwoPi);
    mVx = std::cos(mHeading) * speed;
    mVy = std::sin(mHeading) * speed;
    mX = mX + mVx;
    mY = mY + mVy;
}

void HordeFish::Avoid(float px, float py)
{
    const float ex = px - mX;
    const float ey = py - mY;
    const float d2 = ex * ex + ey * ey;
    if (!(d2 > 0.0f && d2 < kAvoidRadiusSquared))
        return;
    if (ey * mVx - ex * mVy > 0.0f)
        mTurn = mTurn - kAvoidTurn;
    else
        mTurn = mTurn + kAvoidTurn;
}

void HordeFish::Draw(Graphics* g)
{
    if (mImage == nullptr)
        return;
    Transform transform;
    transform.Scale(mScale, mScale);
    transform.Rotate(kPi - mHeading);
    const float cx = mX + mWidth * 0.5f;
    const float cy = mY + mHeight * 0.5f;
    g->SetDrawMode(0);
    g->SetColor(Color(255, 255, 255, mAlpha));
    g->DrawImageTransformF(mImage, transform, cx, cy);

    // The glint: a sine hump over the headings between 0.8 pi and pi away
    // from pi, highest 0.1 pi either side of 0; none at its ends.
    const float a = std::fabs(mHeading - kPi) - 0.8f * kPi;
    if (!(a > 0.0f && a < 0.2f * kPi))
        return;
    const int32_t v = static_cast<int32_t>(std::lround(std::sin(a * kPi / (0.2f * kPi)) * 255.0f));
    const int32_t glint = mAlpha * v / 256;
    if (glint <= 0 || mGlossImage == nullptr)
        return;
    g->SetDrawMode(1);
    g->SetColor(Color(255, 255, 255, glint));
    g->DrawImageTransformF(mGlossImage, transform, cx, cy);
}

// --- squad --------------------------------------------------------------------

void HordeSquad::Make(HordeSwarm* swarm, int32_t index, int32_t fishCount, float startX, float startY, Image* image,
                      Image* gloss, float scale, uint8_t alpha)
{
    mSwarm = swarm;
    mIndex = index;
    mFishCount = std::max(0, fishCount);
    mFish = std::make_unique<HordeFish[]>(static_cast<size_t>(mFishCount));
    NewTarget();
    mTargetSquad = mIndex;
    const float heading = static_cast<float>(gRandomSeed.Next()) * kTwoPi / 32768.0f;
    for (int32_t i = 0; i < mFishCount; ++i) {
        HordeFish& fish = mFish[static_cast<size_t>(i)];
        // Four draws per fish; the first two were never used, but they stay
        // drawn so the sequence that follows is the same.
        gRandomSeed.Next();
        gRandomSeed.Next();
        const int32_t r3 = gRandomSeed.Next();
        const int32_t r4 = gRandomSeed.Next();
        fish.mX = startX + static_cast<float>(r4 * 60 / 32768) - 30.0f;
        fish.mY = startY + static_cast<float>(r3 * 60 / 32768) - 30.0f;
        fish.Make(image, gloss, heading, this, scale, alpha);
    }
    DrawFollowTimer();
    mLeader = -1;
    ComputeCentre();
}

void HordeSquad::NewTarget()
{
    mWanderTimer = gRandomSeed.Next() * 100 / 32768 + 400;
    mOwnTargetY = Within(mSwarm->mMinY, mSwarm->mMaxY, gRandomSeed.Next());
    mOwnTargetX = Within(mSwarm->mMinX, mSwarm->mMaxX, gRandomSeed.Next());
}

void HordeSquad::ComputeCentre()
{
    mCentreX = 0;
    mCentreY = 0;
    mSpread = 0;
    if (mFishCount <= 0)
        return;
    for (int32_t i = 0; i < mFishCount; ++i) {
        mCentreX = mCentreX + mFish[static_cast<size_t>(i)].mX;
        mCentreY = mCentreY + mFish[static_cast<size_t>(i)].mY;
    }
    mCentreX = mCentreX / static_cast<float>(mFishCount);
    mCentreY = mCentreY / static_cast<float>(mFishCount);
    for (int32_t i = 0; i < mFishCount; ++i) {
        const float dx = mFish[static_cast<size_t>(i)].mX - mCentreX;
        const float dy = mFish[static_cast<size_t>(i)].mY - mCentreY;
        mSpread = std::max(mSpread, dx * dx + dy * dy);
    }
}

void HordeSquad::DrawFollowTimer()
{
    mFollowTimer = (gRandomSeed.Next() * 5000 / 32768 + 5000) * 100 / 1000;
}

float HordeSquad::TargetX() const
{
    return mSwarm->mSquads[static_cast<size_t>(mTargetSquad)].mOwnTargetX;
}

float HordeSquad::TargetY() const
{
    return mSwarm->mSquads[static_cast<size_t>(mTargetSquad)].mOwnTargetY;
}

void HordeSquad::Update()
{
    for (int32_t i = 0; i < mFishCount; ++i)
        mFish[static_cast<size_t>(i)].Step();

    if (mLeader >= 0) {
        mFollowTimer -= 1;
        if (mFollowTimer >= 0) {
            // Wherever the leader is heading now, its own target or the one
            // it follows in turn.
            mTargetSquad = mSwarm->mSquads[static_cast<size_t>(mLeader)].mTargetSquad;
            return;
        }
        mTargetSquad = mIndex;
        mLeader = -1;
        DrawFollowTimer();
        return;
    }

    // The first squad has nobody to follow; its timer only runs down (and
    // stops short of wrapping around).
    if (mFollowTimer > INT32_MIN)
        mFollowTimer -= 1;
    if (mFollowTimer < 0 && mIndex > 0) {
        DrawFollowTimer();
        mLeader = mIndex - 1;
    }
    ComputeCentre();
    const float dx = TargetX() - mCentreX;
    const float dy = TargetY() - mCentreY;
    if (mWanderTimer <= 0)
        NewTarget();
    else if (mSpread < kGatheredSquared && dx * dx + dy * dy < kGatheredSquared)
        NewTarget();
    else
        mWanderTimer -= 1;
}

// --- swarm --------------------------------------------------------------------

void HordeSwarm::Make(float x, float y, float width, float height, int32_t squadCount, int32_t fewestFish,
                      int32_t mostFish, Image* image, Image* gloss, float scale, uint8_t alpha)
{
    mMinX = x;
    mMinY = y;
    mMaxX = x + width;
    mMaxY = y + height;
    // A negative count from the file sizes nothing.
    mFewestFish = std::max(0, fewestFish);
    mMostFish = std::max(0, mostFish);
    mSquadCount = std::max(0, squadCount);
    mSquads = std::make_unique<HordeSquad[]>(static_cast<size_t>(mSquadCount));
    for (int32_t i = 0; i < mSquadCount; ++i) {
        const int32_t r1 = gRandomSeed.Next();
        const int32_t r2 = gRandomSeed.Next();
        const float startY = Within(mMinY, mMaxY, r1);
        const float startX = Within(mMinX, mMaxX, r2);
        const int32_t r3 = gRandomSeed.Next();
        const int32_t fishCount =
            mFewestFish + static_cast<int32_t>(static_cast<int64_t>(mMostFish - mFewestFish) * r3 / 32768);
        mSquads[static_cast<size_t>(i)].Make(this, i, fishCount, startX, startY, image, gloss, scale, alpha);
    }
}

void HordeSwarm::Update()
{
    for (int32_t i = 0; i < mSquadCount; ++i)
        mSquads[static_cast<size_t>(i)].Update();
}

void HordeSwarm::Avoid(float px, float py)
{
    for (int32_t i = 0; i < mSquadCount; ++i) {
        HordeSquad& squad = mSquads[static_cast<size_t>(i)];
        for (int32_t j = 0; j < squad.mFishCount; ++j)
            squad.mFish[static_cast<size_t>(j)].Avoid(px, py);
    }
}

void HordeSwarm::Draw(Graphics* g)
{
    for (int32_t i = 0; i < mSquadCount; ++i) {
        HordeSquad& squad = mSquads[static_cast<size_t>(i)];
        for (int32_t j = 0; j < squad.mFishCount; ++j)
            squad.mFish[static_cast<size_t>(j)].Draw(g);
    }
}

// --- sprite -------------------------------------------------------------------

sSpriteHorde::~sSpriteHorde()
{
    // The gloss image was fetched as one use of its entry; the layout's
    // unloading only gives back "_keyImg".
    if (mGlossImage != nullptr)
        ReleaseLytImage(mGlossKey);
}

void sSpriteHorde::OnLoaded()
{
    int32_t fewest = 10;
    int32_t most = 10;
    int32_t squads = 1;
    float scale = 1.0f;
    bool hasGloss = false;
    for (const auto& [key, value] : mProperties) {
        if (key == "_intNumFish0")
            fewest = LytParseInt(value);
        else if (key == "_intNumFish1")
            most = LytParseInt(value);
        else if (key == "_intNumSquad")
            squads = LytParseInt(value);
        else if (key == "_floatScale")
            scale = static_cast<float>(LytParseReal(value));
        else if (key == "_keyImgGlossItem") {
            mGlossKey = value;
            hasGloss = true;
        }
    }
    if (hasGloss)
        mGlossImage = GetLytImage(mGlossKey);
    mSwarm.Make(static_cast<float>(mX), static_cast<float>(mY), static_cast<float>(mWidth),
                static_cast<float>(mHeight), squads, fewest, most, mImage, mGlossImage, scale,
                static_cast<uint8_t>(mColor.mAlpha));
}

void sSpriteHorde::Update(int /*updateCount*/)
{
    mSwarm.Update();
}

void sSpriteHorde::Draw(Graphics* g)
{
    g->SetTintImages(true);
    mSwarm.Draw(g);
    g->SetTintImages(false);
    g->SetDrawMode(0);
}

void sSpriteHorde::Avoid(int x, int y)
{
    mSwarm.Avoid(static_cast<float>(x), static_cast<float>(y));
}

} // namespace Zest
