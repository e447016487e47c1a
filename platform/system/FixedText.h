#pragma once
// Text for a fault's report, made inside the signal handler: nothing here
// allocates or takes a lock.
#include <cstddef>
#include <cstdint>

namespace plat {

// A text of fixed room that formats without allocating. What does not fit
// is dropped.
class FixedText {
public:
    FixedText(char* storage, size_t capacity) : mData(storage), mCapacity(capacity) {}
    FixedText& Add(const char* text);
    FixedText& Add(const char* text, size_t length);
    // Upper-case hexadecimal, at least minDigits digits.
    FixedText& AddHex(uint64_t value, int minDigits);
    FixedText& AddLowerHex(uint64_t value);
    FixedText& AddDecimal(uint64_t value);
    const char* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    char* mData;
    size_t mCapacity;
    size_t mSize = 0;
};

} // namespace plat
