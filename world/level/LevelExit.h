#pragma once
// What the level context asks of the level exit, whose class lives above the
// world: whether the door is open (its state 3), so that the hero's win may
// finish.
#include <cstdint>

class cLevelExit {
public:
    static constexpr uint16_t kTypeId = 1105;

    virtual bool IsExitOpen() const = 0;

protected:
    ~cLevelExit() = default;
};
