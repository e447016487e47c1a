#pragma once
// A re-entrant lock for data shared between threads.
#include "platform/system/Thread.h"

namespace Zest {

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mLock.Enter(); }
    void Leave() { mLock.Leave(); }
    // BasicLockable, for std::lock_guard.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    plat::RecursiveLock mLock;
};

// Holds a critical section for the life of a scope.
class AutoCrit {
public:
    explicit AutoCrit(CriticalSection& section) : mSection(section) { mSection.Enter(); }
    ~AutoCrit() { mSection.Leave(); }
    AutoCrit(const AutoCrit&) = delete;
    AutoCrit& operator=(const AutoCrit&) = delete;

private:
    CriticalSection& mSection;
};

} // namespace Zest
