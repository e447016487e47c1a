#pragma once
// A breakable piece of floor or wall (type 208). The pieces of one group
// share a folder: a hard hit on any piece (the hero's contact handling
// calls OnDamage with propagation) counts for every piece below the
// topmost folder, each piece shows a crack overlay that grows in three
// stages, and once the third crack is complete the whole folder is
// switched off together with the collision lines its line owners hold.
//
// Template flags it reads: 0x40 draws the crack overlay, kProtoTiled tiles
// surface and overlay alike, kProtoFindable marks a piece that owns
// collision lines (needed to be hit; on any member of the broken folder it
// switches that member's lines off).
#include <cstdint>

#include "world/objects/Dynamic.h"

namespace Zest {
class Image;
}

class cDestroySurface : public cDynamic {
public:
    static constexpr uint16_t kTypeId = 208;
    static constexpr uint16_t kCrackOverlayFlag = 0x0040;
    static constexpr int32_t kCrackRows = 9;
    static constexpr int32_t kHits = 3;
    // The crack clock of a complete crack, ms.
    static constexpr int32_t kCrackComplete = 500;
    static constexpr const char* kCrackImage = "DATA\\OBJECTS\\CRACK\\crack.tga";

    // Bounds, the crack image, three hits to go and no crack yet.
    void Init() override;
    // The surface, then the crack overlay at the clock's row.
    void Draw() override;
    // The crack clock grows towards its target; a piece whose crack is
    // complete with no hits left breaks its parent folder.
    void Update() override;
    // With propagation and a folder: the hit goes to every piece of the
    // topmost folder, and "BREAK_SURFACE" plays here. Otherwise one hit
    // for this piece. Always false.
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override;

    // The cel row of the overlay for the crack clock.
    int32_t CrackRow() const;

    int32_t mHitsLeft = 0;
    int32_t mCrackTarget = 0;  // ms of crack clock of the current stage
    int32_t mCrackClock = 0;   // ms, up by 10 a tick until the target
    Zest::Image* mCrackImage = nullptr;  // owned by the image cache

private:
    void BreakGroup();
};
