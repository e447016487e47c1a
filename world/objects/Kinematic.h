#pragma once
// The animated unit that moves by its velocity and collides: with the
// static geometry in its Move slot and with other objects in the level's
// object pass (world/collision/ObjectCollision.h), which reads its masks, mass,
// restitution and friction. Abstract: each kinematic class sets these in
// its constructor or its Reset.
#include <cstdint>

#include "world/objects/ActionUnit.h"

class cKinematic : public cActionUnit {
public:
    // Resolves this tick's motion against the collision lines: the lines
    // met by the swept box are handled in time order (pushed out of an
    // overlap, advanced to a contact and given the contact impulse when
    // moving into it), each through ApplyContact, gathering again after
    // each one; at most 64 contacts. Nothing without a level or when the
    // touch mask has neither line bit. Integrate then adds the velocity.
    void Move() override;
    // position += velocity.
    void Integrate() override;
    // Takes the position and velocity that the contact response computed.
    void ApplyContact(const cContact& contact, const float position[2], const float velocity[2]) override;
    cKinematic* AsKinematic() override;

    // An empty operation after those of cUnit; nothing calls it.
    virtual void ExtraHook(int32_t a, int32_t b);

    // Bits 0x20 and 0x40 collide with solid and one-way lines (see
    // ObjectFlags.h); the others select the class words of objects it touches.
    uint16_t mTouchMask = 0;
    uint16_t mResponseMask = 0;  // class words of objects that push it physically
    float mMass = 0;             // a pair is split by mass when both exceed 0.001
    float mRestitution = 0;      // fraction of the normal velocity that bounces back
    float mFriction = 0;         // fraction of the tangential velocity a contact removes

protected:
    cKinematic() = default;
};
