/*
 * Insert asks Holds about duplicates, then shifts later entries up one place to keep the array
 * sorted.
 */
#include "world/collision/Contact.h"

bool cContactList::Holds(const cInstance* object, const cCollisionLine* line) const
{
    for (int32_t i = 0; i < mCount; ++i) {
        if (object != nullptr && mEntries[i].object == object)
            return true;
        if (object == nullptr && line != nullptr && mEntries[i].line == line)
            return true;
    }
    return false;
}

bool cContactList::Insert(const cContact& contact)
{
    // A duplicate is refused even when its time is earlier than the stored one's.
    if (mCount >= kCapacity || Holds(contact.object, contact.line))
        return false;
    int32_t at = mCount;
    // Inserting 0.2 into 0.2, 0.5 moves only 0.5 and lands at index 1.
    while (at > 0 && mEntries[at - 1].time > contact.time) {
        mEntries[at] = mEntries[at - 1];
        --at;
    }
    mEntries[at] = contact;
    ++mCount;
    return true;
}

void cContactList::CutAfter(int32_t index)
{
    // An index at or past the last entry changes nothing.
    if (index < 0)
        mCount = 0;
    else if (index + 1 < mCount)
        mCount = index + 1;
}
