#pragma once
// The keys that were already down when a screen or dialog came up. They
// were pressed for what was up before it (the jump at a level's exit, the
// Enter that closed a dialog), so their repeats and their release are no
// press on the new one; a key pressed while it is up counts as usual.
#include <bitset>
#include <cstdint>

namespace Zest {

class HeldKeys {
public:
    // Takes the keys the application's widget manager holds down now;
    // none without an application.
    void TakeHeldNow();
    // A key went down: false when it repeats a key held since then.
    bool Down(int32_t key) const;
    // A key went up: false when it was held since then (after which it
    // counts as usual again).
    bool Up(int32_t key);

private:
    static constexpr int32_t kKeys = 255;
    std::bitset<kKeys> mHeld;
};

} // namespace Zest
