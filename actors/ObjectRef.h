#pragma once
// A reference to a level object that may go away while it is held. Objects
// spawned during play (a trap's projectiles, for one) are deleted by the
// level once they switch themselves off, so a plain pointer to one can
// outlive it. The reference keeps the object's running id beside its
// address and answers the object only while the level still holds an
// object of that address and id and it is enabled. Placed objects live as
// long as their level: plain pointers to them are safe.
#include <cstdint>

class cInstance;
class cLevel;

class cObjectRef {
public:
    cObjectRef() = default;
    explicit cObjectRef(cInstance* object) { Set(object); }

    // Refers to the object (of its level); null refers to nothing.
    void Set(cInstance* object);
    void Clear();
    // The object while it is one of its level's objects and enabled; null
    // otherwise, and the reference then refers to nothing. The held address
    // is only compared, never followed, until the level has vouched for it.
    cInstance* Get();

private:
    cLevel* mLevel = nullptr;
    cInstance* mObject = nullptr;
    int32_t mId = 0;
};
