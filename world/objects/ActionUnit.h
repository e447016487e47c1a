#pragma once
// The animated unit that every gameplay character and prop builds on: a
// table of animations (owned by the unit's preset or descriptor), the
// index of the current one and a player. Its drawn box follows the current
// frame, and with box-from-frame set its collision box follows the
// animation's box.
#include <cstdint>

#include "world/Animation.h"
#include "world/objects/Unit.h"

class cActionUnit : public cUnit {
public:
    cActionUnit() = default;

    // Bounds, start position := position, corner colours opaque white and
    // second colours 0.
    void Init() override;
    // The current frame of the current animation over the box, never turned.
    void Draw() override;
    // One tick of the player.
    void Update() override;

    // Selects and starts entry index of the table (see the .cpp). An index
    // outside the table changes nothing and gives false.
    bool SetAnimation(uint8_t index, bool loop, bool reverse, bool force);
    // Makes the table of count animations current (when it is another one)
    // and switches the player to its entry at the current index, keeping the
    // phase.
    void SetAnimationTable(cAnimation* table, int32_t count);
    void SetAnimScale(float scale);
    void SetAnimScaleX(float scale);
    void SetAnimScaleY(float scale);
    // Faces left (mirrored) or right: the template's mirror flag and the
    // player's mirror bit together; nothing when it already faces that way.
    void SetFacing(bool mirrored);
    // A new speed factor; length and step follow, the position stays.
    void SetAnimSpeed(float speed);
    // The drawn box from the current frame and, with box-from-frame, the
    // collision box from the animation. False without an animation image.
    bool RefreshFrameGeometry();

    // The table entry at the current index, or null.
    cAnimation* CurrentTableEntry() const;

    cAnimation* mAnimations = nullptr;  // not owned
    int32_t mAnimationCount = 0;        // entries in mAnimations
    uint8_t mAnimationIndex = 0;
    cAnimPlayer mPlayer;
    uint8_t mBoxFromFrame = 1;
};
