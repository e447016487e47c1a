#pragma once
// What the hero asks of a stair segment (type 1109) that it holds or reaches
// for: the stair's kind. The stair implements this.
#include <cstdint>

class cHeroStair {
public:
    static constexpr uint16_t kTypeId = 1109;
    static constexpr uint16_t kFixed = 0x1;    // never moves
    static constexpr uint16_t kHanging = 0x2;  // swings; else a bridge

    virtual uint16_t StairFlags() const = 0;

protected:
    ~cHeroStair() = default;
};
