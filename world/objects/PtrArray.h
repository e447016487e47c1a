#pragma once
// The growable array of object pointers behind every object list of the
// level. It grows to capacity * 3 / 2 + 1 when full, and removals only null
// their entry, so lists can be walked while objects drop out; a compaction
// afterwards closes the gaps keeping the order.
#include <cstdint>

template <class T>
struct cPtrArray {
    cPtrArray() = default;
    ~cPtrArray() { delete[] items; }
    cPtrArray(const cPtrArray&) = delete;
    cPtrArray& operator=(const cPtrArray&) = delete;

    uint32_t capacity = 0;
    T** items = nullptr;
    uint8_t growable = 1;
    uint32_t count = 0;
    // Raised by every operation below that changes the entries, so that
    // what is derived from them (the level's class index) can tell it went
    // stale. Code that writes entries directly raises it too.
    uint32_t changes = 0;
};

// Reallocates a growable array to newCapacity, keeping its first `keep`
// entries (all when keep is 0 or above the old capacity; never more than
// the count or the new capacity). Capacity 0 releases the array. False for
// an array that cannot grow.
template <class T>
bool PtrArrayReserve(cPtrArray<T>& array, uint32_t newCapacity, uint32_t keep)
{
    if (!array.growable)
        return false;
    if (keep == 0 || keep > array.capacity)
        keep = array.capacity;
    if (keep > array.count)
        keep = array.count;
    if (keep > newCapacity)
        keep = newCapacity;
    T** items = newCapacity != 0 ? new T*[newCapacity]() : nullptr;
    for (uint32_t i = 0; i < keep; ++i)
        items[i] = array.items[i];
    delete[] array.items;
    array.items = items;
    array.capacity = newCapacity;
    array.count = keep;
    ++array.changes;
    return true;
}

// Appends, growing first when full. False when the array is full and cannot
// grow.
template <class T>
bool PtrArrayPush(cPtrArray<T>& array, T* item)
{
    if (array.count >= array.capacity) {
        if (array.capacity > (UINT32_MAX - 1) / 3 * 2)
            return false;
        if (!PtrArrayReserve(array, array.capacity * 3 / 2 + 1, 0))
            return false;
    }
    array.items[array.count++] = item;
    ++array.changes;
    return true;
}

// Inserts before entry index (appends when index is at or past the count),
// growing first when full, the way PtrArrayPush does. False when the array
// is full and cannot grow.
template <class T>
bool PtrArrayInsert(cPtrArray<T>& array, uint32_t index, T* item)
{
    if (!PtrArrayPush(array, item))
        return false;
    if (index >= array.count - 1)
        return true;
    for (uint32_t k = array.count - 1; k > index; --k)
        array.items[k] = array.items[k - 1];
    array.items[index] = item;
    return true;
}

// Nulls the first entry that holds item; nothing when it is absent.
template <class T>
void PtrArrayRemove(cPtrArray<T>& array, const T* item)
{
    for (uint32_t i = 0; i < array.count; ++i) {
        if (array.items[i] == item) {
            array.items[i] = nullptr;
            ++array.changes;
            return;
        }
    }
}

// Drops the null entries, keeping the order of the others.
template <class T>
void PtrArrayCompact(cPtrArray<T>& array)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < array.count; ++i) {
        if (array.items[i] != nullptr)
            array.items[kept++] = array.items[i];
    }
    array.count = kept;
    ++array.changes;
}
