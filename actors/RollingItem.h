#pragma once
// Heavy round things that roll: the barrel (type 1112) here, the stones in
// actors/RollingStone.h and actors/LaunchStone.h. An item lies still, damped,
// until it is pushed: the hero's kick, a stone's own delayed push, a
// thrower's push, or a speed above 5 per tick that it picked up by itself
// (a fall, a hit). Once pushed it rolls freely with a looping sound and
// dust, hurts what its kind hurts, breaks boxes by its class word, and
// breaks with an explosion once it has lain at rest for 200 ms in all.
//
// The level runs Update and PostUpdate before the tick's movement, so Update
// sees the contacts of the previous tick's movement (on ground, ticks since
// a floor).
#include <cstdint>

#include "actors/hero/HeroKick.h"
#include "world/objects/Kinematic.h"
#include "world/particles/ParticleEmitter.h"
#include "world/SoundTable.h"

class cRollingItem : public cKinematic, public cKickableItem {
public:
    static constexpr uint32_t kKickMilliseconds = 300;
    static constexpr float kKickPush = 0.2f;
    static constexpr uint32_t kBreakRestMilliseconds = 200;
    static constexpr float kSelfPushSpeed = 5.0f;  // an unpushed item faster than this counts as pushed

    cRollingItem();
    ~cRollingItem() override;

    // 145 the kind (a byte, kept, unused); then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Bounds, start position, plain colours, a random tilt below 6.3
    // degrees, and the endless dust emitter along the bottom of the box.
    void Init() override;
    // The template's image as a placed object draws it, turned by the
    // rolling angle instead of the object's angle.
    void Draw() override;
    void Update() override;
    // Counts a tick without a floor; forgets the ground of this movement.
    void PostUpdate() override;
    void ApplyContact(const cContact& contact, const float position[2], const float velocity[2]) override;
    // Reset; an item still pushed afterwards starts its sound again.
    void Activate() override;
    // Stops the sound; a pushed item is gone, an unpushed one only sleeps.
    void Deactivate() override;
    // Back to the start, still and unpushed; the rolling angle and the kind
    // stay.
    void Reset() override;

    // Breaks the item; here only the sound stops, the kinds add their
    // explosion and sound.
    virtual void Destroy();

    // The hero's kick (it kicks only barrels not yet pushed): a kicker
    // more than 1 unit to the left of the item's box centre pushes it
    // right, more than 1 to the right pushes it left, both by 0.2 spread
    // over 300 ms; nearer than that nothing happens.
    void Kick(cInstance* kicker) override;
    // Sets the item rolling: the vector spread over the duration, or added
    // to the velocity at once with a duration of 0; the sound starts.
    void Push(const float vector[2], uint32_t duration);
    bool IsPushed() const override { return mPushed != 0; }

    cSoundLoop mRollingSound;  // the entry the kind chose at construction
    float mRollingAngle = 0;   // degrees, the drawn turn
    uint32_t mPushClock = 0;   // ms, +10 per pushed update
    uint8_t mPushed = 0;
    float mSpeed = 0;          // speed at the start of the last pushed update
    uint32_t mRestTime = 0;    // ms at rest while pushed, never cleared but by Reset
    float mPush[2] = {0, 0};   // spread over the push duration
    uint32_t mPushDuration = 0;  // ms; 0: the push was added at once
    uint8_t mKind = 0;
    uint8_t mOnGround = 0;     // the last movement met a line of flag 0x2
    uint8_t mAirborne = 0;     // more than 6 ticks without a floor
    uint8_t mWasAirborne = 0;  // airborne at the previous update
    uint32_t mTicksSinceFloor = 0;
    cParticleEmitter mDust;    // rolling dust, endless

protected:
    // The sound table's entry of the name, one of its variants when it has
    // some (gRandomSeed); null when the name or the table is missing.
    static cSoundEntry* PickRollingSound(const char* name);
    // Stops the sound, starts the explosion kind at the item and plays the
    // breaking sound.
    void Break(uint8_t explosion, const char* sound);
    // The damage every rolling item deals: one hit, no push, propagated.
    static void Hurt(cInstance* other, cInstance* source);
    // Clears the item's fields as Reset does, but leaves the position.
    void ClearItemState();

private:
    void EmitLandingBurst();
};

// The barrel: the hero kicks it; rolling, it hurts enemy units (class word
// exactly 4) and never the hero.
class cRollingBarell : public cRollingItem {
public:
    static constexpr uint16_t kTypeId = 1112;

    // Takes a variant of "BAREL_MOVE" as its rolling sound.
    cRollingBarell();

    void OnTouch(cInstance* other) override;
    // Wood explosion and "BAREL_DESTROY".
    void Destroy() override;
};
