#pragma once
// The contact record of the collision queries, and the short list of
// contacts, ordered by time, that one object gathers in a tick.
#include <cstdint>

class cInstance;
struct cCollisionLine;

class cContact {
public:
    float normal[2] = {0, 0};  // points from the thing hit towards the object that moved
    // Positive: the fraction of the tick's motion at first contact. Zero or
    // negative: minus the depth by which the two already overlap.
    float time = 0;
    cInstance* object = nullptr;      // the other object, or null
    cCollisionLine* line = nullptr;  // the collision line, or null
};

// Up to 64 contacts in time order, never two for one object or one line.
// The lists live on the stack during collision: nothing is allocated.
class cContactList {
public:
    static constexpr int32_t kCapacity = 64;

    // Goes after the entries of equal time. False, nothing changed, when the
    // list is full or already holds a contact with the same object (object
    // contacts) or the same line (line contacts).
    bool Insert(const cContact& contact);
    // Whether an entry names this object (when it is not null) or this line.
    bool Holds(const cInstance* object, const cCollisionLine* line) const;
    // Keeps entries 0 .. index; everything after them is dropped.
    void CutAfter(int32_t index);
    void Clear() { mCount = 0; }

    int32_t Count() const { return mCount; }
    const cContact& operator[](int32_t index) const { return mEntries[index]; }

private:
    cContact mEntries[kCapacity];
    int32_t mCount = 0;
};
