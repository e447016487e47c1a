#pragma once
// What the props set on a bullet (type 1114) that they launch. The bullet
// class lives with the enemies, above this library: it implements this, and
// a launcher here reaches it from the spawned object by a cast. An object
// of that type that does not implement it (no bullet class registered) only
// gets what every level object has.
#include <cstdint>

class cInstance;

class cProjectile {
public:
    static constexpr uint16_t kTypeId = 1114;

    // The object it never touches.
    virtual void SetLauncher(cInstance* launcher) = 0;
    // The mode word as given; the masks are left to the caller.
    virtual void SetModeWord(uint16_t mode) = 0;
    // Added to the velocity every tick.
    virtual void SetAcceleration(const float acceleration[2]) = 0;
    // 0 or less: no speed limit.
    virtual void SetMaximumSpeed(float speed) = 0;
    // The unscaled box size.
    virtual void SetBaseSize(const float size[2]) = 0;
    // Milliseconds; 0 or less: never explodes by time.
    virtual void SetLifetime(int32_t milliseconds) = 0;
    // Told when the bullet explodes; null: nobody.
    virtual void SetOwner(cInstance* owner) = 0;
    // Box from the base size (the image's cel size when none) times the
    // scale, centred on the anchor.
    virtual void SetScale(const float scale[2]) = 0;

protected:
    ~cProjectile() = default;
};
