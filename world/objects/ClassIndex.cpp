/*
 * Finds the objects of a list whose class word meets a mask, scanning the list only when no
 * remembered answer still holds. Places first compares the list's identity and change counts, then
 * looks through the remembered masks, and scans last.
 */
#include "world/objects/ClassIndex.h"

#include "world/objects/ClassWord.h"
#include "world/objects/Instance.h"

const std::vector<uint32_t>& cClassIndex::Places(const cPtrArray<cInstance>& list, uint16_t mask)
{
    const uint32_t classChanges = cClassWord::Changes();
    if (&list != mList || list.items != mItems || list.count != mCount || list.changes != mListChanges ||
        classChanges != mClassChanges) {
        mList = &list;
        mItems = list.items;
        mCount = list.count;
        mListChanges = list.changes;
        mClassChanges = classChanges;
        for (Answer& answer : mAnswers)
            answer.known = false;
    }
    for (Answer& answer : mAnswers) {
        if (answer.known && answer.mask == mask)
            return answer.places;
    }
    // Slots are reused in turn, so a fifth distinct mask overwrites the oldest answer.
    Answer& answer = mAnswers[mNext];
    mNext = (mNext + 1) % kMasks;
    answer.mask = mask;
    answer.known = true;
    answer.places.clear();
    for (uint32_t k = 0; k < list.count; ++k) {
        const cInstance* object = list.items[k];
        if (object != nullptr && (object->mClassWord & mask) != 0)
            answer.places.push_back(k);
    }
    return answer.places;
}
