#pragma once
// What the hero asks of the things it kicks. The rolling barrel and the
// bullet implement these; the bullet lives with the enemies, above the
// hero's library, so the hero reaches it only through this interface. The
// hero decides whether a touch kicks; the kicked thing changes itself.
#include <cstdint>

class cInstance;

// A rolling barrel (type 1112).
class cKickableItem {
public:
    static constexpr uint16_t kBarrelType = 1112;

    // Already set rolling: a kick does nothing more.
    virtual bool IsPushed() const = 0;
    // Sets the item rolling away from the kicker.
    virtual void Kick(cInstance* kicker) = 0;

protected:
    ~cKickableItem() = default;
};

// A bullet (type 1114) as the hero's kick sees it.
class cKickableBullet {
public:
    static constexpr uint16_t kBulletType = 1114;
    static constexpr uint16_t kKickableMode = 0x200;
    static constexpr uint16_t kLeaveViewMode = 0x010;

    // One of the objects it never touches (its launcher, for one).
    virtual bool Ignores(const cInstance* object) const = 0;
    virtual uint16_t ModeWord() const = 0;
    // Added to its vertical velocity every tick: above 0 it falls.
    virtual float FallAcceleration() const = 0;
    // The mode with the touch and response masks it implies.
    virtual void SetMode(uint16_t mode) = 0;
    virtual void SetRestitutionDecay(float decay) = 0;

protected:
    ~cKickableBullet() = default;
};
