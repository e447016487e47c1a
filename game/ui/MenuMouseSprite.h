#pragma once
// What the main menu's decorative sprites do when the mouse moves over the
// menu. The menu picks the call by the object's sprite subtype (7 the fish
// swarm, 10 the skewed picture, 12 the fish area); the sprite classes take
// this interface beside sSprite, and a subtype whose class does not have it
// yet is passed over.
#include <cstdint>

inline constexpr int32_t kSpriteSubtypeHorde = 7;
inline constexpr int32_t kSpriteSubtypeSkew = 10;
inline constexpr int32_t kSpriteSubtypeFishArea = 12;

class sMenuMouseSprite {
public:
    virtual ~sMenuMouseSprite() = default;
    // The swarm: fish within 50 pixels of (x, y) turn away.
    virtual void Avoid(int /*x*/, int /*y*/) {}
    // The skewed picture: the mouse at (x, y), moved by (dx, dy) since the
    // previous move, pushes it when inside.
    virtual void Push(int /*x*/, int /*y*/, int /*dx*/, int /*dy*/) {}
    // The fish area: every fish is scared from (x, y).
    virtual void ScareAll(int /*x*/, int /*y*/) {}
};
