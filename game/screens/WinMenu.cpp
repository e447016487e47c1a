/*
 * Runs the fireworks of the win screen and opens the high-score dialog when the player continues.
 * Update counts down to a launch, fades the flash and watches the rockets; Launch spreads rockets
 * over angles and delays, StartRocket gives each up to three trail emitters, and Burst adds
 * spokes, a ring and a glow and feeds the flash. The emitters are borrowed from the particle
 * system of the layout's firework object; without that object no rocket starts. mRockets lists the
 * trails in flight until Update drops them.
 */
#include "game/screens/WinMenu.h"

#include <cmath>
#include <string>

#include "base/Random.h"
#include "game/dialogs/GameDialogs.h"
#include "game/screens/Profiles.h"
#include "game/ui/LytFile.h"
#include "game/ui/ParticleSprite.h"
#include "game/ui/Sprite.h"
#include "world/particles/ParticleEmitter.h"
#include "world/particles/ParticleShape.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"
#include "world/RandomSeed.h"

namespace Zest {

const Color kFireworkColours[kFireworkColourCount] = {
    Color(255, 100, 100, 255), Color(100, 255, 100, 255), Color(100, 100, 255, 255),
    Color(255, 200, 0, 255),   Color(100, 200, 255, 255), Color(200, 100, 255, 255),
};

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kLaunchSpread = 0.31415927f;  // the widest lean from the vertical
constexpr int32_t kLaunchDelaySpread = 500;   // ms over which a launch's rockets start
// One and a half trail steps, so the three trails leave at -1.5, -0.5 and +0.5 steps from the
// rocket's angle.
constexpr float kTrailFirstOffset = 0.0117809735f;
constexpr float kTrailStep = 0.007853982f;
constexpr int32_t kTrails = 3;
constexpr int32_t kSpokes = 16;
constexpr float kSpokeStep = 0.3926991f;  // pi / 8
// A rocket bursts once it falls faster than this (pixels per update).
constexpr float kBurstFallSpeed = 1.5f;

// Indices into gParticleTypes, which must hold at least 60 entries.
enum : int32_t {
    kRocketHeadType = 51,
    kRocketTrailType = 52,
    kRingFlashType = 57,
    kSpokeType = 58,
    kGlowType = 59,
};

const cParticleType* ParticleType(int32_t index)
{
    return gParticleTypes[index];
}

// The index is not checked here: callers must keep it from 0 to kFireworkColourCount - 1. A
// channel of 100 becomes about 0.39.
void SetColour(cParticleEmitter& emitter, int32_t colour)
{
    const Color& c = kFireworkColours[colour];
    emitter.mColour[0] = static_cast<float>(c.mRed) / 255.0f;
    emitter.mColour[1] = static_cast<float>(c.mGreen) / 255.0f;
    emitter.mColour[2] = static_cast<float>(c.mBlue) / 255.0f;
}

cEmitterShape PointShape(float x, float y)
{
    cEmitterShape shape;
    shape.type = kShapePoint;
    shape.s1 = x;
    shape.s2 = y;
    return shape;
}

cEmitterShape RingShape(float x, float y, float outer)
{
    cEmitterShape shape;
    shape.SetRing(x, y, outer, 0.0f, 1.0f, 1.0f);
    return shape;
}

} // namespace

// Either layout object may be missing or of another type; the methods test the pointers before
// use. mFireworkSystem points into the layout object and does not own it. The zero countdown makes
// the first Update launch at once.
CWinMenu::CWinMenu() : CBaseMenu("mnWin")
{
    if (auto* host = dynamic_cast<cParticleInterface*>(FindLytObject("firework", mObjects)))
        mFireworkSystem = &host->mSystem;
    mLaunchCountdown = 0;
    mFlash = 0;
    mFlashSprite = dynamic_cast<sSprite*>(FindLytObject("sprAddPlane", mObjects));
    // The flash shows through the sprite's alpha, which only counts while
    // its image is tinted; a plane loaded white would not be.
    if (mFlashSprite != nullptr)
        mFlashSprite->EnableTint();
}

CWinMenu::~CWinMenu()
{
    // The emitters belong to the particle system.
    mRockets.clear();
}

void CWinMenu::Update()
{
    if (mLaunchCountdown > 0) {
        --mLaunchCountdown;
    } else {
        // The multiplication comes before the shift: a random value up to 16383 gives 2 rockets,
        // 16384 to 32767 gives 3.
        Launch((gRandomSeed.Next() * 2 >> 15) + 2);
        // The launch takes an update of its own after the countdown reaches 0, so launches are
        // kWinLaunchPeriod + 1 updates apart.
        mLaunchCountdown = kWinLaunchPeriod;
    }

    // The flash is handled before the rockets, so a burst in this update first shows in the next
    // one.
    if (mFlash > 0) {
        --mFlash;
        if (mFlashSprite != nullptr)
            mFlashSprite->mColor.mAlpha = mFlash * 255 / kWinFlashMax;
    } else if (mFlashSprite != nullptr) {
        mFlashSprite->mColor.mAlpha = 0;
    }

    for (size_t i = 0; i < mRockets.size();) {
        WinRocket& rocket = mRockets[i];
        cParticleEmitter* emitter = rocket.emitter;
        // Screen y grows downwards: a rocket starts with a negative vertical velocity and passes
        // this test only after its peak. Trails are listed separately, and only trail 0 bursts, or
        // one rocket would burst up to three times.
        if (emitter->mVelocity[1] > kBurstFallSpeed) {
            if (rocket.trail == 0)
                Burst(rocket.colour, emitter->mPosition[0], emitter->mPosition[1]);
            emitter->mActive &= static_cast<uint8_t>(~1u);
            // The next rocket moves into slot i, so i stays. The rocket reference must not be used
            // after this.
            mRockets.erase(mRockets.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }

    CBaseMenu::Update();
}

void CWinMenu::OnClick(std::string name)
{
    if (name != "btnContinue")
        return;
    // The score is submitted first because the dialog is built with the resulting place.
    const int32_t place = SubmitHighScore();
    auto* dialog = new CDialogHighscore(place);
    dialog->mFromWinScreen = true;
    dialog->Show();
}

cParticleEmitter* CWinMenu::FreeEmitter()
{
    // A host made without emitters has no first one to fall back on.
    return mFireworkSystem != nullptr ? mFireworkSystem->FindFreeEmitter() : nullptr;
}

// Rockets lean left and right in turn, the widest lean first. For n = 3 the leans are 0.314 left,
// 0.209 right and 0.105 left, with delays of 0, 166 and 332 ms.
void CWinMenu::Launch(int32_t n)
{
    if (mFireworkSystem == nullptr || n <= 0)
        return;
    const float step = kLaunchSpread / static_cast<float>(n);
    const int32_t delayStep = kLaunchDelaySpread / n;
    float a = kLaunchSpread;
    for (int32_t i = 0; i < n; ++i) {
        (void)RandomInt();
        const float angle = (i & 1) != 0 ? a - kHalfPi : -kHalfPi - a;
        const int32_t colour = RandomInt() % kFireworkColourCount;
        StartRocket(kWinLaunchX, kWinLaunchY, colour, angle, i * delayStep);
        a = a - step;
    }
}

void CWinMenu::StartRocket(float x, float y, int32_t colour, float angle, int32_t delay)
{
    cEmitterShape trail;
    trail.type = kShapeTrail;
    trail.s1 = x;
    trail.s2 = y;
    const cEmitterShape velocity = RingShape(0.0f, 0.0f, 0.5f);
    float trailAngle = angle - kTrailFirstOffset;
    for (int32_t t = 0; t < kTrails; ++t, trailAngle += kTrailStep) {
        cParticleEmitter* emitter = FreeEmitter();
        if (emitter == nullptr)
            continue;
        // Gives 5.0 to 5.2 for a random value from 0 to 32767, so the trails of one rocket drift
        // slightly apart.
        const float speed = 5.0f + 0.2f * static_cast<float>(gRandomSeed.Next()) / 32767.0f;
        // Without its look (the types are made while the game loads) the
        // emitter refuses to start; a rocket that never flies would never
        // burst and would stay in the list for ever.
        if (!emitter->Start(-1, trail, velocity, 50.0f, ParticleType(kRocketTrailType), 500, 500, delay))
            continue;
        emitter->mRotationMin = 0.0f;
        emitter->mRotationRange = kTwoPi;
        emitter->mVelocity[0] = std::cos(trailAngle) * speed;
        emitter->mVelocity[1] = std::sin(trailAngle) * speed;
        emitter->mDamping = 1.0f;
        emitter->mAcceleration[0] = 0.0f;
        emitter->mAcceleration[1] = 0.05f;
        emitter->mInherit = 0.7f;
        emitter->mHeadType = ParticleType(kRocketHeadType);
        SetColour(*emitter, colour);
        emitter->mColourRange[0] = -0.3f;
        emitter->mColourRange[1] = -0.3f;
        emitter->mColourRange[2] = -0.3f;
        mRockets.push_back({colour, t, emitter});
    }
}

void CWinMenu::Burst(int32_t colour, float x, float y)
{
    if (mFireworkSystem == nullptr)
        return;  // no rocket flies without it
    const float theta0 = static_cast<float>(RandomInt() % 10000) / 10000.0f * kTwoPi;
    // Declared outside the loop because the ring and the glow reuse the last spoke's start point.
    float startX = x;
    float startY = y;
    for (int32_t k = 0; k < kSpokes; ++k) {
        // Sixteen steps of pi / 8 close the circle, and theta0 turns it at random. A spoke starts
        // 8 pixels out and flies on in the same direction.
        const float theta = theta0 + static_cast<float>(k) * kSpokeStep;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        startX = x + 8.0f * c;
        startY = y + 8.0f * s;
        cParticleEmitter* emitter = FreeEmitter();
        if (emitter == nullptr ||
            !emitter->Start(300, RingShape(startX, startY, 1.0f), RingShape(0.0f, -1.0f, 0.7f), 50.0f,
                            ParticleType(kSpokeType), 700, 200, 0))
            continue;
        emitter->mVelocity[0] = 5.0f * c;
        emitter->mVelocity[1] = 5.0f * s;
        emitter->mDamping = 1.0f;
        emitter->mAcceleration[0] = 0.0f;
        emitter->mAcceleration[1] = 0.0f;
        SetColour(*emitter, colour);
    }

    if (cParticleEmitter* ring = FreeEmitter()) {
        cEmitterShape arc;
        arc.SetArc(startX, startY, 1.0f, 0.0f, 0.2f, 1.0f, 0.0f, 6.28f);
        if (ring->Start(300, arc, PointShape(0.0f, -1.0f), 200.0f, ParticleType(kRingFlashType), 700, 200, 0))
            SetColour(*ring, colour);
    }
    if (cParticleEmitter* glow = FreeEmitter()) {
        if (glow->Start(0, PointShape(startX, startY), PointShape(0.0f, 0.0f), 1.0f, ParticleType(kGlowType), 150, 0,
                        0))
            SetColour(*glow, colour);
    }

    // Bursts close together add up; the cap keeps the alpha computed in Update from exceeding 255.
    mFlash = mFlash + kWinFlashStep;
    if (mFlash > kWinFlashMax)
        mFlash = kWinFlashMax;
}

} // namespace Zest
