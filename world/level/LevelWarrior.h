#pragma once
// What the level context asks of the ground warriors (type 1107), whose
// class lives above the world: the score range of what they drop, from their
// preset's "drop_item" section, for the end-of-level statistics.
#include <cstdint>

class cLevelWarrior {
public:
    static constexpr uint16_t kTypeId = 1107;

    // The preset's least drop ("min") and its spread ("delta").
    virtual void GetDropRange(int32_t* minimum, int32_t* delta) const = 0;

protected:
    ~cLevelWarrior() = default;
};
