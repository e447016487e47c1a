#pragma once
// The thrown stone (type 1123): a stone that its thrower spawns and sets
// rolling at once. It passes through enemy units (they do not push it) but
// still hurts those it moves towards, never touches its thrower, and is
// gone as soon as it leaves the active area.
//
// A thrower sets it up in this order: spawn, SetLauncher, drawing layer,
// the template's image with its row count on the stone's own template,
// Push with a zero vector and duration 0, linger limit, velocity,
// SetPosition, SetScale.
#include <cstdint>

#include "actors/ObjectRef.h"
#include "actors/RollingStone.h"

class cLaunchStone : public cBaseStone {
public:
    static constexpr uint16_t kTypeId = 1123;

    cLaunchStone();

    // A stone spawned during play makes its own template solid, persistent,
    // free of image lookups and updated, and switches itself on and into
    // the active area; then the item's Init.
    void Init() override;
    // Moves, then forgets a launcher that was switched off.
    void Integrate() override;
    // Its launcher's touch is ignored; everything else as for stones.
    void OnTouch(cInstance* other) override;
    // Always gone, with its sound stopped.
    void Deactivate() override;
    // Only back to its start position.
    void Reset() override;

    // The box, drawn and colliding: scale times the cel size of the
    // template's image (taken at the first call), centred on the position.
    void SetScale(const float scale[2]);
    void SetLauncher(cInstance* launcher) { mLauncher.Set(launcher); }
    // The launcher while it is enabled, else null.
    cInstance* Launcher() { return mLauncher.Get(); }

    float mImageSize[2] = {-1.0f, -1.0f};  // the cel size, once taken

private:
    // Spawned objects may be deleted while the stone still flies.
    cObjectRef mLauncher;
};
