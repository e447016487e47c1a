#pragma once
// The places in a list of the objects whose class word meets a mask, in
// list order, kept from one query to the next for as long as neither the
// list nor any object's class word has changed (both count their changes).
// An object left out of an answer can only have a class word that misses
// the mask, so a walk over the answer instead of the whole list meets the
// same objects in the same order, as long as it tests the class word again
// (what else it tests, state, position, may change freely between queries).
// It serves the level's sweeps of segments through the active list, which
// most units make with a mask only moving platforms meet.
#include <cstdint>
#include <vector>

#include "world/objects/PtrArray.h"

class cInstance;

class cClassIndex {
public:
    // The ascending places in list whose object's class word meets mask.
    // The reference holds until the next call.
    const std::vector<uint32_t>& Places(const cPtrArray<cInstance>& list, uint16_t mask);

private:
    static constexpr int kMasks = 4;  // masks remembered at once
    struct Answer {
        uint16_t mask = 0;
        bool known = false;
        std::vector<uint32_t> places;
    };

    const cPtrArray<cInstance>* mList = nullptr;
    cInstance* const* mItems = nullptr;
    uint32_t mCount = 0;
    uint32_t mListChanges = 0;
    uint32_t mClassChanges = 0;
    Answer mAnswers[kMasks];
    int mNext = 0;  // the answer to give up next
};
