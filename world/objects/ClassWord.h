#pragma once
// An object's collision class word (cInstance::mClassWord): a 16-bit value
// that reads and writes like one, and counts every change it makes. Lists
// derived from class words (the objects of a class in the active list,
// which the level's sweeps read) compare the count to know whether they
// still hold.
#include <atomic>
#include <cstdint>

class cClassWord {
public:
    cClassWord() = default;
    cClassWord(uint16_t value) : mValue(value) {}  // NOLINT: reads like the plain number
    cClassWord(const cClassWord& other) = default;

    operator uint16_t() const { return mValue; }  // NOLINT
    cClassWord& operator=(uint16_t value)
    {
        if (value != mValue) {
            mValue = value;
            sChanges.fetch_add(1, std::memory_order_relaxed);
        }
        return *this;
    }
    cClassWord& operator=(const cClassWord& other) { return *this = other.mValue; }
    cClassWord& operator|=(uint16_t bits) { return *this = static_cast<uint16_t>(mValue | bits); }
    cClassWord& operator&=(uint16_t bits) { return *this = static_cast<uint16_t>(mValue & bits); }
    cClassWord& operator^=(uint16_t bits) { return *this = static_cast<uint16_t>(mValue ^ bits); }

    // How many changes of any object's class word there have been (wrapping).
    static uint32_t Changes() { return sChanges.load(std::memory_order_relaxed); }

private:
    uint16_t mValue = 0;
    static std::atomic<uint32_t> sChanges;
};
