#pragma once
// The cat that the player steers: the one level object of type 1001. The
// game screen writes its key slots and pointer, the level runs its tick
// driver (Update, PostUpdate, Move, Integrate) and the level context holds
// it through the world's cLevelHero interface, which it implements here:
// the world names no class above itself.
//
// Where the parts live: data, Init, Reset and the tick driver in Hero.cpp;
// ground and air movement, jumps and the idle sequence in HeroMovement.cpp;
// the respawn float and the win and death sequences in HeroEnds.cpp; damage
// and knock-backs in HeroDamage.cpp; pointer steering in HeroMouse.cpp;
// touches and contacts in HeroTouch.cpp; swimming and tunnels in
// HeroSwim.cpp; taking hold of, climbing, swinging on, leaving and bending
// hanging stairs in HeroStairs.cpp; boarding, riding and leaving
// jumpads and cannons, and the integration step, in HeroRide.cpp.
#include <cstdint>

#include "actors/hero/HeroControls.h"
#include "world/Animation.h"
#include "world/objects/Kinematic.h"
#include "world/level/LevelHero.h"
#include "world/particles/ParticleEmitter.h"
#include "world/SoundTable.h"

namespace Zest {
class Image;
}

class cContext;

// The hero's animations, by their index in its table and the section of
// "data\objects\hero\cat.ini" each is read from.
enum : uint8_t {
    kHeroAnimRun = 0,
    kHeroAnimStand = 1,
    kHeroAnimWalk = 2,
    kHeroAnimCrouch = 3,
    kHeroAnimBrake = 4,  // read with the others; nothing selects it
    kHeroAnimIdle2 = 5,
    kHeroAnimIdle3 = 6,
    kHeroAnimIdle3In = 7,
    kHeroAnimJumpUp = 8,
    kHeroAnimJumpDown = 9,
    kHeroAnimJumpDouble = 10,
    kHeroAnimSwim = 11,
    kHeroAnimSwimIdle = 12,
    kHeroAnimSwimIdleIn = 13,
    kHeroAnimTunnel = 14,
    kHeroAnimTunnelIn = 15,
    kHeroAnimStair = 16,
    kHeroAnimHRope = 17,
    kHeroAnimVRope = 18,
    kHeroAnimDRope = 19,
    kHeroAnimKick = 20,
    kHeroAnimDamage = 21,
    kHeroAnimDie = 22,
    kHeroAnimWin = 23,
    kHeroAnimCount = 24,
};
extern const char* const kHeroAnimSections[kHeroAnimCount];

// The footstep and action sounds, each a section of the hero's file.
enum : uint8_t {
    kHeroSoundRun = 0,
    kHeroSoundWalk = 1,
    kHeroSoundCrouch = 2,
    kHeroSoundStair = 3,
    kHeroSoundRope = 4,
    kHeroSoundSwim = 5,
    kHeroSoundClimb = 6,
    kHeroSoundAirWarning = 7,
    kHeroSoundCount = 8,
};
extern const char* const kHeroSoundSections[kHeroSoundCount];

// The hero's own emitters: endless, started by Init, stepped by the hero
// itself in the ticks in which the effect shows.
enum : uint8_t {
    kHeroEmitRunDust = 0,
    kHeroEmitWalkDust = 1,
    kHeroEmitSwimBubbleBig = 2,
    kHeroEmitSwimBubbleSmall = 3,
    kHeroEmitIdleBubbleBig = 4,
    kHeroEmitIdleBubbleSmall = 5,
    kHeroEmitAttackBubbleBig = 6,
    kHeroEmitAttackBubbleSmall = 7,
    kHeroEmitAttackSpark = 8,
    kHeroEmitterCount = 9,
};

constexpr const char* kHeroIniPath = "data\\objects\\hero\\cat.ini";
constexpr const char* kHeroShadowImage = "data\\objects\\hero\\shadow.tga";
constexpr const char* kHeroWaveImage = "data\\objects\\hero\\wave.tga";

// Touch and response masks that every Reset gives the hero.
constexpr uint16_t kHeroTouchMask = 0xFFFF;
constexpr uint16_t kHeroResponseMask = 0x0B72;

// While set, damage leaves the health as it is (a typed code of the game
// screen toggles it).
extern uint8_t gGodMode;

class cHero : public cKinematic, public cLevelHero {
public:
    static constexpr uint16_t kTypeId = 1001;

    cHero();
    ~cHero() override;

    // --- level object -----------------------------------------------------------
    void Init() override;
    // Shadow, sprite and water-attack wave (HeroDraw.cpp).
    void Draw() override;
    void Update() override;
    void PostUpdate() override;
    void Move() override;
    // Moves by the velocity, applies a press's queued damage and seats the
    // hero on the ride it boards (HeroRide.cpp).
    void Integrate() override;
    // Exits, lose triggers, bubble vents, ride candidates and kicks
    // (HeroTouch.cpp).
    void OnTouch(cInstance* other) override;
    // Ground, line flags, elevators, line owners and the press's crush,
    // which is queued for Integrate (HeroTouch.cpp).
    void ApplyContact(const cContact& contact, const float position[2], const float velocity[2]) override;
    // The hero never leaves the active area.
    bool IsInActiveArea() override;
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override;
    void Reset() override;

    // --- what the context asks (cLevelHero) -----------------------------------
    cInstance* HeroObject() override;
    // The "stand" animation's box: the camera frames it.
    void GetHeroBox(int16_t box[4]) const override;
    void SetControl(uint8_t index, bool down, int32_t time) override;
    // Pointer steering (HeroMouse.cpp): switches between keyboard and mouse
    // steering, showing or hiding the pointer, and keeps the offsets of the
    // pointer from the hero's box on the screen with their dead zones.
    void OnMouse(int32_t mode, const int16_t point[2]) override;
    void GetCameraHints(int32_t look[2], int32_t lock[2]) const override;

    // --- movement (HeroMovement.cpp) -------------------------------------------
    // One tick of walking, running, crouching, jumping, falling and idling.
    void UpdateGroundAir();
    // Starts a jump, or with isDouble the second jump in the air.
    void Jump(bool isDouble);
    void EmitStepDust();
    void EmitLandingDust();

    // --- state shared by the handlers -------------------------------------------
    // Airborne and feet-in-water bookkeeping at the start of a handler.
    void UpdateGroundState();
    // The level has water here: the box bottom (feet) or the box middle (half)
    // is under its surface.
    bool AreFeetInWater() const;
    bool IsHalfInWater() const;
    void StopLoopSounds();

    // --- swimming and tunnels (HeroSwim.cpp) -------------------------------------
    // One tick of swimming: air, strokes, the surface, the water attack.
    void UpdateSwim();
    void EnterWater();
    void RefillAir();
    // Ten air a tick; an empty tank hurts once and gives back a third.
    void DrainAir();
    void EmitSwimBubbles();
    void EmitIdleBubbles();
    void EmitAttackBubbles();
    void EmitSplash();
    // A shaft of static lines no wider than 100 around the box: its middle
    // goes to the tunnel centre.
    bool FindTunnel();
    void EnterTunnel();
    // One tick of climbing inside a tunnel with up and down strokes.
    void UpdateTunnel();
    // The level's water has its surface at y = 0.
    bool IsSurfaceLevel() const;

    // --- rides -----------------------------------------------------------------------
    // Seated on the turning jumpad it holds this tick (HeroDraw.cpp).
    bool IsRidingJumpad() const;
    // Seated on the stair segment, or in the cannon, it holds (HeroRide.cpp).
    bool IsOnStair() const;
    bool IsRidingCannon() const;
    // The proposed jumpad or cannon may be boarded in this tick.
    bool CanMountRide() const;
    // The handlers while seated on a turning jumpad or in a cannon.
    void RideJumpad();
    void RideCannon();
    bool ShouldLeaveJumpad() const;
    // With a new jump press it throws the hero out of the cannon.
    bool ShouldLeaveCannon();
    // Tells the object whose outline holds the contact's line that the hero
    // hit it (HeroTouch.cpp).
    void HitLineOwner(const cContact& contact);

    // --- stairs and ropes (HeroStairs.cpp) -----------------------------------
    // The proposed stair segment may be taken hold of in this tick.
    bool CanMountStair() const;
    // Where the hero's position goes so that its hold point is on the
    // stair; sets the hold distance, hold offset and path length. False
    // when the point is off the stair (then out is its nearest end or path
    // point).
    bool StairHoldPoint(float out[2]);
    void SeatOnStair();
    // The swing of a rope ladder taken hold of at the point StairHoldPoint
    // gave; the run carries into it.
    void StartRopeSwing(const float hold[2]);
    // The driver's handler while seated on a stair; false lets go.
    bool UpdateStair();
    bool CheckLeaveStair();
    float RopeSwingOffset() const;
    // Bend the held stair under the hero (from Integrate).
    void ShapeRope();
    void ShapeStair();
    // The mouse's vertical steering as -1, 0, +1 (0 while the keys steer).
    int8_t SteerY() const;
    // The y of the hands: box top plus the hold offset.
    float HoldPointY() const;

    // --- damage (HeroDamage.cpp) --------------------------------------------------
    // Throws the hero: the impulse at once, then a push that fades out over
    // milliseconds / 10 - 1 ticks like a jump's (never fewer than 0, however
    // short the time). Refused, nothing changed, during the respawn float and
    // the win and death sequences.
    bool Knockback(const float push[2], const float impulse[2], uint32_t milliseconds);

    // --- ends of a life (HeroEnds.cpp) -----------------------------------------
    // The typed code's win: at once, without an exit or coins.
    void StartWin();
    void EmitRespawnSparkles();
    void EmitWinSparkles();

    // --- data ------------------------------------------------------------------------
    cHeroControls mControls;
    cAnimation mHeroAnimations[kHeroAnimCount];
    uint32_t mGroundlessTicks = 0;  // ticks since the last ground contact
    int32_t mFacing = 0;            // 0 right, 1 left
    int8_t mLastInputX = 0;         // x of the previous tick as movement saw it
    float mTickStartVelocity[2] = {0, 0};
    uint8_t mAirborne = 0;
    uint8_t mOnElevator = 0;
    uint8_t mOnWideElevator = 0;  // the elevator is wider than 300
    uint8_t mPreviousAirborne = 0;
    uint8_t mSeated = 0;          // arrived on the ride
    uint8_t mGroundLine = 0;      // touched a dust-raising line this tick
    uint8_t mFeetInWater = 0;
    uint8_t mPreviousFeetInWater = 0;
    uint8_t mStandUpPending = 0;  // fit the box under a ceiling in the next Move
    uint8_t mSwimming = 0;
    uint8_t mRunning = 0;
    uint8_t mDoubleJumpUsed = 0;
    uint8_t mSlippery = 0;  // touched a slippery line this tick
    uint8_t mInTunnel = 0;
    uint32_t mTunnelStrokeTicks = 0;
    int32_t mTunnelStrokeDirection = 0;
    uint8_t mCrouching = 0;
    uint32_t mPushTicksLeft = 0;
    uint32_t mPushTicksTotal = 0;
    float mPush[2] = {0, 0};  // per tick at full strength
    uint32_t mJumpPhase = 0;  // 1 while a jump's or knock-back's push runs
    cParticleEmitter mEmitters[kHeroEmitterCount];
    uint32_t mWaterAttackTicks = 0;
    Zest::Image* mShadowImage = nullptr;  // owned by the image cache
    uint32_t mIdleTime = 0;   // ms standing still
    uint32_t mIdleDelay = 0;  // ms before an idle animation
    uint32_t mIdleLoops = 0;  // loops of the idle animation wanted
    uint8_t mDamageAnimationRequest = 0;
    int32_t mInvulnerableTicks = 0;
    int32_t mBlinkPhase = 0;  // 5 down to -5, then 5 again
    int32_t mRespawning = 0;
    int32_t mStateTicks = 0;  // of the respawn float and the win stand
    int32_t mDeathState = 0;  // 0 alive, 1 killed, 2 death done, 3 time-out, 4 lose trigger
    int32_t mWinState = 0;    // 0 none, 1 waiting to land, 2 win animation, 3 standing, 4 done
    uint8_t mRideHeld = 0;
    cInstance* mRide = nullptr;  // placed object: lives as long as the level
    float mRideDistance = 0;
    cInstance* mLastRideLeft = nullptr;
    cInstance* mSamePathObject = nullptr;
    float mSwingAngle = 0;
    float mSwingSpeed = 0;
    float mSwingDrive = 0;
    float mHoldDistance = 0;
    float mPathLength = 0;
    float mHoldOffset = 0;
    float mQueuedDamage = 0;
    cInstance* mQueuedDamageSource = nullptr;
    float mAimAngle = 0;  // radians
    float mTunnelCentre = 0;
    cPeriodicSound mPeriodicSounds[kHeroSoundCount];
    uint8_t mAirCharging = 0;
    cSoundLoop mAirChargeLoop;
    cSoundLoop mWaterIdleLoop;
    int32_t mKickCooldown = 0;
    float mWaterAttackAngle = 0;  // degrees
    Zest::Image* mWaveImage = nullptr;  // owned by the image cache
    int32_t mCameraLook[2] = {0, 0};
    int32_t mCameraHold[2] = {0, 0};
    int16_t mPointerFromHero[2] = {0, 0};

private:
    void LoadAssets();
    void StartEmitters();
    cContext* Context() const;
    // The input as the handlers see it: nothing while input is blocked.
    int8_t InputX() const;
    int8_t InputY() const;
    bool InputJump() const;
    bool InputAction() const;
    // The collision box from the current frame, whatever box-from-frame says.
    void RefreshBoxFromFrame();
    // The animation's loop count changed in this tick's advance.
    bool AnimationLooped() const;
    void StepIdle(uint32_t idleTime);
    // The respawn float; the win and death sequences (HeroEnds.cpp).
    void UpdateRespawn();
    void UpdateWin();
    void UpdateDeath();
    void StartEndTick();
    // One life goes, through the context's no-life-loss rule.
    void LoseLife();
    // Lost by a fall, into a lose trigger or out of the level below its
    // lower bound: death state 4, a life goes, the camera stops following.
    void FallOut();
};

// Every level wins when all its coins are collected, but only when it has
// coins: a level that asks for all coins and has none is not won at once.
bool AllCoinsWon(const cContext& context);
