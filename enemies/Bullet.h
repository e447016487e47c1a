#pragma once
// The one projectile class: bombs, arrows, cannon stones and the trap
// projectiles. Launchers spawn it (type 1114), fill in its picture, motion
// and mode and let it go; the props of the library below reach it through
// cProjectile (actors/Projectile.h). It flies under its own acceleration
// and damping, bounces off the collision lines losing energy (the
// restitution doubles as what is left of it), may spin, carry an emitter
// and a looping sound, hurts every object it overlaps except the ones it
// ignores, and ends by vanishing or by exploding, which it tells its owner.
//
// A launcher gives the bullet its picture on the bullet's own template
// (mProto: the image and its frame count, the number of cel rows it is cut
// into), never on the shared cached image, which others may cut
// differently.
//
// Contacts with the collision lines arrive during the move and contacts
// with solid objects during the level's collision pass; there they are
// only counted, and the next update acts on the count. An explosion
// happens once: a bullet already switched off does not explode again, even
// when its age and its contact time fall due in one tick or several
// contacts come in one move.
#include <cstdint>

#include "actors/Projectile.h"
#include "actors/hero/HeroKick.h"
#include "world/objects/Kinematic.h"
#include "world/particles/ParticleEmitter.h"
#include "world/SoundTable.h"

// The behaviour bits of a bullet's mode word.
enum : uint16_t {
    kBulletDecay = 0x001,             // the restitution shrinks by the decay on every contact
    kBulletExplodeOnContact = 0x002,
    kBulletSpin = 0x004,              // turns by spin rate x restitution while restitution > 0.1
    kBulletLeaveView = 0x010,         // switched off as soon as its box leaves the view
    kBulletPassLines = 0x020,         // passes through the collision lines
    kBulletClearTest = 0x040,         // with 0x020: collides again once its box is clear of them
    kBulletKeepInactive = 0x080,      // survives leaving the active area
    kBulletTimed = 0x100,             // explodes when its age passes its lifetime
    kBulletKickable = 0x200,          // the hero may kick it; it spares objects taller than itself
};

// The masks a mode gives (SetMode): passing through the lines or vanishing
// out of view touches only enemy units and responds to nothing; otherwise
// lines and enemies, responding to lines and elevators.
constexpr uint16_t kBulletTouchMask = 0x66;
constexpr uint16_t kBulletResponseMask = 0x62;
constexpr uint16_t kBulletPassTouchMask = 0x04;
constexpr uint16_t kBulletPassResponseMask = 0x00;

class cBullet : public cKinematic, public cProjectile, public cKickableBullet {
public:
    static constexpr uint16_t kTypeId = cProjectile::kTypeId;
    static constexpr int32_t kSoundNameSize = 32;

    cBullet();
    ~cBullet() override;

    // Stores the mode and sets the touch and response masks it implies.
    void SetMode(uint16_t mode) override;
    // The box: base size x scale, centred on the position moved by anchor x
    // scale, for drawing and collision alike. A base size of (-1, -1)
    // first becomes the cel size of the template's image (its frame count
    // taken as its rows; 0 x 0 without an image). Scale 0 gives no box.
    void SetScale(const float scale[2]) override;
    // Keeps one variant of the named sound as the loop and starts it at the
    // bullet; an empty or unknown name leaves the loop empty.
    void StartLoopSound(const char* name);
    // The bullet's one emitter slot, for the launcher to start (with the
    // level's particle system as its owner); null when it is taken.
    cParticleEmitter* AddEmitter();

    // What a launcher of the library below sets through cProjectile.
    void SetLauncher(cInstance* launcher) override { mIgnored[0] = launcher; }
    void SetModeWord(uint16_t mode) override { mMode = mode; }
    void SetAcceleration(const float acceleration[2]) override;
    void SetMaximumSpeed(float speed) override { mMaxSpeed = speed; }
    void SetBaseSize(const float size[2]) override;
    void SetLifetime(int32_t milliseconds) override { mLifetime = milliseconds; }
    void SetOwner(cInstance* owner) override { mOwner = owner; }

    // What the hero's kick reads and sets through cKickableBullet.
    bool Ignores(const cInstance* object) const override { return object == mIgnored[0] || object == mIgnored[1]; }
    uint16_t ModeWord() const override { return mMode; }
    float FallAcceleration() const override { return mAcceleration[1]; }
    void SetRestitutionDecay(float decay) override { mRestitutionDecay = decay; }

    // A spawned bullet makes its own template solid, persistent, free of
    // image lookups and updated, and switches itself on and into the active
    // area; then bounds and start position.
    void Init() override;
    // The first cel row of its image over its box, turned by its spin.
    void Draw() override;
    void Update() override;
    // Moves, then forgets ignored objects that were switched off.
    void Integrate() override;
    // Hurts the other (see the .cpp for whom it spares).
    void OnTouch(cInstance* other) override;
    // Takes the contact's position and velocity and counts it.
    void ApplyContact(const cContact& contact, const float position[2], const float velocity[2]) override;
    // The box where it is now (not back to where it started).
    void GetWorldAABB(float min[2], float max[2]) const override;
    // Switched off, unless kBulletKeepInactive keeps it for later.
    void Deactivate() override;
    // A bullet coming back into the active area stays where it is.
    void Reset() override;

    // Sound, effect, switched off, owner told; nothing for a bullet already
    // switched off.
    void Explode();

    float mRestitutionDecay = 0.75f;
    float mAcceleration[2] = {0.0f, 2.0f};    // added to the velocity every tick
    float mDamping[2] = {1.0f, 1.0f};         // velocity factor every tick
    float mContactDamping[2] = {0.5f, 0.5f};  // velocity factor on ticks with contacts
    float mSpinRate = 0.0f;                   // degrees per tick at restitution 1
    float mSpin = 0.0f;                       // the drawn rotation, degrees
    char mHitSound[kSoundNameSize] = {};      // bounces and the explosion
    cSoundLoop mLoopSound;                    // plays until the first contact
    uint16_t mMode = 0;
    uint8_t mContactCount = 0;                // contacts since the last update
    // Objects it never touches: the launcher, and a second one. Forgotten
    // once they are switched off.
    cInstance* mIgnored[2] = {nullptr, nullptr};
    uint32_t mAge = 0;                        // ms, counted with kBulletTimed
    float mPushStrength[2] = {0.0f, 0.0f};    // push handed to what it hurts
    float mMaxSpeed = -1.0f;                  // 0 or less: no limit
    float mBaseSize[2] = {-1.0f, -1.0f};      // unscaled box; (-1, -1): the cel size
    float mAnchor[2] = {0.0f, 0.0f};          // box centre from the position, unscaled
    cInstance* mOwner = nullptr;              // told when it explodes
    int32_t mLifetime = 0;                    // ms; 0 or less: never by time
    int32_t mContactTime = 0;                 // ms of ticks with contacts
    uint8_t mBounceEffect = 0;                // explosion kind of hard bounces; 0 none
    uint8_t mExplosionEffect = 0;             // explosion kind when it explodes; 0 none
    uint8_t mEmitterCount = 0;                // 0 or 1
    cParticleEmitter mEmitter;                // travels with it
};
